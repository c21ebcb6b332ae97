// Geometry resources: level classification, names, streams, the several-bones
// flag, the records' checks and loading through the resource manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/Render/Geometry/TreeLeaf.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "geom_writer.h"
#include "q_reader.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "collmesh_writer.h"
#include "test_support.h"

namespace
{
const float s_Min[3] = {-1, -1, -1}, s_Max[3] = {1, 1, 1};

// Shared starting point: a box from -1 to 1 that the tests below load as one mesh of six parts
// over a single 24-vertex stream. A test changes one field of the returned copy, so a refusal or a
// new result can be traced to that field.
tool_geom geomtest_Box()
{
    return tool_GeomBox(s_Min, s_Max, "");
}

// Writes the description to bytes and runs the real reader over them, so a test covers the file
// layout as well as the checks. The bytes stay alive until Read returns, because the reader is
// given a pointer into them.
bool geomtest_Read(geom& G, const tool_geom& T)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(T);
    qreader In(Bytes.data(), Bytes.size());
    return G.Read(In, "levels\\room\\box.rgeom") != FALSE;
}

// Sub-meshes of the given names, each over the single mesh.
tool_geom geomtest_Named(const std::vector<std::string>& Names)
{
    // The box's own sub-mesh is dropped first, so sub-mesh i is Names[i] and bit i of a level mask
    // can be read straight off the name list.
    tool_geom T = geomtest_Box();
    T.SubMeshes.clear();
    for (const std::string& Name : Names)
    {
        tool_geom_submesh S;
        S.Name = Name;
        S.MeshCount = 1;
        T.SubMeshes.push_back(S);
    }
    return T;
}
} // namespace

class geom_test : public testing::Test
{
protected:
    // The resource manager is set up once and then shared by later tests, which is why a test that
    // changes its root path must put it back. The material manager is fresh for each test.
    // Geometry held in a test body is destroyed before TearDown, so its materials are released
    // while that manager still exists.
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_MaterialMgr.Init();
    }
    void TearDown() override { g_MaterialMgr.Kill(); }
};

// Bit i of a level's mask stands for sub-mesh i. In the first row "door" is bit 2, so level 0 is
// 0x4; "door_lod1" gives level 1 the mask 0x1, "door_lod3" gives level 3 the mask 0x2, and level 2
// stays empty without lowering the highest level of 3.
TEST_F(geom_test, LevelMasksFollowTheNameTails)
{
    struct row
    {
        std::vector<std::string> Names;
        u64 Masks[4];
        s8 Highest;
    };
    // The second and third rows hold near misses. A tail with more letters after it, one without
    // the underscore and one in capitals all count as level 0: "a_lod2x" and "alod2" are bits 1
    // and 2, hence 0x6. A name that is nothing but "_lod1" does count as level 1.
    const row Rows[] = {
        {{"door_lod1", "door_lod3", "door"}, {0x4, 0x1, 0x0, 0x2}, 3},
        {{"a_lod2", "a_lod2x", "alod2"}, {0x6, 0x0, 0x1, 0x0}, 2},
        {{"a_LOD1", "a_lod1_b", "_lod1"}, {0x3, 0x4, 0x0, 0x0}, 1},
    };
    for (const row& R : Rows)
    {
        rigid_geom G;
        ASSERT_TRUE(geomtest_Read(G, geomtest_Named(R.Names))) << R.Names[0];
        for (s32 Level = 0; Level < 4; ++Level)
            EXPECT_EQ(G.GetLevelMask(Level), R.Masks[Level]) << R.Names[0] << " level " << Level;
        EXPECT_EQ(G.GetHighestLevel(), R.Highest) << R.Names[0];
    }
}

// With an empty sub-mesh table the reader makes one entry itself, starting at mesh 0 and covering
// the file's mesh count. Without it no level mask would have a bit set and nothing would be drawn.
TEST_F(geom_test, FileWithoutSubMeshesDrawsEveryMeshAtLevelZero)
{
    tool_geom T = geomtest_Box();
    T.SubMeshes.clear();
    rigid_geom G;
    ASSERT_TRUE(geomtest_Read(G, T));
    ASSERT_EQ(G.m_SubMeshes.size(), 1u);
    EXPECT_STREQ(G.m_SubMeshes[0].Name, "UNKNOWN");
    EXPECT_EQ(G.m_SubMeshes[0].MeshCount, 1);
    EXPECT_EQ(G.m_SubMeshes[0].FirstMesh, 0);
    EXPECT_EQ(G.GetLevelMask(0), 1u);
}

// The middle name has 16 letters and loses its last one, so a lookup must use the cut form. "Door"
// and "door" are equal to the search, and the lower index wins: "DOOR" gives 0, not 2. A name that
// is not there gives -1.
TEST_F(geom_test, NamesAreCutToFifteenAndFoundInAnyCase)
{
    tool_geom T = geomtest_Named({"Door", "abcdefghijklmnop", "door"});
    rigid_geom G;
    ASSERT_TRUE(geomtest_Read(G, T));
    EXPECT_STREQ(G.m_SubMeshes[1].Name, "abcdefghijklmno");
    EXPECT_EQ(G.FindSubMesh("DOOR"), 0);
    EXPECT_EQ(G.FindSubMesh("abcdefghijklmno"), 1);
    EXPECT_EQ(G.FindSubMesh("window"), -1);
}

TEST_F(geom_test, StreamsElementsAndBones)
{
    tool_geom T = geomtest_Box();
    tool_geom_stream Empty;
    Empty.Format = tool_GeomRigidFormat(1);
    // A stride of 0 with 64 bytes of data: the vertex count cannot come from a plain division
    // here, and the reader has to answer 0 vertices rather than fail.
    Empty.Stride = 0;
    Empty.Data.assign(64, 0);
    T.Streams.push_back(Empty);
    rigid_geom G;
    ASSERT_TRUE(geomtest_Read(G, T));
    // Six faces with four corners each, since corners are not shared between faces with different
    // normals.
    EXPECT_EQ(G.m_Streams[0].GetVertexCount(), 24);
    EXPECT_EQ(G.m_Streams[1].GetVertexCount(), 0);
    EXPECT_EQ(G.m_Flags & RIGID_GEOM_SEVERAL_BONES, 0u);
    geom_element E;
    // Element positions come from the stream's format. Position and normal take three floats each,
    // so the normal starts at byte 12 and the texture coordinates at byte 24. An element that the
    // format lacks, such as the bone below, makes GetElement return false.
    ASSERT_TRUE(G.GetElement(GEOM_ELEM_TEXCOORD, 0, E));
    EXPECT_EQ(E.pFirst - G.m_Streams[0].Data.data(), 24); // after position and normal
    EXPECT_EQ(E.Sets, 1);
    EXPECT_EQ(E.Components, 2);
    EXPECT_TRUE(E.bFloat);
    ASSERT_TRUE(G.GetElement(GEOM_ELEM_NORMAL, 0, E));
    EXPECT_EQ(E.pFirst - G.m_Streams[0].Data.data(), 12);
    EXPECT_FALSE(G.GetElement(GEOM_ELEM_BONE, 0, E));
    EXPECT_GE(G.GetMaterialHandle(0), 0);
    EXPECT_GE(G.GetBBox().Max.x, 1.0f); // the collision mesh's box, not the file's
    EXPECT_EQ(G.m_BBox.Max.x, 1.0f);

    // Two bones on one mesh are enough to set the flag, which the same box did not have in the
    // first read.
    T.Meshes[0].BoneIds = {0, 1};
    rigid_geom G2;
    ASSERT_TRUE(geomtest_Read(G2, T));
    EXPECT_EQ(G2.m_Flags & RIGID_GEOM_SEVERAL_BONES, RIGID_GEOM_SEVERAL_BONES);
}

// Each row spoils one thing in a good box, so the refusal must come from the check the row names.
// The edits are lambdas without captures, which is what lets them be stored as plain function
// pointers.
TEST_F(geom_test, BadFilesAreRefused)
{
    struct row
    {
        const char* pWhat;
        void (*Edit)(tool_geom&);
    };
    // The range rows use the first value that is out of range, to catch checks that are off by
    // one: index 24 for vertices 0 to 23, a vertex count of 25 for 24, two meshes where there is
    // one, and a first part of 1, which makes six parts end at 7.
    const row Rows[] = {
        {"wrong endian", [](tool_geom& T) { T.Version = 0xD1070000u; }},
        {"wrong version", [](tool_geom& T) { T.Version = 2000; }},
        {"sub-mesh past the meshes", [](tool_geom& T) { T.SubMeshes[0].MeshCount = 2; }},
        {"negative first mesh", [](tool_geom& T) { T.SubMeshes[0].FirstMesh = -1; }},
        {"mesh past the parts", [](tool_geom& T) { T.Meshes[0].FirstPart = 1; }},
        {"material index", [](tool_geom& T) { T.Meshes[0].MaterialIndex = 1; }},
        {"stream index", [](tool_geom& T) { T.Parts[2].StreamIndex = 1; }},
        {"index past the vertices", [](tool_geom& T) { T.Parts[0].Indices[1] = 24; }},
        {"vertex count past the stream", [](tool_geom& T) { T.Parts[0].VertexCount = 25; }},
        {"no collision mesh", [](tool_geom& T) { T.CollMesh.clear(); }},
        // Values that are no numbers where they place what is drawn.
        {"box not finite", [](tool_geom& T) { T.BBox[4] = std::numeric_limits<float>::quiet_NaN(); }},
        {"vertex not finite",
         [](tool_geom& T) {
             const float Inf = std::numeric_limits<float>::infinity();
             // Vertex 3 starts at three strides, and the position comes first in a vertex, so four
             // bytes further on is its y coordinate. The stream holds raw bytes, hence the copy by
             // memcpy.
             std::memcpy(T.Streams[0].Data.data() + 3 * T.Streams[0].Stride + 4, &Inf, 4);
         }},
        {"collision vertex far out",
         [](tool_geom& T) {
             // Two triangles, the second with a corner at x = 1e30. That is still a finite float,
             // so a test for NaN and infinity alone would let it through; a limit on the distance
             // has to refuse it.
             std::vector<float> Tris = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1};
             T.CollMesh = collmesh_Write(collmesh_RawImage(Tris));
         }},
    };
    for (const row& R : Rows)
    {
        tool_geom T = geomtest_Box();
        R.Edit(T);
        rigid_geom G;
        EXPECT_FALSE(geomtest_Read(G, T)) << R.pWhat;
        // A refused file must leave no half-filled arrays behind, even when the failing check
        // comes after meshes or materials have been read.
        EXPECT_TRUE(G.m_Meshes.empty()) << R.pWhat;
        EXPECT_TRUE(G.m_Materials.empty()) << R.pWhat;
    }
    // Every cut of a good file is refused.
    const std::vector<uint8_t> Bytes = tool_GeomWrite(geomtest_Box());
    // The lengths start at 0, the empty file, and stay below the full size. As 37 is odd, the cuts
    // fall at different offsets inside four-byte values and not just on their borders.
    for (size_t Cut = 0; Cut < Bytes.size(); Cut += 37)
    {
        qreader In(Bytes.data(), Cut);
        rigid_geom G;
        EXPECT_FALSE(G.Read(In, "cut.rgeom")) << Cut;
    }
}

TEST_F(geom_test, LoadsThroughTheResourceManagerAndReleasesMaterials)
{
    const dumkin_test::temp_dir Scratch;
    const std::filesystem::path Dir = Scratch.Path();
    const std::vector<uint8_t> Bytes = tool_GeomWrite(geomtest_Box());
    FILE* f = std::fopen((Dir / "box.rgeom").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
    // The root path has to be in place before the lock, because the handle holds just the bare
    // file name.
    g_RscMgr.SetRootPath(Dir.string().c_str(), 0);
    rhandle H;
    g_RscMgr.SetRHandle(&H, "box.rgeom");
    rigid_geom* pGeom = static_cast<rigid_geom*>(g_RscMgr.LockRHandle(&H));
    ASSERT_NE(pGeom, nullptr);
    EXPECT_EQ(pGeom->m_Parts.size(), 6u);
    EXPECT_EQ(pGeom->m_CollMesh.GetTriCount(), 12);
    // The material handle is copied out now, since pGeom may not be touched once the resource has
    // been unloaded.
    const s32 Handle = pGeom->GetMaterialHandle(0);
    ASSERT_GE(Handle, 0);
    EXPECT_EQ(g_MaterialMgr.GetRefCount(Handle), 1);
    // Unlock and release give up this test's hold on the resource, and UnloadAll then removes the
    // geometry. The count going from 1 to 0 shows that the unload gave the material back.
    g_RscMgr.UnlockRHandle(&H);
    g_RscMgr.ReleaseRHandle(&H);
    g_RscMgr.UnloadAll(FALSE);
    EXPECT_EQ(g_MaterialMgr.GetRefCount(Handle), 0);
    g_RscMgr.SetRootPath("", 0);
}

TEST_F(geom_test, JsonFormRebuildsTheSameBytes)
{
    // Optional fields get values of their own and one name has 16 letters, so a field that the
    // JSON form dropped or shortened would change the bytes compared at the end.
    tool_geom T = geomtest_Named({"abcdefghijklmnop", "b_lod1"});
    T.Extra = {1, 2, 3};
    T.Aux.assign(48, 7);
    T.IndexPairs = {1, 2};
    T.HeaderValue = 99;
    const std::vector<uint8_t> Bytes = tool_GeomWrite(T);
    tool_geom Back, Rebuilt;
    std::string Error;
    ASSERT_TRUE(tool_GeomRead(Bytes.data(), Bytes.size(), true, Back, Error)) << Error;
    // The JSON is dumped to text and parsed again, so number formatting and string escaping are
    // part of the round trip.
    const nlohmann::ordered_json J = nlohmann::ordered_json::parse(tool_GeomToJson(Back, true).dump(1));
    ASSERT_TRUE(tool_GeomFromJson(J, Rebuilt, Error)) << Error;
    EXPECT_EQ(tool_GeomWrite(Rebuilt), Bytes);
    // Seeds of the geometry fuzz target, written on request.
    if (const char* pDir = std::getenv("DUMKIN_WRITE_GEOM_SEEDS"))
    {
        // Also skinned characters (weighted, one bone a vertex) and a tree.
        std::vector<tool_skin_vertex> Skin(4);
        // The influence counts run 1, 2, 3, 1, so the weighted character mixes vertices with
        // different numbers of bones.
        for (int i = 0; i < 4; ++i)
        {
            Skin[size_t(i)].P[0] = float(i);
            Skin[size_t(i)].Count = 1 + i % 3;
            Skin[size_t(i)].Bones[1] = 1;
            Skin[size_t(i)].Bones[2] = 2;
        }
        tool_tree Tree;
        Tree.Positions = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        Tree.Material.Textures = {"leaf.qbmp"};
        const std::vector<uint8_t> Seeds[] = {Bytes, tool_GeomWrite(geomtest_Box()),
                                              tool_GeomWrite(tool_GeomSkinned(Skin, {0, 1, 2, 1, 2, 3}, true, "")),
                                              tool_GeomWrite(tool_GeomSkinned(Skin, {0, 1, 2}, false, "s.qbmp")),
                                              tool_TreeWrite(Tree)};
        // The bound is the number of entries in Seeds and must grow with it. The directory has to
        // exist already, as fopen does not create one.
        for (size_t i = 0; i < 5; ++i)
        {
            FILE* f = std::fopen((std::string(pDir) + "/seed" + std::to_string(i)).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(Seeds[i].data(), 1, Seeds[i].size(), f);
            std::fclose(f);
        }
    }
}

TEST(geom_tools, TreeJsonFormRebuildsTheSameBytesAndRawMeshesBecomeRigidGeometry)
{
    tool_tree T;
    T.Positions = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i)
        T.Unused[i] = uint32_t(0x100 + i); // the skipped words survive the round trip
    T.BBox[4] = 7.5f;
    T.Material.Name = "leaf";
    const std::vector<uint8_t> Bytes = tool_TreeWrite(T);
    tool_tree Back, Rebuilt;
    std::string Error;
    ASSERT_TRUE(tool_TreeRead(Bytes.data(), Bytes.size(), Back, Error)) << Error;
    const nlohmann::ordered_json J = nlohmann::ordered_json::parse(tool_TreeToJson(Back).dump(1));
    ASSERT_TRUE(tool_TreeFromJson(J, Rebuilt, Error)) << Error;
    EXPECT_EQ(tool_TreeWrite(Rebuilt), Bytes);
    // Three cuts: near the start, further in, and one byte short of the end, where just the last
    // value is incomplete.
    for (size_t Cut : {size_t(10), size_t(160), Bytes.size() - 1})
        EXPECT_FALSE(tool_TreeRead(Bytes.data(), Cut, Back, Error)) << Cut;

    // A raw mesh: a quad and a triangle in two sub-meshes, one textured material.
    static const char s_Raw[] = R"([ Hierarchy : 2 ]
{ Index:d Name:s nChildren:d iParent:d Scale:fff Rotate:ffff Pos:fff }
0 "Root" 1 -1 1 1 1 0 0 0 1 0 0 0
1 "Arm" 0 0 1 1 1 0 0 0 1 0 5 0
[ Vertices : 4 ]
{ Index:d Pos:fff nNormals:d nUVSets:d nColors:d nWeights:d }
0 0 0 0 1 1 1 2
1 1 0 0 1 1 0 1
2 1 1 0 1 1 0 1
3 0 1 0 1 1 0 1
[ Colors : 1 ]
{ iVertex:d Index:d Color:ffff }
0 0 1.2 -0.5 0.5 1
[ Normals : 4 ]
{ iVertex:d Index:d Normal:fff }
0 0 0 0 1
1 0 0 0 1
2 0 0 0 1
3 0 0 1 0
[ UVSet : 4 ]
{ iVertex:d Index:d UV:ff }
0 0 0 0
1 0 1 0
2 0 1 1
3 0 0 1
[ Skin : 5 ]
{ iVertex:d Index:d iBone:d Weight:f }
0 0 0 0.75
0 1 1 0.25
1 0 1 1
2 0 1 1
3 0 0 1
[ Polygons : 2 ]
{ Index:d iMesh:d nVerts:d Normal:fff iMaterial:d }
0 0 4 0 0 1 0
1 1 3 0 0 1 0
[ FacetIndex : 7 ]
{ iFacet:d Index:d iVertex:d }
0 0 0
0 1 1
0 2 2
0 3 3
1 0 0
1 1 2
1 2 3
[ Mesh : 2 ]
{ Index:d Name:s GroupName:s StartFrame:d }
0 "Body" "Group" 7
1 "Head" "Group" 8
[ Textures : 1 ]
{ Index:d FileName:s }
0 "skin.tga"
[ Materials : 1 ]
{ Index:d MaterialName:s MaterialType:s IlluminationType:s CompositionType:s nTexMaterials:d bDoubleSide:d nConstants:d }
0 "Flesh" "DEFAULT" "DYNAMIC_I" "MUL" 1 1 2
[ MatTexture : 1 ]
{ iMaterial:d Index:d ChanelType:s iChanel:d TextureType:s iTexture:d UVWAddressMode:sss UVWAnimMode:s nUVWAnimFrames:d iUVWAnimID:d Filtering:s TexBias:f AnimTexPlayType:s AnimTexPlaySpeed:f TintingType:s Color:fff }
0 0 "TEXTURE" 0 "BASE1" 0 "WRAP" "CLAMP" "MIRROR" "LOOP" 4 2 "TRILINEAR" 0.5 "PING_PONG" 2.5 "REPL" 1 0.5 0
[ MatConstants : 2 ]
{ iMaterial:d Index:d K:f }
0 0 3.5
0 1 4.5
[ UVAnimation : 1 ]
{ iAnimID:d Index:d Scale:fff Rotate:fff Position:fff }
5 6 1 2 3 4 5 6 7 8 9
)";
    raw_mesh Raw;
    // The size leaves out the zero that ends the string literal, so the loader sees the text
    // alone.
    ASSERT_TRUE(Raw.LoadMemory(s_Raw, s32(sizeof(s_Raw) - 1)));
    tool_geom G;
    ASSERT_TRUE(tool_GeomFromRawMesh(Raw, G, Error)) << Error;
    rigid_geom R;
    ASSERT_TRUE(geomtest_Read(R, G));
    ASSERT_EQ(R.m_SubMeshes.size(), 2u);
    EXPECT_STREQ(R.m_SubMeshes[0].Name, "Body");
    // The quad of sub-mesh "Body" becomes two triangles and the facet of "Head" stays one; the
    // collision mesh holds all three. The texture's file extension is changed on the way, from
    // "skin.tga" to "skin.qbmp".
    EXPECT_EQ(R.m_Meshes[0].TriCount, 2);
    EXPECT_EQ(R.m_Meshes[1].TriCount, 1);
    EXPECT_EQ(R.m_CollMesh.GetTriCount(), 3);
    ASSERT_EQ(G.Materials.size(), 1u);
    EXPECT_EQ(G.Materials[0].Textures[0], "skin.qbmp");
    // The joined strip holds each triangle in its own turn: triangle 2 of the
    // strip (past the joins) is the facet's second triangle 0 2 3.
    const std::vector<u16>& Strip = R.m_Parts[0].Indices;
    // Three indices for the first triangle, three that join, three for the second. A strip flips
    // the winding of triangles that start at an odd index, so the second has to start at an even
    // one, here 6, to keep facing the same way.
    ASSERT_EQ(Strip.size(), 9u);
    EXPECT_EQ(Strip[6], 0);
    EXPECT_EQ(Strip[7], 2);
    EXPECT_EQ(Strip[8], 3);
}

// Instances come from blocks of 32. The 33rd request opens a second block, giving 64 instances
// with 33 in use. BeginFrame sets the used count back but keeps the blocks, so 40 requests in the
// next frame fit without a third.
TEST(rigid_ri_pool, BlocksOpenOnlyWhenAFrameNeedsMore)
{
    rigid_ri_pool_mgr Pool;
    RigidRI* pFirst = nullptr;
    for (s32 i = 0; i < 32; ++i)
    {
        RigidRI* p = Pool.AcquireRI();
        if (!pFirst)
            pFirst = p;
    }
    EXPECT_EQ(Pool.GetBlockCount(), 1);
    Pool.AcquireRI(); // the 33rd
    EXPECT_EQ(Pool.GetBlockCount(), 2);
    EXPECT_EQ(Pool.GetCount(), 64);
    EXPECT_EQ(Pool.GetUsedCount(), 33);
    // Leaves a mark in the first instance, to show later that the same object is handed out again
    // and that it was reset on the way.
    pFirst->m_nMatrices = 7;
    Pool.BeginFrame();
    for (s32 i = 0; i < 40; ++i)
    {
        RigidRI* p = Pool.AcquireRI();
        if (i == 0)
        {
            EXPECT_EQ(p, pFirst);
            EXPECT_EQ(p->m_nMatrices, 0); // handed out reset
        }
    }
    EXPECT_EQ(Pool.GetBlockCount(), 2);
    EXPECT_EQ(Pool.GetUsedCount(), 40);
}

TEST_F(geom_test, RigidInstanceQueuesOnePartTaskPerVisiblePartAndPicksBoneTransforms)
{
    // Both sub-meshes lie over the same mesh, so a wrong level choice would show as 12 tasks
    // instead of 6.
    tool_geom T = geomtest_Named({"body", "hidden_lod1"});
    rigid_geom G;
    ASSERT_TRUE(geomtest_Read(G, T));
    RigidRI RI;
    RI.m_pGeom = &G;
    RI.Render(nullptr);
    EXPECT_EQ(RI.GetLastTaskCount(), 6); // level 0: sub-mesh 0 only, six parts
    const u64 None = 0;
    // A mask given by pointer replaces the one of the level; a mask without bits hides the whole
    // instance. The instance keeps the pointer, so the variable must live until Render has run.
    RI.m_pSubMeshMask = &None;
    RI.Render(nullptr);
    EXPECT_EQ(RI.GetLastTaskCount(), 0);

    // Own transform: identity with an empty palette or a bone past the matrices.
    RI.m_Flags |= RI_FLAG_OWN_TRANSFORM;
    matrix4 M[2];
    M[0].Identity();
    M[1].Identity();
    // The second matrix alone has a translation, so an x of 5 proves that bone 1 was used and an x
    // of 0 that it was not. Bone 9 lies past the two matrices and must not be read.
    M[1].SetTranslation(vector3(5, 6, 7));
    EXPECT_EQ(RI.GetPartTransform(0).GetTranslation().x, 0.0f);
    RI.m_pMatrices = M;
    RI.m_nMatrices = 2;
    G.m_Meshes[0].BoneIds = {1};
    EXPECT_EQ(RI.GetPartTransform(0).GetTranslation().x, 5.0f);
    G.m_Meshes[0].BoneIds = {9};
    EXPECT_EQ(RI.GetPartTransform(0).GetTranslation().x, 0.0f);
    G.m_Meshes[0].BoneIds.clear();
    EXPECT_EQ(RI.GetPartTransform(0).GetTranslation().x, 0.0f);
}

TEST_F(geom_test, TreeLeavesKeptByDecimationRate)
{
    struct row
    {
        s32 N;
        f32 Rate;
        s32 Kept;
    };
    // Rate 1 keeps each leaf and rate 0 about a third: 9 become 3. Two leaves at rate 0 still keep
    // 1, so a tree that has leaves does not lose them all, while an empty tree stays empty and
    // still loads.
    const row Rows[] = {{9, 0.0f, 3}, {9, 0.5f, 4}, {9, 1.0f, 9}, {2, 0.0f, 1}, {0, 1.0f, 0}};
    for (const row& R : Rows)
    {
        tool_tree T;
        // Leaf i stands at x = i, so the box tells which leaves were kept. At rate 0 the last of 3
        // is at x = 2, and the box must end at 4; taking leaves from further along the file would
        // push it out.
        for (s32 i = 0; i < R.N; ++i)
            T.Positions.insert(T.Positions.end(), {f32(i), 0, 0});
        const std::vector<uint8_t> Bytes = tool_TreeWrite(T);
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        ASSERT_TRUE(Tree.Read(In, "trees\\oak.tree", R.Rate)) << R.N << " " << R.Rate;
        EXPECT_EQ(Tree.LeafCount, R.Kept) << R.N << " " << R.Rate;
        EXPECT_EQ(Tree.Buffer.size(), size_t(R.Kept) * 64);
        // Leaves that are dropped must still be read past, or whatever follows the tree in the
        // stream would start at the wrong byte.
        EXPECT_EQ(In.Remaining(), 0u);
        if (R.Kept >= 2)
        {
            // The second leaf's indices: five vertices a leaf, so it starts at 5. Its corners are
            // 5 to 8 with vertex 9 in the middle, which makes four triangles.
            const u16 Expect[12] = {5, 6, 9, 6, 7, 9, 9, 7, 8, 9, 8, 5};
            for (s32 j = 0; j < 12; ++j)
                EXPECT_EQ(Tree.GetIndices()[12 + j], Expect[j]);
            EXPECT_EQ(Tree.BBox.Max.x, f32(R.Kept - 1) + 2.0f); // last kept leaf grown by the shape's width
        }
    }
}

// A tree whose leaves or box are no numbers is refused with one line; one
// whose stored count is 0 reads its material from the leaves' bytes, and the
// refusal prints that name escaped on the same line.
TEST_F(geom_test, TreeRefusesNonFiniteLeavesAndPrintsNamesEscaped)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct row
    {
        const char* pName;
        void (*Edit)(tool_tree&);
        const char* pLine;
    };
    const row Rows[] = {
        {"leaf position", [](tool_tree& T) { T.Positions[4] = std::numeric_limits<float>::quiet_NaN(); },
         "leaf position at byte"},
        {"box", [](tool_tree& T) { T.BBox[1] = -std::numeric_limits<float>::infinity(); }, "box at byte"},
        {"leaf count 0", [](tool_tree& T) { T.StoredCount = 0; }, "bad material record"},
    };
    (void)NaN;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        tool_tree T;
        // Leaf bytes that read as a material name with a line feed and raw bytes.
        T.Positions = {1, 2, 3, 4, 5, 6};
        const char Garbage[] = "ab\ncd\x01\xff";
        // Seven bytes cover the first float and three quarters of the second. Both remain finite
        // numbers, so the leaves alone do not cause a refusal and the row's edit decides the
        // result.
        std::memcpy(&T.Positions[0], Garbage, sizeof(Garbage) - 1);
        T.Positions[4] = 5;
        R.Edit(T);
        const std::vector<uint8_t> Bytes = tool_TreeWrite(T);
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        debug_capture Log;
        EXPECT_FALSE(Tree.Read(In, "trees\\oak.tree", 1.0f));
        const std::string Text = Log.Get();
        EXPECT_NE(Text.find(R.pLine), std::string::npos) << Text;
        // Every line is a whole message: no raw line feed or control byte inside one.
        for (size_t i = 0; i < Text.size(); ++i)
            EXPECT_TRUE(static_cast<unsigned char>(Text[i]) >= 0x20 || (Text[i] == '\n' &&
                                                                         (i + 1 == Text.size() || Text.compare(i + 1, 4, "tree") == 0 || Text.compare(i + 1, 8, "material") == 0)))
                << Text;
    }
}

TEST_F(geom_test, TreeRefusesTooManyLeavesAndReleasesItsMaterial)
{
    tool_tree T;
    // At five vertices a leaf this needs 65540 vertices, more than 16-bit indices can address;
    // 13107 leaves with 65535 vertices would still fit.
    T.StoredCount = 13108;
    T.Positions.assign(13108 * 3, 0.0f);
    std::vector<uint8_t> Bytes = tool_TreeWrite(T);
    {
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        EXPECT_FALSE(Tree.Read(In, "big.tree", 1.0f));
    }
    T.StoredCount = 50; // more than the file holds
    T.Positions.assign(3, 0.0f);
    Bytes = tool_TreeWrite(T);
    {
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        EXPECT_FALSE(Tree.Read(In, "short.tree", 1.0f));
    }
    T.StoredCount = -1;
    Bytes = tool_TreeWrite(T);
    // Declared outside the block because the count is checked twice: 1 while the tree lives, 0
    // after its destructor has run.
    s32 Handle = -1;
    {
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        ASSERT_TRUE(Tree.Read(In, "ok.tree", 1.0f));
        Handle = Tree.Material;
        ASSERT_GE(Handle, 0);
        EXPECT_EQ(g_MaterialMgr.GetRefCount(Handle), 1);
    }
    EXPECT_EQ(g_MaterialMgr.GetRefCount(Handle), 0);
}
