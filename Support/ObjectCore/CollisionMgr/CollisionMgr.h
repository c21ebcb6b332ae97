// The collision manager g_CollisionMgr: one swept query at a time (vertical
// cylinder, sphere, camera sphere, ray, line of sight, convex volume), the
// capture of candidate objects through the spatial database, the apply
// protocol objects describe their shapes with, the up to 16 records of a
// check sorted by time, and the triangle gather list. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_bbox.h"
#include "q_matrix.h"
#include "q_plane.h"
#include "q_types.h"
#include "q_vector.h"

class collmesh;
class object;
struct sdbase_cell;

constexpr s32 COLLISION_MAX_RECORDS = 16;
constexpr s32 COLLISION_MAX_IGNORE = 8;
constexpr s32 COLLISION_MAX_CYL_SPHERES = 10;
constexpr s32 COLLISION_MAX_VOLUME_PLANES = 16;
constexpr s32 COLLISION_MAX_GATHER = 256;
constexpr s32 COLLISION_TRI_MARKS = 27000;    // entries of the triangle mark table
constexpr s16 COLLISION_LINK_IDLE = -2;       // capture link of an object that is not captured
constexpr s16 COLLISION_LINK_END = -1;        // capture link ending the captured list
constexpr u32 COLLISION_LIST_MASK = 9;        // cell lists 0 and 3 hold what collides
constexpr u32 COLLISION_POLYCACHE_ATTR_MASK = 0x109C01; // static and moving geometry kinds

// Query kinds (read by the object types to choose what they apply).
enum : s32
{
    COLLISION_KIND_NONE = 0,
    COLLISION_KIND_CYLINDER = 1,
    COLLISION_KIND_SPHERE = 2,
    COLLISION_KIND_CAMERA_SPHERE = 3,
    COLLISION_KIND_RAY = 4,
    COLLISION_KIND_RAY2 = 5,    // treated as a ray everywhere; no set-up makes it
    COLLISION_KIND_LOS = 6,
    COLLISION_KIND_VOLUME = 7,
};

// Primitive kinds of a record.
enum : u32
{
    COLLISION_PRIM_SPHERE = 7,
    COLLISION_PRIM_TRIANGLE = 8,
    COLLISION_PRIM_BOX = 9,
};

// One hit.
struct collision_record
{
    f32 Time;          // fraction 0..1 of the move (0 = touching at the start)
    vector3 Point;     // contact point
    plane Plane;       // plane of the primitive hit
    plane Plane2;      // contact plane, normal towards the query shape
    guid Guid;         // the object that was applying
    u32 Key;           // primitive key chosen by that object
    u32 Kind;          // COLLISION_PRIM_*
    u32 EdgeContact;   // 1 when a sphere touched a triangle's edge or vertex
    u32 WorldSpace;    // 1 when Point and the planes are in world space, 0 in the applier's local space

    collision_record();
    void Set(f32 aTime, const vector3& aPoint, const plane& aPlane, const plane& aPlane2, u32 GuidLo, u32 GuidHi,
             u32 aKey, u32 aKind, u32 aEdgeContact, u32 aWorldSpace);
};

// One slot of the triangle gather list.
struct collision_gather_tri
{
    vector3 V0, V1, V2; // front face towards (V1 - V0) x (V2 - V0)
    u32 Flags;          // value passed by the object (0 for boxes)
    u32 Key;            // primitive key passed by the object
    guid Guid;          // the object that added it
};

class collision_mgr
{
public:
    collision_mgr();

    //------------------------------------------------------------------ set-ups
    // Each clears the query first (ClearQuery), then stores the shape and the world query box.
    void ClearQuery();
    void CylinderSetup(guid Moving, const vector3* pStart, const vector3* pEnd, f32 Height, f32 Radius, u32 TypeMask);
    void SphereSetup(guid Moving, const vector3* pStart, const vector3* pEnd, f32 Radius, u32 TypeMask);
    void CameraSphereSetup(guid Moving, const vector3* pStart, const vector3* pEnd, f32 Radius, u32 TypeMask);
    void RaySetup(guid Moving, const vector3* pStart, const vector3* pEnd, u32 TypeMask);
    void LOSSetup(guid Moving, const vector3* pStart, const vector3* pEnd, u32 TypeMask);
    // Kind 7: a convex volume of up to 16 planes (the inside where every distance is >= 0) and a box around it.
    void VolumeSetup(guid Moving, const plane* pPlanes, s32 nPlanes, const bbox* pBox, u32 TypeMask);

    //------------------------------------------------------------------ options
    void SetMaxCollisions(s32 n);          // at most 16; 0 or below keeps the first 16 hits
    void IgnoreObject(guid Guid);          // at most 8 per query; a ninth is logged and ignored
    void RequireCameraCollision();         // only objects with camera collision take part
    void UsePolyCache(u32 Mask);           // answer from the triangle cache with these collision bits

    //------------------------------------------------------------------ checks
    // True when at least one record is held. Two checks after one set-up add to one list.
    qbool CheckCollisions();
    // Applies the one active object with that GUID.
    qbool CheckCollisions(guid Object);

    //------------------------------------------------------------------ apply protocol
    void StartApply(guid Object);
    void StartApply(guid Object, const matrix4* pL2W, const matrix4* pW2L);
    void ApplyCollMesh(collmesh* pMesh);
    void ApplyTriangle(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key);
    void ApplyAABBox(const bbox* pBox, u32 Key);
    void ApplySphere(const vector3* pCentre, f32 Radius, u32 Key);
    void ApplyCylinder(const vector3* pBottom, const vector3* pTop, f32 Radius, u32 Key);
    void EndApply();

    //------------------------------------------------------------------ results and helpers
    // Keeps or drops one hit by the MaxCollisions rule (local records go to world space first).
    void RecordCollision(collision_record Record);
    // The query box: the local copy while a transform is set, else the world box.
    const bbox& GetQueryBBox() const { return m_HasTransform ? m_LocalQueryBBox : m_QueryBBox; }
    u16 GetStamp() const { return m_Stamp; }
    void AdvanceStamp() { m_Stamp++; }
    u16* GetTriMarks() { return m_TriMarks; }
    // Every mark 0xFFFF (done by a mesh walk that finds the Stamp wrapped to 0).
    void ClearTriMarks();
    u8 GetSurfaceFlags(const guid* pGuid, u32 Key);
    u8 GetSurfaceMaterial(const guid* pGuid, u32 Key);
    s32 GetNumCollisions() const { return m_NumCollisions; }
    const collision_record& GetRecord(s32 i) const { return m_Records[i]; }

    //------------------------------------------------------------------ capture
    void CaptureObjects();
    void ReleaseObjects();
    // Captures the linked objects whose attribute bits share AttrMask and whose boxes overlap
    // the box (no other filter), as the triangle gathering for the cache needs.
    void CaptureObjectsInBox(const bbox& Box, u32 AttrMask);
    s16 GetCapturedHead() const { return m_CapturedHead; }
    // The captured slot after Slot, or COLLISION_LINK_END.
    static s16 GetNextCaptured(s16 Slot);

    //------------------------------------------------------------------ triangle gathering
    void AddGatherTriangle(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key, u32 Flags, guid Owner);
    void AddGatherBox(const bbox* pBox, guid Owner);
    const bbox& GetGatherBBox() const { return m_GatherBBox; }
    void GatherTrianglesFromObject(const bbox* pBox, guid Object);
    void GatherTriangles(const bbox* pBox, u32 AttrMask);
    void GatherPolyCacheTriangles(const bbox* pBox);

    //------------------------------------------------------------------ shape workers
    // Spheres (kind 7 records).
    void ApplySphereToCylinder(const vector3* pCentre, f32 Radius, u32 Key);
    void ApplySphereToSphere(const vector3* pCentre, f32 Radius, u32 Key);
    void ApplySphereToRay(const vector3* pCentre, f32 Radius, u32 Key);
    // Triangles (kind 8 records).
    void ApplyTriangleToSphere(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key);
    void ApplyTriangleToRay(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key);
    void ApplyTriangleToVolume(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key);
    // Boxes (kind 9 records).
    void ApplyAABBoxToCylinder(const bbox* pBox, u32 Key);
    void ApplyAABBoxToSphere(const bbox* pBox, u32 Key);
    void ApplyAABBoxToRay(const bbox* pBox, u32 Key);
    void ApplyAABBoxToVolume(const bbox* pBox, u32 Key);
    // Sphere centres along an upright cylinder, at most Max; the count written (0 when Radius <= 0).
    static s32 GetCylinderSpherePositions(const vector3* pBottom, const vector3* pTop, f32 Radius, vector3* pOut,
                                          s32 Max);

    // Cylinder sweeps against triangles (world space, records with WorldSpace 1).
    void T2C(const vector3 Tri[3], u32 Key);
    void PC_T2C(const vector3* Tri[3], const plane* pTriPlane, u32 Key);
    void HorizT2C(const vector3* Tri[3], const plane* pFloorPlane, u32 Key);

    // Collision meshes and the triangle cache.
    void ApplyCollMeshToCylinder(collmesh* pMesh);
    void ApplyCollMeshToSphere(collmesh* pMesh);
    void ApplyCollMeshToRay(collmesh* pMesh);
    void ApplyPolyCache();
    void ApplyPolyCacheToCylinder();
    void ApplyPolyCacheToSphere();

    //------------------------------------------------------------------ state
    // Results.
    collision_record m_Records[COLLISION_MAX_RECORDS];
    s32 m_NumCollisions;
    s32 m_MaxCollisions;

    // Gather list.
    collision_gather_tri m_GatherTris[COLLISION_MAX_GATHER];
    s32 m_NumGathered;
    bbox m_GatherBBox;

    u16 m_Stamp;

    // Query identity.
    s32 m_Kind;
    guid m_QueryGuid;
    u32 m_TypeMask;
    bbox m_QueryBBox;
    bbox m_LocalQueryBBox;

    // Cylinder (world space; bottom centres).
    vector3 m_CylStart, m_CylEnd;
    vector3 m_CylTopStart, m_CylTopEnd;
    f32 m_CylHeight;
    f32 m_CylRadius;
    vector3 m_CylMove;
    f32 m_CylLength;
    bbox m_CylStartBBox;
    vector3 m_CylStartSpheres[COLLISION_MAX_CYL_SPHERES];
    vector3 m_CylEndSpheres[COLLISION_MAX_CYL_SPHERES];
    s32 m_nCylStartSpheres;
    s32 m_nCylEndSpheres;

    // Sphere.
    vector3 m_SphStart, m_SphEnd;
    f32 m_SphRadius;
    vector3 m_LocalSphStart, m_LocalSphEnd;
    f32 m_LocalSphRadius;

    // Ray.
    vector3 m_RayStart, m_RayEnd;
    vector3 m_LocalRayStart, m_LocalRayEnd;

    // Volume.
    plane m_VolPlanes[COLLISION_MAX_VOLUME_PLANES];
    s32 m_nVolPlanes;
    plane m_LocalVolPlanes[COLLISION_MAX_VOLUME_PLANES];
    s32 m_nLocalVolPlanes;

    // Current application.
    guid m_ApplyGuid;
    s32 m_HasTransform;
    matrix4 m_L2W;
    matrix4 m_W2L;

    // Options.
    s32 m_CameraOnly;
    guid m_Ignore[COLLISION_MAX_IGNORE];
    s32 m_NumIgnore;
    s32 m_UsePolyCache;
    u32 m_PolyMask;

    // Captured objects: first slot of the list threaded through the object slots' capture links.
    s16 m_CapturedHead;

    // Triangle marks by key, compared against the Stamp.
    u16 m_TriMarks[COLLISION_TRI_MARKS];

private:
    void SortRecords();
    void SetupLocalQuery();
    // The query's sphere or ray in the form the current application reads.
    const vector3& SphStart() const { return m_HasTransform ? m_LocalSphStart : m_SphStart; }
    const vector3& SphEnd() const { return m_HasTransform ? m_LocalSphEnd : m_SphEnd; }
    f32 SphRadius() const { return m_HasTransform ? m_LocalSphRadius : m_SphRadius; }
    const vector3& RayStart() const { return m_HasTransform ? m_LocalRayStart : m_RayStart; }
    const vector3& RayEnd() const { return m_HasTransform ? m_LocalRayEnd : m_RayEnd; }
    const plane* VolPlanes() const { return m_HasTransform ? m_LocalVolPlanes : m_VolPlanes; }
    s32 NumVolPlanes() const { return m_HasTransform ? m_nLocalVolPlanes : m_nVolPlanes; }
};

extern collision_mgr g_CollisionMgr;

// Boxes overlap, tested X, Z, Y; touching counts.
inline bool coll_BoxesOverlap(const bbox& a, const bbox& b)
{
    return a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.z <= b.Max.z && a.Max.z >= b.Min.z &&
           a.Min.y <= b.Max.y && a.Max.y >= b.Min.y;
}
