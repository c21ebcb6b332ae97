// The patrol idle state on the state harness: the walk over fixed
// successors, the even draw among several, the way points' goal-list sets,
// the side-step when bumped (its three kinds, and the walk resumed from the
// state's own copy of it), a successor past the last way point, and no way
// points at all.
#include "state_harness.h"

#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/PatrolIdleState.h"
#include "q_random.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Villager = {"IDLE", "WALK", "STRAFE_LEFT", "COMBAT_IDLEANIM", "TAUNT"};

PatrolIdleState* patroltest_State(NPCObject* p)
{
    return static_cast<PatrolIdleState*>(p->GetStateController()->FindStateByName("PatrolIdleState"));
}

// Way point records: one volume each (a plain volume object), with the extra fields given.
struct patroltest_world
{
    state_harness H;
    std::vector<guid> Volumes;

    explicit patroltest_world(s32 Count)
    {
        H.Creature("Dumkin", s_Villager, {"PatrolIdleState"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        for (s32 i = 0; i < Count; i++)
        {
            const guid g = g_ObjMgr.CreateObject(47, 0);
            g_ObjMgr.LockObject(g)->Move(vector3(200.0f * static_cast<f32>(i), 0, 300), FALSE);
            Volumes.push_back(g);
        }
    }
    std::vector<harness_setting> WayPoints(const std::vector<std::vector<harness_setting>>& Extra)
    {
        std::vector<harness_setting> Out = {harness_I("PatrolCount", static_cast<s32>(Volumes.size()))};
        for (size_t i = 0; i < Volumes.size(); i++)
        {
            Out.push_back(harness_G(("WayPointVolume" + std::to_string(i)).c_str(), Volumes[i]));
            if (i < Extra.size())
                Out.insert(Out.end(), Extra[i].begin(), Extra[i].end());
        }
        return Out;
    }
    // The way points walked to, in order, over a number of walks.
    std::vector<s32> Walks(NPCObject* p, s32 Count)
    {
        std::vector<s32> Out;
        H.AutoFinish(3);
        for (s32 i = 0; i < 3000 && static_cast<s32>(Out.size()) < Count; i++)
        {
            const AIGoal* g0 = p->GetStateController()->GetCurrentGoal();
            H.Step();
            const AIGoal* g = p->GetStateController()->GetCurrentGoal();
            if (g && g != g0 && g->GetType() == AIGOAL_GOTO_TARGET && H.Phase(p) == PATROLSTATE_PATROL)
                Out.push_back(patroltest_State(p)->GetCurrentWayPoint());
        }
        return Out;
    }
};
} // namespace

// Fixed successors 1, 2 and 0: the walk goes on from the way point after the
// one last reached, 1, 2, 0, 1 ...; a state entered again keeps its place.
TEST(PatrolIdleState, WalksFixedSuccessorsInOrder)
{
    patroltest_world W(3);
    NPCObject* p = W.H.Npc("Dumkin", vector3(0, 0, 0),
                           W.WayPoints({{harness_I("NextWayPointID0", 1)},
                                        {harness_I("NextWayPointID1", 2)},
                                        {harness_I("NextWayPointID2", 0)}}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(W.Walks(p, 5), std::vector<s32>({1, 2, 0, 1, 2}));
    state_harness::Enter(p, STATE_IDLE); // the entry's step starts the walk on from 2
    EXPECT_EQ(patroltest_State(p)->GetCurrentWayPoint(), 0);
    EXPECT_EQ(W.Walks(p, 2), std::vector<s32>({1, 2}));
}

// Fixed successor -1 with successors 3 and 5: each visit goes on to one of
// them with an even chance; a successor past the last way point becomes 0.
TEST(PatrolIdleState, DrawsAmongSuccessorsEvenlyAndWrapsAStrayIndex)
{
    patroltest_world W(6);
    std::vector<std::vector<harness_setting>> Extra(6);
    Extra[0] = {harness_I("NextWayPointID0", -1), harness_I("NextWayPointCount0", 2), harness_I("NextWayPoint0-0", 3),
                harness_I("NextWayPoint0-1", 5)};
    Extra[3] = {harness_I("NextWayPointID3", 0)};
    Extra[5] = {harness_I("NextWayPointID5", 9)}; // past the last: 0
    NPCObject* p = W.H.Npc("Dumkin", vector3(0, 0, 0), W.WayPoints(Extra));
    ASSERT_NE(p, nullptr);
    q_srand(77);
    const std::vector<s32> Walks = W.Walks(p, 400);
    ASSERT_EQ(Walks.size(), 400u);
    s32 Three = 0, Five = 0;
    for (size_t i = 0; i < Walks.size(); i++)
    {
        Three += Walks[i] == 3 ? 1 : 0;
        Five += Walks[i] == 5 ? 1 : 0;
        if (i > 0 && Walks[i - 1] != 0)
        {
            EXPECT_EQ(Walks[i], 0) << "3 goes back to 0, 5 past the end wraps to 0";
        }
    }
    EXPECT_EQ(Three + Five, 200);
    EXPECT_GT(Three, 80);
    EXPECT_GT(Five, 80);
}

// A way point whose goal-list set names a list: the list runs there, then the
// walk goes on; "NONE" walks straight on.
TEST(PatrolIdleState, RunsAWayPointsGoalListThenWalksOn)
{
    patroltest_world W(2);
    std::vector<harness_setting> S = W.WayPoints({{harness_I("NextWayPointID0", 1), harness_S("GoalListSet0", "NONE")},
                                                  {harness_I("NextWayPointID1", 0), harness_S("GoalListSet1", "Sweep")}});
    // The set "Sweep" with one list "Broom" of one action goal (the list's goal
    // count and the set's entry count share their key).
    for (const harness_setting& X :
         {harness_I("GoalListSetCount", 1), harness_S("GoalListSetName0", "Sweep"), harness_I("GoalListGoalCount0", 1),
          harness_S("GoalListSet0GoalListName0", "Broom"), harness_I("GoalListSet0GoalListWeight0", 100),
          harness_I("GoalListCount", 1), harness_S("GoalListName0", "Broom"), harness_I("GoalList0Goal0", 2),
          harness_S("List0Goal0ActionName", "TAUNT")})
        S.push_back(X);
    NPCObject* p = W.H.Npc("Dumkin", vector3(0, 0, 0), S);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetStateController()->GetGoalListSetFromName("Sweep"), nullptr);
    ASSERT_NE(p->GetStateController()->GetGoalListFromName("Broom"), nullptr);
    W.H.AutoFinish(3);
    W.H.Run(3.0f);
    const std::vector<s32> Phases = W.H.Phases(p);
    // Walks to 1, runs the list there (phase 1), walks to 0 (no list), to 1 and the list again.
    s32 Lists = 0;
    for (size_t i = 1; i < Phases.size(); i++)
        if (Phases[i] == AIPHASE_GOAL_LIST)
        {
            Lists++;
            ASSERT_LT(i + 1, Phases.size());
            EXPECT_EQ(Phases[i + 1], PATROLSTATE_PATROL);
        }
    EXPECT_GE(Lists, 2);
    EXPECT_EQ(patroltest_State(p)->GetGoalListName(), qstring("Broom"));
}

// Bumped while walking: a side-step (STRAFE_LEFT for draws 0-50,
// COMBAT_IDLEANIM 51-75, TAUNT 76-99), then the interrupted walk again, from
// the state's own copy of it.
TEST(PatrolIdleState, SideStepsWhenBumpedAndResumesTheWalk)
{
    patroltest_world W(2);
    NPCObject* Other = W.H.Npc("Dumkin", vector3(500, 0, 0));
    NPCObject* p = W.H.Npc("Dumkin", vector3(0, 0, 0),
                           W.WayPoints({{harness_I("NextWayPointID0", 1)}, {harness_I("NextWayPointID1", 0)}}));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Other, nullptr);
    W.H.Run(0.2f);
    ASSERT_EQ(W.H.Phase(p), PATROLSTATE_PATROL);
    const GoalGotoTarget* Walk = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
    ASSERT_NE(Walk, nullptr);
    const guid To = Walk->m_TargetGuid;

    std::map<std::string, s32> Kinds;
    q_srand(5);
    for (s32 n = 0; n < 300; n++)
    {
        p->m_PersonalSpaceGuid = Other->GetGuid();
        W.H.Step();
        ASSERT_EQ(W.H.Phase(p), PATROLSTATE_SIDE_STEP);
        Kinds[W.H.Head(p)]++;
        const AIGoal* Kept = patroltest_State(p)->GetInterruptedGoal();
        ASSERT_NE(Kept, nullptr);
        ASSERT_EQ(Kept->GetType(), AIGOAL_GOTO_TARGET);
        EXPECT_EQ(static_cast<const GoalGotoTarget*>(Kept)->m_TargetGuid, To);
        p->m_PersonalSpaceGuid = 0;
        state_harness::Finish(p);
        W.H.Step();
        // The walk resumes toward the same volume.
        ASSERT_EQ(W.H.Phase(p), PATROLSTATE_PATROL);
        const AIGoal* g = p->GetStateController()->GetCurrentGoal();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->GetType(), AIGOAL_GOTO_TARGET);
        EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_TargetGuid, To);
        EXPECT_NE(g, Kept) << "the copy is the state's own, never queued";
    }
    EXPECT_EQ(Kinds.size(), 3u);
    EXPECT_NEAR(Kinds["action STRAFE_LEFT"] / 300.0, 0.51, 0.08);
    EXPECT_NEAR(Kinds["action COMBAT_IDLEANIM"] / 300.0, 0.25, 0.08);
    EXPECT_NEAR(Kinds["action TAUNT"] / 300.0, 0.24, 0.08);
}

// No way points: the NPC stands in "Idle" and replays IDLE.
TEST(PatrolIdleState, WithoutWayPointsItStandsIdle)
{
    patroltest_world W(0);
    NPCObject* p = W.H.Npc("Dumkin", vector3(0, 0, 0), {harness_I("PatrolCount", -3)});
    ASSERT_NE(p, nullptr);
    W.H.AutoFinish(10);
    W.H.Run(2.0f);
    EXPECT_EQ(W.H.Phases(p), std::vector<s32>({PATROLSTATE_IDLE}));
    const std::vector<std::string> Goals = W.H.Goals(p);
    EXPECT_GE(Goals.size(), 5u);
    for (const std::string& G : Goals)
        EXPECT_EQ(G, "action IDLE");
}
