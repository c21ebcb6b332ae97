// RetreatState: the run home, the evade that answers a defence request and
// the hand-over to idle after a run that ended well.
#include "Support/NPC/AI/RetreatState.h"

#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"

// Runs the NPC home in one phase and lets an evade break in as a second, after which RETREATING is
// entered again and queues a new run. UpdatePhase notes a successful run in m_bArrived, and
// FilterStateChange reads that to propose idle. Reset must clear the flag before the state is used
// again, or it would hand over at once.
RetreatState::RetreatState(const char* pName, StateController* pController)
    : AIState(pName, STATE_RETREAT, pController), m_EvadeDirection(0), m_bArrived(FALSE)
{
}

void RetreatState::Reset()
{
    m_bArrived = FALSE;
    m_Phase = 0;
    AIState::Reset();
}

const char* RetreatState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case RETREATSTATE_RETREATING: return "Retreating";
    case RETREATSTATE_EVADING: return "Evading";
    default: return AIState::GetPhaseName(Phase);
    }
}

void RetreatState::CheckUsable() { SetUsable(HasAbility(AIABILITY_MOBILE)); }

s32 RetreatState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // A retreating NPC evades instead of blocking.
    if (m_Flags & AISTATE_DEFENCE_REQUESTED)
    {
        m_Flags &= static_cast<u8>(~AISTATE_DEFENCE_REQUESTED);
        return RETREATSTATE_EVADING;
    }
    StateController* pSC = GetController();
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case RETREATSTATE_RETREATING:
        // Only a run that succeeded counts as arrival. bDone implies a controller, so pSC needs no
        // second test.
        if (bDone && pSC->DidLastGoalSucceed())
            m_bArrived = TRUE;
        break;
    case RETREATSTATE_EVADING:
        if (bDone)
            p = RETREATSTATE_RETREATING;
        break;
    default: p = RETREATSTATE_RETREATING; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void RetreatState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    switch (Phase)
    {
    case RETREATSTATE_RETREATING:
        // Home: the NPC's initial position (a run to the world's origin would lead anywhere).
        aistate_QueueRunHome(pSC, GetOwnerNPC());
        break;
    case RETREATSTATE_EVADING:
        aistate_QueueAction(pSC,
                            m_EvadeDirection == 1   ? NPCANIM_EVADE_LEFT
                            : m_EvadeDirection == 2 ? NPCANIM_EVADE_RIGHT
                                                    : NPCANIM_EVADE_FORWARD,
                            0);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 RetreatState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    // An NPC without an idle state keeps the proposal it was given, even after arriving.
    const s32 Choice = (m_bArrived && pSC && pSC->HasState(STATE_IDLE)) ? STATE_IDLE : Proposed;
    return AIState::FilterStateChange(Choice);
}
