// The dragon's fire in its lair. "breath": one step of the breath at full
// flame (the flame line's two rays through 20,000 triangles of collision
// and its slab tests on the safety zones' blockers, the five breath slots
// steering their effects, the glows) with the player hiding in a zone; the
// reference is the same two rays a step tested against every triangle (a
// brute force over the level). "torches": lighting the lair's burnt wood
// (5,000 triangles in objects named "BurntWood", gathered object by object,
// the upward faces' centres, 100 drawn and an effect object made at each);
// the reference is a plain loop over the same stored triangles computing
// the candidates and the draws. Before timing, the flame's stopping points
// along 40 directions must equal the brute-force ray's first hit, and the
// torch candidates must equal the plain loop's. Reports microseconds per
// breath step and milliseconds per placement (CPU time), and their ratios.
#include "bench_check.h"
#include "bench_level.h"
#include "bench_player_apart.h"
#include "bench_ratio.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/Bosses/VarnoxStates.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "fx_writer.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plane.h"
#include "q_random.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr s32 VXB_TRIANGLES = 20000;
constexpr s32 VXB_WOOD_TRIANGLES = 5000;
constexpr s32 VXB_WOOD_TYPE = 68;
constexpr f32 VXB_DT = 1.0f / 30.0f;
constexpr s32 VXB_RECORDED_STEPS = 600;
constexpr s32 VXB_CHECK_DIRECTIONS = 40;
// The flame's rays start where its head got to, the brute force's at the
// mouth 60 m away: the hit's parameter rounds differently along rays of
// different lengths (a few hundredths of a centimetre here).
constexpr f32 VXB_STOP_TOLERANCE = 0.2f;

// Burnt wood: level geometry that takes no part in collision queries and
// answers triangle gathering, under a name the torches look for.
class vxb_wood : public bench_level_geom
{
public:
    const char* GetName() override { return "BurntWood_Beam"; }
};
object_desc s_VxbWoodDesc(VXB_WOOD_TYPE, "VarnoxBenchWood", obj_CreateInstance<vxb_wood>, 0, sizeof(vxb_wood), FALSE);


f32 vxb_Ground(f32 x, f32 z) { return 40.0f * std::sin(x / 300.0f) * std::cos(z / 400.0f); }

struct vxb_ray
{
    vector3 From, To;
};

struct vxb_world
{
    bench_collision_level Level;
    std::vector<std::unique_ptr<collmesh>> WoodMeshes;
    std::vector<vector3> World;     // the level's stored triangles, three corners each
    std::vector<vector3> WoodTris;  // the wood's
    std::unique_ptr<VarnoxAttackState> Dragon;
    std::vector<vxb_ray> Rays;      // the flame's rays over a recorded run, two a step
    vector3 Source, Player;
    bool bReady = false;

    vxb_world()
    {
        q_DebugMsgMute(1);
        g_RscMgr.Init();
        Level.Build(VXB_TRIANGLES, 7, 0x1001);
        if (!Level.bOwnType || obj_GetTypeTable()[VXB_WOOD_TYPE] != &s_VxbWoodDesc)
            return;
        for (size_t m = 0; m < Level.Meshes.size(); m++)
            for (s32 t = 0; t < Level.Meshes[m]->GetTriCount(); t++)
            {
                vector3 V[3];
                Level.Meshes[m]->GetTriVertsAndBBox(t, V, nullptr);
                World.insert(World.end(), V, V + 3);
            }
        // The wood, apart from the level, one object per mesh (the gathering takes an object at a time).
        for (const std::vector<float>& Tris : collmesh_TestLevel(VXB_WOOD_TRIANGLES, 9))
        {
            std::vector<uint8_t> Raw = collmesh_Write(collmesh_RawImage(Tris, 1));
            qreader In(Raw.data(), Raw.size());
            std::unique_ptr<collmesh> Mesh(new collmesh);
            if (!Mesh->Load(In, "wood"))
                continue;
            const guid g = g_ObjMgr.CreateObject(VXB_WOOD_TYPE, 0);
            vxb_wood* p = static_cast<vxb_wood*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
            p->m_pMesh = Mesh.get();
            p->Move(vector3(0, 0, 0), TRUE);
            for (s32 t = 0; t < Mesh->GetTriCount(); t++)
            {
                vector3 V[3];
                Mesh->GetTriVertsAndBBox(t, V, nullptr);
                WoodTris.insert(WoodTris.end(), V, V + 3);
            }
            WoodMeshes.push_back(std::move(Mesh));
        }
        // Effects that keep playing: the breath slots stay busy.
        if (!bench_PlayerStart("dumkin-varnox-bench"))
            return;
        const std::filesystem::path Dir = bench_PlayerDir();
        g_RscMgr.SetRootPath(Dir.string().c_str(), 1);
        std::filesystem::create_directories(Dir / "effects");
        const std::vector<u8> Fx = tool_FxTestEmitter(); // never ends by itself
        for (const char* pName : {"firebreath.fxo", "firesplash.fxo", "torch.fxo"})
            std::ofstream(Dir / "effects" / pName, std::ios::binary)
                .write(reinterpret_cast<const char*>(Fx.data()), static_cast<std::streamsize>(Fx.size()));
        g_FxMgr.Reset();
        g_FxMgr.SetBitmapCallbacks(fx_object_LoadEffectBitmap, fx_object_UnloadEffectBitmap);
        g_ModifierMgr.Init(256);
        // The dragon's mouth high over the middle; the player on the ground 15 m off.
        const f32 Mid = Level.Extent * 0.5f;
        Source = vector3(Mid, 500.0f, Mid);
        Player = vector3(Mid + 300.0f, vxb_Ground(Mid + 300.0f, Mid + 1500.0f), Mid + 1500.0f);
        object* pPlayer = NPCObject::GetPlayerObject();
        if (!pPlayer)
            return;
        pPlayer->Move(Player, TRUE);
        bReady = true;
    }

    ~vxb_world()
    {
        Dragon.reset();
        g_ModifierMgr.Kill();
        g_FxMgr.Reset();
        bench_PlayerRelease();
    }

    static guid Rigid(const vector3& At)
    {
        const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
        if (rigid_instance* p = static_cast<rigid_instance*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)))
            p->MoveAndUpdate(At, radian3(0, 0, 0));
        return g;
    }
    static guid Volume(const vector3& At, const vector3& Half)
    {
        const guid g = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        if (volume* p = static_cast<volume*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)))
            p->SetPlacement(At, Half, radian3(0, 0, 0));
        return g;
    }

    // The dragon at full flame: three zones (the player hides in the first,
    // behind its blocker; blockers never crumble here) and five breaths playing.
    void Arm()
    {
        Dragon.reset(new VarnoxAttackState("VarnoxAttack", nullptr));
        VarnoxAttackState& A = *Dragon;
        A.m_Source = Source;
        A.m_Aim = Player + vector3(0.0f, 50.0f, 0.0f);
        A.SetZoneCount(3);
        for (s32 z = 0; z < 3; z++)
        {
            varnox_zone& Z = *A.m_Zones[static_cast<size_t>(z)];
            const vector3 Hide = Player + vector3(600.0f * z, 0.0f, 0.0f);
            Z.Blocker = Rigid(Source + (Hide - Source) * 0.8f);
            Z.Volume = Volume(Hide + vector3(0, 90, 0), vector3(150, 150, 150));
            Z.HitCount = Z.HitsLeft = 1000000;
        }
        A.EnterPhase(VARNOX_FIRE);
        for (s32 i = 0; i < VARNOX_SLOTS; i++)
        {
            A.StartBreath(VXB_DT);
            g_ObjMgr.AdvanceLogic(VXB_DT); // the new effect starts playing
        }
    }

    void Step()
    {
        Dragon->StepFlame(VXB_DT);
        Dragon->StepSlots(VXB_DT);
        Dragon->StepGlows(VXB_DT);
    }
};

vxb_world& vxb_World()
{
    static vxb_world s_World;
    return s_World;
}

// The first hit of the ray from From to To over every triangle of the level; false for none.
bool vxb_BruteRay(const vector3& From, const vector3& To, vector3& Out)
{
    const vxb_world& W = vxb_World();
    g_CollisionMgr.RaySetup(0, &From, &To, 1);
    g_CollisionMgr.SetMaxCollisions(1);
    g_CollisionMgr.StartApply(0);
    for (size_t t = 0; t < W.World.size(); t += 3)
        g_CollisionMgr.ApplyTriangle(&W.World[t], &W.World[t + 1], &W.World[t + 2], static_cast<u32>(t / 3));
    g_CollisionMgr.EndApply();
    if (g_CollisionMgr.GetNumCollisions() == 0)
        return false;
    Out = g_CollisionMgr.GetRecord(0).Point;
    return true;
}

// The candidates and draws of the plain loop (the same test and the same draws as the placement).
std::vector<vector3> vxb_PlainTorches(std::vector<vector3>& Candidates)
{
    const vxb_world& W = vxb_World();
    Candidates.clear();
    for (size_t t = 0; t < W.WoodTris.size(); t += 3)
    {
        plane P;
        P.Setup(W.WoodTris[t], W.WoodTris[t + 1], W.WoodTris[t + 2]);
        if (P.Normal.y > 0.7f)
            Candidates.push_back((W.WoodTris[t] + W.WoodTris[t + 1] + W.WoodTris[t + 2]) * (1.0f / 3.0f));
    }
    return varnox_PickTorches(Candidates, VARNOX_MAX_TORCHES);
}

bool vxb_Less(const vector3& a, const vector3& b)
{
    return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
}

// The flame, fired straight (no deviance, fixed speed, a long life) at points
// over the level, stops where the brute-force ray from the mouth first meets it.
BENCH_CHECK(flame_stops)
{
    vxb_world& W = vxb_World();
    if (!W.bReady)
        return bench_Verdict(false, "no level, wood or player (a type id is another type's)");
    s32 Hits = 0, Differ = 0;
    f32 Worst = 0.0f;
    qrandom R(5);
    for (s32 k = 0; k < VXB_CHECK_DIRECTIONS; k++)
    {
        VarnoxAttackState A("VarnoxAttack", nullptr);
        A.m_Source = W.Source;
        const f32 x = R.frand(500.0f, W.Level.Extent - 500.0f), z = R.frand(500.0f, W.Level.Extent - 500.0f);
        A.m_Aim = vector3(x, vxb_Ground(x, z) - 100.0f, z);
        for (s32 t : {VT_MIN_DEVIANCE, VT_MAX_DEVIANCE})
            A.m_Tweaks[t] = 0.0f;
        for (s32 t : {VT_MIN_START_VEL, VT_MAX_START_VEL})
            A.m_Tweaks[t] = 1200.0f;
        for (s32 t : {VT_MIN_LIFE, VT_MAX_LIFE, VT_MIN_BREATH_OUT, VT_MAX_BREATH_OUT})
            A.m_Tweaks[t] = 100.0f;
        A.m_BreathFlags = VARNOX_FLAG_BREATHING_FIRE;
        for (s32 s = 0; s < 600 && (s == 0 || A.m_Flame.HeadVelocity.LengthSquared() > 0.0f); s++)
            A.StepFlame(VXB_DT);
        vector3 Expect;
        const vector3 Far = W.Source + (A.m_Aim - W.Source) * 4.0f;
        const bool bHit = vxb_BruteRay(W.Source, Far, Expect);
        const bool bStopped = A.m_Flame.HeadVelocity.LengthSquared() == 0.0f;
        Hits += bHit;
        const f32 d = bHit && bStopped ? (A.m_Flame.Head - Expect).Length() : 1e9f;
        Worst = std::max(Worst, bHit == bStopped ? (bHit ? d : 0.0f) : 1e9f);
        Differ += bHit != bStopped || (bHit && d > VXB_STOP_TOLERANCE);
    }
    return bench_Verdict(Differ == 0, "%d directions (%d hit the level): %d stop elsewhere than the brute force's first hit "
                         "(largest distance %.4g, %.2g allowed)", VXB_CHECK_DIRECTIONS, Hits, Differ, Worst,
                         VXB_STOP_TOLERANCE);
}

// The placement's candidates (the torches' points and the ones left) are the plain loop's.
BENCH_CHECK(torch_candidates)
{
    vxb_world& W = vxb_World();
    if (!W.bReady)
        return bench_Verdict(false, "no level, wood or player");
    VarnoxAttackState A("VarnoxAttack", nullptr);
    A.PlaceTorches(VXB_WOOD_TYPE);
    std::vector<vector3> Engine = A.m_TorchCandidates;
    for (guid g : A.m_Torches)
        if (object* p = g_ObjMgr.LockObject(g))
            Engine.push_back(p->GetPosition());
    const size_t Torches = A.m_Torches.size();
    A.RemoveTorches();
    std::vector<vector3> Plain;
    const std::vector<vector3> Picks = vxb_PlainTorches(Plain);
    Plain.insert(Plain.end(), Picks.begin(), Picks.end());
    std::sort(Engine.begin(), Engine.end(), vxb_Less);
    std::sort(Plain.begin(), Plain.end(), vxb_Less);
    s32 Differ = Engine.size() == Plain.size() ? 0 : 1;
    for (size_t i = 0; i < Engine.size() && i < Plain.size(); i++)
        Differ += (Engine[i] - Plain[i]).Length() > 0.01f;
    return bench_Verdict(Differ == 0 && Torches == Picks.size(),
                         "%zu wood triangles: candidates %zu and %zu, %d differ; torches %zu and %zu",
                         W.WoodTris.size() / 3, Engine.size(), Plain.size(), Differ, Torches, Picks.size());
}

void BM_Breath_engine(benchmark::State& State)
{
    vxb_world& W = vxb_World();
    W.Arm();
    for (auto _ : State)
        W.Step();
    s32 Busy = 0;
    for (s32 i = 0; i < VARNOX_SLOTS; i++)
        Busy += !W.Dragon->IsSlotFree(i);
    State.counters["busy_slots"] = Busy;
}
BENCHMARK(BM_Breath_engine)->Name("breath/engine")->Unit(benchmark::kMicrosecond);

// The flame's two rays of every step of a recorded run of the breath, each against every triangle.
void BM_Breath_reference(benchmark::State& State)
{
    vxb_world& W = vxb_World();
    if (W.Rays.empty())
    {
        W.Arm();
        VarnoxAttackState& A = *W.Dragon;
        for (s32 s = 0; s < VXB_RECORDED_STEPS; s++)
        {
            const vector3 Head = A.m_Flame.Head + A.m_Flame.HeadVelocity * VXB_DT;
            const vector3 Tail = A.m_Source + A.m_Flame.TailVelocity * VXB_DT;
            W.Rays.push_back({Head, Head + A.m_Flame.HeadVelocity});
            W.Rays.push_back({Tail, Tail + A.m_Flame.TailVelocity});
            W.Step();
        }
    }
    size_t i = 0;
    vector3 Hit;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(vxb_BruteRay(W.Rays[i].From, W.Rays[i].To, Hit));
        benchmark::DoNotOptimize(vxb_BruteRay(W.Rays[i + 1].From, W.Rays[i + 1].To, Hit));
        i = (i + 2) % W.Rays.size();
    }
}
BENCHMARK(BM_Breath_reference)->Name("breath/reference")->Unit(benchmark::kMicrosecond);

void BM_Torches_engine(benchmark::State& State)
{
    vxb_world& W = vxb_World();
    W.Dragon.reset(new VarnoxAttackState("VarnoxAttack", nullptr));
    size_t Torches = 0;
    for (auto _ : State)
    {
        W.Dragon->PlaceTorches(VXB_WOOD_TYPE);
        State.PauseTiming();
        Torches = W.Dragon->m_Torches.size();
        W.Dragon->RemoveTorches();
        State.ResumeTiming();
    }
    State.counters["torches"] = static_cast<double>(Torches);
}
BENCHMARK(BM_Torches_engine)->Name("torches/engine")->Unit(benchmark::kMillisecond);

void BM_Torches_reference(benchmark::State& State)
{
    std::vector<vector3> Candidates;
    for (auto _ : State)
        benchmark::DoNotOptimize(vxb_PlainTorches(Candidates));
}
BENCHMARK(BM_Torches_reference)->Name("torches/reference")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    vxb_world& W = vxb_World();
    std::printf("level %d triangles in %zu meshes, wood %zu triangles in %zu objects\n", W.Level.Triangles,
                W.Level.Meshes.size(), W.WoodTris.size() / 3, W.WoodMeshes.size());
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    // CPU time: new objects take GUIDs at most 1024 a second, so placements
    // repeated back to back (100 effect objects each) wait for the clock; a
    // level places its torches once.
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double Breath = Reporter.Time("breath/engine"), Torches = Reporter.Time("torches/engine");
    double r = 0.0;
    std::printf("\nCPU time, and the engine's over the reference's (below 1: faster)\n");
    if (Reporter.Ratio("breath/engine", "breath/reference", r))
        std::printf("  breath step at full flame  %9.1f us  (target under 1000)  ratio %.5f\n", Breath, r);
    if (Reporter.Ratio("torches/engine", "torches/reference", r))
        std::printf("  torch placement            %9.3f ms  (target under 5)     ratio %.2f\n", Torches, r);
    benchmark::Shutdown();
    return 0;
}
