// The eels' states: the idle wander and look-around between holes, and the
// attack that hops hole by hole toward the target, bursts, whips and strikes.
#include "Support/NPC/AI/EelStates.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_random.h"

namespace
{
// Both eel states move by changing which hole is occupied: a hop releases one hole and takes the
// next at once, eel_StayInHole puts the body there on the next step, and the travel phase merely
// waits out the time while the eel is hidden. UpdatePhase picks the next phase from timers, hole
// tests and the goal queue; EnterPhase then shows or hides the eel and queues the animation. The
// tests return 0 for "no", otherwise the phase to enter, and some of them hop or drop the target
// hole on the way, so calling one is not free of effects.
constexpr f32 EEL_HOLE_PICK_TIME = 0.5f;    // the target hole is chosen at most this often
// With the default radius of 500 the eel bursts at up to 600, while a strike needs 500 or less.
constexpr f32 EEL_BURST_REACH = 1.2f;       // bursts within this many attack radii
constexpr f32 EEL_UNSENSED_DELAY = 0.2f;    // the strike waits this much longer per second unsensed

// Underground: neither drawn nor solid; surfaced: both.
void eel_Surface(NPCObject* pNPC, qbool bUp)
{
    // The owner can be missing, and EnterPhase passes it on unchecked.
    if (!pNPC)
        return;
    pNPC->EnableRender(bUp);
    pNPC->EnableCollision(bUp);
}

// The eel sits where its hole is, every step.
void eel_StayInHole(StateController* pSC, NPCObject* pNPC)
{
    // Without a hole, or with one that cannot be locked, the eel stays where it is.
    object* pHole = pSC->GetOccupiedHole() ? g_ObjMgr.LockObject(pSC->GetOccupiedHole()) : nullptr;
    if (pHole && pNPC)
        pNPC->Move(pHole->GetPosition(), FALSE);
}

// The dust over the current hole where the eel moves underground.
void eel_Footfall(StateController* pSC)
{
    object* pHole = pSC->GetOccupiedHole() ? g_ObjMgr.LockObject(pSC->GetOccupiedHole()) : nullptr;
    const aistate_hooks& H = aistate_GetHooks();
    // The effect hook is optional; when it is not set the eel travels without dust.
    if (!pHole || !H.FireAndForget)
        return;
    H.FireAndForget("Footfall", pHole->GetPosition(), radian3(0.0f, 0.0f, 0.0f), vector3(1.0f, 10.0f, 1.0f));
}

// Leaves the current hole for the next one (the eel now sits there).
void eel_Hop(StateController* pSC, guid Hole)
{
    // The old hole is given up before the new one is taken. The body does not move here but in
    // eel_StayInHole on the next step, so distances from the eel's position must be measured
    // before that.
    pSC->ReleaseHole();
    pSC->OccupyHole(Hole);
}

// Straight-line distance; both pointers must be non-null, which NextHole ensures for its callers.
f32 eel_Distance(const object* a, const object* b)
{
    return (const_cast<object*>(a)->GetPosition() - const_cast<object*>(b)->GetPosition()).Length();
}
} // namespace

//------------------------------------------------------------------ idle

EelIdleState::EelIdleState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_IDLE, pController), m_AnimDelay(3.0f), m_WanderDelay(5.0f),
      m_LookTimer(0.0f), m_WanderTimer(0.0f), m_TravelTimer(0.0f), m_TravelTime(0.0f), m_Destination(0)
{
}

void EelIdleState::Reset()
{
    m_LookTimer = 0.0f;
    m_WanderTimer = 0.0f;
    m_TravelTimer = 0.0f;
    m_TravelTime = 0.0f;
    // Phase 0 is none of the cases in UpdatePhase, so the first step falls to the default and goes
    // underground.
    m_Phase = 0;
    AIState::Reset();
}

const char* EelIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case EELIDLE_UNDERGROUND: return "Underground Idle";
    case EELIDLE_TRAVEL: return "Traveling Underground";
    case EELIDLE_LOOK: return "looking around";
    case EELIDLE_RETRACT: return "retracting";
    default: return AIState::GetPhaseName(Phase);
    }
}

// Takes one hop toward m_Destination and returns the travel phase, or returns 0 without moving. It
// occupies the next hole itself, so a caller that gets a phase back should follow it. The
// controller must exist; UpdatePhase has checked that.
s32 EelIdleState::HopTest()
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    object* pDest = m_Destination ? g_ObjMgr.LockObject(m_Destination) : nullptr;
    if (!pDest || !pNPC)
        return 0;
    const guid h = pSC->FindEelHoleToward(pDest->GetPosition());
    object* pNext = h ? g_ObjMgr.LockObject(h) : nullptr;
    if (!pNext)
    {
        // No hole leads on from here, so the trip is given up and the next one starts with a new
        // destination.
        m_Destination = 0;
        return 0;
    }
    // The time for this leg alone, from where the body still is to the next hole; a trip over
    // several holes gets a new time at each.
    m_TravelTime = (pNext->GetPosition() - pNPC->GetPosition()).Length() / EEL_IDLE_HOP_SPEED;
    m_TravelTimer = 0.0f;
    eel_Hop(pSC, h);
    return EELIDLE_TRAVEL;
}

s32 EelIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC)
        return 0;
    eel_StayInHole(pSC, GetOwnerNPC());
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case EELIDLE_UNDERGROUND:
        // Both timers run only in this phase. With the defaults of 3 s and 5 s the eel looks
        // around after 3 s underground, which zeroes the look timer but not the wander timer, and
        // sets off after 2 s more.
        m_LookTimer += Dt;
        m_WanderTimer += Dt;
        // An eel without a usable hole does not wait for the wander delay; it looks for one on
        // every step spent in this phase.
        if (m_WanderTimer >= m_WanderDelay || !pSC->GetOccupiedHole() || !g_ObjMgr.LockObject(pSC->GetOccupiedHole()))
        {
            m_Destination = pSC->PickFreeEelHole();
            if (const s32 Hop = HopTest())
                p = Hop;
            else
            {
                m_Destination = 0;
                // A failed search starts the wander delay again, so an eel that has its hole does
                // not search on every step.
                m_WanderTimer = 0.0f;
                p = EELIDLE_UNDERGROUND;
            }
        }
        if (m_LookTimer >= m_AnimDelay)
            p = EELIDLE_LOOK;
        break;
    case EELIDLE_TRAVEL:
        m_TravelTimer += Dt;
        if (m_TravelTimer >= m_TravelTime)
        {
            // Comes before HopTest, which changes the occupied hole; afterwards the dust would
            // rise at the hole not yet reached.
            eel_Footfall(pSC);
            // A trip can take several legs: until the occupied hole is the destination, HopTest
            // picks the next one on the way.
            const s32 Hop = pSC->GetOccupiedHole() != m_Destination ? HopTest() : 0;
            if (Hop)
                p = Hop;
            else
            {
                m_Destination = 0;
                m_WanderTimer = 0.0f;
                p = EELIDLE_UNDERGROUND;
            }
        }
        break;
    case EELIDLE_LOOK:
        if (bDone)
            p = EELIDLE_RETRACT;
        break;
    case EELIDLE_RETRACT:
        if (bDone)
            p = EELIDLE_UNDERGROUND;
        break;
    default: p = EELIDLE_UNDERGROUND; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void EelIdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    switch (Phase)
    {
    case EELIDLE_UNDERGROUND:
    case EELIDLE_TRAVEL:
        // Hidden only on reaching this phase, after the retract animation has ended, so the eel is
        // seen drawing back.
        eel_Surface(pNPC, FALSE);
        aistate_QueueNamedAction(pSC, "idle", 0);
        break;
    case EELIDLE_LOOK:
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "look", 0);
        // Zeroed on entry, so the next look needs a full delay of underground time again.
        m_LookTimer = 0.0f;
        break;
    case EELIDLE_RETRACT:
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "retract", 0);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 EelIdleState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    s32 Choice = Proposed;
    if (pSC && pSC->HasTarget())
    {
        AIState* pAttack = pSC->FindStateByType(STATE_ATTACK);
        // An eel whose attack state is missing or not usable keeps the proposed state even with a
        // target in view.
        if (pAttack && pAttack->IsUsable())
            Choice = STATE_ATTACK;
    }
    return AIState::FilterStateChange(Choice);
}

aistate_fields EelIdleState::Fields()
{
    // The last number must match the rows above it.
    return {{{"Look Around Delay", "AnimDelay", AISTATE_FIELD_FLOAT, &m_AnimDelay},
             {"Wander Delay", "WanderDelay", AISTATE_FIELD_FLOAT, &m_WanderDelay}},
            2};
}

//------------------------------------------------------------------ attack

EelAttackState::EelAttackState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_ATTACK, pController), m_AttackRadius(500.0f), m_AttackDelay(1.0f),
      m_TimeoutDuration(10.0f), m_AttackTimer(0.0f), m_TargetHole(0), m_TravelTimer(0.0f), m_TravelTime(0.0f),
      m_HolePickTimer(0.0f)
{
}

void EelAttackState::Reset()
{
    m_Phase = 0;
    m_TargetHole = 0;
    m_TravelTimer = 0.0f;
    m_TravelTime = 0.0f;
    // With the timer at zero the first strike also has to wait out the attack delay.
    m_AttackTimer = 0.0f;
    m_HolePickTimer = 0.0f;
    AIState::Reset();
}

const char* EelAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case EELATTACK_WARN: return "Warning others";
    case EELATTACK_WAIT: return "Waiting to attack";
    case EELATTACK_TRAVEL: return "Moving underground";
    case EELATTACK_BURST: return "Bursting";
    case EELATTACK_WHIP: return "Whipping";
    case EELATTACK_STRIKE: return "Striking";
    case EELATTACK_IDLE: return "Idling";
    case EELATTACK_RETRACT: return "Retracting";
    default: return AIState::GetPhaseName(Phase);
    }
}

// Usability follows the attack ability; EelIdleState tests it before handing over.
void EelAttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

// Finds the three objects the hole tests compare: the next hole toward m_TargetHole, the current
// hole and the target. On FALSE some of the pointers may still be null, so callers must not use
// them.
qbool EelAttackState::NextHole(object** ppNext, object** ppCurrent, object** ppTarget)
{
    StateController* pSC = GetController();
    object* pTargetHole = m_TargetHole ? g_ObjMgr.LockObject(m_TargetHole) : nullptr;
    *ppCurrent = pSC->GetOccupiedHole() ? g_ObjMgr.LockObject(pSC->GetOccupiedHole()) : nullptr;
    *ppTarget = g_ObjMgr.LockObject(GetTargetGuid());
    const guid h = pTargetHole ? pSC->FindEelHoleToward(pTargetHole->GetPosition()) : 0;
    *ppNext = h ? g_ObjMgr.LockObject(h) : nullptr;
    if (pTargetHole && *ppCurrent && *ppTarget && *ppNext)
        return TRUE;
    // Dropping the target hole makes UpdatePhase choose another near the target's present
    // position.
    m_TargetHole = 0;
    return FALSE;
}

// Hops one hole toward the target if that brings the eel nearer, and returns the travel phase;
// otherwise returns 0.
s32 EelAttackState::TravelTest()
{
    object *pNext = nullptr, *pCurrent = nullptr, *pTarget = nullptr;
    if (!NextHole(&pNext, &pCurrent, &pTarget))
        return 0;
    const f32 Ahead = eel_Distance(pNext, pTarget);
    // The next hole must be strictly nearer to the target than the current one. An equal distance
    // is refused, which keeps the eel from hopping back and forth between two holes equally far
    // away.
    if (!(Ahead < eel_Distance(pCurrent, pTarget)))
    {
        m_TargetHole = 0;
        return 0;
    }
    m_TravelTime = Ahead / EEL_ATTACK_HOP_SPEED;
    eel_Hop(GetController(), pNext->GetGuid());
    return EELATTACK_TRAVEL;
}

// Makes the same comparison as TravelTest for a surfaced eel, but does not hop: the eel first
// plays its retract, then waits, and there TravelTest makes the move.
s32 EelAttackState::RetractTest()
{
    object *pNext = nullptr, *pCurrent = nullptr, *pTarget = nullptr;
    if (!NextHole(&pNext, &pCurrent, &pTarget))
        return 0;
    if (eel_Distance(pCurrent, pTarget) > eel_Distance(pNext, pTarget))
        return EELATTACK_RETRACT;
    // No nearer hole on the way to this one, so a fresh choice is made as the target moves.
    m_TargetHole = 0;
    return 0;
}

s32 EelAttackState::BurstTest()
{
    return aistate_TargetDistance(GetController()) <= EEL_BURST_REACH * m_AttackRadius ? EELATTACK_BURST : 0;
}

s32 EelAttackState::StrikeTest()
{
    NPCObject* pNPC = GetOwnerNPC();
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    // Without a sense controller the target counts as just sensed, and the plain delay applies.
    const f32 Unsensed = pSenses ? pSenses->GetTimeSinceSensed() : 0.0f;
    // With a delay of 1 s and a target unsensed for 3 s, the strike waits 1 + 0.2 * 3 = 1.6 s.
    if (m_AttackTimer < m_AttackDelay + EEL_UNSENSED_DELAY * Unsensed ||
        aistate_TargetDistance(GetController()) > m_AttackRadius)
        return 0;
    // Whip and strike are equally likely.
    return q_irand(0, 1) == 1 ? EELATTACK_WHIP : EELATTACK_STRIKE;
}

s32 EelAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    if (!pSC || !pTarget || !pSC->GetGroupCombatManager())
        return 0;
    eel_StayInHole(pSC, GetOwnerNPC());
    m_HolePickTimer += Dt;
    // The timer also runs while a hole is chosen. A hole dropped after a long hold is therefore
    // replaced on the next step, while repeated failures are spaced half a second apart.
    if (m_TargetHole == 0 && m_HolePickTimer >= EEL_HOLE_PICK_TIME)
    {
        m_TargetHole = pSC->FindColonyHoleNear(pTarget->GetPosition());
        m_HolePickTimer = 0.0f;
    }
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case EELATTACK_WARN:
    case EELATTACK_RETRACT:
        if (bDone)
            p = EELATTACK_WAIT;
        break;
    case EELATTACK_WAIT:
        // Travel is tried before bursting, so an eel already within burst reach still moves to a
        // nearer hole first.
        if (const s32 t = TravelTest())
            p = t;
        else if (const s32 b = BurstTest())
            p = b;
        else if (bDone)
            p = EELATTACK_WAIT;
        break;
    case EELATTACK_TRAVEL:
        m_TravelTimer += Dt;
        if (m_TravelTimer >= m_TravelTime)
        {
            // TravelTest sets the time of the next leg but leaves the timer alone, so it is zeroed
            // here before another leg can begin.
            m_TravelTimer = 0.0f;
            eel_Footfall(pSC);
            const s32 t = TravelTest();
            p = t ? t : EELATTACK_WAIT;
        }
        break;
    case EELATTACK_BURST:
    case EELATTACK_WHIP:
    case EELATTACK_STRIKE:
        if (bDone)
        {
            // Zeroed before StrikeTest, so with a delay above zero no blow follows directly on
            // another and the eel idles in between; a delay of 0 lets blows chain.
            m_AttackTimer = 0.0f;
            // Moving nearer comes before striking again.
            s32 t = RetractTest();
            if (!t)
                t = StrikeTest();
            p = t ? t : EELATTACK_IDLE;
        }
        break;
    case EELATTACK_IDLE:
    {
        m_AttackTimer += Dt;
        if (pSC->IsAngry())
            m_AttackTimer += Dt;
        NPCObject* pNPC = GetOwnerNPC();
        SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
        if (pSenses && pSenses->GetTimeSinceSensed() > m_TimeoutDuration)
            p = EELATTACK_RETRACT;
        s32 t = RetractTest();
        if (!t)
            t = StrikeTest();
        if (t)
            p = t;
        else if (bDone)
            p = EELATTACK_IDLE;
        break;
    }
    // Phase 0 after Reset arrives here, so a fresh attack begins by warning the others.
    default: p = EELATTACK_WARN; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void EelAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    const guid Target = pSC ? pSC->GetTargetGuid() : 0;
    switch (Phase)
    {
    case EELATTACK_WARN:
        // Leaves the eel shown or hidden as it was; the wait that follows puts it underground.
        aistate_QueueTargetSpotted(pSC);
        break;
    case EELATTACK_WAIT:
    case EELATTACK_TRAVEL:
        eel_Surface(pNPC, FALSE);
        aistate_QueueNamedAction(pSC, "idle", Target);
        break;
    case EELATTACK_BURST:
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "burst", Target);
        break;
    case EELATTACK_WHIP:
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "whip", Target);
        break;
    case EELATTACK_STRIKE:
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "strike", Target);
        break;
    case EELATTACK_IDLE:
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "idle", Target);
        break;
    case EELATTACK_RETRACT:
        // Still drawn and solid while it draws back; the wait phase hides it once the animation is
        // over.
        eel_Surface(pNPC, TRUE);
        aistate_QueueNamedAction(pSC, "retract", 0);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 EelAttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    s32 Choice = Proposed;
    // The lost-target check applies only while waiting underground, so a surfaced eel retracts
    // before this check can send it to idle.
    if (pSC && !pSC->HasTarget() && m_Phase == EELATTACK_WAIT)
    {
        NPCObject* pNPC = GetOwnerNPC();
        SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
        // Either reason is enough: the target unsensed for longer than the timeout, or the last
        // target gone, which needs no waiting.
        if ((pSenses && pSenses->GetTimeSinceSensed() > m_TimeoutDuration) || pSC->IsLastTargetGone())
            Choice = STATE_IDLE;
    }
    return AIState::FilterStateChange(Choice);
}

aistate_fields EelAttackState::Fields()
{
    return {{{"Attack Radius", "EelAttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Attack Delay", "EelAttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Timeout Duration", "EelAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            3};
}
