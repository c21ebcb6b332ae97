// The full logic step of 50 NPCs under the generic behaviour states: 20 walk
// their patrol points (idle state), 30 fight in three groups of ten round
// three foes (melee attack state with its alert and idle states beside it),
// each NPC's own update with its senses, state controller, movement
// controller and animation. The reference is the same scene with plain states
// under the same keys (the base alone: nothing queued, the NPCs stand), so
// the difference is what the states themselves cost.
#include "bench_check.h"
#include "bench_level.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/IdleState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_random.h"

#include <memory>

namespace
{
// One shared world holds the level, the nav points and the current NPCs. Build replaces the NPCs
// when the wanted set of states differs from the standing one, registers that set, places everyone
// and warms the scene up; Step then advances patrollers and fighters by one tick. The check runs
// first and leaves the plain scene standing, and each benchmark asks Build for its own side before
// its timed loop. The foes are targets and are not stepped, so they are not in the 50.
constexpr s32 NPCSTATES_PATROLLERS = 20;
// Must divide evenly by the number of groups: 31 fighters in 3 groups would still make 3 * 10 =
// 30, and the scene check would fail.
constexpr s32 NPCSTATES_FIGHTERS = 30;
constexpr s32 NPCSTATES_GROUPS = 3;
constexpr s32 NPCSTATES_STEPS = 30;
constexpr s32 NPCSTATES_WARMUP = 90; // steps before timing: the fights under way
constexpr s32 NPCSTATES_MARKER_TYPE = 47;

AIState* npcstates_PlainIdle(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }
AIState* npcstates_PlainAlert(const char* pName, StateController* pSC) { return new AIState(pName, STATE_ALERT, pSC); }
AIState* npcstates_PlainAttack(const char* pName, StateController* pSC) { return new AIState(pName, STATE_ATTACK, pSC); }

// Registers the generic states or the plain ones under "Idle", "Alert" and "Attack".
void npcstates_Register(bool bGeneric)
{
    // The generic creators come off first in both cases, so that the plain ones do not go in
    // beside them under the same names.
    aistate_UnregisterGeneric();
    if (bGeneric)
    {
        aistate_RegisterGeneric();
        return;
    }
    StateController::RegisterStateCreator("Idle", npcstates_PlainIdle);
    StateController::RegisterStateCreator("Alert", npcstates_PlainAlert);
    StateController::RegisterStateCreator("Attack", npcstates_PlainAttack);
}

// The NPC pointers are borrowed: the object manager owns the objects, and they are destroyed
// through their GUIDs.
struct npcstates_world
{
    bench_npc_data Data{"dumkin-npcstates-bench"};
    bench_collision_level Level;
    bool bGeneric = false;
    bool bBuilt = false;
    std::vector<NPCObject*> Patrollers, Fighters, Foes;

    npcstates_world()
    {
        q_DebugMsgMute(1);
        // The fighters' creature: the walker's clips under the types the states play.
        const std::vector<npcdata_anim> Anims = {
            {"IDLE", "IDLE"},         {"WALK", "WALK"},          {"RUN", "RUN"},          {"RUN", "JOG"},
            {"TURN_LEFT", "TURN"},    {"JUMP", "ATTACK"},        {"JUMP", "TAUNT"},       {"IDLE", "COMBAT_IDLE"},
            {"JUMP", "DRAW_MELEE_WEAPON"}, {"IDLE", "ALERT_HALF"}, {"IDLE", "ALERT_IDLE"}, {"WALK", "ALERT_WALK"},
            {"JUMP", "ALERT_LISTEN"}, {"WALK", "STRAFE_LEFT"},   {"WALK", "STRAFE_RIGHT"}, {"JUMP", "STRAFE_BACK"},
            {"DEATH", "DEATH_FORWARD"}};
        npcdata_creature Fighter;
        Fighter.Name = "Goblin Guard";
        Fighter.StateList = Fighter.AnimList = "Fighter";
        // The foe copies the fighter's row, so it shares the fighter's animation list but has a
        // state file of its own, written below with no states in it.
        npcdata_creature Foe = Fighter;
        Foe.Name = "Goblin Slave";
        Foe.StateList = "Foe";
        Put("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable({Fighter, Foe})}));
        // The pairs are clip then type, so one clip can serve several types: JUMP plays for
        // ATTACK, TAUNT, DRAW_MELEE_WEAPON, ALERT_LISTEN and STRAFE_BACK.
        Put("AI/FighterAnims.Info", npcdata_TextFile(npcdata_AnimTables("Walker", Anims)));
        Put("AI/FighterStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle", "Alert", "Attack"}, 2, 20.0f)));
        Put("AI/FoeStates.Info", npcdata_TextFile(npcdata_StateTables({}, 1, 20.0f)));
        // The level has to be built before its Extent is read; the nav grid and all NPC positions
        // are fractions of it.
        Level.Build(8000, 7, 0x1001);
        // The NPCs walk on a nav network: overlapping points over both halves of the scene.
        const f32 E = Level.Extent;
        std::vector<nav_point*> Points;
        // Points 300 apart with a radius of 250 overlap their neighbours by 200, and diagonal ones
        // too, being about 424 apart against 500 for two radii. They are made once here and serve
        // every later rebuild.
        for (f32 x = 0.1f * E; x <= 0.9f * E; x += 300.0f)
            for (f32 z = 0.05f * E; z <= 0.6f * E; z += 300.0f)
            {
                const vector3 At(x, 20.0f, z);
                nav_point* p = dynamic_cast<nav_point*>(
                    g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, 0)));
                if (!p)
                    continue;
                p->SetPositionAndRadius(At, 250.0f);
                Points.push_back(p);
            }
        // Linked in a second pass, when all the points are in place; linking inside the grid loop
        // would miss the points not yet made.
        for (nav_point* p : Points)
            p->CalculateLinks();
    }

    void Put(std::string Name, const std::string& Text)
    {
        for (char& c : Name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string Path = Data.Root + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        std::ofstream(Path, std::ios::binary) << Text;
    }

    NPCObject* Make(const char* pCreature, vector3 At)
    {
        // Counts on across rebuilds, so a new NPC does not get the GUID of a destroyed one. A full
        // scene takes 20 + 3 + 30 = 53: the first build uses 1 to 53 above the base, the next
        // starts at 54.
        static u64 s_Next = 0x0000400000000000ull;
        NPCObject* p = dynamic_cast<NPCObject*>(
            g_ObjMgr.LockObject(g_ObjMgr.CreateObject(NPC_TYPE_ID, ++s_Next)));
        if (!p)
            return nullptr;
        p->SetCreatureType(GetCreatureTypeIndex(pCreature));
        bench_npc_data::Drop(p, At);
        p->Move(At, TRUE);
        // Clears the asleep bit alone and keeps the other control flags.
        p->SetControlFlags(p->GetControlFlags() & ~NPC_CF_ASLEEP);
        p->GetPhysController()->SyncAnimPlayer();
        p->PostLoad();
        // They see 600 ahead: each group its own foe.
        prop_query Q;
        // 600 is more than the 350 at which Build places the fighters round their foe, so the foe
        // starts within range.
        Q.SetFloat(600.0f);
        p->GetSenseController()->SetProperty("Senses Tweaks\\Sight Range(Purple)", Q);
        return p;
    }

    // The scene anew under the generic or the plain states, stepped until the fights are under way.
    void Build(bool bGenericStates)
    {
        // The benchmark library may call a benchmark function several times; with the same states
        // the scene is kept and simply runs on. bBuilt is needed because bGeneric starts false,
        // and a first Build(false) would otherwise return with no scene.
        if (bBuilt && bGeneric == bGenericStates)
            return;
        for (NPCObject* p : Patrollers)
            g_ObjMgr.DestroyObject(p->GetGuid());
        for (NPCObject* p : Fighters)
            g_ObjMgr.DestroyObject(p->GetGuid());
        for (NPCObject* p : Foes)
            g_ObjMgr.DestroyObject(p->GetGuid());
        // The pointers dangle once their objects are destroyed, so the lists are emptied before
        // anything can step them.
        Patrollers.clear();
        Fighters.clear();
        Foes.clear();
        // The groups belong to the foes just destroyed; the new fighters must form theirs afresh.
        GroupCombatManager::DeleteAll();
        bGeneric = bGenericStates;
        bBuilt = true;
        // Must come before the first Make, so that the new NPCs get their states from this set of
        // creators.
        npcstates_Register(bGeneric);
        // The same seed for both sides, so each scene starts from the same random sequence.
        q_srand(3);
        const f32 E = Level.Extent;
        // The patrollers on the level's west half, each round three markers of its own.
        for (s32 i = 0; i < NPCSTATES_PATROLLERS; i++)
        {
            // Four to a row, five rows: patroller 13 is in column 1, row 3, at x = 0.20 E, z =
            // 0.34 E.
            const vector3 At(0.15f * E + 0.05f * E * static_cast<f32>(i % 4), 400.0f,
                             0.1f * E + 0.08f * E * static_cast<f32>(i / 4));
            NPCObject* p = Make("Goblin Guard", At);
            if (!p)
                continue;
            p->SetTeam(2);
            Patrollers.push_back(p);
            StateController* pSC = p->GetStateController();
            AIState* pIdle = pSC->FindStateByName("Idle");
            // A patroller without an idle state stays in the list and is stepped, but gets no
            // patrol points.
            if (!pIdle)
                continue;
            prop_query Count;
            Count.SetInt(3);
            pIdle->SetProperty("Idle\\Patrol Point Count", Count);
            for (s32 k = 0; k < 3; k++)
            {
                const guid g = g_ObjMgr.CreateObject(NPCSTATES_MARKER_TYPE, 0);
                // Marker 0 is at the NPC's own x and z, the others 250 along x and along z, so a
                // round has two legs of 250 and one of about 354. The height is 400 - 399 = 1.
                if (object* pMark = g_ObjMgr.LockObject(g))
                    pMark->Move(At + vector3(k == 1 ? 250.0f : 0.0f, -399.0f, k == 2 ? 250.0f : 0.0f), FALSE);
                prop_query G, Pause;
                G.SetGuid(g);
                Pause.SetFloat(0.3f);
                pIdle->SetProperty(qfs("Idle\\Patrol Point %d\\Patrol Point", k), G);
                pIdle->SetProperty(qfs("Idle\\Patrol Point %d\\Patrol Pause", k), Pause);
            }
        }
        // Three foes on the east half, each with ten fighters round it.
        for (s32 f = 0; f < NPCSTATES_GROUPS; f++)
        {
            // The foes stand at z = 0.20 E, 0.35 E and 0.50 E.
            const vector3 Centre(0.75f * E, 400.0f, (0.2f + 0.15f * static_cast<f32>(f)) * E);
            if (NPCObject* pFoe = Make("Goblin Slave", Centre))
            {
                pFoe->SetTeam(1);
                pFoe->EnableAnimController(FALSE);
                Foes.push_back(pFoe);
            }
            for (s32 i = 0; i < NPCSTATES_FIGHTERS / NPCSTATES_GROUPS; i++)
            {
                // 0.6283185 is a tenth of a full turn in radians, so ten fighters close the ring,
                // the first at +z. Another group size needs another angle, or the ring is left
                // open or overlaps itself.
                const f32 a = static_cast<f32>(i) * 0.6283185f;
                NPCObject* p = Make("Goblin Guard", Centre + vector3(350.0f * q_sin(a), 0.0f, 350.0f * q_cos(a)));
                if (!p)
                    continue;
                p->SetTeam(2);
                Fighters.push_back(p);
            }
        }
        // 90 steps of 1/30 s are three seconds of game time, spent outside the timed loops.
        for (s32 s = 0; s < NPCSTATES_WARMUP; s++)
            Step();
    }

    void Step()
    {
        for (NPCObject* p : Patrollers)
            p->OnAdvanceLogic(1.0f / 30.0f);
        for (NPCObject* p : Fighters)
            p->OnAdvanceLogic(1.0f / 30.0f);
    }
    s32 Count() const { return static_cast<s32>(Patrollers.size() + Fighters.size()); }
};

npcstates_world& npcstates_World()
{
    static npcstates_world s_World;
    return s_World;
}

// Build comes before the loop, so neither making the scene nor its warm-up is timed. One iteration
// is 30 steps, a second of game time, and the counter shows 50 * 30 = 1500 NPC steps.
void BM_NpcStatesStep(benchmark::State& State)
{
    npcstates_world& W = npcstates_World();
    W.Build(true);
    for (auto _ : State)
        for (s32 s = 0; s < NPCSTATES_STEPS; s++)
            W.Step();
    State.counters["npc_steps"] = W.Count() * NPCSTATES_STEPS;
}
BENCHMARK(BM_NpcStatesStep)->Name("npcstates50/engine")->Unit(benchmark::kMillisecond);

void BM_NpcPlainStatesStep(benchmark::State& State)
{
    npcstates_world& W = npcstates_World();
    W.Build(false);
    for (auto _ : State)
        for (s32 s = 0; s < NPCSTATES_STEPS; s++)
            W.Step();
    State.counters["npc_steps"] = W.Count() * NPCSTATES_STEPS;
}
BENCHMARK(BM_NpcPlainStatesStep)->Name("npcstates50/plain")->Unit(benchmark::kMillisecond);

// Before timing: both sides step the same 50 NPCs; under the generic states
// the 20 patrollers walk their rounds and the 30 fighters fight in three
// groups of ten (attack state, a group-combat manager of ten for each foe);
// under the plain states every NPC has its state and nothing queued.
BENCH_CHECK(scene)
{
    npcstates_world& W = npcstates_World();
    if (!W.Level.bOwnType)
        return bench_Verdict(false, "no level: its type id is another type's");
    W.Build(true);
    // Walking adds up sightings over 60 steps and 20 patrollers, at most 1200. The verdict asks
    // just for more than zero, since patrollers also pause at their markers; it does not prove
    // that each of them walked.
    s32 Walking = 0, Fighting = 0;
    for (s32 s = 0; s < 60; s++)
    {
        W.Step();
        for (NPCObject* p : W.Patrollers)
        {
            const AIState* pState = p->GetStateController()->GetCurrentState();
            Walking += (pState && pState->GetPhase() == IDLESTATE_PATROLLING) ? 1 : 0;
        }
    }
    s32 Groups = 0;
    for (NPCObject* p : W.Foes)
    {
        // A group is looked up by its foe's GUID and counts only with exactly ten members, so a
        // fighter that joined another foe's group fails the check.
        const GroupCombatManager* pGroup = GroupCombatManager::Find(p->GetGuid());
        Groups += (pGroup && pGroup->GetMemberCount() == NPCSTATES_FIGHTERS / NPCSTATES_GROUPS) ? 1 : 0;
    }
    for (NPCObject* p : W.Fighters)
        Fighting += std::string(p->GetBehaviourStateName()) == "Attack" ? 1 : 0;
    const s32 Generic = W.Count();
    // Destroys the generic scene, so everything to be learned from it has to be counted above this
    // line.
    W.Build(false);
    s32 Plain = 0;
    // A plain NPC must have a current state but no current goal; a queued goal would mean that the
    // reference does work of its own.
    for (NPCObject* p : W.Patrollers)
        Plain += (p->GetStateController()->GetCurrentState() && !p->GetStateController()->GetCurrentGoal()) ? 1 : 0;
    for (NPCObject* p : W.Fighters)
        Plain += (p->GetStateController()->GetCurrentState() && !p->GetStateController()->GetCurrentGoal()) ? 1 : 0;
    const bool bAgree = Generic == NPCSTATES_PATROLLERS + NPCSTATES_FIGHTERS && W.Count() == Generic &&
                        Walking > 0 && Fighting == NPCSTATES_FIGHTERS && Groups == NPCSTATES_GROUPS && Plain == Generic;
    return bench_Verdict(bAgree,
                         "%d NPCs each side; generic: patrol walks seen %d times, %d of %d fighting, %d of %d groups "
                         "of ten; plain: %d standing with their state",
                         Generic, Walking, Fighting, NPCSTATES_FIGHTERS, Groups, NPCSTATES_GROUPS, Plain);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bool bAgree = bench_RunChecks();
    // The world's data is released by hand on this exit and on the last one, because the static
    // world itself lasts until after main returns.
    if (!bAgree || bench_CheckOnly())
    {
        npcstates_World().Data.Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Turns milliseconds per iteration into microseconds per NPC step: 3 ms over 1500 steps is 2
    // us.
    const double Steps = static_cast<double>(NPCSTATES_PATROLLERS + NPCSTATES_FIGHTERS) * NPCSTATES_STEPS;
    const double Ms = reporter.Time("npcstates50/engine"), PlainMs = reporter.Time("npcstates50/plain");
    std::printf("\n%d NPCs (%d patrolling, %d fighting in %d groups) x %d steps: %.3f ms, %.2f us per NPC per "
                "logic step (plain states: %.2f us)\n",
                NPCSTATES_PATROLLERS + NPCSTATES_FIGHTERS, NPCSTATES_PATROLLERS, NPCSTATES_FIGHTERS, NPCSTATES_GROUPS,
                NPCSTATES_STEPS, Ms, Ms * 1000.0 / Steps, PlainMs * 1000.0 / Steps);
    reporter.PrintPairRatios("NPC step with the generic states / with plain states:", "/plain");
    npcstates_World().Data.Release();
    benchmark::Shutdown();
    return 0;
}
