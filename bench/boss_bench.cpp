// The boss fights' behaviour, one logic step of every fighter: the boss
// spider with three minions, the bridge troll, the cave guardian with three
// minions and its ranged twin, the wight boss with three minions, and the
// camp (the chieftain, four shamans and the trapped shape-changer, whose four
// beams are advanced in his step). Each NPC's step is its state controller's
// (target, anger, flinch flags, group combat, the current state's tick and
// its choice of the next state); a goal ends after five steps, as if played.
// The reference is the same NPCs stepping a bare behaviour state. Apart: the
// shape-changer's step with four beams against the same beam curves computed
// in a plain loop.
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/Bosses/BossStates.h"
#include "Support/NPC/AI/Bosses/UrskAlertState.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "level_npc.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_random.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace
{
// Each timed iteration runs this many steps over its whole list. At BOSSBENCH_DT that is 30 x 1/30
// s, one second of game time. main divides by the same constant to get the cost per NPC per step.
constexpr s32 BOSSBENCH_STEPS = 30;
constexpr s32 BOSSBENCH_GOAL_STEPS = 5; // a goal ends after this many steps at the head
constexpr f32 BOSSBENCH_DT = 1.0f / 30.0f;

// A state creator that makes the base AIState itself, with no subclass behaviour. It is registered
// under "BareIdle", the name in the Goblin Guard's state list, so the reference NPCs go through
// the same controller code as the fighters.
AIState* bossbench_Bare(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }

// A creature: its name, state list and animation names ("Name:TYPE" or a type).
struct bossbench_creature
{
    const char* pName;
    std::vector<std::string> States;
    std::vector<std::string> Anims;
};

// The one set-up both timed lists live in. The constructor writes the creature data to a scratch
// directory, starts the engine's managers on it and calls Build. After that only Step moves things
// on, until Release tears it down. NPCs are held as plain pointers to objects made through
// g_ObjMgr, so none may be followed after Release.
struct bossbench_world
{
    // Must stay above Root: members are initialised in the order they are declared, and Root takes
    // its path from Scratch.
    bench_scratch Scratch{"dumkin-boss-bench"};
    std::string Root = Scratch.Path();
    std::vector<NPCObject*> Fighters;
    std::vector<NPCObject*> Bare;
    // Steps counted toward the next goal pop, per NPC. A missing entry starts at 0 through
    // operator[], so nothing has to be added when an NPC is made.
    std::map<NPCObject*, s32> Ages;
    NPCObject* pUrsk = nullptr;
    guid NextGuid = 0x0000400000000001ull;

    // Writes one data file under Root, with its relative name in lower case:
    // "AI/GreenSpiderAnims.Info" becomes "ai/greenspideranims.info". Root keeps its own case. Name
    // is taken by value because it is changed in place.
    void Put(std::string Name, const std::string& Text)
    {
        for (char& c : Name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::filesystem::create_directories(std::filesystem::path(Root + "/" + Name).parent_path());
        // Binary mode keeps line ends as given. The temporary stream closes at the end of this
        // statement, so the file is complete before the resource manager can read it.
        std::ofstream(Root + "/" + Name, std::ios::binary) << Text;
    }

    // The order matters: data files first, then the managers, then the resource root that points
    // at those files, then the state creators the state tables name, and Build last because it
    // makes NPCs out of all of these.
    bossbench_world()
    {
        q_DebugMsgMute(1);
        // Animation types every creature gets, each as an animation named after its type. A
        // creature's own Anims entries are added after them.
        const std::vector<std::string> Fighter = {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "COMBAT_IDLE", "TAUNT",
                                                  "STRAFE_LEFT", "CAST_ATTACK", "RANGED_IDLE", "RANGED_ATTACK",
                                                  "DRAW_MELEE_WEAPON", "FLINCH_BACK", "SPAWN"};
        // Make looks creatures up by these names, so the strings in Build must match them exactly.
        // GreenSpider serves as the minion in three fights, Dumkin is the target and Goblin Guard
        // is the reference.
        const std::vector<bossbench_creature> Creatures = {
            {"BossSpiderWicked", {"BossSpiderIdle", "BossSpiderWickedAttack"}, {"CutWeb:SPECIAL", "HangingIdle:SPECIAL"}},
            {"BridgeTroll", {"BridgeTrollAttack"}, {"SlapLow:SPECIAL", "GroundSmash:SPECIAL", "Yell:SPECIAL"}},
            {"StoneGiant", {"CaveGuardianMinionAttack", "CaveGuardianRangedAttack"}, {"stand_up:SPECIAL", "claw:SPECIAL"}},
            {"BigRockBadger", {"CaveGuardianRangedAttack"}, {}},
            {"WightBoss", {"WightBossAttack"}, {}},
            {"Goblin Ruzgul", {"RuzgulAttack"}, {"FireCrossbow:SPECIAL", "combat_idle:SPECIAL"}},
            {"Ruzgul Shaman", {"RuzgulShamanIdle"}, {"idle:SPECIAL", "flinch:SPECIAL"}},
            {"Ursk", {"UrskAlert"}, {"idle:SPECIAL", "struggle1:SPECIAL"}},
            {"GreenSpider", {"Idle"}, {}},
            {"Dumkin", {"Idle"}, {}},
            {"Goblin Guard", {"BareIdle"}, {}},
        };
        std::vector<npcdata_creature> Rows;
        for (const bossbench_creature& C : Creatures)
        {
            npcdata_creature R;
            R.Name = C.pName;
            std::string List;
            for (char c : std::string(C.pName))
                if (std::isalnum(static_cast<unsigned char>(c)))
                    List += c;
            // The letters and digits of the name only: "Goblin Ruzgul" gives "GoblinRuzgul". The
            // two file names below are built from the same string, which ties this row to its
            // tables.
            R.StateList = List;
            R.AnimList = List;
            R.MaxHitPoints = 100.0f;
            Rows.push_back(R);
            std::vector<npcdata_anim> Anims;
            for (const std::string& T : Fighter)
                Anims.push_back({T, T});
            // Splits at the colon: "CutWeb:SPECIAL" gives name CutWeb and type SPECIAL. With no
            // colon, find returns npos and npos + 1 wraps to 0, so both halves are the whole
            // string, as for a plain type.
            for (const std::string& T : C.Anims)
                Anims.push_back({T.substr(0, T.find(':')), T.substr(T.find(':') + 1)});
            Put("AI/" + List + "Anims.Info", npcdata_TextFile(npcdata_AnimTables("", Anims)));
            Put("AI/" + List + "States.Info",
                npcdata_TextFile(npcdata_StateTables(C.States, C.pName == std::string("Dumkin") ? 1 : 2, 100.0f)));
        }
        Put("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable(Rows)}));
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        g_PolyCache.Init();
        guid_Init();
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Root.c_str(), 0);
        aistate_RegisterGeneric();
        aistate_RegisterBosses();
        StateController::RegisterStateCreator("BareIdle", bossbench_Bare);
        Build();
    }

    // Returns null if the object is not an NPCObject or the creature type is refused; State and
    // Fight both accept that null. Senses are off, so the target is the one set by hand through
    // SetSensedGuid.
    NPCObject* Make(const char* pCreature, const vector3& At, const std::vector<std::pair<std::string, guid>>& Guids = {})
    {
        const guid g = g_ObjMgr.CreateObject(NPC_TYPE_ID, NextGuid++);
        NPCObject* p = dynamic_cast<NPCObject*>(g_ObjMgr.LockObject(g));
        if (!p || !p->SetCreatureType(GetCreatureTypeIndex(pCreature)))
            return nullptr;
        p->Move(At, TRUE);
        p->EnableSenses(FALSE);
        p->EnableAnimController(FALSE);
        p->PostLoad();
        (void)Guids;
        return p;
    }
    // The fighter's first state of that name, for its level settings.
    template <class T>
    static T* State(NPCObject* p, const char* pName)
    {
        // The cast is unchecked: T must be the class registered under pName. A name that is not
        // found stays null through the cast, and callers test for it.
        return p ? static_cast<T*>(p->GetStateController()->FindStateByName(pName)) : nullptr;
    }
    // Adds an NPC to the timed list, whose order is also the stepping order. Null is skipped, so
    // Fighters holds no null and Step need not test. The camp passes a Target of 0.
    void Fight(NPCObject* p, guid Target)
    {
        if (!p)
            return;
        p->GetSenseController()->SetSensedGuid(Target);
        Fighters.push_back(p);
    }

    void Build();

    void Step(std::vector<NPCObject*>& Npcs)
    {
        for (NPCObject* p : Npcs)
        {
            StateController* sc = p->GetStateController();
            // Only steps that find a goal queued are counted; with an empty queue the count stands
            // still. A goal queued during one tick with the count at 0 gets four more ticks, then
            // is popped at the start of the fifth step, so that step's tick already runs without
            // it.
            if (sc->GetGoalQueueCount() > 0 && ++Ages[p] >= BOSSBENCH_GOAL_STEPS)
            {
                sc->PopGoal(TRUE);
                Ages[p] = 0;
            }
            sc->OnAdvanceLogic(BOSSBENCH_DT);
        }
    }

    // The NPCs go before the group combat, animation and resource data they were built on, and the
    // scratch files go last. bossbench_World() still returns this same object afterwards, so
    // nothing may be stepped once this has run.
    void Release()
    {
        aistate_UnregisterBosses();
        aistate_UnregisterGeneric();
        StateController::UnregisterStateCreator("BareIdle");
        g_ObjMgr.Kill();
        GroupCombatManager::DeleteAll();
        NPCAnimRegistry::Clear();
        g_RscMgr.Kill();
        g_SwooshMgr.Kill();
        Scratch.Remove();
    }
};
} // namespace

#include "Support/NPC/AI/Bosses/BossSpiderIdleState.h"
#include "Support/NPC/AI/Bosses/BridgeTrollAttackState.h"
#include "Support/NPC/AI/Bosses/CaveGuardianAttackState.h"
#include "Support/NPC/AI/Bosses/RuzgulAttackState.h"
#include "Support/NPC/AI/Bosses/WightBossAttackState.h"

namespace
{
// If every Make succeeds this gives 20 fighters: four in the nest, the troll, four in the cave and
// the ranged twin, four in the crypt, and six in the camp. Minions and shamans are added before
// their leader, so they step first in each round.
void bossbench_world::Build()
{
    // The player's stand-in: a character of team 1 every fighter targets.
    NPCObject* pHero = Make("Dumkin", vector3(0, 0, 0));
    // The hero is not passed to Fight: he is a target only and is never stepped.
    const guid Hero = pHero ? pHero->GetGuid() : 0;
    prop_query Q;
    // The nest: the spider waits on three minions, which fight.
    NPCObject* pSpider = Make("BossSpiderWicked", vector3(0, 0, 600));
    if (auto* s = State<BossSpiderIdleState>(pSpider, "BossSpiderIdle"))
    {
        s->SetMinionCount(3);
        for (s32 i = 0; i < 3; i++)
        {
            NPCObject* m = Make("GreenSpider", vector3(-300.0f + 300.0f * i, 0, 500));
            Fight(m, Hero);
            Q.SetGuid(m ? m->GetGuid() : 0);
            // The spider takes its minions as properties, by a path such as "BossSpiderIdle\Minion
            // 0". The guardian and the wight have their minion arrays filled directly.
            s->SetProperty(("BossSpiderIdle\\Minion " + std::to_string(i)).c_str(), Q);
        }
    }
    Fight(pSpider, Hero);
    // The bridge.
    Fight(Make("BridgeTroll", vector3(600, 0, 0)), Hero);
    // The cave: the guardian with three minions, and its ranged twin.
    NPCObject* pGuardian = Make("StoneGiant", vector3(-600, 0, 0));
    if (auto* s = State<CaveGuardianMinionAttackState>(pGuardian, "CaveGuardianMinionAttack"))
    {
        // Sets the array's size before the loop indexes entries 0 to 2.
        s->GetMinions().SetCount(3);
        for (s32 i = 0; i < 3; i++)
        {
            NPCObject* m = Make("GreenSpider", vector3(-900, 0, -300.0f + 300.0f * i));
            Fight(m, Hero);
            s->GetMinions()[i].Minion = m ? m->GetGuid() : 0;
        }
    }
    Fight(pGuardian, Hero);
    Fight(Make("BigRockBadger", vector3(-600, 0, 900)), Hero);
    // The crypt: the wight and three minions.
    NPCObject* pWight = Make("WightBoss", vector3(0, 0, -600));
    if (auto* s = State<WightBossAttackState>(pWight, "WightBossAttack"))
    {
        s->GetMinions().SetCount(3);
        for (s32 i = 0; i < 3; i++)
        {
            NPCObject* m = Make("GreenSpider", vector3(-300.0f + 300.0f * i, 0, -900));
            Fight(m, Hero);
            s->GetMinions()[i].Minion = m ? m->GetGuid() : 0;
        }
    }
    Fight(pWight, Hero);
    // The camp: the chieftain, four shamans and Ursk in his trap.
    pUrsk = Make("Ursk", vector3(2000, 0, 2000));
    // The timed runs last many minutes of game time: the chieftain's shots
    // must not kill Ursk before his own step is timed.
    if (pUrsk)
        pUrsk->SetInvulnerable(TRUE);
    NPCObject* pChief = Make("Goblin Ruzgul", vector3(2000, 0, 2800));
    auto* pTrap = State<UrskAlertState>(pUrsk, "UrskAlert");
    auto* pRuzgul = State<RuzgulAttackState>(pChief, "RuzgulAttack");
    // Shamans stand at x = 1700, 1900, 2100 and 2300. The trap and the chieftain get the same guid
    // at the same index. BM_UrskBeamsLoop repeats these positions, so change both together.
    for (s32 i = 0; i < 4; i++)
    {
        NPCObject* m = Make("Ruzgul Shaman", vector3(1700.0f + 200.0f * i, 0, 2500));
        Fight(m, 0);
        if (pTrap)
            pTrap->m_Shamans[i] = m ? m->GetGuid() : 0;
        if (pRuzgul)
            pRuzgul->m_Shamans[i] = m ? m->GetGuid() : 0;
    }
    if (pRuzgul)
        pRuzgul->m_Ursk = pUrsk ? pUrsk->GetGuid() : 0;
    Fight(pChief, 0);
    Fight(pUrsk, 0);
    // Comes after the loop above, so the trap is switched on with all four shaman guids in place.
    if (pTrap)
        pTrap->TrapOn();
    // The reference: as many NPCs on a bare state.
    for (size_t i = 0; i < Fighters.size(); i++)
        if (NPCObject* p = Make("Goblin Guard", vector3(-2000.0f + 50.0f * static_cast<f32>(i), 0, 3000)))
        {
            // Set up by hand and not through Fight, which would append to Fighters, the very list
            // whose size bounds this loop.
            p->GetSenseController()->SetSensedGuid(Hero);
            Bare.push_back(p);
        }
    // Into their fights.
    for (s32 s = 0; s < 10; s++)
        Step(Fighters);
}

// Built on the first call, which main makes through the checks, after q_Init and outside any timed
// loop. All benchmarks share this world and none resets it, so each run carries on from where the
// last one left the fights.
bossbench_world& bossbench_World()
{
    static bossbench_world s_World;
    return s_World;
}

void BM_BossFights(benchmark::State& State)
{
    bossbench_world& W = bossbench_World();
    for (auto _ : State)
        for (s32 s = 0; s < BOSSBENCH_STEPS; s++)
            W.Step(W.Fighters);
    State.counters["npcs"] = static_cast<double>(W.Fighters.size());
}
BENCHMARK(BM_BossFights)->Name("bossfights/engine")->Unit(benchmark::kMicrosecond);

// Uses the same Step as the fights, so the loop and controller overhead is in both figures and
// their ratio shows what the boss states add.
void BM_BareStates(benchmark::State& State)
{
    bossbench_world& W = bossbench_World();
    for (auto _ : State)
        for (s32 s = 0; s < BOSSBENCH_STEPS; s++)
            W.Step(W.Bare);
    State.counters["npcs"] = static_cast<double>(W.Bare.size());
}
BENCHMARK(BM_BareStates)->Name("bossfights/bare")->Unit(benchmark::kMicrosecond);

// The shape-changer's own step (four beams advanced, census, meter).
void BM_UrskBeams(benchmark::State& State)
{
    bossbench_world& W = bossbench_World();
    // Calls the controller directly, so no goal is popped here and one iteration is one step.
    // pUrsk is followed without a test because the fights check fails without him, and main then
    // stops before timing.
    StateController* sc = W.pUrsk->GetStateController();
    for (auto _ : State)
        sc->OnAdvanceLogic(BOSSBENCH_DT);
}
BENCHMARK(BM_UrskBeams)->Name("urskbeams/engine")->Unit(benchmark::kMicrosecond);

// The same four curves of eight points and their edges, in a plain loop.
void BM_UrskBeamsLoop(benchmark::State& State)
{
    // Indexed by beam, point along the curve, and edge: two edges for each of two crossed ribbons.
    vector3 Out[4][8][4];
    f32 A = 0.0f;
    for (auto _ : State)
    {
        // Moves the phase on each iteration, so the sines and cosines have new inputs every time.
        A += 0.1f;
        for (s32 b = 0; b < 4; b++)
        {
            const vector3 P0(1700.0f + 200.0f * b, 60, 2500), P1(2000, 60, 2000);
            const vector3 D = P1 - P0;
            const vector3 Along = D * (1.0f / D.Length());
            // Level and at right angles to the beam. For b = 0, D is (300, 0, -500) with length
            // about 583, so Along is about (0.51, 0, -0.86).
            const vector3 Across = Along.Cross(vector3(0, 1, 0));
            // The sideways parts are opposite, so the curve bows to one side: the offset is 50
            // cos(A) x (t - t2), at most 12.5 units halfway along.
            const vector3 T0 = Along * 300.0f + Across * (50.0f * std::cos(A)), T1 = Along * 300.0f - Across * (50.0f * std::cos(A));
            for (s32 i = 0; i < 8; i++)
            {
                const f32 t = i / 7.0f, t2 = t * t, t3 = t2 * t;
                // Cubic Hermite blend. At t = 0 only P0 has a non-zero weight and at t = 1 only
                // P1, so the curve starts and ends exactly on the beam's ends.
                const vector3 P = P0 * (2 * t3 - 3 * t2 + 1) + T0 * (t3 - 2 * t2 + t) + P1 * (-2 * t3 + 3 * t2) + T1 * (t3 - t2);
                // Half-width: the first factor is 0.1 at both ends and about 0.53 at points 3 and
                // 4, the second swings between 50 and 100. So w is 5 to 10 at the ends and up to
                // about 53 near the middle.
                const f32 w = (0.6f - std::fabs(t - 0.5f)) * (75.0f + 25.0f * std::sin(A + i));
                Out[b][i][0] = P + vector3(0, w, 0);
                Out[b][i][1] = P - vector3(0, w, 0);
                Out[b][i][2] = P + Across * (2 * w);
                Out[b][i][3] = P - Across * (2 * w);
            }
        }
        // Keeps the compiler from dropping the loop, since nothing else reads Out.
        benchmark::DoNotOptimize(Out);
    }
}
BENCHMARK(BM_UrskBeamsLoop)->Name("urskbeams/loop")->Unit(benchmark::kMicrosecond);

// Before timing: every fight has its fighters in their boss states, and the
// trap holds four beams of two ribbons each.
BENCH_CHECK(fights)
{
    bossbench_world& W = bossbench_World();
    std::map<std::string, s32> States;
    for (NPCObject* p : W.Fighters)
        if (AIState* s = p->GetStateController()->GetCurrentState())
            States[s->GetName().Get()]++;
    // Each of these must be the current state of at least one fighter after Build's warm-up steps.
    // The minions' plain Idle is not asked for.
    const char* const Want[] = {"BossSpiderIdle", "BridgeTrollAttack", "CaveGuardianMinionAttack",
                                "CaveGuardianRangedAttack", "WightBossAttack", "RuzgulAttack", "RuzgulShamanIdle",
                                "UrskAlert"};
    std::string Missing;
    for (const char* pName : Want)
        if (!States.count(pName))
            Missing += std::string(" ") + pName;
    auto* pTrap = W.pUrsk ? static_cast<UrskAlertState*>(W.pUrsk->GetStateController()->FindStateByName("UrskAlert")) : nullptr;
    s32 Beams = 0;
    // The pTrap test in the loop condition leaves Beams at 0 when there is no trap, which fails
    // the verdict below.
    for (s32 i = 0; pTrap && i < 4; i++)
        Beams += pTrap->GetBeam(i).bActive ? 1 : 0;
    // The list sizes must match too: the ratio compares whole lists, so a shorter reference list
    // would inflate it.
    return bench_Verdict(Missing.empty() && Beams == 4 && W.Bare.size() == W.Fighters.size(),
                         "%zu fighters, %zu on bare states; states missing:%s; %d beams", W.Fighters.size(),
                         W.Bare.size(), Missing.empty() ? " none" : Missing.c_str(), Beams);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bool bAgree = bench_RunChecks();
    // A failed check stops here with exit code 1, before any timing; a check-only run ends here
    // with 0. The checks have built the world by now, so it is released on this path as well.
    if (!bAgree || bench_CheckOnly())
    {
        bossbench_World().Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double n = static_cast<double>(bossbench_World().Fighters.size());
    const double Us = reporter.Time("bossfights/engine");
    // Us covers all fighters over all steps of one iteration. With 20 fighters the divisor is 20 x
    // 30 = 600, so 1200 us would print as 2.00 us.
    std::printf("\n%.0f fighters x %d steps: %.1f us, %.2f us per NPC per logic step\n", n, BOSSBENCH_STEPS, Us,
                Us / (n * BOSSBENCH_STEPS));
    std::printf("the shape-changer's step with four beams: %.2f us\n", reporter.Time("urskbeams/engine"));
    // Looked at again after timing because the check saw only the start, and the timed runs step
    // him many more times.
    if (!bossbench_World().pUrsk || !bossbench_World().pUrsk->GetStateController()->GetCurrentState())
        std::printf("(the shape-changer had no current state: his figure is void)\n");
    reporter.PrintPairRatios("Boss fights / bare states, the shape-changer's step / plain beam loop:", "/bare");
    double r = 0.0;
    // Asked for by full names because this reference ends in "/loop", not in the "/bare" given to
    // PrintPairRatios. r is printed only when Ratio reports success.
    if (reporter.Ratio("urskbeams/engine", "urskbeams/loop", r))
        std::printf("  urskbeams: %.2f\n", r);
    bossbench_World().Release();
    benchmark::Shutdown();
    return 0;
}
