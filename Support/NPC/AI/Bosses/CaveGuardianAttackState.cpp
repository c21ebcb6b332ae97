// The cave guardian's melee, minion-calling and ranged states.
#include "Support/NPC/AI/Bosses/CaveGuardianAttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_math.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cmath>

namespace
{
// With a radius of 500 the guardian sets off only beyond 625, while the walk is given 500 as its
// arrive distance. The gap between the two keeps a target that shifts a little from starting a new
// walk each time.
constexpr f32 CAVEGUARDIAN_REACH_FACTOR = 1.25f;   // beyond a radius by this factor, the guardian moves
constexpr f32 CAVEGUARDIAN_TURN_ANGLE = 0.2617994f; // 15 degrees
constexpr f32 CAVEGUARDIAN_MINION_TURN_ANGLE = 0.349066f; // 20 degrees
constexpr f32 CAVEGUARDIAN_WIDE_TURN = 1.5707964f;  // 90 degrees: the half-turn animations
constexpr s32 CAVEGUARDIAN_WEAPON_RANGED = 2;
const char* const s_GuardianTurns[4] = {"turn_left_180", "turn_left", "turn_right", "turn_right_180"};
// StepPhase recognises a combo's last step by comparing against this text, so the name in the
// combo table and this one must stay the same.
const char* const s_StandAttack = "stand_attack";

// The combo table: rows by health, each a list of animation names.
struct caveguardian_combo
{
    // Counts the filled entries of Steps. Entries from Length on are null and must never reach the
    // string compare in StepPhase or the animation queue.
    s32 Length;
    const char* Steps[4];
};
// ComboRow returns the index into this table, so its four rows and the four health bands go
// together. Each row ends in "stand_attack", which is played as two phases: standing up, then the
// attack itself.
const caveguardian_combo s_Combos[4] = {
    {1, {"stand_attack", nullptr, nullptr, nullptr}},
    {2, {"claw", "stand_attack", nullptr, nullptr}},
    {3, {"claw", "bite", "stand_attack", nullptr}},
    {4, {"claw", "bite", "claw", "stand_attack"}},
};

// Gives 0 without a controller or an NPC, which the turn tests read as already facing the target,
// so no turn is asked for.
f32 caveguardian_Bearing(StateController* pSC, NPCObject* pNPC)
{
    return (pSC && pNPC) ? aistate_Bearing(pSC->GetWorldTargetOffset(), pNPC->GetHeading()) : 0.0f;
}

// The turn toward the controller's target by its bearing.
void caveguardian_QueueTurn(StateController* pSC, NPCObject* pNPC)
{
    boss_QueueNamed(pSC, boss_TurnAnim(caveguardian_Bearing(pSC, pNPC), CAVEGUARDIAN_WIDE_TURN, s_GuardianTurns),
                    pSC ? pSC->GetTargetGuid() : 0);
}
} // namespace

//------------------------------------------------------------------ the melee base

CaveGuardianMeleeState::CaveGuardianMeleeState(const char* pName, StateController* pController)
    : AIState(pName, STATE_ATTACK, pController), m_AttackIdleRadius(500.0f), m_AttackRadius(500.0f),
      m_AttackDelay(-1.0f), m_AttackTimeoutDuration(6.0f), m_AttackTimer(0.0f), m_Distance(0.0f)
{
}

// Must run before the nav and close tests of the same tick, since it fills the distance they read.
// On FALSE no timer has moved, so the attack delay stands still while there is no target or no
// group combat manager.
qbool CaveGuardianMeleeState::BeginTick(f32 Dt)
{
    StateController* pSC = m_pController;
    if (!pSC || !g_ObjMgr.LockObject(pSC->GetTargetGuid()) || !pSC->GetGroupCombatManager())
        return FALSE;
    m_Reach.Timer += Dt;
    // Anger doubles the timer's pace, not the delay: a delay of 3 s is over after 1.5 s of anger,
    // and time already counted is kept when the mood changes.
    m_AttackTimer += pSC->IsAngry() ? 2.0f * Dt : Dt;
    // The more it is hurt the faster it plays: 4/3 at no health.
    if (NPCObject* pNPC = GetOwnerNPC())
        pNPC->SetAnimSpeed(1.0f + (1.0f - pNPC->GetHealthFraction()) / 3.0f);
    m_Distance = aistate_TargetDistance(pSC);
    return TRUE;
}

// Being off the nav mesh comes before being too far, so the guardian first finds its way back to a
// nav point and chases afterwards. The output is written only when the result is TRUE; callers
// rely on that.
qbool CaveGuardianMeleeState::NavTest(s32 NavPhase, s32 FarPhase, s32* pOut)
{
    NPCObject* pNPC = GetOwnerNPC();
    if (pNPC && !g_NavController.InNavSphere(pNPC->GetPosition(), 0, AISTATE_NAV_MARGIN))
        *pOut = NavPhase;
    else if (m_Distance > CAVEGUARDIAN_REACH_FACTOR * m_AttackIdleRadius)
        *pOut = FarPhase;
    else
        return FALSE;
    return TRUE;
}

// Closing in waits for the attack delay, so between attacks the guardian stays at its idle radius
// and steps nearer only when it may strike. With the default delay of -1 the timer, which starts
// at 0, never holds it back.
qbool CaveGuardianMeleeState::CloseTest(s32 Phase, s32* pOut)
{
    if (m_AttackTimer < m_AttackDelay || m_Distance <= CAVEGUARDIAN_REACH_FACTOR * m_AttackRadius)
        return FALSE;
    *pOut = Phase;
    return TRUE;
}

// Takes the size of the bearing, so left and right count alike; the side is chosen later, when the
// turn animation is queued. An angle exactly at the limit needs no turn.
qbool CaveGuardianMeleeState::TurnTest(s32 Phase, f32 Angle, s32* pOut)
{
    if (std::fabs(caveguardian_Bearing(m_pController, GetOwnerNPC())) <= Angle)
        return FALSE;
    *pOut = Phase;
    return TRUE;
}

qbool CaveGuardianMeleeState::FlinchStarted() const
{
    return (m_pController && (m_pController->GetFlags() & SC_FLAG_FLINCH_STARTED)) ? TRUE : FALSE;
}

// Reach is refreshed in every phase, but this class makes a request of its own only outside the
// held phases. While an attack is under way the proposal goes to the base as it came.
s32 CaveGuardianMeleeState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    m_Reach.Refresh(pSC, m_AttackRadius);
    s32 Request = Proposed;
    if (!HoldsStateChange())
    {
        if (pSC->HasTarget())
        {
            // A target that can't be reached is handed to the ranged state, provided the
            // controller has one; otherwise the guardian keeps to the proposal it was given.
            if (!m_Reach.bReachable && pSC->HasState(STATE_RANGEDATTACK))
                Request = STATE_RANGEDATTACK;
        }
        else
            Request = aistate_LostTargetChoice(pSC, m_AttackTimeoutDuration, Proposed);
    }
    return AIState::FilterStateChange(Request);
}

// The entries point at this object's own members, so the table is built afresh on each call and
// must not be used after the state is gone. The number at the end has to match the entries listed.
aistate_fields CaveGuardianMeleeState::Fields()
{
    return {{{"Attack Delay", "AttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Attack Idle Radius", "AttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Radius", "AttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Timeout Duration", "AttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_AttackTimeoutDuration}},
            4};
}

void CaveGuardianMeleeState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool CaveGuardianMeleeState::SetProperty(const char* pPath, const prop_query& Query)
{
    // The result has three meanings: negative says the path is none of these fields and the base
    // should try it, 0 says the field was found but not set, and above 0 says it was set.
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool CaveGuardianMeleeState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void CaveGuardianMeleeState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}

//------------------------------------------------------------------ the melee guardian

CaveGuardianAttackState::CaveGuardianAttackState(const char* pName, StateController* pController)
    : CaveGuardianMeleeState(pName, pController), m_ComboIndex(-1), m_ComboStep(0)
{
}

// Index -1 means no combo is running, so the next one starts from the health at that time. Phase 0
// is none of this state's own phases, which begin at 5. The target counts as reachable at first,
// so an old result can't send the guardian off to its ranged state.
void CaveGuardianAttackState::Reset()
{
    m_ComboIndex = -1;
    m_ComboStep = 0;
    m_Reach.Timer = 0.0f;
    m_Reach.bReachable = TRUE;
    m_Phase = 0;
    m_AttackTimer = 0.0f;
    AIState::Reset();
}

// Index 0 counts as a combo under way, unlike the -1 set by Reset. The next ComboStart therefore
// goes on to ComboStepTest, where the step becomes 1, meets row 0's length of 1 and ends the
// combo, which also sets the attack timer back to 0.
void CaveGuardianAttackState::OnControllerReset()
{
    m_ComboIndex = 0;
    m_ComboStep = 0;
}

const char* CaveGuardianAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case CAVEGUARDIAN_WAIT: return "Waiting";
    case CAVEGUARDIAN_CHASE: return "Chasing";
    case CAVEGUARDIAN_CLOSE: return "Closing";
    case CAVEGUARDIAN_TURN: return "Turning";
    case CAVEGUARDIAN_ATTACK: return "Attacking";
    case CAVEGUARDIAN_STAND: return "Standing";
    case CAVEGUARDIAN_STAND_ATTACK: return "Attacking from Stand";
    case CAVEGUARDIAN_NAV: return "Finding nearest nav";
    default: return AIState::GetPhaseName(Phase);
    }
}

// Covers the strike and both halves of the standing attack, so a lost or unreachable target
// doesn't make this class ask for another state halfway through a move.
qbool CaveGuardianAttackState::HoldsStateChange() const
{
    return (m_Phase == CAVEGUARDIAN_ATTACK || m_Phase == CAVEGUARDIAN_STAND || m_Phase == CAVEGUARDIAN_STAND_ATTACK)
               ? TRUE
               : FALSE;
}

// A limit belongs to the lower band: full health gives row 0, exactly 0.75 gives row 1, 0.5 gives
// row 2, and 0.25 or less gives row 3 with its four steps.
s32 CaveGuardianAttackState::ComboRow(f32 h)
{
    if (h > 0.75f)
        return 0;
    if (h > 0.5f)
        return 1;
    if (h > 0.25f)
        return 2;
    return 3;
}

// Needs an index of 0 to 3 and a step below that row's length; both callers see to this first. The
// "stand_attack" step maps to the standing phase, and the attack follows from there without the
// step moving on.
s32 CaveGuardianAttackState::StepPhase() const
{
    const char* pStep = s_Combos[m_ComboIndex].Steps[m_ComboStep];
    return q_strcmp(pStep, s_StandAttack) == 0 ? CAVEGUARDIAN_STAND : CAVEGUARDIAN_ATTACK;
}

// Clearing the timer here makes the attack delay run from the end of a combo, not from its first
// blow.
void CaveGuardianAttackState::EndCombo()
{
    m_ComboIndex = -1;
    m_ComboStep = 0;
    m_AttackTimer = 0.0f;
}

// A combo already running goes on without regard to the delay. This is how one resumes after a
// closing walk or a turn came between two steps: those tests won before the step was advanced, so
// it is advanced here instead.
qbool CaveGuardianAttackState::ComboStart(s32* pOut)
{
    if (m_ComboIndex > -1)
        return ComboStepTest(pOut);
    if (m_AttackTimer < m_AttackDelay)
        return FALSE;
    NPCObject* pNPC = GetOwnerNPC();
    // The row is fixed when the combo starts, so health lost during it changes only the next one.
    // Without an NPC, full health is assumed, giving the single-step row.
    m_ComboIndex = ComboRow(pNPC ? pNPC->GetHealthFraction() : 1.0f);
    m_ComboStep = 0;
    *pOut = StepPhase();
    return TRUE;
}

qbool CaveGuardianAttackState::ComboStepTest(s32* pOut)
{
    // An index outside the table (the controller's reset leaves 0) is taken as row 0.
    if (m_ComboIndex < 0 || m_ComboIndex > 3)
        m_ComboIndex = 0;
    // The step moves on before it is tested. In row 2, of length 3, a finished claw leads to step
    // 1, the bite, then to step 2, the standing attack; step 3 is past the end and closes the
    // combo.
    m_ComboStep++;
    if (m_ComboStep < s_Combos[m_ComboIndex].Length)
    {
        *pOut = StepPhase();
        return TRUE;
    }
    EndCombo();
    return FALSE;
}

// A tick first runs BeginTick, then picks a phase from the present one and the state of the goal
// queue, and passes the pick to the base. Most phases choose again only once the queue has run
// empty; a flinch can cut the attacking ones short.
s32 CaveGuardianAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    if (!BeginTick(Dt))
        return 0;
    const qbool bDone = m_pController->IsGoalQueueEmpty();
    s32 p = Proposed;
    // The order matters: the combo tests change the combo index and step, so they must come last
    // and run only when no move or turn is needed. Each flag leaves out a test the finished phase
    // has already dealt with. If nothing applies, the guardian waits.
    auto Chain = [&](bool bNav, bool bClose, bool bTurn, bool bStep) {
        s32 q = 0;
        if ((bNav && NavTest(CAVEGUARDIAN_NAV, CAVEGUARDIAN_CHASE, &q)) || (bClose && CloseTest(CAVEGUARDIAN_CLOSE, &q)) ||
            (bTurn && TurnTest(CAVEGUARDIAN_TURN, CAVEGUARDIAN_TURN_ANGLE, &q)) ||
            (bStep ? ComboStepTest(&q) : ComboStart(&q)))
            return q;
        return static_cast<s32>(CAVEGUARDIAN_WAIT);
    };
    switch (m_Phase)
    {
    case CAVEGUARDIAN_WAIT:
    {
        s32 q = 0;
        if (NavTest(CAVEGUARDIAN_NAV, CAVEGUARDIAN_CHASE, &q) || CloseTest(CAVEGUARDIAN_CLOSE, &q) ||
            TurnTest(CAVEGUARDIAN_TURN, CAVEGUARDIAN_TURN_ANGLE, &q) || ComboStart(&q))
            p = q;
        if (bDone)
            p = CAVEGUARDIAN_WAIT;
        break;
    }
    case CAVEGUARDIAN_CHASE:
        if (bDone)
            p = Chain(false, true, true, false);
        break;
    case CAVEGUARDIAN_CLOSE:
        if (bDone)
            p = Chain(false, false, true, false);
        break;
    // No second turn is tried, so a turn that ends a little off its mark leads on to the attack or
    // the wait and can't repeat itself endlessly.
    case CAVEGUARDIAN_TURN:
        if (bDone)
            p = Chain(false, false, false, false);
        break;
    case CAVEGUARDIAN_ATTACK:
        // The step advances only if the target is still near and in front. If a walk or a turn is
        // needed first, the step stays and ComboStart advances it afterwards.
        if (bDone)
            p = Chain(false, true, true, true);
        else if (FlinchStarted())
            p = CAVEGUARDIAN_ATTACK; // the same step again
        break;
    case CAVEGUARDIAN_STAND:
        if (bDone)
            p = CAVEGUARDIAN_STAND_ATTACK;
        else if (FlinchStarted())
        {
            // A flinch while standing up cancels the attack that would follow and sets the timer
            // to 0, so the guardian must sit out its whole delay again.
            EndCombo();
            p = CAVEGUARDIAN_WAIT;
        }
        break;
    case CAVEGUARDIAN_STAND_ATTACK:
        // The combo is on its last step here, so the step test normally ends it and leads to the
        // wait. If a walk or turn comes first, ComboStart ends it later.
        if (bDone)
            p = Chain(false, true, true, true);
        else if (FlinchStarted())
        {
            EndCombo();
            p = CAVEGUARDIAN_WAIT;
        }
        break;
    default: p = Chain(true, true, true, false); break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void CaveGuardianAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case CAVEGUARDIAN_WAIT: aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target); break;
    case CAVEGUARDIAN_CHASE:
        // The run may stop at the idle radius; the slower jog of the closing phase covers the
        // rest, down to the attack radius.
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
            g->m_ArriveDistance = m_AttackIdleRadius;
        break;
    case CAVEGUARDIAN_CLOSE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
            g->m_ArriveDistance = m_AttackRadius;
        break;
    case CAVEGUARDIAN_TURN: caveguardian_QueueTurn(pSC, GetOwnerNPC()); break;
    case CAVEGUARDIAN_ATTACK:
    {
        // Index and step are checked again, so that a phase entered with no combo running (index
        // -1) plays row 0's first step and doesn't read outside the table or queue a null name.
        const s32 Row = (m_ComboIndex >= 0 && m_ComboIndex <= 3) ? m_ComboIndex : 0;
        const s32 Step = (m_ComboStep >= 0 && m_ComboStep < s_Combos[Row].Length) ? m_ComboStep : 0;
        boss_QueueNamed(pSC, s_Combos[Row].Steps[Step], Target);
        break;
    }
    case CAVEGUARDIAN_STAND: boss_QueueNamed(pSC, "stand_up", Target); break;
    case CAVEGUARDIAN_STAND_ATTACK: boss_QueueNamed(pSC, s_StandAttack, Target); break;
    case CAVEGUARDIAN_NAV:
        // No nav point anywhere: nothing to walk to, the phase ends at once.
        if (!aistate_QueueGotoNearestNavPoint(pSC, GetOwnerNPC(), NPCANIM_RUN))
            aistate_CloseEmptyQueue(pSC);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

//------------------------------------------------------------------ the minion-calling guardian

CaveGuardianMinionAttackState::CaveGuardianMinionAttackState(const char* pName, StateController* pController)
    : CaveGuardianMeleeState(pName, pController), m_bCalling(FALSE), m_bCallRequested(FALSE), m_CallTimer(0.0f)
{
}

void CaveGuardianMinionAttackState::Reset()
{
    // A call under way goes on when the state comes back.
    m_Reach.Timer = 0.0f;
    m_Reach.bReachable = TRUE;
    m_Phase = 0;
    m_AttackTimer = 0.0f;
    AIState::Reset();
}

const char* CaveGuardianMinionAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case CAVEGUARDIANMINION_WAIT: return "Waiting";
    case CAVEGUARDIANMINION_CALL: return "Calling minions!!!!";
    case CAVEGUARDIANMINION_CHASE: return "Chasing";
    case CAVEGUARDIANMINION_CLOSE: return "Closing";
    case CAVEGUARDIANMINION_TURN: return "Turning";
    case CAVEGUARDIANMINION_ATTACK: return "Attacking";
    case CAVEGUARDIANMINION_STAND_ATTACK: return "Attacking from Stand";
    case CAVEGUARDIANMINION_NAV: return "Finding nearest nav";
    default: return AIState::GetPhaseName(Phase);
    }
}

qbool CaveGuardianMinionAttackState::HoldsStateChange() const
{
    return (m_Phase == CAVEGUARDIANMINION_CALL || m_Phase == CAVEGUARDIANMINION_ATTACK ||
            m_Phase == CAVEGUARDIANMINION_STAND_ATTACK)
               ? TRUE
               : FALSE;
}

// With 4 records, full health counts 1, health at 0.6 gives int(1.6) + 1 = 2, and at 0.25 it gives
// 4. No health would give 5 and is capped at 4. A maximum health of 0 is taken as full health,
// which avoids the division, and an empty list gives 0.
s32 CaveGuardianMinionAttackState::CountedRecords() const
{
    NPCObject* pNPC = GetOwnerNPC();
    const f32 Max = pNPC ? pNPC->GetMaxHealth() : 0.0f;
    const f32 h = Max != 0.0f ? pNPC->GetHealth() / Max : 1.0f;
    const s32 n = q_TruncClamp((1.0f - h) * static_cast<f32>(m_Minions.Count()), -1, m_Minions.Count()) + 1;
    return n < m_Minions.Count() ? (n < 0 ? 0 : n) : m_Minions.Count();
}

// Works in two halves: while a call runs it only counts time and then brings the minions back;
// otherwise it looks for a reason to call. The number of records is worked out anew each tick, so
// health lost during the wait can bring back more minions than were counted when the call began.
void CaveGuardianMinionAttackState::UpdateCall(f32 Dt)
{
    const s32 n = CountedRecords();
    if (m_bCalling)
    {
        m_CallTimer += Dt;
        if (m_CallTimer < CAVEGUARDIAN_CALL_TIME)
            return;
        for (s32 i = 0; i < n; i++)
        {
            // Plain locking isn't enough here, as a minion to be brought back may be deactivated.
            // The type is checked before the cast to an NPC.
            object* pObj = m_Minions[i].Minion ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Minions[i].Minion) : nullptr;
            if (!pObj || pObj->GetType() != NPC_TYPE_ID)
                continue;
            NPCObject* pMinion = static_cast<NPCObject*>(pObj);
            // A minion that lives and is under control is left alone.
            if (pMinion->GetHealth() > 0.0f && pMinion->IsStateControllerEnabled())
                continue;
            boss_spawn_list::BringBack(m_Minions[i]);
        }
        m_bCalling = FALSE;
        return;
    }
    // Without this an empty list would look like a list with nobody left alive, and the guardian
    // would call again and again.
    if (m_Minions.Count() == 0)
        return;
    // One living minion among the counted records is enough to put off the call. Records beyond
    // the count are not looked at, so a living minion there doesn't hold it back.
    for (s32 i = 0; i < n; i++)
    {
        object* pObj = m_Minions[i].Minion ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Minions[i].Minion) : nullptr;
        if (pObj && pObj->IsCharacter() && static_cast<CharacterObject*>(pObj)->IsAlive(TRUE))
            return; // one is still up
    }
    // The two flags have separate lives: the first runs the 7 s wait, the second asks UpdatePhase
    // for the calling phase and is cleared on entering it. The minions therefore return even if a
    // flinch cuts the stand-up short.
    m_bCalling = TRUE;
    m_bCallRequested = TRUE;
    m_CallTimer = 0.0f;
}

qbool CaveGuardianMinionAttackState::AttackTest(s32* pOut)
{
    if (m_AttackTimer < m_AttackDelay)
        return FALSE;
    *pOut = CAVEGUARDIANMINION_ATTACK;
    return TRUE;
}

s32 CaveGuardianMinionAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // Runs ahead of the target check, so a call's wait goes on counting in ticks that have no
    // target.
    UpdateCall(Dt);
    if (!BeginTick(Dt))
        return 0;
    const qbool bDone = m_pController->IsGoalQueueEmpty();
    s32 p = Proposed;
    // Same order as in the melee guardian, but the attack test changes nothing, so a single flag
    // can leave it out. It is left out after an attack, which then leads to a walk, a turn or the
    // wait.
    auto Chain = [&](bool bNav, bool bClose, bool bTurn, bool bAttack) {
        s32 q = 0;
        if ((bNav && NavTest(CAVEGUARDIANMINION_NAV, CAVEGUARDIANMINION_CHASE, &q)) ||
            (bClose && CloseTest(CAVEGUARDIANMINION_CLOSE, &q)) ||
            (bTurn && TurnTest(CAVEGUARDIANMINION_TURN, CAVEGUARDIAN_MINION_TURN_ANGLE, &q)) || (bAttack && AttackTest(&q)))
            return q;
        return static_cast<s32>(CAVEGUARDIANMINION_WAIT);
    };
    switch (m_Phase)
    {
    case CAVEGUARDIANMINION_WAIT:
    {
        s32 q = 0;
        if (NavTest(CAVEGUARDIANMINION_NAV, CAVEGUARDIANMINION_CHASE, &q) || CloseTest(CAVEGUARDIANMINION_CLOSE, &q) ||
            TurnTest(CAVEGUARDIANMINION_TURN, CAVEGUARDIAN_MINION_TURN_ANGLE, &q) || AttackTest(&q))
            p = q;
        if (bDone)
            p = CAVEGUARDIANMINION_WAIT;
        break;
    }
    case CAVEGUARDIANMINION_CALL:
        if (bDone)
            p = CAVEGUARDIANMINION_STAND_ATTACK;
        else if (FlinchStarted())
            p = CAVEGUARDIANMINION_WAIT;
        break;
    case CAVEGUARDIANMINION_CHASE:
        if (bDone)
            p = Chain(false, true, true, true);
        break;
    case CAVEGUARDIANMINION_CLOSE:
        if (bDone)
            p = Chain(false, false, true, true);
        break;
    case CAVEGUARDIANMINION_TURN:
        if (bDone)
            p = Chain(false, false, false, true);
        break;
    case CAVEGUARDIANMINION_ATTACK:
        if (bDone)
            p = Chain(false, true, true, false);
        else if (FlinchStarted())
            p = CAVEGUARDIANMINION_ATTACK;
        break;
    case CAVEGUARDIANMINION_STAND_ATTACK:
        if (bDone)
            p = Chain(false, true, true, false);
        else if (FlinchStarted())
            p = CAVEGUARDIANMINION_WAIT;
        break;
    default: p = Chain(true, true, true, true); break;
    }
    // A pending call overrides whatever the present phase chose, even an attack under way. A
    // request raised while there is no target stays set until a tick gets this far.
    if (m_bCallRequested)
        p = CAVEGUARDIANMINION_CALL;
    return AIState::UpdatePhase(Dt, p);
}

void CaveGuardianMinionAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case CAVEGUARDIANMINION_WAIT: aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target); break;
    case CAVEGUARDIANMINION_CALL:
        // Cleared on entry and not when the phase is proposed, so the request stands until the
        // phase has really begun.
        m_bCallRequested = FALSE;
        boss_QueueNamed(pSC, "stand_up", Target);
        break;
    case CAVEGUARDIANMINION_CHASE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
            g->m_ArriveDistance = m_AttackIdleRadius;
        break;
    case CAVEGUARDIANMINION_CLOSE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
            g->m_ArriveDistance = m_AttackRadius;
        break;
    case CAVEGUARDIANMINION_TURN: caveguardian_QueueTurn(pSC, GetOwnerNPC()); break;
    case CAVEGUARDIANMINION_ATTACK:
        // The delay here runs from the start of the blow, while the melee guardian counts from the
        // end of its combo.
        m_AttackTimer = 0.0f;
        aistate_QueueAction(pSC, NPCANIM_ATTACK, Target);
        break;
    case CAVEGUARDIANMINION_STAND_ATTACK: boss_QueueNamed(pSC, s_StandAttack, Target); break;
    case CAVEGUARDIANMINION_NAV:
        if (!aistate_QueueGotoNearestNavPoint(pSC, GetOwnerNPC(), NPCANIM_RUN))
            aistate_CloseEmptyQueue(pSC);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

void CaveGuardianMinionAttackState::EnumerateProperties(prop_enum& List)
{
    CaveGuardianMeleeState::EnumerateProperties(List);
    m_Minions.EnumerateProperties(List, m_Name.Get(), "Max Minion Count");
}

qbool CaveGuardianMinionAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    // The minion list is asked first and answers in the same three ways as the field table; only a
    // negative result passes the path on to the shared melee fields. The count's label must be the
    // same in all the property methods.
    const s32 r = m_Minions.SetProperty(pPath, Query, m_Name.Get(), "Max Minion Count");
    return r >= 0 ? (r ? TRUE : FALSE) : CaveGuardianMeleeState::SetProperty(pPath, Query);
}

qbool CaveGuardianMinionAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    return m_Minions.GetProperty(pOut, pPath, m_Name.Get(), "Max Minion Count") ? TRUE
                                                                                : CaveGuardianMeleeState::GetProperty(pOut, pPath);
}

void CaveGuardianMinionAttackState::ReadSettings(bin_in& In)
{
    m_Minions.ReadSettings(In, m_pController);
    CaveGuardianMeleeState::ReadSettings(In);
}

//------------------------------------------------------------------ the ranged guardian

CaveGuardianRangedAttackState::CaveGuardianRangedAttackState(const char* pName, StateController* pController)
    : AIState(pName, STATE_RANGEDATTACK, pController), m_MeleeRadius(500.0f), m_RangedAttackRange(2000.0f),
      m_RangedAttackDelay(4.0f), m_TimeoutDuration(5.0f), m_Accuracy(90), m_AttackTimer(q_frand(-0.5f, 0.5f))
{
    // Starts as unreachable, the reverse of the melee states, so the guardian doesn't go over to
    // melee before a reach check has said it can get there.
    m_Reach.bReachable = FALSE;
}

void CaveGuardianRangedAttackState::Reset()
{
    if (NPCObject* pNPC = GetOwnerNPC())
        pNPC->SetWeaponMode(CAVEGUARDIAN_WEAPON_RANGED);
    m_Phase = 0;
    // The random start spreads the shots: with the default delay of 4 s the first one comes due
    // between 3.5 and 4.5 s after the reset.
    m_AttackTimer = q_frand(-0.5f, 0.5f);
    m_Reach.Timer = 0.0f;
    m_Reach.bReachable = FALSE;
    AIState::Reset();
}

const char* CaveGuardianRangedAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case CAVEGUARDIANRANGED_IDLE: return "Idle";
    case CAVEGUARDIANRANGED_TURN: return "Turning";
    case CAVEGUARDIANRANGED_SHOOT: return "Attacking";
    default: return AIState::GetPhaseName(Phase);
    }
}

// The attack range matters only here: 0 or less switches the state off, as does an NPC without the
// ranged ability.
void CaveGuardianRangedAttackState::CheckUsable()
{
    SetUsable((m_RangedAttackRange > 0.0f && HasAbility(AIABILITY_RANGED_ATTACK)) ? TRUE : FALSE);
}

s32 CaveGuardianRangedAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC || !g_ObjMgr.LockObject(pSC->GetTargetGuid()))
        return 0;
    m_Reach.Timer += Dt;
    m_AttackTimer += Dt;
    // The controller's target was checked above; this checks the target this state itself reports,
    // which is the one EnterPhase aims its actions at. Both must exist.
    if (!g_ObjMgr.LockObject(GetTargetGuid()))
        return 0;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    // The range is never tested: it shoots whenever its timer allows.
    const qbool bShot = m_AttackTimer >= m_RangedAttackDelay ? TRUE : FALSE;
    const qbool bTurn =
        std::fabs(caveguardian_Bearing(pSC, GetOwnerNPC())) > CAVEGUARDIAN_TURN_ANGLE ? TRUE : FALSE;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case CAVEGUARDIANRANGED_IDLE:
        if (bDone)
            p = CAVEGUARDIANRANGED_IDLE;
        // A shot that is due breaks off the idle at once and goes before a turn, so being turned
        // away from the target doesn't delay it.
        if (bShot)
            p = CAVEGUARDIANRANGED_SHOOT;
        else if (bTurn)
            p = CAVEGUARDIANRANGED_TURN;
        break;
    case CAVEGUARDIANRANGED_TURN:
        if (bDone)
            p = bShot ? CAVEGUARDIANRANGED_SHOOT : CAVEGUARDIANRANGED_IDLE;
        break;
    case CAVEGUARDIANRANGED_SHOOT:
        if (bDone)
        {
            // Restarted when the shot ends, so the time between two shots is the shot's own length
            // plus the delay, give or take half a second.
            m_AttackTimer = q_frand(-0.5f, 0.5f);
            p = bTurn ? CAVEGUARDIANRANGED_TURN : CAVEGUARDIANRANGED_IDLE;
        }
        break;
    default: p = bShot ? CAVEGUARDIANRANGED_SHOOT : (bTurn ? CAVEGUARDIANRANGED_TURN : CAVEGUARDIANRANGED_IDLE); break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void CaveGuardianRangedAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case CAVEGUARDIANRANGED_IDLE: aistate_QueueAction(pSC, NPCANIM_RANGED_IDLE, Target); break;
    case CAVEGUARDIANRANGED_TURN: caveguardian_QueueTurn(pSC, GetOwnerNPC()); break;
    case CAVEGUARDIANRANGED_SHOOT: aistate_QueueAction(pSC, NPCANIM_RANGED_ATTACK, Target); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 CaveGuardianRangedAttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    m_Reach.Refresh(pSC, 1.0f);
    s32 Request = Proposed;
    if (pSC->HasTarget())
    {
        // Melee takes over only when the target is within the switch radius, the controller has
        // such a state and the target can be reached; a near target on an unreachable ledge is
        // still shot at. No phase holds this request back, not even a shot under way.
        if (GetTargetGuid() != 0 && aistate_TargetDistance(pSC) <= m_MeleeRadius && pSC->HasState(STATE_ATTACK) &&
            m_Reach.bReachable)
            Request = STATE_ATTACK;
    }
    else
        Request = aistate_LostTargetChoice(pSC, m_TimeoutDuration, Proposed);
    return AIState::FilterStateChange(Request);
}

aistate_fields CaveGuardianRangedAttackState::Fields()
{
    // The accuracy's path holds a '%': it is joined to the state's name, never formatted.
    return {{{"Switch to Melee Range", "MeleeRadius", AISTATE_FIELD_FLOAT, &m_MeleeRadius},
             {"Ranged Attack Delay", "CaveGuardianRangedAttackDelay", AISTATE_FIELD_FLOAT, &m_RangedAttackDelay},
             {"Ranged Attack Range", "CaveGuardianRangedAttackRange", AISTATE_FIELD_FLOAT, &m_RangedAttackRange},
             {"Ranged Attack Accuracy(1-100%)", nullptr, AISTATE_FIELD_INT, &m_Accuracy},
             {"Timeout Duration", "CaveGuardianRangedAttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration}},
            5};
}

void CaveGuardianRangedAttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool CaveGuardianRangedAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    // As in the melee states, a negative result means the path is none of the fields above, and
    // the base gets its turn.
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool CaveGuardianRangedAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void CaveGuardianRangedAttackState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
