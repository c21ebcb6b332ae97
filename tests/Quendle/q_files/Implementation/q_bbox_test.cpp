/*
 * Checks the bbox type against hand-worked cases: growing and combining boxes, overlap with
 * points, boxes, spheres and polygons, and moving a box by an offset or a matrix. The overlap
 * tests run tables of named rows against one shared unit box, and SCOPED_TRACE puts the row's name
 * in a failure message. Touching counts as overlap, so many rows sit exactly on a face, edge or
 * corner, with near misses beside them. The matrix test works out its expected box from
 * transformed points instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "q_bbox.h"
#include "q_matrix.h"

namespace {

const bbox BBOXTEST_UNIT(vector3(0, 0, 0), vector3(1, 1, 1));

} // namespace

TEST(bbox, EmptyBoxAndGrowing)
{
    bbox b;
    // An empty box is inside out: Min holds the largest finite float and Max its negative, so the
    // first point added becomes both corners. Comparing bits rules out infinity or a rounded
    // value.
    EXPECT_EQ(q_FloatBits(b.Min.x), 0x7F7FFFFFu);
    EXPECT_EQ(q_FloatBits(b.Max.z), 0xFF7FFFFFu);
    EXPECT_FALSE(b.Contains(vector3(0, 0, 0)));
    EXPECT_FALSE(b.Intersect(BBOXTEST_UNIT));

    const vector3 p(1.5f, -2.0f, 3.0f);
    b.AddPoint(p);
    EXPECT_EQ(b.Min, p);
    EXPECT_EQ(b.Max, p);
    EXPECT_TRUE(b.Contains(p));

    const vector3 more[] = {vector3(-1, 0, 0), vector3(0, 5, -4)};
    b.AddPoints(more, 2);
    EXPECT_EQ(b.Min, vector3(-1, -2, -4));
    EXPECT_EQ(b.Max, vector3(1.5f, 5, 3));
    EXPECT_EQ(b.GetCenter(), vector3(0.25f, 1.5f, -0.5f));

    bbox s;
    // The corners are sorted axis by axis, not swapped whole: x and z trade places here while y is
    // already in order.
    s.Set(vector3(3, -1, 2), vector3(-3, 1, 0));
    EXPECT_EQ(s.Min, vector3(-3, -1, 0));
    EXPECT_EQ(s.Max, vector3(3, 1, 2));

    bbox u;
    // Starting from an empty box, the first Union yields s; the unit box lies within s, so the
    // second changes nothing.
    u.Union(s);
    u.Union(BBOXTEST_UNIT);
    EXPECT_EQ(u.Min, vector3(-3, -1, 0));
    EXPECT_EQ(u.Max, vector3(3, 1, 2));

    b.Clear();
    EXPECT_FALSE(b.Contains(p));
    // Sum of the squared corner distances: the Min corners are 1 apart in y, giving 1, and the Max
    // corners 2 apart in z, giving 4.
    EXPECT_EQ(BBOXTEST_UNIT.Difference(bbox(vector3(0, 1, 0), vector3(1, 1, 3))), 1.0f + 4.0f);
}

TEST(bbox, ContainmentAndOverlap)
{
    struct row
    {
        const char* name;
        bbox other;
        bool intersect;
    };
    const row rows[] = {
        {"inside", bbox(vector3(0.2f, 0.2f, 0.2f), vector3(0.8f, 0.8f, 0.8f)), true},
        {"touching a face", bbox(vector3(1, 0, 0), vector3(2, 1, 1)), true},
        {"touching an edge", bbox(vector3(1, 1, 0), vector3(2, 2, 1)), true},
        {"apart on X", bbox(vector3(1.01f, 0, 0), vector3(2, 1, 1)), false},
        {"apart on Z only", bbox(vector3(0, 0, -3), vector3(1, 1, -0.5f)), false},
        {"enclosing", bbox(vector3(-5, -5, -5), vector3(5, 5, 5)), true},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(BBOXTEST_UNIT.Intersect(r.other), r.intersect);
        // Overlap must not depend on which box asks.
        EXPECT_EQ(r.other.Intersect(BBOXTEST_UNIT), r.intersect);
    }
    EXPECT_TRUE(BBOXTEST_UNIT.Contains(vector3(1, 1, 1)));
    EXPECT_TRUE(BBOXTEST_UNIT.Contains(vector3(0, 0.5f, 1)));
    EXPECT_FALSE(BBOXTEST_UNIT.Contains(vector3(0.5f, 1.0001f, 0.5f)));

    struct sphere_row
    {
        const char* name;
        vector3 centre;
        f32 radius;
        bool hit;
    };
    // The distance runs from the centre to the nearest point of the box. From (4, 5, 1) that is
    // corner (1, 1, 1), at offsets 3, 4 and 0, so exactly 5; radius 5 hits and 4.99 does not.
    const sphere_row spheres[] = {
        {"centre inside", vector3(0.5f, 0.5f, 0.5f), 0.0f, true},
        {"reaches a face", vector3(3, 0.5f, 0.5f), 2.0f, true},
        {"short of a face", vector3(3, 0.5f, 0.5f), 1.99f, false},
        {"reaches a corner", vector3(4, 5, 1), 5.0f, true},
        {"short of a corner", vector3(4, 5, 1), 4.99f, false},
    };
    for (const sphere_row& s : spheres)
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(BBOXTEST_UNIT.IntersectsSphere(s.centre, s.radius), s.hit);
    }
}

TEST(bbox, TranslateAndTransform)
{
    bbox b(vector3(-1, -2, -3), vector3(1, 2, 3));
    b.Translate(vector3(10, 0, -1));
    EXPECT_EQ(b.Min, vector3(9, -2, -4));
    EXPECT_EQ(b.Max, vector3(11, 2, 2));

    // The transformed box bounds the eight transformed corners exactly.
    matrix4 M;
    M.Setup(vector3(2, 1, 0.5f), radian3(0.4f, 1.1f, -0.3f), vector3(5, 6, 7));
    const bbox src(vector3(-1, 0, 2), vector3(3, 1, 4));
    bbox expect;
    for (s32 i = 0; i < 8; i++)
    {
        // Bits 0, 1 and 2 of i pick Max or Min for x, y and z; i = 5 gives (3, 0, 4).
        vector3 c((i & 1) ? src.Max.x : src.Min.x, (i & 2) ? src.Max.y : src.Min.y, (i & 4) ? src.Max.z : src.Min.z);
        expect.AddPoint(M.Transform(c));
    }
    bbox t = src;
    t.Transform(M);
    for (s32 a = 0; a < 3; a++)
    {
        EXPECT_NEAR(t.Min[a], expect.Min[a], 1e-5f);
        EXPECT_NEAR(t.Max[a], expect.Max[a], 1e-5f);
    }
}

TEST(bbox, IntersectsPolygon)
{
    struct row
    {
        const char* name;
        std::vector<vector3> points;
        bool hit;
    };
    // In the row where only the bounds overlap, x + y is at least 2.9 on the triangle and at most
    // 2 in the box, so comparing bounds is not enough. The quad shows the opposite: none of its
    // corners is inside, yet its plane z = 0.5 cuts the box.
    const row rows[] = {
        {"triangle inside", {vector3(0.2f, 0.2f, 0.5f), vector3(0.8f, 0.2f, 0.5f), vector3(0.5f, 0.8f, 0.5f)}, true},
        {"triangle touching a face only", {vector3(1, 0.2f, 0.2f), vector3(2, 0.5f, 0.5f), vector3(1, 0.8f, 0.2f)}, true},
        {"bounds miss the box", {vector3(2, 2, 2), vector3(3, 2, 2), vector3(2, 3, 2)}, false},
        // The triangle's bounds overlap the box but the triangle passes by its corner.
        {"bounds overlap, triangle misses", {vector3(0.9f, 2.0f, 0.5f), vector3(2.0f, 2.0f, 0.5f), vector3(2.0f, 0.9f, 0.5f)}, false},
        {"large quad through the box, corners all outside",
         {vector3(-5, -5, 0.5f), vector3(5, -5, 0.5f), vector3(5, 5, 0.5f), vector3(-5, 5, 0.5f)}, true},
        {"no points", {}, false},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(BBOXTEST_UNIT.IntersectsPolygon(r.points.data(), (s32)r.points.size()), r.hit);
    }
}

TEST(bbox, IntersectsPolygonWithManyPoints)
{
    // Polygons beyond the old 58-point limit, and a folded one whose clipping grows
    // the point count at every stage: no overrun, and the right answer.
    struct row
    {
        const char* name;
        s32 count;
        f32 radius;
        bool zigzag;
        bool hit;
    };
    const row rows[] = {
        {"200-point circle around the box centre", 200, 3.0f, false, true},
        {"1000-point circle far away", 1000, 0.1f, false, false},
        {"300-point zigzag across the box", 300, 2.0f, true, true},
        {"40-point zigzag across the box", 40, 2.0f, true, true},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        std::vector<vector3> pts;
        for (s32 i = 0; i < r.count; i++)
        {
            f32 a = (f32)i * Q_TWO_PI / (f32)r.count;
            // Zigzag points alternate between 0.05 from the centre line, inside the box, and the
            // full radius, outside it, so successive edges keep crossing the faces.
            f32 rad = r.zigzag ? ((i & 1) ? r.radius : 0.05f) : r.radius;
            vector3 c = r.radius > 1.0f ? vector3(0.5f, 0.5f, 0.5f) : vector3(10, 10, 10);
            pts.push_back(c + vector3(std::cos(a) * rad, std::sin(a) * rad, ((i & 2) ? 0.3f : -0.3f) * (r.zigzag ? 1.0f : 0.0f)));
        }
        EXPECT_EQ(BBOXTEST_UNIT.IntersectsPolygon(pts.data(), r.count), r.hit);
    }
}
