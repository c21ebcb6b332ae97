// One logic step of 100 active NPCs walking goto goals across the collision
// benchmark level: the per-step update with its sleep check, the senses, the
// movement controller (goal, path, navigation state, ground probe, move with
// collision, turning) and the animation advance. The reference is the bare
// collide-and-slide move of the same NPCs by the same distance.
#include "bench_level.h"
#include "bench_ratio.h"

#include "Support/ObjectMgr/ObjectMgr.h"

#include "Support/AI/AIGoal.h"
#include "Support/AI/AIState.h"
#include "Support/AI/NPCAnimSet.h"
#include "Support/AI/PhysController.h"
#include "Support/AI/StateController.h"
#include "Support/Animation/AnimDecompress.h"
#include "Support/Objects/Character/NPCObject.h"
#include "Support/ResourceMgr/ResourceMgr.h"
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
constexpr s32 NPCSTEP_GEOM_TYPE = 67;

AIState* npcstep_Idle(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }

qbool npcstep_Eye(vector3* pOut)
{
    *pOut = vector3(0, 0, 0);
    return FALSE; // no view: nobody falls asleep
}

struct npcstep_world
{
    std::string Root = (std::filesystem::temp_directory_path() / "dumkin-npcstep-bench").string();
    bench_collision_level Level;
    std::vector<NPCObject*> Npcs;
    std::vector<std::unique_ptr<GoalGotoTarget>> Goals;
    std::vector<vector3> Starts;

    void Put(std::string Name, const std::string& Text)
    {
        for (char& c : Name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string Path = Root + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        std::ofstream(Path, std::ios::binary) << Text;
    }

    npcstep_world()
    {
        q_DebugMsgMute(1);
        animw_group G;
        animkit_HumanoidSet(G, "Walker");
        std::vector<u8> Bytes;
        std::string Error;
        animw_Write(G, Bytes, Error, nullptr);
        Put("Characters/WalkerAnims.charanim", std::string(Bytes.begin(), Bytes.end()));
        npcdata_creature C;
        C.Name = "Goblin Guard";
        C.StateList = "Walker";
        C.AnimList = "Walker";
        Put("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable({C})}));
        Put("AI/WalkerAnims.Info",
            npcdata_TextFile(npcdata_AnimTables("Walker", {{"IDLE", "IDLE"}, {"WALK", "WALK"}, {"RUN", "RUN"},
                                                           {"TURN_LEFT", "TURN"}, {"JUMP", "JUMP"},
                                                           {"DEATH", "DEATH_FORWARD"}})));
        Put("AI/WalkerStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle"})));
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Root.c_str(), 0);
        StateController::RegisterStateCreator("Idle", npcstep_Idle);
        NPCObject::SetEyeSource(npcstep_Eye);

        Level.Build(NPCSTEP_TRIANGLES, 7, NPCSTEP_GEOM_TYPE, 0x1001);
        const f32 Extent = Level.Extent;
        qrandom R(11);
        for (s32 i = 0; i < NPCSTEP_COUNT; i++)
        {
            const guid g = g_ObjMgr.CreateObject(NPC_TYPE_ID, 0x0000300000000000ull + static_cast<u64>(i) + 1);
            NPCObject* p = static_cast<NPCObject*>(g_ObjMgr.LockObject(g));
            p->SetCreatureType(GetCreatureTypeIndex("Goblin Guard"));
            vector3 At(R.frand(300, Extent - 300), 400.0f, R.frand(300, Extent - 300));
            vector3 Ground;
            plane P;
            if (p->FindGround(At, TRUE, &Ground, &P))
                At = Ground + vector3(0, 2, 0);
            p->Move(At, TRUE);
            p->SetControlFlags(p->GetControlFlags() & ~NPC_CF_ASLEEP);
            p->GetPhysController()->SyncAnimPlayer();
            Npcs.push_back(p);
            Starts.push_back(At);
            std::unique_ptr<GoalGotoTarget> Goal(new GoalGotoTarget);
            Goal->m_Offset = vector3(R.frand(300, Extent - 300), At.y, R.frand(300, Extent - 300));
            Goals.push_back(std::move(Goal));
        }
    }
    void Reset()
    {
        for (s32 i = 0; i < NPCSTEP_COUNT; i++)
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

constexpr s32 NPCSTEP_STEPS = 30;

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

// The reference: each NPC's collide-and-slide move by a walking step (3 cm), nothing else.
void BM_NpcMoveOnly(benchmark::State& State)
{
    npcstep_world& W = npcstep_World();
    for (auto _ : State)
    {
        State.PauseTiming();
        W.Reset();
        State.ResumeTiming();
        for (s32 s = 0; s < NPCSTEP_STEPS; s++)
            for (NPCObject* p : W.Npcs)
            {
                vector3 Pos = p->GetPosition();
                p->CharacterObject::HandleMove(Pos, vector3(3.0f, 0.0f, 0.0f), 0.0f, 0.7071f, 0, TRUE, TRUE);
                p->Move(Pos, FALSE);
            }
    }
}
BENCHMARK(BM_NpcMoveOnly)->Name("npcstep100/move")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double Ms = reporter.Time("npcstep100/engine");
    std::printf("\n%d NPCs x %d steps: %.3f ms, %.2f us per NPC per logic step\n", NPCSTEP_COUNT, NPCSTEP_STEPS, Ms,
                Ms * 1000.0 / (NPCSTEP_COUNT * NPCSTEP_STEPS));
    const double MindMs = reporter.Time("npcstep100mind/step");
    std::printf("with a current behaviour state: %.3f ms, %.2f us per NPC per logic step\n", MindMs,
                MindMs * 1000.0 / (NPCSTEP_COUNT * NPCSTEP_STEPS));
    reporter.PrintPairRatios("NPC step / bare move time ratio:", "/move");
    NPCObject::SetEyeSource(nullptr);
    g_ObjMgr.Kill();
    NPCAnimRegistry::Clear();
    g_RscMgr.Kill();
    anim_FlushKeyCache();
    benchmark::Shutdown();
    return 0;
}
