// Character skin tables built at load and the CPU skinning: a two-bone pose
// by hand, the vectorised forms against the scalar one bit for bit, the
// table's forms, clamps and bone base, the prefetch bones and bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/Skin.h"
#include "geom_writer.h"
#include "q_matrix.h"
#include "q_reader.h"

namespace
{
// Builds small skinned geometries with the tools' writer, turns them into bytes and loads them
// through npc_geom::Read, so the tables under test are the ones the engine's loader leaves in
// m_Skin. The tests then inspect those tables or skin them with a pose of matrices and compare the
// vertices written. The scalar form is the reference: one test holds it to a pose worked by hand,
// and two others hold the vectorised forms to its bytes. A geometry the loader must reject makes
// the helper return false, so callers assert on it before touching m_Skin.
bool skintest_Read(npc_geom& G, const tool_geom& T)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(T);
    qreader In(Bytes.data(), Bytes.size());
    return G.Read(In, "chars\\two.npcgeom") != FALSE;
}

// Sets the position, the count and the first Count influences; the normal, the texture coordinates
// and the unused slots keep their defaults. Weights are stored as given, not scaled to sum to one,
// and the list must fit the Bones and Weights arrays.
tool_skin_vertex skintest_Vertex(float x, float y, float z, std::initializer_list<std::pair<int, float>> Weights)
{
    tool_skin_vertex V;
    V.P[0] = x, V.P[1] = y, V.P[2] = z;
    V.Count = 0;
    for (const auto& W : Weights)
    {
        V.Bones[V.Count] = W.first;
        V.Weights[V.Count] = W.second;
        V.Count++;
    }
    return V;
}

// Mirrors one output vertex with a single texture pair: 24 bytes of position and normal, 8 of
// colours, 8 of texture coordinates. The skinning writes through a byte pointer into an array of
// these, so order and size must stay in step with SKIN_OUT_BASE + 8.
struct skintest_out
{
    f32 P[3], N[3];
    u32 Diffuse, Specular;
    f32 UV[2];
};

// Every vectorised form this processor runs against the scalar one, byte for byte.
void skintest_ExpectFormsEqual(const npc_part_skin& S, const std::vector<matrix4>& M)
{
    const size_t Size = size_t(S.VertexCount) * size_t(SKIN_OUT_BASE + 8 * S.TexPairs);
    // Both buffers start from the same fill, so a byte that one form writes and the other leaves
    // alone shows up as a difference.
    std::vector<u8> Want(Size, 0xCD);
    skin_WeightedScalar(S, M.data(), s32(M.size()), 0x01020304u, 0xA0B0C0D0u, Want.data());
    struct form
    {
        const char* pName;
        void (*Fn)(const npc_part_skin&, const matrix4*, s32, u32, u32, u8*);
        // A form is called only when the processor has its instructions; running AVX2 code without
        // them would stop the program. The chosen form is called on every machine.
        bool bRuns;
    } Forms[] = {{"SSE", skin_WeightedSSE, skin_HasVector() != FALSE},
                 {"AVX2", skin_WeightedAVX2, skin_HasAVX2() != FALSE},
                 {"chosen", skin_WeightedVector, true}};
    for (const form& F : Forms)
    {
        if (!F.bRuns)
            continue;
        SCOPED_TRACE(F.pName);
        // The 64 spare bytes are as wide as two 32-byte AVX registers, so a store that overruns
        // the last vertex lands in the guard and is seen.
        std::vector<u8> Got(Size + 64, 0xCD);
        F.Fn(S, M.data(), s32(M.size()), 0x01020304u, 0xA0B0C0D0u, Got.data());
        // Bytes are compared, not floats: 0.0f and -0.0f are equal as floats but differ here, and
        // a NaN with the same bits passes although it never equals itself.
        EXPECT_EQ(std::memcmp(Want.data(), Got.data(), Size), 0);
        // Nothing is written past the last vertex.
        for (size_t i = Size; i < Got.size(); i++)
            ASSERT_EQ(Got[i], 0xCD) << "byte " << i;
    }
}
} // namespace

TEST(npc_skin, TwoBoneWeightedPartMatchesTheHandComputedPose)
{
    // Bone 0 lifts by 4; bone 1 turns a quarter about z then moves 8 along x.
    std::vector<tool_skin_vertex> V = {skintest_Vertex(10, 0, 0, {{0, 0.25f}, {1, 0.75f}}),
                                       skintest_Vertex(0, 2, 0, {{1, 1.0f}}),
                                       skintest_Vertex(0, 0, 6, {{0, 1.0f}})};
    // The default normal is z, as the expected rows of vertices 1 and 2 show, so the z entry has
    // to be cleared when x is set.
    V[0].N[0] = 1, V[0].N[2] = 0;
    npc_geom G;
    ASSERT_TRUE(skintest_Read(G, tool_GeomSkinned(V, {0, 1, 2}, true, "")));
    ASSERT_TRUE(G.m_bWeighted);
    matrix4 M[2];
    M[0].Identity();
    M[0].SetTranslation(vector3(0, 4, 0));
    M[1].Identity();
    // Indices are row then column, applied to a column vector: x' = -y and y' = x, so (10, 0, 0)
    // turns into (0, 10, 0) before the move.
    M[1](0, 0) = 0, M[1](0, 1) = -1, M[1](1, 0) = 1, M[1](1, 1) = 0; // x -> y, y -> -x
    M[1].SetTranslation(vector3(8, 0, 0));
    // Vertex 0: 0.25 (10, 4, 0) + 0.75 (8, 10, 0) = (8.5, 8.5, 0); normal 0.25 x + 0.75 y.
    // Vertex 1: (0, 2, 0) -> (-2 + 8, 0, 0). Vertex 2: (0, 4, 6).
    const f32 Want[3][6] = {{8.5f, 8.5f, 0, 0.25f, 0.75f, 0}, {6, 0, 0, 0, 0, 1}, {0, 4, 6, 0, 0, 1}};
    for (s32 Form = 0; Form < 2; Form++)
    {
        std::vector<skintest_out> Out(3);
        (Form ? skin_WeightedVector : skin_WeightedScalar)(G.m_Skin[0], M, 2, 0x11223344u, 0x55667788u,
                                                           reinterpret_cast<u8*>(Out.data()));
        for (s32 i = 0; i < 3; i++)
        {
            SCOPED_TRACE(testing::Message() << (Form ? "vector" : "scalar") << " vertex " << i);
            for (s32 c = 0; c < 3; c++)
            {
                // Exact equality holds because the coordinates are small whole numbers and the
                // weights quarters, all exact in binary: 0.25 * 10 + 0.75 * 8 is 8.5 with no
                // rounding.
                EXPECT_EQ(Out[i].P[c], Want[i][c]);
                EXPECT_EQ(Out[i].N[c], Want[i][3 + c]);
            }
            EXPECT_EQ(Out[i].Diffuse, 0x11223344u);
            EXPECT_EQ(Out[i].Specular, 0x55667788u);
        }
    }
}


TEST(npc_skin, VectorAndScalarFormsGiveIdenticalVertices)
{
    // The fixed seed makes a failure repeatable. The generator's raw numbers are the same
    // everywhere, but the distributions may map them to other floats under another standard
    // library.
    std::mt19937 Rng(7);
    std::uniform_real_distribution<f32> U(-50.0f, 50.0f), W(0.0f, 1.0f);
    std::vector<tool_skin_vertex> V;
    std::vector<uint16_t> Tris;
    // An odd count leaves a remainder for any even batch size, for example 301 = 8 * 37 + 5, so
    // tail handling is exercised too.
    for (s32 i = 0; i < 301; i++)
    {
        tool_skin_vertex v;
        for (s32 c = 0; c < 3; c++)
            v.P[c] = U(Rng), v.N[c] = U(Rng) * 0.02f;
        v.UV[0] = W(Rng), v.UV[1] = W(Rng);
        v.Count = i % 5; // 0 to 4 bones
        for (s32 k = 0; k < v.Count; k++)
            v.Bones[k] = s32(Rng() % 24), v.Weights[k] = W(Rng); // bones 20 to 23 lie past the pose
        V.push_back(v);
        Tris.push_back(uint16_t(i));
    }
    // Triangles need a multiple of three indices, so the last one is dropped; vertex 300 stays in
    // the stream with no triangle using it.
    Tris.resize(300);
    npc_geom G;
    ASSERT_TRUE(skintest_Read(G, tool_GeomSkinned(V, Tris, true, "")));
    // All sixteen entries of each matrix get a value between -5 and 5, including those a rigid
    // bone would hold at 0 or 1, so a form that took such entries for granted would differ.
    std::vector<matrix4> M(20);
    for (matrix4& m : M)
        for (f32& f : m.m)
            f = U(Rng) * 0.1f;
    skintest_ExpectFormsEqual(G.m_Skin[0], M);
}

TEST(npc_skin, VectorFormsKeepSignedZerosNegativeWeightsAndTexturePairs)
{
    // Rows of awkward vertices: zero and negative-zero coordinates under bones
    // with negative and negative-zero entries, negative and zero weights, a
    // vertex of no bones, huge and tiny coordinates, bones past the pose.
    struct row
    {
        // The 1e-38f normals further down lie just under the smallest normal float, so a form that
        // flushed such values to zero would give other bytes.
        f32 P[3], N[3];
        std::initializer_list<std::pair<int, float>> Weights;
    } Rows[] = {
        {{0, 0, 0}, {-0.0f, -0.0f, -0.0f}, {{0, 1.0f}}},
        {{-0.0f, 0, -0.0f}, {0, -0.0f, 0}, {{1, 0.5f}, {0, 0.5f}}},
        {{1, 2, 3}, {-0.0f, 1, -0.0f}, {{2, -0.75f}, {1, 1.75f}}},
        {{5, 6, 7}, {1, 0, 0}, {{0, 0.0f}, {1, -0.0f}}},
        {{5, 6, 7}, {1, 0, 0}, {}},
        {{3e30f, -3e30f, 1e-30f}, {1e-38f, -1e-38f, 0}, {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}}},
        {{9, 8, 7}, {0, 0, 1}, {{5, 0.25f}, {6, 0.25f}, {7, 0.25f}, {200, 0.25f}}},
    };
    std::vector<tool_skin_vertex> V;
    for (const row& R : Rows)
    {
        tool_skin_vertex v = skintest_Vertex(R.P[0], R.P[1], R.P[2], R.Weights);
        for (s32 c = 0; c < 3; c++)
            v.N[c] = R.N[c];
        // The first texture coordinate is the vertex's own index, as the size is read before the
        // push, so a coordinate copied from the wrong vertex cannot match.
        v.UV[0] = f32(V.size()), v.UV[1] = -1.5f;
        V.push_back(v);
    }
    std::vector<matrix4> M(4);
    M[0].Identity();
    M[0].SetTranslation(vector3(-1, -2, -3));
    M[1].Identity();
    // Adding 0.0f and -0.0f gives 0.0f, while two negative zeros keep the sign. A form that starts
    // its sum from a zero the other leaves out can therefore differ in the sign bit alone.
    M[1](0, 0) = -0.0f, M[1](0, 1) = -1, M[1](1, 0) = 1, M[1](1, 1) = -0.0f;
    M[1].SetTranslation(vector3(-0.0f, -5, 0));
    M[2].Identity();
    // Negating the identity gives -1 on the diagonal and -0.0f elsewhere.
    for (f32& f : M[2].m)
        f = -f;
    for (s32 i = 0; i < 16; i++)
        M[3].m[i] = f32(i) - 7.5f;
    for (const bool bTexture : {true, false})
    {
        SCOPED_TRACE(bTexture ? "one texture pair" : "no texture pair");
        tool_geom T = tool_GeomSkinned(V, {0, 1, 2}, true, "");
        if (!bTexture)
        {
            // Clears bits 16 to 23 of the format. Format, data and stride must change together:
            // each 36-byte vertex keeps its first 28 bytes and loses the 8 of its texture pair.
            T.Streams[1].Format &= ~(0xFFull << 16);
            tool_geom_stream& S = T.Streams[1];
            std::vector<uint8_t> Cut;
            for (size_t i = 0; i < S.Data.size(); i += 36)
                Cut.insert(Cut.end(), S.Data.begin() + i, S.Data.begin() + i + 28);
            S.Data = Cut;
            S.Stride = 28;
        }
        npc_geom G;
        ASSERT_TRUE(skintest_Read(G, T));
        ASSERT_EQ(G.m_Skin[0].TexPairs, bTexture ? 1 : 0);
        skintest_ExpectFormsEqual(G.m_Skin[0], M);
        // A vertex of no bones lands on the origin with a zero normal.
        std::vector<u8> Out(size_t(G.m_Skin[0].VertexCount) * size_t(SKIN_OUT_BASE + 8 * G.m_Skin[0].TexPairs));
        skin_WeightedScalar(G.m_Skin[0], M.data(), 4, 0, 0, Out.data());
        // Row 4 is the vertex without bones; its position and normal are the first six floats of
        // its output.
        const f32* p4 = reinterpret_cast<const f32*>(Out.data() + 4 * (SKIN_OUT_BASE + 8 * G.m_Skin[0].TexPairs));
        for (s32 c = 0; c < 6; c++)
            EXPECT_EQ(p4[c], 0.0f);
    }
}

TEST(npc_skin, TableFormsCountsAndBoneBase)
{
    std::vector<tool_skin_vertex> V = {skintest_Vertex(1, 2, 3, {{1, 0.5f}, {2, 0.5f}}),
                                       skintest_Vertex(4, 5, 6, {{3, 1.0f}})};
    V[1].Count = 7; // held to four
    // With the count held to four, slots 1 to 3 come into use, and the helper filled only slot 0.
    V[1].Bones[1] = 4, V[1].Bones[2] = 5, V[1].Bones[3] = 250;
    struct row
    {
        const char* pName;
        bool bWeighted;
        int BoneBase;
        bool bTexture;
    } Rows[] = {{"single bone", false, 0, true}, {"weighted", true, 0, true}, {"bone base 10", true, 10, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        tool_geom T = tool_GeomSkinned(V, {0, 1, 1}, R.bWeighted, "", R.BoneBase);
        if (!R.bTexture)
        {
            T.Streams[1].Format &= ~(0xFFull << 16);
            tool_geom_stream& S = T.Streams[1];
            std::vector<uint8_t> Cut;
            for (size_t i = 0; i < S.Data.size(); i += 36)
                Cut.insert(Cut.end(), S.Data.begin() + i, S.Data.begin() + i + 28);
            S.Data = Cut;
            S.Stride = 28;
        }
        npc_geom G;
        ASSERT_TRUE(skintest_Read(G, T));
        ASSERT_EQ(G.m_Skin.size(), 1u);
        const npc_part_skin& S = G.m_Skin[0];
        EXPECT_EQ(S.VertexCount, 2);
        EXPECT_EQ(S.TexPairs, R.bTexture ? 1 : 0);
        EXPECT_EQ(G.m_bWeighted != FALSE, R.bWeighted);
        if (!R.bWeighted)
        {
            EXPECT_TRUE(S.Weighted.empty());
            EXPECT_EQ(S.Single.size() * 4, size_t(4 * 36)); // count + 2 vertices of 36 bytes
            // The vertex has two equal weights, on bones 1 and 2; the single form ends up with the
            // first listed.
            EXPECT_EQ(S.GetSingle(0)->Bone, 1);
            EXPECT_EQ(S.GetSingle(1)->Pos[2], 6.0f);
            continue;
        }
        EXPECT_TRUE(S.Single.empty());
        // Two vertices and one further entry, against two further entries in the single form.
        // Sizes are in four-byte words, hence the factor.
        EXPECT_EQ(S.Weighted.size() * 4, size_t(3 * S.WeightedStride()));
        EXPECT_EQ(S.WeightedStride(), R.bTexture ? 68 : 60);
        const npc_weighted_vertex* p0 = S.GetWeighted(0);
        EXPECT_EQ(p0->Count, 2);
        EXPECT_EQ(p0->Bones[0], 1 + R.BoneBase);
        EXPECT_EQ(p0->Bones[1], 2 + R.BoneBase);
        // Unused slots read 0 even with a bone base of 10: the base is added only to the slots in
        // use.
        EXPECT_EQ(p0->Bones[2], 0);
        EXPECT_EQ(p0->Bones[3], 0);
        EXPECT_EQ(p0->Weights[2], 0.0f);
        EXPECT_EQ(p0->Weights[3], 0.0f);
        EXPECT_EQ(p0->Pos[3], 1.0f);
        const npc_weighted_vertex* p1 = S.GetWeighted(1);
        EXPECT_EQ(p1->Count, 4);
        // With base 10, 250 + 10 = 260 wraps to 4; with base 0 it stays 250.
        EXPECT_EQ(p1->Bones[3], u8(250 + R.BoneBase)); // modulo 256
    }
}

TEST(npc_skin, PrefetchBonesFollowTheTenEntryCacheLookAhead)
{
    // Single bones 0 0 1 1 2: each vertex names the first bone of the next
    // five that misses the cache, else the next vertex's bone.
    std::vector<tool_skin_vertex> V;
    for (int b : {0, 0, 1, 1, 2})
        V.push_back(skintest_Vertex(0, 0, 0, {{b, 1.0f}}));
    npc_geom G;
    ASSERT_TRUE(skintest_Read(G, tool_GeomSkinned(V, {0, 1, 2}, false, "")));
    // At vertex 2 the next bone is 1 again, already cached, so 2 is named. Vertex 3 has only bone
    // 2 ahead, and vertex 4, with nothing after it, reads 2 as well.
    const u8 Want[5] = {0, 1, 2, 2, 2};
    for (s32 i = 0; i < 5; i++)
        EXPECT_EQ(G.m_Skin[0].GetSingle(i)->Prefetch, Want[i]) << "vertex " << i;
    // Twelve bones in turn overflow the ten entries: bone 0 misses again.
    V.clear();
    for (int b = 0; b < 13; b++)
        V.push_back(skintest_Vertex(0, 0, 0, {{b % 12, 1.0f}}));
    // G is read into a second time, so the checks rely on Read replacing the earlier tables, not
    // adding to them.
    ASSERT_TRUE(skintest_Read(G, tool_GeomSkinned(V, {0, 1, 2}, false, "")));
    EXPECT_EQ(G.m_Skin[0].GetSingle(11)->Prefetch, 0);
    // Weighted: the first two misses ahead.
    V = {skintest_Vertex(0, 0, 0, {{3, 1.0f}}), skintest_Vertex(0, 0, 0, {{4, 0.5f}, {5, 0.5f}}),
         skintest_Vertex(0, 0, 0, {{6, 1.0f}})};
    ASSERT_TRUE(skintest_Read(G, tool_GeomSkinned(V, {0, 1, 2}, true, "")));
    EXPECT_EQ(G.m_Skin[0].GetWeighted(0)->Prefetch[0], 4);
    EXPECT_EQ(G.m_Skin[0].GetWeighted(0)->Prefetch[1], 5);
    EXPECT_EQ(G.m_Skin[0].GetWeighted(1)->Prefetch[0], 6);
    // Only one bone lies ahead of vertex 1, so its second slot is left at 0.
    EXPECT_EQ(G.m_Skin[0].GetWeighted(1)->Prefetch[1], 0);
}

TEST(npc_skin, BadSkinDataIsRefused)
{
    std::vector<tool_skin_vertex> V = {skintest_Vertex(1, 2, 3, {{0, 1.0f}}), skintest_Vertex(1, 2, 3, {{0, 1.0f}})};
    struct row
    {
        const char* pName;
        void (*Spoil)(tool_geom&);
    } Rows[] = {
        {"weight-record index past the table",
         [](tool_geom& T) { T.Streams[1].Data[24] = 9; }},
        {"weight table cut short", [](tool_geom& T) { T.Streams[2].Data.resize(40); }},
        {"a part stream longer than the mesh's first stream",
         [](tool_geom& T) {
             // Copied by value, since the insert below may move the vector's storage.
             tool_geom_stream Long = T.Streams[1];
             // Two vertices of 36 bytes grow to 216 bytes, six vertices, against two in the mesh's
             // first stream.
             Long.Data.resize(Long.Data.size() * 3);
             T.Streams.insert(T.Streams.begin() + 2, Long);
             tool_geom_part P = T.Parts[0];
             P.StreamIndex = 2;
             T.Parts.push_back(P);
             T.Meshes[0].PartCount = 2;
         }},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Built afresh for each row, so one row's damage does not carry into the next.
        tool_geom T = tool_GeomSkinned(V, {0, 1, 1}, true, "");
        R.Spoil(T);
        npc_geom G;
        EXPECT_FALSE(skintest_Read(G, T));
        // A refused file must leave no half-built tables behind.
        EXPECT_TRUE(G.m_Skin.empty());
    }
}
