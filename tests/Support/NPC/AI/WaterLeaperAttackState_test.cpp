// The water leaper's attack on the state harness: a target that faces it is
// attacked every 5 s with a jump back, a turned back at once without one; the
// long leap in from beyond the approach plus 400; no defence ever; a pack
// attacks one target together.
#include "state_harness.h"

#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/WaterLeaperAttackState.h"
#include "q_math.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_LeaperTypes = {"IDLE", "WALK", "RUN", "ATTACK", "BLOCK"};
const std::vector<std::string> s_LeaperNamed = {"combat_idle:COMBAT_IDLE", "run_med:JUMP", "run_close:RUN", "leapattack:JUMP_ATTACK", "back_med:EVADE_BACK", "back_close:STRAFE_BACK"};

WaterLeaperAttackState* leapertest_State(NPCObject* p)
{
    return static_cast<WaterLeaperAttackState*>(p->GetStateController()->FindStateByName("WaterLeaperAttack"));
}

// Leapers at the places given, attacking the player; they stay on the nav network (the look-ahead holds).
struct leaper_scene
{
    state_harness H;
    mind_player* pPlayer = nullptr;
    std::vector<NPCObject*> Leapers;

    leaper_scene(const vector3& Player, f32 PlayerYaw, const std::vector<vector3>& At)
    {
        H.Creature("WaterLeaper", harness_Join(s_LeaperTypes, s_LeaperNamed), {"Idle", "WaterLeaperAttack"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        pPlayer = H.Player(Player);
        pPlayer->m_FacingYaw = PlayerYaw;
        for (const vector3& A : At)
            Leapers.push_back(H.Npc("WaterLeaper", A));
        H.Step();
        for (NPCObject* p : Leapers)
        {
            state_harness::Target(p, pPlayer->GetGuid());
            state_harness::Enter(p, STATE_ATTACK);
        }
    }
    void Run(f32 Seconds)
    {
        for (f32 t = 0.0f; t < Seconds - 0.0001f; t += HARNESS_DT)
        {
            for (NPCObject* p : Leapers)
                p->GetPhysController()->m_Flags |= PHYS_FLAG_LOOK_AHEAD;
            H.Step();
        }
    }
};

// The frames at which an attack began (a strike right after a strike is a new goal at the head).
std::vector<s32> leapertest_Attacks(state_harness& H, NPCObject* p)
{
    std::vector<s32> Out;
    for (const harness_step& S : H.Log(p))
        for (const std::string& G : S.Queued)
            if (G == "action ATTACK" || G == "action leapattack")
                Out.push_back(S.Frame);
    return Out;
}
} // namespace

// The player 150 ahead: facing the leaper he is attacked every 5 s, each
// attack followed by a jump back; with his back to it he is attacked at once
// and the leaper does not jump back.
TEST(WaterLeaperAttackState, AttacksAFacingTargetEveryDelayAndATurnedBackAtOnce)
{
    for (const bool bFacing : {true, false})
    {
        SCOPED_TRACE(bFacing ? "facing" : "back turned");
        leaper_scene S(vector3(0, 0, 150), bFacing ? Q_PI : 0.0f, {vector3(0, 0, 0)});
        NPCObject* p = S.Leapers[0];
        ASSERT_NE(p, nullptr);
        S.H.AutoFinish(6);
        S.H.ClearLog();
        S.Run(11.0f);
        const std::vector<s32> Attacks = leapertest_Attacks(S.H, p);
        if (bFacing)
        {
            ASSERT_EQ(Attacks.size(), 2u);
            EXPECT_NEAR(static_cast<f32>(Attacks[0] - S.H.Log(p).front().Frame) * HARNESS_DT, 5.0f, 0.3f);
            EXPECT_NEAR(static_cast<f32>(Attacks[1] - Attacks[0]) * HARNESS_DT, 5.0f + 6 * HARNESS_DT, 0.3f);
            EXPECT_GE(S.H.FirstFrameIn(p, LEAPERSTATE_JUMP_BACK), Attacks[0]);
        }
        else
        {
            ASSERT_GE(Attacks.size(), 3u);
            EXPECT_LE(static_cast<f32>(Attacks[0] - S.H.Log(p).front().Frame) * HARNESS_DT, 0.5f);
            EXPECT_EQ(S.H.FirstFrameIn(p, LEAPERSTATE_JUMP_BACK), -1);
        }
    }
}

// Eager, farther than 400 beyond its approach distance (150, or 300 with the
// leap chosen) it leaps forward ("run_med"); nearer it runs in ("run_close").
TEST(WaterLeaperAttackState, LeapsInFromBeyondTheApproachPlus400)
{
    const struct
    {
        const char* pName;
        bool bLeap;
        f32 Distance;
        s32 Phase;
        const char* pGoal;
    } Rows[] = {{"551 without the leap", false, 551.0f, LEAPERSTATE_JUMP_FORWARD, "action run_med"},
                {"549 without the leap", false, 549.0f, LEAPERSTATE_CLOSE, "goto run_close"},
                {"701 with the leap", true, 701.0f, LEAPERSTATE_JUMP_FORWARD, "action run_med"},
                {"650 with the leap", true, 650.0f, LEAPERSTATE_CLOSE, "goto run_close"}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        // His back turned: the leaper is eager at once.
        leaper_scene S(vector3(0, 0, Row.Distance), 0.0f, {vector3(0, 0, 0)});
        NPCObject* p = S.Leapers[0];
        ASSERT_NE(p, nullptr);
        S.Run(HARNESS_DT);
        ASSERT_EQ(state_harness::Phase(p), LEAPERSTATE_TELL_OTHERS);
        leapertest_State(p)->ChooseLeap(Row.bLeap ? TRUE : FALSE);
        state_harness::Finish(p);
        S.Run(HARNESS_DT);
        EXPECT_EQ(state_harness::Phase(p), Row.Phase);
        EXPECT_EQ(state_harness::Head(p), Row.pGoal);
    }
}

// Asked to block, it never does; four leapers round one player all attack
// him within the first seconds (the group's turns do not hold them back).
TEST(WaterLeaperAttackState, NeverDefendsAndAttacksAsAPack)
{
    std::vector<vector3> At;
    for (s32 i = 0; i < 4; i++)
    {
        const f32 a = static_cast<f32>(i) * Q_HALF_PI;
        At.push_back(vector3(150.0f * q_sin(a), 0, 150.0f * q_cos(a)));
    }
    leaper_scene S(vector3(0, 0, 0), 0.0f, At);
    S.H.AutoFinish(6);
    S.H.ClearLog();
    for (s32 i = 0; i < 7 * 30; i++)
    {
        for (NPCObject* p : S.Leapers)
            state_harness::Current(p)->RequestDefence(AIDEFENCE_BLOCK);
        S.Run(HARNESS_DT);
    }
    for (NPCObject* p : S.Leapers)
    {
        EXPECT_FALSE(leapertest_Attacks(S.H, p).empty());
        EXPECT_EQ(S.H.FirstFrameIn(p, AIPHASE_DEFENDING), -1);
    }
}
