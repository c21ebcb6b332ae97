// The spatial database g_SpatialDBase: every object is filed, by its world
// box, under the hashed grid cells of three levels (level 0 for visibility,
// levels 1 and 2 for region queries by size), with one of four link lists per
// cell chosen by the object's list number. Cells and links are fixed records
// addressed by 16-bit indices in blocks. Main thread only.
#pragma once

#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"

class object;
class view;

constexpr u16 SPATIAL_NONE = 0xFFFF;       // no cell, no link
constexpr s32 SPATIAL_LEVEL_COUNT = 3;
constexpr s32 SPATIAL_CHAIN_COUNT = 2001;  // hash buckets per level
constexpr s32 SPATIAL_CLASS_COUNT = 4;     // link lists per cell: 0 ordinary, 1 lights, 2 navigation points, 3 walls
constexpr s32 SPATIAL_CELLS_PER_BLOCK = 512;
constexpr s32 SPATIAL_LINKS_PER_BLOCK = 1024;
constexpr s32 SPATIAL_MAX_BLOCKS = 128;    // entries of each block table
constexpr u16 SPATIAL_LINK_LIMIT = 0xF000; // a link index above this reads as none
constexpr s32 SPATIAL_CATCH_ALL_CELLS = 100; // an owner covering this many cells of a level goes to its catch-all cell

struct sdbase_cell
{
    u16 Next;                          // next cell of the bucket chain; next free cell while free
    u16 Prev;                          // previous cell of the bucket chain, SPATIAL_NONE at the front
    s16 X, Y, Z;                       // cell coordinates
    s16 LinkCount;                     // links in all four lists; -1 while free
    s16 Level;                         // 0, 1 or 2
    u16 Heads[SPATIAL_CLASS_COUNT];    // first link of each list
    s32 OccluderHint;                  // kept by the occluder test of the visibility pass
};

struct sdbase_link
{
    u16 Next;                          // next link of the cell's list
    u16 Prev;                          // previous link of the cell's list, SPATIAL_NONE at the front
    u16 Cell;                          // the cell this link files its owner under
    u16 OwnerNext;                     // next link of the same owner; next free link while free
    object* pObject;                   // the owner; NULL while free
};

struct sdbase_level
{
    s32 CellCount;                     // cells of this level in use (catch-all included)
    f32 CellSize;                      // edge along X and Z
    f32 CellHeight;                    // edge along Y
    f32 InvCellSize;
    f32 InvCellHeight;
    u16 Hash[SPATIAL_CHAIN_COUNT];     // bucket fronts, SPATIAL_NONE when empty
    u16 CatchAll;                      // the level's catch-all cell (never hashed, never freed)
};

// Visitor of TraverseCells: return 0 to stop the whole traversal.
typedef s32 (*spatial_cell_fn)(sdbase_cell* pCell, void* pUserData);

class spatial_dbase
{
public:
    spatial_dbase();
    ~spatial_dbase();
    spatial_dbase(const spatial_dbase&) = delete;
    spatial_dbase& operator=(const spatial_dbase&) = delete;

    // Kill, then three empty levels of the given cell sizes (each with its catch-all cell) and the size limit.
    void Init(f32 CellSize0, f32 CellHeight0, f32 CellSize1, f32 CellHeight1, f32 CellSize2, f32 CellHeight2,
              f32 Limit);
    // Frees every block; Init must run before the next use.
    void Kill();
    qbool IsInitialised() const { return m_bInitialised; }

    // Files an owner that is not filed (*pLinkHead becomes the front of its link chain; SPATIAL_NONE when refused).
    void AcquireLinks(const bbox& WorldBox, s8 SpatialClass, object* pOwner, u16* pLinkHead);
    // Refiles an owner whose box changed; nothing when the filing comes out the same.
    void UpdateLinks(const bbox& OldBox, const bbox& NewBox, s8 SpatialClass, object* pOwner, u16* pLinkHead);
    // Unfiles the owner of the chain and sets the head to SPATIAL_NONE.
    void ReleaseLinks(u16* pLinkHead);
    // Calls Visitor for each level's catch-all cell and the cells of levels 1 and 2 under the grown box.
    void TraverseCells(const bbox& Box, spatial_cell_fn Visitor, void* pUserData);

    // A fresh cell at those coordinates (hashed or catch-all); SPATIAL_NONE when the cell store is full.
    u16 AllocCell(s32 X, s32 Y, s32 Z, s32 Level, qbool bHashed);
    void FreeCell(u16 Cell);

    // Debug drawing of one level's cells with its statistics lines.
    void Render(const view& View, s32 Level, const qcolor& Color, s32 Threshold);

    // Direct reading (traversal callbacks and the visibility pass). NULL outside the stores.
    sdbase_cell* GetCell(u16 Index)
    {
        u32 Block = Index / SPATIAL_CELLS_PER_BLOCK;
        return (Index != SPATIAL_NONE && Block < m_nCellBlocks) ? &m_pCellBlocks[Block][Index % SPATIAL_CELLS_PER_BLOCK]
                                                                : nullptr;
    }
    sdbase_link* GetLink(u16 Index)
    {
        u32 Block = Index / SPATIAL_LINKS_PER_BLOCK;
        return (Index < SPATIAL_LINK_LIMIT && Block < m_nLinkBlocks) ? &m_pLinkBlocks[Block][Index % SPATIAL_LINKS_PER_BLOCK]
                                                                     : nullptr;
    }
    u16 GetChainHead(s32 Level, s32 Chain) const { return m_Levels[Level].Hash[Chain]; }
    u16 GetSpecialCell(s32 Level) const { return m_Levels[Level].CatchAll; }
    f32 GetCellSize(s32 Level) const { return m_Levels[Level].CellSize; }
    f32 GetCellHeight(s32 Level) const { return m_Levels[Level].CellHeight; }
    const sdbase_level& GetLevel(s32 Level) const { return m_Levels[Level]; }

    // The hashed cell at those coordinates, or SPATIAL_NONE.
    u16 FindCell(s32 X, s32 Y, s32 Z, s32 Level);
    // The second level an owner of this (ungrown) box is filed at: 1 or 2.
    s32 ChooseLevel(const bbox& Box) const;
    // The cell coordinate of a value along X or Z (bHorizontal) or Y at a level.
    s32 CellCoord(f32 Value, s32 Level, qbool bHorizontal) const;

    // Statistics and checks for tests and the debug view.
    s32 GetCellsInUse() const { return m_nCellsInUse; }
    s32 GetLinksInUse() const { return m_nLinksInUse; }
    s32 GetCellBlockCount() const { return static_cast<s32>(m_nCellBlocks); }
    s32 GetLinkBlockCount() const { return static_cast<s32>(m_nLinkBlocks); }
    // Owners refused because a store was exhausted (each one reported once when it happened).
    s32 GetRefusedCount() const { return m_nRefused; }

private:
    struct range
    {
        s32 Min[3], Max[3];
        s32 Count;
    };
    void GetRange(const bbox& Grown, s32 Level, range* pOut) const;
    qbool FileAtLevel(const range& R, s32 Level, s8 SpatialClass, object* pOwner, u16* pLinkHead);
    qbool GrowLinks(s32 Needed);
    qbool AddCellBlock();
    u16 PopFreeLink();
    static u32 Bucket(s32 X, s32 Y, s32 Z);

    sdbase_cell* m_pCellBlocks[SPATIAL_MAX_BLOCKS];
    sdbase_link* m_pLinkBlocks[SPATIAL_MAX_BLOCKS];
    u32 m_nCellBlocks;
    u32 m_nLinkBlocks;
    s32 m_nCellsInUse;
    s32 m_nLinksInUse;
    u16 m_FreeCell;
    u16 m_FreeLink;
    f32 m_Limit;
    qbool m_bInitialised;
    s32 m_nRefused;
    sdbase_level m_Levels[SPATIAL_LEVEL_COUNT];
};

extern spatial_dbase g_SpatialDBase;
