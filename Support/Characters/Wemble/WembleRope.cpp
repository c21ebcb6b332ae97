// Ropes, chains and vines from the player's side: the scan for a strand in
// reach, the player's own copy of its segments, grabbing, the hands moving
// along the segments (up, down, sideways on a stretched one), the body
// hanging below the hand point, the pushes that swing the strand, sliding,
// jumping to another rope in front and letting go.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <algorithm>
#include <cmath>

//------------------------------------------------------------------ the rope type's answers

static const wemble_rope_hooks s_WembleRopeNeutral = {};
// Never null: with no hooks installed it points to the neutral table, whose entries are all null.
// The wrappers below therefore test just the entry they call and give a plain answer when it is
// absent, so the climbing code needs no checks of its own.
static const wemble_rope_hooks* s_pWembleRope = &s_WembleRopeNeutral;

void wemblerope_SetHooks(const wemble_rope_hooks* pHooks) { s_pWembleRope = pHooks ? pHooks : &s_WembleRopeNeutral; }
Q_HOOK_TABLE(wemble_rope_hooks);
const wemble_rope_hooks& wemblerope_GetHooks() { return *s_pWembleRope; }

// A strand of n points has n - 1 segments. A null rope gives 0, which the callers treat as nothing
// to hold or push.
s32 wemblerope_NumPoints(object* p) { return p && s_pWembleRope->GetNumPoints ? s_pWembleRope->GetNumPoints(p) : 0; }
vector3 wemblerope_Point(object* p, s32 i)
{
    if (!p)
        return vector3(0.0f, 0.0f, 0.0f);
    return s_pWembleRope->GetPoint ? s_pWembleRope->GetPoint(p, i) : p->GetPosition();
}
void wemblerope_AddImpulse(object* p, const vector3& Impulse, s32 i)
{
    if (p && s_pWembleRope->AddPointImpulse)
        s_pWembleRope->AddPointImpulse(p, Impulse, i);
}
void wemblerope_SetHeldPoint(object* p, s32 i)
{
    if (p && s_pWembleRope->SetHeldPoint)
        s_pWembleRope->SetHeldPoint(p, i);
}
// Without the hook an existing rope can be held and a null one cannot. The two answers below fall
// back to vertical and to kind 1, an ordinary rope.
qbool wemblerope_IsHoldable(object* p) { return p && s_pWembleRope->IsHoldable ? s_pWembleRope->IsHoldable(p) : (p ? TRUE : FALSE); }
qbool wemblerope_IsVertical(object* p) { return p && s_pWembleRope->IsVertical ? s_pWembleRope->IsVertical(p) : TRUE; }
s32 wemblerope_Kind(object* p) { return p && s_pWembleRope->GetKind ? s_pWembleRope->GetKind(p) : 1; }

namespace
{
constexpr f32 WROPE_PI = 3.14159265f;
// Where the hands are relative to the player's position at yaw 0: 83 up and 29 forward. It is
// added to find the hand point and subtracted to place the body under a point of the strand.
const vector3 WROPE_HANG_OFFSET(0.0f, 83.0f, 29.0f);
const vector3 WROPE_STRETCHED_OFFSET(0.0f, 90.0f, 29.0f);
constexpr f32 WROPE_GRAB_REACH = 100.0f;
constexpr f32 WROPE_JUMP_REACH = 700.0f;
constexpr f32 WROPE_JUMP_HALF_ANGLE = 0.3f;

// Turns v about the vertical axis so that +z points along (sin Yaw, cos Yaw), the heading
// convention used throughout. At a yaw of a quarter turn (0, 83, 29) becomes (29, 83, 0).
vector3 wrope_Turn(const vector3& v, f32 Yaw)
{
    f32 s, c;
    q_sincos(Yaw, &s, &c);
    return vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

// Squared distance from P to the segment, with the nearest point's share of it in pT. For A (0, 0,
// 0), B (0, -100, 0) and P (30, -25, 0) the share is 0.25 and the result 900. A segment of no
// length counts as point A.
f32 wrope_DistSq(const vector3& A, const vector3& B, const vector3& P, f32* pT = nullptr)
{
    const vector3 AB = B - A;
    const f32 L2 = AB.LengthSquared();
    const f32 t = L2 > 0.0f ? std::clamp((P - A).Dot(AB) / L2, 0.0f, 1.0f) : 0.0f;
    if (pT)
        *pT = t;
    return (A + AB * t - P).LengthSquared();
}

f32 wrope_SegLength(const vector3* pSeg)
{
    const f32 t = (pSeg[1] - pSeg[0]).Length();
    // Callers divide by this length, so collapsed segments report 0.1 instead of nearly zero.
    return t < 0.001f ? 0.1f : t;
}
} // namespace

//------------------------------------------------------------------ scan and copy

void wemble::Rope_ScanForRopes(const guid* pSelected, s32 Count)
{
    qcontext Scope("wemble::Rope_ScanForRopes");
    // While holding on, the scan only refreshes the copy of the held strand, because its points
    // keep swinging. If the rope has vanished the hold is dropped and the scan looks for another.
    if (m_bOnRope)
    {
        if (g_ObjMgr.LockObject(m_RopeGuid))
        {
            RefreshRopeSegments();
            return;
        }
        m_RopeGuid = 0;
        m_bOnRope = 0;
    }
    for (s32 i = 0; i < Count; i++)
    {
        object* pObj = g_ObjMgr.LockObject(pSelected[i]);
        if (!pObj || !(pObj->GetAttrBits() & WEMBLE_ROPE_ATTR))
            continue;
        // CanGrabRope works on m_RopeGuid and the copied segments, so each candidate is installed
        // first and taken back if it is out of reach. The first one that can be grabbed wins.
        m_RopeGuid = pSelected[i];
        m_RopeBox = pObj->GetBBox();
        RefreshRopeSegments();
        if (CanGrabRope())
            return;
        m_RopeGuid = 0;
    }
}

void wemble::RefreshRopeSegments()
{
    object* pRope = g_ObjMgr.LockObject(m_RopeGuid);
    const s32 n = wemblerope_NumPoints(pRope);
    if (n != m_NumRopeSegments + 1)
    {
        // When the number of segments changes, the held index moves by the same amount and so
        // keeps its distance from the bottom end. Holding segment 3 of 10 when the strand shrinks
        // to 8 gives 3 + (8 - 10) = 1.
        m_RopeSegment = std::max(m_RopeSegment + (n - 1 - m_NumRopeSegments), 0);
        // A longer strand than the copy can hold keeps its first segments.
        m_NumRopeSegments = std::clamp(n - 1, 0, WEMBLE_ROPE_MAX_SEGMENTS);
    }
    m_RopeSegment = std::clamp(m_RopeSegment, 0, std::max(m_NumRopeSegments - 1, 0));
    for (s32 i = 0; i < m_NumRopeSegments; i++)
    {
        m_RopeSegments[i][0] = wemblerope_Point(pRope, i);
        m_RopeSegments[i][1] = wemblerope_Point(pRope, i + 1);
    }
}

qbool wemble::CanGrabRope()
{
    // The rope just left is refused until its delay runs out; otherwise a jump or a let-go would
    // catch it again at once, as it is still within reach.
    if (!m_RopeGuid || (m_RopeGuid == m_LastRopeGuid && m_fRopeRegrabDelay > 0.0f))
        return FALSE;
    object* pRope = g_ObjMgr.LockObject(m_RopeGuid);
    if (!pRope || !wemblerope_IsHoldable(pRope))
        return FALSE;
    const vector3 H = GetPosition() + wrope_Turn(WROPE_HANG_OFFSET, m_AnimPlayer.m_Yaw);
    for (s32 i = 0; i < m_NumRopeSegments; i++)
        if (wrope_DistSq(m_RopeSegments[i][0], m_RopeSegments[i][1], H) < WROPE_GRAB_REACH * WROPE_GRAB_REACH)
            return TRUE;
    return FALSE;
}

//------------------------------------------------------------------ holding and moving

void wemble::GrabRope(vector3* pPosition, f32* pYaw)
{
    m_RopeSegment = -1;
    m_fRopeParam = 0.0f;
    m_bRopeVertical = wemblerope_IsVertical(g_ObjMgr.LockObject(m_RopeGuid)) ? 1 : 0;
    const vector3 H =
        GetPosition() + wrope_Turn(m_bRopeVertical ? WROPE_HANG_OFFSET : WROPE_STRETCHED_OFFSET, m_AnimPlayer.m_Yaw);
    f32 Best = 0.0f;
    for (s32 i = 0; i < m_NumRopeSegments; i++)
    {
        f32 t = 0.0f;
        const f32 d = wrope_DistSq(m_RopeSegments[i][0], m_RopeSegments[i][1], H, &t);
        if (m_RopeSegment < 0 || d < Best)
        {
            Best = d;
            m_RopeSegment = i;
            m_fRopeParam = t; // the nearest point's share of the segment
        }
    }
    if (m_RopeSegment < 0)
        m_RopeSegment = 0;
    m_fFacingYaw = m_AnimPlayer.m_Yaw;
    *pYaw = m_AnimPlayer.m_Yaw;
    GetRopeHangPosition(pPosition, pYaw);
}

void wemble::GetRopeHangPosition(vector3* pPosition, f32* pYaw)
{
    if (m_NumRopeSegments <= 0)
    {
        *pPosition = GetPosition();
        return;
    }
    const s32 s = std::clamp(m_RopeSegment, 0, m_NumRopeSegments - 1);
    const vector3 A = m_RopeSegments[s][0], B = m_RopeSegments[s][1];
    const vector3 P = A + (B - A) * m_fRopeParam;
    // On a hanging strand the body may face any way, so the yaw comes from the keyboard's move
    // angle or the facing yaw. The body goes where the turned hand offset lands on P: for P (0,
    // 500, 0) and yaw 0 that is (0, 417, -29).
    if (m_bRopeVertical)
    {
        *pYaw = m_Input.KeyboardMove ? m_Input.MoveAngle : m_fFacingYaw;
        *pPosition = P - wrope_Turn(WROPE_HANG_OFFSET, *pYaw);
        return;
    }
    // Downward crossed with the segment gives a horizontal normal to the rope. A segment that runs
    // straight up and down has none, hence the fallback to +z.
    vector3 n = ((A - vector3(0.0f, 1000.0f, 0.0f)) - A).Cross(B - A);
    if (!n.SafeNormalize())
        n = vector3(0.0f, 0.0f, 1.0f);
    f32 Yaw = q_atan2(n.x, n.z);
    // If the normal points to the player's side the yaw is turned by half a circle, so the body
    // faces the rope and stays on the side it is already on.
    if (n.Dot(GetPosition() - A) > 0.0f)
        Yaw = q_ModAngle(Yaw + WROPE_PI);
    *pYaw = Yaw;
    *pPosition = P - wrope_Turn(WROPE_STRETCHED_OFFSET, Yaw);
}

// Spends the length of D along the strand, carrying the rest over segment joints. The direction of
// D only decides, segment by segment, whether to go towards the last or the first one. With
// segments of 50 and a share of 0.8, a move of 20 uses 10 to reach the joint and ends at 0.2 of
// the next. The guard bounds the loop whatever the shape of the strand.
void wemble::ClimbAlongRope(const vector3& D)
{
    f32 g = D.Length();
    if (g < 0.01f || m_NumRopeSegments <= 0)
        return;
    const vector3 u = D * (1.0f / g);
    m_RopeSegment = std::clamp(m_RopeSegment, 0, m_NumRopeSegments - 1);
    for (s32 Guard = 0; g > 0.01f && Guard <= WEMBLE_ROPE_MAX_SEGMENTS; Guard++)
    {
        const vector3* pSeg = m_RopeSegments[m_RopeSegment];
        const f32 t = wrope_SegLength(pSeg);
        const f32 o = t * m_fRopeParam;
        if ((pSeg[1] - pSeg[0]).Dot(u) > 0.0f)
        {
            // Down the strand.
            if (o + g <= t)
            {
                m_fRopeParam = (o + g) / t;
                return;
            }
            if (m_RopeSegment >= m_NumRopeSegments - 1)
            {
                m_fRopeParam = 1.0f;
                return;
            }
            g = o + g - t;
            m_RopeSegment++;
            m_fRopeParam = 0.0f;
        }
        else
        {
            // Up the strand; the top two segments are out of reach.
            if (o - g >= 0.0f)
            {
                m_fRopeParam = (o - g) / t;
                return;
            }
            // Segment 2 is the last one reached from below: the climb stops at its upper end. A
            // hold that began higher stops at the upper end of its own segment.
            if (m_RopeSegment <= 2)
            {
                m_fRopeParam = 0.0f;
                return;
            }
            // The part already climbed is taken off and the walk goes on from the lower end of the
            // segment above. With a length of 50, a share of 0.1 and a move of 15, 10 are left and
            // the result is 0.8.
            g = g - o;
            m_RopeSegment--;
            m_fRopeParam = 1.0f;
        }
    }
}

// Spreads a push over the whole strand, full at point s and fading evenly towards both ends. With
// 8 points and s = 4, points 0 to 3 get 0, 0.25, 0.5 and 0.75, point 4 gets 1, and 5 to 7 get
// 0.75, 0.5 and 0.25. The range check also keeps both divisors above zero where they are used.
void wemble::PushRope(s32 s, const vector3& v)
{
    object* pRope = g_ObjMgr.LockObject(m_RopeGuid);
    const s32 c = wemblerope_NumPoints(pRope);
    if (!pRope || c <= 0 || s < 0 || s >= c)
        return;
    const vector3 Push = v * m_fDeltaTime;
    for (s32 i = 0; i < s; i++)
        wemblerope_AddImpulse(pRope, Push * (1.0f - static_cast<f32>(s - i) / static_cast<f32>(s)), i);
    for (s32 k = 0; s + k < c; k++)
        wemblerope_AddImpulse(pRope, Push * (1.0f - static_cast<f32>(k) / static_cast<f32>(c - s)), s + k);
}

qbool wemble::FindRopeToJumpTo(f32* pYaw)
{
    const f32 Heading = m_AnimPlayer.m_Yaw;
    const vector3 H = GetPosition() + wrope_Turn(WROPE_HANG_OFFSET, Heading);
    f32 s1, c1, s2, c2;
    // The two normals bound a wedge ahead of the player. Each is the heading turned by a quarter
    // circle less 0.3 radians, so a direction that is not behind either lies within about 17
    // degrees of the heading.
    q_sincos(Heading + WROPE_JUMP_HALF_ANGLE - WROPE_PI * 0.5f, &s1, &c1);
    q_sincos(Heading - WROPE_JUMP_HALF_ANGLE + WROPE_PI * 0.5f, &s2, &c2);
    const vector3 N1(s1, 0.0f, c1), N2(s2, 0.0f, c2);
    f32 Best = WROPE_JUMP_REACH * WROPE_JUMP_REACH;
    bool bFound = false;
    vector3 Target = H; // the nearest rope point, once bFound
    const s32 Depth = g_ObjMgr.StartTypeLoop(ROPE_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && !(Slot & 0x8000); Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pRope = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!pRope || pRope->GetGuid() == m_RopeGuid)
            continue;
        const vector3 d = pRope->GetPosition() - H;
        // This first test is flat and uses the rope object's position; the points are then
        // measured in three dimensions, so a rope can pass here and still have no point within
        // 700.
        if (d.x * d.x + d.z * d.z >= WROPE_JUMP_REACH * WROPE_JUMP_REACH || N1.Dot(d) < 0.0f || N2.Dot(d) < 0.0f)
            continue;
        const s32 n = wemblerope_NumPoints(pRope);
        for (s32 i = 0; i < n; i++)
        {
            const vector3 P = wemblerope_Point(pRope, i);
            const f32 q = (P - H).LengthSquared();
            if (q < Best)
            {
                Best = q;
                Target = P;
                bFound = true;
            }
        }
    }
    // Closes the type loop opened above and has to be reached on each path, which is why the loop
    // body has no return. pYaw is left alone when nothing was found, and it may be null.
    g_ObjMgr.EndTypeLoop(Depth);
    if (bFound && pYaw)
        *pYaw = q_atan2(Target.x - H.x, Target.z - H.z);
    return bFound ? TRUE : FALSE;
}

void wemble::NavRope()
{
    const vector3 Kept = GetPosition();
    vector3 d(0.0f, 0.0f, 0.0f);
    f32 YawDelta = 0.0f;
    m_AnimPlayer.SetPosition(Kept);
    // The climbing animation supplies the movement. Scaling its time by m_fMoveSpeedScale
    // therefore changes the look and the distance together, and ClimbAlongRope turns that distance
    // into a new place on the strand.
    m_AnimPlayer.Advance(m_fDeltaTime * m_fMoveSpeedScale, d, YawDelta);
    d.x *= m_fMoveScaleXZ;
    d.z *= m_fMoveScaleXZ;
    d.y *= m_fMoveScaleY;
    if (m_Input.MoveMagnitude < 0.1f || !q_IsValid(d.x) || !q_IsValid(d.y) || !q_IsValid(d.z))
        d = vector3(0.0f, 0.0f, 0.0f);
    ClimbAlongRope(d);
    vector3 P;
    f32 Yaw = m_AnimPlayer.m_Yaw;
    GetRopeHangPosition(&P, &Yaw);
    object* pRope = g_ObjMgr.LockObject(m_RopeGuid);
    const s32 c = wemblerope_NumPoints(pRope);
    // The player's weight pulls down on both points of the held segment, and sideways movement
    // swings them. The tests against c skip points the strand does not have, or both if the rope
    // is gone.
    const vector3 f(15.0f * d.x, -1000.0f * m_fDeltaTime, 15.0f * d.z);
    if (m_RopeSegment + 1 < c)
        wemblerope_AddImpulse(pRope, f, m_RopeSegment + 1);
    if (m_RopeSegment < c)
        wemblerope_AddImpulse(pRope, f, m_RopeSegment);
    Move(P, FALSE);
    // Taken from the real displacement, so a player who lets go into STATE_FALL leaves with the
    // speed of the swinging strand.
    m_vVelocity = (P - Kept) * (1.0f / m_fDeltaTime);
    m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, Yaw, m_AnimPlayer.m_Roll);
}

//------------------------------------------------------------------ ROPE_CLIMB

namespace
{
const char* wrope_SwaySound(s32 Kind) { return Kind == 0 ? "VineSway" : (Kind == 2 ? "ChainSway" : "RopeSway"); }
const char* wrope_ClimbSound(s32 Kind) { return Kind == 2 ? "WembleRopeClimbChain" : "WembleRopeClimbRope"; }
} // namespace

// The level's globals object hears of every catch (its AI trigger "Wemble
// Jumps On Vine"): through the installed hook, else straight to the first
// globals object.
static void wrope_TellGlobals(obj_message& Msg)
{
    if (const wemble_objects& O = wembleobjects_Get(); O.SendToGlobals)
    {
        O.SendToGlobals(&Msg);
        return;
    }
    s32 Slot = -1;
    object* pGlobals = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    while (pGlobals && !pGlobals->IsActive())
        pGlobals = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    if (pGlobals)
        g_ObjMgr.SendMessage(pGlobals->GetGuid(), &Msg);
}

void wemble::RopeClimb_Enter()
{
    FadeGlinderLight(); // the hands are busy: the sword's light goes
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 100000.0f;
    PlayAnim("EDGE_IDLE", 0.125f, TRUE);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset;
    m_AnimPlayer.SetDirty();
    SetNextState(NAV_ROPE);
    obj_message Msg;
    Msg.type = MSG_WEMBLE_JUMPS_ON_VINE;
    Msg.guid = m_RopeGuid;
    wrope_TellGlobals(Msg);
    vector3 P;
    f32 Yaw = m_AnimPlayer.m_Yaw;
    // Needs the segments left by the scan. m_bOnRope is raised only after the body has been
    // placed, and from then on the scan refreshes this strand instead of looking for others.
    GrabRope(&P, &Yaw);
    Move(P, FALSE);
    m_bOnRope = 1;
    SetYaw(Yaw);
    // m_vVelocity still holds the speed of arrival, so a fast catch swings the strand harder.
    // PushRope multiplies by the step time: at 1/30 second the factor 30 passes the velocity on
    // unchanged.
    PushRope(m_RopeSegment, m_vVelocity * 30.0f);
    m_Sounds.Play(wrope_SwaySound(wemblerope_Kind(g_ObjMgr.LockObject(m_RopeGuid))));
    m_LastRopeGuid = 0;
}

void wemble::RopeClimb_Advance()
{
    const wemble_input& In = m_Input;
    // Only the yes or no is wanted here, to choose the reaching animations; the jump below asks
    // again for the yaw.
    m_bRopeJumpTarget = FindRopeToJumpTo(nullptr);
    object* pRope = g_ObjMgr.LockObject(m_RopeGuid);
    if (!pRope)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    // Repeated each step because climbing changes the held segment. RopeClimb_Exit sends -1 to end
    // it.
    wemblerope_SetHeldPoint(pRope, m_RopeSegment);
    f32 s, c;
    if (!wemblerope_IsHoldable(pRope))
    {
        // A strand that can no longer be held throws the player off backwards and slightly up at a
        // speed of 100, and gets a push the other way.
        q_sincos(m_AnimPlayer.m_Yaw + WROPE_PI, &s, &c);
        vector3 Away = vector3(s, 0.25f, c);
        Away.SafeNormalize();
        m_vVelocity = Away * 100.0f;
        PushRope(m_RopeSegment, m_vVelocity * -10.0f);
        WEMBLE_CHANGE_STATE(this, STATE_JUMP);
        return;
    }
    if (m_bPainPending)
    {
        m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
        m_fRopeRegrabDelay = q_frand(0.15f, 0.25f);
        WEMBLE_CHANGE_STATE(this, STATE_JUMP);
        return;
    }
    if (In.JumpPressed && m_fStateTime > 0.5f)
    {
        // Remembered before the state change, since RopeClimb_Exit clears m_RopeGuid. Together
        // with the delay it stops CanGrabRope from taking the same rope again in mid-jump.
        m_LastRopeGuid = m_RopeGuid;
        m_fRopeRegrabDelay = 60.0f;
        f32 Yaw = m_AnimPlayer.m_Yaw;
        // With another rope ahead the jump is aimed at its nearest point, otherwise it goes
        // straight on. The body is turned at once so that it matches the launch direction.
        if (!FindRopeToJumpTo(&Yaw))
            Yaw = m_AnimPlayer.m_Yaw;
        m_fFacingYaw = Yaw;
        m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, Yaw, m_AnimPlayer.m_Roll);
        q_sincos(Yaw, &s, &c);
        m_vVelocity = vector3(s, 0.0f, c) * (m_pTuning->m_fClimbSpeed * 1.667f) +
                      vector3(0.0f, m_pTuning->m_fJumpSpeed * 0.75f, 0.0f);
        PushRope(m_RopeSegment, m_vVelocity * -10.0f);
        WEMBLE_CHANGE_STATE(this, STATE_JUMP);
        return;
    }
    if (In.UseHeld)
    {
        m_LastRopeGuid = m_RopeGuid;
        m_Input.AttackPressed = 0;
        m_fRopeRegrabDelay = 60.0f;
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    const s32 Kind = wemblerope_Kind(pRope);
    m_fMoveSpeedScale = 1.0f;
    if (!m_bRopeVertical)
    {
        // Sideways along a stretched rope, as the camera sees it.
        f32 x = In.MoveX;
        vector3 Cam;
        q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
        if (const wemble_world& W = wembleworld_Get(); W.GetCameraPosition && W.GetCameraPosition(&Cam))
        {
            vector3 View = GetPosition() - Cam;
            // A camera looking at the player's front sees left and right swapped, so the input is
            // mirrored to keep the movement in the direction pressed on screen.
            if (View.SafeNormalize() && View.Dot(vector3(s, 0.0f, c)) < 0.0f)
                x = -x;
        }
        if (std::fabs(x) >= 0.25f)
        {
            PlayAnim(x <= 0.0f ? "EDGE_LEFT" : "EDGE_RIGHT", 0.125f, TRUE);
            m_fMoveSpeedScale = std::fabs(x);
        }
        else
            PlayAnim("EDGE_IDLE", 0.125f, TRUE);
        m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset;
        m_AnimPlayer.SetDirty();
        return;
    }
    const f32 y = In.MoveY;
    const bool bNearBottom = m_RopeSegment >= m_NumRopeSegments - 1 && m_fRopeParam > 0.75f;
    if (std::fabs(y) < 0.25f)
    {
        m_fRopeSlideTime = 0.0f;
        if (IsAnimPlaying("ROPE_SLIDE"))
            PlayAnim("ROPE_STOP_SLIDE", 0.125f, TRUE);
        else if (IsAnimPlaying("ROPE_STOP_SLIDE") && !IsAnimFinished())
        {
        }
        else if (!m_bRopeJumpTarget)
            PlayAnim("ROPE_IDLE", 0.125f, TRUE);
        else if (!IsAnimPlaying("ROPE_REACH_IDLE") && !(IsAnimPlaying("ROPE_REACH") && IsAnimFinished()))
            PlayAnim("ROPE_REACH", 0.125f, TRUE);
        else
            PlayAnim("ROPE_REACH_IDLE", 0.125f, TRUE);
    }
    else if (y <= -0.25f)
    {
        // Only a pull beyond 0.8 counts towards the slide, which begins after more than one second
        // of it. Between 0.25 and 0.8 the time is kept, not reset; near the bottom it is reset, so
        // a slide ends there.
        if (std::fabs(y) > 0.8f)
            m_fRopeSlideTime += m_fDeltaTime;
        if (bNearBottom)
            m_fRopeSlideTime = 0.0f;
        if (m_fRopeSlideTime > 1.0f)
        {
            PlayAnim("ROPE_SLIDE", 0.125f, TRUE);
            m_fMoveSpeedScale = 1.0f;
            anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
            const anim_info* pInfo = pGroup ? pGroup->GetAnim(GetCurrentAnim()) : nullptr;
            const f32 L = pInfo && pInfo->FPS > 0 ? static_cast<f32>(pInfo->nFrames) / pInfo->FPS : 1.0f;
            // L is the length of the clip in seconds, so the slide covers 300 units per pass of
            // the clip whatever its length: 30 frames at 30 per second give -300, 60 frames give
            // -150.
            m_AnimPlayer.m_ExtraVelocity = vector3(0.0f, -300.0f / L, 0.0f);
            m_AnimPlayer.SetDirty();
        }
        else if (bNearBottom)
            PlayAnim("ROPE_IDLE", 0.125f, TRUE);
        else
        {
            PlayAnim("ROPE_CLIMB_DOWN", 0.125f, TRUE);
            // Climbing down runs at twice the input, so half input already plays at normal speed,
            // while climbing up uses the input as it is.
            m_fMoveSpeedScale = 2.0f * std::fabs(y);
            m_Sounds.Play(wrope_ClimbSound(Kind));
        }
    }
    else
    {
        m_fRopeSlideTime = 0.0f;
        if (m_RopeSegment == 0 && m_fRopeParam < 0.25f)
            PlayAnim("ROPE_IDLE", 0.125f, TRUE);
        else
        {
            PlayAnim("ROPE_CLIMB_UP", 0.125f, TRUE);
            m_fMoveSpeedScale = y;
            m_Sounds.Play(wrope_ClimbSound(Kind));
        }
    }
    // The added slide velocity would otherwise carry on into the climbing and idle animations.
    if (!IsAnimPlaying("ROPE_SLIDE"))
        m_AnimPlayer.m_ExtraVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset;
    m_AnimPlayer.SetDirty();
    // Turns the body around a hanging strand, at full input by half a circle per second.
    // GetRopeHangPosition uses this yaw when movement does not come from the keyboard.
    if (std::fabs(In.MoveX) > 0.75f)
        m_fFacingYaw = q_ModAngle(m_fFacingYaw + m_fDeltaTime * In.MoveX * WROPE_PI);
}

void wemble::RopeClimb_Exit()
{
    // The rope has to be told before m_RopeGuid is cleared, as it could not be found afterwards.
    // m_LastRopeGuid is left alone, because the delay after a jump still needs it.
    if (object* pRope = g_ObjMgr.LockObject(m_RopeGuid))
        wemblerope_SetHeldPoint(pRope, -1);
    m_RopeGuid = 0;
    m_fRopeParam = 0.0f;
    m_NumRopeSegments = 0;
    m_RopeSegment = 0;
    m_bOnRope = 0;
    m_AnimPlayer.m_ExtraVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.SetDirty();
    m_Sounds.Play("JumpFromVine");
}
