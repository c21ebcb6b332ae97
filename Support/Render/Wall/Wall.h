// wall (object type 46 "Wall"): an invisible oriented box (half extents Size)
// whose twelve triangles block collision queries by kind and by the querying
// object (player, non-player characters, push boxes, the camera, lines of
// sight, hoisting), may kill the falling player, and may serve as an
// occluder. Base of web walls and fog planes. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_array.h"
#include "q_types.h"
#include "q_vector.h"
constexpr u32 WALL_ATTR_BITS = 0x8009;
constexpr s32 WALL_NAME_SIZE = 128;        // import buffer of "Name"
constexpr s32 WALL_MAX_APPLY_GUIDS = 1024; // "ApplyToGuidsCount" beyond this is cut (logged)
constexpr s8 WALL_SPATIAL_LIST = 3;

// Flag word bits.
enum : u16
{
    WALL_APPLY_TO_WEMBLE = 0x0001,
    WALL_APPLY_TO_PUSH_BOX = 0x0002,
    WALL_APPLY_TO_NPC = 0x0004,
    WALL_APPLY_TO_CAMERA = 0x0008,
    WALL_BLOCKS_SIGHT = 0x0010,
    WALL_OCCLUDER = 0x0020,
    WALL_APPLY_TO_HOISTING = 0x0040,
    WALL_DEATH_FALL = 0x0080,
    WALL_CAN_CLIMB = 0x0100,
};

// Collision mask bits of the triangles the cache files for a wall.
enum : u32
{
    WALL_MASK_NPC = 0x01,
    WALL_MASK_PLAYER = 0x02,
    WALL_MASK_HOISTING = 0x08,
    WALL_MASK_PUSH_BOX = 0x10,
};

// The twelve triangles as corner triples (corner numbering of the volume).
extern const u16 g_WallTriangles[36];

class wall : public object
{
public:
    wall();
    ~wall() override;

    void OnInit() override;
    void Move(const vector3& Position, qbool bSetInitial) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void GatherTriangles() override;
    u32 GetCollisionMask() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    void Setup(const vector3& Size, const vector3& Position, const radian3& Rotation, qbool bApplyToWemble,
               qbool bApplyToNPC, qbool bApplyToPushBox, qbool bApplyToHoisting, qbool bBlocksSight,
               qbool bOccluder);
    // Corners, local box and plane from Size, the rotation and the current position.
    void UpdateGeometry();
    qbool IsOccluder() const { return (m_Flags & WALL_OCCLUDER) ? TRUE : FALSE; }
    // The world corners 0, 4, 6, 2 (the -Z face), as twelve floats.
    void GetOccluderQuad(f32* pOut) const;
    // Whether an upright circle of the radius moved from Start to End crosses the box.
    qbool BlocksHoistPath(const vector3& Start, const vector3& End, f32 Radius);

    u16 GetFlags() const { return m_Flags; }
    void SetFlag(u16 Bit, qbool bOn) { m_Flags = bOn ? u16(m_Flags | Bit) : u16(m_Flags & ~Bit); }
    const vector3& GetSize() const { return m_Size; }
    const vector3& GetCornerPoint(s32 n) const { return m_Corners[n]; }
    const vector3& GetPlaneNormal() const { return m_PlaneNormal; }
    f32 GetPlaneD() const { return m_PlaneD; }
    const qarray<guid>& GetApplyToGuids() const { return m_ApplyToGuids; }
    void AddApplyToGuid(guid G) { m_ApplyToGuids.Append(G); }

protected:
    // Whether the wall's triangles stop the query in progress (by its kind and querier).
    qbool AppliesToQuery();
    void ApplyTriangles();
    void ResizeApplyToGuids(s32 Count);
    void GetMatrix(matrix4& M) const;

    vector3 m_PlaneNormal;
    f32 m_PlaneD;
    qarray<guid> m_ApplyToGuids;
    vector3 m_Size;
    vector3 m_Corners[8];
    custom_ri m_RenderInst;
    u16 m_Flags;
};

// The occluder manager's view of a wall object.
qbool wall_IsOccluder(object* pWall);
// The occluder quad's four world corners.
void wall_GetCorners(object* pWall, vector3* pCorners);
