// The player's ground states: standing (IDLE), fidgeting, running and
// walking, sneaking, the crouch slide and the first-person look, with the
// jump from the ground they share.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 WGND_PI = 3.14159265f;
// First-person aiming: the view ray's length, the crosshair's range bands
// from the throw origin, the origin's offset and what the ray stops at (what
// a flying stone hits: the world and the characters).
constexpr f32 WGND_AIM_LENGTH = 1200.0f;
constexpr f32 WGND_AIM_NEAR = 500.0f;
constexpr f32 WGND_AIM_MIDDLE = 1000.0f;
constexpr f32 WGND_THROW_SIDE = 25.0f;
constexpr f32 WGND_THROW_DROP = 10.0f;
constexpr u32 WGND_AIM_MASK = 0x1850;

// The speed of a stick magnitude in the band that starts at m0.
f32 wgnd_Band(f32 Mag, f32 m0, f32 s0, f32 s1) { return s0 + (Mag - m0) / (1.0f - m0) * (s1 - s0); }

const char* wgnd_Pick(qbool bArmed, const char* pArmed, const char* pBare) { return bArmed ? pArmed : pBare; }
} // namespace

//------------------------------------------------------------------ shared pieces

qbool wemble::IsStoneReady() const
{
    // The inventory count is a float, so a remainder below one whole stone does not count as
    // ready. The using flag alone is not enough either: after the last throw it may still be set
    // while the count is 0.
    return m_bUsingStone && g_WembleInventory.GetItemCount("Stones") >= 1.0f ? TRUE : FALSE;
}

// True on the pile that Idle_Enter remembered, or whenever the noise flag is set, whatever he
// stands on. The pile's guid is tested for zero first; otherwise "no pile known" and "no ground"
// would both be 0 and compare equal.
qbool wemble::IsOnGoldPile()
{
    return m_bMakingNoise || (m_GoldPileGuid && m_GroundGuid == m_GoldPileGuid) ? TRUE : FALSE;
}

// On TRUE the change to DEATH_FALL has already been requested, so the caller must return at once
// and request nothing else. With no ground guid, or one that no longer resolves to an object, the
// answer is FALSE.
qbool wemble::StandOnDeathCheck()
{
    object* pGround = m_GroundGuid ? g_ObjMgr.LockObject(m_GroundGuid) : nullptr;
    if (pGround && wembleworld_IsDeathSurface(pGround))
    {
        WEMBLE_CHANGE_STATE(this, STATE_DEATH_FALL);
        return TRUE;
    }
    return FALSE;
}

// Makes no test of its own that a jump is allowed: the ground states call IsOnWalkableGround
// first. It requests the jump state itself, so a caller must not pick another state afterwards.
void wemble::JumpFromGround()
{
    // A jump while something holds him also counts as one struggle against the holder. If the guid
    // no longer leads to a character the hold is forgotten; in either case the jump itself goes
    // ahead.
    if (m_GrabberGuid)
    {
        object* pObj = g_ObjMgr.LockObject(m_GrabberGuid);
        if (pObj && pObj->IsCharacter())
            static_cast<CharacterObject*>(pObj)->AddStruggle();
        else
            m_GrabberGuid = 0;
    }
    vector3 G;
    plane Plane;
    // Without ground a level plane at his own height stands in, so the jump goes straight up at
    // full jump speed and the code below needs no special case.
    if (!FindGroundBelow(&G, &Plane))
    {
        Plane.Normal = vector3(0.0f, 1.0f, 0.0f);
        Plane.D = -GetPosition().y;
    }
    // Removes the part of the velocity that points into or out of the slope. With a normal of
    // (0.6, 0.8, 0) and a velocity of (100, 0, 0) the dot product is 60, which leaves (64, -48,
    // 0). Only x and z are used below; the height comes from the jump speed, here 0.8 of it.
    vector3 V = m_vVelocity - Plane.Normal * m_vVelocity.Dot(Plane.Normal);
    // A jump from standing, landing or targeted standing drops all sideways speed and goes
    // straight up. This reads the state he jumps from, so it belongs before the state change.
    const qbool bStill = m_CurrentState == STATE_IDLE || m_CurrentState == STATE_LAND || m_CurrentState == STATE_TARG_IDLE;
    const f32 Carry = bStill ? 0.0f : m_pTuning->m_fJumpCarry;
    m_vVelocity = vector3(V.x * Carry, Plane.Normal.y * m_pTuning->m_fJumpSpeed, V.z * Carry);
    WEMBLE_CHANGE_STATE(this, m_bTargeting ? STATE_TARG_JUMP : STATE_JUMP);
    m_Sounds.PlayJumpCoin(m_bMakingNoise);
}

qbool wemble::IsOnWalkableGround()
{
    vector3 Ground;
    plane Plane;
    if (!FindGround(GetPosition(), FALSE, &Ground, &Plane))
        return FALSE;
    // Normal.y is the cosine of the slope: 1 on level ground, 0.5 at 60 degrees. A value below the
    // limit is therefore too steep, unless the surface carries the flag that lifts the limit.
    if (Plane.Normal.y < m_pTuning->m_fMaxSlopeCos && !(m_GroundFlags & CHARACTER_SURFACE_FLAGGED))
        return FALSE;
    if (m_bSlipping)
        return FALSE;
    // Too far above the ground to push off.
    return GetPosition().y - Ground.y <= 30.0f ? TRUE : FALSE;
}

//------------------------------------------------------------------ IDLE

void wemble::Idle_Enter()
{
    m_LastRopeGuid = 0; // landed: the rope let go may be caught again
    vector3 G;
    plane Plane;
    const qbool bGround = FindGroundBelow(&G, &Plane);
    object* pGround = bGround && m_GroundGuid ? g_ObjMgr.LockObject(m_GroundGuid) : nullptr;
    // A gold pile is judged by its slope: a steep part starts him sliding, a flatter part is stood
    // on like other ground. Both record the pile's guid, which IsOnGoldPile later compares with
    // the ground under him.
    if (pGround && wembleworld_IsGoldPile(pGround))
    {
        if (Plane.Normal.y < m_pTuning->m_fFlatGroundCos)
        {
            PlayAnim("SLIDE_FLAT", 0.125f);
            SetNextState(NAV_SLIDE);
        }
        else
            SetNextState(NAV_GROUND);
        m_GoldPileGuid = m_GroundGuid;
    }
    else
        SetNextState(NAV_GROUND);
    // Standing still kills the velocity, but a slide down the pile keeps it so that the motion he
    // arrived with carries on.
    if (m_NextNavState != NAV_SLIDE)
        m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fAirTime = 0.0f;
    m_bHeadTrackAllowed = 1;
}

// The tests below are ordered by priority: the first that matches requests its state and returns,
// so moving one changes what wins when several apply in the same step. Animation and facing are
// reached only when he stays in IDLE.
void wemble::Idle_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    // 1.
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fMoveSpeedScale = 1.0f;
    m_fTurnSpeed = T.m_fTurnRate;
    vector3 G;
    plane Plane;
    // Ground more than 30 below him counts as none, so a floor far beneath does not hold him up.
    const qbool bGround = FindGroundBelow(&G, &Plane) && GetPosition().y - G.y < 30.0f;
    // 2.
    if (bGround && StandOnDeathCheck())
        return;
    // 4. Fidgets.
    m_fIdleTime += m_fDeltaTime;
    // Two clocks run here: m_fIdleTime is the whole time spent idle, fidgets included, and
    // m_fFidgetTime is the wait since the last fidget. The second starts only after 5 seconds, so
    // the first fidget comes at about 10 seconds.
    if (m_fIdleTime >= 5.0f)
        m_fFidgetTime += m_fDeltaTime;
    // Up to 30 seconds of idling the wait between fidgets is 5 seconds, from there to 120 seconds
    // it is 10, and after that he fidgets no more until the idle time is reset. A running cinema
    // holds fidgets back.
    if (!wembleworld_IsCinemaRunning() &&
        ((m_fIdleTime >= 5.0f && m_fIdleTime < 30.0f && m_fFidgetTime >= 5.0f) ||
         (m_fIdleTime >= 30.0f && m_fIdleTime < 120.0f && m_fFidgetTime >= 10.0f)))
    {
        WEMBLE_CHANGE_STATE(this, STATE_FIDGET);
        return;
    }
    // 5-11.
    if (!bGround)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    if (m_Input.FirstPersonRequest)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FIRST_PERSON_LOOK);
        return;
    }
    if (m_bTargeting)
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
        return;
    }
    if (m_Input.AttackPressed)
    {
        if (IsMeleeArmed())
            WEMBLE_CHANGE_STATE(this, STATE_CHAIN_ATTACK);
        else if (IsStoneReady())
            WEMBLE_CHANGE_STATE(this, STATE_STONE_ATTACK);
        return;
    }
    // A jump press on ground that cannot be jumped from is not an end to the step: it falls
    // through to the slide test, which may take over.
    if (m_Input.JumpPressed && IsOnWalkableGround())
    {
        JumpFromGround();
        return;
    }
    if (IsOnSlideGround())
    {
        WEMBLE_CHANGE_STATE(this, STATE_SLIDING);
        return;
    }
    // 12. Animation.
    const qbool bDeep = m_bInWater && m_fWaterDepth > T.m_fShallowWaterDepth;
    const qbool bArmed = IsArmed();
    const qbool bGold = IsOnGoldPile();
    // On a steep part of a gold pile the slide animation and navigation state set by Idle_Enter
    // are left alone. Plane holds valid data here because the case without ground has already
    // returned.
    if (!(bGold && Plane.Normal.y < T.m_fFlatGroundCos))
    {
        const s32 Prev = m_OldStates[0];
        if (wembleworld_IsCinemaRunning() || Prev == STATE_CONVERSATION_LISTEN || Prev == STATE_CONVERSATION_TALK)
        {
            if (bDeep)
                PlayAnim(wgnd_Pick(bArmed, "idle_water_weapon", "idle_water_no_weapon"), 0.25f);
            else
                PlayAnim(wgnd_Pick(bArmed, "IDLE_WEAPON", "IDLE_NO_WEAPON"), 0.125f);
        }
        else if (m_Input.SneakHeld)
            PlayAnim("idle_sneak", 0.125f);
        else if (bDeep)
            PlayAnim(wgnd_Pick(bArmed, "idle_water_weapon", "idle_water_no_weapon"), 0.25f);
        else if (bArmed && m_fIdleTime <= 5.0f && !IsAnimPlaying("combat_ready_idle"))
            PlayAnim("combat_ready_idle", 0.25f);
        else if (Prev == STATE_RUN && m_fIdleTime <= 5.0f && !IsAnimPlaying("idle_cool_down") &&
                 !IsAnimPlaying("idle_cool_down_trans_idle"))
            PlayAnim("idle_cool_down", 0.125f);
        else if (IsAnimPlaying("combat_ready_idle") && IsAnimFinished())
            PlayAnim("combat_ready_trans_idle", 0.125f);
        else if (IsAnimPlaying("idle_cool_down") && IsAnimFinished())
            PlayAnim("idle_cool_down_trans_idle", 0.125f);
        else if (IsAnimFinished() || GetCurrentAnim() < 0)
            PlayAnim(wgnd_Pick(bArmed, "IDLE_WEAPON", "IDLE_NO_WEAPON"), 0.125f);
        // Also ends the slide that Idle_Enter may have started, once he is off the steep part of
        // the pile.
        SetNextState(NAV_GROUND);
    }
    // 13. Facing, then moving off once the body faces the stick.
    if (m_Input.MoveMagnitude > 0.0f)
        m_fFacingYaw = m_Input.StrafeLeftKeyHeld ? m_AnimPlayer.m_Yaw : q_ModAngle(wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove));
    // The signed angle still to turn, used both to decide whether he may set off and to set the
    // turn speed.
    const f32 d = q_MinAngleDiff(m_fFacingYaw, m_AnimPlayer.m_Yaw);
    // He sets off only when within 5 degrees (0.0872665 radians) of the stick's direction, except
    // on gold, where he need not turn first. Until then he turns faster the further he has to go:
    // 18.5 at 90 degrees, 25 at 180.
    if ((std::fabs(d) < 0.0872665f || bGold) && m_Input.MoveMagnitude > T.m_fStickDeadZone)
        WEMBLE_CHANGE_STATE(this, m_Input.SneakHeld ? STATE_SNEAK : STATE_RUN);
    else
        m_fTurnSpeed = 12.0f + 13.0f * std::fabs(d) / WGND_PI;
}

void wemble::Idle_Exit()
{
    // Going into a fidget keeps both clocks, so the 30 and 120 second limits measure one long idle
    // spell and not the time since the last fidget. Leaving for another state starts the count
    // afresh.
    if (m_NextState != STATE_FIDGET)
        m_fIdleTime = m_fFidgetTime = 0.0f;
}

//------------------------------------------------------------------ FIDGET

void wemble::Fidget_Enter()
{
    static const char* const s_Fidgets[5] = {"fidget_scratch", "fidget_look", "fidget_yawn", "fidget_scratch_leg",
                                             "fidget_stretch"};
    const char* pName = "fidget_look";
    // The draw must stay within 0 to 4, the indices of the table's five entries. Outside this span
    // of idle time the default look is kept.
    if (m_fIdleTime >= 0.5f && m_fIdleTime < 120.0f)
        pName = s_Fidgets[q_irand(0, 4)];
    // Comes after the general choice so that it can override it: with a melee weapon in hand a
    // draw below 5 replaces the fidget by one made for that weapon.
    if (IsMeleeArmed() && q_irand(0, 9) < 5)
        pName = m_bUsingGlinder ? "fidget_glinder_throw" : "fidget_staff_stretch";
    PlayAnim(pName, 0.125f);
    m_fMoveSpeedScale = m_fMoveScaleXZ = m_fMoveScaleY = 1.0f;
    SetNextState(NAV_GROUND);
    // The wait for the next fidget starts from zero, while m_fIdleTime is left running.
    m_fFidgetTime = 0.0f;
}

void wemble::Fidget_Advance()
{
    m_fIdleTime += m_fDeltaTime;
    // The dance is ended by its loop count, after two rounds; other fidgets end when their
    // animation has finished.
    if ((IsAnimPlaying("fidget_dance") && m_AnimPlayer.m_BaseLayer.m_nLoops >= 2) ||
        (!IsAnimPlaying("fidget_dance") && IsAnimFinished()))
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    if (m_bPainPending)
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
    else if (m_Input.FirstPersonRequest)
        WEMBLE_CHANGE_STATE(this, STATE_FIRST_PERSON_LOOK);
    else if (m_bTargeting)
        WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
    else if (m_Input.AttackPressed && (IsMeleeArmed() || IsStoneReady()))
        WEMBLE_CHANGE_STATE(this, IsMeleeArmed() ? STATE_CHAIN_ATTACK : STATE_STONE_ATTACK);
    else if (m_Input.JumpPressed && IsOnWalkableGround())
        JumpFromGround();
    // One test covers every branch above, including the request made inside JumpFromGround.
    // Without it the stick handling below could replace the state just chosen with RUN or SNEAK.
    if (m_NextState != m_CurrentState)
        return;
    if (m_Input.SneakHeld)
        PlayAnim("idle_sneak", 0.125f);
    if (m_Input.MoveMagnitude > 0.0f)
        m_fFacingYaw = q_ModAngle(wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove));
    const f32 d = q_MinAngleDiff(m_fFacingYaw, m_AnimPlayer.m_Yaw);
    if ((std::fabs(d) < 0.0872665f || IsOnGoldPile()) && m_Input.MoveMagnitude > m_pTuning->m_fStickDeadZone)
        WEMBLE_CHANGE_STATE(this, m_Input.SneakHeld ? STATE_SNEAK : STATE_RUN);
    else
        m_fTurnSpeed = 12.0f + 13.0f * std::fabs(d) / WGND_PI;
}

void wemble::Fidget_Exit()
{
    // The counterpart of Idle_Exit: only the way back to IDLE keeps the idle time, so an
    // interrupted fidget starts a new spell.
    if (m_NextState != STATE_IDLE)
        m_fIdleTime = 0.0f;
}

//------------------------------------------------------------------ RUN

void wemble::Run_Enter()
{
    SetNextState(NAV_GROUND);
    // The crouch slide has to be armed by a sneak press made during this run, so nothing is taken
    // over from before it.
    m_bCrouchSlideArmed = 0;
    m_fCrouchSlideTime = 0.0f;
    m_fAirTime = 0.0f;
    m_bOnGround = 1;
}

void wemble::Run_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    const f32 dt = m_fDeltaTime;
    // 1.
    m_fMoveScaleXZ = m_fMoveSpeedScale = 1.0f;
    // Cleared each step, so that a move request exists only in steps where the code at the end
    // finds an animation without root travel.
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = T.m_fRunTurnSpeed;
    vector3 G;
    plane Plane;
    const qbool bGround = FindGroundBelow(&G, &Plane) && GetPosition().y - G.y < 30.0f;
    if (bGround && StandOnDeathCheck())
        return;
    // 2-3.
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    if (m_bTargeting)
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_RUN);
        return;
    }
    if (CanGrabLadder())
    {
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_LADDER);
        return;
    }
    plane Wall;
    vector3 WallPoint;
    if (ProbeWall(GetPosition(), m_AnimPlayer.m_Yaw, T.m_fNavProbeDistance, T.m_fNavProbeHeight, &Wall, &WallPoint))
    {
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_WALL);
        return;
    }
    {
        vector3 At;
        f32 Yaw;
        // A ledge also leads to CLIMB_WALL, but he is first moved to the point found and turned to
        // its yaw, so that the climb begins from the right place.
        if (ProbeLedgeAhead(GetPosition(), m_AnimPlayer.m_Yaw, TRUE, &At, &Yaw))
        {
            Move(At, FALSE);
            SetYaw(Yaw);
            WEMBLE_CHANGE_STATE(this, STATE_CLIMB_WALL);
            return;
        }
    }
    // 4. Slide surfaces.
    if (IsOnSlideGround())
    {
        // The slide needs more than 0.1 seconds on such ground in a row, so crossing a small patch
        // does not trip him. With steps of 0.04 seconds it starts on the third. Meanwhile each
        // step ends here, without attack, jump or new animation.
        m_fSlideSurfaceTime += dt;
        if (m_fSlideSurfaceTime > 0.1f)
            WEMBLE_CHANGE_STATE(this, STATE_SLIDING);
        return;
    }
    m_fSlideSurfaceTime = 0.0f;
    // 5-6.
    if (m_Input.AttackPressed && (IsMeleeArmed() || IsStoneReady()))
    {
        // The horizontal run velocity is handed on as an impulse so that the attack keeps some of
        // the run's momentum. The vertical part is left out.
        AddImpulse(vector3(m_vVelocity.x, 0.0f, m_vVelocity.z), 0.5f);
        WEMBLE_CHANGE_STATE(this, IsMeleeArmed() ? STATE_CHAIN_ATTACK : STATE_STONE_ATTACK);
        return;
    }
    // A copy taken before the facing step below may clear the input's magnitude; the animation and
    // speed are chosen from this copy.
    f32 Mag = m_Input.MoveMagnitude;
    if (Mag < T.m_fStickDeadZone)
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    // 8. Running off an edge falls at once.
    if (!bGround)
    {
        m_fAirTime += dt;
        if (m_fAirTime > 0.0f)
        {
            WEMBLE_CHANGE_STATE(this, STATE_FALL);
            return;
        }
    }
    else
        m_fAirTime = 0.0f;
    // 9-10. Sneak and the crouch slide.
    const qbool bDeep = m_bInWater && m_fWaterDepth >= T.m_fShallowWaterDepth;
    if (m_Input.SneakHeld)
    {
        // Slow movement, gold and deep water lead straight to sneaking. Only a fast run on other
        // ground goes on to the crouch slide.
        if (Mag < T.m_fRunStickThreshold || IsOnGoldPile() || bDeep)
        {
            m_bCrouchSlideArmed = 0;
            WEMBLE_CHANGE_STATE(this, STATE_SNEAK);
            return;
        }
        // The press itself is needed: a sneak button that is merely held does not arm the slide,
        // nor does it restart the window once armed.
        if (m_Input.SneakPressed && Mag > T.m_fRunStickThreshold)
        {
            m_bCrouchSlideArmed = 1;
            m_fCrouchSlideTime = 0.0f;
        }
    }
    else
        m_bCrouchSlideArmed = 0;
    if (m_bCrouchSlideArmed)
    {
        m_fCrouchSlideTime += dt;
        // With the staff the slide waits for the length of the window, since a jump in that time
        // becomes a pole jump. Without the staff there is nothing to wait for and the slide begins
        // in the step that armed it.
        if (m_fCrouchSlideTime > T.m_fPoleJumpWindow || !m_bUsingStaff)
        {
            WEMBLE_CHANGE_STATE(this, STATE_CROUCH_SLIDE);
            return;
        }
        if (m_Input.JumpPressed && !m_bSlipping)
        {
            WEMBLE_CHANGE_STATE(this, STATE_POLEJUMP);
            // The pole jump does not pass through JumpFromGround, which otherwise plays the coin
            // sound, so it is played here.
            if (IsOnGoldPile())
                m_Sounds.PlayJumpCoin(TRUE);
            return;
        }
    }
    // 11.
    if (m_Input.JumpPressed && IsOnWalkableGround())
    {
        JumpFromGround();
        return;
    }
    // 12. Locomotion animation and speed.
    const qbool bArmed = IsArmed();
    // Climbing states end in poses that are cut from at once; other changes of animation blend
    // over 0.25.
    const f32 Blend = (m_OldStates[0] == STATE_CLIMB_WALL || m_OldStates[0] == STATE_LADDER_PULLUP) ? 0.0f : 0.25f;
    // Asked before any PlayAnim below, which would change the answer. Coming out of the water uses
    // a longer blend of 0.5.
    const qbool bFromWading = IsAnimPlaying("trudge_water_weapon") || IsAnimPlaying("trudge_water_no_weapon");
    // The stride phase carries over between the locomotion animations.
    const f32 Phase = m_AnimPlayer.m_BaseLayer.m_nFrames > 1
                          ? m_AnimPlayer.m_BaseLayer.m_Frame / static_cast<f32>(m_AnimPlayer.m_BaseLayer.m_nFrames - 1)
                          : 0.0f;
    // The old animation and whether it was one of the locomotion set must be noted before the
    // choice below; both decide whether the stride phase is carried over.
    const s32 PrevAnim = GetCurrentAnim();
    static const char* const s_Locomotion[] = {"RUN_WEAPON",  "RUN_NO_WEAPON",         "WALK_WEAPON",
                                               "WALK_NO_WEAPON", "SNEAK_WEAPON",        "SNEAK_NO_WEAPON",
                                               "trudge_water_weapon", "trudge_water_no_weapon", "POLE_READY"};
    qbool bPrevLoco = FALSE;
    for (const char* p : s_Locomotion)
        if (IsAnimPlaying(p))
            bPrevLoco = TRUE;
    // Keeps this value when, outside deep water, the stick is past its dead zone but not past the
    // carry dead zone. No animation is chosen in that step and the current one goes on.
    f32 Speed = 1.0f;
    // The keyboard's back and side steps have animations of their own, at a
    // magnitude of their own: true when one plays (StepMag then holds its magnitude).
    auto KeyStep = [&](f32 SideMag, f32& StepMag) {
        if (!m_Input.KeyboardMove)
            return false;
        // Back wins over the side keys, and left wins over right when both are held.
        if (m_Input.BackKeyHeld)
        {
            PlayAnim("glinder_targ_back", Blend);
            StepMag = 0.6f;
            return true;
        }
        if (!m_Input.StrafeLeftKeyHeld && !m_Input.StrafeRightKeyHeld)
            return false;
        PlayAnim(m_Input.StrafeLeftKeyHeld ? "glinder_targ_left" : "glinder_targ_right", Blend);
        StepMag = SideMag;
        return true;
    };
    if (bDeep && m_fWaterDepth > T.m_fShallowWaterDepth)
    {
        f32 WadeMag = Mag;
        if (!KeyStep(0.65f, WadeMag))
            PlayAnim(wgnd_Pick(bArmed, "trudge_water_weapon", "trudge_water_no_weapon"), 0.5f);
        // The band maps the magnitude linearly to a speed. If it started at 0.2 with speeds from
        // 100 to 200, a magnitude of 0.6 would give 150. The magnitude is capped at 1 so that the
        // result does not pass the band's top speed.
        Speed = wgnd_Band(std::min(WadeMag, 1.0f), T.m_fCarryStickDeadZone, T.m_fWalkSpeedMin, T.m_fWalkSpeedMax);
        m_bHeadTrackAllowed = 1;
    }
    else if (m_bCrouchSlideArmed && Mag > T.m_fRunStickThreshold)
    {
        PlayAnim("POLE_READY", Blend);
        Speed = wgnd_Band(std::min(Mag, 1.0f), T.m_fRunStickThreshold, T.m_fRunSpeedMin, T.m_fRunSpeedMax);
        m_bHeadTrackAllowed = 0;
    }
    else if (Mag > T.m_fRunStickThreshold)
    {
        f32 RunMag = Mag;
        if (!KeyStep(0.8f, RunMag))
            PlayAnim(wgnd_Pick(bArmed, "RUN_WEAPON", "RUN_NO_WEAPON"), bFromWading ? 0.5f : Blend);
        Speed = wgnd_Band(std::min(RunMag, 1.0f), T.m_fRunStickThreshold, T.m_fRunSpeedMin, T.m_fRunSpeedMax);
        m_bHeadTrackAllowed = 1;
    }
    else if (Mag > T.m_fCarryStickDeadZone)
    {
        PlayAnim(wgnd_Pick(bArmed, "WALK_WEAPON", "WALK_NO_WEAPON"), bFromWading ? 0.5f : Blend);
        Speed = wgnd_Band(Mag, T.m_fCarryStickDeadZone, T.m_fWalkSpeedMin, T.m_fWalkSpeedMax);
        m_bHeadTrackAllowed = 1;
    }
    // Keeps the feet in step when one gait replaces another. Frame 10 of 21 is a phase of 0.5,
    // which becomes frame 15 in an animation of 31 frames. The previous frame is set to the same
    // value so that no span of frames lies between the two.
    if (GetCurrentAnim() != PrevAnim && bPrevLoco)
    {
        anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
        B.m_Frame = Phase * static_cast<f32>(std::max(B.m_nFrames - 1, 1));
        B.m_PrevFrame = B.m_Frame;
    }
    Speed = std::min(Speed, m_pTuning->m_fMaxSpeed);
    // Asked after PlayAnim, because it concerns the animation now playing. Where that travels by
    // itself, its playback is scaled to reach the wanted speed: 300 wanted over 200 natural gives
    // 1.5. The test against 1 also keeps the division away from zero.
    const f32 Natural = AnimNaturalSpeed();
    if (Natural > 1.0f)
        m_fMoveSpeedScale = Speed / Natural;
    else
    {
        // An animation without root travel: the speed goes to the navigation layer as a move request.
        f32 s, c;
        // Yaw 0 points along +z, which is why the sine goes to x and the cosine to z. He moves
        // where the body faces, not where the stick points.
        q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
        m_vMoveVelocity = vector3(s, 0.0f, c) * Speed;
    }
    // 13. Facing. Keys that only turn him (and the mouse's sideways motion)
    // turn him where he stands: without a strafe, jump or forward-axis key
    // (forward or back) the keyboard's magnitude is dropped, so the
    // navigation does not move him.
    m_fFacingYaw = q_ModAngle(wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove));
    if (m_Input.KeyboardMove && !m_Input.StrafeLeftKeyHeld && !m_Input.StrafeRightKeyHeld && !m_Input.JumpHeld &&
        !m_Input.ForwardKeyHeld && !m_Input.BackKeyHeld)
        m_Input.MoveMagnitude = 0.0f;
    // 14. Lean.
    const f32 d = q_MinAngleDiff(m_fFacingYaw, m_AnimPlayer.m_Yaw);
    f32 Target = 0.0f, Rate = 7.5f;
    // Within 10 degrees of the goal he straightens up quickly, at rate 7.5; in a sharper turn he
    // leans in slowly, at rate 1. The factor is 4 / pi, so the lean is full at 45 degrees.
    if (std::fabs(d) >= 0.17453294f)
    {
        Target = std::clamp(d * 1.2732395f, -1.0f, 1.0f);
        Rate = 1.0f;
    }
    // The full lean is 25 degrees (0.43633232 radians), so a turn of 22.5 degrees aims for 12.5.
    // The cap at 1 keeps a long step from overshooting: at 0.2 seconds, 7.5 * 0.2 would be 1.5.
    m_fLean += (Target * 0.43633232f - m_fLean) * std::min(Rate * dt, 1.0f);
    // 15. Turn rate.
    if (IsAnimPlaying("WALK_WEAPON") || IsAnimPlaying("WALK_NO_WEAPON"))
        m_fTurnSpeed = 2.0f * (1.0f + std::fabs(d) / WGND_PI);
    else if (std::fabs(d) > 2.0943952f)
        m_fTurnSpeed = 100000.0f;
    else
        m_fTurnSpeed = 4.0f * (1.0f + std::fabs(d) / WGND_PI);
}

void wemble::Run_Exit()
{
    m_bHeadTrackAllowed = 1;
    m_fLean = 0.0f;
    m_bCrouchSlideArmed = 0;
    m_fCrouchSlideTime = 0.0f;
    // A move request left standing could push him on after the run has ended.
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.SetDirty();
}

//------------------------------------------------------------------ SNEAK

void wemble::Sneak_Enter()
{
    PlayAnim(wgnd_Pick(IsArmed(), "sneak_weapon", "sneak_no_weapon"),
             m_OldStates[0] == STATE_CLIMB_WALL ? 0.0f : 0.25f);
    if (IsOnGoldPile())
        m_fMoveScaleXZ = 0.333f;
    SetNextState(NAV_GROUND);
    m_fAirTime = 0.0f;
    m_bHeadTrackAllowed = 1;
}

void wemble::Sneak_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    const f32 dt = m_fDeltaTime;
    m_fMoveScaleXZ = m_fMoveSpeedScale = 1.0f;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = T.m_fRunTurnSpeed;
    vector3 G;
    plane Plane;
    const qbool bGround = FindGroundBelow(&G, &Plane) && GetPosition().y - G.y < 30.0f;
    if (bGround && StandOnDeathCheck())
        return;
    if (IsOnSlideGround())
    {
        m_fSlideSurfaceTime += dt;
        if (m_fSlideSurfaceTime > 0.1f)
            WEMBLE_CHANGE_STATE(this, STATE_SLIDING);
        return;
    }
    m_fSlideSurfaceTime = 0.0f;
    // The scale is reset to 1 at the top of each step, so the slowing to a third on gold has to be
    // set again here.
    if (IsOnGoldPile())
        m_fMoveScaleXZ = 0.333f;
    plane Wall;
    vector3 WallPoint;
    if (m_bPainPending)
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
    else if (CanGrabLadder())
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_LADDER);
    else if (ProbeWall(GetPosition(), m_AnimPlayer.m_Yaw, T.m_fNavProbeDistance, T.m_fNavProbeHeight, &Wall, &WallPoint))
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_WALL);
    else if (m_Input.AttackPressed)
    {
        // Only a melee attack starts from sneaking. A press without such a weapon leaves him in
        // SNEAK and ends the step.
        if (IsMeleeArmed())
            WEMBLE_CHANGE_STATE(this, STATE_CHAIN_ATTACK);
        return;
    }
    else if (!m_Input.SneakHeld)
        WEMBLE_CHANGE_STATE(this, STATE_RUN);
    // Catches a request from any branch above, so that the tests below cannot overwrite it.
    if (m_NextState != m_CurrentState)
        return;
    f32 Mag = m_Input.MoveMagnitude;
    // Keys that only turn him count as no movement, so the next test sends him to IDLE, where he
    // turns on the spot. Run instead stays in its state and clears only the magnitude in the
    // input.
    if (m_Input.KeyboardMove && !m_Input.ForwardKeyHeld && !m_Input.BackKeyHeld && !m_Input.StrafeLeftKeyHeld &&
        !m_Input.StrafeRightKeyHeld)
        Mag = 0.0f;
    if (Mag < T.m_fStickDeadZone)
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    if (m_Input.JumpPressed && IsOnWalkableGround())
    {
        JumpFromGround();
        return;
    }
    if (!bGround)
    {
        m_fAirTime += dt;
        // Sneaking tolerates 0.1 seconds without ground, so small gaps and steps do not make him
        // fall; a run off an edge has no such grace.
        if (m_fAirTime > 0.1f)
        {
            WEMBLE_CHANGE_STATE(this, STATE_FALL);
            return;
        }
    }
    else
        m_fAirTime = 0.0f;
    m_fFacingYaw = q_ModAngle(wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove));
    const f32 d = q_MinAngleDiff(m_fFacingYaw, m_AnimPlayer.m_Yaw);
    // Between 4 when he already faces the right way and 8 when he must turn right round; 6 at 90
    // degrees.
    m_fTurnSpeed = 4.0f + 4.0f * std::fabs(d) / WGND_PI;
    f32 Speed = wgnd_Band(std::min(Mag, 1.0f), T.m_fSneakBandStart, T.m_fSneakSpeedMin, T.m_fSneakSpeedMax);
    Speed = std::min(Speed, T.m_fMaxSpeed);
    PlayAnim(wgnd_Pick(IsArmed(), "SNEAK_WEAPON", "SNEAK_NO_WEAPON"), m_Input.KeyboardMove ? 0.3f : 0.25f);
    const f32 Natural = AnimNaturalSpeed();
    if (Natural > 1.0f)
        m_fMoveSpeedScale = Speed / Natural;
    else
    {
        f32 s, c;
        q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
        // The horizontal scale is multiplied in by hand for the move request, so gold slows this
        // case as well: a speed of 60 becomes about 20.
        m_vMoveVelocity = vector3(s, 0.0f, c) * (Speed * m_fMoveScaleXZ);
    }
}

//------------------------------------------------------------------ CROUCH_SLIDE

void wemble::CrouchSlide_Enter()
{
    // The animation's own travel is switched off and turning is set to zero: the slide is carried
    // by the impulse below and keeps its direction.
    m_fMoveScaleXZ = m_fMoveScaleY = 0.0f;
    m_fMoveSpeedScale = 1.0f;
    m_fTurnSpeed = 0.0f;
    PlayAnim(IsArmed() ? "crouch" : "crouch_slide", 0.125f);
    // The same tuning time that ends the slide in CrouchSlide_Advance goes with the impulse, so
    // that push and state belong together. It uses the horizontal velocity he had on entering.
    AddImpulse(vector3(m_vVelocity.x, 0.0f, m_vVelocity.z), m_pTuning->m_fSneakEnterTime);
    SetNextState(NAV_GROUND);
    m_fAirTime = 0.0f;
    m_Sounds.Rumble(16, 1.0f);
}

void wemble::CrouchSlide_Advance()
{
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    // The slide ends in SNEAK whether or not the button is still held; Sneak_Advance then goes
    // back to RUN if it is not.
    if (m_fStateTime > m_pTuning->m_fSneakEnterTime)
    {
        WEMBLE_CHANGE_STATE(this, STATE_SNEAK);
        return;
    }
    vector3 G;
    plane Plane;
    if (FindGroundBelow(&G, &Plane) && GetPosition().y - G.y < 30.0f)
    {
        m_Sounds.Rumble(16, 1.0f);
        m_fAirTime = 0.0f;
    }
    else
    {
        m_fAirTime += m_fDeltaTime;
        if (m_fAirTime > 0.1f)
            WEMBLE_CHANGE_STATE(this, STATE_FALL);
    }
}

//------------------------------------------------------------------ FIRST_PERSON_LOOK

void wemble::FirstPerson_Enter()
{
    SetNextState(NAV_GROUND);
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    // The request that brought him here must be cleared, because FirstPerson_Advance takes the
    // same request as the sign to leave and would end the look at once.
    m_Input.FirstPersonRequest = 0;
    m_fThrowCooldown = 0.0f;
    // Remembers what he held as 0 for the glinder, 1 for the staff and 2 for the stone, for
    // FirstPerson_Exit to restore. With nothing in hand the older value stays.
    m_LastWeapon = m_bUsingGlinder ? 0 : m_bUsingStaff ? 1 : m_bUsingStone ? 2 : m_LastWeapon;
    PlayAnim("IDLE_NO_WEAPON", 0.125f);
    m_fAirLean = m_fAirLeanB = 0.0f;
    m_bHeadTrackAllowed = 0;
}

void wemble::FirstPerson_Advance()
{
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    if (m_Input.FirstPersonRequest)
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    // Runs on below zero, which does no harm because a throw only asks for zero or less and then
    // sets 1.5 seconds again.
    m_fThrowCooldown -= m_fDeltaTime;
    if (IsAnimPlaying("STONE_ATTACK") && IsAnimFinished())
        PlayAnim("IDLE_NO_WEAPON", 0.125f);
    // The look axes steer the first-person camera; once it is in its
    // first-person mode he turns with it.
    wembleworld_RotateCamera(m_Input.CameraX, m_Input.CameraY, m_fDeltaTime, TRUE);
    f32 LookYaw = 0.0f;
    // Until the camera supplies a first-person yaw his facing stays as it was. After that the body
    // is set to it at once, with no turn speed involved.
    if (wembleworld_FirstPersonYaw(&LookYaw))
    {
        m_fFacingYaw = q_ModAngle(LookYaw);
        SetYaw(m_fFacingYaw);
    }
    // Must run before the throw test: it sets the range, origin and target point that the throw
    // uses, so these match this step's camera.
    FirstPerson_Aim();
    // A throw needs a stone in hand and an aim: the stone flies from the
    // throw origin to where the crosshair points.
    if (m_Input.AttackPressed && m_fThrowCooldown <= 0.0f && IsStoneReady() && m_AimRange != 0)
    {
        PlayAnim("STONE_ATTACK", 0.125f);
        // When the last stone goes, IsStoneReady fails from then on, and the next aiming step
        // clears the crosshair.
        g_WembleInventory.RemoveItemCount("Stones", 1.0f);
        g_WembleInventory.AddItemCount("DTS_TYPE6", 1.0f);
        m_fThrowCooldown = 1.5f;
        m_Sounds.PlayStoneSwoosh();
        ThrowStone(m_vThrowOrigin, m_vAimPoint);
        m_FirstPersonThrows++;
    }
}

void wemble::FirstPerson_Aim()
{
    // Zero means no valid aim and blocks the throw. It is set first so that the early return below
    // cannot leave an older range standing.
    m_AimRange = 0;
    vector3 Eye, Target;
    radian3 Rotation;
    if (!IsStoneReady() || !wembleworld_AimCamera(&Eye, &Rotation, &Target))
    {
        wembleworld_SetCrosshair(0);
        return;
    }
    // The view ray, and the throw origin: 25 along the camera's x axis from
    // and 10 below the camera's target point, turned with the camera.
    vector3 Dir(0.0f, 0.0f, 1.0f), Side(WGND_THROW_SIDE, -WGND_THROW_DROP, 0.0f);
    Dir.Rotate(Rotation);
    Side.Rotate(Rotation);
    m_vThrowOrigin = Target + Side;
    const vector3 End = Eye + Dir * WGND_AIM_LENGTH;
    // The far end of the ray is the aim when nothing is hit, so a throw into open space still has
    // a target.
    m_vAimPoint = End;
    // Not a query of the player's own (the characters keep out of those): the
    // ray meets the characters as a stone would, and passes through him.
    g_CollisionMgr.RaySetup(0, &Eye, &End, WGND_AIM_MASK);
    // Set between the ray's setup and the check, so that the view ray does not stop at his own
    // body.
    g_CollisionMgr.IgnoreObject(GetGuid());
    g_CollisionMgr.SetMaxCollisions(1);
    if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
        m_vAimPoint = g_CollisionMgr.GetRecord(0).Point;
    // Measured from the throw origin and not from the eye, since that is the distance the stone
    // has to cover. The bands start at their limits: 499 gives 1, 500 gives 2 and 1000 gives 3.
    const f32 Range = (m_vAimPoint - m_vThrowOrigin).Length();
    m_AimRange = Range < WGND_AIM_NEAR ? 1 : Range < WGND_AIM_MIDDLE ? 2 : 3;
    wembleworld_SetCrosshair(m_AimRange);
}

void wemble::FirstPerson_Exit()
{
    m_Input.FirstPersonRequest = 0;
    // Clears the aim along with the crosshair, so no range from this look outlives it.
    m_AimRange = 0;
    wembleworld_SetCrosshair(0);
    // The weapon he held before the look is taken up again by the next
    // step's weapon choice (the sword when he still has it, the staff).
    if (m_LastWeapon == 0 && g_WembleInventory.GetItemCount("Sword Glinder") != 0.0f)
        m_Input.WeaponRequest[0] = 1;
    else if (m_LastWeapon == 1)
        m_Input.WeaponRequest[3] = 1;
}
