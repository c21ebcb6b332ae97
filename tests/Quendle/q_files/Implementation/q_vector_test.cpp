/*
 * Checks the arithmetic, normalizing, rotation and segment queries of vector3 against expected
 * values written into the tests. A shared helper compares component by component, with tolerance 0
 * where the result must be exact and a small one where rounding is allowed. Cases of one kind sit
 * in tables, and the trace names the row that failed. The rotation tests together fix the
 * convention the math relies on: +Z is forward, +Y is up, and roll, pitch and yaw are applied in
 * that order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "q_vector.h"

namespace {

// With tol 0 the components must be equal, though -0 still matches 0. A NaN fails at any
// tolerance, so a bad division cannot slip through.
void vectortest_ExpectNear(const vector3& a, const vector3& b, f32 tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(vector3, ArithmeticDotCrossLength)
{
    vector3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 0.5f, 2.0f);
    vectortest_ExpectNear(a + b, vector3(-3.0f, 2.5f, 5.0f), 0.0f);
    vectortest_ExpectNear(a - b, vector3(5.0f, 1.5f, 1.0f), 0.0f);
    vectortest_ExpectNear(-a, vector3(-1.0f, -2.0f, -3.0f), 0.0f);
    vectortest_ExpectNear(2.0f * a, a * 2.0f, 0.0f);
    // Division multiplies by the reciprocal: 3 * (1/3) is not 1 in floats.
    EXPECT_EQ((vector3(3.0f, 0.0f, 0.0f) / 3.0f).x, 3.0f * (1.0f / 3.0f));
    EXPECT_EQ(a.Dot(b), -4.0f + 1.0f + 6.0f);
    // The terms come to (2.5, -14, 8.5). The next check fixes the handedness: X cross Y is +Z.
    vectortest_ExpectNear(a.Cross(b), vector3(2.0f * 2.0f - 3.0f * 0.5f, 3.0f * -4.0f - 1.0f * 2.0f, 1.0f * 0.5f - 2.0f * -4.0f), 0.0f);
    vectortest_ExpectNear(vector3(1, 0, 0).Cross(vector3(0, 1, 0)), vector3(0, 0, 1), 0.0f);
    EXPECT_EQ(vector3(2.0f, 3.0f, 6.0f).Length(), 7.0f);
    EXPECT_EQ(vector3(2.0f, 3.0f, 6.0f).LengthSquared(), 49.0f);
}

TEST(vector3, SafeNormalize)
{
    vector3 v(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(v.SafeNormalize());
    vectortest_ExpectNear(v, vector3(0, 0, 0), 0.0f);

    // An infinite length has no direction. The vector must end up zero, not keep its old values or
    // turn into NaN.
    v.Set(INFINITY, 1.0f, 0.0f);
    EXPECT_FALSE(v.SafeNormalize());
    vectortest_ExpectNear(v, vector3(0, 0, 0), 0.0f);

    v.Set(3.0f, 0.0f, -4.0f);
    EXPECT_TRUE(v.SafeNormalize());
    vectortest_ExpectNear(v, vector3(0.6f, 0.0f, -0.8f), 1e-7f);
}

TEST(vector3, RotationConventions)
{
    struct row
    {
        const char* name;
        radian3 r;
        vector3 forward;  // (0, 0, 1) turned by r
    };
    const f32 h = Q_HALF_PI;
    // In the last row pitch comes first and gives (0, -sin 0.5, cos 0.5); yaw then splits cos 0.5
    // between X and Z. Yaw first would leave X at the full sin 1.
    const row rows[] = {
        {"none", radian3(0, 0, 0), vector3(0, 0, 1)},
        {"positive pitch looks down", radian3(h, 0, 0), vector3(0, -1, 0)},
        {"positive yaw turns toward +X", radian3(0, h, 0), vector3(1, 0, 0)},
        {"roll leaves forward", radian3(0, 0, 1.0f), vector3(0, 0, 1)},
        {"pitch then yaw", radian3(0.5f, 1.0f, 0.3f),
         vector3(std::sin(1.0f) * std::cos(0.5f), -std::sin(0.5f), std::cos(1.0f) * std::cos(0.5f))},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        vector3 v;
        v.SetFromRotation(r.r);
        vectortest_ExpectNear(v, r.forward, 1e-6f);
        // The same forward vector is expected without the roll, since turning about Z cannot move
        // (0, 0, 1).
        v.SetFromPitchYaw(r.r.Pitch, r.r.Yaw);
        vectortest_ExpectNear(v, r.forward, 1e-6f);
    }
    // Roll is applied first: with up (0, 1, 0), roll then pitch differs from pitch then roll.
    vector3 up(0, 1, 0);
    // Pitch first would turn up to (0, 0, 1), and the roll about Z would leave it there.
    up.Rotate(radian3(h, 0, h));  // roll about Z to (-1, 0, 0), then pitch leaves X alone
    vectortest_ExpectNear(up, vector3(-1, 0, 0), 1e-6f);

    struct axis_row
    {
        const char* name;
        s32 axis;
        vector3 in, out;
    };
    const axis_row axes[] = {
        {"X turns +Y to +Z", 0, vector3(0, 1, 0), vector3(0, 0, 1)},
        {"Y turns +Z to +X", 1, vector3(0, 0, 1), vector3(1, 0, 0)},
        {"Y turns +X to -Z", 1, vector3(1, 0, 0), vector3(0, 0, -1)},
        {"Z turns +X to +Y", 2, vector3(1, 0, 0), vector3(0, 1, 0)},
    };
    for (const axis_row& a : axes)
    {
        SCOPED_TRACE(a.name);
        vector3 v = a.in;
        if (a.axis == 0)
            v.RotateX(h);
        else if (a.axis == 1)
            v.RotateY(h);
        else
            v.RotateZ(h);
        // q_sincos snaps the near-zero cosine, so quarter turns are exact.
        vectortest_ExpectNear(v, a.out, 0.0f);
    }
}

TEST(vector3, ClosestVectorToSegment)
{
    struct row
    {
        const char* name;
        vector3 p, expected;
    };
    // The result points from the vector to the segment: (13, 0, 4) is clamped to B at (10, 0, 0),
    // which gives (-3, 0, -4).
    const vector3 a(0, 0, 0), b(10, 0, 0);
    const row rows[] = {
        {"before A", vector3(-2, 1, 0), vector3(2, -1, 0)},
        {"beyond B", vector3(13, 0, 4), vector3(-3, 0, -4)},
        {"beside the middle", vector3(4, 3, 0), vector3(0, -3, 0)},
        {"on the segment", vector3(5, 0, 0), vector3(0, 0, 0)},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        vectortest_ExpectNear(r.p.GetClosestVectorToSegment(a, b), r.expected, 1e-6f);
    }
    // A degenerate segment gives the vector to its one point.
    vectortest_ExpectNear(vector3(1, 1, 1).GetClosestVectorToSegment(a, a), vector3(-1, -1, -1), 0.0f);
}
