// The wisps' states: hovering and drifting about their place, and following
// what they sensed.
#include "Support/NPC/AI/WispStates.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

namespace
{
constexpr f32 WISPSTATE_DRIFT_HEIGHT = 50.0f;   // drift points lie at most this far above or below
// Must stay above 1, so that the distance that starts a new flight lies beyond the one at which a
// flight ends.
constexpr f32 WISPSTATE_FOLLOW_SLACK = 1.1f;    // follows once farther than this many ranges
constexpr f32 WISPSTATE_ABOVE_MIN = 50.0f;      // flies this far above what it follows
constexpr f32 WISPSTATE_ABOVE_MAX = 100.0f;
} // namespace

//------------------------------------------------------------------ idle

WispIdleState::WispIdleState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_IDLE, pController), m_LeashRadius(1000.0f), m_WanderDelay(5.0f),
      m_DriftMarker(0), m_DriftTimer(0.0f)
{
}

WispIdleState::~WispIdleState()
{
    // Looks the marker up even if deactivated, so a sleeping one is destroyed too, and one that is
    // already gone is not destroyed twice.
    if (m_DriftMarker && g_ObjMgr.LockObjectEvenIfDeactivated(m_DriftMarker))
        g_ObjMgr.DestroyObject(m_DriftMarker);
}

void WispIdleState::Reset()
{
    m_DriftTimer = 0.0f;
    // Phase 0 matches no case in UpdatePhase, whose default then proposes hovering. The drift
    // marker is kept for reuse.
    m_Phase = 0;
    AIState::Reset();
}

const char* WispIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case WISPSTATE_HOVER: return "WispIdle";
    case WISPSTATE_MOVE: return "Wandering";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 WispIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case WISPSTATE_HOVER:
        m_DriftTimer += Dt;
        // Drifting does not wait for the idle action to end. A wander delay or leash radius of
        // zero or less keeps the wisp hovering for good, as does lacking the move ability.
        if (m_DriftTimer >= m_WanderDelay && m_WanderDelay > 0.0f && m_LeashRadius > 0.0f &&
            HasAbility(AIABILITY_MOVE))
            p = WISPSTATE_MOVE;
        else if (bDone)
            p = WISPSTATE_HOVER;
        break;
    case WISPSTATE_MOVE:
        // The drift timer stands still during the flight, so the delay counts hovering time only:
        // with the default of 5, a wisp hovers five seconds between drifts however long each one
        // takes.
        if (bDone)
            p = WISPSTATE_HOVER;
        break;
    default: p = WISPSTATE_HOVER; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void WispIdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    // The marker is made on first need and made again if something else destroyed it, so a stale
    // guid is never used as a destination.
    if (!m_DriftMarker || !g_ObjMgr.LockObjectEvenIfDeactivated(m_DriftMarker))
        m_DriftMarker = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
    object* pMarker = m_DriftMarker ? g_ObjMgr.LockObject(m_DriftMarker) : nullptr;
    switch (Phase)
    {
    case WISPSTATE_HOVER: aistate_QueueAction(pSC, NPCANIM_IDLE, 0); break;
    case WISPSTATE_MOVE:
    {
        // This path leaves m_DriftTimer as it was, so the wisp tries to drift again soon after it
        // returns to the hover phase instead of waiting out a new delay.
        if (!pMarker || !pNPC)
        {
            // No marker to drift to: the wisp hovers on.
            aistate_QueueAction(pSC, NPCANIM_IDLE, 0);
            break;
        }
        // Offsets start from the initial position, not the present one, so repeated drifts cannot
        // carry the wisp away. The area is a square: with a leash of 1000, a corner point lies
        // about 1414 from home.
        const vector3 Home = pNPC->GetInitialPosition();
        const f32 dz = q_frand(-m_LeashRadius, m_LeashRadius);
        const f32 dy = q_frand(-WISPSTATE_DRIFT_HEIGHT, WISPSTATE_DRIFT_HEIGHT);
        const f32 dx = q_frand(-m_LeashRadius, m_LeashRadius);
        // The goto is given the marker's guid as its destination, so the marker is placed before
        // the goal is queued.
        pMarker->Move(vector3(Home.x + dx, Home.y + dy, Home.z + dz), FALSE);
        aistate_QueueGoto(pSC, m_DriftMarker, NPCANIM_WALK);
        m_DriftTimer = 0.0f;
        break;
    }
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 WispIdleState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    s32 Choice = Proposed;
    // True only for something sensed since this state began. After 8 seconds idle, a contact 3
    // seconds ago raises the alert. A wisp that has just given up following, with its last contact
    // 5 seconds old and a state timer near zero, stays idle instead of bouncing straight back.
    if (pSC && pSenses && pSenses->GetTimeSinceSensed() < GetStateTimer())
    {
        AIState* pAlert = pSC->FindStateByType(STATE_ALERT);
        // Without a usable alert state the proposed change passes through unaltered.
        if (pAlert && pAlert->IsUsable())
            Choice = STATE_ALERT;
    }
    return AIState::FilterStateChange(Choice);
}

aistate_fields WispIdleState::Fields()
{
    return {{{"WispIdle Leash Radius", "WispIdleLeashRadius", AISTATE_FIELD_FLOAT, &m_LeashRadius},
             {"Wander Delay", "WanderDelay", AISTATE_FIELD_FLOAT, &m_WanderDelay}},
            2};
}

//------------------------------------------------------------------ follow

WispFollowState::WispFollowState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_ALERT, pController), m_FollowDuration(5.0f), m_FollowRange(250.0f)
{
}

void WispFollowState::Reset()
{
    // As in the idle state, phase 0 makes the next update fall through to hovering.
    m_Phase = 0;
    AIState::Reset();
}

const char* WispFollowState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case WISPSTATE_HOVER: return "IDLE (following)";
    case WISPSTATE_MOVE: return "Following";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 WispFollowState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case WISPSTATE_HOVER:
        // Checked only when an idle action ends. With the default range of 250 the wisp sets off
        // beyond 275 but arrives at 250, and that gap of 25 keeps small movements of the target
        // from restarting the flight.
        if (bDone)
            p = aistate_TargetDistance(pSC) > m_FollowRange * WISPSTATE_FOLLOW_SLACK ? WISPSTATE_MOVE : WISPSTATE_HOVER;
        break;
    case WISPSTATE_MOVE:
        if (bDone)
            p = WISPSTATE_HOVER;
        break;
    default: p = WISPSTATE_HOVER; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void WispFollowState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    switch (Phase)
    {
    case WISPSTATE_HOVER: aistate_QueueAction(pSC, NPCANIM_IDLE, 0); break;
    case WISPSTATE_MOVE:
        // The goal may come back null, so it is adjusted only if it was queued.
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, pSC ? pSC->GetTargetGuid() : 0, NPCANIM_FLY))
        {
            // A new height is drawn for each flight, so the wisp does not settle at one fixed
            // level above its target.
            g->m_Offset = vector3(0.0f, q_frand(WISPSTATE_ABOVE_MIN, WISPSTATE_ABOVE_MAX), 0.0f);
            g->m_ArriveDistance = m_FollowRange;
        }
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 WispFollowState::FilterStateChange(s32 Proposed)
{
    NPCObject* pNPC = GetOwnerNPC();
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    // Giving up overrides any proposed state. With the default of 5, a contact 4.9 seconds old
    // keeps the proposal and one of 5 seconds sends the wisp to idle. Without a sense controller
    // this test never ends the following.
    const s32 Choice = (pSenses && pSenses->GetTimeSinceSensed() >= m_FollowDuration) ? STATE_IDLE : Proposed;
    return AIState::FilterStateChange(Choice);
}

aistate_fields WispFollowState::Fields()
{
    // The trailing count must match the number of rows.
    return {{{"Wisp Follow Duration", "WispFollowDuration", AISTATE_FIELD_FLOAT, &m_FollowDuration},
             {"Wisp Follow Range", "WispFollowRange", AISTATE_FIELD_FLOAT, &m_FollowRange}},
            2};
}
