// The wight boss's phases, its choice of the next state and its summoning.
#include "Support/NPC/AI/Bosses/WightBossAttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

namespace
{
constexpr f32 WIGHTBOSS_LEASH = 250.0f;      // beyond the idle radius by this much, it chases
constexpr f32 WIGHTBOSS_STRAFE_REST = 2.0f;  // the least wait after a strafe
// Reset treats a delay below 0 or above this limit as unusable and puts WIGHTBOSS_DEFAULT_DELAY in
// its place. The limit itself and 0 are both accepted.
constexpr f32 WIGHTBOSS_BAD_DELAY = 100.0f;
constexpr f32 WIGHTBOSS_DEFAULT_DELAY = 3.0f;
constexpr s32 WIGHTBOSS_WEAPON_MELEE = 1;
const char* const s_MinionCountName = "Minion Count";
} // namespace

WightBossAttackState::WightBossAttackState(const char* pName, StateController* pController)
    : AttackState(pName, pController), m_Delay(3.0f), m_WightAttackRadius(200.0f), m_IdleRadius(500.0f),
      m_CastPercent(50.0f), m_TimeoutDuration(6.0f), m_bFirstEntry(TRUE), m_AttackTurnTimer(q_frand(-0.5f, 0.5f)),
      m_WightStrafeTimer(0.0f), m_StrafeHeading(0.0f)
{
}

// Phase 0 has no case in UpdatePhase, so the next update takes its default branch. With
// m_bFirstEntry set again, that leads through telling the others, then drawing the weapon if it is
// not already out, then waiting.
void WightBossAttackState::Reset()
{
    m_Phase = 0;
    m_Reach.bReachable = TRUE;
    // The random start shifts the next attack by up to half a second either way. With a delay of
    // 3, a start of -0.5 needs 3.5 seconds and a start of 0.5 needs 2.5.
    m_AttackTurnTimer = q_frand(-0.5f, 0.5f);
    m_bFirstEntry = TRUE;
    if (m_Delay < 0.0f || m_Delay > WIGHTBOSS_BAD_DELAY)
        m_Delay = WIGHTBOSS_DEFAULT_DELAY;
    AIState::Reset();
}

const char* WightBossAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case WIGHTBOSS_DRAW_WEAPON: return "Draw Weapon";
    case WIGHTBOSS_CHASE: return "Chasing";
    case WIGHTBOSS_STRAFE: return "Strafing";
    case WIGHTBOSS_WAIT: return "Waiting";
    case WIGHTBOSS_CAST: return "Casting";
    case WIGHTBOSS_SUMMON: return "Summoning";
    case WIGHTBOSS_CLOSE: return "Closing";
    case WIGHTBOSS_STRIKE: return "WightBossAttacking";
    case WIGHTBOSS_TELL_OTHERS: return "Telling Others about the baddies";
    default: return AIState::GetPhaseName(Phase);
    }
}

// An empty list also gives FALSE, so a caller must check the count first to tell "all down" from
// "none assigned".
qbool WightBossAttackState::AnyMinionUp() const
{
    for (s32 i = 0; i < m_Minions.Count(); i++)
    {
        object* pObj = m_Minions[i].Minion ? g_ObjMgr.LockObject(m_Minions[i].Minion) : nullptr;
        if (!pObj || pObj->GetType() != NPC_TYPE_ID)
            continue;
        NPCObject* p = static_cast<NPCObject*>(pObj);
        if (p->IsAlive(TRUE) && p->IsStateControllerEnabled())
            return TRUE;
    }
    return FALSE;
}

void WightBossAttackState::SpawnMinions()
{
    for (s32 i = 0; i < m_Minions.Count(); i++)
    {
        // The lookup must also find deactivated objects, as a minion waiting to be brought back
        // may be one. AnyMinionUp uses the plain lookup because it only cares about minions
        // already in play.
        object* pObj = m_Minions[i].Minion ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Minions[i].Minion) : nullptr;
        if (!pObj || pObj->GetType() != NPC_TYPE_ID)
            continue;
        NPCObject* pMinion = static_cast<NPCObject*>(pObj);
        // A minion that has health and a running controller is left alone, so a summon restores
        // only the ones that are down.
        if (pMinion->GetHealth() > 0.0f && pMinion->IsStateControllerEnabled())
            continue;
        boss_spawn_list::BringBack(m_Minions[i]);
        if (PhysController* pPhys = pMinion->GetPhysController())
            pPhys->PlayAnim(pPhys->GetAnimInfoFromType(NPCANIM_SPAWN, 1, NPCANIM_MODE_CURRENT));
    }
}

//------------------------------------------------------------------ phases

s32 WightBossAttackState::StrafeStep(f32 Dt, f32 Dist, qbool bDone)
{
    // The timer counts up while strafing and WaitStep counts it down, so a long strafe earns an
    // equally long rest. A strafe of 5 seconds blocks the next for 5 seconds of waiting, while one
    // of 0.8 is raised to the minimum of 2.
    m_WightStrafeTimer += Dt;
    aistate_ReaimStrafe(GetOwnerNPC(), m_StrafeHeading);
    // With the default idle radius of 500 the chase starts beyond 750. EnterPhase ends it at 500,
    // and that gap keeps the boss from flipping between chasing and waiting at the edge.
    if (Dist > m_IdleRadius + WIGHTBOSS_LEASH)
        return WIGHTBOSS_CHASE;
    if (m_AttackTurnTimer >= m_Delay)
        return WIGHTBOSS_CLOSE;
    if (bDone)
    {
        if (m_WightStrafeTimer < WIGHTBOSS_STRAFE_REST)
            m_WightStrafeTimer = WIGHTBOSS_STRAFE_REST;
        return WIGHTBOSS_WAIT;
    }
    return 0;
}

// The order of the tests is the priority: summoning beats a ready attack, which beats chasing,
// backing off and strafing. A return of 0 means no change is proposed.
s32 WightBossAttackState::WaitStep(f32 Dt, f32 Dist, qbool bDone, qbool bMayAttack)
{
    m_WightStrafeTimer -= Dt;
    if (m_Minions.Count() > 0 && !AnyMinionUp())
        return WIGHTBOSS_SUMMON;
    // The close-or-cast line is the fixed inherited idle radius, not the state's own.
    if (m_AttackTurnTimer >= m_Delay)
        return Dist < m_AttackIdleRadius ? WIGHTBOSS_CLOSE : WIGHTBOSS_CAST;
    if (Dist > m_IdleRadius + WIGHTBOSS_LEASH)
        return WIGHTBOSS_CHASE;
    // Too near the target without permission to attack, the boss gives ground. BackOffStep ends
    // the retreat as soon as permission arrives.
    if (Dist < m_IdleRadius && !bMayAttack && HasAbility(AIABILITY_STRAFE_BACK))
        return WIGHTBOSS_BACK_OFF;
    // Scaling by Dt makes the chance depend on time passed and not on the update rate. A
    // StrafePercent of 50 with a Dt of 0.1 gives 5 against a roll from 0 to 100, so about one
    // update in twenty starts a strafe.
    if (m_WightStrafeTimer <= 0.0f && HasAbility(AIABILITY_STRAFE) && m_pController &&
        static_cast<f32>(m_pController->GetCombatSettings().StrafePercent) * Dt >= q_frand(0.0f, 100.0f))
    {
        // Zeroed so that StrafeStep measures this strafe alone, without the negative remainder of
        // the countdown.
        m_WightStrafeTimer = 0.0f;
        return WIGHTBOSS_STRAFE;
    }
    return bDone ? WIGHTBOSS_WAIT : 0;
}

s32 WightBossAttackState::CloseStep(qbool bDone)
{
    NPCObject* pNPC = GetOwnerNPC();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    if (pNPC && pTarget && (pTarget->GetPosition() - pNPC->GetPosition()).Length() > m_IdleRadius + WIGHTBOSS_LEASH)
        return WIGHTBOSS_CHASE;
    if (!bDone)
        return 0;
    // The timer is tested again on arrival because UpdatePhase zeroes it if permission to attack
    // is lost on the way. The boss then waits beside its target and does not strike.
    if (m_pController->DidLastGoalSucceed())
        return m_AttackTurnTimer >= m_Delay ? WIGHTBOSS_STRIKE : WIGHTBOSS_WAIT;
    // A failed approach restarts the delay. Otherwise the timer would still be ready and WaitStep
    // would choose another attack at once.
    m_AttackTurnTimer = q_frand(-0.5f, 0.5f);
    return WIGHTBOSS_WAIT;
}

s32 WightBossAttackState::BackOffStep(f32 Dist, qbool bDone, qbool bMayAttack)
{
    NPCObject* pNPC = GetOwnerNPC();
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    // Backing off would leave the nav network: close in instead.
    if (pPhys && !(pPhys->m_Flags & PHYS_FLAG_LOOK_AHEAD))
        return WIGHTBOSS_CLOSE;
    // The retreat ends when the target is beyond the leash, when the boss may attack, or when the
    // animation has finished.
    return (Dist > m_IdleRadius + WIGHTBOSS_LEASH || bMayAttack || bDone) ? WIGHTBOSS_WAIT : 0;
}

// Advances the timers, lets the current phase suggest a successor and hands the result to the base
// class. Without a controller, a lockable target or a group combat manager it returns 0 early, and
// the timers stand still.
s32 WightBossAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC || !g_ObjMgr.LockObject(GetTargetGuid()) || !pSC->GetGroupCombatManager())
        return 0;
    m_Reach.Timer += Dt;
    m_AttackTurnTimer += Dt;
    const qbool bMayAttack = (pSC->GetFlags() & SC_FLAG_MAY_ATTACK) ? TRUE : FALSE;
    // Only unbroken permission counts towards the delay: losing it for one update discards all the
    // time gathered, including the random start.
    if (!bMayAttack)
        m_AttackTurnTimer = 0.0f;
    const f32 Dist = aistate_TargetDistance(pSC);
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    // A step's 0 leaves the caller's Proposed in force instead of overwriting it with phase 0.
    auto Propose = [&p](s32 q) {
        if (q)
            p = q;
    };
    switch (m_Phase)
    {
    case WIGHTBOSS_DRAW_WEAPON:
    case WIGHTBOSS_CAST:
        if (bDone)
            p = WIGHTBOSS_WAIT;
        break;
    case WIGHTBOSS_CHASE:
        // An empty queue is not enough here, since a failed move also ends. Only a successful
        // chase goes on to waiting.
        if (bDone && pSC->DidLastGoalSucceed())
            p = WIGHTBOSS_WAIT;
        break;
    case WIGHTBOSS_STRAFE: Propose(StrafeStep(Dt, Dist, bDone)); break;
    case WIGHTBOSS_WAIT: Propose(WaitStep(Dt, Dist, bDone, bMayAttack)); break;
    case WIGHTBOSS_SUMMON:
        if (bDone)
        {
            // The minions return when the casting animation has ended, not when the phase begins.
            SpawnMinions();
            p = WIGHTBOSS_WAIT;
        }
        break;
    case WIGHTBOSS_CLOSE: Propose(CloseStep(bDone)); break;
    case WIGHTBOSS_STRIKE:
        if (bDone)
        {
            // Takes back the member phase of 1 that EnterPhase reported to the group when closing
            // began.
            if (GroupCombatManager* pGroup = pSC->GetGroupCombatManager())
                pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 0);
            m_AttackTurnTimer = q_frand(-0.5f, 0.5f);
            p = WIGHTBOSS_WAIT;
        }
        break;
    case WIGHTBOSS_TELL_OTHERS:
        if (bDone)
        {
            NPCObject* pNPC = GetOwnerNPC();
            // Drawing is skipped if melee mode is already set, as it is after an earlier pass
            // through WIGHTBOSS_DRAW_WEAPON.
            p = (pNPC && pNPC->GetWeaponMode() == WIGHTBOSS_WEAPON_MELEE) ? WIGHTBOSS_WAIT : WIGHTBOSS_DRAW_WEAPON;
        }
        break;
    case WIGHTBOSS_BACK_OFF: Propose(BackOffStep(Dist, bDone, bMayAttack)); break;
    default:
        if (m_bFirstEntry)
        {
            m_bFirstEntry = FALSE;
            p = WIGHTBOSS_TELL_OTHERS;
        }
        else
            p = WIGHTBOSS_WAIT;
        break;
    }
    return AIState::UpdatePhase(Dt, p);
}

// Queues the goal for the new phase. UpdatePhase later reads the empty queue as the sign that the
// phase is finished, so a phase that queues nothing counts as done straight away.
void WightBossAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    NPCObject* pNPC = GetOwnerNPC();
    const guid Target = GetTargetGuid();
    const vector3 Approach = pSC ? pSC->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f);
    switch (Phase)
    {
    case WIGHTBOSS_DRAW_WEAPON:
        if (pNPC)
            pNPC->SetWeaponMode(WIGHTBOSS_WEAPON_MELEE);
        aistate_QueueAction(pSC, NPCANIM_DRAW_MELEE_WEAPON, Target);
        break;
    case WIGHTBOSS_CHASE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
        {
            g->m_GotoFlags |= GOTO_FLAG_STRAFE;
            g->m_ArriveDistance = m_IdleRadius;
        }
        break;
    // The heading is shared with StrafeStep, which passes the same field on at each update to
    // re-aim the strafe.
    case WIGHTBOSS_STRAFE: boss_QueueStrafe(pSC, Target, m_IdleRadius, 0.0f, &m_StrafeHeading); break;
    case WIGHTBOSS_WAIT: aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target); break;
    // Both phases play the same animation. They differ only when it ends, where WIGHTBOSS_SUMMON
    // also brings the minions back.
    case WIGHTBOSS_CAST:
    case WIGHTBOSS_SUMMON: aistate_QueueAction(pSC, NPCANIM_CAST_ATTACK, Target); break;
    case WIGHTBOSS_CLOSE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
        {
            // A flyer heads for a point offset from the target, so its stand-off lies in m_Offset
            // and the arrival distance is 0. Others head for the target itself and stop at the
            // attack radius.
            if (HasAbility(AIABILITY_FLY) && g_ObjMgr.LockObject(Target))
            {
                const f32 Len = Approach.Length();
                // A zero approach vector is kept as zero, which avoids dividing by its length and
                // leaves no offset.
                vector3 Dir = Len > 0.0f ? Approach * (1.0f / Len) : vector3(0.0f, 0.0f, 0.0f);
                Dir.y = 0.0f;
                g->m_Offset = Dir * m_WightAttackRadius;
                g->m_ArriveDistance = 0.0f;
            }
            else
                g->m_ArriveDistance = m_WightAttackRadius;
        }
        if (GroupCombatManager* pGroup = pSC ? pSC->GetGroupCombatManager() : nullptr)
            pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 1);
        break;
    case WIGHTBOSS_STRIKE:
        if (pSC)
            pSC->ClearMessageSource();
        aistate_QueueAction(pSC, NPCANIM_ATTACK, Target);
        break;
    case WIGHTBOSS_TELL_OTHERS:
        if (GoalSendMessage* g = pSC ? static_cast<GoalSendMessage*>(pSC->GetGoalCache().GetGoal(AIGOAL_SEND_MESSAGE)) : nullptr)
        {
            g->m_MessageType = GOAL_MESSAGE_TARGET_SPOTTED;
            pSC->AddGoal(g);
        }
        break;
    case WIGHTBOSS_BACK_OFF: aistate_QueueAction(pSC, NPCANIM_STRAFE_BACK, Target); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 WightBossAttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    // The reach test uses the inherited attack radius (200), not the state's own.
    m_Reach.Refresh(pSC, m_AttackRadius);
    s32 Request = Proposed;
    // A lost target is dealt with first, and reachability matters only while there is one. An
    // unreachable target sends the boss to a ranged or casting state if it owns one; otherwise
    // Proposed stands.
    if (!pSC->HasTarget())
        Request = aistate_LostTargetChoice(pSC, m_TimeoutDuration, Proposed);
    else if (!m_Reach.bReachable)
    {
        static const s32 s_Others[2] = {STATE_RANGEDATTACK, STATE_CAST};
        if (const s32 Type = aistate_FirstOwned(pSC, s_Others, 2))
            Request = Type;
    }
    return AIState::FilterStateChange(Request);
}

//------------------------------------------------------------------ properties and settings

aistate_fields WightBossAttackState::WightFields()
{
    // The rows point at this object's own members, so reading or writing through the table acts on
    // the live values. The count at the end must match the number of rows.
    return {{{"WightBossAttack Delay", "WightBossAttackDelay", AISTATE_FIELD_FLOAT, &m_Delay},
             {"WightBossCastPercent", "WightBossCastPercent", AISTATE_FIELD_FLOAT, &m_CastPercent},
             {"WightBossAttack Radius", "WightBossAttackRadius", AISTATE_FIELD_FLOAT, &m_WightAttackRadius},
             {"WightBossAttack Idle Radius", "WightBossAttackIdleRadius", AISTATE_FIELD_FLOAT, &m_IdleRadius},
             {"Timeout Duration", "WightBossAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            5};
}

void WightBossAttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), WightFields());
    m_Minions.EnumerateProperties(List, m_Name.Get(), s_MinionCountName);
}

qbool WightBossAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    // A negative result means the path was not recognised, so the minion list and then the base
    // class are tried. A 0 stops the search and reports failure.
    s32 r = aistate_SetField(pPath, Query, m_Name.Get(), WightFields());
    if (r < 0)
        r = m_Minions.SetProperty(pPath, Query, m_Name.Get(), s_MinionCountName);
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool WightBossAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aistate_GetField(pOut, pPath, m_Name.Get(), WightFields()) ||
        m_Minions.GetProperty(pOut, pPath, m_Name.Get(), s_MinionCountName))
        return TRUE;
    return AIState::GetProperty(pOut, pPath);
}

void WightBossAttackState::ReadSettings(bin_in& In)
{
    // The range check on m_Delay is made in Reset, so a loaded delay outside the limits is
    // replaced there.
    aistate_ReadFields(In, WightFields(), GetController());
    m_Minions.ReadSettings(In, m_pController);
    AIState::ReadSettings(In);
}
