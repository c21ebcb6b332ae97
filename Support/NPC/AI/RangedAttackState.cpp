// RangedAttackState: the draw, the firing position, keeping range and facing,
// the shots, and the hand-over to melee, alert or idle.
#include "Support/NPC/AI/RangedAttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
// Runs ranged combat as a phase machine. Each step UpdatePhase picks the next phase from the
// target's bearing and distance, the shot timer and whether the goal queue is empty; EnterPhase
// then queues that phase's goals, and their end is what UpdatePhase waits for. IDLE is the hub
// that facing, chasing and shooting lead back to. FilterStateChange decides separately about
// leaving the state, and Reset returns the phase to 0, where the sequence starts again.
constexpr s32 RANGEDSTATE_WEAPON_RANGED = 2;
constexpr f32 RANGEDSTATE_CHASE_SHARE = 0.9f; // a chase stops this far into the range
} // namespace

RangedAttackState::RangedAttackState(const char* pName, StateController* pController)
    : AIState(pName, STATE_RANGEDATTACK, pController), m_MeleeRadius(500.0f), m_RangedAttackRange(2000.0f),
      m_RangedAttackNavPoint(0), m_RangedAttackDelay(4.0f), m_RangedAttackTimeoutDuration(5.0f), m_Accuracy(90),
      m_bTellOthers(TRUE), m_ShotTimer(0.0f)
{
    m_Reach.bReachable = FALSE;
    // The timer starts up to half a second either side of 0: with the 4 second delay, 0.5 makes
    // the first shot due after 3.5 seconds and -0.5 after 4.5.
    m_ShotTimer = q_frand(-0.5f, 0.5f);
}

void RangedAttackState::Reset()
{
    m_bTellOthers = TRUE;
    m_Phase = 0;
    m_ShotTimer = q_frand(-0.5f, 0.5f);
    m_Reach.Timer = 0.0f;
    m_Reach.bReachable = FALSE;
    AIState::Reset();
}

const char* RangedAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case RANGEDSTATE_GOTO_NAVPOINT: return "Goto Navpoint";
    case RANGEDSTATE_IDLE: return "Idle";
    case RANGEDSTATE_FACE: return "Face Target";
    case RANGEDSTATE_CHASE: return "Chasing";
    case RANGEDSTATE_SHOOT: return "Attacking";
    case RANGEDSTATE_DRAW_WEAPON: return "Draw weapon";
    case RANGEDSTATE_TELL_OTHERS: return "Telling Others about the baddies";
    default: return AIState::GetPhaseName(Phase);
    }
}

void RangedAttackState::CheckUsable()
{
    // A range of 0 or less makes the state unusable even for an NPC with the ability.
    SetUsable((m_RangedAttackRange > 0.0f && HasAbility(AIABILITY_RANGED_ATTACK)) ? TRUE : FALSE);
}

s32 RangedAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    if (!pSC || !pNPC || !g_ObjMgr.LockObject(pSC->GetTargetGuid()))
        return 0;
    m_Reach.Timer += Dt;
    m_ShotTimer += Dt;
    const vector3& Off = pSC->GetWorldTargetOffset();
    // The bearing to the target less the heading, wrapped to a signed angle so that the two-sided
    // tests hold across the half turn: 179 degrees against a heading of -179 gives -2, not 358.
    const f32 a = q_ModAngle2(q_atan2(Off.x, Off.z) - pNPC->GetHeading());
    const qbool bOff20 = (a > AISTATE_TURN_ANGLE || a < -AISTATE_TURN_ANGLE) ? TRUE : FALSE;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case RANGEDSTATE_TELL_OTHERS:
        // An NPC whose ranged weapon is already out skips the draw, and with it the run to the nav
        // point, which is chosen only after DRAW_WEAPON.
        if (bDone)
            p = pNPC->GetWeaponMode() == RANGEDSTATE_WEAPON_RANGED ? RANGEDSTATE_IDLE : RANGEDSTATE_DRAW_WEAPON;
        break;
    case RANGEDSTATE_DRAW_WEAPON:
        if (bDone)
            p = (HasAbility(AIABILITY_MOVE) && m_RangedAttackNavPoint) ? RANGEDSTATE_GOTO_NAVPOINT : RANGEDSTATE_IDLE;
        break;
    case RANGEDSTATE_GOTO_NAVPOINT:
    case RANGEDSTATE_FACE:
    case RANGEDSTATE_CHASE:
        if (bDone)
            p = RANGEDSTATE_IDLE;
        break;
    case RANGEDSTATE_IDLE:
        // The order matters: turning comes before range and range before the shot, so a shot is
        // chosen only with the target in front and in range. These tests do not wait for the idle
        // animation to end.
        if (bOff20)
            p = RANGEDSTATE_FACE;
        else if (aistate_TargetDistance(pSC) >= m_RangedAttackRange)
            p = RANGEDSTATE_CHASE;
        else if (m_ShotTimer >= m_RangedAttackDelay)
        {
            // With the delay run but no target the timer starts over, so another full delay passes
            // before the next try.
            if (pSC->HasTarget())
                p = RANGEDSTATE_SHOOT;
            else
                m_ShotTimer = q_frand(-0.5f, 0.5f);
        }
        else if (bDone)
            p = RANGEDSTATE_IDLE; // the ranged idle again
        break;
    case RANGEDSTATE_SHOOT:
        if (bDone)
        {
            p = (a > AISTATE_REFACE_ANGLE || a < -AISTATE_REFACE_ANGLE) ? RANGEDSTATE_FACE : RANGEDSTATE_IDLE;
            // The next shot comes the delay, give or take half a second, after this one ends.
            m_ShotTimer = q_frand(-0.5f, 0.5f);
        }
        break;
    default:
        // Phase 0 after Reset lands here, as does any phase not listed above. Clearing the flag
        // limits the warning to one for each Reset; later visits go straight to IDLE.
        if (m_bTellOthers)
        {
            p = RANGEDSTATE_TELL_OTHERS;
            m_bTellOthers = FALSE;
        }
        else
            p = RANGEDSTATE_IDLE;
        break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void RangedAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case RANGEDSTATE_GOTO_NAVPOINT:
        // A nav point that is not there is no place to run to.
        if (m_RangedAttackNavPoint && g_ObjMgr.LockObject(m_RangedAttackNavPoint))
            aistate_QueueGoto(pSC, m_RangedAttackNavPoint, NPCANIM_RUN);
        else
            aistate_CloseEmptyQueue(pSC);
        break;
    case RANGEDSTATE_IDLE: aistate_QueueAction(pSC, NPCANIM_RANGED_IDLE, Target); break;
    case RANGEDSTATE_FACE: aistate_QueueFace(pSC, Target); break;
    case RANGEDSTATE_CHASE:
        // Stopping inside the range keeps the NPC from chasing again at once: with a range of 2000
        // it chases from 2000 on and stops at 1800, so the target must gain 200 first.
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
            g->m_ArriveDistance = RANGEDSTATE_CHASE_SHARE * m_RangedAttackRange;
        break;
    case RANGEDSTATE_SHOOT: aistate_QueueAction(pSC, NPCANIM_RANGED_ATTACK, Target); break;
    case RANGEDSTATE_DRAW_WEAPON:
        // The mode is set before the animation is queued, so a draw that is cut short still counts
        // as drawn when TELL_OTHERS next tests the mode.
        if (NPCObject* pNPC = GetOwnerNPC())
            pNPC->SetWeaponMode(RANGEDSTATE_WEAPON_RANGED);
        aistate_QueueAction(pSC, NPCANIM_DRAW_RANGED_WEAPON, m_RangedAttackNavPoint);
        break;
    case RANGEDSTATE_TELL_OTHERS:
        if (GoalSendMessage* g = pSC ? static_cast<GoalSendMessage*>(pSC->GetGoalCache().GetGoal(AIGOAL_SEND_MESSAGE)) : nullptr)
        {
            g->m_MessageType = GOAL_MESSAGE_TARGET_SPOTTED;
            pSC->AddGoal(g);
        }
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 RangedAttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    // Reach is refreshed first because the melee hand-over below reads it. Whichever choice is
    // made is still a proposal, passed on through AIState::FilterStateChange.
    m_Reach.Refresh(pSC, AISTATE_NAV_MARGIN);
    s32 Choice = Proposed;
    if (!pSC->HasTarget())
        Choice = aistate_LostTargetChoice(pSC, m_RangedAttackTimeoutDuration, Proposed);
    else
        Choice = aistate_MeleeHandover(pSC, m_MeleeRadius, m_Reach.bReachable, Proposed);
    return AIState::FilterStateChange(Choice);
}

//------------------------------------------------------------------ properties and settings

aistate_fields RangedAttackState::Fields()
{
    // The rows hold the addresses of this object's members, so the property and settings methods
    // below all work on the same values. A new row needs the closing count raised too.
    return {{{"RangedAttack NavPoint", "RangedAttackNavPoint", AISTATE_FIELD_NAVPOINT, &m_RangedAttackNavPoint},
             {"Switch to Melee Range", "MeleeRadius", AISTATE_FIELD_FLOAT, &m_MeleeRadius},
             {"Ranged Attack Delay", "RangedAttackDelay", AISTATE_FIELD_FLOAT, &m_RangedAttackDelay},
             {"Ranged Attack Range", "RangedAttackRange", AISTATE_FIELD_FLOAT, &m_RangedAttackRange},
             {"Ranged Attack Accuracy(1-100%)", nullptr, AISTATE_FIELD_INT, &m_Accuracy},
             {"Timeout Duration", "RangedAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_RangedAttackTimeoutDuration}},
            6};
}

void RangedAttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool RangedAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    // A negative answer passes the path on to AIState; 0 ends the search with FALSE.
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool RangedAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void RangedAttackState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
