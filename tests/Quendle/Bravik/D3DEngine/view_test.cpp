/*
 * Checks the camera class view: conversions between world, view and screen space, the projections,
 * culling, picking rays and the setters that move and turn it. Many cases walk a table of named
 * rows, and SCOPED_TRACE puts the row's name into a failure. Expected numbers are mostly worked
 * out by hand from the default view's constants instead of being read back from the class, so
 * changing those defaults means changing the numbers here too. Where world and view space must
 * differ, the cases start from MakeMovedView. Each case builds its own views, so the cases can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_bbox.h"
#include "q_math.h"

namespace
{
// Default view: viewport (50, 50)-(589, 429), 60 degrees across 540 pixels.
const double kViewPixelDistance = 270.0 / std::tan(1.0471976 / 2.0);

// Compares each component separately, so Tol bounds the error per axis and not the length of the
// difference. EXPECT_NEAR accepts a difference equal to the tolerance, so a Tol of 0.0 demands
// exact equality, which several callers use for values that must pass through unchanged.
void ExpectVecNear(const vector3& Got, double x, double y, double z, double Tol)
{
    EXPECT_NEAR(Got.x, x, Tol);
    EXPECT_NEAR(Got.y, y, Tol);
    EXPECT_NEAR(Got.z, z, Tol);
}

// Compares floats with ==, without any tolerance. That suits matrices that are copied or built by
// the same arithmetic. A NaN fails even against itself, while +0 and -0 count as equal.
void ExpectMatrixEq(const matrix4& a, const matrix4& b)
{
    for (s32 i = 0; i < 16; i++)
        EXPECT_EQ(a.m[i], b.m[i]) << "float " << i;
}

// Exact like the matrix comparison: it is meant for planes that are copies of each other or were
// built from identical settings, not for planes reached by different arithmetic.
void ExpectPlaneEq(const plane& a, const plane& b)
{
    EXPECT_EQ(a.Normal.x, b.Normal.x);
    EXPECT_EQ(a.Normal.y, b.Normal.y);
    EXPECT_EQ(a.Normal.z, b.Normal.z);
    EXPECT_EQ(a.D, b.D);
}

// Homogeneous transform with the division by w.
vector3 ViewProject(const matrix4& M, const vector3& p)
{
    // M is indexed (row, column) and p is a column vector with an implied fourth component of 1,
    // so the translation sits in column 3.
    f32 x = M(0, 0) * p.x + M(0, 1) * p.y + M(0, 2) * p.z + M(0, 3);
    f32 y = M(1, 0) * p.x + M(1, 1) * p.y + M(1, 2) * p.z + M(1, 3);
    f32 z = M(2, 0) * p.x + M(2, 1) * p.y + M(2, 2) * p.z + M(2, 3);
    f32 w = M(3, 0) * p.x + M(3, 1) * p.y + M(3, 2) * p.z + M(3, 3);
    // There is no guard for w = 0. Under the perspective matrix w is the view depth, so callers
    // must pass points off the eye plane; under the orthographic one w stays 1.
    return vector3(x / w, y / w, z / w);
}

// A view turned and moved away from the origin, so world and view space differ.
view MakeMovedView()
{
    // All three angles and all three coordinates are nonzero, so a swapped axis, a dropped
    // translation or a wrong rotation order cannot hide behind a zero.
    view v;
    v.SetPosition(vector3(100.0f, -20.0f, 300.0f));
    v.SetRotation(radian3(0.3f, -1.2f, 0.5f));
    return v;
}
} // namespace

TEST(ViewTest, DefaultViewProjectsToTheViewportCentre)
{
    // The inclusive edges give the centre: (50 + 589) / 2 = 319.5 and (50 + 429) / 2 = 239.5. The
    // returned z is the view depth in world units, not a 0..1 depth value.
    view v;
    vector3 s;
    v.PointToScreen(&s, vector3(0.0f, 0.0f, 10.0f), VIEW_SPACE_WORLD);
    EXPECT_FLOAT_EQ(s.x, 319.5f);
    EXPECT_FLOAT_EQ(s.y, 239.5f);
    EXPECT_FLOAT_EQ(s.z, 10.0f);

    s32 l, t, r, b;
    v.GetViewport(&l, &t, &r, &b);
    EXPECT_EQ(l, 50);
    EXPECT_EQ(t, 50);
    EXPECT_EQ(r, 589);
    EXPECT_EQ(b, 429);
    EXPECT_NEAR(v.GetPixelDistance(), kViewPixelDistance, 1e-3);
    EXPECT_FALSE(v.IsOrthographic());
    EXPECT_EQ(v.GetOrthoWidth(), 640.0f);
    EXPECT_EQ(v.GetOrthoHeight(), 480.0f);
}

// The projection divides by the size of the depth, held to at least 0.001, and hands the signed
// depth back in z. A caller therefore has to look at the sign of z to tell a point behind the eye
// from one in front, since both land on the same pixel.
TEST(ViewTest, PointToScreenMirrorsPointsBehindTheEye)
{
    view v;
    const double pd = kViewPixelDistance;
    struct row
    {
        const char* Name;
        vector3 P;
        double x, y, z;
    };
    // With a pixel distance of about 467.65, (1, 2, 10) lands at 319.5 - 46.8 = 272.7 and 239.5 -
    // 93.5 = 146.0. A depth of -0.0005 is smaller in size than 0.001, so 0.001 / 0.001 = 1 puts
    // that point one full pixel distance left of the centre.
    const row Rows[] = {
        // +X is to the left of the centre, +Y up.
        {"in front", vector3(1.0f, 2.0f, 10.0f), 319.5 - pd * 0.1, 239.5 - pd * 0.2, 10.0},
        {"behind: mirrored, z kept", vector3(1.0f, 2.0f, -10.0f), 319.5 - pd * 0.1, 239.5 - pd * 0.2, -10.0},
        {"at the eye plane: divided by 0.001", vector3(0.001f, 0.0f, 0.0f), 319.5 - pd, 239.5, 0.0},
        {"just behind the eye plane", vector3(0.001f, 0.0f, -0.0005f), 319.5 - pd, 239.5, -0.0005},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        vector3 s;
        v.PointToScreen(&s, r.P, VIEW_SPACE_VIEW);
        // The tolerance grows with the distance from the centre: 0.001 at the centre and about
        // 0.47 for the rows that land 467.65 pixels away, because float error scales with the
        // magnified offset.
        ExpectVecNear(s, r.x, r.y, r.z, 1e-3 * (1.0 + std::fabs(r.x - 319.5)));
    }
}

TEST(ViewTest, ProjectionFollowsDirect3DClipSpace)
{
    view v;
    const matrix4& V2C = v.GetV2C();
    // Pixels are square, so the vertical half angle follows from the viewport's shape: tan(yfov /
    // 2) = 380 / 540 * tan 30 degrees, about 0.406.
    const double yfov = 2.0 * std::atan(380.0 / 540.0 * std::tan(1.0471976 / 2.0));
    // Negative because view +X appears on the left of the screen, while clip space grows to the
    // right.
    EXPECT_NEAR(V2C(0, 0), -1.0 / std::tan(1.0471976 / 2.0), 1e-5);
    EXPECT_NEAR(V2C(1, 1), 1.0 / std::tan(yfov / 2.0), 1e-5);
    // Row 3 copies the view depth into w, and the zero beside it keeps any constant out, so the
    // later division is by depth alone.
    EXPECT_FLOAT_EQ(V2C(3, 2), 1.0f);
    EXPECT_EQ(V2C(3, 3), 0.0f);

    // Depth 0 at the near plane, 1 at the far plane.
    EXPECT_NEAR(ViewProject(V2C, vector3(0.0f, 0.0f, 0.1f)).z, 0.0, 1e-6);
    EXPECT_NEAR(ViewProject(V2C, vector3(0.0f, 0.0f, 1000.0f)).z, 1.0, 1e-6);

    // Clip to screen maps the clip square onto the viewport (left + width/2).
    vector3 Centre = ViewProject(v.GetW2S(), vector3(0.0f, 0.0f, 10.0f));
    // The matrix route gives 50 + 540 / 2 = 320 and 50 + 380 / 2 = 240, half a pixel more than the
    // 319.5 and 239.5 of PointToScreen. Don't mix the two when comparing positions.
    EXPECT_NEAR(Centre.x, 320.0, 1e-3);
    EXPECT_NEAR(Centre.y, 240.0, 1e-3);
    // A point on the left edge of the field of view lands on the viewport's left edge.
    f32 Edge = (f32)(10.0 * std::tan(1.0471976 / 2.0));
    EXPECT_NEAR(ViewProject(v.GetW2S(), vector3(Edge, 0.0f, 10.0f)).x, 50.0, 1e-3);
    // The opposite edge lands on 50 + 540 = 590, one past the last pixel column 589, because the
    // matrix treats the viewport as a continuous span 540 wide.
    EXPECT_NEAR(ViewProject(v.GetV2S(), vector3(-Edge, 0.0f, 10.0f)).x, 590.0, 1e-3);

    v.SetOrthographic(1);
    const matrix4& O = v.GetV2C();
    // The default orthographic volume of 640 by 480 units fills the clip square from -1 to 1, so x
    // = 320 becomes -1 and y = 240 becomes 1 whatever the depth.
    EXPECT_FLOAT_EQ(O(0, 0), -2.0f / 640.0f);
    EXPECT_FLOAT_EQ(O(1, 1), 2.0f / 480.0f);
    EXPECT_FLOAT_EQ(O(3, 3), 1.0f);
    EXPECT_NEAR(ViewProject(O, vector3(320.0f, 240.0f, 1000.0f)).x, -1.0, 1e-6);
    EXPECT_NEAR(ViewProject(O, vector3(320.0f, 240.0f, 1000.0f)).y, 1.0, 1e-6);
    EXPECT_NEAR(ViewProject(O, vector3(0.0f, 0.0f, 1000.0f)).z, 1.0, 1e-6);
}

// Going to view space and back must return the start point; the two checks after it pin down the
// origin and the forward axis, which a pair of matrices that merely invert each other could still
// get wrong.
TEST(ViewTest, WorldMatricesInvertEachOther)
{
    view v = MakeMovedView();
    const vector3 p(12.0f, -7.0f, 55.0f);
    vector3 InView, Back;
    v.ConvertW2V(&InView, p);
    v.ConvertV2W(&Back, InView);
    ExpectVecNear(Back, p.x, p.y, p.z, 1e-3);
    // The eye is the view-space origin.
    v.ConvertW2V(&InView, v.GetPosition());
    ExpectVecNear(InView, 0.0, 0.0, 0.0, 1e-3);
    // The forward axis maps to +Z.
    v.ConvertW2V(&InView, v.GetPosition() + v.GetViewZ() * 5.0f);
    ExpectVecNear(InView, 0.0, 0.0, 5.0, 1e-4);
}

// A negative plane distance means outside. The row's plane number is compared with the index in
// the array, so the test fixes the order of the planes as well as the way they face.
TEST(ViewTest, FrustumPlanesFaceInwardInOrder)
{
    view Persp;
    view Ortho;
    Ortho.SetOrthographic(1);
    // Half the field at depth 100 is 100 tan 30 = 57.7 across and 40.6 up;
    // the orthographic volume is 320 across and 240 up.
    struct row
    {
        const char* Name;
        view* pView;
        vector3 P;
        s32 OutsidePlane; // -1 inside
    };
    // Each outside point lies beyond exactly one plane, so the other five must report it inside.
    // At depth 100, x = 60 passes the 57.7 limit and y = 42 passes the 40.6 limit; the
    // orthographic points sit one unit either side of 320 and 240.
    const row Rows[] = {
        {"persp inside", &Persp, vector3(0.0f, 0.0f, 100.0f), -1},
        {"persp left (+X)", &Persp, vector3(60.0f, 0.0f, 100.0f), VIEW_PLANE_LEFT},
        {"persp right", &Persp, vector3(-60.0f, 0.0f, 100.0f), VIEW_PLANE_RIGHT},
        {"persp bottom", &Persp, vector3(0.0f, -42.0f, 100.0f), VIEW_PLANE_BOTTOM},
        {"persp top", &Persp, vector3(0.0f, 42.0f, 100.0f), VIEW_PLANE_TOP},
        {"persp near", &Persp, vector3(0.0f, 0.0f, 0.05f), VIEW_PLANE_NEAR},
        {"persp far", &Persp, vector3(0.0f, 0.0f, 1001.0f), VIEW_PLANE_FAR},
        {"ortho inside", &Ortho, vector3(319.0f, -239.0f, 10.0f), -1},
        {"ortho left (+X)", &Ortho, vector3(321.0f, 0.0f, 10.0f), VIEW_PLANE_LEFT},
        {"ortho right", &Ortho, vector3(-321.0f, 0.0f, 10.0f), VIEW_PLANE_RIGHT},
        {"ortho bottom", &Ortho, vector3(0.0f, -241.0f, 10.0f), VIEW_PLANE_BOTTOM},
        {"ortho top", &Ortho, vector3(0.0f, 241.0f, 10.0f), VIEW_PLANE_TOP},
        {"ortho near", &Ortho, vector3(0.0f, 0.0f, 0.05f), VIEW_PLANE_NEAR},
        {"ortho far", &Ortho, vector3(0.0f, 0.0f, 1001.0f), VIEW_PLANE_FAR},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        // These views stand unmoved at the origin, so world and view space coincide and one point
        // serves both plane sets.
        for (s32 Space = 0; Space < 2; Space++)
        {
            const plane* pPlanes = r.pView->GetViewPlanes(Space);
            for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
            {
                // Distances are in world units only if the normals have unit length; sphere
                // culling, which sets a radius against them, depends on that.
                EXPECT_NEAR(pPlanes[i].Normal.Length(), 1.0, 1e-5) << i;
                EXPECT_EQ(pPlanes[i].Distance(r.P) < 0.0f, i == r.OutsidePlane) << "plane " << i;
            }
            EXPECT_EQ(r.pView->PointInView(r.P, Space), r.OutsidePlane < 0 ? 1 : 0);
        }
    }

    // The copy-out getters hand the planes out by name, top first.
    plane Top, Bottom, Left, Right, Near, Far;
    Persp.GetPlanes(&Top, &Bottom, &Left, &Right, &Near, &Far, VIEW_SPACE_VIEW);
    const plane* pView = Persp.GetViewPlanes(VIEW_SPACE_VIEW);
    ExpectPlaneEq(Top, pView[VIEW_PLANE_TOP]);
    ExpectPlaneEq(Bottom, pView[VIEW_PLANE_BOTTOM]);
    ExpectPlaneEq(Left, pView[VIEW_PLANE_LEFT]);
    ExpectPlaneEq(Right, pView[VIEW_PLANE_RIGHT]);
    ExpectPlaneEq(Near, pView[VIEW_PLANE_NEAR]);
    ExpectPlaneEq(Far, pView[VIEW_PLANE_FAR]);
    ExpectVecNear(Near.Normal, 0.0, 0.0, 1.0, 0.0);
    // The near plane's distance is z - 0.1, so the row at depth 0.05 gets -0.05 and counts as
    // outside.
    EXPECT_FLOAT_EQ(Near.D, -0.1f);
}

TEST(ViewTest, WorldAndViewPlaneSetsAgree)
{
    // For a moved view, a world point and its view-space image get the same
    // answers from both plane sets, in both projections.
    for (s32 Ortho = 0; Ortho < 2; Ortho++)
    {
        SCOPED_TRACE(Ortho ? "orthographic" : "perspective");
        view v = MakeMovedView();
        v.SetOrthographic(Ortho);
        s32 Inside = 0;
        for (s32 i = 0; i < 400; i++)
        {
            // A spread of points in front of and around the eye.
            f32 a = (f32)i * 0.7f, b = (f32)i * 1.3f;
            // The moduli 17, 13 and 23 share no factor, so the three coordinates don't repeat in
            // step within 400 points. Depth runs from -100.37 to 22 * 50 - 100.37 = 999.63, behind
            // the eye up to just short of the far plane.
            vector3 Local((f32)std::sin(a) * (f32)(i % 17) * 30.0f, (f32)std::cos(b) * (f32)(i % 13) * 25.0f,
                          (f32)(i % 23) * 50.0f - 100.37f); // never exactly on a plane
            vector3 World;
            v.ConvertV2W(&World, Local);
            s32 InWorld = v.PointInView(World, VIEW_SPACE_WORLD);
            // A fatal check, so the first point that disagrees ends the test instead of printing
            // hundreds of failures.
            ASSERT_EQ(InWorld, v.PointInView(Local, VIEW_SPACE_VIEW)) << i;
            ASSERT_EQ(v.SphereInView(World, 20.0f, VIEW_SPACE_WORLD), v.SphereInView(Local, 20.0f, VIEW_SPACE_VIEW))
                << i;
            // PointInView answers 1 or 0, so the sum counts the points inside.
            Inside += InWorld;
        }
        // The spread tests both answers.
        EXPECT_GT(Inside, 20);
        EXPECT_LT(Inside, 380);
    }
}

// The answers are 0 for outside, 1 for wholly inside and 2 for crossing a plane. Code that needs a
// plain yes or no has to treat both 1 and 2 as visible.
TEST(ViewTest, SphereAndBoxCulling)
{
    view v;
    struct sphere_row
    {
        const char* Name;
        vector3 Centre;
        f32 Radius;
        s32 Expected;
    };
    // The far plane is z = 1000 with normal (0, 0, -1): exact float distances.
    const sphere_row Spheres[] = {
        {"wholly inside", vector3(0.0f, 0.0f, 100.0f), 1.0f, 1},
        {"touching the far plane from outside", vector3(0.0f, 0.0f, 1010.0f), 10.0f, 2},
        {"just beyond the far plane", vector3(0.0f, 0.0f, 1010.0f), 9.5f, 0},
        {"crossing the far plane", vector3(0.0f, 0.0f, 1000.0f), 10.0f, 2},
        {"behind the eye", vector3(0.0f, 0.0f, -50.0f), 10.0f, 0},
        {"around the eye", vector3(0.0f, 0.0f, 0.0f), 10.0f, 2},
    };
    for (const sphere_row& r : Spheres)
    {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(v.SphereInView(r.Centre, r.Radius, VIEW_SPACE_WORLD), r.Expected);
    }

    struct box_row
    {
        const char* Name;
        vector3 Min, Max;
        s32 Expected;
    };
    // The half width of the view is about 28.9 at depth 50 and 30.0 at depth 52. The box from x =
    // 200 is therefore clear of the left side, and the one from -40 to 0 crosses the right side.
    const box_row Boxes[] = {
        {"wholly inside", vector3(-1.0f, -1.0f, 50.0f), vector3(1.0f, 1.0f, 52.0f), 1},
        {"enclosing the eye", vector3(-1.0f, -1.0f, -1.0f), vector3(1.0f, 1.0f, 1.0f), 2},
        {"wholly behind the near plane", vector3(-1.0f, -1.0f, -5.0f), vector3(1.0f, 1.0f, 0.05f), 0},
        {"off to the left", vector3(200.0f, -1.0f, 50.0f), vector3(210.0f, 1.0f, 52.0f), 0},
        {"straddling the right side", vector3(-40.0f, -1.0f, 50.0f), vector3(0.0f, 1.0f, 52.0f), 2},
        {"beyond the far plane", vector3(-1.0f, -1.0f, 1001.0f), vector3(1.0f, 1.0f, 1002.0f), 0},
    };
    for (const box_row& r : Boxes)
    {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(v.BBoxInView(bbox(r.Min, r.Max), VIEW_SPACE_WORLD), r.Expected);
        EXPECT_EQ(v.BBoxInView(bbox(r.Min, r.Max), VIEW_SPACE_VIEW), r.Expected);
    }

    // Depth range of a box along the view direction: its nearest and farthest corners.
    f32 Nearest, Farthest;
    v.GetBBoxDepthRange(bbox(vector3(-3.0f, -3.0f, 9.0f), vector3(3.0f, 3.0f, 11.0f)), &Nearest, &Farthest);
    EXPECT_FLOAT_EQ(Nearest, 9.0f);
    EXPECT_FLOAT_EQ(Farthest, 11.0f);
}

TEST(ViewTest, SphereInViewCone)
{
    view v;
    // Half-diagonal of the view at depth z: z * slope with
    // slope = sqrt(269.5^2 + 189.5^2) / pixel distance.
    const double Slope = std::sqrt(269.5 * 269.5 + 189.5 * 189.5) / kViewPixelDistance;
    struct row
    {
        const char* Name;
        bool bOrtho;
        vector3 Centre;
        f32 Radius;
        s32 Expected;
    };
    // The cone passes through the view's corners, so it takes in more than the frustum does. The
    // far limit goes by the centre: at 1001 the answer is 0, although a radius of 50 reaches back
    // to 951. In orthographic mode the cone becomes a cylinder of radius sqrt(320^2 + 240^2) =
    // 400, so 399 is in and 401.5 with radius 1 is out.
    const row Rows[] = {
        {"eye inside the sphere", false, vector3(0.0f, 0.0f, -1.0f), 2.0f, 1},
        {"ahead", false, vector3(0.0f, 0.0f, 100.0f), 1.0f, 1},
        {"behind", false, vector3(0.0f, 0.0f, -100.0f), 1.0f, 0},
        {"beyond far", false, vector3(0.0f, 0.0f, 1001.0f), 50.0f, 0},
        {"inside the cone's edge", false, vector3((f32)(100.0 * Slope) + 0.5f, 0.0f, 100.0f), 1.0f, 1},
        {"outside the cone's edge", false, vector3((f32)(100.0 * Slope) + 1.5f, 0.0f, 100.0f), 1.0f, 0},
        {"ortho radius is the half diagonal", true, vector3(399.0f, 0.0f, 100.0f), 1.0f, 1},
        {"ortho outside", true, vector3(401.5f, 0.0f, 100.0f), 1.0f, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        // One view serves all rows, so the mode is set both ways for each row; otherwise it would
        // carry over from the row before.
        v.SetOrthographic(r.bOrtho ? 1 : 0);
        EXPECT_EQ(v.SphereInViewCone(r.Centre, r.Radius), r.Expected);
    }
}

// Projects a point to a pixel and asks for the ray through that pixel, so PointToScreen and
// GetRayThroughPixel are checked as inverses of each other.
TEST(ViewTest, RayThroughPixelHitsTheProjectedPoint)
{
    for (s32 Ortho = 0; Ortho < 2; Ortho++)
    {
        SCOPED_TRACE(Ortho ? "orthographic" : "perspective");
        view v = MakeMovedView();
        v.SetOrthographic(Ortho);
        const vector3 Local[] = {vector3(0.0f, 0.0f, 10.0f), vector3(15.0f, -8.0f, 40.0f),
                                 vector3(-100.0f, 60.0f, 300.0f)};
        for (const vector3& l : Local)
        {
            vector3 World, s, Dir, Origin;
            v.ConvertV2W(&World, l);
            v.PointToScreen(&s, World, VIEW_SPACE_WORLD);
            v.GetRayThroughPixel(&Dir, &Origin, s.x, s.y, VIEW_SPACE_WORLD);
            EXPECT_NEAR(Dir.Length(), 1.0, 1e-5);
            if (!Ortho)
            {
                // The ray from the eye passes through the point.
                vector3 ToPoint = World - Origin;
                // For a unit Dir the cross product's length is the point's distance from the ray.
                // Scaling the limit by the length of ToPoint allows the same angle, about 0.001
                // radians, at any depth.
                EXPECT_NEAR(Dir.Cross(ToPoint).Length(), 0.0, 1e-3 * ToPoint.Length());
                // The cross product is also zero for a ray pointing exactly away from the point;
                // the positive dot product excludes that.
                EXPECT_GT(Dir.Dot(ToPoint), 0.0f);
                ExpectVecNear(Origin, v.GetPosition().x, v.GetPosition().y, v.GetPosition().z, 0.0);
            }
            else
            {
                // Orthographic rays run along the view direction (the difference
                // of two world points far from the origin loses a few bits).
                vector3 z = v.GetViewZ();
                ExpectVecNear(Dir, z.x, z.y, z.z, 1e-4);
            }
        }
    }

    // The viewport centre looks straight ahead; the view-space origin of an
    // orthographic ray sits on the near plane.
    view v;
    vector3 Dir, Origin;
    v.GetRayThroughPixel(&Dir, &Origin, 319.5f, 239.5f, VIEW_SPACE_VIEW);
    ExpectVecNear(Dir, 0.0, 0.0, 1.0, 1e-6);
    ExpectVecNear(Origin, 0.0, 0.0, 0.0, 0.0);
    v.SetOrthographic(1);
    v.GetRayThroughPixel(&Dir, &Origin, 0.0f, 0.0f, VIEW_SPACE_VIEW);
    ExpectVecNear(Dir, 0.0, 0.0, 1.0, 0.0);
    ExpectVecNear(Origin, 320.0, 240.0, 0.1, 1e-4);
}

TEST(ViewTest, ScreenDiameter)
{
    view v;
    const double pd = kViewPixelDistance;
    struct row
    {
        const char* Name;
        bool bOrtho;
        vector3 Centre;
        f32 Radius;
        double Expected;
    };
    // The diameter is 2 * radius * pixel distance / depth, so radius 5 at depth 100 gives about
    // 46.8 pixels. A depth below the radius is replaced by the radius, which caps the result at
    // twice the pixel distance, about 935.3. At depth -4 the sphere still reaches z = 1 and gets
    // that cap; at -6 it ends behind the eye and gives 0. Orthographic size ignores depth: 10 *
    // 540 / 640 = 8.4375.
    const row Rows[] = {
        {"ahead", false, vector3(0.0f, 0.0f, 100.0f), 5.0f, 2.0 * 5.0 * pd / 100.0},
        {"closer than the radius: depth raised to it", false, vector3(0.0f, 0.0f, 2.0f), 5.0f, 2.0 * pd},
        {"partly behind", false, vector3(0.0f, 0.0f, -4.0f), 5.0f, 2.0 * pd},
        {"wholly behind", false, vector3(0.0f, 0.0f, -6.0f), 5.0f, 0.0},
        {"orthographic: any depth", true, vector3(0.0f, 0.0f, 700.0f), 5.0f, 2.0 * 5.0 * 540.0 / 640.0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        v.SetOrthographic(r.bOrtho ? 1 : 0);
        EXPECT_NEAR(v.GetScreenDiameter(r.Centre, r.Radius, VIEW_SPACE_WORLD), r.Expected, 1e-3);
        EXPECT_NEAR(v.GetScreenDiameter(r.Centre, r.Radius, VIEW_SPACE_VIEW), r.Expected, 1e-3);
    }
}

TEST(ViewTest, FieldsOfView)
{
    view v;
    // Vertical angle of the default viewport.
    EXPECT_NEAR(v.GetYFOV(), 2.0 * std::atan(380.0 / 540.0 * std::tan(1.0471976 / 2.0)), 1e-6);

    // SetYFOV keeps the pixel distance it implies and derives the horizontal angle.
    v.SetYFOV(1.0f);
    // Half the height of 380 over tan 0.5 gives about 347.8 pixels, and from that the horizontal
    // angle is 2 * atan(270 / 347.8), about 1.32 radians.
    const double pd = 190.0 / std::tan(0.5);
    EXPECT_NEAR(v.GetPixelDistance(), pd, 1e-3);
    EXPECT_NEAR(v.GetXFOV(), 2.0 * std::atan(270.0 / pd), 1e-6);
    // Compared exactly: the angle must come back as it was set, not recomputed through the
    // horizontal one.
    EXPECT_EQ(v.GetYFOV(), 1.0f);
    view Same;
    // Feeding the derived horizontal angle to a fresh view must lead back to the same vertical
    // angle, which shows that the two setters agree.
    Same.SetXFOV(v.GetXFOV());
    EXPECT_NEAR(Same.GetPixelDistance(), pd, 1e-3);
    EXPECT_NEAR(Same.GetYFOV(), 1.0, 1e-5);
}

// Each row names the three world-space axes expected after one change, so a sign or handedness
// error shows up on the axis it affects.
TEST(ViewTest, Orientation)
{
    struct row
    {
        const char* Name;
        std::function<void(view&)> Apply;
        vector3 X, Y, Z;
    };
    const f32 h = Q_HALF_PI;
    const double s = std::sin(0.5), c = std::cos(0.5);
    const row Rows[] = {
        {"default", [](view&) {}, vector3(1, 0, 0), vector3(0, 1, 0), vector3(0, 0, 1)},
        {"yaw 90 looks along +X", [h](view& v) { v.SetRotation(radian3(0, h, 0)); }, vector3(0, 0, -1),
         vector3(0, 1, 0), vector3(1, 0, 0)},
        {"pitch 90 looks down", [h](view& v) { v.SetRotation(radian3(h, 0, 0)); }, vector3(1, 0, 0),
         vector3(0, 0, 1), vector3(0, -1, 0)},
        {"roll 90", [h](view& v) { v.SetRotation(radian3(0, 0, h)); }, vector3(0, 1, 0), vector3(-1, 0, 0),
         vector3(0, 0, 1)},
        {"RotateX about the view's own axis keeps it",
         [h](view& v) {
             // The yaw comes first so that the view's X axis, now world -Z, differs from world X.
             // Without it the view-space and world-space rows would give the same result.
             v.SetRotation(radian3(0, h, 0));
             v.RotateX(0.5f, VIEW_SPACE_VIEW);
         },
         vector3(0, 0, -1), vector3((f32)s, (f32)c, 0), vector3((f32)c, (f32)-s, 0)},
        {"RotateX about the world axis",
         [h](view& v) {
             // Forward already lies along world X here, so it stays put, and the view's X axis
             // turns from (0, 0, -1) to (0, sin 0.5, -cos 0.5).
             v.SetRotation(radian3(0, h, 0));
             v.RotateX(0.5f, VIEW_SPACE_WORLD);
         },
         vector3(0, (f32)s, (f32)-c), vector3(0, (f32)c, (f32)s), vector3(1, 0, 0)},
        {"RotateZ in world space",
         [](view& v) { v.RotateZ(0.5f, VIEW_SPACE_WORLD); }, vector3((f32)c, (f32)s, 0),
         vector3((f32)-s, (f32)c, 0), vector3(0, 0, 1)},
        {"look at a point equal to the eye",
         [](view& v) {
             // Starts from a turned view, so the unrotated axes expected below must come from the
             // look-at with no direction to follow, not from the view's initial state.
             v.SetRotation(radian3(0.3f, -1.2f, 0.5f));
             v.LookAtPoint(v.GetPosition(), VIEW_SPACE_WORLD);
         },
         vector3(1, 0, 0), vector3(0, 1, 0), vector3(0, 0, 1)},
        {"look straight down",
         [](view& v) { v.LookAtPoint(vector3(0, -5, 0), VIEW_SPACE_WORLD); }, vector3(1, 0, 0),
         vector3(0, 0, 1), vector3(0, -1, 0)},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        view v;
        r.Apply(v);
        ExpectVecNear(v.GetViewX(), r.X.x, r.X.y, r.X.z, 1e-6);
        ExpectVecNear(v.GetViewY(), r.Y.x, r.Y.y, r.Y.z, 1e-6);
        ExpectVecNear(v.GetViewZ(), r.Z.x, r.Z.y, r.Z.z, 1e-6);
    }

    // Exactly 0 leaves the orientation bit for bit.
    view a;
    a.SetRotation(radian3(0.3f, -1.2f, 0.5f));
    // The copy keeps the orientation as it was before the two zero turns, one in each space, so
    // neither may rebuild it with rounding.
    view b = a;
    b.RotateY(0.0f, VIEW_SPACE_VIEW);
    b.RotateX(0.0f, VIEW_SPACE_WORLD);
    ExpectMatrixEq(a.GetV2W(), b.GetV2W());

    // Pitch and yaw read back from the forward axis.
    f32 Pitch, Yaw;
    // The view also has a roll of 0.5, which must not leak into either angle, since rolling turns
    // the view about its forward axis.
    a.GetPitchYaw(&Pitch, &Yaw);
    EXPECT_NEAR(Pitch, 0.3, 1e-5);
    EXPECT_NEAR(Yaw, -1.2, 1e-5);
}

TEST(ViewTest, LookAtAndOrbit)
{
    view v;
    v.LookAtPointFrom(vector3(10.0f, 20.0f, 30.0f), vector3(-5.0f, 0.0f, 60.0f), VIEW_SPACE_WORLD);
    // The expected direction is target minus eye: (-5 - 10, 0 - 20, 60 - 30).
    vector3 d = vector3(-15.0f, -20.0f, 30.0f);
    d.SafeNormalize();
    ExpectVecNear(v.GetViewZ(), d.x, d.y, d.z, 1e-5);
    EXPECT_NEAR(v.GetViewX().y, 0.0, 1e-6); // no roll
    ExpectVecNear(v.GetPosition(), 10.0, 20.0, 30.0, 0.0);

    // View-space eye and target: the eye is carried with the old eye and
    // orientation, the target with the new eye.
    view w;
    w.SetRotation(radian3(0.0f, Q_HALF_PI, 0.0f)); // view +Z is world +X
    w.SetPosition(vector3(1.0f, 2.0f, 3.0f));
    // The eye (0, 0, 10) lies ten units along the old forward axis, world +X, so it goes from (1,
    // 2, 3) to (11, 2, 3). The target, taken from that new eye, is (11, 7, 3), straight up.
    // Measured from the old eye it would be (1, 7, 3) and the view would lean sideways.
    w.LookAtPointFrom(vector3(0.0f, 0.0f, 10.0f), vector3(0.0f, 5.0f, 0.0f), VIEW_SPACE_VIEW);
    ExpectVecNear(w.GetPosition(), 11.0, 2.0, 3.0, 1e-5);
    ExpectVecNear(w.GetViewZ(), 0.0, 1.0, 0.0, 1e-6);

    view o;
    const vector3 Target(100.0f, 50.0f, -20.0f);
    o.OrbitPoint(Target, 200.0f, 0.5f, 1.0f);
    // The offset starts as (0, 0, 200) and is pitched about X first, giving y of about -95.9 and z
    // of about 175.5. The yaw must come second, as it turns that pitched z.
    vector3 Offset(0.0f, (f32)(-200.0 * std::sin(0.5)), (f32)(200.0 * std::cos(0.5)));
    // The arguments are computed before Set writes anything, so x and z both use the pitched z of
    // 175.5 and come to about 147.7 and 94.8.
    Offset.Set((f32)(std::sin(1.0) * Offset.z), Offset.y, (f32)(std::cos(1.0) * Offset.z)); // about Y by yaw
    ExpectVecNear(o.GetPosition(), Target.x + Offset.x, Target.y + Offset.y, Target.z + Offset.z, 1e-3);
    vector3 ToTarget = Target - o.GetPosition();
    ToTarget.SafeNormalize();
    ExpectVecNear(o.GetViewZ(), ToTarget.x, ToTarget.y, ToTarget.z, 1e-5);
    f32 Pitch, Yaw;
    o.GetPitchYaw(&Pitch, &Yaw);
    // The eye sits below the target and looks up at it, back along the offset.
    EXPECT_NEAR(Pitch, -0.5, 1e-5);
    // The view looks back along the offset, so its yaw is half a turn from the orbit yaw: 1 - pi,
    // about -2.14.
    EXPECT_NEAR(Yaw, 1.0 - 3.14159265, 1e-5);
}

TEST(ViewTest, TranslateAndSetV2W)
{
    view v;
    v.SetRotation(radian3(0.0f, Q_HALF_PI, 0.0f));
    v.Translate(vector3(0.0f, 0.0f, 5.0f), VIEW_SPACE_VIEW); // forward is world +X
    ExpectVecNear(v.GetPosition(), 5.0, 0.0, 0.0, 1e-5);
    // The same vector now moves along world Z, so the two calls together show that the space
    // argument decides the direction.
    v.Translate(vector3(0.0f, 0.0f, 5.0f), VIEW_SPACE_WORLD);
    ExpectVecNear(v.GetPosition(), 5.0, 0.0, 5.0, 1e-5);

    view m = MakeMovedView();
    view n;
    // A view takes its position as well as its orientation from the matrix, both without rounding.
    n.SetV2W(m.GetV2W());
    ExpectMatrixEq(n.GetV2W(), m.GetV2W());
    ExpectVecNear(n.GetPosition(), 100.0, -20.0, 300.0, 0.0);
}

TEST(ViewTest, SettersAndCopies)
{
    view v;
    // A height of 0 leaves the stored height alone, so it stays at the default 480 while the width
    // changes.
    v.SetOrthoSize(100.0f, 0.0f);
    EXPECT_EQ(v.GetOrthoWidth(), 100.0f);
    EXPECT_EQ(v.GetOrthoHeight(), 480.0f);
    v.SetOrthoSize(200.0f, 150.0f);
    EXPECT_EQ(v.GetOrthoHeight(), 150.0f);

    // Screen mapping: centre of the rectangle, scale from the pixel distance
    // or, orthographic, from the width alone.
    f32 cx, sx, cy, sy;
    view s;
    s.GetScreenTransform(&cx, &sx, &cy, &sy);
    EXPECT_FLOAT_EQ(cx, 319.5f);
    EXPECT_FLOAT_EQ(cy, 239.5f);
    EXPECT_NEAR(sx, -kViewPixelDistance, 1e-3);
    EXPECT_EQ(sx, sy);
    s.SetOrthographic(1);
    s.GetScreenTransform(&cx, &sx, &cy, &sy);
    // The scale is negative for the same reason as in perspective, and its size is (589 - 50) /
    // 640, about 0.842 pixels per unit, used for both axes.
    EXPECT_FLOAT_EQ(sx, -539.0f / 640.0f);
    EXPECT_EQ(sx, sy);

    // Parametric positions truncate toward zero.
    struct row
    {
        f32 u, v;
        s32 x, y;
    };
    // The position is 50 + u * 539 across and 50 + v * 379 down. For -0.1 and -0.2 that is -3.9
    // and -25.8, which become -3 and -25; rounding down would give -4 and -26.
    const row Rows[] = {{0.0f, 0.0f, 50, 50}, {0.5f, 0.5f, 319, 239}, {1.0f, 1.0f, 589, 429},
                        {-0.1f, -0.2f, -3, -25}};
    for (const row& r : Rows)
    {
        s32 x, y;
        v.ParametricToPixel(r.u, r.v, &x, &y);
        EXPECT_EQ(x, r.x) << r.u;
        EXPECT_EQ(y, r.y) << r.v;
    }
    EXPECT_NEAR(v.GetTilePixelDistance(), kViewPixelDistance, 1e-3);
    // Splitting the picture by 2 doubles the pixel distance that applies to a tile, from about
    // 467.65 to 935.3.
    v.SetTile(1, 1, 2);
    EXPECT_NEAR(v.GetTilePixelDistance(), 2.0 * kViewPixelDistance, 2e-3);

    // Assignment copies the settings and the viewport; width and height follow.
    view Src = MakeMovedView();
    // The edges are inclusive, so this is 209 - 10 + 1 = 200 pixels wide. The last check of the
    // test uses half of that, 100, to prove that the copied width is the one in use.
    Src.SetViewport(10, 20, 209, 119);
    Src.SetZLimits(1.0f, 500.0f);
    Src.SetXFOV(1.2f);
    view Dst;
    Dst.GetW2S(); // warm caches that must not survive the assignment
    Dst = Src;
    vector3 a, b;
    Src.PointToScreen(&a, vector3(120.0f, -10.0f, 320.0f), VIEW_SPACE_WORLD);
    Dst.PointToScreen(&b, vector3(120.0f, -10.0f, 320.0f), VIEW_SPACE_WORLD);
    ExpectVecNear(b, a.x, a.y, a.z, 0.0);
    ExpectMatrixEq(Dst.GetW2S(), Src.GetW2S());
    EXPECT_NEAR(Dst.GetPixelDistance(), 100.0 / std::tan(0.6), 1e-3);
}

TEST(ViewTest, OrthographicAtPointKeepsTheSizeAtThatDepth)
{
    view v = MakeMovedView();
    vector3 p;
    v.ConvertV2W(&p, vector3(3.0f, 4.0f, 250.0f));
    // Saved before the first switch, as the way back must restore this angle from the orthographic
    // size and the depth.
    const f32 XFOV = v.GetXFOV();
    const double pd = kViewPixelDistance;

    // Asking for the mode the view already has only stores it.
    v.SetOrthographicAtPoint(0, p);
    // The mode was already perspective, so the orthographic size must not be refitted to the
    // point.
    EXPECT_EQ(v.GetOrthoWidth(), 640.0f);

    v.SetOrthographicAtPoint(1, p);
    EXPECT_TRUE(v.IsOrthographic());
    // At depth 250 the perspective view spans 540 * 250 / 467.65, about 288.7 units across and
    // 203.1 up. Taking that as the orthographic size keeps a sphere of radius 10 there at about
    // 37.4 pixels.
    EXPECT_NEAR(v.GetOrthoWidth(), 540.0 * 250.0 / pd, 1e-2);
    EXPECT_NEAR(v.GetOrthoHeight(), 380.0 * 250.0 / pd, 1e-2);
    EXPECT_NEAR(v.GetScreenDiameter(p, 10.0f, VIEW_SPACE_WORLD), 2.0 * 10.0 * pd / 250.0, 1e-2);

    // And back: the same depth gives the same field of view.
    v.SetOrthographicAtPoint(0, p);
    EXPECT_FALSE(v.IsOrthographic());
    EXPECT_NEAR(v.GetXFOV(), XFOV, 1e-5);
    EXPECT_NEAR(v.GetPixelDistance(), pd, 1e-2);
}

// Guards the cached matrices, planes and angles: a setter that forgets to mark one of them stale
// leaves the old value in Warm and the new one in Cold. A new setter needs a row here, and a new
// cached value needs both a warm-up call and a comparison.
TEST(ViewTest, CachedValuesFollowEverySetter)
{
    // Each row changes a view whose derived values were all built before, and
    // a fresh view the same way: both must then agree on every derived value.
    struct row
    {
        const char* Name;
        std::function<void(view&)> Change;
    };
    const row Rows[] = {
        {"viewport", [](view& v) { v.SetViewport(0, 0, 319, 199); }},
        {"x fov", [](view& v) { v.SetXFOV(1.3f); }},
        {"y fov", [](view& v) { v.SetYFOV(0.7f); }},
        {"z limits", [](view& v) { v.SetZLimits(2.0f, 90.0f); }},
        {"position", [](view& v) { v.SetPosition(vector3(1.0f, 2.0f, 3.0f)); }},
        {"rotation", [](view& v) { v.SetRotation(radian3(0.1f, 0.2f, 0.3f)); }},
        {"translate", [](view& v) { v.Translate(vector3(4.0f, 0.0f, 1.0f), VIEW_SPACE_VIEW); }},
        {"rotate x", [](view& v) { v.RotateX(0.4f, VIEW_SPACE_WORLD); }},
        {"rotate y", [](view& v) { v.RotateY(0.4f, VIEW_SPACE_VIEW); }},
        {"rotate z", [](view& v) { v.RotateZ(0.4f, VIEW_SPACE_VIEW); }},
        {"look at", [](view& v) { v.LookAtPoint(vector3(5.0f, 6.0f, 7.0f), VIEW_SPACE_WORLD); }},
        {"orbit", [](view& v) { v.OrbitPoint(vector3(5.0f, 6.0f, 7.0f), 30.0f, 0.2f, 0.9f); }},
        {"orthographic", [](view& v) { v.SetOrthographic(1); }},
        {"orthographic at point", [](view& v) { v.SetOrthographicAtPoint(1, vector3(0.0f, 0.0f, 40.0f)); }},
        {"ortho size", [](view& v) {
             // Orthographic mode goes on first, so that the new size bears on the projection
             // matrices being compared.
             v.SetOrthographic(1);
             v.SetOrthoSize(50.0f, 30.0f);
         }},
        {"tile", [](view& v) { v.SetTile(1, 0, 2); }},
        {"set v2w", [](view& v) { v.SetV2W(MakeMovedView().GetV2W()); }},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        view Warm;
        Warm.SetPosition(vector3(-3.0f, 1.0f, 2.0f));
        Warm.SetRotation(radian3(-0.2f, 0.6f, 0.1f));
        // The copy must be made before the getters run on Warm, so that Cold holds the same
        // settings with none of these derived values requested yet.
        view Cold = Warm;
        f32 Dummy[4];
        vector3 V;
        // These calls are made to get the derived values built; their results are thrown away,
        // which is why the ray call can write both outputs into one vector.
        Warm.GetW2S();
        Warm.GetV2S();
        Warm.GetYFOV();
        Warm.GetViewPlanes(VIEW_SPACE_WORLD);
        Warm.GetScreenTransform(&Dummy[0], &Dummy[1], &Dummy[2], &Dummy[3]);
        Warm.GetRayThroughPixel(&V, &V, 1.0f, 2.0f, VIEW_SPACE_WORLD);
        Warm.GetTilePixelDistance();

        // The change comes after the warm-up and before any comparison; in another order no stale
        // value could show.
        r.Change(Warm);
        r.Change(Cold);
        ExpectMatrixEq(Warm.GetW2V(), Cold.GetW2V());
        ExpectMatrixEq(Warm.GetV2W(), Cold.GetV2W());
        ExpectMatrixEq(Warm.GetW2S(), Cold.GetW2S());
        ExpectMatrixEq(Warm.GetV2S(), Cold.GetV2S());
        // Exact comparison is right here, since both views hold the same settings and derive these
        // values by the same arithmetic.
        EXPECT_EQ(Warm.GetYFOV(), Cold.GetYFOV());
        EXPECT_EQ(Warm.GetPixelDistance(), Cold.GetPixelDistance());
        EXPECT_EQ(Warm.GetTilePixelDistance(), Cold.GetTilePixelDistance());
        for (s32 Space = 0; Space < 2; Space++)
            for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
                ExpectPlaneEq(Warm.GetViewPlanes(Space)[i], Cold.GetViewPlanes(Space)[i]);
        // The screen mapping and the cone have caches of their own that the matrices don't reveal,
        // so they are checked through a point and a sphere.
        vector3 a, b;
        Warm.PointToScreen(&a, vector3(1.0f, 2.0f, 30.0f), VIEW_SPACE_WORLD);
        Cold.PointToScreen(&b, vector3(1.0f, 2.0f, 30.0f), VIEW_SPACE_WORLD);
        ExpectVecNear(a, b.x, b.y, b.z, 0.0);
        EXPECT_EQ(Warm.SphereInViewCone(vector3(1.0f, 2.0f, 30.0f), 3.0f),
                  Cold.SphereInViewCone(vector3(1.0f, 2.0f, 30.0f), 3.0f));
    }
}
