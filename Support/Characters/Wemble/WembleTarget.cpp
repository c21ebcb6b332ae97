// The player's lock-on: the target list rebuilt every step (nearest first),
// the visibility ray, the lock rules, the attack notice to the non-player
// characters, the skill levels of the attacks, and the locked-on states
// (targeted idle, run and jump) with the three reactions (backward block,
// knock-back, blocked).
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_array.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_random.h"

#include <algorithm>
#include <cmath>

// Picks the character the player is locked on to and runs the states that fight while facing it.
// UpdateTargeting notes the locked guid, lets FindTargets rebuild the parallel target arrays, then
// looks the guid up again, because m_TargetIndex means nothing across a rebuild. The targeted
// states read m_bTargeting and the stored target position, and leave for another state when the
// lock or the ground is gone. A hit arrives as m_bPainPending, which the idle and run states turn
// into a reaction whose Enter clears it. Blocks made while backing away fill m_fHitMeter, which
// the targeted jump spends on its air attack.
static const wemble_objects s_WembleNeutralObjects = {};
static const wemble_objects* s_pWembleObjects = &s_WembleNeutralObjects;

// Null selects the zero-filled table, whose entries are all null, so callers test an entry before
// calling it. The pointer is stored as given, so the table has to stay alive while installed.
void wembleobjects_Set(const wemble_objects* pObjects)
{
    s_pWembleObjects = pObjects ? pObjects : &s_WembleNeutralObjects;
}
Q_HOOK_TABLE(wemble_objects);
const wemble_objects& wembleobjects_Get() { return *s_pWembleObjects; }

namespace
{
// Kept squared so it compares directly with LengthSquared, without a square root.
constexpr f32 WTARG_RANGE_SQ = 1000.0f * 1000.0f;
// In radians: 60 degrees above or below the player.
constexpr f32 WTARG_MAX_ELEVATION = 1.0471976f;
constexpr u32 WTARG_VIEW_BLOCKERS = 0x1800;

// Creature types that can never be locked on to.
qbool wtarg_IsKnockable(s32 CreatureType)
{
    switch (CreatureType)
    {
    case 55:
    case 56:
    case 57:
    case 61:
    case 62:
    case 63:
    case 85:
    case 86:
        return FALSE;
    default:
        return TRUE;
    }
}

// Without a hook the answer is all or nothing: 1 for a living character, 0 for a dead one.
f32 wtarg_HealthFraction(CharacterObject* pNpc)
{
    const wemble_objects& O = wembleobjects_Get();
    if (O.GetHealthFraction)
        return O.GetHealthFraction(pNpc);
    return pNpc->IsAlive(FALSE) ? 1.0f : 0.0f;
}

// The facing direction of a heading.
vector3 wtarg_Facing(f32 Yaw) { return vector3(q_sin(Yaw), 0.0f, q_cos(Yaw)); }
} // namespace

//------------------------------------------------------------------ the target list

qbool wemble::IsValidTarget(object* pObject)
{
    // The type test has to come before the cast below, which does no checking of its own.
    if (!pObject || !pObject->IsCharacter() || pObject->GetType() != NPC_TYPE_ID)
        return FALSE;
    CharacterObject* pNpc = static_cast<CharacterObject*>(pObject);
    if (!wtarg_IsKnockable(pNpc->GetCreatureType()))
        return FALSE;
    // The range is measured in three dimensions, so height counts towards the 1000 units.
    const vector3 d = pNpc->GetPosition() - GetPosition();
    if (d.LengthSquared() > WTARG_RANGE_SQ)
        return FALSE;
    if (!pNpc->IsAlive(FALSE))
        return FALSE;
    const wemble_objects& O = wembleobjects_Get();
    // A missing hook counts as enabled, so only an explicit FALSE rejects the character.
    if (O.IsStateControllerEnabled && !O.IsStateControllerEnabled(pNpc))
        return FALSE;
    if (pNpc->GetTeam() == 0 || pNpc->GetTeam() == 1)
        return FALSE;
    const f32 Flat = std::sqrt(d.x * d.x + d.z * d.z);
    // The angle of the height difference over the flat distance. A target 200 away and 300 up is
    // at about 56 degrees and passes; at 400 up it is about 63 degrees and fails.
    const f32 Elevation = q_atan2(d.y, Flat);
    return Elevation >= -WTARG_MAX_ELEVATION && Elevation <= WTARG_MAX_ELEVATION ? TRUE : FALSE;
}

void wemble::FindTargets()
{
    qcontext Scope("wemble::FindTargets");
    // Clears every slot, so no guid of the previous list stays behind in slots past the new count.
    for (guid& g : m_TargetGuids)
        g = 0;
    m_NumTargets = 0;
    f32 Dist[WEMBLE_MAX_TARGETS];
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    // The size limit applies in the loop's order, before the sort, so once the list is full later
    // characters are not looked at.
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && m_NumTargets < WEMBLE_MAX_TARGETS;
         Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pObj = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!IsValidTarget(pObj))
            continue;
        // One index serves the guid, position, health and distance of the same character.
        const s32 n = m_NumTargets++;
        Dist[n] = (pObj->GetPosition() - GetPosition()).LengthSquared();
        m_TargetGuids[n] = pObj->GetGuid();
        m_TargetPositions[n] = pObj->GetPosition();
        m_TargetHealth[n] = wtarg_HealthFraction(static_cast<CharacterObject*>(pObj));
    }
    // Runs after an early exit on a full list as well, handing back the depth that StartTypeLoop
    // returned.
    g_ObjMgr.EndTypeLoop(Depth);
    // Selection sort keeps equal distances in the loop's order.
    for (s32 i = 0; i < m_NumTargets; i++)
    {
        s32 Best = i;
        for (s32 j = i + 1; j < m_NumTargets; j++)
            if (Dist[j] < Dist[Best])
                Best = j;
        if (Best == i)
            continue;
        // All four arrays swap together; leaving one out would pair a guid with another
        // character's position or health.
        std::swap(Dist[i], Dist[Best]);
        std::swap(m_TargetGuids[i], m_TargetGuids[Best]);
        std::swap(m_TargetPositions[i], m_TargetPositions[Best]);
        std::swap(m_TargetHealth[i], m_TargetHealth[Best]);
    }
}

qbool wemble::IsTargetVisible(guid Guid)
{
    // A guid of 0 means no target and is not looked up; an object that no longer exists counts as
    // not visible.
    object* pObj = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
    if (!pObj)
        return FALSE;
    const bbox& Box = pObj->GetBBox();
    const vector3 From = GetPosition() + vector3(0.0f, 100.0f, 0.0f);
    // Aims at the middle of the top face of the box. With x 100 to 200, top y 180 and z 300 to 400
    // the ray ends at (150, 180, 350).
    const vector3 To((Box.Min.x + Box.Max.x) * 0.5f, Box.Max.y, (Box.Min.z + Box.Max.z) * 0.5f);
    // The ray is set up in the shared collision manager, so nothing may set up another check
    // before CheckCollisions reads it.
    g_CollisionMgr.RaySetup(0, &From, &To, WTARG_VIEW_BLOCKERS);
    return g_CollisionMgr.CheckCollisions() ? FALSE : TRUE;
}

f32 wemble::GetYawToTarget()
{
    // Without a valid target the current heading is returned, so Targ_FaceTarget asks for no turn.
    if (m_TargetIndex < 0 || m_TargetIndex >= m_NumTargets)
        return m_AnimPlayer.m_Yaw;
    // Uses the position stored by the last FindTargets, not the target's live one. A target
    // straight along +x gives 90 degrees, in line with wtarg_Facing.
    const vector3 d = m_TargetPositions[m_TargetIndex] - GetPosition();
    return q_atan2(d.x, d.z);
}

// Returns 0 for no target; UpdateTargeting and BroadcastAttack rely on that instead of checking
// the index themselves.
guid wemble::GetCurrentTargetGuid() const
{
    return m_TargetIndex >= 0 && m_TargetIndex < m_NumTargets ? m_TargetGuids[m_TargetIndex] : 0;
}

void wemble::UpdateTargeting()
{
    // 1. Find the current target again in the rebuilt list.
    const guid Current = GetCurrentTargetGuid();
    // The current guid has to be read before this call, which clears and reorders the list.
    FindTargets();
    m_TargetIndex = -1;
    // The index stays -1 if there was no target or it failed IsValidTarget this time, for example
    // by dying or going out of range.
    for (s32 i = 0; Current && i < m_NumTargets; i++)
        if (m_TargetGuids[i] == Current)
        {
            m_TargetIndex = i;
            break;
        }

    // 2. A held lock.
    if (m_bTargeting)
    {
        const s32 S = m_CurrentState;
        // A target gone from the list ends the lock, and so do states such as climbing or hanging
        // from an edge.
        if (m_TargetIndex < 0 || S == STATE_DEATH || S == STATE_DEATH_FALL || S == STATE_EDGE_GRAB ||
            S == STATE_EDGE_PULLUP || S == STATE_CLIMB_WALL || S == STATE_FIRST_PERSON_LOOK)
            m_bTargeting = 0;
        if (m_Input.TargetPressed)
        {
            m_TargetIndex = -1;
            m_bTargeting = 0;
            // The press is used up by the release, so it cannot also serve as a request for a new
            // lock.
            m_Input.TargetPressed = 0;
            m_Sounds.PlayTargetSwitch();
        }
        // The ray is cast only on a random share of the steps, about one in twelve, which saves
        // collision work and lets a lock outlast a brief loss of sight.
        if (m_bTargeting && q_irand(0, 100) < 8 && !IsTargetVisible(GetCurrentTargetGuid()))
            m_bTargeting = 0;
        if (!m_bTargeting)
        {
            m_TargetIndex = -1;
            m_Sounds.PlayTargetSwitch();
        }
        // Returning here, even when the lock has just ended, keeps this call from picking a new
        // target.
        return;
    }

    // 3. A press locks on to the nearest visible target.
    if (!m_Input.TargetPressed || m_CurrentState == STATE_FIRST_PERSON_LOOK)
        return;
    m_TargetIndex = -1;
    // The list is already sorted by distance, so the scan can stop at the first visible entry;
    // each hidden one before it costs a ray.
    for (s32 i = 0; i < m_NumTargets; i++)
        if (IsTargetVisible(m_TargetGuids[i]))
        {
            m_TargetIndex = i;
            break;
        }
    if (m_TargetIndex < 0)
    {
        if (wembleworld_Get().ResetCamera)
            wembleworld_Get().ResetCamera();
    }
    else
    {
        m_bTargeting = 1;
        m_Sounds.PlayTargetingOn();
    }
    // Empty hands take a weapon; a weapon already on its way to the hand is
    // the player's own choice and stays (the remembered one would replace it).
    if (!IsArmed() && !IsDrawingWeapon())
    {
        // This runs whether or not a target was found, so the press alone is enough to arm empty
        // hands.
        s32 Type;
        switch (m_LastWeapon)
        {
        case 0: Type = WEMBLE_WEAPON_GLINDER; break;
        case 1: Type = WEMBLE_WEAPON_STAFF; break;
        case 2: Type = WEMBLE_WEAPON_STONES; break;
        default:
            // With no usable remembered weapon, a nonzero count of item 3 picks the glinder and
            // otherwise the staff is taken.
            Type = g_WembleInventory.GetItemCount(3) != 0.0f ? WEMBLE_WEAPON_GLINDER : WEMBLE_WEAPON_STAFF;
            break;
        }
        g_WembleInventory.SelectWeapon(Type);
        // The hands follow the selection through the weapon request of the next step.
        m_Input.WeaponRequest[Type == WEMBLE_WEAPON_GLINDER ? 0 : Type == WEMBLE_WEAPON_STONES ? 1 : 3] = 1;
    }
}

void wemble::BroadcastAttack(s32 Kind)
{
    obj_message Msg;
    Msg.type = MSG_ATTACK_WARNING;
    Msg.guid = GetGuid();
    // The notice is sent to the whole non-player type, not just the target; this guid tells
    // receivers whom the attack is aimed at and is 0 without a lock.
    Msg.guid2 = GetCurrentTargetGuid();
    Msg.param = Kind;
    qarray<s32> Types;
    Types.Append(NPC_TYPE_ID);
    g_ObjMgr.SendMessageToTypes(Types, &Msg);
}

//------------------------------------------------------------------ skill levels

f32 wemble::GetSwingLevel() const
{
    // The glinder is tested before the staff. The result -1 means neither is in use and stays
    // apart from a real level of 0.
    if (m_bUsingGlinder)
        return static_cast<f32>(g_WembleInventory.GetSwordSwingLevel());
    if (m_bUsingStaff)
        return static_cast<f32>(g_WembleInventory.GetStaffSwingLevel());
    return -1.0f;
}

// TargJump_Advance needs a result above 0, so both -1 and level 0 rule out the jump attack.
f32 wemble::GetJumpAttackLevel() const
{
    if (m_bUsingGlinder)
        return static_cast<f32>(g_WembleInventory.GetSwordJumpLevel());
    if (m_bUsingStaff)
        return static_cast<f32>(g_WembleInventory.GetStaffJumpLevel());
    return -1.0f;
}

// Only the staff has this attack, so the glinder gets -1 here.
f32 wemble::GetAreaJumpAttackLevel() const
{
    return m_bUsingStaff ? static_cast<f32>(g_WembleInventory.GetStaffAreaJumpLevel()) : -1.0f;
}

f32 wemble::GetStoneAttackLevel() const { return m_bUsingStone ? 1.0f : -1.0f; }

f32 wemble::GetAreaJumpAttackScale() const
{
    const f32 L = GetAreaJumpAttackLevel();
    // Levels 2 and 3 give 12 and 24; any other level, including the -1 without a staff, gives 0.
    return L == 2.0f ? 12.0f : L == 3.0f ? 24.0f : 0.0f;
}

//------------------------------------------------------------------ shared pieces of the targeted states

// True when any movement is asked for (keys on the keyboard, else the stick past its dead zone).
qbool wemble::Targ_WantsMove() const
{
    const wemble_input& In = m_Input;
    // On the keyboard only the held keys count, so opposite keys held together still ask for
    // movement, whatever MoveMagnitude says.
    if (In.KeyboardMove)
        return In.ForwardKeyHeld || In.BackKeyHeld || In.StrafeLeftKeyHeld || In.StrafeRightKeyHeld ? TRUE : FALSE;
    return In.MoveMagnitude > m_pTuning->m_fStickDeadZone ? TRUE : FALSE;
}

// Only records the wanted heading and turn speed; the heading itself is not changed here.
void wemble::Targ_FaceTarget(f32 TurnSpeed)
{
    m_fFacingYaw = GetYawToTarget();
    m_fTurnSpeed = TurnSpeed;
}

// Attack from a targeted stance: melee chain, or a stone when one is left.
qbool wemble::Targ_Attack(qbool bLog)
{
    // TRUE means a state change was requested, so the caller has to return at once. With neither
    // melee weapon nor stone ready the press has no effect and the caller carries on.
    if (!m_Input.AttackPressed)
        return FALSE;
    if (IsMeleeArmed())
    {
        if (bLog)
            q_DebugMsg("State_ChangeTo(STATE_CHAIN_ATTACK)\n");
        WEMBLE_CHANGE_STATE(this, STATE_CHAIN_ATTACK);
        return TRUE;
    }
    if (IsStoneReady())
    {
        WEMBLE_CHANGE_STATE(this, STATE_STONE_ATTACK);
        return TRUE;
    }
    return FALSE;
}

//------------------------------------------------------------------ TARG_IDLE and TARG_RUN

void wemble::TargStance_Enter()
{
    SetNextState(NAV_GROUND);
    m_bHeadTrackAllowed = 1;
}

void wemble::TargIdle_Advance()
{
    // The order of the tests below is their priority: a hit beats a lost lock, which beats
    // movement, attack, falling and jumping. Each change returns, so one step requests at most one
    // new state.
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    if (m_bPainPending)
    {
        WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
        return;
    }
    if (!m_bTargeting)
    {
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return;
    }
    if (Targ_WantsMove())
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_RUN);
        return;
    }
    if (Targ_Attack(TRUE))
        return;
    if (!m_bOnGround)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    // A jump pressed on ground that is not walkable is passed over, and the idle animation carries
    // on.
    if (m_Input.JumpPressed && IsOnWalkableGround())
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_JUMP);
        return;
    }
    if (IsArmed())
        PlayAnim("combat_ready_idle", 0.125f);
    else
        PlayAnim("IDLE_NO_WEAPON", 0.25f);
    Targ_FaceTarget(m_pTuning->m_fCombatTurnSpeed);
}

void wemble::TargRun_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    wemble_input& In = m_Input;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    const f32 Yaw = m_AnimPlayer.m_Yaw;
    if (m_bPainPending)
    {
        const vector3 d = m_vLastPainPos - GetPosition();
        // The animation still playing was chosen by an earlier step, so it tells whether the
        // player was already backing away when the hit came.
        const qbool bBacking = IsAnimPlaying("GLINDER_TARG_BACK") || IsAnimPlaying("STAFF_TARG_BACK");
        // The sign of the dot product with the facing tells front from back. At yaw 0 a hit from
        // 100 units along +z gives 100, so it came from the front.
        const qbool bInFront = d.x * q_sin(Yaw) + d.z * q_cos(Yaw) > 0.0f;
        // Blocking takes all three: moving backward, a hit from the front and a melee weapon.
        // Otherwise the player is knocked back.
        WEMBLE_CHANGE_STATE(this, bBacking && bInFront && IsMeleeArmed() ? STATE_BACKWARD_BLOCK : STATE_KNOCKBACK);
        return;
    }
    if (!m_bTargeting)
    {
        WEMBLE_CHANGE_STATE(this, STATE_RUN);
        return;
    }
    if (Targ_Attack(FALSE))
        return;
    if (!m_bOnGround)
    {
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        return;
    }
    // With no movement key held, a leftover magnitude would keep the run going; at zero it takes
    // the dead-zone exit below. This writes to m_Input, so later readers see it too.
    if (In.KeyboardMove && !In.ForwardKeyHeld && !In.BackKeyHeld && !In.StrafeLeftKeyHeld && !In.StrafeRightKeyHeld)
        In.MoveMagnitude = 0.0f;
    if (In.MoveMagnitude < T.m_fStickDeadZone)
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
        return;
    }
    if (In.JumpPressed && !m_bSlipping)
    {
        WEMBLE_CHANGE_STATE(this, STATE_TARG_JUMP);
        return;
    }
    if (In.MoveMagnitude > 0.0f)
    {
        // Water deeper than the shallow limit halves horizontal movement; the scale is set again
        // each moving step, so it recovers on leaving the water.
        m_fMoveScaleXZ = m_bInWater && m_fWaterDepth > T.m_fShallowWaterDepth ? 0.5f : 1.0f;
        const vector3 f = wtarg_Facing(Yaw);
        const vector3& d = In.MoveDir;
        const f32 Dot = d.Dot(f);
        // Positive means the right-hand side. At yaw 0 the facing is +z, and a move along -x gives
        // 1 (right) while +x gives -1 (left).
        const f32 CrossY = d.z * f.x - d.x * f.z;
        const qbool bStaff = m_bUsingStaff ? TRUE : FALSE;
        const char* pAnim = nullptr;
        f32 Rate = 1.0f;
        // For a unit MoveDir, 0.5 is 60 degrees either side of the facing. A move 70 degrees off
        // has a dot of about 0.34 and a side value of about 0.94, so it becomes a sidestep at
        // speed scale 1.5.
        if (Dot >= 0.5f)
            pAnim = bStaff ? "STAFF_TARG_FORWARD" : "GLINDER_TARG_FORWARD";
        else if (Dot <= -0.5f)
            pAnim = bStaff ? "STAFF_TARG_BACK" : "GLINDER_TARG_BACK";
        else if (CrossY >= 0.5f)
            pAnim = bStaff ? "STAFF_TARG_RIGHT" : "GLINDER_TARG_RIGHT", Rate = 1.5f;
        else if (CrossY <= -0.5f)
            pAnim = bStaff ? "STAFF_TARG_LEFT" : "GLINDER_TARG_LEFT", Rate = 1.5f;
        if (pAnim)
        {
            m_fMoveSpeedScale = Rate;
            PlayAnim(pAnim, 0.125f);
        }
    }
    Targ_FaceTarget(T.m_fCombatTurnSpeed);
}

//------------------------------------------------------------------ TARG_JUMP

void wemble::TargJump_Enter()
{
    const wemble_input& In = m_Input;
    Platform_Detach();
    const qbool bStaff = m_bUsingStaff ? TRUE : FALSE;
    // No movement input means a jump on the spot rather than a hop.
    qbool bJump = In.MoveMagnitude == 0.0f;
    if (!bJump)
    {
        const vector3 f = wtarg_Facing(m_AnimPlayer.m_Yaw);
        const vector3& d = In.MoveDir;
        const f32 Dot = d.Dot(f);
        const f32 CrossY = d.z * f.x - d.x * f.z;
        const char* pHop = nullptr;
        f32 Rate = 1.0f;
        // Stricter than in the run: for a unit direction 0.9 is about 26 degrees. Forward input
        // gives the real jump, while back and sideways give ground hops without JumpFromGround.
        if (Dot >= 0.9f)
            bJump = TRUE;
        else if (Dot <= -0.9f)
            pHop = bStaff ? "STAFF_TARG_JUMP_BACK" : "GLINDER_TARG_JUMP_BACK";
        else if (CrossY >= 0.9f)
            pHop = bStaff ? "STAFF_TARG_JUMP_RIGHT" : "GLINDER_TARG_JUMP_RIGHT", Rate = 1.5f;
        else if (CrossY <= -0.9f)
            pHop = bStaff ? "STAFF_TARG_JUMP_LEFT" : "GLINDER_TARG_JUMP_LEFT", Rate = 1.5f;
        if (pHop)
        {
            m_fMoveSpeedScale = Rate;
            PlayAnim(pHop, 0.125f);
            SetNextState(NAV_GROUND);
        }
    }
    if (bJump)
    {
        // The jump's own request names this state again; the enter is already running.
        JumpFromGround();
        m_NextState = STATE_TARG_JUMP;
        PlayAnim("TARG_JUMP", 0.125f);
        SetNextState(NAV_FALL);
    }
    // Steering in the air builds up from zero and does not inherit the run's speed.
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    // Both heights start equal; the advance raises the first to the highest point reached and
    // lowers the second to the lowest.
    m_fFallStartY = m_fFallRefY = GetPosition().y;
    m_bHeadTrackAllowed = 1;
}

void wemble::TargJump_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    wemble_input& In = m_Input;
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fMoveSpeedScale = 1.0f;
    if (!m_bTargeting)
    {
        // STATE_TARG_IDLE also handles a lost lock, since its advance moves on to STATE_IDLE when
        // m_bTargeting is clear.
        WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
        return;
    }
    Targ_FaceTarget(T.m_fCombatTurnSpeed);
    const f32 y = GetPosition().y;
    // Heights of 100, 140 and 120 leave m_fFallStartY at 140 and m_fFallRefY at 100.
    m_fFallStartY = std::max(m_fFallStartY, y);
    m_fFallRefY = std::min(m_fFallRefY, y);
    const f32 Height = HeightAboveGround();
    // The attack needs a clearance of two step heights, so a press just after take-off or just
    // before landing does nothing here.
    if (In.AttackPressed && IsMeleeArmed() && Height >= 2.0f * T.m_fStepHeight && GetJumpAttackLevel() > 0.0f)
    {
        // A full meter buys the air attack and is emptied for it; below 10 the press only plays a
        // swing.
        if (m_fHitMeter >= 10.0f)
        {
            WEMBLE_CHANGE_STATE(this, STATE_FORWARD_INAIR_ATTACK);
            m_fHitMeter = 0.0f;
            return;
        }
        // The swing replaces TARG_JUMP, so the steering block below stops applying and the state
        // ends when the swing has finished.
        PlayAnim(q_irand(0, 1) ? "R2L_swing_start" : "L2R_swing_start", 0.0f);
    }
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    if (IsAnimPlaying("TARG_JUMP"))
    {
        if (B.m_nLoops > 0)
        {
            WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
            return;
        }
        // Steering stops for the last two frames: with 20 frames it applies while the frame is
        // below 18.
        if (B.m_Frame < static_cast<f32>(B.m_nFrames - 2))
        {
            const f32 Yaw = wembleworld_ControlYaw(In.MoveAngle, In.KeyboardMove);
            const vector3 Dir = wtarg_Facing(Yaw);
            if (IsOnGoldPile() || (m_bInWater && m_fWaterDepth > T.m_fShallowWaterDepth))
                m_vStateVelocity += Dir * (In.MoveMagnitude * T.m_fAcceleration * 0.1f * m_fDeltaTime);
            else
            {
                if (In.KeyboardMove && !In.ForwardKeyHeld && !In.BackKeyHeld && !In.StrafeLeftKeyHeld &&
                    !In.StrafeRightKeyHeld)
                    In.MoveMagnitude = 0.0f;
                m_vStateVelocity += Dir * (In.MoveMagnitude * T.m_fAcceleration * m_fDeltaTime);
                m_vStateVelocity.y = 0.0f;
                // The vertical part was zeroed first, so the cap concerns horizontal speed alone.
                // With a maximum of 300, a speed of 400 is scaled by 0.75 and keeps its direction.
                const f32 L = m_vStateVelocity.Length();
                if (L > T.m_fAirSpeedMax)
                    m_vStateVelocity *= T.m_fAirSpeedMax / L;
            }
        }
    }
    if (IsAnimFinished())
        WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
}

//------------------------------------------------------------------ reactions

void wemble::BackwardBlock_Enter()
{
    const wemble_tuning& T = *m_pTuning;
    f32 Push = T.m_fBlockPushSpeed;
    if (m_bUsingStaff)
    {
        PlayAnim("STAFF_BLOCK", 0.0f);
        // The staff takes a quarter of the push, so 400 becomes 100.
        Push *= 0.25f;
    }
    else
        PlayAnim("GLINDER_BLOCK", 0.0f);
    // The hit is used up here; left set, it would trigger a knock-back on returning to
    // STATE_TARG_IDLE.
    m_bPainPending = 0;
    // Half a turn added to the heading, in radians, makes the push point straight back, whatever
    // the exact direction of the hit.
    const f32 Back = m_AnimPlayer.m_Yaw + 3.14159265f;
    AddImpulse(wtarg_Facing(Back) * Push, T.m_fBlockPushFactor);
    SetNextState(NAV_GROUND);
    m_fMoveSpeedScale = 1.0f;
    StopHeadTracking();
    // Each block adds one up to 10, so from empty ten blocks pay for the air attack in
    // TargJump_Advance.
    m_fHitMeter = std::min(m_fHitMeter + 1.0f, 10.0f);
}

void wemble::BackwardBlock_Advance()
{
    // The state ends by time, not by the end of the block animation.
    if (m_fStateTime > 0.5f)
        WEMBLE_CHANGE_STATE(this, STATE_TARG_IDLE);
}

void wemble::CombatKnockback_Enter()
{
    const wemble_tuning& T = *m_pTuning;
    m_bPainPending = 0;
    m_Sounds.PlayFlinchVox();
    // Points from the source of the hit to the player; dropping the height keeps the push level.
    vector3 k = GetPosition() - m_vLastPainPos;
    k.y = 0.0f;
    const f32 L = k.Length();
    // A hit from exactly the player's spot has length 0, and dividing by it would spoil the
    // impulse, so no push is given. An offset of (30, 0, 40) has length 50 and becomes (0.6, 0,
    // 0.8).
    k = (q_IsValid(L) && L > 0.0f) ? k * (1.0f / L) : vector3(0.0f, 0.0f, 0.0f);
    // The push grows with the force of the hit, but the cap keeps a very strong one from throwing
    // the player too far.
    const f32 Push = std::min(T.m_fBlockPushSpeed * m_fLastPainForce, WEMBLE_KNOCKBACK_MAX);
    m_fKnockbackPush = Push;
    AddImpulse(k * Push, T.m_fBlockPushFactor);
    m_fTurnSpeed = T.m_fCombatTurnSpeed;
    if (m_bInWater)
        PlayAnim("DAMAGE_DROWN", 0.125f);
    else
    {
        // The push direction agrees with the facing when the source is behind, so the player is
        // knocked forward.
        const qbool bBehind = k.Dot(wtarg_Facing(m_AnimPlayer.m_Yaw)) > 0.0f;
        const qbool bStaff = m_bUsingStaff ? TRUE : FALSE;
        if (bBehind)
            PlayAnim(bStaff ? "STAFF_KNOCK_FORWARD" : "GLINDER_KNOCK_FORWARD", 0.125f);
        else
            PlayAnim(bStaff ? "STAFF_KNOCK_BACK" : "GLINDER_KNOCK_BACK", 0.125f);
        // Asking for the heading already held stops a turn towards the target that was still under
        // way.
        m_fFacingYaw = m_AnimPlayer.m_Yaw;
    }
    SetNextState(NAV_GROUND);
    m_fMoveSpeedScale = 1.0f;
    StopHeadTracking();
    m_fBlinkDelay = 0.0f;
}

void wemble::CombatKnockback_Advance()
{
    // Hits that arrive during the knock-back are dropped, so it cannot restart itself before its
    // 0.2 seconds are over.
    m_bPainPending = 0;
    if (m_fStateTime > 0.2f)
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

void wemble::Blocked_Enter()
{
    // Clears the pending hit so that the state after this one does not react to it.
    m_bPainPending = 0;
    m_Sounds.PlayGlinderHitsBlade();
    g_WembleInventory.AddItemCount("DTS_TYPE26", 1.0f);
    m_fMoveSpeedScale = 1.0f;
    PlayAnim("BLOCK_GROUND", 0.125f);
    StopHeadTracking();
    m_fBlinkDelay = 0.0f;
}

void wemble::Blocked_Advance()
{
    // There is no time limit, so leaving this state depends on BLOCK_GROUND reaching its end.
    if (IsAnimFinished())
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}
