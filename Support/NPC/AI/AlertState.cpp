// AlertState: the guard, the turn, the walk to a sound, the search and the
// calm-down to idling.
#include "Support/NPC/AI/AlertState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"

// Escalates in three levels: 0 is the half-alert guard, 1 the full guard that has turned to the
// noise, 2 the search on foot. UpdatePhase raises the level on new sensings and picks the phase,
// EnterPhase queues the goals for it, and an empty goal queue tells UpdatePhase that the phase is
// done. m_AlertTimer measures the quiet since the last accepted sensing; once it is long enough,
// FilterStateChange hands over to idling.
AlertState::AlertState(const char* pName, StateController* pController)
    : AIState(pName, STATE_ALERT, pController), m_AlertDuration1(5.0f), m_AlertDuration2(5.0f), m_bGotoSound(TRUE),
      m_AlertLevel(0), m_AlertTimer(0.0f), m_SensingGrace(0.5f)
{
}

void AlertState::Reset()
{
    // An enemy's noise heard while idling starts the alert one level up; the mark is taken.
    StateController* pSC = GetController();
    // The alarm must be read before it is cleared below, or the raised level would be lost.
    // Without a controller the alert starts at level 0.
    m_AlertLevel = pSC ? pSC->GetAlarm() : 0;
    if (pSC)
        pSC->SetAlarm(0);
    // Phase 0 means no phase was entered yet; the next UpdatePhase then picks the first one from
    // the level through EntryPhase.
    m_Phase = 0;
    m_AlertTimer = 0.0f;
    m_SensingGrace = 0.5f;
    AIState::Reset();
}

const char* AlertState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case ALERTSTATE_IDLE: return "ALERT IDLE";
    case ALERTSTATE_TURNING: return "TURNING";
    case ALERTSTATE_MOVING: return "Moving to a Sound";
    case ALERTSTATE_LOOKING: return "Looking around";
    default: return AIState::GetPhaseName(Phase);
    }
}

qbool AlertState::NewSensing()
{
    NPCObject* pNPC = GetOwnerNPC();
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    return (pSenses && pSenses->GetTimeSinceSensed() < m_AlertTimer - m_SensingGrace) ? TRUE : FALSE;
}

// Returns 0 when no turn is needed, so callers can test the result and keep their own choice.
s32 AlertState::TurnTest()
{
    StateController* pSC = GetController();
    return (pSC && aistate_NeedsTurn(GetOwnerNPC(), pSC->GetWorldTargetOffset())) ? ALERTSTATE_TURNING : 0;
}

s32 AlertState::EntryPhase(s32 Proposed)
{
    (void)Proposed;
    // The proposed phase is ignored: the level alone decides. Level 1 turns only if the target is
    // far enough to the side, and 2 or more goes straight to walking.
    switch (m_AlertLevel)
    {
    case 0: return ALERTSTATE_IDLE;
    case 1:
        if (const s32 Turn = TurnTest())
            return Turn;
        return ALERTSTATE_IDLE;
    default: return ALERTSTATE_MOVING;
    }
}

s32 AlertState::SearchTest(s32 Proposed)
{
    StateController* pSC = GetController();
    // Giving up is tested first, so it wins over a sensing in the same update. The timer restarts
    // at 0, so the calm-down in the guard phase takes its full time: with the defaults, 5 seconds
    // of search and then 5 of guard.
    if (m_AlertTimer >= m_AlertDuration2)
    {
        m_AlertTimer = 0.0f;
        m_AlertLevel = 0;
        return ALERTSTATE_IDLE;
    }
    if (NewSensing())
    {
        m_AlertTimer = 0.0f;
        return ALERTSTATE_MOVING; // walk again, toward the newest best guess
    }
    // Reached the spot, or finished one listening animation: listen (again) until the time is up
    // or something new is sensed.
    if (pSC && pSC->IsGoalQueueEmpty())
        return ALERTSTATE_LOOKING;
    return Proposed;
}

s32 AlertState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    NPCObject* pNPC = GetOwnerNPC();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case 0: p = EntryPhase(p); break;
    case ALERTSTATE_IDLE:
        m_AlertTimer += Dt;
        if (NewSensing())
        {
            m_AlertTimer = 0.0f;
            // One sensing raises the level by one step at most: the first only makes him turn, and
            // a second one sends him walking. If walking to sounds is switched off he stays at
            // level 1, but each sensing still zeroes the timer and so prolongs the alert.
            if (m_AlertLevel == 0)
            {
                m_AlertLevel = 1;
                if (const s32 Turn = TurnTest())
                    p = Turn;
            }
            else if (m_bGotoSound)
            {
                m_AlertLevel = 2;
                // An NPC that cannot walk still reaches level 2 but only turns; the timeout below
                // later brings the level back to 0.
                if (HasAbility(AIABILITY_MOBILE))
                    p = ALERTSTATE_MOVING;
                else if (const s32 Turn = TurnTest())
                    p = Turn;
            }
        }
        else if (m_AlertTimer >= m_AlertDuration2)
            m_AlertLevel = 0;
        else if (bDone)
            p = ALERTSTATE_IDLE; // the guard animation again
        break;
    case ALERTSTATE_TURNING:
        if (bDone)
            p = ALERTSTATE_IDLE;
        break;
    case ALERTSTATE_MOVING:
        // Off the nav network: back to the nearest nav point. The timer does not run while walking.
        if (pNPC && !g_NavController.InNavSphere(pNPC->GetPosition(), 0, AISTATE_NAV_MARGIN))
            p = ALERTSTATE_BACK_TO_NAV;
        else
            p = SearchTest(p);
        break;
    case ALERTSTATE_LOOKING:
        m_AlertTimer += Dt;
        p = SearchTest(p);
        break;
    case ALERTSTATE_BACK_TO_NAV:
        if (bDone)
            p = ALERTSTATE_IDLE;
        break;
    default:
        // After a goal list, a defence, a flinch or the anger display.
        m_AlertTimer += Dt;
        // The level outlives the interruption, so a search at level 2 resumes with the walk.
        p = EntryPhase(p);
        break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void AlertState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    switch (Phase)
    {
    case ALERTSTATE_IDLE:
        // Each phase sets its own grace for NewSensing, from 0.5 seconds on guard to 2.0 while
        // listening. The way back to the nav network keeps the last one.
        m_SensingGrace = 0.5f;
        aistate_QueueAction(pSC, m_AlertLevel == 0 ? NPCANIM_ALERT_HALF : NPCANIM_ALERT_IDLE, 0);
        break;
    case ALERTSTATE_TURNING:
        m_SensingGrace = 1.0f;
        aistate_QueueFace(pSC, GetTargetGuid());
        break;
    case ALERTSTATE_MOVING:
        m_SensingGrace = 1.5f;
        aistate_QueueGoto(pSC, GetTargetGuid(), NPCANIM_ALERT_WALK);
        break;
    case ALERTSTATE_LOOKING:
        m_SensingGrace = 2.0f;
        aistate_QueueAction(pSC, NPCANIM_ALERT_LISTEN, 0);
        break;
    case ALERTSTATE_BACK_TO_NAV:
        // Without a nav point there is nowhere to walk back to: the phase ends at once.
        if (!aistate_QueueGotoNearestNavPoint(pSC, GetOwnerNPC(), NPCANIM_ALERT_WALK))
            aistate_CloseEmptyQueue(pSC);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 AlertState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    s32 Choice = Proposed;
    if (pSC && pSC->HasTarget())
    {
        static const s32 s_Fight[3] = {STATE_CAST, STATE_RANGEDATTACK, STATE_ATTACK};
        if (const s32 Type = aistate_FirstOwned(pSC, s_Fight, 3))
            Choice = Type;
    }
    // Calm again: idle, which then chooses the fight itself when there is a target.
    if (m_Phase == ALERTSTATE_IDLE && m_AlertTimer >= m_AlertDuration1 && m_AlertLevel != 2)
        Choice = STATE_IDLE;
    return AIState::FilterStateChange(Choice);
}

//------------------------------------------------------------------ properties and settings

aistate_fields AlertState::Fields()
{
    // This one table serves the enumeration, both property calls and the settings. It points into
    // this object, so it is built anew for each call, and the count at its end must match the
    // rows.
    return {{{"Alert1 Duration", "AlertDuration1", AISTATE_FIELD_FLOAT, &m_AlertDuration1},
             {"Alert2 Duration", "AlertDuration2", AISTATE_FIELD_FLOAT, &m_AlertDuration2},
             {"Goto Sound", "GotoSound", AISTATE_FIELD_BOOL, &m_bGotoSound}},
            3};
}

void AlertState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool AlertState::SetProperty(const char* pPath, const prop_query& Query)
{
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    // A negative result means the path is none of these fields and goes on to the base class; 0
    // answers FALSE without asking it.
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool AlertState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void AlertState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
