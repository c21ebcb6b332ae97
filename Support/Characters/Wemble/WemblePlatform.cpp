// Moving platforms under the player: attaching to a moving object stood on
// (or whose edge is held), following its translation and turning each step
// with a lift-and-settle, keeping its horizontal motion through a jump, and
// being pushed out of platforms that run into the player; a breakaway floor
// stood on is told to start its collapse.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// Only moving level geometry whose transform can be read carries the player.
qbool wplt_IsPlatform(object* pObj)
{
    return pObj && (pObj->GetAttrBits() & WEMBLE_MOVING_PLATFORM_ATTR) &&
                   (pObj->GetType() == INTERNAL_TYPE || pObj->GetType() == RIGID_INSTANCE_TYPE)
               ? TRUE
               : FALSE;
}

// The transform that carries T·P from the old matrix to the new; FALSE when the old one cannot be inverted.
qbool wplt_Carry(const matrix4& Old, const matrix4& New, matrix4* pT)
{
    // InvertAffine changes its matrix in place, so it runs on a copy. When it fails *pT is not
    // written, so callers test the result first.
    matrix4 Inv = Old;
    if (!Inv.InvertAffine())
        return FALSE;
    *pT = New * Inv;
    return TRUE;
}

// Clips a convex polygon to the inside of one axis plane (Sign +1: keep >= v, -1: keep <= v).
s32 wplt_ClipAxis(const vector3* pIn, s32 n, vector3* pOut, s32 Axis, f32 v, f32 Sign)
{
    // Walks the edges A to B, the last point joined back to the first. da and db are signed
    // distances, positive on the side kept. The loop stops once m reaches 22 and one pass adds at
    // most two points, so pOut needs room for 23.
    s32 m = 0;
    for (s32 i = 0; i < n && m < 22; i++)
    {
        const vector3& A = pIn[i];
        const vector3& B = pIn[(i + 1) % n];
        const f32 da = (A[Axis] - v) * Sign, db = (B[Axis] - v) * Sign;
        if (da >= 0.0f)
            pOut[m++] = A;
        // One end is inside and the other outside, so da - db cannot be zero. Example: A at 2, B
        // at 6, keep >= 5 gives da -3 and db 1; the fraction -3 / -4 = 0.75 puts the new point at
        // 2 + 4 * 0.75 = 5.
        if ((da >= 0.0f) != (db >= 0.0f))
            pOut[m++] = A + (B - A) * (da / (da - db));
    }
    return m;
}
} // namespace

s32 ClipPolygonToBox(const bbox& Box, const vector3* pPoints, s32 Count, vector3* pOut)
{
    if (Count <= 0 || Count > 12)
        return 0;
    bbox PB;
    PB.Clear();
    for (s32 i = 0; i < Count; i++)
        PB.AddPoint(pPoints[i]);
    if (!coll_BoxesOverlap(PB, Box))
        return 0;
    vector3 A[24], B[24];
    for (s32 i = 0; i < Count; i++)
        A[i] = pPoints[i];
    s32 n = Count;
    // A and B swap as source and target because a cut reads its input while it writes its output;
    // the last cut writes to pOut. A polygon emptied by one cut passes through the others as 0
    // points.
    n = wplt_ClipAxis(A, n, B, 0, Box.Min.x, 1.0f);
    n = wplt_ClipAxis(B, n, A, 1, Box.Min.y, 1.0f);
    n = wplt_ClipAxis(A, n, B, 2, Box.Min.z, 1.0f);
    n = wplt_ClipAxis(B, n, A, 0, Box.Max.x, -1.0f);
    n = wplt_ClipAxis(A, n, B, 1, Box.Max.y, -1.0f);
    n = wplt_ClipAxis(B, n, pOut, 2, Box.Max.z, -1.0f);
    return n;
}

void wemble::Platform_Attach(guid Guid)
{
    // Attaching again to the same object must leave m_PlatformMatrix alone:
    // Platform_CatchUpWithPlatform measures motion from it, and a fresh copy would drop what the
    // platform has moved since.
    if (m_bAttachedToPlatform && m_PlatformGuid == Guid)
        return;
    object* pObj = g_ObjMgr.LockObject(Guid);
    if (!wplt_IsPlatform(pObj))
        return;
    m_PlatformGuid = Guid;
    m_bAttachedToPlatform = 1;
    pObj->GetL2W(&m_PlatformMatrix);
}

void wemble::Platform_Detach()
{
    m_bAttachedToPlatform = 0;
    m_PlatformGuid = 0;
}

void wemble::Platform_CheckForPlatform()
{
    qcontext Scope("wemble::Platform_CheckForPlatform");
    if (m_NavState != NAV_GROUND && m_NavState != NAV_FALL && m_NavState != NAV_EDGE_MOUNT && m_NavState != NAV_SLIDE &&
        m_NavState != NAV_JUMP)
    {
        Platform_Detach();
        return;
    }
    vector3 G;
    plane Plane;
    if (!FindGround(GetPosition(), FALSE, &G, &Plane))
        return;
    if (!m_GroundGuid)
    {
        Platform_Detach();
        return;
    }
    object* pGround = g_ObjMgr.LockObject(m_GroundGuid);
    if (!pGround)
    {
        Platform_Detach();
        return;
    }
    // The ground found may lie far below a player in a jump or fall. It counts as stood on while
    // the gap is at most the step height; beyond that the platform is released.
    const qbool bStandsOn = GetPosition().y - G.y <= m_pTuning->m_fStepHeight ? TRUE : FALSE;
    // A floor that gives way starts its countdown while the player stands on it.
    if (bStandsOn && m_bOnGround && pGround->GetType() == BREAKAWAY_TYPE &&
        wembleobjects_Get().Breakaway_StartCollapse)
        wembleobjects_Get().Breakaway_StartCollapse(pGround);
    if (wplt_IsPlatform(pGround) && bStandsOn)
        Platform_Attach(m_GroundGuid);
    else
        Platform_Detach();
}

void wemble::Platform_CatchUpWithPlatform()
{
    qcontext Scope("wemble::Platform_CatchUpWithPlatform");
    // Cleared before the early exits, so a step without a carry reports no motion and no turn.
    m_vPlatformDelta = vector3(0.0f, 0.0f, 0.0f);
    m_PlatformYawDelta = 0.0f;
    if (!m_bAttachedToPlatform || m_NavState == NAV_EDGE_MOUNT)
        return;
    object* pObj = g_ObjMgr.LockObject(m_PlatformGuid);
    if (!pObj)
    {
        Platform_Detach();
        return;
    }
    matrix4 N, T;
    pObj->GetL2W(&N);
    if (!wplt_Carry(m_PlatformMatrix, N, &T))
    {
        // A degenerate stored transform: no carry this step, start again from the current one.
        m_PlatformMatrix = N;
        return;
    }
    const vector3 P = GetPosition();
    // T maps the old placement to the new, so the delta includes the swing around a turning
    // platform. Example: a platform sliding from x 100 to 110 without turning takes a player at x
    // 130 to 140, a delta of 10.
    m_vPlatformDelta = T.Transform(P) - P;
    m_PlatformYawDelta = q_MinAngleDiff(N.GetRotation().Yaw, m_PlatformMatrix.GetRotation().Yaw);
    if (m_PlatformYawDelta != 0.0f)
    {
        SetYaw(q_ModAngle(m_AnimPlayer.m_Yaw + m_PlatformYawDelta));
        m_fFacingYaw = m_AnimPlayer.m_Yaw;
    }
    vector3 Q = P;
    HandleMove(Q, m_vPlatformDelta, 0.0f, -1.0f, 0, TRUE, TRUE);
    Move(Q, FALSE);
    Q = GetPosition();
    // Up by 50, then down by 50: the two cancel out unless something blocks one of them. The
    // position is read back after each Move, so the next sweep starts from where he really is.
    HandleMove(Q, vector3(0.0f, 50.0f, 0.0f), 0.0f, -1.0f, 0, TRUE, TRUE);
    Move(Q, FALSE);
    Q = GetPosition();
    HandleMove(Q, vector3(0.0f, -50.0f, 0.0f), 0.0f, -1.0f, 0, TRUE, TRUE);
    Move(Q, FALSE);
    // Stored last, since the carry and the yaw difference above both need the old matrix.
    m_PlatformMatrix = N;
}

void wemble::Platform_CollideWithPlatforms(const guid* pSelected, s32 Count)
{
    qcontext Scope("wemble::Platform_CollideWithPlatforms");
    if (m_bAttachedToPlatform)
        return;
    for (s32 i = 0; i < Count; i++)
    {
        object* pObj = g_ObjMgr.LockObject(pSelected[i]);
        if (!pObj || !(pObj->GetAttrBits() & WEMBLE_MOVING_PLATFORM_ATTR) || !coll_BoxesOverlap(pObj->GetBBox(), GetBBox()))
            continue;
        // A push along one axis can leave contact elsewhere, so the triangles are gathered again
        // for the moved box, up to four times per object.
        for (s32 Push = 0; Push < 4; Push++)
        {
            const bbox B = GetBBox();
            g_CollisionMgr.GatherTrianglesFromObject(&B, pSelected[i]);
            const s32 n = g_CollisionMgr.m_NumGathered;
            if (n <= 0)
                return;
            bbox C;
            C.Min = vector3(FLT_MAX, FLT_MAX, FLT_MAX);
            C.Max = vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
            for (s32 t = 0; t < n; t++)
            {
                const collision_gather_tri& G = g_CollisionMgr.m_GatherTris[t];
                const vector3 Tri[3] = {G.V0, G.V1, G.V2};
                vector3 Out[24];
                const s32 m = ClipPolygonToBox(B, Tri, 3, Out);
                for (s32 k = 0; k < m; k++)
                    C.AddPoint(Out[k]);
            }
            if (!coll_BoxesOverlap(C, B))
                return;
            vector3 Move3;
            f32 Mag[3];
            for (s32 a = 0; a < 3; a++)
            {
                // pa is the way out towards lower values, pb towards higher ones, both with a
                // margin of 1. Example: player 0..100 and contact 90..100 give pa = 11 and pb =
                // 101, so the move is -11.
                const f32 pa = B.Max[a] - C.Min[a] + 1.0f, pb = C.Max[a] - B.Min[a] + 1.0f;
                Move3[a] = pa < pb ? -pa : pb;
                Mag[a] = std::fabs(Move3[a]);
            }
            // The exact comparison below works because Least is a copy of one of the three values.
            // A single smallest axis becomes the sole push direction; on a tie no axis is zeroed.
            const f32 Least = std::min(Mag[0], std::min(Mag[1], Mag[2]));
            s32 nLeast = 0, iLeast = 0;
            for (s32 a = 0; a < 3; a++)
                if (Mag[a] == Least)
                {
                    nLeast++;
                    iLeast = a;
                }
            if (nLeast == 1)
                for (s32 a = 0; a < 3; a++)
                    if (a != iLeast)
                        Move3[a] = 0.0f;
            vector3 Q = GetPosition();
            HandleMove(Q, Move3, 0.0f, -1.0f, 0, TRUE, TRUE);
            Move(Q, FALSE);
        }
    }
}

void wemble::Platform_SaveTakeoff()
{
    // Copied before Platform_Detach, which clears the flag and the guid. The saved matrix is where
    // Platform_UpdateTakeoffVelocity starts measuring.
    m_bTakeoffPlatform = m_bAttachedToPlatform;
    m_TakeoffPlatformGuid = m_PlatformGuid;
    m_TakeoffPlatformMatrix = m_PlatformMatrix;
    Platform_Detach();
}

void wemble::Platform_UpdateTakeoffVelocity()
{
    object* pObj = m_bTakeoffPlatform ? g_ObjMgr.LockObject(m_TakeoffPlatformGuid) : nullptr;
    if (!wplt_IsPlatform(pObj))
    {
        m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    matrix4 N, T;
    pObj->GetL2W(&N);
    // Without an invertible matrix or a positive time step no speed can be worked out: the last
    // m_vMoveVelocity stands and measuring restarts from the current matrix.
    if (!wplt_Carry(m_TakeoffPlatformMatrix, N, &T) || m_fDeltaTime <= 0.0f)
    {
        m_TakeoffPlatformMatrix = N;
        return;
    }
    const vector3 P = GetPosition();
    // Displacement over time: 5 units in 0.05 s give 100 per second. The vertical part is dropped
    // next, so a rising platform adds no upward speed here.
    m_vMoveVelocity = (T.Transform(P) - P) * (1.0f / m_fDeltaTime);
    m_vMoveVelocity.y = 0.0f;
    m_TakeoffPlatformMatrix = N;
}
