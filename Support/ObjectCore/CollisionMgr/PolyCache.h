// The collision triangle cache g_PolyCache: 200 cm cubes of the world (cells)
// holding the collision polygons of the static geometry in packed buckets,
// built on demand from the collision manager's triangle gathering, recycled
// least recently used first and invalidated where objects change. Fixed
// storage, no allocation. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_bbox.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 POLYCACHE_CELLS = 256;
constexpr s32 POLYCACHE_BUCKETS = 256;
constexpr s32 POLYCACHE_HASH_SIZE = 1024;
constexpr u32 POLYCACHE_HASH_MOD = 1023;
constexpr s32 POLYCACHE_BUCKET_VERTS = 16;
constexpr s32 POLYCACHE_BUCKET_NORMALS = 7;
constexpr s32 POLYCACHE_BUCKET_POLYS = 10;
constexpr f32 POLYCACHE_CELL_SIZE = 200.0f;
constexpr s32 POLYCACHE_NORMAL_NONE = 7; // normal not stored: compute it from A, B, C

// First word of a polygon entry.
constexpr u32 POLYCACHE_W0_KEY_SHIFT = 16;    // bits 16-29: key of the first triangle
constexpr u32 POLYCACHE_W0_FLAT_FLOOR = 1u << 30;
constexpr u32 POLYCACHE_W0_VERTICAL = 1u << 31;
// Second word.
constexpr u32 POLYCACHE_W1_NORMAL_SHIFT = 12; // bits 12-14: index into Normals
constexpr u32 POLYCACHE_W1_KEY_SHIFT = 15;    // bits 15-28: key of the second triangle
constexpr u32 POLYCACHE_KEY_MASK = 0x3FFF;

struct polycache_cell
{
    polycache_cell* pHashNext;
    polycache_cell* pOlder; // toward the least recently used end
    polycache_cell* pNewer; // toward the most recently used end
    s16 FirstBucket;        // -1 none
    s16 CX, CY, CZ;
    s16 HashIndex;          // -1: free
    s16 NumTriangles;       // gathered when built
    s16 Hits;               // since the last statistics display
    s32 IsNew;              // built since the last statistics display
};

// A polygon: vertex indices A, B, C, D (a triangle has D = A; a quad is the
// triangles A B C and A C D), keys, floor and wall bits, extreme-vertex
// indices and the normal index (see the constants above).
struct polycache_poly
{
    u32 W0;
    u32 W1;
    s32 A() const { return W0 & 15; }
    s32 B() const { return (W0 >> 4) & 15; }
    s32 C() const { return (W0 >> 8) & 15; }
    s32 D() const { return (W0 >> 12) & 15; }
    u32 Key1() const { return (W0 >> POLYCACHE_W0_KEY_SHIFT) & POLYCACHE_KEY_MASK; }
    u32 Key2() const { return (W1 >> POLYCACHE_W1_KEY_SHIFT) & POLYCACHE_KEY_MASK; }
    s32 NormalIndex() const { return (W1 >> POLYCACHE_W1_NORMAL_SHIFT) & 7; }
    // Which of A B C D (0..3) holds the minimum (Max false) or maximum of an axis.
    s32 Extreme(s32 Axis, bool bMax) const { return (W1 >> (4 * Axis + (bMax ? 2 : 0))) & 3; }
};

struct polycache_bucket
{
    guid Guid;            // the one object whose polygons it holds
    bbox Box;             // of its polygons, grown by 1
    s16 Next;             // next bucket of the cell, or next free one; -1 ends
    s16 NumPolys;
    u32 CollisionMask;    // the object's collision bits when filled; 0 when it was gone
    u32 AttrMask;         // the object's attribute bits; all ones when it was gone
    vector3 Verts[POLYCACHE_BUCKET_VERTS];
    vector3 Normals[POLYCACHE_BUCKET_NORMALS];
    polycache_poly Polys[POLYCACHE_BUCKET_POLYS];
    const char* pName;    // always "NONAME"

    // Vertex k (0..3 for A..D) of a polygon.
    const vector3& PolyVert(const polycache_poly& P, s32 k) const { return Verts[(P.W0 >> (4 * k)) & 15]; }
};

struct polycache_stats
{
    s32 CacheMisses;
    s32 CacheHits;
    s32 InvalidationMisses;
    s32 InvalidationHits;
    f32 BuildMs;
};

class poly_cache
{
public:
    poly_cache() { ClearCells(); } // usable before Init: every cell free
    // Every cell and bucket free, statistics zero; hooks the cache into the
    // object manager so deactivated objects invalidate their cells.
    void Init();
    void Reset() { Init(); }

    polycache_cell* AcquireCell(s32 cx, s32 cy, s32 cz);
    // Destroys every existing cell the box grown by 2 touches.
    void InvalidateCells(const bbox& Box, guid Object);
    void InvalidateAllCells(); // drops every cached triangle cell
    polycache_cell* FindCell(s32 cx, s32 cy, s32 cz);
    // Cell coordinates of the box's minimum and maximum corners.
    void GetCellRange(const bbox& Box, s32* pMinX, s32* pMinY, s32* pMinZ, s32* pMaxX, s32* pMaxY, s32* pMaxZ) const;
    void GetCellBBox(const polycache_cell* pCell, bbox* pOut) const;
    void Render();

    polycache_bucket& GetBucket(s32 Index) { return m_Buckets[Index]; }
    polycache_cell& GetCell(s32 Index) { return m_Cells[Index]; }
    const polycache_stats& GetStats() const { return m_Stats; }
    s32 GetFreeBucketCount() const;
    s32 GetCellsInUse() const;
    polycache_cell* GetMRU() const { return m_pMRU; }
    polycache_cell* GetLRU() const { return m_pLRU; }

    // The cell coordinate of a world coordinate (the floor of v / 200).
    static s32 CellCoord(f32 v);
    static u32 HashCell(s32 cx, s32 cy, s32 cz);
    // True when some part of the triangle lies in the box.
    static bool TriangleTouchesBox(const vector3& V0, const vector3& V1, const vector3& V2, const bbox& Box);

private:
    polycache_cell* AllocCell();
    s16 AllocBucket(const polycache_cell* pBuilding);
    void DestroyCell(polycache_cell* pCell);
    polycache_cell* BuildNewCell(s32 cx, s32 cy, s32 cz);
    s32 LoadUpBucketWithTriangles(const bbox& Box, polycache_bucket& Bucket, s32 First);
    void ClearStats();
    void ClearCells();
    void Unlink(polycache_cell* pCell);
    void LinkAtMRU(polycache_cell* pCell);
    void LinkAtLRU(polycache_cell* pCell);

    polycache_cell m_Cells[POLYCACHE_CELLS];
    polycache_bucket m_Buckets[POLYCACHE_BUCKETS];
    polycache_cell* m_pHash[POLYCACHE_HASH_SIZE];
    polycache_cell* m_pMRU = nullptr;
    polycache_cell* m_pLRU = nullptr;
    // Every cell older than this one is free (null: no such cell known).
    // Free cells gather at the least recently used end, so the search for a
    // cell to evict starts here instead of walking them all.
    polycache_cell* m_pOldestUsedHint = nullptr;
    s16 m_FreeBucket = -1;
    polycache_stats m_Stats = {};
};
extern poly_cache g_PolyCache;
