#include <gtest/gtest.h>

#include <cmath>

#include "q_matrix.h"
#include "q_quaternion.h"

namespace {

// Rotation by angle about a unit axis.
quaternion quattest_AxisAngle(const vector3& axis, f32 angle)
{
    f32 s = std::sin(angle * 0.5f);
    return quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void quattest_ExpectNear(const quaternion& a, const quaternion& b, f32 tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

bool quattest_SameBits(const quaternion& a, const quaternion& b)
{
    return q_FloatBits(a.x) == q_FloatBits(b.x) && q_FloatBits(a.y) == q_FloatBits(b.y) &&
           q_FloatBits(a.z) == q_FloatBits(b.z) && q_FloatBits(a.w) == q_FloatBits(b.w);
}

} // namespace

TEST(quaternion, ProductAndRotateAgreeWithTheMatrix)
{
    const quaternion a = quattest_AxisAngle(vector3(0, 1, 0), 0.7f);
    const quaternion b = quattest_AxisAngle(vector3(0.6f, 0, 0.8f), -1.3f);
    const vector3 v(1.5f, -2.0f, 0.25f);
    // a * b applies b first.
    vector3 viaProduct = (a * b).Rotate(v);
    vector3 viaSteps = a.Rotate(b.Rotate(v));
    EXPECT_NEAR(viaProduct.x, viaSteps.x, 1e-5f);
    EXPECT_NEAR(viaProduct.y, viaSteps.y, 1e-5f);
    EXPECT_NEAR(viaProduct.z, viaSteps.z, 1e-5f);
    // The matrix of a quaternion turns vectors the same way.
    matrix4 M;
    M.Setup(a * b);
    vector3 viaMatrix = M.Transform(v);
    EXPECT_NEAR(viaMatrix.x, viaSteps.x, 1e-5f);
    EXPECT_NEAR(viaMatrix.y, viaSteps.y, 1e-5f);
    EXPECT_NEAR(viaMatrix.z, viaSteps.z, 1e-5f);
    // A quarter turn about Y takes forward to +X, as radian3 yaw does.
    vector3 f = quattest_AxisAngle(vector3(0, 1, 0), Q_HALF_PI).Rotate(vector3(0, 0, 1));
    EXPECT_NEAR(f.x, 1.0f, 1e-6f);
    EXPECT_NEAR(f.z, 0.0f, 1e-6f);
}

TEST(quaternion, Slerp)
{
    const quaternion a = quattest_AxisAngle(vector3(0, 1, 0), 0.4f);
    const quaternion b = quattest_AxisAngle(vector3(1, 0, 0), 1.2f);
    quaternion out;
    q_QuatSlerp(out, a, b, 0.0f);
    quattest_ExpectNear(out, a, 1e-6f);
    q_QuatSlerp(out, a, b, 1.0f);
    quattest_ExpectNear(out, b, 1e-6f);
    // Equal inputs return the first one bit for bit.
    q_QuatSlerp(out, a, a, 0.37f);
    EXPECT_TRUE(quattest_SameBits(out, a));
    // Same rotation with the opposite sign: the shorter arc is no arc; a comes back as it is.
    q_QuatSlerp(out, -a, a, 0.5f);
    EXPECT_TRUE(quattest_SameBits(out, -a));
    // Half-way between a 0.4 and a 1.6 turn about Y is a 1.0 turn; given b with the other
    // sign, the blend keeps to the shorter arc from -a.
    const quaternion y16 = quattest_AxisAngle(vector3(0, 1, 0), 1.6f);
    q_QuatSlerp(out, a, y16, 0.5f);
    quattest_ExpectNear(out, quattest_AxisAngle(vector3(0, 1, 0), 1.0f), 1e-6f);
    q_QuatSlerp(out, a, -y16, 0.5f);
    quattest_ExpectNear(out, -quattest_AxisAngle(vector3(0, 1, 0), 1.0f), 1e-6f);

    q_QuatSlerpIdentity(out, y16, 0.0f);
    quattest_ExpectNear(out, y16, 1e-6f);
    q_QuatSlerpIdentity(out, y16, 0.25f);
    quattest_ExpectNear(out, quattest_AxisAngle(vector3(0, 1, 0), 1.2f), 1e-6f);
    q_QuatSlerpIdentity(out, -y16, 1.0f);
    quattest_ExpectNear(out, quaternion(0, 0, 0, 1), 1e-6f);
}

TEST(quaternion, BlendLinear)
{
    const quaternion q = quattest_AxisAngle(vector3(0.48f, 0.6f, 0.64f), 2.1f);
    quaternion out;
    // q and -q are the same rotation: the blend returns -q.
    q_QuatBlendLinear(out, q, -q, 0.5f);
    quattest_ExpectNear(out, -q, 2e-3f);
    // The blend of two turns about one axis lies between them, about unit length.
    const quaternion a = quattest_AxisAngle(vector3(0, 0, 1), 0.2f);
    const quaternion b = quattest_AxisAngle(vector3(0, 0, 1), 0.8f);
    q_QuatBlendLinear(out, a, b, 0.5f);
    quattest_ExpectNear(out, quattest_AxisAngle(vector3(0, 0, 1), 0.5f), 2e-3f);
    EXPECT_NEAR(out.Dot(out), 1.0f, 4e-3f);

    q_QuatBlendLinearIdentity(out, -b, 1.0f);
    quattest_ExpectNear(out, quaternion(0, 0, 0, 1), 2e-3f);
    q_QuatBlendLinearIdentity(out, b, 0.0f);
    quattest_ExpectNear(out, b, 2e-3f);
    q_QuatBlendLinearIdentity(out, -b, 0.5f);
    quattest_ExpectNear(out, quattest_AxisAngle(vector3(0, 0, 1), 0.4f), 2e-3f);
}
