// PatrolIdleState: the walk over the way points, their goal-list sets, the
// side-step when bumped and the idle choice of the next state.
#include "Support/NPC/AI/PatrolIdleState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_plus.h"
#include "q_random.h"

// Runs the idle behaviour as a small phase machine: UpdatePhase proposes the next phase,
// EnterPhase queues the goals for it, and an empty goal queue signals that the phase is done.
// ReadSettings fills the way points. The current index moves on when a walk begins, so on arrival
// it names the point just reached, and patrol_ArrivalPhase looks up that point's goal list set. A
// bump during a walk keeps the current goal, switches to the side-step and queues the goal again
// afterwards.
PatrolIdleState::PatrolIdleState(const char* pName, StateController* pController)
    : AIState(pName, STATE_IDLE, pController), m_CurrentWayPoint(0), m_InterruptedPhase(0)
{
}

PatrolIdleState::~PatrolIdleState() {}

void PatrolIdleState::Reset()
{
    // The walk goes on from the way point last reached.
    m_Phase = 0;
    AIState::Reset();
}

const char* PatrolIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case PATROLSTATE_PATROL: return "PHASE_PATROLIDLESTATE_PATROL";
    case PATROLSTATE_IDLE: return "Idle";
    case PATROLSTATE_SIDE_STEP: return "Side Stepping";
    default: return AIState::GetPhaseName(Phase);
    }
}

// A goal list is run only if the set's choice is a name the controller knows, and the name is
// stored before the phase is returned. In every other case, an index out of range included, the
// result is the next walk, or idling when there are no way points.
s32 patrol_ArrivalPhase(AIState* pState, const std::vector<patrol_way_point>& WayPoints, s32 Current)
{
    StateController* pSC = pState->GetController();
    const s32 Count = static_cast<s32>(WayPoints.size());
    GoalListSet* pSet = (pSC && Current >= 0 && Current < Count)
                            ? pSC->GetGoalListSetFromName(WayPoints[static_cast<size_t>(Current)].GoalListSet.Get())
                            : nullptr;
    if (pSet)
    {
        const qstring Name = pSet->ChooseGoalList();
        if (pSC->GetGoalListFromName(Name.Get()))
        {
            pState->SetGoalListName(Name.Get());
            return AIPHASE_GOAL_LIST;
        }
    }
    return WayPoints.empty() ? PATROLSTATE_IDLE : PATROLSTATE_PATROL;
}

s32 PatrolIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    // Without a controller this stays false, so no phase counts as finished.
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    const s32 Way = m_WayPoints.empty() ? PATROLSTATE_IDLE : PATROLSTATE_PATROL;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case PATROLSTATE_PATROL:
        if (pNPC && pNPC->GetPersonalSpaceGuid() != 0)
        {
            m_InterruptedPhase = PATROLSTATE_PATROL;
            m_Interrupted.Keep(pSC ? pSC->GetCurrentGoal() : nullptr);
            p = PATROLSTATE_SIDE_STEP;
        }
        // Tested after the bump, so arrival wins when both happen in the same update.
        if (bDone)
            p = patrol_ArrivalPhase(this, m_WayPoints, m_CurrentWayPoint);
        break;
    case PATROLSTATE_IDLE:
        if (bDone)
            p = PATROLSTATE_IDLE;
        break;
    case PATROLSTATE_SIDE_STEP:
        if (bDone)
            p = m_InterruptedPhase;
        break;
    // Any other phase has its proposal replaced by the walk, or by idling when there are no way
    // points.
    default: p = Way; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

// A fixed successor other than -1 beats the list. With no successors any way point may be drawn,
// the current one included. A result out of range falls back to 0: with 4 points, successor 7
// gives 0. As the index starts at 0, the first walk heads for point 0's successor.
void PatrolIdleState::ChooseNextWayPoint()
{
    const s32 Count = GetWayPointCount();
    if (Count == 0)
        return;
    s32 Next = 0;
    if (m_CurrentWayPoint >= 0 && m_CurrentWayPoint < Count)
    {
        const patrol_way_point& W = m_WayPoints[static_cast<size_t>(m_CurrentWayPoint)];
        const s32 n = static_cast<s32>(W.Successors.size());
        if (W.FixedSuccessor != -1)
            Next = W.FixedSuccessor;
        else if (n == 0)
            Next = q_irand(0, Count - 1);
        else if (n == 1)
            Next = W.Successors[0];
        else
            Next = W.Successors[static_cast<size_t>(q_irand(0, n - 1))];
    }
    m_CurrentWayPoint = (Next >= 0 && Next < Count) ? Next : 0;
}

void PatrolIdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    // Back from a side-step: the interrupted walk is queued again first.
    if (m_Phase == PATROLSTATE_SIDE_STEP)
        m_Interrupted.Requeue(pSC);
    switch (Phase)
    {
    case PATROLSTATE_PATROL:
        if (!m_WayPoints.empty())
        {
            // The index moves on at every entry, so after a side-step the walk to a new point is
            // queued behind the interrupted one.
            ChooseNextWayPoint();
            const guid Volume = m_WayPoints[static_cast<size_t>(m_CurrentWayPoint)].Volume;
            // A way point without its volume is passed by, never walked to at the world's origin.
            if (Volume && g_ObjMgr.LockObject(Volume))
                aistate_QueueGoto(pSC, Volume, NPCANIM_WALK);
            else
                aistate_CloseEmptyQueue(pSC);
        }
        break;
    case PATROLSTATE_IDLE: aistate_QueueAction(pSC, NPCANIM_IDLE, 0); break;
    case PATROLSTATE_SIDE_STEP:
    {
        const s32 Draw = q_irand(0, 99);
        // The draw gives 51 percent for 0 to 50, 25 percent for 51 to 75 and 24 percent for 76 to
        // 99.
        aistate_QueueAction(pSC, Draw <= 50 ? NPCANIM_STRAFE_LEFT : Draw <= 75 ? NPCANIM_COMBAT_IDLEANIM : NPCANIM_TAUNT, 0);
        break;
    }
    default: break;
    }
    // The base call comes last because the side-step test above needs m_Phase to name the phase
    // being left.
    AIState::EnterPhase(Phase);
}

s32 PatrolIdleState::FilterStateChange(s32 Proposed) { return aistate_IdleChoice(this, Proposed); }

// Entries are appended, and the limit applies to the total in Out, not to one call. Keys carry the
// indices, so the first successor of way point 2 is read from NextWayPoint2-0.
void patrol_ReadWayPoints(bin_in& In, const char* pCountKey, StateController* pSC, std::vector<patrol_way_point>& Out)
{
    const s32 Count = aistate_ReadCount(In, pCountKey, pSC);
    char Text[BININ_STRING_SIZE];
    for (s32 i = 0; i < Count && static_cast<s32>(Out.size()) < AISTATE_MAX_COUNT; i++)
    {
        patrol_way_point W;
        u64 G = 0;
        if (In.GetGuid(qfs("WayPointVolume%d", i), G))
            W.Volume = G;
        // A bounded copy: the reader cuts a longer name to the buffer.
        if (In.GetString(qfs("GoalListSet%d", i), Text, sizeof(Text)))
            W.GoalListSet = Text;
        In.GetS32(qfs("NextWayPointID%d", i), W.FixedSuccessor);
        W.SuccessorCount = aistate_ReadCount(In, qfs("NextWayPointCount%d", i), pSC);
        W.Successors.clear();
        W.Successors.reserve(static_cast<size_t>(W.SuccessorCount));
        for (s32 j = 0; j < W.SuccessorCount; j++)
        {
            s32 Next = 0;
            In.GetS32(qfs("NextWayPoint%d-%d", i, j), Next);
            // Pushed even when the key is missing, as 0, so the list length always equals
            // SuccessorCount.
            W.Successors.push_back(Next);
        }
        Out.push_back(W);
    }
}

void PatrolIdleState::ReadSettings(bin_in& In)
{
    patrol_ReadWayPoints(In, "PatrolCount", GetController(), m_WayPoints);
    AIState::ReadSettings(In);
}
