// The player's side of push boxes: the candidate in front of the player,
// taking hold and letting go with the use button, the PUSH_BLOCK state with
// its animations, and the rules that end a push (an enemy near, pain, a box
// pushed over an edge, the box gone).
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Lets the player find, take, push, flip and drop a box. A scan picks the candidate, and the use
// button either takes it, which enters STATE_PUSH_BLOCK, or lets it go. While that state runs,
// PushBlock_Advance reads the input, picks the animation and raises or lowers WPUSH_PUSHING, and
// PushBox_FollowPlayer then reads that bit to carry the box along with the player's displacement.
// The box is reached through the wemble_objects hooks, and each hook is tested before the call,
// with a fallback where it is not installed. The held guid ties the steps together and is looked
// up again on each use, because the box can vanish.
constexpr u32 WPUSH_PUSHING = 1u << 0;
// Set by PushBox_CheckForActivatePushBox when the box it looks at is in state 0, and read by
// ShowPushBoxMarker. Both constants are bits of m_PushFlags; the plain 2u and 4u tested further
// down belong to the box's own flag word and are unrelated.
constexpr u32 WPUSH_FREE_NEAR = 1u << 1;

const wemble_objects& wpush_O() { return wembleobjects_Get(); }
// State 0 means free to take, 1 is requested on taking hold and 2 on a drop over an edge. Without
// the hook a box counts as free.
s32 wpush_State(object* pBox)
{
    return wpush_O().PushBox_GetState ? wpush_O().PushBox_GetState(pBox) : 0;
}
void wpush_Request(object* pBox, s32 State)
{
    if (pBox && wpush_O().PushBox_SetRequestedState)
        wpush_O().PushBox_SetRequestedState(pBox, State);
}
u32 wpush_Flags(object* pBox) { return wpush_O().PushBox_GetFlags ? wpush_O().PushBox_GetFlags(pBox) : 0u; }
qbool wpush_Hidden(object* pObj) { return wpush_O().IsHidden ? wpush_O().IsHidden(pObj) : FALSE; }
} // namespace

//------------------------------------------------------------------ the nearest enemy

void wemble::UpdateNearestEnemy(const guid* pSel, s32 Count)
{
    const wemble_objects& O = wpush_O();
    m_NearestEnemyGuid = 0;
    m_fNearestEnemyDist = FLT_MAX;
    for (s32 i = 0; i < Count; i++)
    {
        object* pObj = g_ObjMgr.LockObject(pSel[i]);
        if (!pObj || pObj->GetType() != NPC_TYPE_ID || !pObj->IsCharacter())
            continue;
        CharacterObject* pNpc = static_cast<CharacterObject*>(pObj);
        if (!pNpc->IsAlive(FALSE))
            continue;
        // The hook decides alone when it is installed, so a hostile NPC that is not fighting does
        // not count. IsEnemy is asked only without the hook.
        if (O.Npc_IsFighting ? !O.Npc_IsFighting(pNpc) : !IsEnemy(pNpc))
            continue;
        const f32 d = (pNpc->GetPosition() - GetPosition()).Length();
        if (d < m_fNearestEnemyDist)
        {
            m_fNearestEnemyDist = d;
            m_NearestEnemyGuid = pNpc->GetGuid();
        }
    }
}

qbool wemble::IsNearestEnemyWithin(f32 Distance) const { return m_fNearestEnemyDist < Distance ? TRUE : FALSE; }

//------------------------------------------------------------------ candidate and activation

void wemble::PushBox_CheckForPushBox(const guid* pSel, s32 Count)
{
    qcontext Scope("wemble::PushBox_CheckForPushBox");
    // Cleared before the early return, so while a box is held there is no candidate and
    // PushBox_CheckForActivatePushBox falls back to the held guid.
    m_PushBoxGuid = 0;
    if ((m_CurrentState != STATE_IDLE && m_CurrentState != STATE_RUN) || m_HeldPushBoxGuid ||
        IsNearestEnemyWithin(500.0f))
        return;
    // Squared distances are compared throughout. m_fInteractDistSq holds the distance of the
    // interaction target chosen so far, so a box has to beat both its own range and that target;
    // with a range of 150 and a target at 100 the limit is 10000.
    const f32 L = std::min(m_fPushBoxRange * m_fPushBoxRange, m_fInteractDistSq);
    const vector3 P = GetPosition();
    const f32 Yaw = m_AnimPlayer.m_Yaw;
    for (s32 i = 0; i < Count; i++)
    {
        object* pBox = g_ObjMgr.LockObject(pSel[i]);
        if (!pBox || pBox->GetType() != PUSH_BOX_TYPE_ID || (wpush_Flags(pBox) & 2u))
            continue;
        const vector3 d = pBox->GetPosition() - P;
        const f32 d2 = d.LengthSquared();
        // The height difference is limited separately, since a box on a ledge above or below may
        // still be within the radius.
        if (std::fabs(d.y) > 75.0f || d2 >= L)
            continue;
        const f32 Flat = std::sqrt(d.x * d.x + d.z * d.z);
        // Angle between the animated heading and the flat direction to the box. The clamp keeps
        // rounding from handing q_acos a value just outside -1 to 1, and a box straight above or
        // below counts as angle 0.
        const f32 Angle =
            Flat > 0.0f ? q_acos(std::clamp((q_sin(Yaw) * d.x + q_cos(Yaw) * d.z) / Flat, -1.0f, 1.0f)) : 0.0f;
        if (Angle >= m_fPushBoxAngle)
            continue;
        const f32 Len = d.Length();
        // Tested against m_fFacingYaw, the wanted heading, while the angle above uses the animated
        // yaw. During a turn the two differ, and a free box has to lie ahead of both; a box in
        // another state passes without this test.
        const qbool bInFront = Len > 0.0f && (q_sin(m_fFacingYaw) * d.x + q_cos(m_fFacingYaw) * d.z) / Len > 0.0f;
        if (!bInFront && wpush_State(pBox) == 0)
            continue;
        // The first box that passes ends the scan, so the order of the selection matters. It also
        // becomes the general interaction target, with its distance stored for later comparisons.
        m_PushBoxGuid = m_InteractGuid = pSel[i];
        m_fInteractDistSq = d2;
        return;
    }
}

// Returns TRUE when the use press was spent on a box, whether to take it or let it go. The
// free-near bit is rebuilt on each call, even without a press, because the marker depends on it.
qbool wemble::PushBox_CheckForActivatePushBox()
{
    qcontext Scope("wemble::PushBox_CheckForActivatePushBox");
    m_PushFlags &= ~WPUSH_FREE_NEAR;
    const guid g = m_PushBoxGuid ? m_PushBoxGuid : m_HeldPushBoxGuid;
    object* pBox = g ? g_ObjMgr.LockObject(g) : nullptr;
    if (!pBox || wpush_Hidden(pBox))
        return FALSE;
    const qbool bFree = wpush_State(pBox) == 0;
    if (bFree)
        m_PushFlags |= WPUSH_FREE_NEAR;
    if (!m_Input.UsePressed)
        return FALSE;
    if (bFree)
    {
        wpush_Request(pBox, 1);
        m_HeldPushBoxGuid = m_PushBoxGuid;
        WEMBLE_CHANGE_STATE(this, STATE_PUSH_BLOCK);
    }
    else
    {
        // The request goes out before PushBox_Exit clears the held guid. With nothing held,
        // PushBox_Exit returns at once and the player's state stays as it was.
        wpush_Request(pBox, 0);
        PushBox_Exit();
        m_PushFlags &= ~WPUSH_FREE_NEAR;
    }
    return TRUE;
}

qbool wemble::PushBox_CheckAndActivate(const guid* pSel, s32 Count)
{
    PushBox_CheckForPushBox(pSel, Count);
    return PushBox_CheckForActivatePushBox();
}

void wemble::PushBox_Exit()
{
    if (!m_HeldPushBoxGuid)
        return;
    // Cleared before the state change, so a second call finds nothing held and does not change the
    // state again.
    m_HeldPushBoxGuid = 0;
    WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

void wemble::PushBox_AutoDetach()
{
    if (!m_HeldPushBoxGuid)
        return;
    wpush_Request(g_ObjMgr.LockObject(m_HeldPushBoxGuid), 0);
    PushBox_Exit();
}

void wemble::ShowPushBoxMarker()
{
    if (!m_PushBoxGuid || m_HeldPushBoxGuid || !(m_PushFlags & WPUSH_FREE_NEAR))
        return;
    object* pBox = g_ObjMgr.LockObject(m_PushBoxGuid);
    if (!pBox || wpush_Hidden(pBox))
        return;
    const s32 n = wpush_O().PushBox_GetStackCount ? wpush_O().PushBox_GetStackCount(pBox) : 1;
    // The marker is raised by 100 units for each box above the first: a stack of three gives (3 -
    // 1) * 100 = 200.
    ShowInteractMarker(m_PushBoxGuid, vector3(0.0f, static_cast<f32>(n - 1) * 100.0f, 0.0f));
}

//------------------------------------------------------------------ placing the player at the box

vector3 wemble::PushBox_GetStandPoint(f32 Distance)
{
    object* pBox = m_HeldPushBoxGuid ? g_ObjMgr.LockObject(m_HeldPushBoxGuid) : nullptr;
    if (!pBox)
        return GetPosition();
    const vector3 C = pBox->GetPosition();
    const f32 h = wpush_O().PushBox_GetHalfWidth ? wpush_O().PushBox_GetHalfWidth(pBox) : 50.0f;
    const f32 Yaw = pBox->GetRotation().Yaw;
    const f32 s = q_sin(Yaw), c = q_cos(Yaw);
    const vector3 Offsets[4] = {vector3(h, 0, 0), vector3(-h, 0, 0), vector3(0, 0, h), vector3(0, 0, -h)};
    vector3 Best = C;
    f32 BestD = FLT_MAX;
    for (const vector3& o : Offsets)
    {
        const vector3 Face = C + vector3(o.z * s + o.x * c, 0.0f, o.z * c - o.x * s);
        const f32 d = (Face - GetPosition()).LengthSquared();
        if (d < BestD)
        {
            BestD = d;
            Best = Face;
        }
    }
    vector3 Out = Best - C;
    const f32 L = Out.Length();
    return L > 0.0f ? Best + Out * (Distance / L) : Best;
}

void wemble::PushBox_SnapToBox(qbool bUseHand)
{
    if (!m_HeldPushBoxGuid || !g_ObjMgr.LockObject(m_HeldPushBoxGuid))
        return;
    f32 D = 40.0f;
    matrix4 W;
    // With bUseHand the gap is the flat distance from the player to the WEAPON prop, so the body
    // stands where the animated hand meets the face. Without that prop the fixed 40 stays.
    if (bUseHand && m_AnimPlayer.GetPropL2W("WEAPON", W))
    {
        const vector3 d = W.GetTranslation() - GetPosition();
        D = std::sqrt(d.x * d.x + d.z * d.z);
    }
    const vector3 T = PushBox_GetStandPoint(D);
    // More than 40 units of height between player and box means they no longer share a floor, so
    // the hold ends instead of dragging the player sideways.
    if (std::fabs(T.y - GetPosition().y) > 40.0f)
    {
        PushBox_Exit();
        return;
    }
    vector3 P = GetPosition();
    HandleMove(P, vector3(T.x - P.x, 0.0f, T.z - P.z), 0.0f, m_pTuning->m_fMaxSlopeCos, 0, TRUE, TRUE);
    Move(P, FALSE);
}

//------------------------------------------------------------------ PUSH_BLOCK

void wemble::PushBlock_Enter()
{
    m_AnimPlayer.m_BaseLayer.m_Frame = 0.0f;
    PlayAnim("PUSH_BLOCK_INTO_IDLE", 0.125f);
    SetNextState(NAV_GROUND);
    // The weapon flags are saved and then cleared for the length of the push, and PushBlock_Exit
    // puts them back. Entering twice without an exit between would save the cleared values and
    // lose the originals.
    m_bSavedUsingGlinder = m_bUsingGlinder;
    m_bSavedGlinderInHand = m_bGlinderInHand;
    m_bSavedUsingStaff = m_bUsingStaff;
    m_bSavedStaffInHand = m_bStaffInHand;
    m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = 0;
}

void wemble::PushBlock_Exit()
{
    m_bUsingGlinder = m_bSavedUsingGlinder;
    m_bGlinderInHand = m_bSavedGlinderInHand;
    m_bUsingStaff = m_bSavedUsingStaff;
    m_bStaffInHand = m_bSavedStaffInHand;
    m_Sounds.StopPushLoop();
    q_DebugMsg("Exit PushBox\n");
    // A push that ended another way than PushBox_Exit lets go of the box too.
    m_HeldPushBoxGuid = 0;
    m_PushFlags &= ~WPUSH_PUSHING;
}

void wemble::PushBlock_Advance()
{
    const wemble_objects& O = wpush_O();
    wemble_input& In = m_Input;
    // Lowered at the start of each step and raised again only by the branches that push, so an
    // early return leaves the box standing still.
    m_PushFlags &= ~WPUSH_PUSHING;
    object* pBox = m_HeldPushBoxGuid ? g_ObjMgr.LockObject(m_HeldPushBoxGuid) : nullptr;
    // The held box is gone: let go (the box cannot be asked for a state any more).
    if (!pBox)
    {
        m_HeldPushBoxGuid = 0;
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    auto LetGo = [&]() {
        wpush_Request(pBox, 0);
        PushBox_Exit();
        m_PushFlags &= ~WPUSH_FREE_NEAR;
    };
    // 1-2.
    if (IsNearestEnemyWithin(500.0f))
    {
        LetGo();
        return;
    }
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    // 3. Getting into place.
    if (IsAnimPlaying("PUSH_BLOCK_INTO_IDLE") && B.m_nLoops == 0 && B.m_Frame < static_cast<f32>(B.m_nFrames - 2))
    {
        vector3 S = PushBox_GetStandPoint(40.0f);
        const vector3 P = GetPosition();
        S.y = P.y;
        const vector3 Up(0.0f, m_pTuning->m_fHeight * 0.5f, 0.0f);
        const vector3 A = P + Up, E = S + Up;
        // Sweeps a sphere at half the player's height from here to the stand point. The held box
        // itself may be touched, but a hit on anything else means the place cannot be reached, so
        // the box is let go.
        g_CollisionMgr.SphereSetup(GetGuid(), &A, &E, m_pTuning->m_fRadius, 0xFFFFFFFFu);
        g_CollisionMgr.SetMaxCollisions(5);
        qbool bBlocked = FALSE;
        if (g_CollisionMgr.CheckCollisions())
            for (s32 i = 0; i < g_CollisionMgr.m_NumCollisions; i++)
                if (g_CollisionMgr.m_Records[i].Guid != pBox->GetGuid())
                    bBlocked = TRUE;
        if (bBlocked)
        {
            LetGo();
            return;
        }
        vector3 Q = P;
        // Covers a share of the remaining gap each step, so the approach slows as it closes: at
        // 1/60 second the share is 0.125, and a gap of 40 shrinks by 5, then by about 4.4.
        HandleMove(Q, (S - P) * (m_fDeltaTime * 7.5f), 0.0f, m_pTuning->m_fMaxSlopeCos, 0, TRUE, TRUE);
        Move(Q, FALSE);
        vector3 d = pBox->GetPosition() - GetPosition();
        d.y = 0.0f;
        m_fFacingYaw = d.LengthSquared() > 0.0f ? q_atan2(d.x, d.z) : 0.0f;
        m_fTurnSpeed = 1.5707964f;
    }
    else if (IsAnimPlaying("PUSH_BLOCK_INTO_IDLE"))
        PlayAnim("PUSH_BLOCK_IDLE", 0.125f);
    else
    {
        // 5.
        if (In.KeyboardMove && !In.ForwardKeyHeld && !In.BackKeyHeld && !In.StrafeLeftKeyHeld && !In.StrafeRightKeyHeld)
            In.MoveMagnitude = 0.0f;
        // 6.
        if (IsAnimPlaying("PUSH_BLOCK_FLIP"))
        {
            if (IsAnimComplete())
            {
                PlayAnim("PUSH_BLOCK_IDLE", 0.125f);
                m_fMoveScaleXZ = m_fMoveScaleY = 0.0f;
            }
        }
        else if (In.MoveMagnitude == 0.0f && !In.JumpPressed)
        {
            if (IsAnimPlaying("PUSH_BLOCK_FORWARD") || IsAnimPlaying("PUSH_BLOCK_BACKWARD") ||
                IsAnimPlaying("PUSH_BLOCK_LEFT") || IsAnimPlaying("PUSH_BLOCK_RIGHT"))
            {
                PlayAnim("PUSH_BLOCK_IDLE", 0.3f);
                m_fMoveScaleXZ = m_fMoveScaleY = 0.0f;
                // The bit stays up for this one step, so the box still follows the player's last
                // displacement. The next step finds PUSH_BLOCK_IDLE playing and leaves it down.
                m_PushFlags |= WPUSH_PUSHING;
            }
            PushBox_SnapToBox(TRUE);
        }
        else
        {
            const s32 State = wpush_State(pBox);
            const qbool bSupport = O.PushBox_HasSupport ? O.PushBox_HasSupport(pBox, pBox->GetPosition()) : TRUE;
            if (!bSupport && State != 2)
            {
                // Pushed over an edge: the box drops on along its push.
                const f32 r = O.PushBox_GetRadius ? O.PushBox_GetRadius(pBox) : 50.0f;
                // Direction of the push, taken from the last rest position to the present one and
                // stretched to the box's radius: 30 units along x with a radius of 50 becomes (50,
                // 0, 0). Without movement or without the hook it is zero.
                vector3 d = pBox->GetPosition() -
                            (O.PushBox_GetLastRestPosition ? O.PushBox_GetLastRestPosition(pBox) : pBox->GetPosition());
                const f32 L = d.Length();
                d = L > 0.0f ? d * (r / L) : vector3(0.0f, 0.0f, 0.0f);
                vector3 Drop;
                if (O.PushBox_FindDropPoint && O.PushBox_FindDropPoint(pBox, d, &Drop))
                {
                    if (O.PushBox_MoveTo)
                        O.PushBox_MoveTo(pBox, Drop);
                    wpush_Request(pBox, 2);
                    PushBox_Exit();
                }
                else
                {
                    // No place to drop was found, so the box stays held at the edge and the player
                    // goes idle with no animation movement.
                    m_PushFlags &= ~WPUSH_PUSHING;
                    PlayAnim("PUSH_BLOCK_IDLE", 0.3f);
                    m_fMoveScaleXZ = m_fMoveScaleY = 0.0f;
                }
            }
            else if (State != 2 && !IsAnimPlaying("PUSH_BLOCK_FLIP"))
            {
                m_fMoveScaleXZ = 1.0f;
                m_PushFlags |= WPUSH_PUSHING;
                const vector3 F(q_sin(m_fFacingYaw), 0.0f, q_cos(m_fFacingYaw));
                const f32 f = F.Dot(In.MoveDir);
                // F x (0, 1, 0) = (-F.z, 0, F.x).
                const f32 s = -F.z * In.MoveDir.x + F.x * In.MoveDir.z;
                // With a unit MoveDir, 0.9 accepts about 26 degrees to each side of an axis. A 45
                // degree input gives 0.707 for both f and s, picks nothing and leaves the present
                // animation running.
                if (f >= 0.9f)
                    PlayAnim("PUSH_BLOCK_FORWARD", 0.333f);
                else if (f <= -0.9f)
                    PlayAnim("PUSH_BLOCK_BACKWARD", 0.333f);
                else if (s >= 0.9f)
                    PlayAnim("PUSH_BLOCK_RIGHT", 0.333f);
                else if (s <= -0.9f)
                    PlayAnim("PUSH_BLOCK_LEFT", 0.333f);
                if (In.JumpPressed && O.PushBox_StartFlip)
                {
                    O.PushBox_StartFlip(pBox);
                    // The box may refuse the flip, so its flag is read back after the request.
                    // Only when it is set does the flip animation start, with the box no longer
                    // following the player.
                    if (wpush_Flags(pBox) & 4u)
                    {
                        m_Sounds.StopPushLoop();
                        m_PushFlags &= ~WPUSH_PUSHING;
                        PlayAnim("PUSH_BLOCK_FLIP", 0.125f);
                    }
                }
            }
        }
    }
    // 8. The navigation layer neither steers nor jumps from this step's input.
    In.MoveX = In.MoveY = In.MoveDigitalX = In.MoveDigitalY = In.MoveAngle = 0.0f;
    In.JumpHeld = In.JumpPressed = In.UsePressed = In.AttackPressed = 0;
}

// After the navigation layer: the pushed box moves with the player's horizontal displacement.
void wemble::PushBox_FollowPlayer(const vector3& Before)
{
    if (m_CurrentState != STATE_PUSH_BLOCK || !(m_PushFlags & WPUSH_PUSHING) || !m_HeldPushBoxGuid)
        return;
    object* pBox = g_ObjMgr.LockObject(m_HeldPushBoxGuid);
    const vector3 d = GetPosition() - Before;
    // Height is left out, so steps and slopes under the player do not lift or sink the box.
    if (pBox && wpush_O().PushBox_MoveBy && (d.x != 0.0f || d.z != 0.0f))
        wpush_O().PushBox_MoveBy(pBox, vector3(d.x, 0.0f, d.z));
}
