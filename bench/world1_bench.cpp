// Rigid instances in view: 2,000 placed instances of a box geometry each
// building its render instance once per frame (placement matrix, lighting
// check, pooled render instance, matrix in the frame's scratch memory),
// against a plain loop that fills the same render-instance fields from
// precomputed matrices. The figure is microseconds per instance.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "geom_writer.h"
#include "q_memory.h"

namespace
{
// Both the number of instances made and the divisor that turns one iteration's time into a time
// per instance, so the two can't drift apart.
constexpr int W1BENCH_COUNT = 2000;
std::filesystem::path s_W1Dir;
// Borrowed pointers from the object manager, filled once by the setup. Both benchmarks and the
// check walk this list, so it must not be used after g_ObjMgr.Kill().
std::vector<rigid_instance*> s_W1Objects;

// Needs q_Init() to have run and s_W1Dir to name an existing directory. Returns false if the
// geometry file can't be written in full or if an object isn't a rigid_instance, so a partly built
// scene is never timed.
bool w1bench_Setup()
{
    const float Min[3] = {-30, -30, -30}, Max[3] = {30, 30, 30};
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomBox(Min, Max, "crate.qbmp"));
    std::FILE* f = std::fopen((s_W1Dir / "crate.rgeom").string().c_str(), "wb");
    if (!f || std::fwrite(Bytes.data(), 1, Bytes.size(), f) != Bytes.size())
        return false;
    // Closing flushes the buffered bytes, so the file is complete on disk before an instance names
    // it below.
    std::fclose(f);
    smem_Init(4 << 20);
    g_RscMgr.Init();
    g_RscMgr.SetRootPath(s_W1Dir.string().c_str(), 0);
    g_MaterialMgr.Init();
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_PolyCache.Init();
    guid_Init();
    for (int i = 0; i < W1BENCH_COUNT; ++i)
    {
        const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
        // The cast gives null for a null object as well as for one of another type, and either
        // ends the setup.
        rigid_instance* p = dynamic_cast<rigid_instance*>(g_ObjMgr.LockObject(g));
        if (!p)
            return false;
        p->SetGeometryName("crate.rgeom");
        // Rows of 50, 100 units apart, using integer division for the row: instance 123 goes to x
        // = 2300, z = 200, and the last, 1999, to x = 4900, z = 3900.
        p->Move(vector3(static_cast<f32>((i % 50) * 100), 0.0f, static_cast<f32>((i / 50) * 100)), TRUE);
        p->OnRotate(&p->GetRotation());
        s_W1Objects.push_back(p);
    }
    return true;
}

// One iteration is a whole frame of W1BENCH_COUNT builds. The placement matrix is computed inside
// the timed loop, so its cost is part of the figure.
void BM_RigidBuildRenderInstance(benchmark::State& State)
{
    for (auto _ : State)
    {
        // The plain fill opens its frame with the same two calls, so this overhead is in both
        // timings.
        smem_Toggle();
        g_RigidRIPoolMgr.BeginFrame();
        for (rigid_instance* p : s_W1Objects)
        {
            matrix4 M;
            rigid_instance::BuildPlacement(&M, p->GetRotation(), p->GetScale(), p->GetPosition());
            benchmark::DoNotOptimize(p->BuildRenderInstance(M, FALSE, TRUE));
        }
    }
}

// The reference: the same fields copied from matrices built beforehand.
void BM_RigidPlainFill(benchmark::State& State)
{
    // Sized once before the loop and not resized after, because the render instances keep pointers
    // into this vector while the loop runs.
    std::vector<matrix4> Matrices(s_W1Objects.size());
    for (size_t i = 0; i < s_W1Objects.size(); ++i)
        rigid_instance::BuildPlacement(&Matrices[i], s_W1Objects[i]->GetRotation(), s_W1Objects[i]->GetScale(),
                                       s_W1Objects[i]->GetPosition());
    for (auto _ : State)
    {
        smem_Toggle();
        g_RigidRIPoolMgr.BeginFrame();
        for (size_t i = 0; i < s_W1Objects.size(); ++i)
        {
            RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
            pRI->m_pOwner = s_W1Objects[i];
            pRI->m_pMatrices = &Matrices[i];
            pRI->m_nMatrices = 1;
            pRI->m_pBBox = &s_W1Objects[i]->GetBBox();
            benchmark::DoNotOptimize(pRI);
        }
    }
}
// Before timing: each instance's render instance holds what the plain fill
// writes: its owner, one placement matrix equal to the one built beforehand
// (bit for bit) and its box.
BENCH_CHECK(render_instances)
{
    smem_Toggle();
    g_RigidRIPoolMgr.BeginFrame();
    for (rigid_instance* p : s_W1Objects)
    {
        matrix4 M;
        rigid_instance::BuildPlacement(&M, p->GetRotation(), p->GetScale(), p->GetPosition());
        const RigidRI* pRI = p->BuildRenderInstance(M, FALSE, TRUE);
        // The pointer tests come first so that memcmp never reads through null. Comparing bytes is
        // stricter than comparing floats: 0.0 and -0.0 would count as different.
        if (!pRI || pRI->m_pOwner != p || pRI->m_nMatrices != 1 || !pRI->m_pMatrices ||
            std::memcmp(pRI->m_pMatrices, &M, sizeof(M)) != 0 || !pRI->m_pBBox ||
            std::memcmp(pRI->m_pBBox, &p->GetBBox(), sizeof(bbox)) != 0)
            return bench_Verdict(false, "an instance at %.0f, %.0f built another render instance",
                                 double(p->GetPosition().x), double(p->GetPosition().z));
    }
    return bench_Verdict(true, "%zu render instances with the plain fill's owner, matrix and box", s_W1Objects.size());
}
} // namespace

// No unit is set, so times are in the library's default, nanoseconds. The function names are also
// the strings main() looks the results up by.
BENCHMARK(BM_RigidBuildRenderInstance);
BENCHMARK(BM_RigidPlainFill);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    // The directory has to be in place before the setup, which writes the geometry file into it.
    bench_scratch Scratch("dumkin_world1_bench");
    s_W1Dir = Scratch.Path();
    // The checks run only if the setup succeeded, since they read the instances it made.
    if (!w1bench_Setup() || !bench_RunChecks())
        return 1;
    if (bench_CheckOnly())
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_RscMgr.Kill();
        Scratch.Remove();
        return 0;
    }
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double Build = Reporter.Time("BM_RigidBuildRenderInstance");
    const double Plain = Reporter.Time("BM_RigidPlainFill");
    // Nanoseconds per frame become microseconds per instance: 4,000,000 / 1000 / 2000 is 2 us. A
    // plain time of zero prints a ratio of 0.00 instead of dividing by it.
    if (Build > 0.0)
        std::printf("\n%d rigid instances building their render instance each frame: %.3f us per instance "
                    "(target < 5); plain fill %.3f us; ratio %.2f\n",
                    W1BENCH_COUNT, Build / 1000.0 / W1BENCH_COUNT, Plain / 1000.0 / W1BENCH_COUNT,
                    Plain > 0.0 ? Build / Plain : 0.0);
    benchmark::Shutdown();
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    g_RscMgr.Kill();
    Scratch.Remove();
    return 0;
}
