// PounceAttackState: the pouncers' shared timers, tests and phases.
#include "Support/NPC/AI/PounceAttackState.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_random.h"

namespace
{
constexpr f32 POUNCE_FACE_ANGLE = 0.2617994f; // 15 degrees
} // namespace

// The phase numbers and animation names come from the caller, so different pouncers can share
// these steps. Zero means "no choice" in the tests below, so a phase number of zero would be
// passed over by Choose.
PounceAttackState::PounceAttackState(const char* pName, StateController* pController, const pounce_phases& Phases,
                                     const pounce_anims& Anims, f32 IdleRadius, f32 Radius, f32 Timeout)
    : aistate_tuned<AIState>(pName, STATE_ATTACK, pController), m_AttackDelay(5.0f), m_AttackIdleRadius(IdleRadius),
      m_AttackRadius(Radius), m_TimeoutDuration(Timeout), m_Distance(0.0f), m_AttackTimer(0.0f), m_bLeap(FALSE),
      m_Phases(Phases), m_Anims(Anims)
{
}

void PounceAttackState::ResetPounce()
{
    // Reach starts as reachable so that ClosingStep does not send the NPC home at once. The leap
    // is drawn again on each reset and later decides how close the approach goes.
    m_AttackTimer = 0.0f;
    m_Phase = 0;
    m_Reach.bReachable = TRUE;
    m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
}

void PounceAttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

s32 PounceAttackState::FilterStateChange(s32 Proposed)
{
    return aistate_FightOnChoice(this, m_Reach, m_AttackRadius, m_TimeoutDuration, Proposed);
}

qbool PounceAttackState::BeginStep(f32 Dt, qbool bGroupTurns)
{
    StateController* pSC = GetController();
    // FALSE means the step must not go on: the controller, target or group manager is missing, and
    // neither distance nor timers were updated.
    if (!pSC || !g_ObjMgr.LockObject(GetTargetGuid()) || !pSC->GetGroupCombatManager())
        return FALSE;
    m_Distance = aistate_TargetDistance(pSC);
    m_Reach.Timer += Dt;
    m_AttackTimer += Dt;
    // Anger makes the attack timer run twice as fast: a step of 0.1 counts as 0.2.
    if (pSC->IsAngry())
        m_AttackTimer += Dt;
    // Waiting for a group turn holds the timer at zero. It comes after the additions so that it
    // wipes them out, and the delay starts counting when the turn is granted.
    if (bGroupTurns && !(pSC->GetFlags() & SC_FLAG_MAY_ATTACK))
        m_AttackTimer = 0.0f;
    return TRUE;
}

//------------------------------------------------------------------ decision tests

s32 PounceAttackState::FaceChoice()
{
    NPCObject* pNPC = GetOwnerNPC();
    // Zero also covers a missing NPC and one that already faces within 15 degrees of the target.
    if (!pNPC || !aistate_IsOffBy(GetController()->GetWorldTargetOffset(), pNPC->GetYaw(), POUNCE_FACE_ANGLE))
        return 0;
    return m_Phases.Face;
}

// The first nonzero answer wins: moving comes before facing, and facing before striking or
// waiting.
s32 PounceAttackState::Choose()
{
    if (const s32 p = MoveChoice())
        return p;
    if (const s32 p = FaceChoice())
        return p;
    return StrikeOrWait();
}

s32 PounceAttackState::StrikeOrWait()
{
    const s32 p = StrikeChoice();
    return p ? p : m_Phases.Wait;
}

//------------------------------------------------------------------ shared phases

s32 PounceAttackState::ClosingStep(qbool bDone, s32 p)
{
    if (bDone)
    {
        // The approach has just ended, so the movement test is left out and facing comes next.
        p = FaceChoice();
        if (!p)
            p = StrikeOrWait();
    }
    // An unreachable target overrides whatever was chosen above.
    return m_Reach.bReachable ? p : m_Phases.RunHome;
}

s32 PounceAttackState::BackUpStep(qbool bDone, s32 p, qbool bChooseWhenDone)
{
    NPCObject* pNPC = GetOwnerNPC();
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    if (pPhys && !(pPhys->m_Flags & PHYS_FLAG_LOOK_AHEAD))
    {
        // The timer is filled to the full delay before choosing, so the choice sees the wait as
        // over. With bChooseWhenDone set, control falls through and a finished phase chooses once
        // more.
        m_AttackTimer = m_AttackDelay;
        p = Choose();
        if (!bChooseWhenDone)
            return p;
    }
    return bDone ? Choose() : p;
}

s32 PounceAttackState::HomeStep(qbool bDone, s32 p)
{
    // Arriving home turns into waiting there, but a target that can be reached again takes the NPC
    // out of either phase.
    if (m_Phase == m_Phases.RunHome && bDone)
        p = m_Phases.HomeWait;
    return m_Reach.bReachable ? Choose() : p;
}

// Queues the goals for a phase the pouncers share. FALSE means the phase is not one of these and
// the caller has to handle it.
qbool PounceAttackState::EnterSharedPhase(s32 Phase, qbool bStrafeHome)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    if (Phase == m_Phases.TellOthers)
        aistate_QueueTargetSpotted(pSC);
    else if (Phase == m_Phases.Wait || Phase == m_Phases.HomeWait)
        aistate_QueueNamedAction(pSC, "combat_idle", Target);
    else if (Phase == m_Phases.Close)
    {
        // A leaping pounce stops at the leap distance, the other kind at the attack radius. The
        // goal can be null, so it is tested first.
        if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, m_Anims.pClose))
            g->m_ArriveDistance = m_bLeap ? POUNCE_LEAP_ARRIVE : m_AttackRadius;
    }
    else if (Phase == m_Phases.Face)
        aistate_QueueFace(pSC, Target);
    else if (Phase == m_Phases.BackUp)
        aistate_QueueNamedAction(pSC, m_Anims.pBackUp, Target);
    else if (Phase == m_Phases.RunHome)
    {
        GoalGotoTarget* g = aistate_QueueRunHome(pSC, GetOwnerNPC());
        if (g && bStrafeHome)
            g->m_GotoFlags |= GOTO_FLAG_STRAFE;
        // Queued after the run, so the NPC turns to the target once it is home.
        aistate_QueueFace(pSC, Target);
    }
    else
        return FALSE;
    return TRUE;
}
