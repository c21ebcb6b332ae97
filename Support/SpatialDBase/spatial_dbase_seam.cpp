// Stand-in for the spatial database until its own code lands: one cell,
// which is the special cell of every level, holds every filed object in its
// class's list; there are no cell chains, and a traversal visits that one
// cell. So selections see every filed object and visibility lists every
// ordinary object without tests.
#include "Support/SpatialDBase/SpatialDBase.h"

#include "q_array.h"

// Files objects in doubly linked lists, one per spatial class, whose links sit in one growing
// array and are named by 16-bit index. AcquireLinks stores the new link's index in the caller's
// link head, and ReleaseLinks uses that index to unlink it. Released links go to a free list,
// which AcquireLinks empties before it grows the array. A visitor gets the cell from TraverseCells
// and follows its Heads and each link's Next through GetLink.
spatial_dbase g_SpatialDBase;

namespace
{
struct spatial_seam_link
{
    spatial_link Link;
    s8 Class;
    // Index of the link before this one in its class list, SPATIAL_NONE for the first. It lets
    // ReleaseLinks unlink without walking the list.
    u16 Prev;
};
spatial_cell s_SeamCell = {0, 0, 0, 0, SPATIAL_NONE, {SPATIAL_NONE, SPATIAL_NONE, SPATIAL_NONE, SPATIAL_NONE}};
qarray<spatial_seam_link> s_SeamLinks;
// First released link; the rest are chained through Link.Next.
u16 s_SeamFree = SPATIAL_NONE;
f32 s_SeamCellSize[SPATIAL_LEVEL_COUNT] = {2400, 2000, 600};
f32 s_SeamCellHeight[SPATIAL_LEVEL_COUNT] = {3200, 2000, 600};
} // namespace

void spatial_dbase::Init(f32 CellSize0, f32 CellHeight0, f32 CellSize1, f32 CellHeight1, f32 CellSize2,
                         f32 CellHeight2, f32)
{
    s_SeamCellSize[0] = CellSize0; s_SeamCellHeight[0] = CellHeight0;
    s_SeamCellSize[1] = CellSize1; s_SeamCellHeight[1] = CellHeight1;
    s_SeamCellSize[2] = CellSize2; s_SeamCellHeight[2] = CellHeight2;
}

void spatial_dbase::Render(const view&, s32, u32, s32) {}

void spatial_dbase::Kill()
{
    // The heads and the free list hold indices into this array, so they are emptied together with
    // it.
    s_SeamLinks.Clear();
    s_SeamFree = SPATIAL_NONE;
    for (s32 i = 0; i < SPATIAL_CLASS_COUNT; i++)
        s_SeamCell.Heads[i] = SPATIAL_NONE;
}

void spatial_dbase::AcquireLinks(const bbox&, s8 SpatialClass, object* pOwner, u16* pLinkHead)
{
    // A head already set means the object is filed; a second link would overwrite the index of the
    // first, which could then not be released.
    if (*pLinkHead != SPATIAL_NONE || SpatialClass < 0 || SpatialClass >= SPATIAL_CLASS_COUNT)
        return;
    u16 Index = s_SeamFree;
    if (Index != SPATIAL_NONE)
        s_SeamFree = s_SeamLinks[Index].Link.Next;
    else
    {
        // Index 0xFFFF means no link, so 0xFFFE is the last one handed out. When full, the
        // caller's head stays SPATIAL_NONE.
        if (s_SeamLinks.GetCount() >= SPATIAL_NONE)
            return;
        Index = static_cast<u16>(s_SeamLinks.GetCount());
        if (!s_SeamLinks.Append())
            return;
    }
    spatial_seam_link& L = s_SeamLinks[Index];
    L.Link.pObject = pOwner;
    L.Class = SpatialClass;
    L.Prev = SPATIAL_NONE;
    L.Link.Next = s_SeamCell.Heads[SpatialClass];
    if (L.Link.Next != SPATIAL_NONE)
        s_SeamLinks[L.Link.Next].Prev = Index;
    s_SeamCell.Heads[SpatialClass] = Index;
    *pLinkHead = Index;
}

// The one cell covers every box, so a moved object keeps its link.
void spatial_dbase::UpdateLinks(const bbox&, const bbox&, s8, object*, u16*) {}

void spatial_dbase::ReleaseLinks(u16* pLinkHead)
{
    u16 Index = *pLinkHead;
    if (Index == SPATIAL_NONE || Index >= s_SeamLinks.GetCount())
        return;
    spatial_seam_link& L = s_SeamLinks[Index];
    // Without a previous link this one is its class's head. With the list 5, 3, releasing 5 makes
    // the head 3 and clears the Prev of 3.
    if (L.Prev != SPATIAL_NONE)
        s_SeamLinks[L.Prev].Link.Next = L.Link.Next;
    else
        s_SeamCell.Heads[L.Class] = L.Link.Next;
    if (L.Link.Next != SPATIAL_NONE)
        s_SeamLinks[L.Link.Next].Prev = L.Prev;
    L.Link.pObject = nullptr;
    // Next now leads into the free list, so a walk that releases links must read Next beforehand.
    L.Link.Next = s_SeamFree;
    s_SeamFree = Index;
    *pLinkHead = SPATIAL_NONE;
}

void spatial_dbase::TraverseCells(const bbox&, spatial_cell_fn Visitor, void* pUserData)
{
    if (Visitor)
        Visitor(&s_SeamCell, pUserData);
}

spatial_cell* spatial_dbase::GetCell(u16 Index) { return Index == 0 ? &s_SeamCell : nullptr; }
spatial_link* spatial_dbase::GetLink(u16 Index)
{
    return Index < s_SeamLinks.GetCount() ? &s_SeamLinks[Index].Link : nullptr;
}
u16 spatial_dbase::GetChainHead(s32, s32) const { return SPATIAL_NONE; }
u16 spatial_dbase::GetSpecialCell(s32) const { return 0; }
// Level indexes the array directly and must be 0 to 2.
f32 spatial_dbase::GetCellSize(s32 Level) const { return s_SeamCellSize[Level]; }
f32 spatial_dbase::GetCellHeight(s32 Level) const { return s_SeamCellHeight[Level]; }
