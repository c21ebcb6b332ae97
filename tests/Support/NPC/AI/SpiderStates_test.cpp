// The spiders' states on the state harness: the attack's circling without a
// turn in the group, the rooted spider that never strikes out of reach, the
// jump attack's conditions, the failed approach that backs up, a missing
// target; the alert state's shot at a sound while the player is unseen.
#include "state_harness.h"

#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/SpiderAlertState.h"
#include "Support/NPC/AI/SpiderAttackState.h"
#include "q_math.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Spider = {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "COMBAT_IDLE", "TAUNT",
                                           "ALERT_HALF", "ALERT_IDLE", "ALERT_WALK", "ALERT_LISTEN"};

SpiderAttackState* spidertest_Attack(NPCObject* p)
{
    return static_cast<SpiderAttackState*>(p->GetStateController()->FindStateByName("SpiderAttack"));
}

// A spider attacking the player, one step after it was set on him.
NPCObject* spidertest_Attacker(state_harness& H, mind_player* Pl, const char* pType, const vector3& At,
                               const std::vector<harness_setting>& Settings = {})
{
    NPCObject* p = H.Npc(pType, At, Settings);
    if (!p)
        return nullptr;
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    state_harness::Enter(p, STATE_ATTACK);
    return p;
}
} // namespace

// Five spiders round one player: those without a turn keep their attack
// timer at 0 and never close in, but keep to their ring and wait.
TEST(SpiderAttackState, WithoutATurnItCirclesAndNeverCloses)
{
    state_harness H;
    H.Creature("WolfSpider", s_Spider, {"Idle", "SpiderAttack"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 0));
    std::vector<NPCObject*> Spiders;
    for (s32 i = 0; i < 5; i++)
    {
        const f32 a = static_cast<f32>(i) * 1.2566371f;
        const f32 r = 450.0f + 20.0f * static_cast<f32>(i);
        Spiders.push_back(spidertest_Attacker(H, Pl, "WolfSpider", vector3(r * q_sin(a), 0, r * q_cos(a))));
        ASSERT_NE(Spiders.back(), nullptr);
    }
    H.AutoFinish(5);
    H.Run(3.0f);
    H.ClearLog();
    H.Run(10.0f);
    GroupCombatManager* pGroup = GroupCombatManager::Find(Pl->GetGuid());
    ASSERT_NE(pGroup, nullptr);
    s32 Without = 0;
    for (NPCObject* p : Spiders)
    {
        if (pGroup->MayAttack(p->GetGuid()))
        {
            EXPECT_GE(H.FirstFrameIn(p, ATTACKSTATE_CLOSE), 0);
            continue;
        }
        Without++;
        EXPECT_EQ(H.FirstFrameIn(p, ATTACKSTATE_CLOSE), -1);
        EXPECT_EQ(H.FirstFrameIn(p, ATTACKSTATE_STRIKE), -1);
        EXPECT_GE(H.FirstFrameIn(p, ATTACKSTATE_WAIT), 0);
        EXPECT_EQ(spidertest_Attack(p)->GetAttackTimer(), 0.0f);
    }
    EXPECT_EQ(Without, 2);
}

// A spider that cannot move waits forever while its target stays beyond the
// attack radius, and strikes once the target comes within it.
TEST(SpiderAttackState, ARootedSpiderStrikesOnlyWithinReach)
{
    state_harness H;
    H.Creature("NeedlePod", {"IDLE", "ATTACK", "COMBAT_IDLE"}, {"Idle", "SpiderAttack"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 201));
    NPCObject* p = spidertest_Attacker(H, Pl, "NeedlePod", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->HasAbility(AIABILITY_MOBILE));
    H.AutoFinish(5);
    H.ClearLog();
    H.Run(8.0f);
    EXPECT_EQ(H.Phases(p), std::vector<s32>({ATTACKSTATE_WAIT}));
    Pl->Move(vector3(0, 0, 200), FALSE);
    H.Run(0.5f);
    EXPECT_GE(H.FirstFrameIn(p, ATTACKSTATE_STRIKE), 0);
}

// The jump attack: chosen only with a JUMP_ATTACK animation, a 100 percent
// chance and the target at least the minimum jump radius away.
TEST(SpiderAttackState, JumpAttackNeedsItsAnimationAndDistance)
{
    const struct
    {
        const char* pName;
        bool bJumpAnim;
        f32 Distance;
        bool bJump;
    } Rows[] = {{"jump from 400", true, 400.0f, true},
                {"nearer than the minimum", true, 199.0f, false},
                {"no jump animation", false, 400.0f, false}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        state_harness H;
        std::vector<std::string> Types = s_Spider;
        if (Row.bJumpAnim)
            Types.push_back("JUMP_ATTACK");
        H.Creature("WolfSpider", Types, {"Idle", "SpiderAttack"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, Row.Distance));
        NPCObject* p = spidertest_Attacker(H, Pl, "WolfSpider", vector3(0, 0, 0),
                                           {harness_I("DoJumpAttack", 100), harness_F("MinJumpAttackRadius", 200.0),
                                            harness_F("JumpAttackRadius", 350.0)});
        ASSERT_NE(p, nullptr);
        H.AutoFinish(0);
        for (s32 i = 0; i < 30 && state_harness::Phase(p) != ATTACKSTATE_CLOSE; i++)
        {
            H.Step();
            if (p->GetStateController()->GetGoalQueueCount() > 0 && state_harness::Phase(p) != ATTACKSTATE_CLOSE)
                state_harness::Finish(p);
        }
        ASSERT_EQ(state_harness::Phase(p), ATTACKSTATE_CLOSE);
        EXPECT_EQ(spidertest_Attack(p)->IsJumpAttack() != FALSE, Row.bJump);
        const AIGoal* g = p->GetStateController()->GetCurrentGoal();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_ArriveDistance, Row.bJump ? 350.0f : 200.0f);
        state_harness::Finish(p);
        H.Step();
        ASSERT_EQ(state_harness::Phase(p), ATTACKSTATE_STRIKE);
        EXPECT_EQ(state_harness::Head(p), Row.bJump ? "action JUMP_ATTACK" : "action ATTACK");
    }
}

// A closing move that fails clears the attack timer and backs the spider up
// to the nearest nav point (arriving within 100); the target gone, the spider
// holds its phase and takes no defence.
TEST(SpiderAttackState, AFailedApproachBacksUpAndAMissingTargetFreezesIt)
{
    state_harness H;
    H.Creature("WolfSpider", s_Spider, {"Idle", "SpiderAttack"});
    nav_point* pNav = H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 400));
    NPCObject* p = spidertest_Attacker(H, Pl, "WolfSpider", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.AutoFinish(0);
    for (s32 i = 0; i < 30 && state_harness::Phase(p) != ATTACKSTATE_CLOSE; i++)
    {
        H.Step();
        if (p->GetStateController()->GetGoalQueueCount() > 0 && state_harness::Phase(p) != ATTACKSTATE_CLOSE)
            state_harness::Finish(p);
    }
    ASSERT_EQ(state_harness::Phase(p), ATTACKSTATE_CLOSE);
    state_harness::Finish(p, FALSE);
    H.Step();
    EXPECT_EQ(state_harness::Phase(p), ATTACKSTATE_BACK_UP);
    EXPECT_LT(spidertest_Attack(p)->GetAttackTimer(), 0.1f);
    const AIGoal* g = p->GetStateController()->GetCurrentGoal();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(harness_Goal(g), "goto RUN");
    EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_TargetGuid, pNav->GetGuid());
    EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_ArriveDistance, 100.0f);

    g_ObjMgr.DestroyObject(Pl->GetGuid());
    spidertest_Attack(p)->RequestDefence(AIDEFENCE_BLOCK);
    state_harness::Finish(p);
    H.Run(1.0f);
    EXPECT_EQ(state_harness::Phase(p), ATTACKSTATE_BACK_UP);
}

// The alert state at its walking level: with the player unseen the spider
// plays its combat idle at the best-guess marker, anew each step, until half
// of AlertDuration2 has passed, then calms to the alert idle; with the player
// seen it walks to the sound.
TEST(SpiderAlertState, ShootsAtTheSoundWhileThePlayerIsUnseen)
{
    for (const bool bUnseen : {true, false})
    {
        SCOPED_TRACE(bUnseen ? "unseen" : "seen");
        state_harness H;
        H.Creature("WolfSpider", s_Spider, {"Idle", "SpiderAlert", "SpiderAttack"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 2000), true);
        Pl->m_bUnseen = bUnseen ? TRUE : FALSE;
        NPCObject* p = H.Npc("WolfSpider", vector3(0, 0, 0), {harness_F("AlertDuration2", 4.0)});
        ASSERT_NE(p, nullptr);
        H.Step();
        state_harness::Sense(p, vector3(300, 0, 300));
        p->GetStateController()->SetAlarm(2);
        state_harness::Enter(p, STATE_ALERT);
        ASSERT_EQ(state_harness::StateName(p), "SpiderAlert");
        H.ClearLog();
        H.Run(3.0f);
        if (!bUnseen)
        {
            EXPECT_EQ(H.Phases(p)[0], ALERTSTATE_MOVING);
            EXPECT_EQ(H.FirstFrameIn(p, SPIDERALERT_SHOOTING), -1);
            continue;
        }
        EXPECT_EQ(H.Phases(p), std::vector<s32>({SPIDERALERT_SHOOTING, ALERTSTATE_IDLE}));
        // Half of AlertDuration2 (4 s): the timer runs twice a step.
        const s32 Calm = H.FirstFrameIn(p, ALERTSTATE_IDLE) - H.Log(p).front().Frame;
        EXPECT_NEAR(static_cast<f32>(Calm) * HARNESS_DT, 2.0f, 0.1f);
        const std::vector<std::string> Goals = H.Goals(p);
        ASSERT_FALSE(Goals.empty());
        EXPECT_EQ(Goals[0], "action COMBAT_IDLE");
        EXPECT_EQ(p->GetSenseController()->GetBestGuessObject() != 0, true);
    }
}
