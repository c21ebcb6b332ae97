// Sliders: runs between the poses at the rate, toggles during a run, the yaw
// rule, the pose matrix at rest, rates of 0 and below, level data and the
// position properties.
#include <gtest/gtest.h>

#include <cmath>

#include "Support/World/Pickup/interact1_test_support.h"
#include "Support/World/Slider/Slider.h"

// Checks how a slider travels between its two poses when it is toggled and then advanced in fixed
// steps. Gate imports a slider with pose 0 at the origin and pose 1 at x = 100, and StepsToArrive
// drives OnAdvanceLogic until the run ends. The tests read the moving pose during a run and the
// pose matrix at rest, and the last one sends the object through a level data round trip before
// setting its properties.
constexpr f32 LTEST_STEP = 1.0f / 30.0f;

class slider_test : public i1_world
{
protected:
    slider* Gate(std::vector<level_world1_value> Extra)
    {
        PutBox("box.rgeom");
        level_interact1_object O = level_Interact1Object("Slider", 0x39, "Gate", "box.rgeom", {0, 0, 0});
        O.Values.push_back(level_W1("Position0", {0, 0, 0}));
        O.Values.push_back(level_W1("Position1", {100, 0, 0}));
        for (const level_world1_value& V : Extra)
            O.Values.push_back(V);
        const std::vector<guid> G = ImportI1({O});
        return G.empty() ? nullptr : Get<slider>(G[0]);
    }
    // Counts the arriving step too, so a run that ends on the first call gives 1. A result of -1
    // means the slider was still moving after Limit steps.
    static s32 StepsToArrive(slider* s, s32 Limit = 1000)
    {
        for (s32 i = 1; i <= Limit; i++)
        {
            s->OnAdvanceLogic(LTEST_STEP);
            if (!s->IsMoving())
                return i;
        }
        return -1;
    }
};

TEST_F(slider_test, RunLastsOneOverRateAndIgnoresToggles)
{
    // A run takes 1 / Rate seconds: rate 0.5 needs 2 s, which is 60 steps. Rates of 0 and below
    // arrive on the first step.
    struct row
    {
        f32 Rate;
        s32 Steps; // steps of 1/30 s until arrival
    } Rows[] = {{1.0f, 30}, {0.5f, 60}, {2.0f, 15}, {0.0f, 1}, {-3.0f, 1}};
    for (const row& r : Rows)
    {
        slider* s = Gate({level_W1("Rate", {r.Rate})});
        ASSERT_NE(s, nullptr);
        s->OnToggle();
        s->OnToggle(); // during the run: ignored
        const s32 n = StepsToArrive(s);
        EXPECT_NEAR(n, r.Steps, 1) << r.Rate;
        EXPECT_EQ(s->GetCurrentPose(), 1) << r.Rate;
        // Every row imports the same GUID 0x39, so this slider goes before the next one is made.
        g_ObjMgr.DestroyObject(s->GetGuid());
    }
}

TEST_F(slider_test, SecondToggleAfterArrivalSendsItBack)
{
    slider* s = Gate({level_W1("Rate", {2})});
    s->OnToggle();
    StepsToArrive(s);
    EXPECT_EQ(s->Toggle(), 1);
    EXPECT_EQ(s->GetTargetPose(), 0);
    s->OnAdvanceLogic(LTEST_STEP);
    EXPECT_NEAR(s->GetMovingPosition().x, 100.0f, 0.01f); // starts from pose 1
    StepsToArrive(s);
    EXPECT_EQ(s->GetCurrentPose(), 0);
}

TEST_F(slider_test, AtRestInPoseOneTheMatrixIsPoseOnes)
{
    slider* s = Gate({level_W1("Rate", {1}), level_W1("Yaw1", {1.5})});
    s->OnToggle();
    StepsToArrive(s);
    matrix4 M;
    s->GetL2W(&M);
    EXPECT_NEAR(M.m[12], 100.0f, 0.001f);
    // Yaw 1.5: the z axis turns towards x.
    EXPECT_NEAR(M.m[8], std::sin(1.5f), 1e-4f);
    EXPECT_LT(s->GetPosition().x, 100.0f); // the object stays at the last interpolated place
}

TEST_F(slider_test, YawIncreasingWithYaw1BelowYaw0RunsFromYaw1ToYaw0)
{
    slider* s = Gate({level_W1("Yaw0", {2.0}), level_W1("Yaw1", {1.0}), level_W1("YawIncreasing", {1})});
    s->OnToggle();
    s->OnAdvanceLogic(LTEST_STEP); // t = 0
    EXPECT_NEAR(s->GetMovingYaw(), 1.0f, 1e-4f);
    // The first step left t at 0, so these 15 steps bring 0.5 s: 1.0 + 0.5 * (2.0 - 1.0) = 1.5.
    for (s32 i = 0; i < 15; i++)
        s->OnAdvanceLogic(LTEST_STEP);
    EXPECT_NEAR(s->GetMovingYaw(), 1.5f, 1e-3f); // t = 0.5
    StepsToArrive(s);
    // The run ends towards yaw 2.0, but the resting matrix takes the pose's own yaw: sin(1.0) is
    // 0.841, while sin(2.0) would give 0.909.
    matrix4 M;
    s->GetPoseMatrix(&M);
    EXPECT_NEAR(M.m[8], std::sin(1.0f), 1e-4f); // at rest in pose 1: Yaw1
}

TEST_F(slider_test, LevelDataRoundTripsAndPositionPropertiesMoveIt)
{
    slider* s = Gate({level_W1("Rate", {0.25}), level_W1("Pitch1", {0.5}), level_W1("PitchIncreasing", {0})});
    slider* t = RoundTrip(s, "Slider");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetRate(), 0.25f);
    EXPECT_FLOAT_EQ(t->GetPosition1().x, 100.0f);
    prop_query Out;
    ASSERT_TRUE(t->GetProperty(&Out, "Pitch1"));
    EXPECT_FLOAT_EQ(Out.Data.Float, 0.5f);
    ASSERT_TRUE(t->GetProperty(&Out, "Pitch Increasing"));
    EXPECT_FALSE(Out.Data.Bool);

    prop_query Q;
    // "Position" writes pose 0 and takes the object along, with x held to the limit of 100000.
    Q.SetVector3(vector3(500000, 20, 0));
    EXPECT_TRUE(t->SetProperty("Position", Q));
    EXPECT_FLOAT_EQ(t->GetPosition0().x, 100000.0f); // clamped
    EXPECT_FLOAT_EQ(t->GetPosition().y, 20.0f);
    Q.SetFloat(7.0f);
    EXPECT_TRUE(t->SetProperty("Position1\\Y", Q));
    EXPECT_FLOAT_EQ(t->GetPosition1().y, 7.0f);
    EXPECT_FLOAT_EQ(t->GetPosition().y, 20.0f); // pose 1 does not move the object
    // "Rate" holds a float, so an integer query is refused.
    Q.SetInt(1);
    EXPECT_FALSE(t->SetProperty("Rate", Q));
}
