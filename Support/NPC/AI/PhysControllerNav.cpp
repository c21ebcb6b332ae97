// PhysController: navigation movement. Path following with the reach radius,
// strafe sectors with hysteresis, blocking and the return onto the nav graph;
// the navigation states (ground hugging, climbing, flying over the target,
// falling, jumping along a link); falling; moving and turning the NPC; the
// climber's basis; skids and the lookahead probes.
#include "Support/NPC/AI/PhysController.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"

#include <algorithm>
#include <cmath>

// Moves an NPC along its path in stages that share m_vVelocity and the nav state request.
// DoNavigate refreshes the path, and DoStrafeNavigate sets the desired yaw, drops reached points
// and asks for a state. ChangeNavState makes that request current, and UpdateNavState lets the
// state shape the velocity and report ground. UpdatePosition then moves and turns the owner, and
// UpdateBasisMatrix tilts it to the surface. Up to UpdatePosition the velocity is the displacement
// of this step; afterwards it is units per second, which is what UpdateLookahead expects.
f32 physcontroller_Wrap(f32 a);

namespace
{
constexpr f32 PHYSNAV_DEG = 0.017453292f;
constexpr f32 PHYS_HELD_BACK = 0.5f;  // a personal space held a move back to less than this share

// Radius of a sphere around the box: sides of 60, 80 and 240 have a diagonal of 260, so the result
// is 130.
f32 physnav_HalfDiagonal(object* p)
{
    const bbox& B = p->GetBBox();
    return 0.5f * (B.Max - B.Min).Length();
}

vector3 physnav_Horizontal(const vector3& v) { return vector3(v.x, 0.0f, v.z); }
} // namespace

void PhysController::DropPathPoint()
{
    // Later points move down one place, so index 0 is the next point to reach. Dropping the last
    // one leaves the path empty, so callers must check the count before they index again.
    if (m_Path.GetCount() == 0)
        return;
    qarray<nav_path_point> Rest;
    for (s32 i = 1; i < m_Path.GetCount(); i++)
        Rest.Append(m_Path[i]);
    m_Path = Rest;
}

qbool PhysController::FindGroundUnder(const vector3& From, vector3* pPoint)
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return FALSE;
    plane P;
    const qbool bFound = pOwner->FindGround(From, TRUE, pPoint, &P);
    // On a miss m_vProbeNormal keeps the normal of the last ground found, and the ground states go
    // on projecting the velocity onto that plane.
    if (bFound)
        m_vProbeNormal = P.Normal;
    return bFound;
}

void PhysController::SetupNavPath()
{
    qcontext Scope("PhysController::SetupNavPath");
    if (!m_pGoal || m_pGoal->GetType() != AIGOAL_GOTO_TARGET)
        return;
    GoalGotoTarget* g = static_cast<GoalGotoTarget*>(m_pGoal);
    // With no target guid the offset is itself the destination; with a target it is added to the
    // target's position, read afresh at each call.
    vector3 e = g->m_Offset;
    if (object* pT = g->m_TargetGuid ? g_ObjMgr.LockObject(g->m_TargetGuid) : nullptr)
        e += pT->GetPosition();
    const vector3 s = OwnerPos();
    // A recompute request waits until at most one point is left, while a full search replaces the
    // path at once. With three points and only the recompute flag, the code below just moves the
    // last point to the new destination and the flag stays set.
    if (((m_Flags & PHYS_FLAG_RECOMPUTE_PATH) && m_Path.GetCount() <= 1) || (m_Flags & PHYS_FLAG_FULL_SEARCH))
    {
        m_Path.Clear();
        // The first search is a full one and sets the partial flag, so later recomputes take the
        // fast search. A fast search that fails clears the flag, which makes the next recompute a
        // full search again.
        if ((m_Flags & PHYS_FLAG_PATH_PARTIAL) && !(m_Flags & PHYS_FLAG_FULL_SEARCH))
        {
            const qbool bOk = g_NavController.GetPathFast(s, e, m_Path, GetClimbTolerance(), 0.3f, GetNavFlags(),
                                                          GetPathFlag(), (m_Flags & PHYS_FLAG_LOOK_AHEAD) ? FALSE : TRUE);
            m_Flags = bOk ? (m_Flags | PHYS_FLAG_PATH_PARTIAL) : (m_Flags & ~PHYS_FLAG_PATH_PARTIAL);
        }
        else
        {
            g_NavController.GetPath(s, e, m_Path, GetClimbTolerance(), 0.3f, GetNavFlags(), GetPathFlag());
            m_Flags |= PHYS_FLAG_PATH_PARTIAL;
            m_Flags &= ~PHYS_FLAG_FULL_SEARCH;
        }
        m_Flags &= ~PHYS_FLAG_RECOMPUTE_PATH;
        return;
    }
    // An empty path gets one placeholder point, so there is a last point to write the destination
    // into.
    if (m_Path.GetCount() == 0)
        m_Path.Append(nav_DestinationPoint(vector3(0, 0, 0)));
    nav_path_point& Last = m_Path[m_Path.GetCount() - 1];
    Last.Position = e;
    Last.Kind = 0;
}

// TRUE means that navigation has ended, and pSucceeded then tells arrival from failure. The early
// returns here leave pSucceeded as the caller set it, because DoStrafeNavigate is what first
// clears it.
qbool PhysController::DoNavigate(qbool* pSucceeded)
{
    qcontext Scope("PhysController::DoNavigate");
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->HasAbility(10))
        return TRUE;
    if (m_MoveType == 2)
        m_Flags |= PHYS_FLAG_RECOMPUTE_PATH;
    // The path is left alone during a jump, since DoNSJump steers to its first point and a new
    // search could take that point away.
    if (m_NavState != NAVSTATE_JUMP)
        SetupNavPath();
    if (m_Path.GetCount() == 0)
        return TRUE;
    if (m_MoveType == 1 || m_MoveType == 3)
    {
        const f32 dy = m_Path[0].Position.y - OwnerPos().y;
        // Fliers and swimmers correct their height by 200 units per second once the next point is
        // more than 10 above or below: a step of 0.05 seconds adds 10 units.
        if (std::fabs(dy) > 10.0f)
            m_vVelocity.y += (dy > 0.0f ? 200.0f : -200.0f) * m_fDeltaTime;
    }
    return DoStrafeNavigate(pSucceeded);
}

qbool PhysController::DoStrafeNavigate(qbool* pSucceeded)
{
    qcontext Scope("PhysController::DoStrafeNavigate");
    *pSucceeded = FALSE;
    NPCObject* pOwner = GetOwner();
    if (!m_pCurrentAnim || !pOwner)
        return TRUE;
    GoalGotoTarget* g =
        (m_pGoal && m_pGoal->GetType() == AIGOAL_GOTO_TARGET) ? static_cast<GoalGotoTarget*>(m_pGoal) : nullptr;
    const qbool bStrafe = (g && (g->m_GotoFlags & GOTO_FLAG_STRAFE) && pOwner->HasAbility(4)) ? TRUE : FALSE;
    qbool bJumpNext = FALSE;
    // The lookup goes without substitutes, so a jump is prepared only for a creature with a jump
    // animation of its own. When no jump is next but one is still playing, the branch below goes
    // back to the animation of the physical state.
    if (m_Path.GetCount() > 0 && m_Path[0].Kind == 1 && GetAnimInfoFromType(NPCANIM_JUMP, 0, NPCANIM_MODE_ANY))
        bJumpNext = TRUE;
    else if (GetCurAnimType() == NPCANIM_JUMP)
        SetupAnimList(GetAnimInfoFromState(m_PhysState), FALSE, FALSE);
    if (m_Path.GetCount() == 0 || !pOwner->HasAbility(10) || !g)
        return TRUE;

    m_fStrafeAnimTime += m_fDeltaTime;
    const vector3 Pos = OwnerPos();
    // A leads to the next point and decides when it is dropped, F leads to the end of the path and
    // decides arrival, and f is the direction to face. They part when strafing, where f points at
    // the target while A still gives the way to go.
    vector3 A = m_Path[0].Position - Pos;
    vector3 F = m_Path[m_Path.GetCount() - 1].Position - Pos;
    vector3 f = A;
    object* pTarget = nullptr;
    if (StateController* pSC = GetSC())
        if (pSC->GetTargetGuid())
            pTarget = g_ObjMgr.LockObject(pSC->GetTargetGuid());
    if (bStrafe && pTarget)
        f = pTarget->GetPosition() - Pos;
    f32 R = 60.0f;
    // A climber's vectors are turned into the space of its surface, so that yaw is measured on the
    // wall and not on the level. The reach grows by the ground distance, to 70 with the default of
    // 10.
    if (m_MoveType == 2)
    {
        matrix4 Inv = m_Basis;
        Inv.InvertAffine();
        A = Inv.RotateVector(A);
        F = Inv.RotateVector(F);
        f = Inv.RotateVector(f);
        R = 60.0f + m_pGroundTweaks->MaxGroundDist;
    }
    // Without full root motion height does not count, so a point 30 across, 40 ahead and 200 up is
    // 50 away and within the reach of 60.
    if (!(m_pCurrentAnim->m_Flags & NPCANIM_FLAG_FULL_ROOT) && m_MoveType != 2)
    {
        A.y = 0.0f;
        F.y = 0.0f;
        f.y = 0.0f;
    }
    m_fDesiredYaw = std::atan2(f.x, f.z);

    if (bJumpNext)
    {
        R = 100.0f;
        if (GetCurAnimType() != NPCANIM_JUMP)
            SetupAnimList(GetAnimInfoFromType(NPCANIM_JUMP, 1, NPCANIM_MODE_CURRENT), FALSE, FALSE);
    }
    else if (bStrafe)
    {
        R = 50.0f;
        // Angle from the way to go to the facing. Facing +z (0 degrees) while moving to +x (90
        // degrees) gives -90, which GetStrafeAnim answers with a left strafe.
        const f32 Alpha = physcontroller_Wrap(std::atan2(f.x, f.z) - std::atan2(A.x, A.z));
        NPCAnimInfo* a = GetStrafeAnim(f, Alpha);
        // At least 0.2 seconds must pass between changes, or a facing near a sector's edge would
        // restart animations from step to step.
        if (a && a != m_pCurrentAnim && m_fStrafeAnimTime >= 0.2f)
        {
            m_fStrafeAnimTime = 0.0f;
            SetupAnimList(a, FALSE, FALSE);
        }
    }

    const f32 LenF = F.Length();
    // Arrival is the straight distance to the end of the path, however many points remain. The
    // larger of the reach and the goal's own distance decides.
    if (LenF < R || LenF < g->m_ArriveDistance)
    {
        *pSucceeded = TRUE;
        return TRUE;
    }

    qbool bSkipAdvance = FALSE;
    const qbool bOnce = (m_Flags & PHYS_FLAG_BLOCKED_ONCE) ? TRUE : FALSE;
    // After 0.5 seconds of blocking a full search is ordered and the count starts anew; once that
    // has happened, more than 1 second of blocking ends navigation without success. UpdatePosition
    // does the counting and starts from zero whenever a move gets through.
    if ((bOnce && m_fBlockedTime > 1.0f) || (!bOnce && m_fBlockedTime > 0.5f))
    {
        m_fBlockedTime = 0.0f;
        if (bOnce)
            return TRUE;
        m_Flags |= PHYS_FLAG_BLOCKED_ONCE | PHYS_FLAG_FULL_SEARCH;
        bSkipAdvance = TRUE;
    }

    if (!bSkipAdvance)
    {
        const f32 LenA = A.Length();
        if (bJumpNext)
        {
            // A jump's point stays until the animation has finished and another is queued, so the
            // link is not given up in mid-air.
            if (IsAnimFinished() && !m_AnimQueue.empty())
                DropPathPoint();
        }
        else if (LenA < R || (m_Path.GetCount() > 1 && LenA < m_Path[0].Radius))
            DropPathPoint();
    }

    const f32 Eps = physcontroller_Wrap(m_fDesiredYaw - OwnerYaw());
    // The flag comes from UpdateLookahead and is missing when the spot ahead lies in no nav
    // sphere. The NPC is then led back by putting the nearest nav point in front of a path that
    // has at most one point left.
    if (!(m_Flags & PHYS_FLAG_LOOK_AHEAD))
    {
        if (!(m_Flags & PHYS_FLAG_RECOMPUTE_PATH) && (g->m_GotoFlags & GOTO_FLAG_LOOKAHEAD))
            m_Flags |= PHYS_FLAG_RECOMPUTE_PATH | PHYS_FLAG_NEW_GOAL;
        if ((m_Flags & PHYS_FLAG_RECOMPUTE_PATH) && m_Path.GetCount() <= 1)
        {
            guid Nearest = 0;
            g_NavController.FindNearestNavPoint(Pos, &Nearest, 0);
            object* pN = Nearest ? g_ObjMgr.LockObject(Nearest) : nullptr;
            if (!pN)
                return TRUE;
            // Standing in a nav sphere already: the path is asked for again next step (the flag stays set).
            if (g_NavController.InNavSphere(Pos, 0, 1.0f))
            {
                m_NavStateRequest = GetNavState();
                return FALSE;
            }
            nav_path_point P;
            P.Position = pN->GetPosition();
            P.Kind = 0;
            P.Radius = pN->GetLocalBBox().Max.x;
            P.Spare = vector3(0, 0, 0);
            if (nav_path_point* pSlot = m_Path.InsertAt(0))
                *pSlot = P;
        }
    }
    else
    {
        // A turn toward a side whose probe found no nav sphere is held back: the NPC keeps its heading.
        if ((Eps > 0.0f && !(m_Flags & PHYS_FLAG_LOOK_RIGHT)) || (Eps < 0.0f && !(m_Flags & PHYS_FLAG_LOOK_LEFT)))
            m_fDesiredYaw = OwnerYaw();
    }
    m_NavStateRequest = GetNavState();
    return FALSE;
}

NPCAnimInfo* PhysController::GetStrafeAnim(const vector3& Facing, f32 Alpha)
{
    qcontext Scope("PhysController::GetStrafeAnim");
    // The sectors are widened for the animation now playing, so that it does not flip at an edge.
    // At 50 degrees a walk goes on, since its edge is 55, while an idle NPC starts a right strafe,
    // since 50 is past 45. That strafe then lasts until the angle falls to 35.
    f32 lo = -45.0f, hi = 45.0f, bl = -135.0f, br = 135.0f;
    switch (GetCurAnimType())
    {
    case NPCANIM_WALK:
    case NPCANIM_JOG:
    case NPCANIM_RUN:
    case NPCANIM_FLY:
        lo = -55.0f;
        hi = 55.0f;
        break;
    case NPCANIM_STRAFE_BACK:
    case NPCANIM_STRAFE_BACK_FAST:
        bl = -125.0f;
        br = 125.0f;
        break;
    case NPCANIM_STRAFE_LEFT:
        lo = -35.0f;
        bl = -145.0f;
        break;
    case NPCANIM_STRAFE_RIGHT:
        hi = 35.0f;
        br = 150.0f;
        break;
    default: break;
    }
    lo *= PHYSNAV_DEG;
    hi *= PHYSNAV_DEG;
    bl *= PHYSNAV_DEG;
    br *= PHYSNAV_DEG;
    s32 Type = NPCANIM_STRAFE_BACK;
    if (Alpha >= lo && Alpha <= hi)
    {
        object* pTarget = nullptr;
        if (StateController* pSC = GetSC())
            if (pSC->GetTargetGuid())
                pTarget = g_ObjMgr.LockObject(pSC->GetTargetGuid());
        NPCObject* pOwner = GetOwner();
        // Close to the target the forward sector gives a left strafe instead of a run into it.
        // With half diagonals of 40 and 50 this starts at a distance of 110.
        if (pTarget && pOwner &&
            Facing.Length() <= physnav_HalfDiagonal(pOwner) + physnav_HalfDiagonal(pTarget) + 20.0f)
            Type = NPCANIM_STRAFE_LEFT;
        else
        {
            GoalGotoTarget* g =
                (m_pGoal && m_pGoal->GetType() == AIGOAL_GOTO_TARGET) ? static_cast<GoalGotoTarget*>(m_pGoal) : nullptr;
            // The goal's named animation goes before its type; a name that is not found falls
            // through to the type.
            if (g && g->m_AnimName.GetLength() > 0)
                if (NPCAnimInfo* p = GetAnimInfoFromName(g->m_AnimName.Get()))
                    return p;
            Type = g ? g->m_AnimType : NPCANIM_WALK;
        }
    }
    else if (Alpha >= bl && Alpha <= lo)
        Type = NPCANIM_STRAFE_LEFT;
    else if (Alpha >= hi && Alpha <= br)
        Type = NPCANIM_STRAFE_RIGHT;
    return GetAnimInfoFromType(Type, 1, NPCANIM_MODE_CURRENT);
}

s32 PhysController::GetNavState()
{
    NPCObject* pOwner = GetOwner();
    // The order of the tests is the precedence. A jump link comes first even for a flier, and
    // falling is tested before climbing, so a falling climber is not held to its surface.
    if (m_pCurrentAnim && m_Path.GetCount() > 0 && m_Path[0].Kind == 1)
        return NAVSTATE_JUMP;
    if (pOwner && pOwner->HasAbility(7))
        return NAVSTATE_FLY;
    if (!IsGroundAnim() || (pOwner && !pOwner->UsesCollisionMoves()))
        return NAVSTATE_NONE;
    if (m_PhysState == PHYS_FALL)
        return NAVSTATE_FALL;
    if (pOwner && pOwner->HasAbility(8))
        return NAVSTATE_CLIMB;
    if (pOwner && pOwner->HasAbility(9))
        return NAVSTATE_FIXED;
    return NAVSTATE_GROUNDHUG;
}

void PhysController::ChangeNavState()
{
    qcontext Scope("PhysController::ChangeNavState");
    // Zero means that nothing was requested. The request is cleared in both cases, so each one
    // enters its state once.
    if (m_NavStateRequest < NAVSTATE_GROUNDHUG || m_NavStateRequest > NAVSTATE_JUMP)
    {
        m_NavStateRequest = 0;
        return;
    }
    m_NavState = m_NavStateRequest;
    m_NavStateRequest = 0;
    if (m_NavState == NAVSTATE_JUMP)
    {
        if (m_pGoal && m_Path.GetCount() > 0)
        {
            // Lowering the direction by 100 tilts the jumper, because DoNSJump uses its negative
            // as ground normal. A point 300 ahead gives (0, -100, 300) and so a normal along (0,
            // 100, -300), up and leaning back.
            m_vJumpDir = m_Path[0].Position - OwnerPos();
            m_vJumpDir.y -= 100.0f;
        }
        else
            m_vJumpDir = vector3(0, 1, 0);
    }
}

void PhysController::UpdateNavState()
{
    qcontext Scope("PhysController::UpdateNavState");
    switch (m_NavState)
    {
    case NAVSTATE_GROUNDHUG: DoNSGroundHug(); break;
    case NAVSTATE_CLIMB: DoNSClimb(); break;
    case NAVSTATE_NONE:
    case NAVSTATE_FIXED: m_vGroundNormal = vector3(0, 1, 0); break;
    case NAVSTATE_FLY: DoNSFly(); break;
    case NAVSTATE_FALL: DoNSFall(); break;
    case NAVSTATE_JUMP: DoNSJump(); break;
    // A state that is not one of these does no movement; it asks for a proper one, which takes
    // effect at the next ChangeNavState.
    default: m_NavStateRequest = GetNavState(); break;
    }
}

void PhysController::DoNSGroundHug()
{
    qcontext Scope("PhysController::DoNSGroundHug");
    m_vGroundNormal = m_vSurfaceNormal;
    const vector3 Pos = OwnerPos();
    // A rooted creature counts as grounded where it stands and is put into the facing state unless
    // it is animating. DoNSClimb, DoNSJump for climbers and DoFall treat it the same way.
    if (RootedCreature())
    {
        m_vVelocity = vector3(0, 0, 0);
        m_Flags |= PHYS_FLAG_GROUND_FOUND;
        m_vGroundPoint = Pos;
        if (m_PhysState != PHYS_ANIMATE)
            m_PhysState = PHYS_FACE;
        return;
    }
    vector3 Ground = Pos;
    const qbool bFound = FindGroundUnder(Pos, &Ground);
    if (bFound)
        m_Flags |= PHYS_FLAG_GROUND_FOUND;
    m_vGroundPoint = Ground;
    NPCObject* pOwner = GetOwner();
    if (IsGroundAnim())
    {
        const f32 Height = Pos.y - Ground.y;
        // The fall is requested before any velocity work, so this step keeps the velocity it came
        // with. A flagged surface exempts the NPC from falling however large the measured height.
        if (Height >= m_pGroundTweaks->MaxGroundDist && !(pOwner && pOwner->IsOnFlaggedSurface()))
        {
            SetDesiredPhysState(PHYS_FALL);
            if (Height > 1000.0f)
                m_Flags |= PHYS_FLAG_HIGH_FALL;
            return;
        }
    }
    m_vVelocity += m_vSkidVelocity * m_fDeltaTime;
    const f32 Len = m_vVelocity.Length();
    const vector3 N = m_vProbeNormal;
    // The velocity is laid into the ground plane and stretched back to its old length, so slopes
    // do not slow the NPC. With (0, 0, 10) and normal (0, 0.8, -0.6) the projection is (0, 4.8,
    // 6.4), 8 long, and becomes (0, 6, 8). A velocity straight into the ground projects to nothing
    // and stays zero.
    vector3 v = m_vVelocity - N * m_vVelocity.Dot(N);
    const f32 L2 = v.Length();
    m_vVelocity = L2 > 0.0f ? v * (Len / L2) : vector3(0, 0, 0);
    if (bFound)
    {
        // Keeps the NPC between 1 and 3 units above the ground: at 5 the vertical part gets -2
        // added, at 0.5 it is replaced by 0.5.
        const f32 d = Pos.y - Ground.y;
        if (d > 3.0f)
            m_vVelocity.y += 3.0f - d;
        else if (d < 1.0f)
            m_vVelocity.y = 1.0f - d;
    }
    // Comes last because it overrides the height correction on ground steeper than the owner's
    // limit. Climbers are exempt.
    if (pOwner && m_vProbeNormal.y < pOwner->m_MinGroundNormalY && m_MoveType != 2)
        m_vVelocity.y = -m_pGroundTweaks->SlopeSlideSpeed;
}

void PhysController::DoNSClimb()
{
    qcontext Scope("PhysController::DoNSClimb");
    m_vGroundNormal = m_vSurfaceNormal;
    const vector3 Pos = OwnerPos();
    if (RootedCreature())
    {
        m_vVelocity = vector3(0, 0, 0);
        m_Flags |= PHYS_FLAG_GROUND_FOUND;
        m_vGroundPoint = Pos;
        if (m_PhysState != PHYS_ANIMATE)
            m_PhysState = PHYS_FACE;
        return;
    }
    vector3 Ground = Pos;
    const qbool bFound = FindGroundUnder(Pos, &Ground);
    if (bFound)
        m_Flags |= PHYS_FLAG_GROUND_FOUND;
    m_vGroundPoint = Ground;
    if (IsGroundAnim())
    {
        const f32 Height = Pos.y - Ground.y;
        // Unlike ground hugging, climbing has no exemption for flagged surfaces, and below it
        // neither holds a height band nor slides down steep ground.
        if (Height >= m_pGroundTweaks->MaxGroundDist)
        {
            SetDesiredPhysState(PHYS_FALL);
            if (Height > 1000.0f)
                m_Flags |= PHYS_FLAG_HIGH_FALL;
            return;
        }
    }
    m_vVelocity += m_vSkidVelocity * m_fDeltaTime;
    const f32 Len = m_vVelocity.Length();
    vector3 v = m_vVelocity - m_vProbeNormal * m_vVelocity.Dot(m_vProbeNormal);
    const f32 L2 = v.Length();
    m_vVelocity = L2 > 0.0f ? v * (Len / L2) : vector3(0, 0, 0);
}

void PhysController::DoNSFly()
{
    m_vGroundNormal = vector3(0, 1, 0);
    StateController* pSC = GetSC();
    object* pT = (pSC && pSC->GetTargetGuid()) ? g_ObjMgr.LockObject(pSC->GetTargetGuid()) : nullptr;
    // While navigating, the height is left to DoNavigate, which steers to the path point; both at
    // once would pull against each other.
    if (!pT || m_PhysState == PHYS_NAVIGATE)
        return;
    const vector3 Pos = OwnerPos();
    const f32 D = (Pos - pT->GetPosition()).Length();
    const f32 h = Pos.y - pT->GetPosition().y;
    // The wanted height over the target grows with distance, from 80 up to 100 units away to 300
    // from 1100 on. At 600 it is 80 + 0.22 * 500 = 190, and nothing is corrected between 170 and
    // 210.
    const f32 c = D >= 1100.0f ? 300.0f : (D > 100.0f ? 80.0f + 0.22f * (D - 100.0f) : 80.0f);
    if (h > c + 20.0f)
        m_vVelocity.y -= 200.0f * m_fDeltaTime;
    else if (h < c - 20.0f)
        m_vVelocity.y += 200.0f * m_fDeltaTime;
}

void PhysController::DoNSFall()
{
    const vector3 Pos = OwnerPos();
    const vector3 Up = m_Basis.RotateVector(vector3(0, 1, 0));
    vector3 Ground;
    // With ground found, the added displacement ends one unit inside MinGroundDist, so that DoFall
    // sees a landing. From 50 above ground and with the default of 10 it is -50 + 9 = -41, which
    // leaves the NPC at 9.
    if (FindGroundUnder(Pos + Up * 30.0f + m_Basis.GetTranslation(), &Ground))
        m_vVelocity += (Ground - Pos) + vector3(0, m_pGroundTweaks->MinGroundDist - 1.0f, 0);
    else
        m_vVelocity += m_Basis.RotateVector(vector3(0, -m_pGroundTweaks->FallSpeed * m_fDeltaTime, 0));
    m_vGroundNormal = vector3(0, 1, 0);
}

void PhysController::DoNSJump()
{
    const vector3 Pos = OwnerPos();
    vector3 d = m_Path.GetCount() > 0 ? m_Path[0].Position - Pos : vector3(0, 0, 0);
    const f32 Max = 1500.0f * m_fDeltaTime;
    const f32 L = d.Length();
    // Limits the jump to 1500 units per second: a step of 0.02 seconds covers at most 30 of a
    // remaining 120, and a shorter remainder is covered exactly.
    if (L > Max && L > 0.0f)
        d *= Max / L;
    m_vVelocity += d;
    m_vGroundNormal = -m_vJumpDir;
    if (m_MoveType == 2)
    {
        if (RootedCreature())
        {
            m_vVelocity = vector3(0, 0, 0);
            m_Flags |= PHYS_FLAG_GROUND_FOUND;
            m_vGroundPoint = Pos;
            if (m_PhysState != PHYS_ANIMATE)
                m_PhysState = PHYS_FACE;
            return;
        }
        vector3 Ground;
        if (FindGroundUnder(Pos, &Ground) && d.Length() < 40.0f)
            m_Flags |= PHYS_FLAG_GROUND_FOUND;
    }
    // A jump blocked for more than 2 seconds gives up its point, so that GetNavState no longer
    // sees that link in front.
    if (m_fBlockedTime > 2.0f && m_Path.GetCount() > 0)
        DropPathPoint();
}

qbool PhysController::DoFall(qbool* pSucceeded)
{
    qcontext Scope("PhysController::DoFall");
    *pSucceeded = FALSE;
    m_Flags &= ~PHYS_FLAG_RESTORE_POS;
    NPCObject* pOwner = GetOwner();
    if (pOwner)
        pOwner->Wake();
    const vector3 Pos = OwnerPos();
    if (RootedCreature())
    {
        m_vVelocity = vector3(0, 0, 0);
        m_Flags |= PHYS_FLAG_GROUND_FOUND;
        m_vGroundPoint = Pos;
        if (m_PhysState != PHYS_ANIMATE)
            m_PhysState = PHYS_FACE;
        return TRUE;
    }
    vector3 Ground;
    if (FindGroundUnder(Pos, &Ground))
    {
        m_Flags |= PHYS_FLAG_GROUND_FOUND;
        m_vGroundPoint = Ground;
        // Landing clears the physical state and returns TRUE with pSucceeded still FALSE, so a
        // caller must not read that as a failed fall.
        if (Pos.y - Ground.y <= m_pGroundTweaks->MinGroundDist)
        {
            m_PhysState = PHYS_NONE;
            return TRUE;
        }
    }
    // Asked for only when not yet falling, so the state is not entered again at every step.
    if (m_NavState != NAVSTATE_FALL)
        m_NavStateRequest = NAVSTATE_FALL;
    return FALSE;
}

void PhysController::UpdatePosition()
{
    qcontext Scope("PhysController::UpdatePosition");
    NPCObject* pOwner = GetOwner();
    // A stationary animation stops turning as well as moving, and leaves the velocity as it is.
    if (!pOwner || !m_pCurrentAnim || (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_STATIONARY))
        return;
    const vector3 Start = pOwner->GetPosition();
    vector3 p = Start;
    // Rooted creatures never change place, whatever the animation's root does.
    if (RootedCreature())
        m_vVelocity = vector3(0, 0, 0);
    const s32 t = m_pCurrentAnim->m_AnimType;
    // Moves of 0.1 units or less are skipped, and the blocked time then keeps its value.
    if (m_vVelocity.LengthSquared() > 0.01f)
    {
        // Cleared before the move, so that a guid found afterwards belongs to this move and not to
        // an earlier one.
        pOwner->m_LastHitGuid = 0;
        const vector3 Wanted = m_vVelocity;
        pOwner->HandleMove(p, m_vVelocity, 0.0f, pOwner->m_MinGroundNormalY, GetGoalMoveFlag() ? 0 : 2, TRUE);
        // Blocked: it touched a collider, or a character's personal space
        // held it back (it came less than half its way). The push out of a
        // personal space is a move of its own, which forgets the hit before
        // it: an NPC pressing against a character standing on the point it
        // runs to would otherwise run on the spot for good, never blocked.
        const vector3 Came = p - Start;
        // Both sides are squared to spare the roots: of a wanted 10 units only 4 made gives 16 <
        // 0.25 * 100, so the NPC counts as held back.
        const bool bHeldBack = pOwner->GetPersonalSpaceGuid() != 0 &&
                               Came.LengthSquared() < PHYS_HELD_BACK * PHYS_HELD_BACK * Wanted.LengthSquared();
        if (pOwner->m_LastHitGuid || bHeldBack)
            m_fBlockedTime += m_fDeltaTime;
        else
            m_fBlockedTime = 0.0f;
        pOwner->Move(p, FALSE);
    }
    f32 y = pOwner->GetYaw();
    const f32 Rho = physcontroller_Wrap(m_fRootYawDelta);
    const f32 Eps = physcontroller_Wrap(m_fDesiredYaw - y);
    const f32 Tau = m_pCurrentAnim->m_YawRate * m_fDeltaTime;
    // Turning starts above the threshold and ends only when the yaw is almost exact; in between
    // the flag keeps its value and does not flicker.
    if (std::fabs(Eps) > m_pGroundTweaks->TurnThreshold)
        m_Flags |= PHYS_FLAG_TURNING;
    else if (std::fabs(Eps) < 0.0001f)
        m_Flags &= ~PHYS_FLAG_TURNING;
    if (!(m_Flags & PHYS_FLAG_TURNING) && t == NPCANIM_TURN)
        ProcessGoal();
    // The type is asked for again because ProcessGoal may have replaced the animation. Turn
    // animations rotate by their own root, others by the yaw rate: 3 radians per second over 0.1
    // seconds allows 0.3 of a missing 1.0.
    if (GetCurAnimType() == NPCANIM_TURN)
    {
        if (std::fabs(Rho) > 0.01f)
            y += std::min(std::max(Rho, -Q_PI), Q_PI);
    }
    else if (std::fabs(Eps) > 0.01f)
        y += std::min(std::max(Eps, -Tau), Tau);
    // Taken from the distance really covered, so a blocked NPC shows a low speed: 5 units in 0.05
    // seconds are 100 per second. A step of zero length gives zero instead of a division by zero.
    m_vVelocity = m_fDeltaTime > 0.0f ? (pOwner->GetPosition() - Start) * (1.0f / m_fDeltaTime) : vector3(0, 0, 0);
    pOwner->SetYaw(q_ModAngle(y));
}

void PhysController::UpdateBasisMatrix()
{
    qcontext Scope("PhysController::UpdateBasisMatrix");
    NPCObject* pOwner = GetOwner();
    if (pOwner && m_fBlockedTime > 2.0f)
        m_vSurfaceNormal = pOwner->GetLastHitPlane().Normal;
    // The probe's normal is taken at once and replaces the hit plane set above. The flag is used
    // up here, so a nav state has to report ground again in each step.
    if (m_Flags & PHYS_FLAG_GROUND_FOUND)
    {
        m_vSurfaceNormal = m_vProbeNormal;
        m_Flags &= ~PHYS_FLAG_GROUND_FOUND;
    }
    else
    {
        m_vSurfaceNormal.SafeNormalize();
        vector3 g = m_vGroundNormal;
        const f32 L = g.Length();
        // Without ground the normal leans toward the wanted one by 10 per second, 0.2 in a step of
        // 0.02 seconds. The test of L against itself is false for a NaN, which would otherwise
        // spread into the basis.
        g = (L > 0.0f && L == L) ? g * (10.0f * m_fDeltaTime / L) : vector3(0, 0, 0);
        m_vSurfaceNormal += g;
        m_vSurfaceNormal.SafeNormalize();
    }
    if (m_PhysState == PHYS_PLAYANIM)
        m_Basis.Identity();
    else
        m_Basis = BuildBasis(m_vSurfaceNormal);
    GetAnimPlayer()->m_SecondMatrix = m_Basis;
    GetAnimPlayer()->SetDirty();
}

matrix4 PhysController::BuildBasis(const vector3& Up)
{
    matrix4 Inv = m_Basis;
    Inv.InvertAffine();
    // The old forward axis is kept as reference, so a new surface tilts the NPC without spinning
    // it. Side and forward are then rebuilt at right angles to the new up.
    vector3 w(Inv(2, 0), Inv(2, 1), Inv(2, 2));
    vector3 u = Up;
    vector3 Side = u.Cross(w);
    const f32 Ls = Side.Length();
    Side = Ls > 0.0f ? Side * (1.0f / Ls) : vector3(0, 0, 0);
    vector3 Fwd = Side.Cross(u);
    u.SafeNormalize();
    Fwd.SafeNormalize();
    matrix4 M;
    M.Identity();
    M.SetRows(Side, u, Fwd);
    // If up is zero or runs along the old forward axis, the side axis is zero and the rows cannot
    // be inverted; the identity stands in.
    if (!M.InvertAffine())
        M.Identity();
    return M;
}

void PhysController::StartSkid(const vector3& Velocity, f32 Seconds)
{
    m_vSkidStart = Velocity;
    m_fSkidDuration = Seconds;
    m_fSkidTime = 0.0f;
    m_vSkidVelocity = Seconds > 0.0f ? Velocity : vector3(0, 0, 0);
}

void PhysController::UpdateSkid()
{
    qcontext Scope("PhysController::UpdateSkid");
    m_fSkidTime += m_fDeltaTime;
    // Also catches a duration of zero, before the division below.
    if (m_fSkidTime >= m_fSkidDuration)
    {
        m_vSkidVelocity = vector3(0, 0, 0);
        m_fSkidTime = 0.0f;
        m_fSkidDuration = 0.0f;
        return;
    }
    // Fades evenly to zero: a start of 200 lasting 2 seconds is 200 * 1.5 / 2 = 150 after half a
    // second.
    m_vSkidVelocity = m_vSkidStart * ((m_fSkidDuration - m_fSkidTime) / m_fSkidDuration);
}

void PhysController::UpdateLookahead()
{
    qcontext Scope("PhysController::UpdateLookahead");
    if (RootedCreature())
    {
        m_Flags &= ~PHYS_FLAG_LOOKAHEAD_ON;
        return;
    }
    const vector3 Pos = OwnerPos();
    // Where the NPC will be in 0.2 seconds. At 100 units per second along +z the probes lie at (0,
    // 0, 20) and, turned 30 degrees each way, at (10, 0, 17.3) and (-10, 0, 17.3). Standing still,
    // all three fall on its own position.
    const vector3 Off = physnav_Horizontal(m_vVelocity) * 0.2f;
    const f32 c = std::cos(30.0f * PHYSNAV_DEG), s = std::sin(30.0f * PHYSNAV_DEG);
    // Yaw turns (sin, 0, cos): a positive turn of a about y maps (x, z) to (x c + z s, -x s + z c).
    const vector3 Plus(Off.x * c + Off.z * s, 0.0f, -Off.x * s + Off.z * c);
    const vector3 Minus(Off.x * c - Off.z * s, 0.0f, Off.x * s + Off.z * c);
    m_Lookahead[0] = Pos + Off;
    m_Lookahead[1] = Pos + Plus;
    m_Lookahead[2] = Pos + Minus;
    // Same order as the probes. The positive turn sets the right flag, which matches
    // DoStrafeNavigate, where a positive yaw difference needs that flag.
    const u32 Bits[3] = {PHYS_FLAG_LOOK_AHEAD, PHYS_FLAG_LOOK_RIGHT, PHYS_FLAG_LOOK_LEFT};
    for (s32 i = 0; i < 3; i++)
    {
        if (g_NavController.InNavSphere(m_Lookahead[i], 0, 1.0f))
            m_Flags |= Bits[i];
        else
            m_Flags &= ~Bits[i];
    }
}

// The heading is kept as the desired one too: a spawned NPC turned to face
// a point stays facing it rather than turning back to an earlier heading.
void PhysController::SetYawToward(const vector3& a, const vector3& b)
{
    // The heading runs from b to a, so a is the point to face: a at (10, 0, 0) and b at the origin
    // give a quarter turn, pi / 2.
    const vector3 d = a - b;
    if (NPCObject* pOwner = GetOwner())
    {
        m_fDesiredYaw = std::atan2(d.x, d.z);
        pOwner->SetYaw(m_fDesiredYaw);
    }
}
