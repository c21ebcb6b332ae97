// collmesh: the collision mesh of a rigid geometry: vertices quantised to 16
// bits inside the mesh box, triangles as vertex indices, and a grid of at most
// 12 x 5 x 12 cells listing the triangles that touch each cell. Read with its
// geometry, immutable afterwards. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_bbox.h"
#include "q_types.h"
#include "q_vector.h"

class qreader;
struct matrix4;
struct collmesh_cells;

constexpr s32 COLLMESH_VERSION_RAW = 1004;
constexpr s32 COLLMESH_VERSION_2000 = 2000;
constexpr s32 COLLMESH_VERSION_2001 = 2001;
constexpr s32 COLLMESH_VERSION_2002 = 2002;
constexpr s32 COLLMESH_MAX_TRIANGLES = 27000; // the size of the query's triangle mark table
constexpr s32 COLLMESH_MAX_CELLS_X = 12;
constexpr s32 COLLMESH_MAX_CELLS_Y = 5;
constexpr s32 COLLMESH_MAX_CELLS_Z = 12;
constexpr f32 COLLMESH_WALK_GROW = 4.0f;       // query boxes are grown by this before a walk
constexpr s32 COLLMESH_RAW_RECORD_BYTES = 64;  // three float vertices and 28 unused bytes
// The player's world limits (wemble::Move refuses positions beyond them): a
// collision vertex farther out is refused, since quantising a mesh over such
// a box would collapse every real triangle.
constexpr f32 COLLMESH_WORLD_XZ = 100000.0f;
constexpr f32 COLLMESH_WORLD_Y = 20000.0f;

class collmesh
{
public:
    collmesh() = default;
    ~collmesh();
    collmesh(const collmesh&) = delete;
    collmesh& operator=(const collmesh&) = delete;

    // Reads one mesh at the reader's cursor: a compact layout (2000, 2001, 2002)
    // or the raw 1004 layout, which is converted with Build. A bad mesh is
    // refused with one logged line naming pName; the mesh is then empty. A
    // mesh that is present but holds no triangles is accepted with a line.
    bool Load(qreader& In, const char* pName);
    // Builds the compact form (version 2002) from 3 x NTris vertices; false
    // (empty mesh, one logged line) when the data cannot be compacted or a
    // vertex is not finite or lies beyond the world limits.
    bool Build(const vector3* pVerts, s32 NTris, const u8* pSurfaces, const char* pName);
    void Clear();
    // Re-lays a built mesh out as compact version 2000 or 2001: 8-byte triangle
    // records with the surface bytes, and for 2000 one cell size for all axes
    // (the data tools write the older versions this way).
    bool Relayout(s32 Version, const u8* pSurfaces);

    s32 GetTriVertIndex(s32 Tri, s32 k) const;
    // The three dequantised vertices (mesh space) of a triangle and their box.
    void GetTriVertsAndBBox(s32 Tri, vector3* pVerts, bbox* pBox) const;
    // The surface byte of 8-byte triangle records; 0 for the other versions.
    u8 GetTriSurface(s32 Tri) const;
    vector3 GetVertex(s32 Vert) const;

    // Calls Fn(Tri, Verts, TriBox) once for every triangle not yet marked with
    // Stamp in pMarks whose box overlaps Box grown by 4 (the walk over the
    // cells under the box). A Stamp of 0 first resets the whole mark table.
    template <class FN> void Walk(const bbox& Box, u16 Stamp, u16* pMarks, FN&& Fn) const;

    // Collision manager services.
    void ApplyToQuery();
    void GatherTriangles(const matrix4& L2W, guid Object);
    void Render(const matrix4& L2W, qbool bSolid, qbool bWireframe, const u8* pSurfaces);

    // Fields, as stored.
    s32 GetVersion() const { return m_Version; }
    s32 GetUnused() const { return m_Unused; }
    qbool IsWorldSpace() const { return m_WorldSpace; }
    const bbox& GetBBox() const { return m_BBox; }
    const vector3& GetOrigin() const { return m_Origin; }
    const vector3& GetScale() const { return m_Scale; }
    const vector3& GetCellSize() const { return m_CellSize; }
    const vector3& GetInvCellSize() const { return m_InvCellSize; }
    s32 GetCellCount(s32 Axis) const { return m_NCells[Axis]; }
    s32 GetCellTotal() const { return m_CellTotal; }
    s32 GetTriCount() const { return m_NTris; }
    s32 GetIndexCount() const { return m_NIndices; }
    s32 GetVertCount() const { return m_NVerts; }
    s32 GetDataSize() const { return m_DataSize; }
    s32 GetTriRecordBytes() const { return m_TriBytes; }
    const u8* GetTriRecord(s32 Tri) const { return m_pTris + Tri * m_TriBytes; }
    const u16* GetQuantVertex(s32 Vert) const { return m_pVerts + 3 * Vert; }
    u16 GetCellTriCount(s32 Cell) const { return m_pCellCounts[Cell]; }
    u16 GetCellFirst(s32 Cell) const { return m_pCellFirst[Cell]; }
    u16 GetIndex(s32 i) const { return m_pIndices[i]; }

    // Cell range of a box per axis (already clamped to the grid); false when the
    // box does not overlap the mesh box.
    bool GetCellRange(const bbox& Box, s32* pMin, s32* pMax) const;

    // Estimated size of a bit-packed form, the figure of the statistics line.
    s32 EstimatePackedBytes() const;

private:
    bool LoadCompact(qreader& In, s32 Version, const char* pName, s32 NonFiniteBefore);
    bool LoadRaw(qreader& In, const char* pName);
    bool Allocate(s32 TriBytes, s32 NTris, s32 NVerts, s32 CellTotal, s32 NIndices);
    void WriteStatistics(const char* pName) const;
    void SetCells(const s32 NCells[3], const vector3& CellSize, const collmesh_cells& Cells);

    s32 m_Version = COLLMESH_VERSION_2002;
    s32 m_Unused = 0;
    qbool m_WorldSpace = FALSE;
    bbox m_BBox;
    vector3 m_Origin = vector3(0, 0, 0);
    vector3 m_Scale = vector3(0, 0, 0);
    vector3 m_CellSize = vector3(0, 0, 0);
    vector3 m_InvCellSize = vector3(0, 0, 0);
    s32 m_NCells[3] = {0, 0, 0};
    s32 m_CellTotal = 0;
    s32 m_NTris = 0;
    s32 m_NIndices = 0;
    s32 m_NVerts = 0;
    s32 m_DataSize = 0;
    s32 m_TriBytes = 3;
    bool m_bAbsent = false; // a raw mesh whose present flag is 0
    // One block in file order: triangles (padded to an even length), vertices,
    // per-cell counts, per-cell first indices, the cell index list.
    u8* m_pData = nullptr;
    u8* m_pTris = nullptr;
    u16* m_pVerts = nullptr;
    u16* m_pCellCounts = nullptr;
    u16* m_pCellFirst = nullptr;
    u16* m_pIndices = nullptr;
};

// Where the statistics line of each raw mesh converted at load goes: the file
// COLLMESH_STATS_FILE of a folder (the program's log folder behind its
// developer switch) or null, the default, for nowhere. The file is created
// exclusively, never through a link.
constexpr const char* COLLMESH_STATS_FILE = "collmesh.txt";
void collmesh_SetStatsFolder(const char* pFolder);
const char* collmesh_GetStatsFolder();

// ---- inline walk --------------------------------------------------------------

template <class FN> void collmesh::Walk(const bbox& Box, u16 Stamp, u16* pMarks, FN&& Fn) const
{
    if (m_NTris <= 0)
        return;
    if (Stamp == 0)
        for (s32 i = 0; i < COLLMESH_MAX_TRIANGLES; i++)
            pMarks[i] = 0xFFFF;
    bbox Grown = Box;
    Grown.Min -= vector3(COLLMESH_WALK_GROW, COLLMESH_WALK_GROW, COLLMESH_WALK_GROW);
    Grown.Max += vector3(COLLMESH_WALK_GROW, COLLMESH_WALK_GROW, COLLMESH_WALK_GROW);
    s32 Lo[3], Hi[3];
    if (!GetCellRange(Grown, Lo, Hi))
        return;
    vector3 Verts[3];
    bbox TriBox;
    for (s32 z = Lo[2]; z <= Hi[2]; z++)
        for (s32 y = Lo[1]; y <= Hi[1]; y++)
            for (s32 x = Lo[0]; x <= Hi[0]; x++)
            {
                const s32 Cell = x + m_NCells[0] * (y + m_NCells[1] * z);
                const u16* pList = m_pIndices + m_pCellFirst[Cell];
                const s32 Count = m_pCellCounts[Cell];
                for (s32 i = 0; i < Count; i++)
                {
                    const u16 Tri = pList[i];
                    if (pMarks[Tri] == Stamp)
                        continue;
                    pMarks[Tri] = Stamp;
                    GetTriVertsAndBBox(Tri, Verts, &TriBox);
                    if (TriBox.Min.x <= Grown.Max.x && TriBox.Max.x >= Grown.Min.x && TriBox.Min.z <= Grown.Max.z &&
                        TriBox.Max.z >= Grown.Min.z && TriBox.Min.y <= Grown.Max.y && TriBox.Max.y >= Grown.Min.y)
                        Fn(static_cast<s32>(Tri), Verts, TriBox);
                }
            }
}
