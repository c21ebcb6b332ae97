// What the rock badger's and the water leaper's attacks share, on the state
// harness: a target off the nav network sends the creature home (the badger
// strafing, the leaper not) to wait there until the target can be reached
// again; at the network's edge a leaper's back-up stops and it goes in.
#include "state_harness.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/RockBadgerAttackState.h"
#include "Support/NPC/AI/WaterLeaperAttackState.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
struct pounce_kind
{
    const char* pCreature;
    const char* pState;
    std::vector<std::string> Anims;
    s32 RunHome, HomeWait;
    bool bStrafesHome;
};

const pounce_kind s_Badger = {"LittleRockBadger", "RockBadgerAttack",
                              {"IDLE", "WALK", "RUN", "ATTACK", "JUMP_ATTACK", "combat_idle:COMBAT_IDLE", "run:RUN",
                               "claw:ATTACK", "bite:ATTACK", "jumpattack:JUMP_ATTACK", "strafe_back:STRAFE_BACK"},
                              BADGERSTATE_RUN_HOME, BADGERSTATE_HOME_WAIT, true};
const pounce_kind s_Leaper = {"WaterLeaper", "WaterLeaperAttack",
                              {"IDLE", "WALK", "RUN", "ATTACK", "combat_idle:COMBAT_IDLE", "run_med:JUMP",
                               "run_close:RUN", "leapattack:JUMP_ATTACK", "back_med:EVADE_BACK",
                               "back_close:STRAFE_BACK"},
                              LEAPERSTATE_RUN_HOME, LEAPERSTATE_HOME_WAIT, false};

// One creature attacking the player, on a nav point of radius 300 at the
// origin; its goals end by themselves after a few steps.
struct pounce_scene
{
    state_harness H;
    mind_player* pPlayer = nullptr;
    NPCObject* pNpc = nullptr;

    pounce_scene(const pounce_kind& K, const vector3& Start, const vector3& Player,
                 const std::vector<harness_setting>& Settings = {})
    {
        H.Creature(K.pCreature, K.Anims, {"Idle", K.pState});
        H.NavPoint(vector3(0, 0, 0), 300.0f);
        H.AutoFinish(3);
        pPlayer = H.Player(Player);
        pPlayer->m_FacingYaw = 3.14159265f; // he faces the creature: no leaper goes in at once
        pNpc = H.Npc(K.pCreature, Start, Settings);
        if (!pNpc)
            return;
        H.Step();
        state_harness::Target(pNpc, pPlayer->GetGuid());
        state_harness::Enter(pNpc, STATE_ATTACK);
    }
    s32 Phase() { return state_harness::Current(pNpc)->GetPhase(); }
    // Steps until the phase is reached (at most Seconds); whether it was.
    bool RunUntil(s32 Phase, f32 Seconds)
    {
        for (f32 t = 0.0f; t < Seconds - 0.0001f && this->Phase() != Phase; t += HARNESS_DT)
            H.Step();
        return this->Phase() == Phase;
    }
};
} // namespace

// The player steps off the network, 580 away (near enough that neither
// chases him, far enough that the leaper does not back off): the creature runs
// to where it started, facing him after, and waits there; back on the
// network, it comes again.
TEST(PounceAttackState, AnUnreachableTargetSendsItHomeToWaitTillItCanBeReached)
{
    for (const pounce_kind* pK : {&s_Badger, &s_Leaper})
    {
        SCOPED_TRACE(pK->pState);
        const vector3 Start(0, 0, -100);
        pounce_scene S(*pK, Start, vector3(0, 0, 200));
        ASSERT_NE(S.pNpc, nullptr);
        S.H.Run(1.0f);
        ASSERT_STREQ(state_harness::StateName(S.pNpc).c_str(), pK->pState);
        EXPECT_NE(S.Phase(), pK->RunHome);

        S.pPlayer->Move(vector3(0, 0, 480), FALSE);
        ASSERT_TRUE(S.RunUntil(pK->RunHome, 3.0f));
        const AIGoal* pHead = S.pNpc->GetStateController()->GetCurrentGoal();
        ASSERT_EQ(harness_Goal(pHead), "goto RUN");
        const GoalGotoTarget* pHome = static_cast<const GoalGotoTarget*>(pHead);
        EXPECT_EQ(pHome->m_TargetGuid, 0u);
        EXPECT_NEAR((pHome->m_Offset - Start).Length(), 0.0f, 0.01f);
        EXPECT_EQ((pHome->m_GotoFlags & GOTO_FLAG_STRAFE) != 0, pK->bStrafesHome);
        EXPECT_EQ(S.pNpc->GetStateController()->GetGoalQueueCount(), 2); // then the turn to him

        // Home: it waits in its combat stance, however long.
        ASSERT_TRUE(S.RunUntil(pK->HomeWait, 0.5f));
        EXPECT_EQ(state_harness::Head(S.pNpc), "action combat_idle");
        S.H.Run(2.0f);
        EXPECT_EQ(S.Phase(), pK->HomeWait);

        S.pPlayer->Move(vector3(0, 0, 200), FALSE);
        S.H.Run(1.0f);
        EXPECT_NE(S.Phase(), pK->HomeWait);
        EXPECT_NE(S.Phase(), pK->RunHome);
    }
}

// A leaper that backs away from a player who faces it: once the point ahead
// of it leaves the network, the back-up stops and it goes in at once.
TEST(PounceAttackState, AtTheNetworksEdgeTheBackUpStopsAndItGoesIn)
{
    pounce_scene S(s_Leaper, vector3(0, 0, 0), vector3(0, 0, 200), {harness_F("WaterLeaperAttackRadius", 100.0)});
    ASSERT_NE(S.pNpc, nullptr);
    PhysController* pPhys = S.pNpc->GetPhysController();
    for (s32 i = 0; i < 30 && S.Phase() != LEAPERSTATE_BACK_UP; i++)
    {
        pPhys->m_Flags |= PHYS_FLAG_LOOK_AHEAD;
        S.H.Step();
    }
    ASSERT_EQ(S.Phase(), LEAPERSTATE_BACK_UP);
    auto* pState = static_cast<WaterLeaperAttackState*>(state_harness::Current(S.pNpc));
    EXPECT_LT(pState->GetAttackTimer(), pState->m_AttackDelay);

    pPhys->m_Flags &= ~PHYS_FLAG_LOOK_AHEAD;
    S.H.Step();
    EXPECT_GE(pState->GetAttackTimer(), pState->m_AttackDelay);
    const std::vector<s32> In = {LEAPERSTATE_CLOSE, LEAPERSTATE_FACE, LEAPERSTATE_ATTACK, LEAPERSTATE_JUMP_ATTACK};
    EXPECT_NE(std::find(In.begin(), In.end(), S.Phase()), In.end()) << S.Phase();
}
