// The wisps' states on the state harness: drifts within the leash square and
// 50 up or down about every wander delay, none when switched off or unable to
// move, the drift marker gone with the wisp; the follow threshold of 1.1
// ranges and the end of the follow exactly at WispFollowDuration.
#include "state_harness.h"

#include "Support/NPC/AI/WispStates.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Wisp = {"IDLE", "FLY"};

WispIdleState* wisptest_Idle(NPCObject* p)
{
    return static_cast<WispIdleState*>(p->GetStateController()->FindStateByName("WispIdle"));
}
} // namespace

// With the defaults the wisp drifts about every 5 s (plus the drift itself)
// to a point within 1000 of its place along each horizontal axis and within
// 50 of its height.
TEST(WispIdleState, DriftsWithinItsLeashAboutEveryWanderDelay)
{
    state_harness H;
    H.Creature("Wisp", s_Wisp, {"WispIdle", "WispFollow"});
    H.NavPoint(vector3(0, 0, 0), 5000.0f);
    const vector3 Home(100, 300, -200);
    NPCObject* p = H.Npc("Wisp", Home);
    ASSERT_NE(p, nullptr);
    H.AutoFinish(6);
    std::vector<s32> Drifts;
    for (s32 i = 0; i < 60 * 30; i++)
    {
        const s32 Before = state_harness::Phase(p);
        H.Step();
        if (state_harness::Phase(p) != WISPSTATE_MOVE || Before == WISPSTATE_MOVE)
            continue;
        Drifts.push_back(i);
        object* m = g_ObjMgr.LockObject(wisptest_Idle(p)->GetDriftMarker());
        ASSERT_NE(m, nullptr);
        const vector3 d = m->GetPosition() - Home;
        EXPECT_LE(std::abs(d.x), 1000.0f);
        EXPECT_LE(std::abs(d.z), 1000.0f);
        EXPECT_LE(std::abs(d.y), 50.0f);
        EXPECT_EQ(state_harness::Head(p), "goto WALK");
    }
    ASSERT_GE(Drifts.size(), 10u);
    for (size_t i = 1; i < Drifts.size(); i++)
        EXPECT_NEAR(static_cast<f32>(Drifts[i] - Drifts[i - 1]) * HARNESS_DT, 5.0f + 6 * HARNESS_DT, 0.1f);
}

// A leash of 0, a wander delay of 0, or a creature that cannot move: no drift.
TEST(WispIdleState, NeverDriftsWhenSwitchedOffOrUnableToMove)
{
    const struct
    {
        const char* pName;
        std::vector<std::string> Anims;
        f64 Leash, Delay;
    } Rows[] = {{"leash 0", s_Wisp, 0.0, 5.0}, {"delay 0", s_Wisp, 1000.0, 0.0}, {"cannot move", {"IDLE"}, 1000.0, 5.0}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        state_harness H;
        H.Creature("Wisp", Row.Anims, {"WispIdle"});
        NPCObject* p = H.Npc("Wisp", vector3(0, 0, 0),
                             {harness_F("WispIdleLeashRadius", Row.Leash), harness_F("WanderDelay", Row.Delay)});
        ASSERT_NE(p, nullptr);
        H.AutoFinish(6);
        H.Run(12.0f);
        EXPECT_EQ(H.FirstFrameIn(p, WISPSTATE_MOVE), -1);
    }
}

// The drift marker is the wisp's own: it goes when the wisp goes.
TEST(WispIdleState, TheDriftMarkerGoesWithTheWisp)
{
    state_harness H;
    H.Creature("Wisp", s_Wisp, {"WispIdle"});
    NPCObject* p = H.Npc("Wisp", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.Run(0.2f);
    const guid Marker = wisptest_Idle(p)->GetDriftMarker();
    ASSERT_NE(Marker, 0u);
    ASSERT_NE(g_ObjMgr.LockObjectEvenIfDeactivated(Marker), nullptr);
    g_ObjMgr.DestroyObject(p->GetGuid()); // no step after this: the harness still lists the wisp
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Marker), nullptr);
}

// With WispFollowRange 250, a target 275 away keeps the wisp hovering, one
// 276 away is followed (a flight at FLY, 50 to 100 above it, arriving within
// 250); the follow ends when nothing was sensed for WispFollowDuration (5 s).
TEST(WispFollowState, FollowsBeyond1Point1RangesAndGivesUpAfterTheDuration)
{
    for (const f32 Distance : {275.0f, 276.0f})
    {
        SCOPED_TRACE(Distance);
        state_harness H;
        H.Creature("Wisp", s_Wisp, {"WispIdle", "WispFollow"});
        mind_player* Pl = H.Player(vector3(0, 0, Distance));
        NPCObject* p = H.Npc("Wisp", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        H.Step();
        state_harness::Target(p, Pl->GetGuid());
        for (s32 i = 0; i < 5 && state_harness::StateName(p) != "WispFollow"; i++)
            H.Step();
        ASSERT_EQ(state_harness::StateName(p), "WispFollow");
        H.AutoFinish(3);
        H.ClearLog();
        H.Run(0.5f);
        const s32 Follow = H.FirstFrameIn(p, WISPSTATE_MOVE);
        EXPECT_EQ(Follow >= 0, Distance > 275.0f);
        if (Follow >= 0)
        {
            const std::vector<std::string> Goals = H.Goals(p);
            EXPECT_NE(std::find(Goals.begin(), Goals.end(), "goto FLY"), Goals.end());
        }
        // Lost: the wisp goes back to idling when 5 s have passed without sensing, not before.
        state_harness::Target(p, 0);
        H.Run(4.9f);
        EXPECT_EQ(state_harness::StateName(p), "WispFollow");
        H.Run(0.2f);
        EXPECT_EQ(state_harness::StateName(p), "WispIdle");
    }
}
