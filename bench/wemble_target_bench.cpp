// The player's target list rebuilt with 100 characters in range (64 kept,
// nearest first): the type loop, every validity test and the selection sort,
// as wemble::FindTargets runs it each step. The reference in the same run is
// a plain loop over the same 100 positions computing the squared distances.
// The characters are the engine's own NPCs. Prints microseconds per step
// (target under 50) and the ratio.
#include "bench_check.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr s32 WTB_NPCS = 100;

struct wtb_scene
{
    bench_npc_data Data{"dumkin-wemble-target-bench"};
    wemble* p = nullptr;
    std::vector<vector3> Positions;
    s32 Made = 0;
    wtb_scene()
    {
        q_FileInit();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_Init();
        g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID);
        p = g_pWemble;
        p->Move(vector3(0.0f, 0.0f, 0.0f), TRUE);
        for (s32 i = 0; i < WTB_NPCS; i++)
        {
            // A ring of rings around the player, all within 1000 and below 60 degrees.
            const f32 a = static_cast<f32>(i) * 0.61803f * 6.2831853f;
            const f32 r = 100.0f + static_cast<f32>((i * 37) % 850);
            const vector3 At(r * std::sin(a), static_cast<f32>(i % 7) * 10.0f, r * std::cos(a));
            // The engine's own NPCs (team 2, alive).
            if (Data.Make(0x0000320000000000ull + static_cast<u64>(i) + 1, At))
                Made++;
            Positions.push_back(At);
        }
    }
};
wtb_scene& wtb_Scene()
{
    static wtb_scene s_Scene;
    return s_Scene;
}

void BM_WembleFindTargets(benchmark::State& State)
{
    wtb_scene& S = wtb_Scene();
    for (auto _ : State)
    {
        S.p->FindTargets();
        benchmark::DoNotOptimize(S.p->m_NumTargets);
    }
}
BENCHMARK(BM_WembleFindTargets)->Unit(benchmark::kMicrosecond);

// The same positions' squared distances in a plain loop.
void BM_WembleDistances(benchmark::State& State)
{
    wtb_scene& S = wtb_Scene();
    std::vector<f32> D(S.Positions.size());
    for (auto _ : State)
    {
        const vector3 P = S.p->GetPosition();
        for (size_t i = 0; i < S.Positions.size(); i++)
            D[i] = (S.Positions[i] - P).LengthSquared();
        benchmark::DoNotOptimize(D.data());
    }
}
BENCHMARK(BM_WembleDistances)->Unit(benchmark::kMicrosecond);

// Before timing: the list is made of the plain loop's answers. It keeps
// WEMBLE_MAX_TARGETS of the characters in range (the first the manager's type
// loop gives), each once, at the place the plain loop reads, nearest first by
// the squared distance the plain loop computes for that place.
BENCH_CHECK(targets)
{
    wtb_scene& S = wtb_Scene();
    if (!S.p || S.Made != WTB_NPCS)
        return bench_Verdict(false, "%d NPCs made of %d%s", S.Made, WTB_NPCS, S.p ? "" : ", no player");
    S.p->FindTargets();
    const s32 n = std::min(WTB_NPCS, WEMBLE_MAX_TARGETS);
    const vector3 P = S.p->GetPosition();
    std::vector<bool> Used(S.Positions.size(), false);
    f32 Last = -1.0f;
    for (s32 i = 0; i < S.p->m_NumTargets; i++)
    {
        const vector3& T = S.p->m_TargetPositions[i];
        size_t k = 0;
        while (k < S.Positions.size() && (Used[k] || S.Positions[k].x != T.x || S.Positions[k].y != T.y ||
                                          S.Positions[k].z != T.z))
            k++;
        if (k == S.Positions.size())
            return bench_Verdict(false, "target %d is at no place of the plain loop's", i);
        Used[k] = true;
        const f32 Plain = (S.Positions[k] - P).LengthSquared();
        if ((T - P).LengthSquared() != Plain || Plain < Last)
            return bench_Verdict(false, "target %d is not in the plain loop's order of distances", i);
        Last = Plain;
    }
    return bench_Verdict(S.p->m_NumTargets == n, "%d characters listed (%d wanted), at the plain loop's places and in "
                                                 "the order of its distances",
                         S.p->m_NumTargets, n);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    wtb_scene& S = wtb_Scene();
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        S.Data.Release();
        return bAgree ? 0 : 1;
    }
    std::printf("target list: %d characters placed, %d listed\n", WTB_NPCS, S.p->m_NumTargets);
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Ratio = 0.0;
    std::printf("\nTarget list with %d characters in range: %.2f microseconds per step (target under 50)\n",
                WTB_NPCS, Reporter.Time("BM_WembleFindTargets"));
    if (Reporter.Ratio("BM_WembleFindTargets", "BM_WembleDistances", Ratio))
        std::printf("The list costs %.1f plain distance loops\n", Ratio);
    S.Data.Release();
    benchmark::Shutdown();
    return 0;
}
