// Raw mesh files: the editable, exported form of a mesh (bones, vertices with
// normals, UV sets, colours and skin weights, facets, sub-meshes, textures,
// materials with stages, UV animations) held in flat arrays, with the reader,
// the writer and the processing operations of the mesh tools. A raw_mesh
// belongs to one thread at a time; the facet sorts use one process-wide
// pointer, so two sorts must not run at the same time.
#pragma once

#include "q_types.h"
#include "q_vector.h"
#include "q_quaternion.h"
#include "q_matrix.h"
#include "q_color.h"
#include "q_bbox.h"

class raw_anim;

// Limits of the format.
enum
{
    RAWMESH_MAX_WEIGHTS = 16,
    RAWMESH_MAX_NORMALS = 8,
    RAWMESH_MAX_UVSETS = 8,
    RAWMESH_MAX_COLORS = 8,
    RAWMESH_MAX_FACET_VERTS = 16,
    RAWMESH_MAX_STAGES = 8,
    RAWMESH_MAX_CONSTANTS = 8,
    RAWMESH_MAX_TEXTURES = 8,         // what the renderer supports (Validate)
    RAWMESH_USAGE_MESHES = 4096,      // sub-meshes recorded in the material usage
    RAWMESH_USAGE_MATERIALS = 512,    // materials recorded per sub-mesh
};

// Stored values of the enumerated fields (the file holds their texts).
enum
{
    RAWMESH_CHANEL_TEXTURE_AUTOGEN = 1,
    RAWMESH_CHANEL_TEXTURE = 2,
    RAWMESH_CHANEL_VERTEX = 3,
    RAWMESH_CHANEL_CONSTANT = 4,
};

// Receives one finding of raw_mesh::Validate.
typedef void (*raw_mesh_report_fn)(const char* pMessage, void* pUser);

class raw_mesh
{
public:
    struct bone
    {
        char Name[256];
        s32 nChildren;
        s32 iParent; // -1 for a root
        vector3 Scale;
        quaternion Rotate;
        vector3 Pos;
    };

    struct weight
    {
        s32 iBone;
        f32 Weight;
    };

    struct vertex
    {
        vector3 Pos;
        s32 nWeights; // at most 16
        s32 nNormals; // at most 8
        s32 nUVSets;  // at most 8
        s32 nColors;  // at most 8
        vector2 UV[RAWMESH_MAX_UVSETS];
        vector3 Normal[RAWMESH_MAX_NORMALS];
        qcolor Color[RAWMESH_MAX_COLORS];
        weight Weight[RAWMESH_MAX_WEIGHTS];
    };

    struct facet
    {
        s32 iMesh;
        s32 nVerts; // 3 to 16
        s32 iVertex[RAWMESH_MAX_FACET_VERTS];
        s32 iMaterial;
        vector3 Normal;
    };

    struct texture
    {
        char FileName[256];
    };

    struct tex_stage
    {
        s32 ChanelType;
        s32 iChanel; // the UV set the stage uses
        s32 TextureType;
        s32 iTexture;
        s32 AddressU;
        s32 AddressV;
        s32 AddressW;
        s32 Filtering;
        f32 TexBias;
        s32 UVWAnimMode;
        s32 nUVWAnimFrames;
        s32 iUVWAnimID;
        s32 AnimTexPlayType;
        f32 AnimTexPlaySpeed;
        s32 TintingType;
        qcolor Color; // alpha always 255
    };

    struct material
    {
        char Name[256];
        s32 IlluminationType;
        s32 CompositionType;
        s32 bDoubleSide;
        s32 nConstants; // at most 8
        f32 K[RAWMESH_MAX_CONSTANTS];
        s32 nTexMaterials; // at most 8
        tex_stage Stage[RAWMESH_MAX_STAGES];
    };

    struct mesh
    {
        char Name[256];
        char GroupName[256];
        s32 StartFrame;
        s32 EndFrame;
        s32 IsAnimated;
        u8 UsesMaterial[RAWMESH_USAGE_MATERIALS]; // byte m: a facet uses material m
    };

    struct uv_anim
    {
        s32 iAnimID;
        s32 Index;
        f32 Scale[3];
        f32 Position[3];
        f32 Rotate[3]; // R0, R1, R2
    };

    s32 NBones = 0;
    bone* Bones = nullptr;
    s32 NVertices = 0;
    vertex* Vertices = nullptr;
    s32 NFacets = 0;
    facet* Facets = nullptr;
    s32 NTextures = 0;
    texture* Textures = nullptr;
    s32 NMaterials = 0;
    material* Materials = nullptr;
    s32 NMeshes = 0;
    mesh* Meshes = nullptr;
    s32 NUVAnims = 0;
    uv_anim* UVAnims = nullptr;

    raw_mesh() = default;
    ~raw_mesh();
    raw_mesh(const raw_mesh&) = delete;
    raw_mesh& operator=(const raw_mesh&) = delete;

    // Frees the arrays and sets everything to 0.
    void Clear();

    // True when the whole file was read. With bSkipGeometry only Polygons,
    // Textures, Materials, MatTexture, MatConstants and Mesh are read.
    bool Load(const char* pFileName, bool bSkipGeometry = false);
    // The same over a block of text.
    bool LoadMemory(const void* pData, s32 Size, bool bSkipGeometry = false);
    // Writes every section but MatConstants; false when the file cannot be
    // created.
    bool Save(const char* pFileName) const;
    // Process-wide: the reader renames repeated sub-mesh names ("%s%d").
    static void SetUniqueMeshNames(bool bUnique);

    // Runs every check and reports each finding (to pReport, or to the debug
    // output when it is NULL); changes nothing. Returns the number of findings.
    s32 Validate(raw_mesh_report_fn pReport = nullptr, void* pUser = nullptr) const;

    // Drops degenerate and duplicate facets and those of sub-mesh iRemoveMesh
    // (unless -1), unused vertices, materials, textures and sub-meshes, and
    // welds identical vertices.
    void CleanMesh(s32 iRemoveMesh = -1);
    // At most MaxCount weights per vertex, none below MinWeight, summing to 1.
    void LimitWeights(s32 MaxCount, f32 MinWeight);
    // Averages normal slot 0 of coincident vertices within Angle radians.
    void SmoothNormals(f32 Angle);
    void SortFacetsByMaterial();
    void SortFacetsByMaterialAndBone();

    bbox GetBBox() const;
    bbox GetMeshBBox(s32 iMesh) const;
    void GetMeshBBox(s32 iMesh, bbox& BBox) const;

    // Copies sub-mesh iMesh into Out (cleaned); with bRemove also cuts it out
    // of this mesh. False for an index outside the sub-meshes.
    bool ExtractMesh(s32 iMesh, raw_mesh& Out, bool bRemove);
    // The first sub-mesh of exactly this name (case counts), not removed.
    bool ExtractMesh(const char* pName, raw_mesh& Out);
    // Every facet to sub-mesh 0, which takes the name.
    void MergeMeshes(const char* pName);

    // First of the material's stages with this TextureType, or NULL.
    const tex_stage* FindStage(const material& Material, s32 TextureType) const;
    // Largest iChanel of a "TEXTURE" stage plus 1, or 0.
    s32 GetUVChannelCount(const material& Material) const;

    bool IsBoneUsed(s32 iBone) const;
    s32 GetBoneIndex(const char* pName) const;
    // Removes a bone from the hierarchy; vertex weights are not changed.
    void DeleteBone(s32 iBone);
    void DeleteBone(const char* pName);

    // Moves the skin onto the skeleton of an animation or of another mesh;
    // returns NVertices.
    s32 RebindToSkeleton(const raw_anim& Skeleton);
    s32 RebindToSkeleton(const raw_mesh& Skeleton);

private:
    bool LoadFrom(void* pLoader, bool bSkipGeometry);
    bool CheckLoaded(const char* pFileName) const;
};
