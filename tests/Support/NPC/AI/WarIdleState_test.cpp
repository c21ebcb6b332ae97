// The soldiers' war idle on the state harness: archery (the draw, a shot
// about every delay, the walk back to its place and the shot that wins over
// it), the way-point draws, the side-step that resumes the same walk, and the
// way-point count held between 0 and 64.
#include "state_harness.h"

#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/WarIdleState.h"
#include "q_random.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const std::vector<std::string> s_Soldier = {"IDLE",          "WALK",       "RANGED_IDLE",     "RANGED_ATTACK",
                                            "DRAW_RANGED_WEAPON", "STRAFE_LEFT", "COMBAT_IDLEANIM", "TAUNT",
                                            "FLINCH_BACK"};

WarIdleState* wartest_State(NPCObject* p)
{
    return static_cast<WarIdleState*>(p->GetStateController()->FindStateByName("WarIdle"));
}

struct war_scene
{
    state_harness H;
    guid Target = 0;
    std::vector<guid> Volumes;

    explicit war_scene(s32 WayPoints = 0)
    {
        H.Creature("WarElf", s_Soldier, {"WarIdle"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        Target = g_ObjMgr.CreateObject(47, 0);
        g_ObjMgr.LockObject(Target)->Move(vector3(0, 0, 1000), FALSE);
        for (s32 i = 0; i < WayPoints; i++)
        {
            Volumes.push_back(g_ObjMgr.CreateObject(47, 0));
            g_ObjMgr.LockObject(Volumes.back())->Move(vector3(300.0f * static_cast<f32>(i), 0, -500), FALSE);
        }
    }
};
} // namespace

// An archer at its target: it draws its bow, then shoots about every 3 s
// (the delay, plus the shot, since the timer counts only while idling).
TEST(WarIdleState, ArcheryShootsAboutEveryDelay)
{
    war_scene S;
    NPCObject* p = S.H.Npc("WarElf", vector3(0, 0, 0),
                           {harness_G("ArcheryTarget", S.Target), harness_F("IdleRangedAttackDelay", 3.0)});
    ASSERT_NE(p, nullptr);
    S.H.AutoFinish(6);
    S.H.Run(14.0f);
    const std::vector<std::string> Goals = S.H.Goals(p);
    ASSERT_GE(Goals.size(), 2u);
    EXPECT_EQ(Goals[0], "action DRAW_RANGED_WEAPON");
    EXPECT_EQ(Goals[1], "action RANGED_IDLE");
    EXPECT_EQ(p->GetWeaponMode(), 2);
    std::vector<s32> Shots;
    for (const harness_step& Step : S.H.Log(p))
        for (const std::string& G : Step.Queued)
            if (G == "action RANGED_ATTACK")
                Shots.push_back(Step.Frame);
    ASSERT_GE(Shots.size(), 3u);
    for (size_t i = 1; i < Shots.size(); i++)
        EXPECT_NEAR(static_cast<f32>(Shots[i] - Shots[i - 1]) * HARNESS_DT, 3.0f + 6 * HARNESS_DT, 0.1f);
}

// Strayed from its place while idling at the target: beyond 150 it walks
// back (a walk with no target object to its initial position), unless a shot
// is due on the same step, which wins.
TEST(WarIdleState, WalksBackWhenStrayedUnlessAShotIsDue)
{
    const struct
    {
        const char* pName;
        f32 Stray;
        f64 Delay;
        s32 Phase;
    } Rows[] = {{"150 away", 150.0f, 50.0, WARSTATE_IDLE},
                {"151 away", 151.0f, 50.0, WARSTATE_RETURN},
                {"151 away, shot due", 151.0f, 0.01, WARSTATE_SHOOT}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        war_scene S;
        NPCObject* p = S.H.Npc("WarElf", vector3(0, 0, 0),
                               {harness_G("ArcheryTarget", S.Target), harness_F("IdleRangedAttackDelay", Row.Delay)});
        ASSERT_NE(p, nullptr);
        p->SetWeaponMode(2);
        S.H.Step();
        ASSERT_EQ(state_harness::Phase(p), WARSTATE_IDLE);
        p->Move(vector3(Row.Stray, 0, 0), FALSE);
        S.H.Step();
        EXPECT_EQ(state_harness::Phase(p), Row.Phase);
        if (Row.Phase != WARSTATE_RETURN)
            continue;
        const AIGoal* g = p->GetStateController()->GetCurrentGoal();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->GetType(), AIGOAL_GOTO_TARGET);
        EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_TargetGuid, 0u);
        EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_Offset.x, 0.0f);
    }
}

// Way point 0 names -1 and the list [2, 4]: the walk goes on at 2 or 4 with
// even odds; way point 1 names 7 of 5: the walk goes on at 0.
TEST(WarIdleState, WayPointDrawsAndOutOfRangeSuccessors)
{
    war_scene S(5);
    std::vector<harness_setting> Keys = {harness_I("WarCount", 5), harness_I("NextWayPointID0", -1),
                                         harness_I("NextWayPointCount0", 2), harness_I("NextWayPoint0-0", 2),
                                         harness_I("NextWayPoint0-1", 4), harness_I("NextWayPointID1", 7)};
    for (s32 i = 0; i < 5; i++)
        Keys.push_back(harness_G(("WayPointVolume" + std::to_string(i)).c_str(), S.Volumes[static_cast<size_t>(i)]));
    NPCObject* p = S.H.Npc("WarElf", vector3(0, 0, 0), Keys);
    ASSERT_NE(p, nullptr);
    WarIdleState* w = wartest_State(p);
    ASSERT_EQ(w->GetWayPointCount(), 5);
    q_srand(7);
    std::map<s32, s32> Next;
    for (s32 i = 0; i < 400; i++)
    {
        w->SetCurrentWayPoint(0);
        w->ChooseNextWayPoint();
        Next[w->GetCurrentWayPoint()]++;
    }
    EXPECT_EQ(Next.size(), 2u);
    EXPECT_NEAR(Next[2] / 400.0, 0.5, 0.07);
    EXPECT_NEAR(Next[4] / 400.0, 0.5, 0.07);
    w->SetCurrentWayPoint(1);
    w->ChooseNextWayPoint();
    EXPECT_EQ(w->GetCurrentWayPoint(), 0);
}

// Pushed while walking to a way point: one side-step, then the same walk
// alone (no new way point chosen).
TEST(WarIdleState, ASideStepResumesTheSameWalk)
{
    war_scene S(2);
    NPCObject* Other = S.H.Npc("WarElf", vector3(500, 0, 0));
    NPCObject* p = S.H.Npc("WarElf", vector3(0, 0, 0),
                           {harness_I("WarCount", 2), harness_G("WayPointVolume0", S.Volumes[0]),
                            harness_G("WayPointVolume1", S.Volumes[1]), harness_I("NextWayPointID0", 1),
                            harness_I("NextWayPointID1", 0)});
    ASSERT_NE(p, nullptr);
    S.H.Run(0.2f);
    ASSERT_EQ(state_harness::Phase(p), WARSTATE_PATROL);
    const guid To = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal())->m_TargetGuid;
    const s32 Current = wartest_State(p)->GetCurrentWayPoint();
    p->m_PersonalSpaceGuid = Other->GetGuid();
    S.H.Step();
    p->m_PersonalSpaceGuid = 0;
    ASSERT_EQ(state_harness::Phase(p), WARSTATE_SIDE_STEP);
    state_harness::Finish(p);
    S.H.Step();
    ASSERT_EQ(state_harness::Phase(p), WARSTATE_PATROL);
    EXPECT_EQ(p->GetStateController()->GetGoalQueueCount(), 1);
    const AIGoal* g = p->GetStateController()->GetCurrentGoal();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetType(), AIGOAL_GOTO_TARGET);
    EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_TargetGuid, To);
    EXPECT_EQ(wartest_State(p)->GetCurrentWayPoint(), Current);
}

// Hit while side-stepping: the flinch plays alone (the broken-off walk does
// not come back in front of it), and after it the patrol goes on afresh.
TEST(WarIdleState, AFlinchDuringASideStepKeepsItsOwnGoal)
{
    war_scene S(2);
    NPCObject* Other = S.H.Npc("WarElf", vector3(500, 0, 0));
    NPCObject* p = S.H.Npc("WarElf", vector3(0, 0, 0),
                           {harness_I("WarCount", 2), harness_G("WayPointVolume0", S.Volumes[0]),
                            harness_G("WayPointVolume1", S.Volumes[1]), harness_I("NextWayPointID0", 1),
                            harness_I("NextWayPointID1", 0)});
    ASSERT_NE(p, nullptr);
    S.H.Run(0.2f);
    ASSERT_EQ(state_harness::Phase(p), WARSTATE_PATROL);
    p->m_PersonalSpaceGuid = Other->GetGuid();
    S.H.Step();
    p->m_PersonalSpaceGuid = 0;
    ASSERT_EQ(state_harness::Phase(p), WARSTATE_SIDE_STEP);
    PainInfo Pain(Other->GetGuid(), 0, 50, 100, 50.0f, 5.0f, 1.0f, 1);
    ASSERT_TRUE(p->GetStateController()->OnPain(Other->GetGuid(), Pain));
    S.H.Step();
    ASSERT_EQ(state_harness::Phase(p), AIPHASE_FLINCHING);
    EXPECT_EQ(p->GetStateController()->GetGoalQueueCount(), 1);
    EXPECT_EQ(state_harness::Head(p), "action FLINCH_BACK");
    state_harness::Finish(p);
    S.H.Step();
    EXPECT_EQ(state_harness::Phase(p), WARSTATE_PATROL);
    EXPECT_EQ(state_harness::Head(p).rfind("goto", 0), 0u) << state_harness::Head(p);
}

// "WarCount" below 0 reads as 0 (the soldier idles for ever), above 64 as 64.
TEST(WarIdleState, TheWayPointCountIsHeldBetween0And64)
{
    const struct
    {
        s32 Count;
        s32 Kept;
    } Rows[] = {{-1, 0}, {70, 64}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Count);
        war_scene S;
        NPCObject* p = S.H.Npc("WarElf", vector3(0, 0, 0), {harness_I("WarCount", Row.Count)});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(wartest_State(p)->GetWayPointCount(), Row.Kept);
        if (Row.Kept)
            continue;
        S.H.AutoFinish(5);
        S.H.Run(3.0f);
        EXPECT_EQ(S.H.Phases(p), std::vector<s32>({WARSTATE_IDLE}));
    }
}
