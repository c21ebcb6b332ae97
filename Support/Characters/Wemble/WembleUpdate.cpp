// The player's per-step update in its fixed order: timers, blinking, the
// ring and weapon selection, input, struggling, the interaction checks, the
// two state machines, props, the near-camera fade, the ring's heartbeat, the
// animation, the inventory and the safe positions; plus motion validation,
// impulses, props and the equip layer.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleNearness.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Characters/Character/HeldProps.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_math.h"
#include "q_random.h"

#include <cfloat>
#include <cmath>

s32 g_WemblePlayerDead = 0;

namespace
{
f32 wupd_Item(const char* pName) { return g_WembleInventory.GetItemCount(pName); }

// The equip layer's animation name, or "" when it plays nothing.
const char* wupd_EquipAnimName(anim_track_controller& Track)
{
    // A negative m_iAnim is what wupd_StopTrack leaves behind, so a cleared track and a stopped
    // one both report "" and match none of the clip names asked for here.
    if (Track.m_iAnim < 0 || Track.m_bStopped)
        return "";
    const anim_info* pInfo = Track.GetAnimInfo();
    return pInfo ? pInfo->Name : "";
}

qbool wupd_EquipPlays(anim_track_controller& Track, const char* pName)
{
    return q_stricmp(wupd_EquipAnimName(Track), pName) == 0 ? TRUE : FALSE;
}

// Finished means one full loop, or being within two frames of the end, so a step that jumps over
// the last frame still counts. A 30-frame clip is finished from frame 28 on.
qbool wupd_TrackFinished(const anim_track_controller& Track)
{
    return Track.m_nLoops > 0 || Track.m_Frame >= static_cast<f32>(Track.m_nFrames - 2);
}

void wupd_StopTrack(anim_track_controller& Track)
{
    Track.m_iAnim = -1;
    Track.m_Frame = 0.0f;
    Track.m_nLoops = 0;
    Track.SetWeight(0.0f);
}

// Starts the named clip from frame 0 at full weight. Without a group or a clip of that name it
// returns FALSE and leaves the track as it was, so a caller that needs an empty track afterwards
// has to stop it first.
qbool wupd_StartTrack(wemble* p, anim_track_controller& Track, const char* pName)
{
    anim_group* pGroup = p->m_AnimPlayer.GetAnimGroup();
    const s32 i = pGroup ? pGroup->FindAnimIndex(pName) : -1;
    if (i < 0)
        return FALSE;
    Track.SetAnim(i, 0.0f);
    Track.m_Frame = 0.0f;
    Track.m_nLoops = 0;
    Track.m_bStopped = 0;
    Track.SetWeight(1.0f);
    return TRUE;
}

// States in which the weapon selection waits.
qbool wupd_NoWeaponChange(s32 State)
{
    switch (State)
    {
    case STATE_JUMP:
    case STATE_FALL:
    case STATE_CHAIN_ATTACK:
    case STATE_TARG_JUMP:
    case STATE_FORWARD_INAIR_ATTACK:
    case STATE_DEATH:
    case STATE_PUSH_BLOCK:
    case STATE_SLIDING:
    case STATE_HOISTING:
    case STATE_MINE_CART_RIDE:
        return TRUE;
    default:
        return FALSE;
    }
}

// In these states UpdateWeaponSelection sets the weapon flags directly and starts no equip
// animation.
qbool wupd_HandsBusyOnEdge(s32 State)
{
    return State == STATE_EDGE_GRAB || State == STATE_EDGE_PULLUP || State == STATE_EDGE_DROP_OFF ||
           State == STATE_ROPE_CLIMB;
}

// Air states for UpdateSafePoints, which treats too long a stay in one of them as a player who
// will not land.
qbool wupd_AirState(s32 State)
{
    return State == STATE_JUMP || State == STATE_FALL || State == STATE_POLEJUMP || State == STATE_TARG_JUMP ||
           State == STATE_FORWARD_INAIR_ATTACK;
}
} // namespace

//------------------------------------------------------------------ the step

void wemble::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("wemble::OnAdvanceLogic");

    // 1. A forced cache refresh takes the whole step.
    if (InvalidatePolyCache())
        return;
    // 2-4.
    ValidateMotion();
    // Health is refilled to its maximum on every step that gets this far, so damage taken while
    // invulnerable lasts until the next step at most.
    if (wembleworld_IsInvulnerable())
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), g_WembleInventory.GetMaxHealth());
    m_fNoiseTime = std::max(m_fNoiseTime - dt, 0.0f);
    // UpdateImpulse, UpdateNearCameraFade, UpdateRingEffect and UpdateSafePoints take no dt and
    // read this field, so it has to be set before they run.
    m_fDeltaTime = dt;

    // 5. A cinematic's own animation group drives the body.
    if (m_pOverridePlayer)
    {
        // Only the props and the base class run here: timers, input and the state machines stand
        // still. The alpha is set to opaque because UpdateNearCameraFade, which would restore it,
        // is not reached.
        UpdateProps();
        m_FadeAlpha = 255;
        CharacterObject::OnAdvanceLogic(dt);
        return;
    }

    // 6. Steepest walkable ground.
    {
        const qbool bFlagged = (m_GroundGuid && (m_GroundFlags & CHARACTER_SURFACE_FLAGGED)) ? TRUE : FALSE;
        // The limit is the cosine of the slope, which equals the y of the ground's unit normal:
        // 0.1736 allows slopes up to 80 degrees on flagged ground, 0.7071 up to 45 degrees
        // elsewhere. The tuning and m_MinGroundNormalY must hold the same value.
        m_pTuning->m_fMaxSlopeCos = bFlagged ? 0.1736482f : 0.7071068f;
        m_MinGroundNormalY = m_pTuning->m_fMaxSlopeCos;
    }

    // 7. Timers.
    m_bForcedVisible = 0;
    // The flag is rebuilt from the timer each step, so setting the flag alone does not outlast a
    // step; the time has to be set. This timer may run below zero, unlike the delays clamped at 0.
    m_fForcedVisibleTime -= dt;
    if (m_fForcedVisibleTime > 0.0f)
        m_bForcedVisible = 1;
    m_fWetFeetTime -= dt;
    m_fNavStateTime += dt;
    m_fHitDelay = std::max(m_fHitDelay - dt, 0.0f);
    m_fEdgeRegrabDelay = std::max(m_fEdgeRegrabDelay - dt, 0.0f);
    m_fRopeRegrabDelay = std::max(m_fRopeRegrabDelay - dt, 0.0f);
    m_fPoisonTime -= dt;
    // A running cinema holds back the poison's effect, while m_fPoisonTime above goes on counting
    // down.
    if (m_bIsPoisoned && !wembleworld_IsCinemaRunning())
        UpdatePoison();
    m_fBlinkDelay = std::max(m_fBlinkDelay - dt, 0.0f);
    m_fStruggleTimer -= dt;
    m_fDebugKeyTimer += dt;

    // 8. Blinking.
    UpdateBlink();
    // 9. Hit meter.
    m_fHitMeter = std::min(m_fHitMeter + dt, 10.0f);
    // 10. Elemental stones burn their seconds.
    for (const char* pStone : {"Fire Stone", "Explosive Stone", "Freeze Stone"})
    {
        const s32 i = g_WembleInventory.FindItem(pStone);
        if (g_WembleInventory.GetItemCount(i) != 0.0f)
            g_WembleInventory.RemoveItemCount(i, dt);
    }

    // 11. The ring.
    if ((m_Input.RingPressed || m_bRingToggleRequest) && !m_bLevelWithholdsRing && m_CurrentState != STATE_JUMP &&
        m_CurrentState != STATE_CHAIN_ATTACK && m_CurrentState != STATE_TARG_JUMP &&
        m_CurrentState != STATE_FORWARD_INAIR_ATTACK && m_CurrentState != STATE_DEATH &&
        !(IsHeldByWebs() && !m_bInvisible))
    {
        // Webs block putting the ring on but not taking it off. Taking it off asks for the
        // remembered weapon again: 0 is the sword (request 0), 1 the staff (request 3), 2 the
        // stones (request 1), and -1 asks for nothing. UpdateWeaponSelection serves the request
        // later in this step if the state allows it.
        if (m_bInvisible)
        {
            if (m_LastWeapon == 0)
                m_Input.WeaponRequest[0] = 1;
            else if (m_LastWeapon == 1)
                m_Input.WeaponRequest[3] = 1;
            else if (m_LastWeapon == 2)
                m_Input.WeaponRequest[1] = 1;
        }
        else
        {
            // Going invisible ends a weapon swap in progress, then notes which weapon was out.
            // This has to happen now, because the end of the step clears the three flags it is
            // read from.
            if (wupd_EquipPlays(m_EquipTrack, "equip_weapon"))
                wupd_StopTrack(m_EquipTrack);
            m_LastWeapon = m_bUsingGlinder ? 0 : m_bUsingStaff ? 1 : m_bUsingStone ? 2 : -1;
        }
        SetInvisible(!m_bInvisible, FALSE);
        // The request is cleared only when the toggle goes through, so one made during a jump or
        // an attack stays pending until the state permits it.
        m_bRingToggleRequest = 0;
    }
    // 13. First-person look throws stones.
    if (m_CurrentState == STATE_FIRST_PERSON_LOOK && !m_bUsingStone)
        m_Input.WeaponRequest[1] = 1;

    // 14-16. Weapons and the equip layer.
    const qbool bEquip = wupd_EquipPlays(m_EquipTrack, "equip_weapon");
    // bEquip was read before this call, so a selection made while an equip animation already runs
    // does not play the ready sound a second time.
    if (!wupd_NoWeaponChange(m_CurrentState))
        UpdateWeaponSelection(bEquip);
    if (wupd_EquipPlays(m_EquipTrack, "equip_weapon") && wupd_TrackFinished(m_EquipTrack))
        wupd_StopTrack(m_EquipTrack);

    // 17. Input. The quest-item pop-up reads the arrows and accept itself
    // while it is open: they choose an item and do not move the player.
    if (m_bInputEnabled && !IsQuestItemPopupActive())
        wembleinput_Update(m_Input, m_WeaponCursor, m_pTuning->m_fInputThreshold, m_pTuning->m_fButtonHoldTime);

    // 18. A cinema's shot skip asks the player to drop its movement input.
    if (cinema::IsPlayerStopRequested())
    {
        // This comes after wembleinput_Update, which could otherwise fill the movement in again.
        // Buttons and the camera stick are left alone, and clearing the request limits the effect
        // to one step.
        m_Input.MoveX = m_Input.MoveY = 0.0f;
        m_Input.MoveDigitalX = m_Input.MoveDigitalY = 0.0f;
        m_Input.MoveMagnitude = 0.0f;
        m_Input.MoveDir = vector3(0.0f, 0.0f, 0.0f);
        cinema::ClearPlayerStopRequest();
    }

    // 19. Struggling against a grabber.
    if (m_GrabberGuid)
    {
        // Stays null when the grabber no longer exists or is not a character, and then the use
        // button does not struggle.
        CharacterObject* pGrabber = nullptr;
        if (object* pObj = g_ObjMgr.LockObject(m_GrabberGuid))
            if (pObj->IsCharacter())
                pGrabber = static_cast<CharacterObject*>(pObj);
        if (pGrabber && m_fStruggleTimer <= 0.0f && m_Input.UsePressed)
        {
            // At most one struggle counts per half second, however fast the button is pressed.
            m_fStruggleTimer = 0.5f;
            pGrabber->AddStruggle();
        }
    }

    // 20. The mine-cart key combination.
    CheckMineCartKeys();

    // 21. Impulse decay.
    UpdateImpulse();

    // 22. Interaction checks against the objects near the player.
    {
        qcontext Checks("wemble::CheckFor???");
        bbox Box;
        Box.Min = GetPosition() - vector3(250.0f, 250.0f, 250.0f);
        Box.Max = GetPosition() + vector3(250.0f, 250.0f, 250.0f);
        // Moving platforms near the player push it out, the one ridden carries it; ladders touched; ropes in reach.
        {
            guid Near[32];
            s32 nNear = 0;
            const s32 Set = g_ObjMgr.SelectBBox(WEMBLE_MOVING_PLATFORM_ATTR | WEMBLE_LADDER_ATTR | WEMBLE_ROPE_ATTR, Box);
            selset_BeginIterate(Set);
            guid g = 0;
            // The count is tested first, so a full array stops the loop before another guid is
            // fetched. Objects beyond the first 32 are ignored for this step.
            while (nNear < 32 && selset_GetNext(Set, &g))
                Near[nNear++] = g;
            selset_Free(Set);
            // The selection is already freed; the four checks share the copied guids. Being pushed
            // out by platforms comes before being carried by the one ridden.
            Platform_CollideWithPlatforms(Near, nNear);
            Platform_CatchUpWithPlatform();
            Ladder_Update(Near, nNear);
            Rope_ScanForRopes(Near, nNear);
        }
        s32 Waters[16];
        s32 nWaters = 0;
        // Water is gathered by type, not from the selection above. The loop only collects slots,
        // and EndTypeLoop gets the depth returned here before Water_CheckForWater does its work,
        // so leaving early in between would keep the type loop open.
        const s32 Depth = g_ObjMgr.StartTypeLoop(WATER_TYPE_ID);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && nWaters < 16; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            object* pObj = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
            if (pObj && coll_BoxesOverlap(pObj->GetBBox(), Box))
                Waters[nWaters++] = Slot;
        }
        g_ObjMgr.EndTypeLoop(Depth);
        Water_CheckForWater(Waters, nWaters);
    }

    // The nearest fighting enemy, then what the player may use, lift or push,
    // then the plane triggers, all from one selection of the objects near the player.
    {
        guid Sel[128];
        const s32 nSel = Interact_Collect(Sel, 128);
        UpdateNearestEnemy(Sel, nSel);
        Interact_Update(Sel, nSel);
        LoadTriggers_CheckForLoadTriggers(Sel, nSel);
    }

    // 24.
    m_vLastPosition = GetPosition();
    UpdateNoiseSource();
    // 25.
    if (m_Input.Fly)
        WEMBLE_CHANGE_STATE(this, STATE_FLY);

    // Lock-on: the target list and the lock rules, before the state machine.
    UpdateTargeting();

    // 26. The two state machines.
    State_Update();
    // Taken between the two machines, so PushBox_FollowPlayer is told where the player stood
    // before NavState_Update ran.
    const vector3 PushFrom = GetPosition();
    NavState_Update();
    PushBox_FollowPlayer(PushFrom);
    Platform_CheckForPlatform();

    // Pickups in range start their flight.
    UpdatePickups();
    // The head turns towards what is worth a look.
    if (m_bHeadTrackAllowed)
        UpdateHeadTracking();
    UpdateWebStrands(dt);

    // 27. The camera stick turns the camera (the first-person look steers it in its own state).
    if (m_CurrentState != STATE_FIRST_PERSON_LOOK)
        wembleworld_RotateCamera(m_Input.CameraX, m_Input.CameraY, dt, FALSE);

    // 28-29. Props and the equip swap.
    UpdateProps();
    UpdateEquip();
    m_Rotation = radian3(m_AnimPlayer.m_Pitch, m_AnimPlayer.m_Yaw, m_AnimPlayer.m_Roll);

    // 30. Deadly ground.
    if (m_bOnGround && m_GroundGuid && (m_GroundFlags & 0x10))
        ModifyHealthBy(wembleworld_IsInvulnerable() ? 0 : -10000);

    // 31-32. Fades and the ring's heartbeat.
    UpdateFades();
    UpdateNearCameraFade();
    UpdateRingEffect();

    // 33. Animation of the other layers, lip sync and events.
    CharacterObject::OnAdvanceLogic(dt);

    // 34. The inventory, the safe positions.
    g_WembleInventory.OnAdvanceLogic();
    UpdatePickupLight(dt);
    UpdateSafePoints();

    // 35. The ring leaves the hands empty.
    if (m_bInvisible)
    {
        // m_LastWeapon is deliberately not touched here: it is what brings the weapon back when
        // the ring comes off.
        m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
        m_bGlinderGlow = 0;
        g_WembleInventory.SelectWeaponSlot(-1);
    }
    // 36.
    ValidateMotion();
}

//------------------------------------------------------------------ pieces of the step

void wemble::UpdateBlink()
{
    if (m_CurrentState == STATE_DEATH || m_fBlinkDelay > 0.0f)
        return;
    // Blinking and equipping share one track, and the equip animation has precedence.
    if (wupd_EquipPlays(m_EquipTrack, "equip_weapon"))
        return;
    if (!wupd_EquipPlays(m_EquipTrack, "blink"))
    {
        wupd_StartTrack(this, m_EquipTrack, "blink");
        return;
    }
    if (wupd_TrackFinished(m_EquipTrack))
    {
        // Whether the blinking ends depends on the loops of the base animation. With none, a roll
        // below 49 ends it; with two or more it ends at once; with exactly one it goes on. For
        // example, no loops and a roll of 20 stop the track for 10 seconds, while a roll of 60
        // leaves it, and the next step that finds it finished rolls again.
        const s32 r = q_irand(0, 100);
        const s32 L = m_AnimPlayer.m_BaseLayer.m_nLoops;
        if ((L < 1 && r < 49) || L >= 2)
        {
            wupd_StopTrack(m_EquipTrack);
            m_fBlinkDelay = 10.0f;
        }
    }
}

void wemble::UpdateWeaponSelection(qbool bEquipPlaying)
{
    wemble_input& In = m_Input;
    const qbool bSword = g_WembleInventory.GetItemCount("Sword Glinder") != 0.0f;
    const qbool bStones = g_WembleInventory.GetItemCount("Stones") != 0.0f;
    // 1. The cycle button.
    if (In.NextWeaponPressed)
    {
        // The cycle button overrides direct requests. Slot 0 is the sword, 1 the stones, 3 the
        // staff. Owning everything gives staff, sword, stones, staff; without stones the sword
        // goes back to the staff, and without the sword the staff asks for the stones. Empty hands
        // start with the staff.
        In.WeaponRequest[0] = In.WeaponRequest[1] = In.WeaponRequest[3] = 0;
        if (m_bUsingStone)
            In.WeaponRequest[3] = 1;
        else if (m_bUsingStaff)
            In.WeaponRequest[bSword ? 0 : 1] = 1;
        else if (m_bUsingGlinder)
            In.WeaponRequest[bStones ? 1 : 3] = 1;
        else
            In.WeaponRequest[3] = 1;
    }
    const qbool bOnEdge = wupd_HandsBusyOnEdge(m_CurrentState);
    qbool bSelected = FALSE;
    // Records the choice in the inventory first, because the swap later reads the weapon type back
    // from the current slot. It then takes one of three ways: drop the weapon while invisible,
    // switch at once on an edge or rope, or set bSelected to start the equip animation.
    auto Select = [&](s32 Slot, s32 Type, s32* pUsing, s32* pInHand, const char* pReady) {
        g_WembleInventory.SetWeaponSlot(Slot, Type);
        g_WembleInventory.SelectWeaponSlot(Slot);
        if (m_bInvisible && *pUsing)
        {
            *pUsing = *pInHand = 0;
            // Comparing the pointer tells whether the weapon just dropped was the sword, the only
            // one with a light to fade.
            if (pUsing == &m_bUsingGlinder)
                FadeGlinderLight();
            return;
        }
        if (!bEquipPlaying && !m_bInvisible)
            m_Sounds.Play(pReady);
        if (bOnEdge)
        {
            // All six flags are cleared before the chosen pair is set, so exactly one weapon is in
            // use.
            m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
            *pUsing = *pInHand = 1;
            if (!m_bUsingGlinder)
                FadeGlinderLight();
        }
        else
            bSelected = TRUE;
    };
    // 2-4. Stones, sword, staff.
    if (In.WeaponRequest[1] && (!m_bUsingStone || m_bInvisible) && bStones &&
        (!In.WeaponRequest[0] || (m_bUsingGlinder && !m_bInvisible)))
    {
        // If sword and stones are asked for together, the stones win only when the sword is
        // already out and the ring is off. m_LastWeapon takes the weapon being put away and keeps
        // its old value when neither of the other two was in use.
        m_LastWeapon = m_bUsingGlinder ? 0 : m_bUsingStaff ? 1 : m_LastWeapon;
        Select(3, 6, &m_bUsingStone, &m_bStoneInHand, "StonesReady");
    }
    else if (In.WeaponRequest[0] && bSword && !m_bLevelWithholdsGlinder)
    {
        m_LastWeapon = m_bUsingStone ? 2 : m_bUsingStaff ? 1 : m_LastWeapon;
        Select(0, 3, &m_bUsingGlinder, &m_bGlinderInHand, "GlinderReady");
    }
    else if (In.WeaponRequest[3])
    {
        // The walking stick stands in for the staff: its owner is given a staff on the first
        // request, and the zero test keeps it from being added again.
        if (g_WembleInventory.GetItemCount("Walking_Stick") != 0.0f && g_WembleInventory.GetItemCount("Staff") == 0.0f)
            g_WembleInventory.AddItem("Staff");
        if (g_WembleInventory.GetItemCount("Staff") != 0.0f)
        {
            m_LastWeapon = m_bUsingStone ? 2 : m_bUsingGlinder ? 0 : m_LastWeapon;
            Select(1, 5, &m_bUsingStaff, &m_bStaffInHand, "StickReady");
        }
    }
    // Requests are dropped whether or not they were served, so asking for a weapon the player
    // lacks does not take effect once it is picked up.
    In.WeaponRequest[0] = In.WeaponRequest[1] = In.WeaponRequest[3] = 0;
    // 5. The equip animation swaps the props half-way (UpdateEquip).
    if (bSelected && !wupd_EquipPlays(m_EquipTrack, "equip_weapon"))
    {
        // A blink may still be on the track. It has to be cleared first, because a failed
        // wupd_StartTrack changes nothing and the m_iAnim test below relies on finding -1.
        wupd_StopTrack(m_EquipTrack);
        if (wupd_StartTrack(this, m_EquipTrack, "equip_weapon"))
            m_EquipTrack.m_Rate = 2.0f;
        else
            m_EquipTrack.m_Frame = 10.0f; // no animation: swap at once
        m_bEquipSwapDone = 0;
        if (m_EquipTrack.m_iAnim < 0)
        {
            // Without an equip animation the swap happens now.
            const s32 Slot = g_WembleInventory.GetCurrentWeaponSlot();
            const s32 Type = g_WembleInventory.GetWeaponInSlot(Slot);
            m_bUsingGlinder = m_bGlinderInHand = (!m_bInvisible && Type == 3) ? 1 : 0;
            m_bUsingStaff = m_bStaffInHand = (!m_bInvisible && Type == 5) ? 1 : 0;
            m_bUsingStone = m_bStoneInHand = (!m_bInvisible && Type == 6) ? 1 : 0;
            m_bEquipSwapDone = 1;
        }
    }
}

qbool wemble::IsDrawingWeapon()
{
    // True from the start of the equip animation until UpdateEquip swaps the weapon at frame 10,
    // not until the animation ends.
    return wupd_EquipPlays(m_EquipTrack, "equip_weapon") && !m_bEquipSwapDone ? TRUE : FALSE;
}

void wemble::UpdateEquip()
{
    // The events of the step's animation (attack pains, footsteps, effects ...).
    DispatchAnimEvents(&m_AnimPlayer, GetPosition());
    // The events above have to be dispatched on every step, so they come before this early return.
    // The swap waits for frame 10 and happens once per equip animation.
    if (!wupd_EquipPlays(m_EquipTrack, "equip_weapon") || m_EquipTrack.m_Frame < 10.0f || m_bEquipSwapDone)
        return;
    m_bEquipSwapDone = 1;
    // The slot is read now and not when the animation began, so a different choice made before
    // frame 10 is the one that appears. Type 3 is the sword, 5 the staff and 6 the stones.
    const s32 Type = g_WembleInventory.GetWeaponInSlot(g_WembleInventory.GetCurrentWeaponSlot());
    m_bUsingGlinder = m_bGlinderInHand = (!m_bInvisible && Type == 3) ? 1 : 0;
    if (!m_bUsingGlinder)
        FadeGlinderLight();
    m_bUsingStaff = m_bStaffInHand = (!m_bInvisible && Type == 5) ? 1 : 0;
    m_bUsingStone = m_bStoneInHand = (!m_bInvisible && Type == 6) ? 1 : 0;
}

void wemble::UpdateProps()
{
    qcontext Scope("wemble::UpdateProps");
    matrix4 Weapon;
    // Without a "Weapon" matrix for the current pose, or in the mine cart, bMay is false: the
    // three props are hidden and the Weapon matrix is not used.
    const qbool bMay = GetAnimPlayer()->GetPropL2W("Weapon", Weapon) && m_CurrentState != STATE_MINE_CART_RIDE;
    const qbool bLook = m_CurrentState == STATE_FIRST_PERSON_LOOK ? TRUE : FALSE;
    // The sword is the weapon matrix with a uniform scale of 2.3 and a quarter
    // turn (its blade along the weapon frame's z); the staff sits 25 along the
    // weapon frame's y; the stone at the weapon matrix itself.
    matrix4 Sword = Weapon, Staff = Weapon;
    if (bMay)
    {
        matrix4 Turn;
        Turn.Setup(radian3(1.5707964f, 0.0f, 0.0f));
        Turn.PreScale(vector3(2.3f, 2.3f, 2.3f));
        Sword = Weapon * Turn;
        matrix4 Offset;
        Offset.Identity();
        Offset.SetTranslation(vector3(0.0f, 25.0f, 0.0f));
        // The offset is multiplied on the right, so the 25 units turn with the hand instead of
        // following a world axis.
        Staff = Weapon * Offset;
    }
    // One row per prop: which object, whether it shows, and where. The matrix pointers refer to
    // locals of this function, so a row must not be kept beyond the call.
    struct prop_rule
    {
        guid Guid;
        qbool bShow;
        const matrix4* pL2W;
    } Rules[3] = {
        {m_GlinderPropGuid, bMay && m_bUsingGlinder && m_bGlinderInHand && !bLook, &Sword},
        {m_StaffPropGuid, bMay && m_bUsingStaff && m_bStaffInHand && !bLook, &Staff},
        {m_StonePropGuid, bMay && m_bUsingStone && m_bStoneInHand && wupd_Item("Stones") != 0.0f && !bLook, &Weapon},
    };
    // The glow follows the sword's visibility exactly, so first-person look and the mine cart put
    // it out as well.
    m_bGlinderGlow = Rules[0].bShow ? 1 : 0;
    if (m_bGlinderGlow)
    {
        // With the sword shown, m_WeaponMatrix includes its turn and its scale of 2.3; otherwise
        // it is the plain weapon matrix. When bMay is false it keeps its last value.
        m_WeaponMatrix = Sword;
        UpdateGlinderLights();
    }
    else if (bMay)
        m_WeaponMatrix = Weapon;
    // The trails follow the swoosh bit of the animation flags, which the
    // animation events set: none is set until the event manager is built.
    const npc_prop_hooks& H = npc_GetPropHooks();
    for (const prop_rule& R : Rules)
    {
        if (!R.Guid || !g_ObjMgr.LockObjectEvenIfDeactivated(R.Guid))
            continue;
        // The matrix is set before the prop is shown, so it does not appear at its old place.
        // Hidden props are not moved, and each hook may be null.
        if (R.bShow && H.SetL2W)
            H.SetL2W(R.Guid, *R.pL2W);
        if (H.Show)
            H.Show(R.Guid, R.bShow);
        if (H.EnableSwoosh)
            H.EnableSwoosh(R.Guid, FALSE);
    }
}

void wemble::UpdateImpulse()
{
    m_fImpulseTime += m_fDeltaTime;
    // Also catches a duration of zero, which would otherwise divide by zero below.
    if (m_fImpulseTime >= m_fImpulseDuration)
    {
        m_vImpulse = m_vImpulseStart = vector3(0.0f, 0.0f, 0.0f);
        m_fImpulseTime = m_fImpulseDuration = 0.0f;
        return;
    }
    // Fades in a straight line, computed from the start value so that no error builds up. A start
    // of 400 with a duration of 0.5 gives 400 * 0.4 / 0.5 = 320 after 0.1 seconds.
    m_vImpulse = m_vImpulseStart * ((m_fImpulseDuration - m_fImpulseTime) / m_fImpulseDuration);
}

void wemble::UpdateNearCameraFade()
{
    const f32 dt = m_fDeltaTime;
    // Recovery is 128 per second, about two seconds from invisible to opaque, and is what applies
    // unless the camera is too near.
    f32 Alpha = std::min(static_cast<f32>(m_FadeAlpha) + 128.0f * dt, 255.0f);
    const wemble_world& W = wembleworld_Get();
    // Without a camera hook the mode counts as 1, which permits the fade; modes 7 and 8 rule it
    // out, as does first-person look.
    const s32 Mode = W.GetCameraMode ? W.GetCameraMode() : 1;
    vector3 C;
    if (m_CurrentState != STATE_FIRST_PERSON_LOOK && Mode != 7 && Mode != 8 && W.GetCameraPosition &&
        W.GetCameraPosition(&C))
    {
        const f32 Near = camera_PlayerNearness(C, GetPosition(), GetBBox());
        if (Near < 1.0f)
        {
            // Nearness sets the floor, and the alpha sinks towards it by 255 per second. From 200
            // with a nearness of 0.25 and dt of 0.1: recovery would give 212.8, fading gives
            // 174.5, the floor is 63.75, so 174 is stored.
            const f32 Floor = 255.0f * Near;
            Alpha = std::max(std::min(Alpha, static_cast<f32>(m_FadeAlpha) - 255.0f * dt), Floor);
        }
    }
    m_FadeAlpha = static_cast<u8>(std::clamp(Alpha, 0.0f, 255.0f));
}

void wemble::UpdateRingEffect()
{
    const wemble_world& W = wembleworld_Get();
    if (W.SetInvisibleEffect)
        W.SetInvisibleEffect(m_fInvisibleEffect);
    if (m_fInvisibleEffect > 0.5f)
    {
        m_bPostRender = 1;
        m_fHeartbeatDelay -= m_fDeltaTime;
        if (m_fHeartbeatDelay < 0.0f)
        {
            m_Sounds.Rumble(WEMBLE_RUMBLE_HEARTBEAT, 1.0f);
            m_bHeartbeatHigh = !m_bHeartbeatHigh;
            m_Sounds.Play(m_bHeartbeatHigh ? "Heartbeat_Up" : "Heartbeat_Down");
            // Adding the interval instead of assigning it carries the overshoot along, so the beat
            // keeps its average rate of about three per second: a delay of -0.01 becomes 0.32.
            m_fHeartbeatDelay += 0.33f;
        }
    }
    else
        m_bPostRender = 0;
}

//------------------------------------------------------------------ motion validation and safe positions

void wemble::ValidateMotion()
{
    // One invalid component zeroes the whole vector, since its direction is lost too. A vector
    // that is merely too long is shortened and keeps its direction: (3000, 0, 4000) has length
    // 5000 and becomes (750, 0, 1000).
    auto Limit = [](vector3& v) {
        if (!q_IsValid(v.x) || !q_IsValid(v.y) || !q_IsValid(v.z))
        {
            v = vector3(0.0f, 0.0f, 0.0f);
            return;
        }
        const f32 L2 = v.LengthSquared();
        if (L2 > 1250.0f * 1250.0f)
            v *= 1250.0f / q_sqrt(L2);
    };
    Limit(m_vVelocity);
    Limit(m_vImpulse);
    Limit(m_vImpulseStart);
    Limit(m_vMoveVelocity);
    Limit(m_vStateVelocity);
    // This has to precede the clamp, because std::clamp passes a NaN through unchanged.
    if (!q_IsValid(m_fVerticalSpeed))
        m_fVerticalSpeed = 0.0f;
    m_fVerticalSpeed = std::clamp(m_fVerticalSpeed, -1250.0f, 1250.0f);
}

// Takes the current position without the ground tests of UpdateSafePoints, so it should be called
// only where the player can stand.
void wemble::SetSafePoints()
{
    m_vSafePoint = m_vSafePointNear = GetPosition();
    m_fSafePointTimer = 0.0f;
}

void wemble::UpdateSafePoints()
{
    // More than 6.5 seconds in a single air state is taken as a fall without end, and the player
    // is put back.
    if (m_fStateTime > 6.5f && wupd_AirState(m_CurrentState))
    {
        ReturnToSafePoint();
        return;
    }
    m_fSafePointTimer += m_fDeltaTime;
    if (m_fSafePointTimer > 2.0f)
        m_fSafePointTimer = 0.0f;
    switch (m_CurrentState)
    {
    case STATE_FLY:
    case STATE_JUMP:
    case STATE_FALL:
    case STATE_LAND:
    case STATE_CLIMB_WALL:
    case STATE_EDGE_GRAB:
    case STATE_EDGE_PULLUP:
    case STATE_POLEJUMP:
    case STATE_TARG_JUMP:
    case STATE_FORWARD_INAIR_ATTACK:
    case STATE_DEATH:
    case STATE_DEATH_FALL:
    case STATE_DEATH_WATER:
        return;
    default:
        break;
    }
    // A point counts only after more than a second on the ground, on a slope below about 45
    // degrees, and not while moving down. Platforms are excluded because the spot may be empty
    // once they have moved on, and water because the player would be put back into it.
    if (m_NavState != NAV_GROUND || !m_bOnGround || !m_GroundGuid || m_GroundPlane.Normal.y <= 0.7f ||
        m_fNavStateTime <= 1.0f || m_vVelocity.y < 0.0f || m_bAttachedToPlatform || m_bInWater)
        return;
    const vector3 P = GetPosition();
    // The near point moves after 50 units in any direction, the other after 100 measured level,
    // ignoring height. Walking 60 units moves only the near one; another 60 moves both.
    if ((P - m_vSafePointNear).LengthSquared() > 50.0f * 50.0f)
    {
        m_vSafePointNear = P;
        m_fSafePointTimer = 0.0f;
    }
    const f32 dx = P.x - m_vSafePoint.x, dz = P.z - m_vSafePoint.z;
    if (dx * dx + dz * dz > 100.0f * 100.0f)
        m_vSafePoint = P;
}

void wemble::ReturnToSafePoint()
{
    // The safe point lies within the limits (it is only ever taken from a stored position).
    m_fSafePointTimer = 0.0f;
    // The animation player and the object each hold a position, and both have to be moved or they
    // would disagree.
    m_AnimPlayer.SetPosition(m_vSafePoint);
    CharacterObject::Move(m_vSafePoint, FALSE);
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fVerticalSpeed = 0.0f;
    // Both fall heights restart at the safe point, so the abandoned fall does not count towards
    // the next landing. Going to idle leaves the air state, which keeps the 6.5-second check from
    // firing again on the next step.
    m_fFallStartY = m_fFallRefY = m_vSafePoint.y;
    WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

//------------------------------------------------------------------ camera information

void wemble::GetCameraInfo(s32* pState, qbool* pPCSteering, qbool* pLockedOn, s32* pTargetIndex,
                           vector3* pPlatformMove, f32* pPlatformYaw)
{
    // Each output is optional: a caller passes null for what it does not need.
    if (pState)
        *pState = m_CurrentState;
    if (pPCSteering)
        *pPCSteering = m_Input.KeyboardMove ? TRUE : FALSE;
    if (pLockedOn)
        *pLockedOn = m_bTargeting ? TRUE : FALSE;
    if (pTargetIndex)
        *pTargetIndex = m_TargetIndex;
    if (pPlatformMove)
        *pPlatformMove = m_vPlatformDelta;
    if (pPlatformYaw)
        *pPlatformYaw = m_PlatformYawDelta;
}
