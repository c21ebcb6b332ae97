/*
 * Tests the track controllers, from clock and cross-fade to masked mixing and the look poses that
 * the head trackers add on top. The fixture encodes a small humanoid group, puts it in a scratch
 * root and binds a handle to it. A controller is given that handle before an animation is picked,
 * because animation and bone indices are looked up in the group it then holds. Only Advance moves
 * time, and poses are read into arrays sized by the group's key count. The weight, grid cell and
 * key blending tests need no group at all.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/Animation/TrackController.h"
#include "anim_test_util.h"

using namespace anim_test;

namespace
{
// A humanoid kit group with a 31-frame looping and a 31-frame one-shot
// animation, served by the resource manager.
} // namespace

class track_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animw_group G;
        animkit_Humanoid(G, "kit");
        animkit_AddAnim(G, "LOOP", ANIMKIT_IDLE, 31, 30);
        animkit_AddAnim(G, "ONCE", ANIMKIT_ONESHOT, 31, 30);
        animkit_AddAnim(G, "HEAD_TRACK", ANIMKIT_HEADGRID, 9, 30, 0.0f, 3, 3);
        // The column runs fastest, so the group holds LOOK0000, LOOK0100, LOOK0001, LOOK0101 one
        // after another. SetLookAnims relies on neighbouring indices, so changing the loop nesting
        // would break the look grid tests.
        for (s32 j = 0; j < 2; ++j)
            for (s32 i = 0; i < 2; ++i)
            {
                char Name[32];
                std::snprintf(Name, sizeof(Name), "LOOK%02d%02d", i, j);
                animkit_AddAnim(G, Name, ANIMKIT_IDLE, 5, 30);
            }
        animkit_AddAnim(G, "BAD0000", ANIMKIT_IDLE, 5, 30);
        // WAVE sits between the two BAD animations on purpose: it breaks their run of indices,
        // which LookGridMustBeConsecutive depends on.
        animkit_AddAnim(G, "WAVE", ANIMKIT_MASKED, 31, 30);
        animkit_AddAnim(G, "BAD0100", ANIMKIT_IDLE, 5, 30);
        m_Root.Put("kit.charanim", Encode(G));
        m_Root.Bind(m_Handle, "kit.charanim");
    }
    rsc_root m_Root;
    rhandle m_Handle;
};

TEST(track_controller, WeightIsClamped)
{
    anim_track_controller T;
    struct row
    {
        // The last row matters most: comparisons with NaN are false, so a clamp can let it
        // through, yet the weight has to come out as 0.
        f32 In, Out;
    } Rows[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}};
    for (const row& R : Rows)
    {
        T.SetWeight(R.In);
        EXPECT_EQ(T.GetWeight(), R.Out);
    }
    head_track_controller H;
    H.SetWeight(2.0f);
    EXPECT_EQ(H.GetWeight(), 1.0f);
}

TEST(track_controller, GridCell)
{
    s32 i0, i1;
    f32 f;
    // With 3 columns, -1 to 1 spans cells 0 to 2. At 1 the pair stays 1 and 2 with a fraction of
    // 1, so the upper index never reaches 3.
    anim_GridCell(1.0f, 3, i0, i1, f);
    EXPECT_EQ(i0, 1);
    EXPECT_EQ(i1, 2);
    EXPECT_EQ(f, 1.0f);
    anim_GridCell(-1.0f, 3, i0, i1, f);
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 1);
    EXPECT_EQ(f, 0.0f);
    // A single column has no neighbour, so both indices are 0.
    anim_GridCell(0.0f, 1, i0, i1, f);
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 0);
}

TEST(track_controller, BlendKeysNormalisesFast)
{
    anim_key a, b, o;
    a.Identity();
    b.Identity();
    b.Rotation.Set(0.0f, 1.0f, 0.0f, 0.0f);
    b.Translation.Set(10, 0, 0);
    BlendKeys(o, a, b, 0.5f);
    EXPECT_FLOAT_EQ(o.Translation.x, 5.0f);
    // M = 0.5: k = (0.699368 * 0.5 - 1.819985) * 0.5 + 2.126369
    const f32 k = (0.699368f * 0.5f - 1.819985f) * 0.5f + 2.126369f;
    // The halfway mix gives w = y = 0.5, and k is about 1.391 where exact normalising would use
    // 1.414. The expected 0.696 therefore pins the approximation; a true square root would give
    // 0.707 and fail.
    EXPECT_FLOAT_EQ(o.Rotation.w, 0.5f * k);
    EXPECT_FLOAT_EQ(o.Rotation.y, 0.5f * k);
    // Non-unit input beyond a dot of 2 keeps a's rotation.
    a.Rotation.Set(0, 0, 0, 2);
    b.Rotation.Set(0, 0, 0, 2);
    BlendKeys(o, a, b, 0.5f);
    EXPECT_EQ(o.Rotation.w, 2.0f);
}

TEST_F(track_test, LoopingClockWrapsAndCounts)
{
    anim_track_controller T;
    T.SetAnimGroup(m_Handle);
    T.SetAnim(T.GetGroup()->GetAnimIndex("LOOP"), 0.0f);
    // 1.1 s at 30 frames a second is frame 33. A 31-frame loop wraps every 30 frames, which leaves
    // frame 3 and one loop counted.
    T.Advance(1.1f);
    EXPECT_NEAR(T.m_Frame, 3.0f, 1e-4f);
    EXPECT_EQ(T.m_nLoops, 1);
    EXPECT_EQ(T.m_PrevLoops, 0);
    // A huge step does not spin.
    T.Advance(1.0e9f);
    // 3e10 frames is far beyond what a float holds exactly, so only the range is checked. Frame 30
    // itself is excluded.
    EXPECT_GE(T.m_Frame, 0.0f);
    EXPECT_LT(T.m_Frame, 30.0f);
}

TEST_F(track_test, OneShotHoldsItsSecondToLastFrame)
{
    anim_track_controller T;
    T.SetAnimGroup(m_Handle);
    const s32 Once = T.GetGroup()->GetAnimIndex("ONCE");
    T.SetAnim(Once, 0.0f);
    // 2 s would be frame 60; the clock stops at 29, one short of the last frame, 30.
    T.Advance(2.0f);
    EXPECT_EQ(T.m_Frame, 29.0f);
    EXPECT_EQ(T.m_nLoops, 0);
    // Starting the same one-shot again neither restarts nor cross-fades.
    T.SetAnim(Once, 0.5f);
    EXPECT_EQ(T.m_Frame, 29.0f);
    EXPECT_EQ(T.m_BlendLength, 0.0f);
    // Stopped: the clock stands still until the next SetAnim.
    T.m_bStopped = 1;
    T.Advance(-5.0f);
    EXPECT_EQ(T.m_Frame, 29.0f);
}

TEST_F(track_test, CrossFadeRunsFromTheShownPose)
{
    anim_track_controller T;
    T.SetAnimGroup(m_Handle);
    anim_group* pG = T.GetGroup();
    const s32 n = anim_GetKeyCount(pG);
    T.SetAnim(pG->GetAnimIndex("ONCE"), 0.0f);
    T.Advance(0.5f); // frame 15: the arm is raised
    std::vector<anim_key> From(n), Mid(n), To(n);
    T.GetInterpKeys(From.data());
    T.SetAnim(pG->GetAnimIndex("LOOP"), 0.2f);
    EXPECT_EQ(T.m_BlendLength, 0.2f);
    std::vector<anim_key> Start(n);
    // No time has passed since SetAnim, so the fade must still show the old pose exactly; a jump
    // here would be visible as a pop.
    T.GetInterpKeys(Start.data());
    const s32 Arm = pG->GetBoneIndex("r_upperarm");
    EXPECT_NEAR(Start[Arm].Rotation.x, From[Arm].Rotation.x, 1e-5f);
    // Halfway through the 0.2 s fade. The next step brings the total to 0.25 s, and a blend length
    // of 0 then marks the fade as over.
    T.Advance(0.1f);
    T.GetInterpKeys(Mid.data());
    T.Advance(0.15f); // past the fade
    EXPECT_EQ(T.m_BlendLength, 0.0f);
    T.GetInterpKeys(To.data());
    EXPECT_GT(std::fabs(Mid[Arm].Rotation.x - To[Arm].Rotation.x), 1e-3f);
    EXPECT_LT(std::fabs(To[Arm].Rotation.x), 0.2f);
}

TEST_F(track_test, MaskedLayerMixesOnlyItsChannels)
{
    anim_track_controller Base, Layer;
    Base.SetAnimGroup(m_Handle);
    Layer.SetAnimGroup(m_Handle);
    anim_group* pG = Base.GetGroup();
    const s32 n = anim_GetKeyCount(pG);
    Base.SetAnim(pG->GetAnimIndex("ONCE"), 0.0f);
    Base.Advance(0.5f);
    Layer.SetAnim(pG->GetAnimIndex("WAVE"), 0.0f);
    Layer.Advance(0.25f);
    std::vector<anim_key> Keys(n), Before(n);
    Base.GetInterpKeys(Keys.data());
    // MixKeys writes into the array it is given, so the base pose is copied first for comparison.
    Before = Keys;
    Layer.SetWeight(1.0f);
    Layer.MixKeys(Keys.data());
    const s32 Arm = pG->GetBoneIndex("r_upperarm"), Head = pG->GetBoneIndex("head");
    EXPECT_GT(std::fabs(Keys[Arm].Rotation.z - Before[Arm].Rotation.z), 1e-3f);
    // Exact equality is intended: a bone outside the mask is left as it was, not blended with
    // itself. MixKey has to honour the same mask for a single bone.
    EXPECT_EQ(Keys[Head].Rotation.x, Before[Head].Rotation.x);
    anim_key One = Before[Head];
    Layer.MixKey(Head, One);
    EXPECT_EQ(One.Rotation.x, Before[Head].Rotation.x);
}

TEST_F(track_test, HeadTrackerAddsTheLookPose)
{
    head_track_controller H;
    H.SetAnimGroup(m_Handle);
    anim_group* pG = H.GetGroup();
    H.m_iAnim = pG->GetAnimIndex("HEAD_TRACK");
    H.m_nColumns = H.m_nRows = 3;
    H.SetWeight(1.0f);
    const s32 n = anim_GetKeyCount(pG);
    std::vector<anim_key> Keys(n);
    for (anim_key& k : Keys)
        k.Identity();
    // A translation other than zero makes a write to the root show up.
    Keys[0].Translation.Set(1, 2, 3);
    H.m_H = 1.0f; // looking fully right: column 2
    H.m_V = 0.0f;
    H.MixKeys(Keys.data());
    const s32 Head = pG->GetBoneIndex("head");
    // Yaw of 60 degrees about y.
    EXPECT_NEAR(Keys[Head].Rotation.y, std::sin(30.0f * 3.14159265f / 180.0f), 2e-3f);
    EXPECT_EQ(Keys[0].Translation.x, 1.0f); // the root is never touched
    H.SetWeight(0.0f);
    anim_key Before = Keys[Head];
    // The keys already carry the yaw, so a mix that ignored the zero weight would turn the head
    // further.
    H.MixKeys(Keys.data());
    EXPECT_EQ(Keys[Head].Rotation.y, Before.Rotation.y);
}

TEST_F(track_test, LookGridMustBeConsecutive)
{
    head_track_controller2 H;
    H.SetAnimGroup(m_Handle);
    // The last argument is what AffectsRoot reports afterwards; LookGridBlendsItsFourAnimations
    // passes 0 and gets false.
    EXPECT_TRUE(H.SetLookAnims("LOOK", 2, 2, 1));
    EXPECT_EQ(H.m_iFirstAnim, H.GetGroup()->GetAnimIndex("LOOK0000"));
    EXPECT_TRUE(H.AffectsRoot());
    H.Advance(0.1f);
    EXPECT_NEAR(H.m_Frame, 3.0f, 1e-4f);
    // BAD0100 is not the animation right after BAD0000.
    debug_capture Capture;
    EXPECT_FALSE(H.SetLookAnims("BAD", 2, 1, 0));
    // A failed call drops the grid set before it instead of keeping the LOOK index.
    EXPECT_EQ(H.m_iFirstAnim, -1);
}

TEST_F(track_test, LookGridBlendsItsFourAnimations)
{
    head_track_controller2 H;
    H.SetAnimGroup(m_Handle);
    ASSERT_TRUE(H.SetLookAnims("LOOK", 2, 2, 0));
    anim_group* pG = H.GetGroup();
    const s32 n = anim_GetKeyCount(pG);
    std::vector<anim_key> Keys(n), Cell(n);
    for (anim_key& k : Keys)
        k.Identity();
    H.SetWeight(1.0f);
    // In a corner one animation has all the weight, so the mix onto identity keys can be compared
    // with that animation alone, sampled at the tracker's own frame.
    H.m_H = -1.0f; // column 0, row 0 (v = 1 is the top row)
    H.m_V = 1.0f;
    H.Advance(5.0f / 30.0f);
    H.MixKeys(Keys.data());
    anim_keys::GetInterpKeys(pG, pG->GetAnim(H.m_iFirstAnim), H.m_Frame, Cell.data());
    const s32 Chest = pG->GetBoneIndex("chest");
    EXPECT_NEAR(Keys[Chest].Rotation.x, Cell[Chest].Rotation.x, 2e-3f);
    EXPECT_NEAR(Keys[Chest].Translation.y, Cell[Chest].Translation.y, 1e-4f);
    EXPECT_FALSE(H.AffectsRoot());
}
