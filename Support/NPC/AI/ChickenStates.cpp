// The chickens' states: the run from the player between way points, and the
// sleeping chicken's squawk.
#include "Support/NPC/AI/ChickenStates.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_random.h"

ChickenIdleState::ChickenIdleState(const char* pName, StateController* pController)
    : aistate_tuned<PatrolIdleState>(pName, pController), m_RunAwayRange(200.0f)
{
}

s32 ChickenIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    object* pPlayer = NPCObject::GetPlayerObject();
    if (pSC && pNPC && pPlayer && (pPlayer->GetPosition() - pNPC->GetPosition()).Length() < m_RunAwayRange)
        return AIState::UpdatePhase(Dt, CHICKENSTATE_RUN_AWAY);
    if (m_Phase != CHICKENSTATE_RUN_AWAY || !pSC || !pNPC)
        return PatrolIdleState::UpdatePhase(Dt, Proposed);
    // The player is out of range again: the run ends as a patrol arrival does.
    s32 p = Proposed;
    if (pNPC->GetPersonalSpaceGuid() != 0)
    {
        m_InterruptedPhase = CHICKENSTATE_RUN_AWAY;
        m_Interrupted.Keep(pSC->GetCurrentGoal());
        p = PATROLSTATE_SIDE_STEP;
    }
    if (pSC->IsGoalQueueEmpty())
        p = patrol_ArrivalPhase(this, m_WayPoints, m_CurrentWayPoint);
    return AIState::UpdatePhase(Dt, p);
}

void ChickenIdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    // The copy of the run or walk a side-step broke off goes back into the queue only when
    // the side-step hands back to that phase; a flinch or a defence keeps its own goals.
    if (m_Phase == PATROLSTATE_SIDE_STEP && Phase != m_InterruptedPhase)
        m_Interrupted.Forget();
    if (Phase != CHICKENSTATE_RUN_AWAY || m_Phase == CHICKENSTATE_RUN_AWAY)
    {
        PatrolIdleState::EnterPhase(Phase);
        return;
    }
    if (m_Phase == PATROLSTATE_SIDE_STEP && m_Interrupted.Requeue(pSC))
    {
        // The run the side-step interrupted goes on.
        m_Interrupted.Forget();
        AIState::EnterPhase(Phase);
        return;
    }
    const s32 Count = GetWayPointCount();
    if (Count > 0)
    {
        s32 Next = 0;
        if (m_CurrentWayPoint >= 0 && m_CurrentWayPoint < Count)
        {
            const std::vector<s32>& List = m_WayPoints[static_cast<size_t>(m_CurrentWayPoint)].Successors;
            const s32 n = static_cast<s32>(List.size());
            Next = n > 0 ? List[static_cast<size_t>(q_irand(0, n - 1))] : q_irand(0, Count - 1);
        }
        m_CurrentWayPoint = (Next >= 0 && Next < Count) ? Next : 0;
        const guid Volume = m_WayPoints[static_cast<size_t>(m_CurrentWayPoint)].Volume;
        // A way point without its volume is not run to (never to the world's origin).
        if (Volume && g_ObjMgr.LockObject(Volume))
            aistate_QueueGoto(pSC, Volume, NPCANIM_RUN);
    }
    AIState::EnterPhase(Phase);
}

aistate_fields ChickenIdleState::Fields()
{
    return {{{"RunAwayRange", "RunAwayRange", AISTATE_FIELD_FLOAT, &m_RunAwayRange}}, 1};
}

void SleepingChickenAlertState::EnterPhase(s32 Phase)
{
    if (Phase != ALERTSTATE_IDLE)
    {
        AlertState::EnterPhase(Phase);
        return;
    }
    StateController* pSC = GetController();
    m_SensingGrace = 0.5f;
    if (m_AlertLevel == 0)
        aistate_QueueAction(pSC, NPCANIM_ALERT_HALF, 0);
    else if (GoalAction* g = aistate_QueueNamedAction(pSC, q_irand(0, 100) < 50 ? "Squawk1" : "Squawk2", 0))
        g->m_PlayTime = m_AlertDuration1;
    AIState::EnterPhase(Phase);
}
