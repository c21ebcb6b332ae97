// The behaviour states' shared bearing: the turn thresholds measure from it,
// so its sign, its range and its reduction of far-off headings matter.
#include "Support/NPC/AI/AIStateHelpers.h"
#include "q_math.h"

#include <gtest/gtest.h>

// The NPC at the origin; a point's bearing against a heading (yaw 0 looks
// along +z): positive to the left (+x here), pi behind, reduced into [-pi, pi).
TEST(AIStateHelpers, BearingOfAPoint)
{
    const struct
    {
        const char* pName;
        vector3 Offset;
        f32 Heading, Want;
    } Rows[] = {
        {"ahead", vector3(0, 0, 100), 0.0f, 0.0f},
        {"to the left", vector3(100, 0, 0), 0.0f, Q_HALF_PI},
        {"to the right", vector3(-100, 0, 0), 0.0f, -Q_HALF_PI},
        {"behind", vector3(0, 0, -100), 0.0f, -Q_PI},
        {"ahead of a turned NPC", vector3(100, 0, 0), Q_HALF_PI, 0.0f},
        {"heading many turns round", vector3(0, 0, 100), 10.0f * Q_TWO_PI + 0.25f, -0.25f},
        {"heading far below", vector3(100, 0, 0), -7.0f * Q_TWO_PI, Q_HALF_PI},
        {"on the NPC", vector3(0, 0, 0), 0.5f, -0.5f},
        {"height ignored", vector3(0, 500, 100), 0.0f, 0.0f},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const f32 b = aistate_Bearing(R.Offset, R.Heading);
        EXPECT_NEAR(b, R.Want, 0.0005f);
        EXPECT_GE(b, -Q_PI);
        EXPECT_LT(b, Q_PI);
    }
    // A heading that is no number gives no number, and never a hang.
    EXPECT_FALSE(q_IsValid(aistate_Bearing(vector3(0, 0, 1), 1.0e30f * 1.0e30f)));
}
