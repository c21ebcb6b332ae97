// rigid_instance: registration, placement matrix, bounds, moving, collision,
// rendering and lifecycle. Animation, floating and destruction are in
// RigidInstanceAnim.cpp; level data and properties in RigidInstanceData.cpp.
#include "Support/World/RigidInstance/RigidInstance.h"

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_random.h"
#include "q_string.h"
#include "q_time.h"

OBJECT_DESC(s_RigidInstanceDesc, RIGID_INSTANCE_TYPE, "RigidInstance", rigid_instance, RIGID_INSTANCE_ATTR, TRUE);

namespace
{
// Raised by the constructor and lowered by the destructor; reaching zero triggers the release of
// the shared choice lists.
s32 s_RigidLiveCount = 0;
qtimer s_RigidBuildTimer; // times the render-instance builds of the frame

// Squared distance of two boxes' corners (minimum to minimum plus maximum to maximum).
f32 rigid_BoxMoved(const bbox& A, const bbox& B)
{
    // Both corners are compared so that a change of size counts as well as a shift. Callers test
    // against 0.0001: a box shifted by 0.01 along x gives 0.0002 and counts as moved.
    const vector3 d0 = A.Min - B.Min, d1 = A.Max - B.Max;
    return d0.x * d0.x + d0.y * d0.y + d0.z * d0.z + d1.x * d1.x + d1.y * d1.y + d1.z * d1.z;
}

// Keeps v within plus or minus Limit, which must not be negative: with a limit of 10, 12 becomes
// 10 and -12 becomes -10.
f32 rigid_Clamp(f32 v, f32 Limit) { return v < -Limit ? -Limit : (v > Limit ? Limit : v); }

void rigid_DrawBoxEdges(const bbox& Box, const qcolor& Colour)
{
    draw_BBox(Box, Colour);
}
} // namespace

s32 rigid_instance::GetLiveCount() { return s_RigidLiveCount; }

rigid_instance::rigid_instance()
    : m_Scale(1, 1, 1), m_pAnim(nullptr), m_pDestruct(nullptr), m_pPlant(nullptr), m_Chained(0), m_WaterSlot(-1),
      m_InstanceFlags(0), m_FloatOffset(0), m_InstanceBits(0), m_LightingType(RIGID_LIGHTING_BASIC),
      m_bWarnedNoWater(0), m_pRI(nullptr)
{
    m_Alpha = 255;
    SetCameraCollision(FALSE);
    SetCameraFade(TRUE);
    m_RenderMatrix.Identity();
    s_RigidLiveCount++;
}

rigid_instance::~rigid_instance()
{
    // The Free methods do nothing when their record is missing, so the destructor calls them
    // without checking.
    FreeFaceFlags();
    FreeVertexColors();
    ClearRenderPrimitives();
    FreeDestructRecord();
    FreePlantRecord();
    delete m_pAnim;
    m_pAnim = nullptr;
    if (--s_RigidLiveCount <= 0)
    {
        s_RigidLiveCount = 0;
        BuildChoiceLists(); // frees them (see RigidInstanceData.cpp) when nothing is live
    }
    // The resource manager may already have shut down when the last objects go; the handle is then
    // just emptied below.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.UnlockRHandle(&m_hAnim);
        g_RscMgr.ReleaseRHandle(&m_hAnim);
    }
    m_hAnim.m_Handle = RHANDLE_NONE;
}

void rigid_instance::FreeDestructRecord()
{
    if (!m_pDestruct)
        return;
    // Handles are given back before the record that holds them is deleted. Without a running
    // manager the memory is still freed.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.ReleaseRHandle(&m_pDestruct->hGeom);
        g_RscMgr.ReleaseRHandle(&m_pDestruct->hAnim);
    }
    delete m_pDestruct;
    m_pDestruct = nullptr;
}

void rigid_instance::FreePlantRecord()
{
    if (!m_pPlant)
        return;
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.ReleaseRHandle(&m_pPlant->hGeom);
        g_RscMgr.ReleaseRHandle(&m_pPlant->hAnim);
    }
    delete m_pPlant;
    m_pPlant = nullptr;
}

void rigid_instance::SetInstanceFlag(u16 Bit, qbool bOn)
{
    m_InstanceFlags = bOn ? static_cast<u16>(m_InstanceFlags | Bit) : static_cast<u16>(m_InstanceFlags & ~Bit);
}

void rigid_instance::SetInstanceBit(u8 Bit, qbool bOn)
{
    m_InstanceBits = bOn ? static_cast<u8>(m_InstanceBits | Bit) : static_cast<u8>(m_InstanceBits & ~Bit);
}

void rigid_instance::SetSaveFlag() { m_FlagsC |= OBJECT_FLAG_C_SAVE; }

// Copies the instance flags into the object's attribute bits. Call it after changing the ladder,
// vine, leaf pile or hoistable flag, since SetInstanceFlag leaves the attributes alone.
void rigid_instance::SyncAttributeBits()
{
    auto Set = [this](u32 Bits, bool bOn) { m_AttrBits = bOn ? (m_AttrBits | Bits) : (m_AttrBits & ~Bits); };
    Set(RIGID_ATTR_LADDER, (m_InstanceFlags & RIGID_FLAG_LADDER) != 0);
    Set(RIGID_ATTR_VINE, (m_InstanceFlags & RIGID_FLAG_VINE) != 0);
    Set(RIGID_ATTR_LEAF_PILE, (m_InstanceFlags & RIGID_FLAG_LEAF_PILE) != 0);
    if (m_InstanceFlags & RIGID_FLAG_HOISTABLE)
    {
        m_AttrBits |= RIGID_ATTR_HOISTABLE;
        m_AttrBits &= ~0x1u;
    }
    else
        m_AttrBits &= ~0x2000000u;
}

// Keeps the destruct record in step with the flag: switching on creates it once and keeps an
// existing one, switching off frees it. Both the NPC and the player bit follow bOn, so a caller
// wanting just one must change it afterwards.
void rigid_instance::SetDestructible(qbool bOn)
{
    SetInstanceFlag(RIGID_FLAG_DESTRUCTIBLE, bOn);
    SetInstanceBit(RIGID_BIT_BY_NPC, bOn);
    SetInstanceBit(RIGID_BIT_BY_PLAYER, bOn);
    if (bOn && !m_pDestruct)
        m_pDestruct = new rigid_destruct;
    else if (!bOn)
        FreeDestructRecord();
}

//------------------------------------------------------------------------------
// Set-up and placement.

void rigid_instance::OnInit()
{
    qcontext Scope("rigid_instance::OnInit");
    special_surfaces::OnInit();
    // Starts at the origin with unit scale, animating, and with the other options off.
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(), qcolor(0xFF000000u), FALSE, FALSE, FALSE,
          FALSE, FALSE, TRUE, FALSE);
    SetAcceptsDecals(FALSE);
}

// Stores the placement and options, then refreshes whatever depends on them. The unnamed box is
// ignored, as bounds are worked out from the geometry or, without any, from the position.
void rigid_instance::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox&,
                           qcolor MinLight, qbool bLOD, qbool bLadder, qbool bVine, qbool bHoistable, qbool bLeafPile,
                           qbool bAnimating, qbool bMovingPlatform)
{
    m_Orientation = Orientation;
    m_Scale = Scale;
    m_Position = Position;
    m_MinLightColor = MinLight;
    SetInstanceFlag(RIGID_FLAG_LOD, bLOD);
    SetInstanceFlag(RIGID_FLAG_LADDER, bLadder);
    SetInstanceFlag(RIGID_FLAG_VINE, bVine);
    SetInstanceFlag(RIGID_FLAG_HOISTABLE, bHoistable);
    SetInstanceFlag(RIGID_FLAG_LEAF_PILE, bLeafPile);
    SetInstanceFlag(RIGID_FLAG_ANIMATING, bAnimating);
    SetInstanceFlag(RIGID_FLAG_KEPT_CLEAR, FALSE);
    // Has to come after the flags above, which it reads.
    SyncAttributeBits();
    // A floating object can be ridden only if it collides. The floating flag is not a parameter
    // here, so its earlier value counts.
    const bool bRide = bMovingPlatform || ((m_InstanceFlags & RIGID_FLAG_FLOATS) && !(GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE));
    m_AttrBits = bRide ? (m_AttrBits | RIGID_ATTR_RIDEABLE) : (m_AttrBits & ~RIGID_ATTR_RIDEABLE);
    // Objects coming from level data skip the matrix and bounds here; OnObjectActivate does that
    // work once their geometry is loaded.
    if (!(m_FlagsC & OBJECT_FLAG_C_FROM_LEVEL))
    {
        UpdateL2W();
        UpdateBBoxAndMove();
    }
    RefreshLogicSwitch();
}

void rigid_instance::RefreshLogicSwitch()
{
    // An exact type test: derived types pass by and keep their own logic setting.
    if (GetType() != RIGID_INSTANCE_TYPE)
        return;
    // Per-frame logic is needed for a bound animation or for floating; any other plain instance
    // has it switched off.
    const bool bOn = (m_pAnim && m_pAnim->bBound) || (m_InstanceFlags & RIGID_FLAG_FLOATS);
    SetLogicOff(bOn ? FALSE : TRUE);
}

// Writes out the product directly: scale, then roll, pitch and yaw, then translation. Each group
// of four is one scaled axis, with the position in the last. With zero angles, m[0], m[5] and
// m[10] are simply the three scales.
void rigid_instance::BuildPlacement(matrix4* pOut, const radian3& O, const vector3& S, const vector3& P)
{
    const f32 sp = q_sin(O.Pitch), cp = q_cos(O.Pitch);
    const f32 sy = q_sin(O.Yaw), cy = q_cos(O.Yaw);
    const f32 sr = q_sin(O.Roll), cr = q_cos(O.Roll);
    f32* m = pOut->m;
    m[0] = (sr * sp * sy + cr * cy) * S.x;
    m[1] = (sr * cp) * S.x;
    m[2] = (sr * sp * cy - cr * sy) * S.x;
    m[3] = 0.0f;
    m[4] = (cr * sp * sy - sr * cy) * S.y;
    m[5] = (cr * cp) * S.y;
    m[6] = (sr * sy + cr * sp * cy) * S.y;
    m[7] = 0.0f;
    m[8] = (sy * cp) * S.z;
    m[9] = (-sp) * S.z;
    m[10] = (cy * cp) * S.z;
    m[11] = 0.0f;
    m[12] = P.x;
    m[13] = P.y;
    m[14] = P.z;
    m[15] = 1.0f;
}

// Only an animated instance stores its placement, as the root of the animation player. Others have
// it built afresh in GetL2W, so there is nothing to update for them. Call this after changing
// position, orientation or scale and before reading bones.
void rigid_instance::UpdateL2W()
{
    qcontext Scope("rigid_instance::UpdateL2W");
    if (!m_pAnim || !AnimDataAvailable())
        return;
    BuildPlacement(&m_pAnim->Player.m_Root, m_Orientation, m_Scale, m_Position);
}

// With animation data the matrix comes from the player, and a negative bone means the root bone 0.
// Without it the bone number is ignored and the plain placement is returned.
void rigid_instance::GetL2W(matrix4* pOut, s32 Bone)
{
    if (m_pAnim && AnimDataAvailable())
    {
        m_pAnim->Player.ComputeBoneL2W(Bone < 0 ? 0 : Bone, *pOut);
        return;
    }
    BuildPlacement(pOut, m_Orientation, m_Scale, m_Position);
}

void rigid_instance::GetL2WDefault(matrix4* pOut) { GetL2W(pOut, 0); }
void rigid_instance::GetL2W(matrix4* pOut) { GetL2WDefault(pOut); }

// Three outcomes: 0 without animation or when the group has no "_coll" bone, -1 when the group
// cannot be had, and otherwise that bone's index. The -1 keeps a missing group apart from a
// missing bone.
s32 rigid_instance::GetCollBoneIndex()
{
    if (!m_pAnim)
        return 0;
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup)
        return -1;
    const s32 b = pGroup->GetBoneIndex("_coll");
    return b < 0 ? 0 : b;
}

void rigid_instance::GetCollisionMatrix(matrix4* pOut)
{
    if (m_pAnim && AnimDataAvailable())
    {
        // A negative stored index, such as the -1 for a missing group, falls back to the root
        // bone.
        const s32 Bone = m_pAnim->CollBone < 0 ? 0 : m_pAnim->CollBone;
        GetL2W(pOut, Bone);
        return;
    }
    GetL2WDefault(pOut);
}

void rigid_instance::UpdateBBoxAndMove()
{
    qcontext Scope("rigid_instance::UpdateBBoxAndMove");
    // Taken out while m_WorldBBox still holds the old bounds; it goes back in below, once the new
    // ones are set.
    RemoveFromSpatialDBase();
    const bbox Old = m_WorldBBox;
    if (HasGeometry())
    {
        matrix4 M;
        GetCollisionMatrix(&M);
        GetCollisionBBox(&m_WorldBBox, M);
    }
    else
        m_WorldBBox.Set(m_Position - vector3(50, 50, 50), m_Position + vector3(50, 50, 50));
    // The local box is the world box less the position, not turned back into object space. It
    // holds for the present orientation, which is why MoveAndUpdate works it out again after a
    // turn.
    m_LocalBBox.Set(m_WorldBBox.Min - m_Position, m_WorldBBox.Max - m_Position);
    UpdateSpatialDBase();
    InvalidateLighting(FALSE);
    // The old bounds are passed along so that the cells the object has left are cleared too.
    InvalidatePolyCache(Old, FALSE);
}

// Does the work of a move without taking the object out of the spatial database: links, lighting
// and cached triangles are touched only if the bounds really changed.
void rigid_instance::MoveAndUpdate(const vector3& Position, const radian3& Orientation)
{
    qcontext Scope("rigid_instance::MoveAndUpdate");
    const bbox OldBox = m_WorldBBox;
    const vector3 OldPos = m_Position;
    vector3 P;
    {
        qcontext Safety("rigid_instance::MoveAndUpdate - safety");
        // Keeps a runaway position inside the world limits. All later steps use the clamped P, so
        // a splash too is sized by the move really made.
        P.x = rigid_Clamp(Position.x, OBJECT_MOVE_LIMIT_XZ);
        P.y = rigid_Clamp(Position.y, OBJECT_MOVE_LIMIT_Y);
        P.z = rigid_Clamp(Position.z, OBJECT_MOVE_LIMIT_XZ);
    }
    qcontext MoveScope("rigid_instance::MoveAndUpdate - move");
    m_Position = P;
    // A provisional box: the old one carried to the new place, so that the calls below do not see
    // bounds left at the old position. The exact one follows from the collision matrix.
    m_WorldBBox.Set(m_LocalBBox.Min + P, m_LocalBBox.Max + P);
    m_Orientation = Orientation;
    UpdateL2W();
    if (m_AttrBits & OBJECT_ATTR_SPLASHES)
        MakeSplash(P - OldPos);
    if (HasGeometry())
    {
        matrix4 M;
        GetCollisionMatrix(&M);
        GetCollisionBBox(&m_WorldBBox, M);
    }
    else
        m_WorldBBox.Set(P - vector3(50, 50, 50), P + vector3(50, 50, 50));
    m_LocalBBox.Set(m_WorldBBox.Min - P, m_WorldBBox.Max - P);
    if (rigid_BoxMoved(OldBox, m_WorldBBox) > 0.0001f)
    {
        // Needs the old box to find the present links and the new one to place them.
        g_SpatialDBase.UpdateLinks(OldBox, m_WorldBBox, m_SpatialClass, this, &m_SpatialLink);
        InvalidateLighting(FALSE);
        InvalidatePolyCache(OldBox, FALSE);
    }
}

// Drops cached triangles around the object after a change, unless nobody could collide with it or
// its bounds stayed put. bForced skips the movement test, but not the tests for hidden or
// non-colliding objects.
void rigid_instance::InvalidatePolyCache(const bbox& OldBox, qbool bForced)
{
    qcontext Scope("rigid_instance::InvalidatePolyCache");
    if (surface_SkipsPolyCache(this) || IsHidden())
        return;
    const u8 A = GetFlagsA(), B = GetFlagsB();
    const bool bHoist = (m_InstanceFlags & RIGID_FLAG_HOISTABLE) != 0;
    // Hoistable objects stay in even when collision is off.
    if ((A & OBJECT_FLAG_A_NO_COLLIDE) && !bHoist)
        return;
    // Ignored by both player and NPCs, an object needs no cached triangles, but hoistables, moving
    // platforms, floating objects and push boxes are exempt from this shortcut.
    const bool bNobody = (B & OBJECT_FLAG_B_PLAYER_NO_COLLIDE) && (B & OBJECT_FLAG_B_NPC_NO_COLLIDE);
    if (bNobody && !bHoist && !(m_InstanceFlags & (RIGID_FLAG_MOVING_PLATFORM | RIGID_FLAG_FLOATS)) &&
        !(m_AttrBits & RIGID_ATTR_PUSH_BOX))
        return;
    if (!bForced && rigid_BoxMoved(OldBox, m_WorldBBox) <= 0.0001f)
        return;
    // Both places are cleared: the old cells still hold triangles where the object was, and the
    // new ones lack those where it is now.
    g_PolyCache.InvalidateCells(OldBox, m_Guid);
    g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
}

void rigid_instance::Move(const vector3& Position, qbool bSetInitial)
{
    const bbox Old = m_WorldBBox;
    object::Move(Position, bSetInitial);
    // The order matters: the root matrix is renewed first, because the bounds are measured through
    // the collision matrix, which reads it on animated instances.
    UpdateL2W();
    UpdateBBoxAndMove();
    InvalidatePolyCache(Old, FALSE);
}

void rigid_instance::OnRotate(const radian3* pRotation)
{
    const bbox Old = m_WorldBBox;
    // A null rotation keeps the present orientation, yet the matrix and bounds are still
    // refreshed.
    if (pRotation)
        m_Orientation = *pRotation;
    UpdateL2W();
    UpdateBBoxAndMove();
    InvalidatePolyCache(Old, FALSE);
}

void rigid_instance::SetScale(f32 s)
{
    // Saved before UpdateBBoxAndMove overwrites it, so that the cells around the former size can
    // be cleared.
    const bbox Old = m_WorldBBox;
    m_Scale.Set(s, s, s);
    UpdateL2W();
    UpdateBBoxAndMove();
    InvalidatePolyCache(Old, FALSE);
}

// Binds new geometry and rebuilds the vertex colours for it. An empty handle or an empty name
// simply leaves the instance without geometry.
void rigid_instance::SetGeometryResource(rhandle Handle)
{
    if (!g_RscMgr.IsInitialised())
        return;
    special_surfaces::SetGeometryName(nullptr); // the old binding is unlocked and released
    const char* pName = Handle.IsNone() ? nullptr : g_RscMgr.GetRHandleName(&Handle);
    if (pName && pName[0])
    {
        // The instance takes its own binding by name, then copies the lock and persistence of the
        // handle passed in.
        g_RscMgr.SetRHandle(&m_hGeom, pName);
        if (Handle.IsLocked())
            g_RscMgr.LockRHandle(&m_hGeom);
        g_RscMgr.SetRHandlePersistent(&m_hGeom, g_RscMgr.GetRHandlePersistent(&Handle));
    }
    const s32 Type = GetType();
    // The count must be set before BuildVertexColors runs. Types other than these two get a count
    // of 0.
    m_nVertexColors = (Type == RIGID_INSTANCE_TYPE || Type == SURFACE_TYPE_ID_PLAY_SURFACE)
                          ? static_cast<u32>(GetNumVertices())
                          : 0;
    BuildVertexColors();
    // The passed handle is given up last, after its name, lock and persistence have been used.
    g_RscMgr.UnlockRHandle(&Handle);
    g_RscMgr.ReleaseRHandle(&Handle);
}

void rigid_instance::SetGeometryName(const char* pName)
{
    if (!g_RscMgr.IsInitialised())
        return;
    rhandle Temp;
    g_RscMgr.SetRHandleName(&Temp, pName);
    rhandle Copy;
    // An unresolved name leaves Copy empty, which clears the geometry. SetGeometryResource gives
    // up Copy itself, so only Temp is released here.
    if (!Temp.IsNone())
    {
        g_RscMgr.SetRHandle(&Copy, g_RscMgr.GetRHandleName(&Temp));
        g_RscMgr.SetRHandlePersistent(&Copy, g_RscMgr.GetRHandlePersistent(&Temp));
    }
    SetGeometryResource(Copy);
    g_RscMgr.ReleaseRHandle(&Temp);
}

//------------------------------------------------------------------------------
// Lifecycle.

void rigid_instance::OnReset()
{
    if (IsDestroyed())
        SetDestroyed(FALSE, FALSE);
}

void rigid_instance::OnObjectActivate()
{
    // A second activation must not activate the slot again.
    if (IsActive())
        return;
    m_FlagsC |= OBJECT_FLAG_C_ACTIVE;
    g_ObjMgr.ActivateSlot(m_Slot);
    // With geometry present, the bounds are rebuilt, which also files the object and clears its
    // cells. Without it, the stored world box is kept and those steps are done by hand.
    if (IsGeometryLoaded())
    {
        UpdateL2W();
        UpdateBBoxAndMove();
    }
    else
    {
        InvalidateLighting(FALSE);
        UpdateSpatialDBase();
        g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
    }
}

qbool rigid_instance::IsPlant() { return (m_InstanceBits & RIGID_BIT_PLANT) ? TRUE : FALSE; }

//------------------------------------------------------------------------------
// Collision.

void rigid_instance::CheckCollision()
{
    if (IsHidden() || IsDestroyed())
        return;
    matrix4 L2W, W2L;
    GetCollisionMatrix(&L2W);
    W2L = L2W;
    W2L.Invert();
    // The base class check runs between StartApply and EndApply, which bracket it with the
    // transform both ways. The matrix is the collision bone's, not necessarily the root's.
    g_CollisionMgr.StartApply(m_Guid, &L2W, &W2L);
    special_surfaces::CheckCollision();
    g_CollisionMgr.EndApply();
}

void rigid_instance::GatherTriangles()
{
    if (IsHidden() || IsDestroyed())
        return;
    matrix4 M;
    GetCollisionMatrix(&M);
    // The triangles are cached as placed by this matrix, so a later move must go through
    // InvalidatePolyCache or they stay at the old spot.
    AddCollMeshToPolyCache(m_Guid, M);
}

void rigid_instance::RenderExtraPass()
{
    object* pPlayer = GetPlayer();
    if (!pPlayer)
        return;
    const vector3 d = pPlayer->GetPosition() - m_Position;
    // Compares squared distances to save a root. A player 600 away in x and 800 in z is exactly
    // 1000 off and still gets the mesh drawn.
    if (d.x * d.x + d.y * d.y + d.z * d.z > 1000.0f * 1000.0f)
        return;
    matrix4 M;
    GetCollisionMatrix(&M);
    DrawCollMesh(M);
}

qbool rigid_instance::HasCollisionGeometry(qbool bFlaggedOnly)
{
    // The collision manager asks with FALSE when it wants per-triangle flags at all.
    if (!bFlaggedOnly)
        return m_nFaceFlags != 0 ? TRUE : FALSE;
    // With TRUE the question is whether some triangle carries a flag, so a table holding nothing
    // but zeros answers FALSE.
    if (!m_pFaceFlags)
        return FALSE;
    for (u32 i = 0; i < m_nFaceFlags; i++)
        if (m_pFaceFlags[i])
            return TRUE;
    return FALSE;
}

qbool rigid_instance::HasSurfaceMaterials() { return TRUE; }

s32 rigid_instance::GetSurfaceMaterial(s32)
{
    return GetCollMesh() ? 2 : 15;
}

//------------------------------------------------------------------------------
// Messages and toggling.

void rigid_instance::OnToggle()
{
    // A looping animation is switched between running and stopped. Anything else is just started,
    // and toggling again does not stop it.
    if (m_pAnim && m_pAnim->bLooping)
        SetInstanceFlag(RIGID_FLAG_ANIMATING, (m_InstanceFlags & RIGID_FLAG_ANIMATING) ? FALSE : TRUE);
    else
        SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
}

s32 rigid_instance::OnMessage(obj_message* pMessage)
{
    // Messages other than activation, and activation without animation data, return 0 as not
    // handled.
    if (!pMessage || pMessage->type != MSG_ACTIVATE || !AnimDataAvailable())
        return 0;
    SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
    SetCurrAnim(0);
    SetLooping(FALSE);
    return 1;
}

//------------------------------------------------------------------------------
// Rendering.

void rigid_instance::RenderDebug() { rigid_DrawBoxEdges(m_WorldBBox, qcolor(255, 255, 255, 255)); }

// Takes a pooled render instance and fills it for one draw; drawing is left to the caller. The
// geometry stays locked from the colour lookup until the matrices are done.
RigidRI* rigid_instance::BuildRenderInstance(const matrix4& M, qbool bExtra, qbool bOwnTransform)
{
    RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
    m_pRI = pRI;
    rigid_geom* pGeom = LockGeom();
    const qcolor* pColors = GetRenderVertexColors(pGeom);
    // Baked lighting is the imported colour table, the colours the drawing adds
    // to the light colour; the white stand-ins built from geometry without a
    // colour stream bake nothing, so such an instance gathers every light.
    const bool bDynamic = !(pColors && HasVertexColors() && !m_pAnim);
    const u8 B = GetFlagsB();
    if (B & (OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY))
    {
        if (m_RelightCountdown > -128)
            m_RelightCountdown--;
        // Dirty lighting waits for the countdown, while a full relight goes ahead at once. From 3,
        // the third dirty build brings it to 0 and updates the lighting. The floor of -128 keeps
        // the counter from running on downwards.
        if (m_RelightCountdown <= 0 || (B & OBJECT_FLAG_B_FULL_RELIGHT))
        {
            if (IsPlant())
                UpdateLighting(FALSE, FALSE);
            else
                UpdateLighting(bDynamic ? TRUE : FALSE, bExtra);
        }
    }
    pRI->m_pOwner = this;
    // Colour and lights are read after the relighting above, so the draw gets this frame's values.
    pRI->m_Colour = m_LightColor;
    // The pooled instance may still carry bits from an earlier use, so those decided here are
    // cleared first and the rest kept.
    u16 Flags = static_cast<u16>(pRI->m_FlagWord & ~(RIGID_RI_BIT0 | RIGID_RI_BIT1 | RIGID_RI_DYNAMIC_LIT | RIGID_RI_FADED));
    if (bDynamic)
        Flags |= RIGID_RI_DYNAMIC_LIT;
    if (GetFlagsA() & OBJECT_FLAG_A_CAMERA_FADED)
        Flags |= RIGID_RI_FADED;
    pRI->m_FlagWord = Flags;
    // The box, the lights and the sub-mesh mask are handed over as pointers into this object,
    // which must therefore outlive the draw.
    pRI->m_pBBox = &m_WorldBBox;
    pRI->m_pMatrices = nullptr;
    pRI->m_pLights = reinterpret_cast<const u16*>(m_Lights);
    pRI->m_nLights = m_nLights;
    pRI->m_FlagByte = static_cast<u8>((pRI->m_FlagByte & ~RIGID_RI_KIND_PLANT) | (IsPlant() ? RIGID_RI_KIND_PLANT : 0));
    pRI->m_pGeom = pGeom;
    pRI->m_pSubMeshMask = &m_SubMeshMask;
    if (bOwnTransform)
        pRI->m_Flags |= RI_FLAG_OWN_TRANSFORM;
    else
        pRI->m_Flags &= static_cast<u8>(~RI_FLAG_OWN_TRANSFORM);

    anim_group* pGroup = (m_pAnim && AnimDataAvailable()) ? GetAnimGroup() : nullptr;
    if (!pGroup || pGroup->m_nBones <= 0)
    {
        matrix4* p = static_cast<matrix4*>(smem_Alloc(static_cast<s32>(sizeof(matrix4))));
        if (!p)
            p = &m_RenderMatrix; // no scratch memory this frame: the object's own copy
        *p = M;
        pRI->m_pMatrices = p;
        pRI->m_nMatrices = 1;
    }
    else
    {
        const s32 n = pGroup->m_nBones;
        u8* pRaw = static_cast<u8*>(smem_Alloc(static_cast<s32>(sizeof(matrix4)) * n + 64));
        if (pRaw)
        {
            // Rounds up to a 64-byte boundary, which is what the 64 spare bytes are for: an
            // address ending in 0x10 moves on to 0x40.
            matrix4* p = reinterpret_cast<matrix4*>((reinterpret_cast<uintptr_t>(pRaw) + 63) & ~uintptr_t(63));
            // The root has to be in place before the bones are computed from it.
            m_pAnim->Player.m_Root = M;
            m_pAnim->Player.ComputeBonesL2W(p);
            pRI->m_pMatrices = p;
            pRI->m_nMatrices = n;
        }
        else
        {
            m_RenderMatrix = M;
            pRI->m_pMatrices = &m_RenderMatrix;
            pRI->m_nMatrices = 1;
        }
    }
    UnlockGeom();
    return pRI;
}

void rigid_instance::Render()
{
    if (IsHidden())
        return;
    if (!g_RenderMgr.m_Switch[RSW_RIGID_INSTANCES])
        return;
    rigid_geom* pGeom = LockGeom();
    UnlockGeom();
    if (!pGeom)
        return;
    // Geometry with several bones cannot be posed without animation data, so a box in a new random
    // colour each frame and a label stand in for it.
    if ((pGeom->m_Flags & RIGID_GEOM_SEVERAL_BONES) && !(m_pAnim && AnimDataAvailable()))
    {
        const qcolor Random(static_cast<u8>(q_irand(0, 255)), static_cast<u8>(q_irand(0, 255)),
                            static_cast<u8>(q_irand(0, 255)), 255);
        rigid_DrawBoxEdges(m_WorldBBox, Random);
        draw_Label(m_WorldBBox.GetCenter(), qcolor(255, 0, 255, 255), "ANIMATE ME [%s]", GetName());
        return;
    }
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    s_RigidBuildTimer.Start();
    // The timer covers the build but not the draw. Extra lighting work is asked for unless the
    // lighting type is the basic one.
    RigidRI* pRI = BuildRenderInstance(M, m_LightingType != RIGID_LIGHTING_BASIC ? TRUE : FALSE, TRUE);
    s_RigidBuildTimer.Stop();
    pRI->Render(this);
}

void rigid_instance::RenderAlternate()
{
    if (IsHidden())
        return;
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    RigidRI* pRI = BuildRenderInstance(M, FALSE, TRUE);
    // Set before Render so that it applies to this draw. Unlike Render, this path ignores the
    // render switch and asks for no extra lighting.
    pRI->SetFlag1(TRUE);
    pRI->Render(this);
}
