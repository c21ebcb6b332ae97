// Ladders: the ladder the player touches, its climbing face worked out from
// its collision triangles, the mount tests, the climbing and pull-up states
// and the three ladder navigation states.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"

#include <algorithm>
#include <cmath>

namespace
{
// Reduces the ladder the player touches to a climbing line and a face plane, then moves him along
// that line. Ladder_Update keeps m_LadderGuid and m_LadderBox, and AnalyseLadder fills
// m_vLadderTop, m_vLadderBottom and m_LadderPlane, which the states read. The climb state turns
// input into animation, speed scale and m_vMoveVelocity, and Nav_Ladder turns those into movement.
// Near the top the climb can hand over to the pull-up, which ends on the ground or in a fall. The
// collision radius narrowed on the ladder is given back by the exit code of the climb or, after a
// pull-up, of the pull-up.
constexpr f32 WLAD_PI = 3.14159265f;

struct wlad_tri
{
    vector3 V[3];
    s32 Longest = 0; // index of the first corner of the longest side
    // Below zero, so the first side measured is taken even if its length is 0.
    f32 Length = -1.0f;
    plane Plane;
};

// In a face split along its diagonal, the longest side is the diagonal and the next one an edge.
// Corners (0,0), (1,0), (1,5) give Longest 2 and the midpoint (0.5, 0) of the lower edge; the
// other half (0,0), (1,5), (0,5) gives (0.5, 5) on the upper one.
vector3 wlad_NextSideMid(const wlad_tri& T)
{
    const s32 a = (T.Longest + 1) % 3, b = (T.Longest + 2) % 3;
    return (T.V[a] + T.V[b]) * 0.5f;
}

// Starts an animation of the player's group by name; its frame index, or -1.
s32 wlad_Play(wemble* p, const char* pName, f32 Blend, qbool bRoot)
{
    anim_group* pGroup = p->m_AnimPlayer.GetAnimGroup();
    const s32 i = pGroup ? pGroup->FindAnimIndex(pName) : -1;
    if (i < 0)
        return -1;
    // An animation that is already current is left running, so the states can ask for it every
    // step without restarting it.
    if (i != p->GetCurrentAnim())
        p->m_AnimPlayer.SetAnim(i, bRoot, bRoot, Blend);
    return i;
}
} // namespace

void wemble::Ladder_Update(const guid* pSelected, s32 Count)
{
    qcontext Scope("wemble::Ladder_Update");
    if (m_LadderGuid)
    {
        object* pObj = g_ObjMgr.LockObject(m_LadderGuid);
        // The remembered ladder stays while the player overlaps its stored box, so triangles are
        // analysed only for a newly found ladder. Once it is lost, the search below runs in the
        // same step.
        if (pObj && coll_BoxesOverlap(GetBBox(), m_LadderBox))
            return;
        m_LadderGuid = 0;
    }
    for (s32 i = 0; i < Count; i++)
    {
        object* pObj = g_ObjMgr.LockObject(pSelected[i]);
        if (!pObj || !(pObj->GetAttrBits() & WEMBLE_LADDER_ATTR) || !coll_BoxesOverlap(pObj->GetBBox(), GetBBox()))
            continue;
        m_LadderGuid = pSelected[i];
        // AnalyseLadder gathers with this box and guid, so both are set before the call. If it
        // fails, the ladder is dropped and no other is tried this step.
        m_LadderBox = pObj->GetBBox();
        if (!AnalyseLadder())
            m_LadderGuid = 0;
        return;
    }
}

qbool wemble::AnalyseLadder()
{
    g_CollisionMgr.GatherTrianglesFromObject(&m_LadderBox, m_LadderGuid);
    const s32 n = std::min(g_CollisionMgr.m_NumGathered, COLLISION_MAX_GATHER);
    // The four triangles with the longest sides; every slot starts empty.
    wlad_tri Kept[4];
    s32 nKept = 0;
    for (s32 t = 0; t < n; t++)
    {
        const collision_gather_tri& G = g_CollisionMgr.m_GatherTris[t];
        wlad_tri T;
        T.V[0] = G.V0;
        T.V[1] = G.V1;
        T.V[2] = G.V2;
        for (s32 s = 0; s < 3; s++)
        {
            const f32 L = (T.V[(s + 1) % 3] - T.V[s]).Length();
            if (L > T.Length)
            {
                T.Length = L;
                T.Longest = s;
            }
        }
        if (nKept < 4)
        {
            Kept[nKept++] = T;
            continue;
        }
        // Finds the shortest kept triangle, which only a longer one may replace: with lengths 5,
        // 9, 7 and 8, a 6 takes the place of the 5 and a 4 is dropped.
        s32 iShort = 0;
        for (s32 k = 1; k < 4; k++)
            if (Kept[k].Length < Kept[iShort].Length)
                iShort = k;
        if (T.Length > Kept[iShort].Length)
            Kept[iShort] = T;
    }
    // Fewer than four triangles cannot make the two faces of a ladder.
    if (nKept < 4)
        return FALSE;
    for (wlad_tri& T : Kept)
    {
        vector3 N = (T.V[1] - T.V[0]).Cross(T.V[2] - T.V[0]);
        if (!N.SafeNormalize())
            return FALSE;
        T.Plane.Normal = N;
        T.Plane.D = -N.Dot(T.V[0]);
    }
    // Sorts the four into two pairs that face the same way. With normals +Z, -Z, -Z, +Z the first
    // agrees with neither the second nor the third, so the fourth is swapped in, giving +Z, +Z,
    // -Z, -Z.
    if (Kept[0].Plane.Normal.Dot(Kept[1].Plane.Normal) < 0.0f)
        std::swap(Kept[1], Kept[0].Plane.Normal.Dot(Kept[2].Plane.Normal) > 0.0f ? Kept[2] : Kept[3]);
    // The two faces must each be a pair of agreeing triangles.
    if (Kept[0].Plane.Normal.Dot(Kept[1].Plane.Normal) <= 0.0f || Kept[2].Plane.Normal.Dot(Kept[3].Plane.Normal) <= 0.0f)
        return FALSE;
    struct face
    {
        vector3 Top, Bottom;
        plane Plane;
    } Faces[2];
    for (s32 f = 0; f < 2; f++)
    {
        const vector3 a = wlad_NextSideMid(Kept[2 * f]), b = wlad_NextSideMid(Kept[2 * f + 1]);
        Faces[f].Top = a.y >= b.y ? a : b;
        Faces[f].Bottom = a.y >= b.y ? b : a;
        Faces[f].Plane = Kept[2 * f].Plane;
    }
    s32 Pick = 0;
    // On a leaning ladder the face whose normal points further up is the one to climb. With equal
    // heights, as on an upright ladder, the side the player stands on decides.
    if (Faces[0].Plane.Normal.y > Faces[1].Plane.Normal.y)
        Pick = 0;
    else if (Faces[0].Plane.Normal.y < Faces[1].Plane.Normal.y)
        Pick = 1;
    else
        Pick = Faces[0].Plane.Distance(GetPosition()) >= 0.0f ? 0 : 1;
    m_vLadderTop = Faces[Pick].Top;
    m_vLadderBottom = Faces[Pick].Bottom;
    m_LadderPlane = Faces[Pick].Plane;
    return TRUE;
}

qbool wemble::CanGrabLadder()
{
    if (!m_LadderGuid)
        return FALSE;
    const vector3& n = m_LadderPlane.Normal;
    f32 s, c;
    q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
    const vector3 f(s, 0.0f, c);
    // Away from the top he must be on the front side and face the ladder to within about 46
    // degrees of head-on. Within 75 units of the top he must instead face the way the normal
    // points, to within about 53 degrees, as when stepping out over the edge.
    if ((GetPosition() - m_vLadderTop).Length() >= 75.0f)
        return m_LadderPlane.Distance(GetPosition()) >= 0.0f && f.Dot(n) <= -0.7f ? TRUE : FALSE;
    return f.Dot(n) >= 0.6f ? TRUE : FALSE;
}

//------------------------------------------------------------------ CLIMB_LADDER

void wemble::ClimbLadder_Enter()
{
    FadeGlinderLight(); // the hands are busy: the sword's light goes
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 100000.0f;
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.SetDirty();
    const vector3& n = m_LadderPlane.Normal;
    vector3 d = m_vLadderBottom - GetPosition();
    d.y = 0.0f;
    if (!d.SafeNormalize())
        d = n * -1.0f;
    // Below 0.8 he comes from the side. With n = (0, 0, 1) and d = (1, 0, 0) the product is 0, r
    // becomes (0, 0, 1) and r.Dot(n) is 1, which picks jump_to_ladder_left. The fallback d above
    // always counts as head-on.
    if (std::fabs(d.Dot(n)) < 0.8f)
    {
        const vector3 r(-d.z, 0.0f, d.x);
        wlad_Play(this, r.Dot(n) <= 0.0f ? "jump_to_ladder_right" : "jump_to_ladder_left", 0.25f, TRUE);
        m_fMoveSpeedScale = 1.0f;
    }
    else
    {
        if (wlad_Play(this, "CLIMB_UP_LADDER", 0.0f, TRUE) >= 0)
        {
            anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
            // Starts on the last frame but one: with 30 frames, 28 modulo 29 is 28. The max keeps
            // the divisor above 0.
            B.m_Frame = q_fmod(static_cast<f32>(B.m_nFrames - 2), static_cast<f32>(std::max(B.m_nFrames - 1, 1)));
        }
        m_fMoveSpeedScale = 0.0f;
    }
    vector3 G;
    plane Plane;
    // Lifts him to four step heights above the ground, the height below which ClimbLadder_Advance
    // lets a descending player step off.
    if (FindGroundBelow(&G, &Plane))
        Move(G + vector3(0.0f, 4.0f * m_pTuning->m_fStepHeight, 0.0f), FALSE);
    SetNextState(NAV_LADDER);
    // Measured after the lift above, with the same 75 units as CanGrabLadder. The mount then
    // replaces the NAV_LADDER just requested.
    if ((GetPosition() - m_vLadderTop).Length() < 75.0f)
    {
        m_fMoveSpeedScale = 1.5f;
        wlad_Play(this, "mount_ladder_top", 0.0f, FALSE);
        SetNextState(NAV_LADDER_MOUNT);
    }
    m_fLadderDownTime = 0.0f;
    m_bLadderSlideArmed = 0;
}

void wemble::ClimbLadder_Advance()
{
    const wemble_input& In = m_Input;
    const vector3& n = m_LadderPlane.Normal;
    // 1. Up or down.
    qbool bUp = FALSE, bDown = FALSE;
    if (In.MoveX * In.MoveX + In.MoveY * In.MoveY > 0.1f)
    {
        if (In.KeyboardMove)
        {
            bUp = In.ForwardKeyHeld;
            bDown = In.BackKeyHeld;
        }
        else
        {
            // The stick's direction relative to his facing. Within 80 degrees of it means up and
            // within 80 degrees of the opposite means down; the 20 degree gaps at the sides mean
            // neither.
            const f32 a = q_ModAngle(wembleworld_ControlYaw(q_atan2(In.MoveY, In.MoveX), FALSE) - m_AnimPlayer.m_Yaw);
            bUp = a < 1.3962635f || a > 4.886922f;
            bDown = a > 1.7453293f && a < 4.537856f;
        }
    }
    // 2. Mounting from the top.
    if (IsAnimPlaying("mount_ladder_top"))
    {
        // Until the mount has played out, nothing below is reached, so jumping, sliding and
        // pulling up have to wait.
        if (!IsAnimFinished())
        {
            m_fMoveSpeedScale = 1.5f;
            return;
        }
        if (bDown)
        {
            if (wlad_Play(this, "CLIMB_DOWN_LADDER", 0.0f, TRUE) >= 0)
            {
                anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
                B.m_Frame = q_fmod(5.0f, static_cast<f32>(std::max(B.m_nFrames - 1, 1)));
            }
            m_fMoveSpeedScale = 0.0f;
        }
        else
        {
            wlad_Play(this, "ladder_idle", 0.125f, FALSE);
            vector3 Down = m_vLadderBottom - m_vLadderTop;
            if (Down.SafeNormalize())
                m_AnimPlayer.m_RootOffset = Down * 13.0f;
            m_fMoveSpeedScale = 1.0f;
        }
        m_AnimPlayer.SetDirty();
        SetNextState(NAV_LADDER);
    }
    // 3. Pull up at the top.
    if (bUp && (GetPosition() - m_vLadderTop).Length() < 41.0f && HasPullUpRoom())
    {
        WEMBLE_CHANGE_STATE(this, STATE_LADDER_PULLUP);
        return;
    }
    // 4. Off at the bottom.
    if (bDown || IsAnimPlaying("SLIDE_DOWN_LADDER"))
    {
        vector3 G;
        plane Plane;
        const qbool bGround = FindGroundBelow(&G, &Plane);
        const vector3 P = GetPosition();
        // He is off when he is near the line's lower end or close above ground. The ground test
        // also asks for 100 units from the top, so the ledge he has just left is not mistaken for
        // the foot.
        if ((P - m_vLadderBottom).Length() - m_pTuning->m_fRadius < 1.0f ||
            (bGround && P.y - G.y < 4.0f * m_pTuning->m_fStepHeight && (P - m_vLadderTop).Length() > 100.0f))
        {
            if (bGround)
            {
                vector3 Q = P;
                // Brings him to 1 unit above the ground: from height 50 over ground at 20 the move
                // is -29.
                HandleMove(Q, vector3(0.0f, G.y + 1.0f - P.y, 0.0f), 0.0f, -1.0f, 0, TRUE, TRUE);
                Move(Q, FALSE);
            }
            SetYaw(q_ModAngle(q_atan2(n.x, n.z)));
            m_bLadderSlideArmed = 0;
            WEMBLE_CHANGE_STATE(this, STATE_IDLE);
            return;
        }
    }
    // 5. Jump off backwards.
    if (In.JumpPressed && m_fStateTime > 0.5f)
    {
        m_vVelocity = n * m_pTuning->m_fClimbSpeed;
        SetYaw(q_ModAngle(q_atan2(n.x, n.z)));
        m_fLadderDownTime = 0.0f;
        m_bLadderSlideArmed = 0;
        WEMBLE_CHANGE_STATE(this, STATE_JUMP);
        return;
    }
    // 6.
    m_fMoveSpeedScale = 0.0f;
    // Cleared every step, because Nav_Ladder adds it each time and a slide would otherwise go on
    // after its button is released.
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    if ((IsAnimPlaying("jump_to_ladder_right") || IsAnimPlaying("jump_to_ladder_left")) && In.MoveDigitalY == 0.0f)
        m_fMoveSpeedScale = 1.0f;
    // 7-9. Slide, hold, climb.
    if (In.UseHeld || (m_bLadderSlideArmed && In.MoveDigitalY <= -1.0f))
    {
        wlad_Play(this, "SLIDE_DOWN_LADDER", 0.125f, TRUE);
        m_fMoveSpeedScale = 1.5f;
        // Added to the animation's own movement by Nav_Ladder; in a step of 0.02 seconds it is 7
        // units down.
        m_vMoveVelocity = vector3(0.0f, -350.0f, 0.0f);
    }
    else if (!bUp && !bDown)
    {
        if (IsAnimPlaying("SLIDE_DOWN_LADDER"))
            wlad_Play(this, "CLIMB_DOWN_LADDER", 0.0f, TRUE);
        m_fLadderDownTime = 0.0f;
        m_bLadderSlideArmed = 0;
    }
    else if (bUp)
    {
        wlad_Play(this, "CLIMB_UP_LADDER", 0.125f, TRUE);
        m_fMoveSpeedScale = 2.0f;
        m_bLadderSlideArmed = 0;
    }
    else
    {
        // Holding down climbs for half a second, about 25 steps of 0.02 seconds, and then arms the
        // slide. The slide itself starts on a later step, once MoveDigitalY is fully down.
        m_fLadderDownTime += m_fDeltaTime;
        if (m_fLadderDownTime < 0.5f)
        {
            wlad_Play(this, "CLIMB_DOWN_LADDER", 0.125f, TRUE);
            m_fMoveSpeedScale = 2.0f;
        }
        else
        {
            m_fLadderDownTime = 0.0f;
            m_bLadderSlideArmed = 1;
        }
    }
    // 10. The body leans with the ladder.
    m_AnimPlayer.m_Pitch = -q_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z));
    m_AnimPlayer.SetDirty();
}

void wemble::ClimbLadder_Exit()
{
    m_AnimPlayer.m_Pitch = 0.0f;
    m_AnimPlayer.SetDirty();
    m_bLadderSlideArmed = 0;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    // A pull-up keeps the narrow radius, and LadderPullup_Exit widens it instead. This relies on
    // m_NextState being set before the exit code runs.
    if (m_NextState != STATE_LADDER_PULLUP && m_CollRadius < m_pTuning->m_fRadius)
    {
        // On the ladder he is held closer to its face than his full width
        // allows; widening him where he stands would start him inside the
        // ladder, where the collision pins him against its corner. He first
        // steps back off the face (the move checked against walls) by what
        // his width grows, then takes it.
        const vector3& n = m_LadderPlane.Normal;
        const f32 h = std::sqrt(n.x * n.x + n.z * n.z);
        if (h > 1e-3f)
        {
            // One unit more than the radius grows, to leave a gap: from 20 to 30 he steps back 11.
            const f32 Grow = m_pTuning->m_fRadius - m_CollRadius + 1.0f;
            const vector3 P = GetPosition();
            vector3 Q = P;
            HandleMove(Q, vector3(n.x / h, 0.0f, n.z / h) * Grow, 0.0f, -1.0f, 0, TRUE, TRUE);
            Move(Q, FALSE);
        }
        m_CollRadius = m_pTuning->m_fRadius;
    }
}

//------------------------------------------------------------------ LADDER_PULLUP

void wemble::LadderPullup_Enter()
{
    wlad_Play(this, "ladder_dismount", 0.125f, TRUE);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset;
    m_AnimPlayer.SetDirty();
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    SetNextState(NAV_LADDER_PULLUP);
}

void wemble::LadderPullup_Advance()
{
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    // Progress through the animation, up to 1 at the last frame but one. With no animation or too
    // few frames it counts as 1, which skips the fade and avoids dividing by 0.
    const f32 h = (B.m_iAnim >= 0 && B.m_nFrames > 2) ? B.m_Frame / static_cast<f32>(B.m_nFrames - 2) : 1.0f;
    if (h < 0.3f)
    {
        // Fades the offset out over the first 30 percent: at h = 0.15, t is 0.5 and half of it is
        // left. What remains after the last faded step is zeroed by LadderPullup_Exit.
        const f32 t = h / 0.3f;
        m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset * (1.0f - t);
        m_AnimPlayer.SetDirty();
        return;
    }
    // m_bOnGround comes from Nav_LadderPullup. Ground ends the state even while the animation is
    // still playing; the animation's end matters only when there is none.
    if (m_bOnGround)
        WEMBLE_CHANGE_STATE(this, m_Input.MoveMagnitude > m_pTuning->m_fStickDeadZone ? STATE_RUN : STATE_LAND);
    else if (IsAnimFinished())
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
}

void wemble::LadderPullup_Exit()
{
    m_CollRadius = m_pTuning->m_fRadius;
    // Takes over the yaw he has on the ladder, so that the stored facing agrees with the body when
    // the next state begins.
    m_fFacingYaw = m_AnimPlayer.m_Yaw;
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.m_Pitch = 0.0f;
    m_AnimPlayer.SetDirty();
}

//------------------------------------------------------------------ the ladder navigation states

void wemble::Nav_Ladder(qbool bMount)
{
    const f32 dt = m_fDeltaTime;
    const vector3& n = m_LadderPlane.Normal;
    const f32 Face = q_ModAngle(q_atan2(n.x, n.z) + WLAD_PI);
    f32 Pitch = m_AnimPlayer.m_Pitch;
    if (bMount)
    {
        // An upright face gives 0, and n = (0, 0.5, 0.866) gives about -0.52. The pitch moves
        // there by at most 2 radians a second; outside the mount it stays as ClimbLadder_Advance
        // set it.
        const f32 Want = -q_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z));
        Pitch += std::clamp(q_MinAngleDiff(Want, Pitch), -2.0f * dt, 2.0f * dt);
    }
    m_AnimPlayer.SetRotation(Pitch, Face, m_AnimPlayer.m_Roll);
    const vector3 D = RootMotionStep(FALSE);
    // The same 0.667 as in the distance from the line below, so his narrowed width just reaches
    // the face.
    if (!bMount)
        m_CollRadius = 0.667f * m_pTuning->m_fRadius;
    const vector3 P = GetPosition();
    const vector3 W = P + D + m_vMoveVelocity * dt;
    // The nearest point of the climbing line, held off the face.
    const vector3 Seg = m_vLadderTop - m_vLadderBottom;
    const f32 L2 = Seg.LengthSquared();
    // The wanted point is projected onto the line and held between its ends. With the bottom at
    // the origin, the top at (0, 200, 0) and W = (5, 50, 3), t is 0.25 and T is (0, 50, 0), so
    // sideways motion is dropped. A line without length gives its bottom.
    const f32 t = L2 > 0.0f ? std::clamp((W - m_vLadderBottom).Dot(Seg) / L2, 0.0f, 1.0f) : 0.0f;
    const vector3 T = m_vLadderBottom + Seg * t;
    // While mounting he is held behind the face, on the side away from the normal; while climbing,
    // in front of it.
    const vector3 U = bMount ? T - n * (0.5f * m_pTuning->m_fRadius) : T + n * (0.667f * m_pTuning->m_fRadius);
    vector3 Q = P;
    HandleMove(Q, U - P, 0.0f, -1.0f, 0, TRUE, TRUE);
    Move(Q, FALSE);
    // Taken from the distance really covered, so a blocked move gives a lower speed. The step time
    // must not be 0.
    m_vVelocity = (GetPosition() - P) * (1.0f / dt);
}

void wemble::Nav_LadderPullup()
{
    const f32 dt = m_fDeltaTime;
    vector3 G;
    plane Plane;
    // Judged before this step's movement, from the position the last step left.
    m_bOnGround = (FindGroundBelow(&G, &Plane) && GetPosition().y - G.y < m_pTuning->m_fStepHeight) ? 1 : 0;
    vector3 M = RootMotionStep(TRUE);
    f32 s, c;
    q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
    M += vector3(s, 0.0f, c) * (150.0f * dt);
    M.y -= 1.5f * m_pTuning->m_fGravity * dt * dt;
    const vector3 P = GetPosition();
    // The pull-up lifts him onto the ledge at the ladder's top, never higher:
    // pulled up from the top itself (taken from above, then straight back
    // up), the animation's whole rise carried him half a metre into the air,
    // where he never found his footing and was carried on over the ledge's
    // far side.
    const f32 Highest = m_vLadderTop.y + 0.5f * m_pTuning->m_fStepHeight;
    // With the top at 200 and a step height of 20, Highest is 210: at 205 a rise of 8 is cut to 5,
    // and at 212 it becomes 0 without pulling him down. Downward movement is left alone.
    if (M.y > 0.0f && P.y + M.y > Highest)
        M.y = std::max(Highest - P.y, 0.0f);
    vector3 Q = P;
    HandleMove(Q, M, 0.0f, -1.0f, 0, TRUE, TRUE);
    Move(Q, FALSE);
    m_vVelocity = (GetPosition() - P) * (1.0f / dt);
}
