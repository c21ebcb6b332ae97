// Raw mesh files (typed text property files): reader and writer.
//
// Sections, in the writer's order (names compared without regard to case;
// other sections skipped; fields found by name):
//   Hierarchy    Index:d Name:s nChildren:d iParent:d Scale:fff Rotate:ffff Pos:fff
//   Vertices     Index:d Pos:fff nNormals:d nUVSets:d nColors:d nWeights:d
//   Colors       iVertex:d Index:d Color:ffff     (R, G, B, A from 0 to 1)
//   Normals      iVertex:d Index:d Normal:fff     (nNormals per vertex, in order)
//   UVSet        iVertex:d Index:d UV:ff          (nUVSets per vertex)
//   Skin         iVertex:d Index:d iBone:d Weight:f (nWeights per vertex)
//   Polygons     Index:d iMesh:d nVerts:d Normal:fff iMaterial:d
//   FacetIndex   iFacet:d Index:d iVertex:d       (nVerts per facet)
//   Mesh         Index:d Name:s [GroupName:s StartFrame:d EndFrame:d IsAnimated:d]
//   Textures     Index:d FileName:s
//   Materials    Index:d MaterialName:s MaterialType:s IlluminationType:s
//                CompositionType:s nTexMaterials:d bDoubleSide:d nConstants:d
//   MatTexture   nTexMaterials per material: iMaterial:d Index:d ChanelType:s
//                iChanel:d TextureType:s iTexture:d UVWAddressMode:sss
//                UVWAnimMode:s nUVWAnimFrames:d iUVWAnimID:d Filtering:s
//                TexBias:f AnimTexPlayType:s AnimTexPlaySpeed:f TintingType:s
//                Color:fff
//   MatConstants nConstants per material: iMaterial:d Index:d K:f (read only)
//   UVAnimation  iAnimID:d Index:d Scale:fff Rotate:fff (R2, R0, R1) Position:fff
// Limits the reader enforces, refusing the file otherwise: 0 to 8 normals,
// UV sets and colours per vertex (more than 16 weights are cut to 16), at most
// 16 vertices per facet, colour records naming an existing vertex and slot,
// facet corners naming existing vertices, 0 to 8 stages and constants per
// material, sub-mesh numbers 0 to 4,095, material numbers below 512 and at most
// 4,096 sub-meshes (the per-sub-mesh material usage table is that size).
#include "RawMesh.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "RawMesh_local.h"
#include "RawText_local.h"
#include "q_debug.h"
#include "q_plus.h"

namespace
{
// Shared by every raw_mesh in the program, and read only while a Mesh section loads. Changing it
// affects later loads and leaves names already stored as they are.
bool s_bRawMeshUniqueNames = false;

u8 rawmesh_ColorByte(f32 Value)
{
    f32 v = Value * 255.0f;
    if (!(v > 0.0f)) // also NaN
        return 0;
    if (v > 255.0f)
        return 255;
    return static_cast<u8>(v);
}

// The 2 and 3 are the positions of pFormat and of the first variadic argument, so they must change
// if a parameter is added before them.
bool rawmesh_Refuse(const rawtext_reader& In, const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
// Logs why a file is turned down, together with its name, and returns false in every case, so a
// section method can report and give up in one return statement. A message longer than 255
// characters is cut by vsnprintf, not written past Text.
bool rawmesh_Refuse(const rawtext_reader& In, const char* pFormat, ...)
{
    char Text[256];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    q_DebugMsg("raw_mesh::Load: %s: %s\n", In.FileName(), Text);
    return false;
}

// State of one load: the reader, the mesh being filled and the material usage table. Each method
// reads the records of one section once LoadFrom has found its header, and returns false to end
// the whole load. Results go straight into M, which owns the arrays, so whatever was read before a
// failure stays there.
struct rawmesh_loader
{
    rawtext_reader In;
    raw_mesh& M;
    // One row of materials per sub-mesh. It stays empty until a Polygons section comes, which
    // LoadFrom relies on to tell whether there is anything to copy.
    std::vector<u8> Usage; // RAWMESH_USAGE_MESHES x RAWMESH_USAGE_MATERIALS

    explicit rawmesh_loader(raw_mesh& Mesh) : M(Mesh) {}

    // A bone's number is its place in the section; the record's Index field is not read. Parent
    // numbers are stored as they come, without a range check.
    bool Hierarchy(s32 Count)
    {
        // Releasing the old array first lets a second Hierarchy section replace the first without
        // leaking. The other array sections start the same way.
        delete[] M.Bones;
        M.Bones = rawtext_NewArray<raw_mesh::bone>(Count);
        // The count follows the pointer: if no array came back it is 0, so neither this loop nor
        // later users index a null pointer.
        M.NBones = M.Bones ? Count : 0;
        for (s32 i = 0; i < M.NBones; i++)
        {
            if (!In.ReadRecord())
                return false;
            raw_mesh::bone& B = M.Bones[i];
            In.GetString("Name:s", B.Name, sizeof(B.Name));
            In.GetS32("nChildren:d", B.nChildren);
            In.GetS32("iParent:d", B.iParent);
            In.GetV3("Scale:fff", B.Scale);
            In.GetQuat("Rotate:ffff", B.Rotate);
            In.GetV3("Pos:fff", B.Pos);
        }
        return true;
    }

    // Besides positions, this stores the four per-vertex counts that tell Normals, UVSet and Skin
    // how many records belong to each vertex. Those sections therefore have to come after this
    // one.
    bool Vertices(s32 Count)
    {
        delete[] M.Vertices;
        M.Vertices = rawtext_NewArray<raw_mesh::vertex>(Count);
        M.NVertices = M.Vertices ? Count : 0;
        for (s32 i = 0; i < M.NVertices; i++)
        {
            if (!In.ReadRecord())
                return false;
            raw_mesh::vertex& V = M.Vertices[i];
            In.GetV3("Pos:fff", V.Pos);
            In.GetS32("nNormals:d", V.nNormals);
            In.GetS32("nUVSets:d", V.nUVSets);
            In.GetS32("nColors:d", V.nColors);
            In.GetS32("nWeights:d", V.nWeights);
            // Too many weights are cut down instead of refused, unlike the other three counts, so
            // that Skin's index j stays inside the Weight array.
            if (V.nWeights > RAWMESH_MAX_WEIGHTS)
                V.nWeights = RAWMESH_MAX_WEIGHTS;
            // The slot arrays hold 8 of each: a larger count would run past them.
            if (V.nNormals < 0 || V.nNormals > RAWMESH_MAX_NORMALS || V.nUVSets < 0 ||
                V.nUVSets > RAWMESH_MAX_UVSETS || V.nColors < 0 || V.nColors > RAWMESH_MAX_COLORS ||
                V.nWeights < 0)
                return rawmesh_Refuse(In, "vertex %d has a count of normals, UV sets, colours or weights outside "
                                          "the format's limits", i);
        }
        return true;
    }

    // Unlike normals and UV sets, each colour record says which vertex and slot it belongs to, so
    // the records may come in any order and a later one for the same slot overwrites the earlier.
    // The vertices must already be loaded: with NVertices still 0, the first colour record is
    // refused.
    bool Colors(s32 Count)
    {
        for (s32 i = 0; i < Count; i++)
        {
            if (!In.ReadRecord())
                return false;
            // Both start outside the valid range, so a number the record does not set is caught by
            // the check below instead of landing on vertex 0.
            s32 iVertex = -1, Slot = -1;
            f32 C[4] = {0, 0, 0, 0};
            In.GetS32("iVertex:d", iVertex);
            In.GetS32("Index:d", Slot);
            In.GetF32x4("Color:ffff", C);
            if (iVertex < 0 || iVertex >= M.NVertices || Slot < 0 || Slot >= RAWMESH_MAX_COLORS)
                return rawmesh_Refuse(In, "colour record for vertex %d slot %d names no such vertex or slot",
                                      iVertex, Slot);
            M.Vertices[iVertex].Color[Slot].Set(rawmesh_ColorByte(C[0]), rawmesh_ColorByte(C[1]),
                                                rawmesh_ColorByte(C[2]), rawmesh_ColorByte(C[3]));
        }
        return true;
    }

    // Records are matched to vertices purely by order, and their iVertex and Index fields are not
    // looked at. With nNormals of 2, 0 and 1, the first two records go to vertex 0 and the third
    // to vertex 2. Vertices has already limited nNormals, which keeps j inside the Normal array.
    bool Normals()
    {
        for (s32 i = 0; i < M.NVertices; i++)
            for (s32 j = 0; j < M.Vertices[i].nNormals; j++)
            {
                if (!In.ReadRecord())
                    return false;
                In.GetV3("Normal:fff", M.Vertices[i].Normal[j]);
            }
        return true;
    }

    // Works by order like Normals, with nUVSets deciding how many records each vertex takes.
    bool UVSet()
    {
        for (s32 i = 0; i < M.NVertices; i++)
            for (s32 j = 0; j < M.Vertices[i].nUVSets; j++)
            {
                if (!In.ReadRecord())
                    return false;
                // Left unset on purpose: the values are used only when the field was read, and
                // otherwise the slot keeps what it had.
                f32 UV[2];
                if (In.GetF32x2("UV:ff", UV))
                    M.Vertices[i].UV[j].Set(UV[0], UV[1]);
            }
        return true;
    }

    // Count is taken as a number of vertices, not of records; each covered vertex then uses
    // nWeights records. Bone numbers are not compared with NBones here.
    bool Skin(s32 Count)
    {
        // The smaller of the two counts keeps the loop inside the vertex array when the section
        // claims more vertices than were loaded.
        s32 Filled = Count < M.NVertices ? Count : M.NVertices;
        for (s32 i = 0; i < Filled; i++)
            for (s32 j = 0; j < M.Vertices[i].nWeights; j++)
            {
                if (!In.ReadRecord())
                    return false;
                In.GetS32("iBone:d", M.Vertices[i].Weight[j].iBone);
                In.GetF32("Weight:f", M.Vertices[i].Weight[j].Weight);
            }
        // Vertices the section does not cover are tied fully to bone 0. With a Count of 3 and 5
        // vertices, vertices 3 and 4 get bone 0 at weight 1.
        for (s32 i = Filled; i < M.NVertices; i++)
        {
            M.Vertices[i].Weight[0].iBone = 0;
            M.Vertices[i].Weight[0].Weight = 1.0f;
        }
        return true;
    }

    // Reads the facet headers; the corners arrive later in FacetIndex, which uses the nVerts
    // stored here. Along the way it notes which materials each sub-mesh uses, because the Mesh
    // section may not have been read yet.
    bool Polygons(s32 Count)
    {
        // The usage table is needed only once there are facets to record.
        if (Usage.empty())
            Usage.assign(static_cast<size_t>(RAWMESH_USAGE_MESHES) * RAWMESH_USAGE_MATERIALS, 0);
        delete[] M.Facets;
        M.Facets = rawtext_NewArray<raw_mesh::facet>(Count);
        M.NFacets = M.Facets ? Count : 0;
        for (s32 i = 0; i < M.NFacets; i++)
        {
            if (!In.ReadRecord())
                return false;
            raw_mesh::facet& F = M.Facets[i];
            In.GetS32("iMesh:d", F.iMesh);
            In.GetS32("nVerts:d", F.nVerts);
            In.GetV3("Normal:fff", F.Normal);
            In.GetS32("iMaterial:d", F.iMaterial);
            // This limit is what keeps j inside the iVertex array in FacetIndex and in
            // CheckLoaded.
            if (F.nVerts > RAWMESH_MAX_FACET_VERTS)
                return rawmesh_Refuse(In, "facet %d has %d vertices; at most 16 fit", i, F.nVerts);
            // The material usage table has 4,096 sub-meshes of 512 materials.
            if (F.iMesh < 0 || F.iMesh >= RAWMESH_USAGE_MESHES || F.iMaterial >= RAWMESH_USAGE_MATERIALS)
                return rawmesh_Refuse(In, "facet %d names sub-mesh %d and material %d; the limits are 4096 and 512",
                                      i, F.iMesh, F.iMaterial);
            // The row is the sub-mesh and the column the material: sub-mesh 2 with material 5
            // marks entry 2 * 512 + 5 = 1029. A negative material is accepted but leaves no mark,
            // since it has no column.
            if (F.iMaterial >= 0)
                Usage[static_cast<size_t>(F.iMesh) * RAWMESH_USAGE_MATERIALS + F.iMaterial] = 1;
        }
        return true;
    }

    // Takes the corners in facet order, so Polygons must come first: facets of 3 and 4 vertices
    // use up 7 records, the last 4 of them for the second facet. The vertex numbers are stored
    // unchecked here and tested by CheckLoaded.
    bool FacetIndex()
    {
        for (s32 i = 0; i < M.NFacets; i++)
            for (s32 j = 0; j < M.Facets[i].nVerts; j++)
            {
                if (!In.ReadRecord())
                    return false;
                In.GetS32("iVertex:d", M.Facets[i].iVertex[j]);
            }
        return true;
    }

    // A texture's number is its position in this section.
    bool Textures(s32 Count)
    {
        delete[] M.Textures;
        M.Textures = rawtext_NewArray<raw_mesh::texture>(Count);
        M.NTextures = M.Textures ? Count : 0;
        for (s32 i = 0; i < M.NTextures; i++)
        {
            if (!In.ReadRecord())
                return false;
            In.GetString("FileName:s", M.Textures[i].FileName, sizeof(M.Textures[i].FileName));
        }
        return true;
    }

    // Reads the material headers, whose nTexMaterials and nConstants later tell MatTexture and
    // MatConstants how many records to take for each material.
    bool Materials(s32 Count)
    {
        delete[] M.Materials;
        M.Materials = rawtext_NewArray<raw_mesh::material>(Count);
        M.NMaterials = M.Materials ? Count : 0;
        char Text[256];
        for (s32 i = 0; i < M.NMaterials; i++)
        {
            if (!In.ReadRecord())
                return false;
            raw_mesh::material& Mat = M.Materials[i];
            In.GetString("MaterialName:s", Mat.Name, sizeof(Mat.Name));
            // Enumerated fields are stored as text in the file and looked up in a name table. When
            // the field is not read, the material keeps the value it already had.
            if (In.GetString("IlluminationType:s", Text, sizeof(Text)))
                Mat.IlluminationType = rawmesh_EnumValue(s_RawMeshIllumination, Text);
            if (In.GetString("CompositionType:s", Text, sizeof(Text)))
                Mat.CompositionType = rawmesh_EnumValue(s_RawMeshComposition, Text);
            In.GetS32("nTexMaterials:d", Mat.nTexMaterials);
            In.GetS32("bDoubleSide:d", Mat.bDoubleSide);
            In.GetS32("nConstants:d", Mat.nConstants);
            // The bounds protect the fixed Stage and K arrays, which the two later sections index
            // up to these counts without checking again.
            if (Mat.nTexMaterials < 0 || Mat.nTexMaterials > RAWMESH_MAX_STAGES || Mat.nConstants < 0 ||
                Mat.nConstants > RAWMESH_MAX_CONSTANTS)
                return rawmesh_Refuse(In, "material %d has %d stages and %d constants; at most 8 of each fit", i,
                                      Mat.nTexMaterials, Mat.nConstants);
        }
        return true;
    }

    // Fills the stages material by material, going by record order and not by the iMaterial and
    // Index fields. It needs Materials to have been read; before that NMaterials is 0 and no
    // record is taken.
    bool MatTexture()
    {
        char Text[256], V[256], W[256];
        for (s32 m = 0; m < M.NMaterials; m++)
            for (s32 j = 0; j < M.Materials[m].nTexMaterials; j++)
            {
                if (!In.ReadRecord())
                    return false;
                raw_mesh::tex_stage& S = M.Materials[m].Stage[j];
                if (In.GetString("ChanelType:s", Text, sizeof(Text)))
                    S.ChanelType = rawmesh_EnumValue(s_RawMeshChanel, Text);
                In.GetS32("iChanel:d", S.iChanel);
                if (In.GetString("TextureType:s", Text, sizeof(Text)))
                    S.TextureType = rawmesh_EnumValue(s_RawMeshTextureType, Text);
                In.GetS32("iTexture:d", S.iTexture);
                // The three address modes are one field, so they are set together or not at all.
                if (In.GetSSS("UVWAddressMode:sss", Text, V, W))
                {
                    S.AddressU = rawmesh_EnumValue(s_RawMeshAddress, Text);
                    S.AddressV = rawmesh_EnumValue(s_RawMeshAddress, V);
                    S.AddressW = rawmesh_EnumValue(s_RawMeshAddress, W);
                }
                if (In.GetString("UVWAnimMode:s", Text, sizeof(Text)))
                    S.UVWAnimMode = rawmesh_EnumValue(s_RawMeshUVWAnimMode, Text);
                In.GetS32("nUVWAnimFrames:d", S.nUVWAnimFrames);
                In.GetS32("iUVWAnimID:d", S.iUVWAnimID);
                if (In.GetString("Filtering:s", Text, sizeof(Text)))
                    S.Filtering = rawmesh_EnumValue(s_RawMeshFiltering, Text);
                In.GetF32("TexBias:f", S.TexBias);
                if (In.GetString("AnimTexPlayType:s", Text, sizeof(Text)))
                    S.AnimTexPlayType = rawmesh_EnumValue(s_RawMeshPlayType, Text);
                In.GetF32("AnimTexPlaySpeed:f", S.AnimTexPlaySpeed);
                if (In.GetString("TintingType:s", Text, sizeof(Text)))
                    S.TintingType = rawmesh_EnumValue(s_RawMeshTinting, Text);
                f32 C[3];
                // The file gives a stage colour only three components, so alpha is set to fully
                // opaque. Without a Color field, red, green and blue stay as they were and alpha
                // still becomes 255.
                if (In.GetF32x3("Color:fff", C))
                    S.Color.Set(rawmesh_ColorByte(C[0]), rawmesh_ColorByte(C[1]), rawmesh_ColorByte(C[2]), 255);
                else
                    S.Color.A = 255;
            }
        return true;
    }

    // Uses the same ordering as MatTexture, with nConstants records for each material, so it too
    // depends on Materials coming first.
    bool MatConstants()
    {
        for (s32 m = 0; m < M.NMaterials; m++)
            for (s32 j = 0; j < M.Materials[m].nConstants; j++)
            {
                if (!In.ReadRecord())
                    return false;
                In.GetF32("K:f", M.Materials[m].K[j]);
            }
        return true;
    }

    // Stores all key records in one flat array in file order. Each keeps its iAnimID and Index, as
    // nothing is grouped or sorted here.
    bool UVAnimation(s32 Count)
    {
        delete[] M.UVAnims;
        M.UVAnims = rawtext_NewArray<raw_mesh::uv_anim>(Count);
        M.NUVAnims = M.UVAnims ? Count : 0;
        for (s32 i = 0; i < M.NUVAnims; i++)
        {
            if (!In.ReadRecord())
                return false;
            raw_mesh::uv_anim& A = M.UVAnims[i];
            In.GetS32("iAnimID:d", A.iAnimID);
            In.GetS32("Index:d", A.Index);
            In.GetF32x3("Scale:fff", A.Scale);
            f32 R[3];
            if (In.GetF32x3("Rotate:fff", R))
            {
                // The file lists the third angle first: a field of 10 20 30 ends up as Rotate[0] =
                // 20, Rotate[1] = 30 and Rotate[2] = 10.
                A.Rotate[2] = R[0];
                A.Rotate[0] = R[1];
                A.Rotate[1] = R[2];
            }
            In.GetF32x3("Position:fff", A.Position);
        }
        return true;
    }

    // Reads the sub-mesh names and their optional group and animation fields. With unique names
    // switched on, repeated names get a number added. The material usage flags are not set here
    // but at the end of LoadFrom.
    bool Mesh(s32 Count)
    {
        // LoadFrom copies one usage row per sub-mesh, so a larger count would read past the end of
        // the table.
        if (Count > RAWMESH_USAGE_MESHES)
            return rawmesh_Refuse(In, "%d sub-meshes; at most 4096 are recorded", Count);
        delete[] M.Meshes;
        M.Meshes = rawtext_NewArray<raw_mesh::mesh>(Count);
        M.NMeshes = M.Meshes ? Count : 0;
        // Seen holds each distinct name as the file spells it, and Repeats, at the same position,
        // how often it has come up again. The two must grow together.
        std::vector<std::string> Seen;
        std::vector<s32> Repeats;
        char Name[256];
        for (s32 i = 0; i < M.NMeshes; i++)
        {
            if (!In.ReadRecord())
                return false;
            raw_mesh::mesh& S = M.Meshes[i];
            if (!s_bRawMeshUniqueNames)
                In.GetString("Name:s", S.Name, sizeof(S.Name));
            else
            {
                // Cleared for each record so that one without a name does not take over the name
                // of the record before it.
                Name[0] = 0;
                In.GetString("Name:s", Name, sizeof(Name));
                size_t k = 0;
                // The comparison is exact, so names that differ only in case count as different.
                while (k < Seen.size() && Seen[k] != Name)
                    k++;
                if (k == Seen.size())
                {
                    Seen.emplace_back(Name);
                    Repeats.push_back(0);
                    rawtext_CopyName(S.Name, Name, sizeof(S.Name));
                }
                else
                {
                    char Numbered[300];
                    // The count goes up before it is printed, so the first use stays bare and
                    // numbering starts at 1: three sub-meshes called Wheel become Wheel, Wheel1
                    // and Wheel2.
                    std::snprintf(Numbered, sizeof(Numbered), "%s%d", Name, ++Repeats[k]);
                    rawtext_CopyName(S.Name, Numbered, sizeof(S.Name));
                }
            }
            // The group and animation fields are optional in the format, so their defaults are
            // written before the reads that may replace them.
            rawtext_CopyName(S.GroupName, "NONE", sizeof(S.GroupName));
            S.StartFrame = S.EndFrame = S.IsAnimated = 0;
            In.GetString("GroupName:s", S.GroupName, sizeof(S.GroupName));
            In.GetS32("StartFrame:d", S.StartFrame);
            In.GetS32("EndFrame:d", S.EndFrame);
            In.GetS32("IsAnimated:d", S.IsAnimated);
        }
        return true;
    }
};
} // namespace

// Has to be called before the load it should affect. The setting holds for all raw_mesh objects
// until it is changed again.
void raw_mesh::SetUniqueMeshNames(bool bUnique)
{
    s_bRawMeshUniqueNames = bUnique;
}

raw_mesh::~raw_mesh()
{
    Clear();
}

// Pointers and counts are reset together, so the object can be loaded again, and a second Clear,
// such as the one in the destructor, only deletes null pointers.
void raw_mesh::Clear()
{
    delete[] Bones;
    delete[] Vertices;
    delete[] Facets;
    delete[] Textures;
    delete[] Materials;
    delete[] Meshes;
    delete[] UVAnims;
    Bones = nullptr;
    Vertices = nullptr;
    Facets = nullptr;
    Textures = nullptr;
    Materials = nullptr;
    Meshes = nullptr;
    UVAnims = nullptr;
    NBones = NVertices = NFacets = NTextures = NMaterials = NMeshes = NUVAnims = 0;
}

// Stops at the first corner that names no vertex and reports it. Once this returns true, each
// facet corner can be used directly as an index into Vertices.
bool raw_mesh::CheckLoaded(const char* pFileName) const
{
    // Facets may come before the vertices they name, so their corners are
    // checked once the whole file is in.
    for (s32 i = 0; i < NFacets; i++)
        for (s32 j = 0; j < Facets[i].nVerts; j++)
            if (Facets[i].iVertex[j] < 0 || Facets[i].iVertex[j] >= NVertices)
            {
                q_DebugMsg("raw_mesh::Load: %s: facet %d corner %d names vertex %d of %d\n", pFileName, i, j,
                           Facets[i].iVertex[j], NVertices);
                return false;
            }
    return true;
}

// The old contents go before the file is opened, so a failed open leaves an empty mesh, not the
// previous one. The loader lives on the stack and lasts for this one load.
bool raw_mesh::Load(const char* pFileName, bool bSkipGeometry)
{
    Clear();
    rawmesh_loader L(*this);
    if (!L.In.Open("raw_mesh::Load", pFileName))
        return false;
    return LoadFrom(&L, bSkipGeometry);
}

// Differs from Load only in where the reader gets its text; the parsing and checks are the same.
bool raw_mesh::LoadMemory(const void* pData, s32 Size, bool bSkipGeometry)
{
    Clear();
    rawmesh_loader L(*this);
    if (!L.In.OpenMemory("raw_mesh::Load", pData, Size))
        return false;
    return LoadFrom(&L, bSkipGeometry);
}

// Sends each known section to its loader method until the text ends or one fails, then checks the
// result and fills in the material usage. The loader arrives as a void pointer because its type is
// local to this source file and cannot be named in the class declaration.
bool raw_mesh::LoadFrom(void* pLoader, bool bSkipGeometry)
{
    rawmesh_loader& L = *static_cast<rawmesh_loader*>(pLoader);
    const char* pFileName = L.In.FileName();
    bool bOk = true;
    while (bOk && L.In.NextHeader())
    {
        rawtext_reader& In = L.In;
        // The order matters: the first six entries are read in every load, while those from
        // Hierarchy (number 6) on are left out when bSkipGeometry is set. A new name must go on
        // the proper side of that line, and the 14 in the loop below must match the list.
        static const char* const s_Known[] = {"Polygons", "Textures", "Materials", "MatTexture", "MatConstants",
                                              "Mesh", "Hierarchy", "Vertices", "Colors", "Normals", "UVSet",
                                              "Skin", "FacetIndex", "UVAnimation"};
        s32 Section = -1;
        for (s32 i = 0; i < 14 && Section < 0; i++)
            if (In.IsHeader(s_Known[i]))
                Section = i;
        if (Section < 0 || (bSkipGeometry && Section >= 6))
            continue; // the next header search skips the records
        // A negative count is refused for every section that is read, even for those such as
        // Normals that take their number of records from the vertices or materials.
        s32 Count = In.HeaderCount();
        if (Count < 0)
        {
            q_DebugMsg("raw_mesh::Load: %s: section %s has a record count the file cannot hold\n", pFileName,
                       In.HeaderName());
            bOk = false;
        }
        else if (In.IsHeader("Polygons"))
            bOk = L.Polygons(Count);
        else if (In.IsHeader("Textures"))
            bOk = L.Textures(Count);
        else if (In.IsHeader("Materials"))
            bOk = L.Materials(Count);
        else if (In.IsHeader("MatTexture"))
            bOk = L.MatTexture();
        else if (In.IsHeader("MatConstants"))
            bOk = L.MatConstants();
        else if (In.IsHeader("Mesh"))
            bOk = L.Mesh(Count);
        else if (In.IsHeader("Hierarchy"))
            bOk = L.Hierarchy(Count);
        else if (In.IsHeader("Vertices"))
            bOk = L.Vertices(Count);
        else if (In.IsHeader("Colors"))
            bOk = L.Colors(Count);
        else if (In.IsHeader("Normals"))
            bOk = L.Normals();
        else if (In.IsHeader("UVSet"))
            bOk = L.UVSet();
        else if (In.IsHeader("Skin"))
            bOk = L.Skin(Count);
        else if (In.IsHeader("FacetIndex"))
            bOk = L.FacetIndex();
        else if (In.IsHeader("UVAnimation"))
            bOk = L.UVAnimation(Count);
    }
    // The loop also ends when no further header is found, so this tells a text read to its end
    // from one that stopped early.
    if (bOk && !L.In.AtEnd())
    {
        q_DebugMsg("raw_mesh::Load: %s: a section could not be read to its end\n", pFileName);
        bOk = false;
    }
    L.In.Close();
    // Without geometry neither vertices nor corners were read, so NVertices is 0 and the check
    // would reject any facet that has corners.
    if (bOk && !bSkipGeometry)
        bOk = CheckLoaded(pFileName);
    // A failed load does not clear the mesh: arrays read so far stay until the next load, Clear or
    // the destructor, and their usage flags are not filled in.
    if (!bOk)
        return false;
    // Done last because Mesh and Polygons may come in either order. Without a Polygons section the
    // table is empty and must not be indexed, so the loop does not run. Rows for sub-mesh numbers
    // at or above NMeshes are not copied.
    for (s32 i = 0; i < NMeshes && !L.Usage.empty(); i++)
        std::memcpy(Meshes[i].UsesMaterial, &L.Usage[static_cast<size_t>(i) * RAWMESH_USAGE_MATERIALS],
                    RAWMESH_USAGE_MATERIALS);
    return true;
}

