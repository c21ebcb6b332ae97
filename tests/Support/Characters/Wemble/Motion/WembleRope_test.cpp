// The player on ropes, against a fake strand of fixed points that records
// the impulses and the held point: catching one from a jump, climbing up to
// the reachable top, sliding after a second held fully down, jumping to
// another rope in front, the pushes, letting go, and a strand longer than
// the player's copy; the level's globals object hears of each catch.
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "wemble_globals_fake.h"
#include "wemble_harness.h"

#include <gtest/gtest.h>

// A hanging strand: Count points from Top, Spacing apart straight down.
class wropetest_rope : public object
{
public:
    std::vector<vector3> Points;
    std::vector<std::pair<s32, vector3>> Impulses;
    s32 Held = -1;
    bool bHoldable = true;
    void Hang(const vector3& Top, s32 Count, f32 Spacing)
    {
        Points.clear();
        for (s32 i = 0; i < Count; i++)
            Points.push_back(Top - vector3(0, Spacing * static_cast<f32>(i), 0));
        m_LocalBBox.Min = vector3(-10, -Spacing * static_cast<f32>(Count), -10);
        m_LocalBBox.Max = vector3(10, 1, 10);
        Move(Top, TRUE);
    }
};
OBJECT_DESC(s_WRopeTestDesc, ROPE_TYPE_ID, "Rope", wropetest_rope, WEMBLE_ROPE_ATTR, FALSE);

namespace
{
wropetest_rope* wropetest_Of(object* p) { return static_cast<wropetest_rope*>(p); }
const wemble_rope_hooks s_WRopeTestHooks = {
    [](object* p) { return static_cast<s32>(wropetest_Of(p)->Points.size()); },
    [](object* p, s32 i) {
        const auto& P = wropetest_Of(p)->Points;
        return (i >= 0 && i < static_cast<s32>(P.size())) ? P[static_cast<size_t>(i)] : p->GetPosition();
    },
    [](object* p, const vector3& v, s32 i) { wropetest_Of(p)->Impulses.push_back({i, v}); },
    [](object* p, s32 i) { wropetest_Of(p)->Held = i; },
    [](object* p) -> qbool { return wropetest_Of(p)->bHoldable ? TRUE : FALSE; },
    [](object*) -> qbool { return TRUE; },
    [](object*) { return 1; },
};
} // namespace

class wemble_ropes : public ::testing::Test
{
protected:
    wemble_harness H;
    wemble_ropes() { wemblerope_SetHooks(&s_WRopeTestHooks); }
    ~wemble_ropes() override { wemblerope_SetHooks(nullptr); }
    wropetest_rope* Rope(const vector3& Top, s32 Count = 20, f32 Spacing = 20.0f)
    {
        auto* r = static_cast<wropetest_rope*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(ROPE_TYPE_ID, 0)));
        r->Hang(Top, Count, Spacing);
        return r;
    }
    wemble* StartAndCatch(wropetest_rope* r)
    {
        wemble* p = H.Spawn(vector3(750, 5, 471), 0.0f);
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90));
        H.Step();
        H.Press(&wharn_pad::bJump);
        EXPECT_TRUE(H.StepUntil(STATE_ROPE_CLIMB, 60)) << wemble::GetStateName(p->m_CurrentState);
        EXPECT_EQ(p->m_RopeGuid, r->GetGuid());
        return p;
    }
    // The hand point: the body plus the hanging offset turned by the heading.
    vector3 Hands(wemble* p)
    {
        f32 s, c;
        q_sincos(p->m_AnimPlayer.m_Yaw, &s, &c);
        return p->GetPosition() + vector3(29 * s, 83, 29 * c);
    }
};

TEST_F(wemble_ropes, CatchesARopeFromAJumpAndHangsOnIt)
{
    wharn_AddGlobals("Ch02_Anywhere");
    wropetest_rope* r = Rope(vector3(750, 420, 500));
    wemble* p = StartAndCatch(r);
    // One message of the catch, about the rope, from the player.
    ASSERT_EQ(wharn_Globals().Heard.size(), 1u);
    EXPECT_EQ(wharn_Globals().Heard[0].type, MSG_WEMBLE_JUMPS_ON_VINE);
    EXPECT_EQ(wharn_Globals().Heard[0].guid, r->GetGuid()) << "the vine";
    H.Seconds(1.0f);
    EXPECT_EQ(p->m_CurrentState, STATE_ROPE_CLIMB);
    EXPECT_EQ(p->m_NumRopeSegments, 19);
    const vector3 h = Hands(p);
    EXPECT_NEAR(h.x, 750.0f, 0.5f);
    EXPECT_NEAR(h.z, 500.0f, 0.5f) << "the hands on the strand";
    EXPECT_EQ(r->Held, p->m_RopeSegment);
    // The catch pushed the strand, strongest at the held point, never the anchor.
    ASSERT_FALSE(r->Impulses.empty());
    f32 Peak = 0.0f;
    s32 PeakAt = -1;
    for (const auto& I : r->Impulses)
    {
        if (I.first == 0)
        {
            EXPECT_FLOAT_EQ(I.second.Length(), 0.0f) << "the anchor gets nothing";
        }
        if (I.second.Length() > Peak && I.second.y != -1000.0f / 30.0f)
            Peak = I.second.Length(), PeakAt = I.first;
    }
    EXPECT_GE(PeakAt, 1);
}

TEST_F(wemble_ropes, ClimbsUpToTheThirdSegmentAndSlidesAfterASecondDown)
{
    wropetest_rope* r = Rope(vector3(750, 420, 500));
    wemble* p = StartAndCatch(r);
    const f32 y0 = p->GetPosition().y;
    H.Pad.StickY = 1.0f;
    H.Seconds(0.5f);
    EXPECT_GT(p->GetPosition().y, y0 + 10.0f) << "climbing up";
    H.Seconds(6.0f);
    EXPECT_EQ(p->m_RopeSegment, 2) << "the top two segments are out of reach";
    EXPECT_FLOAT_EQ(p->m_fRopeParam, 0.0f);
    EXPECT_NEAR(Hands(p).y, 420.0f - 40.0f, 0.5f);

    H.Pad.StickY = -1.0f;
    H.Seconds(0.8f);
    EXPECT_FALSE(p->IsAnimPlaying("ROPE_SLIDE")) << "not before a second";
    EXPECT_TRUE(p->IsAnimPlaying("ROPE_CLIMB_DOWN"));
    H.Seconds(0.4f);
    EXPECT_TRUE(p->IsAnimPlaying("ROPE_SLIDE"));
    // Down to the bottom: the hands stop at the end of the last segment.
    H.Seconds(8.0f);
    EXPECT_EQ(p->m_RopeSegment, 18);
    EXPECT_GT(p->m_fRopeParam, 0.75f);
    EXPECT_FALSE(p->IsAnimPlaying("ROPE_SLIDE")) << "no slide near the bottom";
}

TEST_F(wemble_ropes, JumpsToASecondRopeInFrontAndCannotRecatchTheFirst)
{
    wropetest_rope* r1 = Rope(vector3(750, 420, 500));
    // The second within 700 and 0.3 rad of the facing (+z), a little to the side.
    wropetest_rope* r2 = Rope(vector3(780, 420, 620));
    wemble* p = StartAndCatch(r1);
    H.Seconds(0.6f);
    EXPECT_TRUE(p->m_bRopeJumpTarget);
    H.Press(&wharn_pad::bJump);
    EXPECT_EQ(p->m_CurrentState, STATE_JUMP);
    const f32 Want = q_atan2(30.0f, 120.0f); // from the hands, on the first strand
    EXPECT_NEAR(p->m_AnimPlayer.m_Yaw, Want, 0.05f) << "turned towards the second rope";
    EXPECT_EQ(p->m_LastRopeGuid, r1->GetGuid());
    ASSERT_TRUE(H.StepUntil(STATE_ROPE_CLIMB, 60)) << wemble::GetStateName(p->m_CurrentState);
    EXPECT_EQ(p->m_RopeGuid, r2->GetGuid());
    EXPECT_EQ(r1->Held, -1) << "the first let go";

    // Letting go of the second: it cannot be caught again in the fall.
    H.Seconds(0.6f);
    H.Pad.bUse = true;
    H.Step();
    H.Pad.bUse = false;
    for (s32 i = 0; i < 60 && p->m_CurrentState != STATE_IDLE; i++)
    {
        H.Step();
        EXPECT_NE(p->m_CurrentState, STATE_ROPE_CLIMB);
    }
}

TEST_F(wemble_ropes, ALongStrandKeepsItsFirstSegmentsInTheCopy)
{
    // 200 points, 2 apart: the copy holds 128 segments (to y 420 - 256).
    wropetest_rope* r = Rope(vector3(750, 420, 500), 200, 2.0f);
    wemble* p = H.Spawn(vector3(750, 5, 471), 0.0f);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
    p->m_RopeGuid = r->GetGuid();
    p->m_RopeSegment = 190;
    p->RefreshRopeSegments();
    EXPECT_EQ(p->m_NumRopeSegments, WEMBLE_ROPE_MAX_SEGMENTS);
    EXPECT_LE(p->m_RopeSegment, WEMBLE_ROPE_MAX_SEGMENTS - 1);
    EXPECT_NEAR(p->m_RopeSegments[127][1].y, 420.0f - 256.0f, 1e-3f);
    // Growing from there by more points keeps the copy within its room.
    r->Points.push_back(r->Points.back() - vector3(0, 2, 0));
    p->RefreshRopeSegments();
    EXPECT_EQ(p->m_NumRopeSegments, WEMBLE_ROPE_MAX_SEGMENTS);
    EXPECT_LE(p->m_RopeSegment, WEMBLE_ROPE_MAX_SEGMENTS - 1);
}
