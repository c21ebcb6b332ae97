// The navigation controller over small nav graphs: nearest point, sphere
// test, the one-step and the searched path, flags and link types, and the
// search bounds with their partial route.
#include "Support/NPC/AI/NavController.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "npc_scene.h"

#include <gtest/gtest.h>

namespace
{
// Builds small graphs of navigation points and checks what the global navigation controller
// answers about them. A test places its points first and then links them all in one pass, because
// links are worked out from the points around; tests of position alone skip the linking. Queries
// write their route into the fixture's path array, which tests empty before querying again, so
// that each count belongs to one query. The expected routes follow from the spacing and radii, so
// changing either can change which points are linked.
class nav_controller_test : public ::testing::Test
{
protected:
    nav_point* Point(const vector3& At, f32 Radius, u8 Flags = NAV_FLAG_NONE)
    {
        nav_point* p = static_cast<nav_point*>(
            g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, 0)));
        p->SetPositionAndRadius(At, Radius);
        if (Flags != NAV_FLAG_NONE)
            SetFlags(p, Flags);
        m_Points.push_back(p);
        return p;
    }
    // ASSERT_ macros return from the function they stand in and need it to be void, so they could
    // not be in Point(). A failure here ends this helper, not the test.
    static void SetFlags(nav_point* p, u8 Flags)
    {
        prop_query Q;
        Q.SetInt(Flags);
        ASSERT_TRUE(p->SetProperty("Nav Flags", Q));
        ASSERT_EQ(p->GetNavFlags(), Flags);
    }
    // A straight chain along +x, spacing 150, radius 100 (each touches its neighbours).
    void Chain(s32 n)
    {
        // Points two apart are 300 from each other, more than the 200 of both radii, so the chain
        // has no shortcuts.
        for (s32 i = 0; i < n; i++)
            Point(vector3(150.0f * static_cast<f32>(i), 0.0f, 0.0f), 100.0f);
        Link();
    }
    void Link()
    {
        for (nav_point* p : m_Points)
            p->CalculateLinks();
    }
    npc_scene Scene;
    std::vector<nav_point*> m_Points;
    qarray<nav_path_point> Path;
};

TEST_F(nav_controller_test, NearestPointPrefersTheSphereThatHoldsThePosition)
{
    nav_point* Big = Point(vector3(0, 0, 0), 100.0f);
    nav_point* Small = Point(vector3(90, 0, 0), 5.0f);
    guid G = 0;
    // (80,0,0): the small point's centre is 10 away but its sphere does not hold it; the big one's does.
    EXPECT_TRUE(g_NavController.FindNearestNavPoint(vector3(80, 0, 0), &G, 0));
    EXPECT_EQ(G, Big->GetGuid());
    // The distance counts in proportion to the radius: 1/5 = 0.2 for the small point against
    // 91/100 = 0.91 for the big one.
    EXPECT_TRUE(g_NavController.FindNearestNavPoint(vector3(91, 0, 0), &G, 0));
    EXPECT_EQ(G, Small->GetGuid()) << "inside both: relatively closest centre";
    // Far from every point: untouched, false.
    G = 12345;
    EXPECT_FALSE(g_NavController.FindNearestNavPoint(vector3(5000, 0, 0), &G, 0));
    EXPECT_EQ(G, 12345u);
    // Wider box: 1500 away is found (not inside).
    EXPECT_FALSE(g_NavController.FindNearestNavPoint(vector3(1500, 0, 0), &G, 0));
    // False does not mean untouched here: the position is in no sphere, yet the nearest point is
    // still reported. Small wins by its centre, 1410 away against 1500, with no scaling by radius.
    EXPECT_EQ(G, Small->GetGuid());
    // A point moved far away is filed where it now stands.
    Small->SetPositionAndRadius(vector3(3000, 0, 3000), 20.0f);
    // The position is 10 from the new centre and the new radius is 20, so it counts as inside.
    EXPECT_TRUE(g_NavController.FindNearestNavPoint(vector3(3010, 0, 3000), &G, 0));
    EXPECT_EQ(G, Small->GetGuid());
    EXPECT_TRUE(g_NavController.InNavSphere(vector3(3010, 0, 3000), 0, 1.0f));
}

TEST_F(nav_controller_test, InNavSphereAddsTheSquaresOfTheRadii)
{
    nav_point* p = Point(vector3(0, 0, 0), 4.0f);
    // Inside means distance² <= point radius² + given radius². At 5 with radius 3, 25 <= 16 + 9
    // holds, so the border counts; 2.9 gives 24.41 and fails. At 6 with radius 4, 36 > 32 fails
    // although the plain sum of the radii, 8, would reach.
    struct row
    {
        f32 Distance, Radius;
        bool bInside;
    } Rows[] = {{5.0f, 3.0f, true}, {5.0f, 2.9f, false}, {4.0f, 0.0f, true}, {6.0f, 4.0f, false}};
    for (const row& R : Rows)
    {
        EXPECT_EQ(g_NavController.InNavSphere(vector3(R.Distance, 0, 0), p->GetGuid(), R.Radius) != 0, R.bInside)
            << R.Distance << " " << R.Radius;
        // Point 0 stands for any point; with a single point placed, both forms must agree.
        EXPECT_EQ(g_NavController.InNavSphere(vector3(R.Distance, 0, 0), 0, R.Radius) != 0, R.bInside)
            << "any point: " << R.Distance << " " << R.Radius;
    }
    EXPECT_FALSE(g_NavController.InNavSphere(vector3(0, 0, 0), 999, 10.0f)) << "unknown point";
}

TEST_F(nav_controller_test, SameNearestPointGivesTheDestinationAlone)
{
    Chain(3);
    // Both ends lie nearest to point 0, the destination about 22 from it, so there is no link to
    // walk.
    EXPECT_TRUE(g_NavController.GetPath(vector3(0, 0, 0), vector3(20, 0, 10), Path, 0, 0.3f, 0, 0));
    ASSERT_EQ(Path.GetCount(), 1);
    EXPECT_EQ(Path[0].Position, vector3(20, 0, 10));
    EXPECT_EQ(Path[0].Kind, 0);
    // The destination's entry has a radius of its own, 10, not the 100 of the point around it.
    EXPECT_EQ(Path[0].Radius, 10.0f);
    Path.Clear();
    EXPECT_TRUE(g_NavController.GetPathFast(vector3(0, 0, 0), vector3(20, 0, 10), Path, 0, 0.3f, 0, 0, FALSE));
    EXPECT_EQ(Path.GetCount(), 1);
}

TEST_F(nav_controller_test, SearchFollowsTheChainAndEndsAtTheDestination)
{
    Chain(6);
    const vector3 End(750, 0, 20);
    EXPECT_TRUE(g_NavController.GetPath(vector3(0, 0, 0), End, Path, 0, 0.3f, 0, 0));
    ASSERT_EQ(Path.GetCount(), 6) << "points 1-5 and the destination";
    for (s32 i = 0; i < 5; i++)
    {
        // Shifted by one because the point at the start, number 0, is left out of the route.
        EXPECT_EQ(Path[i].Position, m_Points[static_cast<size_t>(i) + 1]->GetPosition());
        EXPECT_EQ(Path[i].Radius, 100.0f);
    }
    EXPECT_EQ(Path[5].Position, End);
    // The one-step query picks the neighbour toward the destination.
    Path.Clear();
    EXPECT_TRUE(g_NavController.GetPathFast(vector3(0, 0, 0), End, Path, 0, 0.3f, 0, 0, TRUE));
    ASSERT_EQ(Path.GetCount(), 2);
    EXPECT_EQ(Path[0].Position, m_Points[1]->GetPosition());
    // Without preference the winner's factor is 1: it is kept only when forced.
    Path.Clear();
    // Only the last argument differs from the query above; the neighbour is dropped and the
    // destination alone remains, still as a success.
    EXPECT_TRUE(g_NavController.GetPathFast(vector3(0, 0, 0), End, Path, 0, 0.3f, 0, 0, FALSE));
    EXPECT_EQ(Path.GetCount(), 1);
}

TEST_F(nav_controller_test, GoalTwentyLinksAwayGivesABoundedPartialRoute)
{
    Chain(21);
    const vector3 End = m_Points.back()->GetPosition();
    // The 21 points make 20 links. The result is false although the path is filled, so a caller
    // must look at both.
    EXPECT_FALSE(g_NavController.GetPath(vector3(0, 0, 0), End, Path, 0, 0.3f, 0, 0));
    ASSERT_GE(Path.GetCount(), 2);
    // One more than the link limit, for the destination added at the end.
    EXPECT_LE(Path.GetCount(), NAV_SEARCH_ROUTE_LINKS + 1);
    EXPECT_EQ(Path[Path.GetCount() - 1].Position, End) << "the destination closes the partial route";
    EXPECT_EQ(Path[0].Position, m_Points[1]->GetPosition()) << "the route starts at the start's neighbour";
    EXPECT_LE(g_NavController.GetExpandedCount(), NAV_SEARCH_EXPANSIONS);
}

TEST_F(nav_controller_test, FarDestinationFailsFromTheGraphAndSucceedsFromOffIt)
{
    Chain(2);
    // The start is on the graph but nothing lies near the destination: this fails and leaves the
    // path empty.
    EXPECT_FALSE(g_NavController.GetPath(vector3(0, 0, 0), vector3(9000, 0, 0), Path, 0, 0.3f, 0, 0));
    EXPECT_EQ(Path.GetCount(), 0);
    // With neither end near a point, the query succeeds with the destination as the only entry.
    EXPECT_TRUE(g_NavController.GetPath(vector3(-9000, 0, 0), vector3(9000, 0, 0), Path, 0, 0.3f, 0, 0));
    EXPECT_EQ(Path.GetCount(), 1);
}

// A two-way graph: a direct water bridge A-W-B and a dry detour A-D1-D2-B.
TEST_F(nav_controller_test, WaterPointsOnlyForSwimmers)
{
    nav_point* A = Point(vector3(0, 0, 0), 100.0f);
    nav_point* W = Point(vector3(150, 0, 0), 100.0f, NAV_FLAG_WATER);
    nav_point* B = Point(vector3(300, 0, 0), 100.0f);
    nav_point* D1 = Point(vector3(0, 0, 170), 100.0f);
    nav_point* D2 = Point(vector3(150, 0, 300), 100.0f);
    nav_point* D3 = Point(vector3(300, 0, 170), 100.0f);
    // Points link when closer than 200. D1-D2 and D2-D3 are about 198.5 apart, while A-B and D1-D3
    // are 300 and W-D1 about 227, so the dry route has to pass D2 and moving a point slightly can
    // break it.
    Link();
    (void)A;
    (void)D1;
    (void)D3;
    // Mask 2 admits the water point, and the route of 300 through it then beats the detour of
    // about 737.
    struct row
    {
        u32 NavMask;
        bool bThroughWater;
    } Rows[] = {{0, false}, {2, true}};
    for (const row& R : Rows)
    {
        Path.Clear();
        EXPECT_TRUE(g_NavController.GetPath(vector3(0, 0, 0), B->GetPosition(), Path, 0, 0.3f, R.NavMask, 0));
        bool bWater = false, bDetour = false;
        for (s32 i = 0; i < Path.GetCount(); i++)
        {
            bWater |= Path[i].Position == W->GetPosition();
            bDetour |= Path[i].Position == D2->GetPosition();
        }
        EXPECT_EQ(bWater, R.bThroughWater) << "mask " << R.NavMask;
        EXPECT_EQ(bDetour, !R.bThroughWater) << "mask " << R.NavMask;
    }
}

TEST_F(nav_controller_test, JumpLinksByLinkTypeMask)
{
    nav_point* A = Point(vector3(0, 0, 0), 50.0f);
    nav_point* B = Point(vector3(600, 0, 0), 50.0f);
    // The spheres are 600 apart with radii of 50, so this jump is the only way across. It is set
    // before Link() builds the links.
    A->SetJumpTarget(B->GetGuid());
    Link();
    // Bit 1 of the mask admits the jump: 3 contains it, while 2 and 0 do not and leave no route.
    struct row
    {
        u32 LinkMask;
        bool bRoute;
    } Rows[] = {{0, false}, {1, true}, {3, true}, {2, false}};
    for (const row& R : Rows)
    {
        Path.Clear();
        const qbool bOk = g_NavController.GetPath(vector3(0, 0, 0), vector3(600, 0, 0), Path, 0, 0.3f, 0, R.LinkMask);
        EXPECT_EQ(bOk != 0, R.bRoute) << "link mask " << R.LinkMask;
        if (R.bRoute)
        {
            // Point B reached by the jump, then the destination at the same position.
            ASSERT_EQ(Path.GetCount(), 2);
            EXPECT_EQ(Path[0].Kind, NAV_LINK_JUMP);
        }
    }
}
} // namespace
