// Breakaways: the countdown from the first step on it, the collapse, hiding
// one second before the animation ends, animations without a frame rate and
// the level data.
#include <gtest/gtest.h>

#include "Support/World/Breakaway/Breakaway.h"
#include "Support/World/Pickup/interact1_test_support.h"

constexpr f32 BTEST_STEP = 1.0f / 30.0f;

class breakaway_test : public i1_world
{
protected:
    breakaway* Plank(s32 nFrames, s32 Fps, f32 Delay)
    {
        PutBox("plank.rgeom");
        animw_group G = anim_test::Chain(2, "fall", nFrames, Fps, false, [](s32 f) {
            return anim_test::KeyAt(static_cast<f32>(f));
        });
        PutAnim("fall.anim", G);
        level_interact1_object O = level_Interact1Object("Breakaway", 0x33, "Plank", "plank.rgeom", {0, 0, 0});
        O.Values.push_back(level_W1Text("AnimationResource", "fall.anim"));
        O.Values.push_back(level_W1("CollapseDelay", {Delay}));
        const std::vector<guid> Made = ImportI1({O});
        return Made.empty() ? nullptr : Get<breakaway>(Made[0]);
    }
};

TEST_F(breakaway_test, CountsDownCollapsesAndHidesOneSecondBeforeTheEnd)
{
    breakaway* b = Plank(91, 30, 0.5f); // 3 s of animation
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->AnimDataAvailable());
    EXPECT_STREQ(b->GetStateName(), "BREAKAWAY");
    Steps(b, 30, BTEST_STEP); // not stood on: nothing
    EXPECT_STREQ(b->GetStateName(), "BREAKAWAY");
    b->StartCollapse();
    Steps(b, 15, BTEST_STEP); // 0.5 s: elapsed must exceed the delay
    EXPECT_STREQ(b->GetStateName(), "BREAKAWAY");
    b->StartCollapse(); // standing on it again does not restart the countdown
    Steps(b, 1, BTEST_STEP);
    EXPECT_STREQ(b->GetStateName(), "ANIMATING");
    // 90 frames to go at 30 fps; hidden once less than 30 frames remain.
    Steps(b, 59, BTEST_STEP);
    EXPECT_STREQ(b->GetStateName(), "ANIMATING");
    Steps(b, 3, BTEST_STEP);
    EXPECT_STREQ(b->GetStateName(), "HIDDEN");
    EXPECT_FALSE(b->IsCollapsing());
    const f32 Frame = b->GetAnimPlayer()->m_Frame;
    Steps(b, 10, BTEST_STEP); // gone: no further logic
    EXPECT_EQ(b->GetAnimPlayer()->m_Frame, Frame);
}

TEST_F(breakaway_test, ShortAnimationHidesAtTheFirstStepWithoutBeingStoodOn)
{
    breakaway* b = Plank(20, 30, 0.0f); // less than a second from frame 0
    ASSERT_NE(b, nullptr);
    b->OnAdvanceLogic(BTEST_STEP);
    EXPECT_STREQ(b->GetStateName(), "HIDDEN");
}

TEST_F(breakaway_test, AnimationWithoutAFrameRateNeverDividesByIt)
{
    breakaway* b = Plank(20, 0, 0.0f);
    ASSERT_NE(b, nullptr);
    b->StartCollapse();
    Steps(b, 30, BTEST_STEP);
    EXPECT_FALSE(b->IsHidden());
}

TEST_F(breakaway_test, CollapseDelayRoundTripsAndIsNotSaved)
{
    breakaway* b = Plank(91, 30, 2.5f);
    breakaway* c = RoundTrip(b, "Breakaway");
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->GetCollapseDelay(), 2.5f);
    prop_query Q;
    Q.SetInt(1);
    EXPECT_FALSE(c->SetProperty("CollapseDelay", Q));
    prop_SetSavedOnly(TRUE);
    prop_enum List;
    c->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    EXPECT_LT(List.Find("CollapseDelay"), 0);
}
