// One logic step of the music: the music logic's step (its threat scan and
// engagement test over 64 of the engine's own NPCs, all within range of the
// player, and its pre-combat rule) and the music manager's update, on a
// scripted audio manager with the sample's suites loaded. The reference in
// the same run is a plain loop over the same 64 creatures making the same
// distance, height, team and life tests and summing their threat. Prints
// microseconds of CPU time per step (target under 30) and the ratio (target
// at most 2).
#include "bench_check.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Support/Base/Music/music_fake_audio.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "q_debug.h"
#include "q_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr s32 MB_NPCS = 64;
constexpr f32 MB_STEP = 0.0333667f;
constexpr f32 MB_THREAT = 30.0f;

qbool mb_Engaged(object* p)
{
    return (p && p->GetType() == NPC_TYPE_ID) ? static_cast<NPCObject*>(p)->IsEngagedWithPlayer() : FALSE;
}
guid mb_Target(object* p)
{
    return (p && p->GetType() == NPC_TYPE_ID) ? static_cast<NPCObject*>(p)->GetTargetGuid() : 0;
}
qbool mb_PlayerAlive() { return TRUE; }
void mb_PlayerHealth(f32* pHealth, f32* pMax) { *pHealth = *pMax = 120.0f; }
qbool mb_PlayerPosition(vector3* p)
{
    *p = vector3(0.0f, 0.0f, 0.0f);
    return TRUE;
}

struct mb_scene
{
    bench_npc_data Data{"dumkin-music-bench"};
    music_test::fake_audio Audio;
    MusicLogic* pLogic = nullptr;
    std::vector<NPCObject*> Npcs;
    std::vector<vector3> Positions;

    mb_scene()
    {
        q_DebugMsgMute(1);
        q_FileInit();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_Init();
        static const music_logic_hooks s_Hooks = {mb_Engaged, mb_Target, mb_PlayerAlive, mb_PlayerHealth,
                                                  mb_PlayerPosition};
        musiclogic_SetHooks(&s_Hooks);
        for (s32 i = 0; i < MB_NPCS; i++)
        {
            // Rings round the player, all within the pre-combat range (700) and height (400).
            const f32 a = static_cast<f32>(i) * 0.61803f * 6.2831853f;
            const f32 r = 80.0f + static_cast<f32>((i * 37) % 600);
            const vector3 At(r * std::sin(a), static_cast<f32>(i % 9) * 20.0f - 80.0f, r * std::cos(a));
            if (NPCObject* p = Data.Make(0x0000650000000000ull + static_cast<u64>(i) + 1, At))
            {
                Npcs.push_back(p);
                Positions.push_back(p->GetPosition());
            }
        }
        // The sample's suites: ambient 1-3, combat 4-10, the two stingers.
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(&Audio);
        g_MusicMgr.Init();
        using music_test::fake_MusicBlock;
        const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> Suites = {
            {"AMBIENTOUTDOOR", {{1, "AMB1"}, {2, "AMB2"}, {3, "AMB3"}}},
            {"COMBAT", {{4, "CMB4"}, {5, "CMB5"}, {6, "CMB6"}, {7, "CMB7"}, {8, "CMB8"}, {9, "CMB9"}, {10, "CMB10"}}},
            {"COMBATVICTORY", {{5, "WIN"}}},
            {"COMBATLOSS", {{5, "LOSS"}}},
        };
        for (const auto& S : Suites)
        {
            music_test::fake_package P;
            for (const auto& T : S.second)
            {
                P.Identifiers.push_back(T.second);
                Audio.Lengths[T.second] = 1.0e6f; // long enough never to end in a run
            }
            P.Music = fake_MusicBlock(S.first, S.second);
            const std::string Name = "MUSIC_" + S.first + ".audiopkg";
            Audio.Packages[Name] = P;
            g_MusicMgr.LoadPackage(Name.c_str());
        }
        const guid G = g_ObjMgr.CreateObject(MUSIC_LOGIC_TYPE_ID, 0x0000650100000001ull);
        pLogic = static_cast<MusicLogic*>(g_ObjMgr.LockObject(G));
        if (!pLogic)
            return;
        pLogic->DefaultSuite = "AMBIENTOUTDOOR";
        pLogic->m_DefaultTrack = "AMB1";
        MusicLogic::SetThreatValue(GetCreatureTypeIndex("Goblin Guard"), MB_THREAT);
        // The steady case timed: the creatures have been near for more than
        // 5 s, so the logic sits in pre-combat, scanning every step.
        for (s32 i = 0; i < 240; i++)
            Step();
    }

    void Step()
    {
        pLogic->OnAdvanceLogic(MB_STEP);
        g_MusicMgr.OnUpdate(MB_STEP);
        Audio.Log.clear();
    }

    // The plain loop: the same tests on the same creatures, read the same way.
    music_logic_scan Plain(f32 Range) const
    {
        music_logic_scan Out;
        const vector3 Player(0.0f, 0.0f, 0.0f);
        const f32 Range2 = Range * Range;
        for (NPCObject* p : Npcs)
        {
            if (p->GetTeam() != MUSIC_LOGIC_ENEMY_TEAM)
                continue;
            const vector3 D = p->GetPosition() - Player;
            if (!(D.x * D.x + D.y * D.y + D.z * D.z < Range2 && std::fabs(D.y) < 400.0f))
                continue;
            if (p->IsAlive(FALSE))
            {
                Out.TotalThreat += MusicLogic::GetThreatValue(p->GetCreatureType());
                Out.Alive++;
            }
            else
                Out.Dead++;
        }
        return Out;
    }
};
mb_scene& mb_Scene()
{
    static mb_scene s_Scene;
    return s_Scene;
}

void BM_MusicStep(benchmark::State& State)
{
    mb_scene& S = mb_Scene();
    for (auto _ : State)
    {
        S.Step();
        benchmark::DoNotOptimize(S.pLogic->totalThreat);
    }
}
BENCHMARK(BM_MusicStep)->Unit(benchmark::kMicrosecond);

void BM_MusicPlainLoop(benchmark::State& State)
{
    mb_scene& S = mb_Scene();
    for (auto _ : State)
    {
        const music_logic_scan Sc = S.Plain(S.pLogic->PreCombatRange);
        benchmark::DoNotOptimize(Sc.TotalThreat);
    }
}
BENCHMARK(BM_MusicPlainLoop)->Unit(benchmark::kMicrosecond);

// Before timing: the step's scan and the plain loop count the same creatures
// with the same total threat, every creature is in range, and the logic sits
// in pre-combat with the sample's ambient track still the default.
BENCH_CHECK(scan)
{
    mb_scene& S = mb_Scene();
    if (!S.pLogic || static_cast<s32>(S.Npcs.size()) != MB_NPCS)
        return bench_Verdict(false, "%d NPCs made of %d%s", static_cast<int>(S.Npcs.size()), MB_NPCS,
                             S.pLogic ? "" : ", no music logic");
    S.Step();
    const music_logic_scan Engine = S.pLogic->Scan(S.pLogic->PreCombatRange);
    const music_logic_scan Plain = S.Plain(S.pLogic->PreCombatRange);
    const bool bSame = Engine.Alive == Plain.Alive && Engine.Dead == Plain.Dead &&
                       Engine.TotalThreat == Plain.TotalThreat && S.pLogic->totalThreat == Plain.TotalThreat;
    const bool bState = S.pLogic->GetCurrentState() == MusicLogic::STATE_PRECOMBAT;
    return bench_Verdict(bSame && bState && Plain.Alive == MB_NPCS && Plain.TotalThreat == MB_NPCS * MB_THREAT,
                         "step: %d alive, %d dead, threat %.1f (last step %.1f), state %s; plain loop: %d alive, "
                         "%d dead, threat %.1f",
                         Engine.Alive, Engine.Dead, Engine.TotalThreat, S.pLogic->totalThreat,
                         MusicLogic::GetStateName(S.pLogic->GetCurrentState()), Plain.Alive, Plain.Dead,
                         Plain.TotalThreat);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    mb_scene& S = mb_Scene();
    const bool bAgree = bench_RunChecks();
    if (bAgree && !bench_CheckOnly())
    {
        // CPU time: the machine is shared, and wall time there measures the others.
        bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        double Ratio = 0.0;
        std::printf("\nMusic step with %d NPCs in range: %.2f microseconds per step (target under 30)\n", MB_NPCS,
                    Reporter.Time("BM_MusicStep"));
        if (Reporter.Ratio("BM_MusicStep", "BM_MusicPlainLoop", Ratio))
            std::printf("The step costs %.2f plain distance loops (target at most 2)\n", Ratio);
        benchmark::Shutdown();
    }
    if (S.pLogic)
        g_ObjMgr.DestroyObject(S.pLogic->GetGuid());
    g_MusicMgr.Kill();
    g_MusicMgr.SetAudio(nullptr);
    musiclogic_SetHooks(nullptr);
    S.Data.Release();
    return bAgree ? 0 : 1;
}
