// Lifting, carrying and putting down a hoistable rigid instance (the HOISTING
// state), and the clearance test lifting and dropping share: no hoist wall
// may lie between the player and the object.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_plus.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 WCARRY_PI = 3.14159265f;
} // namespace

qbool wemble::Hoist_IsBlocked(const vector3& A, const vector3& B)
{
    // Without an installed wall test nothing can block a hoist.
    const wemble_objects& O = wembleobjects_Get();
    if (!O.Wall_BlocksHoist)
        return FALSE;
    bbox Box;
    Box.Clear();
    Box.AddPoint(A);
    Box.AddPoint(B);
    // The margin of 50 units makes this a cheap first filter; walls whose boxes overlap it go on
    // to the exact test between A and B.
    Box.Min -= vector3(50.0f, 50.0f, 50.0f);
    Box.Max += vector3(50.0f, 50.0f, 50.0f);
    qbool bBlocked = FALSE;
    const s32 Depth = g_ObjMgr.StartTypeLoop(WALL_TYPE_ID);
    // The first blocking wall ends the loop through its condition rather than a return, so
    // EndTypeLoop still gets the depth that StartTypeLoop gave.
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && !bBlocked; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pWall = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (pWall && coll_BoxesOverlap(pWall->GetBBox(), Box) && O.Wall_BlocksHoist(pWall, A, B, 25.0f))
            bBlocked = TRUE;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return bBlocked;
}

void wemble::Hoist_Enter()
{
    // m_HoistGuid must be set before this state is entered. If the object cannot be found, the
    // turn towards it and the collision change are skipped.
    object* pObj = m_HoistGuid ? g_ObjMgr.LockObject(m_HoistGuid) : nullptr;
    if (pObj)
    {
        const vector3 d = pObj->GetPosition() - GetPosition();
        m_fFacingYaw = q_atan2(d.x, d.z);
    }
    m_fTurnSpeed = WCARRY_PI * 0.25f;
    m_AnimPlayer.m_BaseLayer.m_Frame = 0.0f;
    PlayAnim("PICKUP", 0.25f);
    SetNextState(NAV_GROUND);
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fAirTime = 0.0f;
    m_bOnGround = 1;
    m_Sounds.Play("WembleEffortGrunt");
    // The object is moved along with the hands, so its collision is switched off while carried;
    // Hoist_Exit switches it back on.
    if (pObj)
        pObj->SetDoesNotCollide(TRUE, -1);
    // The weapon flags must be saved before they are cleared below, because Hoist_Exit restores
    // the weapons from these copies.
    m_bSavedUsingGlinder = m_bUsingGlinder;
    m_bSavedGlinderInHand = m_bGlinderInHand;
    m_bSavedUsingStaff = m_bUsingStaff;
    m_bSavedStaffInHand = m_bStaffInHand;
    m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = 0;
}

void wemble::Hoist_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    wemble_input& In = m_Input;
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(GetCurrentAnim()) : nullptr;
    const f32 F = AnimFrame();
    // 1-2. The hands take the object at the lifting animation's attach event.
    const qbool bPickup = IsAnimPlaying("PICKUP");
    if ((bPickup || IsAnimPlaying("DROP")) && pInfo)
        for (s32 i = 0; i < pInfo->nEvents; i++)
        {
            const anim_event* pEvent = pGroup->GetEvent(pInfo->iEvent + i);
            // The attach event is of type 42 with a first and last frame, both inclusive. From
            // then on the object follows the hands, although walking and dropping also wait for
            // the whole PICKUP animation.
            if (pEvent && pEvent->GetIntCount() >= 2 && q_stricmp(pEvent->GetType(), "42") == 0 &&
                static_cast<f32>(pEvent->GetInt(0)) <= F && F <= static_cast<f32>(pEvent->GetInt(1)) && bPickup)
                m_bHoistCarrying = 1;
        }
    if (bPickup && IsAnimComplete())
        m_bHoistPickupDone = 1;
    // 3. The object follows the hands.
    if (m_bHoistCarrying)
    {
        // The object can disappear while carried, so it is looked up by guid on each update and
        // the state ends if it is gone.
        object* pObj = g_ObjMgr.LockObject(m_HoistGuid);
        if (!pObj)
        {
            WEMBLE_CHANGE_STATE(this, STATE_IDLE);
            return;
        }
        matrix4 W;
        if (m_AnimPlayer.GetPropL2W("WEAPON", W))
        {
            // The offsets run along the prop's own axes, so the object keeps its place relative to
            // the hands as they move. Its rotation takes just the player's yaw, which keeps it
            // upright.
            const vector3 At = W.GetTranslation() - W.RotateVector(vector3(1.0f, 0.0f, 0.0f)) * 2.5f -
                               W.RotateVector(vector3(0.0f, 1.0f, 0.0f)) * 47.5f -
                               W.RotateVector(vector3(0.0f, 0.0f, 1.0f)) * 25.0f;
            const radian3 R(0.0f, m_AnimPlayer.m_Yaw, 0.0f);
            pObj->OnRotate(&R);
            pObj->Move(At, FALSE);
        }
    }
    // 4. Steering: only forward moves on the keyboard.
    if (In.MoveMagnitude > 0.0f)
    {
        m_fFacingYaw = wembleworld_ControlYaw(In.MoveAngle, In.KeyboardMove);
        // The facing is set before the magnitude is cleared, so sideways and back keys still turn
        // the player but do not make it walk.
        if (In.KeyboardMove && In.MoveY <= 0.0f)
            In.MoveMagnitude = 0.0f;
    }
    // 5. Carrying.
    if (m_bHoistCarrying && m_bHoistPickupDone)
    {
        if (In.UsePressed)
        {
            // Both presses are used up even if a wall prevents the drop; in that case the player
            // goes on carrying.
            In.UsePressed = 0;
            In.AttackPressed = 0;
            object* pObj = g_ObjMgr.LockObject(m_HoistGuid);
            if (pObj && !Hoist_IsBlocked(pObj->GetBBox().GetCenter(), GetBBox().GetCenter()))
            {
                m_fMoveSpeedScale = 2.0f;
                m_AnimPlayer.m_BaseLayer.m_Frame = 0.0f;
                PlayAnim("DROP", 0.25f);
                return;
            }
        }
        if (!IsAnimPlaying("DROP"))
        {
            const f32 Dead = T.m_fCarryStickDeadZone;
            if (In.MoveMagnitude < Dead)
            {
                PlayAnim("CARRY_IDLE", 0.0f);
                m_fMoveSpeedScale = 1.0f;
            }
            else
            {
                PlayAnim("CARRY_WALK", 0.0f);
                // Maps the stick linearly from the dead zone's edge to full tilt. With a dead zone
                // of 0.2, a magnitude of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, halfway between the
                // two speeds.
                m_fCarrySpeed = T.m_fCarrySpeedMin +
                                (In.MoveMagnitude - Dead) / (1.0f - Dead) * (T.m_fCarrySpeedMax - T.m_fCarrySpeedMin);
                const f32 Natural = AnimNaturalSpeed();
                // Fits the walk's playback to the wanted speed: 100 wanted against a natural 70
                // gives a scale of 1.0. An animation without a natural speed plays at 1.0, which
                // avoids dividing by zero.
                m_fMoveSpeedScale = Natural > 0.0f ? m_fCarrySpeed / Natural * 0.7f : 1.0f;
            }
            f32 d = m_fFacingYaw - m_AnimPlayer.m_Yaw;
            while (d > WCARRY_PI)
                d -= 2.0f * WCARRY_PI;
            while (d < -WCARRY_PI)
                d += 2.0f * WCARRY_PI;
            // Turns of more than 120 degrees use the fixed speed of 10, smaller ones the running
            // turn speed.
            m_fTurnSpeed = std::fabs(d) > 2.0943952f ? 10.0f : T.m_fRunTurnSpeed;
        }
    }
    // 6. Dropping lets go at 40 % and ends at the last two frames.
    if (IsAnimPlaying("DROP"))
    {
        if (IsAnimComplete())
        {
            WEMBLE_CHANGE_STATE(this, STATE_IDLE);
            return;
        }
        // Starting DROP returns at once, so by the time this runs pInfo has been read again and
        // describes DROP.
        const s32 nFrames = pInfo ? pInfo->nFrames : 0;
        // A 50-frame drop lets go after frame 20. Clearing both flags stops the object following
        // the hands and shuts off the carrying step while the animation plays out.
        if (m_bHoistCarrying && AnimFrame() > 0.4f * static_cast<f32>(nFrames))
            m_bHoistCarrying = m_bHoistPickupDone = 0;
    }
    // 7. Ground.
    vector3 G;
    plane Plane;
    if (FindGroundBelow(&G, &Plane))
    {
        object* pGround = m_GroundGuid ? g_ObjMgr.LockObject(m_GroundGuid) : nullptr;
        if (pGround && pGround->GetType() == WALL_TYPE_ID && wembleworld_IsDeathSurface(pGround))
        {
            WEMBLE_CHANGE_STATE(this, STATE_DEATH_FALL);
            return;
        }
        // Ground within one step height counts as standing, so small dips do not start a fall.
        if (GetPosition().y - G.y <= T.m_fStepHeight)
        {
            SetNextState(NAV_GROUND);
            m_fAirTime = 0.0f;
            return;
        }
    }
    m_fAirTime += m_fDeltaTime;
    // Just the navigation changes to falling; the state stays, so the player keeps hold of the
    // object in the air.
    if (!m_bOnGround && m_fAirTime > 0.0f)
        SetNextState(NAV_FALL);
}

void wemble::Hoist_Exit()
{
    if (object* pObj = m_HoistGuid ? g_ObjMgr.LockObject(m_HoistGuid) : nullptr)
        pObj->SetDoesNotCollide(FALSE, -1);
    m_HoistGuid = 0;
    m_bHoistCarrying = m_bHoistPickupDone = 0;
    m_Sounds.Play("ChurnDrop");
    m_bUsingGlinder = m_bSavedUsingGlinder;
    m_bGlinderInHand = m_bSavedGlinderInHand;
    m_bUsingStaff = m_bSavedUsingStaff;
    m_bStaffInHand = m_bSavedStaffInHand;
    // The object collides again from here on, so cached collision around the player is discarded,
    // reaching 150 units to the sides and 50 up and down.
    bbox Box = GetBBox();
    Box.Min -= vector3(150.0f, 50.0f, 150.0f);
    Box.Max += vector3(150.0f, 50.0f, 150.0f);
    g_PolyCache.InvalidateCells(Box, GetGuid());
}
