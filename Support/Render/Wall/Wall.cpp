// wall: box geometry, the application rules per query kind and querier,
// triangle gathering for the cache, the hoist-path test, the occluder quad,
// level data, editor properties and the debug drawing.
#include "Support/Render/Wall/Wall.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_matrix.h"
#include "q_plus.h"
#include "q_string.h"

#include <algorithm>
#include <cmath>

// Turns a size, position and rotation into eight world corners, a plane and a bounding box, and
// answers collision, occluder, editor and record requests from them. Move is the hub: Setup, and
// through it OnImport, ends there, as do the property setters that change the placement, and it
// rebuilds the geometry before the base class moves the object. Gathering and checking hand the
// same twelve corner triangles to the collision manager, and checking first filters the query by
// the switches in m_Flags, the querier's type and state, and m_ApplyToGuids. Setup empties that
// guid list, so entries have to be added after it.
const u16 g_WallTriangles[36] = {3, 1, 5, 3, 5, 7, 7, 5, 4, 7, 4, 6, 2, 3, 7, 2, 7, 6,
                                 1, 0, 4, 1, 4, 5, 2, 0, 1, 2, 1, 3, 6, 4, 0, 6, 0, 2};

namespace
{
// Compared with the querier's GetType in AppliesToQuery, where sphere and ray queries act on it
// and cylinder queries do not.
constexpr s32 WALL_QUERIER_PUSH_BOX = 37;

// Ties an editor name to its flag bit, so listing, setting and getting walk one table. OnExport
// and OnImport name their switches separately, so a new switch needs a key there too if it is to
// be saved.
struct wall_bool_prop
{
    // Matched exactly, and not the same as the record key in every row: the editor shows "Blocks
    // Sight" and "Climbable" where the record has "BlocksSight" and "CanClimb".
    const char* pName;
    u16 Bit;
};
// The editor's boolean switches, in listing order.
const wall_bool_prop s_WallBoolProps[] = {
    {"ApplyToWemble", WALL_APPLY_TO_WEMBLE}, {"ApplyToNPC", WALL_APPLY_TO_NPC},
    {"ApplyToPushBox", WALL_APPLY_TO_PUSH_BOX}, {"ApplyToHoisting", WALL_APPLY_TO_HOISTING},
    {"ApplyToCamera", WALL_APPLY_TO_CAMERA}, {"Blocks Sight", WALL_BLOCKS_SIGHT},
    {"Occluder", WALL_OCCLUDER}, {"Climbable", WALL_CAN_CLIMB},
    {"DeathFall", WALL_DEATH_FALL},
};

// The rest of pName after pBase when it is empty or a vector component; NULL otherwise.
const char* wall_VectorRest(const char* pName, const char* pBase)
{
    // The prefix length is also the offset of the rest: "Size\X" against "Size" gives "\X", plain
    // "Size" gives an empty but non-NULL rest, and "Size2" gives NULL. Callers therefore test the
    // pointer, not the text.
    const s32 n = q_strlen(pBase);
    if (q_strncmp(pName, pBase, n) != 0)
        return nullptr;
    const char* pRest = pName + n;
    if (*pRest == 0 || q_strcmp(pRest, "\\X") == 0 || q_strcmp(pRest, "\\Y") == 0 || q_strcmp(pRest, "\\Z") == 0)
        return pRest;
    return nullptr;
}

// The index of a "ApplyToGuid%02d" name within Count, or -1.
s32 wall_GuidIndex(const char* pName, s32 Count)
{
    // The first 11 characters are the shared prefix "ApplyToGuid". "ApplyToGuidsCount" begins with
    // it as well and has to be turned away by its full name.
    if (q_strncmp(pName, "ApplyToGuid", 11) != 0 || q_strcmp(pName, "ApplyToGuidsCount") == 0)
        return -1;
    // Formatting each candidate accepts just the spelling used when listing and exporting:
    // "ApplyToGuid07" is index 7, while "ApplyToGuid7" matches nothing. An index at or past Count
    // gives -1, so callers can use the result as a subscript directly.
    for (s32 i = 0; i < Count; i++)
        if (q_strcmp(pName, qfs("ApplyToGuid%02d", i).Get()) == 0)
            return i;
    return -1;
}

// The player's logic state, or -1 when the object is not the player.
s32 wall_PlayerState(object* pObj)
{
    // The type check has to come before the cast below, which does no checking of its own.
    if (!pObj || pObj->GetType() != WEMBLE_TYPE)
        return -1;
    return static_cast<wemble*>(pObj)->m_CurrentState;
}
} // namespace

// Leaves the corners at the origin and the switches off; the geometry becomes meaningful with the
// first Move, which OnInit reaches through Setup.
wall::wall() : m_PlaneNormal(0, 0, 1), m_PlaneD(0.0f), m_Size(100, 100, 1), m_Flags(0)
{
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    m_SpatialClass = WALL_SPATIAL_LIST;
    for (vector3& C : m_Corners)
        C = vector3(0, 0, 0);
}

wall::~wall() = default;

void wall::OnInit()
{
    object::OnInit();
    // A fresh wall is a 100 by 100 by 1 half-extent slab at the origin that applies to NPCs and to
    // nothing else.
    Setup(vector3(100, 100, 1), vector3(0, 0, 0), radian3(0, 0, 0), FALSE, TRUE, FALSE, FALSE, FALSE, FALSE);
}

// Covers six of the nine switches. Climbable, death fall and camera keep the values they had,
// which is why OnImport sets those three itself.
void wall::Setup(const vector3& Size, const vector3& Position, const radian3& Rotation, qbool bApplyToWemble,
                 qbool bApplyToNPC, qbool bApplyToPushBox, qbool bApplyToHoisting, qbool bBlocksSight,
                 qbool bOccluder)
{
    m_Size = Size;
    m_Position = Position;
    m_Orientation = Rotation;
    SetFlag(WALL_APPLY_TO_WEMBLE, bApplyToWemble);
    SetFlag(WALL_APPLY_TO_NPC, bApplyToNPC);
    SetFlag(WALL_APPLY_TO_PUSH_BOX, bApplyToPushBox);
    SetFlag(WALL_APPLY_TO_HOISTING, bApplyToHoisting);
    SetFlag(WALL_BLOCKS_SIGHT, bBlocksSight);
    SetFlag(WALL_OCCLUDER, bOccluder);
    // The list belongs to the previous configuration; OnImport relies on this and reads its guids
    // after calling here.
    m_ApplyToGuids.Clear();
    // Needed after the fields above are stored, because the corners, local box and plane are
    // derived from them in this call.
    Move(m_Position, FALSE);
    // Translucent: drawn from the depth-sorted list.
    m_RenderInst.m_Flags |= RI_FLAG_SORTED;
}

void wall::GetMatrix(matrix4& M) const
{
    M.Setup(m_Size, m_Orientation, m_Position);
}

// Depends on m_Size, m_Orientation and m_Position alone, so it must run again after a change to
// any of them. It does not tell the base class; Move does both.
void wall::UpdateGeometry()
{
    matrix4 M;
    GetMatrix(M);
    bbox Box;
    for (s32 n = 0; n < 8; n++)
    {
        // The bits of n choose the signs: 4 is X, 2 is Y and 1 is Z. Corner 6 (binary 110) is thus
        // (1, 1, -1) before the matrix scales it by the half extents, turns it and places it.
        m_Corners[n] = M.Transform(vector3((n & 4) ? 1.0f : -1.0f, (n & 2) ? 1.0f : -1.0f, (n & 1) ? 1.0f : -1.0f));
        Box.AddPoint(m_Corners[n]);
    }
    // Made relative to the position but not turned back, so the box bounds the rotated corners
    // along the world axes.
    Box.Translate(-m_Position);
    m_LocalBBox = Box;
    // The box's own +Z axis is turned by roll, pitch and then yaw. The size is left out, so the
    // normal keeps unit length whatever the extents are.
    vector3 N(0, 0, 1);
    N.RotateZ(m_Orientation.Roll);
    N.RotateX(m_Orientation.Pitch);
    N.RotateY(m_Orientation.Yaw);
    // The plane goes through the wall's position, the middle of the box, and not through one of
    // its faces.
    plane P(m_Position, N);
    m_PlaneNormal = P.Normal;
    m_PlaneD = P.D;
}

void wall::Move(const vector3& Position, qbool bSetInitial)
{
    // The geometry follows the position the wall is moved to, whoever moves it.
    m_Position = Position;
    // m_Position has to be stored first, since the matrix reads the member and not the parameter.
    UpdateGeometry();
    object::Move(Position, bSetInitial);
}

// Death fall files the wall for the player even without the wemble switch, because AppliesToQuery
// has a player rule for it. The camera and sight switches add no bit here.
u32 wall::GetCollisionMask()
{
    u32 Mask = 0;
    if (m_Flags & (WALL_APPLY_TO_WEMBLE | WALL_DEATH_FALL))
        Mask |= WALL_MASK_PLAYER;
    if (m_Flags & WALL_APPLY_TO_NPC)
        Mask |= WALL_MASK_NPC;
    if (m_Flags & WALL_APPLY_TO_HOISTING)
        Mask |= WALL_MASK_HOISTING;
    if (m_Flags & WALL_APPLY_TO_PUSH_BOX)
        Mask |= WALL_MASK_PUSH_BOX;
    return Mask;
}

// Offers the triangles without looking at the switches; the mask and AppliesToQuery deal with
// those.
void wall::GatherTriangles()
{
    bbox Gather = g_CollisionMgr.GetGatherBBox();
    // One unit of slack on every side still gathers a wall that lies just outside the box. A
    // gather face at x = 10 reaches a wall that starts at x = 11.
    Gather.Min -= vector3(1, 1, 1);
    Gather.Max += vector3(1, 1, 1);
    if (!m_WorldBBox.Intersect(Gather))
        return;
    // Index t is the triangle's number and matches the one ApplyTriangles passes. Each face takes
    // two consecutive numbers, for instance 0 and 1 for +Z and 10 and 11 for -Z.
    for (s32 t = 0; t < 12; t++)
        g_CollisionMgr.AddGatherTriangle(&m_Corners[g_WallTriangles[3 * t]], &m_Corners[g_WallTriangles[3 * t + 1]],
                                         &m_Corners[g_WallTriangles[3 * t + 2]], u32(t), 0, m_Guid);
}

void wall::ApplyTriangles()
{
    // StartApply names the owner of the triangles that follow, and EndApply must close the group.
    g_CollisionMgr.StartApply(m_Guid);
    for (s32 t = 0; t < 12; t++)
        g_CollisionMgr.ApplyTriangle(&m_Corners[g_WallTriangles[3 * t]], &m_Corners[g_WallTriangles[3 * t + 1]],
                                     &m_Corners[g_WallTriangles[3 * t + 2]], u32(t));
    g_CollisionMgr.EndApply();
}

// The order of the tests decides the answer: the query kind first, then within a kind the first
// switch that concerns the player returns at once. Kinds not named here pass through the wall.
qbool wall::AppliesToQuery()
{
    const s32 Kind = g_CollisionMgr.m_Kind;
    // Camera and sight queries depend on one switch each and are answered before the querier is
    // looked up, so they need no living querier.
    if (Kind == COLLISION_KIND_CAMERA_SPHERE)
        return (m_Flags & WALL_APPLY_TO_CAMERA) ? TRUE : FALSE;
    if (Kind == COLLISION_KIND_LOS)
        return (m_Flags & WALL_BLOCKS_SIGHT) ? TRUE : FALSE;
    // From here on the rules depend on who asks; a querier that cannot be found is not blocked.
    object* pQuerier = g_ObjMgr.LockObject(g_CollisionMgr.m_QueryGuid);
    if (!pQuerier)
        return FALSE;
    const s32 Type = pQuerier->GetType();
    const s32 State = wall_PlayerState(pQuerier);
    const bool bPlayer = Type == WEMBLE_TYPE;
    const bool bNPC = (m_Flags & WALL_APPLY_TO_NPC) && Type == NPC_TYPE_ID;
    const bool bPushBox = (m_Flags & WALL_APPLY_TO_PUSH_BOX) && Type == WALL_QUERIER_PUSH_BOX;
    if (Kind == COLLISION_KIND_CYLINDER)
    {
        // The guid list counts for cylinder queries alone. A listed object is stopped whatever its
        // type, and a listed player is stopped even in states the rules below would let through.
        bool bHit = bNPC;
        for (s32 i = 0; i < m_ApplyToGuids.GetCount() && !bHit; i++)
            bHit = m_ApplyToGuids[i] == pQuerier->GetGuid();
        // Comes before the wemble switch and overrides it: with both set, an unlisted player is
        // stopped while jumping, falling or landing and passes in other states.
        if ((m_Flags & WALL_DEATH_FALL) && bPlayer)
            return (State == STATE_JUMP || State == STATE_FALL || State == STATE_LAND || bHit) ? TRUE : FALSE;
        // A flying player passes unless listed. Since this returns, the hoisting switch below
        // matters only on walls without the wemble switch.
        if ((m_Flags & WALL_APPLY_TO_WEMBLE) && bPlayer)
            return (State != STATE_FLY || bHit) ? TRUE : FALSE;
        if ((m_Flags & WALL_APPLY_TO_HOISTING) && bPlayer)
            return (State == STATE_HOISTING || bHit) ? TRUE : FALSE;
        return bHit ? TRUE : FALSE;
    }
    if (Kind == COLLISION_KIND_SPHERE)
    {
        // Push boxes are recognised for spheres and rays, and the guid list is not consulted.
        const bool bHit = bPushBox || bNPC;
        if ((m_Flags & WALL_APPLY_TO_WEMBLE) && bPlayer)
            return (State != STATE_FLY || bHit) ? TRUE : FALSE;
        if ((m_Flags & WALL_APPLY_TO_HOISTING) && bPlayer)
            return (State == STATE_HOISTING || bHit) ? TRUE : FALSE;
        return bHit ? TRUE : FALSE;
    }
    // Rays look at the player's type only, so unlike the cylinder and sphere rules this one also
    // stops a flying player.
    if (Kind == COLLISION_KIND_RAY || Kind == COLLISION_KIND_RAY2)
        return (bPushBox || ((m_Flags & WALL_APPLY_TO_WEMBLE) && bPlayer)) ? TRUE : FALSE;
    return FALSE;
}

void wall::CheckCollision()
{
    if (AppliesToQuery())
        ApplyTriangles();
}

// Brings both end rings into the box's own space, where the wall spans -1 to 1 on each axis, and
// tests the 64 segments joining every start point to every end point.
qbool wall::BlocksHoistPath(const vector3& Start, const vector3& End, f32 Radius)
{
    matrix4 M;
    GetMatrix(M);
    // Without an inverse there is no box space to test in, so the path counts as free.
    if (!M.InvertAffine())
        return FALSE;
    vector3 A[8], B[8];
    for (s32 k = 0; k < 8; k++)
    {
        // Eight points 45 degrees apart around Y, a ring in the world's XZ plane. It is built
        // before the transform so that Radius stays in world units whatever the wall's scale.
        vector3 Offset(0, 0, Radius);
        Offset.RotateY(f32(k) * (Q_PI / 4.0f));
        A[k] = M.Transform(Start + Offset);
        B[k] = M.Transform(End + Offset);
    }
    for (s32 i = 0; i < 8; i++)
        for (s32 j = 0; j < 8; j++)
            for (s32 Axis = 0; Axis < 3; Axis++)
            {
                const f32 a = A[i][Axis], b = B[j][Axis];
                // Also keeps the division below from dividing by zero.
                if (a == b)
                    continue; // parallel to the mid-plane
                // Fraction of the segment at which this coordinate becomes 0, the box's centre
                // plane on that axis. From a = -2 to b = 2 it is 0.5; from 1 to 3 it is -0.5,
                // which lies before the start and is skipped.
                const f32 t = -a / (b - a);
                if (t < 0.0f || t > 1.0f)
                    continue;
                const vector3 P = A[i] + (B[j] - A[i]) * t;
                // The crossing counts only inside the box; for a = -2, b = 2 on X, the Y and Z
                // values halfway along decide.
                if (std::fabs(P.x) <= 1.0f && std::fabs(P.y) <= 1.0f && std::fabs(P.z) <= 1.0f)
                    return TRUE;
            }
    return FALSE;
}

void wall::GetOccluderQuad(f32* pOut) const
{
    // This order walks around the face's rim, so neighbouring entries share an edge; 0, 2, 4, 6
    // would cross over.
    static const s32 s_Quad[4] = {0, 4, 6, 2};
    for (s32 i = 0; i < 4; i++)
        for (s32 a = 0; a < 3; a++)
            pOut[3 * i + a] = m_Corners[s_Quad[i]][a];
}

// The base call goes first, so the refresh and the cache invalidation run with the wall already
// activated. Cells under the world box are dropped because the set of walls covering them has
// changed.
void wall::OnObjectActivate()
{
    object::OnObjectActivate();
    if (IsOccluder())
        g_OccluderMgr.RefreshWallOccluders();
    g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
}

void wall::OnObjectDeactivate()
{
    // Same order as on activation: leave first, then let the occluders and cached cells be rebuilt
    // without this wall.
    object::OnObjectDeactivate();
    if (IsOccluder())
        g_OccluderMgr.RefreshWallOccluders();
    g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
}

void wall::OnExport(bin_out& Out)
{
    object::OnExport(Out);
    Out.AddString("Name", GetName());
    Out.AddVector3("Size", m_Size);
    Out.AddVector3("Pos", m_Position);
    Out.AddRadian3("Rot", m_Orientation);
    Out.AddS32("ApplyToWemble", (m_Flags & WALL_APPLY_TO_WEMBLE) ? 1 : 0);
    Out.AddS32("ApplyToNPC", (m_Flags & WALL_APPLY_TO_NPC) ? 1 : 0);
    Out.AddS32("ApplyToPushBox", (m_Flags & WALL_APPLY_TO_PUSH_BOX) ? 1 : 0);
    Out.AddS32("ApplyToHoisting", (m_Flags & WALL_APPLY_TO_HOISTING) ? 1 : 0);
    Out.AddS32("BlocksSight", (m_Flags & WALL_BLOCKS_SIGHT) ? 1 : 0);
    Out.AddS32("Occluder", (m_Flags & WALL_OCCLUDER) ? 1 : 0);
    Out.AddS32("CanClimb", (m_Flags & WALL_CAN_CLIMB) ? 1 : 0);
    Out.AddS32("DeathFall", (m_Flags & WALL_DEATH_FALL) ? 1 : 0);
    Out.AddVector3("PlaneNormal", m_PlaneNormal);
    Out.AddF32("PlaneD", m_PlaneD);
    Out.AddS32("ApplyToCamera", (m_Flags & WALL_APPLY_TO_CAMERA) ? 1 : 0);
    // The count tells OnImport how many numbered keys to ask for, so it has to agree with the loop
    // below.
    Out.AddS32("ApplyToGuidsCount", m_ApplyToGuids.GetCount());
    for (s32 i = 0; i < m_ApplyToGuids.GetCount(); i++)
        Out.AddGuid(qfs("ApplyToGuid%02d", i).Get(), m_ApplyToGuids[i]);
    Out.AddEndLine();
}

// Record keys after the object base fields: "Name" (s), "Size", "Pos" (3 f),
// "Rot" (3 f, degrees), the switches "ApplyToWemble", "ApplyToNPC",
// "ApplyToPushBox", "ApplyToHoisting", "BlocksSight", "Occluder", "CanClimb",
// "DeathFall", "ApplyToCamera" (d), "PlaneNormal" (3 f), "PlaneD" (f: both
// replaced by the rotation's plane), "ApplyToGuidsCount" (d, at most
// WALL_MAX_APPLY_GUIDS) and that many "ApplyToGuid%02d" (g). An absent key
// keeps the value the wall had.
void wall::OnImport(bin_in& In)
{
    qcontext Scope("wall::OnImport");
    object::OnImport(In);
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    char Name[WALL_NAME_SIZE];
    // A record without a name gives the wall an empty one and does not keep the old.
    if (!In.GetString("Name", Name, WALL_NAME_SIZE))
        Name[0] = 0;
    SetName(Name);
    // Read into locals so that Setup stores size, position and rotation together and rebuilds the
    // geometry once.
    vector3 Size = m_Size, Pos = m_Position;
    radian3 Rot = m_Orientation;
    In.GetVector3("Size", Size);
    In.GetVector3("Pos", Pos);
    In.GetRadian3("Rot", Rot);
    // The order of the rows matters, since entries are used by number below: 0 to 5 match Setup's
    // switch parameters and 6 to 8 go through SetFlag.
    struct wall_key
    {
        const char* pKey;
        u16 Bit;
        qbool bOn;
    } Keys[] = {{"ApplyToWemble", WALL_APPLY_TO_WEMBLE, FALSE},   {"ApplyToNPC", WALL_APPLY_TO_NPC, FALSE},
                {"ApplyToPushBox", WALL_APPLY_TO_PUSH_BOX, FALSE}, {"ApplyToHoisting", WALL_APPLY_TO_HOISTING, FALSE},
                {"BlocksSight", WALL_BLOCKS_SIGHT, FALSE},         {"Occluder", WALL_OCCLUDER, FALSE},
                {"CanClimb", WALL_CAN_CLIMB, FALSE},               {"DeathFall", WALL_DEATH_FALL, FALSE},
                {"ApplyToCamera", WALL_APPLY_TO_CAMERA, FALSE}};
    for (wall_key& K : Keys)
    {
        // Starting from the current flag is what lets an absent key leave the switch alone; any
        // nonzero value turns it on.
        K.bOn = (m_Flags & K.Bit) ? TRUE : FALSE;
        s32 v = 0;
        if (In.GetS32(K.pKey, v))
            K.bOn = v ? TRUE : FALSE;
    }
    In.GetVector3("PlaneNormal", m_PlaneNormal);
    In.GetF32("PlaneD", m_PlaneD);
    SetFlag(WALL_CAN_CLIMB, Keys[6].bOn);
    SetFlag(WALL_DEATH_FALL, Keys[7].bOn);
    SetFlag(WALL_APPLY_TO_CAMERA, Keys[8].bOn);
    Setup(Size, Pos, Rot, Keys[0].bOn, Keys[1].bOn, Keys[2].bOn, Keys[3].bOn, Keys[4].bOn, Keys[5].bOn);

    // Setup has just emptied the list, so the record's guids replace the old ones, and a missing,
    // zero or negative count leaves it empty.
    s32 Count = 0;
    In.GetS32("ApplyToGuidsCount", Count);
    if (Count > WALL_MAX_APPLY_GUIDS)
    {
        q_DebugMsg("wall::OnImport: '%s' lists %d ApplyToGuid entries; only %d are kept\n", GetName(), Count,
                   WALL_MAX_APPLY_GUIDS);
        Count = WALL_MAX_APPLY_GUIDS;
    }
    for (s32 i = 0; i < Count; i++)
    {
        u64 G = 0;
        // The first gap ends the list: with a count of 5 and no entry 02, entries 00 and 01 are
        // kept.
        if (!In.GetGuid(qfs("ApplyToGuid%02d", i).Get(), G))
        {
            q_DebugMsg("wall::OnImport: '%s' has no ApplyToGuid%02d of the %d it counts\n", GetName(), i, Count);
            break;
        }
        m_ApplyToGuids.Append(G);
    }
}

// Growing pads with zero guids, so going from 2 to 4 adds two blank entries for the editor to
// fill; shrinking copies the first Count entries into a new array.
void wall::ResizeApplyToGuids(s32 Count)
{
    while (m_ApplyToGuids.GetCount() < Count)
        m_ApplyToGuids.Append(guid(0));
    if (m_ApplyToGuids.GetCount() > Count)
    {
        qarray<guid> Kept;
        for (s32 i = 0; i < Count; i++)
            Kept.Append(m_ApplyToGuids[i]);
        m_ApplyToGuids = Kept;
    }
}

void wall::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    // The wall's own values travel through OnExport and OnImport, so a saved-only listing stops at
    // the base class.
    if (prop_IsSavedOnly())
        return;
    const vector3 Min(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Max(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    List.AddVector3("Size", 0x02, Min, Max);
    for (const wall_bool_prop& P : s_WallBoolProps)
        List.AddBool(P.pName, 0x02);
    List.AddVector3("Plane Normal", 0x04, Min, Max);
    List.AddFloat("Plane D", 0x04, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddInt("ApplyToGuidsCount", 0x02, 0, -1);
    // Lists as many references as there are entries; the count has to be raised before a new one
    // can be edited.
    for (s32 i = 0; i < m_ApplyToGuids.GetCount(); i++)
        List.AddObjectRef(qfs("ApplyToGuid%02d", i).Get(), 28, 1, 0x02, 0);
}

qbool wall::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    if (q_strcmp(pName, "Scale") == 0)
    {
        if (Query.Kind != PROP_TYPE_VECTOR3)
            return FALSE;
        const vector3& V = Query.Data.Vector;
        // The largest requested component becomes the largest half extent and the proportions are
        // kept. Size (100, 50, 5) with a scale of 200 is doubled, and then Z is put back to 5.
        const f32 m = std::max(V.x, std::max(V.y, V.z));
        const f32 Own = std::max(m_Size.x, std::max(m_Size.y, m_Size.z));
        // A wall with no extent has no ratio to scale by; the clamps below still give it at least
        // 1 in X and Y.
        if (Own != 0.0f)
            m_Size *= m / Own;
        m_Size.x = std::clamp(m_Size.x, 1.0f, 50000.0f);
        m_Size.y = std::clamp(m_Size.y, 1.0f, 50000.0f);
        m_Size.z = 5.0f;
        Move(m_Position, FALSE);
        return TRUE;
    }
    if (wall_VectorRest(pName, "Position"))
    {
        vector3 P = m_Position;
        if (!prop_query::ApplyVector3(pName, Query, "Position", &P))
            return FALSE;
        // Clamped after the query is applied, so single components and whole vectors obey the same
        // limit.
        for (s32 i = 0; i < 3; i++)
            P[i] = std::clamp(P[i], -OBJECT_PROPERTY_POSITION_LIMIT, OBJECT_PROPERTY_POSITION_LIMIT);
        m_Position = P;
        Move(m_Position, TRUE);
        return TRUE;
    }
    if (q_strncmp(pName, "Rotation", 8) == 0)
    {
        if (!prop_query::ApplyRotation(pName, Query, "Rotation", &m_Orientation))
            return FALSE;
        Move(m_Position, FALSE);
        return TRUE;
    }
    if (wall_VectorRest(pName, "Size"))
    {
        if (!prop_query::ApplyVector3(pName, Query, "Size", &m_Size))
            return FALSE;
        // Depth is fixed for edited walls: whatever Z was asked for, the box becomes 5 to each
        // side of its plane. Setup accepts other depths.
        m_Size.z = 5.0f;
        Move(m_Position, FALSE);
        return TRUE;
    }
    if (q_stricmp(pName, "Occluder") == 0)
    {
        SetFlag(WALL_OCCLUDER, Query.Data.Bool);
        return TRUE;
    }
    if (q_strcmp(pName, "ApplyToGuidsCount") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        ResizeApplyToGuids(std::clamp(Query.Data.Int, 0, WALL_MAX_APPLY_GUIDS));
        return TRUE;
    }
    // An index past the present count comes back as -1, and the name then falls through to the
    // base class.
    const s32 GuidIndex = wall_GuidIndex(pName, m_ApplyToGuids.GetCount());
    if (GuidIndex >= 0)
    {
        if (Query.Kind != PROP_TYPE_OBJECT_REF && Query.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        m_ApplyToGuids[GuidIndex] = Query.Data.Guid;
        return TRUE;
    }
    for (const wall_bool_prop& P : s_WallBoolProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            SetFlag(P.Bit, Query.Data.Bool);
            return TRUE;
        }
    // An edited normal or distance lasts until the next UpdateGeometry, which derives both from
    // the rotation and position again.
    if (wall_VectorRest(pName, "Plane Normal"))
        return prop_query::ApplyVector3(pName, Query, "Plane Normal", &m_PlaneNormal);
    if (q_strcmp(pName, "Plane D") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_PlaneD = Query.Data.Float;
        return TRUE;
    }
    return object::SetProperty(pName, Query);
}

qbool wall::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    // Answers with the largest half extent in all three components, the quantity SetProperty
    // scales by: size (200, 100, 5) reads as (200, 200, 200).
    const f32 m = std::max(m_Size.x, std::max(m_Size.y, m_Size.z));
    if (prop_query::AnswerVector3(pName, *pOut, "Scale", vector3(m, m, m)))
        return TRUE;
    if (prop_query::AnswerVector3(pName, *pOut, "Size", m_Size))
        return TRUE;
    for (const wall_bool_prop& P : s_WallBoolProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            pOut->SetBool((m_Flags & P.Bit) ? TRUE : FALSE);
            return TRUE;
        }
    if (prop_query::AnswerVector3(pName, *pOut, "Plane Normal", m_PlaneNormal))
        return TRUE;
    if (q_strcmp(pName, "Plane D") == 0)
    {
        pOut->SetFloat(m_PlaneD);
        return TRUE;
    }
    if (q_strcmp(pName, "ApplyToGuidsCount") == 0)
    {
        pOut->SetInt(m_ApplyToGuids.GetCount());
        return TRUE;
    }
    const s32 GuidIndex = wall_GuidIndex(pName, m_ApplyToGuids.GetCount());
    if (GuidIndex >= 0)
    {
        pOut->SetGuid(m_ApplyToGuids[GuidIndex]);
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}

// This and Render pass the wall to its render instance; the shape itself is drawn in RenderCustom.
void wall::RenderDebug() { m_RenderInst.RenderDebug(this); }
void wall::Render() { m_RenderInst.Render(this); }
void wall::RenderCustom() { RenderEditorShape(); }

void wall::RenderEditorShape()
{
    qcontext Scope("wall::RenderCustomDebug");
    // The faces blend and leave the depth buffer alone, so they do not hide what is drawn later
    // behind them. The edges follow in a second batch with neither option.
    draw_Begin(DRAW_TRIANGLES, DRAW_USE_ALPHA | DRAW_NO_ZWRITE);
    draw_Color(qcolor(0x40008000u));
    draw_Verts(m_Corners, 8);
    draw_Execute(g_WallTriangles, 36);
    draw_End();
    draw_Begin(DRAW_LINES, 0);
    draw_Color(qcolor(0xFF00FF00u));
    draw_Verts(m_Corners, 8);
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
    draw_Line(m_Position, m_Position + m_PlaneNormal * 200.0f, qcolor(255, 255, 0, 255));
}

// Tests the exact type before casting, so NULL and objects that report another type answer FALSE.
qbool wall_IsOccluder(object* pWall)
{
    return (pWall && pWall->GetType() == WALL_TYPE_ID) ? static_cast<wall*>(pWall)->IsOccluder() : FALSE;
}

// Writes four corners in every case; NULL or another type yields four zero points, so pCorners
// must have room for four.
void wall_GetCorners(object* pWall, vector3* pCorners)
{
    f32 Quad[12] = {};
    if (pWall && pWall->GetType() == WALL_TYPE_ID)
        static_cast<wall*>(pWall)->GetOccluderQuad(Quad);
    for (s32 i = 0; i < 4; i++)
        pCorners[i] = vector3(Quad[3 * i], Quad[3 * i + 1], Quad[3 * i + 2]);
}
