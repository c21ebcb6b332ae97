// Geometry loading: 200 rigid geometry files (a box with 2,000 extra vertices,
// one material, a compact collision mesh) loaded and unloaded through the resource
// manager, against reading the same files' bytes with fread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/Render/Geometry/Geom.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "collmesh_writer.h"
#include "geom_writer.h"
#include "q_reader.h"
#include "q_file.h"
#include "q_memory.h"

namespace
{
constexpr int GEOMBENCH_FILES = 200;
std::filesystem::path s_Dir;
tool_geom s_Geom;             // what every file holds
std::vector<uint8_t> s_Bytes; // and its bytes

std::string geombench_Name(int i)
{
    std::string Name = "g"; // appended piece by piece: GCC 12 warns (wrongly) of overlap in "g" + ...
    Name += std::to_string(i);
    Name += ".rgeom";
    return Name;
}

bool geombench_Setup()
{
    const float Min[3] = {-1, -1, -1}, Max[3] = {1, 1, 1};
    tool_geom G = tool_GeomBox(Min, Max, "checker.qbmp");
    tool_geom_stream Extra;
    Extra.Format = tool_GeomRigidFormat(1);
    Extra.Stride = 32;
    for (int v = 0; v < 2000; ++v)
    {
        const float P[3] = {v * 0.01f, 0, 0}, N[3] = {0, 1, 0};
        tool_GeomPushVertex(Extra.Data, P, N, 0, 0);
    }
    G.Streams.push_back(Extra);
    // Level data ships compact collision meshes: build the box's once.
    {
        std::vector<uint8_t> Raw = G.CollMesh;
        qreader In(Raw.data(), Raw.size());
        collmesh Mesh;
        if (!Mesh.Load(In, "box"))
            return false;
        G.CollMesh = collmesh_Write(collmesh_ImageFromMesh(Mesh, true));
    }
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    s_Geom = G;
    s_Bytes = Bytes;
    for (int i = 0; i < GEOMBENCH_FILES; ++i)
    {
        FILE* f = std::fopen((s_Dir / geombench_Name(i)).string().c_str(), "wb");
        if (!f)
            return false;
        std::fwrite(Bytes.data(), 1, Bytes.size(), f);
        std::fclose(f);
    }
    rigid_geom Linked; // the geometry reader's object file carries the loaders
    (void)Linked.FindSubMesh("");
    g_RscMgr.Init();
    g_RscMgr.SetRootPath(s_Dir.string().c_str(), 0);
    return true;
}

void BM_GeomLoadThroughManager(benchmark::State& State)
{
    for (auto _ : State)
    {
        for (int i = 0; i < GEOMBENCH_FILES; ++i)
            if (!g_RscMgr.Load(geombench_Name(i).c_str()))
                State.SkipWithError("load failed");
        g_RscMgr.UnloadAll(FALSE);
    }
}

// Reads file i whole into Buf; the bytes read.
size_t geombench_Fread(int i, std::vector<uint8_t>& Buf)
{
    FILE* f = std::fopen((s_Dir / geombench_Name(i)).string().c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    Buf.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const size_t n = std::fread(Buf.data(), 1, Buf.size(), f);
    std::fclose(f);
    return n;
}

void BM_GeomFread(benchmark::State& State)
{
    std::vector<uint8_t> Buf;
    for (auto _ : State)
        for (int i = 0; i < GEOMBENCH_FILES; ++i)
            benchmark::DoNotOptimize(geombench_Fread(i, Buf));
}

// Before timing: each file the manager loads holds what was written (every
// stream's vertex bytes, the box, the collision mesh's triangles), and fread
// reads every byte of it.
BENCH_CHECK(files)
{
    std::vector<uint8_t> Buf;
    for (int i = 0; i < GEOMBENCH_FILES; ++i)
    {
        if (geombench_Fread(i, Buf) != s_Bytes.size() || Buf != s_Bytes)
            return bench_Verdict(false, "%s: fread read other bytes", geombench_Name(i).c_str());
        rhandle H;
        g_RscMgr.SetRHandle(&H, geombench_Name(i).c_str());
        const rigid_geom* g = static_cast<const rigid_geom*>(H.GetPointer());
        bool bSame = g && g->m_Streams.size() == s_Geom.Streams.size() &&
                     g->m_CollMesh.GetTriCount() == 12;
        for (size_t k = 0; bSame && k < s_Geom.Streams.size(); ++k)
            bSame = g->m_Streams[k].Data.size() == s_Geom.Streams[k].Data.size() &&
                    std::memcmp(g->m_Streams[k].Data.data(), s_Geom.Streams[k].Data.data(),
                                s_Geom.Streams[k].Data.size()) == 0;
        for (int a = 0; bSame && a < 3; ++a)
            bSame = g->m_BBox.Min[a] == s_Geom.BBox[a] && g->m_BBox.Max[a] == s_Geom.BBox[3 + a];
        g_RscMgr.ReleaseRHandle(&H);
        if (!bSame)
            return bench_Verdict(false, "%s: the manager's geometry holds other data", geombench_Name(i).c_str());
    }
    g_RscMgr.UnloadAll(FALSE);
    return bench_Verdict(true, "%d files: the loaded geometry holds the written streams, box and 12 collision "
                               "triangles; fread read all %zu bytes of each",
                         GEOMBENCH_FILES, s_Bytes.size());
}
} // namespace

BENCHMARK(BM_GeomLoadThroughManager);
BENCHMARK(BM_GeomFread);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bench_scratch Scratch("dumkin_geom_bench");
    s_Dir = Scratch.Path();
    if (!geombench_Setup() || !bench_RunChecks())
        return 1;
    if (bench_CheckOnly())
        return 0;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Ratio;
    if (Reporter.Ratio("BM_GeomFread", "BM_GeomLoadThroughManager", Ratio))
        std::printf("\nfread time / resource-manager load time for %d geometry files: %.2f (target >= 0.5)\n",
                    GEOMBENCH_FILES, Ratio);
    benchmark::Shutdown();
    return 0;
}
