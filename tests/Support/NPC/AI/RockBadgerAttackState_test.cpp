// The rock badger's attack on the state harness: the approach and strike
// chosen by the leap (close to 300 and leap from beyond 200, claw or bite
// within), the strafe rolls and their rests, giving up after the timeout.
#include "state_harness.h"

#include "Support/NPC/AI/RockBadgerAttackState.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_BadgerTypes = {"IDLE", "WALK", "RUN", "ATTACK", "JUMP_ATTACK", "ALERT_HALF",
                                                "ALERT_IDLE"};
const std::vector<std::string> s_BadgerNamed = {"combat_idle:COMBAT_IDLE", "run:RUN", "claw:ATTACK", "bite:ATTACK", "jumpattack:JUMP_ATTACK", "strafe_back:STRAFE_BACK"};

RockBadgerAttackState* badgertest_State(NPCObject* p)
{
    return static_cast<RockBadgerAttackState*>(p->GetStateController()->FindStateByName("RockBadgerAttack"));
}

struct badger_scene
{
    state_harness H;
    mind_player* pPlayer = nullptr;
    NPCObject* pBadger = nullptr;

    badger_scene(const std::vector<std::string>& States, const vector3& Player, f64 Delay)
    {
        H.Creature("LittleRockBadger", harness_Join(s_BadgerTypes, s_BadgerNamed), States);
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        pPlayer = H.Player(Player);
        pBadger = H.Npc("LittleRockBadger", vector3(0, 0, 0), {harness_F("AttackDelay", Delay)});
        if (!pBadger)
            return;
        H.Step();
        state_harness::Target(pBadger, pPlayer->GetGuid());
        state_harness::Enter(pBadger, STATE_ATTACK);
    }
};
} // namespace

// Ready to strike: with the leap chosen the badger closes to 300 and leaps
// from beyond 200; without it, it closes to its attack radius (150); within
// 200 a leaper claws or bites instead.
TEST(RockBadgerAttackState, TheLeapClosesTo300AndLeapsFromBeyond200)
{
    const struct
    {
        const char* pName;
        bool bLeap;
        f32 Distance;
        f32 Arrive;   // 0: no approach, it strikes from where it stands
        bool bLeaps;
    } Rows[] = {{"leap from 400", true, 400.0f, 300.0f, true},
                {"leap, 250 away", true, 250.0f, 0.0f, true},
                {"leap, 150 away", true, 150.0f, 0.0f, false},
                {"no leap from 400", false, 400.0f, 150.0f, false}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        badger_scene S({"Idle", "RockBadgerAttack"}, vector3(0, 0, Row.Distance), 0.5);
        NPCObject* p = S.pBadger;
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(state_harness::StateName(p), "RockBadgerAttack");
        S.H.Step(); // "Target Spotted"
        ASSERT_EQ(state_harness::Phase(p), BADGERSTATE_TELL_OTHERS);
        badgertest_State(p)->ChooseLeap(Row.bLeap ? TRUE : FALSE);
        S.H.Run(0.6f); // the timer runs while the message waits
        state_harness::Finish(p);
        S.H.Step();
        if (Row.Arrive > 0.0f)
        {
            ASSERT_EQ(state_harness::Phase(p), BADGERSTATE_CLOSE);
            const AIGoal* g = p->GetStateController()->GetCurrentGoal();
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(harness_Goal(g), "goto run");
            EXPECT_EQ(static_cast<const GoalGotoTarget*>(g)->m_ArriveDistance, Row.Arrive);
            state_harness::Finish(p);
            S.H.Step();
        }
        const s32 Phase = state_harness::Phase(p);
        if (Row.bLeaps)
        {
            EXPECT_EQ(Phase, BADGERSTATE_LEAP);
            EXPECT_EQ(state_harness::Head(p), "action jumpattack");
        }
        else
        {
            EXPECT_TRUE(Phase == BADGERSTATE_CLAW || Phase == BADGERSTATE_BITE) << Phase;
            EXPECT_EQ(state_harness::Head(p), Phase == BADGERSTATE_CLAW ? "action claw" : "action bite");
        }
    }
}

// While the attack timer runs: a failed strafe roll blocks rolls for 1 s of
// waiting (a strafe chance of 0 never strafes); after a strafe the next one
// waits at least 2 s.
TEST(RockBadgerAttackState, StrafeRollsRestAfterAFailureAndAfterAStrafe)
{
    for (const s32 Percent : {0, 100})
    {
        SCOPED_TRACE(Percent);
        badger_scene S({"Idle", "RockBadgerAttack"}, vector3(0, 0, 400), 100.0);
        NPCObject* p = S.pBadger;
        ASSERT_NE(p, nullptr);
        p->GetStateController()->GetCombatSettings().StrafePercent = Percent;
        S.H.AutoFinish(6);
        S.H.ClearLog();
        S.H.Run(12.0f);
        std::vector<s32> Starts;
        s32 Last = -1;
        for (const harness_step& Step : S.H.Log(p))
        {
            if (Step.Phase == BADGERSTATE_STRAFE && Last != BADGERSTATE_STRAFE)
                Starts.push_back(Step.Frame);
            Last = Step.Phase;
        }
        if (Percent == 0)
        {
            EXPECT_TRUE(Starts.empty());
            EXPECT_GT(badgertest_State(p)->GetStrafeTimer(), 0.0f);
            EXPECT_LE(badgertest_State(p)->GetStrafeTimer(), 1.0f);
            continue;
        }
        ASSERT_GE(Starts.size(), 2u);
        for (size_t i = 1; i < Starts.size(); i++)
            EXPECT_GE(static_cast<f32>(Starts[i] - Starts[i - 1]) * HARNESS_DT, 2.0f);
    }
}

// The target lost: after more than the timeout (6 s) without sensing it the
// badger asks for its alert state, or its idle state when it has none.
TEST(RockBadgerAttackState, GivesUpAfterTheTimeout)
{
    const struct
    {
        const char* pName;
        std::vector<std::string> States;
        const char* pAfter;
    } Rows[] = {{"with alert", {"Idle", "Alert", "RockBadgerAttack"}, "Alert"},
                {"without alert", {"Idle", "RockBadgerAttack"}, "Idle"}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        badger_scene S(Row.States, vector3(0, 0, 400), 5.0);
        NPCObject* p = S.pBadger;
        ASSERT_NE(p, nullptr);
        S.H.AutoFinish(6);
        state_harness::Sense(p, vector3(0, 0, 400));
        state_harness::Target(p, 0);
        S.H.Run(5.8f);
        EXPECT_EQ(state_harness::StateName(p), "RockBadgerAttack");
        S.H.Run(0.5f);
        EXPECT_EQ(state_harness::StateName(p), Row.pAfter);
    }
}
