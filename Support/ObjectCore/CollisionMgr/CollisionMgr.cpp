// The collision manager: query set-ups and options, the checks, the capture
// of candidate objects through the spatial database, the apply protocol's
// start and end, the record keeping and the sort.
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_sort.h"

// Runs one collision query at a time against the world's objects and keeps the hits, earliest
// first. A set-up call wipes the previous query and its options, so limits and ignored objects
// must be given after it. CheckCollisions then takes its candidates from the polygon cache or from
// a capture through the spatial database. Geometry comes in between StartApply and EndApply, is
// sent to a worker by query kind, and ends in RecordCollision. The state is shared by all callers
// of this instance, so results must be read before the next set-up.
collision_mgr g_CollisionMgr;

// The defaults form a valid record: time zero and an upward plane through the origin. Volume hits
// rely on this, as they fill in little more than the Guid.
collision_record::collision_record()
    : Time(0.0f), Point(0.0f, 0.0f, 0.0f), Guid(GUID_NONE), Key(0), Kind(COLLISION_PRIM_TRIANGLE), EdgeContact(0),
      WorldSpace(0)
{
    Plane.Normal.Set(0.0f, 1.0f, 0.0f);
    Plane.D = 0.0f;
    Plane2 = Plane;
}

void collision_record::Set(f32 aTime, const vector3& aPoint, const plane& aPlane, const plane& aPlane2, u32 GuidLo,
                           u32 GuidHi, u32 aKey, u32 aKind, u32 aEdgeContact, u32 aWorldSpace)
{
    Time = aTime;
    Point = aPoint;
    Plane = aPlane;
    Plane2 = aPlane2;
    Guid = guid_Make(GuidLo, GuidHi);
    Key = aKey;
    Kind = aKind;
    EdgeContact = aEdgeContact;
    WorldSpace = aWorldSpace;
}

// The stamp, the gathered count and the triangle marks are set here and not in ClearQuery, so they
// carry over from one query to the next.
collision_mgr::collision_mgr()
{
    m_NumGathered = 0;
    m_Stamp = 0;
    m_CapturedHead = COLLISION_LINK_END;
    ClearTriMarks();
    ClearQuery();
}

void collision_mgr::ClearTriMarks()
{
    for (s32 i = 0; i < COLLISION_TRI_MARKS; i++)
        m_TriMarks[i] = 0xFFFF;
}

//==============================================================================
// Set-ups.

void collision_mgr::ClearQuery()
{
    // Zeroing the counts is enough to empty the record, ignore, sphere and plane arrays; their old
    // contents stay but are not read.
    m_NumCollisions = 0;
    m_Kind = COLLISION_KIND_NONE;
    // With a limit of one, a query keeps just its earliest hit unless SetMaxCollisions raises it.
    m_MaxCollisions = 1;
    m_QueryGuid = GUID_NONE;
    m_TypeMask = 0;
    m_ApplyGuid = GUID_NONE;
    m_HasTransform = 0;
    m_L2W.Identity();
    m_W2L.Identity();
    m_CameraOnly = 0;
    // This forgets the captured list without resetting the links in the slot records.
    // ReleaseObjects must have run before, or those objects would look captured and be passed over
    // by later captures.
    m_CapturedHead = COLLISION_LINK_END;
    m_NumIgnore = 0;
    m_UsePolyCache = 0;
    m_PolyMask = 0;
    m_nCylStartSpheres = m_nCylEndSpheres = 0;
    m_nVolPlanes = m_nLocalVolPlanes = 0;
    m_QueryBBox.Clear();
    m_LocalQueryBBox.Clear();
}

// The cylinder stands upright: pStart and pEnd are the bottom centre at both ends of the move, and
// the top is Height above along y.
void collision_mgr::CylinderSetup(guid Moving, const vector3* pStart, const vector3* pEnd, f32 Height, f32 Radius,
                                  u32 TypeMask)
{
    qcontext Scope("Coll:CylinderSetup");
    ClearQuery();
    m_Kind = COLLISION_KIND_CYLINDER;
    m_QueryGuid = Moving;
    m_TypeMask = TypeMask;
    m_CylStart = *pStart;
    m_CylEnd = *pEnd;
    m_CylHeight = Height;
    m_CylRadius = Radius;
    m_CylTopStart = m_CylStart + vector3(0.0f, Height, 0.0f);
    m_CylTopEnd = m_CylEnd + vector3(0.0f, Height, 0.0f);
    m_CylMove = m_CylEnd - m_CylStart;
    m_CylLength = m_CylMove.Length();
    // The same sphere row is built at both ends of the move, so that sphere i of one row can be
    // swept to sphere i of the other.
    m_nCylStartSpheres = GetCylinderSpherePositions(&m_CylStart, &m_CylTopStart, Radius, m_CylStartSpheres,
                                                    COLLISION_MAX_CYL_SPHERES);
    m_nCylEndSpheres =
        GetCylinderSpherePositions(&m_CylEnd, &m_CylTopEnd, Radius, m_CylEndSpheres, COLLISION_MAX_CYL_SPHERES);
    m_CylStartBBox.Min.Set(m_CylStart.x - Radius, m_CylStart.y, m_CylStart.z - Radius);
    m_CylStartBBox.Max.Set(m_CylStart.x + Radius, m_CylStart.y + Height, m_CylStart.z + Radius);
    // Grows the start box by the two extreme corners of the end box. A move from (0,0,0) to
    // (10,0,0) with Height 4 and Radius 1 gives (-1,0,-1) to (11,4,1).
    m_QueryBBox = m_CylStartBBox;
    m_QueryBBox.AddPoint(m_CylEnd - vector3(Radius, 0.0f, Radius));
    m_QueryBBox.AddPoint(m_CylEnd + vector3(Radius, Height, Radius));
    // Cylinders take the polygon cache path by default, unlike the other set-ups. A later
    // UsePolyCache call replaces the mask.
    m_UsePolyCache = 1;
    m_PolyMask = 3;
}

namespace
{
// Sorts the two end points axis by axis, then widens by Grow, so the direction of travel does not
// matter. With A.x = 5, B.x = 2 and Grow = 1, x runs from 1 to 6.
void coll_SegmentBox(bbox* pOut, const vector3& A, const vector3& B, f32 Grow)
{
    for (s32 a = 0; a < 3; a++)
    {
        f32 Lo = A[a] < B[a] ? A[a] : B[a];
        f32 Hi = A[a] < B[a] ? B[a] : A[a];
        pOut->Min[a] = Lo - Grow;
        pOut->Max[a] = Hi + Grow;
    }
}
} // namespace

void collision_mgr::SphereSetup(guid Moving, const vector3* pStart, const vector3* pEnd, f32 Radius, u32 TypeMask)
{
    qcontext Scope("Coll:SphereSetup");
    ClearQuery();
    m_Kind = COLLISION_KIND_SPHERE;
    m_QueryGuid = Moving;
    m_TypeMask = TypeMask;
    m_SphStart = *pStart;
    m_SphEnd = *pEnd;
    m_SphRadius = Radius;
    coll_SegmentBox(&m_QueryBBox, m_SphStart, m_SphEnd, Radius);
}

void collision_mgr::CameraSphereSetup(guid Moving, const vector3* pStart, const vector3* pEnd, f32 Radius,
                                      u32 TypeMask)
{
    qcontext Scope("Coll:CameraSphereSetup");
    SphereSetup(Moving, pStart, pEnd, Radius, TypeMask);
    // Must follow SphereSetup, which sets the plain sphere kind. The shape workers treat both
    // kinds alike; the difference is that the capture drops objects without camera collision.
    m_Kind = COLLISION_KIND_CAMERA_SPHERE;
}

void collision_mgr::RaySetup(guid Moving, const vector3* pStart, const vector3* pEnd, u32 TypeMask)
{
    qcontext Scope("Coll:RaySetup");
    ClearQuery();
    m_Kind = COLLISION_KIND_RAY;
    m_QueryGuid = Moving;
    m_TypeMask = TypeMask;
    m_RayStart = *pStart;
    m_RayEnd = *pEnd;
    // With no growth, a ray parallel to an axis gives a box of zero thickness in the other two.
    coll_SegmentBox(&m_QueryBBox, m_RayStart, m_RayEnd, 0.0f);
}

void collision_mgr::LOSSetup(guid Moving, const vector3* pStart, const vector3* pEnd, u32 TypeMask)
{
    qcontext Scope("Coll:LOSSetup");
    RaySetup(Moving, pStart, pEnd, TypeMask);
    // Overrides the kind set by RaySetup. In the dispatch switches here it shares the ray's cases.
    m_Kind = COLLISION_KIND_LOS;
}

// The planes bound the volume with their non-negative sides inward, and pBox should enclose it, as
// it decides which objects are captured. A null pBox leaves the query box as ClearQuery left it.
void collision_mgr::VolumeSetup(guid Moving, const plane* pPlanes, s32 nPlanes, const bbox* pBox, u32 TypeMask)
{
    ClearQuery();
    m_Kind = COLLISION_KIND_VOLUME;
    m_QueryGuid = Moving;
    m_TypeMask = TypeMask;
    if (nPlanes < 0)
        nPlanes = 0;
    // The cap protects m_VolPlanes and the clipping buffers, both sized for this maximum. Dropping
    // planes can only enlarge the volume, so a capped query may report more than was asked for.
    if (nPlanes > COLLISION_MAX_VOLUME_PLANES)
    {
        q_DebugMsg("collision_mgr::VolumeSetup: %d planes, only the first %d are used\n", nPlanes,
                   COLLISION_MAX_VOLUME_PLANES);
        nPlanes = COLLISION_MAX_VOLUME_PLANES;
    }
    for (s32 i = 0; i < nPlanes; i++)
        m_VolPlanes[i] = pPlanes[i];
    m_nVolPlanes = nPlanes;
    if (pBox)
        m_QueryBBox = *pBox;
}

//==============================================================================
// Options.

void collision_mgr::SetMaxCollisions(s32 n) { m_MaxCollisions = n <= COLLISION_MAX_RECORDS ? n : COLLISION_MAX_RECORDS; }

// Call it after the set-up, which empties the list. The list is consulted during the capture; the
// CheckCollisions overload that names an object does not look at it.
void collision_mgr::IgnoreObject(guid Guid)
{
    if (m_NumIgnore >= COLLISION_MAX_IGNORE)
    {
        q_DebugMsg("collision_mgr::IgnoreObject: the ignore list holds %d objects; %08X_%08X is not ignored\n",
                   COLLISION_MAX_IGNORE, guid_Hi(Guid), guid_Lo(Guid));
        return;
    }
    m_Ignore[m_NumIgnore++] = Guid;
}

void collision_mgr::RequireCameraCollision() { m_CameraOnly = 1; }

// Sends CheckCollisions() to the cache in place of the object capture. The overload that takes a
// guid is not affected.
void collision_mgr::UsePolyCache(u32 Mask)
{
    m_UsePolyCache = 1;
    m_PolyMask = Mask;
}

//==============================================================================
// Checks.

namespace
{
s32 coll_CompareRecords(const void* pA, const void* pB)
{
    f32 A = static_cast<const collision_record*>(pA)->Time;
    f32 B = static_cast<const collision_record*>(pB)->Time;
    if (A > B)
        return 1;
    if (A < B)
        return -1;
    return 0;
}
} // namespace

// Ascending by Time, so record 0 is the earliest hit. Records arrive in the order the objects were
// visited, which has nothing to do with time.
void collision_mgr::SortRecords()
{
    if (m_NumCollisions > 1)
        q_qsort(m_Records, m_NumCollisions, static_cast<s32>(sizeof(collision_record)), coll_CompareRecords);
}

// Checks the whole query and tells whether anything was recorded. While the captured objects are
// being visited, none of them may set up another query on this manager: that would clear the list
// head, and the release would find nothing to reset.
qbool collision_mgr::CheckCollisions()
{
    qcontext Scope("Coll:CheckCollisions");
    AdvanceStamp();
    if (m_UsePolyCache)
        ApplyPolyCache();
    else
    {
        CaptureObjects();
        // The list is threaded through the slot records and ends at a negative value. The next
        // link is read after the object's check, so the links must stay intact until
        // ReleaseObjects.
        for (s16 Slot = m_CapturedHead; Slot >= 0; Slot = GetNextCaptured(Slot))
        {
            if (object* pObj = g_ObjMgr.GetObjectBySlot(Slot, FALSE))
                pObj->CheckCollision();
            AdvanceStamp();
        }
        ReleaseObjects();
    }
    SortRecords();
    return m_NumCollisions > 0 ? TRUE : FALSE;
}

// Checks one named object directly, with no capture and hence no type mask, box or ignore test.
// Nothing is cleared here, so calls for several objects after one set-up add to the same records.
// If the guid finds no object, the answer reflects the records already held.
qbool collision_mgr::CheckCollisions(guid Object)
{
    qcontext Scope("Coll:CheckCollisions(Guid)");
    object* pObj = g_ObjMgr.LockObject(Object);
    if (pObj)
    {
        if (m_CameraOnly && !pObj->DoesCameraCollision())
            return FALSE;
        pObj->CheckCollision();
        AdvanceStamp();
        SortRecords();
    }
    return m_NumCollisions > 0 ? TRUE : FALSE;
}

//==============================================================================
// Capture.

namespace
{
// Carries the filter into the cell callback and the growing list back out, since TraverseCells
// passes on just one pointer.
struct coll_capture_request
{
    // Slot of the latest captured object, from which the others follow through CollisionLink.
    s16 Head;
    u32 TypeMask;
    // -1 when no moving object has to be left out.
    s32 MovingSlot;
    u32 ListMask;
    bbox Box;
    s32 Kind;
    s32 MovingType;
    s32 CameraOnly;
    const guid* pIgnore;
    s32 NumIgnore;
    bool bQueryFilter; // false: the gathering's capture (mask and box only)
};

// Runs for a cell the traversal reaches, walks its selected class lists and pushes the objects
// that pass onto the front of R's list.
s32 coll_CheckCollSDFunc(sdbase_cell* pCell, void* pUserData)
{
    qcontext Scope("Coll:CheckCollSDFunc");
    coll_capture_request& R = *static_cast<coll_capture_request*>(pUserData);
    for (s32 List = 0; List < SPATIAL_CLASS_COUNT; List++)
    {
        if (!(R.ListMask & (1u << List)))
            continue;
        // The objects of a cell lie scattered in memory: the next link's
        // object is fetched while this one is tested.
        sdbase_link* pNext = pCell->Heads[List] != SPATIAL_NONE ? g_SpatialDBase.GetLink(pCell->Heads[List]) : nullptr;
        while (pNext)
        {
            sdbase_link* pLink = pNext;
            // The successor is taken before any test, so that a continue below still moves on.
            pNext = pLink->Next != SPATIAL_NONE ? g_SpatialDBase.GetLink(pLink->Next) : nullptr;
            if (pNext && pNext->pObject)
            {
                __builtin_prefetch(pNext->pObject);
                __builtin_prefetch(reinterpret_cast<const char*>(pNext->pObject) + 96);
            }
            object* pObj = pLink->pObject;
            if (!pObj)
                continue;
            // The object's own kind and box first: a cell holds many more
            // objects than the box touches, and these tests read only the
            // object, not its slot record.
            if (!(pObj->GetAttrBits() & R.TypeMask))
                continue;
            if (!coll_BoxesOverlap(pObj->GetBBox(), R.Box))
                continue;
            const s32 Slot = pObj->GetSlot();
            obj_slot* pSlot = g_ObjMgr.GetSlotRecord(Slot);
            // An object can be linked in several cells. A link that is no longer idle means it is
            // already in the list, and pushing it again would overwrite its link and corrupt the
            // chain.
            if (!pSlot || pSlot->CollisionLink != COLLISION_LINK_IDLE)
                continue;
            if (R.bQueryFilter)
            {
                // The moving object would otherwise collide with itself.
                if (Slot == R.MovingSlot)
                    continue;
                const u8 A = pObj->GetFlagsA(), B = pObj->GetFlagsB();
                if (A & OBJECT_FLAG_A_NO_COLLIDE)
                    continue;
                if (R.MovingType == WEMBLE_TYPE && (B & OBJECT_FLAG_B_PLAYER_NO_COLLIDE))
                    continue;
                if (R.MovingType == NPC_TYPE_ID && (B & OBJECT_FLAG_B_NPC_NO_COLLIDE))
                    continue;
                // Camera collision is demanded either by the query's kind or by the option, so a
                // ray can ask for it as well.
                if ((R.Kind == COLLISION_KIND_CAMERA_SPHERE || R.CameraOnly) && !pObj->DoesCameraCollision())
                    continue;
                bool bIgnored = false;
                for (s32 i = 0; i < R.NumIgnore && !bIgnored; i++)
                    bIgnored = R.pIgnore[i] == pObj->GetGuid();
                if (bIgnored)
                    continue;
            }
            // The old head must be saved in the link before it is replaced. Capturing slot 4 and
            // then slot 9 leaves Head at 9, 9 linking to 4 and 4 to the end, so the last one
            // captured is visited first.
            pSlot->CollisionLink = R.Head;
            R.Head = static_cast<s16>(Slot);
        }
    }
    return 1;
}
} // namespace

// A slot without a record counts as the end of the list, so a walk stops there.
s16 collision_mgr::GetNextCaptured(s16 Slot)
{
    obj_slot* pSlot = g_ObjMgr.GetSlotRecord(Slot);
    return pSlot ? pSlot->CollisionLink : COLLISION_LINK_END;
}

// Fills the request from the current query and keeps the resulting list head. Any earlier capture
// must be released first, since its head is overwritten here.
void collision_mgr::CaptureObjects()
{
    qcontext Scope("Coll:CaptureObjects");
    object* pMoving = m_QueryGuid != GUID_NONE ? g_ObjMgr.LockObject(m_QueryGuid) : nullptr;
    coll_capture_request R;
    R.Head = COLLISION_LINK_END;
    R.TypeMask = m_TypeMask;
    R.MovingSlot = m_QueryGuid != GUID_NONE ? g_ObjMgr.GetSlotFromGuid(m_QueryGuid) : -1;
    R.ListMask = COLLISION_LIST_MASK;
    R.Box = GetQueryBBox();
    R.Kind = m_Kind;
    // Without a moving object the type is 0, and the tests for particular moving types are meant
    // for real ones.
    R.MovingType = pMoving ? pMoving->GetType() : 0;
    R.CameraOnly = m_CameraOnly;
    R.pIgnore = m_Ignore;
    R.NumIgnore = m_NumIgnore;
    R.bQueryFilter = true;
    g_SpatialDBase.TraverseCells(R.Box, coll_CheckCollSDFunc, &R);
    m_CapturedHead = R.Head;
}

// Captures by attribute mask and box alone, independent of the current query. The caller walks the
// list with GetNextCaptured and must finish with ReleaseObjects.
void collision_mgr::CaptureObjectsInBox(const bbox& Box, u32 AttrMask)
{
    qcontext Scope("Coll:CaptureObjects");
    coll_capture_request R;
    R.Head = COLLISION_LINK_END;
    R.TypeMask = AttrMask;
    R.MovingSlot = -1;
    R.ListMask = COLLISION_LIST_MASK;
    R.Box = Box;
    R.Kind = COLLISION_KIND_NONE;
    R.MovingType = 0;
    R.CameraOnly = 0;
    R.pIgnore = nullptr;
    R.NumIgnore = 0;
    R.bQueryFilter = false;
    g_SpatialDBase.TraverseCells(Box, coll_CheckCollSDFunc, &R);
    m_CapturedHead = R.Head;
}

void collision_mgr::ReleaseObjects()
{
    qcontext Scope("Coll:ReleaseObjects");
    s16 Slot = m_CapturedHead;
    while (Slot >= 0)
    {
        obj_slot* pSlot = g_ObjMgr.GetSlotRecord(Slot);
        if (!pSlot)
            break;
        // The link has to be read before it is set to idle, or the rest of the list would be lost.
        // Idle is also what makes the object eligible for the next capture.
        Slot = pSlot->CollisionLink;
        pSlot->CollisionLink = COLLISION_LINK_IDLE;
    }
    m_CapturedHead = COLLISION_LINK_END;
}

//==============================================================================
// Apply protocol.

void collision_mgr::StartApply(guid Object)
{
    // For geometry already in world space. Resetting the flag and both matrices keeps the previous
    // object's transform from being applied to this one's records.
    qcontext Scope("Coll:StartApply(Guid)");
    m_ApplyGuid = Object;
    m_HasTransform = 0;
    m_L2W.Identity();
    m_W2L.Identity();
}

// For geometry in the object's own space. The two matrices must be inverses of each other: the
// query goes in through pW2L and the hits come back through pL2W.
void collision_mgr::StartApply(guid Object, const matrix4* pL2W, const matrix4* pW2L)
{
    qcontext Scope("Coll:StartApply(L2W)");
    m_ApplyGuid = Object;
    m_HasTransform = 1;
    m_L2W = *pL2W;
    m_W2L = *pW2L;
    // Comes last, as it reads the m_W2L just stored.
    SetupLocalQuery();
}

// Moves the query into the object's space once, so that the object's many triangles need no
// transforming. The cylinder has no case here.
void collision_mgr::SetupLocalQuery()
{
    switch (m_Kind)
    {
    case COLLISION_KIND_SPHERE:
    case COLLISION_KIND_CAMERA_SPHERE:
    {
        m_LocalSphStart = m_W2L.Transform(m_SphStart);
        m_LocalSphEnd = m_W2L.Transform(m_SphEnd);
        // The length of one column gives the scale, which assumes the same scale on all axes. For
        // an object twice its size, the column of m_W2L has length 0.5 and a radius of 3 becomes
        // 1.5.
        vector3 Column0(m_W2L(0, 0), m_W2L(1, 0), m_W2L(2, 0));
        m_LocalSphRadius = m_SphRadius * Column0.Length();
        break;
    }
    case COLLISION_KIND_RAY:
    case COLLISION_KIND_RAY2:
    case COLLISION_KIND_LOS:
        m_LocalRayStart = m_W2L.Transform(m_RayStart);
        m_LocalRayEnd = m_W2L.Transform(m_RayEnd);
        break;
    case COLLISION_KIND_VOLUME:
        for (s32 i = 0; i < m_nVolPlanes; i++)
            m_LocalVolPlanes[i].Transform(m_W2L, m_VolPlanes[i]);
        m_nLocalVolPlanes = m_nVolPlanes;
        break;
    default:
        break;
    }
    m_LocalQueryBBox = m_QueryBBox;
    m_LocalQueryBBox.Transform(m_W2L);
}

void collision_mgr::EndApply() {}

// Picks the worker by query kind; with no query set up the triangle is ignored. The vertices must
// be in the space announced by StartApply. Key is handed to the worker to identify the piece of
// geometry in the record.
void collision_mgr::ApplyTriangle(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key)
{
    qcontext Scope("Coll:ApplyTriangle");
    switch (m_Kind)
    {
    case COLLISION_KIND_CYLINDER:
    {
        const vector3 Tri[3] = {*pV0, *pV1, *pV2};
        T2C(Tri, Key);
        break;
    }
    case COLLISION_KIND_SPHERE:
    case COLLISION_KIND_CAMERA_SPHERE:
        ApplyTriangleToSphere(pV0, pV1, pV2, Key);
        break;
    case COLLISION_KIND_RAY:
    case COLLISION_KIND_RAY2:
    case COLLISION_KIND_LOS:
        ApplyTriangleToRay(pV0, pV1, pV2, Key);
        break;
    case COLLISION_KIND_VOLUME:
        ApplyTriangleToVolume(pV0, pV1, pV2, Key);
        break;
    default:
        break;
    }
}

void collision_mgr::ApplyAABBox(const bbox* pBox, u32 Key)
{
    qcontext Scope("Coll:ApplyAABBox");
    switch (m_Kind)
    {
    case COLLISION_KIND_CYLINDER:
        ApplyAABBoxToCylinder(pBox, Key);
        break;
    case COLLISION_KIND_SPHERE:
    case COLLISION_KIND_CAMERA_SPHERE:
        ApplyAABBoxToSphere(pBox, Key);
        break;
    case COLLISION_KIND_RAY:
    case COLLISION_KIND_RAY2:
    case COLLISION_KIND_LOS:
        ApplyAABBoxToRay(pBox, Key);
        break;
    case COLLISION_KIND_VOLUME:
        ApplyAABBoxToVolume(pBox, Key);
        break;
    default:
        break;
    }
}

// The radius must not be zero, because the sphere and ray workers divide by it to get the contact
// normal.
void collision_mgr::ApplySphere(const vector3* pCentre, f32 Radius, u32 Key)
{
    switch (m_Kind)
    {
    case COLLISION_KIND_CYLINDER:
        ApplySphereToCylinder(pCentre, Radius, Key);
        break;
    case COLLISION_KIND_SPHERE:
    case COLLISION_KIND_CAMERA_SPHERE:
        ApplySphereToSphere(pCentre, Radius, Key);
        break;
    case COLLISION_KIND_RAY:
    case COLLISION_KIND_RAY2:
    case COLLISION_KIND_LOS:
        ApplySphereToRay(pCentre, Radius, Key);
        break;
    default:
        break;
    }
}

// Approximates the cylinder by its sphere row and applies the spheres one by one under the same
// Key, so one cylinder can yield several records. A radius of zero or less gives no spheres and
// records nothing.
void collision_mgr::ApplyCylinder(const vector3* pBottom, const vector3* pTop, f32 Radius, u32 Key)
{
    vector3 Centres[COLLISION_MAX_CYL_SPHERES];
    const s32 n = GetCylinderSpherePositions(pBottom, pTop, Radius, Centres, COLLISION_MAX_CYL_SPHERES);
    for (s32 i = 0; i < n; i++)
        ApplySphere(&Centres[i], Radius, Key);
}

//==============================================================================
// Records.

void collision_mgr::RecordCollision(collision_record Record)
{
    qcontext Scope("Coll:RecordCollision");
    // Brings local hits back to world space; a record marked WorldSpace is left alone. Time needs
    // no conversion, being a fraction of the path, which a transform of both end points does not
    // change.
    if (!Record.WorldSpace && m_HasTransform)
    {
        Record.Point = m_L2W.Transform(Record.Point);
        // Copied first because the plane is both source and destination of the transform.
        plane P = Record.Plane;
        Record.Plane.Transform(m_L2W, P);
        P = Record.Plane2;
        Record.Plane2.Transform(m_L2W, P);
    }
    // The limit is reached: the new hit may only replace the latest one held. With a limit of 2
    // and times 0.5 and 0.3, a hit at 0.4 replaces the 0.5, while one at 0.5 is dropped. A limit
    // of zero or less skips this block, leaving the array size as the bound.
    if (m_NumCollisions == m_MaxCollisions && m_MaxCollisions > 0)
    {
        s32 Latest = 0;
        f32 LatestTime = -1.0f;
        for (s32 i = 0; i < m_NumCollisions; i++)
            if (m_Records[i].Time >= LatestTime)
            {
                LatestTime = m_Records[i].Time;
                Latest = i;
            }
        if (Record.Time < LatestTime)
            m_Records[Latest] = Record;
        return;
    }
    // Past the array's capacity further hits are dropped, whatever their time.
    if (m_NumCollisions < COLLISION_MAX_RECORDS)
        m_Records[m_NumCollisions++] = Record;
}

// Looks up the surface behind a record's Guid and Key. A null pointer, a guid that finds no
// object, or an object without collision geometry gives 0; otherwise the object's answer is cut to
// its low 8 bits.
u8 collision_mgr::GetSurfaceFlags(const guid* pGuid, u32 Key)
{
    object* pObj = pGuid ? g_ObjMgr.LockObject(*pGuid) : nullptr;
    if (!pObj || !pObj->HasCollisionGeometry(FALSE))
        return 0;
    return static_cast<u8>(pObj->GetSurfaceFlags(static_cast<s32>(Key)));
}

// Works like GetSurfaceFlags but asks whether the object has surface materials, so 0 can mean
// either no material information or a material numbered 0.
u8 collision_mgr::GetSurfaceMaterial(const guid* pGuid, u32 Key)
{
    object* pObj = pGuid ? g_ObjMgr.LockObject(*pGuid) : nullptr;
    if (!pObj || !pObj->HasSurfaceMaterials())
        return 0;
    return static_cast<u8>(pObj->GetSurfaceMaterial(static_cast<s32>(Key)));
}
