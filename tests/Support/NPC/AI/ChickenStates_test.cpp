// The chickens' states on the state harness: the run from the player below
// RunAwayRange and not at it, a successor beyond the way points that runs to
// way point 0, a chicken without way points that flees nowhere and idles
// again, the sleeping chicken that squawks only once alarmed.
#include "state_harness.h"

#include "Support/NPC/AI/ChickenStates.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Chicken = {"IDLE", "WALK", "RUN", "STRAFE_LEFT", "ALERT_HALF", "ALERT_IDLE"};
const std::vector<std::string> s_ChickenNamed = {"Squawk1:SPECIAL", "Squawk2:SPECIAL"};

struct chicken_yard
{
    state_harness H;
    mind_player* pPlayer = nullptr;
    std::vector<guid> Volumes;

    explicit chicken_yard(s32 WayPoints)
    {
        H.Creature("Chicken", harness_Join(s_Chicken, s_ChickenNamed), {"ChickenIdleState", "SleepingChickenAlert"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        for (s32 i = 0; i < WayPoints; i++)
        {
            Volumes.push_back(g_ObjMgr.CreateObject(47, 0));
            g_ObjMgr.LockObject(Volumes.back())->Move(vector3(400.0f * static_cast<f32>(i), 0, 800), FALSE);
        }
        pPlayer = H.Player(vector3(0, 0, 3000), true);
    }
    std::vector<harness_setting> Keys(const std::vector<harness_setting>& Extra = {})
    {
        std::vector<harness_setting> Out = {harness_I("PatrolCount", static_cast<s32>(Volumes.size()))};
        for (size_t i = 0; i < Volumes.size(); i++)
            Out.push_back(harness_G(("WayPointVolume" + std::to_string(i)).c_str(), Volumes[i]));
        Out.insert(Out.end(), Extra.begin(), Extra.end());
        return Out;
    }
};
} // namespace

// The player 199 from the chicken starts one run (to a way point, at a run,
// kept while he stays); at 200 nothing happens.
TEST(ChickenIdleState, RunsFromThePlayerBelowTheRange)
{
    for (const f32 Distance : {199.0f, 200.0f})
    {
        SCOPED_TRACE(Distance);
        chicken_yard Y(2);
        NPCObject* p = Y.H.Npc("Chicken", vector3(0, 0, 0), Y.Keys());
        ASSERT_NE(p, nullptr);
        Y.H.Run(0.2f);
        Y.H.ClearLog();
        Y.pPlayer->Move(vector3(0, 0, -Distance), FALSE);
        Y.H.Run(1.0f);
        const bool bRuns = Distance < 200.0f;
        EXPECT_EQ(Y.H.FirstFrameIn(p, CHICKENSTATE_RUN_AWAY) >= 0, bRuns);
        if (!bRuns)
            continue;
        const std::vector<std::string> Goals = Y.H.Goals(p);
        EXPECT_EQ(std::count(Goals.begin(), Goals.end(), "goto RUN"), 1);
        EXPECT_EQ(state_harness::Phase(p), CHICKENSTATE_RUN_AWAY);
    }
}

// The run's next way point comes from the current one's list; an entry
// beyond the way points runs to way point 0.
TEST(ChickenIdleState, ASuccessorBeyondTheListRunsToWayPoint0)
{
    chicken_yard Y(3);
    NPCObject* p = Y.H.Npc("Chicken", vector3(0, 0, 0),
                           Y.Keys({harness_I("NextWayPointID0", 2), harness_I("NextWayPointID2", 2),
                                   harness_I("NextWayPointCount2", 1), harness_I("NextWayPoint2-0", 9)}));
    ASSERT_NE(p, nullptr);
    Y.H.Run(0.2f); // walking to way point 2
    ASSERT_EQ(state_harness::Phase(p), PATROLSTATE_PATROL);
    Y.pPlayer->Move(vector3(0, 0, -100), FALSE);
    Y.H.Step();
    ASSERT_EQ(state_harness::Phase(p), CHICKENSTATE_RUN_AWAY);
    const AIGoal* g = p->GetStateController()->GetCurrentGoal();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(harness_Goal(g), "goto RUN");
    EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_TargetGuid, Y.Volumes[0]);
}

// Without way points the run queues nothing; with the player gone again and
// the goal ended, the chicken idles.
TEST(ChickenIdleState, WithoutWayPointsItFleesNowhereAndIdlesAgain)
{
    chicken_yard Y(0);
    NPCObject* p = Y.H.Npc("Chicken", vector3(0, 0, 0), {harness_I("PatrolCount", 0)});
    ASSERT_NE(p, nullptr);
    Y.H.AutoFinish(5);
    Y.H.Run(0.5f);
    Y.pPlayer->Move(vector3(0, 0, -100), FALSE);
    Y.H.Step();
    ASSERT_EQ(state_harness::Phase(p), CHICKENSTATE_RUN_AWAY);
    Y.H.Run(0.3f);
    EXPECT_EQ(state_harness::Phase(p), CHICKENSTATE_RUN_AWAY);
    Y.pPlayer->Move(vector3(0, 0, 3000), FALSE);
    Y.H.Run(0.5f);
    EXPECT_EQ(state_harness::Phase(p), PATROLSTATE_IDLE);
}

// A sleeping chicken still at alert level 0 plays its half-alert; alarmed
// (level 1) it squawks ("Squawk1" or "Squawk2") for AlertDuration1.
TEST(SleepingChickenAlertState, SquawksOnlyOnceAlarmed)
{
    for (const s32 Alarm : {0, 1})
    {
        SCOPED_TRACE(Alarm);
        chicken_yard Y(0);
        NPCObject* p = Y.H.Npc("Chicken", vector3(0, 0, 0), {harness_F("AlertDuration1", 2.5)});
        ASSERT_NE(p, nullptr);
        Y.H.Step();
        p->GetStateController()->SetAlarm(Alarm);
        state_harness::Enter(p, STATE_ALERT);
        ASSERT_EQ(state_harness::StateName(p), "SleepingChickenAlert");
        Y.H.Step();
        ASSERT_EQ(state_harness::Phase(p), ALERTSTATE_IDLE);
        const std::string Head = state_harness::Head(p);
        if (Alarm == 0)
            EXPECT_EQ(Head, "action ALERT_HALF");
        else
        {
            EXPECT_TRUE(Head == "action Squawk1" || Head == "action Squawk2") << Head;
            EXPECT_EQ(static_cast<const GoalAction*>(p->GetStateController()->GetCurrentGoal())->m_PlayTime, 2.5f);
        }
    }
}
