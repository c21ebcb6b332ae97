// RockBadgerAttackState: the chase, strafe and face, the claw, bite and leap,
// the back-up and the run home.
#include "Support/AI/RockBadgerAttackState.h"

#include "Support/AI/AIGoal.h"
#include "Support/AI/NPCAnimInfo.h"
#include "Support/AI/PhysController.h"
#include "Support/AI/StateController.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/NPCObject.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
constexpr f32 BADGERSTATE_FACE_ANGLE = 0.2617994f; // 15 degrees
constexpr f32 BADGERSTATE_LEAP_ARRIVE = 300.0f;    // the approach of a leap stops this far off
constexpr f32 BADGERSTATE_LEAP_MIN = 200.0f;       // nearer than this it claws or bites
constexpr f32 BADGERSTATE_ROLL_BLOCK = 1.0f;       // a failed strafe roll waits this long
constexpr f32 BADGERSTATE_STRAFE_REST = 2.0f;      // and a strafe at least this long
} // namespace

// The attack timer starts at 0, so the first strike has to wait out the whole delay too.
RockBadgerAttackState::RockBadgerAttackState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_ATTACK, pController), m_AttackDelay(5.0f), m_AttackIdleRadius(500.0f),
      m_AttackRadius(150.0f), m_TimeoutDuration(6.0f), m_Distance(0.0f), m_AttackTimer(0.0f), m_bLeap(FALSE),
      m_StrafeTimer(0.0f), m_StrafeAngle(0.0f)
{
}

void RockBadgerAttackState::Reset()
{
    m_AttackTimer = 0.0f;
    // No phase of this state is 0, so the next UpdatePhase falls into its default case and the
    // badger warns the others again.
    m_Phase = 0;
    // The target counts as reachable until found otherwise; FALSE here would send the badger home
    // from its first wait.
    m_Reach.bReachable = TRUE;
    m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
    AIState::Reset();
}

const char* RockBadgerAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case BADGERSTATE_TELL_OTHERS: return "Telling Others about the baddies";
    case BADGERSTATE_WAIT: return "Waiting";
    case BADGERSTATE_CHASE: return "Chasing";
    case BADGERSTATE_STRAFE: return "Strafing";
    case BADGERSTATE_CLOSE: return "Closing";
    case BADGERSTATE_FACE: return "Facing Target";
    case BADGERSTATE_CLAW: return "Claw Attack";
    case BADGERSTATE_BITE: return "Bite Attack";
    case BADGERSTATE_LEAP: return "Jump Attack";
    case BADGERSTATE_BACK_UP: return "Backing Up";
    default: return AIState::GetPhaseName(Phase);
    }
}

void RockBadgerAttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

qbool RockBadgerAttackState::CanDefend()
{
    // Relies on claw, bite and leap being the consecutive values 11 to 13. A phase numbered
    // between them would count as a strike as well.
    return (m_Phase >= BADGERSTATE_CLAW && m_Phase <= BADGERSTATE_LEAP) ? FALSE : TRUE;
}

qbool RockBadgerAttackState::ChooseReaction()
{
    // A leap under way is not broken off by a reaction; the other phases leave the decision to the
    // base.
    return m_Phase == BADGERSTATE_LEAP ? FALSE : AIState::ChooseReaction();
}

//------------------------------------------------------------------ decision tests

s32 RockBadgerAttackState::MoveChoice()
{
    // With the timer ready the badger wants to strike, so the idle radius and the strafe no longer
    // matter, just the distance its next strike needs.
    if (m_AttackTimer >= m_AttackDelay)
    {
        // The run stops at Arrive but starts only beyond 1.25 times that, so a target shifting a
        // little does not set off run after run. By default a leap closes in from beyond 375 and a
        // claw or bite from beyond 187.5.
        const f32 Arrive = m_bLeap ? BADGERSTATE_LEAP_ARRIVE : m_AttackRadius;
        return m_Distance > 1.25f * Arrive ? BADGERSTATE_CLOSE : 0;
    }
    // Same slack for the chase: with a radius of 500 it starts beyond 625 and ends at 500.
    if (m_Distance > 1.25f * m_AttackIdleRadius)
        return BADGERSTATE_CHASE;
    // Still resting from the last strafe or from a failed roll.
    if (m_StrafeTimer > 0.0f)
        return 0;
    // Not tested for null: UpdatePhase has already returned when there is no controller, and the
    // choices are made from there.
    StateController* pSC = GetController();
    // StrafePercent is a chance per roll: at 30, about three rolls in ten start a strafe.
    if (q_frand(0.0f, 100.0f) <= static_cast<f32>(pSC->GetCombatSettings().StrafePercent))
        return BADGERSTATE_STRAFE;
    // Without this block the waiting phase would roll again on each update, and even a small
    // percentage would soon come up.
    m_StrafeTimer = BADGERSTATE_ROLL_BLOCK;
    return 0;
}

s32 RockBadgerAttackState::FaceChoice()
{
    NPCObject* pNPC = GetOwnerNPC();
    // Turning is worth a phase only when the yaw is off by more than the face angle; smaller
    // errors are left alone so the strike is not held up.
    if (!pNPC || !aistate_IsOffBy(GetController()->GetWorldTargetOffset(), pNPC->GetYaw(), BADGERSTATE_FACE_ANGLE))
        return 0;
    return BADGERSTATE_FACE;
}

s32 RockBadgerAttackState::StrikeChoice()
{
    if (m_AttackTimer < m_AttackDelay)
        return 0;
    // A chosen leap turns into a claw or bite when the target is too near: at a distance of 180
    // the test fails. m_bLeap itself stays set until the strike is over.
    if (m_bLeap && m_Distance > BADGERSTATE_LEAP_MIN)
        return BADGERSTATE_LEAP;
    return q_irand(0, 1) == 1 ? BADGERSTATE_CLAW : BADGERSTATE_BITE;
}

// The order is the rule: get into range, turn, then strike, with waiting as the fallback, so the
// result is never 0. Example: timer ready, leap chosen, distance 340. That is under 375, so no
// run; if the badger faces the target, 340 is over 200 and it leaps.
s32 RockBadgerAttackState::Choose()
{
    if (const s32 p = MoveChoice())
        return p;
    if (const s32 p = FaceChoice())
        return p;
    if (const s32 p = StrikeChoice())
        return p;
    return BADGERSTATE_WAIT;
}

//------------------------------------------------------------------ phases

s32 RockBadgerAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC || !g_ObjMgr.LockObject(GetTargetGuid()) || !pSC->GetGroupCombatManager())
        return 0; // the phase stays; defences and pain wait
    // Measured before the switch, because MoveChoice and StrikeChoice read m_Distance and do not
    // measure it themselves.
    m_Distance = aistate_TargetDistance(pSC);
    m_Reach.Timer += Dt;
    m_AttackTimer += Dt;
    // Anger counts the time twice, so a delay of 5 is over after 2.5.
    if (pSC->IsAngry())
        m_AttackTimer += Dt;
    // Comes after the additions, so the timer is held at 0 for as long as attacking is not
    // allowed. Once it is allowed, the full delay still has to pass.
    if (!(pSC->GetFlags() & SC_FLAG_MAY_ATTACK))
        m_AttackTimer = 0.0f;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    const qbool bReachable = m_Reach.bReachable;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case BADGERSTATE_TELL_OTHERS:
    case BADGERSTATE_CHASE:
        if (bDone)
            p = Choose();
        break;
    case BADGERSTATE_WAIT:
        // The rest from strafing runs down in this phase alone; chasing or striking does not use
        // it up.
        m_StrafeTimer -= Dt;
        p = Choose();
        // Placed after Choose so that an unreachable target overrides whatever was chosen.
        if (!bReachable)
            p = BADGERSTATE_RUN_HOME;
        break;
    case BADGERSTATE_STRAFE:
        // The strafe counts its own length as the rest that follows, with a floor: from 0, a
        // strafe of 1.2 rests for 2.0 and one of 3.5 rests for 3.5.
        m_StrafeTimer += Dt;
        aistate_ReaimStrafe(GetOwnerNPC(), m_StrafeAngle);
        if (bDone)
        {
            p = Choose();
            if (m_StrafeTimer < BADGERSTATE_STRAFE_REST)
                m_StrafeTimer = BADGERSTATE_STRAFE_REST;
        }
        break;
    case BADGERSTATE_CLOSE:
        if (bDone)
        {
            // MoveChoice is left out on purpose of the sequence: having arrived, the badger turns
            // or strikes even if the target has edged away, instead of running after it again.
            p = FaceChoice();
            if (!p)
                p = StrikeChoice();
            // Reached when the timer was set back to 0 during the run, so that there is no strike
            // to make.
            if (!p)
                p = BADGERSTATE_WAIT;
        }
        if (!bReachable)
            p = BADGERSTATE_RUN_HOME;
        break;
    case BADGERSTATE_FACE:
        if (bDone)
        {
            // Does not ask FaceChoice again, so a circling target cannot keep the badger turning
            // forever.
            p = StrikeChoice();
            if (!p)
                p = BADGERSTATE_WAIT;
        }
        break;
    case BADGERSTATE_CLAW:
    case BADGERSTATE_BITE:
    case BADGERSTATE_LEAP:
        if (bDone)
        {
            // Must come before Choose: with the timer still ready, the next strike would follow at
            // once.
            m_AttackTimer = 0.0f;
            // Drawn now because the next approach depends on it: a leap stops at 300, a claw or
            // bite at the attack radius.
            m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
            p = Choose();
        }
        break;
    case BADGERSTATE_BACK_UP:
    {
        // At the edge of the nav network the back-up stops: the badger goes in instead.
        NPCObject* pNPC = GetOwnerNPC();
        PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
        if (pPhys && !(pPhys->m_Flags & PHYS_FLAG_LOOK_AHEAD))
        {
            // Makes the timer ready, so Choose takes the attacking branch and closes in, turns or
            // strikes.
            m_AttackTimer = m_AttackDelay;
            p = Choose();
        }
        else if (bDone)
            p = Choose();
        break;
    }
    case BADGERSTATE_RUN_HOME:
        if (bDone)
            p = BADGERSTATE_HOME_WAIT;
        // Tested after bDone, so a target that can be reached again wins over settling down at
        // home.
        if (bReachable)
            p = Choose();
        break;
    case BADGERSTATE_HOME_WAIT:
        if (bReachable)
            p = Choose();
        break;
    // Phase 0 after Reset comes through here, which makes the warning the first step of each
    // attack.
    default: p = BADGERSTATE_TELL_OTHERS; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void RockBadgerAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case BADGERSTATE_TELL_OTHERS:
        aistate_QueueTargetSpotted(pSC);
        break;
    case BADGERSTATE_WAIT:
    case BADGERSTATE_HOME_WAIT: aistate_QueueNamedAction(pSC, "combat_idle", Target); break;
    case BADGERSTATE_CHASE:
        // The helper may return no goal, so the result is tested before it is tuned. Stopping at
        // the idle radius keeps the badger at strafing distance until its timer is ready.
        if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "run"))
            g->m_ArriveDistance = m_AttackIdleRadius;
        break;
    case BADGERSTATE_STRAFE:
    {
        const vector3 Approach = pSC ? pSC->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f);
        // With x first and z second, the angle is a heading about the vertical axis: a direction
        // along z gives 0, one along x a quarter turn. UpdatePhase hands it to
        // aistate_ReaimStrafe.
        m_StrafeAngle = q_atan2(Approach.x, Approach.z);
        const f32 l = Approach.Length();
        // Guards the division: a zero direction stays zero, and the offset with it.
        const vector3 Unit = l > 0.0f ? vector3(Approach.x / l, Approach.y / l, Approach.z / l) : vector3(0.0f, 0.0f, 0.0f);
        if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "run"))
        {
            g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
            // Puts the goal's offset at the idle radius along the approach direction. A direction
            // of (3, 0, 4) has length 5 and unit (0.6, 0, 0.8), so a radius of 500 gives (300, 0,
            // 400).
            g->m_Offset = Unit * m_AttackIdleRadius;
        }
        break;
    }
    case BADGERSTATE_CLOSE:
        // Has to match Arrive in MoveChoice. Stopping farther out than its 1.25 margin would make
        // Choose ask for the same run again.
        if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "run"))
            g->m_ArriveDistance = m_bLeap ? BADGERSTATE_LEAP_ARRIVE : m_AttackRadius;
        break;
    case BADGERSTATE_FACE: aistate_QueueFace(pSC, Target); break;
    case BADGERSTATE_CLAW: aistate_QueueNamedAction(pSC, "claw", Target); break;
    case BADGERSTATE_BITE: aistate_QueueNamedAction(pSC, "bite", Target); break;
    case BADGERSTATE_LEAP: aistate_QueueNamedAction(pSC, "jumpattack", Target); break;
    case BADGERSTATE_BACK_UP: aistate_QueueNamedAction(pSC, "strafe_back", Target); break;
    case BADGERSTATE_RUN_HOME:
        if (GoalGotoTarget* g = aistate_QueueRunHome(pSC, GetOwnerNPC()))
            g->m_GotoFlags |= GOTO_FLAG_STRAFE;
        // Queued after the run and whether or not there was a goal to run, so the phase also ends
        // with the badger turned to its target.
        aistate_QueueFace(pSC, Target);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 RockBadgerAttackState::FilterStateChange(s32 Proposed)
{
    // Hands over m_Reach, whose timer UpdatePhase advances and whose bReachable it reads to decide
    // between fighting and running home.
    return aistate_FightOnChoice(this, m_Reach, m_AttackRadius, m_TimeoutDuration, Proposed);
}

aistate_fields RockBadgerAttackState::Fields()
{
    // Each row holds a label, a settings key, the value's type and the address of this object's
    // own member, so the table is built per object and cannot be shared. The closing 4 is the
    // number of rows and has to change with them.
    return {{{"Attack Delay", "AttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Attack Idle Radius", "RockBadgerAttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Radius", "RockBadgerAttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Timeout Duration", "RockBadgerAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            4};
}
