// One logic step of the AI manager over 500 links of the game's own trigger
// classes, 1,000 triggers: polled volumes (an NPC inside or not), chests and
// NPC-death lists, and switch hits driven by 20 messages a step, against a
// plain loop that tests the same conditions on the same objects (the same
// lookups) and takes the same messages. Both count the same firings before
// the timing. After the table the program prints the microseconds of one
// step and the manager-to-loop ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "q_memory.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/TreasureChest/TreasureChest.h"

namespace
{
constexpr s32 AITBENCH_LINKS = 500;
constexpr s32 AITBENCH_VOLUMES = 200;
constexpr s32 AITBENCH_NPCS = 100;
constexpr s32 AITBENCH_CHESTS = 100;
constexpr s32 AITBENCH_SWITCHES = 40;
constexpr s32 AITBENCH_EVENTS = 20;
constexpr f32 AITBENCH_STEP = 1.0f / 30.0f;
constexpr guid AITBENCH_VOLUME_GUID = 0x0000B00000000000ull;
constexpr guid AITBENCH_NPC_GUID = 0x0000B10000000000ull;
constexpr guid AITBENCH_CHEST_GUID = 0x0000B20000000000ull;
constexpr guid AITBENCH_SWITCH_GUID = 0x0000B30000000000ull;

enum aitbench_kind : s32
{
    AITBENCH_IN_VOLUME = 3,
    AITBENCH_CHEST = 4,
    AITBENCH_DIES = 11,
    AITBENCH_SWITCH_HIT = 23,
};

// One trigger as the plain loop keeps it.
struct aitbench_trigger
{
    s32 Kind;
    guid A = 0, B = 0;       // volume and character; chest; switch
    guid List[2] = {0, 0};   // the NPC-death list
    bool bHit = false;       // a switch hit since the last step
};

// Link n: an Or of triggers 2n and 2n + 1. Links n % 3 == 0: a volume with
// one NPC, or a chest; 1: an NPC-death list of two, or a volume; 2: a switch
// hit, or a volume. NPC k stands in volume k (volumes 100 to 199 are empty);
// the even NPCs are dead.
std::vector<aitbench_trigger> aitbench_Layout()
{
    std::vector<aitbench_trigger> T;
    for (s32 n = 0; n < AITBENCH_LINKS; n++)
    {
        aitbench_trigger Volume{AITBENCH_IN_VOLUME};
        Volume.A = AITBENCH_VOLUME_GUID + static_cast<guid>(n % AITBENCH_VOLUMES);
        Volume.B = AITBENCH_NPC_GUID + static_cast<guid>((n * 7) % AITBENCH_NPCS);
        aitbench_trigger Second{AITBENCH_CHEST};
        if (n % 3 == 0)
            Second.A = AITBENCH_CHEST_GUID + static_cast<guid>(n % AITBENCH_CHESTS);
        else if (n % 3 == 1)
        {
            Second.Kind = AITBENCH_DIES;
            Second.List[0] = AITBENCH_NPC_GUID + static_cast<guid>(n % AITBENCH_NPCS);
            Second.List[1] = AITBENCH_NPC_GUID + static_cast<guid>((n + 2) % AITBENCH_NPCS);
        }
        else
        {
            Second.Kind = AITBENCH_SWITCH_HIT;
            Second.A = AITBENCH_SWITCH_GUID + static_cast<guid>(n % AITBENCH_SWITCHES);
        }
        T.push_back(n % 2 ? Second : Volume);
        T.push_back(n % 2 ? Volume : Second);
    }
    return T;
}

long aitbench_Firings = 0;
void aitbench_Fired(s32) { aitbench_Firings++; }

object* aitbench_Make(s32 Type, guid Guid, const vector3& At)
{
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(Type, Guid));
    if (p)
        p->Move(At, TRUE);
    return p;
}

vector3 aitbench_Spot(s32 k) { return vector3(static_cast<f32>(k % 20) * 300.0f, 0.0f, static_cast<f32>(k / 20) * 300.0f); }

void aitbench_Set(const std::string& Path, const prop_query& Q) { g_AIManager.SetProperty(Path.c_str(), Q); }
void aitbench_SetInt(const std::string& Path, s32 v)
{
    prop_query Q;
    Q.SetInt(v);
    aitbench_Set(Path, Q);
}
void aitbench_SetGuid(const std::string& Path, guid g)
{
    prop_query Q;
    Q.SetGuid(g);
    Q.Kind = PROP_TYPE_OBJECT_REF;
    aitbench_Set(Path, Q);
}

// The world and the links, the links built through the manager's editor paths.
void aitbench_Setup(const std::vector<aitbench_trigger>& T)
{
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    for (s32 k = 0; k < AITBENCH_VOLUMES; k++)
        if (volume* p = static_cast<volume*>(aitbench_Make(VOLUME_TYPE_ID, AITBENCH_VOLUME_GUID + static_cast<guid>(k),
                                                            aitbench_Spot(k))))
            p->SetDimensions(aitbench_Spot(k), 100.0f, 100.0f, 100.0f);
    for (s32 k = 0; k < AITBENCH_NPCS; k++)
        if (NPCObject* p = static_cast<NPCObject*>(
                aitbench_Make(NPC_TYPE_ID, AITBENCH_NPC_GUID + static_cast<guid>(k), aitbench_Spot(k))))
            if (k % 2 == 0)
                p->SetControlFlags(p->GetControlFlags() | NPC_CF_REMOVED);
    for (s32 k = 0; k < AITBENCH_CHESTS; k++)
        aitbench_Make(TREASURE_CHEST_TYPE, AITBENCH_CHEST_GUID + static_cast<guid>(k), aitbench_Spot(k));

    aitriggers_Install();
    g_AIManager.Clear();
    aitbench_SetInt("AIManager\\Triggers\\TriggerCount", static_cast<s32>(T.size()));
    aitbench_SetInt("AIManager\\Links\\LinkCount", AITBENCH_LINKS);
    for (size_t i = 0; i < T.size(); i++)
    {
        const std::string Base = "AIManager\\Triggers\\Trigger " + std::to_string(i) + "\\";
        aitbench_SetInt(Base + "Type", T[i].Kind);
        switch (T[i].Kind)
        {
        case AITBENCH_IN_VOLUME:
            aitbench_SetGuid(Base + "Volume", T[i].A);
            aitbench_SetGuid(Base + "Character", T[i].B);
            break;
        case AITBENCH_CHEST:
            aitbench_SetGuid(Base + "Chest", T[i].A);
            break;
        case AITBENCH_DIES:
            aitbench_SetInt(Base + "NPC Count", 2);
            aitbench_SetGuid(Base + "NPC 0", T[i].List[0]);
            aitbench_SetGuid(Base + "NPC 1", T[i].List[1]);
            break;
        default:
            aitbench_SetGuid(Base + "Switch", T[i].A);
            break;
        }
    }
    for (s32 n = 0; n < AITBENCH_LINKS; n++)
    {
        const std::string Link = "AIManager\\Links\\Link " + std::to_string(n) + "\\";
        prop_query Repeats;
        Repeats.SetBool(TRUE);
        aitbench_Set(Link + "Repeats", Repeats);
        aitbench_SetInt(Link + "Triggers Logic Type", AI_LOGIC_OR);
        aitbench_SetInt(Link + "TriggerCount", 2);
        aitbench_SetInt(Link + "Trigger Index0", 2 * n);
        aitbench_SetInt(Link + "Trigger Index1", 2 * n + 1);
    }
    static const ai_observer s_Observer = {nullptr, aitbench_Fired, nullptr, nullptr};
    aimanager_SetObserver(&s_Observer);
}

// The switches hit in step s.
guid aitbench_Hit(s32 Step, s32 j)
{
    return AITBENCH_SWITCH_GUID + static_cast<guid>((Step * 7 + j * 3) % AITBENCH_SWITCHES);
}

void aitbench_EngineStep(s32 Step)
{
    for (s32 j = 0; j < AITBENCH_EVENTS; j++)
    {
        obj_message M;
        M.type = MSG_SWITCH_HIT;
        M.guid = aitbench_Hit(Step, j);
        g_AIManager.SendEvent(&M);
    }
    g_AIManager.OnAdvanceLogic(AITBENCH_STEP);
}

// The reference: the same conditions on the same objects, looked up the same
// way (active objects, the type checked), the messages offered to every
// trigger, the links' Or and the end-of-step clearing.
struct aitbench_plain
{
    std::vector<aitbench_trigger> T = aitbench_Layout();
    long Firings = 0;

    static object* Lock(guid g, s32 Type)
    {
        object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
        return p && p->GetType() == Type ? p : nullptr;
    }
    bool Holds(aitbench_trigger& t)
    {
        switch (t.Kind)
        {
        case AITBENCH_IN_VOLUME:
        {
            volume* v = static_cast<volume*>(Lock(t.A, VOLUME_TYPE_ID));
            object* c = v ? g_ObjMgr.LockObject(t.B) : nullptr;
            return c && v->IsPointInside(c->GetPosition());
        }
        case AITBENCH_CHEST:
        {
            object* p = Lock(t.A, TREASURE_CHEST_TYPE);
            return p && static_cast<treasure_chest*>(p)->IsOpen();
        }
        case AITBENCH_DIES:
            for (guid g : t.List)
            {
                object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
                if (!p || !p->IsCharacter() || static_cast<CharacterObject*>(p)->IsAlive(TRUE))
                    return false;
            }
            return true;
        default:
            return t.bHit;
        }
    }
    void Step(s32 Step)
    {
        for (s32 j = 0; j < AITBENCH_EVENTS; j++)
        {
            const guid g = aitbench_Hit(Step, j);
            for (aitbench_trigger& t : T)
                if (t.Kind == AITBENCH_SWITCH_HIT && t.A == g)
                    t.bHit = true;
        }
        for (s32 n = 0; n < AITBENCH_LINKS; n++)
        {
            const bool a = Holds(T[static_cast<size_t>(2 * n)]);
            const bool b = Holds(T[static_cast<size_t>(2 * n + 1)]);
            Firings += (a || b) ? 1 : 0;
        }
        for (aitbench_trigger& t : T)
            t.bHit = false;
    }
};

void aitbench_Engine(benchmark::State& State)
{
    s32 Step = 0;
    for (auto _ : State)
        aitbench_EngineStep(Step++);
    benchmark::DoNotOptimize(aitbench_Firings);
    State.SetItemsProcessed(State.iterations() * 2 * AITBENCH_LINKS);
}

void aitbench_Plain(benchmark::State& State)
{
    aitbench_plain Plain;
    s32 Step = 0;
    for (auto _ : State)
    {
        Plain.Step(Step++);
        benchmark::DoNotOptimize(Plain.Firings);
    }
    State.SetItemsProcessed(State.iterations() * 2 * AITBENCH_LINKS);
}

BENCHMARK(aitbench_Engine)->Name("ai_triggers_step/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(aitbench_Plain)->Name("ai_triggers_step/plain_loop")->Unit(benchmark::kMicrosecond);

// Before timing: over 40 steps the manager and the plain loop fire the same
// number of links, and some but not all links fire in each.
BENCH_CHECK(firings)
{
    aitbench_plain Plain;
    long Engine = 0, Reference = 0;
    bool bMixed = true;
    for (s32 s = 0; s < 40; s++)
    {
        aitbench_Firings = 0;
        aitbench_EngineStep(s);
        const long Before = Plain.Firings;
        Plain.Step(s);
        Engine += aitbench_Firings;
        Reference += Plain.Firings - Before;
        bMixed = bMixed && aitbench_Firings > 0 && aitbench_Firings < AITBENCH_LINKS;
    }
    return bench_Verdict(Engine == Reference && bMixed, "%ld firings in the manager, %ld in the plain loop%s", Engine,
                         Reference, bMixed ? "" : " (a step fired none or all)");
}
void aitbench_Teardown()
{
    aimanager_SetObserver(nullptr);
    g_AIManager.Clear();
    g_ObjMgr.Kill();
    GroupCombatManager::DeleteAll();
    NPCAnimRegistry::Clear();
    q_Kill();
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    aitbench_Setup(aitbench_Layout());
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
    {
        aitbench_Teardown();
        return Exit;
    }
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nAI trigger step of %d triggers in %d links, %d messages: %.1f microseconds\n", 2 * AITBENCH_LINKS,
                AITBENCH_LINKS, AITBENCH_EVENTS, Reporter.Time("ai_triggers_step/engine"));
    double r;
    if (Reporter.Ratio("ai_triggers_step/engine", "ai_triggers_step/plain_loop", r))
        std::printf("AI trigger step / plain loop wall-time ratio: %.2f\n", r);
    aitbench_Teardown();
    benchmark::Shutdown();
    return 0;
}
