/*
 * Checks matrix4 mostly by what it does to points: a matrix is built from scale, angles,
 * translation or a quaternion, and its result is compared with the same steps done separately or
 * in another order. Matrices are stored column by column and multiply column vectors, so in A * B
 * it is B that acts first. The affine helper matrix and the point table are shared by several
 * tests, which work on copies. Tolerances grow with the size of the values; a tolerance of zero
 * asks for equal floats.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "q_matrix.h"

namespace {

void matrixtest_ExpectNear(const vector3& a, const vector3& b, f32 tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void matrixtest_ExpectNear(const matrix4& a, const matrix4& b, f32 tol)
{
    for (s32 i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "float " << i;
}

// A general affine matrix: rotation, non-uniform scale and translation.
matrix4 matrixtest_Affine()
{
    matrix4 M;
    // Scale acts first, then rotation, then translation. The determinant is 2 * 0.5 * 3 = 3, far
    // from the limit below which the affine inverse refuses a matrix.
    M.Setup(vector3(2.0f, 0.5f, 3.0f), radian3(0.3f, -1.2f, 0.5f), vector3(10.0f, -20.0f, 5.0f));
    return M;
}

// The origin shows the translation alone, and the far point magnifies small errors in the
// rotation.
const vector3 MATRIXTEST_POINTS[] = {vector3(1, 2, 3), vector3(-4, 0.5f, 7), vector3(0, 0, 0), vector3(100, -50, 25)};

} // namespace

TEST(matrix4, LayoutAndTransforms)
{
    matrix4 M;
    M.Identity();
    M.SetTranslation(vector3(7, 8, 9));
    // Element (row r, column c) is float 4c + r: the translation is floats 12, 13, 14.
    EXPECT_EQ(M.m[12], 7.0f);
    EXPECT_EQ(M.m[13], 8.0f);
    EXPECT_EQ(M.m[14], 9.0f);
    EXPECT_EQ(M(1, 3), 8.0f);
    M.SetRows(vector3(1, 2, 3), vector3(4, 5, 6), vector3(7, 8, 9.5f));
    EXPECT_EQ(M.m[4], 2.0f);  // row 0, column 1
    EXPECT_EQ(M.m[1], 4.0f);  // row 1, column 0
    // Column 0 is (1, 4, 7), and SetRows has left the translation (7, 8, 9) in place, so the x
    // axis lands on (8, 12, 16).
    matrixtest_ExpectNear(M.Transform(vector3(1, 0, 0)), vector3(1 + 7, 4 + 8, 7 + 9), 0.0f);
    // RotateVector leaves the translation out, so the y axis gives just column 1.
    matrixtest_ExpectNear(M.RotateVector(vector3(0, 1, 0)), vector3(2, 5, 8), 0.0f);

    vector3 out[4];
    const matrix4 A = matrixtest_Affine();
    // The batch form must give the same values as single transforms, hence the zero tolerance.
    A.TransformPoints(MATRIXTEST_POINTS, out, 4);
    for (s32 i = 0; i < 4; i++)
        matrixtest_ExpectNear(out[i], A.Transform(MATRIXTEST_POINTS[i]), 0.0f);
}

TEST(matrix4, SetupFromAnglesMatchesVectorRotation)
{
    const radian3 rows[] = {radian3(0, 0, 0), radian3(0.3f, -1.2f, 0.5f), radian3(-1.4f, 2.9f, -0.7f),
                            radian3(Q_HALF_PI, 0.2f, 0.1f)};
    for (const radian3& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.Pitch << " " << r.Yaw << " " << r.Roll);
        matrix4 M;
        M.Setup(r);
        for (const vector3& p : MATRIXTEST_POINTS)
        {
            vector3 v = p;
            // vector3::Rotate gives a reference that does not go through the matrix. The farthest
            // point is about 115 units out, which is why the tolerance is wider than for unit
            // vectors.
            v.Rotate(r);
            matrixtest_ExpectNear(M.Transform(p), v, 2e-4f);
        }
        EXPECT_EQ(M.m[3], 0.0f);
        EXPECT_EQ(M.m[15], 1.0f);
        EXPECT_EQ(M.m[12], 0.0f);
    }
    matrix4 M, I;
    M.Setup(radian3(0, 0, 0));
    I.Identity();
    matrixtest_ExpectNear(M, I, 0.0f);
}

TEST(matrix4, GetRotation)
{
    struct row
    {
        const char* name;
        vector3 scale;
        radian3 in, expected;
    };
    // With pitch at a quarter turn only one combination of yaw and roll can be recovered: their
    // difference looking down, 0.3 - 0.4 = -0.1, and their sum looking up, 0.7.
    const row rows[] = {
        {"round trip", vector3(1, 1, 1), radian3(0.3f, -1.2f, 0.5f), radian3(0.3f, -1.2f, 0.5f)},
        {"scaled round trip", vector3(3, 0.2f, 5), radian3(-0.9f, 2.5f, -2.0f), radian3(-0.9f, 2.5f, -2.0f)},
        {"zero", vector3(1, 1, 1), radian3(0, 0, 0), radian3(0, 0, 0)},
        // Looking straight down: yaw and roll are one turn, all put into roll.
        {"pitch down", vector3(1, 1, 1), radian3(Q_HALF_PI, 0.4f, 0.3f), radian3(Q_HALF_PI, 0.0f, 0.3f - 0.4f)},
        {"pitch up", vector3(1, 1, 1), radian3(-Q_HALF_PI, 0.4f, 0.3f), radian3(-Q_HALF_PI, 0.0f, 0.3f + 0.4f)},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        matrix4 M;
        M.Setup(r.scale, r.in, vector3(1, 2, 3));
        radian3 g = M.GetRotation();
        EXPECT_NEAR(g.Pitch, r.expected.Pitch, 1e-3f);
        // Yaw must be exactly zero in the rows that expect zero and in no others; the tolerance
        // alone would accept a small leftover.
        EXPECT_EQ(g.Yaw == 0.0f, r.expected.Yaw == 0.0f);
        EXPECT_NEAR(g.Yaw, r.expected.Yaw, 1e-3f);
        EXPECT_NEAR(g.Roll, r.expected.Roll, 1e-3f);
    }
}

TEST(matrix4, QuaternionRoundTrip)
{
    // The rows make each component in turn the largest, since dividing by a small one would lose
    // precision in the way back from matrix to quaternion.
    const quaternion rows[] = {
        quaternion(0, 0, 0, 1),
        quaternion(0.0f, 0.38941834f, 0.0f, 0.92106099f),  // W largest
        quaternion(0.9f, 0.1f, -0.3f, 0.3f),               // X largest
        quaternion(0.1f, -0.95f, 0.2f, 0.1f),              // Y largest
        quaternion(-0.2f, 0.1f, 0.9f, -0.3f),              // Z largest, negative w
    };
    for (quaternion q : rows)
    {
        // The rows are only roughly of unit length, so each copy is normalised before it serves as
        // the expected value.
        f32 k = 1.0f / std::sqrt(q.Dot(q));
        q.Set(q.x * k, q.y * k, q.z * k, q.w * k);
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        matrix4 M;
        M.Setup(q);
        M.PreScale(vector3(2.0f, 3.0f, 0.5f));  // scale is removed first
        quaternion g = M.GetQuaternion();
        // q and -q describe the same rotation, so the result may come back with all signs flipped,
        // as can happen for the row with negative w. The sign of the dot product brings both to
        // the same side.
        f32 sign = g.Dot(q) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(g.x * sign, q.x, 1e-5f);
        EXPECT_NEAR(g.y * sign, q.y, 1e-5f);
        EXPECT_NEAR(g.z * sign, q.z, 1e-5f);
        EXPECT_NEAR(g.w * sign, q.w, 1e-5f);
        EXPECT_NEAR(g.Dot(g), 1.0f, 1e-6f);
    }
}

TEST(matrix4, ProductScaleAndTranslate)
{
    const matrix4 A = matrixtest_Affine();
    matrix4 B;
    B.Setup(vector3(1, 1, 1), radian3(1.0f, 0.2f, -0.4f), vector3(-3, 4, 1));
    const matrix4 AB = A * B;
    // The product must equal applying B and then A to each point.
    for (const vector3& p : MATRIXTEST_POINTS)
        matrixtest_ExpectNear(AB.Transform(p), A.Transform(B.Transform(p)), 1e-3f);

    // The negative factor adds a mirroring to the uneven scale.
    const vector3 s(2, -3, 0.5f);
    matrix4 pre = A, post = A;
    pre.PreScale(s);
    post.PostScale(s);
    for (const vector3& p : MATRIXTEST_POINTS)
    {
        // PreScale acts on the point before the matrix; PostScale, checked below, acts on the
        // finished result, translation included.
        matrixtest_ExpectNear(pre.Transform(p), A.Transform(vector3(p.x * s.x, p.y * s.y, p.z * s.z)), 1e-3f);
        vector3 q = A.Transform(p);
        matrixtest_ExpectNear(post.Transform(p), vector3(q.x * s.x, q.y * s.y, q.z * s.z), 1e-3f);
    }
    matrixtest_ExpectNear(A.GetScale(), vector3(2.0f, 0.5f, 3.0f), 1e-6f);
    matrix4 cleared = A;
    cleared.ClearScale();
    matrixtest_ExpectNear(cleared.GetScale(), vector3(1, 1, 1), 1e-6f);
    // ClearScale must leave the translation exactly as it was.
    matrixtest_ExpectNear(cleared.GetTranslation(), A.GetTranslation(), 0.0f);

    // Translate applies after the matrix, also for a projective fourth row.
    matrix4 T = A;
    T.Translate(vector3(1, 2, 3));
    matrixtest_ExpectNear(T.Transform(vector3(5, 6, 7)), A.Transform(vector3(5, 6, 7)) + vector3(1, 2, 3), 1e-4f);
    matrix4 P;
    P.Identity();
    P.m[11] = 1.0f;  // w' = z
    P.m[15] = 0.0f;
    P.Translate(vector3(1, 2, 3));
    // Column 2 now carries the translation times its fourth-row entry.
    EXPECT_EQ(P.m[8], 1.0f);
    // Column 2 was (0, 0, 1) with fourth-row entry 1, so adding 1 * (1, 2, 3) gives (1, 2, 4).
    // Column 3 has fourth-row entry 0 and stays at zero.
    EXPECT_EQ(P.m[9], 2.0f);
    EXPECT_EQ(P.m[10], 4.0f);
    EXPECT_EQ(P.m[12], 0.0f);
}

TEST(matrix4, Inverses)
{
    const matrix4 A = matrixtest_Affine();
    matrix4 I;
    I.Identity();

    matrix4 inv = A;
    ASSERT_TRUE(inv.InvertAffine());
    // Both orders are checked, so that the inverse holds from the left and from the right.
    matrixtest_ExpectNear(inv * A, I, 1e-4f);
    matrixtest_ExpectNear(A * inv, I, 1e-4f);

    // The general inverse, on a matrix with a projective row and a zero in the first
    // pivot position so that rows must be exchanged.
    matrix4 G;
    // Listed column by column: the leading 0 is row 0, column 0, and 0.5, 0, 1 and 2 form the
    // fourth row.
    const f32 g[16] = {0, 2, 1, 0.5f, 3, 1, 0, 0, 1, 4, 2, 1, 5, -1, 3, 2};
    for (s32 i = 0; i < 16; i++)
        G.m[i] = g[i];
    matrix4 ginv = G;
    ASSERT_TRUE(ginv.Invert());
    matrixtest_ExpectNear(ginv * G, I, 1e-4f);
    matrixtest_ExpectNear(G * ginv, I, 1e-4f);
    matrix4 ainv = A;
    ASSERT_TRUE(ainv.Invert());
    // On an affine matrix the general inverse has to agree with the affine one.
    matrixtest_ExpectNear(ainv, inv, 1e-5f);

    // Singular matrices: false and the matrix unchanged.
    struct row
    {
        const char* name;
        bool affine;
        matrix4 M;
    };
    matrix4 zeroAxis = A;
    // Floats 4 to 6 are the image of the y axis. With them at zero the matrix flattens space and
    // the determinant is 0.
    zeroAxis.m[4] = zeroAxis.m[5] = zeroAxis.m[6] = 0.0f;
    matrix4 repeated = G;
    // Column 2 becomes twice column 0, so the columns are linearly dependent although none of them
    // is zero.
    for (s32 r = 0; r < 4; r++)
        repeated.m[8 + r] = repeated.m[r] * 2.0f;
    matrix4 tiny = I;
    tiny.PreScale(vector3(0.01f, 0.01f, 0.01f));  // determinant 1e-6
    const row rows[] = {
        {"affine, zero axis", true, zeroAxis},
        {"affine, determinant below 0.00001", true, tiny},
        {"general, zero axis", false, zeroAxis},
        {"general, repeated column", false, repeated},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        matrix4 M = r.M;
        EXPECT_FALSE(r.affine ? M.InvertAffine() : M.Invert());
        // Bits are compared so that even a changed sign of zero in a refused matrix is noticed.
        for (s32 i = 0; i < 16; i++)
            EXPECT_EQ(q_FloatBits(M.m[i]), q_FloatBits(r.M.m[i]));
    }
}

TEST(matrix4, QuaternionMatrixRotations)
{
    // Scaled and translated: the results are pure rotations.
    matrix4 A;
    A.Setup(vector3(2.0f, 2.0f, 2.0f), radian3(0.3f, -1.2f, 0.5f), vector3(10.0f, -20.0f, 5.0f));
    // A turn of 0.8 radians about the z axis: z is sin(0.4) and w is cos(0.4).
    const quaternion q(0.0f, 0.0f, 0.38941834f, 0.92106099f);
    matrix4 R;
    R.Setup(q);
    matrix4 unscaledA = A;
    unscaledA.ClearScale();

    matrix4 out;
    q_MatrixQuatRotation(out, A, q);
    matrix4 expect = unscaledA * R;
    // The plain product still carries A's translation, which the function under test leaves out,
    // so it is cleared before comparing.
    expect.SetTranslation(vector3(0, 0, 0));
    matrixtest_ExpectNear(out, expect, 1e-5f);

    q_QuatMatrixRotation(out, q, A);
    // Here A's rotation acts first and the quaternion second, the reverse of the case above.
    expect = R * unscaledA;
    expect.SetTranslation(vector3(0, 0, 0));
    matrixtest_ExpectNear(out, expect, 1e-5f);
}
