// WaterLeaperAttackState: the wait at a distance, the leap or run in, the
// bite or leaping attack and the jump back, the back-up and the run home.
#include "Support/AI/WaterLeaperAttackState.h"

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
// Proposes the next phase of an attack from the target's distance and heading and from whether the
// queued goals are done, then queues the goal for each phase entered. UpdatePhase first measures
// m_Distance and m_bBackTurned; MoveChoice and StrikeChoice read that distance, so they rely on it
// being fresh. Choose asks for movement, then facing, then a strike, with 0 meaning no wish.
// m_bLeap, drawn at Reset and again after each attack, decides both how near the leaper comes and
// how it strikes.
constexpr f32 LEAPERSTATE_FACE_ANGLE = 0.2617994f; // 15 degrees
constexpr f32 LEAPERSTATE_LEAP_ARRIVE = 300.0f;    // the approach of a leaping attack stops this far off
constexpr f32 LEAPERSTATE_LEAP_MIN = 200.0f;       // nearer than this it bites
constexpr f32 LEAPERSTATE_LONG_LEAP = 400.0f;      // farther than this beyond the approach: leap forward
constexpr f32 LEAPERSTATE_DEFAULT_IDLE_RADIUS = 500.0f;
constexpr f32 LEAPERSTATE_DEFAULT_RADIUS = 150.0f;
constexpr f32 LEAPERSTATE_DEFAULT_TIMEOUT = 6.0f;
// Object attribute bits of the player and of NPCs: targets that can turn their back.
constexpr u32 LEAPERSTATE_CHARACTER_BITS = 0x10 | 0x40;
} // namespace

WaterLeaperAttackState::WaterLeaperAttackState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_ATTACK, pController), m_AttackDelay(5.0f),
      m_AttackIdleRadius(LEAPERSTATE_DEFAULT_IDLE_RADIUS), m_AttackRadius(LEAPERSTATE_DEFAULT_RADIUS),
      m_TimeoutDuration(LEAPERSTATE_DEFAULT_TIMEOUT), m_bBackTurned(FALSE), m_Distance(0.0f), m_bLeap(FALSE),
      m_AttackTimer(0.0f)
{
}

// m_bLeap is a fresh even draw, and bReachable starts TRUE so that the first steps don't send the
// leaper home. The base call clears the state timer and the held request as well.
void WaterLeaperAttackState::Reset()
{
    m_AttackTimer = 0.0f;
    m_bBackTurned = FALSE;
    m_Phase = 0;
    m_Reach.bReachable = TRUE;
    m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
    AIState::Reset();
}

// Covers the same three values that Fields offers, from the constants the constructor uses;
// m_AttackDelay is in neither set.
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

void WaterLeaperAttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

//------------------------------------------------------------------ decision tests

s32 WaterLeaperAttackState::MoveChoice()
{
    // When not eager, the leaper only keeps its distance: nearer than the idle radius it backs up,
    // otherwise 0 lets Choose go on to facing.
    if (!Eager())
        return m_Distance < m_AttackIdleRadius ? LEAPERSTATE_BACK_UP : 0;
    const f32 Arrive = m_bLeap ? LEAPERSTATE_LEAP_ARRIVE : m_AttackRadius;
    // The quarter of slack keeps small target movements from restarting the approach. A biter with
    // radius 150 stays put up to 187.5, a leaper up to 375. Beyond that a leaper at 750 has 450 to
    // go and jumps forward, while at 600 it has 300 to go and closes.
    if (m_Distance <= 1.25f * Arrive)
        return 0;
    return m_Distance - Arrive > LEAPERSTATE_LONG_LEAP ? LEAPERSTATE_JUMP_FORWARD : LEAPERSTATE_CLOSE;
}

s32 WaterLeaperAttackState::FaceChoice()
{
    NPCObject* pNPC = GetOwnerNPC();
    // A missing NPC counts as already facing, so the choice moves on to the strike.
    if (!pNPC || !aistate_IsOffBy(GetController()->GetWorldTargetOffset(), pNPC->GetYaw(), LEAPERSTATE_FACE_ANGLE))
        return 0;
    return LEAPERSTATE_FACE;
}

s32 WaterLeaperAttackState::StrikeChoice()
{
    if (!Eager())
        return 0;
    // At 200 or nearer it bites even when a leap was drawn.
    return (m_bLeap && m_Distance > LEAPERSTATE_LEAP_MIN) ? LEAPERSTATE_JUMP_ATTACK : LEAPERSTATE_ATTACK;
}

s32 WaterLeaperAttackState::Choose()
{
    // The order matters: a strike is considered only once distance and facing need no correction.
    if (const s32 p = MoveChoice())
        return p;
    if (const s32 p = FaceChoice())
        return p;
    if (const s32 p = StrikeChoice())
        return p;
    return LEAPERSTATE_WAIT;
}

//------------------------------------------------------------------ phases

s32 WaterLeaperAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    // LeaveCombat clears the group pointer, so this also holds the state after leaving combat.
    // Neither timer advances and the last measurements stay.
    if (!pSC || !pTarget || !pSC->GetGroupCombatManager())
        return 0; // the phase stays; defences and pain wait
    const vector3& Off = pSC->GetWorldTargetOffset();
    // Cleared first, so a target that is not a character never counts as looking away.
    m_bBackTurned = FALSE;
    if ((pTarget->GetAttrBits() & LEAPERSTATE_CHARACTER_BITS) && pTarget->IsCharacter())
    {
        // The target's heading against the direction from the leaper to it: within a quarter turn it looks away.
        const f32 d = q_ModAngle(static_cast<CharacterObject*>(pTarget)->GetHeading() - q_atan2(Off.x, Off.z) + Q_PI) - Q_PI;
        // Adding half a turn before the wrap and taking it off afterwards centres the difference
        // on zero. A target heading straight away from the leaper gives 0 and counts as turned;
        // one heading straight at it is half a turn off and does not.
        m_bBackTurned = (d > -Q_HALF_PI && d < Q_HALF_PI) ? TRUE : FALSE;
    }
    m_Distance = Off.Length();
    m_Reach.Timer += Dt;
    // The group's turns play no part: several leapers may attack one target together.
    m_AttackTimer += Dt;
    // Anger doubles the rate: a step of 0.1 adds 0.2.
    if (pSC->IsAngry())
        m_AttackTimer += Dt;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    const qbool bReachable = m_Reach.bReachable;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case AIPHASE_FLINCHING: p = LEAPERSTATE_JUMP_BACK; break;
    case AIPHASE_ANGRY: p = LEAPERSTATE_TELL_OTHERS; break;
    // These phases finish their goals without testing reachability.
    case LEAPERSTATE_TELL_OTHERS:
    case LEAPERSTATE_JUMP_FORWARD:
    case LEAPERSTATE_JUMP_BACK:
        if (bDone)
            p = Choose();
        break;
    case LEAPERSTATE_WAIT:
        // Chosen anew each step without waiting for the idle goal to end; an unreachable target
        // overrides the choice.
        p = Choose();
        if (!bReachable)
            p = LEAPERSTATE_RUN_HOME;
        break;
    case LEAPERSTATE_CLOSE:
        if (bDone)
        {
            // Movement is not reconsidered on arrival, so a target that has stepped away is
            // followed only after a later Choose.
            p = FaceChoice();
            if (!p)
                p = StrikeChoice();
            if (!p)
                p = LEAPERSTATE_WAIT;
        }
        if (!bReachable)
            p = LEAPERSTATE_RUN_HOME;
        break;
    case LEAPERSTATE_FACE:
        if (bDone)
        {
            p = StrikeChoice();
            if (!p)
                p = LEAPERSTATE_WAIT;
        }
        if (!bReachable)
            p = LEAPERSTATE_RUN_HOME;
        break;
    case LEAPERSTATE_ATTACK:
    case LEAPERSTATE_JUMP_ATTACK:
        // A flinch ends the attack too, even with goals still queued.
        if (bDone || (pSC->GetFlags() & SC_FLAG_FLINCH_STARTED))
        {
            m_AttackTimer = 0.0f;
            // Drawn before Choose runs below, since the new value sets the next approach distance.
            m_bLeap = q_irand(0, 1) ? TRUE : FALSE;
            // A target looking away can be attacked again at once; otherwise the leaper jumps back
            // first.
            p = m_bBackTurned ? Choose() : LEAPERSTATE_JUMP_BACK;
        }
        break;
    case LEAPERSTATE_BACK_UP:
    {
        // At the edge of the nav network the back-up stops: the leaper goes in instead.
        NPCObject* pNPC = GetOwnerNPC();
        PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
        if (pPhys && !(pPhys->m_Flags & PHYS_FLAG_LOOK_AHEAD))
        {
            m_AttackTimer = m_AttackDelay;
            p = Choose();
        }
        if (bDone)
            p = Choose();
        break;
    }
    case LEAPERSTATE_RUN_HOME:
        if (bDone)
            p = LEAPERSTATE_HOME_WAIT;
        // Tested after arrival, so a reachable target wins over waiting at home.
        if (bReachable)
            p = Choose();
        break;
    case LEAPERSTATE_HOME_WAIT:
        if (bReachable)
            p = Choose();
        break;
    // Phase 0, as Reset leaves it, starts here by telling the others.
    default: p = LEAPERSTATE_TELL_OTHERS; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void WaterLeaperAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case LEAPERSTATE_TELL_OTHERS:
        aistate_QueueTargetSpotted(pSC);
        break;
    case LEAPERSTATE_WAIT:
    case LEAPERSTATE_HOME_WAIT: aistate_QueueNamedAction(pSC, "combat_idle", Target); break;
    case LEAPERSTATE_JUMP_FORWARD: aistate_QueueNamedAction(pSC, "run_med", Target); break;
    case LEAPERSTATE_CLOSE:
        // The goal's arrival distance must match the one in MoveChoice; stopping outside its slack
        // would make Choose ask for another approach.
        if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "run_close"))
            g->m_ArriveDistance = m_bLeap ? LEAPERSTATE_LEAP_ARRIVE : m_AttackRadius;
        break;
    case LEAPERSTATE_FACE: aistate_QueueFace(pSC, Target); break;
    case LEAPERSTATE_ATTACK: aistate_QueueAction(pSC, NPCANIM_ATTACK, Target); break;
    case LEAPERSTATE_JUMP_ATTACK: aistate_QueueNamedAction(pSC, "leapattack", Target); break;
    case LEAPERSTATE_JUMP_BACK: aistate_QueueNamedAction(pSC, "back_med", Target); break;
    case LEAPERSTATE_BACK_UP: aistate_QueueNamedAction(pSC, "back_close", Target); break;
    case LEAPERSTATE_RUN_HOME:
        aistate_QueueRunHome(pSC, GetOwnerNPC());
        // Queued after the run, so the phase is done only when the leaper has also turned back to
        // the target.
        aistate_QueueFace(pSC, Target);
        break;
    default: break;
    }
    // The base records the phase in m_Phase, which UpdatePhase switches on.
    AIState::EnterPhase(Phase);
}

s32 WaterLeaperAttackState::FilterStateChange(s32 Proposed)
{
    // m_Reach.Timer is advanced in UpdatePhase, so it stands still whenever that returns early.
    return aistate_FightOnChoice(this, m_Reach, m_AttackRadius, m_TimeoutDuration, Proposed);
}

aistate_fields WaterLeaperAttackState::Fields()
{
    // The rows point into this object, and the count after them must match their number.
    return {{{"Attack Idle Radius", "WaterLeaperAttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Radius", "WaterLeaperAttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Timeout Duration", "WaterLeaperAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            3};
}
