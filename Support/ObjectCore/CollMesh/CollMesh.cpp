// Collision mesh load, build from raw triangles, accessors and statistics.
//
// Compact layouts (versions 2000, 2001, 2002), little-endian, no padding:
//   u32 version, u32 unused, u32 world-space flag,
//   f32 box min x y z, max x y z, f32 quantisation origin x y z, scale x y z,
//   f32 cell size (2000: one value for all three axes; 2001, 2002: x y z),
//   u32 cell counts nx ny nz, u32 cell total (= nx ny nz),
//   u32 triangle count T, u32 cell index count I, u32 vertex count V,
//   u32 data size, then the data:
//   T triangle records: 2000, 2001: u16 v0 v1 v2, u8 surface, u8 0 (8 bytes);
//                       2002: u8 v0 v1 v2 when V < 256, else u16 v0 v1 v2;
//   V vertices of u16 x y z (vertex = origin + scale * q);
//   cell total u16 triangle counts, cell total u16 first indices,
//   I u16 triangle numbers (cell (x, y, z) is x + nx (y + ny z)).
// A version below 2000 other than 1004 is read as 2000.
//
// Raw layout (1004): u32 version, u32 unused, u32 world-space flag, u32
// present flag (0: an empty mesh, nothing follows), 44 unused bytes, u32
// triangle count N, N records of 64 bytes: three vertices of f32 x y z and
// 28 unused bytes. It is compacted with Build on load.
//
// Limits checked on load: T <= 27000 (the query's triangle mark table),
// V <= 65536, every vertex index below V, every cell list inside the index
// list, every triangle number below T, finite box, origin and scale, cell
// sizes above 0, cell counts from 1 with nx ny nz = cell total <= 65536, a
// data size that matches the counts, and every vertex (raw, or dequantised)
// finite and inside the world limits (|x|, |z| <= 100000, |y| <= 20000).
#include "Support/ObjectCore/CollMesh/CollMesh.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "q_debug.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_reader.h"
#include "q_file.h"
#include "q_plus.h"

// Cell lists of a grid: each cell lists the triangles whose box (grown by 1)
// reaches it and that cut the cell grown by 2, newest triangle first.
struct collmesh_cells
{
    // Number of entries in each cell's list, zero for a cell that no triangle reaches.
    std::vector<u16> Counts;
    // Offset in Indices where each cell's list starts, which is the sum of the counts before it:
    // counts 2, 0, 3 give firsts 0, 2, 2. An empty cell has an offset as well.
    std::vector<u16> First;
    // The lists of the cells laid end to end in cell order. A triangle that reaches several cells
    // appears once in each of their lists.
    std::vector<u16> Indices;
};

namespace
{
constexpr s32 COLLMESH_WELD_BUCKETS = 8192;
// Compared with a squared length, so no root is taken. Vertices 0.2 apart give 0.04 and weld;
// exactly 0.25 apart gives 0.0625 and does not, as the test is strict.
constexpr f32 COLLMESH_WELD_DIST_SQ = 0.0625f; // 0.25 units
constexpr s32 COLLMESH_MAX_CELL_TOTAL = 65536;
constexpr s32 COLLMESH_STATS_FOLDER_SIZE = 1024;

// Shared by all meshes. An empty string means that no statistics are written.
char s_CollMeshStatsFolder[COLLMESH_STATS_FOLDER_SIZE];

bool collmesh_Finite(const vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The limits themselves are inside. A NaN or infinite coordinate fails, because its comparison is
// false.
bool collmesh_InWorld(const vector3& v)
{
    return std::fabs(v.x) <= COLLMESH_WORLD_XZ && std::fabs(v.y) <= COLLMESH_WORLD_Y &&
           std::fabs(v.z) <= COLLMESH_WORLD_XZ;
}

vector3 collmesh_ReadVector(qreader& In, const char* pField)
{
    vector3 v;
    v.x = In.ReadF32(pField);
    v.y = In.ReadF32(pField);
    v.z = In.ReadF32(pField);
    return v;
}

// The reader met a value that is not a finite number: the mesh is refused.
bool collmesh_RefuseNonFinite(const qreader& In, const char* pName)
{
    q_DebugMsg("collmesh::Load: %s: %s at byte %zu is not a finite number\n", pName, In.NonFiniteField(),
               In.NonFiniteOffset());
    return false;
}

// Number of binary digits of x (0 for 0).
s32 collmesh_Bits(u32 x)
{
    s32 n = 0;
    // Each pass drops the lowest digit: 5 is 101 in binary, takes three passes and gives 3.
    while (x)
    {
        n++;
        x >>= 1;
    }
    return n;
}

// Integer part of a non-negative float, kept inside 0 .. Max.
s32 collmesh_Index(f32 f, s32 Max)
{
    // The negated test also sends NaN here, which a plain f <= 0 would let through to the cast.
    if (!(f > 0.0f))
        return 0;
    // The bound is tested before the cast, since converting a float beyond the range of s32 is
    // undefined.
    if (f >= static_cast<f32>(Max))
        return Max;
    return static_cast<s32>(f);
}


// Works in two passes. The first chains each triangle onto the cells it reaches, using Head and
// Next as linked lists; the second walks the cells in order and flattens the chains into Out.
// pVerts holds three vertices per triangle, unindexed. bUniform picks how a coordinate becomes a
// cell number: by dividing by the cell size, or by the fraction of the box extent. Fails only when
// a list does not fit 16 bits.
bool collmesh_BuildCells(const vector3* pVerts, s32 NTris, const bbox& Box, const s32 NCells[3],
                         const vector3& CellSize, bool bUniform, collmesh_cells& Out, const char* pName)
{
    const vector3 Extent = Box.Max - Box.Min;
    const s32 CellTotal = NCells[0] * NCells[1] * NCells[2];
    // Head[c] is the latest entry of cell c and Next[e] the one before it, with -1 ending a chain.
    // Tri[e] is the triangle of entry e, so Next and Tri grow together.
    std::vector<s32> Head(CellTotal, -1), Next, Tri;
    Next.reserve(NTris * 2);
    Tri.reserve(NTris * 2);
    for (s32 t = 0; t < NTris; t++)
    {
        const vector3* pTri = pVerts + 3 * t;
        bbox TriBox;
        TriBox.AddPoints(pTri, 3);
        // The margin makes a triangle that lies on or close to a cell border a candidate for the
        // cells on both sides.
        TriBox.Min -= vector3(1, 1, 1);
        TriBox.Max += vector3(1, 1, 1);
        s32 Lo[3], Hi[3];
        for (s32 a = 0; a < 3; a++)
        {
            // For an extent of 1000 in 5 cells, a grown box from 390 to 410 gives 1.95 and 2.05,
            // so cells 1 and 2 are tried. The uniform form cannot use the extent, because equal
            // cells may reach past the end of the box.
            const f32 fLo = bUniform ? (TriBox.Min[a] - Box.Min[a]) / CellSize[a]
                                     : NCells[a] * (TriBox.Min[a] - Box.Min[a]) / Extent[a];
            const f32 fHi = bUniform ? (TriBox.Max[a] - Box.Min[a]) / CellSize[a]
                                     : NCells[a] * (TriBox.Max[a] - Box.Min[a]) / Extent[a];
            // Clamping keeps the cell numbers valid for Head when the grown triangle box sticks
            // out of the grid.
            Lo[a] = collmesh_Index(fLo, NCells[a] - 1);
            Hi[a] = collmesh_Index(fHi, NCells[a] - 1);
        }
        for (s32 z = Lo[2]; z <= Hi[2]; z++)
            for (s32 y = Lo[1]; y <= Hi[1]; y++)
                for (s32 x = Lo[0]; x <= Hi[0]; x++)
                {
                    bbox CellBox;
                    CellBox.Min = vector3(Box.Min.x + x * CellSize.x, Box.Min.y + y * CellSize.y,
                                          Box.Min.z + z * CellSize.z);
                    CellBox.Max = CellBox.Min + CellSize;
                    CellBox.Min -= vector3(2, 2, 2);
                    CellBox.Max += vector3(2, 2, 2);
                    // The box range alone would list a long slanted triangle in many cells it
                    // never comes near; this test drops those.
                    if (!CellBox.IntersectsPolygon(pTri, 3))
                        continue;
                    const s32 Cell = x + NCells[0] * (y + NCells[1] * z);
                    Tri.push_back(t);
                    // The new entry points at the former head before the head moves to it.
                    // Triangles come in ascending order, so each finished list runs in descending
                    // order.
                    Next.push_back(Head[Cell]);
                    Head[Cell] = static_cast<s32>(Tri.size()) - 1;
                }
    }
    Out.Counts.assign(CellTotal, 0);
    Out.First.assign(CellTotal, 0);
    Out.Indices.clear();
    Out.Indices.reserve(Tri.size());
    for (s32 c = 0; c < CellTotal; c++)
    {
        // First indices and counts are 16-bit.
        const s32 Running = static_cast<s32>(Out.Indices.size());
        for (s32 e = Head[c]; e >= 0; e = Next[e])
            Out.Indices.push_back(static_cast<u16>(Tri[e]));
        const s32 Count = static_cast<s32>(Out.Indices.size()) - Running;
        // An empty cell is tested too, because its first index is stored like the others: once
        // 65536 entries have been laid down, any further cell fails.
        if (Running > 0xFFFF || Count > 0xFFFF)
        {
            q_DebugMsg("collmesh::Build: %s: cell %d starts at index %d with %d triangles, past 16 bits\n", pName, c,
                       Running, Count);
            return false;
        }
        Out.First[c] = static_cast<u16>(Running);
        Out.Counts[c] = static_cast<u16>(Count);
    }
    return true;
}
} // namespace

// A null or empty folder turns the statistics off. A longer path than the buffer holds is cut.
void collmesh_SetStatsFolder(const char* pFolder)
{
    s_CollMeshStatsFolder[0] = 0;
    if (pFolder)
        q_strncpy(s_CollMeshStatsFolder, pFolder, COLLMESH_STATS_FOLDER_SIZE - 1);
    s_CollMeshStatsFolder[COLLMESH_STATS_FOLDER_SIZE - 1] = 0;
}

const char* collmesh_GetStatsFolder()
{
    return s_CollMeshStatsFolder[0] ? s_CollMeshStatsFolder : nullptr;
}

collmesh::~collmesh()
{
    Clear();
}

// Frees the data block and returns to the empty state. The array pointers all point into that one
// block, so only m_pData is freed. Load and Build begin here and come back here on failure, so a
// failed call leaves an empty mesh, not a half-filled one.
void collmesh::Clear()
{
    if (m_pData)
        q_free(m_pData);
    m_pData = nullptr;
    m_pTris = nullptr;
    m_pVerts = m_pCellCounts = m_pCellFirst = m_pIndices = nullptr;
    m_Version = COLLMESH_VERSION_2002;
    m_Unused = 0;
    m_WorldSpace = FALSE;
    m_BBox.Clear();
    m_Origin = m_Scale = m_CellSize = m_InvCellSize = vector3(0, 0, 0);
    m_NCells[0] = m_NCells[1] = m_NCells[2] = 0;
    m_CellTotal = m_NTris = m_NIndices = m_NVerts = m_DataSize = 0;
    // Matches the 2002 version set above: with no vertices that layout uses one-byte indices.
    m_TriBytes = 3;
    m_bAbsent = false;
}

// Makes one zeroed block and points the arrays into it in the order triangles, vertices, cell
// counts, first indices, cell indices. It neither frees an earlier block nor sets the counts;
// callers do both. On failure only m_pData has changed, which Relayout relies on to restore the
// old block.
bool collmesh::Allocate(s32 TriBytes, s32 NTris, s32 NVerts, s32 CellTotal, s32 NIndices)
{
    // Every count was bounded by the caller, so the sum fits 32 bits.
    s32 TriArray = TriBytes * NTris;
    // The arrays after the triangles are u16 and must start at an even offset. Five 3-byte records
    // take 15 bytes and are padded to 16.
    s32 Padded = TriArray + (TriArray & 1);
    // At the largest counts Load accepts this is 216000 + 393216 + 262144 + 262144 = 1133504
    // bytes.
    s32 Size = Padded + 6 * NVerts + 4 * CellTotal + 2 * NIndices;
    // An empty mesh still asks for 2 bytes, so a null result can only mean that the allocation
    // failed.
    m_pData = static_cast<u8*>(q_malloc(Size > 0 ? Size : 2));
    if (!m_pData)
        return false;
    std::memset(m_pData, 0, Size > 0 ? Size : 2);
    m_TriBytes = TriBytes;
    m_pTris = m_pData;
    m_pVerts = reinterpret_cast<u16*>(m_pData + Padded);
    m_pCellCounts = m_pVerts + 3 * NVerts;
    m_pCellFirst = m_pCellCounts + CellTotal;
    m_pIndices = m_pCellFirst + CellTotal;
    m_DataSize = Size;
    return true;
}

// Reads the version and hands the rest to LoadRaw or LoadCompact, then settles the outcome for
// both: the reader's setting is put back, a failure clears the mesh, and the file's version is
// recorded.
bool collmesh::Load(qreader& In, const char* pName)
{
    Clear();
    if (!pName)
        pName = "Unknown";
    // A value that is no number is refused here with the mesh, so the reader
    // stays quiet about it.
    const bool bWasRefusing = In.RefusesNonFinite();
    // The reader's count may already include values met before this mesh, so only a rise above
    // this number is held against it.
    const s32 NonFiniteBefore = In.NonFiniteCount();
    In.RefuseNonFinite();
    s32 Version = In.ReadS32();
    if (In.Failed())
    {
        q_DebugMsg("collmesh::Load: %s: no collision mesh header (%d bytes left)\n", pName,
                   static_cast<s32>(In.Remaining()));
        // The caller's setting is restored on this early exit as well as after the normal load.
        In.RefuseNonFinite(bWasRefusing);
        return false;
    }
    bool bOk;
    if (Version == COLLMESH_VERSION_RAW)
        bOk = LoadRaw(In, pName);
    else if (Version > COLLMESH_VERSION_2002)
    {
        q_DebugMsg("collmesh::Load: %s: unknown collision mesh version %d\n", pName, Version);
        bOk = false;
    }
    else
        bOk = LoadCompact(In, Version < COLLMESH_VERSION_2000 ? COLLMESH_VERSION_2000 : Version, pName, NonFiniteBefore);
    In.RefuseNonFinite(bWasRefusing);
    // LoadCompact writes members while it is still checking, so a refusal part way leaves values
    // that must be wiped.
    if (!bOk)
        Clear();
    else if (Version != COLLMESH_VERSION_RAW)
        m_Version = Version;
    // A mesh marked absent is meant to be empty and stays quiet; one that is present but has no
    // triangles is reported.
    if (bOk && m_NTris == 0 && !m_bAbsent)
        q_DebugMsg("collmesh::Load: %s: the collision mesh holds no triangles: nothing collides with it\n", pName);
    return bOk;
}

// Checks the whole header before allocating, then reads the arrays and checks the numbers inside
// them, so the accessors can index without tests of their own. Layout is the version used for
// reading, which may differ from the file's number. Relies on Load to clear the mesh when it
// returns false.
bool collmesh::LoadCompact(qreader& In, s32 Layout, const char* pName, s32 NonFiniteBefore)
{
    m_Unused = In.ReadS32();
    m_WorldSpace = In.ReadS32();
    m_BBox.Min = collmesh_ReadVector(In, "box minimum");
    m_BBox.Max = collmesh_ReadVector(In, "box maximum");
    m_Origin = collmesh_ReadVector(In, "quantisation origin");
    m_Scale = collmesh_ReadVector(In, "quantisation scale");
    if (Layout == COLLMESH_VERSION_2000)
    {
        f32 Size = In.ReadF32("cell size");
        m_CellSize = vector3(Size, Size, Size);
    }
    else
        m_CellSize = collmesh_ReadVector(In, "cell size");
    // Tested before the counts are read, so the message names the bad field and not some later
    // mismatch.
    if (In.NonFiniteCount() > NonFiniteBefore)
        return collmesh_RefuseNonFinite(In, pName);
    u32 NCells[3];
    for (s32 i = 0; i < 3; i++)
        NCells[i] = In.ReadU32();
    u32 CellTotal = In.ReadU32();
    u32 NTris = In.ReadU32();
    u32 NIndices = In.ReadU32();
    u32 NVerts = In.ReadU32();
    u32 DataSize = In.ReadU32();
    if (In.Failed())
    {
        q_DebugMsg("collmesh::Load: %s: collision mesh header cut short\n", pName);
        return false;
    }
    if (NTris > static_cast<u32>(COLLMESH_MAX_TRIANGLES))
    {
        q_DebugMsg("collmesh::Load: %s: %u triangles, more than the %d the triangle marks hold\n", pName, NTris,
                   COLLMESH_MAX_TRIANGLES);
        return false;
    }
    if (NVerts > 65536)
    {
        q_DebugMsg("collmesh::Load: %s: %u vertices, more than 16-bit indices reach\n", pName, NVerts);
        return false;
    }
    // A count of zero is accepted only for a mesh without triangles, where the cell total is then
    // zero too.
    for (s32 i = 0; i < 3; i++)
        if ((NCells[i] < 1 && NTris > 0) || NCells[i] > static_cast<u32>(COLLMESH_MAX_CELL_TOTAL))
        {
            q_DebugMsg("collmesh::Load: %s: cell count %u on axis %d is outside 1..%d\n", pName, NCells[i], i,
                       COLLMESH_MAX_CELL_TOTAL);
            return false;
        }
    // Taken in 64 bits, where three factors of at most 65536 cannot overflow. In 32 bits 65536 x
    // 65536 x 1 would wrap to 0 and match a cell total of 0.
    u64 Product = static_cast<u64>(NCells[0]) * NCells[1] * NCells[2];
    if (Product != CellTotal || CellTotal > static_cast<u32>(COLLMESH_MAX_CELL_TOTAL))
    {
        q_DebugMsg("collmesh::Load: %s: cell total %u does not match %u x %u x %u (at most %d)\n", pName, CellTotal,
                   NCells[0], NCells[1], NCells[2], COLLMESH_MAX_CELL_TOTAL);
        return false;
    }
    // A cell can start at 65535 at most and list 65535 entries at most, so entries past twice
    // 65536 could never be reached.
    if (NIndices > 65536u * 2)
    {
        q_DebugMsg("collmesh::Load: %s: %u cell indices, more than 16-bit first indices reach\n", pName, NIndices);
        return false;
    }
    // The difference is tested as well, because two finite corners near the ends of the float
    // range can be an infinite distance apart.
    if (!collmesh_Finite(m_BBox.Min) || !collmesh_Finite(m_BBox.Max) || !collmesh_Finite(m_Origin) ||
        !collmesh_Finite(m_Scale) || !collmesh_Finite(m_CellSize) || !collmesh_Finite(m_BBox.Max - m_BBox.Min))
    {
        q_DebugMsg("collmesh::Load: %s: box, origin, scale or cell size is not a finite number\n", pName);
        return false;
    }
    // These sizes become divisors below and in GetCellRange. Without triangles neither division
    // happens, so any size passes.
    if (NTris > 0 && (!(m_CellSize.x > 0.0f) || !(m_CellSize.y > 0.0f) || !(m_CellSize.z > 0.0f)))
    {
        q_DebugMsg("collmesh::Load: %s: cell size (%g, %g, %g) is not above 0\n", pName, m_CellSize.x, m_CellSize.y,
                   m_CellSize.z);
        return false;
    }
    // Must agree with the record formats that GetTriVertIndex decodes, since Allocate stores it as
    // m_TriBytes.
    s32 TriBytes = Layout == COLLMESH_VERSION_2002 ? (NVerts < 256 ? 3 : 6) : 8;
    u64 Expected = static_cast<u64>(TriBytes) * NTris + 6ull * NVerts + 4ull * CellTotal + 2ull * NIndices;
    // The size counts the spare byte after an odd 3-byte triangle array in
    // memory; the file itself has no padding.
    bool bPadCounted = (TriBytes * NTris) & 1;
    // With 5 triangles, 10 vertices, 1 cell and 5 indices in one-byte form the sum is 15 + 60 + 4
    // + 10 = 89. As 15 is odd, a stated size of 90 is accepted too, but 89 bytes are read either
    // way.
    if (DataSize != Expected && !(bPadCounted && DataSize == Expected + 1))
    {
        q_DebugMsg("collmesh::Load: %s: data size %u does not match the counts (%llu)\n", pName, DataSize,
                   static_cast<unsigned long long>(Expected));
        return false;
    }
    // Asked before Allocate, so a short file costs no allocation and leaves no partly read arrays.
    if (!In.Has(Expected))
    {
        q_DebugMsg("collmesh::Load: %s: data of %llu bytes cut short (%d left)\n", pName,
                   static_cast<unsigned long long>(Expected), static_cast<s32>(In.Remaining()));
        return false;
    }
    if (!Allocate(TriBytes, NTris, NVerts, CellTotal, NIndices))
    {
        q_DebugMsg("collmesh::Load: %s: out of memory for %llu bytes\n", pName,
                   static_cast<unsigned long long>(Expected));
        return false;
    }
    m_NCells[0] = NCells[0];
    m_NCells[1] = NCells[1];
    m_NCells[2] = NCells[2];
    m_CellTotal = CellTotal;
    m_NTris = NTris;
    m_NIndices = NIndices;
    m_NVerts = NVerts;
    if (NTris > 0)
        m_InvCellSize = vector3(1.0f / m_CellSize.x, 1.0f / m_CellSize.y, 1.0f / m_CellSize.z);
    // Replaces the size set by Allocate with the one the file states, which may leave out the
    // padding byte.
    m_DataSize = static_cast<s32>(DataSize);

    // Triangle records are copied as bytes and put together on access, whereas the u16 arrays
    // below are read value by value.
    In.ReadBytes(m_pTris, static_cast<size_t>(TriBytes) * NTris);
    for (u32 i = 0; i < 3 * NVerts; i++)
        m_pVerts[i] = In.ReadU16();
    for (u32 i = 0; i < CellTotal; i++)
        m_pCellCounts[i] = In.ReadU16();
    for (u32 i = 0; i < CellTotal; i++)
        m_pCellFirst[i] = In.ReadU16();
    for (u32 i = 0; i < NIndices; i++)
        m_pIndices[i] = In.ReadU16();
    if (In.Failed())
    {
        q_DebugMsg("collmesh::Load: %s: data cut short\n", pName);
        return false;
    }
    // Has to come before the world check further down, which passes these indices to GetVertex.
    for (s32 t = 0; t < m_NTris; t++)
        for (s32 k = 0; k < 3; k++)
            if (GetTriVertIndex(t, k) >= m_NVerts)
            {
                q_DebugMsg("collmesh::Load: %s: triangle %d names vertex %d of %d\n", pName, t, GetTriVertIndex(t, k),
                           m_NVerts);
                return false;
            }
    // The sum is taken in s32, as two 16-bit values can add up to 131070.
    for (s32 c = 0; c < m_CellTotal; c++)
        if (static_cast<s32>(m_pCellFirst[c]) + m_pCellCounts[c] > m_NIndices)
        {
            q_DebugMsg("collmesh::Load: %s: cell %d lists indices %d..%d of %d\n", pName, c, m_pCellFirst[c],
                       m_pCellFirst[c] + m_pCellCounts[c], m_NIndices);
            return false;
        }
    for (s32 i = 0; i < m_NIndices; i++)
        if (m_pIndices[i] >= m_NTris)
        {
            q_DebugMsg("collmesh::Load: %s: cell index %d names triangle %d of %d\n", pName, i, m_pIndices[i],
                       m_NTris);
            return false;
        }
    // The vertices that the triangles use, dequantised, lie in the world.
    for (s32 t = 0; t < m_NTris; t++)
        for (s32 k = 0; k < 3; k++)
        {
            const vector3 v = GetVertex(GetTriVertIndex(t, k));
            if (!collmesh_Finite(v) || !collmesh_InWorld(v))
            {
                q_DebugMsg("collmesh::Load: %s: triangle %d has a vertex at (%g, %g, %g), beyond the world limits "
                           "(%g across, %g up and down)\n",
                           pName, t, static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z),
                           static_cast<double>(COLLMESH_WORLD_XZ), static_cast<double>(COLLMESH_WORLD_Y));
                return false;
            }
        }
    return true;
}

// Gathers the loose triangles into a temporary array and lets Build weld, quantise and grid them.
// Header values stay in locals until the end, because Build clears the mesh first.
bool collmesh::LoadRaw(qreader& In, const char* pName)
{
    s32 Unused = In.ReadS32();
    qbool WorldSpace = In.ReadS32();
    u32 Present = In.ReadU32();
    if (In.Failed())
    {
        q_DebugMsg("collmesh::Load: %s: raw collision mesh header cut short\n", pName);
        return false;
    }
    if (Present == 0)
    {
        // The geometry has no collision mesh: nothing to say.
        m_Unused = Unused;
        m_WorldSpace = WorldSpace;
        m_bAbsent = true;
        return true;
    }
    // The sum is the 44 unused bytes ahead of the triangle count.
    In.Skip(24 + 4 + 12 + 4);
    u32 N = In.ReadU32();
    if (In.Failed())
    {
        q_DebugMsg("collmesh::Load: %s: raw collision mesh header cut short\n", pName);
        return false;
    }
    if (N > static_cast<u32>(COLLMESH_MAX_TRIANGLES))
    {
        q_DebugMsg("collmesh::Load: %s: %u raw triangles, more than the %d the triangle marks hold\n", pName, N,
                   COLLMESH_MAX_TRIANGLES);
        return false;
    }
    if (!In.Has(static_cast<size_t>(N) * COLLMESH_RAW_RECORD_BYTES))
    {
        q_DebugMsg("collmesh::Load: %s: %u raw triangles of 64 bytes, %d bytes left\n", pName, N,
                   static_cast<s32>(In.Remaining()));
        return false;
    }
    // Room for at least one triangle is asked for, so a count of zero is not a request for zero
    // bytes. Such a mesh goes on to Build, which accepts it as empty.
    vector3* pVerts = static_cast<vector3*>(q_malloc(static_cast<s32>(sizeof(vector3)) * 3 * (N ? N : 1)));
    if (!pVerts)
    {
        q_DebugMsg("collmesh::Load: %s: out of memory for %u raw triangles\n", pName, N);
        return false;
    }
    // Counted afresh here, so only values read as triangle vertices can refuse the mesh.
    const s32 NonFiniteBefore = In.NonFiniteCount();
    for (u32 t = 0; t < N; t++)
    {
        for (s32 k = 0; k < 3; k++)
            pVerts[3 * t + k] = collmesh_ReadVector(In, "raw triangle vertex");
        // Nine floats take 36 bytes of the record; this steps over the rest to the next one.
        In.Skip(COLLMESH_RAW_RECORD_BYTES - 36);
    }
    bool bOk = !In.Failed();
    if (bOk && In.NonFiniteCount() > NonFiniteBefore)
        bOk = collmesh_RefuseNonFinite(In, pName);
    // Build runs only on complete, finite input. The temporary array is freed below whether or not
    // it succeeds.
    bOk = bOk && Build(pVerts, N, nullptr, pName);
    q_free(pVerts);
    if (bOk)
    {
        m_Unused = Unused;
        m_WorldSpace = WorldSpace;
        WriteStatistics(pName);
    }
    return bOk;
}

// Goes from loose triangles to the 2002 layout: measure the box, weld the vertices, choose the
// grid, list the cells, allocate, then fill. pVerts holds 3 * NTris vertices. Once the work arrays
// are requested, a failure only lowers bOk and later steps are skipped, so the frees at the end
// are reached on every path.
bool collmesh::Build(const vector3* pVerts, s32 NTris, const u8* pSurfaces, const char* pName)
{
    (void)pSurfaces; // a 2002 build stores no surface bytes
    Clear();
    if (!pName)
        pName = "Unknown";
    // No triangles is a success and leaves a cleared mesh; a negative count is a failure.
    if (NTris <= 0)
        return NTris == 0;
    if (NTris > COLLMESH_MAX_TRIANGLES)
    {
        q_DebugMsg("collmesh::Build: %s: %d triangles, more than the %d the triangle marks hold\n", pName, NTris,
                   COLLMESH_MAX_TRIANGLES);
        return false;
    }
    const s32 N3 = 3 * NTris;
    bbox Box;
    for (s32 i = 0; i < N3; i++)
    {
        if (!collmesh_Finite(pVerts[i]))
        {
            q_DebugMsg("collmesh::Build: %s: vertex %d is not a finite number\n", pName, i);
            return false;
        }
        if (!collmesh_InWorld(pVerts[i]))
        {
            q_DebugMsg("collmesh::Build: %s: vertex %d of triangle %d at (%g, %g, %g) lies beyond the world limits "
                       "(%g across, %g up and down)\n",
                       pName, i % 3, i / 3, static_cast<double>(pVerts[i].x), static_cast<double>(pVerts[i].y),
                       static_cast<double>(pVerts[i].z), static_cast<double>(COLLMESH_WORLD_XZ),
                       static_cast<double>(COLLMESH_WORLD_Y));
            return false;
        }
        Box.AddPoint(pVerts[i]);
    }
    // The margin gives a flat mesh a thickness: a floor with all y equal gets an extent of 2, so
    // the divisions by extent and scale below never meet zero.
    Box.Min -= vector3(1, 1, 1);
    Box.Max += vector3(1, 1, 1);
    const vector3 Extent = Box.Max - Box.Min;
    if (!collmesh_Finite(Extent) || !(Extent.x > 0.0f) || !(Extent.y > 0.0f) || !(Extent.z > 0.0f))
    {
        q_DebugMsg("collmesh::Build: %s: the mesh is too large to measure\n", pName);
        return false;
    }

    // Weld: vertices hashed by X into buckets, each listing its unique
    // vertices newest first.
    s32* pBucketHead = static_cast<s32*>(q_malloc(COLLMESH_WELD_BUCKETS * static_cast<s32>(sizeof(s32))));
    s32* pUniqueNext = static_cast<s32*>(q_malloc(N3 * static_cast<s32>(sizeof(s32))));
    vector3* pUnique = static_cast<vector3*>(q_malloc(N3 * static_cast<s32>(sizeof(vector3))));
    s32* pRemap = static_cast<s32*>(q_malloc(N3 * static_cast<s32>(sizeof(s32))));
    bool bOk = pBucketHead && pUniqueNext && pUnique && pRemap;
    s32 NUnique = 0;
    if (bOk)
    {
        for (s32 b = 0; b < COLLMESH_WELD_BUCKETS; b++)
            pBucketHead[b] = -1;
        for (s32 i = 0; i < N3; i++)
        {
            const vector3& v = pVerts[i];
            // Slices the box by x into 8192 buckets. The left face gives 0 and the right face
            // 8191, and the clamp keeps rounding from going past the last one.
            s32 b = collmesh_Index((v.x - Box.Min.x) * 8191.0f / Extent.x, COLLMESH_WELD_BUCKETS - 1);
            s32 Found = -1;
            // Only vertices in the same slice are compared, and the first one near enough is
            // taken. The position kept is that of the earliest vertex, not an average.
            for (s32 u = pBucketHead[b]; u >= 0; u = pUniqueNext[u])
                if ((pUnique[u] - v).LengthSquared() < COLLMESH_WELD_DIST_SQ)
                {
                    Found = u;
                    break;
                }
            if (Found < 0)
            {
                Found = NUnique++;
                pUnique[Found] = v;
                pUniqueNext[Found] = pBucketHead[b];
                pBucketHead[b] = Found;
            }
            // Links each input corner to its welded vertex; the triangle records are written from
            // this table.
            pRemap[i] = Found;
        }
        // Index 65535 is the highest that two bytes hold, so 65536 vertices still fit.
        if (NUnique > 65536)
        {
            q_DebugMsg("collmesh::Build: %s: %d vertices after welding, more than 16-bit indices reach\n", pName,
                       NUnique);
            bOk = false;
        }
    }

    // Grid and cell lists.
    // The extent comes from the file's vertices: huge or NaN coordinates give the clamped ends.
    const s32 MaxCells[3] = {COLLMESH_MAX_CELLS_X, COLLMESH_MAX_CELLS_Y, COLLMESH_MAX_CELLS_Z};
    s32 NCells[3];
    // Aims at cells of about 200 x 300 x 200 units. An extent of 1050 in x gives 5 cells, if the
    // axis maximum allows that many.
    NCells[0] = q_TruncClamp(Extent.x / 200.0f, 0, MaxCells[0]);
    NCells[1] = q_TruncClamp(Extent.y / 300.0f, 0, MaxCells[1]);
    NCells[2] = q_TruncClamp(Extent.z / 200.0f, 0, MaxCells[2]);
    // A box thinner than the target size truncates to 0 cells and must still have one.
    for (s32 a = 0; a < 3; a++)
        NCells[a] = NCells[a] < 1 ? 1 : (NCells[a] > MaxCells[a] ? MaxCells[a] : NCells[a]);
    // The cells are stretched to fill the box exactly: 1050 over 5 cells makes each 210 wide.
    const vector3 CellSize(Extent.x / NCells[0], Extent.y / NCells[1], Extent.z / NCells[2]);
    collmesh_cells Cells;
    if (bOk)
        bOk = collmesh_BuildCells(pVerts, NTris, Box, NCells, CellSize, false, Cells, pName);
    if (bOk)
    {
        // With fewer than 256 vertices every index fits one byte, which halves the triangle array.
        const s32 TriBytes = NUnique < 256 ? 3 : 6;
        bOk = Allocate(TriBytes, NTris, NUnique, static_cast<s32>(Cells.Counts.size()),
                       static_cast<s32>(Cells.Indices.size()));
        if (!bOk)
            q_DebugMsg("collmesh::Build: %s: out of memory for the mesh data\n", pName);
    }
    if (bOk)
    {
        m_Version = COLLMESH_VERSION_2002;
        m_BBox = Box;
        m_Origin = Box.Min;
        // One step is 1/65535 of the extent, about 0.016 units for an extent of 1050, so q = 65535
        // stands for the far face of the box.
        m_Scale = vector3(Extent.x / 65535.0f, Extent.y / 65535.0f, Extent.z / 65535.0f);
        m_NVerts = NUnique;
        m_NTris = NTris;
        for (s32 t = 0; t < NTris; t++)
            for (s32 k = 0; k < 3; k++)
            {
                const s32 v = pRemap[3 * t + k];
                u8* pRec = m_pTris + t * m_TriBytes;
                if (m_TriBytes == 3)
                    pRec[k] = static_cast<u8>(v);
                else
                {
                    // Low byte first, the order in which GetTriVertIndex joins them and the file
                    // format stores them.
                    pRec[2 * k] = static_cast<u8>(v);
                    pRec[2 * k + 1] = static_cast<u8>(v >> 8);
                }
            }
        for (s32 u = 0; u < NUnique; u++)
            for (s32 a = 0; a < 3; a++)
            {
                // The index is truncated, so a stored vertex moves towards the box minimum by less
                // than about one step.
                f32 q = (pUnique[u][a] - m_Origin[a]) / m_Scale[a];
                m_pVerts[3 * u + a] = static_cast<u16>(collmesh_Index(q, 65535));
            }
        // Comes after Allocate, which made the arrays this fills.
        SetCells(NCells, CellSize, Cells);
    }
    q_free(pBucketHead);
    q_free(pUniqueNext);
    q_free(pUnique);
    q_free(pRemap);
    if (!bOk)
        Clear();
    return bOk;
}

// Copies a finished grid into the mesh. The arrays must already have been allocated for exactly
// the sizes of Cells, as nothing is checked here.
void collmesh::SetCells(const s32 NCells[3], const vector3& CellSize, const collmesh_cells& Cells)
{
    m_NCells[0] = NCells[0];
    m_NCells[1] = NCells[1];
    m_NCells[2] = NCells[2];
    m_CellTotal = static_cast<s32>(Cells.Counts.size());
    m_NIndices = static_cast<s32>(Cells.Indices.size());
    m_CellSize = CellSize;
    m_InvCellSize = vector3(1.0f / CellSize.x, 1.0f / CellSize.y, 1.0f / CellSize.z);
    for (s32 c = 0; c < m_CellTotal; c++)
    {
        m_pCellCounts[c] = Cells.Counts[c];
        m_pCellFirst[c] = Cells.First[c];
    }
    for (s32 i = 0; i < m_NIndices; i++)
        m_pIndices[i] = Cells.Indices[i];
}

// Rewrites the mesh in place with 8-byte triangle records, which have room for a surface byte.
// Everything needed from the old block is copied out first, because its arrays vanish with it. If
// it returns false the mesh is as it was. pSurfaces, when given, holds one byte per triangle.
bool collmesh::Relayout(s32 Version, const u8* pSurfaces)
{
    // Other versions cannot be produced here; asking for the one the mesh already has counts as
    // done.
    if (Version != COLLMESH_VERSION_2000 && Version != COLLMESH_VERSION_2001)
        return Version == m_Version;
    const s32 NTris = m_NTris, NVerts = m_NVerts;
    std::vector<vector3> TriVerts(3 * static_cast<size_t>(NTris));
    std::vector<s32> TriIndex(3 * static_cast<size_t>(NTris));
    // The quantised values are carried over as they are, so the vertices do not drift through a
    // second rounding.
    std::vector<u16> Quant(m_pVerts ? m_pVerts : nullptr, m_pVerts ? m_pVerts + 3 * NVerts : nullptr);
    for (s32 t = 0; t < NTris; t++)
        for (s32 k = 0; k < 3; k++)
        {
            TriIndex[3 * t + k] = GetTriVertIndex(t, k);
            TriVerts[3 * t + k] = GetVertex(TriIndex[3 * t + k]);
        }
    s32 NCells[3] = {m_NCells[0], m_NCells[1], m_NCells[2]};
    vector3 CellSize = m_CellSize;
    collmesh_cells Cells;
    Cells.Counts.assign(m_pCellCounts, m_pCellCounts + m_CellTotal);
    Cells.First.assign(m_pCellFirst, m_pCellFirst + m_CellTotal);
    Cells.Indices.assign(m_pIndices, m_pIndices + m_NIndices);
    if (Version == COLLMESH_VERSION_2000 && NTris > 0)
    {
        // One cell size for all three axes: the largest, with the counts that
        // still cover the box.
        f32 Size = CellSize.x > CellSize.y ? CellSize.x : CellSize.y;
        Size = Size > CellSize.z ? Size : CellSize.z;
        const vector3 Extent = m_BBox.Max - m_BBox.Min;
        for (s32 a = 0; a < 3; a++)
        {
            // Rounds up to cover the extent. Cells of 210 x 150 x 200 over 1050 x 150 x 800 become
            // 210 on each axis with counts 5, 1 and 4: 800 / 210 truncates to 3, which covers only
            // 630, so one is added.
            NCells[a] = static_cast<s32>(Extent[a] / Size);
            if (NCells[a] * Size < Extent[a])
                NCells[a]++;
            if (NCells[a] < 1)
                NCells[a] = 1;
        }
        CellSize = vector3(Size, Size, Size);
        // The old lists belong to the old cells and are built again from the dequantised
        // triangles. For 2001 the grid is unchanged and its lists are kept.
        if (!collmesh_BuildCells(TriVerts.data(), NTris, m_BBox, NCells, CellSize, true, Cells, "relayout"))
            return false;
    }
    // The old block is held until the new one exists. On failure putting the pointer back is
    // enough, since Allocate has not yet touched the array pointers.
    u8* pOld = m_pData;
    m_pData = nullptr;
    if (!Allocate(8, NTris, NVerts, static_cast<s32>(Cells.Counts.size()), static_cast<s32>(Cells.Indices.size())))
    {
        m_pData = pOld;
        return false;
    }
    q_free(pOld);
    for (s32 t = 0; t < NTris; t++)
    {
        u8* pRec = m_pTris + 8 * t;
        for (s32 k = 0; k < 3; k++)
        {
            pRec[2 * k] = static_cast<u8>(TriIndex[3 * t + k]);
            pRec[2 * k + 1] = static_cast<u8>(TriIndex[3 * t + k] >> 8);
        }
        // Surfaces come from the caller alone: a null pSurfaces gives every triangle surface 0.
        pRec[6] = pSurfaces ? pSurfaces[t] : 0;
        pRec[7] = 0;
    }
    for (s32 i = 0; i < 3 * NVerts; i++)
        m_pVerts[i] = Quant[i];
    SetCells(NCells, CellSize, Cells);
    m_Version = Version;
    return true;
}

// Covers the three record sizes. One-byte indices are returned directly; the 6 and 8 byte records
// both begin with three little-endian u16, so bytes 44 and 1 give 44 + 256 = 300. Neither Tri nor
// k is checked.
s32 collmesh::GetTriVertIndex(s32 Tri, s32 k) const
{
    const u8* p = m_pTris + Tri * m_TriBytes;
    if (m_TriBytes == 3)
        return p[k];
    return p[2 * k] | (p[2 * k + 1] << 8);
}

u8 collmesh::GetTriSurface(s32 Tri) const
{
    // Only the 8-byte records carry a surface; the shorter ones answer 0.
    return m_TriBytes == 8 ? m_pTris[Tri * 8 + 6] : 0;
}

// Undoes the quantisation of Build. The result is the stored position, which can differ slightly
// from the vertex first given.
vector3 collmesh::GetVertex(s32 Vert) const
{
    const u16* q = m_pVerts + 3 * Vert;
    return vector3(m_Origin.x + m_Scale.x * q[0], m_Origin.y + m_Scale.y * q[1], m_Origin.z + m_Scale.z * q[2]);
}

// pVerts receives three vertices and is always written; pBox may be null. The box is exact for the
// dequantised vertices, with no margin added.
void collmesh::GetTriVertsAndBBox(s32 Tri, vector3* pVerts, bbox* pBox) const
{
    for (s32 k = 0; k < 3; k++)
        pVerts[k] = GetVertex(GetTriVertIndex(Tri, k));
    if (pBox)
    {
        pBox->Min = pBox->Max = pVerts[0];
        for (s32 k = 1; k < 3; k++)
            for (s32 a = 0; a < 3; a++)
            {
                if (pVerts[k][a] < pBox->Min[a])
                    pBox->Min[a] = pVerts[k][a];
                if (pVerts[k][a] > pBox->Max[a])
                    pBox->Max[a] = pVerts[k][a];
            }
    }
}

// Gives the cells a query box covers, with both ends included. When it returns false, for an empty
// mesh or a box that misses it, pMin and pMax are left unwritten.
bool collmesh::GetCellRange(const bbox& Box, s32* pMin, s32* pMax) const
{
    if (m_NTris <= 0)
        return false;
    // Boxes that only touch count as overlapping. The negated form also turns away a query box
    // holding NaN.
    if (!(Box.Min.x <= m_BBox.Max.x && Box.Max.x >= m_BBox.Min.x && Box.Min.z <= m_BBox.Max.z &&
          Box.Max.z >= m_BBox.Min.z && Box.Min.y <= m_BBox.Max.y && Box.Max.y >= m_BBox.Min.y))
        return false;
    for (s32 a = 0; a < 3; a++)
    {
        // floor() as the integer part of value + 1024, minus 1024; the value is
        // kept inside the grid first so the conversion is always defined.
        const f32 Lo = (Box.Min[a] - m_BBox.Min[a]) / m_CellSize[a];
        const f32 Hi = (Box.Max[a] - m_BBox.Min[a]) / m_CellSize[a];
        // The shift makes truncation round downwards for small negative values: 50 units before
        // the grid with cells of 200 is -0.25, which becomes 1023.75, then 1023, then -1, and is
        // raised to 0 below.
        pMin[a] = collmesh_Index(Lo + 1024.0f, m_NCells[a] - 1 + 1024) - 1024;
        pMax[a] = collmesh_Index(Hi + 1024.0f, m_NCells[a] - 1 + 1024) - 1024;
        if (pMin[a] < 0)
            pMin[a] = 0;
        if (pMax[a] < 0)
            pMax[a] = 0;
    }
    return true;
}

// Estimates the size if each number took just the bits its largest value needs. It feeds the
// statistics only and changes nothing in the mesh.
s32 collmesh::EstimatePackedBytes() const
{
    if (m_NTris <= 0)
        return 0;
    u32 LargestCount = 0;
    for (s32 c = 0; c < m_CellTotal; c++)
        if (m_pCellCounts[c] > LargestCount)
            LargestCount = m_pCellCounts[c];
    const vector3 Extent = m_BBox.Max - m_BBox.Min;
    s64 B = static_cast<s64>(collmesh_Bits(m_NTris)) * m_NIndices;
    for (s32 a = 0; a < 3; a++)
    {
        // Measures the box in quarter units, rounded. An extent of 1050 gives 4200, which needs 13
        // bits for each vertex on that axis.
        f32 Scaled = Extent[a] * 4.0f + 0.5f;
        // Values a u32 cannot hold count as 0, which keeps the cast defined.
        u32 Whole = Scaled > 0.0f && Scaled < 4.0e9f ? static_cast<u32>(Scaled) : 0;
        B += static_cast<s64>(collmesh_Bits(Whole)) * m_NVerts;
    }
    // In a grid from collmesh_BuildCells the first indices never fall from cell to cell, so the
    // last is the largest. The early return guarantees at least one cell, as a mesh with triangles
    // has no zero cell count.
    B += static_cast<s64>(collmesh_Bits(m_pCellFirst[m_CellTotal - 1])) * m_CellTotal;
    B += static_cast<s64>(collmesh_Bits(LargestCount)) * m_CellTotal;
    // The triangle term is counted once, not once per triangle.
    B += 3 * collmesh_Bits(m_NVerts);
    // Rounds to the nearest byte, halves upwards: 19 bits give 2 and 20 give 3.
    return static_cast<s32>((B + 4) / 8);
}

// Called by LoadRaw after a successful compaction. Failing to write is silent and does not affect
// the load.
void collmesh::WriteStatistics(const char* pName) const
{
    // Written only where the program asked for it (its own log folder behind
    // the developer switch): created exclusively and never through a link, so
    // nothing in a shared folder can redirect the write.
    const char* pFolder = collmesh_GetStatsFolder();
    if (!pFolder)
        return;
    char Path[COLLMESH_STATS_FOLDER_SIZE + 32];
    q_sprintf(Path, sizeof(Path), "%s/%s", pFolder, COLLMESH_STATS_FILE);
    ::unlink(Path);
    // O_EXCL fails if the path exists, hence the unlink just before. The file is made anew each
    // time and holds only the mesh written last.
    int fd = ::open(Path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // From here the stream owns the descriptor and fclose closes both; only when fdopen fails must
    // it be closed by hand.
    FILE* f = ::fdopen(fd, "w");
    if (!f)
    {
        ::close(fd);
        return;
    }
    const s32 TriArray = m_NTris * m_TriBytes;
    std::fprintf(f, " Total nVerts nTris nTrisIndices COMPACTED Tris Verts Cells Indices\n");
    std::fprintf(f, " %8d ", m_DataSize);
    std::fprintf(f, "%8d %8d %8d ", m_NVerts, m_NTris, m_NIndices);
    std::fprintf(f, " %8d ", EstimatePackedBytes());
    std::fprintf(f, "%8d %8d %8d %8d", TriArray, 6 * m_NVerts, 4 * m_CellTotal, 2 * m_NIndices);
    std::fprintf(f, " %15s\n", pName ? pName : "Unknown");
    std::fclose(f);
}
