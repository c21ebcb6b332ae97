// NPCObject: placement and movement hooks. Moves and turns keep the animation
// player in step; a requested teleport lands on the ground on the next full
// update; spiders probe for ground along their own down axis; moves are
// resolved by kind of creature (rooted pods stay, chickens only hug the
// ground, creatures without collision moves pass through).
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"

namespace
{
// Every change of place ends in Move, which updates the object first and then the animation
// player. MoveBy works on a copy of the position, lets HandleMove resolve the displacement, and
// commits the result through Move; AdvanceMove does the same for a target stored earlier by
// SetMoveTarget. The ground probes leave what they found in the m_Ground fields, which the full
// update reads to choose its slope limit. Queries use the shared g_CollisionMgr, so setup, ignore,
// limit and check must run in that order before a record is read.
constexpr f32 NPCMOVE_TELEPORT_LIFT = 5.0f;

qbool npcmove_Rooted(s32 Type) { return (Type == 36 || Type == 37) ? TRUE : FALSE; }
} // namespace

void NPCObject::Move(const vector3& Position, qbool bSetInitial)
{
    qcontext Scope("NPCObject::Move");
    object::Move(Position, bSetInitial);
    // While an override player is in charge, or the current animation is flagged cinematic, the
    // NPC's own player keeps its position; only the object has moved.
    if (!m_pPhysController || m_pOverridePlayer)
        return;
    NPCAnimInfo* pCur = m_pPhysController->GetCurrentAnim();
    if (pCur && (pCur->m_Flags & NPCANIM_FLAG_CINEMATIC))
        return;
    m_pPhysController->GetOwnAnimPlayer()->SetPosition(GetPosition());
}

void NPCObject::SetRotation(const radian3& Rotation)
{
    qcontext Scope("NPCObject::SetRotation");
    if (m_pPhysController)
        m_pPhysController->SetYaw(Rotation);
    m_Orientation = Rotation;
}

void NPCObject::SettleAfterMove()
{
    // The countdown holds back OnAdvanceLogic, which returns early while InvalidatePolyCache still
    // reports work, so the NPC stays put after landing.
    SetPolyCacheCountdown(2);
    if (m_pPhysController)
        m_pPhysController->m_Flags &= ~PHYS_FLAG_RESTORE_POS;
}

void NPCObject::AdvanceMove()
{
    qcontext Scope("NPCObject::AdvanceMove");
    SettleAfterMove();
    vector3 p = m_MoveTarget;
    // A rooted NPC takes the target exactly. Otherwise the ground point is raised by the lift:
    // ground at y 120 places the NPC at 125.
    if (!(m_ControlFlags & NPC_CF_ROOT_TO_POSITION))
    {
        plane Plane;
        FindGround(m_MoveTarget, FALSE, &p, &Plane);
        p.y += NPCMOVE_TELEPORT_LIFT;
    }
    Move(p, FALSE);
    // Clearing the request makes the teleport happen once; left set, each full update would repeat
    // it.
    SetControl(NPC_CF_MOVE_PENDING, FALSE);
}

qbool NPCObject::FindGround(const vector3& Pos, qbool bPreferWalkable, vector3* pOut, plane* pPlane)
{
    qcontext Scope("NPCObject::FindGround");
    if (m_CreatureCategory == 11)
        return SpiderFindGround(Pos, bPreferWalkable, pOut, pPlane);
    return CharacterObject::FindGround(Pos, bPreferWalkable, pOut, pPlane);
}

qbool NPCObject::SpiderFindGround(const vector3& Pos, qbool, vector3* pOut, plane* pPlane)
{
    qcontext Scope("NPCObject::SpiderFindGround");
    // Cleared before probing so that a miss cannot leave the previous ground object or surface
    // behind.
    m_GroundGuid = 0;
    m_GroundSurface = CHARACTER_NO_SURFACE;
    const f32 MaxG = m_pPhysController ? m_pPhysController->GetTweaks().MaxGroundDist : 10.0f;
    const f32 MinG = m_pPhysController ? m_pPhysController->GetTweaks().MinGroundDist : 10.0f;
    const matrix4& F = m_pPhysController ? m_pPhysController->GetAnimPlayer()->m_FrameMatrix : matrix4();
    vector3 e = Pos + F.RotateVector(vector3(0.0f, -MaxG, 0.0f));
    // Without a controller there is no frame matrix to follow, so the probe goes straight down in
    // world space.
    if (!m_pPhysController)
        e = Pos + vector3(0.0f, -MaxG, 0.0f);
    qbool bHit = FALSE;
    // The narrow sphere goes first, and the wide one is tried only if it touches nothing. With the
    // fallback distances of 10 the radii are 5, then 10.
    for (f32 Radius : {MinG * 0.5f, MaxG})
    {
        g_CollisionMgr.SphereSetup(GetGuid(), &Pos, &e, Radius, 1);
        g_CollisionMgr.IgnoreObject(GetGuid());
        g_CollisionMgr.SetMaxCollisions(8);
        g_CollisionMgr.CheckCollisions();
        if (g_CollisionMgr.GetNumCollisions() > 0)
        {
            bHit = TRUE;
            break;
        }
    }
    if (bHit)
    {
        const collision_record& R = g_CollisionMgr.GetRecord(0);
        guid Hit = R.Guid;
        if (pOut)
            *pOut = R.Point;
        if (pPlane)
            *pPlane = R.Plane2;
        m_GroundGuid = Hit;
        m_GroundSurface = g_CollisionMgr.GetSurfaceMaterial(&Hit, R.Key);
        m_GroundFlags = g_CollisionMgr.GetSurfaceFlags(&Hit, R.Key);
        m_GroundPlane = R.Plane2;
        return TRUE;
    }
    m_GroundFlags = 0;
    // A miss still fills in a level plane one unit past the probe's reach, for callers that ignore
    // the result, as AdvanceMove does. With Pos.y 100 and MaxG 10, q.y is 89 and D is -89, which
    // puts q on the plane.
    const vector3 q(Pos.x, Pos.y - (MaxG + 1.0f), Pos.z);
    plane Flat;
    Flat.Normal = vector3(0.0f, 1.0f, 0.0f);
    Flat.D = -q.y;
    if (pOut)
        *pOut = q;
    if (pPlane)
        *pPlane = Flat;
    m_GroundPlane = Flat;
    return FALSE;
}

void NPCObject::HandleMove(vector3& Pos, const vector3& D, f32 Damping, f32 SlopeLimit, s32 Kind, qbool bPersonalSpace)
{
    qcontext Scope("NPCObject::HandleMove");
    // Reset ahead of the early returns, so kinds that skip collision do not keep an old hit.
    m_LastHitGuid = 0;
    if (npcmove_Rooted(m_CreatureType))
        return;
    if (m_CreatureCategory == 22)
    {
        FastChickenMove(Pos, D);
        return;
    }
    if (!(m_ControlFlags & NPC_CF_ROOT_TO_POSITION) && UsesCollisionMoves())
    {
        CharacterObject::HandleMove(Pos, D, Damping, SlopeLimit, Kind, bPersonalSpace, TRUE);
        return;
    }
    Pos += D;
}

void NPCObject::FastChickenMove(vector3& Pos, const vector3& D)
{
    qcontext Scope("NPCObject::FastChickenMove");
    // The step is taken first and the ray then runs from 10 above to 50 below the new spot: at y
    // 100, from 110 to 50. With no hit the plain step stands.
    Pos += D;
    const vector3 From(Pos.x, Pos.y + 10.0f, Pos.z);
    const vector3 To(Pos.x, Pos.y - 50.0f, Pos.z);
    g_CollisionMgr.RaySetup(GetGuid(), &From, &To, 1);
    g_CollisionMgr.IgnoreObject(GetGuid());
    g_CollisionMgr.SetMaxCollisions(1);
    g_CollisionMgr.CheckCollisions();
    if (g_CollisionMgr.GetNumCollisions() > 0)
        Pos = g_CollisionMgr.GetRecord(0).Point;
}

vector3 NPCObject::MoveBy(const vector3& Displacement)
{
    // Ability 10 is the summary of all ways of moving that SetupAbilitiesAndReport works out.
    if (!HasAbility(10))
        return vector3(0.0f, 0.0f, 0.0f);
    vector3 p = GetPosition();
    HandleMove(p, Displacement, 0.0f, -1.0f, (m_ControlFlags & NPC_CF_DO_COLLISION) ? 0 : 2, FALSE);
    Move(p, FALSE);
    return p;
}

void NPCObject::SetupCylinderQuery(guid Ignore, const vector3& Start, const vector3& End, f32 Height, f32 Radius,
                                   u32 Mask)
{
    if (m_CreatureCategory == 11)
    {
        // Category 11 sweeps a sphere of the same radius as the first ground probe; Height, Radius
        // and Mask play no part for it.
        const f32 MinG = m_pPhysController ? m_pPhysController->GetTweaks().MinGroundDist : 10.0f;
        g_CollisionMgr.SphereSetup(Ignore, &Start, &End, MinG * 0.5f, 1);
        return;
    }
    CharacterObject::SetupCylinderQuery(Ignore, Start, End, Height, Radius, Mask);
}

void NPCObject::SetOverrideAnimGroup(const override_anim_request& Request)
{
    // Without a group name the request only sets a wait animation and wakes the NPC; the base
    // class is not called.
    if (!Request.pGroupName || !Request.pGroupName[0])
    {
        if (m_pPhysController)
            m_pPhysController->SetWaitAnim(Request.pAnimName, Request.MinDuration);
        m_SleepTimer = 0.0f;
        SetControl(NPC_CF_ASLEEP, FALSE);
        return;
    }
    if (m_pPhysController)
        m_pPhysController->SetCinemaAnimMode(Request.bWorldSpace);
    CharacterObject::SetOverrideAnimGroup(Request);
}
