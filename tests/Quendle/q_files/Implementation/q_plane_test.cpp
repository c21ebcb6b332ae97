/*
 * Checks plane construction, line intersection, polygon clipping and transformation by a matrix. A
 * plane is held as a Normal and a D, with Distance giving the signed distance of a point; the
 * later checks rest on that sign, since clipping keeps the positive side and a transform must not
 * swap sides. Expected values are worked out by hand or, for the transform, taken from points
 * known to lie on the plane.
 */
#include <gtest/gtest.h>

#include <vector>

#include "q_matrix.h"
#include "q_plane.h"

namespace {

// A tolerance of 0 asks for equal components, though -0 and 0 still match.
void planetest_ExpectNear(const vector3& a, const vector3& b, f32 tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(plane, SetupDistanceAndLines)
{
    plane p(vector3(0, 2, 0), vector3(0, 3, 0));  // renormalised
    planetest_ExpectNear(p.Normal, vector3(0, 1, 0), 0.0f);
    // D is minus the normal's dot product with the point: -(1 * 2). The point at y = 7 is then 7 -
    // 2 = 5 away.
    EXPECT_EQ(p.D, -2.0f);
    EXPECT_EQ(p.Distance(vector3(5, 7, -1)), 5.0f);

    // A normal already within 0.0001 of unit length squared is kept as given.
    const vector3 almost(0.99996f, 0.0f, 0.0f);
    // 0.99996 squared is about 0.99992, some 0.00008 short of 1, so no rescaling takes place.
    plane q(vector3(1, 0, 0), almost);
    EXPECT_EQ(q.Normal, almost);

    plane t;
    t.Setup(vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 1, 0));
    // The normal follows the order of the points: (1,0,0) cross (0,1,0) is (0,0,1). Swapping two
    // points would flip it.
    planetest_ExpectNear(t.Normal, vector3(0, 0, 1), 0.0f);
    EXPECT_EQ(t.D, 0.0f);
    // The cross product is zero here, and the normal must come out as zero, not as NaN.
    t.Setup(vector3(1, 1, 1), vector3(2, 2, 2), vector3(3, 3, 3));  // collinear
    planetest_ExpectNear(t.Normal, vector3(0, 0, 0), 0.0f);

    f32 s = 99.0f;
    // The ends lie at distances -2 and 2, so the crossing is halfway.
    EXPECT_TRUE(p.IntersectLine(s, vector3(1, 0, 0), vector3(1, 4, 0)));
    EXPECT_EQ(s, 0.5f);
    // The plane at y = 2 is one segment length before the start at y = 3, hence -1.
    EXPECT_TRUE(p.IntersectSegment(s, vector3(0, 3, 0), vector3(0, 4, 0)));
    EXPECT_EQ(s, -1.0f);  // the line, not only the segment
    // Both ends are at y = 5, parallel to the plane: the call fails and sets s to 0.
    EXPECT_FALSE(p.IntersectLine(s, vector3(0, 5, 0), vector3(3, 5, 1)));
    EXPECT_EQ(s, 0.0f);
}

TEST(plane, ClipPolygon)
{
    const vector3 square[] = {vector3(0, 0, 0), vector3(2, 0, 0), vector3(2, 2, 0), vector3(0, 2, 0)};
    struct row
    {
        const char* name;
        plane p;
        bool cut;
        std::vector<vector3> expected;
    };
    // In the last row the kept side is x + y <= 1, which leaves a triangle from the square.
    const row rows[] = {
        {"cut parallel to a side", plane(vector3(1, 0, 0), vector3(1, 0, 0)), true,
         {vector3(1, 0, 0), vector3(2, 0, 0), vector3(2, 2, 0), vector3(1, 2, 0)}},
        {"wholly on the positive side", plane(vector3(-1, 0, 0), vector3(1, 0, 0)), false,
         {vector3(0, 0, 0), vector3(2, 0, 0), vector3(2, 2, 0), vector3(0, 2, 0)}},
        {"wholly on the negative side", plane(vector3(3, 0, 0), vector3(1, 0, 0)), false, {}},
        {"corner cut off", plane(vector3(0, 1, 0), vector3(-1, -1, 0)), true,
         {vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 1, 0)}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        vector3 out[8];
        // Starting at -1 shows that the call sets the count even when nothing is left.
        s32 n = -1;
        EXPECT_EQ(r.p.ClipPolygon(out, n, square, 4), r.cut);
        // The loops below index r.expected by n, so a wrong count has to end the test here.
        ASSERT_EQ(n, (s32)r.expected.size());
        // Same points in the same cyclic order; the first output is the last input's
        // successor that survives, so compare from the first expected point onward.
        s32 start = 0;
        for (s32 i = 0; i < n; i++)
            if ((out[i] - r.expected[0]).LengthSquared() < 1e-10f)
                start = i;
        for (s32 i = 0; i < n; i++)
            planetest_ExpectNear(out[(start + i) % n], r.expected[i], 1e-6f);
    }
}

TEST(plane, TransformKeepsPointsOnThePlane)
{
    const vector3 pts[] = {vector3(1, 0, 0), vector3(0, 2, 1), vector3(-1, 1, 3)};
    plane in;
    in.Setup(pts[0], pts[1], pts[2]);
    matrix4 M;
    // The uneven scale matters: transforming the normal like an ordinary direction would tilt it
    // off the plane.
    M.Setup(vector3(3.0f, 0.5f, 2.0f), radian3(0.7f, -0.4f, 1.3f), vector3(4, -5, 6));
    plane out;
    out.Transform(M, in);
    EXPECT_NEAR(out.Normal.Length(), 1.0f, 1e-6f);
    for (const vector3& p : pts)
        EXPECT_NEAR(out.Distance(M.Transform(p)), 0.0f, 1e-4f);
    // The positive side stays positive.
    vector3 above = pts[0] + in.Normal;
    // This point started one normal length away on the positive side, so a flipped normal would
    // show here.
    EXPECT_GT(out.Distance(M.Transform(above)), 0.0f);
    // Transforming in place works too.
    in.Transform(M, in);
    EXPECT_EQ(in.Normal, out.Normal);
    EXPECT_EQ(in.D, out.D);
}
