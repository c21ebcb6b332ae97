// One logic step of 100 active NPCs walking goto goals across the collision
// benchmark level: the per-step update with its sleep check, the senses, the
// movement controller (goal, path, navigation state, ground probe, move with
// collision, turning) and the animation advance. The NPCs start standing on
// the level. The reference is the bare collide-and-slide move of the same
// NPCs by the distances their own steps took them (recorded once).
#include "bench_check.h"
#include "bench_level.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "anim_writer.h"
#include "level_npc.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_random.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
constexpr s32 NPCSTEP_COUNT = 100;
constexpr s32 NPCSTEP_TRIANGLES = 50000;
constexpr s32 NPCSTEP_STEPS = 30;

struct npcstep_world
{
    bench_npc_data Data{"dumkin-npcstep-bench"};
    bench_collision_level Level;
    std::vector<NPCObject*> Npcs;
    std::vector<std::unique_ptr<GoalGotoTarget>> Goals;
    std::vector<vector3> Starts;
    std::vector<vector3> Deltas; // step s of NPC i at s * Npcs.size() + i: how far its own step took it

    npcstep_world()
    {
        q_DebugMsgMute(1);
        Level.Build(NPCSTEP_TRIANGLES, 7, 0x1001);
        const f32 Extent = Level.Extent;
        qrandom R(11);
        for (s32 i = 0; i < NPCSTEP_COUNT; i++)
        {
            vector3 At(R.frand(300, Extent - 300), 400.0f, R.frand(300, Extent - 300));
            NPCObject* p = Data.Make(0x0000300000000000ull + static_cast<u64>(i) + 1, At);
            if (!p)
                continue;
            // Standing on the level (not falling onto it, nor off its edge).
            for (s32 Try = 0; Try < 50 && !bench_npc_data::Drop(p, At); Try++)
                At = vector3(R.frand(300, Extent - 300), 400.0f, R.frand(300, Extent - 300));
            p->Move(At, TRUE);
            p->SetControlFlags(p->GetControlFlags() & ~NPC_CF_ASLEEP);
            p->GetPhysController()->SyncAnimPlayer();
            Npcs.push_back(p);
            Starts.push_back(At);
            std::unique_ptr<GoalGotoTarget> Goal(new GoalGotoTarget);
            Goal->m_Offset = vector3(R.frand(300, Extent - 300), At.y, R.frand(300, Extent - 300));
            Goals.push_back(std::move(Goal));
        }
        // The engine's own walk, step by step: the reference moves each NPC as
        // far. Recorded after a first walk, which starts the NPCs from rest (a
        // walk starts with the facing and gait the last one left).
        Reset();
        Walk(nullptr);
        Reset();
        Walk(&Deltas);
    }
    // NPCSTEP_STEPS steps of every NPC; with pDeltas, how far each step took each.
    void Walk(std::vector<vector3>* pDeltas)
    {
        for (s32 s = 0; s < NPCSTEP_STEPS; s++)
            for (NPCObject* p : Npcs)
            {
                const vector3 Before = p->GetPosition();
                p->OnAdvanceLogic(1.0f / 30.0f);
                if (pDeltas)
                    pDeltas->push_back(p->GetPosition() - Before);
            }
    }
    void Reset()
    {
        for (size_t i = 0; i < Npcs.size(); i++)
        {
            Npcs[i]->Move(Starts[i], FALSE);
            StateController* pSC = Npcs[i]->GetStateController();
            pSC->ClearGoalQueue();
            pSC->AddGoal(Goals[i].get());
        }
    }
};

npcstep_world& npcstep_World()
{
    static npcstep_world s_World;
    return s_World;
}


void BM_NpcStep(benchmark::State& State)
{
    npcstep_world& W = npcstep_World();
    for (auto _ : State)
    {
        State.PauseTiming();
        W.Reset();
        State.ResumeTiming();
        for (s32 s = 0; s < NPCSTEP_STEPS; s++)
            for (NPCObject* p : W.Npcs)
                p->OnAdvanceLogic(1.0f / 30.0f);
    }
    State.counters["npc_steps"] = NPCSTEP_COUNT * NPCSTEP_STEPS;
}
BENCHMARK(BM_NpcStep)->Name("npcstep100/engine")->Unit(benchmark::kMillisecond);

// The same with a current behaviour state, so the state controller's step
// that the NPC's own update runs (target, anger, flinch flags, group combat)
// also ticks a state.
void BM_NpcStepWithMind(benchmark::State& State)
{
    npcstep_world& W = npcstep_World();
    for (auto _ : State)
    {
        State.PauseTiming();
        W.Reset();
        for (NPCObject* p : W.Npcs)
            p->GetStateController()->SetStateByName("Idle"); // current already: the goals stay queued
        State.ResumeTiming();
        for (s32 s = 0; s < NPCSTEP_STEPS; s++)
            for (NPCObject* p : W.Npcs)
                p->OnAdvanceLogic(1.0f / 30.0f);
    }
    State.counters["npc_steps"] = NPCSTEP_COUNT * NPCSTEP_STEPS;
}
BENCHMARK(BM_NpcStepWithMind)->Name("npcstep100mind/step")->Unit(benchmark::kMillisecond);

// The reference: each NPC's collide-and-slide move by the distance its own
// step took it (recorded once), nothing else.
void npcstep_MoveOnly(npcstep_world& W, const std::vector<vector3>& Deltas)
{
    size_t k = 0;
    for (s32 s = 0; s < NPCSTEP_STEPS; s++)
        for (NPCObject* p : W.Npcs)
        {
            vector3 Pos = p->GetPosition();
            p->CharacterObject::HandleMove(Pos, Deltas[k++], 0.0f, 0.7071f, 0, TRUE, TRUE);
            p->Move(Pos, FALSE);
        }
}

void BM_NpcMoveOnly(benchmark::State& State)
{
    npcstep_world& W = npcstep_World();
    for (auto _ : State)
    {
        State.PauseTiming();
        W.Reset();
        State.ResumeTiming();
        npcstep_MoveOnly(W, W.Deltas);
    }
}
BENCHMARK(BM_NpcMoveOnly)->Name("npcstep100/move")->Unit(benchmark::kMillisecond);

// Before timing: the NPCs are the engine's own on the level's own geometry
// type, and the reference's bare moves take every NPC where its own steps
// took it: a walk is recorded, then its steps replayed through the bare move
// from the same places, in the same order (within NPCSTEP_TOLERANCE).
constexpr f32 NPCSTEP_TOLERANCE = 0.5f;

BENCH_CHECK(walk)
{
    npcstep_world& W = npcstep_World();
    if (!W.Level.bOwnType || W.Npcs.size() != size_t(NPCSTEP_COUNT))
        return bench_Verdict(false, "%zu NPCs made of %d on %s", W.Npcs.size(), NPCSTEP_COUNT,
                             W.Level.bOwnType ? "the level" : "no level (its type id is another type's)");
    std::vector<vector3> Deltas, Engine;
    W.Reset();
    W.Walk(&Deltas);
    f64 Walked = 0.0;
    for (size_t i = 0; i < W.Npcs.size(); i++)
    {
        Engine.push_back(W.Npcs[i]->GetPosition());
        Walked += (Engine.back() - W.Starts[i]).Length();
    }
    W.Reset();
    npcstep_MoveOnly(W, Deltas);
    f32 Worst = 0.0f;
    for (size_t i = 0; i < W.Npcs.size(); i++)
        Worst = std::max(Worst, (W.Npcs[i]->GetPosition() - Engine[i]).Length());
    W.Reset();
    return bench_Verdict(Worst <= NPCSTEP_TOLERANCE,
                         "%zu NPCs walked %.0f in all; the bare moves end at most %.3g from them, tolerance %.3g",
                         W.Npcs.size(), Walked, double(Worst), double(NPCSTEP_TOLERANCE));
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        npcstep_World().Data.Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double Ms = reporter.Time("npcstep100/engine");
    std::printf("\n%d NPCs x %d steps: %.3f ms, %.2f us per NPC per logic step\n", NPCSTEP_COUNT, NPCSTEP_STEPS, Ms,
                Ms * 1000.0 / (NPCSTEP_COUNT * NPCSTEP_STEPS));
    const double MindMs = reporter.Time("npcstep100mind/step");
    std::printf("with a current behaviour state: %.3f ms, %.2f us per NPC per logic step\n", MindMs,
                MindMs * 1000.0 / (NPCSTEP_COUNT * NPCSTEP_STEPS));
    reporter.PrintPairRatios("NPC step / bare move time ratio:", "/move");
    npcstep_World().Data.Release();
    benchmark::Shutdown();
    return 0;
}
