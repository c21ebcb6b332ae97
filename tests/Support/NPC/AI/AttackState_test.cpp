// The melee attack state on the state harness: the opening (Target Spotted,
// draw, chase), the strike rhythm (3 s, 1.5 s angry, a bad delay taken as 3),
// the jump back after a strike, the jump attack from the reach of its
// animation, the ring strafe, the turns of a group of five, the run home when
// the target leaves the nav network, a rooted striker, and losing the target.
#include "state_harness.h"

#include "Support/NPC/AI/AttackState.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "anim_writer.h"
#include "q_math.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Fighter = {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "DRAW_MELEE_WEAPON", "COMBAT_IDLE",
                                            "TAUNT", "TURN"};

AttackState* attacktest_State(NPCObject* p)
{
    return static_cast<AttackState*>(p->GetStateController()->FindStateByName("Attack"));
}

// Frames at which the NPC entered the strike phase.
std::vector<s32> attacktest_Strikes(state_harness& H, NPCObject* p)
{
    std::vector<s32> Out;
    s32 Last = -1;
    for (const harness_step& S : H.Log(p))
    {
        if (S.Phase == ATTACKSTATE_STRIKE && Last != ATTACKSTATE_STRIKE)
            Out.push_back(S.Frame);
        Last = S.Phase;
    }
    return Out;
}
} // namespace

// Far from the target: the warning to the others, the draw (its weapon was
// not drawn), the chase at a run to the idle radius.
TEST(AttackState, OpensWithTheWarningTheDrawAndTheChase)
{
    state_harness H;
    H.Creature("Goblin Guard", s_Fighter, {"Idle", "Attack"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 1200));
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    p->SetWeaponMode(0);
    H.AutoFinish(5);
    H.Step();
    H.ClearLog();
    state_harness::Target(p, Pl->GetGuid());
    H.Run(1.0f);
    EXPECT_EQ(H.StateName(p), "Attack");
    const std::vector<std::string> Goals = H.Goals(p);
    ASSERT_GE(Goals.size(), 3u);
    EXPECT_EQ(Goals[0], "message 1");
    EXPECT_EQ(Goals[1], "action DRAW_MELEE_WEAPON");
    EXPECT_EQ(Goals[2], "goto RUN");
    EXPECT_EQ(p->GetWeaponMode(), 1);
    // The chase stops at the idle radius.
    H.Run(0.1f);
    const s32 i = H.FirstFrameIn(p, ATTACKSTATE_CHASE);
    ASSERT_GE(i, 0);
}

// Within reach and alone: a strike every AttackDelay (3 s), twice as often
// while angry; a delay of 150 in the record is taken as 3.
TEST(AttackState, StrikesEveryDelayTwiceAsOftenWhenAngry)
{
    const struct
    {
        const char* pName;
        f64 Delay;
        bool bAngry;
        f32 Want;
    } Rows[] = {{"default", 3.0, false, 3.0f}, {"delay 150", 150.0, false, 3.0f}, {"angry", 3.0, true, 1.5f}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        state_harness H;
        H.Creature("Goblin Guard", s_Fighter, {"Idle", "Attack"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 150));
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0), {harness_F("AttackDelay", Row.Delay)});
        ASSERT_NE(p, nullptr);
        H.AutoFinish(8);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        H.Step();
        H.Step();
        ASSERT_EQ(H.StateName(p), "Attack");
        // The first strike comes at once (the state starts with its delay run), then one per delay.
        for (s32 i = 0; i < 8 * 30; i++)
        {
            if (Row.bAngry)
                p->GetStateController()->SetFlags(SC_FLAG_ANGRY);
            H.Step();
        }
        const std::vector<s32> Strikes = attacktest_Strikes(H, p);
        ASSERT_GE(Strikes.size(), 3u);
        // A strike due during a taunt waits for its end (8 steps here).
        for (size_t i = 1; i < Strikes.size(); i++)
        {
            const f32 Gap = static_cast<f32>(Strikes[i] - Strikes[i - 1]) * HARNESS_DT;
            EXPECT_GE(Gap, Row.Want - 1.5f * HARNESS_DT);
            EXPECT_LE(Gap, Row.Want + 9.0f * HARNESS_DT);
        }
        EXPECT_EQ(attacktest_State(p)->m_AttackDelay, 3.0f);
    }
}

// After a strike at a target that faces it, a creature with STRAFE_BACK_FAST
// jumps back; an angry one does not.
TEST(AttackState, JumpsBackAfterAStrikeUnlessAngry)
{
    for (const bool bAngry : {false, true})
    {
        SCOPED_TRACE(bAngry ? "angry" : "calm");
        state_harness H;
        std::vector<std::string> Anims = s_Fighter;
        Anims.push_back("STRAFE_BACK_FAST");
        H.Creature("Goblin Guard", Anims, {"Idle", "Attack"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, -150)); // facing +z: toward the NPC
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        p->SetYaw(Q_PI); // facing the player
        H.AutoFinish(8);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        for (s32 i = 0; i < 5 * 30; i++)
        {
            if (bAngry)
                p->GetStateController()->SetFlags(SC_FLAG_ANGRY);
            H.Step();
        }
        const std::vector<s32> Phases = H.Phases(p);
        const bool bStruck = std::find(Phases.begin(), Phases.end(), ATTACKSTATE_STRIKE) != Phases.end();
        const bool bRecovered = std::find(Phases.begin(), Phases.end(), ATTACKSTATE_RECOVER) != Phases.end();
        EXPECT_TRUE(bStruck);
        EXPECT_EQ(bRecovered, !bAngry);
    }
}

// The jump attack's reach comes from its animation: 250 of root travel plus
// the creature's width (80) makes 330, the shortest start 264. With
// DoJumpAttack 100 and the target beyond that, every approach jogs to 330
// and ends in JUMP_ATTACK.
TEST(AttackState, JumpAttacksFromTheReachOfItsAnimation)
{
    state_harness H;
    animw_group G;
    animkit_Humanoid(G, "Jumper");
    for (const char* pName : {"IDLE", "RUN", "JOG", "COMBAT_IDLE", "DRAW_MELEE_WEAPON", "TAUNT", "TURN"})
        animkit_AddAnim(G, pName, ANIMKIT_IDLE, 11, 30);
    animkit_AddAnim(G, "JUMP_ATTACK", ANIMKIT_WALK, 21, 30, 250.0f);
    std::vector<u8> Bytes;
    std::string Error;
    ASSERT_TRUE(animw_Write(G, Bytes, Error, nullptr)) << Error;
    H.Mind().Scene().Put("Characters/JumperAnims.charanim", std::string(Bytes.begin(), Bytes.end()));
    H.Creature("Goblin Guard", {"IDLE", "RUN", "JOG", "COMBAT_IDLE", "DRAW_MELEE_WEAPON", "TAUNT", "TURN", "JUMP_ATTACK"},
               {"Idle", "Attack"}, "Jumper");
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 450));
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0),
                         {harness_F("JumpAttackRadius", 999.0), harness_I("DoJumpAttack", 100), harness_F("AttackIdleRadius", 400.0)});
    ASSERT_NE(p, nullptr);
    AttackState* s = attacktest_State(p);
    EXPECT_NEAR(s->m_JumpAttackRadius, 330.0f, 0.5f) << "the level's value is replaced";
    EXPECT_NEAR(s->m_MinJumpAttackRadius, 264.0f, 0.5f);

    H.AutoFinish(6);
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    bool bJog = false;
    for (s32 i = 0; i < 60 && !bJog; i++)
    {
        H.Step();
        if (H.Phase(p) == ATTACKSTATE_CLOSE)
        {
            bJog = true;
            const GoalGotoTarget* g = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->m_AnimType, NPCANIM_JOG);
            EXPECT_NEAR(g->m_ArriveDistance, 330.0f, 0.5f);
            EXPECT_TRUE(s->IsJumpAttack());
        }
    }
    ASSERT_TRUE(bJog);
    H.Run(1.0f);
    const std::vector<std::string> Goals = H.Goals(p);
    EXPECT_NE(std::find(Goals.begin(), Goals.end(), "action JUMP_ATTACK"), Goals.end());
    EXPECT_EQ(std::find(Goals.begin(), Goals.end(), "action ATTACK"), Goals.end());
}

// Strafing round the target: the walk is re-aimed every step so the NPC keeps
// its distance and turns toward its place on the ring by at most 20 degrees.
TEST(AttackState, StrafesRoundTheRingTwentyDegreesAStep)
{
    state_harness H;
    std::vector<std::string> Anims = s_Fighter;
    for (const char* pType : {"STRAFE_LEFT", "STRAFE_RIGHT", "STRAFE_BACK"})
        Anims.push_back(pType);
    H.Creature("Goblin Guard", Anims, {"Idle", "Attack"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 0));
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, -480), {harness_I("StrafePercent", 3000)});
    ASSERT_NE(p, nullptr);
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    for (s32 i = 0; i < 120 && H.Phase(p) != ATTACKSTATE_STRAFE; i++)
    {
        state_harness::Finish(p);
        H.Step();
    }
    ASSERT_EQ(H.Phase(p), ATTACKSTATE_STRAFE);
    const GoalGotoTarget* g = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_AnimType, NPCANIM_STRAFE_LEFT);
    EXPECT_TRUE(g->m_GotoFlags & GOTO_FLAG_STRAFE);
    // The movement controller runs the walk; the NPC now stands a quarter turn
    // from its ring place (taken at -z, where it started).
    p->GetPhysController()->UpdateGoals();
    p->Move(vector3(480, 0, 0), FALSE);
    const f32 From = q_atan2(1.0f, 0.0f);
    H.Step();
    const vector3 o = g->m_Offset;
    EXPECT_NEAR(o.Length(), 480.0f, 0.5f) << "at its present distance";
    EXPECT_NEAR(q_MinAngleDiff(q_atan2(o.x, o.z), From), AISTATE_TURN_ANGLE, 0.001f);
}

// Five attackers round one target: only those the group lets attack stay in
// melee and strike; the others take their ranged state.
TEST(AttackState, OfFiveAttackersOnlyThoseWithATurnStrike)
{
    state_harness H;
    std::vector<std::string> Anims = s_Fighter;
    Anims.push_back("RANGED_ATTACK");
    Anims.push_back("RANGED_IDLE");
    H.Creature("Goblin Guard", Anims, {"Idle", "Attack", "RangedAttack"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 0));
    std::vector<NPCObject*> Npcs;
    for (s32 i = 0; i < 5; i++)
    {
        const f32 a = static_cast<f32>(i) * 1.2566371f;
        const f32 r = 140.0f + 30.0f * static_cast<f32>(i);
        Npcs.push_back(H.Npc("Goblin Guard", vector3(r * q_sin(a), 0, r * q_cos(a)), {harness_F("AttackRadius", 300.0)}));
        ASSERT_NE(Npcs.back(), nullptr);
    }
    H.AutoFinish(6);
    H.Step();
    for (NPCObject* p : Npcs)
    {
        state_harness::Target(p, Pl->GetGuid());
        state_harness::Enter(p, STATE_ATTACK);
    }
    H.Run(8.0f);
    GroupCombatManager* pGroup = GroupCombatManager::Find(Pl->GetGuid());
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->GetMemberCount(), 5);
    s32 Melee = 0;
    for (NPCObject* p : Npcs)
    {
        const bool bMay = pGroup->MayAttack(p->GetGuid()) != FALSE;
        const std::string State = H.StateName(p);
        EXPECT_EQ(State, bMay ? "Attack" : "RangedAttack");
        Melee += State == "Attack" ? 1 : 0;
    }
    EXPECT_EQ(Melee, 3);
    // Over the next seconds only the three with a turn strike.
    H.ClearLog();
    H.Run(6.0f);
    for (NPCObject* p : Npcs)
        EXPECT_EQ(!attacktest_Strikes(H, p).empty(), pGroup->MayAttack(p->GetGuid()) != FALSE);
}

// The target stands off the nav network: the NPC runs home (to the initial
// position, a world point with no target object), faces the target and waits
// in combat idle until the target is on the network again.
TEST(AttackState, RunsHomeWhileTheTargetIsOffTheNetwork)
{
    state_harness H;
    H.Creature("Goblin Guard", s_Fighter, {"Idle", "Attack"});
    H.NavPoint(vector3(0, 0, 0), 400.0f);
    H.NavPoint(vector3(0, 0, 500), 200.0f);
    H.Link();
    mind_player* Pl = H.Player(vector3(0, 0, 300));
    const vector3 Home(50, 0, -60);
    NPCObject* p = H.Npc("Goblin Guard", Home);
    ASSERT_NE(p, nullptr);
    H.AutoFinish(6);
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    H.Run(1.0f);
    p->Move(vector3(0, 0, 100), FALSE);
    Pl->Move(vector3(2500, 0, 2500), FALSE); // off every nav point's sphere
    bool bHome = false;
    for (s32 i = 0; i < 6 * 30; i++)
    {
        H.Step();
        if (H.Phase(p) == ATTACKSTATE_RUN_HOME && !bHome)
        {
            bHome = true;
            const AIGoal* g = p->GetStateController()->GetCurrentGoal();
            ASSERT_NE(g, nullptr);
            ASSERT_EQ(g->GetType(), AIGOAL_GOTO_TARGET);
            const GoalGotoTarget* Go = static_cast<const GoalGotoTarget*>(g);
            EXPECT_EQ(Go->m_TargetGuid, 0u);
            EXPECT_EQ(Go->m_AnimType, NPCANIM_RUN);
            EXPECT_NEAR((Go->m_Offset - Home).Length(), 0.0f, 0.01f);
        }
    }
    ASSERT_TRUE(bHome);
    EXPECT_EQ(H.Phase(p), ATTACKSTATE_HOME_WAIT);
    const std::vector<std::string> Goals = H.Goals(p);
    EXPECT_EQ(Goals.back(), "action COMBAT_IDLE");
    // Back on the network: the fight goes on.
    Pl->Move(vector3(0, 0, 300), FALSE);
    H.Run(1.5f);
    EXPECT_NE(H.Phase(p), ATTACKSTATE_HOME_WAIT);
    EXPECT_NE(H.Phase(p), ATTACKSTATE_RUN_HOME);
}

// A creature rooted to the spot strikes only within AttackRadius; beyond it
// it faces, taunts and waits.
TEST(AttackState, ARootedCreatureStrikesOnlyWithinReach)
{
    for (const f32 Dist : {150.0f, 400.0f})
    {
        SCOPED_TRACE(Dist);
        state_harness H;
        H.Creature("Goblin Guard", {"IDLE", "ATTACK", "COMBAT_IDLE", "TAUNT", "TURN", "DRAW_MELEE_WEAPON"}, {"Idle", "Attack"});
        mind_player* Pl = H.Player(vector3(0, 0, Dist));
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        H.AutoFinish(6);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        H.Run(6.0f);
        EXPECT_EQ(H.StateName(p), "Attack");
        EXPECT_EQ(attacktest_Strikes(H, p).empty(), Dist > 200.0f);
        for (s32 Phase : H.Phases(p))
            EXPECT_TRUE(Phase != ATTACKSTATE_CHASE && Phase != ATTACKSTATE_CLOSE && Phase != ATTACKSTATE_BACK_UP);
    }
}

// Losing the target: 2 s without sensing it gives the alert state; a target
// that is gone (dead or destroyed) gives it at once, and so does the idle
// state for a creature without an alert state.
TEST(AttackState, LosingTheTargetGivesAlertOrIdle)
{
    const struct
    {
        const char* pName;
        bool bAlert, bDestroy;
        f32 Before, After;
    } Rows[] = {{"unsensed", true, false, 1.8f, 0.4f}, {"destroyed", true, true, 0.0f, 0.1f},
                {"no alert state", false, false, 1.8f, 0.4f}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        state_harness H;
        std::vector<std::string> States = {"Idle", "Attack"};
        if (Row.bAlert)
            States.push_back("Alert");
        H.Creature("Goblin Guard", s_Fighter, States);
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 150));
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        H.AutoFinish(6);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        H.Run(2.0f);
        ASSERT_EQ(H.StateName(p), "Attack");
        state_harness::Target(p, 0); // the senses no longer hold it
        if (Row.bDestroy)
            g_ObjMgr.DestroyObject(Pl->GetGuid());
        H.Run(Row.Before);
        EXPECT_EQ(H.StateName(p), "Attack");
        H.Run(Row.After);
        EXPECT_EQ(H.StateName(p), Row.bAlert ? "Alert" : "Idle");
    }
}

// The tunings: five properties after the base's entries, the two jump radii
// as settings only; a creature that cannot attack loses the state.
TEST(AttackState, PropertiesSettingsAndUse)
{
    state_harness H;
    H.Creature("Goblin Guard", s_Fighter, {"Idle", "Attack", "WolfAttack"});
    H.Creature("Goblin Slave", {"IDLE", "WALK"}, {"Idle", "Attack"});
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0),
                         {harness_F("AttackRadius", 120.0), harness_I("DoJumpAttack", 55),
                          harness_F("MinJumpAttackRadius", 77.0)});
    NPCObject* q = H.Npc("Goblin Slave", vector3(300, 0, 0));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetStateController()->FindStateByName("Attack"), nullptr) << "no ATTACK or JUMP_ATTACK";
    AttackState* s = attacktest_State(p);
    EXPECT_EQ(s->m_AttackRadius, 120.0f);
    EXPECT_EQ(s->m_DoJumpAttack, 55);
    EXPECT_EQ(s->m_MinJumpAttackRadius, 77.0f) << "no JUMP_ATTACK animation: Setup leaves it";
    prop_enum List;
    s->EnumerateProperties(List);
    ASSERT_EQ(List.GetCount(), 7);
    const char* Want[5] = {"Attack\\Attack Delay", "Attack\\Attack Radius", "Attack\\Attack Idle Radius",
                           "Attack\\Attack Height", "Attack\\Jump Attack Percent"};
    for (s32 i = 0; i < 5; i++)
        EXPECT_STREQ(List[i + 2].Name, Want[i]);
    EXPECT_EQ(List[6].Kind, PROP_TYPE_INT);
    EXPECT_EQ(List[6].IntMin, 0);
    EXPECT_EQ(List[6].IntMax, -1);
    EXPECT_EQ(List[2].FloatMin, PROP_FLOAT_MIN_NORMAL);
    prop_query I, Out;
    I.SetInt(80);
    EXPECT_TRUE(s->SetProperty("Attack\\Jump Attack Percent", I));
    EXPECT_FALSE(s->SetProperty("Attack\\Attack Height", I));
    ASSERT_TRUE(s->GetProperty(&Out, "Attack\\Jump Attack Percent"));
    EXPECT_EQ(Out.Data.Int, 80);
    EXPECT_FALSE(s->GetProperty(&Out, "Attack\\Jump Attack Radius")) << "a setting, no property";
    AIState* Wolf = p->GetStateController()->FindStateByName("WolfAttack");
    ASSERT_NE(Wolf, nullptr);
    EXPECT_EQ(Wolf->GetStateType(), STATE_ATTACK);
}

// Finite but absurd floats in the record are held to +-1e7 where they are read,
// each with a line naming the NPC, the key and the value; the chase then asks
// its reachability with the held radius (a plain conversion of 7.7e31 to an
// integer would be undefined).
TEST(AttackState, AbsurdFloatsFromTheRecordAreHeld)
{
    debug_capture Capture;
    state_harness H;
    H.Creature("Goblin Guard", s_Fighter, {"Idle", "Attack"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 1200));
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0),
                         {harness_F("AttackRadius", 7.7e31), harness_F("AttackIdleRadius", -3.0e38),
                          harness_F("AttackDelay", 2.0)});
    ASSERT_NE(p, nullptr);
    AttackState* s = attacktest_State(p);
    EXPECT_EQ(s->m_AttackRadius, AISTATE_MAX_FLOAT);
    EXPECT_EQ(s->m_AttackIdleRadius, -AISTATE_MAX_FLOAT);
    EXPECT_EQ(s->m_AttackDelay, 2.0f) << "a sound value is kept";
    const std::string Log = Capture.Get();
    EXPECT_NE(Log.find(std::string(": ") + p->GetLoadName() +
                       ": AttackRadius 7.7e+31 is outside -1e+07..1e+07, held to 1e+07"),
              std::string::npos)
        << Log;
    EXPECT_EQ(Log.find("NONAME"), std::string::npos) << Log;
    EXPECT_NE(Log.find("AttackIdleRadius -3e+38 is outside -1e+07..1e+07, held to -1e+07"), std::string::npos)
        << Log;
    EXPECT_EQ(Log.find("AttackDelay"), std::string::npos) << Log;
    // The fight runs with the held radius (its reachability asked every half second).
    H.AutoFinish(5);
    H.Step();
    state_harness::Target(p, Pl->GetGuid());
    H.Run(2.0f);
    EXPECT_EQ(H.StateName(p), "Attack");
    // An editor value past the range reaches the same conversion bounded.
    prop_query F;
    F.SetFloat(3.0e38f);
    EXPECT_TRUE(s->SetProperty("Attack\\Attack Radius", F));
    H.Run(1.0f);
}
