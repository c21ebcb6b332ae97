// One logic step of the AI manager with 1,000 actions on characters' AI and
// health pending on 200 NPCs, a tenth of them executing in every step: action
// n (Set_Team, Set_Next_Conversation, Set_Goal_List, Set_State or
// Modify_Health, each NPC the target of one of each) acts on NPC n % 200; its link fires every tenth step
// and the action waits nine steps and a half, so every action is pending most
// of the time and 100 come due in each step. The reference is a plain loop
// over arrays with the same firings, the same timers and the same calls on
// the same NPCs, found by GUID as the actions find them; so the ratio is what
// the manager's entries and the actions' settings and dispatch cost. After
// the table the program prints the microseconds of one step and the ratio.
#include "bench_check.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/Actions/AICharacterActions.h"
#include "Support/NPC/AI/Actions/AIStoryActions.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr s32 AIACTBENCH_ACTIONS = 1000;
constexpr s32 AIACTBENCH_NPCS = 200;
constexpr s32 AIACTBENCH_PERIOD = 10; // a link fires every tenth step
constexpr s32 AIACTBENCH_TRIGGER_TYPE = 1;
constexpr f32 AIACTBENCH_STEP = 1.0f / 30.0f;
constexpr f32 AIACTBENCH_DELAY = 9.5f * AIACTBENCH_STEP;
constexpr s32 AIACTBENCH_CHECK_STEPS = 3 * AIACTBENCH_PERIOD;
constexpr u64 AIACTBENCH_ENGINE_GUIDS = 0x0000A1B000000000ull;
constexpr u64 AIACTBENCH_PLAIN_GUIDS = 0x0000A1C000000000ull;

// The action types in turn, by their number in the action factory.
enum aiactbench_kind
{
    AIACTBENCH_TEAM,
    AIACTBENCH_CONVERSATION,
    AIACTBENCH_GOAL_LIST,
    AIACTBENCH_STATE,
    AIACTBENCH_HEALTH,
    AIACTBENCH_KINDS
};
const s32 s_AIActBenchTypes[AIACTBENCH_KINDS] = {2, 3, 4, 13, 16};

// The step the engine's links are in; trigger n holds when (step + n) is a
// multiple of the period.
s32 aiactbench_Step = 0;

class aiactbench_trigger : public AITrigger
{
public:
    explicit aiactbench_trigger(s32 Index) : AITrigger(Index) {}
    qbool IsTriggered(f32 DeltaTime) override
    {
        if ((aiactbench_Step + m_Index) % AIACTBENCH_PERIOD == 0)
            SetTriggered();
        return AITrigger::IsTriggered(DeltaTime);
    }
};

std::string aiactbench_Text(s32 n, const char* pStem) { return pStem + std::to_string(n % 7); }
s32 aiactbench_Team(s32 n) { return 1 + n % 3; }
// Each NPC is the target of five actions, one of each type.
s32 aiactbench_Kind(s32 n) { return (n + n / AIACTBENCH_NPCS) % AIACTBENCH_KINDS; }
guid aiactbench_Npc(u64 Base, s32 n) { return Base + static_cast<u64>(n % AIACTBENCH_NPCS) + 1; }

void aiactbench_Set(const std::string& Path, const prop_query& Q) { g_AIManager.SetProperty(Path.c_str(), Q); }
void aiactbench_SetInt(const std::string& Path, s32 v, s32 Kind = PROP_TYPE_INT)
{
    prop_query Q;
    Q.SetInt(v);
    Q.Kind = Kind;
    aiactbench_Set(Path, Q);
}
void aiactbench_SetText(const std::string& Path, const std::string& Text, s32 Kind)
{
    prop_query Q;
    Q.SetText(Kind, Text.c_str());
    aiactbench_Set(Path, Q);
}
void aiactbench_SetGuid(const std::string& Path, guid g, s32 Kind)
{
    prop_query Q;
    Q.SetGuid(g);
    Q.Kind = Kind;
    aiactbench_Set(Path, Q);
}

struct aiactbench_world
{
    bench_npc_data Data{"dumkin-aiactions-bench"};
    std::vector<NPCObject*> Engine, Plain; // the NPCs the manager's actions and the plain loop act on

    aiactbench_world()
    {
        q_DebugMsgMute(1);
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Kill();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        for (s32 i = 0; i < AIACTBENCH_NPCS; i++)
        {
            const vector3 At(static_cast<f32>(i % 20) * 100.0f, 0.0f, static_cast<f32>(i / 20) * 100.0f);
            Engine.push_back(Data.Make(aiactbench_Npc(AIACTBENCH_ENGINE_GUIDS, i), At));
            Plain.push_back(Data.Make(aiactbench_Npc(AIACTBENCH_PLAIN_GUIDS, i), At + vector3(0, 0, 3000)));
        }
        aiactions_InstallCharacters();
        aiactions_InstallStory();
        aimanager_SetTriggerCreator(AIACTBENCH_TRIGGER_TYPE, ai_CreateTrigger<aiactbench_trigger>);
        BuildLinks();
    }

    bool Made() const
    {
        for (size_t i = 0; i < Engine.size(); i++)
            if (!Engine[i] || !Plain[i] || !Engine[i]->GetStateController())
                return false;
        return Engine.size() == AIACTBENCH_NPCS;
    }

    // Links, triggers and actions through the manager's editor paths.
    void BuildLinks()
    {
        g_AIManager.Clear();
        aiactbench_SetInt("AIManager\\Triggers\\TriggerCount", AIACTBENCH_ACTIONS);
        aiactbench_SetInt("AIManager\\Actions\\ActionCount", AIACTBENCH_ACTIONS);
        aiactbench_SetInt("AIManager\\Links\\LinkCount", AIACTBENCH_ACTIONS);
        for (s32 n = 0; n < AIACTBENCH_ACTIONS; n++)
        {
            const std::string Trigger = "AIManager\\Triggers\\Trigger " + std::to_string(n) + "\\";
            const std::string Action = "AIManager\\Actions\\Action " + std::to_string(n) + "\\";
            const std::string Link = "AIManager\\Links\\Link " + std::to_string(n) + "\\";
            aiactbench_SetInt(Trigger + "Type", AIACTBENCH_TRIGGER_TYPE);
            aiactbench_SetInt(Action + "Type", s_AIActBenchTypes[aiactbench_Kind(n)]);
            prop_query Delay;
            Delay.SetFloat(AIACTBENCH_DELAY);
            aiactbench_Set(Action + "ExecuteDelay", Delay);
            const guid Npc = aiactbench_Npc(AIACTBENCH_ENGINE_GUIDS, n);
            switch (aiactbench_Kind(n))
            {
            case AIACTBENCH_TEAM:
                aiactbench_SetGuid(Action + "TargetCharacter", Npc, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
                aiactbench_SetInt(Action + "Team", aiactbench_Team(n));
                break;
            case AIACTBENCH_CONVERSATION:
                aiactbench_SetGuid(Action + "TargetCharacter", Npc, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
                aiactbench_SetText(Action + "Conversation Name", aiactbench_Text(n, "Talk"), PROP_TYPE_STRING);
                break;
            case AIACTBENCH_GOAL_LIST:
                aiactbench_SetGuid(Action + "TargetCharacter", Npc, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
                aiactbench_SetText(Action + "AIState Name", "Idle", PROP_TYPE_STRING);
                aiactbench_SetText(Action + "GoalList Name", aiactbench_Text(n, "List"), PROP_TYPE_STRING);
                break;
            case AIACTBENCH_STATE:
                aiactbench_SetGuid(Action + "NPC", Npc, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
                aiactbench_SetText(Action + "State", "Idle", PROP_TYPE_ENUM_BY_NAME);
                break;
            default:
                aiactbench_SetInt(Action + "NPC Count", 1);
                aiactbench_SetGuid(Action + "NPC 0", Npc, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
                aiactbench_SetInt(Action + "Health", 1);
                break;
            }
            prop_query Repeats;
            Repeats.SetBool(TRUE);
            aiactbench_Set(Link + "Repeats", Repeats);
            aiactbench_SetInt(Link + "TriggerCount", 1);
            aiactbench_SetInt(Link + "Trigger Index0", n);
            aiactbench_SetInt(Link + "ActionCount", 1);
            aiactbench_SetInt(Link + "Action Index0", n);
        }
    }
};

aiactbench_world& aiactbench_World()
{
    static aiactbench_world s_World;
    return s_World;
}

// The reference: the same firings and timers as arrays, and at each firing
// the call the action makes, on the NPC looked up by GUID.
struct aiactbench_plain
{
    s32 Step = 0;
    long Executions = 0;
    std::vector<bool> Pending = std::vector<bool>(AIACTBENCH_ACTIONS, false);
    std::vector<f32> Timer = std::vector<f32>(AIACTBENCH_ACTIONS, 0.0f);
    std::vector<guid> Npcs;
    std::vector<std::string> Names; // conversation or goal list

    aiactbench_plain()
    {
        for (s32 n = 0; n < AIACTBENCH_ACTIONS; n++)
        {
            Npcs.push_back(aiactbench_Npc(AIACTBENCH_PLAIN_GUIDS, n));
            Names.push_back(aiactbench_Text(n, aiactbench_Kind(n) == AIACTBENCH_CONVERSATION ? "Talk" : "List"));
        }
    }
    void Execute(s32 n)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(Npcs[static_cast<size_t>(n)]);
        if (!p || p->GetType() != NPC_TYPE_ID)
            return;
        NPCObject* pNpc = static_cast<NPCObject*>(p);
        StateController* pSC = pNpc->GetStateController();
        switch (aiactbench_Kind(n))
        {
        case AIACTBENCH_TEAM: pNpc->SetTeam(aiactbench_Team(n)); break;
        case AIACTBENCH_CONVERSATION: pSC->SetTriggeredConversation(Names[static_cast<size_t>(n)].c_str()); break;
        case AIACTBENCH_GOAL_LIST: pSC->SetStateGoalList("Idle", Names[static_cast<size_t>(n)].c_str()); break;
        case AIACTBENCH_STATE: pSC->SetStateByName("Idle"); break;
        default: pNpc->ModifyHealth(1.0f); break;
        }
        Executions++;
    }
    void OnAdvanceLogic(f32 Seconds)
    {
        for (s32 n = 0; n < AIACTBENCH_ACTIONS; n++)
            if ((Step + n) % AIACTBENCH_PERIOD == 0 && !Pending[static_cast<size_t>(n)])
            {
                Pending[static_cast<size_t>(n)] = true;
                Timer[static_cast<size_t>(n)] = 0.0f;
            }
        for (s32 n = 0; n < AIACTBENCH_ACTIONS; n++)
        {
            Timer[static_cast<size_t>(n)] += Seconds;
            if (Pending[static_cast<size_t>(n)] && Timer[static_cast<size_t>(n)] >= AIACTBENCH_DELAY)
            {
                Execute(n);
                Pending[static_cast<size_t>(n)] = false;
            }
        }
        Step++;
    }
};

void aiactbench_Engine(benchmark::State& State)
{
    aiactbench_World();
    for (auto _ : State)
    {
        g_AIManager.OnAdvanceLogic(AIACTBENCH_STEP);
        aiactbench_Step++;
    }
    State.SetItemsProcessed(State.iterations() * AIACTBENCH_ACTIONS);
}

void aiactbench_Plain(benchmark::State& State)
{
    aiactbench_World();
    aiactbench_plain Plain;
    for (auto _ : State)
    {
        Plain.OnAdvanceLogic(AIACTBENCH_STEP);
        benchmark::DoNotOptimize(Plain.Executions);
    }
    State.SetItemsProcessed(State.iterations() * AIACTBENCH_ACTIONS);
}

BENCHMARK(aiactbench_Engine)->Name("actions_step/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(aiactbench_Plain)->Name("actions_step/plain_loop")->Unit(benchmark::kMicrosecond);

long s_AIActBenchExecuted = 0;
void aiactbench_Executed(s32) { s_AIActBenchExecuted++; }

// Before timing: over three periods both sides execute 100 actions in each
// step after the first nine (1,000 pending) and leave every NPC pair alike:
// team, conversation, the idle state's goal list, current state and health.
BENCH_CHECK(same_npcs)
{
    aiactbench_world& W = aiactbench_World();
    if (!W.Made())
        return bench_Verdict(false, "the NPCs were not made");
    static const ai_observer s_Observer = {nullptr, nullptr, aiactbench_Executed, nullptr};
    aimanager_SetObserver(&s_Observer);
    aiactbench_plain Plain;
    s32 Steady = 0, Pending = 0;
    for (s32 s = 0; s < AIACTBENCH_CHECK_STEPS; s++)
    {
        const long Before = s_AIActBenchExecuted, PlainBefore = Plain.Executions;
        g_AIManager.OnAdvanceLogic(AIACTBENCH_STEP);
        aiactbench_Step++;
        Plain.OnAdvanceLogic(AIACTBENCH_STEP);
        const long Done = s_AIActBenchExecuted - Before;
        if (s >= AIACTBENCH_PERIOD - 1 && Done == AIACTBENCH_ACTIONS / AIACTBENCH_PERIOD &&
            Plain.Executions - PlainBefore == Done)
            Steady++;
        if (s == 2 * AIACTBENCH_PERIOD + 3)
            for (s32 n = 0; n < AIACTBENCH_ACTIONS; n++)
                Pending += g_AIManager.GetAction(n)->pAction->IsPending() ? 1 : 0;
    }
    aimanager_SetObserver(nullptr);
    s32 Alike = 0;
    for (s32 i = 0; i < AIACTBENCH_NPCS; i++)
    {
        NPCObject* a = W.Engine[static_cast<size_t>(i)];
        NPCObject* b = W.Plain[static_cast<size_t>(i)];
        StateController* sa = a->GetStateController();
        StateController* sb = b->GetStateController();
        AIState* ia = sa->FindStateByName("Idle");
        AIState* ib = sb->FindStateByName("Idle");
        const bool bSame = a->GetTeam() == b->GetTeam() && a->GetHealth() == b->GetHealth() &&
                           a->GetHealth() > a->GetMaxHealth() &&
                           sa->GetTriggeredConversation() == sb->GetTriggeredConversation() && ia && ib &&
                           ia->GetGoalListName() == ib->GetGoalListName() && sa->GetCurrentState() == ia &&
                           sb->GetCurrentState() == ib;
        Alike += bSame ? 1 : 0;
    }
    const s32 WantSteady = AIACTBENCH_CHECK_STEPS - (AIACTBENCH_PERIOD - 1);
    return bench_Verdict(Steady == WantSteady && Alike == AIACTBENCH_NPCS && Pending >= 900,
                         "%d of %d steps with 100 executions on both sides, %d pending mid-period, %d of %d NPC "
                         "pairs alike (%ld executions)",
                         Steady, WantSteady, Pending, Alike, AIACTBENCH_NPCS, s_AIActBenchExecuted);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    aiactbench_World();
    const bool bAgree = bench_RunChecks();
    if (bAgree && !bench_CheckOnly())
    {
        bench_ratio_reporter Reporter;
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        std::printf("\nAI manager step with %d actions pending on %d NPCs, %d executing: %.1f microseconds\n",
                    AIACTBENCH_ACTIONS, AIACTBENCH_NPCS, AIACTBENCH_ACTIONS / AIACTBENCH_PERIOD,
                    Reporter.Time("actions_step/engine"));
        double r;
        if (Reporter.Ratio("actions_step/engine", "actions_step/plain_loop", r))
            std::printf("AI manager step / plain loop wall-time ratio: %.2f\n", r);
    }
    g_AIManager.Clear();
    aimanager_ClearCreators();
    g_SpatialDBase.Kill();
    aiactbench_World().Data.Release();
    q_Kill();
    benchmark::Shutdown();
    return bAgree ? 0 : 1;
}
