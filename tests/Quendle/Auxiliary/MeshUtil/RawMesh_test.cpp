/*
 * Checks how raw_mesh reads and writes its text format. Most cases hand a string to LoadMeshText,
 * which puts it into a temporary file and calls Load on it; kMeshText is the full sample, and the
 * refusal table joins short sections into damaged files. The round trip loads the sample, saves
 * it, loads the result into a second mesh and compares the two, with allowances for what Save
 * leaves out and for colour rounding. Whether sub-mesh names are made unique is a static setting,
 * so the test that turns it on has to turn it off again.
 */
#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace
{
// Returns what Load returned. The write is checked with EXPECT because a failing ASSERT returns
// without a value, which does not compile in a function returning bool.
bool LoadMeshText(raw_mesh& M, const std::string& Text, bool bSkip = false)
{
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("mesh.txt");
    EXPECT_TRUE(dumkin_test::WriteFileBytes(Path, Text.data(), Text.size()));
    return M.Load(Path.c_str(), bSkip);
}

// A small mesh in the file layout: two bones, four vertices, a quad of
// sub-mesh 0 and a triangle of sub-mesh 1, one texture, one material.
const char* const kMeshText = R"([ Hierarchy : 2 ]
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
} // namespace

TEST(RawMesh, LoadReadsEverySection)
{
    raw_mesh M;
    ASSERT_TRUE(LoadMeshText(M, kMeshText));
    ASSERT_EQ(M.NBones, 2);
    EXPECT_STREQ(M.Bones[1].Name, "Arm");
    EXPECT_EQ(M.Bones[1].Pos, vector3(0, 5, 0));
    ASSERT_EQ(M.NVertices, 4);
    const raw_mesh::vertex& V = M.Vertices[0];
    // 1.2, -0.5, 0.5, 1: clamped, scaled by 255 and truncated.
    EXPECT_EQ(V.Color[0].R, 255);
    EXPECT_EQ(V.Color[0].G, 0);
    // 0.5 * 255 = 127.5, cut to 127 rather than rounded to 128.
    EXPECT_EQ(V.Color[0].B, 127);
    EXPECT_EQ(V.Color[0].A, 255);
    EXPECT_EQ(V.nWeights, 2);
    EXPECT_EQ(V.Weight[1].iBone, 1);
    EXPECT_EQ(V.Weight[1].Weight, 0.25f);
    EXPECT_EQ(M.Vertices[3].Normal[0], vector3(0, 1, 0));
    EXPECT_EQ(M.Vertices[2].UV[0].y, 1.0f);
    ASSERT_EQ(M.NFacets, 2);
    EXPECT_EQ(M.Facets[0].nVerts, 4);
    EXPECT_EQ(M.Facets[0].iVertex[3], 3);
    EXPECT_EQ(M.Facets[1].iVertex[1], 2);
    ASSERT_EQ(M.NMeshes, 2);
    EXPECT_STREQ(M.Meshes[1].GroupName, "Group");
    EXPECT_EQ(M.Meshes[1].StartFrame, 8);
    // The Mesh section has no column for this, so it stays 0.
    EXPECT_EQ(M.Meshes[1].IsAnimated, 0);
    // Not in the file but derived from the facets: the one facet of sub-mesh 1 has material 0, so
    // entry 0 is set and entry 1 is not.
    EXPECT_EQ(M.Meshes[1].UsesMaterial[0], 1);
    EXPECT_EQ(M.Meshes[1].UsesMaterial[1], 0);
    ASSERT_EQ(M.NMaterials, 1);
    const raw_mesh::material& Mat = M.Materials[0];
    EXPECT_STREQ(Mat.Name, "Flesh");
    // Words in the file become numbers here: DYNAMIC_I is 2 and MUL is 4.
    EXPECT_EQ(Mat.IlluminationType, 2);
    EXPECT_EQ(Mat.CompositionType, 4);
    EXPECT_EQ(Mat.K[1], 4.5f);
    const raw_mesh::tex_stage& S = Mat.Stage[0];
    EXPECT_EQ(S.ChanelType, 2);
    EXPECT_EQ(S.TextureType, 1);
    // The three words of UVWAddressMode go to U, V and W in order: WRAP 1, CLAMP 2, MIRROR 3.
    EXPECT_EQ(S.AddressU, 1);
    EXPECT_EQ(S.AddressV, 2);
    EXPECT_EQ(S.AddressW, 3);
    EXPECT_EQ(S.UVWAnimMode, 1);
    EXPECT_EQ(S.Filtering, 2);
    EXPECT_EQ(S.AnimTexPlayType, 3);
    EXPECT_EQ(S.TintingType, 3);
    EXPECT_EQ(S.Color.R, 255);
    EXPECT_EQ(S.Color.G, 127);
    // The stage's Color has three columns, so alpha is filled in as fully opaque.
    EXPECT_EQ(S.Color.A, 255);
    ASSERT_EQ(M.NUVAnims, 1);
    // The file's Rotate holds R2, R0, R1.
    EXPECT_EQ(M.UVAnims[0].Rotate[0], 5.0f);
    EXPECT_EQ(M.UVAnims[0].Rotate[1], 6.0f);
    EXPECT_EQ(M.UVAnims[0].Rotate[2], 4.0f);
    EXPECT_EQ(M.UVAnims[0].Index, 6);
    EXPECT_EQ(M.NTextures, 1);
    EXPECT_EQ(M.Validate(), 0);
}

TEST(RawMesh, SkipFlagReadsOnlyFacetsMaterialsAndSubMeshes)
{
    raw_mesh M;
    ASSERT_TRUE(LoadMeshText(M, kMeshText, true));
    EXPECT_EQ(M.NBones, 0);
    EXPECT_EQ(M.NVertices, 0);
    EXPECT_EQ(M.NUVAnims, 0);
    EXPECT_EQ(M.NFacets, 2);
    EXPECT_EQ(M.Facets[0].iVertex[3], 0); // FacetIndex is geometry too
    EXPECT_EQ(M.NMaterials, 1);
    EXPECT_EQ(M.NMeshes, 2);
    // The texture list is read as well, so the stages of the materials still have entries to point
    // to.
    EXPECT_EQ(M.NTextures, 1);
}

TEST(RawMesh, WeightsCutAndDefaulted)
{
    // Vertex 0 declares 20 weights and keeps 16; the Skin section then runs
    // out for vertex 2, which gets bone 0 with weight 1.
    std::string Text = "[ Vertices : 3 ]\n{ Pos:fff nWeights:d }\n0 0 0 20\n1 0 0 1\n2 0 0 1\n";
    Text += "[ Skin : 2 ]\n{ iBone:d Weight:f }\n";
    // The section states 2 but holds 17 records without a vertex column, so they are dealt out in
    // order: 0 to 15 go to vertex 0, 16 to vertex 1, and nothing is left for vertex 2.
    for (int i = 0; i < 17; i++)
        Text += std::to_string(i) + " 0.05\n";
    raw_mesh M;
    ASSERT_TRUE(LoadMeshText(M, Text));
    EXPECT_EQ(M.Vertices[0].nWeights, 16);
    EXPECT_EQ(M.Vertices[0].Weight[15].iBone, 15);
    EXPECT_EQ(M.Vertices[1].Weight[0].iBone, 16); // the next record in order
    EXPECT_EQ(M.Vertices[2].Weight[0].iBone, 0);
    EXPECT_EQ(M.Vertices[2].Weight[0].Weight, 1.0f);
}

TEST(RawMesh, UniqueMeshNames)
{
    const std::string Text = "[ Mesh : 4 ]\n{ Index:d Name:s }\n0 \"A\"\n1 \"A\"\n2 \"B\"\n3 \"a\"\n[ Mesh2 : 1 ]\n"
                             "{ Name:s }\n\"x\"\n";
    const std::string More = "[ Mesh : 4 ]\n{ Name:s }\n\"A\"\n\"A\"\n\"B\"\n\"A\"\n";
    raw_mesh M;
    raw_mesh::SetUniqueMeshNames(true);
    ASSERT_TRUE(LoadMeshText(M, More));
    EXPECT_STREQ(M.Meshes[0].Name, "A");
    // A repeated name gets a number that counts up: the second A becomes A1 and the third A2,
    // while B between them stays as it is.
    EXPECT_STREQ(M.Meshes[1].Name, "A1");
    EXPECT_STREQ(M.Meshes[2].Name, "B");
    EXPECT_STREQ(M.Meshes[3].Name, "A2");
    EXPECT_STREQ(M.Meshes[3].GroupName, "NONE");
    ASSERT_TRUE(LoadMeshText(M, Text));
    EXPECT_STREQ(M.Meshes[3].Name, "a"); // case counts
    // The setting outlives this mesh; left on, it would rename sub-meshes in later tests of the
    // same program.
    raw_mesh::SetUniqueMeshNames(false);
    ASSERT_TRUE(LoadMeshText(M, More));
    EXPECT_STREQ(M.Meshes[3].Name, "A");
}

TEST(RawMesh, RefusesIndicesAndCountsOutsideTheFormat)
{
    const std::string Verts = "[ Vertices : 2 ]\n{ Pos:fff }\n0 0 0\n1 1 1\n";
    // Counts go in the order normals, UV sets, colours, weights. No row has too many weights,
    // since those are cut to 16 instead of refused.
    auto Vert = [](const char* pCounts) {
        return std::string("[ Vertices : 1 ]\n{ Pos:fff nNormals:d nUVSets:d nColors:d nWeights:d }\n0 0 0 ") +
               pCounts + "\n";
    };
    auto Poly = [](const char* pRecord) {
        return std::string("[ Polygons : 1 ]\n{ iMesh:d nVerts:d iMaterial:d }\n") + pRecord + "\n";
    };
    std::string ManyMeshes = "[ Mesh : 4097 ]\n{ Name:s }\n";
    // The comment line lifts the file above 9000 bytes, so 4097 is not a count larger than the
    // file and the row does not depend on that check.
    ManyMeshes += "// " + std::string(9000, '.') + "\n";
    // Limits are probed with the first value refused: colour slots 0 to 7 exist, so 8 fails; 16
    // corners fit, so 17 fails. The corner row has two vertices and uses index 2. Colours also
    // fail when they come before the vertices they belong to, so section order matters.
    struct row
    {
        const char* pName;
        std::string Text;
    } Rows[] = {
        {"nine normals", Vert("9 0 0 0")},
        {"nine UV sets", Vert("0 9 0 0")},
        {"nine colours", Vert("0 0 9 0")},
        {"negative colours", Vert("0 0 -1 0")},
        {"colour of a missing vertex", Verts + "[ Colors : 1 ]\n{ iVertex:d Index:d Color:ffff }\n2 0 1 1 1 1\n"},
        {"colour before the vertices", "[ Colors : 1 ]\n{ iVertex:d Index:d Color:ffff }\n0 0 1 1 1 1\n" + Verts},
        {"colour slot 8", Verts + "[ Colors : 1 ]\n{ iVertex:d Index:d Color:ffff }\n0 8 1 1 1 1\n"},
        {"negative colour slot", Verts + "[ Colors : 1 ]\n{ iVertex:d Index:d Color:ffff }\n0 -1 1 1 1 1\n"},
        {"seventeen corners", Poly("0 17 0")},
        {"sub-mesh 4096", Poly("4096 3 0")},
        {"negative sub-mesh", Poly("-1 3 0")},
        {"material 512", Poly("0 3 512")},
        {"corner past the vertices",
         Verts + Poly("0 3 0") + "[ FacetIndex : 3 ]\n{ iVertex:d }\n0\n1\n2\n"},
        {"negative corner", Verts + Poly("0 3 0") + "[ FacetIndex : 3 ]\n{ iVertex:d }\n0\n-1\n1\n"},
        {"nine stages", "[ Materials : 1 ]\n{ nTexMaterials:d nConstants:d }\n9 0\n"},
        {"nine constants", "[ Materials : 1 ]\n{ nTexMaterials:d nConstants:d }\n0 9\n"},
        {"4097 sub-meshes", ManyMeshes},
        {"count larger than the file", "[ Vertices : 100000 ]\n{ }\n"},
        {"record cut short", Verts.substr(0, Verts.size() - 3)},
        {"damaged header", Verts + "[ Skin 3 ]\n{ }\n"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        raw_mesh M;
        EXPECT_FALSE(LoadMeshText(M, r.Text));
    }
    raw_mesh M;
    EXPECT_FALSE(M.Load("/nonexistent/dir/mesh.txt"));
    // Unknown sections may claim any count: their records are skipped.
    EXPECT_TRUE(LoadMeshText(M, "[ Extra : 100000 ]\n{ }\n" + Verts));
    EXPECT_EQ(M.NVertices, 2);
}

TEST(RawMesh, SaveAndLoadGiveTheSameMesh)
{
    raw_mesh A, B;
    ASSERT_TRUE(LoadMeshText(A, kMeshText));
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("saved.txt");
    ASSERT_TRUE(A.Save(Path.c_str()));
    ASSERT_TRUE(B.Load(Path.c_str()));

    ASSERT_EQ(B.NBones, A.NBones);
    for (int i = 0; i < A.NBones; i++)
    {
        EXPECT_STREQ(B.Bones[i].Name, A.Bones[i].Name);
        EXPECT_EQ(B.Bones[i].iParent, A.Bones[i].iParent);
        EXPECT_EQ(B.Bones[i].Pos, A.Bones[i].Pos);
    }
    ASSERT_EQ(B.NVertices, A.NVertices);
    for (int i = 0; i < A.NVertices; i++)
    {
        SCOPED_TRACE(i);
        const raw_mesh::vertex& a = A.Vertices[i];
        const raw_mesh::vertex& b = B.Vertices[i];
        EXPECT_EQ(b.Pos, a.Pos);
        EXPECT_EQ(b.nWeights, a.nWeights);
        EXPECT_EQ(b.nColors, a.nColors);
        for (int j = 0; j < a.nWeights; j++)
        {
            EXPECT_EQ(b.Weight[j].iBone, a.Weight[j].iBone);
            // Compared with a tolerance of a few units in the last place, since the weight went
            // through decimal text.
            EXPECT_FLOAT_EQ(b.Weight[j].Weight, a.Weight[j].Weight);
        }
        for (int j = 0; j < a.nColors; j++)
        {
            // A byte may come back one lower: the reader truncates.
            EXPECT_LE(a.Color[j].B - b.Color[j].B, 1);
            EXPECT_GE(a.Color[j].B - b.Color[j].B, 0);
            // R is 255, written as 1, and comes back whole. B is 127: 127 / 255 is 0.498039 if cut
            // to six decimals, and times 255 that is 126.99995, which truncates to 126.
            EXPECT_EQ(b.Color[j].R, a.Color[j].R);
        }
        EXPECT_EQ(b.Normal[0], a.Normal[0]);
        EXPECT_EQ(b.UV[0].x, a.UV[0].x);
    }
    ASSERT_EQ(B.NFacets, A.NFacets);
    for (int i = 0; i < A.NFacets; i++)
    {
        EXPECT_EQ(B.Facets[i].nVerts, A.Facets[i].nVerts);
        // Takes in the unused corners too, so the reader must leave those the same on each load.
        EXPECT_EQ(std::memcmp(B.Facets[i].iVertex, A.Facets[i].iVertex, sizeof(A.Facets[i].iVertex)), 0);
        EXPECT_EQ(B.Facets[i].iMesh, A.Facets[i].iMesh);
    }
    ASSERT_EQ(B.NMeshes, 2);
    EXPECT_STREQ(B.Meshes[1].Name, "Head");
    EXPECT_STREQ(B.Meshes[1].GroupName, "NONE"); // not written
    EXPECT_EQ(B.Meshes[1].StartFrame, 0);
    ASSERT_EQ(B.NMaterials, 1);
    EXPECT_EQ(B.Materials[0].K[0], 0.0f); // constants are not written
    EXPECT_EQ(B.Materials[0].IlluminationType, A.Materials[0].IlluminationType);
    const raw_mesh::tex_stage& Sa = A.Materials[0].Stage[0];
    const raw_mesh::tex_stage& Sb = B.Materials[0].Stage[0];
    EXPECT_EQ(Sb.AddressW, Sa.AddressW);
    EXPECT_EQ(Sb.Filtering, Sa.Filtering);
    EXPECT_EQ(Sb.TintingType, Sa.TintingType);
    EXPECT_EQ(Sb.AnimTexPlaySpeed, Sa.AnimTexPlaySpeed);
    EXPECT_LE(Sa.Color.G - Sb.Color.G, 1);
    ASSERT_EQ(B.NUVAnims, 1);
    // Save has to put the angles back in the file's order, or the reader would shift them a second
    // time. 4, 5 and 6 are exact in text, so a byte comparison holds.
    EXPECT_EQ(std::memcmp(B.UVAnims[0].Rotate, A.UVAnims[0].Rotate, sizeof(A.UVAnims[0].Rotate)), 0);
    EXPECT_STREQ(B.Textures[0].FileName, "skin.tga");

    // The written UVAnimation record holds the file's original order.
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    std::string Saved(Bytes.begin(), Bytes.end());
    // In memory the angles are 5, 6, 4; the file again gets R2, R0, R1.
    EXPECT_NE(Saved.find("4.000000  5.000000  6.000000"), std::string::npos);
    EXPECT_NE(Saved.find("\"DEFAULT\""), std::string::npos);

    EXPECT_FALSE(A.Save("/nonexistent/dir/mesh.txt"));
}
