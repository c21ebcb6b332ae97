// Geometry resources: the shared layout of ".rgeom" (rigid, with a collision
// mesh) and ".npcgeom" (skinned) files, version 2001. Sub-meshes pick the
// level of detail, meshes the material, parts the draw calls, streams hold
// the vertices. Immutable after Load. Main thread only.
#pragma once

#include <vector>

#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "q_bbox.h"
#include "q_types.h"
#include "q_vector.h"

struct Q_FILE;
class qreader;

constexpr s32 GEOM_VERSION = 2001;
constexpr s32 GEOM_HEADER_SIZE = 64;
constexpr s32 GEOM_SUBMESH_NAME = 16;
constexpr s32 GEOM_LEVELS = 4;
constexpr s32 GEOM_AUX_SIZE = 48;
constexpr s32 GEOM_MAX_RECORDS = 1 << 20; // any record count past this is refused
// Bytes of unloaded geometry images kept for the next loads: a level change
// unloads and loads many files, and fresh blocks would each be faulted in.
constexpr size_t GEOM_IMAGE_CACHE = 32u << 20;

// Slot shifts of the vertex-stream format descriptor.
enum : s32
{
    GEOM_ELEM_POSITION = 0,
    GEOM_ELEM_UNREAD = 8,
    GEOM_ELEM_TEXCOORD = 16,
    GEOM_ELEM_NORMAL = 24,
    GEOM_ELEM_BONE = 32,
    GEOM_ELEM_WEIGHT = 40,
    GEOM_ELEM_WEIGHTED = 48,
};

struct geom_submesh
{
    char Name[GEOM_SUBMESH_NAME];
    s32 MeshCount;
    s32 FirstMesh;
};

struct geom_mesh
{
    s32 MaterialIndex;
    s32 TriCount;
    s32 PartCount;
    s32 FirstPart;
    std::vector<u16> BoneIds;
    std::vector<u16> Indices;
    u32 Stored[2];
};

// Bytes inside the geometry's own file image (no copy per stream).
struct geom_bytes
{
    const u8* p = nullptr;
    size_t n = 0;
    const u8* data() const { return p; }
    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    const u8& operator[](size_t i) const { return p[i]; }
};

struct geom_stream
{
    u64 Format;
    s32 Stride;
    u32 Stored[3];
    geom_bytes Data; // vertex bytes, inside the geometry's image
    s32 GetVertexCount() const { return Stride > 0 ? static_cast<s32>(Data.size() / static_cast<size_t>(Stride)) : 0; }
};

struct geom_part
{
    s32 Primitive; // 3: indexed list, else strip
    s32 VertexCount;
    s32 FirstIndex;
    u32 Stored[4];
    s32 IndexCount;
    std::vector<u16> Indices;
    s32 StreamIndex;
    s32 BoneBase;
};

struct geom_aux
{
    s32 A, B;
    vector3 P0;
    f32 F[4];
    vector3 P1;
};

// The answer of a vertex-element query.
struct geom_element
{
    s32 Stride;
    const u8* pFirst; // the element in the first vertex
    s32 Sets;
    s32 Components;
    s32 ComponentBytes;
    qbool bFloat;
};

class geom
{
public:
    geom();
    virtual ~geom();
    geom(const geom&) = delete;
    geom& operator=(const geom&) = delete;

    // Loads from the open file (left after the geometry) or, without one, opens pName.
    virtual qbool Load(Q_FILE* pFile, const char* pName);
    // Loads from memory at the reader's cursor; false (one logged line) on a bad file.
    virtual qbool Read(qreader& In, const char* pName);

    // Index of the first sub-mesh named pName (any letter case), else -1.
    s32 FindSubMesh(const char* pName) const;
    u64 GetLevelMask(s32 Level) const { return (Level >= 0 && Level < GEOM_LEVELS) ? m_LevelMask[Level] : 0; }
    u32 GetLevelMaskLow(s32 Level) const { return static_cast<u32>(GetLevelMask(Level)); }
    u32 GetLevelMaskHigh(s32 Level) const { return static_cast<u32>(GetLevelMask(Level) >> 32); }
    s8 GetHighestLevel() const { return m_HighestLevel; }
    s32 GetMaterialHandle(s32 Mesh) const;
    // The element at slot Shift of stream Stream; false when absent.
    qbool GetElement(s32 Shift, s32 Stream, geom_element& Out) const;
    // Byte size of one element descriptor byte (0 when absent).
    static s32 ElementSize(u8 Desc);

    s32 m_Version;
    u32 m_HeaderValue;
    bbox m_BBox;
    u64 m_LevelMask[GEOM_LEVELS];
    s8 m_HighestLevel;
    std::vector<geom_submesh> m_SubMeshes;
    std::vector<geom_mesh> m_Meshes;
    std::vector<geom_stream> m_Streams;
    std::vector<geom_part> m_Parts;
    std::vector<s32> m_Materials;
    std::vector<u8> m_Extra;
    std::vector<geom_aux> m_Aux;
    std::vector<u16> m_IndexPairs; // two per pair

protected:
    // Reads the layout from the geometry's own image (streams point into it).
    qbool ReadImage(qreader& In, const char* pName);
    void Release(); // every record but the image
    // The file's bytes, which the streams point into; m_ImageCapacity is the
    // size of the block (recycled between geometries, see GEOM_IMAGE_CACHE).
    void SetImage(size_t Size);
    void DropImage();
    u8* m_pImage = nullptr;
    size_t m_ImageSize = 0;
    size_t m_ImageCapacity = 0;
    qbool Refuse(const char* pName, const char* pCheck);
    // Checked after reading: ranges between the records, indices, bone ids (against BoneLimit, <0: any).
    qbool StreamsFinite(const char* pName);
    qbool Validate(const char* pName);
};

class rigid_geom : public geom
{
public:
    qbool Read(qreader& In, const char* pName) override;
    const bbox& GetBBox() const { return m_CollMesh.GetBBox(); }

    collmesh m_CollMesh;
    u32 m_Flags = 0; // bit 0: moved by several bones
};

// Skin vertices of one part, in the order the per-frame skinning reads them.
// Single-bone: 28 + 8n bytes, weighted: 60 + 8n bytes (n texture pairs after
// the fixed fields). The arrays hold two (single) or one (weighted) spare
// vertices so a vectorised loop may read one ahead.
struct npc_single_vertex
{
    f32 Pos[3];
    f32 Nrm[3];
    u8 Bone;
    u8 Prefetch;
    u8 Unused[2];
};
struct npc_weighted_vertex
{
    f32 Pos[4]; // x, y, z, 1
    f32 Nrm[4]; // x, y, z, 0
    s32 Count;  // 0 to 4
    u8 Bones[4];
    f32 Weights[4];
    u8 Prefetch[2];
    u8 Unused[2];
};
static_assert(sizeof(npc_single_vertex) == 28 && sizeof(npc_weighted_vertex) == 60, "skin vertex layouts");

constexpr s32 NPC_WEIGHT_RECORD = 36;  // count, four bones, four weights
constexpr s32 NPC_BONE_CACHE = 10;     // bones simulated in the prefetch cache
constexpr s32 NPC_PREFETCH_AHEAD = 5;  // vertices looked ahead

struct npc_part_skin
{
    s32 VertexCount = 0;
    s32 TexPairs = 0;
    std::vector<u32> Weighted; // (VertexCount + 1) weighted vertices, or empty
    std::vector<u32> Single;   // (VertexCount + 2) single-bone vertices, or empty
    s32 WeightedStride() const { return 60 + 8 * TexPairs; }
    s32 SingleStride() const { return 28 + 8 * TexPairs; }
    const npc_weighted_vertex* GetWeighted(s32 i) const
    {
        return reinterpret_cast<const npc_weighted_vertex*>(reinterpret_cast<const u8*>(Weighted.data()) +
                                                            static_cast<size_t>(i) * WeightedStride());
    }
    const npc_single_vertex* GetSingle(s32 i) const
    {
        return reinterpret_cast<const npc_single_vertex*>(reinterpret_cast<const u8*>(Single.data()) +
                                                          static_cast<size_t>(i) * SingleStride());
    }
};

class npc_geom : public geom
{
public:
    qbool Read(qreader& In, const char* pName) override;
    // Builds the part skin table from the streams; false (logged) when an element or weight index is out of range.
    qbool BuildSkin(const char* pName);

    qbool m_bWeighted = FALSE;
    std::vector<npc_part_skin> m_Skin; // one per part
};

constexpr u32 RIGID_GEOM_SEVERAL_BONES = 0x1;

// Keeps the "RigidGeom", "NPC" and "TreeLeaf" loader records in a statically
// linked program; the render manager calls it at start-up.
void geom_LinkLoaders();
