// StateController's per-step update, pain, target queries, group combat and
// eel holes. These bodies answer neutrally until the behaviour-state step
// is filled in: no state change, pain refused, no target.
#include "Support/AI/StateController.h"

#include "Support/AI/AIState.h"

void StateController::OnAdvanceLogic(f32 Dt)
{
    if (m_Flags & SC_FLAG_SUSPENDED)
        return;
    m_StepTime = Dt;
    m_ReachabilityTimer += Dt;
}

qbool StateController::OnPain(guid, PainInfo&) { return FALSE; }

void StateController::ExitCurrentState()
{
    if (m_pCurrentState)
        m_pCurrentState->OnExit();
    m_pCurrentState = nullptr;
}

qbool StateController::HasTarget() { return m_TargetGuid != 0 ? TRUE : FALSE; }
qbool StateController::IsLastTargetGone() { return FALSE; }
qbool StateController::IsTargetReachable(s32) { return (m_Flags & SC_FLAG_REACHABLE) ? TRUE : FALSE; }
GroupCombatManager* StateController::GetGroupCombatManager() { return m_pGroupCombat; }
void StateController::UpdateCombatManager() {}
void StateController::LeaveCombat() { m_pGroupCombat = nullptr; }
void StateController::SetStateGoalList(const char*, const char*) {}
void StateController::ForwardStateEvent(s32, s32, s32) {}
void StateController::OccupyHole(guid) {}
void StateController::ReleaseHole() {}
s32 StateController::GetColonyHoleCount() { return 0; }
guid StateController::FindColonyHoleNear(const vector3&) { return 0; }
guid StateController::FindEelHoleToward(const vector3&) { return 0; }
