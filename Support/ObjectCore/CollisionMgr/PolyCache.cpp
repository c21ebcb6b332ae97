// The collision triangle cache: cells, buckets, the use list, building a cell
// from the gathered triangles (coplanar pairs packed as quads), invalidation
// and the debug view.
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"

#include <algorithm>

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "d3deng_draw.h"
#include "q_context.h"
#include "q_file.h"
#include "q_plane.h"
#include "q_random.h"
#include "q_time.h"

// Keeps world triangles in 200-unit cells that are built on first request and found again through
// a hash of their three coordinates. A request goes through AcquireCell: a hit moves the cell to
// the newest end of the use list, and a miss recycles the oldest cell, gathers triangles through
// g_CollisionMgr and packs them into a chain of buckets. Cells and buckets come from fixed arrays,
// so when buckets run out the oldest other cells in use are destroyed to supply more. Destroyed
// cells go to the oldest end, so free cells stay together there, and both eviction and
// InvalidateAllCells rely on that order. Object changes arrive through a hook set by Init and drop
// the cells near the changed box.
poly_cache g_PolyCache;

namespace
{
const char s_PolyCacheNoName[] = "NONAME";
// As a cosine this is about 0.81 degrees. It decides both whether two triangles may join into a
// quad and whether two polygons may share a stored normal.
constexpr f32 POLYCACHE_COPLANAR_DOT = 0.9999f;
// One clip of a convex polygon adds at most one point, so a triangle cut by six faces has at most
// 9 and stays well under this cap.
constexpr s32 POLYCACHE_CLIP_POINTS = 24;

// A plain function, because the object manager's hook takes no member function; it passes the
// change on to the one global cache.
void polycache_ObjectChanged(const bbox& Box, guid Object)
{
    g_PolyCache.InvalidateCells(Box, Object);
}

vector3 polycache_Normal(const vector3& A, const vector3& B, const vector3& C)
{
    vector3 n = (B - A).Cross(C - A);
    n.SafeNormalize();
    return n;
}

void polycache_Grow(bbox& Box, f32 d)
{
    Box.Min -= vector3(d, d, d);
    Box.Max += vector3(d, d, d);
}
} // namespace

//==============================================================================
// Cells and the use list.

s32 poly_cache::CellCoord(f32 v)
{
    // The floor of v / 200 as the integer part of v / 200 + 4096, minus 4096;
    // kept inside the 16-bit cell coordinates first.
    f32 f = v * 0.005f + 4096.0f;
    // Written as a negated test so that a NaN also lands on the lower limit. The two limits give
    // cells -32096 and 31904, which both fit the s16 fields of a cell. Near the origin, v = -1
    // gives 4095.995, cut to 4095, so cell -1 rather than 0.
    if (!(f > -28000.0f))
        f = -28000.0f;
    if (f > 36000.0f)
        f = 36000.0f;
    return static_cast<s32>(f) - 4096;
}

u32 poly_cache::HashCell(s32 cx, s32 cy, s32 cz)
{
    // The casts make negative coordinates wrap as unsigned values instead of overflowing. Since
    // 1024 leaves 1 when divided by 1023, small non-negative coordinates hash to their sum: (1, 2,
    // 3) gives 1050627, which leaves 6. Cells such as (3, 2, 1) therefore share that chain, and a
    // lookup must compare all three coordinates.
    u32 Key = (static_cast<u32>(cx) * 1024u + static_cast<u32>(cy)) * 1024u + static_cast<u32>(cz);
    return Key % POLYCACHE_HASH_MOD;
}

// The cell must be on the list. One with both links null is taken for the sole member, and both
// ends of the list become null.
void poly_cache::Unlink(polycache_cell* pCell)
{
    // The hint cell leaves: the cells older than its newer neighbour (or
    // than its older one, at the newest end) are still all free.
    if (pCell == m_pOldestUsedHint)
        m_pOldestUsedHint = pCell->pNewer ? pCell->pNewer : pCell->pOlder;
    if (pCell->pOlder)
        pCell->pOlder->pNewer = pCell->pNewer;
    else
        m_pLRU = pCell->pNewer;
    if (pCell->pNewer)
        pCell->pNewer->pOlder = pCell->pOlder;
    else
        m_pMRU = pCell->pOlder;
    pCell->pOlder = pCell->pNewer = nullptr;
}

void poly_cache::LinkAtMRU(polycache_cell* pCell)
{
    pCell->pOlder = m_pMRU;
    pCell->pNewer = nullptr;
    if (m_pMRU)
        m_pMRU->pNewer = pCell;
    else
        m_pLRU = pCell;
    m_pMRU = pCell;
}

// The place for freed cells: AllocCell takes from this end, so they are reused before a cell in
// use has to be evicted.
void poly_cache::LinkAtLRU(polycache_cell* pCell)
{
    pCell->pNewer = m_pLRU;
    pCell->pOlder = nullptr;
    if (m_pLRU)
        m_pLRU->pOlder = pCell;
    else
        m_pMRU = pCell;
    m_pLRU = pCell;
}

void poly_cache::ClearStats()
{
    m_Stats = polycache_stats{};
}

void poly_cache::Init()
{
    // The constructor clears as well but sets no hook, so object changes start to reach the cache
    // here.
    ClearCells();
    obj_SetCollisionChangedHook(polycache_ObjectChanged);
}

void poly_cache::ClearCells()
{
    // The ends must be null before the loop below, because LinkAtMRU joins the new cell to
    // whatever m_pMRU points at. The old links of the cells are overwritten, never followed, which
    // lets the constructor run this on unset memory.
    m_pMRU = m_pLRU = nullptr;
    m_pOldestUsedHint = nullptr;
    for (s32 i = 0; i < POLYCACHE_HASH_SIZE; i++)
        m_pHash[i] = nullptr;
    // From the least recently used end the list runs 255, 254, ..., 0.
    for (s32 i = POLYCACHE_CELLS - 1; i >= 0; i--)
    {
        polycache_cell& C = m_Cells[i];
        C.pHashNext = nullptr;
        C.FirstBucket = -1;
        C.CX = C.CY = C.CZ = 0;
        C.HashIndex = -1;
        C.NumTriangles = 0;
        C.Hits = 0;
        C.IsNew = 0;
        LinkAtMRU(&C);
    }
    for (s32 i = 0; i < POLYCACHE_BUCKETS; i++)
    {
        // Chains the buckets 0, 1, ..., 255 into the free list, with -1 after the last.
        m_Buckets[i].Next = static_cast<s16>(i + 1 < POLYCACHE_BUCKETS ? i + 1 : -1);
        m_Buckets[i].NumPolys = 0;
        m_Buckets[i].pName = s_PolyCacheNoName;
    }
    m_FreeBucket = 0;
    ClearStats();
}

polycache_cell* poly_cache::FindCell(s32 cx, s32 cy, s32 cz)
{
    for (polycache_cell* p = m_pHash[HashCell(cx, cy, cz)]; p; p = p->pHashNext)
        if (p->CX == cx && p->CY == cy && p->CZ == cz)
            return p;
    return nullptr;
}

// Both ends of the range are inclusive, and a maximum exactly on a boundary counts the next cell:
// x from 0 to 200 gives cells 0 and 1.
void poly_cache::GetCellRange(const bbox& Box, s32* pMinX, s32* pMinY, s32* pMinZ, s32* pMaxX, s32* pMaxY,
                              s32* pMaxZ) const
{
    *pMinX = CellCoord(Box.Min.x);
    *pMinY = CellCoord(Box.Min.y);
    *pMinZ = CellCoord(Box.Min.z);
    *pMaxX = CellCoord(Box.Max.x);
    *pMaxY = CellCoord(Box.Max.y);
    *pMaxZ = CellCoord(Box.Max.z);
}

void poly_cache::GetCellBBox(const polycache_cell* pCell, bbox* pOut) const
{
    // The exact cube without margin: cell (1, -1, 0) spans 200..400, -200..0 and 0..200.
    // BuildNewCell adds its own margin.
    pOut->Min = vector3(POLYCACHE_CELL_SIZE * pCell->CX, POLYCACHE_CELL_SIZE * pCell->CY,
                        POLYCACHE_CELL_SIZE * pCell->CZ);
    pOut->Max = pOut->Min + vector3(POLYCACHE_CELL_SIZE, POLYCACHE_CELL_SIZE, POLYCACHE_CELL_SIZE);
}

s32 poly_cache::GetFreeBucketCount() const
{
    s32 n = 0;
    // The bound on n ends the walk even if the chain were to loop.
    for (s16 b = m_FreeBucket; b >= 0 && n <= POLYCACHE_BUCKETS; b = m_Buckets[b].Next)
        n++;
    return n;
}

s32 poly_cache::GetCellsInUse() const
{
    s32 n = 0;
    for (s32 i = 0; i < POLYCACHE_CELLS; i++)
        n += m_Cells[i].HashIndex != -1;
    return n;
}

polycache_cell* poly_cache::AllocCell()
{
    qcontext Scope("poly_cache::AllocCell");
    polycache_cell* pCell = m_pLRU;
    // A cell in use must first give back its buckets and leave its hash chain. DestroyCell puts it
    // back at the oldest end, so the Unlink below still finds it on the list.
    if (pCell->HashIndex != -1)
        DestroyCell(pCell);
    Unlink(pCell);
    LinkAtMRU(pCell);
    return pCell;
}

// Takes a bucket off the free list, evicting cells until there is one. The cell under construction
// is passed in because it already counts as in use and would otherwise be a possible victim,
// losing the buckets just filled.
s16 poly_cache::AllocBucket(const polycache_cell* pBuilding)
{
    qcontext Scope("poly_cache::AllocBucket");
    // A loop, since a victim may own no bucket: a cell whose gathering found nothing has an empty
    // chain, and destroying it frees a cell but no storage.
    while (m_FreeBucket < 0)
    {
        // The first cell in use from the least recently used end; the cells
        // before the hint are free and need no look.
        polycache_cell* pVictim = m_pOldestUsedHint ? m_pOldestUsedHint : m_pLRU;
        bool bPassedOnlyFree = true;
        while (pVictim && (pVictim->HashIndex == -1 || pVictim == pBuilding))
        {
            // Once the walk has stepped over the cell being built, the cells behind it are no
            // longer all free, and the hint must not move past it.
            bPassedOnlyFree = bPassedOnlyFree && pVictim->HashIndex == -1;
            pVictim = pVictim->pNewer;
        }
        // Only the cell being built holds buckets: it keeps what it has.
        if (!pVictim)
            return -1;
        // Set before the victim is destroyed: its Unlink then moves the hint on to the newer
        // neighbour, so the next search starts there.
        if (bPassedOnlyFree)
            m_pOldestUsedHint = pVictim;
        DestroyCell(pVictim);
    }
    s16 b = m_FreeBucket;
    m_FreeBucket = m_Buckets[b].Next;
    // Ends the chain at once, so the cell's bucket list is properly closed even before the next
    // bucket is attached.
    m_Buckets[b].Next = -1;
    return b;
}

// Returns a cell to the free state: buckets to the free list, out of its hash chain, then to the
// oldest end of the use list. The cell's memory stays in place, so pointers to it remain valid but
// describe a free cell.
void poly_cache::DestroyCell(polycache_cell* pCell)
{
    qcontext Scope("poly_cache::DestroyCell");
    for (s16 b = pCell->FirstBucket; b >= 0;)
    {
        // Next serves both the cell's chain and the free list, so it is read before the bucket is
        // pushed onto the free list.
        s16 Next = m_Buckets[b].Next;
        m_Buckets[b].Next = m_FreeBucket;
        m_FreeBucket = b;
        b = Next;
    }
    pCell->FirstBucket = -1;
    // HashIndex names the chain to search, so it is reset only after the cell has been taken out
    // of it.
    if (pCell->HashIndex >= 0)
    {
        polycache_cell** pp = &m_pHash[pCell->HashIndex];
        while (*pp && *pp != pCell)
            pp = &(*pp)->pHashNext;
        if (*pp)
            *pp = pCell->pHashNext;
    }
    Unlink(pCell);
    LinkAtLRU(pCell);
    pCell->HashIndex = -1;
    pCell->pHashNext = nullptr;
    pCell->CX = pCell->CY = pCell->CZ = 0;
}

// The returned cell keeps its contents until a later build evicts it or an invalidation reaches
// it, so callers should not hold the pointer across further calls.
polycache_cell* poly_cache::AcquireCell(s32 cx, s32 cy, s32 cz)
{
    qcontext Scope("poly_cache::AcquireCell");
    if (polycache_cell* pCell = FindCell(cx, cy, cz))
    {
        m_Stats.CacheHits++;
        pCell->Hits++;
        Unlink(pCell);
        LinkAtMRU(pCell);
        return pCell;
    }
    m_Stats.CacheMisses++;
    return BuildNewCell(cx, cy, cz);
}

polycache_cell* poly_cache::BuildNewCell(s32 cx, s32 cy, s32 cz)
{
    qcontext Scope("poly_cache::BuildNewCell");
    qtimer Watch;
    Watch.Start();
    polycache_cell* pCell = AllocCell();
    const u32 Hash = HashCell(cx, cy, cz);
    // From here the cell counts as in use and can be found. AllocBucket relies on this, treating
    // cells with index -1 as free ones to step over.
    pCell->HashIndex = static_cast<s16>(Hash);
    pCell->CX = static_cast<s16>(cx);
    pCell->CY = static_cast<s16>(cy);
    pCell->CZ = static_cast<s16>(cz);
    pCell->pHashNext = m_pHash[Hash];
    m_pHash[Hash] = pCell;
    pCell->FirstBucket = -1;
    pCell->NumTriangles = 0;
    pCell->IsNew = 1;

    bbox Box;
    GetCellBBox(pCell, &Box);
    // The margin of 1 puts a triangle lying exactly on a cell boundary into both neighbours. A
    // floor at y = 200 is strictly inside -1..201 and 199..401, whereas the plane test in
    // TriangleTouchesBox rejects a triangle lying in a face of the box.
    polycache_Grow(Box, 1.0f);
    g_CollisionMgr.GatherPolyCacheTriangles(&Box);
    const s32 NumGathered = g_CollisionMgr.m_NumGathered;
    // Counts what was gathered, before the box test and the joining into quads, so it can exceed
    // the number of polygons stored.
    pCell->NumTriangles = static_cast<s16>(NumGathered);

    s32 First = 0;
    s16 Last = -1;
    // Each pass fills one bucket and goes on from the first triangle it did not consume. Twelve
    // triangles of one object that share no vertices and all touch the box go in as 5, 5 and 2,
    // because five already need 15 of the 16 vertices.
    while (First < NumGathered)
    {
        s16 b = AllocBucket(pCell);
        if (b < 0)
            break;
        if (Last < 0)
            pCell->FirstBucket = b;
        else
            m_Buckets[Last].Next = b;
        Last = b;
        s32 Used = LoadUpBucketWithTriangles(Box, m_Buckets[b], First);
        // Guarantees progress, so the loop ends whatever the fill returns.
        First += Used > 0 ? Used : 1;
    }
    m_Stats.BuildMs += Watch.StopMs();
    return pCell;
}

//==============================================================================
// Filling a bucket.

bool poly_cache::TriangleTouchesBox(const vector3& V0, const vector3& V1, const vector3& V2, const bbox& Box)
{
    // The triangle's box grown by 1 must overlap the box.
    for (s32 a = 0; a < 3; a++)
    {
        // The cheap test first: separation on a single axis settles it without computing a normal.
        const f32 Lo = std::min(V0[a], std::min(V1[a], V2[a])) - 1.0f;
        const f32 Hi = std::max(V0[a], std::max(V1[a], V2[a])) + 1.0f;
        if (Lo > Box.Max[a] || Hi < Box.Min[a])
            return false;
    }
    // The plane must pass through the box: the corner farthest along the
    // normal strictly in front, the opposite one strictly behind.
    const vector3 N = polycache_Normal(V0, V1, V2);
    const f32 D = -N.Dot(V0);
    vector3 Far, Near;
    for (s32 a = 0; a < 3; a++)
    {
        // The signs of the normal pick the two corners, so two dot products stand for testing all
        // eight.
        Far[a] = N[a] >= 0.0f ? Box.Max[a] : Box.Min[a];
        Near[a] = N[a] >= 0.0f ? Box.Min[a] : Box.Max[a];
    }
    if (!(N.Dot(Far) + D > 0.0f) || !(N.Dot(Near) + D < 0.0f))
        return false;
    // Quick acceptance for the common cases. The clip is left for triangles that cross the box
    // with their corners and centre outside it.
    if (Box.Contains(V0) || Box.Contains(V1) || Box.Contains(V2) || Box.Contains((V0 + V1 + V2) * 0.33333f))
        return true;
    // Clip against the six faces: the three lower ones, then the three upper
    // (the order and the points a clip by their planes gives).
    vector3 Buf[2][2 * POLYCACHE_CLIP_POINTS];
    // The two buffers swap roles on each pass: face 0 reads buffer 0 and writes buffer 1, face 1
    // does the reverse. The distance functions are positive inside the box, and a polygon cut down
    // to no points ends the loop early.
    Buf[0][0] = V0;
    Buf[0][1] = V1;
    Buf[0][2] = V2;
    s32 n = 3;
    for (s32 i = 0; i < 6 && n > 0; i++)
    {
        // The face plane's own distance (a unit axis normal): the component
        // less the lower bound, or the upper bound less the component.
        const s32 Axis = i % 3;
        const f32 Bound = i >= 3 ? Box.Max[Axis] : Box.Min[Axis];
        s32 Out = 0;
        if (i >= 3)
            plane::ClipPolygonBy(Buf[(i + 1) & 1], Out, Buf[i & 1], n,
                                 [Axis, Bound](const vector3& p) { return Bound - p[Axis]; });
        else
            plane::ClipPolygonBy(Buf[(i + 1) & 1], Out, Buf[i & 1], n,
                                 [Axis, Bound](const vector3& p) { return p[Axis] - Bound; });
        n = Out > POLYCACHE_CLIP_POINTS ? POLYCACHE_CLIP_POINTS : Out;
    }
    return n > 0;
}

// Fills one bucket from the gathered triangles starting at First, which must be a valid index, and
// returns how many it consumed. Triangles that miss the box are counted too, so the result is a
// step through the gathered list, not a number of polygons.
s32 poly_cache::LoadUpBucketWithTriangles(const bbox& Box, polycache_bucket& Bucket, s32 First)
{
    qcontext Scope("poly_cache::LoadUpBucketWithTriangles");
    collision_mgr& CM = g_CollisionMgr;
    Bucket.Box.Clear();
    Bucket.NumPolys = 0;
    Bucket.Guid = CM.m_GatherTris[First].Guid;
    if (object* pObj = g_ObjMgr.LockObject(Bucket.Guid))
    {
        Bucket.CollisionMask = pObj->GetCollisionMask();
        Bucket.AttrMask = pObj->GetAttrBits();
    }
    else
    {
        // Without the object there are no bits to copy, so fixed values stand in for them.
        Bucket.CollisionMask = 0;
        Bucket.AttrMask = 0xFFFFFFFFu;
    }
    Bucket.pName = s_PolyCacheNoName;
    s32 NumVerts = 0;
    // Each triangle's normal as it was added (a merge test compares the
    // triangles still single with the new one's).
    vector3 TriNormals[POLYCACHE_BUCKET_POLYS];

    s32 i = First;
    for (; i < CM.m_NumGathered; i++)
    {
        const collision_gather_tri& G = CM.m_GatherTris[i];
        // A bucket carries one Guid and one pair of masks, so a change of object ends it. The
        // polygon limit is tested before any joining, so a full bucket also ends when the next
        // triangle could have completed a quad.
        if (Bucket.NumPolys >= POLYCACHE_BUCKET_POLYS || G.Guid != Bucket.Guid)
            break;
        if (!TriangleTouchesBox(G.V0, G.V1, G.V2, Box))
            continue;
        const vector3* pV[3] = {&G.V0, &G.V1, &G.V2};
        s32 Index[3];
        bool bFull = false;
        for (s32 k = 0; k < 3 && !bFull; k++)
        {
            Index[k] = -1;
            // Shared corners are stored once, and joining depends on it: two triangles are
            // recognised as neighbours by equal indices, not by comparing positions again.
            for (s32 v = 0; v < NumVerts; v++)
                if (Bucket.Verts[v] == *pV[k])
                {
                    Index[k] = v;
                    break;
                }
            if (Index[k] < 0)
            {
                if (NumVerts == POLYCACHE_BUCKET_VERTS)
                    bFull = true;
                else
                {
                    Bucket.Verts[NumVerts] = *pV[k];
                    Index[k] = NumVerts++;
                }
            }
        }
        // The triangle is not consumed and opens the next bucket. Corners it has already added
        // stay in Verts, but no polygon refers to them.
        if (bFull)
            break;
        const u32 Key = G.Key & POLYCACHE_KEY_MASK;
        const vector3 n = polycache_Normal(Bucket.Verts[Index[0]], Bucket.Verts[Index[1]], Bucket.Verts[Index[2]]);
        bool bMerged = false;
        for (s32 p = 0; p < Bucket.NumPolys; p++)
        {
            polycache_poly& P = Bucket.Polys[p];
            // D differing from A marks a quad, which has no room for another triangle.
            if (P.D() != P.A())
                continue;
            const s32 A = P.A(), B = P.B(), C = P.C();
            if (TriNormals[p].Dot(n) < POLYCACHE_COPLANAR_DOT)
                continue;
            // Tries the three rotations of the new triangle for an edge shared in opposite
            // directions, which means both have the same winding. With A B C = 0 1 2 and a new
            // triangle 0 2 3, the second case matches and gives 0 1 2 3.
            for (s32 r = 0; r < 3; r++)
            {
                const s32 I = Index[r], J = Index[(r + 1) % 3], K = Index[(r + 2) % 3];
                s32 Q[4];
                // In all three cases the first three indices of Q are the old triangle, merely
                // rotated, and the first, third and fourth are the new one. This keeps the key in
                // W0 with the triangle A B C and lets the key in W1 belong to A C D.
                if (A == I && B == K)
                {
                    Q[0] = B; Q[1] = C; Q[2] = A; Q[3] = J;
                }
                else if (A == I && C == J)
                {
                    Q[0] = A; Q[1] = B; Q[2] = C; Q[3] = K;
                }
                else if (B == I && C == K)
                {
                    Q[0] = C; Q[1] = A; Q[2] = B; Q[3] = J;
                }
                else
                    continue;
                P.W0 = (P.W0 & ~0xFFFFu) | static_cast<u32>(Q[0] | (Q[1] << 4) | (Q[2] << 8) | (Q[3] << 12));
                P.W1 = (P.W1 & ~(POLYCACHE_KEY_MASK << POLYCACHE_W1_KEY_SHIFT)) | (Key << POLYCACHE_W1_KEY_SHIFT);
                bMerged = true;
                break;
            }
        }
        if (!bMerged)
        {
            TriNormals[Bucket.NumPolys] = n;
            polycache_poly& P = Bucket.Polys[Bucket.NumPolys++];
            // D repeats A to mark a single triangle, and both words receive the same key, so
            // reading either key gives a valid answer until a join replaces the second.
            P.W0 = static_cast<u32>(Index[0] | (Index[1] << 4) | (Index[2] << 8) | (Index[0] << 12)) |
                   (Key << POLYCACHE_W0_KEY_SHIFT);
            P.W1 = Key << POLYCACHE_W1_KEY_SHIFT;
        }
    }

    // Finish every polygon: box, extreme vertices, floor and wall bits, normal.
    s32 NumNormals = 0;
    for (s32 p = 0; p < Bucket.NumPolys; p++)
    {
        // Done after all joins, because a join reorders the vertices and the extreme indices refer
        // to positions 0 to 3 in that order.
        polycache_poly& P = Bucket.Polys[p];
        const vector3* V[4] = {&Bucket.PolyVert(P, 0), &Bucket.PolyVert(P, 1), &Bucket.PolyVert(P, 2),
                               &Bucket.PolyVert(P, 3)};
        u32 Extremes = 0;
        for (s32 a = 0; a < 3; a++)
        {
            s32 Lo = 0, Hi = 0;
            for (s32 k = 1; k < 4; k++)
            {
                // Ties go to the later vertex. In a triangle whose A is lowest this yields 3, that
                // is D, which is the same vertex as A.
                if ((*V[k])[a] <= (*V[Lo])[a])
                    Lo = k;
                if ((*V[k])[a] >= (*V[Hi])[a])
                    Hi = k;
            }
            // Four bits per axis, the minimum in the lower two. With y lowest at C and highest at
            // B this is 2 | (1 << 2) = 6, shifted by 4 to 0x60.
            Extremes |= static_cast<u32>(Lo | (Hi << 2)) << (4 * a);
            // The extremes of the three axes together bound the whole polygon, so the box needs no
            // further points.
            Bucket.Box.AddPoint(*V[Lo]);
            Bucket.Box.AddPoint(*V[Hi]);
        }
        // Reads back the y field just packed: bits 4-5 hold the lowest vertex, bits 6-7 the
        // highest.
        const f32 Height = (*V[(Extremes >> 6) & 3]).y - (*V[(Extremes >> 4) & 3]).y;
        const vector3 N = polycache_Normal(*V[0], *V[1], *V[2]);
        u32 W0 = P.W0 & ~(POLYCACHE_W0_FLAT_FLOOR | POLYCACHE_W0_VERTICAL);
        // The two bits are decided separately: this one needs a normal not pointing down and less
        // than 0.5 of height, the next a normal within 0.0001 of horizontal.
        if (N.y >= 0.0f && Height < 0.5f)
            W0 |= POLYCACHE_W0_FLAT_FLOOR;
        if (N.y < 0.0001f && N.y > -0.0001f)
            W0 |= POLYCACHE_W0_VERTICAL;
        s32 NormalIndex = POLYCACHE_NORMAL_NONE;
        for (s32 k = 0; k < NumNormals; k++)
            if (Bucket.Normals[k].Dot(N) > POLYCACHE_COPLANAR_DOT)
            {
                NormalIndex = k;
                break;
            }
        // Indices 0 to 6 fit the three-bit field beside the value 7 for none. Once seven normals
        // are stored, a polygon with a further direction keeps 7 and its readers compute the
        // normal, as Render does.
        if (NormalIndex == POLYCACHE_NORMAL_NONE && NumNormals < POLYCACHE_BUCKET_NORMALS)
        {
            Bucket.Normals[NumNormals] = N;
            NormalIndex = NumNormals++;
        }
        P.W0 = W0;
        P.W1 = (P.W1 & (POLYCACHE_KEY_MASK << POLYCACHE_W1_KEY_SHIFT)) | Extremes |
               (static_cast<u32>(NormalIndex) << POLYCACHE_W1_NORMAL_SHIFT);
    }
    polycache_Grow(Bucket.Box, 1.0f);
    return i - First;
}

//==============================================================================
// Invalidation and the debug view.

void poly_cache::InvalidateCells(const bbox& Box, guid Object)
{
    qcontext Scope("poly_cache::InvalidateCells");
    (void)Object; // named only by a debug message that is off
    bbox Grown = Box;
    // Cells hold triangles from up to 1 beyond their cube, so the box must reach further than
    // itself. An object ending at x = 199.5 may have triangles in cell 1, whose gathering box
    // starts at 199; grown to 201.5, the range includes that cell.
    polycache_Grow(Grown, 2.0f);
    s32 x0, y0, z0, x1, y1, z1;
    GetCellRange(Grown, &x0, &y0, &z0, &x1, &y1, &z1);
    // A box larger than the whole cache is an invalidation of everything.
    if (static_cast<s64>(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > 4 * POLYCACHE_CELLS)
    {
        for (s32 i = 0; i < POLYCACHE_CELLS; i++)
        {
            polycache_cell& C = m_Cells[i];
            // The range still applies, so cells in use outside it survive. The scan goes by array
            // index, so the relinking done by DestroyCell does not disturb it.
            if (C.HashIndex != -1 && C.CX >= x0 && C.CX <= x1 && C.CY >= y0 && C.CY <= y1 && C.CZ >= z0 &&
                C.CZ <= z1)
            {
                DestroyCell(&C);
                m_Stats.InvalidationHits++;
            }
        }
        return;
    }
    for (s32 x = x0; x <= x1; x++)
        for (s32 y = y0; y <= y1; y++)
            for (s32 z = z0; z <= z1; z++)
            {
                if (polycache_cell* pCell = FindCell(x, y, z))
                {
                    DestroyCell(pCell);
                    m_Stats.InvalidationHits++;
                }
                else
                    m_Stats.InvalidationMisses++;
            }
}

void poly_cache::InvalidateAllCells()
{
    qcontext Scope("poly_cache::InvalidateAllCells");
    // Cells in use sit together at the newest end and each destroyed one moves to the other, so
    // the first free cell to appear here means none in use is left.
    while (m_pMRU && m_pMRU->HashIndex != -1)
        DestroyCell(m_pMRU);
}

void poly_cache::Render()
{
    qrandom Random;
    qcolor Colors[127];
    for (s32 i = 0; i < 127; i++)
        Colors[i] = qcolor(static_cast<u8>(Random.irand(0, 255)), static_cast<u8>(Random.irand(0, 255)),
                           static_cast<u8>(Random.irand(0, 255)), 255);
    s32 CellsHit = 0, BucketsHit = 0, Walked = 0;
    for (polycache_cell* pCell = m_pMRU; pCell && Walked < 200; pCell = pCell->pOlder, Walked++)
    {
        // Hits is reset at the end of each display, so a cell appears when it was found again
        // since the previous one.
        if (pCell->HashIndex == -1 || pCell->Hits == 0)
            continue;
        CellsHit++;
        for (s16 b = pCell->FirstBucket; b >= 0; b = m_Buckets[b].Next)
        {
            const polycache_bucket& B = m_Buckets[b];
            BucketsHit++;
            for (s32 p = 0; p < B.NumPolys; p++)
            {
                const polycache_poly& P = B.Polys[p];
                vector3 N = P.NormalIndex() == POLYCACHE_NORMAL_NONE
                                ? polycache_Normal(B.PolyVert(P, 0), B.PolyVert(P, 1), B.PolyVert(P, 2))
                                : B.Normals[P.NormalIndex()];
                vector3 Pts[4], Centre(0, 0, 0);
                for (s32 k = 0; k < 4; k++)
                {
                    // Drawn 2 units in front of the surface along the normal, so it does not
                    // coincide with the geometry.
                    Pts[k] = B.PolyVert(P, k) + N * 2.0f;
                    Centre += B.PolyVert(P, k);
                }
                draw_Polygon(Pts, P.D() == P.A() ? 3 : 4, Colors[P.Key1() % 127], TRUE);
                // The sum holds four vertices even for a triangle, where A counts twice and draws
                // the marker towards it.
                Centre *= 0.25f;
                if (P.W0 & POLYCACHE_W0_FLAT_FLOOR)
                    draw_Marker(Centre, qcolor(0, 255, 0, 255));
                if (P.W0 & POLYCACHE_W0_VERTICAL)
                    draw_Marker(Centre, qcolor(255, 0, 0, 255));
            }
        }
        if (pCell->IsNew)
        {
            bbox Box;
            GetCellBBox(pCell, &Box);
            draw_BBox(Box, qcolor(255, 0, 0, 255));
        }
    }
    q_printfxy(0, 3, "-----------------------");
    q_printfxy(0, 4, "nCellsHit             %d", CellsHit);
    q_printfxy(0, 5, "nBucketsHit           %d", BucketsHit);
    q_printfxy(0, 6, "SizeBuckets           %d bytes", static_cast<s32>(sizeof(m_Buckets)));
    q_printfxy(0, 7, "nCacheMisses          %d  %5.3f", m_Stats.CacheMisses, m_Stats.BuildMs);
    q_printfxy(0, 8, "nCacheHits            %d", m_Stats.CacheHits);
    q_printfxy(0, 9, "nInvalidationMisses   %d", m_Stats.InvalidationMisses);
    q_printfxy(0, 10, "nInvalidationHits     %d", m_Stats.InvalidationHits);
    // The counters start again here, so the figures shown cover the time between two displays.
    ClearStats();
    for (s32 i = 0; i < POLYCACHE_CELLS; i++)
    {
        m_Cells[i].Hits = 0;
        m_Cells[i].IsNew = 0;
    }
}
