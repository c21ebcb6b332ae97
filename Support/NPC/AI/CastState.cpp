// CastState: combat idle, the casts, and the hand-over to melee, alert or idle.
#include "Support/NPC/AI/CastState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

// Casting runs as a two-phase loop: UpdatePhase proposes the idle or the casting phase from target
// distance, the delay timer and whether the goal queue is empty, and EnterPhase queues the
// matching animation at the target. FilterStateChange decides separately whether to leave the
// state, using the reach record that UpdatePhase ages and Refresh renews. The tunable distances
// and times live in one field table, which the property calls and ReadSettings share.
CastState::CastState(const char* pName, StateController* pController)
    : AIState(pName, STATE_CAST, pController), m_CastRange(2000.0f), m_CastDelay(5.0f), m_MeleeAttackRadius(500.0f),
      m_CastAttackTimeoutDuration(6.0f), m_CastTimer(0.0f)
{
    // Starts as unreachable, so the melee hand-over is given no way to the target until Refresh
    // has found one.
    m_Reach.bReachable = FALSE;
}

void CastState::Reset()
{
    // Hands free to cast.
    if (NPCObject* pNPC = GetOwnerNPC())
        pNPC->SetWeaponMode(0);
    m_Phase = 0;
    m_CastTimer = 0.0f;
    AIState::Reset();
}

const char* CastState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case CASTSTATE_IDLE: return "Idle";
    case CASTSTATE_CASTING: return "Casting";
    default: return AIState::GetPhaseName(Phase);
    }
}

void CastState::CheckUsable() { SetUsable(HasAbility(AIABILITY_CAST)); }

s32 CastState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    // Aged before the early return, so the reach record's timer keeps running on steps where the
    // target cannot be locked. The cast timer below stands still on those steps.
    m_Reach.Timer += Dt;
    if (!pSC || !g_ObjMgr.LockObject(pSC->GetTargetGuid()))
        return 0;
    m_CastTimer += Dt;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case CASTSTATE_IDLE:
        // Out of range it waits in combat idle; it does not walk up to cast.
        if (aistate_TargetDistance(pSC) < m_CastRange && m_CastTimer >= m_CastDelay && pSC->HasTarget())
            p = CASTSTATE_CASTING;
        else if (bDone)
            p = CASTSTATE_IDLE;
        break;
    case CASTSTATE_CASTING:
        if (bDone)
        {
            // The delay counts from the end of a cast, not its start: with a delay of 5 s and an
            // animation of 2 s, casts begin at least 7 s apart.
            m_CastTimer = 0.0f;
            p = CASTSTATE_IDLE;
        }
        break;
    // Reset leaves phase 0, which lands here and brings the state into idle.
    default: p = CASTSTATE_IDLE; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void CastState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    if (Phase == CASTSTATE_IDLE)
        aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target);
    else if (Phase == CASTSTATE_CASTING)
        aistate_QueueAction(pSC, NPCANIM_CAST_ATTACK, Target);
    AIState::EnterPhase(Phase);
}

s32 CastState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    m_Reach.Refresh(pSC, AISTATE_NAV_MARGIN);
    // With a target the only question is melee, decided from radius and reach; without one the
    // timeout governs where to go. The base class filters either choice afterwards.
    const s32 Choice = pSC->HasTarget() ? aistate_MeleeHandover(pSC, m_MeleeAttackRadius, m_Reach.bReachable, Proposed)
                                        : aistate_LostTargetChoice(pSC, m_CastAttackTimeoutDuration, Proposed);
    return AIState::FilterStateChange(Choice);
}

//------------------------------------------------------------------ properties and settings

aistate_fields CastState::Fields()
{
    // The trailing count must match the rows; each row points into this object, so the table must
    // not outlive it.
    return {{{"Cast Delay", "CastDelay", AISTATE_FIELD_FLOAT, &m_CastDelay},
             {"Cast Range", "CastRange", AISTATE_FIELD_FLOAT, &m_CastRange},
             {"Switch to Melee Range", "MeleeAttackRadius", AISTATE_FIELD_FLOAT, &m_MeleeAttackRadius},
             {"Timeout Duration", "CastAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_CastAttackTimeoutDuration}},
            4};
}

void CastState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool CastState::SetProperty(const char* pPath, const prop_query& Query)
{
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    // A negative result means the path is not one of these fields and goes to the base class; 0 is
    // a refusal and is returned as FALSE without asking further.
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool CastState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void CastState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
