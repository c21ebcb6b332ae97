// The take cover state on the state harness: the run to just behind the
// cover point as seen from the target, the crouch there until the target can
// be reached again, and the creature with nothing to hide behind.
#include "state_harness.h"

#include "Support/NPC/AI/TakeCoverState.h"

#include <gtest/gtest.h>

// Cover between the NPC and the target: a run to 1.1 radii behind the point,
// then the cover animation until the target stands on the network again
// (tested every half second), then the attack state.
TEST(TakeCoverState, HidesBehindThePointUntilTheTargetIsReachable)
{
    state_harness H;
    H.Creature("Goblin Guard", {"IDLE", "WALK", "RUN", "COMBAT_IDLE", "ATTACK"}, {"Idle", "Attack", "TakeCover"});
    nav_point* Home = H.NavPoint(vector3(0, 0, 0), 300.0f);
    nav_point* Cover = H.NavPoint(vector3(0, 0, 500), 100.0f);
    H.Link();
    mind_player* Pl = H.Player(vector3(0, 0, 3000)); // off the network
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0), {harness_G("CoverNavPoint", Cover->GetGuid())});
    ASSERT_NE(p, nullptr);
    (void)Home;
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    p->GetStateController()->SetStateByName("TakeCover");
    H.Step();
    ASSERT_EQ(H.Phase(p), COVERSTATE_SEEKING);
    const GoalGotoTarget* g = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_TargetGuid, Cover->GetGuid());
    EXPECT_EQ(g->m_AnimType, NPCANIM_RUN);
    // From the target (z 3000) toward the point (z 500): 110 further along -z.
    EXPECT_NEAR(g->m_Offset.x, 0.0f, 0.01f);
    EXPECT_NEAR(g->m_Offset.z, -110.0f, 0.01f);
    H.AutoFinish(6);
    H.Run(3.0f);
    EXPECT_EQ(H.StateName(p), "TakeCover");
    EXPECT_EQ(H.Phase(p), COVERSTATE_TAKING);
    EXPECT_EQ(H.Goals(p).back(), "action COMBAT_IDLE");
    // On the network again.
    Pl->Move(vector3(0, 0, 100), FALSE);
    H.Run(1.5f);
    EXPECT_EQ(H.StateName(p), "Attack");
}

// Nothing to hide behind and nothing to block with: combat idle, and free to
// leave at once; with a block animation it waits in place instead.
TEST(TakeCoverState, WithoutACoverPoint)
{
    for (const bool bBlock : {false, true})
    {
        SCOPED_TRACE(bBlock ? "can block" : "cannot block");
        state_harness H;
        std::vector<std::string> Anims = {"IDLE", "WALK", "RUN", "COMBAT_IDLE", "ATTACK"};
        if (bBlock)
            Anims.push_back("BLOCK");
        H.Creature("Goblin Guard", Anims, {"Idle", "Attack", "TakeCover"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 400));
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        p->GetStateController()->SetStateByName("TakeCover");
        H.Step();
        TakeCoverState* s = static_cast<TakeCoverState*>(p->GetStateController()->GetCurrentState());
        EXPECT_EQ(s->GetCoverTimer(), bBlock ? 0.0f : 30.0f);
        EXPECT_EQ(H.Head(p), bBlock ? "none" : "action COMBAT_IDLE");
        // The target can be reached: the first test after half a second hands over.
        H.Run(0.7f);
        EXPECT_EQ(H.StateName(p), bBlock ? "TakeCover" : "Attack");
    }
}
