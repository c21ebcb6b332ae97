// Collision triangle cache: bucket packing (coplanar quads, vertex and polygon
// limits, one object per bucket), least recently used cells, invalidation,
// the gather list's replacement of small triangles, and the box test of a
// triangle against a cell.
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"

#include "collmesh_scene.h"
#include "q_plane.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

OBJECT_DESC(s_CmSceneGeomDesc, CMSCENE_TYPE, "CollMeshTestGeom", cmscene_geom, CMSCENE_ATTR, FALSE);

class poly_cache_test : public ::testing::Test
{
protected:
    void SetUp() override { cmscene_Reset(); }
    void TearDown() override { cmscene_Kill(); }

    std::vector<const polycache_bucket*> Buckets(polycache_cell* pCell)
    {
        std::vector<const polycache_bucket*> Out;
        for (s16 b = pCell->FirstBucket; b >= 0; b = g_PolyCache.GetBucket(b).Next)
            Out.push_back(&g_PolyCache.GetBucket(b));
        return Out;
    }
};

TEST_F(poly_cache_test, CoplanarTrianglesSharingAnEdgeBecomeOneQuadWithBothKeys)
{
    // A square of two triangles, and the same with a third coplanar triangle.
    struct row { const char* Name; std::vector<float> Tris; int Polys; int Quads; };
    const row Rows[] = {
        {"square", {10, 50, 10, 10, 50, 90, 90, 50, 90, 10, 50, 10, 90, 50, 90, 90, 50, 10}, 1, 1},
        {"square and a third",
         {10, 50, 10, 10, 50, 90, 90, 50, 90, 10, 50, 10, 90, 50, 90, 90, 50, 10, 90, 50, 10, 90, 50, 90, 150, 50, 50},
         2, 1},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        cmscene_Reset();
        std::unique_ptr<collmesh> Mesh = cmscene_Mesh(R.Tris);
        cmscene_Place(Mesh.get(), vector3(0, 0, 0));
        polycache_cell* pCell = g_PolyCache.AcquireCell(0, 0, 0);
        std::vector<const polycache_bucket*> B = Buckets(pCell);
        ASSERT_EQ(1u, B.size());
        EXPECT_EQ(R.Polys, B[0]->NumPolys);
        int Quads = 0;
        for (int p = 0; p < B[0]->NumPolys; p++)
        {
            const polycache_poly& P = B[0]->Polys[p];
            if (P.D() == P.A())
            {
                EXPECT_EQ(P.Key1(), P.Key2());
                continue;
            }
            Quads++;
            EXPECT_NE(P.Key1(), P.Key2());
            EXPECT_LT(std::max(P.Key1(), P.Key2()), (u32)R.Tris.size() / 9);
            EXPECT_TRUE(P.W0 & POLYCACHE_W0_FLAT_FLOOR);
            EXPECT_FALSE(P.W0 & POLYCACHE_W0_VERTICAL);
        }
        EXPECT_EQ(R.Quads, Quads);
    }
}

TEST_F(poly_cache_test, VertexAndPolygonLimitsAndOwnersSplitBuckets)
{
    // 12 separate triangles: 36 vertices, at most 16 (5 triangles) a bucket.
    std::vector<float> Separate;
    for (int i = 0; i < 12; i++)
    {
        float x = 10.0f + 15 * i;
        Separate.insert(Separate.end(), {x, 20, 10, x, 20.0f + i, 20, x + 10, 20, 10});
    }
    // A fan of 11 triangles round one vertex, none coplanar: 12 vertices but
    // more than 10 polygons.
    std::vector<float> Fan;
    for (int i = 0; i < 11; i++)
    {
        float a0 = 6.2831853f * i / 11, a1 = 6.2831853f * (i + 1) / 11;
        Fan.insert(Fan.end(), {100, 100, 100, 100 + 60 * std::cos(a1), 100.0f + 7 * ((i + 1) % 3),
                               100 + 60 * std::sin(a1), 100 + 60 * std::cos(a0), 100.0f + 7 * (i % 3),
                               100 + 60 * std::sin(a0)});
    }
    struct row { const char* Name; const std::vector<float>* pTris; int Copies; size_t Buckets; };
    const std::vector<float> One = {10, 30, 10, 10, 30, 90, 90, 30, 90};
    const row Rows[] = {{"vertices", &Separate, 1, 3}, {"polygons", &Fan, 1, 2}, {"two owners", &One, 2, 2}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        cmscene_Reset();
        std::unique_ptr<collmesh> Mesh = cmscene_Mesh(*R.pTris);
        std::vector<guid> Owners;
        for (int c = 0; c < R.Copies; c++)
            Owners.push_back(cmscene_Place(Mesh.get(), vector3(0, 0, 0)));
        polycache_cell* pCell = g_PolyCache.AcquireCell(0, 0, 0);
        std::vector<const polycache_bucket*> B = Buckets(pCell);
        EXPECT_EQ(R.Buckets, B.size());
        int Polys = 0;
        for (const polycache_bucket* p : B)
        {
            EXPECT_LE(p->NumPolys, POLYCACHE_BUCKET_POLYS);
            EXPECT_EQ(3u, p->CollisionMask & 3);
            Polys += p->NumPolys;
            if (R.Copies == 2)
            {
                EXPECT_EQ(1, p->NumPolys) << "one object per bucket";
            }
        }
        EXPECT_EQ(R.Copies * (int)R.pTris->size() / 9, Polys);
    }
}

TEST_F(poly_cache_test, The257thCellEvictsTheLeastRecentlyUsed)
{
    for (int i = 0; i < POLYCACHE_CELLS; i++)
        g_PolyCache.AcquireCell(i, 0, 0);
    EXPECT_EQ(POLYCACHE_CELLS, g_PolyCache.GetCellsInUse());
    g_PolyCache.AcquireCell(0, 0, 0); // a hit: cell 0 becomes the most recent
    EXPECT_EQ(1, g_PolyCache.GetStats().CacheHits);
    g_PolyCache.AcquireCell(1000, 0, 0);
    EXPECT_NE(nullptr, g_PolyCache.FindCell(0, 0, 0));
    EXPECT_EQ(nullptr, g_PolyCache.FindCell(1, 0, 0));
    EXPECT_NE(nullptr, g_PolyCache.FindCell(2, 0, 0));
    EXPECT_NE(nullptr, g_PolyCache.FindCell(1000, 0, 0));
    EXPECT_EQ(POLYCACHE_CELLS + 1, g_PolyCache.GetStats().CacheMisses);
    g_PolyCache.InvalidateAllCells();
    EXPECT_EQ(0, g_PolyCache.GetCellsInUse());
    EXPECT_EQ(POLYCACHE_BUCKETS, g_PolyCache.GetFreeBucketCount());
}

TEST_F(poly_cache_test, RunningOutOfBucketsEvictsTheOldestCells)
{
    // One triangle per owner: every owner takes a bucket of its own.
    std::unique_ptr<collmesh> Mesh = cmscene_Mesh({10, 30, 10, 10, 30, 90, 90, 30, 90});
    for (int i = 0; i < 200; i++)
        cmscene_Place(Mesh.get(), vector3(0, 0, 0));
    for (int i = 0; i < 200; i++)
        cmscene_Place(Mesh.get(), vector3(200, 0, 0));
    g_PolyCache.AcquireCell(0, 0, 0);
    EXPECT_EQ(POLYCACHE_BUCKETS - 200, g_PolyCache.GetFreeBucketCount());
    polycache_cell* pSecond = g_PolyCache.AcquireCell(1, 0, 0);
    EXPECT_EQ(nullptr, g_PolyCache.FindCell(0, 0, 0));
    EXPECT_EQ(200u, Buckets(pSecond).size());
}

// A plain model of the use list: cells in use from the least recently used
// end, and the free buckets. Building a cell takes the oldest slot of the list
// and then one bucket per owner in its cube, evicting the oldest cells in use
// (never the one being built) while no bucket is free.
class polycache_use_model
{
public:
    explicit polycache_use_model(std::vector<int> Owners) : m_Owners(std::move(Owners)) {}

    void Acquire(int x)
    {
        auto It = std::find(m_Used.begin(), m_Used.end(), x);
        if (It != m_Used.end())
        {
            m_Used.erase(It);
            m_Used.push_back(x);
            return;
        }
        // The oldest slot: a free one while any is left, else the oldest cell.
        if (static_cast<int>(m_Used.size()) == POLYCACHE_CELLS)
            Destroy(m_Used.front());
        m_Used.push_back(x);
        for (int b = 0; b < m_Owners[x]; b++)
        {
            while (m_FreeBuckets == 0)
                Destroy(m_Used.front() != x ? m_Used.front() : m_Used[1]);
            m_FreeBuckets--;
            m_Buckets[x]++;
        }
    }
    void Destroy(int x)
    {
        auto It = std::find(m_Used.begin(), m_Used.end(), x);
        if (It == m_Used.end())
            return;
        m_Used.erase(It);
        m_FreeBuckets += m_Buckets[x];
        m_Buckets.erase(x);
    }
    const std::vector<int>& Used() const { return m_Used; }
    int FreeBuckets() const { return m_FreeBuckets; }

private:
    std::vector<int> m_Owners;
    std::vector<int> m_Used;
    std::map<int, int> m_Buckets;
    int m_FreeBuckets = POLYCACHE_BUCKETS;
};

// Long runs of hits, misses, evictions for buckets and invalidations keep the
// use list in the model's order: the cell given up for a bucket is always the
// oldest one in use, however many free cells lie before it.
TEST_F(poly_cache_test, EvictionFollowsTheUseListThroughHitsMissesAndInvalidations)
{
    // Cells 0 to 299 along X (more than the cache holds), one in six with 1
    // to 23 one-triangle owners (a bucket each; together more buckets than
    // the cache holds), the others empty.
    std::unique_ptr<collmesh> Mesh = cmscene_Mesh({10, 30, 10, 10, 30, 90, 90, 30, 90});
    constexpr int NumCells = 300;
    std::vector<int> Owners(NumCells);
    u32 Seed = 4077;
    auto Next = [&Seed](u32 n) {
        Seed = Seed * 1664525u + 1013904223u;
        return static_cast<int>((Seed >> 8) % n);
    };
    for (int x = 0; x < NumCells; x++)
    {
        Owners[x] = Next(6) == 0 ? 1 + Next(23) : 0;
        for (int i = 0; i < Owners[x]; i++)
            cmscene_Place(Mesh.get(), vector3(200.0f * x, 0, 0));
    }
    polycache_use_model Model(Owners);
    for (int Step = 0; Step < 3000; Step++)
    {
        // A window drifting along the row: hits, misses and evictions mix.
        const int x = (Step / 8 + Next(120)) % NumCells;
        if (Next(10) == 0)
        {
            // Reaches cells x - 1 to x + 1, then cell x alone.
            g_PolyCache.InvalidateCells(bbox(vector3(200.0f * x - 100, 10, 10), vector3(200.0f * x + 290, 190, 190)), 0);
            for (int d = -1; d <= 1; d++)
                Model.Destroy(x + d);
            g_PolyCache.AcquireCell(x, 0, 0);
            Model.Acquire(x);
            g_PolyCache.InvalidateCells(bbox(vector3(200.0f * x + 3, 10, 10), vector3(200.0f * x + 197, 190, 190)), 0);
            Model.Destroy(x);
        }
        else
        {
            polycache_cell* pCell = g_PolyCache.AcquireCell(x, 0, 0);
            Model.Acquire(x);
            ASSERT_EQ(static_cast<size_t>(Owners[x]), Buckets(pCell).size()) << "step " << Step;
        }
        std::vector<int> Used;
        for (polycache_cell* p = g_PolyCache.GetLRU(); p; p = p->pNewer)
            if (p->HashIndex != -1)
                Used.push_back(p->CX);
        ASSERT_EQ(Model.Used(), Used) << "step " << Step;
        ASSERT_EQ(Model.FreeBuckets(), g_PolyCache.GetFreeBucketCount()) << "step " << Step;
    }
}

TEST_F(poly_cache_test, InvalidateCellsDestroysOnlyCellsWithinReach)
{
    struct row { const char* Name; bbox Box; std::vector<int> Gone; };
    const row Rows[] = {
        {"inside cell 0", bbox(vector3(10, 10, 10), vector3(190, 190, 190)), {0}},
        {"within 2 of cell 1", bbox(vector3(10, 10, 10), vector3(198.5f, 190, 190)), {0, 1}},
        {"more than 2 away", bbox(vector3(10, 10, 10), vector3(197.5f, 190, 190)), {0}},
        {"reaching back to cell -1", bbox(vector3(1.5f, 10, 10), vector3(100, 190, 190)), {-1, 0}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        g_PolyCache.Init();
        for (int x = -2; x <= 3; x++)
            g_PolyCache.AcquireCell(x, 0, 0);
        g_PolyCache.InvalidateCells(R.Box, 0);
        for (int x = -2; x <= 3; x++)
        {
            bool bGone = std::find(R.Gone.begin(), R.Gone.end(), x) != R.Gone.end();
            EXPECT_EQ(bGone, g_PolyCache.FindCell(x, 0, 0) == nullptr) << x;
        }
        EXPECT_EQ((int)R.Gone.size(), g_PolyCache.GetStats().InvalidationHits);
    }
}

TEST_F(poly_cache_test, MovedGeometryIsRebuiltAfterInvalidation)
{
    std::unique_ptr<collmesh> Mesh = cmscene_Mesh({10, 30, 10, 10, 30, 90, 90, 30, 90});
    guid g = cmscene_Place(Mesh.get(), vector3(0, 0, 0));
    EXPECT_EQ(1u, Buckets(g_PolyCache.AcquireCell(0, 0, 0)).size());
    object* p = g_ObjMgr.LockObject(g);
    bbox Old = p->GetBBox();
    p->Move(vector3(0, 1000, 0), FALSE);
    g_PolyCache.InvalidateCells(Old, g);
    EXPECT_EQ(0u, Buckets(g_PolyCache.AcquireCell(0, 0, 0)).size());
}

TEST_F(poly_cache_test, FullGatherListKeepsTheLargestTriangles)
{
    collision_mgr& CM = g_CollisionMgr;
    bbox Box(vector3(-1e4f, -1e4f, -1e4f), vector3(1e4f, 1e4f, 1e4f));
    CM.GatherTrianglesFromObject(&Box, 0);
    vector3 A(0, 0, 0), B(0, 0, 200), C(200, 0, 0);
    for (int i = 0; i < COLLISION_MAX_GATHER; i++)
    {
        vector3 Cs(200.0f + i, 0, 0); // growing areas; slot 0 is the smallest
        CM.AddGatherTriangle(&A, &B, &Cs, i, 0, 1);
    }
    vector3 Tiny(5, 0, 0);
    CM.AddGatherTriangle(&A, &B, &Tiny, 900, 0, 2); // below 50 cm2 when full: dropped
    EXPECT_EQ(0u, CM.m_GatherTris[0].Key);
    CM.AddGatherTriangle(&A, &B, &C, 901, 0, 2); // as large as the smallest: replaces it
    EXPECT_EQ(COLLISION_MAX_GATHER, CM.m_NumGathered);
    EXPECT_EQ(901u, CM.m_GatherTris[0].Key);
    // A box gives 12 triangles, keys 0..11, every front face pointing out.
    CM.GatherTrianglesFromObject(&Box, 0);
    bbox Cube(vector3(0, 0, 0), vector3(10, 20, 30));
    CM.AddGatherBox(&Cube, 5);
    ASSERT_EQ(12, CM.m_NumGathered);
    for (int t = 0; t < 12; t++)
    {
        const collision_gather_tri& G = CM.m_GatherTris[t];
        EXPECT_EQ((u32)t, G.Key);
        vector3 N = (G.V1 - G.V0).Cross(G.V2 - G.V0);
        EXPECT_GT(N.Dot((G.V0 + G.V1 + G.V2) * (1.0f / 3) - Cube.GetCenter()), 0.0f) << t;
    }
}

OBJECT_DESC(s_CmSceneWallDesc, 46, "Wall", cmscene_geom, CMSCENE_ATTR, FALSE);
OBJECT_DESC(s_CmSceneWebWallDesc, 43, "WebWall", cmscene_geom, CMSCENE_ATTR, FALSE);

TEST_F(poly_cache_test, CollisionFlagsDecideWhatReachesTheCache)
{
    struct row
    {
        const char* Name;
        s32 Type;
        u8 FlagsA, FlagsB;
        bool bCached;
    };
    const row Rows[] = {
        {"plain geometry", CMSCENE_TYPE, 0, 0, true},
        {"does not collide", CMSCENE_TYPE, OBJECT_FLAG_A_NO_COLLIDE, 0, false},
        {"wall that does not collide", 46, OBJECT_FLAG_A_NO_COLLIDE, 0, true},
        {"against player and NPCs", CMSCENE_TYPE, 0, OBJECT_FLAG_B_PLAYER_NO_COLLIDE | OBJECT_FLAG_B_NPC_NO_COLLIDE,
         false},
        {"against the player only", CMSCENE_TYPE, 0, OBJECT_FLAG_B_PLAYER_NO_COLLIDE, true},
        {"web wall against both", 43, 0, OBJECT_FLAG_B_PLAYER_NO_COLLIDE | OBJECT_FLAG_B_NPC_NO_COLLIDE, true},
    };
    std::unique_ptr<collmesh> Mesh = cmscene_Mesh({10, 30, 10, 10, 30, 90, 90, 30, 90});
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        cmscene_Reset();
        guid g = g_ObjMgr.CreateObject(R.Type, 0);
        cmscene_geom* p = static_cast<cmscene_geom*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
        p->m_pMesh = Mesh.get();
        p->Move(vector3(0, 0, 0), TRUE);
        p->SetObjectFlags(static_cast<u16>(R.FlagsA | (R.FlagsB << 8)));
        EXPECT_EQ(R.bCached ? 1u : 0u, Buckets(g_PolyCache.AcquireCell(0, 0, 0)).size());
    }
}

TEST_F(poly_cache_test, AFullGatherKeepsEachObjectsTrianglesTogether)
{
    // Two objects of 150 triangles each in one cell: the list fills, later
    // triangles replace smaller ones wherever they lie, and the sort by owner
    // makes each object's run contiguous again.
    std::vector<float> Tris;
    for (int i = 0; i < 150; i++)
    {
        float y = 10.0f + i, s = 60.0f + (i % 7) * 10;
        Tris.insert(Tris.end(), {10, y, 10, 10, y, 10 + s, 10 + s, y, 10});
    }
    std::unique_ptr<collmesh> Mesh = cmscene_Mesh(Tris);
    guid a = cmscene_Place(Mesh.get(), vector3(0, 0, 0));
    guid b = cmscene_Place(Mesh.get(), vector3(1, 0, 1));
    bbox Box(vector3(-1, -1, -1), vector3(201, 201, 201));
    g_CollisionMgr.GatherPolyCacheTriangles(&Box);
    ASSERT_EQ(COLLISION_MAX_GATHER, g_CollisionMgr.m_NumGathered);
    int Changes = 0;
    for (int i = 1; i < COLLISION_MAX_GATHER; i++)
    {
        const guid p = g_CollisionMgr.m_GatherTris[i - 1].Guid, q = g_CollisionMgr.m_GatherTris[i].Guid;
        EXPECT_TRUE(p == a || p == b);
        Changes += p != q;
        EXPECT_TRUE(guid_Hi(p) < guid_Hi(q) || (guid_Hi(p) == guid_Hi(q) && guid_Lo(p) <= guid_Lo(q))) << i;
    }
    EXPECT_EQ(1, Changes);
    // Every capture link is idle again.
    for (guid g : {a, b})
        EXPECT_EQ(COLLISION_LINK_IDLE, g_ObjMgr.GetSlotRecord(g_ObjMgr.GetSlotFromGuid(g))->CollisionLink);
}

namespace
{
// The box test as the general plane code does it: the triangle's box grown by
// 1 against the box, its plane through the box, then a clip by the six face
// planes (normals into the box).
bool polycache_test_TouchesByPlanes(const vector3& V0, const vector3& V1, const vector3& V2, const bbox& Box)
{
    bbox T;
    T.Min = T.Max = V0;
    T.AddPoint(V1);
    T.AddPoint(V2);
    T.Min -= vector3(1, 1, 1);
    T.Max += vector3(1, 1, 1);
    if (!T.Intersect(Box))
        return false;
    vector3 N = (V1 - V0).Cross(V2 - V0);
    N.SafeNormalize();
    const f32 D = -N.Dot(V0);
    vector3 Far, Near;
    for (s32 a = 0; a < 3; a++)
    {
        Far[a] = N[a] >= 0.0f ? Box.Max[a] : Box.Min[a];
        Near[a] = N[a] >= 0.0f ? Box.Min[a] : Box.Max[a];
    }
    if (!(N.Dot(Far) + D > 0.0f) || !(N.Dot(Near) + D < 0.0f))
        return false;
    if (Box.Contains(V0) || Box.Contains(V1) || Box.Contains(V2) || Box.Contains((V0 + V1 + V2) * 0.33333f))
        return true;
    const plane Faces[6] = {plane(Box.Min, vector3(1, 0, 0)),  plane(Box.Min, vector3(0, 1, 0)),
                            plane(Box.Min, vector3(0, 0, 1)),  plane(Box.Max, vector3(-1, 0, 0)),
                            plane(Box.Max, vector3(0, -1, 0)), plane(Box.Max, vector3(0, 0, -1))};
    vector3 Buf[2][48] = {{V0, V1, V2}};
    s32 n = 3;
    for (s32 i = 0; i < 6 && n > 0; i++)
    {
        s32 Out = 0;
        Faces[i].ClipPolygon(Buf[(i + 1) & 1], Out, Buf[i & 1], n);
        n = std::min(Out, 24);
    }
    return n > 0;
}
} // namespace

// The cache's box test gives the general plane code's answer for triangles
// that cross, graze, touch and miss a cell's box, on every side.
TEST(PolyCacheTouch, TheBoxTestAgreesWithClippingByThePlanesOfTheFaces)
{
    const bbox Box(vector3(-201.0f, -1.0f, 399.0f), vector3(1.0f, 201.0f, 601.0f));
    u32 Seed = 77;
    auto Next = [&Seed](f32 Lo, f32 Hi) {
        Seed = Seed * 1664525u + 1013904223u;
        return Lo + (Hi - Lo) * static_cast<f32>(Seed >> 8) / 16777216.0f;
    };
    s32 Touching = 0, Missing = 0;
    for (s32 i = 0; i < 20000; i++)
    {
        // Corners near the box and on its faces (a coordinate snapped to a
        // face now and then), large triangles through it and slivers.
        vector3 V[3];
        const f32 Spread = (i % 3 == 0) ? 600.0f : 150.0f;
        for (vector3& P : V)
            for (s32 a = 0; a < 3; a++)
            {
                const f32 Mid = (Box.Min[a] + Box.Max[a]) * 0.5f;
                P[a] = Next(Mid - Spread, Mid + Spread);
                if (Next(0, 1) < 0.15f)
                    P[a] = Next(0, 1) < 0.5f ? Box.Min[a] : Box.Max[a];
            }
        if (i % 7 == 0)
            V[2] = V[0] + (V[1] - V[0]) * 0.5f + vector3(0.0f, 0.001f, 0.0f);
        const bool bWant = polycache_test_TouchesByPlanes(V[0], V[1], V[2], Box);
        ASSERT_EQ(poly_cache::TriangleTouchesBox(V[0], V[1], V[2], Box), bWant) << "triangle " << i;
        (bWant ? Touching : Missing)++;
    }
    EXPECT_GT(Touching, 1000);
    EXPECT_GT(Missing, 1000);
}
