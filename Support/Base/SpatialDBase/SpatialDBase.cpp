// The spatial database: hashed grid cells of three levels, catch-all cells for
// large owners, and the block stores of cells and links.
#include "Support/Base/SpatialDBase/SpatialDBase.h"

#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"

#include <cstring>

// Files owners, by world box, under the grid cells their box touches, and lets callers visit the
// cells near a box. AcquireLinks grows the box by one unit, turns it into a cell range at level 0
// and at level 1 or 2, and FileAtLevel hangs one link per cell, or a single link on the level's
// catch-all cell when the range is large. Each link sits in two chains at once: the cell's list
// through Next and Prev, and the owner's chain through OwnerNext, which ReleaseLinks follows to
// undo the filing. Cells come into being with their first link and go back to the free list with
// their last. Init must run before filing or traversal, and the pools, free lists and counters are
// shared by all three levels.
spatial_dbase g_SpatialDBase;

namespace
{
// Usable link blocks: link indices stay below SPATIAL_LINK_LIMIT.
constexpr u32 SPATIAL_MAX_LINK_BLOCKS = SPATIAL_LINK_LIMIT / SPATIAL_LINKS_PER_BLOCK;
// Refusals logged one by one per Init before the log goes quiet.
constexpr s32 SPATIAL_REFUSALS_LOGGED = 16;

// Widens a box by one unit on each side, so 0..10 becomes -1..11. A flat box gains thickness, and
// a box that just touches a cell border is also filed in the neighbouring cell. Filing, refiling
// and traversal must use the same margin for their ranges to agree.
bbox sdbase_Grow(const bbox& Box)
{
    bbox G;
    G.Min = Box.Min - vector3(1.0f, 1.0f, 1.0f);
    G.Max = Box.Max + vector3(1.0f, 1.0f, 1.0f);
    return G;
}
} // namespace

// Allocates nothing: the tables are set to the same empty state that Kill leaves, so the
// destructor or a first Init can call Kill on it. The edges of 1.0 only keep each size consistent
// with its inverse until Init sets real ones.
spatial_dbase::spatial_dbase()
    : m_nCellBlocks(0), m_nLinkBlocks(0), m_nCellsInUse(0), m_nLinksInUse(0), m_FreeCell(SPATIAL_NONE),
      m_FreeLink(SPATIAL_NONE), m_Limit(0.0f), m_bInitialised(FALSE), m_nRefused(0)
{
    for (s32 i = 0; i < SPATIAL_MAX_BLOCKS; i++)
    {
        m_pCellBlocks[i] = nullptr;
        m_pLinkBlocks[i] = nullptr;
    }
    for (s32 l = 0; l < SPATIAL_LEVEL_COUNT; l++)
    {
        sdbase_level& L = m_Levels[l];
        L.CellCount = 0;
        L.CellSize = L.CellHeight = 1.0f;
        L.InvCellSize = L.InvCellHeight = 1.0f;
        for (s32 b = 0; b < SPATIAL_CHAIN_COUNT; b++)
            L.Hash[b] = SPATIAL_NONE;
        L.CatchAll = SPATIAL_NONE;
    }
}

spatial_dbase::~spatial_dbase() { Kill(); }

void spatial_dbase::Init(f32 CellSize0, f32 CellHeight0, f32 CellSize1, f32 CellHeight1, f32 CellSize2,
                         f32 CellHeight2, f32 Limit)
{
    // Starts from empty stores, so a second Init drops all earlier filings instead of leaking
    // their blocks.
    Kill();
    m_Limit = Limit;
    m_nRefused = 0;
    const f32 Sizes[SPATIAL_LEVEL_COUNT][2] = {
        {CellSize0, CellHeight0}, {CellSize1, CellHeight1}, {CellSize2, CellHeight2}};
    for (s32 l = 0; l < SPATIAL_LEVEL_COUNT; l++)
    {
        sdbase_level& L = m_Levels[l];
        // Must be zeroed before AllocCell below, which counts the catch-all cell; a fresh level
        // therefore starts at 1.
        L.CellCount = 0;
        for (s32 b = 0; b < SPATIAL_CHAIN_COUNT; b++)
            L.Hash[b] = SPATIAL_NONE;
        L.CellSize = Sizes[l][0];
        L.CellHeight = Sizes[l][1];
        // The inverses turn the division in CellCoord into a multiplication, so each cell size and
        // height must be non-zero.
        L.InvCellSize = 1.0f / L.CellSize;
        L.InvCellHeight = 1.0f / L.CellHeight;
        // Passing FALSE keeps the cell out of the hash, so FindCell cannot return it for
        // coordinates 0, 0, 0.
        L.CatchAll = AllocCell(0, 0, 0, l, FALSE);
    }
    m_bInitialised = TRUE;
}

// Frees the blocks as wholes without unfiling owners one by one. Link heads held by owners are not
// reached from here; a ReleaseLinks call while the stores are empty finds no link and just sets
// the head to SPATIAL_NONE. The refusal count stays readable until the next Init. A repeated call
// frees nothing.
void spatial_dbase::Kill()
{
    for (u32 i = 0; i < m_nCellBlocks; i++)
    {
        q_free(m_pCellBlocks[i]);
        m_pCellBlocks[i] = nullptr;
    }
    for (u32 i = 0; i < m_nLinkBlocks; i++)
    {
        q_free(m_pLinkBlocks[i]);
        m_pLinkBlocks[i] = nullptr;
    }
    m_nCellBlocks = m_nLinkBlocks = 0;
    m_nCellsInUse = m_nLinksInUse = 0;
    m_FreeCell = m_FreeLink = SPATIAL_NONE;
    // The level tables would name cells of the freed blocks: empty them.
    for (s32 l = 0; l < SPATIAL_LEVEL_COUNT; l++)
    {
        m_Levels[l].CellCount = 0;
        for (s32 b = 0; b < SPATIAL_CHAIN_COUNT; b++)
            m_Levels[l].Hash[b] = SPATIAL_NONE;
        m_Levels[l].CatchAll = SPATIAL_NONE;
    }
    m_bInitialised = FALSE;
}

//==============================================================================
// Cells.

s32 spatial_dbase::CellCoord(f32 Value, s32 Level, qbool bHorizontal) const
{
    const sdbase_level& L = m_Levels[Level];
    f32 F = Value * (bHorizontal ? L.InvCellSize : L.InvCellHeight) + 4096.0f;
    // Keep the coordinate within the 16-bit cell fields (and away from an
    // undefined conversion); a NaN lands on the low end.
    if (!(F > -28000.0f))
        F = -28000.0f;
    if (F > 36000.0f)
        F = 36000.0f;
    return static_cast<s32>(F) - 4096;
}

// Fills in the inclusive cell range of a box that is already grown, and the number of cells in it.
void spatial_dbase::GetRange(const bbox& Grown, s32 Level, range* pOut) const
{
    pOut->Min[0] = CellCoord(Grown.Min.x, Level, TRUE);
    pOut->Min[1] = CellCoord(Grown.Min.y, Level, FALSE);
    pOut->Min[2] = CellCoord(Grown.Min.z, Level, TRUE);
    pOut->Max[0] = CellCoord(Grown.Max.x, Level, TRUE);
    pOut->Max[1] = CellCoord(Grown.Max.y, Level, FALSE);
    pOut->Max[2] = CellCoord(Grown.Max.z, Level, TRUE);
    s64 N = 1;
    for (s32 a = 0; a < 3; a++)
    {
        // Both ends count, so 2..4 spans 3 cells. An inverted axis gives 0, which makes the whole
        // count 0 and tells FileAtLevel to file nothing.
        s64 Span = static_cast<s64>(pOut->Max[a]) - pOut->Min[a] + 1;
        N *= Span > 0 ? Span : 0;
    }
    // The product is formed in 64 bits and capped, so a huge box still compares as large against
    // the catch-all and traversal limits instead of wrapping round.
    pOut->Count = N > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(N);
}

// Compares the squared half diagonal of the grown box with m_Limit, so the limit is a squared
// length. A cube of edge 10 grows to 12, its half size is 6 per axis, and 3 * 36 = 108 is
// compared. The box is grown here, so callers pass the ungrown one.
s32 spatial_dbase::ChooseLevel(const bbox& Box) const
{
    bbox G = sdbase_Grow(Box);
    vector3 H = (G.Max - G.Min) * 0.5f;
    return H.Dot(H) < m_Limit ? 2 : 1;
}

u32 spatial_dbase::Bucket(s32 X, s32 Y, s32 Z)
{
    // Unsigned arithmetic makes negative coordinates and overflow wrap in a defined way. Cell 0,
    // 0, 2 gives key 2048 and bucket 47. Different cells can share a bucket, which is why FindCell
    // compares all three coordinates.
    u32 Key = ((static_cast<u32>(X) * 1024u + static_cast<u32>(Y)) * 1024u + static_cast<u32>(Z)) * 1024u;
    return Key % SPATIAL_CHAIN_COUNT;
}

// Only looks and never creates a cell, so traversal can probe empty places without using up the
// store.
u16 spatial_dbase::FindCell(s32 X, s32 Y, s32 Z, s32 Level)
{
    for (u16 c = m_Levels[Level].Hash[Bucket(X, Y, Z)]; c != SPATIAL_NONE;)
    {
        sdbase_cell* pCell = GetCell(c);
        if (!pCell)
            break;
        if (pCell->X == X && pCell->Y == Y && pCell->Z == Z)
            return c;
        c = pCell->Next;
    }
    return SPATIAL_NONE;
}

// Adds one zeroed block and pushes its cells on the free list. Blocks never move once added, so
// cell pointers stay good until Kill.
qbool spatial_dbase::AddCellBlock()
{
    if (m_nCellBlocks >= SPATIAL_MAX_BLOCKS)
        return FALSE;
    sdbase_cell* pBlock =
        static_cast<sdbase_cell*>(q_malloc(static_cast<s32>(sizeof(sdbase_cell)) * SPATIAL_CELLS_PER_BLOCK));
    if (!pBlock)
        return FALSE;
    std::memset(pBlock, 0, sizeof(sdbase_cell) * SPATIAL_CELLS_PER_BLOCK);
    u32 Block = m_nCellBlocks++;
    m_pCellBlocks[Block] = pBlock;
    // Highest index first, so the lowest ends at the front. 0xFFFF means no cell and is never handed out.
    for (s32 i = SPATIAL_CELLS_PER_BLOCK - 1; i >= 0; i--)
    {
        u32 Index = Block * SPATIAL_CELLS_PER_BLOCK + static_cast<u32>(i);
        if (Index == SPATIAL_NONE)
            continue;
        // The -1 marks the cell as free, which is how FreeCell recognises a second release.
        pBlock[i].LinkCount = -1;
        pBlock[i].Next = m_FreeCell;
        m_FreeCell = static_cast<u16>(Index);
    }
    return TRUE;
}

// Takes a cell from the free list, adding a block when the list is empty. It does not check
// whether a cell with these coordinates exists, so a caller asking for a hashed cell must try
// FindCell first, or the bucket would hold two.
u16 spatial_dbase::AllocCell(s32 X, s32 Y, s32 Z, s32 Level, qbool bHashed)
{
    if (Level < 0 || Level >= SPATIAL_LEVEL_COUNT)
        return SPATIAL_NONE;
    if (m_FreeCell == SPATIAL_NONE && !AddCellBlock())
        return SPATIAL_NONE;
    u16 c = m_FreeCell;
    sdbase_cell* pCell = GetCell(c);
    // Next still holds the free-list link here; it must be read before the code below reuses the
    // field for the bucket chain.
    m_FreeCell = pCell->Next;
    m_nCellsInUse++;
    sdbase_level& L = m_Levels[Level];
    L.CellCount++;
    pCell->Level = static_cast<s16>(Level);
    pCell->X = static_cast<s16>(X);
    pCell->Y = static_cast<s16>(Y);
    pCell->Z = static_cast<s16>(Z);
    pCell->LinkCount = 0;
    pCell->OccluderHint = 0;
    for (s32 i = 0; i < SPATIAL_CLASS_COUNT; i++)
        pCell->Heads[i] = SPATIAL_NONE;
    if (bHashed)
    {
        // A reference to the bucket front, so the assignment at the end updates the table itself.
        // The new cell goes in front; for an empty bucket GetCell gives null and there is no old
        // front to patch.
        u16& Front = L.Hash[Bucket(X, Y, Z)];
        pCell->Prev = SPATIAL_NONE;
        pCell->Next = Front;
        if (sdbase_cell* pOld = GetCell(Front))
            pOld->Prev = c;
        Front = c;
    }
    else
    {
        // A cell that is its own neighbour is the mark of a catch-all cell; FreeCell and
        // ReleaseLinks test for it and leave the cell alone.
        pCell->Next = c;
        pCell->Prev = c;
    }
    return c;
}

// Takes a hashed cell out of its bucket and returns it to the free list. It does not touch links,
// so the cell's lists must be empty by now; ReleaseLinks calls it once LinkCount reaches 0.
void spatial_dbase::FreeCell(u16 c)
{
    sdbase_cell* pCell = GetCell(c);
    if (!pCell || pCell->LinkCount < 0 || pCell->Next == c)
        return; // free already, or a catch-all cell
    for (s32 i = 0; i < SPATIAL_CLASS_COUNT; i++)
        pCell->Heads[i] = SPATIAL_NONE;
    pCell->LinkCount = -1;
    m_nCellsInUse--;
    sdbase_level& L = m_Levels[pCell->Level];
    L.CellCount--;
    if (sdbase_cell* pPrev = GetCell(pCell->Prev))
        pPrev->Next = pCell->Next;
    else
    {
        // No previous cell means this one is the bucket front. The bucket is computed again from
        // the stored coordinates, so these must not change while the cell is hashed.
        u16& Front = L.Hash[Bucket(pCell->X, pCell->Y, pCell->Z)];
        if (Front == c)
            Front = pCell->Next;
    }
    if (sdbase_cell* pNext = GetCell(pCell->Next))
        pNext->Prev = pCell->Prev;
    pCell->Prev = SPATIAL_NONE;
    // Next changes its role from bucket chain to free list, so this must follow the unhooking
    // above.
    pCell->Next = m_FreeCell;
    m_FreeCell = c;
}

//==============================================================================
// Links.

qbool spatial_dbase::GrowLinks(s32 Needed)
{
    while (static_cast<s64>(m_nLinksInUse) + Needed + 16 > static_cast<s64>(m_nLinkBlocks) * SPATIAL_LINKS_PER_BLOCK)
    {
        if (m_nLinkBlocks >= SPATIAL_MAX_LINK_BLOCKS)
            return FALSE;
        sdbase_link* pBlock =
            static_cast<sdbase_link*>(q_malloc(static_cast<s32>(sizeof(sdbase_link)) * SPATIAL_LINKS_PER_BLOCK));
        if (!pBlock)
            return FALSE;
        std::memset(pBlock, 0, sizeof(sdbase_link) * SPATIAL_LINKS_PER_BLOCK);
        u32 Block = m_nLinkBlocks++;
        m_pLinkBlocks[Block] = pBlock;
        for (s32 i = SPATIAL_LINKS_PER_BLOCK - 1; i >= 0; i--)
        {
            pBlock[i].pObject = nullptr;
            // The last link of the new block points at the old free list, so links that were still
            // free are kept behind the new ones.
            pBlock[i].OwnerNext = m_FreeLink;
            m_FreeLink = static_cast<u16>(Block * SPATIAL_LINKS_PER_BLOCK + static_cast<u32>(i));
        }
    }
    return TRUE;
}

// Files the owner under each cell of one level's range and puts the new links in front of the
// owner's chain. Both stores are checked for room first, so a refusal for lack of room leaves
// cells and chain as they were.
qbool spatial_dbase::FileAtLevel(const range& R, s32 Level, s8 SpatialClass, object* pOwner, u16* pLinkHead)
{
    const sdbase_level& L = m_Levels[Level];
    if (R.Count == 0)
        return TRUE; // an empty box covers no cell
    // A range of 5 * 4 * 5 = 100 cells goes to the catch-all cell with one link; 99 cells still
    // take 99 links.
    const bool bCatchAll = R.Count >= SPATIAL_CATCH_ALL_CELLS;
    const s32 N = bCatchAll ? 1 : R.Count;
    if (!GrowLinks(N))
        return FALSE;

    // The cells the range still needs must fit in the cell store (checked only near its end).
    const s32 MaxCells = SPATIAL_MAX_BLOCKS * SPATIAL_CELLS_PER_BLOCK - 1;
    // First assumes that the whole range needs new cells, which is cheap to test. Only when that
    // would not fit does the slower count of the cells really missing decide.
    if (!bCatchAll && m_nCellsInUse + N > MaxCells)
    {
        s32 Missing = 0;
        for (s32 X = R.Min[0]; X <= R.Max[0]; X++)
            for (s32 Y = R.Min[1]; Y <= R.Max[1]; Y++)
                for (s32 Z = R.Min[2]; Z <= R.Max[2]; Z++)
                    if (FindCell(X, Y, Z, Level) == SPATIAL_NONE)
                        Missing++;
        if (m_nCellsInUse + Missing > MaxCells)
            return FALSE;
    }

    // Puts a link at the front of the cell's list for this class. It leaves OwnerNext alone,
    // because the walk below still needs that field to find the next free link.
    auto LinkInto = [this, SpatialClass, pOwner](u16 l, u16 c) {
        sdbase_link* pLink = GetLink(l);
        sdbase_cell* pCell = GetCell(c);
        pCell->LinkCount++;
        pLink->pObject = pOwner;
        pLink->Cell = c;
        pLink->Prev = SPATIAL_NONE;
        u16& Front = pCell->Heads[SpatialClass];
        pLink->Next = Front;
        if (sdbase_link* pOld = GetLink(Front))
            pOld->Prev = l;
        Front = l;
    };

    if (bCatchAll)
    {
        u16 l = m_FreeLink;
        sdbase_link* pLink = GetLink(l);
        m_FreeLink = pLink->OwnerNext;
        LinkInto(l, L.CatchAll);
        pLink->OwnerNext = *pLinkHead;
        *pLinkHead = l;
        m_nLinksInUse++;
        return TRUE;
    }

    // Walk the free list without unhooking, then cut the run used in one piece.
    const u16 First = m_FreeLink;
    // The free list and the owner's chain both run through OwnerNext, so a run of free links is
    // already a finished chain. With 5, 6, 7, 8 free and three cells to file, the owner gets 5, 6,
    // 7 and the free list starts at 8.
    u16 Cursor = First, Last = SPATIAL_NONE;
    for (s32 X = R.Min[0]; X <= R.Max[0]; X++)
        for (s32 Y = R.Min[1]; Y <= R.Max[1]; Y++)
            for (s32 Z = R.Min[2]; Z <= R.Max[2]; Z++)
            {
                u16 c = FindCell(X, Y, Z, Level);
                if (c == SPATIAL_NONE)
                    c = AllocCell(X, Y, Z, Level, TRUE);
                u16 l = Cursor;
                LinkInto(l, c);
                Last = l;
                Cursor = GetLink(l)->OwnerNext;
            }
    m_FreeLink = Cursor > SPATIAL_LINK_LIMIT ? SPATIAL_NONE : Cursor;
    // Last is set because an empty range returned earlier. The links of the level filed before
    // follow behind the new run, so one head covers both levels.
    GetLink(Last)->OwnerNext = *pLinkHead;
    *pLinkHead = First;
    m_nLinksInUse += N;
    return TRUE;
}

// Files the owner at level 0 and at one of the levels 1 and 2, or not at all. On return the head
// is SPATIAL_NONE if the owner was refused, the class was out of range or the database is not
// initialised.
void spatial_dbase::AcquireLinks(const bbox& WorldBox, s8 SpatialClass, object* pOwner, u16* pLinkHead)
{
    // An owner that is filed already is unfiled first: a chain dropped here
    // would leave links to it in the cells after it is gone.
    if (*pLinkHead != SPATIAL_NONE)
        ReleaseLinks(pLinkHead);
    if (!m_bInitialised)
        return;
    if (SpatialClass < 0 || SpatialClass >= SPATIAL_CLASS_COUNT)
    {
        q_DebugMsg("spatial_dbase::AcquireLinks: list number %d is not 0 to 3; the owner is not filed\n",
                   SpatialClass);
        return;
    }
    const bbox G = sdbase_Grow(WorldBox);
    // ChooseLevel gets the ungrown box because it adds the margin itself.
    const s32 Levels[2] = {0, ChooseLevel(WorldBox)};
    for (s32 i = 0; i < 2; i++)
    {
        range R;
        GetRange(G, Levels[i], &R);
        if (!FileAtLevel(R, Levels[i], SpatialClass, pOwner, pLinkHead))
        {
            // If the second level is refused, the links of level 0 are already in the chain;
            // releasing them keeps an owner from being half filed.
            ReleaseLinks(pLinkHead);
            m_nRefused++;
            if (m_nRefused <= SPATIAL_REFUSALS_LOGGED)
                q_DebugMsg("spatial_dbase::AcquireLinks: the %s store is full (%d cells, %d links in use); the owner "
                           "is left unfiled%s\n",
                           m_nLinkBlocks >= SPATIAL_MAX_LINK_BLOCKS ? "link" : "cell", m_nCellsInUse, m_nLinksInUse,
                           m_nRefused == SPATIAL_REFUSALS_LOGGED ? " (further refusals are not logged)" : "");
            return;
        }
    }
}

// OldBox must be the box the owner was last filed with, since the decision rests on comparing its
// cell ranges with those of NewBox and not on the links themselves.
void spatial_dbase::UpdateLinks(const bbox& OldBox, const bbox& NewBox, s8 SpatialClass, object* pOwner,
                                u16* pLinkHead)
{
    if (!m_bInitialised)
        return;
    const bbox OldG = sdbase_Grow(OldBox);
    const bbox NewG = sdbase_Grow(NewBox);
    const s32 Level = ChooseLevel(NewBox);
    // A change of size can move the owner between levels 1 and 2 even where the ranges would look
    // alike.
    bool bChanged = ChooseLevel(OldBox) != Level;
    const s32 Levels[2] = {0, Level};
    for (s32 i = 0; i < 2 && !bChanged; i++)
    {
        range A, B;
        GetRange(OldG, Levels[i], &A);
        GetRange(NewG, Levels[i], &B);
        // Equal corners mean the same cells. With an edge of 100, a move from 10..20 to 30..40
        // along X stays in cell 0 and costs no relinking.
        for (s32 a = 0; a < 3; a++)
            if (A.Min[a] != B.Min[a] || A.Max[a] != B.Max[a])
                bChanged = true;
    }
    // An owner without links is filed even if its box stayed in the same cells, for example after
    // an earlier refusal.
    if (!bChanged && *pLinkHead != SPATIAL_NONE)
    {
        qcontext Scope("spatial_dbase::UpdateLinks - early exit");
        return;
    }
    ReleaseLinks(pLinkHead);
    AcquireLinks(NewBox, SpatialClass, pOwner, pLinkHead);
}

// Follows the owner's chain, takes each link out of its cell's list, and then gives the whole
// chain back to the free list in one piece. An empty head is accepted and does nothing.
void spatial_dbase::ReleaseLinks(u16* pLinkHead)
{
    u16 l = *pLinkHead;
    if (l == SPATIAL_NONE)
        return;
    u16 Last = SPATIAL_NONE;
    s32 Count = 0;
    while (l != SPATIAL_NONE)
    {
        sdbase_link* pLink = GetLink(l);
        if (!pLink)
            break;
        if (sdbase_cell* pCell = GetCell(pLink->Cell))
        {
            pCell->LinkCount--;
            if (sdbase_link* pNext = GetLink(pLink->Next))
                pNext->Prev = pLink->Prev;
            // A link does not record which of the four lists it is in. Without a previous link it
            // must be a front, so the heads are searched for it.
            if (sdbase_link* pPrev = GetLink(pLink->Prev))
                pPrev->Next = pLink->Next;
            else
                for (s32 i = 0; i < SPATIAL_CLASS_COUNT; i++)
                    if (pCell->Heads[i] == l)
                    {
                        pCell->Heads[i] = pLink->Next;
                        break;
                    }
            // The last link frees its cell, so hashed cells exist only while something is filed
            // there. A catch-all cell points to itself and is kept even when empty.
            if (pCell->LinkCount == 0 && pCell->Next != pLink->Cell)
                FreeCell(pLink->Cell);
        }
        pLink->pObject = nullptr;
        Last = l;
        Count++;
        l = pLink->OwnerNext > SPATIAL_LINK_LIMIT ? SPATIAL_NONE : pLink->OwnerNext;
    }
    if (sdbase_link* pLast = GetLink(Last))
    {
        // OwnerNext was left intact during the walk, so only the last link needs changing to join
        // the chain to the free list.
        pLast->OwnerNext = m_FreeLink;
        m_FreeLink = *pLinkHead;
    }
    *pLinkHead = SPATIAL_NONE;
    m_nLinksInUse -= Count;
}

//==============================================================================
// Traversal.

void spatial_dbase::TraverseCells(const bbox& Box, spatial_cell_fn Visitor, void* pUserData)
{
    if (!m_bInitialised || !Visitor)
        return;
    const bbox G = sdbase_Grow(Box);
    for (s32 Level = 1; Level <= 2; Level++)
    {
        sdbase_level& L = m_Levels[Level];
        // Owners in the catch-all cell are not sorted by place, so it is visited whatever the box
        // is.
        if (!Visitor(GetCell(L.CatchAll), pUserData))
            return;
        range R;
        GetRange(G, Level, &R);
        // Compares the probes FindCell would need with the cost of scanning the buckets. A level
        // holding just its catch-all cell gives 2 * (1 + 2001) = 4004, so ranges of more cells
        // than that are scanned.
        if (R.Count > 2 * (L.CellCount + SPATIAL_CHAIN_COUNT))
        {
            // A range far larger than the level's cells: walking the buckets visits the same cells sooner.
            for (s32 b = 0; b < SPATIAL_CHAIN_COUNT; b++)
                for (u16 c = L.Hash[b]; c != SPATIAL_NONE;)
                {
                    sdbase_cell* pCell = GetCell(c);
                    if (!pCell)
                        break;
                    c = pCell->Next; // the visitor may refile owners, never this cell's chain order
                    // The buckets hold cells from the whole level, so those outside the range are
                    // dropped here.
                    if (pCell->X >= R.Min[0] && pCell->X <= R.Max[0] && pCell->Y >= R.Min[1] &&
                        pCell->Y <= R.Max[1] && pCell->Z >= R.Min[2] && pCell->Z <= R.Max[2])
                        if (!Visitor(pCell, pUserData))
                            return;
                }
            continue;
        }
        for (s32 X = R.Min[0]; X <= R.Max[0]; X++)
            for (s32 Y = R.Min[1]; Y <= R.Max[1]; Y++)
                for (s32 Z = R.Min[2]; Z <= R.Max[2]; Z++)
                {
                    u16 c = FindCell(X, Y, Z, Level);
                    if (c != SPATIAL_NONE && !Visitor(GetCell(c), pUserData))
                        return;
                }
    }
}

//==============================================================================
// Debug drawing.

void spatial_dbase::Render(const view& View, s32 Level, const qcolor& Color, s32 Threshold)
{
    if (!m_bInitialised || Level < 0 || Level >= SPATIAL_LEVEL_COUNT)
        return;
    const sdbase_level& L = m_Levels[Level];
    s32 nCells = 0, MostLinks = 0;
    for (s32 b = 0; b < SPATIAL_CHAIN_COUNT; b++)
        for (u16 c = L.Hash[b]; c != SPATIAL_NONE;)
        {
            sdbase_cell* pCell = GetCell(c);
            if (!pCell)
                break;
            // Advanced before the view test, whose continue would otherwise repeat the same cell
            // for ever.
            c = pCell->Next;
            nCells++;
            if (pCell->LinkCount > MostLinks)
                MostLinks = pCell->LinkCount;
            bbox CellBox;
            // Reverses CellCoord: cell -1 with an edge of 100 covers -100 to 0.
            CellBox.Min.Set(pCell->X * L.CellSize, pCell->Y * L.CellHeight, pCell->Z * L.CellSize);
            CellBox.Max = CellBox.Min + vector3(L.CellSize, L.CellHeight, L.CellSize);
            if (!View.BBoxInView(CellBox, VIEW_SPACE_WORLD))
                continue;
            draw_BBox(CellBox, Color);
            s32 nList0 = 0;
            // LinkCount covers all four lists, so the length of list 0 has to be counted link by
            // link.
            for (u16 l = pCell->Heads[0]; l != SPATIAL_NONE; nList0++)
            {
                sdbase_link* pLink = GetLink(l);
                if (!pLink)
                    break;
                l = pLink->Next;
            }
            // A threshold of 0 also labels cells whose list 0 is empty.
            if (nList0 >= Threshold)
            {
                vector3 S;
                View.PointToScreen(&S, CellBox.GetCenter(), VIEW_SPACE_WORLD);
                char Text[16];
                q_sprintf(Text, sizeof(Text), "%d", nList0);
                s32 Width = static_cast<s32>(std::strlen(Text)) * TEXT_FONT_CELL_W;
                text_PushColor(qcolor(255, 255, 255, 255));
                text_AddLabel(Text, static_cast<s32>(S.x) - Width / 2, static_cast<s32>(S.y) - TEXT_FONT_CELL_H / 2);
                text_PopColor();
            }
        }
    const sdbase_cell* pCatchAll = GetCell(L.CatchAll);
    // Five rows per level keep the figures apart when several levels are drawn: level 0 starts at
    // row 10, level 2 at row 20.
    q_printfxy(60, Level * 5 + 10, "nCellsInUse:     %d", nCells);
    q_printfxy(60, Level * 5 + 11, "MostLinkInACell: %d", MostLinks);
    q_printfxy(60, Level * 5 + 12, "nLinksInBigCell: %d", pCatchAll ? pCatchAll->LinkCount : 0);
}
