// The eels' states on the state harness, with a colony of plain objects for
// holes behind the controller's eel hooks: the idle hop at 300 cm/s under
// ground and its dust, the look-around that wins over a hop on the same
// step, the attack's hops at 200 cm/s toward the target's hole and the burst,
// the strike delay that grows while the target goes unsensed, and an eel
// without a hole that bursts where it is.
#include "state_harness.h"

#include "Support/NPC/AI/EelStates.h"
#include "Support/NPC/AI/StateController.h"
#include "q_random.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const std::vector<std::string> s_EelTypes = {"IDLE", "ATTACK"};
const std::vector<std::string> s_EelNamed = {"idle:IDLE", "look:ALERT_IDLE", "retract:SPECIAL", "burst:SPAWN", "whip:ATTACK", "strike:JUMP_ATTACK"};

// The colony's holes and who is in each; the dust fired.
struct eeltest_colony
{
    std::vector<guid> Holes;
    std::map<guid, guid> Occupant;
    std::vector<vector3> Footfalls;
};
eeltest_colony* s_pColony = nullptr;

guid eeltest_Free(guid)
{
    std::vector<guid> Free;
    for (guid h : s_pColony->Holes)
        if (!s_pColony->Occupant[h])
            Free.push_back(h);
    return Free.empty() ? 0 : Free[static_cast<size_t>(q_irand(0, static_cast<s32>(Free.size()) - 1))];
}
guid eeltest_Nearest(guid, const vector3& P)
{
    guid Best = 0;
    f32 d = 0.0f;
    for (guid h : s_pColony->Holes)
    {
        const f32 e = (g_ObjMgr.LockObject(h)->GetPosition() - P).Length();
        if (!Best || e < d)
            Best = h, d = e;
    }
    return Best;
}
void eeltest_Footfall(const char* pName, const vector3& At, const radian3&, const vector3& Scale)
{
    if (std::string(pName) == "Footfall" && Scale.y == 10.0f)
        s_pColony->Footfalls.push_back(At);
}

struct eel_scene
{
    state_harness H;
    eeltest_colony Colony;
    guid ColonyGuid = 0;
    mind_player* pPlayer = nullptr;

    // Holes along +x at the places given; the player where given.
    eel_scene(const std::vector<f32>& HoleX, const vector3& Player)
    {
        s_pColony = &Colony;
        H.Creature("EelNPC", harness_Join(s_EelTypes, s_EelNamed), {"EelIdle", "EelAttack"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        ColonyGuid = g_ObjMgr.CreateObject(47, 0);
        for (f32 x : HoleX)
        {
            const guid g = g_ObjMgr.CreateObject(47, 0);
            g_ObjMgr.LockObject(g)->Move(vector3(x, 0, 0), FALSE);
            Colony.Holes.push_back(g);
        }
        statecontroller_eel_hooks E;
        E.Occupy = [](guid h, guid e) { s_pColony->Occupant[h] = e; };
        E.Vacate = [](guid h, guid) { s_pColony->Occupant[h] = 0; };
        E.HoleCount = [](guid) { return static_cast<s32>(s_pColony->Holes.size()); };
        E.HoleGuid = [](guid, s32 i) { return s_pColony->Holes[static_cast<size_t>(i)]; };
        E.NearestHole = eeltest_Nearest;
        E.IsHoleFree = [](guid h) { return s_pColony->Occupant[h] ? FALSE : TRUE; };
        E.PickFreeHole = eeltest_Free;
        statecontroller_SetEelHooks(E);
        aistate_hooks A;
        A.FireAndForget = eeltest_Footfall;
        aistate_SetHooks(A);
        pPlayer = H.Player(Player);
    }
    ~eel_scene() { s_pColony = nullptr; }
    // An eel in hole i (none for -1).
    NPCObject* Eel(s32 Hole, const std::vector<harness_setting>& Settings = {})
    {
        NPCObject* p = H.Npc("EelNPC", vector3(0, 0, -300), Settings);
        if (p && Hole >= 0)
        {
            p->GetStateController()->SetEelColony(ColonyGuid);
            p->GetStateController()->OccupyHole(Colony.Holes[static_cast<size_t>(Hole)]);
        }
        return p;
    }
};
} // namespace

// Hole 0 to hole 1, 600 apart: after the wander delay the eel hops under
// ground (invisible, without collision) in 600 / 300 = 2 s, raises its dust
// over the new hole, and idles there.
TEST(EelIdleState, HopsUndergroundAt300PerSecond)
{
    eel_scene S({0.0f, 600.0f}, vector3(0, 0, 3000));
    NPCObject* p = S.Eel(0, {harness_F("WanderDelay", 1.0), harness_F("AnimDelay", 100.0)});
    ASSERT_NE(p, nullptr);
    S.H.AutoFinish(0);
    S.H.Run(1.1f);
    ASSERT_EQ(state_harness::Phase(p), EELIDLE_TRAVEL);
    EelIdleState* pState = static_cast<EelIdleState*>(state_harness::Current(p));
    EXPECT_NEAR(pState->GetTravelTime(), 2.0f, 0.001f);
    EXPECT_FALSE(p->IsCollisionEnabled());
    EXPECT_EQ(p->GetStateController()->GetOccupiedHole(), S.Colony.Holes[1]);
    EXPECT_NEAR(p->GetPosition().x, 600.0f, 0.01f);
    EXPECT_TRUE(S.Colony.Footfalls.empty());
    S.H.ClearLog();
    S.H.Run(2.1f);
    const s32 Arrive = S.H.FirstFrameIn(p, EELIDLE_UNDERGROUND) - S.H.Log(p).front().Frame;
    EXPECT_NEAR(static_cast<f32>(Arrive) * HARNESS_DT, 1.9f, 0.1f);
    ASSERT_EQ(S.Colony.Footfalls.size(), 1u);
    EXPECT_NEAR(S.Colony.Footfalls[0].x, 600.0f, 0.01f);
}

// Both timers expire on one step: the eel hops and still surfaces to look
// around (seen and solid) from its new hole.
TEST(EelIdleState, LooksAroundEvenWhenItHoppedOnTheSameStep)
{
    eel_scene S({0.0f, 600.0f}, vector3(0, 0, 3000));
    NPCObject* p = S.Eel(0, {harness_F("WanderDelay", 1.0), harness_F("AnimDelay", 1.0)});
    ASSERT_NE(p, nullptr);
    S.H.AutoFinish(0);
    S.H.Run(1.1f);
    EXPECT_EQ(state_harness::Phase(p), EELIDLE_LOOK);
    EXPECT_EQ(state_harness::Head(p), "action look");
    EXPECT_TRUE(p->IsCollisionEnabled());
    EXPECT_EQ(p->GetStateController()->GetOccupiedHole(), S.Colony.Holes[1]);
}

// Holes at 0, 600 and 1200, the player at 1300: the attacking eel hops hole
// by hole, each hop taking the new hole's distance to the target / 200
// (700 / 200 = 3.5 s, then 100 / 200 = 0.5 s), and bursts out of the last.
TEST(EelAttackState, HopsTowardTheTargetAt200PerSecondAndBursts)
{
    eel_scene S({0.0f, 600.0f, 1200.0f}, vector3(1300, 0, 0));
    NPCObject* p = S.Eel(0);
    ASSERT_NE(p, nullptr);
    S.H.Step();
    state_harness::Target(p, S.pPlayer->GetGuid());
    state_harness::Enter(p, STATE_ATTACK);
    ASSERT_EQ(state_harness::StateName(p), "EelAttack");
    S.H.AutoFinish(3);
    S.H.ClearLog();
    std::vector<f32> Hops;
    for (s32 i = 0; i < 8 * 30; i++)
    {
        const s32 Before = state_harness::Phase(p);
        S.H.Step();
        if (state_harness::Phase(p) == EELATTACK_TRAVEL && Before != EELATTACK_TRAVEL)
            Hops.push_back(static_cast<EelAttackState*>(state_harness::Current(p))->GetTravelTime());
    }
    ASSERT_EQ(Hops.size(), 1u); // the second hop follows the first without a wait between
    EXPECT_NEAR(Hops[0], 3.5f, 0.001f);
    EXPECT_EQ(p->GetStateController()->GetOccupiedHole(), S.Colony.Holes[2]);
    EXPECT_GE(S.H.FirstFrameIn(p, EELATTACK_BURST), 0);
    EXPECT_EQ(S.Colony.Footfalls.size(), 2u);
    const std::vector<std::string> Goals = S.H.Goals(p);
    EXPECT_NE(std::find(Goals.begin(), Goals.end(), "action burst"), Goals.end());
}

// An eel without a hole never travels or retracts: it bursts where it is
// once the target is within 1.2 attack radii (600 for 500), not beyond.
TEST(EelAttackState, WithoutAHoleItBurstsWhereItIs)
{
    for (const f32 Distance : {599.0f, 601.0f})
    {
        SCOPED_TRACE(Distance);
        eel_scene S({}, vector3(0, 0, Distance - 300.0f));
        NPCObject* p = S.Eel(-1);
        ASSERT_NE(p, nullptr);
        S.H.Step();
        state_harness::Target(p, S.pPlayer->GetGuid());
        state_harness::Enter(p, STATE_ATTACK);
        S.H.AutoFinish(3);
        S.H.ClearLog();
        S.H.Run(2.0f);
        EXPECT_EQ(S.H.FirstFrameIn(p, EELATTACK_TRAVEL), -1);
        EXPECT_EQ(S.H.FirstFrameIn(p, EELATTACK_BURST) >= 0, Distance < 600.0f);
    }
}

// Surfaced beside its target: sensed every step it strikes again 1 s after
// its burst ends; with the target lost from its senses at that moment (it
// strikes at the best guess) the wait grows by 0.2 s per second unsensed.
TEST(EelAttackState, TheStrikeDelayGrowsWhileTheTargetIsUnsensed)
{
    for (const bool bSensed : {true, false})
    {
        SCOPED_TRACE(bSensed ? "sensed" : "unsensed");
        eel_scene S({}, vector3(0, 0, 0));
        NPCObject* p = S.Eel(-1, {harness_F("EelAttackTimeoutDuration", 100.0)});
        ASSERT_NE(p, nullptr);
        S.H.Step();
        state_harness::Sense(p, vector3(0, 0, 0));
        state_harness::Target(p, S.pPlayer->GetGuid());
        state_harness::Enter(p, STATE_ATTACK);
        S.H.AutoFinish(3);
        S.H.ClearLog();
        s32 Idle = -1;
        s32 Strike = -1;
        f32 UnsensedAtIdle = 0.0f;
        for (s32 i = 0; i < 20 * 30 && Strike < 0; i++)
        {
            S.H.Step();
            const s32 Ph = state_harness::Phase(p);
            if (Ph == EELATTACK_IDLE && Idle < 0)
            {
                Idle = i;
                if (!bSensed)
                    state_harness::Target(p, 0);
                UnsensedAtIdle = p->GetSenseController()->GetTimeSinceSensed();
            }
            if (Idle >= 0 && (Ph == EELATTACK_WHIP || Ph == EELATTACK_STRIKE))
                Strike = i;
        }
        ASSERT_GE(Idle, 0);
        ASSERT_GE(Strike, 0);
        const f32 Wait = static_cast<f32>(Strike - Idle) * HARNESS_DT;
        // Unsensed: the timer t must reach 1 + 0.2 (u0 + t).
        const f32 Want = bSensed ? 1.0f : (1.0f + 0.2f * UnsensedAtIdle) / 0.8f;
        EXPECT_NEAR(Wait, Want, 0.1f);
    }
}
