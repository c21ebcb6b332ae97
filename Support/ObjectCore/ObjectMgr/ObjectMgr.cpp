// The object manager: type registry, slot table, GUID hash, type loops, the
// object pass, pain and noise, selection, visibility and statistics.
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"
#include "q_memory.h"
#include "q_plane.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_time.h"

// Keeps every object the program creates in a slot table that grows on demand, and finds them
// again by slot, GUID, name, type or place. A used slot sits on its GUID's hash chain and, while
// its object is active, on its type's active list; a free slot reuses the same Next and Prev links
// for the free list. Creation fills a slot, links it and then calls OnInit, and destruction undoes
// those steps in reverse around OnKill. Type loops walk the active lists through cursors that
// unlinking corrects, so an object's own code may create or destroy objects while AdvanceLogic or
// a message loop runs. Pain, noise, box selection and visibility go through the spatial database's
// cells instead, and number their passes so that an object filed in several cells is handled once.
// Calls into other modules go through hooks, each with a fallback while it is unset.
obj_mgr g_ObjMgr;

namespace
{
// A null hook means that nobody has registered yet; the functions that use these three test for
// that before the call.
obj_layer_active_fn s_ObjLayerActiveHook = nullptr;
obj_slot_freed_fn s_ObjSlotFreedHook = nullptr;
obj_collision_changed_fn s_ObjCollisionChangedHook = nullptr;
}

Q_HOOK_TABLE(obj_layer_active);
void obj_SetLayerActiveHook(obj_layer_active_fn Fn) { s_ObjLayerActiveHook = Fn; }
obj_layer_active_fn obj_GetLayerActiveHook() { return s_ObjLayerActiveHook; }
Q_HOOK_TABLE(obj_slot_freed);
void obj_SetSlotFreedHook(obj_slot_freed_fn Fn) { s_ObjSlotFreedHook = Fn; }
obj_slot_freed_fn obj_GetSlotFreedHook() { return s_ObjSlotFreedHook; }
void obj_SetCollisionChangedHook(obj_collision_changed_fn Fn) { s_ObjCollisionChangedHook = Fn; }
// Passes the changed box and the object on to the registered listener, and does nothing while
// there is none.
void obj_CollisionChanged(const bbox& Box, guid Object)
{
    if (s_ObjCollisionChangedHook)
        s_ObjCollisionChangedHook(Box, Object);
}

static obj_occluded_fn s_ObjOccludedHook = nullptr;
static obj_frame_number_fn s_ObjFrameNumberHook = nullptr;
static obj_clear_alpha_fn s_ObjClearAlphaHook = nullptr;
void obj_SetOccludedHook(obj_occluded_fn Fn) { s_ObjOccludedHook = Fn; }
void obj_SetFrameNumberHook(obj_frame_number_fn Fn) { s_ObjFrameNumberHook = Fn; }
void obj_SetClearAlphaHook(obj_clear_alpha_fn Fn) { s_ObjClearAlphaHook = Fn; }
static obj_part_count_fn s_ObjPartCountHook = nullptr;
static obj_build_primitive_fn s_ObjBuildPrimitiveHook = nullptr;
// The two hooks are set in one call because they belong together: the part numbers given to Build
// are meant to come from the range that Count reports.
void obj_SetRenderPrimitiveHooks(obj_part_count_fn Count, obj_build_primitive_fn Build)
{
    s_ObjPartCountHook = Count;
    s_ObjBuildPrimitiveHook = Build;
}
s32 obj_GetGeometryPartCount(const rigid_geom* pGeometry)
{
    // Without a hook a geometry has 0 parts, so a caller that loops over the parts does nothing.
    return s_ObjPartCountHook ? s_ObjPartCountHook(pGeometry) : 0;
}
StaticVB* obj_BuildRenderPrimitive(const rigid_geom* pGeometry, s32 Part, const matrix4* pL2W, qcolor Ambient,
                                   const qcolor* pColours)
{
    return s_ObjBuildPrimitiveHook ? s_ObjBuildPrimitiveHook(pGeometry, Part, pL2W, Ambient, pColours) : nullptr;
}

// Just the pointer is kept, here and for the fog hooks, so the caller's table must stay alive
// until another is set. The getters return null until then.
static const obj_water_hooks* s_pObjWaterHooks = nullptr;
void obj_SetWaterHooks(const obj_water_hooks* pHooks) { s_pObjWaterHooks = pHooks; }
const obj_water_hooks* obj_GetWaterHooks() { return s_pObjWaterHooks; }
static const obj_fog_hooks* s_pObjFogHooks = nullptr;
void obj_SetFogHooks(const obj_fog_hooks* pHooks) { s_pObjFogHooks = pHooks; }
const obj_fog_hooks* obj_GetFogHooks() { return s_pObjFogHooks; }
// Without a hook nothing counts as occluded, so SolveVisibleObjects then culls by the view planes
// and by distance alone.
qbool obj_IsBBoxOccluded(const bbox& Box, s32* pHint) { return s_ObjOccludedHook ? s_ObjOccludedHook(Box, pHint) : FALSE; }
// Without a hook the frame number stays 0. DisplayStats logs on multiples of 60, so it would then
// log on each call.
s32 obj_GetFrameNumber() { return s_ObjFrameNumberHook ? s_ObjFrameNumberHook() : 0; }
void obj_ClearAlphaFactor()
{
    if (s_ObjClearAlphaHook)
        s_ObjClearAlphaHook();
}

static obj_fire_effect_fn s_ObjFireEffectHook = nullptr;
void obj_SetFireEffectHook(obj_fire_effect_fn Fn) { s_ObjFireEffectHook = Fn; }
guid obj_FireEffect(const char* pEffectName, const vector3* pPosition, const radian3* pRotation, const vector3* pScale)
{
    // A result of 0 is the null GUID: no effect was made, or no hook is set.
    return s_ObjFireEffectHook ? s_ObjFireEffectHook(pEffectName, pPosition, pRotation, pScale) : 0;
}

// Answers FALSE both when no hook is set and when the object has no valid slot. Otherwise the
// slot's layer goes to the hook as it stands, including the -1 that a slot has before a layer is
// set.
qbool object::IsLayerActive()
{
    obj_slot* pSlot = g_ObjMgr.GetSlotRecord(m_Slot);
    if (!s_ObjLayerActiveHook || !pSlot)
        return FALSE;
    return s_ObjLayerActiveHook(pSlot->Layer);
}

//==============================================================================
// Type registry.

object_desc** obj_GetTypeTable()
{
    // Function-local: the records register during static initialisation, in
    // any order, before or after this table would otherwise be constructed.
    static object_desc* s_TypeTable[OBJ_TYPE_COUNT] = {};
    return s_TypeTable;
}

// Enters the record in the type table unless its id is out of range or its id or name is taken. A
// refused record still exists as an object, but no lookup reaches it, and the first one registered
// keeps its place.
object_desc::object_desc(s32 Id, const char* pName, object_creator_fn Fn, u32 Attr, s32 Size, qbool bLogicFlag)
    : TypeId(Id), pTypeName(pName), Creator(Fn), AttrBits(Attr), InstanceSize(Size), LoadMemory(0), bLogic(bLogicFlag)
{
    object_desc** pTable = obj_GetTypeTable();
    if (Id < 0 || Id >= OBJ_TYPE_COUNT)
    {
        q_DebugMsg("object_desc: type id %d of \"%s\" is outside 0..%d, refused\n", Id, pName ? pName : "",
                   OBJ_TYPE_COUNT - 1);
        return;
    }
    if (pTable[Id])
    {
        q_DebugMsg("object_desc: type id %d already registered as \"%s\", \"%s\" refused\n", Id,
                   pTable[Id]->pTypeName, pName ? pName : "");
        return;
    }
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
    {
        // Names must be unique because CreateObject by name takes the first match in id order; a
        // second record of the same name could not be reached that way. The comparison minds upper
        // and lower case.
        if (pTable[i] && pName && pTable[i]->pTypeName && q_strcmp(pTable[i]->pTypeName, pName) == 0)
        {
            q_DebugMsg("object_desc: type name \"%s\" already registered with id %d, id %d refused\n", pName, i, Id);
            return;
        }
    }
    pTable[Id] = this;
}

// Clears the table entry only if it holds this very record. A refused duplicate carries the same
// TypeId and would otherwise wipe out the record that won the id.
object_desc::~object_desc()
{
    if (TypeId >= 0 && TypeId < OBJ_TYPE_COUNT && obj_GetTypeTable()[TypeId] == this)
        obj_GetTypeTable()[TypeId] = nullptr;
}

//==============================================================================
obj_mgr::obj_mgr()
    : m_pSlots(nullptr), m_FreeHead(-1), m_SlotsInUse(0), m_Capacity(0), m_VisSequence(0),
      m_bDeferDestruction(FALSE), m_LoopDepth(-1), m_RefusedLoops(0), m_bShowLogicTimings(FALSE), m_NumVisible(0),
      m_StepDuration(0)
{
    for (s32 i = 0; i < OBJ_HASH_BUCKETS; i++)
        m_HashHeads[i] = -1;
    // An active list starts empty at -1 and the logic time scale at 1.0. Each type draws its own
    // number from the shared serial, so a list stamp identifies one state of one list.
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
        m_Types[i] = obj_type_info{0, 0, 0, -1, nullptr, 0, 0, 1.0f, ++m_ListSerial};
    for (s32 i = 0; i < OBJ_MAX_LOOP_DEPTH; i++)
    {
        m_Loops[i].Cursor = -1;
        m_Loops[i].pFile = nullptr;
        m_Loops[i].Line = 0;
    }
}

obj_mgr::~obj_mgr()
{
    // Objects still alive at exit are released with the process; only the
    // table goes back to the heap.
    q_free(m_pSlots);
    m_pSlots = nullptr;
}

// Resets the manager to an empty table. It frees the slots without destroying the objects in them,
// so a populated manager must go through Kill first, or those objects are lost without OnKill.
void obj_mgr::Init()
{
    q_free(m_pSlots);
    m_pSlots = nullptr;
    m_Capacity = 0;
    m_SlotsInUse = 0;
    m_FreeHead = -1;
    // Fresh serials rather than zeros: a pass order that StepType copied before the reset carries
    // an older stamp and so cannot pass for the new, empty list.
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
        m_Types[i] = obj_type_info{0, 0, 0, -1, nullptr, 0, 0, 1.0f, ++m_ListSerial};
    m_LoopDepth = -1;
    m_RefusedLoops = 0;
    for (s32 i = 0; i < OBJ_MAX_LOOP_DEPTH; i++)
    {
        m_Loops[i].Cursor = -1;
        m_Loops[i].Pending.Clear();
    }
    for (s32 i = 0; i < OBJ_HASH_BUCKETS; i++)
        m_HashHeads[i] = -1;
    m_bDeferDestruction = FALSE;
    m_pRenderCursor = nullptr;
    m_NumVisible = 0;
}

// Destroys the remaining objects one by one, so that each gets its OnKill, then gives up the pools
// and the table. The type counts are not reset here; they fall as the objects go.
void obj_mgr::Kill()
{
    // Must come first. With deferral on, DestroyObject would merely mark the objects, and the
    // table would then be freed under them.
    m_bDeferDestruction = FALSE;
    // The table and its capacity are read anew on each turn, because an OnKill that creates an
    // object can move and enlarge the table.
    for (s32 i = 0; i < m_Capacity; i++)
        if (m_pSlots[i].pObject)
            DestroyObject(m_pSlots[i].pObject->GetGuid());
    // Every pooled object is gone: the chunks go back to the heap until the
    // next level makes objects.
    for (obj_pool& Pool : m_Pools)
        Pool.Release();
    q_free(m_pSlots);
    m_pSlots = nullptr;
    m_Capacity = 0;
    m_SlotsInUse = 0;
    m_FreeHead = -1;
    for (s32 i = 0; i < OBJ_HASH_BUCKETS; i++)
        m_HashHeads[i] = -1;
}

//==============================================================================
// Slots.

s32 obj_mgr::AllocateSlot()
{
    qmem_scope MemScope("obj_mgr::AllocateSlot");
    if (m_FreeHead == -1)
    {
        s32 NewCapacity = m_Capacity + OBJ_CAPACITY_STEP;
        if (NewCapacity < OBJ_FIRST_CAPACITY)
            NewCapacity = OBJ_FIRST_CAPACITY;
        // Slot links are 16 bits wide: the table never grows past what they address.
        if (NewCapacity > OBJ_MAX_SLOTS)
            NewCapacity = OBJ_MAX_SLOTS;
        // Reached when the capacity has already been cut to the limit: the new size is then no
        // larger than the old one.
        if (NewCapacity <= m_Capacity)
        {
            q_DebugMsg("obj_mgr::AllocateSlot: all %d slots in use, no object created\n", m_Capacity);
            return -1;
        }
        q_DebugMsg("Resizing Num Objects To: %d\n", NewCapacity);
        // The result goes into a separate pointer first. If the request fails, the old block is
        // still valid and m_pSlots still points to it, so the existing objects are unharmed.
        obj_slot* pNew = static_cast<obj_slot*>(q_realloc(m_pSlots, NewCapacity * static_cast<s32>(sizeof(obj_slot))));
        if (!pNew)
        {
            q_DebugMsg("obj_mgr::AllocateSlot: no memory for %d slots, no object created\n", NewCapacity);
            return -1;
        }
        m_pSlots = pNew;
        for (s32 i = m_Capacity; i < NewCapacity; i++)
        {
            obj_slot& S = m_pSlots[i];
            S.pObject = nullptr;
            S.Next = S.Prev = S.LayerNext = S.Layer = -1;
            // The value -2 marks a slot without a collision link, apart from the -1 that ends the
            // other lists. FreeSlot puts the same value back.
            S.CollisionLink = -2;
            S.HashNext = S.HashPrev = -1;
            S.SelectMark = 0;
            if (i == 0)
                continue; // slot 0 is never used
            // Each new slot is pushed in front of the one before, so the highest index is handed
            // out first. If a table grew from 100 to 150 slots, the list would run 149, 148, down
            // to 100.
            S.Next = static_cast<s16>(m_FreeHead);
            if (m_FreeHead != -1)
                m_pSlots[m_FreeHead].Prev = static_cast<s16>(i);
            m_FreeHead = i;
        }
        m_Capacity = NewCapacity;
    }
    s32 Slot = m_FreeHead;
    obj_slot& S = m_pSlots[Slot];
    m_FreeHead = S.Next;
    S.Next = S.Prev = -1;
    if (m_FreeHead != -1)
        m_pSlots[m_FreeHead].Prev = -1;
    m_SlotsInUse++;
    return Slot;
}

// Puts the slot at the head of the free list, so it is the next one handed out. The caller must
// have taken it off the active list and the hash chain first: the active links are overwritten
// here, and the hash links are left untouched.
void obj_mgr::FreeSlot(s32 Slot)
{
    obj_slot& S = m_pSlots[Slot];
    m_SlotsInUse--;
    S.pObject = nullptr;
    S.Prev = -1;
    S.Next = static_cast<s16>(m_FreeHead);
    if (m_FreeHead != -1)
        m_pSlots[m_FreeHead].Prev = static_cast<s16>(Slot);
    m_FreeHead = Slot;
    S.LayerNext = S.Layer = -1;
    S.CollisionLink = -2;
}

// Gives the record of an index in range, else null. A record may be free, with a null pObject, and
// the pointer lasts only until the table grows.
obj_slot* obj_mgr::GetSlotRecord(s32 Slot)
{
    return (Slot >= 0 && Slot < m_Capacity) ? &m_pSlots[Slot] : nullptr;
}

//==============================================================================
// GUID hash.

u32 obj_mgr::HashBucket(guid Guid)
{
    // Both halves of the GUID count. Halves of 5 and 4 give x = 1, and the product 1 * -251 wraps
    // to 0xFFFFFF05, whose low bits are the bucket. The mask works as a modulo only while
    // OBJ_HASH_BUCKETS is a power of two.
    u32 x = guid_Lo(Guid) ^ guid_Hi(Guid);
    return (x * static_cast<u32>(-251)) & (OBJ_HASH_BUCKETS - 1);
}

// Links the slot in at the head of its chain. When two objects share a GUID, as CreateObject
// allows for the active player, lookups find the newer one until it is removed.
void obj_mgr::HashInsert(s32 Slot)
{
    u32 b = HashBucket(m_pSlots[Slot].pObject->m_Guid);
    obj_slot& S = m_pSlots[Slot];
    S.HashPrev = -1;
    S.HashNext = m_HashHeads[b];
    if (S.HashNext != -1)
        m_pSlots[S.HashNext].HashPrev = static_cast<s16>(Slot);
    m_HashHeads[b] = static_cast<s16>(Slot);
}

// The bucket is worked out from the object's GUID, so this must run while the object is alive and
// its GUID is the one it was inserted with.
void obj_mgr::HashRemove(s32 Slot)
{
    obj_slot& S = m_pSlots[Slot];
    u32 b = HashBucket(S.pObject->m_Guid);
    // A slot without a predecessor is normally the head. The head is still compared before it
    // changes, so a slot that is not on the chain cannot cut the chain off.
    if (S.HashPrev != -1)
        m_pSlots[S.HashPrev].HashNext = S.HashNext;
    else if (m_HashHeads[b] == Slot)
        m_HashHeads[b] = S.HashNext;
    if (S.HashNext != -1)
        m_pSlots[S.HashNext].HashPrev = S.HashPrev;
    S.HashNext = S.HashPrev = -1;
}

// Returns the slot of an object, active or not, or -1. The test for a missing table covers calls
// before the first creation and after Kill.
s32 obj_mgr::GetSlotFromGuid(guid Guid) const
{
    if (!m_pSlots)
        return -1;
    u32 b = HashBucket(Guid);
    // First walk warms the cache with the chain's objects, the second compares.
    for (s32 s = m_HashHeads[b]; s != -1; s = m_pSlots[s].HashNext)
        __builtin_prefetch(m_pSlots[s].pObject);
    for (s32 s = m_HashHeads[b]; s != -1; s = m_pSlots[s].HashNext)
    {
        const object* pObj = m_pSlots[s].pObject;
        if (pObj && pObj->m_Guid == Guid)
            return s;
    }
    return -1;
}

//==============================================================================
// Active lists and type loops.

void obj_mgr::LinkActive(s32 Slot)
{
    obj_type_info& T = m_Types[m_pSlots[Slot].pObject->m_TypeId];
    obj_slot& S = m_pSlots[Slot];
    S.Prev = -1;
    S.Next = static_cast<s16>(T.ActiveHead);
    if (T.ActiveHead != -1)
        m_pSlots[T.ActiveHead].Prev = static_cast<s16>(Slot);
    T.ActiveHead = Slot;
    // A new stamp on each link and unlink is how StepType learns that its copied order is out of
    // date.
    T.ListStamp = ++m_ListSerial;
}

// Takes the slot out of its type's list. Say the list is 7, 5, 3 and a loop has just returned 7,
// so its cursor is 5: if the step of 7 destroys 5, the cursor moves to 3 and the loop goes on
// without touching the dead slot.
void obj_mgr::UnlinkActive(s32 Slot)
{
    obj_slot& S = m_pSlots[Slot];
    // Every running loop standing on the slot steps past it first.
    for (s32 d = 0; d <= m_LoopDepth; d++)
        if (m_Loops[d].Cursor == Slot)
            m_Loops[d].Cursor = S.Next;
    obj_type_info& T = m_Types[S.pObject->m_TypeId];
    if (S.Prev != -1)
        m_pSlots[S.Prev].Next = S.Next;
    else if (T.ActiveHead == Slot)
        T.ActiveHead = S.Next;
    if (S.Next != -1)
        m_pSlots[S.Next].Prev = S.Prev;
    S.Next = S.Prev = -1;
    T.ListStamp = ++m_ListSerial;
}

// Counts and links the slot without looking at the object's active flag. The caller must call it
// once for each real change, since a second call would count the slot twice and link it to itself.
// DeactivateSlot has the same rule.
void obj_mgr::ActivateSlot(s32 Slot)
{
    if (Slot <= 0 || Slot >= m_Capacity || !m_pSlots[Slot].pObject)
        return;
    m_Types[m_pSlots[Slot].pObject->m_TypeId].ActiveCount++;
    LinkActive(Slot);
}

void obj_mgr::DeactivateSlot(s32 Slot)
{
    if (Slot <= 0 || Slot >= m_Capacity || !m_pSlots[Slot].pObject)
        return;
    m_Types[m_pSlots[Slot].pObject->m_TypeId].ActiveCount--;
    UnlinkActive(Slot);
}

// Opens the next loop level and returns its depth, or -1 when it is refused. While one refusal is
// outstanding, further starts are refused too, so that EndTypeLoop can pair the calls off in
// order.
s32 obj_mgr::PushTypeLoop(const char* pFile, s32 Line)
{
    if (m_LoopDepth + 1 >= OBJ_MAX_LOOP_DEPTH || m_RefusedLoops > 0)
    {
        // A 17th level would overwrite nothing but must not reuse the 16th:
        // it is refused and yields no object until it is ended.
        q_DebugMsg("obj_mgr::StartTypeLoop: more than %d nested type loops (%s:%d), refused\n", OBJ_MAX_LOOP_DEPTH,
                   pFile ? pFile : "?", Line);
        m_RefusedLoops++;
        return -1;
    }
    m_LoopDepth++;
    type_loop& L = m_Loops[m_LoopDepth];
    L.pFile = pFile;
    L.Line = Line;
    L.Cursor = -1;
    L.Pending.Clear();
    L.PendingPos = 0;
    return m_LoopDepth;
}

// A type id out of range still takes up a level, one that yields nothing. Whatever this returns,
// the caller owes one EndTypeLoop.
s32 obj_mgr::StartTypeLoop(s32 TypeId, const char* pFile, s32 Line)
{
    s32 Depth = PushTypeLoop(pFile, Line);
    if (Depth >= 0 && TypeId >= 0 && TypeId < OBJ_TYPE_COUNT)
        m_Loops[Depth].Cursor = m_Types[TypeId].ActiveHead;
    return Depth;
}

// Walks several types one after another, in the order given. The first type's list is taken up at
// once and the others wait in Pending; a type listed twice is walked twice.
s32 obj_mgr::StartTypeLoop(const qarray<s32>& TypeIds, const char* pFile, s32 Line)
{
    s32 Depth = PushTypeLoop(pFile, Line);
    if (Depth < 0)
        return Depth;
    type_loop& L = m_Loops[Depth];
    // The pending list is the type list's one copy.
    for (s32 i = 1; i < TypeIds.GetCount(); i++)
        L.Pending.Append(TypeIds[i]);
    if (TypeIds.GetCount() > 0 && TypeIds[0] >= 0 && TypeIds[0] < OBJ_TYPE_COUNT)
        L.Cursor = m_Types[TypeIds[0]].ActiveHead;
    return Depth;
}

s32 obj_mgr::GetNextInTypeLoopSlow()
{
    if (m_RefusedLoops > 0 || m_LoopDepth < 0)
        return -1;
    type_loop& L = m_Loops[m_LoopDepth];
    // A loop at the end of one list moves on to the next pending type, past empty lists and
    // invalid ids. The head is read only now, so objects added to a later type since the loop
    // began are still met.
    while (L.Cursor == -1)
    {
        if (L.PendingPos >= L.Pending.GetCount())
            return -1;
        s32 TypeId = L.Pending[L.PendingPos++];
        if (TypeId >= 0 && TypeId < OBJ_TYPE_COUNT)
            L.Cursor = m_Types[TypeId].ActiveHead;
    }
    s32 Slot = L.Cursor;
    // The cursor moves on before the slot is handed out, so the caller may destroy or deactivate
    // the returned object without breaking the loop.
    L.Cursor = m_pSlots[Slot].Next;
    return Slot;
}

guid obj_mgr::GetNextGuidInTypeLoop()
{
    s32 Slot = GetNextInTypeLoop();
    return Slot < 0 ? 0 : m_pSlots[Slot].pObject->m_Guid;
}

// Closes the innermost level, and a refused one before a running one. Loops must therefore end in
// the reverse of the order they started in; a wrong Depth is logged, but the innermost level is
// closed all the same.
void obj_mgr::EndTypeLoop(s32 Depth)
{
    if (m_RefusedLoops > 0)
    {
        m_RefusedLoops--;
        return;
    }
    if (m_LoopDepth < 0)
        return;
    if (Depth != m_LoopDepth)
        q_DebugMsg("obj_mgr::EndTypeLoop: ends level %d while level %d (%s:%d) runs\n", Depth, m_LoopDepth,
                   m_Loops[m_LoopDepth].pFile ? m_Loops[m_LoopDepth].pFile : "?", m_Loops[m_LoopDepth].Line);
    m_Loops[m_LoopDepth].Cursor = -1;
    m_Loops[m_LoopDepth].Pending.Clear();
    m_LoopDepth--;
}

//==============================================================================
// Creation and destruction.

guid obj_mgr::CreateObject(const char* pTypeName, guid Guid)
{
    if (!pTypeName)
        return 0;
    object_desc** pTable = obj_GetTypeTable();
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
        if (pTable[i] && q_strcmp(pTable[i]->pTypeName, pTypeName) == 0)
            return CreateObject(i, Guid, FALSE);
    return 0;
}

guid obj_mgr::CreateObject(s32 TypeId, guid Guid) { return CreateObject(TypeId, Guid, FALSE); }

// Makes, registers and initialises one object and returns its GUID, or 0 on failure. The GUID can
// differ from the one asked for, either because 0 asks for a new one or because the wanted one is
// taken, so callers must keep the returned value.
guid obj_mgr::CreateObject(s32 TypeId, guid Guid, qbool bFromLevelData)
{
    qcontext Scope("obj_mgr::CreateObject");
    if (TypeId < 0 || TypeId >= OBJ_TYPE_COUNT || !obj_GetTypeTable()[TypeId])
    {
        q_DebugMsg("obj_mgr::CreateObject: no object type %d\n", TypeId);
        return 0;
    }
    const object_desc* pDesc = obj_GetTypeTable()[TypeId];

    if (Guid == 0)
        Guid = guid_New();
    for (;;)
    {
        s32 Existing = GetSlotFromGuid(Guid);
        if (Existing < 0)
            break;
        const object* pOld = m_pSlots[Existing].pObject;
        // The active player keeps its fixed GUID: a second player may share it.
        if (pOld->IsActive() && pOld->m_TypeId == WEMBLE_TYPE)
            break;
        q_DebugMsg("GUID Collision::SkippingGuid\n");
        Guid = guid_New();
    }

    // The slot is taken before the creator runs, so that a full table ends the call with no object
    // to clean up.
    s32 Slot = AllocateSlot();
    if (Slot < 0)
        return 0;
    // A creator may create other objects, so the outer type is saved and put back. If type 5's
    // creator makes a type 7 object before allocating its own memory, the value goes 5, 7, -1 once
    // 7 has its block, and then 5 again, and the outer object still comes from pool 5.
    const s32 OuterCreation = m_CreatingType;
    m_CreatingType = TypeId;
    object* pObj = pDesc->Creator ? pDesc->Creator() : nullptr;
    m_CreatingType = OuterCreation;
    if (!pObj)
    {
        q_DebugMsg("obj_mgr::CreateObject: the creator of \"%s\" made no object\n", pDesc->pTypeName);
        FreeSlot(Slot);
        return 0;
    }
    // The table is indexed afresh here because the creator may have made objects of its own and so
    // moved the table.
    m_pSlots[Slot].pObject = pObj;
    pObj->m_TypeId = static_cast<u8>(TypeId);
    pObj->m_Guid = Guid;
    pObj->m_AttrBits = pDesc->AttrBits;
    pObj->m_Slot = static_cast<s16>(Slot);
    pObj->m_FlagsC |= OBJECT_FLAG_C_ACTIVE;
    if (bFromLevelData)
        pObj->m_FlagsC |= OBJECT_FLAG_C_FROM_LEVEL;
    else
        pObj->m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_FROM_LEVEL);

    obj_type_info& T = m_Types[TypeId];
    T.ActiveCount++;
    T.TotalCount++;
    // Both links read fields of the object: the active list needs its type id and the hash its
    // GUID. They must follow the assignments above.
    LinkActive(Slot);
    HashInsert(Slot);

    // OnInit runs last, when the object can already be found by GUID, name and type, and may
    // itself look up, create or message objects.
    pObj->OnInit();
    return Guid;
}

// Removes the object and frees its slot, or just marks it while destruction is deferred. An
// unknown GUID, such as that of an object already gone, is ignored.
void obj_mgr::DestroyObject(guid Guid)
{
    qcontext Scope("obj_mgr::DestroyObject");
    s32 Slot = GetSlotFromGuid(Guid);
    if (Slot < 0)
        return;
    object* pObj = m_pSlots[Slot].pObject;
    if (m_bDeferDestruction)
    {
        pObj->MarkForDestroy();
        return;
    }
    obj_type_info& T = m_Types[pObj->m_TypeId];
    T.TotalCount--;
    // A deactivated object left the list and the active count earlier, so only the total is
    // lowered for it.
    if (pObj->IsActive())
    {
        T.ActiveCount--;
        UnlinkActive(Slot);
    }
    // The object leaves its type list and the spatial database before OnKill, so loops and
    // selections started there no longer meet it. It is still in the hash, so a lookup by its GUID
    // still works during OnKill.
    pObj->RemoveFromSpatialDBase();
    pObj->OnKill();
    // Needs the GUID inside the object, so it must come before the delete.
    HashRemove(Slot);
    DeleteObject(pObj);
    // The listener hears of the slot while it is still off the free list, so it can drop what it
    // keeps under that index before a new object takes the slot over.
    if (s_ObjSlotFreedHook)
        s_ObjSlotFreedHook(Slot);
    FreeSlot(Slot);
}

// Serves the first request made during a creation from the type's pool. Outside a creation, or
// after that first request, it returns null and the caller has to find memory elsewhere.
void* obj_mgr::AllocateObjectMemory(size_t Size, size_t Align)
{
    const s32 TypeId = m_CreatingType;
    if (TypeId < 0)
        return nullptr;
    // One block per creation: whatever else the creator allocates is its own.
    m_CreatingType = -1;
    return m_Pools[TypeId].Allocate(Size, Align);
}

void* obj_AllocateObjectMemory(size_t Size, size_t Align) { return g_ObjMgr.AllocateObjectMemory(Size, Align); }

// Objects from a type's pool are destroyed in place and their block goes back
// to the pool; a creator's own heap objects are deleted.
void obj_mgr::DeleteObject(object* pObj)
{
    // The pool is picked by the object's type id, so that id must not change during the object's
    // life. It is also read before the destructor runs, since the object's fields are gone after
    // that.
    obj_pool& Pool = m_Pools[pObj->m_TypeId];
    if (Pool.Owns(pObj))
    {
        pObj->~object();
        Pool.Free(pObj);
    }
    else
        delete pObj;
}

//==============================================================================
// Lookups.

object* obj_mgr::LockObject(guid Guid)
{
    qcontext Scope("obj_mgr::LockObject(Guid)");
    s32 Slot = GetSlotFromGuid(Guid);
    if (Slot < 0)
        return nullptr;
    object* pObj = m_pSlots[Slot].pObject;
    return pObj->IsActive() ? pObj : nullptr;
}

object* obj_mgr::LockObjectEvenIfDeactivated(guid Guid)
{
    qcontext Scope("obj_mgr::LockObjectEvenIfDeactivated(Guid)");
    s32 Slot = GetSlotFromGuid(Guid);
    return Slot < 0 ? nullptr : m_pSlots[Slot].pObject;
}

// Scans the table in slot order, without regard to case, so the cost grows with the capacity. Slot
// order is not creation order, because freed slots are reused.
guid obj_mgr::FindGuidByName(const char* pName, bool bActiveOnly) const
{
    if (!pName || !pName[0])
        return 0;
    for (s32 i = 0; i < m_Capacity; i++)
    {
        object* pObj = m_pSlots[i].pObject;
        if (!pObj || q_stricmp(pObj->GetName(), pName) != 0)
            continue;
        // The first namesake decides, even when an active one follows.
        if (bActiveOnly && !pObj->IsActive())
            return 0;
        return pObj->m_Guid;
    }
    return 0;
}

guid obj_mgr::GetGuidByName(const char* pName) const { return FindGuidByName(pName, true); }
guid obj_mgr::GetGuidByNameEvenIfDeactivated(const char* pName) const { return FindGuidByName(pName, false); }
object* obj_mgr::LockObjectByName(const char* pName) { return LockObject(GetGuidByName(pName)); }
object* obj_mgr::LockObjectByNameEvenIfDeactivated(const char* pName)
{
    return LockObjectEvenIfDeactivated(GetGuidByNameEvenIfDeactivated(pName));
}

// Searches from *pSlot on, that slot included, and leaves the index of the hit there. To go on
// after a hit at 12 the caller must set it to 13, or it gets the same object again. Deactivated
// objects are found too, and without a hit *pSlot stays as it was.
object* obj_mgr::FindNextOfType(s32* pSlot, s32 TypeId) const
{
    if (!pSlot)
        return nullptr;
    for (s32 i = *pSlot < 0 ? 0 : *pSlot; i < m_Capacity; i++)
    {
        object* pObj = m_pSlots[i].pObject;
        if (pObj && pObj->m_TypeId == TypeId)
        {
            *pSlot = i;
            return pObj;
        }
    }
    return nullptr;
}

//==============================================================================
// Types.

s32 obj_mgr::GetTypeIdByName(const char* pName) const
{
    if (!pName)
        return 0;
    object_desc** pTable = obj_GetTypeTable();
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
        if (pTable[i] && q_stricmp(pTable[i]->pTypeName, pName) == 0)
            return i;
    return 0;
}

const object_desc* obj_mgr::GetTypeDesc(s32 TypeId) const
{
    return (TypeId >= 0 && TypeId < OBJ_TYPE_COUNT) ? obj_GetTypeTable()[TypeId] : nullptr;
}

const char* obj_mgr::GetTypeName(s32 TypeId) const
{
    const object_desc* p = GetTypeDesc(TypeId);
    return p ? p->pTypeName : nullptr;
}

u32 obj_mgr::GetTypeAttributes(s32 TypeId) const
{
    const object_desc* p = GetTypeDesc(TypeId);
    return p ? p->AttrBits : 0;
}

// Appends the registered types as pairs of name and id. The arrays are not cleared, and because
// unused ids are skipped, a row's position is not its type id.
void obj_mgr::GetTypeNameList(qarray<qstring>& Names, qarray<s32>& Ids) const
{
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
        if (const object_desc* p = GetTypeDesc(i))
        {
            Names.Append(qstring(p->pTypeName));
            Ids.Append(i);
        }
}

// Unlike GetTypeNameList this gives one row per id, unused ones included, so with arrays that come
// in empty the row number equals the type id.
void obj_mgr::GetTypeChoiceList(qarray<qstring>& Names, qarray<s32>& Ids) const
{
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
    {
        const object_desc* p = GetTypeDesc(i);
        Names.Append(qstring(p ? p->pTypeName : "Invalid Type"));
        Ids.Append(i);
    }
}

// Sets the factor that AdvanceLogic applies to the type's time step. The three camera types ignore
// the call unless bForce is set, so slowing down the types in general leaves the camera at its own
// pace.
void obj_mgr::SetLogicTimeScale(s32 TypeId, f32 Scale, qbool bForce)
{
    if (TypeId < 0 || TypeId >= OBJ_TYPE_COUNT)
        return;
    bool bCamera = TypeId == CAMERA_TYPE_ID || TypeId == CAMERA_INFLUENCE_TYPE_ID ||
                   TypeId == CAMERA_MODIFIER_TYPE_ID;
    if (bCamera && !bForce)
        return;
    m_Types[TypeId].LogicTimeScale = Scale;
}

f32 obj_mgr::GetLogicTimeScale(s32 TypeId) const
{
    return (TypeId >= 0 && TypeId < OBJ_TYPE_COUNT) ? m_Types[TypeId].LogicTimeScale : 1.0f;
}

//==============================================================================
// The object pass.

// How many objects ahead the object pass asks for an object's first bytes:
// the objects of a type lie together, but a pass over a long list still
// waits on memory for each one without it.
constexpr s32 OBJ_PASS_PREFETCH = 8;

// After an object's call changed its type's list or left the object marked
// for destruction: destroys it when it is still the object it was (the call
// may have destroyed it, and its slot and memory may hold another by now).
void obj_mgr::FinishPassStep(s32 Slot, object* pObj, guid Guid)
{
    // The slot is compared before pObj is read, because pObj may point to freed memory. The GUID
    // then tells a new object apart that was given the same slot and the same address.
    if (m_pSlots[Slot].pObject == pObj && pObj->m_Guid == Guid && pObj->IsMarkedForDestroy())
        DestroyObject(Guid);
}

// Steps the objects of a list copy from p on while the list stands still,
// keeping the loop's cursor on each one's successor. Returns the entry whose
// call changed the list or left its object marked for destruction (Guid: its
// object's GUID before the call), or pEnd. Static and apart from the rest of
// the pass, so that everything it carries across the calls stays in registers.
const obj_mgr::pass_entry* obj_mgr::StepRun(const pass_entry* p, const pass_entry* pEnd, s32& Cursor,
                                            const u32& ListStamp, u32 Stamp, f32 Delta, guid& Guid)
{
    for (; p != pEnd; p++)
    {
        object* pObj = p->pObject;
        // The copy's padding makes the look-ahead safe; a prefetch of its
        // null address is harmless.
        __builtin_prefetch(p[OBJ_PASS_PREFETCH].pObject);
        // Set before the call, and for skipped objects too, so that UnlinkActive can correct it if
        // the call removes the successor.
        Cursor = p[1].Slot;
        if (pObj->IsLogicOff())
            continue;
        // Taken before the call, since afterwards the object may no longer exist.
        Guid = pObj->m_Guid;
        pObj->OnAdvanceLogic(Delta);
        // The order of the two tests matters. Destroying an active object changes the stamp, so
        // the object's mark is read only when the stamp shows that it is still on the list.
        if (ListStamp != Stamp || pObj->IsMarkedForDestroy()) [[unlikely]]
            return p;
    }
    return pEnd;
}

// Steps one type's active objects, in list order, in the type loop at Depth.
void obj_mgr::StepType(s32 TypeId, s32 Depth, f32 TypeDelta)
{
    const obj_type_info& T = m_Types[TypeId];
    const u32 Stamp = T.ListStamp;
    qarray<pass_entry>& Order = m_PassOrder[TypeId];
    // The copy is kept between passes, so a type whose list has not changed since the last pass
    // skips the rebuild.
    if (m_PassOrderStamp[TypeId] != Stamp)
    {
        // The list, then one end entry (no object, slot -1: the cursor past
        // the last object) and the look-ahead's padding, so that the walk
        // below reads ahead without bound tests.
        Order.Clear();
        bool bWhole = true;
        for (s32 Slot = T.ActiveHead; Slot >= 0 && bWhole; Slot = m_pSlots[Slot].Next)
            bWhole = Order.Append(pass_entry{m_pSlots[Slot].pObject, Slot});
        const s32 Listed = Order.GetCount();
        // Adds nine entries, one end entry and eight for the look-ahead. With 3 objects the array
        // holds 12: at the last object, index 2, the step reads index 3 for the cursor and index
        // 10 for the prefetch, both inside the array.
        for (s32 i = 0; i <= OBJ_PASS_PREFETCH && bWhole; i++)
            bWhole = Order.Append(pass_entry{nullptr, -1});
        // A copy that could not hold the whole list is never trusted.
        m_PassOrderStamp[TypeId] = bWhole && Listed == T.ActiveCount ? Stamp : Stamp - 1;
    }
    type_loop& L = m_Loops[Depth];
    if (m_PassOrderStamp[TypeId] == Stamp && L.Cursor == T.ActiveHead)
    {
        // While the list stands still the copy is the list: the loop's cursor
        // still names each object's successor, so the links take over exactly
        // where a step changes the list. Until then every object of the copy
        // is alive, since no slot left the list.
        const pass_entry* p = Order.GetItems();
        // Steps back over the nine extra entries to the end entry, which is where the objects
        // stop.
        const pass_entry* const pEnd = p + Order.GetCount() - (OBJ_PASS_PREFETCH + 1);
        while (p != pEnd)
        {
            guid Guid = 0;
            p = StepRun(p, pEnd, L.Cursor, T.ListStamp, Stamp, TypeDelta, Guid);
            if (p == pEnd)
                break;
            FinishPassStep(p->Slot, p->pObject, Guid);
            // The copy is stale from here on. Suppose slots 9, 6 and 4 are listed and the step of
            // 6 destroys 4: unlinking moves the cursor from 4 to -1, and the walk below ends
            // without reading the dead object.
            if (T.ListStamp != Stamp)
                break;
            p++;
        }
    }
    // After a full run over the copy the cursor is -1 and this loop does nothing. It does the work
    // when the copy was unusable or the list changed midway.
    for (s32 Slot = GetNextInTypeLoop(); Slot >= 0; Slot = GetNextInTypeLoop())
    {
        object* pObj = m_pSlots[Slot].pObject;
        if (pObj->IsLogicOff())
            continue;
        const guid Guid = pObj->m_Guid;
        pObj->OnAdvanceLogic(TypeDelta);
        FinishPassStep(Slot, pObj, Guid);
    }
}

// Steps the active objects of each type that has logic, in order of type id. An object created
// during the pass is therefore stepped in the same pass if its type comes later, and in the next
// one if its type is the current one or has gone by.
void obj_mgr::AdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("ObjectLogic");
    m_StepDuration = DeltaTime;
    qtimer PassTimer;
    PassTimer.Start();
    // While the profiler records, every type gets its scope (the report lists
    // them all); otherwise a type with nothing to step costs no scope and no
    // clock reads.
    const bool bProfiling = q_ContextIsRecording();
    for (s32 TypeId = 0; TypeId < OBJ_TYPE_COUNT; TypeId++)
    {
        obj_type_info& T = m_Types[TypeId];
        const object_desc* pDesc = GetTypeDesc(TypeId);
        const bool bStep = T.ActiveCount > 0 && pDesc && pDesc->bLogic;
        if (!bStep && !bProfiling)
        {
            // Clears the last measured time, or the timing display would go on showing a type that
            // no longer runs.
            T.LogicTime = 0;
            continue;
        }
        qcontext TypeScope(pDesc ? pDesc->pTypeName : "UNKNOWN");
        T.LogicTime = 0;
        qtimer TypeTimer;
        TypeTimer.Start();
        if (bStep)
        {
            // A step of 0.02 at a scale of 0.5 advances the type by 0.01. m_StepDuration keeps the
            // unscaled step.
            f32 TypeDelta = DeltaTime * T.LogicTimeScale;
            s32 Depth = StartTypeLoop(TypeId);
            if (Depth >= 0)
                StepType(TypeId, Depth, TypeDelta);
            // Called for a refused loop as well, since that is what takes the refusal back.
            EndTypeLoop(Depth);
        }
        T.LogicTime = TypeTimer.StopMs();
    }
    f32 TotalMs = PassTimer.StopMs();

    if (!m_bShowLogicTimings)
        return;
    // Lists the types that took more than 0.25 ms, in two columns of 15 rows, 6 to 20. Types
    // beyond the thirtieth are neither shown nor added to Listed, so their time falls under
    // "Unaccounted", as does that of the types below the threshold.
    s32 Column = 1, Row = 6;
    f32 Listed = 0;
    for (s32 TypeId = 0; TypeId < OBJ_TYPE_COUNT; TypeId++)
    {
        const obj_type_info& T = m_Types[TypeId];
        if (T.LogicTime <= 0.25f)
            continue;
        if (Row > 20)
        {
            if (Column == 30)
                break;
            Column = 30;
            Row = 6;
        }
        const char* pName = GetTypeName(TypeId);
        q_printfxy(Column, Row++, "%4d] %5.2f %s", T.ActiveCount, T.LogicTime, pName ? pName : "UNKNOWN");
        Listed += T.LogicTime;
    }
    q_printfxy(1, 22, "-------------------");
    q_printfxy(1, 23, "WarningTotal: %5.2f", Listed);
    q_printfxy(1, 24, "LogicTotal:   %5.2f", TotalMs);
    q_printfxy(1, 25, "Unaccounted:  %5.2f", TotalMs - Listed);
    // The step is in seconds and is shown in milliseconds, like the times above it.
    q_printfxy(1, 26, "DeltaTime:    %5.2f", DeltaTime * 1000.0f);
}

//==============================================================================
// Pain, noise, selection and messages.

namespace
{
typedef s32 (*obj_select_fn)(object* pObj, void* pUser);

// An object filed under several cells is met once per link: each selection
// marks the slots it has met with its own number.
u16 s_SelectSequence = 0;

// Hands out the number for one selection. After 65535 the counter wraps to 0; the old marks are
// then cleared and counting starts again at 1, so that a mark left from long ago cannot match a
// new selection, and 0 stays free to mean unmarked.
u16 obj_NextSelectMark()
{
    if (++s_SelectSequence == 0)
    {
        for (s32 i = 0; i < g_ObjMgr.GetSlotCapacity(); i++)
            g_ObjMgr.GetSlotRecord(i)->SelectMark = 0;
        s_SelectSequence = 1;
    }
    return s_SelectSequence;
}

struct obj_select_request
{
    u32 ListMask; // bit per spatial class list
    u32 AttrMask;
    bbox Box;
    obj_select_fn Fn;
    void* pUser;
    // Drawn whenever a request is built without naming it, as the callers below do. Build a new
    // request for each traversal: a reused one would skip the objects it has already met.
    u16 Mark = obj_NextSelectMark();
};

bool obj_BoxesOverlap(const bbox& a, const bbox& b)
{
    // Boxes that merely touch count as overlapping: one that ends at x = 10 overlaps one that
    // begins there.
    return a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.y <= b.Max.y && a.Max.y >= b.Min.y &&
           a.Min.z <= b.Max.z && a.Max.z >= b.Min.z;
}

// Runs for each cell the traversal visits and offers the matching objects to the request's
// function. A 0 from that function ends the cell's walk and is returned to the traversal; the
// three functions used here return 1 throughout.
s32 obj_SDBaseSelectFunc(sdbase_cell* pCell, void* pUserData)
{
    qcontext Scope("SDBASE_SelectFunc");
    obj_select_request& R = *static_cast<obj_select_request*>(pUserData);
    for (s32 List = 0; List < SPATIAL_CLASS_COUNT; List++)
    {
        if (!(R.ListMask & (1u << List)))
            continue;
        for (u16 l = pCell->Heads[List]; l != SPATIAL_NONE;)
        {
            sdbase_link* pLink = g_SpatialDBase.GetLink(l);
            if (!pLink)
                break;
            l = pLink->Next; // read first: the function may unlink the object
            object* pObj = pLink->pObject;
            if (!pObj)
                continue;
            obj_slot* pSlot = g_ObjMgr.GetSlotRecord(pObj->GetSlot());
            if (!pSlot || pSlot->SelectMark == R.Mark)
                continue;
            // Marked before the tests, so an object that fails them is not tested again in its
            // next cell.
            pSlot->SelectMark = R.Mark;
            // One shared attribute bit is enough; the object need not have the whole mask.
            if ((pObj->GetAttrBits() & R.AttrMask) && obj_BoxesOverlap(pObj->GetBBox(), R.Box))
                if (R.Fn(pObj, R.pUser) == 0)
                    return 0;
        }
    }
    return 1;
}

struct obj_pain_request
{
    guid Source;
    const vector3* pPosition;
    f32 Radius, Pain5, Pain6;
    s32 Pain7, Pain9, ExcludedType, Pain11;
    s32 Count;
};

s32 obj_ApplyPainSelectFunc(object* pObj, void* pUser)
{
    qcontext Scope("ApplyPainSelectFunc");
    obj_pain_request& P = *static_cast<obj_pain_request*>(pUser);
    if (pObj->GetGuid() == P.Source)
        return 1;
    // An ExcludedType of 0 excludes nothing.
    if (P.ExcludedType != 0 && pObj->GetType() == P.ExcludedType)
        return 1;
    // Only objects whose OnPain returns nonzero are counted, so ApplyPain reports whether somebody
    // took the pain, not whether somebody was in reach.
    if (pObj->OnPain(P.Source, P.pPosition, P.Radius, P.Pain5, P.Pain6, P.Pain7, P.Pain9, P.Pain11))
        P.Count++;
    return 1;
}

struct obj_noise_request
{
    guid Source;
    const vector3* pPosition;
    f32 Radius, Noise5;
    s32 Noise7;
    s32 Count;
};

s32 obj_ApplyNoiseSelectFunc(object* pObj, void* pUser)
{
    obj_noise_request& N = *static_cast<obj_noise_request*>(pUser);
    if (pObj->GetGuid() == N.Source)
        return 1;
    // OnNoise takes Noise7 before Noise5, the reverse of their order in the request. Unlike with
    // pain, each object reached is counted, whatever it does with the noise.
    pObj->OnNoise(N.Source, N.pPosition, N.Radius, N.Noise7, N.Noise5);
    N.Count++;
    return 1;
}

s32 obj_SelectBBoxFunc(object* pObj, void* pUser)
{
    selset_Add(*static_cast<s32*>(pUser), pObj->GetGuid());
    return 1;
}

// Gives a cube, not a sphere. At a radius of 100 its corners lie about 173 from the centre, so
// objects beyond the radius can be selected; receivers get the position and radius and can measure
// for themselves.
bbox obj_CubeAround(const vector3& P, f32 Radius)
{
    bbox B;
    B.Min = P - vector3(Radius, Radius, Radius);
    B.Max = P + vector3(Radius, Radius, Radius);
    return B;
}
} // namespace

qbool obj_mgr::ApplyPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7,
                         u32 AttributeMask, s32 Pain9, s32 ExcludedType, s32 Pain11)
{
    qcontext Scope("obj_mgr::ApplyPain");
    if (!pPosition)
        return FALSE;
    // The request and its result live in this frame, and the count is read right after the
    // traversal, so the traversal has to finish its work before it returns.
    obj_pain_request P{Source, pPosition, Radius, Pain5, Pain6, Pain7, Pain9, ExcludedType, Pain11, 0};
    // The mask is 9, which picks the spatial lists 0 and 3. ApplyNoise takes list 0 alone.
    obj_select_request R{(1u << 0) | (1u << 3), AttributeMask, obj_CubeAround(*pPosition, Radius),
                         obj_ApplyPainSelectFunc, &P};
    g_SpatialDBase.TraverseCells(R.Box, obj_SDBaseSelectFunc, &R);
    return P.Count > 0 ? TRUE : FALSE;
}

qbool obj_mgr::ApplyNoise(guid Source, const vector3* pPosition, f32 Radius, f32 Noise5, u32 AttributeMask,
                          s32 Noise7)
{
    if (!pPosition)
        return FALSE;
    // The limit applies both to the box searched and to the radius passed on to the receivers.
    if (Radius > OBJ_NOISE_RADIUS_LIMIT)
        Radius = OBJ_NOISE_RADIUS_LIMIT;
    obj_noise_request N{Source, pPosition, Radius, Noise5, Noise7, 0};
    // OBJ_NOISE_MASK is added to the caller's mask, so objects with those attributes hear the
    // noise even if the caller did not ask for them.
    obj_select_request R{1u << 0, AttributeMask | OBJ_NOISE_MASK, obj_CubeAround(*pPosition, Radius),
                         obj_ApplyNoiseSelectFunc, &N};
    g_SpatialDBase.TraverseCells(R.Box, obj_SDBaseSelectFunc, &R);
    return N.Count > 0 ? TRUE : FALSE;
}

// Collects the GUIDs of the matching objects in a selection set and returns its number. The caller
// must free that set; when nothing matches it is freed here and -1 is returned.
s32 obj_mgr::SelectBBox(u32 AttributeMask, const bbox& Box)
{
    qcontext Scope("obj_mgr::SelectBBox");
    s32 Set = selset_Alloc(nullptr);
    vector3 Half = (Box.Max - Box.Min) * 0.5f;
    // The limit is 5000 squared, compared with half the box's diagonal. A cube of side 6000 has
    // halves of 3000 and gives 27,000,000, so the slots are scanned; one of side 5000 gives
    // 18,750,000 and goes through the cells.
    if (Half.LengthSquared() > 25000000.0f)
    {
        // A large box: scanning the slots is cheaper than the cells.
        for (s32 i = 0; i < m_Capacity; i++)
        {
            object* pObj = m_pSlots[i].pObject;
            if (pObj && pObj->IsActive() && (pObj->GetAttrBits() & AttributeMask) &&
                obj_BoxesOverlap(pObj->GetBBox(), Box))
                selset_Add(Set, pObj->GetGuid());
        }
    }
    else
    {
        obj_select_request R{0xF, AttributeMask, Box, obj_SelectBBoxFunc, &Set};
        g_SpatialDBase.TraverseCells(Box, obj_SDBaseSelectFunc, &R);
    }
    if (selset_GetCount(Set) > 0)
        return Set;
    selset_Free(Set);
    return -1;
}

// Delivers to an active object only. The result 0 can mean that there was no such object or that
// the receiver itself returned 0.
s32 obj_mgr::SendMessage(guid Guid, obj_message* pMessage)
{
    object* pObj = LockObject(Guid);
    return pObj ? pObj->OnMessage(pMessage) : 0;
}

// Delivers to each active object of the types, without stopping at the first that answers, and
// tells whether one did. Receivers share the one record, so a change made by one would be seen by
// the next.
qbool obj_mgr::SendMessageToTypes(const qarray<s32>& TypeIds, obj_message* pMessage)
{
    qbool bAny = FALSE;
    s32 Depth = StartTypeLoop(TypeIds);
    for (s32 Slot = GetNextInTypeLoop(); Slot >= 0; Slot = GetNextInTypeLoop())
        if (m_pSlots[Slot].pObject->OnMessage(pMessage))
            bAny = TRUE;
    EndTypeLoop(Depth);
    return bAny;
}

//==============================================================================
// Visibility.

namespace
{
// 0 entirely outside the plane, 1 entirely inside, 2 straddling (inward normals).
s32 obj_BoxPlaneSide(const bbox& B, const plane& P)
{
    // The corner farthest along the normal. If even that one is behind the plane, the whole box
    // is. With the plane x = 3 facing +x and a box from 2 to 5, this corner lies at +2 and the
    // opposite one at -1, so the box straddles.
    vector3 Far(P.Normal.x >= 0 ? B.Max.x : B.Min.x, P.Normal.y >= 0 ? B.Max.y : B.Min.y,
                P.Normal.z >= 0 ? B.Max.z : B.Min.z);
    if (P.Distance(Far) < 0)
        return 0;
    vector3 Near(P.Normal.x >= 0 ? B.Min.x : B.Max.x, P.Normal.y >= 0 ? B.Min.y : B.Max.y,
                 P.Normal.z >= 0 ? B.Min.z : B.Max.z);
    return P.Distance(Near) >= 0 ? 1 : 2;
}
} // namespace

// Builds one list of visible objects per type, linked through the objects themselves. The lists
// hold plain pointers and last until the next call, so they must not be walked once an object on
// them has been destroyed.
void obj_mgr::SolveVisibleObjects(const view& View)
{
    qcontext Scope("obj_mgr::SolveVisibleObjects");
    const plane* pPlanes = View.GetViewPlanes(0);
    vector3 Eye = View.GetPosition();
    vector3 Forward = View.GetViewZ();
    m_NumVisible = 0;

    m_VisSequence++;
    // The sequence has wrapped to 0. Setting the stamps to 0xFFFF makes them differ from it, so no
    // object is taken for one already met in this pass.
    if (m_VisSequence == 0)
    {
        qtimer Timer;
        Timer.Start();
        for (s32 i = 0; i < m_Capacity; i++)
            if (m_pSlots[i].pObject)
                m_pSlots[i].pObject->m_VisStamp = 0xFFFF;
        q_DebugMsg("Cleared m_VisSequence %7.3fMS\n", Timer.StopMs());
    }

    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
    {
        m_Types[i].pVisibleHead = nullptr;
        m_Types[i].VisibleCount = 0;
        m_Types[i].SpareCount = 0;
    }

    auto AddVisible = [this](object* pObj) {
        obj_type_info& T = m_Types[pObj->m_TypeId];
        pObj->m_pNextVisible = T.pVisibleHead;
        T.pVisibleHead = pObj;
        T.VisibleCount++;
        m_NumVisible++;
    };

    const f32 CellSize = g_SpatialDBase.GetCellSize(0);
    const f32 CellHeight = g_SpatialDBase.GetCellHeight(0);
    for (s32 Chain = 0; Chain < SPATIAL_CHAIN_COUNT; Chain++)
    {
        for (u16 c = g_SpatialDBase.GetChainHead(0, Chain); c != SPATIAL_NONE;)
        {
            sdbase_cell* pCell = g_SpatialDBase.GetCell(c);
            if (!pCell)
                break;
            c = pCell->Next;
            if (pCell->Heads[0] == SPATIAL_NONE)
                continue;
            bbox CellBox;
            CellBox.Min.Set(pCell->X * CellSize, pCell->Y * CellHeight, pCell->Z * CellSize);
            CellBox.Max = CellBox.Min + vector3(CellSize, CellHeight, CellSize);
            // A cell is dropped at the first plane it lies wholly behind. If it is inside all six,
            // its objects skip their own plane tests.
            bool bOutside = false, bInside = true;
            for (s32 p = 0; p < 6 && !bOutside; p++)
            {
                s32 Side = obj_BoxPlaneSide(CellBox, pPlanes[p]);
                bOutside = Side == 0;
                bInside = bInside && Side == 1;
            }
            if (bOutside || obj_IsBBoxOccluded(CellBox, &pCell->OccluderHint))
                continue;
            // Measured along the view direction and less one cell size, to allow for the cell's
            // extent. With cells of 400, a centre 1700 ahead gives 1300 and counts as far.
            bool bFar = (CellBox.GetCenter() - Eye).Dot(Forward) - CellSize >= 1250.0f;

            for (u16 l = pCell->Heads[0]; l != SPATIAL_NONE;)
            {
                sdbase_link* pLink = g_SpatialDBase.GetLink(l);
                if (!pLink)
                    break;
                l = pLink->Next;
                object* pObj = pLink->pObject;
                if (!pObj || pObj->m_VisStamp == m_VisSequence)
                    continue;
                // Stamped before the tests, so an object filed under several cells is judged once,
                // with the flags of the first cell that reaches it.
                pObj->m_VisStamp = m_VisSequence;
                const bbox& B = pObj->GetBBox();
                if (!bInside)
                {
                    bool bOut = false;
                    for (s32 p = 0; p < 6 && !bOut; p++)
                        bOut = obj_BoxPlaneSide(B, pPlanes[p]) == 0;
                    if (bOut)
                        continue;
                }
                // In far cells, objects whose half diagonal is under 100 are left out. A cube of
                // side 100 gives 3 * 50 * 50 = 7500 and is dropped; one of side 120 gives 10800
                // and stays.
                if (bFar && ((B.Max - B.Min) * 0.5f).LengthSquared() < 10000.0f)
                    continue;
                if (obj_IsBBoxOccluded(B, &pObj->m_OcclusionCache))
                    continue;
                AddVisible(pObj);
            }
        }
    }

    // Objects in the special cell are taken as visible without plane, distance or occlusion tests.
    // The stamp still keeps one from being listed twice.
    if (sdbase_cell* pSpecial = g_SpatialDBase.GetCell(g_SpatialDBase.GetSpecialCell(0)))
    {
        for (u16 l = pSpecial->Heads[0]; l != SPATIAL_NONE;)
        {
            sdbase_link* pLink = g_SpatialDBase.GetLink(l);
            if (!pLink)
                break;
            l = pLink->Next;
            object* pObj = pLink->pObject;
            if (!pObj || pObj->m_VisStamp == m_VisSequence)
                continue;
            pObj->m_VisStamp = m_VisSequence;
            AddVisible(pObj);
        }
    }
}

//==============================================================================
// Statistics.

void obj_mgr::DisplayStats()
{
    bool bLog = (obj_GetFrameNumber() % 60) == 0;
    q_printfxy(0, 20, "* OBJECT MANAGER *");
    q_printfxy(0, 21, "Total Num Objects %1d", m_SlotsInUse);
    if (bLog)
    {
        q_DebugMsg("\n* OBJECT MANAGER *");
        q_DebugMsg("Total Num Objects %1d", m_SlotsInUse);
    }
    s32 Row = 22;
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
    {
        const char* pName = GetTypeName(i);
        if (!pName)
            continue;
        const obj_type_info& T = m_Types[i];
        q_printfxy(0, Row++, "%3d %4.1f (%3d,%3d,%3d) %s", T.ActiveCount, T.LogicTime, T.VisibleCount + T.SpareCount,
                   T.SpareCount, T.VisibleCount, pName);
        if (bLog)
            q_DebugMsg("%3d %4.1f (%3d,%3d,%3d) %s\n", T.ActiveCount, T.LogicTime, T.VisibleCount + T.SpareCount,
                       T.SpareCount, T.VisibleCount, pName);
    }
}

namespace
{
const char s_ObjStatsRule[] = "=======================================================================";

typedef void (*obj_stats_out_fn)(void* pUser, const char* pText);

// The text goes through "%s" because it holds type names; a percent sign in one would otherwise be
// read as a format.
void obj_StatsToDebug(void*, const char* pText) { q_DebugMsg("%s", pText); }
void obj_StatsToFile(void* pUser, const char* pText) { q_fprintf(static_cast<Q_FILE*>(pUser), "%s", pText); }
} // namespace

// Writes the memory table line by line through Out, so the log and the file share one routine. The
// two forms differ just in the order of the size and count columns.
static void obj_WriteStats(const obj_type_info* pTypes, bool bFileForm, obj_stats_out_fn Out, void* pUser)
{
    qstring Line;
    Out(pUser, "\nMemoryStats\n");
    Line.Format("%s\n", s_ObjStatsRule);
    Out(pUser, Line);
    if (bFileForm)
        Line.Format("%15s %15s %15s %15s %15s\n", "Type Name", "Count", "Class Size", "Class Memory", "Load Memory");
    else
        Line.Format("%15s %15s %15s %15s %15s\n", "Type Name", "Object Size", "Count", "Class Memory", "Load Memory");
    Out(pUser, Line);
    s32 TotalClass = 0, TotalLoad = 0;
    for (s32 i = 0; i < OBJ_TYPE_COUNT; i++)
    {
        const object_desc* p = obj_GetTypeTable()[i];
        if (!p)
            continue;
        // The total count includes deactivated objects, since they still occupy memory. Twelve
        // objects of 512 bytes give 6144 as class memory, while load memory is added once per
        // type, whatever the count.
        s32 Count = pTypes[i].TotalCount;
        s32 ClassMemory = Count * p->InstanceSize;
        TotalClass += ClassMemory;
        TotalLoad += p->LoadMemory;
        if (bFileForm)
            Line.Format("%15s %15i %15i %15i %15i\n", p->pTypeName, Count, p->InstanceSize, ClassMemory, p->LoadMemory);
        else
            Line.Format("%15s %15i %15i %15i %15i\n", p->pTypeName, p->InstanceSize, Count, ClassMemory, p->LoadMemory);
        Out(pUser, Line);
    }
    Line.Format("\nTotal Object Class Memory: %15i\n", TotalClass);
    Out(pUser, Line);
    Line.Format("\nTotal Object Load  Memory: %15i\n", TotalLoad);
    Out(pUser, Line);
    Line.Format("%s\n\n", s_ObjStatsRule);
    Out(pUser, Line);
}

void obj_mgr::DumpMemoryStats() { obj_WriteStats(m_Types, false, obj_StatsToDebug, nullptr); }

// Writes to a file the caller has opened, and leaves it open. A null file is ignored.
void obj_mgr::WriteMemoryStats(Q_FILE* pFile)
{
    if (pFile)
        obj_WriteStats(m_Types, true, obj_StatsToFile, pFile);
}
