// The object manager g_ObjMgr: the registry of object types (object_desc),
// the slot table, the GUID hash, per-type active lists, nested type loops,
// deferred destruction while rendering, the object pass, pain, noise,
// messages, box selection, visibility lists and statistics. Main thread only.
#pragma once

#include <cstddef>
#include <new>

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectPool.h"
#include "q_array.h"
#include "q_types.h"

struct Q_FILE;
class qstring;
class view;

constexpr s32 OBJ_TYPE_COUNT = 70;             // type ids 0 to 69
constexpr s32 OBJ_HASH_BUCKETS = 4096;
constexpr s32 OBJ_MAX_LOOP_DEPTH = 16;
constexpr s32 OBJ_FIRST_CAPACITY = 3072;       // first slot table size
constexpr s32 OBJ_CAPACITY_STEP = 512;
// Slot links are 16-bit: at most 32,767 slots are addressable.
constexpr s32 OBJ_MAX_SLOTS = 32767;
constexpr f32 OBJ_NOISE_RADIUS_LIMIT = 1500.0f;
constexpr u32 OBJ_NOISE_MASK = 0x4000;         // added to every noise selection mask

typedef object* (*object_creator_fn)();

// One static record per object type; registers itself in the type table at
// its id during static initialisation. A duplicate id is logged and refused.
struct object_desc
{
    object_desc(s32 TypeId, const char* pTypeName, object_creator_fn Creator, u32 AttrBits, s32 InstanceSize,
                qbool bLogic);
    ~object_desc();

    s32 TypeId;
    const char* pTypeName;
    object_creator_fn Creator;
    u32 AttrBits;
    s32 InstanceSize;
    s32 LoadMemory; // bytes the layer loader allocated for this type's objects
    qbool bLogic;   // the object pass calls OnAdvanceLogic
};

// The type table: OBJ_TYPE_COUNT pointers, NULL for ids without a type.
object_desc** obj_GetTypeTable();

// Memory for the object that obj_mgr::CreateObject is making: a block of its
// type's pool, so that a type's objects lie together. Null outside a creation,
// after the creation's first request, and when the pool cannot serve the size
// or alignment; the object then comes from the heap.
void* obj_AllocateObjectMemory(size_t Size, size_t Align);

// Registers a type with a default creator for class T: one line per type.
template <class T> object* obj_CreateInstance()
{
    if (void* p = obj_AllocateObjectMemory(sizeof(T), alignof(T)))
        return new (p) T;
    return new T;
}

struct obj_slot
{
    object* pObject;     // NULL when free
    s16 Next;            // next in the type's active list, or in the free list
    s16 Prev;
    s16 LayerNext;       // kept by the layer manager
    s16 Layer;           // kept by the layer manager
    s16 CollisionLink;   // kept by the collision manager; -2 when not a candidate
    s16 HashNext;
    s16 HashPrev;
    u16 SelectMark;      // the spatial selection that last met the object (one call per object)
};

struct obj_type_info
{
    s32 ActiveCount;
    s32 TotalCount;
    f32 LogicTime;       // milliseconds of the last object pass
    s32 ActiveHead;      // first slot of the active list, -1 empty
    object* pVisibleHead;
    s32 VisibleCount;
    s32 SpareCount;
    f32 LogicTimeScale;
    u32 ListStamp;       // changes whenever the active list gains or loses a slot
};

class obj_mgr
{
public:
    obj_mgr();
    ~obj_mgr();
    obj_mgr(const obj_mgr&) = delete;
    obj_mgr& operator=(const obj_mgr&) = delete;

    void Init();
    void Kill();

    // Creation and destruction. 0 when no type has the name (or id), or when
    // the slot table is full.
    guid CreateObject(const char* pTypeName, guid Guid);
    guid CreateObject(s32 TypeId, guid Guid);
    guid CreateObject(s32 TypeId, guid Guid, qbool bFromLevelData);
    void DestroyObject(guid Guid);

    // Lookups.
    object* LockObject(guid Guid);
    object* LockObjectEvenIfDeactivated(guid Guid);
    s32 GetSlotFromGuid(guid Guid) const;
    // Inline: type loops take it once per object.
    object* GetObjectBySlot(s32 Slot, qbool bActiveOnly) const
    {
        if (Slot < 0 || Slot >= m_Capacity)
            return nullptr;
        object* pObj = m_pSlots[Slot].pObject;
        return (!pObj || (bActiveOnly && !pObj->IsActive())) ? nullptr : pObj;
    }
    guid GetGuidByName(const char* pName) const;
    guid GetGuidByNameEvenIfDeactivated(const char* pName) const;
    object* LockObjectByName(const char* pName);
    object* LockObjectByNameEvenIfDeactivated(const char* pName);
    object* FindNextOfType(s32* pSlot, s32 TypeId) const;

    // Types.
    s32 GetTypeIdByName(const char* pName) const;
    const char* GetTypeName(s32 TypeId) const;
    u32 GetTypeAttributes(s32 TypeId) const;
    const object_desc* GetTypeDesc(s32 TypeId) const;
    void GetTypeNameList(qarray<qstring>& Names, qarray<s32>& Ids) const;
    void GetTypeChoiceList(qarray<qstring>& Names, qarray<s32>& Ids) const;
    // The camera types 59, 60 and 61 change only with bForce.
    void SetLogicTimeScale(s32 TypeId, f32 Scale, qbool bForce = FALSE);
    f32 GetLogicTimeScale(s32 TypeId) const;

    // Type loops (active objects only; the object returned may be destroyed
    // or deactivated). At most 16 nested loops: a 17th is refused (-1 depth)
    // and yields nothing until its EndTypeLoop.
    s32 StartTypeLoop(s32 TypeId, const char* pFile = __builtin_FILE(), s32 Line = __builtin_LINE());
    s32 StartTypeLoop(const qarray<s32>& TypeIds, const char* pFile = __builtin_FILE(), s32 Line = __builtin_LINE());
    // Slot, or -1 at the end. The common step (the cursor stands on a slot)
    // is inline: the object pass takes it once per object.
    s32 GetNextInTypeLoop()
    {
        if (m_RefusedLoops == 0 && m_LoopDepth >= 0)
        {
            type_loop& L = m_Loops[m_LoopDepth];
            s32 Slot = L.Cursor;
            if (Slot != -1)
            {
                L.Cursor = m_pSlots[Slot].Next;
                return Slot;
            }
        }
        return GetNextInTypeLoopSlow();
    }
    guid GetNextGuidInTypeLoop(); // 0 at the end
    void EndTypeLoop(s32 Depth);
    s32 GetTypeLoopDepth() const { return m_LoopDepth; }

    // Active lists (object::OnObjectActivate / OnObjectDeactivate).
    void ActivateSlot(s32 Slot);
    void DeactivateSlot(s32 Slot);

    // The object pass, once per logic step.
    void AdvanceLogic(f32 DeltaTime);
    // The step duration of the running (or last) object pass, seconds.
    f32 GetStepDuration() const { return m_StepDuration; }

    qbool ApplyPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7,
                    u32 AttributeMask, s32 Pain9, s32 ExcludedType, s32 Pain11);
    qbool ApplyNoise(guid Source, const vector3* pPosition, f32 Radius, f32 Noise5, u32 AttributeMask, s32 Noise7);
    s32 SelectBBox(u32 AttributeMask, const bbox& Box);
    s32 SendMessage(guid Guid, obj_message* pMessage);
    qbool SendMessageToTypes(const qarray<s32>& TypeIds, obj_message* pMessage);

    // Visibility: per-type lists of visible objects for one view.
    void SolveVisibleObjects(const view& View);
    object* GetVisibleHead(s32 TypeId) const { return m_Types[TypeId].pVisibleHead; }
    static object* GetNextVisible(const object* pObject) { return pObject->m_pNextVisible; }
    s32 GetVisibleCount(s32 TypeId) const { return m_Types[TypeId].VisibleCount; }
    s32 GetNumVisible() const { return m_NumVisible; }
    u16 GetVisSequence() const { return m_VisSequence; }
    void SetVisSequence(u16 Sequence) { m_VisSequence = Sequence; }

    // Set by the render manager while it walks the visible lists: destruction
    // then only marks objects (destroyed after their next logic call).
    void SetDeferDestruction(qbool bDefer) { m_bDeferDestruction = bDefer ? TRUE : FALSE; }
    qbool IsDeferringDestruction() const { return m_bDeferDestruction; }
    object* m_pRenderCursor = nullptr; // the object the render manager is about to draw

    // Statistics.
    void DisplayStats();
    void DumpMemoryStats();
    void WriteMemoryStats(Q_FILE* pFile);
    void SetShowLogicTimings(qbool bShow) { m_bShowLogicTimings = bShow; }
    qbool GetShowLogicTimings() const { return m_bShowLogicTimings; }

    s32 GetNumObjects() const { return m_SlotsInUse; }
    s32 GetSlotCapacity() const { return m_Capacity; }
    const obj_type_info& GetTypeInfo(s32 TypeId) const { return m_Types[TypeId]; }
    // The slot record, for the layer and collision managers; NULL outside the table.
    obj_slot* GetSlotRecord(s32 Slot);
    // The type's object memory (see obj_AllocateObjectMemory).
    const obj_pool& GetTypePool(s32 TypeId) const { return m_Pools[TypeId]; }
    void* AllocateObjectMemory(size_t Size, size_t Align);

private:
    struct type_loop
    {
        s32 Cursor;
        qarray<s32> Pending; // types still to visit, from PendingPos on
        s32 PendingPos;
        const char* pFile;
        s32 Line;
    };

    s32 AllocateSlot();
    void FreeSlot(s32 Slot);
    static u32 HashBucket(guid Guid);
    void HashInsert(s32 Slot);
    void HashRemove(s32 Slot);
    void LinkActive(s32 Slot);
    void UnlinkActive(s32 Slot); // cursors on the slot move to its successor first
    s32 PushTypeLoop(const char* pFile, s32 Line);
    s32 GetNextInTypeLoopSlow(); // the cursor is at the end of a type: next pending type
    guid FindGuidByName(const char* pName, bool bActiveOnly) const;

    s16 m_HashHeads[OBJ_HASH_BUCKETS];
    obj_type_info m_Types[OBJ_TYPE_COUNT];
    obj_slot* m_pSlots;
    s32 m_FreeHead;
    s32 m_SlotsInUse;
    s32 m_Capacity;
    u16 m_VisSequence;
    qbool m_bDeferDestruction;
    s32 m_LoopDepth;
    s32 m_RefusedLoops; // loops started beyond the nesting limit, not yet ended
    type_loop m_Loops[OBJ_MAX_LOOP_DEPTH];
    qbool m_bShowLogicTimings;
    s32 m_NumVisible;
    f32 m_StepDuration;
    // The object pass steps each type from a copy of its active list in list
    // order (an array walk rather than a chase along the slot links), rebuilt
    // when the list's stamp has moved; a change of the list during the pass
    // sends the rest of the pass along the links.
    struct pass_entry
    {
        object* pObject;
        s32 Slot;
    };
    u32 m_ListSerial = 0;
    u32 m_PassOrderStamp[OBJ_TYPE_COUNT] = {};
    qarray<pass_entry> m_PassOrder[OBJ_TYPE_COUNT];
    static const pass_entry* StepRun(const pass_entry* p, const pass_entry* pEnd, s32& Cursor, const u32& ListStamp,
                                     u32 Stamp, f32 Delta, guid& Guid);
    void FinishPassStep(s32 Slot, object* pObj, guid Guid);
    // Each type's object memory, and the type whose creator is running (-1
    // outside a creation, and once its object has its memory).
    obj_pool m_Pools[OBJ_TYPE_COUNT];
    s32 m_CreatingType = -1;
    void DeleteObject(object* pObj);
    void StepType(s32 TypeId, s32 Depth, f32 TypeDelta);
};

extern obj_mgr g_ObjMgr;

// The layer manager answers object::IsLayerActive through this hook (it sits
// above the object library); without a hook no layer is active.
typedef qbool (*obj_layer_active_fn)(s32 Layer);
void obj_SetLayerActiveHook(obj_layer_active_fn Fn);
obj_layer_active_fn obj_GetLayerActiveHook();

// Called with the slot of an object that is being destroyed, just before its
// slot is freed, so the layer manager can unlink it from its layer's list
// (freeing the slot clears the link the rest of the list hangs on).
typedef void (*obj_slot_freed_fn)(s32 Slot);
void obj_SetSlotFreedHook(obj_slot_freed_fn Fn);
obj_slot_freed_fn obj_GetSlotFreedHook();

// Called when an object with cached collision geometry is deactivated, with
// its world box and GUID, so the collision triangle cache (above the object
// library) drops the cells the box reaches; without a hook nothing happens.
typedef void (*obj_collision_changed_fn)(const bbox& Box, guid Object);
void obj_SetCollisionChangedHook(obj_collision_changed_fn Fn);
void obj_CollisionChanged(const bbox& Box, guid Object);

// The render side sits above the object library and answers these through
// hooks it installs at start-up. Without them nothing is occluded, the frame
// number reads 0 and an object's custom drawing has no alpha factor to clear.
typedef qbool (*obj_occluded_fn)(const bbox& Box, s32* pHint);
typedef s32 (*obj_frame_number_fn)();
typedef void (*obj_clear_alpha_fn)();
void obj_SetOccludedHook(obj_occluded_fn Fn);
void obj_SetFrameNumberHook(obj_frame_number_fn Fn);
void obj_SetClearAlphaHook(obj_clear_alpha_fn Fn);
// The geometry side (above the object library) builds an object's cached
// vertex buffers: one static buffer per part of a rigid geometry, vertices
// carried by pL2W when given, colours from pColours (per vertex, or null)
// plus Ambient. Without hooks an object caches nothing.
typedef s32 (*obj_part_count_fn)(const rigid_geom* pGeometry);
typedef StaticVB* (*obj_build_primitive_fn)(const rigid_geom* pGeometry, s32 Part, const matrix4* pL2W, qcolor Ambient,
                                            const qcolor* pColours);
void obj_SetRenderPrimitiveHooks(obj_part_count_fn Count, obj_build_primitive_fn Build);
s32 obj_GetGeometryPartCount(const rigid_geom* pGeometry);
StaticVB* obj_BuildRenderPrimitive(const rigid_geom* pGeometry, s32 Part, const matrix4* pL2W, qcolor Ambient,
                                   const qcolor* pColours);
// What the hooks answer (false, 0, nothing when a hook is missing).
qbool obj_IsBBoxOccluded(const bbox& Box, s32* pHint);
s32 obj_GetFrameNumber();
void obj_ClearAlphaFactor();

// The placed effects sit above the object library: they install how a
// temporary effect is fired (an object's water splash uses it); without the
// hook nothing plays and 0 comes back.
typedef guid (*obj_fire_effect_fn)(const char* pEffectName, const vector3* pPosition, const radian3* pRotation,
                                   const vector3* pScale);
void obj_SetFireEffectHook(obj_fire_effect_fn Fn);
guid obj_FireEffect(const char* pEffectName, const vector3* pPosition, const radian3* pRotation, const vector3* pScale);

// Water bodies (type 38) sit above the object library: the water type installs
// these so that movers find the water they are in and splash it. Without them
// no object is ever in water.
struct obj_water_hooks
{
    qbool (*IsPointInWater)(object* pWater, const vector3& Point);
    f32 (*GetDepth)(object* pWater, const vector3& Point); // below the surface; 0 outside the box
    // Point, velocity (cm/s), alpha 0..255, start and end size (cm), life (s).
    void (*MakeSplash)(object* pWater, const vector3& Point, const vector3& Velocity, s32 Alpha, f32 StartSize,
                       f32 EndSize, f32 Life);
    void (*GetRandomPoint)(object* pWater, vector3& Out); // uniformly in the whole box
};
void obj_SetWaterHooks(const obj_water_hooks* pHooks); // null: no water
const obj_water_hooks* obj_GetWaterHooks();

// Fog volumes (type 40) sit above the object library: the fog volume type
// installs this so that movers stir the fog they walk through. Without it
// nothing is stirred.
struct obj_fog_hooks
{
    // Point (the mover's centre, world), velocity (cm/s).
    void (*Disturb)(object* pFog, const vector3& Point, const vector3& Velocity);
};
void obj_SetFogHooks(const obj_fog_hooks* pHooks); // null: no stirring
const obj_fog_hooks* obj_GetFogHooks();

// Registers an object type: OBJECT_DESC(s_TriggerDesc, 53, "Trigger", trigger, 0x28, TRUE);
#define OBJECT_DESC(Var, TypeId, Name, Class, AttrBits, bLogic) \
    static object_desc Var(TypeId, Name, obj_CreateInstance<Class>, AttrBits, static_cast<s32>(sizeof(Class)), bLogic)
