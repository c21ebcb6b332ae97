// The bat's attack on the state harness: the first swoop only after the
// delay and only with a turn in the group, the two recoveries, the return to
// the keep-away point when too high or low, and the flight back onto the nav
// network (never toward the world's origin when there is no nav point).
#include "state_harness.h"

#include "Support/NPC/AI/BatAttackState.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "q_math.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_BatTypes = {"IDLE", "FLY", "ATTACK"};
const std::vector<std::string> s_BatNamed = {"Fly:FLY", "combat_idle:COMBAT_IDLE", "attack:ATTACK", "attack_recover:ATTACK_HIT_RECOVER", "miss_recover:ATTACK_MISS_RECOVER"};

struct bat_scene
{
    state_harness H;
    mind_player* pPlayer = nullptr;

    explicit bat_scene(bool bNavPoint = true)
    {
        H.Creature("Bat", harness_Join(s_BatTypes, s_BatNamed), {"BatIdle", "BatAttack"});
        if (bNavPoint)
            H.NavPoint(vector3(0, 0, 0), 3000.0f);
        pPlayer = H.Player(vector3(0, 0, 0));
    }
    // A bat at a place, already attacking the player.
    NPCObject* Bat(const vector3& At)
    {
        NPCObject* p = H.Npc("Bat", At);
        if (!p)
            return nullptr;
        H.Step();
        state_harness::Target(p, pPlayer->GetGuid());
        state_harness::Enter(p, STATE_ATTACK);
        return p;
    }
};

// The hit mark the controller keeps from a type-7 message: the swoop connected.
void battest_Hit(NPCObject* p, guid Victim)
{
    obj_message M;
    M.type = MSG_HIT_TARGET;
    M.guid = Victim;
    p->GetStateController()->OnMessage(&M);
}
} // namespace

// Alone at the striking distance: the first swoop comes no sooner than the
// delay (5 s) after the state was entered, aimed 100 ahead and 50 up.
TEST(BatAttackState, FirstSwoopComesAfterTheDelay)
{
    bat_scene S;
    NPCObject* p = S.Bat(vector3(0, 0, -400));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(state_harness::StateName(p), "BatAttack");
    S.H.AutoFinish(4);
    S.H.ClearLog();
    S.H.Run(6.0f);
    const s32 First = S.H.FirstFrameIn(p, BATSTATE_STRIKE);
    ASSERT_GT(First, 0);
    EXPECT_GE(static_cast<f32>(First) * HARNESS_DT, 5.0f);
    EXPECT_LE(static_cast<f32>(First) * HARNESS_DT, 5.5f);
    const std::vector<std::string> Goals = S.H.Goals(p);
    ASSERT_FALSE(Goals.empty());
    EXPECT_EQ(Goals[0], "message 1");
    EXPECT_NE(std::find(Goals.begin(), Goals.end(), "action attack"), Goals.end());
}

// Five bats round one player: only those the group gives a turn ever swoop;
// the others' timers stay at 0.
TEST(BatAttackState, OnlyBatsWithATurnSwoop)
{
    bat_scene S;
    std::vector<NPCObject*> Bats;
    for (s32 i = 0; i < 5; i++)
    {
        const f32 a = static_cast<f32>(i) * 1.2566371f;
        Bats.push_back(S.Bat(vector3(400.0f * q_sin(a), 0, 400.0f * q_cos(a))));
        ASSERT_NE(Bats.back(), nullptr);
    }
    S.H.AutoFinish(4);
    S.H.Run(3.0f);
    S.H.ClearLog();
    S.H.Run(12.0f);
    GroupCombatManager* pGroup = GroupCombatManager::Find(S.pPlayer->GetGuid());
    ASSERT_NE(pGroup, nullptr);
    s32 WithTurn = 0;
    for (NPCObject* p : Bats)
    {
        const bool bMay = pGroup->MayAttack(p->GetGuid()) != FALSE;
        WithTurn += bMay ? 1 : 0;
        EXPECT_EQ(S.H.FirstFrameIn(p, BATSTATE_STRIKE) >= 0, bMay);
        if (!bMay)
        {
            EXPECT_EQ(static_cast<BatAttackState*>(state_harness::Current(p))->GetAttackTimer(), 0.0f);
        }
    }
    EXPECT_EQ(WithTurn, 3);
}

// A swoop that hits (the type-7 mark arrived) plays "attack_recover"; one
// that misses "miss_recover", and after it the bat waits before swooping again.
TEST(BatAttackState, RecoversOneWayAfterAHitAnotherAfterAMiss)
{
    for (const bool bHit : {true, false})
    {
        SCOPED_TRACE(bHit ? "hit" : "miss");
        bat_scene S;
        NPCObject* p = S.Bat(vector3(0, 0, -400));
        ASSERT_NE(p, nullptr);
        S.H.AutoFinish(4);
        for (s32 i = 0; i < 7 * 30 && state_harness::Phase(p) != BATSTATE_STRIKE; i++)
            S.H.Step();
        ASSERT_EQ(state_harness::Phase(p), BATSTATE_STRIKE);
        if (bHit)
            battest_Hit(p, S.pPlayer->GetGuid());
        S.H.ClearLog();
        S.H.Run(1.0f);
        const std::vector<s32> Phases = S.H.Phases(p);
        ASSERT_GE(Phases.size(), 3u);
        EXPECT_EQ(Phases[1], bHit ? BATSTATE_HIT_RECOVER : BATSTATE_MISS_RECOVER);
        EXPECT_EQ(S.H.Goals(p)[0], bHit ? "action attack_recover" : "action miss_recover");
        EXPECT_NE(Phases[2], BATSTATE_STRIKE);
    }
}

// Waiting with the player more than 175 above or below it, the bat flies back
// to the keep-away point: 400 short of the player on its own side, 80 above him.
TEST(BatAttackState, FliesBackToTheKeepAwayPointWhenTooHighOrLow)
{
    const struct
    {
        const char* pName;
        f32 Height;
        bool bMoves;
    } Rows[] = {{"175 below", 175.0f, false}, {"176 below", 176.0f, true}, {"200 above", -200.0f, true}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        bat_scene S;
        NPCObject* p = S.Bat(vector3(0, Row.Height, -400));
        ASSERT_NE(p, nullptr);
        S.H.AutoFinish(4);
        S.H.ClearLog();
        S.H.Run(2.0f);
        const s32 i = S.H.FirstFrameIn(p, BATSTATE_CHASE);
        EXPECT_EQ(i >= 0, Row.bMoves);
        if (!Row.bMoves)
            continue;
        for (s32 k = 0; k < 60 && state_harness::Phase(p) != BATSTATE_CHASE; k++)
            S.H.Step();
        ASSERT_EQ(state_harness::Phase(p), BATSTATE_CHASE);
        const AIGoal* g = p->GetStateController()->GetCurrentGoal();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(harness_Goal(g), "goto Fly");
        const GoalGotoTarget* t = static_cast<const GoalGotoTarget*>(g);
        EXPECT_EQ(t->m_TargetGuid, S.pPlayer->GetGuid());
        // The unit offset runs from the bat to the player over all three components.
        const f32 Len = q_sqrt(Row.Height * Row.Height + 400.0f * 400.0f);
        EXPECT_NEAR(t->m_Offset.x, 0.0f, 0.01f);
        EXPECT_NEAR(t->m_Offset.y, 80.0f, 0.01f);
        EXPECT_NEAR(t->m_Offset.z, -400.0f * 400.0f / Len, 0.1f);
    }
}

// Off the nav network: to the nearest nav point, 80 above it. With no nav
// point anywhere the bat hovers where it is and never heads for the origin.
TEST(BatAttackState, ReturnsAboveTheNearestNavPointOrHovers)
{
    for (const bool bNav : {true, false})
    {
        SCOPED_TRACE(bNav ? "nav point" : "none");
        bat_scene S(false);
        nav_point* pNav = bNav ? S.H.NavPoint(vector3(2000, 0, 0), 100.0f) : nullptr;
        NPCObject* p = S.Bat(vector3(0, 0, -400));
        ASSERT_NE(p, nullptr);
        S.H.AutoFinish(0);
        S.H.Run(0.2f);
        ASSERT_EQ(state_harness::Phase(p), BATSTATE_TELL_OTHERS);
        state_harness::Finish(p);
        S.H.Step();
        EXPECT_EQ(state_harness::Phase(p), BATSTATE_TO_NAV);
        const AIGoal* g = p->GetStateController()->GetCurrentGoal();
        ASSERT_NE(g, nullptr);
        if (bNav)
        {
            ASSERT_EQ(harness_Goal(g), "goto Fly");
            const GoalGotoTarget* t = static_cast<const GoalGotoTarget*>(g);
            EXPECT_EQ(t->m_TargetGuid, pNav->GetGuid());
            EXPECT_EQ(t->m_Offset.y, 80.0f);
        }
        else
            EXPECT_EQ(harness_Goal(g), "action combat_idle");
    }
}
