// 1,000 actions of the three list kinds (Set_NPC_Render, Start Rigid
// Instance Anim, Set Rope Length, in turn) made by the action factory, read
// from their level-data records (the base keys, a count of four and four
// elements each) and executed on 50 NPCs, 50 rigid instances and 50 ropes.
// The reference reads the same keys of the same records with bin_in alone,
// naming each key as the actions do. The answer both sides must give: the
// same values from every record; and the objects must hold what the actions
// read. After the table the program prints the microseconds per action and
// the ratio.
#include "bench_check.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/Actions/AINPCActions.h"
#include "Support/NPC/AI/Actions/AIObjectActions.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Rope/Rope.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr s32 AICTLBENCH_ACTIONS = 1000;
constexpr s32 AICTLBENCH_OBJECTS = 50; // of each kind
constexpr s32 AICTLBENCH_ELEMENTS = 4; // per list
constexpr s32 AICTLBENCH_KINDS = 3;
const s32 s_AICtlBenchTypes[AICTLBENCH_KINDS] = {28, 33, 35};
constexpr u64 AICTLBENCH_NPC_GUIDS = 0x0000A1D000000000ull;

struct aictlbench_world
{
    bench_npc_data Data{"dumkin-aicontrol-bench"};
    std::vector<guid> Npcs, Instances, Ropes;
    std::string Path;

    aictlbench_world()
    {
        q_DebugMsgMute(1);
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Kill();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        for (s32 i = 0; i < AICTLBENCH_OBJECTS; i++)
        {
            const vector3 At(static_cast<f32>(i % 10) * 100.0f, 0.0f, static_cast<f32>(i / 10) * 100.0f);
            NPCObject* p = Data.Make(AICTLBENCH_NPC_GUIDS + static_cast<u64>(i) + 1, At);
            Npcs.push_back(p ? p->GetGuid() : 0);
            Instances.push_back(g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0));
            Ropes.push_back(g_ObjMgr.CreateObject(ROPE_TYPE_ID, 0));
        }
        aimanager_ClearCreators();
        aiactions_InstallControls();
        Path = (std::filesystem::path(Data.Root) / "actions.bin").string();
        Write();
    }

    bool Made() const
    {
        for (s32 i = 0; i < AICTLBENCH_OBJECTS; i++)
            if (!Npcs[static_cast<size_t>(i)] || !Instances[static_cast<size_t>(i)] || !Ropes[static_cast<size_t>(i)])
                return false;
        return std::filesystem::exists(Path);
    }

    // Element k of action n names object (n + k) % 50 of its kind; a rope's length is 100 + n + k.
    guid Element(s32 n, s32 k) const
    {
        const std::vector<guid>& List = n % AICTLBENCH_KINDS == 0 ? Npcs : n % AICTLBENCH_KINDS == 1 ? Instances : Ropes;
        return List[static_cast<size_t>((n + k) % AICTLBENCH_OBJECTS)];
    }
    static f32 Length(s32 n, s32 k) { return static_cast<f32>(100 + n + k); }

    // One header, then one record per action with its keys.
    void Write() const
    {
        bin_out Out;
        if (!Out.OpenFile(Path.c_str()))
            return;
        Out.AddHeader("Actions", AICTLBENCH_ACTIONS);
        char Key[96];
        for (s32 n = 0; n < AICTLBENCH_ACTIONS; n++)
        {
            auto Name = [&](const char* pFormat, s32 k = 0) {
                std::snprintf(Key, sizeof(Key), pFormat, n, k);
                return Key;
            };
            Out.AddF32(Name("Action%dExecuteDelay"), 0.0f);
            Out.AddBool(Name("Action%dExecuteImmediately"), FALSE);
            switch (n % AICTLBENCH_KINDS)
            {
            case 0:
                Out.AddBool(Name("Action%dDoRender"), FALSE);
                Out.AddS32(Name("Action%dNPCCount"), AICTLBENCH_ELEMENTS);
                for (s32 k = 0; k < AICTLBENCH_ELEMENTS; k++)
                    Out.AddGuid(Name("Action%dNPCGuid%d", k), Element(n, k));
                break;
            case 1:
                Out.AddS32(Name("Action%dInstanceCount"), AICTLBENCH_ELEMENTS);
                for (s32 k = 0; k < AICTLBENCH_ELEMENTS; k++)
                    Out.AddGuid(Name("Action%dRigidInstance%d", k), Element(n, k));
                Out.AddS32(Name("Action%dAnimIndex"), 0);
                Out.AddBool(Name("Action%dLoops"), TRUE);
                break;
            default:
                Out.AddS32(Name("Action%dRopeCount"), AICTLBENCH_ELEMENTS);
                for (s32 k = 0; k < AICTLBENCH_ELEMENTS; k++)
                {
                    Out.AddGuid(Name("Action%dRopeGuid%d", k), Element(n, k));
                    Out.AddF32(Name("Action%dRopeLength%d", k), Length(n, k));
                }
                break;
            }
            Out.AddEndLine();
        }
        Out.Close();
    }
};

aictlbench_world& aictlbench_World()
{
    static aictlbench_world s_World;
    return s_World;
}

// What one record holds, as either side read it: the flags, the count and
// the elements (GUIDs and lengths).
struct aictlbench_values
{
    s32 Count = 0;
    qbool bFlag = FALSE;
    guid Guids[AICTLBENCH_ELEMENTS] = {};
    f32 Lengths[AICTLBENCH_ELEMENTS] = {};
    f32 Delay = -1.0f;

    bool operator==(const aictlbench_values& O) const
    {
        bool bSame = Count == O.Count && (bFlag != 0) == (O.bFlag != 0) && Delay == O.Delay;
        for (s32 k = 0; k < AICTLBENCH_ELEMENTS; k++)
            bSame = bSame && Guids[k] == O.Guids[k] && Lengths[k] == O.Lengths[k];
        return bSame;
    }
};

// The engine: each record made into its action by the factory, read and executed.
template <class Fn> bool aictlbench_Engine(Fn&& OnAction)
{
    bin_in In;
    if (!In.OpenFile(aictlbench_World().Path.c_str()) || !In.ReadHeader())
        return false;
    for (s32 n = 0; n < AICTLBENCH_ACTIONS && In.ReadFields(); n++)
    {
        AIAction* p = g_AIManager.CreateAction(s_AICtlBenchTypes[n % AICTLBENCH_KINDS], n);
        if (!p)
            return false;
        p->ReadSettings(In);
        p->Execute();
        OnAction(n, *p);
        delete p;
    }
    In.CloseFile();
    return true;
}

// The reference: the same keys of the same records, named as the actions name them.
template <class Fn> bool aictlbench_Plain(Fn&& OnRecord)
{
    bin_in In;
    if (!In.OpenFile(aictlbench_World().Path.c_str()) || !In.ReadHeader())
        return false;
    char Key[96];
    for (s32 n = 0; n < AICTLBENCH_ACTIONS && In.ReadFields(); n++)
    {
        auto Name = [&](const char* pFormat, s32 k = 0) {
            std::snprintf(Key, sizeof(Key), pFormat, n, k);
            return Key;
        };
        aictlbench_values V;
        qbool bImmediately = FALSE;
        In.GetF32(Name("Action%dExecuteDelay"), V.Delay);
        In.GetBool(Name("Action%dExecuteImmediately"), bImmediately);
        switch (n % AICTLBENCH_KINDS)
        {
        case 0:
            In.GetBool(Name("Action%dDoRender"), V.bFlag);
            In.GetS32(Name("Action%dNPCCount"), V.Count);
            for (s32 k = 0; k < V.Count && k < AICTLBENCH_ELEMENTS; k++)
                In.GetGuid(Name("Action%dNPCGuid%d", k), V.Guids[k]);
            break;
        case 1:
        {
            s32 Anim = 0;
            In.GetS32(Name("Action%dInstanceCount"), V.Count);
            for (s32 k = 0; k < V.Count && k < AICTLBENCH_ELEMENTS; k++)
                In.GetGuid(Name("Action%dRigidInstance%d", k), V.Guids[k]);
            In.GetS32(Name("Action%dAnimIndex"), Anim);
            In.GetBool(Name("Action%dLoops"), V.bFlag);
            break;
        }
        default:
            In.GetS32(Name("Action%dRopeCount"), V.Count);
            for (s32 k = 0; k < V.Count && k < AICTLBENCH_ELEMENTS; k++)
            {
                In.GetGuid(Name("Action%dRopeGuid%d", k), V.Guids[k]);
                In.GetF32(Name("Action%dRopeLength%d", k), V.Lengths[k]);
            }
            break;
        }
        OnRecord(n, V);
    }
    In.CloseFile();
    return true;
}

// What an action holds after reading, in the reference's form.
aictlbench_values aictlbench_Held(s32 n, AIAction& A)
{
    aictlbench_values V;
    V.Delay = A.GetExecuteDelay();
    switch (n % AICTLBENCH_KINDS)
    {
    case 0:
    {
        ActionSetNPCRender& R = static_cast<ActionSetNPCRender&>(A);
        V.bFlag = R.m_bDoRender;
        V.Count = R.m_NPCs.GetCount();
        for (s32 k = 0; k < V.Count && k < AICTLBENCH_ELEMENTS; k++)
            V.Guids[k] = R.m_NPCs[k];
        break;
    }
    case 1:
    {
        ActionStartRigidInstanceAnim& R = static_cast<ActionStartRigidInstanceAnim&>(A);
        V.bFlag = R.m_bLoops;
        V.Count = R.m_Instances.GetCount();
        for (s32 k = 0; k < V.Count && k < AICTLBENCH_ELEMENTS; k++)
            V.Guids[k] = R.m_Instances[k];
        break;
    }
    default:
    {
        ActionSetRopeLength& R = static_cast<ActionSetRopeLength&>(A);
        V.Count = R.GetRopeCount();
        for (s32 k = 0; k < V.Count && k < AICTLBENCH_ELEMENTS; k++)
        {
            V.Guids[k] = R.GetRope(k).Rope;
            V.Lengths[k] = R.GetRope(k).Length;
        }
        break;
    }
    }
    return V;
}

void aictlbench_EngineRun(benchmark::State& State)
{
    aictlbench_World();
    long Done = 0;
    for (auto _ : State)
    {
        aictlbench_Engine([&](s32, AIAction&) { Done++; });
        benchmark::DoNotOptimize(Done);
    }
    State.SetItemsProcessed(State.iterations() * AICTLBENCH_ACTIONS);
}

void aictlbench_PlainRun(benchmark::State& State)
{
    aictlbench_World();
    long Sum = 0;
    for (auto _ : State)
    {
        aictlbench_Plain([&](s32, const aictlbench_values& V) { Sum += V.Count; });
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * AICTLBENCH_ACTIONS);
}

BENCHMARK(aictlbench_EngineRun)->Name("list_actions/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(aictlbench_PlainRun)->Name("list_actions/bin_in_alone")->Unit(benchmark::kMicrosecond);

// Before timing: every record gives both sides the same values, four
// elements each; and afterwards every NPC is hidden, every rigid instance
// animates (and is saved from now on), and every rope waits to grow to the length of the
// last record that named it.
BENCH_CHECK(same_values)
{
    aictlbench_world& W = aictlbench_World();
    if (!W.Made())
        return bench_Verdict(false, "the objects or the records were not made");
    std::vector<aictlbench_values> Plain, Engine;
    const bool bRead = aictlbench_Plain([&](s32, const aictlbench_values& V) { Plain.push_back(V); }) &&
                       aictlbench_Engine([&](s32 n, AIAction& A) { Engine.push_back(aictlbench_Held(n, A)); });
    s32 Same = 0;
    for (size_t n = 0; n < Plain.size() && n < Engine.size(); n++)
        Same += Plain[n] == Engine[n] && Plain[n].Count == AICTLBENCH_ELEMENTS ? 1 : 0;
    s32 Hidden = 0, Animating = 0, Lengths = 0;
    for (s32 i = 0; i < AICTLBENCH_OBJECTS; i++)
    {
        const NPCObject* pNpc = static_cast<NPCObject*>(g_ObjMgr.LockObject(W.Npcs[static_cast<size_t>(i)]));
        Hidden += pNpc && !(pNpc->GetControlFlags() & NPC_CF_DO_RENDER) ? 1 : 0;
        const rigid_instance* pRi = static_cast<rigid_instance*>(g_ObjMgr.LockObject(W.Instances[static_cast<size_t>(i)]));
        Animating += pRi && (pRi->GetInstanceFlags() & RIGID_FLAG_ANIMATING) && pRi->IsSaved() ? 1 : 0;
        // The last record naming rope i: the last n of the rope kind with (n + k) % 50 == i.
        f32 Want = -1.0f;
        for (s32 n = 0; n < AICTLBENCH_ACTIONS; n++)
            for (s32 k = 0; n % AICTLBENCH_KINDS == 2 && k < AICTLBENCH_ELEMENTS; k++)
                if ((n + k) % AICTLBENCH_OBJECTS == i)
                    Want = aictlbench_world::Length(n, k);
        const rope* pRope = static_cast<rope*>(g_ObjMgr.LockObject(W.Ropes[static_cast<size_t>(i)]));
        Lengths += pRope && pRope->GetLength() == Want && pRope->GetState() == ROPE_STATE_RETURN ? 1 : 0;
    }
    return bench_Verdict(bRead && Same == AICTLBENCH_ACTIONS && Hidden == AICTLBENCH_OBJECTS &&
                             Animating == AICTLBENCH_OBJECTS && Lengths == AICTLBENCH_OBJECTS,
                         "%d of %d records read alike; %d NPCs hidden, %d instances animating, %d ropes at their "
                         "length, of %d each",
                         Same, AICTLBENCH_ACTIONS, Hidden, Animating, Lengths, AICTLBENCH_OBJECTS);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    aictlbench_World();
    const bool bAgree = bench_RunChecks();
    if (bAgree && !bench_CheckOnly())
    {
        bench_ratio_reporter Reporter;
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        std::printf("\n%d list actions read and executed: %.3f microseconds per action\n", AICTLBENCH_ACTIONS,
                    Reporter.Time("list_actions/engine") / AICTLBENCH_ACTIONS);
        double r;
        if (Reporter.Ratio("list_actions/engine", "list_actions/bin_in_alone", r))
            std::printf("read and executed / bin_in alone wall-time ratio: %.2f\n", r);
    }
    aimanager_ClearCreators();
    g_SpatialDBase.Kill();
    aictlbench_World().Data.Release();
    q_Kill();
    benchmark::Shutdown();
    return bAgree ? 0 : 1;
}
