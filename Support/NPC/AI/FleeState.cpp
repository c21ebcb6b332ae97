// FleeState: the run to the flee nav point, queued again whenever it ends.
#include "Support/NPC/AI/FleeState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_plus.h"

namespace
{
// The path every flee state also answers to, whatever its name.
const char* const FLEESTATE_FIXED_PATH = "Flee State\\Flee NavPoint";
} // namespace

FleeState::FleeState(const char* pName, StateController* pController)
    : AIState(pName, STATE_FLEE, pController), m_FleeNavPoint(0)
{
}

void FleeState::Reset()
{
    m_Phase = 0;
    AIState::Reset();
}

const char* FleeState::GetPhaseName(s32 Phase)
{
    return Phase == FLEESTATE_FLEEING ? "Fleeing" : AIState::GetPhaseName(Phase);
}

void FleeState::CheckUsable() { SetUsable(HasAbility(AIABILITY_MOBILE)); }

s32 FleeState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    // A finished run is queued again: the NPC stays at its point.
    const s32 p = (m_Phase == FLEESTATE_FLEEING && !bDone) ? Proposed : FLEESTATE_FLEEING;
    return AIState::UpdatePhase(Dt, p);
}

void FleeState::EnterPhase(s32 Phase)
{
    // Without its nav point (or with one that is not there) the NPC does nothing.
    if (Phase == FLEESTATE_FLEEING && m_FleeNavPoint && g_ObjMgr.LockObject(m_FleeNavPoint))
        aistate_QueueGoto(GetController(), m_FleeNavPoint, NPCANIM_RUN);
    AIState::EnterPhase(Phase);
}

aistate_fields FleeState::Fields()
{
    return {{{"Flee NavPoint", "FleeNavPoint", AISTATE_FIELD_NAVPOINT, &m_FleeNavPoint}}, 1};
}

void FleeState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool FleeState::SetProperty(const char* pPath, const prop_query& Query)
{
    if (pPath && q_strcmp(pPath, FLEESTATE_FIXED_PATH) == 0)
    {
        if (Query.Kind != PROP_TYPE_OBJECT_REF)
            return FALSE;
        m_FleeNavPoint = Query.Data.Guid;
        return TRUE;
    }
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool FleeState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void FleeState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
