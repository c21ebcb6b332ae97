// The player's attacks: the chain of sword or staff swings with its charged
// spin, the stone throw and its aiming, the strike from the air with its own
// fall damage, and the side attack; plus the hand-over of the attack
// animations' pain events to the event manager.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "q_context.h"
#include "q_math.h"
#include "q_random.h"
#include "q_plus.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 WATK_PI = 3.14159265f;

// Yaw 0 faces +Z and a quarter turn faces +X, which matches the q_atan2(d.x, d.z) calls that turn
// a direction back into a yaw.
vector3 watk_Facing(f32 Yaw) { return vector3(q_sin(Yaw), 0.0f, q_cos(Yaw)); }

// The recoveries that hand a chain back to standing.
const char* const s_WatkRecoveries[] = {"R2L_swing_start_2_Idle", "L2R_swing_start_2_Idle", "R_2_Idle", "L_2_Idle"};
// Every animation a chain may be playing.
const char* const s_WatkChainAnims[] = {"R2L_swing_start",        "L2R_swing_start",        "L2R_swing",
                                        "R2L_swing",              "L2R_spin",               "L2R_spin_idle",
                                        "L2R_spin_charge",        "R2L_swing_start_2_Idle", "L2R_swing_start_2_Idle",
                                        "R_2_Idle",               "L_2_Idle"};

// The turn from the heading to a yaw, brought into -pi..pi.
f32 watk_Turn(f32 Yaw, f32 Heading)
{
    // Half a turn is added here and taken off at the end, so the wrapping can work in 0..2 pi. Yaw
    // 3.0 against heading -3.0 gives 9.14, wraps to 2.86 and returns about -0.28, the short way
    // round.
    f32 d = Yaw - Heading + WATK_PI;
    // Brings far-off angles near the range in one step, so the loops below have few turns left to
    // add or subtract.
    if (d > 8.0f * WATK_PI || d < -8.0f * WATK_PI)
        d = q_fmod(d, 2.0f * WATK_PI);
    while (d >= 2.0f * WATK_PI)
        d -= 2.0f * WATK_PI;
    while (d < 0.0f)
        d += 2.0f * WATK_PI;
    return d - WATK_PI;
}
} // namespace

//------------------------------------------------------------------ shared pieces

qbool wemble::IsAnimComplete()
{
    // With no animation or no group there is nothing to wait for, so the answer is complete and a
    // state waiting on it can move on.
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    if (B.m_iAnim < 0 || !m_AnimPlayer.GetAnimGroup())
        return TRUE;
    // One finished loop counts, and so does reaching the last two frames: a 30-frame animation is
    // complete from frame 28.
    return B.m_nLoops > 0 || B.m_Frame >= static_cast<f32>(B.m_nFrames - 2);
}

f32 wemble::AnimFrame() const { return m_AnimPlayer.m_BaseLayer.m_Frame; }

void wemble::ResetPoisonLayer()
{
    // The layer is shared with other animations, so it is cleared just when a running track turns
    // out to be damage_poison; whatever else plays there is left alone.
    if (m_EquipTrack.m_iAnim < 0 || m_EquipTrack.m_bStopped)
        return;
    const anim_info* pInfo = m_EquipTrack.GetAnimInfo();
    if (pInfo && q_stricmp(pInfo->Name, "damage_poison") == 0)
    {
        m_EquipTrack.m_iAnim = -1;
        m_EquipTrack.m_Frame = 0.0f;
        m_EquipTrack.m_nLoops = 0;
        m_EquipTrack.SetWeight(0.0f);
    }
}

// Goes back to the idle that matches the targeting mode. In the chain's update the callers return
// straight afterwards, because the state has already changed.
void wemble::EndAttack() { WEMBLE_CHANGE_STATE(this, m_bTargeting ? STATE_TARG_IDLE : STATE_IDLE); }

//------------------------------------------------------------------ CHAIN_ATTACK

void wemble::ChainAttack_Enter()
{
    ResetPoisonLayer();
    // Uses up the press that began the attack, so ChainAttack_Advance does not read the same press
    // as a request for the next swing.
    m_Input.AttackPressed = 0;
    g_WembleInventory.AddItemCount("DTS_TYPE1", 1.0f);
    m_fMoveSpeedScale = 1.9f;
    // The random opening side fixes the rest of the chain: L2R_swing_start leads to R2L_swing,
    // R2L_swing_start leads to L2R_swing, and either second swing leads to L2R_spin.
    PlayAnim(q_irand(0, 1) == 0 ? "L2R_swing_start" : "R2L_swing_start", 0.0f);
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    m_bChainRequested = 0;
    m_fAttackHoldTime = 0.0f;
    m_fMoveScaleXZ = 1.0f;
    BroadcastAttack(1);
    SetNextState(NAV_GROUND);
    m_bHeadTrackAllowed = 0;
}

void wemble::ChainAttack_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    wemble_input& In = m_Input;
    // The level sets how far the chain can go: above 1 allows the second swing, above 2 allows the
    // spin and its charge. Levels 1 and 2 also cut their last swing short in the recovery step.
    const f32 L = GetSwingLevel();
    // 1-6.
    if (!IsMeleeArmed())
    {
        EndAttack();
        return;
    }
    if (IsOnSlideGround())
    {
        // Slide ground must last more than 0.4 seconds before the state changes, so brushing a
        // slope does not break the attack. Until then the return holds back the rest of the chain
        // logic, and any update off such ground resets the timer.
        m_fSlideSurfaceTime += m_fDeltaTime;
        if (m_fSlideSurfaceTime > 0.4f)
            WEMBLE_CHANGE_STATE(this, STATE_SLIDING);
        return;
    }
    m_fSlideSurfaceTime = 0.0f;
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    if (In.JumpPressed && IsOnWalkableGround())
    {
        JumpFromGround();
        return;
    }
    // Counts unbroken holding. One update without the button sets it back to zero, so separate
    // taps cannot add up to a charge.
    m_fAttackHoldTime = In.AttackHeld ? m_fAttackHoldTime + m_fDeltaTime : 0.0f;
    if (!m_bOnGround)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }

    // 7. A press during a chainable swing is remembered.
    const f32 F = AnimFrame();
    // Holds for this update alone: a press before the frame limit cannot chain at once, but
    // m_bChainRequested keeps it for later updates.
    qbool bEarly = FALSE;
    if (In.AttackPressed)
    {
        ResetPoisonLayer();
        if (L > 1.0f && (IsAnimPlaying("R2L_swing_start") || IsAnimPlaying("L2R_swing_start")))
        {
            m_bChainRequested = 1;
            bEarly = F < 17.0f;
        }
        if (L > 2.0f && (IsAnimPlaying("L2R_swing") || IsAnimPlaying("R2L_swing")))
        {
            m_bChainRequested = 1;
            bEarly = F < 18.0f;
        }
    }

    // 8. Holding charges the spin; letting go releases it.
    if (L > 2.0f)
    {
        // Charging may interrupt whatever chain animation is playing once the hold is long enough.
        // The pending chain request is dropped, or it would still be waiting after the charge.
        if (m_fAttackHoldTime >= T.m_fTargetHold && !IsAnimPlaying("L2R_spin_idle"))
        {
            m_fMoveSpeedScale = 1.0f;
            m_bChainRequested = 0;
            PlayAnim("L2R_spin_idle", 0.25f);
            const wemble_objects& O = wembleobjects_Get();
            // The stored guid keeps the effect from being started twice. ChainAttack_Exit stops
            // it, however the state is left.
            if (m_bUsingGlinder && !m_ChargeFxGuid && O.StartAttachedEffect)
                m_ChargeFxGuid = O.StartAttachedEffect("GlinderCharge", m_GlinderPropGuid);
        }
        else if (!In.AttackHeld && IsAnimPlaying("L2R_spin_idle"))
        {
            // Letting go has already zeroed the hold time in this update, and the release counts
            // as a new attack, so it is broadcast like a chained swing.
            m_fMoveSpeedScale = 1.25f;
            PlayAnim("L2R_spin_charge", 0.0f);
            BroadcastAttack(2);
        }
    }

    // 9. A remembered press chains when the swing completes.
    if (m_bChainRequested && !bEarly && IsAnimComplete())
    {
        // Picks the follow-up from the swing that just ended. For example R2L_swing_start goes to
        // L2R_swing at rate 2.0, and that goes to L2R_spin at rate 1.5. The spin has no follow-up,
        // so pNext stays null and nothing is played.
        const char* pNext = nullptr;
        f32 Rate = 2.0f;
        if (IsAnimPlaying("R2L_swing_start"))
            pNext = "L2R_swing";
        else if (IsAnimPlaying("L2R_swing_start"))
            pNext = "R2L_swing";
        else if (IsAnimPlaying("L2R_swing") || IsAnimPlaying("R2L_swing"))
            pNext = "L2R_spin", Rate = 1.5f;
        if (pNext)
        {
            m_bChainRequested = 0;
            m_fMoveSpeedScale = Rate;
            if (PlayAnim(pNext, 0.0f))
            {
                // The forward push needs movement input, so a player standing still chains on the
                // spot. If the animation could not be played, neither the push nor the broadcast
                // happens.
                if (In.MoveMagnitude != 0.0f)
                    AddImpulse(watk_Facing(m_fFacingYaw) * 75.0f, 0.25f);
                BroadcastAttack(2);
            }
        }
    }

    // 10. Recoveries.
    auto Recover = [this](const char* pName) {
        m_fMoveSpeedScale = 1.5f;
        PlayAnim(pName, 0.0f);
    };
    // Runs after the chain step, which by now has replaced the finished swing if a press was
    // remembered. A swing still found complete here therefore has no follow-up and goes to its
    // recovery.
    if (IsAnimPlaying("R2L_swing_start") && IsAnimComplete())
        Recover("R2L_swing_start_2_Idle");
    else if (IsAnimPlaying("L2R_swing") && IsAnimComplete())
        Recover("R_2_Idle");
    else if (IsAnimPlaying("L2R_swing_start") && IsAnimComplete())
        Recover("L2R_swing_start_2_Idle");
    else if (IsAnimPlaying("R2L_swing") && IsAnimComplete())
        Recover("L_2_Idle");
    // At level 1 the opening swing cannot chain, so it is cut at frame 17 instead of running to
    // its end. Level 2 does the same to the second swing at frame 18.
    if (L == 1.0f && IsAnimPlaying("R2L_swing_start") && AnimFrame() >= 17.0f)
        Recover("L_2_Idle");
    else if (L == 2.0f && IsAnimPlaying("L2R_swing") && AnimFrame() >= 18.0f)
        Recover("R_2_Idle");
    if (L == 1.0f && IsAnimPlaying("L2R_swing_start") && AnimFrame() >= 17.0f)
        Recover("R_2_Idle");
    else if (L == 2.0f && IsAnimPlaying("R2L_swing") && AnimFrame() >= 18.0f)
        Recover("L_2_Idle");

    // 11. The end. A chain whose animations the group lacks ends as soon as
    // what plays is none of them (or is complete), so it never holds the player.
    qbool bChainAnim = FALSE;
    for (const char* pName : s_WatkChainAnims)
        bChainAnim = bChainAnim || IsAnimPlaying(pName);
    // The two spins have no recovery animation and end the chain directly, while the swings first
    // have to play one of the recoveries tested below.
    qbool bEnding = IsAnimComplete() && (IsAnimPlaying("L2R_spin") || IsAnimPlaying("L2R_spin_charge"));
    for (const char* pName : s_WatkRecoveries)
        bEnding = bEnding || (IsAnimPlaying(pName) && IsAnimComplete());
    if (bEnding || !bChainAnim)
    {
        EndAttack();
        return;
    }

    // 12. Facing.
    const f32 Heading = m_AnimPlayer.m_Yaw;
    if (m_bTargeting)
    {
        m_fFacingYaw = GetYawToTarget();
        m_fTurnSpeed = T.m_fTargetTime;
    }
    else if (In.MoveMagnitude == 0.0f)
    {
        // Holding the present heading is the default, and the tests below replace it when there is
        // a living first target.
        m_fFacingYaw = Heading;
        if (m_NumTargets > 0 && m_TargetHealth[0] > 0.0f)
        {
            if (In.KeyboardMove)
                m_fFacingYaw = In.MoveAngle;
            else
            {
                vector3 d = m_TargetPositions[0] - GetPosition();
                d.y = 0.0f;
                const f32 Dist = d.Length();
                // Height is left out of the distance. The dot product must be positive, so the
                // target has to be within 90 degrees of the heading; a target at the player's
                // exact position gives zero and is skipped.
                if (Dist <= 700.0f && d.Dot(watk_Facing(Heading)) > 0.0f)
                {
                    // A turn speed this high makes the player face the target practically at once.
                    m_fTurnSpeed = 100000.0f;
                    m_fFacingYaw = q_atan2(d.x, d.z);
                }
            }
        }
    }
    else
    {
        m_fFacingYaw = wembleworld_ControlYaw(In.MoveAngle, In.KeyboardMove);
        // A turn of more than 120 degrees (2.0943952 radians) snaps round, and smaller ones use
        // half the running turn speed. During swings and L2R_spin the angle is capped at 90
        // degrees, so they never snap: a 170 degree turn snaps in L2R_spin_idle but is gradual in
        // L2R_swing.
        f32 d = std::fabs(watk_Turn(m_fFacingYaw, Heading));
        if (IsAnimPlaying("R2L_swing_start") || IsAnimPlaying("L2R_swing") || IsAnimPlaying("L2R_swing_start") ||
            IsAnimPlaying("R2L_swing") || IsAnimPlaying("L2R_spin"))
            d = std::min(d, WATK_PI * 0.5f);
        m_fTurnSpeed = d > 2.0943952f ? 100000.0f : T.m_fRunTurnSpeed * 0.5f;
    }
}

void wemble::ChainAttack_Exit()
{
    if (!m_ChargeFxGuid)
        return;
    const wemble_objects& O = wembleobjects_Get();
    // The effect may have ended by itself, so it is stopped just when its object can still be
    // locked. The guid is cleared either way, which lets the next charge start a new one.
    if (O.StopEffect && g_ObjMgr.LockObject(m_ChargeFxGuid))
        O.StopEffect(m_ChargeFxGuid);
    m_ChargeFxGuid = 0;
}

//------------------------------------------------------------------ STONE_ATTACK

void wemble::StoneAttack_Enter()
{
    g_WembleInventory.AddItemCount("DTS_TYPE6", 1.0f);
    SetNextState(NAV_GROUND);
    PlayAnim("STONE_ATTACK", 0.125f);
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    // Cleared on entry so that this throw may release one stone; StoneAttack_Advance sets it once
    // ReleaseStone succeeds.
    m_bStoneReleased = 0;
    BroadcastAttack(5);
}

void wemble::StoneAttack_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    if (m_Input.JumpPressed && IsOnWalkableGround())
    {
        if (m_bTargeting)
            WEMBLE_CHANGE_STATE(this, STATE_TARG_JUMP);
        else
            JumpFromGround();
        return;
    }
    if (m_bTargeting)
    {
        m_fFacingYaw = GetYawToTarget();
        m_fTurnSpeed = T.m_fCombatTurnSpeed;
    }
    else
    {
        // Without a target the player keeps its heading until ReleaseStone, later in the same
        // update, turns it towards the aim point.
        m_fFacingYaw = m_AnimPlayer.m_Yaw;
        m_fTurnSpeed = T.m_fRunTurnSpeed;
    }
    if (IsAnimPlaying("STONE_ATTACK"))
    {
        // Tried again on each update until it succeeds, as it fails before the release frame and
        // when no stones are left. The animation plays to its end in both cases.
        if (!m_bStoneReleased)
            m_bStoneReleased = ReleaseStone();
        if (IsAnimComplete())
            EndAttack();
    }
    else
        EndAttack(); // the group has no throw animation
}

void wemble::StoneAttack_Exit() { m_bStoneReleased = 0; }

qbool wemble::ReleaseStone()
{
    if (g_WembleInventory.GetItemCount("Stones") < 1.0f)
        return FALSE;
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(GetCurrentAnim()) : nullptr;
    if (!pInfo)
        return FALSE;
    const f32 F = AnimFrame();
    s32 iRelease = -1;
    for (s32 i = 0; i < pInfo->nEvents && iRelease < 0; i++)
    {
        const anim_event* pEvent = pGroup->GetEvent(pInfo->iEvent + i);
        // The release event is the first one whose fourth integer is 1 and whose start frame has
        // been passed. With a start at frame 10, frame 10.0 still waits and 10.5 releases. The
        // count test comes first because index 3 is read.
        if (pEvent && pEvent->GetIntCount() > 3 && pEvent->GetInt(3) == 1 && static_cast<f32>(pEvent->GetInt(0)) < F)
            iRelease = i;
    }
    if (iRelease < 0)
        return FALSE;
    // iRelease counts from the animation's own first event, unlike the GetEvent call above, which
    // needs iEvent added.
    const vector3 From = m_AnimPlayer.GetEventPosition(iRelease);
    const vector3 To = StoneAimPoint();
    const vector3 d = To - From;
    m_fFacingYaw = q_atan2(d.x, d.z);
    m_fTurnSpeed = 32.0f;
    ThrowStone(From, To);
    g_WembleInventory.RemoveItemCount("Stones", 1.0f);
    return TRUE;
}

vector3 wemble::StoneAimPoint()
{
    // A valid locked target settles the aim without a search, 50 units above its position.
    if (m_bTargeting && m_TargetIndex >= 0 && m_TargetIndex < m_NumTargets)
        return m_TargetPositions[m_TargetIndex] + vector3(0.0f, 50.0f, 0.0f);
    const f32 R = m_pTuning->m_fTargetRange;
    const f32 Yaw = m_AnimPlayer.m_Yaw;
    const f32 s = q_sin(Yaw), c = q_cos(Yaw);
    const vector3 Local[4] = {vector3(s, 0.0f, c) * R, vector3(-c, 0.0f, s) * (0.5f * R),
                              vector3(c, 0.0f, -s) * (0.5f * R), vector3(0.0f, 50.0f, 0.0f)};
    matrix4 L2W;
    GetL2W(&L2W);
    bbox Box;
    Box.Clear();
    for (const vector3& v : Local)
        Box.AddPoint(L2W.Transform(v));
    const vector3 P = GetPosition();
    const vector3 f = watk_Facing(Yaw);
    const wemble_objects& O = wembleobjects_Get();
    // Starting from zero means an object must be in front of the player to win. With no winner the
    // stone goes to a point half the range straight ahead.
    f32 BestScore = 0.0f;
    vector3 Best = P + f * (0.5f * R);
    // The box just gathers candidates; range and direction are tested for each one in the loop.
    const s32 Set = g_ObjMgr.SelectBBox(OBJECT_ATTR_NPC | 0x1000, Box); // NPCs and rigid instances
    selset_BeginIterate(Set);
    guid g = 0;
    while (selset_GetNext(Set, &g))
    {
        object* pObj = g_ObjMgr.LockObject(g);
        if (!pObj || pObj == this)
            continue;
        qbool bCandidate = FALSE;
        if (pObj->GetType() == RIGID_INSTANCE_TYPE)
            bCandidate = O.IsDestructibleIntact && O.IsDestructibleIntact(pObj);
        else if (pObj->GetType() == NPC_TYPE_ID && pObj->IsCharacter())
            bCandidate = IsEnemy(static_cast<CharacterObject*>(pObj));
        if (!bCandidate)
            continue;
        vector3 d = pObj->GetPosition() - P;
        d.y = 0.0f;
        const f32 Dist = d.Length();
        // Besides the range limit, this rejects a zero distance, which the score below divides by.
        if (Dist >= R || Dist <= 0.0f)
            continue;
        // The score is the cosine of the angle off the facing, so the best aligned object wins,
        // not the nearest: 5 degrees off scores 0.996 and beats 30 degrees off at 0.866.
        const f32 Score = d.Dot(f) / Dist;
        if (Score > BestScore)
        {
            BestScore = Score;
            Best = pObj->GetPosition() + vector3(0.0f, 50.0f, 0.0f);
        }
    }
    // The loop skips candidates with continue and has no early return, so the selection set is
    // always freed here.
    selset_Free(Set);
    return Best;
}

void wemble::ThrowStone(const vector3& From, const vector3& To)
{
    // The plain stone is the default. The special kinds are tried in a fixed order and the first
    // one held wins, so having both fire and explosive stones throws type 26.
    s32 Type = 25;
    if (g_WembleInventory.GetItemCount("Fire Stone") != 0.0f)
        Type = 26;
    else if (g_WembleInventory.GetItemCount("Explosive Stone") != 0.0f)
        Type = 27;
    else if (g_WembleInventory.GetItemCount("Freeze Stone") != 0.0f)
        Type = 28;
    const wemble_objects& O = wembleobjects_Get();
    if (O.LaunchProjectile)
        O.LaunchProjectile(Type, GetGuid(), From, To);
}

//------------------------------------------------------------------ FORWARD_INAIR_ATTACK

void wemble::InAirAttack_Enter()
{
    m_fMoveSpeedScale = 4.0f;
    if (m_bUsingStaff)
        PlayAnim("STAFF_JUMP_STRIKE", 0.25f);
    else
        PlayAnim("GLINDER_JUMP_STRIKE", 0.0f);
    SetNextState(NAV_FALL);
    BroadcastAttack(1);
    // The strike begins with a lift, which is why the landing test in InAirAttack_Advance also
    // asks for downward velocity.
    m_vVelocity.y = 200.0f;
    StopHeadTracking();
}

void wemble::InAirAttack_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    wemble_input& In = m_Input;
    m_fTurnSpeed = 0.0f;
    const f32 y = GetPosition().y;
    // Tracks the highest and lowest points reached, and InAirAttack_Exit works out the fall damage
    // from the difference.
    m_fFallStartY = std::max(m_fFallStartY, y);
    m_fFallRefY = std::min(m_fFallRefY, y);
    vector3 G;
    plane Plane;
    const qbool bGround = FindGroundBelow(&G, &Plane);
    if (bGround && StandOnDeathCheck())
        return;
    const f32 Yaw = wembleworld_ControlYaw(In.MoveAngle, In.KeyboardMove);
    m_vStateVelocity += watk_Facing(Yaw) * (In.MoveMagnitude * T.m_fAcceleration * m_fDeltaTime);
    m_vStateVelocity.y = 0.0f;
    const f32 Speed = m_vStateVelocity.Length();
    // Scales the whole vector, so the speed is limited but the steering direction is kept.
    if (Speed > T.m_fAirSpeedMax)
        m_vStateVelocity *= T.m_fAirSpeedMax / Speed;
    // Landing needs falling motion as well as nearness; otherwise a strike begun close to the
    // ground would land while still rising.
    if (bGround && m_vVelocity.y < 0.0f && y - G.y < T.m_fStepHeight)
    {
        vector3 P = GetPosition();
        // The offset puts the player 4 units above the ground point: ground at 100 and player at
        // 112 gives a move of -8.
        HandleMove(P, vector3(0.0f, G.y + 4.0f - P.y, 0.0f), 0.0f, -1.0f, 0, FALSE, FALSE);
        Move(P, FALSE);
        m_bOnGround = 1;
        // Hands the horizontal speed on as an impulse, since InAirAttack_Exit clears the state and
        // move velocities.
        AddImpulse(vector3(m_vVelocity.x, 0.0f, m_vVelocity.z), 0.25f);
        WEMBLE_CHANGE_STATE(this, STATE_LAND);
    }
}

void wemble::InAirAttack_Exit()
{
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    // The first 500 units of fall are free, then each unit costs 0.2 % of maximum health. A fall
    // of 750 gives 0.5, half the health; from 1000 on the factor jumps to 10000, far more than
    // full health.
    f32 f = (m_fFallStartY - m_fFallRefY - 500.0f) * 0.002f;
    f = f >= 1.0f ? 10000.0f : std::max(f, 0.0f);
    const f32 Loss = g_WembleInventory.GetMaxHealth() * f;
    // The cap keeps the loss within the range of s32 before the cast, which a factor of 10000
    // could otherwise exceed.
    if (Loss > 0.0f)
        ModifyHealthBy(-static_cast<s32>(std::min(Loss, 1.0e9f)));
}

//------------------------------------------------------------------ TARG_STRAFEATTACK

void wemble::StrafeAttack_Enter()
{
    SetNextState(NAV_GROUND);
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fMoveSpeedScale = m_fMoveScaleXZ = 1.0f;
    const qbool bStaff = m_bUsingStaff ? TRUE : FALSE;
    // A digital X of zero counts as left, so an attack without sideways input still has an
    // animation.
    if (m_Input.MoveDigitalX > 0.0f)
        PlayAnim(bStaff ? "STAFF_TARG_RIGHT_ATTACK" : "GLINDER_TARG_RIGHT_ATTACK", 0.0f);
    else
        PlayAnim(bStaff ? "STAFF_TARG_LEFT_ATTACK" : "GLINDER_TARG_LEFT_ATTACK", 0.0f);
    BroadcastAttack(1);
    m_bHeadTrackAllowed = 1;
}

void wemble::StrafeAttack_Advance()
{
    // Losing the target breaks off the attack at once, before GetYawToTarget is needed.
    if (!m_bTargeting)
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_RUN);
        return;
    }
    m_fFacingYaw = GetYawToTarget();
    m_fTurnSpeed = m_pTuning->m_fCombatTurnSpeed;
    if (IsAnimComplete())
        WEMBLE_CHANGE_STATE(this, STATE_TARG_RUN);
}
