// The player's special states: the three deaths and the respawn, the
// conversation poses, scripted animation, debug flight, the mine-cart states
// (without a ride on the level they fall back to the ground), sliding and wall climbing.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr f32 WSPC_PI = 3.14159265f;
const char* wspc_Pick(qbool bArmed, const char* pArmed, const char* pBare) { return bArmed ? pArmed : pBare; }
} // namespace

//------------------------------------------------------------------ respawn

void wemble::Respawn()
{
    if (wembleworld_RespawnAtSafePoint())
    {
        ReturnToSafePoint();
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), g_WembleInventory.GetMaxHealth());
    }
    else if (const wemble_world& W = wembleworld_Get(); W.RequestRestoreState)
        W.RequestRestoreState();
}

//------------------------------------------------------------------ DEATH

// Dying ends an open quest-item pop-up (the trigger gives its items back).
void wemble::QuestPopUp_OnDeath()
{
    const wemble_objects& O = wembleobjects_Get();
    if (IsQuestItemPopupActive() && O.CloseQuestItemPopUp)
        O.CloseQuestItemPopUp(m_pQuestItemPopup);
}

void wemble::Death_Enter()
{
    QuestPopUp_OnDeath();
    const vector3& P = GetPosition();
    q_DebugMsg(6, "******** WEMBLE DIED ... R.I.P. WEMBLE ... Pos (%.2f,%.2f,%.2f) *********\n", P.x, P.y, P.z);
    m_bHeadTrackAllowed = 0;
    ResetPoison();
    // The death answers the pain that caused it: a reaction still pending would
    // knock the player back once he returns.
    m_bPainPending = 0;
    m_Sounds.PlayDeathVox(m_OldStates[0] == STATE_JUMP || m_OldStates[0] == STATE_FALL);
    PlayAnim("DEATH", 0.125f);
    m_fMoveSpeedScale = 0.7f;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    SetNextState(NAV_GROUND);
    g_WemblePlayerDead = 1;
    SetInputEnabled(FALSE);
}

void wemble::Death_Advance()
{
    // The camera's death mode fades the screen out; the HUD holds the level at 1 once faded.
    if (wembleworld_HudFadeLevel() < 1.0f)
        return;
    m_GroundGuid = 0;
    m_fWetFeetTime = 0.0f;
    m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
    m_bGlinderGlow = 0;
    FadeGlinderLight();
    g_WembleInventory.ClearWeaponSlots();
    Respawn();
    WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

void wemble::Death_Exit()
{
    if (const wemble_world& W = wembleworld_Get(); W.ResetCamera)
        W.ResetCamera();
    g_WemblePlayerDead = 0;
    SetInputEnabled(TRUE);
    // Back in the level: no meter of the fight he lost is left up, and the
    // screen comes back from black as the iris opens.
    wembleworld_HideHudMeters();
    wembleworld_StartHudFade(FALSE, qcolor(0, 0, 0, 255), 0.66f);
    wembleworld_RunHudIrisWipe(TRUE, 0.66f, qcolor(0, 0, 0, 255));
}

//------------------------------------------------------------------ DEATH_FALL

void wemble::DeathFall_Enter()
{
    QuestPopUp_OnDeath();
    PlayAnim("FALL", 0.5f);
    SetNextState(NAV_NONE);
    g_WemblePlayerDead = 1;
    SetInputEnabled(FALSE);
}

void wemble::DeathFall_Advance()
{
    if (m_fStateTime >= 1.0f)
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    const f32 dt = m_fDeltaTime;
    m_vVelocity.y = std::max(m_vVelocity.y - m_pTuning->m_fGravity * dt, m_pTuning->m_fTerminalFallSpeed);
    const vector3 D = RootMotionStep(FALSE);
    Move(GetPosition() + m_vVelocity * dt + D, FALSE);
}

void wemble::DeathFall_Exit()
{
    m_GroundGuid = 0;
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    Respawn();
    ResetPoison();
    g_WemblePlayerDead = 0;
    SetInputEnabled(TRUE);
}

//------------------------------------------------------------------ DEATH_WATER

void wemble::DeathWater_Enter()
{
    QuestPopUp_OnDeath();
    PlayAnim("death_water", 0.5f);
    SetNextState(NAV_NONE);
    m_Sounds.Play("WembleDeathWater");
    m_bHeadTrackAllowed = 0;
    ModifyHealthBy(-static_cast<s32>(GetHealth()));
    g_WemblePlayerDead = 1;
    SetInputEnabled(FALSE);
    m_fDrownTime = 0.0f;
}

void wemble::DeathWater_Advance()
{
    const f32 dt = m_fDeltaTime;
    vector3 D = RootMotionStep(FALSE);
    D.y += 1.5f * m_fWaterDepth * dt;
    Move(GetPosition() + D, FALSE);
    if (!IsAnimFinished())
        return;
    // Fade to black once (the fade holds its level when done), then leave.
    if (m_fDrownTime == 0.0f)
    {
        m_fDrownTime = 1.0f;
        wembleworld_StartHudFade(TRUE, qcolor(0, 0, 0, 255), 1.0f);
    }
    if (wembleworld_HudFadeLevel() >= 1.0f)
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

//------------------------------------------------------------------ mine cart (no ride on this level: back on the ground)

static const wemble_cart_hooks* s_pWembleCart = nullptr;

// A ride is installed and set up on this level (a ride trigger elsewhere
// leaves the player on its feet).
static qbool wemblecart_Ready()
{
    return (s_pWembleCart && (!s_pWembleCart->IsReady || s_pWembleCart->IsReady())) ? TRUE : FALSE;
}

void wemblecart_SetHooks(const wemble_cart_hooks* pHooks) { s_pWembleCart = pHooks; }
Q_HOOK_TABLE(wemble_cart_hooks);
const wemble_cart_hooks* wemblecart_GetHooks() { return s_pWembleCart; }

void wemble::StartMineCartRide(s32 Track)
{
    if (m_CurrentState == STATE_MINE_CART_RIDE)
        return;
    if (s_pWembleCart && s_pWembleCart->Start)
        s_pWembleCart->Start(Track);
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    WEMBLE_CHANGE_STATE(this, STATE_MINE_CART_RIDE);
}

void wemble::CheckMineCartKeys()
{
    const wemble_input_host& Host = wembleinput_GetHost();
    if (m_fDebugKeyTimer <= m_pTuning->m_fDebugKeyRepeat || !Host.RawIsPressed)
        return;
    for (s32 Id : {125, 97, 98})
        if (!Host.RawIsPressed(Id))
            return;
    // The level name is looked up only while the keys are held.
    globals_start Level;
    if (!globals_GetLevelStart(&Level))
        return;
    Level.LevelName[GLOBALS_LEVEL_NAME_SIZE - 1] = 0;
    if (!std::strstr(Level.LevelName, "Glintfall"))
        return;
    m_fDebugKeyTimer = 0.0f;
    if (m_CurrentState == STATE_MINE_CART_RIDE)
    {
        if (s_pWembleCart && s_pWembleCart->Reset)
            s_pWembleCart->Reset();
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    StartMineCartRide(0);
}

// The player sits on the cart: the seat in cart space, facing across the
// cart (a quarter turn), turned round on a section run backwards.
void wemble::CartSeat()
{
    matrix4 M;
    M.Identity();
    if (s_pWembleCart && s_pWembleCart->GetCartMatrix)
        s_pWembleCart->GetCartMatrix(&M);
    Move(M.Transform(m_pTuning->m_vCartSeatOffset), FALSE);
    const vector3 Ahead = M.RotateVector(vector3(0.0f, 0.0f, 1.0f));
    f32 Yaw = q_atan2(Ahead.x, Ahead.z) + 1.5707964f;
    if (s_pWembleCart && s_pWembleCart->IsReversed && s_pWembleCart->IsReversed())
        Yaw += 3.1415927f;
    m_AnimPlayer.SetRotation(0.0f, q_ModAngle(Yaw), 0.0f);
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
}

// The ride's step: the animation (unless halted), the cart, the seat.
void wemble::CartStep(qbool bAnimate)
{
    if (bAnimate)
        RootMotionStep(FALSE);
    if (s_pWembleCart && s_pWembleCart->OnAdvanceLogic)
        s_pWembleCart->OnAdvanceLogic(m_fDeltaTime);
    CartSeat();
}

void wemble::CartRide_Enter()
{
    g_WembleInventory.AddItemCount("DTS_TYPE12", 1.0f);
    PlayAnim("mine_cart_idle", 0.125f);
    SetNextState(NAV_NONE);
    m_bOnMineCart = 1;
    if (m_bUsingGlinder)
    {
        m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
        m_bGlinderGlow = 0;
        FadeGlinderLight();
    }
}

void wemble::CartRide_Advance()
{
    // Without a level ride the player is put back on its feet.
    if (!wemblecart_Ready())
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    const qbool bHalted = s_pWembleCart->IsHalted ? s_pWembleCart->IsHalted() : FALSE;
    if (g_ControlMap.WasPressed(3))
    {
        if (bHalted)
        {
            if (s_pWembleCart->Resume)
                s_pWembleCart->Resume();
        }
        else
        {
            WEMBLE_CHANGE_STATE(this, STATE_MINE_CART_SWING);
            return;
        }
    }
    else if (m_Input.JumpPressed && bHalted)
    {
        // Off the cart: a jump with a push along the facing.
        if (s_pWembleCart->Reset)
            s_pWembleCart->Reset();
        JumpFromGround();
        f32 s, c;
        q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
        m_vVelocity += vector3(s, 0.0f, c) * 250.0f;
        return;
    }
    CartStep(!bHalted);
}

void wemble::CartRide_Exit()
{
    m_bOnMineCart = 0;
    m_AnimPlayer.SetDirty();
    if (m_NextState != STATE_MINE_CART_SWING && s_pWembleCart && s_pWembleCart->Reset)
        s_pWembleCart->Reset();
}

void wemble::CartSwing_Enter()
{
    g_WembleInventory.AddItemCount("DTS_TYPE11", 1.0f);
    PlayAnim("mine_cart_swing", 0.0f);
    m_Sounds.Play("GlinderSwingSwoosh");
    SetNextState(NAV_NONE);
    m_bUsingGlinder = m_bGlinderInHand = 1;
    m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
    SetInvisible(FALSE, TRUE);
    if (s_pWembleCart && s_pWembleCart->StartSwingTimer)
        s_pWembleCart->StartSwingTimer();
}

void wemble::CartSwing_Advance()
{
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    if (!wemblecart_Ready() || IsAnimFinished() || (B.m_nFrames > 2 && B.m_Frame >= static_cast<f32>(B.m_nFrames - 2)))
    {
        WEMBLE_CHANGE_STATE(this, wemblecart_Ready() ? STATE_MINE_CART_RIDE : STATE_FALL);
        return;
    }
    CartStep(TRUE);
}

void wemble::CartSwing_Exit()
{
    m_AnimPlayer.SetDirty();
    g_WembleInventory.AddItemCount("DTS_TYPE12", -1.0f);
    if (m_NextState != STATE_MINE_CART_RIDE && s_pWembleCart && s_pWembleCart->Reset)
        s_pWembleCart->Reset();
}

//------------------------------------------------------------------ conversation and cinematic

void wemble::Listen_Enter()
{
    PlayAnim(wspc_Pick(IsArmed(), "IDLE_WEAPON", "IDLE_NO_WEAPON"), 0.25f);
    m_fTurnSpeed = 1000000.0f;
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    SetNextState(NAV_GROUND);
    m_bHeadTrackAllowed = 0;
}

void wemble::Talk_Enter()
{
    Listen_Enter();
    if (anim_group* pGroup = m_AnimPlayer.GetAnimGroup())
    {
        (void)pGroup;
        m_MouthTrack.SetAnimGroup(m_hAnimGroup);
        m_AnimPlayer.SetTrack(1, &m_MouthTrack);
        const s32 i = m_AnimPlayer.GetAnimGroup()->FindAnimIndex("conversation");
        if (i >= 0)
            m_MouthTrack.SetAnim(i, 0.75f);
        m_MouthTrack.SetWeight(1.0f);
    }
}

void wemble::Talk_Exit()
{
    m_AnimPlayer.SetDirty();
    m_MouthTrack.Init();
}

void wemble::Cinematic_Enter()
{
    PlayAnim(m_CinemaAnimName.c_str(), 0.125f);
    SetNextState(NAV_CINEMATIC);
    m_fTurnSpeed = 1000000.0f;
    m_bHeadTrackAllowed = 0;
}

void wemble::Cinematic_Advance()
{
    if (!IsAnimFinished())
        return;
    if (m_fStateTime > m_CinemaAnimArg)
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
    else
    {
        m_AnimPlayer.m_BaseLayer.m_Frame = 0.0f;
        m_AnimPlayer.m_BaseLayer.m_PrevFrame = 0.0f;
        m_AnimPlayer.m_BaseLayer.m_nLoops = m_AnimPlayer.m_BaseLayer.m_PrevLoops = 0;
    }
}

//------------------------------------------------------------------ FLY

void wemble::Fly_Enter()
{
    Platform_Detach();
    m_fTurnSpeed = 25.132742f;
    PlayAnim("FALL", 0.0f);
    SetNextState(NAV_FLY);
}

void wemble::Fly_Advance()
{
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), g_WembleInventory.GetMaxHealth());
    ResetPoison();
    if (!m_Input.Fly)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    if (m_Input.MoveMagnitude > 0.1f)
        m_fFacingYaw = q_ModAngle(wembleworld_ControlYaw(m_Input.MoveAngle, m_Input.KeyboardMove));
    if (m_Input.KeyboardMove && !m_Input.ForwardKeyHeld)
        m_Input.MoveMagnitude = 0.0f;
}

//------------------------------------------------------------------ SLIDING

qbool wemble::IsOnSlideGround()
{
    if (m_bSlideStopped)
    {
        const vector3 d = GetPosition() - m_vSlideStopPos;
        const f32 r = m_pTuning->m_fRadius;
        if (d.x * d.x + d.z * d.z <= r * r)
            return FALSE;
        m_bSlideStopped = 0; // he has walked off the place: slide ground slides again
    }
    return IsOnSlideSurface();
}

void wemble::Sliding_Enter()
{
    SetNextState(NAV_SLIDE);
    m_bSlideHeld = 0;
    m_bCrouchSlideArmed = 0;
    m_fCrouchSlideTime = 0.0f;
    m_fAirTime = 0.0f;
    m_bOnGround = 1;
    m_fSlideSpeedFloor = 0.0f;
    m_fSlideSurfaceTime = 0.0f;
    const f32 L = m_vVelocity.Length();
    if (L > 250.0f)
        m_vVelocity *= 250.0f / L;
}

void wemble::Sliding_Advance()
{
    if (!m_bOnGround)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    vector3 G;
    plane Plane;
    FindGroundBelow(&G, &Plane);
    const qbool bOnSlide = IsOnSlideSurface();
    if (bOnSlide && !m_bSlideHeld)
    {
        m_fSlideSurfaceTime = 0.0f;
        PlayAnim("SLIDE_FLAT", 0.125f);
        m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
        m_fMoveSpeedScale = 1.0f;
        m_Sounds.Rumble(17, 1.0f);
        return;
    }
    // Off the slide surface, or on it where the slide cannot move him: he is
    // not sliding, and after the same tenth of a second he stands. Where the
    // slide ground held him it is ground he stands on until he walks off it,
    // or idle would put him straight back into a slide that goes nowhere.
    m_fSlideSurfaceTime += m_fDeltaTime;
    if (m_fSlideSurfaceTime > 0.1f)
    {
        m_bSlideStopped = bOnSlide;
        m_vSlideStopPos = GetPosition();
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
    }
}

//------------------------------------------------------------------ wall climbing

void wemble::ClimbWall_Enter()
{
    g_WembleInventory.AddItemCount("DTS_TYPE15", 1.0f);
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 100000.0f;
    PlayAnim("CLIMB_CLIFF", 0.125f, TRUE);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vClimbRootOffset;
    SetNextState(NAV_CLIMB_WALL);
    m_bOnWall = 1;
    m_bClimbBlocked = 0;
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
}

void wemble::ClimbWall_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    const wemble_input& In = m_Input;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    // 1. Let go.
    if (In.UseHeld)
    {
        m_Input.AttackPressed = 0;
        m_fWallGrabBlock = 10.0f;
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    // 3-4. Pull up at the top, or step down at the bottom.
    if (m_fStateTime > 0.5f && In.MoveY > 0.0f && HasPullUpRoom())
    {
        WEMBLE_CHANGE_STATE(this, STATE_WALL_PULLUP);
        return;
    }
    if (m_fStateTime > 0.5f && In.MoveY <= 0.0f && HeightAboveGround() < 4.0f)
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    // 5. The wall was lost.
    if (!m_bOnWall)
    {
        m_vVelocity = m_WallPlane.Normal * T.m_fClimbSideSpeed;
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    // 6. Jump off.
    if (In.JumpPressed && m_fStateTime > 0.5f)
    {
        m_vVelocity = m_WallPlane.Normal * T.m_fClimbSpeed;
        SetYaw(q_ModAngle(q_atan2(m_WallPlane.Normal.x, m_WallPlane.Normal.z)));
        WEMBLE_CHANGE_STATE(this, STATE_JUMP);
        return;
    }
    // 7. Climbing.
    m_fMoveSpeedScale = 1.0f;
    f32 Side = In.MoveX;
    if (In.KeyboardMove && !In.StrafeLeftKeyHeld && !In.StrafeRightKeyHeld)
        Side = 0.0f;
    const char* pAnim = "CLIMB_IDLE_CLIFF";
    f32 Rate = 0.0f;
    f32 sx = 0.0f, sy = 0.0f;
    if (In.MoveMagnitude > T.m_fClimbStickDeadZone)
    {
        if (std::fabs(Side) > std::fabs(In.MoveY))
        {
            Rate = std::fabs(Side);
            pAnim = Side > 0.0f ? "CLIMB_RIGHT_CLIFF" : "CLIMB_LEFT_CLIFF";
            sx = Side > 0.0f ? 1.0f : -1.0f;
        }
        else
        {
            Rate = std::fabs(In.MoveY);
            pAnim = In.MoveY > 0.0f ? "CLIMB_CLIFF" : "CLIMB_DOWN_CLIFF";
            sy = In.MoveY > 0.0f ? 1.0f : -1.0f;
        }
    }
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const s32 iWant = pGroup ? pGroup->FindAnimIndex(pAnim) : -1;
    const qbool bBlocked = m_bClimbBlocked && iWant >= 0 && iWant == m_BlockedClimbAnim;
    if (bBlocked)
    {
        pAnim = "CLIMB_IDLE_CLIFF";
        Rate = 0.0f;
    }
    const vector3 Saved = m_AnimPlayer.m_ExtraVelocity;
    PlayAnim(pAnim, 0.05f, TRUE);
    m_AnimPlayer.m_ExtraVelocity = Saved;
    if (Rate > 0.0f)
    {
        const f32 Natural = AnimNaturalSpeed();
        if (Natural > 1.0f)
            m_fMoveSpeedScale = T.m_fClimbWallParam * Rate / Natural;
        else
        {
            // No animation travel: climb by the wall's own axes.
            const vector3 Up(0.0f, 1.0f, 0.0f);
            const vector3 Right = Up.Cross(m_WallPlane.Normal) * -1.0f;
            m_vMoveVelocity = (Up * sy + Right * sx) * (T.m_fClimbWallParam * Rate);
        }
    }
}

void wemble::ClimbWall_Exit()
{
    m_AnimPlayer.SetDirty();
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_bClimbBlocked = 0;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
}

void wemble::WallPullup_Enter()
{
    PlayAnim("edge_pullup", 0.125f, TRUE);
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 50.0f, -10.0f);
    m_fMoveScaleY = 1.1f;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    SetNextState(NAV_PULLUP);
}

void wemble::WallPullup_Advance()
{
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    f32 e = B.m_nFrames > 2 ? B.m_Frame / static_cast<f32>(B.m_nFrames - 2) : 1.0f;
    if (!m_AnimPlayer.GetAnimGroup() || B.m_iAnim < 0)
        e = 1.0f;
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 50.0f - e * 50.0f, e * 10.0f - 10.0f);
    if (e > 0.6f)
    {
        // Onto the top: the body stands on the ledge ahead.
        f32 s, c;
        q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
        const vector3 Top = GetPosition() + vector3(s * 40.0f, 120.0f, c * 40.0f);
        vector3 G;
        plane Plane;
        if (FindGround(Top, FALSE, &G, &Plane) || FindGround(Top - vector3(0.0f, 50.0f, 0.0f), FALSE, &G, &Plane))
            Move(G + vector3(0.0f, 1.0f, 0.0f), FALSE);
        WEMBLE_CHANGE_STATE(this, m_Input.MoveMagnitude > m_pTuning->m_fStickDeadZone ? STATE_RUN : STATE_IDLE);
    }
}

void wemble::WallPullup_Exit()
{
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.SetDirty();
}

