// Triangle gathering: the 256-slot gather list of the collision manager that
// objects fill with the collision triangles in a box (the triangle cache,
// decals and the player read it).
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "q_context.h"

namespace
{
// Applied only once the list is full; while slots remain, a triangle of whatever size is taken.
constexpr f32 GATHER_MIN_AREA_SQ4 = 10000.0f; // four times the squared area of 50 cm2
constexpr u32 GATHER_MOVING_GEOMETRY_ATTR = 1024;

// The cross product of two edges is twice the triangle's area long, so its squared length is four
// times the squared area and no square root is needed to rank triangles. Legs of 10 and 10 at a
// right angle give 100 squared = 10000, an area of 50, which just passes the minimum.
f32 gather_AreaSq4(const vector3& V0, const vector3& V1, const vector3& V2)
{
    return (V2 - V0).Cross(V1 - V0).LengthSquared();
}

// The flags between the object and the query's moving object that keep them
// apart.
bool gather_Blocked(object* pObj, object* pMoving)
{
    const u8 A = pObj->GetFlagsA(), B = pObj->GetFlagsB();
    if (A & OBJECT_FLAG_A_NO_COLLIDE)
        return true;
    // Without a moving object the player and NPC flags have nothing to be compared with, so only
    // the general no-collide flag can block.
    if (!pMoving)
        return false;
    const u8 MB = pMoving->GetFlagsB();
    const s32 Type = pObj->GetType(), MovingType = pMoving->GetType();
    // The test runs both ways: the flag on either object blocks when the other one is the player.
    // The NPC pair below follows the same scheme.
    if ((B & OBJECT_FLAG_B_PLAYER_NO_COLLIDE) && MovingType == WEMBLE_TYPE)
        return true;
    if ((MB & OBJECT_FLAG_B_PLAYER_NO_COLLIDE) && Type == WEMBLE_TYPE)
        return true;
    if ((B & OBJECT_FLAG_B_NPC_NO_COLLIDE) && MovingType == NPC_TYPE_ID)
        return true;
    if ((MB & OBJECT_FLAG_B_NPC_NO_COLLIDE) && Type == NPC_TYPE_ID)
        return true;
    return false;
}
} // namespace

void collision_mgr::AddGatherTriangle(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key, u32 Flags,
                                      guid Owner)
{
    s32 Slot;
    if (m_NumGathered < COLLISION_MAX_GATHER)
        Slot = m_NumGathered++;
    else
    {
        // Full: the smallest triangle gives way to one at least as large.
        const f32 c = gather_AreaSq4(*pV0, *pV1, *pV2);
        if (c < GATHER_MIN_AREA_SQ4)
            return;
        // Linear search for the smallest stored triangle, repeated for each triangle offered to a
        // full list. On a tie among stored ones the lowest slot is kept.
        Slot = 0;
        f32 Smallest = gather_AreaSq4(m_GatherTris[0].V0, m_GatherTris[0].V1, m_GatherTris[0].V2);
        for (s32 i = 1; i < COLLISION_MAX_GATHER; i++)
        {
            const f32 ci = gather_AreaSq4(m_GatherTris[i].V0, m_GatherTris[i].V1, m_GatherTris[i].V2);
            if (ci < Smallest)
            {
                Smallest = ci;
                Slot = i;
            }
        }
        // An equal area still replaces. The count stays at the maximum, and the newcomer lands in
        // the middle of another object's run, so the list is no longer grouped by owner.
        if (c < Smallest)
            return;
    }
    collision_gather_tri& G = m_GatherTris[Slot];
    G.V0 = *pV0;
    G.V1 = *pV1;
    G.V2 = *pV2;
    G.Flags = Flags;
    G.Key = Key;
    G.Guid = Owner;
}

void collision_mgr::AddGatherBox(const bbox* pBox, guid Owner)
{
    // Each pair of rows is one face, in the order +z, +x, +y, -y, -x, -z. The winding makes (V1 -
    // V0) x (V2 - V0) point out of the box; swapping two indices of a row would turn that triangle
    // inward.
    static const u8 s_BoxTris[12][3] = {{3, 1, 5}, {3, 5, 7}, {7, 5, 4}, {7, 4, 6}, {2, 3, 7}, {2, 7, 6},
                                        {1, 0, 4}, {1, 4, 5}, {2, 0, 1}, {2, 1, 3}, {6, 4, 0}, {6, 0, 2}};
    vector3 Corner[8];
    // The bits of the corner number choose the side: 4 for x, 2 for y, 1 for z. Corner 5 is
    // therefore (Max.x, Min.y, Max.z). The triangle table depends on this numbering.
    for (s32 i = 0; i < 8; i++)
        Corner[i] = vector3((i & 4) ? pBox->Max.x : pBox->Min.x, (i & 2) ? pBox->Max.y : pBox->Min.y,
                            (i & 1) ? pBox->Max.z : pBox->Min.z);
    for (s32 t = 0; t < 12; t++)
        AddGatherTriangle(&Corner[s_BoxTris[t][0]], &Corner[s_BoxTris[t][1]], &Corner[s_BoxTris[t][2]],
                          static_cast<u32>(t), 0, Owner);
}

// Gathers from one named object, without the blocking flags or a box test at this level. The box
// must be stored before the object is called, since its meshes filter against it. If the object
// can't be locked, the list is left empty.
void collision_mgr::GatherTrianglesFromObject(const bbox* pBox, guid Object)
{
    AdvanceStamp();
    m_NumGathered = 0;
    m_GatherBBox = *pBox;
    if (object* pObj = g_ObjMgr.LockObject(Object))
        pObj->GatherTriangles();
}

void collision_mgr::GatherTriangles(const bbox* pBox, u32 AttrMask)
{
    AdvanceStamp();
    m_NumGathered = 0;
    m_GatherBBox = *pBox;
    object* pMoving = m_QueryGuid ? g_ObjMgr.LockObject(m_QueryGuid) : nullptr;
    // The whole mask must equal this value; a mask that merely contains the bit goes through the
    // box selection below.
    if (AttrMask == GATHER_MOVING_GEOMETRY_ATTR)
    {
        s32 Depth = g_ObjMgr.StartTypeLoop(INTERNAL_TYPE);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); !(Slot & 0x8000); Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            object* pObj = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
            // The type loop knows nothing of the box, so overlap is tested here, whereas
            // SelectBBox is handed the box.
            if (!pObj || gather_Blocked(pObj, pMoving) || !coll_BoxesOverlap(pObj->GetBBox(), *pBox))
                continue;
            pObj->GatherTriangles();
        }
        g_ObjMgr.EndTypeLoop(Depth);
        return;
    }
    s32 Set = g_ObjMgr.SelectBBox(AttrMask, *pBox);
    // A negative set means there is nothing to iterate or free; the list has already been emptied.
    if (Set < 0)
        return;
    selset_BeginIterate(Set);
    guid Member;
    while (selset_GetNext(Set, &Member))
    {
        object* pObj = g_ObjMgr.LockObject(Member);
        if (!pObj || gather_Blocked(pObj, pMoving))
            continue;
        pObj->GatherTriangles();
        // Triangle numbers start again at 0 in each mesh, so the next object needs a fresh Stamp
        // or the marks of this one would hide its triangles.
        AdvanceStamp();
    }
    selset_Free(Set);
}

// Unlike GatherTriangles this ignores the query's moving object, so the result doesn't depend on
// who is moving. An object that only the player, or only NPCs, pass through is therefore still
// gathered.
void collision_mgr::GatherPolyCacheTriangles(const bbox* pBox)
{
    AdvanceStamp();
    m_NumGathered = 0;
    m_GatherBBox = *pBox;
    CaptureObjectsInBox(*pBox, COLLISION_POLYCACHE_ATTR_MASK);
    for (s16 Slot = m_CapturedHead; Slot >= 0; Slot = GetNextCaptured(Slot))
    {
        object* pObj = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (pObj)
        {
            const s32 Type = pObj->GetType();
            const bool bNoCollide = (pObj->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE) && Type != WALL_TYPE_ID;
            // Both flags must be set before an object counts as solid to nobody. The wall types
            // named here are gathered regardless.
            const bool bNobody = (pObj->GetFlagsB() & OBJECT_FLAG_B_PLAYER_NO_COLLIDE) &&
                                 (pObj->GetFlagsB() & OBJECT_FLAG_B_NPC_NO_COLLIDE) && Type != WEB_WALL_TYPE_ID &&
                                 Type != WALL_TYPE_ID;
            if (!bNoCollide && !bNobody)
            {
                pObj->GatherTriangles();
                AdvanceStamp();
            }
        }
        AdvanceStamp();
    }
    ReleaseObjects();

    // Replacement may have scattered an object's triangles: sort by owner so
    // each object's run is contiguous again.
    if (m_NumGathered == COLLISION_MAX_GATHER)
        for (s32 i = 0; i < COLLISION_MAX_GATHER - 1; i++)
        {
            // Selection sort in place, run only at the full count because replacement can't happen
            // before that. It orders by owner alone: triangles of one owner may change their order
            // among themselves.
            s32 Min = i;
            for (s32 j = i + 1; j < COLLISION_MAX_GATHER; j++)
            {
                const guid a = m_GatherTris[j].Guid, b = m_GatherTris[Min].Guid;
                // Compares the high half first and the low half on a tie, which orders the guids
                // as single numbers.
                if (guid_Hi(a) < guid_Hi(b) || (guid_Hi(a) == guid_Hi(b) && guid_Lo(a) < guid_Lo(b)))
                    Min = j;
            }
            if (Min != i)
            {
                collision_gather_tri t = m_GatherTris[i];
                m_GatherTris[i] = m_GatherTris[Min];
                m_GatherTris[Min] = t;
            }
        }
}
