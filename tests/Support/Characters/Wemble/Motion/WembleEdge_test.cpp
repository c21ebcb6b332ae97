// Edges found at run time in the collision triangles: what the probe accepts
// (convex floor-over-wall sides, chained through corners; a push box's rim
// only when nothing stands on the box and it is large enough), catching a box
// ledge from a jump, hanging, shimmying round a corner onto the linked edge,
// stopping at the open end, pulling up only with room, letting go and
// jumping away; the chase camera's obstacle correction is off while hanging.
#include "wemble_harness.h"

#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <gtest/gtest.h>

namespace
{
using wedgetest_tris = std::vector<std::array<vector3, 3>>;

// A push box as the player sees it: its triangles, and the stack count and
// Radius its push-box answers give.
class wedgetest_box : public wharn_geom
{
public:
    s32 Stack = 1;
    f32 Radius = 50.0f;
};

// The push-box answers of the player's object table, read from the stand-in;
// the neutral answers come back when the test ends.
struct wedgetest_box_answers
{
    wedgetest_box_answers()
    {
        static wemble_objects s_Objects;
        s_Objects = wemble_objects{};
        s_Objects.PushBox_GetStackCount = [](object* p) { return static_cast<wedgetest_box*>(p)->Stack; };
        s_Objects.PushBox_GetRadius = [](object* p) { return static_cast<wedgetest_box*>(p)->Radius; };
        wembleobjects_Set(&s_Objects);
    }
    ~wedgetest_box_answers() { wembleobjects_Set(nullptr); }
};
} // namespace

// The real push box's type id and attribute bits (moving geometry and push boxes).
OBJECT_DESC(s_WEdgeTestBoxDesc, PUSH_BOX_TYPE_ID, "PushBox", wedgetest_box, 0x401402, FALSE);

class wemble_edges : public ::testing::Test
{
protected:
    wemble_harness H;
    wemble* Start(const vector3& At, f32 Yaw = 0.0f)
    {
        wemble* p = H.Spawn(At, Yaw);
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90)) << wemble::GetStateName(p->m_CurrentState);
        H.Step();
        return p;
    }
    // Jumps straight up facing the wall in front and waits for the catch.
    bool JumpAndCatch(wemble* p)
    {
        H.Press(&wharn_pad::bJump);
        return H.StepUntil(STATE_EDGE_GRAB, 60) && (H.Step(), p->m_CurrentState == STATE_EDGE_GRAB);
    }
};

TEST_F(wemble_edges, TheProbeTakesConvexLedgesOnly)
{
    wemble* p = Start(vector3(300, 5, 300));
    // Each shape stands alone, 400 apart along x, probed 10 in front of and
    // 10 above its interesting side.
    wedgetest_tris Concave, Ridge;
    // Floor at 100 running into a wall that rises from its far side (seen from the floor: an inside corner).
    wemble_harness::QuadTris(Concave, {1300, 100, 400}, {1300, 100, 600}, {1500, 100, 600}, {1500, 100, 400});
    wemble_harness::QuadTris(Concave, {1300, 100, 600}, {1300, 300, 600}, {1500, 300, 600}, {1500, 100, 600});
    // Two roof halves meeting at a ridge along x at z 600.
    wemble_harness::QuadTris(Ridge, {1700, 100, 400}, {1700, 150, 600}, {1900, 150, 600}, {1900, 100, 400});
    wemble_harness::QuadTris(Ridge, {1700, 150, 600}, {1700, 100, 800}, {1900, 100, 800}, {1900, 150, 600});
    H.Solid({900, 0, 600}, {1100, 150, 800});
    H.Edges(Concave);
    H.Edges(Ridge);
    H.Solid({2100, 0, 600}, {2160, 150, 660}); // a top so small that its whole rim is in reach
    const struct
    {
        const char* pWhat;
        vector3 Probe;
        f32 Regrab;
        s32 Edges;
    } Rows[] = {
        {"a box's top front edge", {1000, 160, 590}, 0.0f, 1},
        {"the same while the regrab delay runs", {1000, 160, 590}, 0.3f, 0},
        {"a floor running into a wall", {1400, 110, 590}, 0.0f, 0},
        {"two floors at a ridge", {1800, 160, 600}, 0.0f, 0},
        {"a closed rim has no open end", {2130, 160, 630}, 0.0f, 0},
        {"nothing in reach", {1000, 260, 590}, 0.0f, 0},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        p->m_fEdgeRegrabDelay = R.Regrab;
        p->m_vEdgeProbePoint = R.Probe;
        EXPECT_EQ(p->EdgeProbe(p->GetPosition(), 0.0f, FALSE), R.Edges > 0 ? TRUE : FALSE);
        EXPECT_EQ(p->m_NumEdges, R.Edges);
    }
    // The accepted edge: its plane faces out of the wall, towards the player.
    p->m_fEdgeRegrabDelay = 0.0f;
    p->m_vEdgeProbePoint = vector3(1000, 160, 590);
    ASSERT_TRUE(p->EdgeProbe(p->GetPosition(), 0.0f, FALSE));
    ASSERT_TRUE(p->SelectNearestEdge(p->m_vEdgeProbePoint));
    EXPECT_NEAR(p->m_EdgePlane.Normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(p->m_vEdgePoint.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(p->m_vEdgePoint.y, 150.0f, 1e-3f);
    EXPECT_NEAR(p->m_vEdgePoint.z, 600.0f, 1e-3f);
}

TEST_F(wemble_edges, APushBoxOffersItsRimOnlyWithNothingOnItAndRadiusFiftyOrMore)
{
    wedgetest_box_answers Answers;
    // The block of the other ledge tests; the rule reads the box's answers.
    wedgetest_box* Box =
        static_cast<wedgetest_box*>(H.Solid({600, 0, 700}, {900, 150, 900}, PUSH_BOX_TYPE_ID));
    wemble* p = Start(vector3(750, 5, 660));
    const struct
    {
        const char* pWhat;
        s32 Stack;
        f32 Radius;
        s32 Edges;
    } Rows[] = {
        {"a free box of Radius 50", 1, 50.0f, 1},
        {"a free box of Radius 80", 1, 80.0f, 1},
        {"another box stands on it", 2, 50.0f, 0},
        {"a stack of three starts at it", 3, 80.0f, 0},
        {"Radius just below 50", 1, 49.9f, 0},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        Box->Stack = R.Stack;
        Box->Radius = R.Radius;
        p->m_vEdgeProbePoint = vector3(750, 160, 690);
        EXPECT_EQ(p->EdgeProbe(p->GetPosition(), 0.0f, FALSE), R.Edges > 0 ? TRUE : FALSE);
        EXPECT_EQ(p->m_NumEdges, R.Edges);
    }
    // Jumping at it: no catch while a box stands on it, a catch once it is free.
    Box->Stack = 2;
    Box->Radius = 50.0f;
    H.Press(&wharn_pad::bJump);
    EXPECT_FALSE(H.StepUntil(STATE_EDGE_GRAB, 60)) << "a box with another on it offers no ledge";
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90)) << wemble::GetStateName(p->m_CurrentState);
    H.Step();
    Box->Stack = 1;
    EXPECT_TRUE(JumpAndCatch(p)) << wemble::GetStateName(p->m_CurrentState);
}

TEST_F(wemble_edges, CatchesABoxLedgeFromAJumpAndHangs)
{
    H.Solid({600, 0, 700}, {900, 150, 900});
    wemble* p = Start(vector3(750, 5, 660));
    ASSERT_TRUE(JumpAndCatch(p)) << wemble::GetStateName(p->m_CurrentState);
    H.Seconds(2.0f);
    EXPECT_EQ(p->m_CurrentState, STATE_EDGE_GRAB);
    // The hands on the edge, the body hanging below and behind them, facing the wall.
    EXPECT_NEAR(p->GetPosition().y, 150.0f - 93.0f, 1.0f);
    EXPECT_NEAR(p->GetPosition().z, 700.0f - 29.0f, 1.0f);
    EXPECT_NEAR(p->GetPosition().x, 750.0f, 2.0f);
    EXPECT_NEAR(p->m_AnimPlayer.m_Yaw, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(H.Health(), g_WembleInventory.GetMaxHealth());
}

TEST_F(wemble_edges, ShimmiesRoundACornerOntoTheLinkedEdge)
{
    H.Solid({600, 0, 700}, {900, 150, 900});
    wemble* p = Start(vector3(820, 5, 660));
    ASSERT_TRUE(JumpAndCatch(p));
    // Sideways along the front towards the corner at x 900, then round it.
    const f32 x0 = p->GetPosition().x;
    H.Pad.StickX = 1.0f;
    H.Seconds(0.5f);
    const f32 Dir = p->GetPosition().x > x0 ? 1.0f : -1.0f;
    if (Dir < 0.0f)
        H.Pad.StickX = -1.0f; // the other way is towards the corner
    for (s32 i = 0; i < 300 && std::fabs(p->m_EdgePlane.Normal.x) < 0.5f; i++)
        H.Step();
    H.Seconds(1.0f);
    EXPECT_EQ(p->m_CurrentState, STATE_EDGE_GRAB);
    EXPECT_NEAR(p->m_EdgePlane.Normal.x, 1.0f, 1e-4f) << "on the side edge";
    EXPECT_NEAR(p->GetPosition().x, 900.0f + 29.0f, 1.5f) << "hanging off the side";
    EXPECT_GT(p->GetPosition().z, 700.0f) << "past the corner";
    EXPECT_NEAR(std::fabs(q_MinAngleDiff(p->m_AnimPlayer.m_Yaw, -1.5707964f)), 0.0f, 1e-3f) << "facing the side wall";
}

TEST_F(wemble_edges, StopsAtTheOpenEndOfALedge)
{
    // A ledge of a top and a front only: its one edge ends in the open at x 600 and 900.
    wedgetest_tris T;
    wemble_harness::QuadTris(T, {600, 150, 700}, {600, 150, 800}, {900, 150, 800}, {900, 150, 700});
    wemble_harness::QuadTris(T, {600, 0, 700}, {600, 150, 700}, {900, 150, 700}, {900, 0, 700});
    H.Edges(T);
    wemble* p = Start(vector3(860, 5, 660));
    ASSERT_TRUE(JumpAndCatch(p));
    const f32 x0 = p->GetPosition().x;
    H.Pad.StickX = 1.0f;
    H.Seconds(0.5f);
    if (p->GetPosition().x < x0)
        H.Pad.StickX = -1.0f;
    H.Seconds(3.0f);
    EXPECT_EQ(p->m_CurrentState, STATE_EDGE_GRAB);
    EXPECT_NEAR(p->GetPosition().x, 900.0f, 0.5f) << "the hands stop at the end";
    EXPECT_NEAR(p->GetPosition().z, 671.0f, 1.0f);
}

// Hangs from a box ledge (with a block standing on it or not) and pushes forward.
void wedgetest_PullUp(wemble_harness& H, wemble* (*Start)(wemble_harness&), bool bBlocked)
{
    H.Solid({600, 0, 700}, {900, 150, 900});
    if (bBlocked)
        H.Solid({600, 150, 720}, {900, 230, 900});
    wemble* p = Start(H);
    H.Press(&wharn_pad::bJump);
    ASSERT_TRUE(H.StepUntil(STATE_EDGE_GRAB, 60));
    // Forward at once does nothing in the first half second.
    H.Pad.StickY = 1.0f;
    H.Seconds(0.3f);
    EXPECT_EQ(p->m_CurrentState, STATE_EDGE_GRAB);
    bool bPulled = false;
    for (s32 i = 0; i < 60 && !bPulled; i++, H.Step())
        bPulled = p->m_CurrentState == STATE_EDGE_PULLUP;
    H.Pad = wharn_pad(); // let go of the stick once the pull-up runs (or after 2 s)
    H.Seconds(1.0f);
    if (bBlocked)
    {
        EXPECT_FALSE(bPulled);
        EXPECT_EQ(p->m_CurrentState, STATE_EDGE_GRAB);
        EXPECT_NEAR(p->GetPosition().y, 57.0f, 1.0f) << "still hanging";
    }
    else
    {
        EXPECT_TRUE(bPulled);
        EXPECT_NEAR(p->GetPosition().y, 151.0f, 2.0f) << "standing on the ledge";
        EXPECT_GT(p->GetPosition().z, 700.0f);
    }
}

wemble* wedgetest_Start(wemble_harness& H)
{
    wemble* p = H.Spawn(vector3(750, 5, 660), 0.0f);
    EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90));
    H.Step();
    return p;
}

TEST_F(wemble_edges, PullsUpOntoAFreeLedge) { wedgetest_PullUp(H, wedgetest_Start, false); }
TEST_F(wemble_edges, StaysHangingWithNoRoomAbove) { wedgetest_PullUp(H, wedgetest_Start, true); }

namespace
{
u32 s_WEdgeCameraFlags = 0; // a stand-in for the camera manager's flag word
}

TEST_F(wemble_edges, LettingGoDropsAndJumpingAwayTurnsRound)
{
    static wemble_world s_World;
    s_World = wembleworld_Get();
    s_World.SetCameraCorrection = [](qbool bOn) -> qbool {
        const qbool bWas = (s_WEdgeCameraFlags & 0x40) ? TRUE : FALSE;
        s_WEdgeCameraFlags = bOn ? (s_WEdgeCameraFlags | 0x40) : (s_WEdgeCameraFlags & ~0x40u);
        return bWas;
    };
    wembleworld_Set(&s_World);
    s_WEdgeCameraFlags = 0x41;
    H.Solid({600, 0, 700}, {900, 150, 900});
    wemble* p = Start(vector3(750, 5, 660));
    ASSERT_TRUE(JumpAndCatch(p));
    EXPECT_EQ(s_WEdgeCameraFlags, 0x01u) << "no obstacle correction while hanging";
    H.Press(&wharn_pad::bUse);
    EXPECT_EQ(p->m_CurrentState, STATE_EDGE_DROP_OFF);
    EXPECT_EQ(s_WEdgeCameraFlags, 0x41u) << "restored when the hang ends";
    EXPECT_GT(p->m_fEdgeRegrabDelay, 0.4f);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90)) << wemble::GetStateName(p->m_CurrentState);
    EXPECT_NEAR(p->GetPosition().y, 1.0f, 2.0f);

    H.Seconds(0.6f);
    s_WEdgeCameraFlags = 0; // off before the hang: it stays off after it
    ASSERT_TRUE(JumpAndCatch(p));
    H.Press(&wharn_pad::bJump);
    EXPECT_EQ(p->m_CurrentState, STATE_JUMP);
    EXPECT_EQ(s_WEdgeCameraFlags, 0u);
    EXPECT_NEAR(std::fabs(q_MinAngleDiff(p->m_AnimPlayer.m_Yaw, 3.1415927f)), 0.0f, 1e-3f) << "turned round";
    EXPECT_LT(p->m_vVelocity.z, -150.0f) << "away from the wall";
    H.Seconds(0.3f);
    EXPECT_NE(p->m_CurrentState, STATE_EDGE_GRAB) << "no catch while the delay runs";
}
