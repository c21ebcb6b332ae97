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
} // namespace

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
