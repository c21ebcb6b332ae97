// Push boxes leaving the ground and coming back to it: ground tests and
// settling, the flip over the far bottom edge, the fall, the landing with its
// sound, dust and stacking, and the search for a drop point past a ledge.
#include "Support/World/PushBox/PushBox.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "q_debug.h"
#include "q_math.h"

#include <cmath>

namespace
{
constexpr f32 PBF_PI = 3.14159265f;
constexpr f32 PBF_QUARTER_PI = 0.7853982f;

// A downward ray (or any ray) ignoring the box; the number of records held.
s32 pbf_Ray(guid Box, const vector3& From, const vector3& To, s32 Max)
{
    // Hits stay in the shared collision manager after the call, so callers read GetRecord straight
    // away; their next query replaces them.
    g_CollisionMgr.RaySetup(Box, &From, &To, PUSH_BOX_GROUND_MASK);
    g_CollisionMgr.SetMaxCollisions(Max);
    g_CollisionMgr.IgnoreObject(Box);
    return g_CollisionMgr.CheckCollisions() ? g_CollisionMgr.GetNumCollisions() : 0;
}

matrix4 pbf_Translation(const vector3& v)
{
    matrix4 M;
    M.Identity();
    M.SetTranslation(v);
    return M;
}

// The orientation whose y axis is the ground normal, keeping the given yaw.
radian3 pbf_OrientToNormal(const vector3& NormalSum, const radian3& Orient)
{
    // The sum needs no division by the corner count, because normalising drops its length. A zero
    // sum has no direction and leaves the orientation as it was.
    vector3 n = NormalSum;
    if (!n.SafeNormalize())
        return Orient;
    // On level ground with yaw 0, Forward is (0,0,1), Right comes out as (1,0,0) and Z as (0,0,1),
    // which is the identity. On a slope the two cross products tilt Right and Z until both lie in
    // the ground plane.
    const vector3 Forward(std::sin(Orient.Yaw), 0, std::cos(Orient.Yaw));
    vector3 Right = n.Cross(Forward);
    if (!Right.SafeNormalize())
        return Orient;
    const vector3 Z = Right.Cross(n);
    matrix4 M;
    M.Identity();
    for (s32 r = 0; r < 3; r++)
    {
        const f32 a[3] = {Right.x, Right.y, Right.z}, b[3] = {n.x, n.y, n.z}, c[3] = {Z.x, Z.y, Z.z};
        M(r, 0) = a[r];
        M(r, 1) = b[r];
        M(r, 2) = c[r];
    }
    radian3 Out = M.GetRotation();
    // The yaw is copied back rather than taken from the matrix, so repeated settling on a slope
    // cannot turn the box bit by bit.
    Out.Yaw = Orient.Yaw;
    return Out;
}
} // namespace

//------------------------------------------------------------------------------
// Ground tests.

qbool push_box::IsSupported() { return IsSupportedAt(m_Position); }

// One hit under the centre is enough, whatever its slope. Failing that, three of the four inset
// corners must find fairly level ground, so a box whose centre hangs over a gap still counts as
// supported, while one with two corners on a ledge does not.
qbool push_box::IsSupportedAt(const vector3& p)
{
    if (pbf_Ray(GetGuid(), p + vector3(0, 100, 0), p - vector3(0, 25, 0), 1) > 0)
        return TRUE;
    f32 C[4][2];
    ComputeCorners(p, PUSH_BOX_PROBE_INSET, C);
    s32 Count = 0;
    for (s32 i = 0; i < 4; i++)
    {
        const vector3 From(C[i][0], p.y + 100.0f, C[i][1]);
        if (pbf_Ray(GetGuid(), From, From - vector3(0, 125, 0), 1) <= 0)
            continue;
        const collision_record& R = g_CollisionMgr.GetRecord(0);
        // A normal above 0.8 means a slope of less than about 37 degrees. The height limit throws
        // out surfaces more than 50 above the box's base, which the ray also meets because it
        // starts 100 up.
        if (R.Plane2.Normal.y > 0.8f && R.Point.y <= p.y + 50.0f)
            Count++;
    }
    return Count >= 3 ? TRUE : FALSE;
}

// Averages the ground under the four corners for height and tilt, then casts one more ray under
// the centre. That last ray alone decides the result: pGround and pOrient may be written even when
// FALSE comes back, while pUnder is left untouched.
qbool push_box::ProbeGround(const vector3& p, vector3* pGround, radian3* pOrient, guid* pUnder, f32 Above,
                            f32 Depth, qbool bTakePoint)
{
    f32 C[4][2];
    ComputeCorners(p, PUSH_BOX_PROBE_INSET, C);
    vector3 PointSum(0, 0, 0), NormalSum(0, 0, 0);
    s32 Counted = 0;
    const f32 BoxY = m_Position.y;
    for (s32 i = 0; i < 4; i++)
    {
        // The corner rays take x and z from p but their height from the box's present position,
        // unlike the centre ray below, which starts from p itself.
        const vector3 From(C[i][0], BoxY + Above, C[i][1]);
        const s32 n = pbf_Ray(GetGuid(), From, From - vector3(0, Depth, 0), 4);
        // The walk passes over records that are too steep or too high and takes the first that
        // fits, so each corner adds at most one point to the sums.
        for (s32 k = 0; k < n; k++)
        {
            const collision_record& R = g_CollisionMgr.GetRecord(k);
            if (R.Plane2.Normal.y > 0.5f && R.Point.y <= BoxY + 50.0f)
            {
                PointSum += R.Point;
                NormalSum += R.Plane2.Normal;
                Counted++;
                break;
            }
        }
    }
    // With four hits the mean point is used whole. With fewer, x and z stay at p, since the mean
    // of two or three corners lies off centre: hits at heights 10, 10 and 16 just give y = 12.
    // With none, p is returned unchanged.
    vector3 Ground = p;
    if (Counted == 4)
        Ground = PointSum * 0.25f;
    else if (Counted > 0)
        Ground.y = PointSum.y / static_cast<f32>(Counted);
    if (Counted > 0 && pOrient)
        *pOrient = pbf_OrientToNormal(NormalSum, *pOrient);
    const vector3 From = p + vector3(0, Above, 0);
    const s32 n = pbf_Ray(GetGuid(), From, From - vector3(0, Depth, 0), 1);
    if (pGround)
        *pGround = Ground;
    if (n <= 0)
        return FALSE;
    const collision_record& R = g_CollisionMgr.GetRecord(0);
    if (pUnder)
        *pUnder = R.Guid;
    // Must follow the write of the averaged point above, which it replaces with the exact hit
    // under the centre.
    if (bTakePoint && pGround)
        *pGround = R.Point;
    return TRUE;
}

// Lines the box up with the ground and renews its link to a box below. It does not move the box;
// the resting point goes back through pGround. When the box is unsupported, pGround, orientation
// and links stay untouched.
qbool push_box::SettleOnGround(vector3* pGround)
{
    if (!IsSupportedAt(m_Position))
        return FALSE;
    f32 C[4][2];
    ComputeCorners(m_Position, PUSH_BOX_PROBE_INSET, C);
    vector3 PointSum(0, 0, 0), NormalSum(0, 0, 0);
    s32 Counted = 0;
    for (s32 i = 0; i < 4; i++)
    {
        const vector3 From(C[i][0], m_Position.y + 100.0f, C[i][1]);
        const s32 n = pbf_Ray(GetGuid(), From, From - vector3(0, 125, 0), 4);
        for (s32 k = 0; k < n; k++)
        {
            const collision_record& R = g_CollisionMgr.GetRecord(k);
            // The height limit is 30 here, tighter than the 50 used by the support test and
            // ProbeGround.
            if (R.Plane2.Normal.y > 0.5f && R.Point.y <= m_Position.y + 30.0f)
            {
                PointSum += R.Point;
                NormalSum += R.Plane2.Normal;
                Counted++;
                break;
            }
        }
    }
    vector3 Ground = m_Position;
    if (Counted == 4)
        Ground = PointSum * 0.25f;
    else if (Counted > 0)
        Ground.y = PointSum.y / static_cast<f32>(Counted);
    if (Counted > 0)
        m_Orientation = pbf_OrientToNormal(NormalSum, m_Orientation);

    guid Under = 0;
    vector3 Unused;
    radian3 Keep = m_Orientation;
    // Called just to learn which object lies under the centre. Unused and Keep soak up the other
    // results, so the orientation worked out above from the corners is not replaced.
    ProbeGround(Ground, &Unused, &Keep, &Under, 50.0f, 75.0f, TRUE);
    push_box* pBelow = LinkedBox(Under);
    // Never link a box under one of the boxes it carries: a stack must not close into a ring.
    bool bInOwnStack = false;
    for (push_box* p = LinkedBox(m_UpperBox); p && !bInOwnStack; p = p->LinkedBox(p->m_UpperBox))
    {
        if (p == pBelow)
            bInOwnStack = true;
        // Coming back to this box means the links already form a loop; without this stop the walk
        // might not end.
        if (p == this)
            break;
    }
    // The old link goes first, whether or not a new box was found, so a box that has moved onto
    // plain ground no longer counts as carried.
    DetachFromLower();
    if (pBelow && !bInOwnStack)
    {
        m_LowerBox = pBelow->GetGuid();
        pBelow->m_UpperBox = GetGuid();
    }
    *pGround = Ground;
    return TRUE;
}

//------------------------------------------------------------------------------
// Flip.

vector3 push_box::ComputeFlipTarget()
{
    // The target is worked out only while the box is moving; otherwise the stored one is handed
    // back. It reads m_Corners and m_StartPosition, so Flip refreshes both before calling.
    if (!IsMoving())
        return m_FlipTarget;
    object* pPlayer = GetPlayer();
    const vector3 Off = pPlayer ? pPlayer->GetPosition() - m_Position : vector3(0, 0, 0);
    bool In[4];
    // A positive dot product in the ground plane marks a corner on the player's side of the
    // centre. Without a player the offset is zero, no corner is marked and side 0 is used.
    for (s32 i = 0; i < 4; i++)
        In[i] = (m_Corners[i][0] - m_Position.x) * Off.x + (m_Corners[i][1] - m_Position.z) * Off.z > 0.0f;
    s32 Side = 0;
    const s32 Count = In[0] + In[1] + In[2] + In[3];
    if (Count == 2)
    {
        if (In[0] && In[1])
            Side = 0;
        else if (In[1] && In[2])
            Side = 1;
        else if (In[2] && In[3])
            Side = 2;
        else if (In[3] && In[0])
            Side = 3;
    }
    // Each pair is a far corner minus its near neighbour, so the edge points away from the player.
    // With corners 0 and 1 near, side 0 takes corner 3 minus corner 0. A count other than two also
    // falls back to side 0.
    const s32 Pairs[4][2] = {{3, 0}, {0, 1}, {0, 3}, {1, 0}};
    const s32 a = Pairs[Side][0], b = Pairs[Side][1];
    const vector3 Edge((m_Corners[a][0] - m_Corners[b][0]) * m_Scale.x, 0,
                       (m_Corners[a][1] - m_Corners[b][1]) * m_Scale.x);
    vector3 T = m_StartPosition + Edge;
    T.y = m_Position.y;
    return T;
}

// Checks whether a flip may start and where it ends, then lets BeginFlipMotion set up the hinge
// and FlipStep play the motion. PUSH_BOX_FLIPPING is set only once every test has passed, so an
// early return starts no motion.
void push_box::Flip()
{
    if (IsFlipping() || !(m_Flags & PUSH_BOX_CAN_FLIP) || LinkedBox(m_UpperBox))
        return;
    // m_Orient holds the drawn orientation before the turn, which FlipStep puts under the hinge
    // rotation. It is separate from m_Orientation, which follows the ground.
    m_Orient = m_RenderMatrix.GetQuaternion();
    m_FlipAngle = 0.0f;
    m_FlipTime = 0.0f;
    m_StartPosition = m_Position;
    ComputeCorners(m_Position, 0.0f, m_Corners);
    m_FlipTarget = ComputeFlipTarget();
    m_Flags &= ~PUSH_BOX_FLIP_FALLS;
    m_DropPoint = vector3(0, 0, 0);
    if (!IsSupportedAt(m_FlipTarget))
    {
        // Half a step past the target is checked for open air. With a step of 100 along x, the
        // target is at 100 and the check at 150. Without a drop point the flip is given up.
        if (!FindDropPoint(&m_DropPoint, m_FlipTarget, (m_FlipTarget - m_StartPosition) * 0.5f, FALSE))
            return;
        m_Flags |= PUSH_BOX_FLIP_FALLS;
        q_DebugMsg("Start flip- Will Fall at (%.2f,%.2f,%.2f)\n", static_cast<double>(m_DropPoint.x),
                   static_cast<double>(m_DropPoint.y), static_cast<double>(m_DropPoint.z));
    }
    const vector3 Wanted = m_FlipTarget - m_Position;
    vector3 Allowed = HandleMoveStepOver(Wanted);
    // Height is dropped so that a step up or down does not count as being blocked.
    Allowed.y = 0.0f;
    // The path must allow almost the whole step: the result may differ from the wanted move by at
    // most one unit.
    if ((Allowed - Wanted).LengthSquared() <= 1.0f)
    {
        BeginFlipMotion();
        m_Flags |= PUSH_BOX_FLIPPING;
        // Cleared for each new flip, because FlipStep sets these bits to play its sound and
        // landing effects once.
        m_Flags &= ~(PUSH_BOX_FLIP_SOUND | PUSH_BOX_LAND_FX);
    }
}

// Finds the hinge for the flip: of the four bottom corners, the two farthest from the player form
// the edge the box turns over.
void push_box::BeginFlipMotion()
{
    matrix4 R;
    R.Setup(m_Orientation);
    const f32 r = m_Radius;
    const vector3 Local[4] = {vector3(r, 0, r), vector3(r, 0, -r), vector3(-r, 0, -r), vector3(-r, 0, r)};
    object* pPlayer = GetPlayer();
    // Without a player, a point one step behind the box stands in, so the edge towards the target
    // is still the farthest.
    const vector3 From = pPlayer ? pPlayer->GetPosition() : m_Position - (m_FlipTarget - m_Position);
    vector3 Off[4];
    f32 Dist[4];
    for (s32 i = 0; i < 4; i++)
    {
        Off[i] = R.RotateVector(Local[i]);
        Dist[i] = (m_Position + Off[i] - From).LengthSquared();
    }
    s32 First = 0;
    for (s32 i = 1; i < 4; i++)
        if (Dist[i] > Dist[First])
            First = i;
    // Second must start on a corner other than First, or the loop below could not replace First's
    // larger distance.
    s32 Second = First == 0 ? 1 : 0;
    for (s32 i = 0; i < 4; i++)
        if (i != First && Dist[i] > Dist[Second])
            Second = i;
    // The pivot vector runs from the middle of the far edge to the base centre. With radius 50 and
    // the far edge at x = -50, the corner offsets add up to (-100,0,0) and the pivot is (50,0,0).
    // The axis is then (0,0,1), and a quarter turn about it carries the box over towards negative
    // x.
    m_FlipPivot = (Off[First] + Off[Second]) * -0.5f;
    m_FlipOrigin = m_Position;
    vector3 Axis = m_FlipPivot;
    Axis.SafeNormalize();
    m_FlipAxis = Axis.Cross(vector3(0, 1, 0));
}

void push_box::FlipStep(f32 dt)
{
    if (!IsFlipping())
        return;
    m_FlipTime += dt;
    if (m_FlipTime > 1.0f)
    {
        m_Flags &= ~PUSH_BOX_FLIPPING;
        m_FlipTime = 0.0f;
        m_Orient = m_RenderMatrix.GetQuaternion();
        return;
    }
    const f32 u = m_FlipTime - 0.5f;
    // A cubic around the half-way time, clamped to a quarter turn. It stays at 0 until about
    // 0.185, passes 45 degrees at 0.5 and reaches 90 degrees at about 0.815.
    f32 Angle = 25.132742f * u * u * u + PBF_QUARTER_PI;
    Angle = Angle < 0.0f ? 0.0f : (Angle > PBF_PI * 0.5f ? PBF_PI * 0.5f : Angle);
    if (Angle > 0.017453292f && Angle < 1.553343f)
    {
        if (Angle > 0.08726647f && !(m_Flags & PUSH_BOX_FLIP_SOUND))
        {
            g_AudioMgr.Play("WembleAttackVox");
            m_Flags |= PUSH_BOX_FLIP_SOUND;
        }
        // The cubic is flat around its middle, so between 1 and 89 degrees a minimum speed of 45
        // degrees a second keeps the box from hanging in balance. With dt = 0.02 the angle grows
        // by at least 0.0157.
        if (dt > 0.0f && (Angle - m_FlipAngle) / dt < PBF_QUARTER_PI)
            Angle = m_FlipAngle + dt * PBF_QUARTER_PI;
    }
    m_FlipAngle = Angle;
    matrix4 Turn;
    Turn.Setup(quaternion(m_FlipAxis.x * std::sin(Angle * 0.5f), m_FlipAxis.y * std::sin(Angle * 0.5f),
                          m_FlipAxis.z * std::sin(Angle * 0.5f), std::cos(Angle * 0.5f)));
    matrix4 Own;
    Own.Setup(m_Orient);
    // Read from the right: the old orientation is applied about the box's centre, one radius up,
    // then the base is moved by the pivot so the far edge lies at the origin, turned, moved back
    // and placed in the world.
    m_RenderMatrix = pbf_Translation(m_FlipOrigin) * pbf_Translation(-m_FlipPivot) * Turn *
                     pbf_Translation(m_FlipPivot) * pbf_Translation(vector3(0, m_Radius, 0)) * Own *
                     pbf_Translation(vector3(0, -m_Radius, 0));
    const vector3 p = m_StartPosition + (m_FlipTarget - m_StartPosition) * m_FlipTime;
    vector3 Ground;
    ProbeGround(p, &Ground, &m_Orientation, nullptr, 100.0f, 125.0f, FALSE);
    // Taken before MoveTo, which changes the position it is measured from.
    m_LastMove = Ground - m_Position;
    MoveTo(Ground);
    // By this time the cubic has reached the full quarter turn. LAND_FX keeps the effects to one
    // run, since later steps up to 1.0 pass here too.
    if (m_FlipTime >= 0.85f && !(m_Flags & PUSH_BOX_LAND_FX))
    {
        if (!(m_Flags & PUSH_BOX_FLIP_FALLS))
        {
            PlayLandingSound(TRUE);
            m_Flags |= PUSH_BOX_LAND_FX;
            SpawnLandingDust();
        }
        else
        {
            // Over a ledge the flip stops here and the box goes to the top of the drop column.
            // LAND_FX stays clear, since the landing effects belong to FallStep.
            m_Flags &= ~PUSH_BOX_FLIPPING;
            m_FlipTime = 0.0f;
            m_Orient = m_RenderMatrix.GetQuaternion();
            MoveTo(m_DropPoint);
            SetBeingPushed(FALSE);
            SetState(PUSH_BOX_FALLING);
        }
    }
}

//------------------------------------------------------------------------------
// Fall and landing.

void push_box::OrientStack(s32 Depth)
{
    // The depth limit and the test against this box both end the recursion should the links ever
    // loop.
    push_box* p = LinkedBox(m_UpperBox);
    if (!p || p == this || Depth >= PUSH_BOX_MAX_STACK)
        return;
    // Boxes above take over the tilt but not a new position; corners and start position are
    // renewed to match.
    p->m_Orientation = m_Orientation;
    p->ComputeCorners(p->m_Position, 0.0f, p->m_Corners);
    p->m_StartPosition = p->m_Position;
    p->OrientStack(Depth + 1);
}

void push_box::FallStep(f32 dt)
{
    // Also protects the division by dt at the end of the step.
    if (dt <= 0.0f)
        return;
    const f32 dy = m_Velocity.y * dt - 0.5f * PUSH_BOX_GRAVITY * dt * dt;
    if (std::fabs(dy) < 0.1f)
        return;
    // The sphere is 3 units smaller than the box, so walls touching its sides do not stop the
    // fall. Its centre sits one sphere radius up, so its lowest point starts at the box's base:
    // with radius 50 it is a 47 sphere centred at +47.
    const f32 r = m_Radius - 3.0f;
    const vector3 From = m_Position + vector3(0, r, 0);
    const vector3 To = From + vector3(0, dy, 0);
    g_CollisionMgr.SphereSetup(GetGuid(), &From, &To, r, PUSH_BOX_GROUND_MASK);
    g_CollisionMgr.IgnoreObject(GetGuid());
    collision_record Hit;
    bool bHit = false;
    if (g_CollisionMgr.CheckCollisions())
        for (s32 i = 0; i < g_CollisionMgr.GetNumCollisions() && !bHit; i++)
        {
            const collision_record& R = g_CollisionMgr.GetRecord(i);
            // The box carried on top is no obstacle. The second test keeps a record with guid 0
            // from being skipped when nothing is carried.
            if (R.Guid == m_UpperBox && m_UpperBox)
                continue;
            // Copied, because the landing code runs ProbeGround, which makes new queries, while
            // the hit is in use.
            Hit = R;
            bHit = true;
        }
    vector3 Move(0, dy, 0);
    if (!bHit)
    {
        const vector3 New = m_Position + Move;
        // A box that has dropped out of the world is put to rest where it is instead of falling on
        // for good.
        if (New.y < -90000.0f)
        {
            SetState(PUSH_BOX_RESTING);
            return;
        }
        MoveTo(New);
    }
    else
    {
        // A surface steeper than 60 degrees does not count as a landing: the box moves up to it
        // and keeps its falling state.
        const bool bLands = Hit.Plane2.Normal.y >= 0.5f;
        if (!bLands)
            q_DebugMsg("PB Bounced! Normal.Y = %f\n", static_cast<double>(Hit.Plane2.Normal.y));
        // Time is the fraction of the sweep before contact, so dy = -20 with a time of 0.25 moves
        // the box down by 5.
        Move = vector3(0, dy * Hit.Time, 0);
        MoveTo(m_Position + Move);
        if (bLands)
        {
            SetState(PUSH_BOX_RESTING);
            push_box* pBelow = LinkedBox(Hit.Guid);
            bool bInOwnStack = false;
            for (push_box* p = LinkedBox(m_UpperBox); p && !bInOwnStack; p = p->LinkedBox(p->m_UpperBox))
            {
                if (p == pBelow)
                    bInOwnStack = true;
                if (p == this)
                    break;
            }
            if (pBelow && !bInOwnStack)
            {
                DetachFromLower();
                m_LowerBox = pBelow->GetGuid();
                pBelow->m_UpperBox = GetGuid();
                // Snaps the box exactly one box height above the lower one, and squarely over its
                // centre.
                MoveTo(pBelow->GetPosition() + vector3(0, 2.0f * pBelow->m_Radius, 0));
            }
            vector3 Ground;
            // Run for the orientation; the ground point is thrown away, so the height from the
            // contact or the stacking stands.
            ProbeGround(m_Position, &Ground, &m_Orientation, nullptr, 100.0f, 125.0f, FALSE);
            OrientStack(0);
            PlayLandingSound(FALSE);
            m_Flags |= PUSH_BOX_LAND_FX;
            SpawnLandingDust();
        }
    }
    // Velocity comes from the distance really covered, so a step cut short by contact carries a
    // smaller speed into the next one. A move of -5 in 0.05 seconds gives -100.
    m_Velocity = Move * (1.0f / dt);
    OrientStack(0);
}

void push_box::PlayLandingSound(qbool bFlip)
{
    const char* pName;
    switch (m_PushBoxType)
    {
    case 1:
        pName = "WembleLandHardWood";
        break;
    case 2:
        pName = "WembleLandHardGrass";
        break;
    default:
        // bFlip matters just for this default group; types 1 and 2 sound the same after a flip and
        // after a fall.
        pName = bFlip ? "WembleLandHardStone" : "WmebleLandStone";
        break;
    }
    g_AudioMgr.Play3D(pName, m_Position, 1);
}

void push_box::SpawnLandingDust()
{
    const f32 Yaw = m_RenderMatrix.GetRotation().Yaw;
    const f32 c = std::cos(Yaw), s = std::sin(Yaw);
    const f32 r = m_Radius;
    const vector3 Local[4] = {vector3(r, 0, 0), vector3(0, 0, r), vector3(-r, 0, 0), vector3(0, 0, -r)};
    const radian3 Zero(0, 0, 0);
    const vector3 Scale(3, 1, 3);
    for (const vector3& L : Local)
    {
        // Turns the middle of each side by the drawn yaw, so the dust follows the box as seen. At
        // 90 degrees, the offset (r,0,0) becomes (0,0,-r).
        const vector3 At = m_Position + vector3(L.x * c + L.z * s, 0, -L.x * s + L.z * c);
        fx_object::FireAndForget("FootfallHeavy", &At, &Zero, &Scale);
    }
}

//------------------------------------------------------------------------------
// Drop points.

qbool push_box::FindDropPoint(vector3* pDrop, const vector3& p, const vector3& d, qbool bWallSearch)
{
    // A carried box would be left behind by the drop, so a stacked box gets no drop point.
    if (LinkedBox(m_UpperBox))
    {
        q_DebugMsg("PushBlock FindDropPoint FAILED due to STACKED PUSHBLOCK.\n");
        return FALSE;
    }
    const vector3 e = p + d;
    // Ground within 25 below the point past the ledge means there is no drop here.
    if (pbf_Ray(GetGuid(), e, e - vector3(0, 25, 0), 1) > 0)
    {
        *pDrop = e;
        q_DebugMsg("PushBlock FindDropPoint FAILED AT START.\n");
        return FALSE;
    }
    vector3 Column = p;
    const vector3 WallFrom = e - vector3(0, 25, 0);
    // The ray runs back under the ledge, 25 below its top, to find the face the box has to clear.
    const vector3 WallTo = bWallSearch ? WallFrom - d * 2.0f : WallFrom;
    if (bWallSearch && pbf_Ray(GetGuid(), WallFrom, WallTo, 1) > 0)
    {
        const collision_record& R = g_CollisionMgr.GetRecord(0);
        const f32 Out = m_Radius + 3.0f;
        // The column stands off the wall by the radius plus 3. With radius 50 that is 53 from a
        // vertical face, which leaves 6 units for the 47 sphere swept below.
        Column = vector3(R.Point.x + R.Plane2.Normal.x * Out, e.y, R.Point.z + R.Plane2.Normal.z * Out);
    }
    else if (bWallSearch)
    {
        q_DebugMsg("PushBlock FindDropPoint FAILED AT FIND WALL.\n");
        *pDrop = p;
        return FALSE;
    }
    const f32 r = m_Radius - 3.0f;
    const vector3 Down = Column - vector3(0, 500, 0);
    g_CollisionMgr.SphereSetup(GetGuid(), &Column, &Down, r, PUSH_BOX_GROUND_MASK);
    g_CollisionMgr.SetMaxCollisions(4);
    g_CollisionMgr.IgnoreObject(GetGuid());
    if (g_CollisionMgr.CheckCollisions())
    {
        // Copied out: nothing below runs a query, but the records must not change under the walk.
        collision_record Records[COLLISION_MAX_RECORDS];
        const s32 n = g_CollisionMgr.GetNumCollisions();
        for (s32 i = 0; i < n; i++)
            Records[i] = g_CollisionMgr.GetRecord(i);
        for (s32 i = 0; i < n; i++)
        {
            const collision_record& R = Records[i];
            object* pObj = R.Guid ? g_ObjMgr.LockObject(R.Guid) : nullptr;
            if (!pObj)
                continue;
            if (pObj->GetType() == PUSH_BOX_TYPE_ID)
            {
                push_box* pBox = static_cast<push_box*>(pObj);
                const f32 dx = Column.x - pBox->GetPosition().x, dz = Column.z - pBox->GetPosition().z;
                // A box below is acceptable only when the column passes within its radius. With
                // radius 50, offsets of 30 and 30 give 1800 against 2500 and go on; 40 and 40 give
                // 3200 and fail.
                if (dx * dx + dz * dz > pBox->GetRadius() * pBox->GetRadius())
                {
                    q_DebugMsg("PushBlock FindDropPoint FAILED DUE TO GROUND PUSHBLOCK.\n");
                    return FALSE;
                }
                q_DebugMsg("Land Point: (%.f, %.f, %.f)\n", static_cast<double>(R.Point.x),
                           static_cast<double>(R.Point.y), static_cast<double>(R.Point.z));
                // A box below does not end the search; a later record must still show level
                // ground, or the search fails.
                continue;
            }
            // Ground less than 50 below the box's present position is passed over as too shallow
            // to count as a drop.
            if ((pObj->GetType() == 5 || pObj->GetType() == 6) && R.Point.y <= m_Position.y - 50.0f)
            {
                if (R.Plane2.Normal.y < 0.5f)
                {
                    q_DebugMsg("Pushblock FindDropPoint Failed due to non-level ground.\n");
                    return FALSE;
                }
                *pDrop = Column;
                // The point handed back is the top of the column, not the landing spot; FallStep
                // finds the real contact.
                q_DebugMsg("Push_Box::FindDropPoint succeeded\n");
                return TRUE;
            }
        }
    }
    q_DebugMsg("PushBlock FindDropPoint FAILED AT FIND GROUND.\n");
    return FALSE;
}

void push_box::GetRenderOrientation(f32* pPitch, f32* pYaw, f32* pRoll)
{
    matrix4 M = m_RenderMatrix;
    const vector3 S = M.GetScale();
    // Angles are read from a copy with its scale removed, because scaled axes would distort them.
    // Differences within a thousandth are left alone.
    if (S.x < 0.999f || S.x > 1.001f || S.y < 0.999f || S.y > 1.001f || S.z < 0.999f || S.z > 1.001f)
        M.ClearScale();
    const radian3 R = M.GetRotation();
    if (pPitch)
        *pPitch = R.Pitch;
    if (pYaw)
        *pYaw = R.Yaw;
    if (pRoll)
        *pRoll = R.Roll;
}
