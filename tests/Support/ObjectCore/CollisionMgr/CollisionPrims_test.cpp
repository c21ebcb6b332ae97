// Intersection primitives and the cylinder sweeps against triangles at their
// boundaries: facing, touching, starting inside, short moves, the probe search
// and the flat-floor solution.
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/CollisionPrims.h"

#include <gtest/gtest.h>

#include <cmath>

namespace collprims_test
{
vector3 V(f32 x, f32 y, f32 z) { return vector3(x, y, z); }

// A floor triangle facing up (+Y) around the origin.
const vector3 s_Floor[3] = {V(-100, 0, -100), V(-100, 0, 300), V(300, 0, -100)};

TEST(collision_prims, SweepSphereVsTriangleAtItsBoundaries)
{
    struct row
    {
        const char* pName;
        vector3 Start, End;
        f32 r;
        bool bHit;
        f32 t;
        s32 Edge;
    };
    const row Rows[] = {
        {"falls on the face", V(0, 50, 0), V(0, -50, 0), 10, true, 0.4f, 0},
        {"moves away from the front face", V(0, 5, 0), V(0, 50, 0), 10, false, 0, 0},
        {"approaches the back face", V(0, -50, 0), V(0, -15, 0), 10, false, 0, 0},
        {"ends more than r above the plane", V(0, 50, 0), V(0, 11, 0), 10, false, 0, 0},
        {"ends exactly r above the plane: touching", V(0, 50, 0), V(0, 10, 0), 10, true, 1.0f, 0},
        {"already cuts the plane over the face", V(0, 5, 0), V(0, -5, 0), 10, false, 0, 0},
        {"passes beside an edge", V(-106, 58, 0), V(-106, -42, 0), 10, true, 0.5f, 1},
        {"vertex already inside the sphere", V(-103, 2, -103), V(-103, -20, -103), 10, true, 0.0f, 1},
        {"sweeps sideways into a vertex", V(-200, 3, -100), V(0, 3, -100), 5, true, (100.0f - 4.0f) / 200.0f, 1},
        {"misses beside the triangle", V(-120, 50, 0), V(-120, -50, 0), 10, false, 0, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        f32 t = -1;
        vector3 C;
        s32 Edge = -1;
        ASSERT_EQ(R.bHit, SweepSphereVsTriangle(s_Floor, &R.Start, &R.End, R.r, &t, &C, &Edge));
        if (R.bHit)
        {
            EXPECT_NEAR(R.t, t, 1e-4f);
            EXPECT_EQ(R.Edge, Edge);
        }
        else
        {
            EXPECT_EQ(-1.0f, t);
        }
    }
}

TEST(collision_prims, PointSweepsAndPointInTriangle)
{
    const vector3 Start(0, 0, 0), Point(0, 0, 5);
    const vector3 Short(0, 0, 0.00005f), Long(0, 0, 100);
    f32 t;
    vector3 C;
    EXPECT_FALSE(SweepSphereVsPoint(&Start, &Short, 10, &Point, &t, &C)); // a move below 0.0001 never hits
    ASSERT_TRUE(SweepSphereVsPoint(&Start, &Long, 10, &Point, &t, &C));   // inside already
    EXPECT_EQ(0.0f, t);
    const vector3 Behind(0, 0, -5);
    EXPECT_FALSE(SweepSphereVsPoint(&Start, &Long, 10, &Behind, &t, &C));

    const f32 Verts[9] = {-100, 0, -100, -100, 0, 300, 300, 0, -100};
    const vector3 Up(0, 1, 0), Down(0, -1, 0);
    struct row
    {
        f32 x, z;
        bool bInside;
    };
    const row Rows[] = {{0, 0, true}, {-100, -100, true}, {-100, 300, true}, {100, 100, true}, {101, 101, false},
                        {-101, 0, false}};
    for (const row& R : Rows)
    {
        const f32 P[3] = {R.x, 0, R.z};
        EXPECT_EQ(R.bInside, PointInTriangle(P, Verts, &Up)) << R.x << "," << R.z;
        EXPECT_EQ(R.bInside, PointInTriangle(P, Verts, &Down)) << R.x << "," << R.z;
    }
}

TEST(collision_prims, RaysAndSpheres)
{
    f32 t = -1;
    vector3 P;
    // A segment in the triangle's plane, or starting behind it, does not hit it.
    const vector3 A(-50, 0, 0), B(50, 0, 0), Below(0, -10, 0), Above(0, 10, 0);
    EXPECT_FALSE(RayVsTriangle(s_Floor, &A, &B, &t, &P));
    EXPECT_FALSE(RayVsTriangle(s_Floor, &Below, &Above, &t, &P));
    ASSERT_TRUE(RayVsTriangle(s_Floor, &Above, &Below, &t, &P));
    EXPECT_FLOAT_EQ(0.5f, t);
    // Starting on the plane counts as the front.
    const vector3 On(0, 0, 0);
    EXPECT_TRUE(RayVsTriangle(s_Floor, &On, &Below, &t, &P));
    EXPECT_EQ(0.0f, t);

    const vector3 Centre(0, 0, 0);
    const vector3 Inside(1, 0, 0), Out(100, 0, 0), Far(-100, 0, 0), Graze0(-100, 10, 0), Graze1(100, 10, 0);
    ASSERT_TRUE(SphereVsRay(&Centre, 10, &Inside, &Out, &t, &P)); // starts inside: t 0 at its start
    EXPECT_EQ(0.0f, t);
    EXPECT_EQ(Inside, P);
    EXPECT_FALSE(SphereVsRay(&Centre, 10, &Graze0, &Graze1, &t, &P)); // touching is no hit
    ASSERT_TRUE(SphereVsRay(&Centre, 10, &Far, &Out, &t, &P));
    EXPECT_NEAR(0.45f, t, 1e-5f);
    EXPECT_NEAR(-10.0f, P.x, 1e-4f);

    ASSERT_TRUE(SweepSphereVsSphere(&Centre, 10, 5, &Far, &Out, &t, &P));
    EXPECT_NEAR(85.0f / 200.0f, t, 1e-5f);
    EXPECT_NEAR(-10.0f, P.x, 1e-4f); // on the moving sphere's surface, touching the static one
}

TEST(collision_prims, BoxTrianglesFaceOutAndRaysStartingInsideHitNothing)
{
    const bbox Box(V(-10, -20, -30), V(10, 20, 30));
    vector3 T[36];
    BoxToTriangles(&Box, T);
    s32 Faces[6] = {};
    for (s32 i = 0; i < 12; i++)
    {
        const vector3 N = (T[i * 3 + 1] - T[i * 3]).Cross(T[i * 3 + 2] - T[i * 3]);
        const vector3 Centroid = (T[i * 3] + T[i * 3 + 1] + T[i * 3 + 2]) * (1.0f / 3.0f);
        EXPECT_GT(N.Dot(Centroid - Box.GetCenter()), 0.0f) << "triangle " << i << " faces in";
        for (s32 a = 0; a < 3; a++)
            if (std::fabs(N[a]) > 0.0f)
                Faces[a * 2 + (N[a] > 0 ? 1 : 0)]++;
    }
    for (s32 f = 0; f < 6; f++)
        EXPECT_EQ(2, Faces[f]) << "face " << f;

    f32 t;
    vector3 P;
    plane F1, F2;
    const vector3 In(0, 0, 0), Out(0, 100, 0), Above(0, 100, 0), Below(0, -100, 0);
    EXPECT_FALSE(RayVsBox(&Box, &In, &Out, &t, &P, &F1, &F2));
    ASSERT_TRUE(RayVsBox(&Box, &Above, &Below, &t, &P, &F1, &F2));
    EXPECT_NEAR(0.4f, t, 1e-5f);
    EXPECT_EQ(V(0, 1, 0), F1.Normal);
    EXPECT_EQ(F1.D, F2.D);

    // A sphere falling 3 outside the box's side meets its top edge: the contact plane points from the
    // edge to the centre (-13, 24, 0) of the sphere at that time.
    const vector3 S(-13, 40, 0), E(-13, 0, 0);
    plane Face, Contact;
    ASSERT_TRUE(SweepSphereVsBox(&Box, &S, &E, 5, &t, &P, &Face, &Contact));
    EXPECT_NEAR(-10.0f, P.x, 1e-3f);
    EXPECT_NEAR(20.0f, P.y, 1e-3f);
    EXPECT_NEAR(0.4f, t, 1e-4f);
    EXPECT_NEAR(-0.6f, Contact.Normal.x, 1e-4f);
    EXPECT_NEAR(0.8f, Contact.Normal.y, 1e-4f);
}

TEST(collision_prims, CylinderAgainstTriangle)
{
    // A wall in the plane x = 0 facing -X, and a cylinder of height 100, radius 30.
    const vector3 Wall[3] = {V(0, -50, -100), V(0, -50, 200), V(0, 200, -100)};
    plane WallPlane;
    WallPlane.Setup(Wall[0], Wall[1], Wall[2]);
    ASSERT_NEAR(-1.0f, WallPlane.Normal.x, 1e-6f);
    struct row
    {
        const char* pName;
        vector3 Base;
        bool bHit;
        vector3 Normal;
    };
    const row Rows[] = {
        {"axis 20 from the wall: the wall's normal (within 37 degrees)", V(-20, 0, 0), true, V(-1, 0, 0)},
        {"clear of the wall", V(-31, 0, 0), false, V(0, 0, 0)},
        {"beside the wall's sloped end: normal from the contact to the axis", V(-10, 0, 160), true,
         V(-10.0f / std::sqrt(500.0f), 0, 20.0f / std::sqrt(500.0f))},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        vector3 C, N;
        ASSERT_EQ(R.bHit, CylinderTriangleIntersect(Wall, &WallPlane, &R.Base, 100, 30, &C, &N));
        if (R.bHit)
        {
            EXPECT_NEAR(R.Normal.x, N.x, 1e-4f);
            EXPECT_NEAR(R.Normal.y, N.y, 1e-4f);
            EXPECT_NEAR(R.Normal.z, N.z, 1e-4f);
        }
    }

    plane FloorPlane;
    FloorPlane.Setup(s_Floor[0], s_Floor[1], s_Floor[2]);
    vector3 C, N;
    const vector3 OnFloor(0, -0.5f, 0), Above(0, 10, 0), Under(0, -150, 0), Edge(-120, -0.5f, 0);
    ASSERT_TRUE(CylinderTriangleIntersect(s_Floor, &FloorPlane, &OnFloor, 100, 30, &C, &N)); // axis inside
    EXPECT_EQ(OnFloor, C);
    EXPECT_EQ(V(0, 1, 0), N);
    EXPECT_FALSE(CylinderTriangleIntersect(s_Floor, &FloorPlane, &Above, 100, 30, &C, &N));
    EXPECT_FALSE(CylinderTriangleIntersect(s_Floor, &FloorPlane, &Under, 100, 30, &C, &N));
    // Touching the floor's edge within 1 of the bottom: the floor's normal.
    ASSERT_TRUE(CylinderTriangleIntersect(s_Floor, &FloorPlane, &Edge, 100, 30, &C, &N));
    EXPECT_EQ(V(0, 1, 0), N);

    s32 Far[3];
    GetPlaneCornerSelection(&FloorPlane, Far);
    const bbox Touching(V(0, 0, 0), V(1, 5, 1)), Clear(V(0, 0.5f, 0), V(1, 5, 1)), Across(V(0, -1, 0), V(1, 1, 1));
    EXPECT_TRUE(BoxStraddlesPlane(&FloorPlane, &Touching, Far));
    EXPECT_FALSE(BoxStraddlesPlane(&FloorPlane, &Clear, Far));
    EXPECT_TRUE(BoxStraddlesPlane(&FloorPlane, &Across, Far));
}

class cylinder_sweep_test : public ::testing::Test
{
protected:
    void StartSweep(const vector3& Start, const vector3& End)
    {
        g_CollisionMgr.CylinderSetup(0, &Start, &End, 100, 30, 1);
        g_CollisionMgr.SetMaxCollisions(16);
        g_CollisionMgr.StartApply(guid_Make(7, 9));
    }
};

TEST_F(cylinder_sweep_test, T2CProbesTowardsTheFirstContact)
{
    // A wall at x = 0 facing -X; the cylinder (radius 30) touches it with its axis at x = -30.
    const vector3 Wall[3] = {V(0, -50, -100), V(0, -50, 200), V(0, 200, -100)};
    const vector3 Away[3] = {Wall[0], Wall[2], Wall[1]};
    struct row
    {
        const char* pName;
        vector3 Start, End;
        const vector3* pTri;
        bool bHit;
        f32 Contact; // the fraction of the true first contact: the time recorded is never later
        f32 MinTime; // and not earlier than this
    };
    const row Rows[] = {
        {"walks into the wall", V(-60, 0, 0), V(-20, 0, 0), Wall, true, 0.75f, 0.75f - 0.1f / 40.0f},
        {"triangle facing away", V(-60, 0, 0), V(-20, 0, 0), Away, false, 0, 0},
        {"moving along the wall", V(-20, 0, -50), V(-20, 0, 50), Wall, false, 0, 0},
        {"overlapping at the start, moving off", V(-20, 0, 0), V(-120, 0, 0), Wall, false, 0, 0},
        {"overlapping at the start, pushing in", V(-20, 0, 0), V(80, 0, 0), Wall, true, 0.0f, 0.0f},
        // Shorter than the radius: the first probe stands at the end; the search then creeps up from 0.
        {"short move, first probe covers it all", V(-45, 0, 0), V(-25, 0, 0), Wall, true, 0.75f, 0.5f},
        {"short move that stays clear", V(-80, 0, 0), V(-60, 0, 0), Wall, false, 0, 0},
        // Ten free probes creep to 0.6 of this move; the end, inside the wall, is still found.
        {"long move ending in the wall", V(-330, 0, 0), V(-10, 0, 0), Wall, true, 300.0f / 320.0f,
         300.0f / 320.0f - 0.1f / 320.0f},
        {"long move stopping short of the wall", V(-330, 0, 0), V(-40, 0, 0), Wall, false, 0, 0},
        // Ending past it (into a pillar, through a thin wall), the cylinder at its end touches it no more
        // than at the last of those probes: the move between them crosses it all the same.
        {"long move ending past the wall", V(-330, 0, 0), V(40, 0, 0), Wall, true, 300.0f / 370.0f,
         300.0f / 370.0f - 0.1f / 370.0f},
        {"long move through the wall", V(-330, 0, 0), V(100, 0, 0), Wall, true, 300.0f / 430.0f,
         300.0f / 430.0f - 0.1f / 430.0f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        StartSweep(R.Start, R.End);
        g_CollisionMgr.T2C(R.pTri, 3);
        ASSERT_EQ(R.bHit ? 1 : 0, g_CollisionMgr.m_NumCollisions);
        if (!R.bHit)
            continue;
        const collision_record& H = g_CollisionMgr.m_Records[0];
        EXPECT_LE(H.Time, R.Contact + 1e-5f);
        EXPECT_GE(H.Time, R.MinTime - 1e-5f);
        EXPECT_EQ(1u, H.WorldSpace);
        EXPECT_EQ(3u, H.Key);
        EXPECT_EQ(guid_Make(7, 9), H.Guid);
        EXPECT_NEAR(-1.0f, H.Plane.Normal.x, 1e-5f);
        EXPECT_NEAR(-1.0f, H.Plane2.Normal.x, 1e-5f);
    }
}

TEST_F(cylinder_sweep_test, HorizT2CSolvesFlatFloorsUnderADownwardMove)
{
    const vector3* Tri[3] = {&s_Floor[0], &s_Floor[1], &s_Floor[2]};
    plane Floor;
    Floor.Normal = V(0, 1, 0);
    Floor.D = 0;
    struct row
    {
        const char* pName;
        vector3 Start, End;
        bool bHit;
        f32 Time;
    };
    const row Rows[] = {
        {"lands inside", V(0, 50, 0), V(0, -50, 0), true, 0.5f},
        {"stays above the floor", V(0, 50, 0), V(0, 1, 0), false, 0},
        {"lands with a corner within the radius", V(-120, 40, -110), V(-120, -60, -110), true, 0.4f},
        {"lands far outside", V(-500, 50, 0), V(-500, -50, 0), false, 0},
        {"lands straddling one edge", V(-110, 50, 0), V(-110, -50, 0), true, 0.5f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        StartSweep(R.Start, R.End);
        g_CollisionMgr.HorizT2C(Tri, &Floor, 11);
        ASSERT_EQ(R.bHit ? 1 : 0, g_CollisionMgr.m_NumCollisions);
        if (!R.bHit)
            continue;
        const collision_record& H = g_CollisionMgr.m_Records[0];
        EXPECT_NEAR(R.Time, H.Time, 0.25f / (R.End - R.Start).Length() + 1e-5f);
        EXPECT_EQ(V(0, 1, 0), H.Plane.Normal);
        EXPECT_EQ(11u, H.Key);
    }
}
} // namespace collprims_test
