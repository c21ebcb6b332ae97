// The idle state on the state harness: wandering inside the leash at its
// delay (the exact points from the seeded draws), the patrol loop with its
// pauses and flourishes, the switches that turn wandering off, the choice of
// the next state, the properties by path and the counts of the record.
#include "state_harness.h"

#include "Support/NPC/AI/IdleState.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_random.h"

#include <gtest/gtest.h>

namespace
{
IdleState* idletest_State(NPCObject* p) { return static_cast<IdleState*>(p->GetStateController()->FindStateByName("Idle")); }
} // namespace

// WanderDelay 5, leash 1000: a wander after every 5 s (give or take half a
// second) of idling, each to a point drawn z first, then x, within 1000 of
// the NPC's initial position, at its height; never a flourish without IDLEANIM.
TEST(IdleState, WandersAtItsDelayToSeededPointsInsideTheLeash)
{
    state_harness H;
    H.Creature("Goblin Slave", {"IDLE", "WALK"}, {"Idle"});
    const vector3 Home(300, 20, -200);
    NPCObject* p = H.Npc("Goblin Slave", Home, {harness_F("WanderDelay", 5.0), harness_F("IdleLeashRadius", 1000.0)});
    ASSERT_NE(p, nullptr);
    q_srand(41); // the state's draws start with its entry at the first step
    H.AutoFinish(6); // each walk ends after 6 steps
    // The same draws, in the order the state takes them: the two timers at
    // entry, then per wander the z offset, the x offset and the new timer.
    qrandom R(41);
    const f32 Anim0 = R.frand(-0.5f, 0.5f);
    f32 Wander = R.frand(-0.5f, 0.5f);
    (void)Anim0;
    std::vector<vector3> Expected;
    std::vector<f32> Idle; // seconds of idling before each wander
    for (s32 i = 0; i < 5; i++)
    {
        Idle.push_back(5.0f - Wander);
        const f32 dz = R.frand(-1000.0f, 1000.0f), dx = R.frand(-1000.0f, 1000.0f);
        Expected.push_back(vector3(Home.x + dx, Home.y, Home.z + dz));
        Wander = R.frand(-0.5f, 0.5f);
    }

    std::vector<vector3> Points;
    std::vector<s32> IdleSteps;
    s32 InIdle = 0;
    for (s32 i = 0; i < 40 * 30 && Points.size() < Expected.size(); i++)
    {
        const s32 Before = H.Phase(p);
        H.Step();
        if (H.Phase(p) == IDLESTATE_IDLE)
            InIdle++;
        EXPECT_NE(H.Phase(p), IDLESTATE_ANIMATING) << "no IDLEANIM: no flourish";
        if (Before != IDLESTATE_WANDERING && H.Phase(p) == IDLESTATE_WANDERING)
        {
            object* pMarker = g_ObjMgr.LockObject(idletest_State(p)->GetWanderMarker());
            ASSERT_NE(pMarker, nullptr);
            Points.push_back(pMarker->GetPosition());
            EXPECT_EQ(H.Head(p), "goto WALK");
            IdleSteps.push_back(InIdle);
            InIdle = 0;
        }
    }
    ASSERT_EQ(Points.size(), Expected.size());
    for (size_t i = 0; i < Points.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Points[i].x, Expected[i].x, 0.01f);
        EXPECT_NEAR(Points[i].y, Expected[i].y, 0.01f);
        EXPECT_NEAR(Points[i].z, Expected[i].z, 0.01f);
        EXPECT_LE(std::fabs(Points[i].x - Home.x), 1000.0f);
        EXPECT_LE(std::fabs(Points[i].z - Home.z), 1000.0f);
        // The first idle step enters the phase; the wander comes on the step its timer reaches the delay.
        const f32 Seconds = static_cast<f32>(IdleSteps[i]) * HARNESS_DT;
        EXPECT_NEAR(Seconds, Idle[i], 2.0f * HARNESS_DT);
        EXPECT_GE(Seconds, 4.5f - 2.0f * HARNESS_DT);
        EXPECT_LE(Seconds, 5.5f + 2.0f * HARNESS_DT);
    }
}

// Any of the three switches keeps the NPC standing in "Idle".
TEST(IdleState, NeverWandersWithoutLeashDelayOrLegs)
{
    const struct
    {
        const char* pName;
        f64 Leash, Delay;
        bool bLegs;
    } Rows[] = {{"leash 0", 0.0, 5.0, true}, {"delay 0", 1000.0, 0.0, true}, {"no walk, run or fly", 1000.0, 5.0, false}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        state_harness H;
        H.Creature("Goblin Slave", Row.bLegs ? std::vector<std::string>{"IDLE", "RUN"} : std::vector<std::string>{"IDLE"},
                   {"Idle"});
        NPCObject* p = H.Npc("Goblin Slave", vector3(0, 0, 0),
                             {harness_F("WanderDelay", Row.Delay), harness_F("IdleLeashRadius", Row.Leash)});
        ASSERT_NE(p, nullptr);
        H.AutoFinish(3);
        H.Run(20.0f);
        EXPECT_EQ(H.Phases(p), std::vector<s32>({IDLESTATE_IDLE}));
        EXPECT_EQ(idletest_State(p)->GetWanderMarker(), 0u);
    }
}

// Pauses 2, 0 and 4 at points 0, 1 and 2: after a first second it walks to
// point 1, goes straight on to 2, idles 4 s, walks to 0, idles 2 s, walks to 1. A point
// marked for a flourish plays IDLEANIM on arrival (the creature has one, with
// the flourish delay off).
TEST(IdleState, PatrolVisitsPointsInOrderWithTheirPauses)
{
    state_harness H;
    H.Creature("Goblin Slave", {"IDLE", "WALK", "IDLEANIM"}, {"Idle"});
    const vector3 At[3] = {vector3(0, 0, 0), vector3(400, 0, 0), vector3(400, 0, 400)};
    guid Points[3];
    for (s32 i = 0; i < 3; i++)
        Points[i] = H.NavPoint(At[i], 100.0f)->GetGuid();
    NPCObject* p = H.Npc("Goblin Slave", At[0],
                         {harness_F("IdleAnimDelay", 0.0), harness_I("PatrolCount", 3), harness_G("PatrolPoint0", Points[0]),
                          harness_F("PatrolPause0", 2.0), harness_G("PatrolPoint1", Points[1]),
                          harness_F("PatrolPause1", 0.0), harness_G("PatrolPoint2", Points[2]),
                          harness_F("PatrolPause2", 4.0)});
    ASSERT_NE(p, nullptr);
    IdleState* s = idletest_State(p);
    ASSERT_EQ(s->GetPatrolPointCount(), 3);
    // Point 2 asks for a flourish on arrival.
    prop_query Q;
    Q.SetInt(1);
    ASSERT_TRUE(s->SetProperty("Idle\\Patrol Point 2\\Animation", Q));

    H.AutoFinish(10);
    std::vector<s32> Visits;
    std::vector<f32> IdleBefore;
    s32 InIdle = 0;
    for (s32 i = 0; i < 20 * 30 && Visits.size() < 5; i++)
    {
        const s32 Before = H.Phase(p);
        H.Step();
        if (H.Phase(p) == IDLESTATE_IDLE)
            InIdle++;
        if (Before != IDLESTATE_PATROLLING && H.Phase(p) == IDLESTATE_PATROLLING)
        {
            Visits.push_back(s->GetCurrentPatrolPoint());
            IdleBefore.push_back(static_cast<f32>(InIdle) * HARNESS_DT);
            InIdle = 0;
        }
    }
    EXPECT_EQ(Visits, std::vector<s32>({1, 2, 0, 1, 2}));
    ASSERT_EQ(IdleBefore.size(), 5u);
    const f32 Want[5] = {1.0f, 0.0f, 4.0f, 2.0f, 0.0f};
    for (s32 i = 0; i < 5; i++)
        EXPECT_NEAR(IdleBefore[static_cast<size_t>(i)], Want[i], 2.5f * HARNESS_DT) << "before visit " << i;
    // The flourish came after each arrival at point 2, and only there.
    const std::vector<s32> Phases = H.Phases(p);
    s32 Flourishes = 0;
    for (size_t i = 1; i < Phases.size(); i++)
        if (Phases[i] == IDLESTATE_PATROL_ANIMATION)
        {
            Flourishes++;
            EXPECT_EQ(Phases[i - 1], IDLESTATE_PATROLLING);
        }
    EXPECT_EQ(Flourishes, 1);
    EXPECT_EQ(std::count(Phases.begin(), Phases.end(), IDLESTATE_ANIMATING), 0);
}

// A flourish every IdleAnimDelay of idling when the creature has IDLEANIM.
TEST(IdleState, FlourishesOnlyWithAnIdleAnimation)
{
    state_harness H;
    H.Creature("Goblin Slave", {"IDLE", "IDLEANIM"}, {"Idle"});
    NPCObject* p = H.Npc("Goblin Slave", vector3(0, 0, 0), {harness_F("IdleAnimDelay", 3.0)});
    ASSERT_NE(p, nullptr);
    H.AutoFinish(15);
    H.Run(14.0f);
    const std::vector<s32> Phases = H.Phases(p);
    const auto n = std::count(Phases.begin(), Phases.end(), IDLESTATE_ANIMATING);
    EXPECT_GE(n, 3);
    EXPECT_LE(n, 4);
    EXPECT_EQ(H.Goals(p).front(), "action IDLE");
}

// With a target the idle state asks for cast before ranged before melee;
// without one, for alert once something was sensed after it was entered.
TEST(IdleState, ChoosesCastBeforeAttackAndAlertOnASound)
{
    state_harness H;
    H.Creature("Goblin Shaman", {"IDLE", "WALK", "ATTACK", "CAST_ATTACK", "ALERT_IDLE"}, {"Idle", "Alert", "Attack", "Cast"});
    H.NavPoint(vector3(0, 0, 0), 2000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 600));
    NPCObject* p = H.Npc("Goblin Shaman", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.Run(1.0f);
    EXPECT_EQ(H.StateName(p), "Idle");
    H.Sense(p, vector3(100, 0, 300));
    H.Run(0.2f);
    EXPECT_EQ(H.StateName(p), "Alert");

    state_harness::Enter(p, STATE_IDLE);
    state_harness::Target(p, Pl->GetGuid());
    H.Run(0.2f);
    EXPECT_EQ(H.StateName(p), "Cast");
}

// The wander marker belongs to the state: the controller's reset and the
// state's end destroy it; without a marker (none can be made) no wander is walked.
TEST(IdleState, WanderMarkerGoesWithTheStateAndTheControllersReset)
{
    state_harness H;
    H.Creature("Goblin Slave", {"IDLE", "WALK"}, {"Idle"});
    NPCObject* p = H.Npc("Goblin Slave", vector3(0, 0, 0), {harness_F("WanderDelay", 1.0)});
    ASSERT_NE(p, nullptr);
    H.AutoFinish(3);
    H.Run(2.0f);
    const guid Marker = idletest_State(p)->GetWanderMarker();
    ASSERT_NE(Marker, 0u);
    p->GetStateController()->Reset();
    EXPECT_EQ(idletest_State(p)->GetWanderMarker(), 0u);
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Marker), nullptr);

    H.Run(3.0f);
    const guid Second = idletest_State(p)->GetWanderMarker();
    ASSERT_NE(Second, 0u);
    g_ObjMgr.DestroyObject(p->GetGuid());
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Second), nullptr) << "destroyed with its state";
}

// Properties by path: the three tunings, the patrol points and their count
// (growing adds points with pause 1 and no object, shrinking keeps the
// first); a query of another kind is refused; other paths go to the base.
TEST(IdleState, PropertiesByPath)
{
    state_harness H;
    H.Creature("Goblin Slave", {"IDLE", "WALK"}, {"Idle", "BatIdle"});
    NPCObject* p = H.Npc("Goblin Slave", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    IdleState* s = idletest_State(p);
    prop_query F, I, G, Out;
    F.SetFloat(250.0f);
    I.SetInt(3);
    G.SetGuid(0x1234);
    EXPECT_TRUE(s->SetProperty("Idle\\Idle Leash Radius", F));
    EXPECT_FALSE(s->SetProperty("Idle\\Wander Delay", I)) << "an integer for a float";
    EXPECT_TRUE(s->SetProperty("Idle\\Patrol Point Count", I));
    EXPECT_TRUE(s->SetProperty("Idle\\Patrol Point 2\\Patrol Point", G));
    EXPECT_FALSE(s->SetProperty("Idle\\Patrol Point 3\\Patrol Point", G)) << "no fourth point";
    ASSERT_TRUE(s->GetProperty(&Out, "Idle\\Idle Leash Radius"));
    EXPECT_EQ(Out.Data.Float, 250.0f);
    ASSERT_TRUE(s->GetProperty(&Out, "Idle\\Patrol Point 1\\Patrol Pause"));
    EXPECT_EQ(Out.Data.Float, 1.0f);
    ASSERT_TRUE(s->GetProperty(&Out, "Idle\\Patrol Point 0\\Animation"));
    EXPECT_EQ(Out.Kind, PROP_TYPE_ENUM);
    I.SetInt(1);
    EXPECT_TRUE(s->SetProperty("Idle\\Patrol Point Count", I));
    EXPECT_EQ(s->GetPatrolPointCount(), 1);
    // The BatIdle state answers under its own name only.
    IdleState* Bat = static_cast<IdleState*>(p->GetStateController()->FindStateByName("BatIdle"));
    ASSERT_NE(Bat, nullptr);
    EXPECT_FALSE(Bat->SetProperty("Idle\\Idle Leash Radius", F));
    EXPECT_TRUE(Bat->SetProperty("BatIdle\\Idle Leash Radius", F));
    // The editor lists only the base's entries.
    prop_enum List;
    s->EnumerateProperties(List);
    EXPECT_EQ(List.GetCount(), 2);
    EXPECT_GE(List.Find("Idle\\GoalList Name"), 0);
}

// Patrol counts from the record: negative as none, too many held to 64 (logged).
TEST(IdleState, PatrolCountsAreHeld)
{
    const struct
    {
        s32 Count, Want;
    } Rows[] = {{-5, 0}, {2, 2}, {100000, 64}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Count);
        state_harness H;
        H.Creature("Goblin Slave", {"IDLE", "WALK"}, {"Idle"});
        NPCObject* p = H.Npc("Goblin Slave", vector3(0, 0, 0), {harness_I("PatrolCount", Row.Count)});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(idletest_State(p)->GetPatrolPointCount(), Row.Want);
    }
}
