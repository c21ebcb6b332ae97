// Ropes: splitting lengths into points, building hanging and spanning
// strands, the fall-away and elevator state machines with their sounds,
// sleeping and the ribbon, pain pushes, attachment and level data.
#include "../interact2_scene.h"
#include "Support/World/Rope/Rope.h"
#include "level_interact2.h"
#include "q_debug.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Drives ropes through their public calls and checks the strand that results. A test makes a rope
// in the fixture's scene, sets its fields, builds it, then advances it in 1/30 s calls and reads
// back points, state, alpha or ribbon vertices. State machine tests run until the state changes
// and turn the number of calls into seconds with ROPE_STEP. Sounds reach a file-level log through
// an observer that must be installed before stepping and emptied before each count.
class ropetest_thing : public i2scene_thing
{
};
} // namespace

OBJECT_DESC(s_RopeTestDesc, ROPE_TYPE_ID, "Rope", rope, ROPE_ATTR_BITS, TRUE);
// The 66 here has to match the literal passed to Scene.Make<ropetest_thing> in the pain and
// attachment tests.
OBJECT_DESC(s_RopeTestThingDesc, 66, "RopeTestThing", ropetest_thing, 0x10, FALSE);

namespace
{
// Holds copies of the names, so the later comparisons are by text and do not depend on the
// caller's pointer. It outlives each fixture, unlike Scene, which is why SetUp empties it.
std::vector<std::string> s_RopeSounds;
void ropetest_Sound(const char* p) { s_RopeSounds.push_back(p); }

class rope_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scene.StandIn(s_RopeTestDesc);
        Scene.StandIn(s_RopeTestThingDesc);
        s_RopeSounds.clear();
        rope_SetSoundObserver(ropetest_Sound);
    }
    // Scene is a member and is destroyed after TearDown, so the observer is already gone when the
    // ropes are.
    void TearDown() override { rope_SetSoundObserver(nullptr); }
    // Position, length and segment length are set before Build because the strand is laid out from
    // them. Fields that tests assign afterwards, such as the weight or the rope type, act on a
    // strand that already exists.
    rope* Make(const vector3& At, f32 Length = 500.0f, f32 Seg = 30.0f)
    {
        rope* r = Scene.Make<rope>(ROPE_TYPE_ID);
        r->Move(At, TRUE);
        r->m_Length = Length;
        r->m_SegLength = Seg;
        r->Build(FALSE);
        return r;
    }
    static void Steps(rope* r, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            r->OnAdvanceLogic(1.0f / 30.0f);
    }
    // Steps until the state changes; the number of steps, or -1.
    static s32 StepsUntilLeaving(rope* r, s32 State, s32 Max)
    {
        // Counts from 1, so the step that changes the state is included. Callers that ignore the
        // result rely on the state check after it to expose a timeout.
        for (s32 i = 1; i <= Max; i++)
        {
            r->OnAdvanceLogic(1.0f / 30.0f);
            if (r->GetState() != State)
                return i;
        }
        return -1;
    }
    i2scene Scene;
};

// Needs no scene, so it is a plain TEST, and its suite name must differ from rope_test because
// gtest rejects mixing TEST and TEST_F in one suite.
TEST(rope_split, LengthsBecomePointCounts)
{
    // Count is points, one more than the segments: 500 / 30 gives 16 full segments plus a 20 cm
    // one, so 17 segments and 18 points. In the last row 100 segments of 1 cm would need 101
    // points, and the cap makes it 99.
    struct row
    {
        f32 Length, Segment;
        s32 Count;
        f32 First;
    } Rows[] = {
        {500, 30, 18, 20},  // 16 full segments and a 20 cm first one
        {480, 30, 17, 30},  // an exact multiple
        {480.9f, 30, 17, 30}, // within 1 cm of one: the rest is dropped
        {481.5f, 30, 18, 1.5f},
        {0, 30, 2, 30},     {-40, 30, 2, 30},
        {1e9f, 30, 99, 30}, // capped
        {100, 0.0f, 99, 1}, // a zero segment is raised to 1 cm
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Length);
        // No row expects a negative length, so a First left unwritten fails the comparison.
        f32 First = -1;
        EXPECT_EQ(R.Count, rope::SplitLength(R.Length, R.Segment, &First));
        EXPECT_NEAR(R.First, First, 1e-3f);
    }
}

TEST_F(rope_test, BuildHangsStraightAndSpansAnswerIsHanging)
{
    rope* r = Make(vector3(0, 1000, 0));
    ASSERT_EQ(18, r->GetNumPoints());
    vector3 P;
    EXPECT_EQ(vector3(0, 1000, 0), r->GetPointPosition(P, 0));
    // The short segment sits at the top: point 1 is at 1000 - 20 = 980, and 16 segments of 30
    // below it bring point 17 to 500.
    EXPECT_NEAR(980.0f, r->GetPointPosition(P, 1).y, 1e-3f);
    EXPECT_NEAR(500.0f, r->GetPointPosition(P, 17).y, 1e-3f);
    EXPECT_FLOAT_EQ(1.0f, r->GetPoints()[17].TexV);
    // Each point takes its own segment off the V of the point below: 20 + 15 x 30 above the last.
    EXPECT_NEAR(1.0f - 470.0f / 150.0f, r->GetPoints()[0].TexV, 1e-4f);
    // The top point has no segment above it to take off, so it shares point 1's V. Points 2 to 16
    // take 30 each and point 1 takes 20, which is why the sum is 470 and not the full 500.
    EXPECT_FLOAT_EQ(r->GetPoints()[0].TexV, r->GetPoints()[1].TexV);
    EXPECT_TRUE(r->IsHanging());
    // An index outside the strand answers the rope's position and pushes nothing.
    EXPECT_EQ(vector3(0, 1000, 0), r->GetPointPosition(P, 18));
    r->ApplyImpulse(vector3(100, 0, 0), -1);

    // The second row is locked at both ends and still counts as hanging, since its end lies
    // straight below the top. The answer follows the direction of the strand, not the lock.
    struct row
    {
        vector3 End;
        bool bHanging;
    } Rows[] = {{vector3(300, 1000, 0), false}, {vector3(0, 700, 0), true}, {vector3(300, 900, 0), false}};
    for (const row& R : Rows)
    {
        rope* s = Scene.Make<rope>(ROPE_TYPE_ID);
        s->Move(vector3(0, 1000, 0), TRUE);
        s->m_bLockPos1 = TRUE;
        s->m_AnchorPos0 = vector3(0, 1000, 0);
        s->m_AnchorPos1 = R.End;
        s->m_Length = 300;
        s->Build(FALSE);
        EXPECT_EQ(R.bHanging, s->IsHanging() != 0);
        // The end anchor wins over m_Length: in the last row it is about 316 cm away while the
        // rope is 300 long, yet the last point must sit exactly on it.
        EXPECT_EQ(R.End, s->GetPointPosition(P, s->GetNumPoints() - 1));
    }
    // An end anchor within 1 cm of the top one is replaced by the rope's position.
    rope* t = Scene.Make<rope>(ROPE_TYPE_ID);
    t->Move(vector3(50, 800, 0), TRUE);
    t->m_AnchorPos0 = vector3(10, 10, 10);
    t->m_AnchorPos1 = vector3(10.5f, 10, 10);
    t->MoveAnchors();
    EXPECT_EQ(vector3(50, 800, 0), t->GetAnchor1());
}

TEST_F(rope_test, FallawayVineShakesSnapsDropsThePlayerAndFades)
{
    for (bool bRegrow : {false, true})
    {
        SCOPED_TRACE(bRegrow);
        s_RopeSounds.clear();
        rope* r = Make(vector3(0, 1000, 0));
        r->m_bIsFallaway = TRUE;
        r->m_bDoesRegenerate = bRegrow ? TRUE : FALSE;
        r->m_RegenerateDelay = 1.0f;
        r->SetGrab(10);
        // Held 1.5 s (the fixed 0.033 s step): state 1.
        const s32 Held = StepsUntilLeaving(r, ROPE_STATE_HANGING, 200);
        // Together the two bounds allow a single count: 46 x 0.033 = 1.518 reaches 1.5 and 45 x
        // 0.033 = 1.485 does not. A timeout's -1 fails here too.
        EXPECT_GE(Held * ROPE_STEP, 1.5f - 1e-4f);
        EXPECT_LT((Held - 1) * ROPE_STEP, 1.5f);
        EXPECT_EQ(ROPE_STATE_FALL_SHAKE, r->GetState());
        EXPECT_TRUE(r->IsGrabbed());
        // Shakes 1.5 s, then snaps: the sound, the top released, the player let go.
        const s32 Shake = StepsUntilLeaving(r, ROPE_STATE_FALL_SHAKE, 200);
        EXPECT_NEAR(1.5f, Shake * ROPE_STEP, ROPE_STEP);
        EXPECT_EQ(ROPE_STATE_FALLEN, r->GetState());
        EXPECT_FALSE(r->IsGrabbed());
        EXPECT_FALSE(r->IsLockPos0());
        EXPECT_FALSE(r->IsClimbable());
        ASSERT_EQ(1u, s_RopeSounds.size());
        EXPECT_EQ("VineSnap", s_RopeSounds[0]);
        // Fades from 128 over 2 s.
        Steps(r, 30);
        // After 30 steps 0.99 s have passed, so alpha is about 64.6. One step changes it by about
        // 2.1, so a tolerance of 0.5 catches a miscount of one.
        EXPECT_NEAR(128.0f * (2.0f - 30 * ROPE_STEP) / 2.0f, r->GetAlpha(), 0.5f);
        // Adds the 30 steps already taken above. A timeout would give 29, far short of 2 s.
        const s32 Fade = StepsUntilLeaving(r, ROPE_STATE_FALLEN, 200) + 30;
        EXPECT_NEAR(2.0f, Fade * ROPE_STEP, ROPE_STEP);
        if (!bRegrow)
        {
            EXPECT_EQ(ROPE_STATE_GONE, r->GetState());
            // About 9.9 s, well past the 1 s regrow delay, to show that this vine stays gone.
            Steps(r, 300);
            EXPECT_EQ(ROPE_STATE_GONE, r->GetState());
            EXPECT_FALSE(r->IsClimbable());
            continue;
        }
        EXPECT_EQ(ROPE_STATE_REGROW_WAIT, r->GetState());
        StepsUntilLeaving(r, ROPE_STATE_REGROW_WAIT, 200);
        EXPECT_EQ(ROPE_STATE_HANGING, r->GetState());
        EXPECT_TRUE(r->IsClimbable());
        EXPECT_LE(r->GetNumPoints(), 3);
        EXPECT_FLOAT_EQ(255.0f, r->GetAlpha());
        // Grows back at 100 cm/s.
        Steps(r, 60);
        // Growth starts from one 30 cm segment at 3.3 cm a step, so 61 steps give 231.3. The
        // tolerance of one step lets 60 to 62 pass.
        EXPECT_NEAR(30.0f + 61 * 100.0f * ROPE_STEP, r->GetCurrentLength(), 100.0f * ROPE_STEP + 0.01f);
    }
}

TEST_F(rope_test, ElevatorChainPlaysChainLowerOnceAndVineLowerIsForVines)
{
    struct row
    {
        s32 Type;
        s32 ChainLower, VineLower;
    } Rows[] = {{ROPE_CHAIN, 1, 0}, {ROPE_VINE, 0, 1}, {ROPE_ROPE, 0, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        s_RopeSounds.clear();
        rope* r = Make(vector3(0, 1000, 0), 300.0f);
        r->m_RopeType = R.Type;
        r->m_bIsElevator = TRUE;
        // This is the total length to reach, not an amount to add: the strand goes from 300 to
        // 600.
        r->m_ElevatorLen = 600.0f;
        r->m_bDoesRegenerate = FALSE;
        r->SetGrab(3);
        StepsUntilLeaving(r, ROPE_STATE_HANGING, 100);
        EXPECT_EQ(ROPE_STATE_LOWER_SHAKE, r->GetState());
        StepsUntilLeaving(r, ROPE_STATE_LOWER_SHAKE, 100);
        EXPECT_EQ(ROPE_STATE_LOWERING, r->GetState());
        // 300 cm at 100 cm/s: about 91 steps.
        StepsUntilLeaving(r, ROPE_STATE_LOWERING, 200);
        EXPECT_EQ(ROPE_STATE_HANGING, r->GetState());
        EXPECT_FLOAT_EQ(600.0f, r->GetCurrentLength());
        s32 Chain = 0, Vine = 0;
        for (const std::string& s : s_RopeSounds)
        {
            // Each match adds 1, so an expected 1 also proves that the sound is not repeated on
            // every lowering step.
            Chain += s == "ChainLower";
            Vine += s == "VineLower";
        }
        EXPECT_EQ(R.ChainLower, Chain);
        EXPECT_EQ(R.VineLower, Vine);
    }
}

TEST_F(rope_test, ASleepingRopeDrawsOneQuadAndAnAwakeOneTwoTrianglesPerSegment)
{
    rope* r = Make(vector3(0, 1000, 0));
    r->m_SettleTime = 1.0f;
    // Room for the longest strand: 99 points make 98 segments, or 588 vertices.
    std::vector<rope_vertex> V(6 * 99);
    const vector3 Eye(0, 800, -500);
    EXPECT_EQ(17 * 6, r->BuildRibbon(Eye, V.data(), static_cast<s32>(V.size())));
    Steps(r, 40); // more than SettleTime undisturbed
    EXPECT_GT(r->GetSleepTimer(), r->GetSettleTime());
    // ASSERT, because the buffer still holds the awake ribbon and the checks below would otherwise
    // read its vertices.
    ASSERT_EQ(6, r->BuildRibbon(Eye, V.data(), static_cast<s32>(V.size())));
    // The quad runs from the anchor's height to the last point's.
    EXPECT_NEAR(1000.0f, V[0].Position.y, 1e-3f);
    EXPECT_NEAR(r->GetPoints()[17].Position.y, V[1].Position.y, 1e-3f);
    // A push wakes it.
    r->ApplyImpulse(vector3(50, 0, 0), 9);
    EXPECT_EQ(17 * 6, r->BuildRibbon(Eye, V.data(), static_cast<s32>(V.size())));
}

TEST_F(rope_test, PainPushIsFullWhenWeakAndNothingWhenStrong)
{
    struct row
    {
        f32 Weight;
        f32 Expected; // speed added to the point
    } Rows[] = {
        // Point 9 at distance 30 from the centre, radius 40 (r2 = 3600): D / r2 = 0.25.
        {1000.0f, 0.25f}, // H = 0.25: weak, applied in full
        {10.0f, 0.0f},    // H = 25 then |v| + H <= 35: applied... see below
        {1.0f, 0.0f},     // H = 250 > 35: 35 - 250 < 0 gives nothing
    };
    // The expectation used for weight 10 is this one, not the 0 in the table: the point is at
    // rest, so 0 + 25 stays within 35 and the push is applied in full.
    Rows[1].Expected = 25.0f;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Weight);
        rope* r = Make(vector3(0, 1000, 0));
        r->m_Weight = R.Weight;
        ropetest_thing* Src = Scene.Make<ropetest_thing>(66);
        Src->Move(vector3(-200, 730, 0), TRUE);
        vector3 P;
        // Point 9 hangs at y 740. A centre 30 cm to its left makes the push run along +x, the axis
        // compared below.
        const vector3 Centre = r->GetPointPosition(P, 9) - vector3(30, 0, 0);
        const vector3 Before = r->GetPoints()[9].Velocity;
        // The answer is true even for weight 1, where no speed is added.
        EXPECT_TRUE(r->OnPain(Src->GetGuid(), &Centre, 40.0f, 0, 0, 0, 0, 0));
        const vector3 After = r->GetPoints()[9].Velocity;
        EXPECT_NEAR(R.Expected, (After - Before).x, 1e-3f);
        // The top, pinned, is never pushed.
        EXPECT_EQ(vector3(0, 0, 0), r->GetPoints()[0].Velocity);
    }
}

TEST_F(rope_test, AttachWeightSetsHowMuchOfAMoveTheStrandFollows)
{
    // For a small move the strand follows Move x (1 - Weight), so 5 at weight 0.5 gives 2.5. The
    // last row shows a large move carrying the strand whole, even at weight 1.
    struct row
    {
        f32 Weight;
        f32 Move;
        f32 PointMove; // of the lowest point
    } Rows[] = {{0.0f, 5.0f, 5.0f}, {1.0f, 5.0f, 0.0f}, {0.5f, 5.0f, 2.5f}, {1.0f, 20.0f, 20.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Weight);
        ropetest_thing* Host = Scene.Make<ropetest_thing>(66);
        Host->Local = bbox(vector3(-10, -10, -10), vector3(10, 10, 10));
        Host->Move(vector3(0, 1000, 0), TRUE);
        rope* r = Make(vector3(0, 1000, 0));
        r->m_AttachGuid = Host->GetGuid();
        r->m_AttachWeight = R.Weight;
        const f32 Before = r->GetPoints()[17].Position.x;
        Host->Move(vector3(R.Move, 1000, 0), FALSE);
        // Called directly instead of through OnAdvanceLogic, so no simulation step mixes into the
        // measured shift. The rope's own position takes the full move in each row, whatever the
        // weight.
        r->FollowAttachment();
        EXPECT_NEAR(R.PointMove, r->GetPoints()[17].Position.x - Before, 1e-3f);
        EXPECT_NEAR(R.Move, r->GetPosition().x, 1e-3f);
    }
}

TEST_F(rope_test, LevelDataBuildsTheStrandAndBadValuesAreMadeSafe)
{
    level_rope_desc D;
    D.Anchor0 = {100, 900, 0};
    D.Length = 500;
    D.SegLength = 30;
    D.RopeType = 7; // clamped to a chain
    D.bFallaway = true;
    level_rope_desc Bad = D;
    Bad.SegLength = 0;
    Bad.Weight = 0;
    Bad.VTiling = -1;
    std::vector<object*> Made = Scene.Load({level_Rope(0x601, D), level_Rope(0x602, Bad)});
    // Guards the indexing below, which also relies on objects coming back in the order they were
    // given.
    ASSERT_EQ(2u, Made.size());
    rope* a = static_cast<rope*>(Made[0]);
    EXPECT_EQ(18, a->GetNumPoints());
    EXPECT_EQ(vector3(100, 900, 0), a->GetPosition());
    EXPECT_EQ(ROPE_CHAIN, a->GetRopeType());
    EXPECT_TRUE(a->m_bIsFallaway);
    rope* b = static_cast<rope*>(Made[1]);
    EXPECT_GE(b->GetSegLength(), ROPE_MIN_SEG_LENGTH);
    EXPECT_GT(b->GetWeight(), 0.0f);
    EXPECT_GT(b->GetVTiling(), 0.0f);
    // The raised segment length still asks for far more points than allowed from a 500 cm rope, so
    // the count ends at the cap.
    EXPECT_EQ(ROPE_MAX_POINTS, b->GetNumPoints());
    for (s32 i = 0; i < b->GetNumPoints(); i++)
        EXPECT_TRUE(std::isfinite(b->GetPoints()[i].TexV));
    b->ApplyImpulse(vector3(1, 0, 0), 3);
    // A push divided by the raw zero weight would give infinity or NaN, which isfinite rejects.
    EXPECT_TRUE(std::isfinite(b->GetPoints()[3].Velocity.x));
}

TEST_F(rope_test, SimulatedStrandKeepsItsSegmentLengths)
{
    rope* r = Make(vector3(0, 1000, 0));
    r->ApplyImpulse(vector3(400, 0, 0), 17);
    Steps(r, 60);
    vector3 A, B;
    // Starts at 2 because the segment between points 0 and 1 is the 20 cm remainder, not a 30 cm
    // one.
    for (s32 i = 2; i < r->GetNumPoints(); i++)
    {
        const f32 L = (r->GetPointPosition(A, i) - r->GetPointPosition(B, i - 1)).Length();
        EXPECT_NEAR(30.0f, L, 3.0f) << i;
    }
    EXPECT_EQ(vector3(0, 1000, 0), r->GetPointPosition(A, 0));
}
} // namespace
