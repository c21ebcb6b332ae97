// The player's navigation layer: once per step, after the logic states, it
// advances the animation, turns root motion and the velocities into a move
// through the character's collide-and-slide, and keeps ground contact,
// velocity and heading. Also the small motion helpers the states share, the
// wall and ledge probes and the pull-up room test.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"
#include "q_plus.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves the player's body once per step. NavState_Update picks one routine by m_NavState; it
// typically takes the animation's displacement from RootMotionStep, adds the velocities the logic
// state has set, lets HandleMove correct the target position and commits it with Move. Many
// routines then work out m_vVelocity from the distance really covered, and that value carries
// falls and slides into the next step. RootMotionStep is also what advances the animation, so a
// routine that ignores the displacement must still call it, once.
constexpr f32 WNAV_PI = 3.14159265f;

// Yaw 0 looks along +Z and a quarter turn along +X. q_atan2(x, z) is the inverse, which is why x
// comes first wherever a yaw is taken from a vector.
vector3 wnav_YawDir(f32 Yaw)
{
    f32 s, c;
    q_sincos(Yaw, &s, &c);
    return vector3(s, 0.0f, c);
}

// One query of the player (ignored itself); the number of hits.
s32 wnav_Ray(wemble* p, const vector3& A, const vector3& B)
{
    g_CollisionMgr.RaySetup(p->GetGuid(), &A, &B, character_MoveMask(0));
    g_CollisionMgr.IgnoreObject(p->GetGuid());
    // One hit is enough for a yes or no. ProbeWall also reads record 0 afterwards, which has to
    // happen before the next query replaces it.
    g_CollisionMgr.SetMaxCollisions(1);
    g_CollisionMgr.CheckCollisions();
    return g_CollisionMgr.GetNumCollisions();
}

// The same query with a swept sphere, for tests that need the body's width and not just a line.
s32 wnav_Sphere(wemble* p, const vector3& A, const vector3& B, f32 Radius)
{
    g_CollisionMgr.SphereSetup(p->GetGuid(), &A, &B, Radius, character_MoveMask(0));
    g_CollisionMgr.IgnoreObject(p->GetGuid());
    g_CollisionMgr.SetMaxCollisions(1);
    g_CollisionMgr.CheckCollisions();
    return g_CollisionMgr.GetNumCollisions();
}
} // namespace

//------------------------------------------------------------------ helpers

qbool wemble::IsAnimPlaying(const char* pName)
{
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const s32 i = GetCurrentAnim();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(i) : nullptr;
    // Upper and lower case do not matter, and without an animation group the answer is FALSE.
    return pInfo && q_stricmp(pInfo->Name, pName) == 0 ? TRUE : FALSE;
}

qbool wemble::IsAnimFinished()
{
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    // No animation counts as finished, so a state that waits for the end of one cannot hang.
    if (B.m_iAnim < 0 || !m_AnimPlayer.GetAnimGroup())
        return TRUE;
    // True from two frames before the frame count, or once the clip has looped: with 30 frames it
    // is finished from frame 28.
    return B.m_nLoops > 0 || B.m_Frame >= static_cast<f32>(B.m_nFrames - 2);
}

qbool wemble::PlayAnim(const char* pName, f32 Blend, qbool bRootMotion)
{
    (void)bRootMotion;
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const s32 i = pGroup ? pGroup->FindAnimIndex(pName) : -1;
    if (i < 0)
        return FALSE;
    // An animation already playing is left where it is, not restarted, so states may call this
    // every step. FALSE means only that the group or the name was not found.
    if (i == GetCurrentAnim())
        return TRUE;
    m_AnimPlayer.SetAnim(i, 1, 1, Blend);
    return TRUE;
}

f32 wemble::AnimNaturalSpeed()
{
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(GetCurrentAnim()) : nullptr;
    // A single frame or a zero frame rate would give a division by zero below.
    if (!pInfo || pInfo->nFrames <= 1 || pInfo->FPS == 0)
        return 0.0f;
    // The last key closes the cycle: a cycle lasts (frames - 1) / fps.
    const f32 Seconds = static_cast<f32>(pInfo->nFrames - 1) / static_cast<f32>(pInfo->FPS);
    // Units per second at normal playback: 31 frames at 30 fps last one second, so a displacement
    // of 400 gives 400.
    return pInfo->TotalDisplacement.Length() / Seconds;
}

// Call it once per step: a second call would advance the animation again and double its pace. The
// yaw the animation yields is dropped; heading is set elsewhere.
vector3 wemble::RootMotionStep(qbool bScaled)
{
    vector3 D(0.0f, 0.0f, 0.0f);
    f32 Yaw = 0.0f;
    m_AnimPlayer.SetPosition(GetPosition());
    // m_fMoveSpeedScale stretches time, so playback and displacement change together; the scales
    // below change only the displacement.
    m_AnimPlayer.Advance(m_fDeltaTime * m_fMoveSpeedScale, D, Yaw);
    if (bScaled)
    {
        D.x *= m_fMoveScaleXZ;
        D.z *= m_fMoveScaleXZ;
        D.y *= m_fMoveScaleY;
    }
    // One bad component discards the whole step, since an invalid number would otherwise get into
    // the position and, through it, the velocity.
    if (!q_IsValid(D.x) || !q_IsValid(D.y) || !q_IsValid(D.z))
        D = vector3(0.0f, 0.0f, 0.0f);
    return D;
}

qbool wemble::FindGroundBelow(vector3* pGround, plane* pPlane)
{
    // Looks from the committed position, so after a HandleMove the result is out of date until
    // Move has run.
    return FindGround(GetPosition(), FALSE, pGround, pPlane);
}

f32 wemble::HeightAboveGround(plane* pPlane)
{
    vector3 G;
    plane P;
    // No ground reads as a very large height, so plain comparisons treat it as high in the air;
    // pPlane is then left unwritten.
    if (!FindGroundBelow(&G, &P))
        return 1.0e6f;
    if (pPlane)
        *pPlane = P;
    return GetPosition().y - G.y;
}

void wemble::TurnTowardsFacing()
{
    // The shorter way round, so a turn across the wrap of the angle does not go the long way.
    const f32 d = q_MinAngleDiff(m_fFacingYaw, m_AnimPlayer.m_Yaw);
    // With a turn speed of 6 and a step of 1/60 s the heading moves at most 0.1 radians.
    const f32 Max = m_fTurnSpeed * m_fDeltaTime;
    const f32 Turn = std::clamp(d, -Max, Max);
    if (Turn != 0.0f)
        m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, q_ModAngle(m_AnimPlayer.m_Yaw + Turn), m_AnimPlayer.m_Roll);
}

//------------------------------------------------------------------ the dispatcher

void wemble::NavState_Update()
{
    qcontext Scope("wemble::NavState_Update");
    // A new navigation state takes effect here, not when it is requested, so the whole step runs
    // under one routine.
    if (m_NextNavState != m_NavState)
    {
        m_NavState = m_NextNavState;
        m_fNavStateTime = 0.0f;
    }
    m_bNavFell = 0;
    // The routines divide by the step time to get velocities, so a step of zero length skips them
    // all.
    if (m_fDeltaTime > 0.0f)
    {
        switch (m_NavState)
        {
        case NAV_GROUND: Nav_Ground(); break;
        case NAV_FALL: Nav_Fall(FALSE); break;
        case NAV_JUMP: Nav_Fall(TRUE); break;
        case NAV_CLIMB_WALL: Nav_ClimbWall(); break;
        case NAV_FLY: Nav_Fly(); break;
        case NAV_PULLUP: Nav_Pullup(); break;
        case NAV_CINEMATIC: Nav_Cinematic(); break;
        case NAV_SLIDE: Nav_Slide(); break;
        case NAV_LAUNCH: Nav_Launch(); break;
        case NAV_POLEJUMP: Nav_PoleJump(); break;
        case NAV_LADDER: Nav_Ladder(FALSE); break;
        case NAV_LADDER_MOUNT: Nav_Ladder(TRUE); break;
        case NAV_LADDER_PULLUP: Nav_LadderPullup(); break;
        case NAV_EDGE_GRAB: Nav_EdgeGrab(); break;
        case NAV_EDGE_MOUNT: Nav_EdgeMount(); break;
        case NAV_ROPE: NavRope(); break;
        case NAV_ROOT_MOTION:
        {
            vector3 P = GetPosition();
            const vector3 Old = P;
            // No ground handling and no turning here: the clip alone moves the body, but still
            // against collision.
            HandleMove(P, RootMotionStep(TRUE), 0.0f, -1.0f, 0, TRUE, TRUE);
            Move(P, FALSE);
            m_vVelocity = (P - Old) * (1.0f / m_fDeltaTime);
            break;
        }
        default: break; // NAV_NONE: the logic state moves the body itself
        }
    }
    ValidateMotion();
}

//------------------------------------------------------------------ ground

void wemble::Nav_Ground()
{
    const f32 dt = m_fDeltaTime;
    // 1. Root displacement along the ground plus the impulse and the requested velocity.
    vector3 D = RootMotionStep(FALSE);
    // The clip's up and down is dropped because the ground band below decides the height.
    D.y = 0.0f;
    D.x *= m_fMoveScaleXZ;
    D.z *= m_fMoveScaleXZ;
    // Impulse and requested velocity are per second and need the step time; D is already the
    // distance for this step.
    vector3 M = m_vImpulse * dt + m_vMoveVelocity * dt + D;

    // 2. Along the ground plane at an unchanged speed.
    vector3 G;
    plane Plane;
    const qbool bGround = FindGroundBelow(&G, &Plane);
    vector3 P = GetPosition();
    if (bGround)
    {
        // Projecting shortens the move, so its length is put back. On a 45 degree slope (10, 0, 0)
        // projects to (5, 5, 0), 7.07 long, and becomes (7.07, 7.07, 0), again 10 long.
        const f32 L = M.Length();
        vector3 Proj = M - Plane.Normal * M.Dot(Plane.Normal);
        // A move pointing almost straight into the ground leaves no direction to scale and would
        // divide by nearly zero.
        if (Proj.LengthSquared() > 0.0001f)
            M = Proj * (L / Proj.Length());
    }
    // 3. Gravity or the ground band.
    if (!bGround)
        M.y -= m_pTuning->m_fGravity * dt * dt;
    else
    {
        // Height above the ground after the planned move. Above the snap limit the body is pulled
        // down to 1 (at 20, by 19); below 0.1 it is lifted to 0.1; in between the move stays as it
        // is.
        const f32 h = P.y + M.y - G.y;
        if (h > m_pTuning->m_fMaxGroundSnap)
            M.y -= h - 1.0f;
        else if (h < 0.1f)
            M.y += 0.1f - h;
    }
    // 4. Slipping on steep ground.
    object* pGround = bGround && m_GroundGuid ? g_ObjMgr.LockObject(m_GroundGuid) : nullptr;
    // Normal.y is the cosine of the slope, so a smaller value is steeper. pGround may be null
    // here, when there is no ground object to ask.
    if (bGround && Plane.Normal.y < m_pTuning->m_fMaxSlopeCos && !wembleworld_ForbidsSlip(pGround))
    {
        m_bSlipping = 1;
        m_fSlipNormalY = Plane.Normal.y;
        // Held as distance per step, not per second: it grows by gravity times dt squared and is
        // added to the move without another dt.
        m_fVerticalSpeed = std::max(m_fVerticalSpeed - m_pTuning->m_fGravity * dt * dt, -5000.0f);
        M.y += m_fVerticalSpeed;
    }
    else
    {
        m_bSlipping = 0;
        m_fVerticalSpeed = 0.0f;
    }
    // 5. The move.
    if (M.LengthSquared() > 0.01f &&
        (m_Input.MoveMagnitude > 0.0f || m_bSlipping || m_vImpulse.LengthSquared() > 0.0f || IsAnimPlaying("PUSH_BLOCK_FLIP")))
    {
        // Root motion alone does not get here: without input, slipping, an impulse or the block
        // flip, a swaying clip cannot make the player drift.
        const vector3 Old = P;
        HandleMove(P, M, 0.0f, m_pTuning->m_fMaxSlopeCos, 0, TRUE, TRUE);
        Move(P, FALSE);
        P = GetPosition();
        // From the distance covered, not the one asked for, so a player running against a wall has
        // little velocity.
        m_vVelocity = (P - Old) * (1.0f / dt);
        const f32 Speed = m_vVelocity.Length();
        // Speed times dt is the distance of this step, so the item counts a hundredth of it: 10
        // units add 0.1.
        g_WembleInventory.AddItemCount("DTS_TYPE3", Speed * 0.01f * dt);
    }
    else
        m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    // 6. Contact: within 30 of the ground the player stands 1 above it.
    if (FindGroundBelow(&G, &Plane) && P.y - G.y < 30.0f)
    {
        m_bOnGround = 1;
        // The velocity was taken before this correction, so the small lift or drop does not show
        // up in it.
        const f32 Want = G.y + 1.0f;
        if (std::fabs(P.y - Want) > 0.001f)
            Move(vector3(P.x, Want, P.z), FALSE);
    }
    else
        m_bOnGround = 0;
    // 7. Turning.
    TurnTowardsFacing();
}

//------------------------------------------------------------------ air

void wemble::Nav_Fall(qbool bJump)
{
    const f32 dt = m_fDeltaTime;
    // The speed gravity adds in this step, not a distance.
    const f32 g = m_pTuning->m_fGravity * dt;
    m_bOnGround = 0;
    // A reference into m_vVelocity, so each change below is already part of the move made further
    // down.
    f32& vy = m_vVelocity.y;
    if (bJump)
    {
        // Gravity is weaker around the top of a jump, which makes it hang: with g at 30 a speed of
        // 320 drops by 30 to 290, and then by only about 20 a step.
        if (vy >= 300.0f)
            vy -= g;
        else if (vy > -300.0f)
            vy -= g * 0.667f;
        else
            vy -= g * 0.75f;
    }
    else if (m_CurrentState == STATE_FORWARD_INAIR_ATTACK)
    {
        // The air attack also hangs near its top, but once it falls faster than 200 its speed is
        // set outright: with g at 30 it becomes -420, before the limit below.
        if (vy > 200.0f)
            vy -= g;
        else if (vy >= -200.0f)
            vy -= g * 0.666f;
        else
            vy = -14.0f * g;
    }
    else
        vy -= g;
    // The limit has to be negative, as downward speeds are; the larger of the two is the slower
    // fall.
    vy = std::max(vy, m_pTuning->m_fTerminalFallSpeed);
    // A jump off a moving platform keeps the platform's horizontal motion.
    if (bJump)
        Platform_UpdateTakeoffVelocity();

    const vector3 D = RootMotionStep(TRUE);
    // Set anew by the logic state, so it is kept apart from m_vVelocity; otherwise it would be
    // added again each step.
    const vector3 Extra = (m_vStateVelocity + m_vMoveVelocity) * dt;
    vector3 P = GetPosition();
    const vector3 Old = P;
    HandleMove(P, Extra + m_vVelocity * dt + D, 0.0f, -1.0f, 0, TRUE, FALSE);
    Move(P, FALSE);
    P = GetPosition();
    // A fall takes its velocity from the real move, less Extra, so whatever stops the body also
    // stops its speed. A jump keeps its own velocity and loses only the upward part when blocked
    // or under a ceiling, so brushing a wall does not cut it short.
    if (!bJump)
        m_vVelocity = ((P - Old) - Extra) * (1.0f / dt);
    else if ((m_MoveFlags & CHARACTER_MOVE_BLOCKED) || (m_LastHitGuid && m_LastHitPlane.Normal.y < -0.5f && vy > 0.0f))
        vy = std::min(vy, 0.0f); // a ceiling ends the rise
    TurnTowardsFacing();
}

//------------------------------------------------------------------ slide

void wemble::Nav_Slide()
{
    const f32 dt = m_fDeltaTime;
    // Called only to keep the animation running; the slide itself comes from velocity and gravity.
    const vector3 D = RootMotionStep(FALSE);
    (void)D;
    vector3 M = m_vVelocity * dt;
    M.y -= m_pTuning->m_fGravity * dt * dt;
    vector3 G;
    plane Plane;
    const qbool bGround = FindGroundBelow(&G, &Plane);
    // Leaves just the part of the motion that runs along the slope. Unlike in Nav_Ground the
    // length is not put back, so a steeper slope speeds the slide up more.
    if (bGround)
        M = M - Plane.Normal * M.Dot(Plane.Normal);
    f32 Speed = std::max(M.Length() / dt, 0.0f);
    Speed = std::min(Speed, m_pTuning->m_fMaxSpeed);
    // The floor follows three quarters of the best speed so far and never drops here: after 800 it
    // is 600, and a later 500 is raised to 600.
    if (0.75f * Speed > m_fSlideSpeedFloor)
        m_fSlideSpeedFloor = 0.75f * Speed;
    if (Speed < m_fSlideSpeedFloor)
        Speed = m_fSlideSpeedFloor;
    if (M.LengthSquared() > 0.0f)
        M = M * (Speed * dt / M.Length());
    // Nav_Ground's slip must not carry on with an old speed when it takes over again.
    m_bSlipping = 0;
    m_fVerticalSpeed = 0.0f;
    vector3 P = GetPosition();
    // Held: the step moved him less than a tenth of what it asked, or asked
    // nothing (a wall or notch at the slide's foot, flat slide ground at a
    // standstill). The slide's speed floor would keep asking for ever.
    m_bSlideHeld = 1;
    if (M.LengthSquared() > 0.01f)
    {
        const vector3 Old = P;
        HandleMove(P, M, 0.0f, m_pTuning->m_fMaxSlopeCos, 0, TRUE, TRUE);
        Move(P, FALSE);
        P = GetPosition();
        m_vVelocity = (P - Old) * (1.0f / dt);
        // Both lengths are squared, so 0.01 stands for a tenth: asked for 10, a move of less than
        // 1 counts as held.
        m_bSlideHeld = (P - Old).LengthSquared() < 0.01f * M.LengthSquared() ? 1 : 0;
    }
    m_bOnGround = (FindGroundBelow(&G, &Plane) && P.y - G.y < m_pTuning->m_fStepHeight) ? 1 : 0;
    if (m_bOnGround && P.y - G.y > 1.0f)
        Move(vector3(P.x, G.y + 1.0f, P.z), FALSE);
    // The heading follows the slide.
    if (m_vVelocity.x * m_vVelocity.x + m_vVelocity.z * m_vVelocity.z > 1.0f)
    {
        // Next to nothing, so TurnTowardsFacing cannot fight the heading set here; State_Update
        // restores the default at the next state change.
        m_fTurnSpeed = 0.01f;
        m_fFacingYaw = q_ModAngle(q_atan2(m_vVelocity.x, m_vVelocity.z));
        m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, m_fFacingYaw, m_AnimPlayer.m_Roll);
    }
}

//------------------------------------------------------------------ debug flight, cinematic, launch, pole jump, pull-up

void wemble::Nav_Fly()
{
    const f32 dt = m_fDeltaTime;
    vector3 M = RootMotionStep(FALSE);
    // Applies to the flying controls but not to root motion.
    f32 Boost = m_Input.FlyFast ? 1.5f : 1.0f;
    if (m_Input.FlyUp)
        M.y += m_pTuning->m_fStrafeSpeed * dt * Boost;
    if (m_Input.FlyDown)
        M.y -= m_pTuning->m_fStrafeSpeed * dt * Boost;
    M += wnav_YawDir(m_fFacingYaw) * (m_pTuning->m_fStrafeSpeedMax * m_Input.MoveMagnitude * dt * Boost);
    vector3 P = GetPosition();
    if (m_Input.FlyNoCollide)
        P += M;
    else
        HandleMove(P, M, 0.0f, -1.0f, 0, FALSE, FALSE);
    Move(P, FALSE);
    m_bOnGround = 0;
    // Leaving flight therefore starts from rest instead of with the speed from before it.
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, q_ModAngle(m_fFacingYaw), m_AnimPlayer.m_Roll);
}

void wemble::Nav_Cinematic()
{
    // No collision is tested, so the scene's animation decides the path; the height is then set to
    // 1 above whatever ground is found, however far below.
    vector3 P = GetPosition() + RootMotionStep(FALSE);
    Move(P, FALSE);
    vector3 G;
    plane Plane;
    if (FindGroundBelow(&G, &Plane))
        Move(vector3(P.x, G.y + 1.0f, P.z), FALSE);
}

void wemble::Nav_Launch()
{
    const f32 dt = m_fDeltaTime;
    RootMotionStep(FALSE);
    const vector3 Old = GetPosition();
    vector3 Flat = m_vLaunchTarget - m_vLaunchStart;
    Flat.y = 0.0f;
    // Only the horizontal distance: a launch straight up has none and skips the division.
    const f32 L = Flat.Length();
    vector3 P = Old;
    if (L > 0.0f)
    {
        P.x += Flat.x / L * m_pTuning->m_fSwingSpeed * dt;
        P.z += Flat.z / L * m_pTuning->m_fSwingSpeed * dt;
    }
    m_fLaunchTime += dt;
    // Not capped at 1. Height follows this time and x and z follow the swing speed, so the two
    // meet at the target only if the duration equals the flat distance divided by that speed.
    const f32 w = m_fLaunchDuration > 0.0f ? m_fLaunchTime / m_fLaunchDuration : 1.0f;
    // A straight line from start to target height plus an arc. The sine runs from 45 to 135
    // degrees, so the arc adds 0 at both ends and about 0.293 times the launch height halfway.
    P.y = m_vLaunchStart.y + w * (m_vLaunchTarget.y - m_vLaunchStart.y) +
          m_fLaunchHeight * (q_sin(w * WNAV_PI * 0.5f + WNAV_PI * 0.25f) - 0.70710677f);
    Move(P, FALSE);
    if ((P - m_vLaunchStart).LengthSquared() > (m_vLaunchTarget - m_vLaunchStart).LengthSquared())
    {
        // Handed over so that the fall goes on with the speed of the flight.
        m_vVelocity = (P - Old) * (1.0f / dt);
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
    }
}

void wemble::Nav_PoleJump()
{
    const f32 dt = m_fDeltaTime;
    const vector3 D = RootMotionStep(TRUE);
    vector3 P = GetPosition();
    const vector3 Old = P;
    // No gravity here: the state velocity has to hold the whole arc, and m_vVelocity is only a
    // result.
    HandleMove(P, m_vStateVelocity * dt + D, 0.3f, -1.0f, 0, TRUE, FALSE);
    Move(P, FALSE);
    m_vVelocity = (GetPosition() - Old) * (1.0f / dt);
}

void wemble::Nav_Pullup()
{
    // The pull-up animation places the body: root motion without collision.
    const vector3 D = RootMotionStep(TRUE);
    Move(GetPosition() + D, FALSE);
}

//------------------------------------------------------------------ wall climbing

void wemble::Nav_ClimbWall()
{
    const f32 dt = m_fDeltaTime;
    plane Wall;
    vector3 Point;
    // ProbeWall refuses while the grab block runs, so it is lifted for the probes here. Each way
    // out of this method must put it back.
    const f32 SavedBlock = m_fWallGrabBlock;
    m_fWallGrabBlock = 0.0f;
    // m_fNavProbeHeight goes in as Spread, which is an angle, not a height.
    m_bOnWall = ProbeWall(GetPosition(), m_AnimPlayer.m_Yaw, m_pTuning->m_fNavProbeA, m_pTuning->m_fNavProbeHeight,
                          &Wall, &Point)
                    ? 1
                    : 0;
    // Without a wall nothing moves and the animation does not advance either; m_bOnWall is what
    // tells the logic state.
    if (!m_bOnWall)
    {
        m_fWallGrabBlock = SavedBlock;
        return;
    }
    m_WallPlane = Wall;
    m_vWallPoint = Point;
    // The normal points away from the wall, so half a turn is added to face it: a normal along +Z
    // gives a heading along -Z.
    const f32 Face = q_ModAngle(q_atan2(Wall.Normal.x, Wall.Normal.z) + WNAV_PI);
    m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, Face, m_AnimPlayer.m_Roll);
    m_fFacingYaw = Face;

    const vector3 D = RootMotionStep(TRUE);
    const vector3 Old = GetPosition();
    vector3 P = Old;
    HandleMove(P, D + m_vMoveVelocity * dt, 0.0f, -1.0f, 0, TRUE, FALSE);
    // A second move presses the body against the wall, so it follows bends and does not drift off.
    HandleMove(P, Wall.Normal * -m_pTuning->m_fNavProbeA, 1.0f, -1.0f, 0, TRUE, FALSE);
    if (!IsAnimPlaying("CLIMB_IDLE_CLIFF"))
    {
        plane W2;
        vector3 P2;
        if (!ProbeWall(P, Face, m_pTuning->m_fNavProbeA, m_pTuning->m_fNavProbeHeight, &W2, &P2))
        {
            // The new place has no wall to hold, so P is dropped and the body stays put. The
            // clip's index is kept to show which climbing direction was refused.
            m_bClimbBlocked = 1;
            m_BlockedClimbAnim = GetCurrentAnim();
            m_fWallGrabBlock = SavedBlock;
            return;
        }
    }
    m_fWallGrabBlock = SavedBlock;
    Move(P, FALSE);
    m_vVelocity = (GetPosition() - Old) * (1.0f / dt);
}

qbool wemble::ProbeWall(const vector3& Position, f32 Yaw, f32 Reach, f32 Spread, plane* pPlane, vector3* pPoint)
{
    qcontext Scope("wemble::ProbeWall");
    if (m_fWallGrabBlock > 0.0f)
        return FALSE;
    vector3 SumN(0.0f, 0.0f, 0.0f), SumP(0.0f, 0.0f, 0.0f);
    s32 nHits = 0, nHeights = 0;
    for (s32 j = 0; j < 3; j++)
    {
        // Full height, half height and feet: with a height of 180 the rays start at 180, 90 and,
        // raised from 0, at 2.
        const f32 h = m_pTuning->m_fHeight * (1.0f - 0.5f * static_cast<f32>(j));
        qbool bHeight = FALSE;
        for (s32 k = 0; k < 2; k++)
        {
            const f32 a = Yaw + (k ? Spread * 0.5f : -Spread * 0.5f);
            // The lowest ray starts a little above the feet so that the floor does not hide the wall.
            const vector3 A = Position + vector3(0.0f, std::max(h, 2.0f), 0.0f);
            const vector3 B = A + wnav_YawDir(a) * Reach;
            if (!wnav_Ray(this, A, B))
                continue;
            const collision_record& R = g_CollisionMgr.GetRecord(0);
            // Only surfaces within 30 degrees of upright count, and only climbable ones; floors
            // and sloping ground are passed over.
            if (std::fabs(R.Plane.Normal.y) >= 0.5f || !wembleworld_IsClimbable(R.Guid, R.Key))
                continue;
            SumN += R.Plane.Normal;
            SumP += R.Point;
            nHits++;
            bHeight = TRUE;
        }
        if (bHeight)
            nHeights++;
    }
    // Normals that cancel out, as between two facing walls, give no direction and count as no
    // wall.
    if (nHits == 0 || nHeights == 0 || !SumN.SafeNormalize())
        return FALSE;
    const vector3 Mean = SumP * (1.0f / static_cast<f32>(nHits));
    if (pPlane)
    {
        pPlane->Normal = SumN;
        // Places the plane through the mean hit point, with the normal pointing at the player.
        pPlane->D = -SumN.Dot(Mean);
    }
    if (pPoint)
        *pPoint = Mean;
    // The player must face the wall to within about 45 degrees. The outputs are already written by
    // then, so they can be filled even when the answer is FALSE.
    return wnav_YawDir(Yaw).Dot(SumN) <= -0.7f ? TRUE : FALSE;
}

qbool wemble::ProbeLedgeAhead(const vector3& Position, f32 Yaw, qbool bWallMode, vector3* pOut, f32* pYaw)
{
    qcontext Scope("wemble::ProbeLedgeAhead");
    const f32 r = m_pTuning->m_fRadius;
    const vector3 f = Position + wnav_YawDir(Yaw) * m_pTuning->m_fNavProbeLow;
    // 1. A wall in the way (the sphere sweeps at the body's middle height).
    const f32 Lift = std::max(r, 10.0f) + 10.0f;
    // With a radius of 30 the sphere's centre is 40 up and its underside 10 above the feet, so low
    // bumps do not count as a wall.
    if (wnav_Sphere(this, Position + vector3(0.0f, Lift, 0.0f), f + vector3(0.0f, Lift, 0.0f), r))
        return FALSE;
    // 2. Ground ahead: no drop.
    if (wnav_Sphere(this, f + vector3(0.0f, r + 1.0f, 0.0f), f + vector3(0.0f, r + 1.0f - m_pTuning->m_fNavProbeHigh, 0.0f),
                    r))
        return FALSE;
    // A point beyond the edge and below it. From there Back looks at the face under the player's
    // feet, which is the wall he could climb down onto.
    const vector3 Below = f - vector3(0.0f, m_pTuning->m_fNavProbeHigh, 0.0f);
    const f32 Back = q_ModAngle(Yaw + WNAV_PI);
    // Written as soon as a drop is found, so the outputs may be set although the method returns
    // FALSE.
    if (pOut)
        *pOut = Below;
    if (pYaw)
        *pYaw = Back;
    if (!bWallMode)
        return FALSE; // edges are found by the edge scan, which is not part of this build
    plane P;
    vector3 Pt;
    return ProbeWall(Below, Back, m_pTuning->m_fNavProbeDistance, m_pTuning->m_fNavProbeHeight, &P, &Pt);
}

qbool wemble::HasPullUpRoom()
{
    const vector3 P = GetPosition();
    // First straight up: the sphere sweeps the space from the feet to 145 above them.
    if (wnav_Sphere(this, P + vector3(0.0f, 15.0f, 0.0f), P + vector3(0.0f, 130.0f, 0.0f), 15.0f))
        return FALSE;
    const vector3 Top = P + vector3(0.0f, 130.0f, 0.0f);
    // Then 50 forward at the top, the way the body faces, since a pull-up ends over the ledge.
    // Both sweeps must be free.
    return wnav_Sphere(this, Top, Top + wnav_YawDir(m_AnimPlayer.m_Yaw) * 50.0f, 15.0f) ? FALSE : TRUE;
}
