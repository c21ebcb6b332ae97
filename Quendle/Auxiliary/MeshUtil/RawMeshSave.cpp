// Raw mesh writer: every section but MatConstants, in the order the reader
// documents in RawMesh.cpp, with exact record counts.
#include "RawMesh.h"

#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "RawMesh_local.h"
#include "q_debug.h"

//==============================================================================
// Writing
//==============================================================================

bool raw_mesh::Save(const char* pFileName) const
{
    // The mesh goes out in one pass as flat tables: a header with its record count, then one line
    // of fields per record. Arrays held inside a vertex, facet or material become tables of their
    // own, whose records name their owner and their slot in it.
    text_out Out;
    if (!Out.OpenFile(pFileName))
    {
        q_DebugMsg("Unable to open the file %s, for saving\n", pFileName);
        return false;
    }

    // The count is written ahead of the records, so the loop has to end exactly this many lines.
    // With NBones at 0 the section is a header without records.
    Out.AddHeader("Hierarchy", NBones);
    for (s32 i = 0; i < NBones; i++)
    {
        const bone& B = Bones[i];
        // The letters after the colon give the type and number of the values that follow:
        // Scale:fff takes three floats, Rotate:ffff four. Field name, letters and arguments have
        // to be changed together.
        Out.AddField("Index:d", i);
        Out.AddField("Name:s", B.Name);
        Out.AddField("nChildren:d", B.nChildren);
        Out.AddField("iParent:d", B.iParent);
        Out.AddField("Scale:fff", (double)B.Scale.x, (double)B.Scale.y, (double)B.Scale.z);
        Out.AddField("Rotate:ffff", (double)B.Rotate.x, (double)B.Rotate.y, (double)B.Rotate.z, (double)B.Rotate.w);
        Out.AddField("Pos:fff", (double)B.Pos.x, (double)B.Pos.y, (double)B.Pos.z);
        Out.AddEndLine();
    }

    // Totals for the four per-vertex tables below. Their headers need the number of records up
    // front, so the sums are gathered during the vertex pass, which must stay ahead of those
    // headers.
    s32 nColors = 0, nNormals = 0, nUVs = 0, nWeights = 0;
    Out.AddHeader("Vertices", NVertices);
    for (s32 i = 0; i < NVertices; i++)
    {
        const vertex& V = Vertices[i];
        Out.AddField("Index:d", i);
        Out.AddField("Pos:fff", (double)V.Pos.x, (double)V.Pos.y, (double)V.Pos.z);
        Out.AddField("nNormals:d", V.nNormals);
        Out.AddField("nUVSets:d", V.nUVSets);
        Out.AddField("nColors:d", V.nColors);
        Out.AddField("nWeights:d", V.nWeights);
        Out.AddEndLine();
        // Each sum uses the same clamp and maximum as the loop that later writes the records, so
        // that header and records agree. Color counts of 2, -1 and 1 on three vertices give 2 + 0
        // + 1 = 3 records, provided the maximum is at least 2. A limit changed in one place only
        // would break the match.
        nColors += rawmesh_ClampCount(V.nColors, RAWMESH_MAX_COLORS);
        nNormals += rawmesh_ClampCount(V.nNormals, RAWMESH_MAX_NORMALS);
        nUVs += rawmesh_ClampCount(V.nUVSets, RAWMESH_MAX_UVSETS);
        nWeights += rawmesh_ClampCount(V.nWeights, RAWMESH_MAX_WEIGHTS);
    }

    Out.AddHeader("Colors", nColors);
    // Records run by vertex, then by slot. The clamp keeps j below the maximum whatever count is
    // stored, and a vertex without colors adds no line.
    for (s32 i = 0; i < NVertices; i++)
        for (s32 j = 0; j < rawmesh_ClampCount(Vertices[i].nColors, RAWMESH_MAX_COLORS); j++)
        {
            const qcolor& C = Vertices[i].Color[j];
            Out.AddField("iVertex:d", i);
            Out.AddField("Index:d", j);
            // Components are scaled from 0..255 to 0..1: 51 is written as 0.2 and 255 as 1.0.
            Out.AddField("Color:ffff", C.R / 255.0, C.G / 255.0, C.B / 255.0, C.A / 255.0);
            Out.AddEndLine();
        }

    Out.AddHeader("Normals", nNormals);
    for (s32 i = 0; i < NVertices; i++)
        for (s32 j = 0; j < rawmesh_ClampCount(Vertices[i].nNormals, RAWMESH_MAX_NORMALS); j++)
        {
            const vector3& N = Vertices[i].Normal[j];
            // The pair of iVertex and Index is the line's only link back to the vertex and its
            // slot.
            Out.AddField("iVertex:d", i);
            Out.AddField("Index:d", j);
            Out.AddField("Normal:fff", (double)N.x, (double)N.y, (double)N.z);
            Out.AddEndLine();
        }

    Out.AddHeader("UVSet", nUVs);
    for (s32 i = 0; i < NVertices; i++)
        for (s32 j = 0; j < rawmesh_ClampCount(Vertices[i].nUVSets, RAWMESH_MAX_UVSETS); j++)
        {
            Out.AddField("iVertex:d", i);
            Out.AddField("Index:d", j);
            Out.AddField("UV:ff", (double)Vertices[i].UV[j].x, (double)Vertices[i].UV[j].y);
            Out.AddEndLine();
        }

    // The count is of weights, not of vertices: two vertices with 2 and 3 weights give five lines,
    // if the maximum allows three.
    Out.AddHeader("Skin", nWeights);
    for (s32 i = 0; i < NVertices; i++)
        for (s32 j = 0; j < rawmesh_ClampCount(Vertices[i].nWeights, RAWMESH_MAX_WEIGHTS); j++)
        {
            Out.AddField("iVertex:d", i);
            Out.AddField("Index:d", j);
            Out.AddField("iBone:d", Vertices[i].Weight[j].iBone);
            Out.AddField("Weight:f", (double)Vertices[i].Weight[j].Weight);
            Out.AddEndLine();
        }

    // Summed in the polygon loop because the FacetIndex header needs the total before its first
    // record.
    s32 nCorners = 0;
    Out.AddHeader("Polygons", NFacets);
    for (s32 i = 0; i < NFacets; i++)
    {
        const facet& F = Facets[i];
        Out.AddField("Index:d", i);
        Out.AddField("iMesh:d", F.iMesh);
        Out.AddField("nVerts:d", F.nVerts);
        Out.AddField("Normal:fff", (double)F.Normal.x, (double)F.Normal.y, (double)F.Normal.z);
        Out.AddField("iMaterial:d", F.iMaterial);
        Out.AddEndLine();
        // A triangle followed by a quad adds 3 + 4 = 7 corner records, if the maximum allows four
        // corners.
        nCorners += rawmesh_ClampCount(F.nVerts, RAWMESH_MAX_FACET_VERTS);
    }

    Out.AddHeader("FacetIndex", nCorners);
    for (s32 i = 0; i < NFacets; i++)
        for (s32 j = 0; j < rawmesh_ClampCount(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS); j++)
        {
            Out.AddField("iFacet:d", i);
            Out.AddField("Index:d", j);
            // Corners are written with j rising from 0, so the stored vertex order of the facet is
            // kept.
            Out.AddField("iVertex:d", Facets[i].iVertex[j]);
            Out.AddEndLine();
        }

    Out.AddHeader("Mesh", NMeshes);
    for (s32 i = 0; i < NMeshes; i++)
    {
        Out.AddField("Index:d", i);
        Out.AddField("Name:s", Meshes[i].Name);
        Out.AddEndLine();
    }

    Out.AddHeader("Textures", NTextures);
    for (s32 i = 0; i < NTextures; i++)
    {
        Out.AddField("Index:d", i);
        Out.AddField("FileName:s", Textures[i].FileName);
        Out.AddEndLine();
    }

    s32 nStages = 0;
    Out.AddHeader("Materials", NMaterials);
    for (s32 i = 0; i < NMaterials; i++)
    {
        const material& Mat = Materials[i];
        Out.AddField("Index:d", i);
        Out.AddField("MaterialName:s", Mat.Name);
        // A fixed text, the same for every material; nothing in the material selects it.
        Out.AddField("MaterialType:s", "DEFAULT");
        // Enumerated fields are stored as numbers but written as texts: an IlluminationType of 2
        // becomes DYNAMIC_I, and an unlisted 9 becomes NONE.
        Out.AddField("IlluminationType:s", rawmesh_EnumText(s_RawMeshIllumination, Mat.IlluminationType));
        Out.AddField("CompositionType:s", rawmesh_EnumText(s_RawMeshComposition, Mat.CompositionType));
        Out.AddField("nTexMaterials:d", Mat.nTexMaterials);
        Out.AddField("bDoubleSide:d", Mat.bDoubleSide);
        Out.AddField("nConstants:d", Mat.nConstants);
        Out.AddEndLine();
        nStages += rawmesh_ClampCount(Mat.nTexMaterials, RAWMESH_MAX_STAGES);
    }

    // The stages of all materials follow each other in material order, with nStages summed by the
    // same clamp as the inner loop uses.
    Out.AddHeader("MatTexture", nStages);
    for (s32 i = 0; i < NMaterials; i++)
        for (s32 j = 0; j < rawmesh_ClampCount(Materials[i].nTexMaterials, RAWMESH_MAX_STAGES); j++)
        {
            const tex_stage& S = Materials[i].Stage[j];
            Out.AddField("iMaterial:d", i);
            Out.AddField("Index:d", j);
            Out.AddField("ChanelType:s", rawmesh_EnumText(s_RawMeshChanel, S.ChanelType));
            Out.AddField("iChanel:d", S.iChanel);
            Out.AddField("TextureType:s", rawmesh_EnumText(s_RawMeshTextureType, S.TextureType));
            Out.AddField("iTexture:d", S.iTexture);
            // One field with three texts, in the order U, V, W; all three are looked up in the
            // same address table.
            Out.AddField("UVWAddressMode:sss", rawmesh_EnumText(s_RawMeshAddress, S.AddressU),
                         rawmesh_EnumText(s_RawMeshAddress, S.AddressV), rawmesh_EnumText(s_RawMeshAddress, S.AddressW));
            Out.AddField("UVWAnimMode:s", rawmesh_EnumText(s_RawMeshUVWAnimMode, S.UVWAnimMode));
            Out.AddField("nUVWAnimFrames:d", S.nUVWAnimFrames);
            Out.AddField("iUVWAnimID:d", S.iUVWAnimID);
            Out.AddField("Filtering:s", rawmesh_EnumText(s_RawMeshFiltering, S.Filtering));
            Out.AddField("TexBias:f", (double)S.TexBias);
            Out.AddField("AnimTexPlayType:s", rawmesh_EnumText(s_RawMeshPlayType, S.AnimTexPlayType));
            Out.AddField("AnimTexPlaySpeed:f", (double)S.AnimTexPlaySpeed);
            Out.AddField("TintingType:s", rawmesh_EnumText(s_RawMeshTinting, S.TintingType));
            // Three components only: unlike the vertex colors, a stage color is written without
            // alpha.
            Out.AddField("Color:fff", S.Color.R / 255.0, S.Color.G / 255.0, S.Color.B / 255.0);
            Out.AddEndLine();
        }

    Out.AddHeader("UVAnimation", NUVAnims);
    for (s32 i = 0; i < NUVAnims; i++)
    {
        const uv_anim& A = UVAnims[i];
        // Both numbers come from the stored entry, not from the loop counter as in the other
        // sections, so the position in UVAnims doesn't decide them.
        Out.AddField("iAnimID:d", A.iAnimID);
        Out.AddField("Index:d", A.Index);
        Out.AddField("Scale:fff", (double)A.Scale[0], (double)A.Scale[1], (double)A.Scale[2]);
        // Rotate is written as elements 2, 0, 1, whereas Scale and Position go out in storage
        // order. Stored values 10, 20, 30 appear in the file as 30, 10, 20.
        Out.AddField("Rotate:fff", (double)A.Rotate[2], (double)A.Rotate[0], (double)A.Rotate[1]);
        Out.AddField("Position:fff", (double)A.Position[0], (double)A.Position[1], (double)A.Position[2]);
        Out.AddEndLine();
    }

    Out.CloseFile();
    return true;
}
