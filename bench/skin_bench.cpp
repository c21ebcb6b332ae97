// Weighted CPU skinning: the engine's skinning of a 6,000-vertex character
// part (one to four bones per vertex over 40 bones) against a plain scalar
// loop of the same formula over the same vertices, in vertices per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/Skin.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "geom_writer.h"
#include "q_matrix.h"
#include "q_memory.h"
#include "q_reader.h"

namespace
{
constexpr int SKINBENCH_VERTS = 6000;
constexpr int SKINBENCH_BONES = 40;

// These three are filled by skinbench_Setup and only read afterwards. The engine skins s_SkinGeom,
// the plain loop uses s_SkinVerts, and both take their bones from s_SkinPose, so the two work on
// the same data.
npc_geom s_SkinGeom;
std::vector<matrix4> s_SkinPose;
std::vector<tool_skin_vertex> s_SkinVerts;

// Builds random vertices, writes them as a geometry file in memory and reads that back through the
// engine's own reader. The fixed seed repeats the same mesh from run to run. Returns false when
// the bytes cannot be read or the part does not come out weighted.
bool skinbench_Setup()
{
    std::mt19937 Rng(11);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f), W(0.05f, 1.0f);
    std::vector<uint16_t> Tris;
    // Kept outside the loop because a choice of bones lasts for 16 vertices.
    int Bone = 0, Count = 1;
    for (int i = 0; i < SKINBENCH_VERTS; ++i)
    {
        tool_skin_vertex V;
        for (int c = 0; c < 3; ++c)
            V.P[c] = U(Rng) * 50.0f, V.N[c] = U(Rng);
        V.UV[0] = W(Rng), V.UV[1] = W(Rng);
        // Neighbouring vertices share their bones (and so their count), as in
        // a real mesh; the weights differ from vertex to vertex.
        if (i % 16 == 0)
        {
            // The first bone is 0 to 35 and at most three more follow it, so the highest index is
            // 38, within the 40 matrices of the pose.
            Bone = int(Rng() % (SKINBENCH_BONES - 4));
            Count = 1 + int(Rng() % 4);
        }
        V.Count = Count;
        // Weights are scaled to add up to 1: 0.2 and 0.6 become 0.25 and 0.75. Each starts at 0.05
        // or more, so the sum is not zero.
        float Sum = 0;
        for (int k = 0; k < V.Count; ++k)
            V.Bones[k] = Bone + k, V.Weights[k] = W(Rng), Sum += V.Weights[k];
        for (int k = 0; k < V.Count; ++k)
            V.Weights[k] /= Sum;
        s_SkinVerts.push_back(V);
        Tris.push_back(uint16_t(i % 65535));
    }
    // Drops a last incomplete triangle. 6,000 indices already make 2,000 triangles, so this
    // matters only if the vertex count changes.
    Tris.resize(Tris.size() / 3 * 3);
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomSkinned(s_SkinVerts, Tris, true, ""));
    qreader In(Bytes.data(), Bytes.size());
    if (!s_SkinGeom.Read(In, "bench.npcgeom") || !s_SkinGeom.m_bWeighted)
        return false;
    s_SkinPose.resize(SKINBENCH_BONES);
    for (matrix4& M : s_SkinPose)
    {
        M.Setup(vector3(1, 1, 1), radian3(U(Rng), U(Rng), U(Rng)), vector3(U(Rng), U(Rng), U(Rng)) * 10.0f);
    }
    return true;
}

void BM_SkinWeightedEngine(benchmark::State& State)
{
    const npc_part_skin& S = s_SkinGeom.m_Skin[0];
    // One output vertex takes SKIN_OUT_BASE bytes plus eight for each texture pair. The buffer is
    // allocated before the loop, so allocation is not timed.
    std::vector<u8> Out(size_t(S.VertexCount) * size_t(SKIN_OUT_BASE + 8 * S.TexPairs));
    for (auto _ : State)
    {
        // Both colours are all ones, the value the plain loop writes, so that the check can
        // compare them exactly.
        skin_Weighted(S, s_SkinPose.data(), SKINBENCH_BONES, 0xFFFFFFFFu, 0xFFFFFFFFu, Out.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * S.VertexCount);
}

// The reference: the same sums written as a plain loop over plain vertex records.
struct skinbench_vertex
{
    float P[3], N[3], UV[2];
    int Count;
    // Only the first Count entries of Bones and Weights enter the sums.
    int Bones[4];
    float Weights[4];
};

// The check copies an engine vertex straight into this struct, so the order and sizes of the
// fields must match the engine's output with one texture pair: position, normal, two colours,
// coordinates, 40 bytes in all.
struct skinbench_out
{
    float P[3], N[3];
    u32 Diffuse, Specular;
    float UV[2];
};

std::vector<skinbench_vertex> skinbench_PlainVertices()
{
    std::vector<skinbench_vertex> In;
    for (const tool_skin_vertex& V : s_SkinVerts)
    {
        skinbench_vertex R;
        for (int c = 0; c < 3; ++c)
            R.P[c] = V.P[c], R.N[c] = V.N[c];
        R.UV[0] = V.UV[0], R.UV[1] = V.UV[1];
        R.Count = V.Count;
        for (int k = 0; k < 4; ++k)
            R.Bones[k] = V.Bones[k], R.Weights[k] = V.Weights[k];
        In.push_back(R);
    }
    return In;
}

// Out must already hold as many records as In, since it is written by index. Blended normals are
// not brought back to unit length.
void skinbench_PlainLoop(const std::vector<skinbench_vertex>& In, std::vector<skinbench_out>& Out)
{
    for (size_t i = 0; i < In.size(); ++i)
    {
        const skinbench_vertex& V = In[i];
        skinbench_out& O = Out[i];
        float P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
        for (int k = 0; k < V.Count; ++k)
        {
            // The matrix is stored by columns: x of the result uses m[0], m[4] and m[8], with the
            // translation in m[12].
            const float* m = s_SkinPose[size_t(V.Bones[k])].m;
            const float w = V.Weights[k];
            for (int c = 0; c < 3; ++c)
            {
                // Translation is weighted with the rest: bones shifting x by 4 and 8 with weights
                // 0.25 and 0.75 add 1 + 6 = 7.
                P[c] += w * (m[c] * V.P[0] + m[4 + c] * V.P[1] + m[8 + c] * V.P[2] + m[12 + c]);
                // A normal is a direction, so the translation is left out.
                N[c] += w * (m[c] * V.N[0] + m[4 + c] * V.N[1] + m[8 + c] * V.N[2]);
            }
        }
        for (int c = 0; c < 3; ++c)
            O.P[c] = P[c], O.N[c] = N[c];
        O.Diffuse = O.Specular = 0xFFFFFFFFu;
        O.UV[0] = V.UV[0], O.UV[1] = V.UV[1];
    }
}

void BM_SkinWeightedPlainLoop(benchmark::State& State)
{
    // The records are converted before the loop, so only the skinning is timed.
    const std::vector<skinbench_vertex> In = skinbench_PlainVertices();
    std::vector<skinbench_out> Out(In.size());
    for (auto _ : State)
    {
        skinbench_PlainLoop(In, Out);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(In.size()));
}

// Before timing: the engine's skinned vertices against the plain loop's, one
// by one. The two sum in different orders (the engine blends the matrices
// first), so positions and normals agree within SKINBENCH_TOLERANCE; colours
// and texture coordinates exactly.
constexpr float SKINBENCH_TOLERANCE = 1e-3f;

BENCH_CHECK(weighted)
{
    const npc_part_skin& S = s_SkinGeom.m_Skin[0];
    const size_t Stride = size_t(SKIN_OUT_BASE + 8 * S.TexPairs);
    // Checked first because the comparison below walks both results by the same index and
    // skinbench_out has room for a single texture pair.
    if (size_t(S.VertexCount) != s_SkinVerts.size() || S.TexPairs != 1)
        return bench_Verdict(false, "the part holds %d vertices and %d texture pairs, the plain loop %zu and 1",
                             S.VertexCount, S.TexPairs, s_SkinVerts.size());
    std::vector<u8> Engine(size_t(S.VertexCount) * Stride);
    skin_Weighted(S, s_SkinPose.data(), SKINBENCH_BONES, 0xFFFFFFFFu, 0xFFFFFFFFu, Engine.data());
    std::vector<skinbench_out> Plain(s_SkinVerts.size());
    skinbench_PlainLoop(skinbench_PlainVertices(), Plain);
    float Worst = 0.0f;
    for (size_t i = 0; i < Plain.size(); ++i)
    {
        skinbench_out E;
        // Vertices lie Stride bytes apart in a byte buffer; copying one out avoids reading it
        // through a pointer of another type.
        std::memcpy(&E, Engine.data() + i * Stride, sizeof(E));
        for (int c = 0; c < 3; ++c)
            Worst = std::max({Worst, std::fabs(E.P[c] - Plain[i].P[c]), std::fabs(E.N[c] - Plain[i].N[c])});
        // Worst carries over from earlier vertices, so the first vertex to pass the tolerance ends
        // the check and is the one named.
        if (!(Worst <= SKINBENCH_TOLERANCE) || E.Diffuse != Plain[i].Diffuse || E.Specular != Plain[i].Specular ||
            E.UV[0] != Plain[i].UV[0] || E.UV[1] != Plain[i].UV[1])
            return bench_Verdict(false, "vertex %zu differs (largest position or normal difference %.3g)", i,
                                 double(Worst));
    }
    return bench_Verdict(true, "%zu vertices (%s): largest position or normal difference %.3g, tolerance %.3g",
                         Plain.size(), skin_VectorName(), double(Worst), double(SKINBENCH_TOLERANCE));
}
} // namespace

BENCHMARK(BM_SkinWeightedEngine);
BENCHMARK(BM_SkinWeightedPlainLoop);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    // The check and both benchmarks index the geometry and the pose, so setup has to succeed
    // before either runs.
    if (!skinbench_Setup())
        return 1;
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    // CPU time: the figure compares two loops on one core, whatever else the machine runs.
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Ratio;
    // The names must be those of the registered functions. The line is printed only if the
    // reporter has a ratio for the pair.
    if (Reporter.Ratio("BM_SkinWeightedPlainLoop", "BM_SkinWeightedEngine", Ratio))
        std::printf("\nweighted skinning, engine (%s) against the plain scalar loop: %.2fx faster (target >= 2)\n",
                    skin_VectorName(), Ratio);
    benchmark::Shutdown();
    return 0;
}
