// The player's target list rebuilt with 100 characters in range (64 kept,
// nearest first): the type loop, every validity test and the selection sort,
// as wemble::FindTargets runs it each step. The reference in the same run is
// a plain loop over the same 100 positions computing the squared distances.
// Prints microseconds per step (target under 50) and the ratio.
#include "bench_ratio.h"

#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Wemble/WembleObject.h"
#include "Support/SpatialDBase/SpatialDBase.h"
#include "q_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr s32 WTB_NPCS = 100;

// A character of the non-player type that is always a valid target.
class wtb_npc : public CharacterObject
{
public:
    wtb_npc() { m_Team = 2; }
    qbool IsAlive(qbool) override { return TRUE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return &m_Player; }
    char_anim_player m_Player;
};
object_desc* wtb_NpcDesc()
{
    static object_desc* s_pDesc = nullptr;
    if (!s_pDesc)
    {
        // The bench's own character type stands in the NPC slot while it runs.
        obj_GetTypeTable()[CHARACTER_NPC_TYPE] = nullptr;
        s_pDesc = new object_desc(CHARACTER_NPC_TYPE, "NPC", obj_CreateInstance<wtb_npc>, 0x10, sizeof(wtb_npc), TRUE);
    }
    return s_pDesc;
}

struct wtb_scene
{
    wemble* p = nullptr;
    std::vector<vector3> Positions;
    wtb_scene()
    {
        q_FileInit();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_Init();
        wtb_NpcDesc();
        g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID);
        p = g_pWemble;
        p->Move(vector3(0.0f, 0.0f, 0.0f), TRUE);
        for (s32 i = 0; i < WTB_NPCS; i++)
        {
            // A ring of rings around the player, all within 1000 and below 60 degrees.
            const f32 a = static_cast<f32>(i) * 0.61803f * 6.2831853f;
            const f32 r = 100.0f + static_cast<f32>((i * 37) % 850);
            const vector3 At(r * std::sin(a), static_cast<f32>(i % 7) * 10.0f, r * std::cos(a));
            object* o = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CHARACTER_NPC_TYPE, 0));
            if (o)
                o->Move(At, TRUE);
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
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wtb_scene& S = wtb_Scene();
    S.p->FindTargets();
    std::printf("target list: %d characters placed, %d listed\n", WTB_NPCS, S.p->m_NumTargets);
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Ratio = 0.0;
    std::printf("\nTarget list with %d characters in range: %.2f microseconds per step (target under 50)\n",
                WTB_NPCS, Reporter.Time("BM_WembleFindTargets"));
    if (Reporter.Ratio("BM_WembleFindTargets", "BM_WembleDistances", Ratio))
        std::printf("The list costs %.1f plain distance loops\n", Ratio);
    benchmark::Shutdown();
    return 0;
}
