// The retreat state on the state harness: the run home, the evade that
// answers a defence request, and the hand-over to idle after a run that ended well.
#include "state_harness.h"

#include "Support/NPC/AI/RetreatState.h"

#include <gtest/gtest.h>

// A defence request while retreating: EVADE_FORWARD (the default direction),
// then the run goes on; a run that ends well hands over to idle when there is
// an idle state, else it stays "Retreating" with nothing queued.
TEST(RetreatState, EvadesThenRunsHomeAndIdlesAfterArriving)
{
    for (const bool bIdle : {true, false})
    {
        SCOPED_TRACE(bIdle ? "with an idle state" : "without one");
        state_harness H;
        std::vector<std::string> States = {"Retreat"};
        if (bIdle)
            States.insert(States.begin(), "Idle");
        H.Creature("Goblin Slave", {"IDLE", "RUN", "EVADE_FORWARD", "EVADE_LEFT"}, States);
        const vector3 Home(120, 0, 40);
        NPCObject* p = H.Npc("Goblin Slave", Home);
        ASSERT_NE(p, nullptr);
        H.Step();
        p->Move(vector3(900, 0, 900), FALSE);
        p->GetStateController()->SetStateByName("Retreat");
        H.Step();
        ASSERT_EQ(H.StateName(p), "Retreat");
        ASSERT_EQ(H.Phase(p), RETREATSTATE_RETREATING);
        const GoalGotoTarget* g = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_TargetGuid, 0u);
        EXPECT_NEAR((g->m_Offset - Home).Length(), 0.0f, 0.01f) << "home, not the world's origin";
        EXPECT_EQ(g->m_AnimType, NPCANIM_RUN);

        H.ClearLog();
        H.Current(p)->RequestDefence(2); // a block asked for: it evades instead
        H.Step();
        EXPECT_EQ(H.Phase(p), RETREATSTATE_EVADING);
        EXPECT_EQ(H.Head(p), "action EVADE_FORWARD");
        state_harness::Finish(p);
        H.Step();
        EXPECT_EQ(H.Phase(p), RETREATSTATE_RETREATING);
        EXPECT_EQ(H.Head(p), "goto RUN");
        // The run ends well.
        state_harness::Finish(p, TRUE);
        H.Run(0.2f);
        EXPECT_EQ(H.StateName(p), bIdle ? "Idle" : "Retreat");
        if (!bIdle)
        {
            EXPECT_EQ(p->GetStateController()->GetCurrentGoal(), nullptr);
        }
    }
}

// A creature that cannot move loses the state.
TEST(RetreatState, NeedsAMobileCreature)
{
    state_harness H;
    H.Creature("NeedlePod", {"IDLE", "ATTACK"}, {"Idle", "Retreat", "Flee"});
    NPCObject* p = H.Npc("NeedlePod", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetStateController()->FindStateByName("Retreat"), nullptr);
    EXPECT_EQ(p->GetStateController()->FindStateByName("Flee"), nullptr);
}
