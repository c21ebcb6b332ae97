// Collision meshes and the triangle cache against a brute-force test of every
// triangle: the same random sphere and cylinder sweeps through the test room
// give the same earliest hit time and plane.
#include "collmesh_scene.h"
#include "q_random.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
struct cmdiff_hit
{
    bool bHit = false;
    f32 Time = 0;
    std::vector<plane> Planes; // of the records at the earliest time
    std::vector<vector3> Points;
    u32 Key = 0;
};

cmdiff_hit cmdiff_Read()
{
    cmdiff_hit H;
    collision_mgr& CM = g_CollisionMgr;
    if (CM.m_NumCollisions == 0)
        return H;
    H.bHit = true;
    H.Time = CM.m_Records[0].Time;
    H.Key = CM.m_Records[0].Key;
    for (s32 i = 1; i < CM.m_NumCollisions; i++)
        if (CM.m_Records[i].Time < H.Time)
        {
            H.Time = CM.m_Records[i].Time;
            H.Key = CM.m_Records[i].Key;
        }
    for (s32 i = 0; i < CM.m_NumCollisions; i++)
        if (CM.m_Records[i].Time <= H.Time + 1e-4f)
        {
            H.Planes.push_back(CM.m_Records[i].Plane);
            H.Points.push_back(CM.m_Records[i].Point);
        }
    return H;
}

// Normals within 1e-4 per component; the offsets compared where the plane is
// used, at the contact point (the cache shares one normal between coplanar
// triangles, so its plane may pass through another vertex of the quad).
bool cmdiff_SamePlane(const plane& a, const plane& b, const vector3& Point)
{
    for (s32 i = 0; i < 3; i++)
        if (std::fabs(a.Normal[i] - b.Normal[i]) > 1e-4f)
            return false;
    return std::fabs(a.Distance(Point) - b.Distance(Point)) < 0.01f;
}

// Equal times within Tol, and the reference's first plane among the other's.
void cmdiff_Compare(const cmdiff_hit& Ref, const cmdiff_hit& Got, f32 Tol, const char* pWhat, s32 Sweep)
{
    ASSERT_EQ(Ref.bHit, Got.bHit) << pWhat << " sweep " << Sweep;
    if (!Ref.bHit)
        return;
    ASSERT_NEAR(Ref.Time, Got.Time, Tol) << pWhat << " sweep " << Sweep << " keys " << Ref.Key << " " << Got.Key;
    bool bFound = false;
    for (const plane& P : Got.Planes)
        for (size_t q = 0; q < Ref.Planes.size(); q++)
            bFound |= cmdiff_SamePlane(P, Ref.Planes[q], Ref.Points[q]);
    EXPECT_TRUE(bFound) << pWhat << " sweep " << Sweep << " t " << Ref.Time << " ref (" << Ref.Planes[0].Normal.x
                        << ", " << Ref.Planes[0].Normal.y << ", " << Ref.Planes[0].Normal.z << ", " << Ref.Planes[0].D
                        << ") got (" << Got.Planes[0].Normal.x << ", " << Got.Planes[0].Normal.y << ", "
                        << Got.Planes[0].Normal.z << ", " << Got.Planes[0].D << ")";
}

} // namespace

class collmesh_apply_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cmscene_Reset();
        m_Room = cmscene_Mesh(collmesh_TestRoom());
        m_Guid = cmscene_Place(m_Room.get(), vector3(1000, 0, -400));
        m_World = cmscene_WorldTriangles(m_Guid);
    }
    void TearDown() override { cmscene_Kill(); }

    std::unique_ptr<collmesh> m_Room;
    guid m_Guid = 0;
    std::vector<vector3> m_World;
};

TEST_F(collmesh_apply_test, MeshesCacheAndBruteForceAgreeOnRandomSweeps)
{
    collision_mgr& CM = g_CollisionMgr;
    qrandom R(17);
    const vector3 Origin(1000, 0, -400);
    s32 Hits = 0;
    for (s32 Sweep = 0; Sweep < 3000; Sweep++)
    {
        const bool bCylinder = Sweep & 1;
        vector3 Start = Origin + R.v3rand(40, 760, 5, 250, 40, 760);
        vector3 End = Start + R.v3rand(-300, 300, -200, 100, -300, 300);
        const f32 Radius = R.frand(15, 50), Height = R.frand(80, 180);
        auto Setup = [&]() {
            if (bCylinder)
                CM.CylinderSetup(0, &Start, &End, Height, Radius, 0xFFFFFFFF);
            else
                CM.SphereSetup(0, &Start, &End, Radius, 0xFFFFFFFF);
            CM.SetMaxCollisions(16);
        };
        // Brute force: every world triangle through the worker each path uses.
        Setup();
        CM.StartApply(m_Guid);
        for (size_t t = 0; t < m_World.size() / 3; t++)
        {
            const vector3* V = &m_World[3 * t];
            if (bCylinder)
                CM.T2C(V, (u32)t);
            else
                CM.ApplyTriangleToSphere(&V[0], &V[1], &V[2], (u32)t);
        }
        CM.EndApply();
        cmdiff_hit Brute = cmdiff_Read();
        // The cache's cylinder workers probe by bisection and solve floors
        // directly: their reference runs those workers over every triangle.
        cmdiff_hit BruteCache = Brute;
        if (bCylinder)
        {
            Setup();
            CM.StartApply(m_Guid);
            const vector3 Move = End - Start;
            for (size_t t = 0; t < m_World.size() / 3; t++)
            {
                const vector3* V = &m_World[3 * t];
                const vector3* Tri[3] = {&V[0], &V[1], &V[2]};
                vector3 N = (V[1] - V[0]).Cross(V[2] - V[0]);
                N.SafeNormalize();
                f32 Lo = std::fmin(V[0].y, std::fmin(V[1].y, V[2].y)), Hi = std::fmax(V[0].y, std::fmax(V[1].y, V[2].y));
                const bool bFloor = N.y >= 0 && Hi - Lo < 0.5f;
                if (std::fabs(N.y) < 0.0001f && Move.x == 0 && Move.z == 0)
                    continue;
                if (bFloor)
                {
                    if (!(Move.y < 0))
                        continue;
                    plane Floor;
                    Floor.Normal = vector3(0, 1, 0);
                    Floor.D = -V[0].y;
                    CM.HorizT2C(Tri, &Floor, (u32)t);
                    continue;
                }
                if (N.Dot(Move) > -0.01f)
                    continue;
                plane P;
                P.Normal = N;
                P.D = -N.Dot(V[0]);
                CM.PC_T2C(Tri, &P, (u32)t);
            }
            CM.EndApply();
            BruteCache = cmdiff_Read();
        }
        // Through the object's collision mesh.
        Setup();
        CM.m_UsePolyCache = 0;
        CM.CheckCollisions();
        cmdiff_hit Mesh = cmdiff_Read();
        // Through the triangle cache.
        Setup();
        CM.UsePolyCache(3);
        CM.CheckCollisions();
        cmdiff_hit Cache = cmdiff_Read();

        cmdiff_Compare(Brute, Mesh, 1e-4f, "mesh", Sweep);
        cmdiff_Compare(BruteCache, Cache, 1e-4f, "cache", Sweep);
        Hits += Brute.bHit;
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(Hits, 1000);
}

TEST_F(collmesh_apply_test, MarksLeftFromBeforeTheStampWrappedHideNothing)
{
    collision_mgr& CM = g_CollisionMgr;
    const vector3 Start(1300, 100, -100), End(1300, -50, -100); // down onto the floor
    auto Drop = [&]() {
        CM.SphereSetup(0, &Start, &End, 20, 0xFFFFFFFF);
        return CM.CheckCollisions();
    };
    // After a check, the Stamp goes once round (65536 advances of objects
    // and gathers without a mesh walk) and comes back to the values the
    // marks of that check hold.
    CM.m_Stamp = 65530;
    ASSERT_TRUE(Drop());
    CM.m_Stamp = static_cast<u16>(CM.m_Stamp - 2);
    EXPECT_TRUE(Drop());
    ASSERT_EQ(1, CM.m_NumCollisions);
    EXPECT_NEAR(0.0f, CM.m_Records[0].Plane.Normal.x, 1e-4f);
    EXPECT_NEAR(1.0f, CM.m_Records[0].Plane.Normal.y, 1e-4f);
    // Through the cache as well (its cells already built).
    auto CacheDrop = [&]() {
        CM.SphereSetup(0, &Start, &End, 20, 0xFFFFFFFF);
        CM.UsePolyCache(3);
        return CM.CheckCollisions();
    };
    ASSERT_TRUE(CacheDrop());
    CM.m_Stamp = 100;
    ASSERT_TRUE(CacheDrop());
    CM.m_Stamp = static_cast<u16>(100 - 65536 % 65536);
    EXPECT_TRUE(CacheDrop());
}

TEST_F(collmesh_apply_test, ShortUpwardAndVerticalMovesSkipWhatTheyCannotHit)
{
    collision_mgr& CM = g_CollisionMgr;
    struct row
    {
        const char* Name;
        vector3 Start, End;
        bool bCache; // through the cache, else through the mesh
        bool bHit;
    };
    const row Rows[] = {
        // A cylinder standing in the floor: a move below 0.01 meets nothing.
        {"short move, mesh", vector3(1300, -5, -100), vector3(1300.005f, -5, -100), false, false},
        {"short move, cache", vector3(1300, -5, -100), vector3(1300.005f, -5, -100), true, false},
        // Rising through the floor (its back face) or moving level above it.
        {"upward, cache", vector3(1300, -5, -100), vector3(1300, 20, -100), true, false},
        {"down onto the floor, cache", vector3(1300, 20, -100), vector3(1300, -20, -100), true, true},
        {"down onto the floor, mesh", vector3(1300, 20, -100), vector3(1300, -20, -100), false, true},
        // Walking into the wall at x = 1000 (its face points +x).
        {"into the wall, cache", vector3(1060, 10, -100), vector3(1020, 10, -100), true, true},
        {"into the wall, mesh", vector3(1060, 10, -100), vector3(1020, 10, -100), false, true},
        // Sliding straight down beside the wall never tests it.
        {"down beside the wall", vector3(1050, 200, -100), vector3(1050, 150, -100), true, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        CM.CylinderSetup(0, &R.Start, &R.End, 100, 30, 0xFFFFFFFF);
        if (!R.bCache)
            CM.m_UsePolyCache = 0;
        EXPECT_EQ(R.bHit, CM.CheckCollisions() != 0);
    }
}
