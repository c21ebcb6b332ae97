// The level classes on their chapters' stand-in levels: for each of the 13
// story levels, its stand-in's objects (as the story-levels builder makes
// them: globals, light, save pedestal, triggers and the chapter's set pieces)
// are read into a fresh object manager and the class its level name chooses
// runs a frame: Advance by 1/30 s, then PreHudRender and PostHudRender, on an
// offscreen device. The reference is the same frame of the base level (the
// factory's Default class, no chapter logic) on the same stand-in. Before
// timing, each pair runs 90 frames: after the first (a class may make its
// own pieces then) no frame makes or loses an object, and both agree on the
// save's first field (the current save pedestal). Sound goes to stubs, so
// the figures are the classes' own. Reports microseconds per frame (CPU time) of every class,
// its ratio to the base level's, and the largest (target under 50 us).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_device.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Apps/Tolvane/Framework/LevelCreate.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/Characters/Level/Level.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/World/layer_import.h"
#include "level_story.h"
#include "q_debug.h"
#include "q_memory.h"

namespace
{
constexpr s32 LVLBENCH_W = 640, LVLBENCH_H = 480;
constexpr f32 LVLBENCH_STEP = 1.0f / 30.0f;
constexpr s32 LVLBENCH_CHECK_FRAMES = 90;
constexpr u64 LVLBENCH_GUIDS = 0x0000105000000000ull;

// Sound and the level's end go to stubs: the figures are the classes' own.
s32 lvlbench_Package(const char*) { return 1; }
u32 lvlbench_Play(const char*) { return 1; }
qbool lvlbench_IsPlaying(u32) { return FALSE; }
void lvlbench_End() {}
void lvlbench_Quiet(const char*) {}

// The checkout's root, where the stand-ins' trigger scripts are assembled from.
std::string lvlbench_SourceRoot()
{
    return DUMKIN_SOURCE_ROOT;
}

struct lvlbench_scene
{
    bool bReady = false;
    bench_scratch Scratch{"dumkin_levels_bench"};
    std::string Dir = Scratch.Path();

    lvlbench_scene()
    {
        if (bench_OpenDevice(LVLBENCH_W, LVLBENCH_H) == nullptr)
            return;
        g_RscMgr.Init();
        g_RscMgr.SetRootPath((Dir + "/").c_str(), 0);
        g_RscMgr.SetRootPath((Dir + "/").c_str(), 1);
        level_services& S = level_GetServices();
        S.LoadPackage = lvlbench_Package;
        S.UnloadPackage = lvlbench_Package;
        S.Play = lvlbench_Play;
        S.IsPlaying = lvlbench_IsPlaying;
        S.EndLevel = lvlbench_End;
        bReady = true;
    }
};

lvlbench_scene& lvlbench_Scene()
{
    static lvlbench_scene s_Scene;
    return s_Scene;
}

// One story level's stand-in read into a fresh object manager, and a level
// class on it (the class its name chooses, or the Default class).
struct lvlbench_level
{
    std::unique_ptr<level> pLevel;
    s32 Objects = 0; // the stand-in's objects
    std::string Error;

    lvlbench_level(const level_story_info& L, bool bOwnClass)
    {
        lvlbench_scene& S = lvlbench_Scene();
        if (!S.bReady)
        {
            Error = "no offscreen device";
            return;
        }
        const q_debug_sink_fn Previous = q_GetDebugSink();
        q_SetDebugSink(lvlbench_Quiet); // the stand-in lacks the chapter's art: each miss is logged
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        guid_Init();
        const std::string LevelDir = S.Dir + "/" + L.Name;
        // The sample's room part writes the crate model some set pieces copy
        // under their own names; the benchmark has no room, so an empty one.
        std::error_code Ec;
        std::filesystem::create_directories(LevelDir, Ec);
        std::ofstream(LevelDir + "/room_crate.rgeom", std::ios::binary).flush();
        level_story Story;
        level_fixture Fixture;
        if (level_StoryBuild(L, lvlbench_SourceRoot(), LevelDir, LVLBENCH_GUIDS + (u64(L.Slot) << 32), Story, Error))
        {
            Fixture.Layers.resize(1);
            Fixture.Layers[0].Name = "Layer";
            Fixture.Layers[0].Objects = Story.Objects;
            if (level_FixtureWrite(Fixture, LevelDir, Error))
                Objects = s32(layerimport_ReadFile(LevelDir + "/Layer.export").size());
        }
        if (Objects > 0)
        {
            pLevel.reset(LevelCreate(bOwnClass ? L.LevelName.c_str() : nullptr));
            if (pLevel)
                pLevel->Init();
        }
        q_SetDebugSink(Previous);
        if (Error.empty() && (Objects == 0 || !pLevel))
            Error = "the stand-in or its class could not be made";
    }
    ~lvlbench_level()
    {
        if (pLevel)
            pLevel->Kill();
        pLevel.reset();
        g_ObjMgr.Kill();
        // The stand-ins' creatures made their animation sets; the level's
        // unload lets them go in the game.
        NPCAnimRegistry::Clear();
    }
    void Frame()
    {
        pLevel->Advance(LVLBENCH_STEP);
        pLevel->PreHudRender();
        pLevel->PostHudRender();
    }
    // What both sides keep: the objects still there and the save's first field.
    s32 Live() const { return g_ObjMgr.GetNumObjects(); }
    std::string Pedestal()
    {
        bitstream BS;
        BS.Init(256);
        pLevel->Save(BS);
        BS.SetCursor(0);
        return "pedestal " + std::to_string(BS.ReadU64(64));
    }
    std::string Kept() { return std::to_string(Live()) + " objects, " + Pedestal(); }
};

void BM_level_frame(benchmark::State& State, const level_story_info* pInfo, bool bOwnClass)
{
    lvlbench_level L(*pInfo, bOwnClass);
    if (!L.Error.empty())
    {
        State.SkipWithError(L.Error.c_str());
        return;
    }
    for (auto _ : State)
        L.Frame();
}

BENCH_CHECK(classes_keep_what_the_base_keeps)
{
    std::string Detail;
    for (const level_story_info& Info : level_StoryLevels())
    {
        std::string Sides[2];
        for (s32 Own = 0; Own < 2; Own++)
        {
            lvlbench_level L(Info, Own != 0);
            if (!L.Error.empty())
                return bench_Verdict(false, "%s: %s", Info.Name.c_str(), L.Error.c_str());
            // A class may make its own pieces on its first frame (the harbour
            // escort's torch); after that no frame makes or loses an object.
            const s32 Loaded = L.Live();
            L.Frame();
            const std::string Before = L.Kept();
            for (s32 i = 1; i < LVLBENCH_CHECK_FRAMES; i++)
                L.Frame();
            const std::string After = L.Kept();
            if (After != Before || L.Live() < Loaded)
                return bench_Verdict(false, "%s (%s): %d objects loaded, %s after one frame, %s after %d",
                                     Info.Name.c_str(), Own ? "its class" : "base level", Loaded, Before.c_str(),
                                     After.c_str(), LVLBENCH_CHECK_FRAMES);
            Sides[Own] = L.Pedestal();
        }
        if (Sides[0] != Sides[1])
            return bench_Verdict(false, "%s: its class keeps %s, the base level %s", Info.Name.c_str(),
                                 Sides[1].c_str(), Sides[0].c_str());
        Detail += Detail.empty() ? "" : "; ";
        Detail += Info.Name + " " + Sides[1];
    }
    return bench_Verdict(true, "%d frames of each class and of the base level on the 13 stand-ins: %s",
                         LVLBENCH_CHECK_FRAMES, Detail.c_str());
}

void lvlbench_Register()
{
    for (const level_story_info& Info : level_StoryLevels())
    {
        benchmark::RegisterBenchmark(("level_frame_" + Info.Name + "/engine").c_str(), BM_level_frame, &Info, true)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
        benchmark::RegisterBenchmark(("level_frame_" + Info.Name + "/base").c_str(), BM_level_frame, &Info, false)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    lvlbench_Register();
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nLevel class frame (Advance, PreHudRender, PostHudRender) on its stand-in, CPU us per frame "
                "(target under 50), and its ratio to the base level's frame:\n");
    double Largest = 0.0;
    for (const level_story_info& Info : level_StoryLevels())
    {
        const std::string Name = "level_frame_" + Info.Name;
        const double e = Reporter.Time(Name + "/engine"), b = Reporter.Time(Name + "/base");
        if (e <= 0.0 || b <= 0.0)
            continue;
        Largest = e > Largest ? e : Largest;
        std::printf("  %-20s %9.3f us  (base %6.3f us, ratio %.1f)\n", Info.Name.c_str(), e, b, e / b);
    }
    std::printf("Largest: %.3f us per frame (target under 50 us)\n", Largest);
    benchmark::Shutdown();
    return 0;
}
