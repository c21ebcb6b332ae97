// The ranged attack state on the state harness: the opening and the chase to
// 0.9 of the range, the shot rhythm, turning to face before a shot, the
// hand-over to melee within the switch range, losing the target, and the
// state's use, properties and settings.
#include "state_harness.h"

#include "Support/NPC/AI/RangedAttackState.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_math.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Archer = {"IDLE", "WALK", "RUN", "RANGED_ATTACK", "RANGED_IDLE", "DRAW_RANGED_WEAPON",
                                           "TURN"};

RangedAttackState* rangedtest_State(NPCObject* p)
{
    return static_cast<RangedAttackState*>(p->GetStateController()->FindStateByName("RangedAttack"));
}

// Frames at which the NPC entered the shot phase.
std::vector<s32> rangedtest_Shots(state_harness& H, NPCObject* p)
{
    std::vector<s32> Out;
    s32 Last = -1;
    for (const harness_step& S : H.Log(p))
    {
        if (S.Phase == RANGEDSTATE_SHOOT && Last != RANGEDSTATE_SHOOT)
            Out.push_back(S.Frame);
        Last = S.Phase;
    }
    return Out;
}
} // namespace

// A target beyond the range: the warning, the draw, then the chase; in range,
// a shot every 4 s, give or take half a second.
TEST(RangedAttackState, ChasesToNineTenthsOfTheRangeAndShootsEveryDelay)
{
    state_harness H;
    H.Creature("WightArcher", s_Archer, {"Idle", "RangedAttack"});
    H.NavPoint(vector3(0, 0, 0), 5000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 2500));
    NPCObject* p = H.Npc("WightArcher", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.AutoFinish(6);
    H.Step();
    H.ClearLog();
    state_harness::Target(p, Pl->GetGuid());
    H.Run(1.0f);
    EXPECT_EQ(H.StateName(p), "RangedAttack");
    const std::vector<std::string> Goals = H.Goals(p);
    ASSERT_GE(Goals.size(), 4u);
    EXPECT_EQ(Goals[0], "message 1");
    EXPECT_EQ(Goals[1], "action DRAW_RANGED_WEAPON");
    EXPECT_EQ(Goals[2], "action RANGED_IDLE");
    EXPECT_EQ(Goals[3], "goto RUN");
    EXPECT_EQ(p->GetWeaponMode(), 2);
    EXPECT_GE(H.FirstFrameIn(p, RANGEDSTATE_CHASE), 0);

    // In range: the shots.
    Pl->Move(vector3(0, 0, 1200), FALSE);
    H.ClearLog();
    H.Run(20.0f);
    const std::vector<s32> Shots = rangedtest_Shots(H, p);
    ASSERT_GE(Shots.size(), 4u);
    for (size_t i = 1; i < Shots.size(); i++)
    {
        // From the end of one shot (6 steps) to the next: 4 s plus or minus 0.5.
        const f32 Gap = static_cast<f32>(Shots[i] - Shots[i - 1] - 6) * HARNESS_DT;
        EXPECT_GE(Gap, 3.5f - 2.0f * HARNESS_DT);
        EXPECT_LE(Gap, 4.5f + 8.0f * HARNESS_DT);
    }
}

// The chase goal itself: a run to the target that arrives at 0.9 of the range.
TEST(RangedAttackState, TheChaseArrivesAtNineTenthsOfTheRange)
{
    state_harness H;
    H.Creature("WightArcher", s_Archer, {"Idle", "RangedAttack"});
    H.NavPoint(vector3(0, 0, 0), 5000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 1500));
    NPCObject* p = H.Npc("WightArcher", vector3(0, 0, 0), {harness_F("RangedAttackRange", 1000.0)});
    ASSERT_NE(p, nullptr);
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    for (s32 i = 0; i < 60 && H.Phase(p) != RANGEDSTATE_CHASE; i++)
    {
        state_harness::Finish(p);
        H.Step();
    }
    ASSERT_EQ(H.Phase(p), RANGEDSTATE_CHASE);
    const GoalGotoTarget* g = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_TargetGuid, Pl->GetGuid());
    EXPECT_EQ(g->m_AnimType, NPCANIM_RUN);
    EXPECT_FLOAT_EQ(g->m_ArriveDistance, 900.0f);
}

// A target that moves behind it while it idles: it faces the target before
// the next shot; after a shot it faces again only when more than 10 degrees off.
TEST(RangedAttackState, FacesBeforeShootingAndAfterAShotOnlyPastTenDegrees)
{
    const struct
    {
        f32 Degrees;
        bool bFaceAfterShot;
    } Rows[] = {{8.0f, false}, {15.0f, true}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Degrees);
        state_harness H;
        H.Creature("WightArcher", s_Archer, {"Idle", "RangedAttack"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        const f32 a = Row.Degrees * Q_PI / 180.0f;
        mind_player* Pl = H.Player(vector3(1000.0f * q_sin(a), 0, 1000.0f * q_cos(a)));
        NPCObject* p = H.Npc("WightArcher", vector3(0, 0, 0), {harness_F("RangedAttackDelay", 1.0)});
        ASSERT_NE(p, nullptr);
        p->SetWeaponMode(2);
        H.AutoFinish(6);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        H.Run(4.0f);
        // Within 20 degrees it never turns before a shot; the turn after a shot depends on 10.
        std::vector<s32> Phases = H.Phases(p);
        const auto Shot = std::find(Phases.begin(), Phases.end(), RANGEDSTATE_SHOOT);
        ASSERT_NE(Shot, Phases.end());
        ASSERT_NE(Shot + 1, Phases.end());
        EXPECT_EQ(*(Shot + 1), Row.bFaceAfterShot ? RANGEDSTATE_FACE : RANGEDSTATE_IDLE);
        EXPECT_EQ(std::find(Phases.begin(), Shot, RANGEDSTATE_FACE), Shot);

        // Behind it now: a turn before anything else.
        Pl->Move(vector3(0, 0, -1000), FALSE);
        H.ClearLog();
        H.Run(0.3f);
        Phases = H.Phases(p);
        EXPECT_NE(std::find(Phases.begin(), Phases.end(), RANGEDSTATE_FACE), Phases.end());
    }
}

// Within the switch range, with a melee state, a reachable target and a turn
// in its group, the NPC takes its melee state; beyond it, it stays.
TEST(RangedAttackState, HandsOverToMeleeWithinTheSwitchRange)
{
    for (const f32 Dist : {400.0f, 700.0f})
    {
        SCOPED_TRACE(Dist);
        state_harness H;
        std::vector<std::string> Anims = s_Archer;
        Anims.push_back("ATTACK");
        H.Creature("WightArcher", Anims, {"Idle", "RangedAttack", "Attack"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, Dist));
        NPCObject* p = H.Npc("WightArcher", vector3(0, 0, 0), {harness_F("AttackIdleRadius", 300.0)});
        ASSERT_NE(p, nullptr);
        H.AutoFinish(6);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        state_harness::Enter(p, STATE_RANGEDATTACK);
        H.Run(1.5f);
        EXPECT_EQ(H.StateName(p), Dist <= 500.0f ? "Attack" : "RangedAttack");
    }
}

// The target gone from the senses: after the timeout (5 s) alert, or idle without an alert state.
TEST(RangedAttackState, LosingTheTargetAfterTheTimeout)
{
    state_harness H;
    H.Creature("WightArcher", s_Archer, {"Idle", "RangedAttack", "Alert"});
    H.NavPoint(vector3(0, 0, 0), 5000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 900));
    NPCObject* p = H.Npc("WightArcher", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.AutoFinish(6);
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    H.Run(1.0f);
    ASSERT_EQ(H.StateName(p), "RangedAttack");
    state_harness::Target(p, 0);
    H.Run(4.8f);
    EXPECT_EQ(H.StateName(p), "RangedAttack");
    H.Run(0.4f);
    EXPECT_EQ(H.StateName(p), "Alert");
}

// A range of 0, or no RANGED_ATTACK animation, removes the state; the
// properties carry the accuracy's name as written, '%' and all.
TEST(RangedAttackState, UseAndProperties)
{
    state_harness H;
    H.Creature("WightArcher", s_Archer, {"Idle", "RangedAttack"});
    H.Creature("WightWarrior", {"IDLE", "WALK", "RANGED_IDLE"}, {"Idle", "RangedAttack"});
    NPCObject* NoRange = H.Npc("WightArcher", vector3(0, 0, 0), {harness_F("RangedAttackRange", 0.0)});
    NPCObject* NoAnim = H.Npc("WightWarrior", vector3(100, 0, 0));
    NPCObject* p = H.Npc("WightArcher", vector3(200, 0, 0),
                         {harness_G("RangedAttackNavPoint", 0x5000000007ull), harness_F("MeleeRadius", 350.0),
                          harness_F("RangedAttackTimeoutDuration", 7.0)});
    ASSERT_NE(NoRange, nullptr);
    ASSERT_NE(NoAnim, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(NoRange->GetStateController()->FindStateByName("RangedAttack"), nullptr);
    EXPECT_EQ(NoAnim->GetStateController()->FindStateByName("RangedAttack"), nullptr);
    RangedAttackState* s = rangedtest_State(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_RangedAttackNavPoint, 0x5000000007ull);
    EXPECT_EQ(s->m_MeleeRadius, 350.0f);
    EXPECT_EQ(s->m_RangedAttackTimeoutDuration, 7.0f);
    prop_enum List;
    s->EnumerateProperties(List);
    ASSERT_EQ(List.GetCount(), 8);
    EXPECT_STREQ(List[2].Name, "RangedAttack\\RangedAttack NavPoint");
    EXPECT_EQ(List[2].Kind, PROP_TYPE_OBJECT_REF);
    EXPECT_EQ(List[2].Value, 35u) << "nav points only";
    EXPECT_STREQ(List[6].Name, "RangedAttack\\Ranged Attack Accuracy(1-100%)");
    EXPECT_EQ(List[6].Kind, PROP_TYPE_INT);
    prop_query I, Out;
    I.SetInt(55);
    EXPECT_TRUE(s->SetProperty("RangedAttack\\Ranged Attack Accuracy(1-100%)", I));
    ASSERT_TRUE(s->GetProperty(&Out, "RangedAttack\\Ranged Attack Accuracy(1-100%)"));
    EXPECT_EQ(Out.Data.Int, 55);
    EXPECT_FALSE(s->SetProperty("RangedAttack\\RangedAttack NavPoint", I)) << "an integer for an object";
}
