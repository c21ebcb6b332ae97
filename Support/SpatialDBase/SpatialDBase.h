// The spatial database g_SpatialDBase: objects filed by world box in cells of
// three levels, with per-class link lists, and the cell traversal the object
// manager selects with. Main thread only.
#pragma once

#include "q_bbox.h"
#include "q_types.h"

class object;
class view;

constexpr u16 SPATIAL_NONE = 0xFFFF;       // no cell, no link
constexpr s32 SPATIAL_LEVEL_COUNT = 3;
constexpr s32 SPATIAL_CHAIN_COUNT = 2001;  // cell chains per level (then the special cell)
constexpr s32 SPATIAL_CLASS_COUNT = 4;     // 0 ordinary, 1 lights, 2 navigation points, 3 walls
constexpr s32 SPATIAL_CELLS_PER_BLOCK = 512;
constexpr s32 SPATIAL_LINKS_PER_BLOCK = 1024;

struct spatial_cell
{
    s32 OccluderHint;                   // kept by the occluder test for this cell
    s16 X, Y, Z;                        // cell coordinates
    u16 Next;                           // next cell of its chain
    u16 Heads[SPATIAL_CLASS_COUNT];     // first link per spatial class
};

struct spatial_link
{
    u16 Next;
    object* pObject;
};

// Visitor of TraverseCells: return 0 to stop the traversal.
typedef s32 (*spatial_cell_fn)(spatial_cell* pCell, void* pUserData);

class spatial_dbase
{
public:
    void Init(f32 CellSize0, f32 CellHeight0, f32 CellSize1, f32 CellHeight1, f32 CellSize2, f32 CellHeight2,
              f32 Limit);
    void Kill();

    void AcquireLinks(const bbox& WorldBox, s8 SpatialClass, object* pOwner, u16* pLinkHead);
    void UpdateLinks(const bbox& OldBox, const bbox& NewBox, s8 SpatialClass, object* pOwner, u16* pLinkHead);
    void ReleaseLinks(u16* pLinkHead);
    void TraverseCells(const bbox& Box, spatial_cell_fn Visitor, void* pUserData);
    // Debug drawing of the cells of one level seen from a view.
    void Render(const view& View, s32 Level, u32 Colour, s32 Count);

    // Data the object manager reads.
    spatial_cell* GetCell(u16 Index);
    spatial_link* GetLink(u16 Index);
    u16 GetChainHead(s32 Level, s32 Chain) const;
    u16 GetSpecialCell(s32 Level) const;
    f32 GetCellSize(s32 Level) const;
    f32 GetCellHeight(s32 Level) const;
};

extern spatial_dbase g_SpatialDBase;
