// The spring mesh: relaxation by pin state, pinned points and forced moves,
// inertia on and off, passes, coincident points and bad indices.
#include "Support/World/SpringMesh/SpringMesh.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(spring_mesh, RelaxationMovesOnlyFreePointsByTheirShare)
{
    struct row
    {
        const char* pName;
        u32 FlagsA, FlagsB;
        f32 MoveA, MoveB; // along x, from a 20 cm link of rest 10
    } Rows[] = {
        {"both pinned", SPRING_POINT_PINNED, SPRING_POINT_PINNED, 0, 0},
        {"a pinned: b takes the whole correction", SPRING_POINT_PINNED, 0, 0, -10},
        {"b pinned: a takes it", 0, SPRING_POINT_PINNED, 10, 0},
        {"both free: half each", 0, 0, 5, -5},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        spring_mesh M;
        M.Init(2, 1);
        M.SetGravity(vector3(0, 0, 0));
        M.SetPoint(0, vector3(0, 0, 0), R.FlagsA);
        M.SetPoint(1, vector3(20, 0, 0), R.FlagsB);
        M.SetConstraint(0, 0, 1, 10, 20, 1);
        M.Advance(0.1f, 1);
        vector3 A, B;
        EXPECT_NEAR(R.MoveA, M.GetPointPosition(A, 0).x, 1e-4f);
        EXPECT_NEAR(20 + R.MoveB, M.GetPointPosition(B, 1).x, 1e-4f);
    }
}

TEST(spring_mesh, PinnedPointsIgnoreMovesUnlessForcedAndInertiaCarriesDrags)
{
    spring_mesh M;
    M.Init(2, 0);
    M.SetGravity(vector3(0, 0, 0));
    M.SetPoint(0, vector3(0, 0, 0), SPRING_POINT_PINNED);
    M.SetPoint(1, vector3(0, 0, 0), 0);
    vector3 P;
    M.MovePoint(0, vector3(5, 0, 0), FALSE);
    EXPECT_EQ(vector3(0, 0, 0), M.GetPointPosition(P, 0));
    M.MovePoint(0, vector3(5, 0, 0), TRUE);
    EXPECT_EQ(vector3(5, 0, 0), M.GetPointPosition(P, 0));

    for (qbool bInertia : {TRUE, FALSE})
    {
        SCOPED_TRACE(bInertia);
        M.SetInertia(bInertia);
        M.SetPoint(1, vector3(0, 0, 0), 0);
        M.MovePoint(1, vector3(3, 0, 0), FALSE); // a drag of 3
        M.Advance(0.1f, 0);
        M.Advance(0.1f, 0);
        // With inertia the drag became velocity: two more steps of 3.
        EXPECT_NEAR(bInertia ? 9.0f : 3.0f, M.GetPointPosition(P, 1).x, 1e-4f);
    }
}

TEST(spring_mesh, GravityPassesCoincidentPointsAndBadIndices)
{
    spring_mesh M;
    M.Init(3, 2);
    M.SetGravity(vector3(0, -100, 0));
    M.SetPoint(0, vector3(0, 0, 0), SPRING_POINT_PINNED);
    M.SetPoint(1, vector3(0, 0, 0), 0); // coincides with point 0
    M.SetConstraint(0, 0, 1, 10, 10, 1);
    M.SetConstraint(1, 1, 7, 10, 10, 1); // names a point that does not exist
    const f32 Moved = M.Advance(0.1f, 0);
    vector3 P;
    EXPECT_NEAR(-1.0f, M.GetPointPosition(P, 1).y, 1e-5f); // 100 x 0.01
    EXPECT_NEAR(1.0f, Moved, 1e-5f);
    // Point 2 was never set: inactive, not integrated.
    EXPECT_EQ(vector3(0, 0, 0), M.GetPointPosition(P, 2));
    M.SetPoint(1, vector3(0, 0, 0), 0);
    M.Advance(0.1f, 3);
    EXPECT_TRUE(std::isfinite(M.GetPointPosition(P, 1).x));
    EXPECT_TRUE(std::isfinite(M.GetPointPosition(P, 1).y));
    M.SetPoint(99, vector3(1, 1, 1), 0);
    M.MovePoint(-1, vector3(1, 1, 1), TRUE);
    EXPECT_EQ(vector3(0, 0, 0), M.GetPointPosition(P, 99));
    M.Kill();
    EXPECT_EQ(0, M.GetPointCount());
    EXPECT_EQ(0.0f, M.Advance(0.1f, 1));
}
