// WarIdleState: archery practice, the patrol over way points with goal-list
// sets and the side-step when pushed.
#include "Support/NPC/AI/WarIdleState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_random.h"

namespace
{
constexpr f32 WARSTATE_STRAY = 150.0f;          // farther than this from its place it walks back
// In radians: 20 * pi / 180 = 0.34906587.
constexpr f32 WARSTATE_FACE_ANGLE = 0.34906587f; // 20 degrees
constexpr s32 WARSTATE_WEAPON_RANGED = 2;
} // namespace

WarIdleState::WarIdleState(const char* pName, StateController* pController)
    : AIState(pName, STATE_IDLE, pController), m_IdleRangedAttackDelay(3.0f), m_ArcheryTarget(0),
      m_CurrentWayPoint(0), m_RangedAttackTimer(0.0f), m_ResumePhase(0)
{
}

WarIdleState::~WarIdleState() {}

// Phase 0 is none of this state's own phases, so the next UpdatePhase falls to its default case
// and picks the starting phase afresh. The current way point is kept.
void WarIdleState::Reset()
{
    m_Phase = 0;
    m_RangedAttackTimer = 0.0f;
    AIState::Reset();
}

const char* WarIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case WARSTATE_PATROL: return "PHASE_WARIDLESTATE_PATROL";
    case WARSTATE_IDLE: return "Idle";
    case WARSTATE_SIDE_STEP: return "Side Stepping";
    case WARSTATE_SHOOT: return "Shoot";
    case WARSTATE_DRAW_WEAPON: return "Draw Weapon";
    case WARSTATE_RETURN: return "Returning To Origin";
    case WARSTATE_FACE: return "Facing Target";
    default: return AIState::GetPhaseName(Phase);
    }
}

// Without an NPC or a target there is nothing to turn to, so the answer is FALSE and callers go on
// to shoot or idle.
qbool WarIdleState::NeedsFace()
{
    NPCObject* pNPC = GetOwnerNPC();
    object* pTarget = m_ArcheryTarget ? g_ObjMgr.LockObject(m_ArcheryTarget) : nullptr;
    if (!pNPC || !pTarget)
        return FALSE;
    return aistate_IsOffBy(pTarget->GetPosition() - pNPC->GetPosition(), pNPC->GetYaw(), WARSTATE_FACE_ANGLE);
}

void WarIdleState::ChooseNextWayPoint()
{
    const s32 Count = GetWayPointCount();
    if (Count == 0)
        return;
    // Way point 0 is the fallback when the current index is outside the list.
    s32 n = 0;
    if (m_CurrentWayPoint >= 0 && m_CurrentWayPoint < Count)
    {
        const patrol_way_point& W = m_WayPoints[static_cast<size_t>(m_CurrentWayPoint)];
        n = W.FixedSuccessor;
        // -1 means no fixed successor, so one is drawn from the list.
        if (n == -1)
        {
            const s32 k = static_cast<s32>(W.Successors.size());
            const s32 i = q_irand(0, k - 1);
            // With three successors i is 0, 1 or 2. With none, k is 0 and no i can pass the check,
            // so the patrol goes to way point 0.
            n = (i >= 0 && i < k) ? W.Successors[static_cast<size_t>(i)] : 0;
        }
    }
    // Successors come from level data and may point outside the list: with 4 way points, a
    // successor of 7 becomes 0. EnterPhase relies on this when it indexes m_WayPoints.
    m_CurrentWayPoint = (n >= 0 && n < Count) ? n : 0;
}

// Works out the next phase from the current one; where a case assigns nothing, the proposed phase
// goes on to the base class.
s32 WarIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    if (!pSC || !pNPC)
        return 0;
    object* pTarget = m_ArcheryTarget ? g_ObjMgr.LockObject(m_ArcheryTarget) : nullptr;
    const f32 Stray = (pNPC->GetInitialPosition() - pNPC->GetPosition()).Length();
    // An empty goal queue is how a phase is known to be over, so EnterPhase has to queue something
    // or close the empty queue.
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case WARSTATE_PATROL:
        if (pNPC->GetPersonalSpaceGuid() != 0)
        {
            m_ResumePhase = WARSTATE_PATROL;
            // The walk is copied now, while it is still the current goal; EnterPhase queues the
            // side-step's own action afterwards.
            m_Interrupted.Keep(pSC->GetCurrentGoal());
            p = WARSTATE_SIDE_STEP;
        }
        // Comes after the push test and overrides it: a walk that is already over goes to its
        // arrival phase, not to a side-step.
        if (bDone)
            p = patrol_ArrivalPhase(this, m_WayPoints, m_CurrentWayPoint);
        break;
    case WARSTATE_IDLE:
        if (!pTarget)
        {
            if (bDone)
                p = WARSTATE_IDLE;
            break;
        }
        if (Stray > WARSTATE_STRAY)
            p = WARSTATE_RETURN;
        // Time counts only while idling with a target. A shot that is due replaces the return
        // chosen above: at 160 units away with 3.1 of 3.0 seconds gone, it faces or shoots first.
        m_RangedAttackTimer += Dt;
        // Turning does not clear the timer, so once it is back in idle and facing the target, the
        // shot follows at the next update.
        if (m_RangedAttackTimer >= m_IdleRangedAttackDelay)
            p = NeedsFace() ? WARSTATE_FACE : WARSTATE_SHOOT;
        break;
    case WARSTATE_SIDE_STEP:
        if (bDone)
            p = m_ResumePhase;
        break;
    case WARSTATE_SHOOT:
    case WARSTATE_RETURN:
        if (bDone)
            p = NeedsFace() ? WARSTATE_FACE : WARSTATE_IDLE;
        break;
    case WARSTATE_DRAW_WEAPON:
    case WARSTATE_FACE:
        if (bDone)
            p = WARSTATE_IDLE;
        break;
    default:
        // Tests the GUID, not the locked object, so a target that is set but can't be found still
        // leads to the archery phases and not to the patrol.
        if (m_ArcheryTarget)
            p = pNPC->GetWeaponMode() == WARSTATE_WEAPON_RANGED ? WARSTATE_IDLE : WARSTATE_DRAW_WEAPON;
        else
            p = m_WayPoints.empty() ? WARSTATE_IDLE : WARSTATE_PATROL;
        break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void WarIdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    // m_Phase still holds the phase being left at this point, which the side-step test needs; the
    // base class is called last on each path.
    NPCObject* pNPC = GetOwnerNPC();
    // Back from a side-step to the walk it interrupted: that walk again, nothing else. Any
    // other phase (a flinch, a defence) queues its own goals and the copy is forgotten.
    if (m_Phase == WARSTATE_SIDE_STEP)
    {
        // Requeue runs only if the interrupted phase is the one being entered. If it fails, the
        // switch below sets up that phase from new, which for a patrol means the next way point.
        const qbool bResume = (Phase == m_ResumePhase && m_Interrupted.Requeue(pSC)) ? TRUE : FALSE;
        m_Interrupted.Forget();
        if (bResume)
        {
            // Returning here skips ChooseNextWayPoint; otherwise each push would make the patrol
            // skip a way point.
            AIState::EnterPhase(Phase);
            return;
        }
    }
    object* pTarget = m_ArcheryTarget ? g_ObjMgr.LockObject(m_ArcheryTarget) : nullptr;
    switch (Phase)
    {
    case WARSTATE_PATROL:
        if (!m_WayPoints.empty())
        {
            // Moves on before walking, so the first walk after construction goes to the successor
            // of way point 0.
            ChooseNextWayPoint();
            const guid Volume = m_WayPoints[static_cast<size_t>(m_CurrentWayPoint)].Volume;
            // A way point without its volume is passed by, never walked to at the world's origin.
            if (Volume && g_ObjMgr.LockObject(Volume))
                aistate_QueueGoto(pSC, Volume, NPCANIM_WALK);
            else
                aistate_CloseEmptyQueue(pSC);
        }
        break;
    case WARSTATE_IDLE: aistate_QueueAction(pSC, pTarget ? NPCANIM_RANGED_IDLE : NPCANIM_IDLE, 0); break;
    case WARSTATE_SIDE_STEP:
    {
        // Of the 100 values, 0 to 50 strafe left (51), 51 to 75 play the combat idle (25) and 76
        // to 99 taunt (24).
        const s32 r = q_irand(0, 99);
        aistate_QueueAction(pSC, r <= 50 ? NPCANIM_STRAFE_LEFT : r <= 75 ? NPCANIM_COMBAT_IDLEANIM : NPCANIM_TAUNT, 0);
        break;
    }
    case WARSTATE_SHOOT:
        // The target's position is handed to the senses before the attack is queued.
        if (pTarget && pNPC && pNPC->GetSenseController())
            pNPC->GetSenseController()->SetBestGuessPosition(pTarget->GetPosition(), 0);
        aistate_QueueAction(pSC, NPCANIM_RANGED_ATTACK, m_ArcheryTarget);
        // Cleared as the shot is queued; the next interval builds up once the idle phase is back.
        m_RangedAttackTimer = 0.0f;
        break;
    case WARSTATE_DRAW_WEAPON:
        // The mode changes at once, not at the end of the animation, so a later start from phase 0
        // finds it set and goes straight to idle.
        if (pNPC)
            pNPC->SetWeaponMode(WARSTATE_WEAPON_RANGED);
        aistate_QueueAction(pSC, NPCANIM_DRAW_RANGED_WEAPON, m_ArcheryTarget);
        break;
    case WARSTATE_RETURN:
        // No target object: the offset is the place to walk to.
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, 0, NPCANIM_WALK))
            g->m_Offset = pNPC ? pNPC->GetInitialPosition() : vector3(0.0f, 0.0f, 0.0f);
        break;
    case WARSTATE_FACE: aistate_QueueFace(pSC, m_ArcheryTarget); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 WarIdleState::FilterStateChange(s32 Proposed) { return aistate_IdleChoice(this, Proposed); }

void WarIdleState::ReadSettings(bin_in& In)
{
    // Starts from the present value, and the member is written only if the key was read, so a
    // missing key leaves the target alone.
    u64 G = m_ArcheryTarget;
    if (In.GetGuid("ArcheryTarget", G))
        m_ArcheryTarget = G;
    aistate_ReadFloat(In, "IdleRangedAttackDelay", m_IdleRangedAttackDelay, GetController());
    patrol_ReadWayPoints(In, "WarCount", GetController(), m_WayPoints);
    AIState::ReadSettings(In);
}
