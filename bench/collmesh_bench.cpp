// Cylinder sweeps of character size (180 high, radius 40) through a level of
// about 50,000 collision-mesh triangles: 100 characters walking 100 steps
// each, answered through the collision triangle cache, through the objects'
// collision meshes, and by the brute-force reference that tests every
// triangle of the level in the same run. Before timing, every sweep's answer
// is compared (earliest time within 1e-4): the meshes against the brute force
// with the mesh's own worker, the cache against the brute force with the
// cache's workers, and the cache exactly against the brute force over the
// polygons the cache stores. Prints sweeps per second and the speed-up over
// brute force; the cache twice: as the walks find it (cells built on the way)
// and warm.
#include "bench_level.h"
#include "bench_check.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "collmesh_writer.h"
#include "q_matrix.h"
#include "q_random.h"
#include "q_reader.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr s32 CMB_TRIANGLES = 50000;
constexpr s32 CMB_WALKERS = 100;
constexpr s32 CMB_STEPS = 100;
constexpr s32 CMB_SWEEPS = CMB_WALKERS * CMB_STEPS;
constexpr f32 CMB_HEIGHT = 180.0f;
constexpr f32 CMB_RADIUS = 40.0f;

struct cmb_sweep
{
    vector3 Start, End;
};

struct cmb_level
{
    bench_collision_level Level;
    std::vector<vector3> World; // every triangle, three vertices each
    std::vector<guid> Owners;   // each triangle's object; its key is its index in the object's mesh
    std::vector<u32> Keys;
    std::vector<cmb_sweep> Sweeps;
    s32 Triangles = 0;
    s32 MeshMismatches = 0;
    s32 CacheMismatches = 0;
    s32 StoredMismatches = 0;
    s32 Hits = 0;

    cmb_level()
    {
        Level.Build(CMB_TRIANGLES, 7, 0x1000);
        Triangles = Level.Triangles;
        for (size_t m = 0; m < Level.Meshes.size(); m++)
            for (s32 t = 0; t < Level.Meshes[m]->GetTriCount(); t++)
            {
                vector3 V[3];
                Level.Meshes[m]->GetTriVertsAndBBox(t, V, nullptr);
                World.insert(World.end(), V, V + 3);
                Owners.push_back(Level.Objects[m]->GetGuid());
                Keys.push_back(static_cast<u32>(t));
            }
        // Walkers: each starts above the ground somewhere in the level and
        // walks a wandering path, 10 to 30 cm a step, falling a little.
        const f32 Extent = Level.Extent;
        qrandom R(11);
        for (s32 w = 0; w < CMB_WALKERS; w++)
        {
            vector3 At(R.frand(200, Extent - 200), R.frand(20, 80), R.frand(200, Extent - 200));
            f32 Heading = R.frand(0, 6.2831853f);
            for (s32 s = 0; s < CMB_STEPS; s++)
            {
                Heading += R.frand(-0.3f, 0.3f);
                const f32 Step = R.frand(10, 30);
                vector3 Next = At + vector3(std::sin(Heading) * Step, R.frand(-8, 2), std::cos(Heading) * Step);
                Sweeps.push_back({At, Next});
                At = Next;
                if (At.y < -20.0f)
                    At.y = 60.0f;
            }
        }
    }
};

cmb_level& cmb_Level()
{
    static cmb_level s_Level;
    return s_Level;
}

void cmb_Setup(const cmb_sweep& S)
{
    g_CollisionMgr.CylinderSetup(0, &S.Start, &S.End, CMB_HEIGHT, CMB_RADIUS, 0xFFFFFFFF);
}

// Earliest time of the held records, -1 for none.
f32 cmb_Earliest()
{
    f32 t = -1.0f;
    for (s32 i = 0; i < g_CollisionMgr.m_NumCollisions; i++)
        if (t < 0 || g_CollisionMgr.m_Records[i].Time < t)
            t = g_CollisionMgr.m_Records[i].Time;
    return t;
}

f32 cmb_Cache(const cmb_sweep& S)
{
    cmb_Setup(S);
    g_CollisionMgr.CheckCollisions();
    return cmb_Earliest();
}

f32 cmb_Meshes(const cmb_sweep& S)
{
    cmb_Setup(S);
    g_CollisionMgr.m_UsePolyCache = 0;
    g_CollisionMgr.CheckCollisions();
    return cmb_Earliest();
}

f32 cmb_BruteForce(const cmb_sweep& S)
{
    const cmb_level& L = cmb_Level();
    cmb_Setup(S);
    g_CollisionMgr.StartApply(0);
    for (size_t t = 0; t < L.World.size(); t += 3)
        g_CollisionMgr.T2C(&L.World[t], static_cast<u32>(t / 3));
    g_CollisionMgr.EndApply();
    return cmb_Earliest();
}

// The brute force with the cache's workers: floors solved directly under a
// downward move, other faces probed by bisection.
f32 cmb_BruteForceCacheWorkers(const cmb_sweep& S)
{
    const cmb_level& L = cmb_Level();
    cmb_Setup(S);
    g_CollisionMgr.StartApply(0);
    const vector3 Move = S.End - S.Start;
    for (size_t t = 0; t < L.World.size(); t += 3)
    {
        const vector3* V = &L.World[t];
        const vector3* Tri[3] = {&V[0], &V[1], &V[2]};
        vector3 N = (V[1] - V[0]).Cross(V[2] - V[0]);
        N.SafeNormalize();
        const f32 Lo = std::fmin(V[0].y, std::fmin(V[1].y, V[2].y));
        const f32 Hi = std::fmax(V[0].y, std::fmax(V[1].y, V[2].y));
        if (std::fabs(N.y) < 0.0001f && Move.x == 0 && Move.z == 0)
            continue;
        plane P;
        if (N.y >= 0 && Hi - Lo < 0.5f)
        {
            if (!(Move.y < 0))
                continue;
            P.Normal = vector3(0, 1, 0);
            P.D = -V[0].y;
            g_CollisionMgr.HorizT2C(Tri, &P, static_cast<u32>(t / 3));
            continue;
        }
        if (N.Dot(Move) > -0.01f)
            continue;
        P.Normal = N;
        P.D = -N.Dot(V[0]);
        g_CollisionMgr.PC_T2C(Tri, &P, static_cast<u32>(t / 3));
    }
    g_CollisionMgr.EndApply();
    return cmb_Earliest();
}

// How the cache tests one triangle: the plane and floor bit of its polygon.
struct cmb_stored
{
    plane Plane;
    bool bFloor;
};

// The brute force over the polygons the cache stores: every triangle of the
// level is tested once, as the copy the cache's walk tests first (the cells
// under the query in walk order, the buckets and polygons that pass the walk's
// box, floor, wall and facing rules) has it: against the polygon's plane,
// whose normal a quad and the bucket's table of normals share among
// triangles within a dot product of 0.9999, and with the polygon's floor bit.
f32 cmb_BruteForceStoredForm(const cmb_sweep& S)
{
    const cmb_level& L = cmb_Level();
    cmb_Setup(S);
    const vector3 Move = S.End - S.Start;
    bbox Box = g_CollisionMgr.GetQueryBBox();
    Box.Min -= vector3(1, 1, 1);
    Box.Max += vector3(1, 1, 1);
    s32 x0, y0, z0, x1, y1, z1;
    g_PolyCache.GetCellRange(Box, &x0, &y0, &z0, &x1, &y1, &z1);
    std::map<std::pair<guid, u32>, cmb_stored> Stored;
    for (s32 x = x0; x <= x1; x++)
        for (s32 y = y0; y <= y1; y++)
            for (s32 z = z0; z <= z1; z++)
                for (s16 b = g_PolyCache.AcquireCell(x, y, z)->FirstBucket; b >= 0; b = g_PolyCache.GetBucket(b).Next)
                {
                    const polycache_bucket& B = g_PolyCache.GetBucket(b);
                    if (!coll_BoxesOverlap(B.Box, Box))
                        continue;
                    for (s32 p = 0; p < B.NumPolys; p++)
                    {
                        const polycache_poly& P = B.Polys[p];
                        bbox PolyBox;
                        PolyBox.Clear();
                        for (s32 k = 0; k < 4; k++)
                            PolyBox.AddPoint(B.PolyVert(P, k));
                        const bool bFloor = (P.W0 & POLYCACHE_W0_FLAT_FLOOR) != 0;
                        const bool bWall = (P.W0 & POLYCACHE_W0_VERTICAL) != 0;
                        if (!coll_BoxesOverlap(PolyBox, Box) || (bWall && Move.x == 0 && Move.z == 0) ||
                            (bFloor && !(Move.y < 0)))
                            continue;
                        cmb_stored T;
                        T.bFloor = bFloor;
                        const vector3& A = B.PolyVert(P, 0);
                        if (P.NormalIndex() != POLYCACHE_NORMAL_NONE)
                            T.Plane.Normal = B.Normals[P.NormalIndex()];
                        else
                        {
                            T.Plane.Normal = (B.PolyVert(P, 1) - A).Cross(B.PolyVert(P, 2) - A);
                            T.Plane.Normal.SafeNormalize();
                        }
                        T.Plane.D = -T.Plane.Normal.Dot(A);
                        if (bFloor)
                        {
                            T.Plane.Normal = vector3(0, 1, 0);
                            T.Plane.D = -A.y;
                        }
                        else if (T.Plane.Normal.Dot(Move) > -0.01f)
                            continue;
                        Stored.insert({{B.Guid, P.Key1()}, T});
                        Stored.insert({{B.Guid, P.Key2()}, T});
                    }
                }
    cmb_Setup(S);
    g_CollisionMgr.StartApply(0);
    for (size_t t = 0; t < L.Keys.size(); t++)
    {
        const auto It = Stored.find({L.Owners[t], L.Keys[t]});
        if (It == Stored.end())
            continue;
        const vector3* V = &L.World[3 * t];
        const vector3* Tri[3] = {&V[0], &V[1], &V[2]};
        if (It->second.bFloor)
            g_CollisionMgr.HorizT2C(Tri, &It->second.Plane, L.Keys[t]);
        else
            g_CollisionMgr.PC_T2C(Tri, &It->second.Plane, L.Keys[t]);
    }
    g_CollisionMgr.EndApply();
    return cmb_Earliest();
}

bool cmb_Same(f32 a, f32 b)
{
    return (a < 0) == (b < 0) && std::fabs(a - b) <= 1e-4f;
}

// Before timing: every sweep's answer (a check-only run takes every 50th:
// the brute force is slow under the test build's sanitizers). The meshes
// must give the brute force's answer every time. The cache tests each
// triangle against the plane of the polygon that stores it, through its
// first corner: a quad's second triangle takes the first one's normal, and a
// polygon takes a normal of the bucket's table, both shared among triangles
// whose normals agree within a dot product of 0.9999 (up to about 1 degree
// off a triangle's own, two such steps compounding). A cylinder touching a
// rolling floor can so be found touching or free, or meet it a bisection
// step apart: at most CMB_CACHE_TOLERANCE of the sweeps may differ from the
// brute force with the triangles' own planes (about 0.2 percent do on this
// level, hit or miss at a touch included). Against the brute force over the
// stored polygons the cache's walk (cells, buckets, keys, rejections) must
// agree exactly.
constexpr s32 CMB_CHECK_ONLY_STRIDE = 50;
constexpr f64 CMB_CACHE_TOLERANCE = 0.005;

BENCH_CHECK(sweeps)
{
    cmb_level& L = cmb_Level();
    if (!L.Level.bOwnType)
        return bench_Verdict(false, "the level's geometry type id is another type's");
    const size_t Stride = bench_CheckOnly() ? CMB_CHECK_ONLY_STRIDE : 1;
    s32 Compared = 0;
    for (size_t i = 0; i < L.Sweeps.size(); i += Stride, Compared++)
    {
        const cmb_sweep& S = L.Sweeps[i];
        const f32 Brute = cmb_BruteForce(S);
        L.Hits += Brute >= 0;
        L.MeshMismatches += !cmb_Same(Brute, cmb_Meshes(S));
        const f32 Cache = cmb_Cache(S);
        L.CacheMismatches += !cmb_Same(cmb_BruteForceCacheWorkers(S), Cache);
        L.StoredMismatches += cmb_BruteForceStoredForm(S) != Cache;
    }
    return bench_Verdict(L.MeshMismatches == 0 && L.CacheMismatches <= CMB_CACHE_TOLERANCE * Compared &&
                             L.StoredMismatches == 0,
                         "%d sweeps (%d hit something): answers that differ from brute force (time beyond 1e-4 or "
                         "hit/miss): meshes %d, cache %d (at most %.1f%% allowed); from brute force over the "
                         "cache's stored polygons (any difference): %d",
                         Compared, L.Hits, L.MeshMismatches, L.CacheMismatches, CMB_CACHE_TOLERANCE * 100.0,
                         L.StoredMismatches);
}

void cmb_Rate(benchmark::State& State)
{
    State.SetItemsProcessed(State.iterations() * CMB_SWEEPS);
}

void BM_CollSweepCache(benchmark::State& State)
{
    cmb_level& L = cmb_Level();
    g_PolyCache.InvalidateAllCells();
    for (auto _ : State)
        for (const cmb_sweep& S : L.Sweeps)
            benchmark::DoNotOptimize(cmb_Cache(S));
    cmb_Rate(State);
    State.counters["cache_hits"] = g_PolyCache.GetStats().CacheHits;
    State.counters["cache_misses"] = g_PolyCache.GetStats().CacheMisses;
}
BENCHMARK(BM_CollSweepCache)->Unit(benchmark::kMillisecond);

// The cache answering from cells it already holds: each walker's path is
// swept once untimed (building its cells), then timed.
void BM_CollSweepCacheWarm(benchmark::State& State)
{
    cmb_level& L = cmb_Level();
    for (auto _ : State)
        for (s32 w = 0; w < CMB_WALKERS; w++)
        {
            State.PauseTiming();
            for (s32 s = 0; s < CMB_STEPS; s++)
                cmb_Cache(L.Sweeps[w * CMB_STEPS + s]);
            State.ResumeTiming();
            for (s32 s = 0; s < CMB_STEPS; s++)
                benchmark::DoNotOptimize(cmb_Cache(L.Sweeps[w * CMB_STEPS + s]));
        }
    cmb_Rate(State);
}
BENCHMARK(BM_CollSweepCacheWarm)->Unit(benchmark::kMillisecond);

void BM_CollSweepMeshes(benchmark::State& State)
{
    cmb_level& L = cmb_Level();
    for (auto _ : State)
        for (const cmb_sweep& S : L.Sweeps)
            benchmark::DoNotOptimize(cmb_Meshes(S));
    cmb_Rate(State);
}
BENCHMARK(BM_CollSweepMeshes)->Unit(benchmark::kMillisecond);

void BM_CollSweepBruteForce(benchmark::State& State)
{
    cmb_level& L = cmb_Level();
    for (auto _ : State)
        for (const cmb_sweep& S : L.Sweeps)
            benchmark::DoNotOptimize(cmb_BruteForce(S));
    cmb_Rate(State);
}
BENCHMARK(BM_CollSweepBruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    cmb_level& L = cmb_Level();
    std::printf("%zu meshes, %d triangles, %d sweeps\n", L.Level.Meshes.size(), L.Triangles, CMB_SWEEPS);
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double Cache = Reporter.Time("BM_CollSweepCache"), Warm = Reporter.Time("BM_CollSweepCacheWarm"),
                 Meshes = Reporter.Time("BM_CollSweepMeshes"),
                 Brute = Reporter.Time("BM_CollSweepBruteForce");
    std::printf("\nCylinder sweeps per second (milliseconds per %d sweeps in the table above)\n", CMB_SWEEPS);
    if (Cache > 0 && Meshes > 0 && Brute > 0)
    {
        std::printf("  cache       %10.0f  (%.1f x brute force)\n", CMB_SWEEPS / Cache * 1000.0, Brute / Cache);
        if (Warm > 0)
            std::printf("  cache, warm %10.0f  (%.1f x brute force; the cells already built)\n",
                        CMB_SWEEPS / Warm * 1000.0, Brute / Warm);
        std::printf("  meshes      %10.0f  (%.1f x brute force)\n", CMB_SWEEPS / Meshes * 1000.0, Brute / Meshes);
        std::printf("  brute force %10.0f\n", CMB_SWEEPS / Brute * 1000.0);
    }
    benchmark::Shutdown();
    return 0;
}
