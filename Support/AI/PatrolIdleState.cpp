// PatrolIdleState: the walk over the way points, their goal-list sets, the
// side-step when bumped and the idle choice of the next state.
#include "Support/AI/PatrolIdleState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/AI/AIGoal.h"
#include "Support/AI/GoalList.h"
#include "Support/AI/NPCAnimInfo.h"
#include "Support/AI/StateController.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/NPCObject.h"
#include "q_plus.h"
#include "q_random.h"

// Walks an NPC from way point to way point, or plays an idle action when it has none. UpdatePhase
// proposes the next phase, mostly once the goal queue has run empty, and EnterPhase queues the
// goals whose end is then the next signal. m_CurrentWayPoint ties the two together: UpdatePhase
// reads it as the point just reached, and ChooseNextWayPoint moves it on when the patrol phase is
// entered again. An intruder in the NPC's personal space starts a side-step, for which the current
// goal is copied aside and queued again afterwards.
PatrolIdleState::PatrolIdleState(const char* pName, StateController* pController)
    : AIState(pName, STATE_IDLE, pController), m_CurrentWayPoint(0), m_InterruptedPhase(0), m_pInterruptedGoal(nullptr)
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

// Keeps a copy and not the pointer, so the walk can be resumed whatever becomes of the queued
// goal. The copies live in m_OwnGoals, one per goal type, made on first need and reused.
// m_pInterruptedGoal is either null or points into that array.
void PatrolIdleState::KeepInterruptedGoal(const AIGoal* pGoal)
{
    // Cleared first, so a missing goal or a failed copy leaves nothing to resume, not an older
    // walk.
    m_pInterruptedGoal = nullptr;
    // The type is used as an array index below, so it has to be within 0 and AIGOAL_KIND_COUNT -
    // 1.
    if (!pGoal || pGoal->GetType() < 0 || pGoal->GetType() >= AIGOAL_KIND_COUNT)
        return;
    std::unique_ptr<AIGoal>& Own = m_OwnGoals[pGoal->GetType()];
    if (!Own)
        Own.reset(aigoal_Create(pGoal->GetType()));
    if (Own && aistate_CopyGoal(*pGoal, *Own))
        m_pInterruptedGoal = Own.get();
}

s32 PatrolIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    // False without a controller, so the phases then wait instead of taking a missing queue for a
    // finished one.
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    const s32 Way = m_WayPoints.empty() ? PATROLSTATE_IDLE : PATROLSTATE_PATROL;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case PATROLSTATE_PATROL:
        // Tested before bDone, so when the walk ends in the same update, arriving wins and the
        // side-step is dropped.
        if (pNPC && pNPC->GetPersonalSpaceGuid() != 0)
        {
            m_InterruptedPhase = PATROLSTATE_PATROL;
            KeepInterruptedGoal(pSC ? pSC->GetCurrentGoal() : nullptr);
            p = PATROLSTATE_SIDE_STEP;
        }
        if (bDone)
        {
            // At the way point: its goal-list set may give a list to run before the walk goes on.
            p = Way;
            // Still the way point just reached; it moves on in EnterPhase. The range test also
            // covers an empty list.
            const s32 i = m_CurrentWayPoint;
            GoalListSet* pSet = (pSC && i >= 0 && i < GetWayPointCount())
                                    ? pSC->GetGoalListSetFromName(m_WayPoints[static_cast<size_t>(i)].GoalListSet.Get())
                                    : nullptr;
            if (pSet)
            {
                const qstring Name = pSet->ChooseGoalList();
                // The drawn name is looked up before it is set, so a name without a goal list
                // leaves p at Way and the walk simply goes on.
                if (pSC->GetGoalListFromName(Name.Get()))
                {
                    SetGoalListName(Name.Get());
                    p = AIPHASE_GOAL_LIST;
                }
            }
        }
        break;
    case PATROLSTATE_IDLE:
        // Idling proposes itself again when its action ends; this case does not look at the way
        // points.
        if (bDone)
            p = PATROLSTATE_IDLE;
        break;
    case PATROLSTATE_SIDE_STEP:
        // Only the patrol phase is stored as interrupted, so the side-step leads back to the walk.
        if (bDone)
            p = m_InterruptedPhase;
        break;
    // Phases without a case above propose the walk, or idling without way points, at once and do
    // not wait for bDone.
    default: p = Way; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

// A fixed successor comes first, then a draw from the successors; a way point with neither may
// lead to any in the list, itself included. With 5 way points and successors 2 and 4, a draw of 1
// gives way point 4.
void PatrolIdleState::ChooseNextWayPoint()
{
    const s32 Count = GetWayPointCount();
    if (Count == 0)
        return;
    // Stays 0 when the current index is out of range, so the walk starts over at the first way
    // point.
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
    // Successors come unchecked from the level data, so the range is enforced here: with 5 way
    // points a successor of 7 becomes 0. EnterPhase indexes the list right after this and relies
    // on it.
    m_CurrentWayPoint = (Next >= 0 && Next < Count) ? Next : 0;
}

void PatrolIdleState::EnterPhase(s32 Phase)
{
    // At this point m_Phase still holds the phase being left, while the parameter is the new one.
    StateController* pSC = GetController();
    // Back from a side-step: the interrupted walk is queued again first.
    if (m_Phase == PATROLSTATE_SIDE_STEP && m_pInterruptedGoal && pSC)
        if (AIGoal* g = pSC->GetGoalCache().GetGoal(m_pInterruptedGoal->GetType()))
        {
            // The copy goes into a goal from the controller's cache, and that one is queued; the
            // state's own goal never enters the queue.
            aistate_CopyGoal(*m_pInterruptedGoal, *g);
            pSC->AddGoal(g);
        }
    switch (Phase)
    {
    case PATROLSTATE_PATROL:
        if (!m_WayPoints.empty())
        {
            // Moves on before walking, so the very first walk goes to a successor of way point 0,
            // not to way point 0 itself.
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
        // Of the 100 values, 0 to 50 strafe left (51%), 51 to 75 play the combat idle (25%) and 76
        // to 99 taunt (24%).
        const s32 Draw = q_irand(0, 99);
        aistate_QueueAction(pSC, Draw <= 50 ? NPCANIM_STRAFE_LEFT : Draw <= 75 ? NPCANIM_COMBAT_IDLEANIM : NPCANIM_TAUNT, 0);
        break;
    }
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 PatrolIdleState::FilterStateChange(s32 Proposed) { return aistate_IdleChoice(this, Proposed); }

void PatrolIdleState::ReadSettings(bin_in& In)
{
    StateController* pSC = GetController();
    const s32 Count = aistate_ReadCount(In, "PatrolCount", pSC);
    char Text[BININ_STRING_SIZE];
    // Way points are appended, so the cap counts those already in the list as well as the new
    // ones.
    for (s32 i = 0; i < Count && GetWayPointCount() < AISTATE_MAX_COUNT; i++)
    {
        patrol_way_point W;
        u64 G = 0;
        if (In.GetGuid(qfs("WayPointVolume%d", i), G))
            W.Volume = G;
        // A bounded copy: the reader cuts a longer name to the buffer.
        if (In.GetString(qfs("GoalListSet%d", i), Text, sizeof(Text)))
            W.GoalListSet = Text;
        // A missing key leaves the default in place; -1 is the value that means no fixed
        // successor.
        In.GetS32(qfs("NextWayPointID%d", i), W.FixedSuccessor);
        W.SuccessorCount = aistate_ReadCount(In, qfs("NextWayPointCount%d", i), pSC);
        W.Successors.clear();
        W.Successors.reserve(static_cast<size_t>(W.SuccessorCount));
        for (s32 j = 0; j < W.SuccessorCount; j++)
        {
            // A missing entry counts as way point 0. The keys carry both indices: the second
            // successor of the third way point is "NextWayPoint2-1".
            s32 Next = 0;
            In.GetS32(qfs("NextWayPoint%d-%d", i, j), Next);
            W.Successors.push_back(Next);
        }
        m_WayPoints.push_back(W);
    }
    AIState::ReadSettings(In);
}
