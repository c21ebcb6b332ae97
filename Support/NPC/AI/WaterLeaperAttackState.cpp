// WaterLeaperAttackState: the wait at a distance, the leap or run in, the
// bite or leaping attack and the jump back, the back-up and the run home.
#include "Support/NPC/AI/WaterLeaperAttackState.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
constexpr f32 LEAPERSTATE_LEAP_MIN = 200.0f;  // nearer than this it bites
constexpr f32 LEAPERSTATE_LONG_LEAP = 400.0f; // farther than this beyond the approach: leap forward
// These three defaults serve both the constructor and RestoreDefaults, so a new object and a
// restored one start from the same tuning.
constexpr f32 LEAPERSTATE_DEFAULT_IDLE_RADIUS = 500.0f;
constexpr f32 LEAPERSTATE_DEFAULT_RADIUS = 150.0f;
constexpr f32 LEAPERSTATE_DEFAULT_TIMEOUT = 6.0f;
// Object attribute bits of the player and of NPCs: targets that can turn their back.
constexpr pounce_phases LEAPERSTATE_PHASES = {LEAPERSTATE_TELL_OTHERS, LEAPERSTATE_WAIT,    LEAPERSTATE_CLOSE,
                                              LEAPERSTATE_FACE,        LEAPERSTATE_BACK_UP, LEAPERSTATE_RUN_HOME,
                                              LEAPERSTATE_HOME_WAIT};
} // namespace

// Hands the base class this state's own phase numbers and close-range animation names, so the
// shared pounce steps can move between LEAPERSTATE phases.
WaterLeaperAttackState::WaterLeaperAttackState(const char* pName, StateController* pController)
    : PounceAttackState(pName, pController, LEAPERSTATE_PHASES, {"run_close", "back_close"},
                        LEAPERSTATE_DEFAULT_IDLE_RADIUS, LEAPERSTATE_DEFAULT_RADIUS, LEAPERSTATE_DEFAULT_TIMEOUT),
      m_bBackTurned(FALSE)
{
}

void WaterLeaperAttackState::Reset()
{
    // ResetPounce clears the shared pounce state first, because the reset chained to below is
    // AIState's own.
    ResetPounce();
    m_bBackTurned = FALSE;
    AIState::Reset();
}

void WaterLeaperAttackState::RestoreDefaults()
{
    m_AttackIdleRadius = LEAPERSTATE_DEFAULT_IDLE_RADIUS;
    m_AttackRadius = LEAPERSTATE_DEFAULT_RADIUS;
    m_TimeoutDuration = LEAPERSTATE_DEFAULT_TIMEOUT;
}

const char* WaterLeaperAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case LEAPERSTATE_TELL_OTHERS: return "Telling Others about the baddies";
    case LEAPERSTATE_WAIT: return "Waiting";
    case LEAPERSTATE_JUMP_FORWARD: return "Jumping Forward";
    case LEAPERSTATE_CLOSE: return "Closing";
    case LEAPERSTATE_FACE: return "Facing Target";
    case LEAPERSTATE_ATTACK: return "Attack";
    case LEAPERSTATE_JUMP_ATTACK: return "Jump Attack";
    case LEAPERSTATE_JUMP_BACK: return "Jump Back";
    case LEAPERSTATE_BACK_UP: return "Backing Up";
    default: return AIState::GetPhaseName(Phase);
    }
}

//------------------------------------------------------------------ decision tests

s32 WaterLeaperAttackState::MoveChoice()
{
    // Without a ready timer or a turned back the leaper only keeps its distance: it backs up
    // inside the idle radius, and 0 means no move is needed.
    if (!Eager())
        return m_Distance < m_AttackIdleRadius ? LEAPERSTATE_BACK_UP : 0;
    const f32 Arrive = m_bLeap ? POUNCE_LEAP_ARRIVE : m_AttackRadius;
    // The quarter of slack spares it a run for a small gap. With the default radius of 150 and no
    // leap planned, a target at 187.5 or nearer needs no approach.
    if (m_Distance <= 1.25f * Arrive)
        return 0;
    // With Arrive at 150, a target at 500 leaves 350 to cover and is closed on, while one at 600
    // leaves 450 and gets the long jump forward.
    return m_Distance - Arrive > LEAPERSTATE_LONG_LEAP ? LEAPERSTATE_JUMP_FORWARD : LEAPERSTATE_CLOSE;
}

s32 WaterLeaperAttackState::StrikeChoice()
{
    if (!Eager())
        return 0;
    // A planned leap still becomes a bite when the target is at 200 or nearer, so m_bLeap alone
    // does not decide the attack.
    return (m_bLeap && m_Distance > LEAPERSTATE_LEAP_MIN) ? LEAPERSTATE_JUMP_ATTACK : LEAPERSTATE_ATTACK;
}

//------------------------------------------------------------------ phases

s32 WaterLeaperAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // The group's turns play no part: several leapers may attack one target together.
    if (!BeginStep(Dt, FALSE))
        return 0; // the phase stays; defences and pain wait
    StateController* pSC = GetController();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    const vector3& Off = pSC->GetWorldTargetOffset();
    // Worked out afresh before the switch, because Eager reads it and both choice methods depend
    // on Eager. A target that is not a character counts as facing the leaper.
    m_bBackTurned = FALSE;
    if ((pTarget->GetAttrBits() & OBJECT_ATTR_CHARACTERS) && pTarget->IsCharacter())
    {
        // The target's heading against the direction from the leaper to it: within a quarter turn it looks away.
        const f32 d = q_ModAngle(static_cast<CharacterObject*>(pTarget)->GetHeading() - q_atan2(Off.x, Off.z) + Q_PI) - Q_PI;
        m_bBackTurned = (d > -Q_HALF_PI && d < Q_HALF_PI) ? TRUE : FALSE;
    }
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case AIPHASE_FLINCHING: p = LEAPERSTATE_JUMP_BACK; break;
    case AIPHASE_ANGRY: p = LEAPERSTATE_TELL_OTHERS; break;
    case LEAPERSTATE_TELL_OTHERS:
    case LEAPERSTATE_JUMP_FORWARD:
    case LEAPERSTATE_JUMP_BACK:
        if (bDone)
            p = Choose();
        break;
    case LEAPERSTATE_WAIT:
        p = Choose();
        // Tested after Choose so that an unreachable target overrides whatever was chosen.
        if (!m_Reach.bReachable)
            p = LEAPERSTATE_RUN_HOME;
        break;
    case LEAPERSTATE_CLOSE: p = ClosingStep(bDone, p); break;
    case LEAPERSTATE_FACE:
        if (bDone)
            p = StrikeOrWait();
        if (!m_Reach.bReachable)
            p = LEAPERSTATE_RUN_HOME;
        break;
    case LEAPERSTATE_ATTACK:
    case LEAPERSTATE_JUMP_ATTACK:
        if (bDone || (pSC->GetFlags() & SC_FLAG_FLINCH_STARTED))
        {
            // The attack is over, or a flinch cut it short. Restarting the timer means the next
            // attack must wait out the delay again, unless the target turns its back.
            m_AttackTimer = 0.0f;
            // Rolled once per attack and kept, so that MoveChoice's arrival distance and
            // StrikeChoice's attack follow the same plan.
            m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
            // A target looking away lets the leaper choose again at once, which can mean another
            // attack; otherwise it jumps clear.
            p = m_bBackTurned ? Choose() : LEAPERSTATE_JUMP_BACK;
        }
        break;
    case LEAPERSTATE_BACK_UP: p = BackUpStep(bDone, p, TRUE); break;
    case LEAPERSTATE_RUN_HOME:
    case LEAPERSTATE_HOME_WAIT: p = HomeStep(bDone, p); break;
    // A phase with no case here, such as one left by a reset, starts the sequence from its first
    // step.
    default: p = LEAPERSTATE_TELL_OTHERS; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void WaterLeaperAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    // Phases the pounce base does not handle get their action here. What is queued is what
    // UpdatePhase waits on through IsGoalQueueEmpty, so a new phase that queues nothing counts as
    // finished at once.
    if (!EnterSharedPhase(Phase, FALSE))
        switch (Phase)
        {
        case LEAPERSTATE_JUMP_FORWARD: aistate_QueueNamedAction(pSC, "run_med", Target); break;
        case LEAPERSTATE_ATTACK: aistate_QueueAction(pSC, NPCANIM_ATTACK, Target); break;
        case LEAPERSTATE_JUMP_ATTACK: aistate_QueueNamedAction(pSC, "leapattack", Target); break;
        case LEAPERSTATE_JUMP_BACK: aistate_QueueNamedAction(pSC, "back_med", Target); break;
        default: break;
        }
    AIState::EnterPhase(Phase);
}

aistate_fields WaterLeaperAttackState::Fields()
{
    // The 3 is the number of rows and must grow with them. The rows point straight at the members,
    // so edited values take effect at the next decision.
    return {{{"Attack Idle Radius", "WaterLeaperAttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Radius", "WaterLeaperAttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Timeout Duration", "WaterLeaperAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            3};
}
