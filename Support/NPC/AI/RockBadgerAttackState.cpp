// RockBadgerAttackState: the chase, strafe and face, the claw, bite and leap,
// the back-up and the run home.
#include "Support/NPC/AI/RockBadgerAttackState.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
// Adds the badger's own chase, strafe and three strikes to the shared pounce phases. Each step
// BeginStep updates distance and timers, then UpdatePhase mostly asks Choose, which calls back
// into MoveChoice and StrikeChoice here; EnterPhase queues the matching goals. The attack timer
// divides the behaviour: until it reaches the delay the badger keeps to the idle radius, and after
// that it closes in and strikes, which sets the timer back to 0.
constexpr f32 BADGERSTATE_LEAP_MIN = 200.0f;  // nearer than this it claws or bites
constexpr f32 BADGERSTATE_ROLL_BLOCK = 1.0f;  // a failed strafe roll waits this long
constexpr f32 BADGERSTATE_STRAFE_REST = 2.0f; // and a strafe at least this long
// The values are matched by position, so they must stay in the order of the fields of
// pounce_phases.
constexpr pounce_phases BADGERSTATE_PHASES = {BADGERSTATE_TELL_OTHERS, BADGERSTATE_WAIT,     BADGERSTATE_CLOSE,
                                              BADGERSTATE_FACE,        BADGERSTATE_BACK_UP,  BADGERSTATE_RUN_HOME,
                                              BADGERSTATE_HOME_WAIT};
} // namespace

RockBadgerAttackState::RockBadgerAttackState(const char* pName, StateController* pController)
    : PounceAttackState(pName, pController, BADGERSTATE_PHASES, {"run", "strafe_back"}, 500.0f, 150.0f, 6.0f),
      m_StrafeTimer(0.0f), m_StrafeAngle(0.0f)
{
}

void RockBadgerAttackState::Reset()
{
    ResetPounce();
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

qbool RockBadgerAttackState::CanDefend()
{
    // The range test relies on claw, bite and leap having consecutive numbers; a phase numbered
    // between them would lose its defence too.
    return (m_Phase >= BADGERSTATE_CLAW && m_Phase <= BADGERSTATE_LEAP) ? FALSE : TRUE;
}

qbool RockBadgerAttackState::ChooseReaction()
{
    return m_Phase == BADGERSTATE_LEAP ? FALSE : AIState::ChooseReaction();
}

//------------------------------------------------------------------ decision tests

s32 RockBadgerAttackState::MoveChoice()
{
    // The factor 1.25 leaves slack between arriving and moving again. With the default radii a
    // ready badger closes in from beyond 375 for a leap or 187.5 for a claw or bite, and a waiting
    // one chases from beyond 625, though the chase stops at 500.
    if (m_AttackTimer >= m_AttackDelay)
    {
        const f32 Arrive = m_bLeap ? POUNCE_LEAP_ARRIVE : m_AttackRadius;
        return m_Distance > 1.25f * Arrive ? BADGERSTATE_CLOSE : 0;
    }
    if (m_Distance > 1.25f * m_AttackIdleRadius)
        return BADGERSTATE_CHASE;
    if (m_StrafeTimer > 0.0f)
        return 0;
    StateController* pSC = GetController();
    // A StrafePercent of 30 strafes on about three rolls in ten. A failed roll sets the block
    // timer, since WAIT asks every step and would otherwise soon roll a success.
    if (q_frand(0.0f, 100.0f) <= static_cast<f32>(pSC->GetCombatSettings().StrafePercent))
        return BADGERSTATE_STRAFE;
    m_StrafeTimer = BADGERSTATE_ROLL_BLOCK;
    return 0;
}

s32 RockBadgerAttackState::StrikeChoice()
{
    if (m_AttackTimer < m_AttackDelay)
        return 0;
    // A chosen leap is used only from beyond 200: at 300 the badger leaps, at 180 it claws or
    // bites on an even draw.
    if (m_bLeap && m_Distance > BADGERSTATE_LEAP_MIN)
        return BADGERSTATE_LEAP;
    return q_irand(0, 1) == 1 ? BADGERSTATE_CLAW : BADGERSTATE_BITE;
}

//------------------------------------------------------------------ phases

s32 RockBadgerAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // The controller is used untested from here on, so nothing below may run before BeginStep has
    // passed.
    if (!BeginStep(Dt, TRUE))
        return 0; // the phase stays; defences and pain wait
    const qbool bDone = GetController()->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case BADGERSTATE_TELL_OTHERS:
    case BADGERSTATE_CHASE:
        if (bDone)
            p = Choose();
        break;
    case BADGERSTATE_WAIT:
        m_StrafeTimer -= Dt;
        p = Choose();
        // Tested after Choose so that an unreachable target overrides whatever was chosen.
        if (!m_Reach.bReachable)
            p = BADGERSTATE_RUN_HOME;
        break;
    case BADGERSTATE_STRAFE:
        m_StrafeTimer += Dt;
        aistate_ReaimStrafe(GetOwnerNPC(), m_StrafeAngle);
        if (bDone)
        {
            p = Choose();
            // WAIT counts this timer down and MoveChoice strafes only once it has run out. A
            // strafe that leaves it at 0.5 is raised to 2 seconds of rest; one that leaves it at 3
            // keeps 3.
            if (m_StrafeTimer < BADGERSTATE_STRAFE_REST)
                m_StrafeTimer = BADGERSTATE_STRAFE_REST;
        }
        break;
    case BADGERSTATE_CLOSE: p = ClosingStep(bDone, p); break;
    case BADGERSTATE_FACE:
        // The move and turn tests are left out here, so a finished turn cannot lead straight into
        // another.
        if (bDone)
            p = StrikeOrWait();
        break;
    case BADGERSTATE_CLAW:
    case BADGERSTATE_BITE:
    case BADGERSTATE_LEAP:
        if (bDone)
        {
            // The timer is cleared before Choose, which with a positive delay then cannot pick
            // another strike at once.
            m_AttackTimer = 0.0f;
            m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
            p = Choose();
        }
        break;
    case BADGERSTATE_BACK_UP: p = BackUpStep(bDone, p, FALSE); break;
    case BADGERSTATE_RUN_HOME:
    case BADGERSTATE_HOME_WAIT: p = HomeStep(bDone, p); break;
    default: p = BADGERSTATE_TELL_OTHERS; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void RockBadgerAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    if (!EnterSharedPhase(Phase, TRUE))
        switch (Phase)
        {
        case BADGERSTATE_CHASE:
            if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "run"))
                g->m_ArriveDistance = m_AttackIdleRadius;
            break;
        case BADGERSTATE_STRAFE:
        {
            const vector3 Approach = pSC ? pSC->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f);
            m_StrafeAngle = q_atan2(Approach.x, Approach.z);
            // A zero approach would divide by zero, so it gives a zero offset instead. Otherwise
            // the offset is one idle radius long: an approach of (3, 0, 4) has length 5 and, at
            // radius 500, gives (300, 0, 400).
            const f32 l = Approach.Length();
            const vector3 Unit =
                l > 0.0f ? vector3(Approach.x / l, Approach.y / l, Approach.z / l) : vector3(0.0f, 0.0f, 0.0f);
            if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "run"))
            {
                g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
                g->m_Offset = Unit * m_AttackIdleRadius;
            }
            break;
        }
        case BADGERSTATE_CLAW: aistate_QueueNamedAction(pSC, "claw", Target); break;
        case BADGERSTATE_BITE: aistate_QueueNamedAction(pSC, "bite", Target); break;
        case BADGERSTATE_LEAP: aistate_QueueNamedAction(pSC, "jumpattack", Target); break;
        default: break;
        }
    AIState::EnterPhase(Phase);
}

aistate_fields RockBadgerAttackState::Fields()
{
    return {{{"Attack Delay", "AttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Attack Idle Radius", "RockBadgerAttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Radius", "RockBadgerAttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Timeout Duration", "RockBadgerAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            4};
}
