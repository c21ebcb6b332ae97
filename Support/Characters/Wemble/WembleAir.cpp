// The player's airborne states: the jump, the fall, the landing, the staff
// pole jump and the thrown flight, with the height tracking, the landing
// clearance, the grabs from the air, air steering and fall damage.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <algorithm>
#include <cmath>

namespace
{

// Runs the player's time off the ground as states whose Enter picks a clip and a navigation mode
// and whose Advance requests the next state. Jump and fall share one path: track the heights,
// measure the clearance, land if close enough, try strikes and grabs, and steer only when nothing
// was requested. The heights m_fFallStartY and m_fFallRefY link the states, since the Exit turns
// them into damage and the landing reads them again to choose soft or hard. Requests go through
// WEMBLE_CHANGE_STATE, so code after a request still runs unless it returns or compares
// m_NextState with m_CurrentState.
const char* wair_Pick(qbool bArmed, const char* pArmed, const char* pBare) { return bArmed ? pArmed : pBare; }
} // namespace

//------------------------------------------------------------------ shared pieces

void wemble::AirTrack()
{
    // Keeps the highest and lowest y since the state was entered, so a drop counts from the top of
    // the arc. Leaving the ground at 0, peaking at 150 and landing at -400 gives 550.
    const f32 y = GetPosition().y;
    m_fFallStartY = std::max(m_fFallStartY, y);
    m_fFallRefY = std::min(m_fFallRefY, y);
}

// Returns the height left above the ground, corrected for this frame's vertical travel and a
// moving platform. It can also request STATE_DEATH_FALL, so callers must check m_NextState before
// acting on the result.
f32 wemble::AirClearance(plane* pPlane)
{
    vector3 G;
    plane P;
    // An upward plane is the default, so a caller testing the normal has a defined value even when
    // no ground is found.
    P.Normal = vector3(0.0f, 1.0f, 0.0f);
    P.D = 0.0f;
    const qbool bGround = FindGroundBelow(&G, &P);
    if (pPlane)
        *pPlane = P;
    // With no ground below, the clearance is a million units, far beyond the landing and grab
    // thresholds.
    const f32 h = bGround ? GetPosition().y - G.y : 1.0e6f;
    const f32 r = m_vVelocity.y * m_fDeltaTime;
    f32 g = 0.0f;
    object* pGround = bGround && m_GroundGuid ? g_ObjMgr.LockObject(m_GroundGuid) : nullptr;
    // Only an object of INTERNAL_TYPE counts as a moving platform; over other ground g stays 0.
    if (pGround && pGround->GetType() == INTERNAL_TYPE && m_vPlatformDelta.y != 0.0f)
        g = m_vPlatformDelta.y;
    if (pGround && wembleworld_IsDeathSurface(pGround))
        WEMBLE_CHANGE_STATE(this, STATE_DEATH_FALL);
    // While rising, this frame's climb is added and the platform's own rise taken off: 20 above
    // it, climbing 5 with the platform rising 2, gives 23. Over a sinking platform a flat 100 is
    // returned instead.
    if (r > 0.0f)
        return g >= 0.0f ? r + h - g : 100.0f;
    if (g <= 0.0f)
        return h + g;
    // Falling towards a rising platform, the two may meet within this frame, and 0 then forces the
    // landing before they pass through each other. With h = 6, g = 4 and r = -3 the gap closes by
    // 7, so the result is 0.
    return h < g - r ? 0.0f : h;
}

// The strike from the air and the grabs; TRUE when a state was requested.
qbool wemble::AirStrikeAndGrabs(f32 Clearance, qbool bJump)
{
    // The strike needs at least two step heights of room, and is refused straight after an edge
    // grab or during a jump in water.
    if (m_Input.AttackPressed && m_OldStates[0] != STATE_EDGE_GRAB && IsMeleeArmed() &&
        Clearance >= 2.0f * m_pTuning->m_fStepHeight && !(bJump && m_bInWater))
    {
        const s32 Level = m_bUsingGlinder ? g_WembleInventory.GetSwordJumpLevel() : g_WembleInventory.GetStaffJumpLevel();
        if (Level > 0)
        {
            // A strike needs a meter of 10 or more and empties it. With less, only a swing clip
            // plays, no state is requested, and the grabs below are still tried in the same call.
            if (m_fHitMeter >= 10.0f)
            {
                WEMBLE_CHANGE_STATE(this, STATE_FORWARD_INAIR_ATTACK);
                m_fHitMeter = 0.0f;
                return TRUE;
            }
            PlayAnim(q_irand(0, 1) ? "R2L_swing_start" : "L2R_swing_start", 0.0f);
        }
    }
    // The first grab that succeeds wins, in the order ladder, rope, ledge, wall. The rope also
    // needs 8 units of clearance and a quarter second in the state; the wall needs more than 25
    // units.
    const f32 h = Clearance;
    if (CanGrabLadder())
    {
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_LADDER);
        return TRUE;
    }
    if (h >= 8.0f && m_fStateTime > 0.25f && CanGrabRope())
    {
        WEMBLE_CHANGE_STATE(this, STATE_ROPE_CLIMB);
        return TRUE;
    }
    // At the top of the arc or falling, a ledge in reach is caught.
    if (m_vVelocity.y <= 1.0f && CanGrabEdge())
    {
        WEMBLE_CHANGE_STATE(this, STATE_EDGE_GRAB);
        return TRUE;
    }
    plane Wall;
    vector3 WallPoint;
    if (h > 25.0f && ProbeWall(GetPosition(), m_AnimPlayer.m_Yaw, m_pTuning->m_fNavProbeDistance,
                               m_pTuning->m_fNavProbeHeight, &Wall, &WallPoint))
    {
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_WALL);
        return TRUE;
    }
    return FALSE;
}

// Builds up horizontal velocity in m_vStateVelocity from the stick or keys, with far more control
// in a jump than in a fall.
void wemble::AirSteer(qbool bJump)
{
    const f32 dt = m_fDeltaTime;
    f32 Mag = m_Input.MoveMagnitude;
    f32 Yaw = wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove);
    if (bJump && m_Input.KeyboardMove)
    {
        // A keyboard jump takes the move angle directly instead of the control yaw, and with no
        // direction key held the magnitude is dropped, which lets the damping below act.
        Yaw = m_Input.MoveAngle;
        if (!m_Input.ForwardKeyHeld && !m_Input.BackKeyHeld && !m_Input.StrafeLeftKeyHeld && !m_Input.StrafeRightKeyHeld)
            Mag = 0.0f;
    }
    f32 s, c;
    q_sincos(Yaw, &s, &c);
    f32 a = m_pTuning->m_fAcceleration;
    // Falls, gold piles and water leave a tenth of the normal acceleration.
    if (!bJump || IsOnGoldPile() || m_bInWater)
        a *= 0.1f;
    m_vStateVelocity += vector3(s, 0.0f, c) * (Mag * a * dt);
    // The damping applies per call, not per second: ten calls without input leave about 35% of the
    // speed.
    if (bJump && Mag == 0.0f)
        m_vStateVelocity *= 0.9f;
    // Vertical speed is kept out of this velocity, so the cap below measures horizontal speed
    // alone. It scales the whole vector and so keeps the direction: 400 against a limit of 300 is
    // multiplied by 0.75.
    m_vStateVelocity.y = 0.0f;
    const f32 L = m_vStateVelocity.Length();
    if (L > m_pTuning->m_fAirSpeedMax)
        m_vStateVelocity *= m_pTuning->m_fAirSpeedMax / L;
    if (Mag > 0.0f)
        m_fFacingYaw = q_ModAngle(Yaw);
}

// Charges health for the tracked drop and hands back the fraction used, so the Exit methods can
// choose a rumble. It leaves the heights alone, because Land_Enter still needs them.
void wemble::FallDamage(f32* pFraction)
{
    const f32 Drop = m_fFallStartY - m_fFallRefY;
    // Damage starts beyond a drop of 500 and grows over the next 300: 650 costs half of maximum
    // health. From 800 on the fraction becomes 10000, far more than the full health bar.
    f32 c = (Drop - 500.0f) / 300.0f;
    if (c >= 1.0f)
        c = 10000.0f;
    else if (c <= 0.0f)
        c = 0.0f;
    if (pFraction)
        *pFraction = c;
    if (c > 0.0f)
        ModifyHealthBy(static_cast<s32>(-(g_WembleInventory.GetMaxHealth() * c)));
}

//------------------------------------------------------------------ JUMP

void wemble::Jump_Enter()
{
    g_WembleInventory.AddItemCount("DTS_TYPE2", 1.0f);
    Platform_SaveTakeoff();
    PlayAnim(wair_Pick(IsArmed(), "JUMP_BEGIN_WEAPON", "JUMP_BEGIN_NO_WEAPON"), 0.0f);
    SetNextState(NAV_JUMP);
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    // Both heights start at the takeoff point, so an earlier fall cannot add to this jump's drop.
    m_fFallStartY = m_fFallRefY = GetPosition().y;
}

void wemble::Jump_Advance()
{
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fMoveSpeedScale = 1.0f;
    m_fTurnSpeed = 0.0f;
    AirTrack();
    plane Plane;
    const f32 Clear = AirClearance(&Plane);
    // The clearance check may have requested a death fall; going on could replace that request
    // with a landing or a grab.
    if (m_NextState != m_CurrentState)
        return;
    // A jump ends on ground that is not a wall face.
    if (Clear <= m_pTuning->m_fStepHeight && Plane.Normal.y > 0.1f)
    {
        WEMBLE_CHANGE_STATE(this, STATE_LAND);
        return;
    }
    if (AirStrikeAndGrabs(Clear, TRUE))
        return;
    // Lean and steering.
    const f32 Target = m_Input.MoveX > 0.0f ? 0.667f : m_Input.MoveX < 0.0f ? -0.667f : 0.0f;
    // The lean closes in on its target at 5 per second: from 0 towards 0.667, a 0.02 second frame
    // moves it a tenth of the way, to 0.067. The clamp matters on long frames, where the step can
    // overshoot.
    m_fAirLean = std::clamp(m_fAirLean + (Target - m_fAirLean) * 5.0f * m_fDeltaTime, -1.0f, 1.0f);
    m_fAirLeanB = 0.0f;
    AirSteer(TRUE);
    // Naming the two opening clips keeps other clips, such as a swing start, from being replaced
    // when they finish.
    if ((IsAnimPlaying("JUMP_BEGIN_WEAPON") || IsAnimPlaying("JUMP_BEGIN_NO_WEAPON")) && IsAnimFinished())
        PlayAnim(wair_Pick(IsArmed(), "JUMP_END_WEAPON", "JUMP_END_NO_WEAPON"), 0.125f);
}

void wemble::Jump_Exit()
{
    m_fWallGrabBlock = 0.0f;
    if (m_NextState != STATE_ROPE_CLIMB && m_NextState != STATE_FALL && m_NextState != STATE_JUMP)
        m_fRopeRegrabDelay = 0.0f; // landed: the rope let go may be caught again
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    // The death states take over here, so no fall damage or rumble is added on top.
    if (m_NextState == STATE_DEATH_FALL || m_NextState == STATE_DEATH_WATER)
        return;
    f32 c = 0.0f;
    // Damage is charged on leaving for a grab or another fall as well as on landing, because the
    // next Enter may restart the heights.
    FallDamage(&c);
    m_Sounds.Rumble(c == 0.0f ? 13 : 11, 1.0f);
}

//------------------------------------------------------------------ FALL

void wemble::Fall_Enter()
{
    Platform_Detach();
    PlayAnim("FALL", 0.25f);
    // The root offset is lowered only when the fall follows a pole jump; other falls keep the
    // offset they had.
    if (m_OldStates[0] == STATE_POLEJUMP)
        m_AnimPlayer.m_RootOffset = vector3(0.0f, -30.0f, 0.0f);
    SetNextState(NAV_FALL);
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    // Measuring restarts here, so height lost in a preceding jump is not counted twice; Jump_Exit
    // has its own charge for that.
    m_fFallStartY = m_fFallRefY = GetPosition().y;
}

void wemble::Fall_Advance()
{
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fMoveSpeedScale = 1.0f;
    m_fTurnSpeed = 0.0f;
    AirTrack();
    plane Plane;
    const f32 Clear = AirClearance(&Plane);
    if (m_NextState != m_CurrentState)
        return;
    // Leftover extra velocity loses a fifth per call and is cut to zero below length 1, so a value
    // of 10 is gone after 11 calls.
    m_AnimPlayer.m_ExtraVelocity *= 0.8f;
    if (m_AnimPlayer.m_ExtraVelocity.LengthSquared() < 1.0f)
        m_AnimPlayer.m_ExtraVelocity = vector3(0.0f, 0.0f, 0.0f);
    // Unlike the jump, a fall accepts ground of any steepness as a landing.
    if (Clear <= m_pTuning->m_fStepHeight)
    {
        WEMBLE_CHANGE_STATE(this, STATE_LAND);
        return;
    }
    if (AirStrikeAndGrabs(Clear, FALSE))
        return;
    AirSteer(FALSE);
}

void wemble::Fall_Exit()
{
    m_fWallGrabBlock = 0.0f;
    if (m_NextState != STATE_ROPE_CLIMB && m_NextState != STATE_FALL && m_NextState != STATE_JUMP)
        m_fRopeRegrabDelay = 0.0f;
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    // These exits cost no health: the death states, the strike from the air, cinema control, slide
    // surfaces and water.
    if (m_NextState == STATE_DEATH_FALL || m_NextState == STATE_FORWARD_INAIR_ATTACK || m_NextState == STATE_DEATH_WATER ||
        m_bUnderCinemaControl || IsOnSlideSurface() || m_bInWater)
        return;
    f32 c = 0.0f;
    FallDamage(&c);
    if (c > 0.0f)
        m_Sounds.Rumble(11, 1.0f);
}

//------------------------------------------------------------------ LAND

void wemble::Land_Enter()
{
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    // The limit matches the point where FallDamage starts to charge, so a hard landing goes with a
    // harmful drop, except where Fall_Exit waived the damage, as in water.
    m_bHardLanding = (m_fFallStartY - m_fFallRefY) > 500.0f ? 1 : 0;
    if (!m_bHardLanding)
    {
        if (!m_bInWater)
            wembleworld_FireEffect("Footfall", GetPosition());
        if (IsMeleeArmed())
        {
            if (m_OldStates[0] == STATE_FORWARD_INAIR_ATTACK)
                PlayAnim(m_bUsingStaff ? "STAFF_JUMP_STRIKE_LAND" : "GLINDER_JUMP_STRIKE_LAND", 0.0f);
            else
                PlayAnim("LAND_WEAPON", 0.0f);
        }
        else
            PlayAnim("LAND_NO_WEAPON", 0.0f);
    }
    else
    {
        g_WembleInventory.AddItemCount("DTS_TYPE7", 1.0f);
        m_Sounds.Rumble(11, 1.0f);
        if (!m_bInWater)
            wembleworld_FireEffect("FootfallHeavy", GetPosition());
        PlayAnim(q_irand(0, 1) ? "LAND_HARD1" : "LAND_HARD", 0.25f);
    }
    // Navigation is chosen by the ground touched, and Land_Advance turns the slide case into
    // STATE_SLIDING on its next call.
    SetNextState(IsOnSlideGround() ? NAV_SLIDE : NAV_GROUND);
    m_bOnGround = 1;
    m_fBlinkDelay = 0.0f;
    m_vVelocity.y = 0.0f;
}

void wemble::Land_Advance()
{
    const qbool bSoft = !m_bHardLanding;
    // A hard landing on a slide surface slides too: its enter asked for the
    // slide's navigation, and left in this state the player would glide on
    // at the slide's kept speed over flat floor until the landing ends.
    if (IsOnSlideGround())
    {
        WEMBLE_CHANGE_STATE(this, STATE_SLIDING);
        return;
    }
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    if (m_Input.JumpPressed && IsOnWalkableGround())
        JumpFromGround();
    if (CanGrabEdge())
    {
        WEMBLE_CHANGE_STATE(this, STATE_EDGE_GRAB);
        return;
    }
    // Running may cut a soft landing short, but a hard one or the landing after an air strike has
    // to play on.
    if (bSoft && m_Input.MoveMagnitude > m_pTuning->m_fRunStickThreshold && !m_Input.SneakHeld &&
        m_OldStates[0] != STATE_FORWARD_INAIR_ATTACK)
    {
        WEMBLE_CHANGE_STATE(this, STATE_RUN);
        return;
    }
    // A state already requested stands; the attack and idle choices below must not replace it.
    if (m_NextState != m_CurrentState)
        return;
    if (m_Input.AttackPressed && bSoft && m_OldStates[0] != STATE_FORWARD_INAIR_ATTACK)
    {
        if (IsMeleeArmed())
            WEMBLE_CHANGE_STATE(this, STATE_CHAIN_ATTACK);
        else if (IsStoneReady())
            WEMBLE_CHANGE_STATE(this, STATE_STONE_ATTACK);
        return;
    }
    if (IsAnimFinished())
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

//------------------------------------------------------------------ POLEJUMP

void wemble::PoleJump_Enter()
{
    g_WembleInventory.AddItemCount("DTS_TYPE8", 1.0f);
    Platform_Detach();
    PlayAnim("POLE_PLANT", 0.125f);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vPoleRootOffset;
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    m_fMoveScaleXZ = 1.1f;
    SetNextState(NAV_POLEJUMP);
    // Cleared so that the planting effect and rumble in PoleJump_Advance fire once per jump.
    m_bPolePlantDone = 0;
    m_bHeadTrackAllowed = 0;
}

void wemble::PoleJump_Advance()
{
    if (m_bNavFell)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    plane Wall;
    vector3 WallPoint;
    // The grabs have no clearance limits here, unlike in a jump or fall, and they stay possible
    // during the closing slide.
    if (CanGrabRope())
    {
        WEMBLE_CHANGE_STATE(this, STATE_ROPE_CLIMB);
        return;
    }
    if (CanGrabLadder())
    {
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_LADDER);
        return;
    }
    if (CanGrabEdge())
    {
        WEMBLE_CHANGE_STATE(this, STATE_EDGE_GRAB);
        return;
    }
    if (ProbeWall(GetPosition(), m_AnimPlayer.m_Yaw, m_pTuning->m_fNavProbeDistance, m_pTuning->m_fNavProbeHeight,
                  &Wall, &WallPoint))
    {
        WEMBLE_CHANGE_STATE(this, STATE_CLIMB_WALL);
        return;
    }
    if (IsAnimPlaying("POLE_PLANT") && !IsAnimFinished())
    {
        f32 s, c;
        q_sincos(wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove), &s, &c);
        // Steering works only while the plant clip runs, gaining speed with the stick and capped
        // at m_fPoleSteerMax.
        m_vStateVelocity += vector3(s, 0.0f, c) * (m_Input.MoveMagnitude * m_pTuning->m_fFallSpeed * m_fDeltaTime);
        m_vStateVelocity.y = 0.0f;
        const f32 L = m_vStateVelocity.Length();
        if (L > m_pTuning->m_fPoleSteerMax)
            m_vStateVelocity *= m_pTuning->m_fPoleSteerMax / L;
        if (!m_bPolePlantDone && m_AnimPlayer.m_BaseLayer.m_Frame > 4.0f)
        {
            wembleworld_FireEffect("Footfall", GetPosition());
            m_Sounds.Rumble(14, 1.0f);
            m_bPolePlantDone = 1;
        }
        return;
    }
    if (IsAnimPlaying("pole_slide"))
    {
        m_Sounds.Rumble(15, 1.0f);
        if (IsAnimFinished())
            WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    // The plant is over: slide out on the ground below, or fall.
    vector3 G;
    plane Plane;
    if (FindGroundBelow(&G, &Plane) && GetPosition().y - G.y <= m_pTuning->m_fFallStartHeight)
    {
        SetNextState(NAV_GROUND);
        // Three quarters of the horizontal speed carries into the slide for 0.667 seconds: a
        // velocity of (200, -50, 0) gives an impulse of (150, 0, 0).
        AddImpulse(vector3(m_vVelocity.x, 0.0f, m_vVelocity.z) * 0.75f, 0.667f);
        // Without a slide clip the IsAnimPlaying test above could never end the state, so it goes
        // to idle at once.
        if (!PlayAnim("pole_slide", 0.25f))
        {
            WEMBLE_CHANGE_STATE(this, STATE_IDLE);
            return;
        }
        m_AnimPlayer.m_RootOffset = m_pTuning->m_vPoleRootOffset + vector3(0.0f, 8.0f, 0.0f);
        m_fMoveSpeedScale = 1.0f;
        m_Sounds.Rumble(15, 1.0f);
    }
    else
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
}

void wemble::PoleJump_Exit()
{
    // The pole clips' offset must not shift the next state's pose, and since AddImpulse overwrites
    // the current impulse, a zero one stops the slide's push.
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    AddImpulse(vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

//------------------------------------------------------------------ LAUNCHING

void wemble::Launching_Enter()
{
    // m_vLaunchTarget must be set before the state is entered. Flight time and arc height both
    // follow from the straight distance: 600 units at a swing speed of 300 takes 2 seconds with a
    // height of 300.
    const f32 d = (m_vLaunchTarget - GetPosition()).Length();
    m_fLaunchDuration = d / m_pTuning->m_fSwingSpeed;
    m_vLaunchStart = GetPosition();
    m_fLaunchHeight = d * 0.5f;
    m_fLaunchTime = 0.0f;
    PlayAnim("FALL", 0.25f);
    SetNextState(NAV_LAUNCH);
}

void wemble::Launching_Advance()
{
    // Steering and turning are held at zero and no input is read, which leaves the flight to the
    // NAV_LAUNCH navigation; no state change is requested here.
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fMoveSpeedScale = 1.0f;
    m_fTurnSpeed = 0.0f;
}
