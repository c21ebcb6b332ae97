/*
 * Checks the geometry processing of raw_mesh: welding and cleaning, weight limits, normal
 * smoothing, sorting, boxes, extraction, bone edits, rebinding to another skeleton and validation.
 * A test gathers vertices and facets in a mesh_builder, lets Build copy them into a raw_mesh, sets
 * whatever the builder does not cover directly on that mesh, then runs the operation and compares
 * counts, indices and positions. Tests with many variants keep them in a local table of rows and
 * name the current row through SCOPED_TRACE. Many expected indices depend on the order in which
 * vertices and facets were added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"
#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "test_support.h"

namespace
{
// Builds meshes in memory: vertices with one weight on bone 0 and nothing
// else, facets of sub-mesh 0 and material 0, one material and one sub-mesh.
struct mesh_builder
{
    std::vector<raw_mesh::vertex> Verts;
    std::vector<raw_mesh::facet> Facets;
    int nMaterials = 1;
    int nMeshes = 1;
    int nTextures = 0;

    // Returns the index of the new vertex, which is what Facet takes as a corner. A reference into
    // Verts is only good until the next call, since push_back may move the array; the tests add
    // their vertices first and take references afterwards.
    int Vert(float x, float y, float z)
    {
        raw_mesh::vertex V;
        std::memset(&V, 0, sizeof(V));
        V.Pos.Set(x, y, z);
        V.nWeights = 1;
        V.Weight[0].iBone = 0;
        V.Weight[0].Weight = 1.0f;
        Verts.push_back(V);
        return (int)Verts.size() - 1;
    }
    // Corners are copied without a limit, so a list must fit iVertex, whose maximum the
    // validator's messages give as 16. iMesh and iMaterial are stored unchecked, which lets a test
    // name a sub-mesh or material that does not exist.
    int Facet(std::vector<int> Corners, int iMesh = 0, int iMaterial = 0)
    {
        raw_mesh::facet F;
        std::memset(&F, 0, sizeof(F));
        F.iMesh = iMesh;
        F.iMaterial = iMaterial;
        F.nVerts = (int)Corners.size();
        for (size_t i = 0; i < Corners.size(); i++)
            F.iVertex[i] = Corners[i];
        Facets.push_back(F);
        return (int)Facets.size() - 1;
    }
    // The arrays come from new[], and a test may replace one with delete[] and new[], as the
    // texture row of ValidateReportsEachFinding does. The elements are copied, so later edits to
    // the builder do not reach M.
    void Build(raw_mesh& M) const
    {
        M.Clear();
        M.NVertices = (s32)Verts.size();
        M.Vertices = new raw_mesh::vertex[Verts.size() + 1]();
        for (size_t i = 0; i < Verts.size(); i++)
            M.Vertices[i] = Verts[i];
        M.NFacets = (s32)Facets.size();
        M.Facets = new raw_mesh::facet[Facets.size() + 1]();
        for (size_t i = 0; i < Facets.size(); i++)
            M.Facets[i] = Facets[i];
        M.NMaterials = nMaterials;
        M.Materials = new raw_mesh::material[nMaterials + 1]();
        for (int i = 0; i < nMaterials; i++)
            std::snprintf(M.Materials[i].Name, sizeof(M.Materials[i].Name), "mat%d", i);
        M.NMeshes = nMeshes;
        M.Meshes = new raw_mesh::mesh[nMeshes + 1]();
        for (int i = 0; i < nMeshes; i++)
            std::snprintf(M.Meshes[i].Name, sizeof(M.Meshes[i].Name), "mesh%d", i);
        M.NTextures = nTextures;
        M.Textures = new raw_mesh::texture[nTextures + 1]();
        for (int i = 0; i < nTextures; i++)
            std::snprintf(M.Textures[i].FileName, sizeof(M.Textures[i].FileName), "tex%d.tga", i);
    }
};

// The lambda captures nothing and reaches the list through pUser, the second argument of Validate.
// Each message is copied into a std::string, so it does not matter how long the text behind pMsg
// lives; the order of the calls is kept.
std::vector<std::string> ValidateMessages(const raw_mesh& M)
{
    std::vector<std::string> Out;
    M.Validate([](const char* pMsg, void* pUser) { static_cast<std::vector<std::string>*>(pUser)->push_back(pMsg); },
               &Out);
    return Out;
}
} // namespace

TEST(RawMeshProcess, CleanMeshWeldsOnlyCloseEqualVertices)
{
    // The second triangle's first corner sits apart from the first's, with
    // attributes differing by the given amounts.
    struct row
    {
        const char* pName;
        float dx;
        // Added to the 100 of each byte of the second corner: {1, 1, 1, 0} gives 101, 101, 101,
        // 100 against 100 four times.
        int ColorDiff[4];
        int nVertices;
    } Rows[] = {
        {"0.02 apart welds", 0.02f, {0, 0, 0, 0}, 4},
        {"0.05 apart stays", 0.05f, {0, 0, 0, 0}, 5},
        {"colours 1 off in three bytes weld", 0.0f, {1, 1, 1, 0}, 4},
        {"colours 1 off in four bytes stay", 0.0f, {1, 1, 1, 1}, 5},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        mesh_builder b;
        int a = b.Vert(0, 0, 0), c = b.Vert(1, 0, 0), d = b.Vert(0, 1, 0);
        // f lies off the plane of the first triangle, so even after a weld the second one is
        // neither degenerate nor a copy, and both facets must remain.
        int e = b.Vert(r.dx, 0, 0), f = b.Vert(1, 0, 1);
        for (int i : {a, e})
        {
            b.Verts[i].nColors = 1;
            b.Verts[i].Color[0].Set(100, 100, 100, 100);
        }
        qcolor& C = b.Verts[e].Color[0];
        C.Set(100 + r.ColorDiff[0], 100 + r.ColorDiff[1], 100 + r.ColorDiff[2], 100 + r.ColorDiff[3]);
        b.Facet({a, c, d});
        b.Facet({e, f, c});
        raw_mesh M;
        b.Build(M);
        M.CleanMesh();
        EXPECT_EQ(M.NVertices, r.nVertices);
        EXPECT_EQ(M.NFacets, 2);
    }
}

TEST(RawMeshProcess, WeldedVertexTakesTheLastMembersAttributes)
{
    mesh_builder b;
    int a = b.Vert(0, 0, 0), c = b.Vert(1, 0, 0), d = b.Vert(0, 1, 0), e = b.Vert(0.01f, 0, 0);
    b.Verts[a].Pos.Set(0, 0, 0);
    b.Facet({a, c, d});
    b.Facet({e, d, c}); // opposite winding shares the corners
    raw_mesh M;
    b.Build(M);
    M.CleanMesh();
    // The group takes the place of its leader, the newest vertex of the
    // bucket (e), and holds the attributes of its highest old index (e).
    ASSERT_EQ(M.NVertices, 3);
    // Old a is gone, so c, d and e become 0, 1 and 2, and the first corner of both facets, once a
    // and once e, must now be 2.
    EXPECT_EQ(M.Facets[0].iVertex[0], 2);
    EXPECT_EQ(M.Facets[1].iVertex[0], 2);
    EXPECT_EQ(M.Vertices[2].Pos.x, 0.01f);
    EXPECT_EQ(M.Vertices[0].Pos.x, 1.0f);
}

TEST(RawMeshProcess, CleanMeshDropsDegenerateAndDuplicateFacets)
{
    struct row
    {
        const char* pName;
        std::vector<std::vector<int>> Facets;
        std::vector<int> Kept; // index into Facets of each facet left
    } Rows[] = {
        {"same winding: the later copy stays", {{0, 1, 2}, {1, 2, 0}}, {1}},
        {"opposite winding: both stay", {{0, 1, 2}, {0, 2, 1}}, {0, 1}},
        {"corners on one line go", {{0, 1, 2}, {0, 1, 3}}, {0}},
        {"a corner used twice goes", {{0, 1, 2}, {0, 1, 2, 1}}, {0}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        mesh_builder b;
        b.Vert(0, 0, 0);
        b.Vert(1, 0, 0);
        b.Vert(0, 1, 0);
        // On the line through vertices 0 and 1, so facet {0, 1, 3} has no area. In the other rows
        // no facet uses it.
        b.Vert(2, 0, 0);
        for (const std::vector<int>& f : r.Facets)
            b.Facet(f);
        raw_mesh M;
        b.Build(M);
        M.CleanMesh();
        ASSERT_EQ(M.NFacets, (s32)r.Kept.size());
        for (size_t i = 0; i < r.Kept.size(); i++)
            EXPECT_EQ(M.Facets[i].nVerts, (s32)r.Facets[r.Kept[i]].size());
        EXPECT_EQ(M.NVertices, 3); // vertex 3 is used by no facet that stays
    }
}

TEST(RawMeshProcess, CleanMeshDropsUnusedMaterialsTexturesAndSubMeshes)
{
    mesh_builder b;
    b.nMaterials = 3;
    b.nMeshes = 3;
    b.nTextures = 3;
    int a = b.Vert(0, 0, 0), c = b.Vert(1, 0, 0), d = b.Vert(0, 1, 0), e = b.Vert(5, 5, 5);
    b.Facet({a, c, d}, 2, 2);
    b.Facet({a, d, e}, 1, 0);
    b.Facet({c, d, e}, 0, 1);
    raw_mesh M;
    b.Build(M);
    M.Materials[2].nTexMaterials = 2;
    M.Materials[2].Stage[0].TextureType = 1;
    M.Materials[2].Stage[0].iTexture = 2;
    M.Materials[2].Stage[1].TextureType = 0; // unused stage: its texture does not count
    M.Materials[2].Stage[1].iTexture = 0;
    M.CleanMesh(0); // sub-mesh 0 goes, and with it material 1
    ASSERT_EQ(M.NFacets, 2);
    ASSERT_EQ(M.NMaterials, 2);
    EXPECT_STREQ(M.Materials[0].Name, "mat0");
    EXPECT_STREQ(M.Materials[1].Name, "mat2");
    // Materials 0 and 2 close up to 0 and 1, so the first facet's material 2 becomes 1.
    EXPECT_EQ(M.Facets[0].iMaterial, 1);
    // Only texture 2 is reached, through the first stage of mat2; it moves to index 0 and the
    // stage has to follow it.
    ASSERT_EQ(M.NTextures, 1);
    EXPECT_STREQ(M.Textures[0].FileName, "tex2.tga");
    EXPECT_EQ(M.Materials[1].Stage[0].iTexture, 0);
    ASSERT_EQ(M.NMeshes, 2);
    EXPECT_STREQ(M.Meshes[0].Name, "mesh1");
    EXPECT_EQ(M.Facets[0].iMesh, 1);
    EXPECT_EQ(M.Facets[1].iMesh, 0);
}

TEST(RawMeshProcess, CleanMeshSurvivesIndicesOutOfRange)
{
    mesh_builder b;
    int a = b.Vert(0, 0, 0), c = b.Vert(1, 0, 0), d = b.Vert(0, 1, 0);
    b.Facet({a, c, d});
    b.Facet({a, c, 7});
    b.Facet({a, -1, d});
    b.Facet({a, c, d, 9});
    // Reversed winding keeps this one from being dropped as a copy of the first facet.
    b.Facet({d, c, a}, 5, 4); // sub-mesh and material that do not exist
    raw_mesh M;
    b.Build(M);
    M.CleanMesh();
    ASSERT_EQ(M.NFacets, 2);
    EXPECT_EQ(M.Facets[1].iMaterial, 4); // reported, left as it was
    EXPECT_EQ(M.Facets[1].iMesh, 5);
}

TEST(RawMeshProcess, LimitWeights)
{
    // First row: 0.05 is below the minimum and 0.15 is beyond the two largest, which leaves 0.5
    // and 0.3 with a sum of 0.8; dividing gives 0.625 and 0.375. In the last row the sum is 0 and
    // cannot be divided by, so the two weights get 1/2 each.
    struct row
    {
        const char* pName;
        int MaxCount;
        float MinWeight;
        std::vector<float> In;
        std::vector<float> Out;
    } Rows[] = {
        {"cut to two and rescaled", 2, 0.1f, {0.5f, 0.3f, 0.15f, 0.05f}, {0.625f, 0.375f}},
        {"only the largest passes the minimum", 4, 0.4f, {0.3f, 0.3f, 0.4f}, {1.0f}},
        {"none passes: the largest stays", 4, 0.9f, {0.2f, 0.5f}, {1.0f}},
        {"all zero: shared equally", 2, 0.0f, {0.0f, 0.0f}, {0.5f, 0.5f}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        mesh_builder b;
        b.Vert(0, 0, 0);
        raw_mesh::vertex& V = b.Verts[0];
        V.nWeights = (int)r.In.size();
        for (size_t i = 0; i < r.In.size(); i++)
        {
            V.Weight[i].iBone = (int)i;
            V.Weight[i].Weight = r.In[i];
        }
        raw_mesh M;
        b.Build(M);
        M.LimitWeights(r.MaxCount, r.MinWeight);
        ASSERT_EQ(M.Vertices[0].nWeights, (s32)r.Out.size());
        for (size_t i = 0; i < r.Out.size(); i++)
            EXPECT_NEAR(M.Vertices[0].Weight[i].Weight, r.Out[i], 1e-6f);
    }
}

TEST(RawMeshProcess, SmoothNormalsAveragesCoincidentVerticesWithinTheAngle)
{
    mesh_builder b;
    b.Vert(0, 0, 0);
    b.Vert(0, 0, 0);
    b.Vert(0.0005f, 0, 0);
    b.Vert(0, 0, 0);
    b.Vert(3, 0, 0);
    // nNormals is still 0 for these vertices, and Normal[0] is smoothed all the same.
    b.Verts[0].Normal[0].Set(1, 0, 0);
    b.Verts[1].Normal[0].Set(0, 1, 0);
    b.Verts[2].Normal[0].Set(1, 1, 0);
    b.Verts[3].Normal[0].Set(-1, 0, 0); // beyond the angle of everyone
    b.Verts[4].Normal[0].Set(0, 0, 0);
    raw_mesh M;
    b.Build(M);
    M.SmoothNormals(1.0f); // about 57 degrees
    const float h = 0.70710677f;
    // Vertex 1 is 90 degrees, 1.57 radians, away and stays out; vertex 2 is 45 degrees, 0.785, and
    // counts. Normals are summed as stored, not scaled to length 1 first: (2, 1, 0) has length
    // 2.236, and 2 / 2.236 = 0.894. Scaling first would give 0.924.
    EXPECT_NEAR(M.Vertices[0].Normal[0].x, 0.8944272f, 1e-5f); // (1,0,0) + (1,1,0)
    EXPECT_NEAR(M.Vertices[1].Normal[0].y, 0.8944272f, 1e-5f);
    EXPECT_NEAR(M.Vertices[2].Normal[0].x, h, 1e-5f);           // (1,1,0) + (1,0,0) + (0,1,0)
    EXPECT_EQ(M.Vertices[3].Normal[0], vector3(-1, 0, 0));
    EXPECT_EQ(M.Vertices[4].Normal[0], vector3(0, 0, 0));        // nothing to scale
}

TEST(RawMeshProcess, SortsAndBoxes)
{
    mesh_builder b;
    b.nMeshes = 2;
    b.nMaterials = 2;
    int a = b.Vert(0, 0, 0), c = b.Vert(1, 0, 0), d = b.Vert(0, 1, 0), e = b.Vert(-4, 2, 9);
    b.Verts[d].Weight[0].iBone = 3;
    b.Facet({d, c, a}, 1, 0);
    b.Facet({a, c, d}, 0, 1);
    b.Facet({c, d, e}, 0, 0);
    b.Facet({a, c, d}, 1, 0);
    raw_mesh M;
    b.Build(M);
    M.SortFacetsByMaterialAndBone();
    // Expected order of the old facets is 2, 1, 3, 0: sub-mesh first, then material, then bone.
    // Material 1 of sub-mesh 0 therefore comes before material 0 of sub-mesh 1.
    EXPECT_EQ(M.Facets[0].iVertex[0], c);
    EXPECT_EQ(M.Facets[1].iMaterial, 1);
    EXPECT_EQ(M.Facets[2].iVertex[0], a); // bone 0 before bone 3
    EXPECT_EQ(M.Facets[3].iVertex[0], d);
    M.SortFacetsByMaterial();
    EXPECT_EQ(M.Facets[0].iMesh, 0);
    EXPECT_EQ(M.Facets[3].iMesh, 1);

    bbox All = M.GetBBox();
    EXPECT_EQ(All.Min, vector3(-4, 0, 0));
    EXPECT_EQ(All.Max, vector3(1, 2, 9));
    bbox Sub = M.GetMeshBBox(1);
    // Sub-mesh 1 uses only a, c and d. The far vertex e belongs to sub-mesh 0 and must not stretch
    // this box.
    EXPECT_EQ(Sub.Max, vector3(1, 1, 0));
    raw_mesh Empty;
    // With no vertices the box is inside out, Min above Max, so a caller can recognise it as empty
    // and should not take its size as real.
    EXPECT_GT(Empty.GetBBox().Min.x, Empty.GetBBox().Max.x);
}

TEST(RawMeshProcess, ExtractMeshCopiesEveryCorner)
{
    mesh_builder b;
    b.nMeshes = 2;
    int q0 = b.Vert(0, 0, 0), q1 = b.Vert(1, 0, 0), q2 = b.Vert(1, 1, 0), q3 = b.Vert(0, 1, 0);
    int t = b.Vert(5, 5, 5);
    b.Facet({q0, q1, q2, q3}, 1);
    b.Facet({q0, q1, t}, 0);
    raw_mesh M;
    b.Build(M);
    std::strcpy(M.Meshes[1].Name, "Quad");

    raw_mesh Out;
    EXPECT_FALSE(M.ExtractMesh("quad", Out)); // case counts
    EXPECT_FALSE(M.ExtractMesh(nullptr, Out));
    EXPECT_FALSE(M.ExtractMesh(2, Out, false));
    ASSERT_TRUE(M.ExtractMesh("Quad", Out));
    ASSERT_EQ(Out.NFacets, 1);
    ASSERT_EQ(Out.Facets[0].nVerts, 4);
    ASSERT_EQ(Out.NVertices, 4);
    EXPECT_EQ(Out.Vertices[Out.Facets[0].iVertex[3]].Pos, vector3(0, 1, 0));
    EXPECT_EQ(Out.NMeshes, 1);
    EXPECT_STREQ(Out.Meshes[0].Name, "Quad");
    EXPECT_EQ(Out.Facets[0].iMesh, 0);
    EXPECT_EQ(M.NFacets, 2); // not removed

    ASSERT_TRUE(M.ExtractMesh(1, Out, true));
    EXPECT_EQ(M.NFacets, 1);
    EXPECT_EQ(M.NMeshes, 1);
    // The facet left over uses q0, q1 and t; q2 and q3 belonged to the quad alone and go with it.
    EXPECT_EQ(M.NVertices, 3);

    M.MergeMeshes("All");
    EXPECT_EQ(M.NMeshes, 1);
    EXPECT_STREQ(M.Meshes[0].Name, "All");
}

TEST(RawMeshProcess, StagesChannelsAndBones)
{
    mesh_builder b;
    b.Vert(0, 0, 0);
    raw_mesh M;
    b.Build(M);
    raw_mesh::material& Mat = M.Materials[0];
    Mat.nTexMaterials = 3;
    Mat.Stage[0] = {RAWMESH_CHANEL_TEXTURE, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, qcolor(0)};
    Mat.Stage[1] = {RAWMESH_CHANEL_VERTEX, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, qcolor(0)};
    Mat.Stage[2] = {RAWMESH_CHANEL_TEXTURE, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, qcolor(0)};
    // The TEXTURE stages use channels 1 and 0, which makes two; the VERTEX stage's channel 4 adds
    // nothing.
    EXPECT_EQ(M.GetUVChannelCount(Mat), 2);
    // Stages 1 and 2 both have texture type 1, and the lower one wins. A type that no stage has
    // gives null.
    EXPECT_EQ(M.FindStage(Mat, 1), &Mat.Stage[1]);
    EXPECT_EQ(M.FindStage(Mat, 9), nullptr);

    M.NBones = 4;
    M.Bones = new raw_mesh::bone[4]();
    const char* Names[] = {"Root", "Spine", "Head", "Tail"};
    const int Parents[] = {-1, 0, 1, 1};
    for (int i = 0; i < 4; i++)
    {
        std::strcpy(M.Bones[i].Name, Names[i]);
        M.Bones[i].iParent = Parents[i];
    }
    EXPECT_TRUE(M.IsBoneUsed(0));
    EXPECT_FALSE(M.IsBoneUsed(2));
    EXPECT_EQ(M.GetBoneIndex("HEAD"), 2);
    M.DeleteBone("spine");
    ASSERT_EQ(M.NBones, 3);
    // Head and Tail hung on Spine and now hang on its parent Root. Tail also moves from index 3 to
    // 2 as the gap closes.
    EXPECT_EQ(M.Bones[1].iParent, 0);
    EXPECT_EQ(M.Bones[2].iParent, 0);
    EXPECT_STREQ(M.Bones[2].Name, "Tail");
}

TEST(RawMeshProcess, RebindMovesWeightsToTheNearestAncestorInTheSource)
{
    // Mesh skeleton Root > Spine > Hand; vertices weighted to Hand and Spine.
    // The source has Spine (moved) but no Hand, and no bone of the last
    // vertex's chain, which goes to bone 0.
    mesh_builder b;
    b.Vert(1, 10, 0);
    b.Vert(0, 20, 0);
    b.Vert(7, 7, 7);
    raw_mesh M;
    b.Build(M);
    M.NBones = 4;
    M.Bones = new raw_mesh::bone[4]();
    const char* Names[] = {"Root", "Spine", "Hand", "Loose"};
    const int Parents[] = {-1, 0, 1, -1};
    const float Y[] = {0, 10, 20, 0};
    for (int i = 0; i < 4; i++)
    {
        std::strcpy(M.Bones[i].Name, Names[i]);
        M.Bones[i].iParent = Parents[i];
        // Scale and rotation that change nothing leave the position as the only offset to trace.
        // The zeros from the () above would not do: a transform with zero scale has no inverse.
        M.Bones[i].Scale.Set(1, 1, 1);
        M.Bones[i].Rotate.Identity();
        M.Bones[i].Pos.Set(0, Y[i], 0);
    }
    M.Vertices[0].Weight[0].iBone = 1;
    M.Vertices[1].Weight[0].iBone = 2;
    M.Vertices[2].Weight[0].iBone = 3;

    std::string Text = "[ Hierarchy : 2 ]\n{ Index:d Name:s nChildren:d iParent:d Scale:fff Rotate:ffff Pos:fff "
                       "bScaleKeys:d bRotKeys:d bPosKeys:d }\n"
                       "0 \"Base\" 1 -1 1 1 1 0 0 0 1 0 0 0 0 0 0\n"
                       "1 \"SPINE\" 0 0 1 1 1 0 0 0 1 0 50 0 0 0 0\n";
    dumkin_test::temp_dir Dir;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("s.txt"), Text.data(), Text.size()));
    raw_anim Skeleton;
    ASSERT_TRUE(Skeleton.Load(Dir.File("s.txt").c_str()));

    EXPECT_EQ(M.RebindToSkeleton(Skeleton), 3);
    ASSERT_EQ(M.NBones, 2);
    EXPECT_STREQ(M.Bones[1].Name, "SPINE");
    EXPECT_EQ(M.Vertices[0].Weight[0].iBone, 1);
    EXPECT_EQ(M.Vertices[1].Weight[0].iBone, 1); // Hand -> its parent Spine
    EXPECT_EQ(M.Vertices[2].Weight[0].iBone, 0); // no ancestor: bone 0
    // Positions keep their place relative to their bone: the vertex at the
    // hand's origin now sits at the new spine's.
    EXPECT_EQ(M.Vertices[0].Pos, vector3(1, 50, 0));
    // The offset is taken from the bone the weight had, not from the one it goes to: the vertex is
    // 0 from Hand at 20 and lands at 50 + 0. Measured from Spine at 10 it would land at 60.
    EXPECT_EQ(M.Vertices[1].Pos, vector3(0, 50, 0));
    EXPECT_EQ(M.Vertices[2].Pos, vector3(7, 7, 7));

    // Onto another mesh's skeleton.
    raw_mesh Other;
    Other.NBones = 1;
    Other.Bones = new raw_mesh::bone[1]();
    std::strcpy(Other.Bones[0].Name, "Only");
    Other.Bones[0].iParent = -1;
    Other.Bones[0].Scale.Set(1, 1, 1);
    Other.Bones[0].Rotate.Identity();
    Other.Bones[0].Pos.Set(0, 0, 0);
    // Neither SPINE nor its parent Base exists in Other, so the weights fall back to bone 0.
    // Vertex 0 goes from (1, 50, 0), offset (1, 0, 0) from SPINE, to the same offset from Only at
    // the origin.
    EXPECT_EQ(M.RebindToSkeleton(Other), 3);
    EXPECT_EQ(M.Vertices[0].Weight[0].iBone, 0);
    EXPECT_EQ(M.Vertices[0].Pos, vector3(1, 0, 0));
}

TEST(RawMeshProcess, ValidateReportsEachFinding)
{
    struct row
    {
        const char* pName;
        void (*Break)(raw_mesh& M);
        // Compared whole and in order, so a missing, extra or reworded message fails the row. One
        // fault can give two messages, as the negative corner count does.
        std::vector<std::string> Messages;
    } Rows[] = {
        {"clean", [](raw_mesh&) {}, {}},
        {"nine textures",
         [](raw_mesh& M) {
             delete[] M.Textures;
             M.Textures = new raw_mesh::texture[9]();
             M.NTextures = 9;
         },
         {"Found more than 8 textures this is corrently not suported"}},
        {"two corners",
         [](raw_mesh& M) { M.Facets[0].nVerts = 2; },
         {"I found a facet with less than 3 vertices Face#:0"}},
        {"negative corner count",
         [](raw_mesh& M) { M.Facets[0].nVerts = -1; },
         {"I found a facet that had a negative number of indices to vertices Face#:0",
          "I found a facet with less than 3 vertices Face#:0"}},
        {"seventeen corners",
         [](raw_mesh& M) { M.Facets[0].nVerts = 17; },
         {"I found a facet with more thatn 16 indices to vertices. The max is 16 this means memory overwun Face#:0"}},
        {"bad material and sub-mesh",
         [](raw_mesh& M) {
             // iMesh 1 is one past the only sub-mesh. The next row swaps the faults, material past
             // the end and sub-mesh negative, because a field can hold only one bad value at a
             // time.
             M.Facets[0].iMaterial = -1;
             M.Facets[0].iMesh = 1;
         },
         {"I found a facet with a negative material. That is not allow. Facet#:0",
          "I found a facet indexing to a not exiting mesh Facet#:0"}},
        {"material past the end and negative sub-mesh",
         [](raw_mesh& M) {
             M.Facets[0].iMaterial = 1;
             M.Facets[0].iMesh = -1;
         },
         {"I found a facet that had an index to a material which is bad. Facet#:0",
          "I found a facet indexing to a negative offset for the meshID Facet#:0"}},
        {"corners out of range",
         [](raw_mesh& M) {
             M.Facets[0].iVertex[0] = -1;
             M.Facets[0].iVertex[1] = 3;
         },
         {"I found a facet with a negative index to vertices. Facet#:0",
          "I found a facet with a index to a non-exiting vertex. Facet#:0"}},
        {"vertex counts",
         [](raw_mesh& M) {
             // 16 weights, 8 normals and 8 colours are already reported as too many. The UV count
             // draws a second message from the facet check: the material has no TEXTURE stage and
             // needs 0 sets, not 9.
             raw_mesh::vertex& V = M.Vertices[1];
             V.Pos.x = INFINITY;
             V.nWeights = 16;
             V.nNormals = 8;
             V.nColors = 8;
             V.nUVSets = 9;
         },
         {"Just got a infinete vertex position: Vertex#:1", "Found a vertex with way too many weights. V#:1",
          "Found a vertex pointing to a non-exiting bone: V#:d", "Found a vertex with way too many normals. V3:1",
          "I found a vertex with way too many colors. V#:1", "I found a vertex with way too many UVs. V#:1",
          "I found a vertex that didn't have the right number of UVs for the material been used. V#:1, F#:0"}},
        {"negative vertex counts",
         [](raw_mesh& M) {
             raw_mesh::vertex& V = M.Vertices[2];
             V.nWeights = -1;
             V.nNormals = -1;
             V.nColors = -1;
             V.nUVSets = -1;
         },
         {"We have a negative count of weights for one of the vertices. V#:2",
          "Found a vertex with a negative number of Normals. V#:2",
          "I found a vertex with a negative number of colors. V#:2",
          "I found a vertex with a negative count for UVs. V#:2",
          "I found a vertex that didn't have the right number of UVs for the material been used. V#:2, F#:0"}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        mesh_builder b;
        // Braced lists are evaluated from left to right, so the corners are sure to be vertices 0,
        // 1 and 2.
        b.Facet({b.Vert(0, 0, 0), b.Vert(1, 0, 0), b.Vert(0, 1, 0)});
        raw_mesh M;
        b.Build(M);
        // Vert puts its weight on bone 0, which has to exist for the clean row to stay free of
        // messages.
        M.NBones = 1;
        M.Bones = new raw_mesh::bone[1]();
        M.Materials[0].nTexMaterials = 0; // no "TEXTURE" stage: vertices need no UVs
        r.Break(M);
        EXPECT_EQ(ValidateMessages(M), r.Messages);
    }
}
