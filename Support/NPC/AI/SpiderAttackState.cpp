// SpiderAttackState: the ring round the target, the wait, the approach and
// the strike, the back-up and the taunt.
#include "Support/NPC/AI/SpiderAttackState.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
// Runs a spider's fight as a cycle of phases: chase to the ring round the target, strafe and wait
// on it, close in, strike, and wait again. UpdatePhase picks the next phase from the attack timer,
// the distances and the outcome of the last goal; EnterPhase queues the goal whose end UpdatePhase
// then watches for. The choice between a jump and a normal attack is made on entering the approach
// and carried in m_bJumpAttack to the strike. The group combat manager is told when an approach
// starts and when a strike ends.
constexpr f32 SPIDERSTATE_LOST_MARGIN = 250.0f;  // beyond the ring by this much: chase
constexpr f32 SPIDERSTATE_ON_RING = 75.0f;       // a strafe this near its ring point is done
// Kept larger than SPIDERSTATE_ON_RING so the spider does not flicker between phases: it starts to
// strafe beyond 125 and stops at 75, and in between it keeps doing what it was doing.
constexpr f32 SPIDERSTATE_OFF_RING = 125.0f;     // a waiting spider this far off its ring strafes
constexpr f32 SPIDERSTATE_BACK_UP_ARRIVE = 100.0f;

// The approach direction flattened and made unit length (0 when it cannot be).
vector3 spiderstate_Flat(const vector3& v)
{
    // Height is dropped before scaling: (3, 5, 4) has a flat length of 5 and becomes (0.6, 0,
    // 0.8).
    const f32 l = q_sqrt(v.x * v.x + v.z * v.z);
    // Written as a negated comparison so that a NaN length fails as well as zero; either would
    // spoil the division.
    if (!(l > 0.0f) || !q_IsValid(l))
        return vector3(0.0f, 0.0f, 0.0f);
    return vector3(v.x / l, 0.0f, v.z / l);
}
} // namespace

const char* SpiderAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case ATTACKSTATE_CHASE: return "Chasing";
    case ATTACKSTATE_STRAFE: return "Strafing";
    case ATTACKSTATE_WAIT: return "Waiting";
    case ATTACKSTATE_CLOSE: return "Closing";
    case ATTACKSTATE_STRIKE: return "Attacking";
    case ATTACKSTATE_TAUNT: return "Taunting";
    case ATTACKSTATE_BACK_UP: return "Backing Up";
    default: return AIState::GetPhaseName(Phase);
    }
}

f32 SpiderAttackState::RingGap()
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    // A gap of zero reads as being on the ring, so a missing object ends a strafe instead of
    // prolonging it. When the approach direction flattens to zero, the ring point is the target's
    // own position.
    if (!pSC || !pNPC || !pTarget)
        return 0.0f;
    const vector3 Ring = pTarget->GetPosition() + spiderstate_Flat(pSC->GetApproachDirection()) * m_AttackIdleRadius;
    return (Ring - pNPC->GetPosition()).Length();
}

// Also stores the animation that EnterPhase plays, so call it only when the strike is really being
// proposed.
s32 SpiderAttackState::StrikeChoice()
{
    m_AttackAnim = m_bJumpAttack ? NPCANIM_JUMP_ATTACK : NPCANIM_ATTACK;
    return ATTACKSTATE_STRIKE;
}

s32 SpiderAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    m_Reach.Timer += Dt;
    StateController* pSC = GetController();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    if (!pSC || !pTarget)
        return 0; // the phase stays; defences and pain wait
    m_AttackTimer += Dt;
    // An angry spider counts time twice, so a delay of 4 s passes in 2.
    if (pSC->IsAngry())
        m_AttackTimer += Dt;
    // Without permission to attack the timer is held at zero, so the full delay starts only once
    // permission is given.
    if (!(pSC->GetFlags() & SC_FLAG_MAY_ATTACK))
        m_AttackTimer = 0.0f;
    GroupCombatManager* pGroup = pSC->GetGroupCombatManager();
    if (!pGroup)
        return 0;
    const f32 v = aistate_TargetDistance(pSC);
    const qbool bDone = pSC->IsGoalQueueEmpty();
    const qbool bOk = pSC->DidLastGoalSucceed();
    const qbool bReady = m_AttackTimer >= m_AttackDelay ? TRUE : FALSE;
    // With an idle radius of 400 the target counts as lost beyond 650.
    const qbool bLost = v > m_AttackIdleRadius + SPIDERSTATE_LOST_MARGIN ? TRUE : FALSE;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case ATTACKSTATE_CHASE:
        if (bDone)
            p = ATTACKSTATE_WAIT;
        break;
    // The order matters: a lost target comes before everything else, and reaching the ring comes
    // before readiness, so a ready spider on its ring goes through waiting first. A strafe that
    // fails leads to an approach even before the delay is up.
    case ATTACKSTATE_STRAFE:
        if (bLost)
            p = ATTACKSTATE_CHASE;
        else if (RingGap() <= SPIDERSTATE_ON_RING)
            p = ATTACKSTATE_WAIT;
        else if (bReady)
            p = ATTACKSTATE_CLOSE;
        else if (bDone)
            p = bOk ? ATTACKSTATE_WAIT : ATTACKSTATE_CLOSE;
        break;
    case ATTACKSTATE_WAIT:
        // A spider that can move closes in when ready, whatever the distance. One that cannot must
        // have the target within its attack radius and strikes from where it stands.
        if (HasAbility(AIABILITY_MOBILE))
        {
            if (bReady)
                p = ATTACKSTATE_CLOSE;
            else if (bLost)
                p = ATTACKSTATE_CHASE;
            else if (HasAbility(AIABILITY_STRAFE) && RingGap() > SPIDERSTATE_OFF_RING)
                p = ATTACKSTATE_STRAFE;
            else if (bDone)
                p = ATTACKSTATE_WAIT;
        }
        else if (bReady && v <= m_AttackRadius)
            p = StrikeChoice();
        else if (bDone)
            p = ATTACKSTATE_WAIT;
        break;
    case ATTACKSTATE_CLOSE:
    {
        NPCObject* pNPC = GetOwnerNPC();
        const f32 Apart = pNPC ? (pTarget->GetPosition() - pNPC->GetPosition()).Length() : 0.0f;
        if (Apart > m_AttackIdleRadius + SPIDERSTATE_LOST_MARGIN)
            p = ATTACKSTATE_CHASE;
        else if (bDone)
        {
            // A failed approach costs the spider its accumulated time, so the next attack has to
            // wait the whole delay again.
            if (!bOk)
                m_AttackTimer = 0.0f;
            // An approach can succeed without the spider being ready, for example after a failed
            // strafe or when permission was withdrawn on the way; it then backs up instead of
            // striking.
            p = (bOk && bReady) ? StrikeChoice() : ATTACKSTATE_BACK_UP;
        }
        break;
    }
    case ATTACKSTATE_STRIKE:
        if (bDone)
        {
            // Undoes the member phase of 1 set on entering the approach, so the group no longer
            // counts this spider as attacking.
            pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 0);
            m_AttackTimer = 0.0f;
            p = ATTACKSTATE_WAIT;
        }
        break;
    case ATTACKSTATE_TAUNT:
        if (bDone)
            p = ATTACKSTATE_CHASE;
        break;
    case ATTACKSTATE_BACK_UP:
        // Only a successful retreat can lead to a taunt, on a roll below 10; otherwise the chase
        // starts again.
        if (bDone)
            p = (bOk && q_irand(0, 100) < 10) ? ATTACKSTATE_TAUNT : ATTACKSTATE_CHASE;
        break;
    default: p = ATTACKSTATE_WAIT; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void SpiderAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case ATTACKSTATE_CHASE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
        {
            g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
            // Arriving at the idle radius ends the chase at ring distance, where waiting and
            // strafing take over.
            g->m_ArriveDistance = m_AttackIdleRadius;
        }
        break;
    case ATTACKSTATE_STRAFE:
    {
        vector3 Ring = spiderstate_Flat(pSC ? pSC->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f)) * m_AttackIdleRadius;
        // The flattened direction leaves y at zero, so a flyer's height has to be set separately.
        if (HasAbility(AIABILITY_FLY))
            Ring.y = m_AttackHeight;
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_WALK))
        {
            g->m_Offset = Ring;
            g->m_GotoFlags |= GOTO_FLAG_STRAFE;
        }
        break;
    }
    case ATTACKSTATE_WAIT: aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target); break;
    case ATTACKSTATE_CLOSE:
    {
        const s32 r = q_irand(0, 100);
        // Rolled once per approach because the result sets both the arrival distance below and the
        // later animation. With m_DoJumpAttack at 30, a roll of 30 still allows the jump and 31
        // does not; the target must also be far enough away and the ability present.
        m_bJumpAttack = (m_DoJumpAttack >= r && aistate_TargetDistance(pSC) >= m_MinJumpAttackRadius &&
                         HasAbility(AIABILITY_JUMP_ATTACK))
                            ? TRUE
                            : FALSE;
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
            g->m_ArriveDistance = m_bJumpAttack ? m_JumpAttackRadius : m_AttackRadius;
        if (GroupCombatManager* pGroup = pSC ? pSC->GetGroupCombatManager() : nullptr)
            pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 1);
        break;
    }
    case ATTACKSTATE_STRIKE:
        if (pSC)
            pSC->ClearMessageSource();
        // StrikeChoice normally has set the animation; the fallback covers a strike entered while
        // m_AttackAnim is still zero.
        aistate_QueueAction(pSC, m_AttackAnim ? m_AttackAnim : (m_bJumpAttack ? NPCANIM_JUMP_ATTACK : NPCANIM_ATTACK),
                            Target);
        break;
    case ATTACKSTATE_TAUNT: aistate_QueueAction(pSC, NPCANIM_TAUNT, Target); break;
    case ATTACKSTATE_BACK_UP:
        // No nav point anywhere: wait in combat idle rather than head for the world's origin.
        if (GoalGotoTarget* g = aistate_QueueGotoNearestNavPoint(pSC, pNPC, NPCANIM_RUN))
            g->m_ArriveDistance = SPIDERSTATE_BACK_UP_ARRIVE;
        else
            aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}
