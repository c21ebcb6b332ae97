// PatrolIdleState: an idle NPC walking a network of way-point volumes. At
// each way point it may run a goal list drawn by weight from that way point's
// goal-list set, then walks on to a fixed or randomly drawn successor; bumped
// by another character it side-steps and resumes its walk. It asks for a
// fighting or alert state as the plain idle state does. Factory key
// "PatrolIdleState". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

#include <memory>
#include <vector>

// The patrol idle state's own phases.
enum : s32
{
    PATROLSTATE_PATROL = 5,
    PATROLSTATE_IDLE = 6,
    PATROLSTATE_SIDE_STEP = 7,
};

// One way point of the network.
struct patrol_way_point
{
    qstring GoalListSet = "NONE";           // a goal-list set of the NPC ("GoalListSet%d")
    std::vector<s32> Successors = {0};      // way points that may follow ("NextWayPoint%d-%d")
    guid Volume = 0;                        // the volume that marks it ("WayPointVolume%d")
    s32 SuccessorCount = 1;                 // "NextWayPointCount%d"
    s32 FixedSuccessor = 0;                 // the next way point, or -1 to draw one ("NextWayPointID%d")
};

// Appends the way points of an NPC's record: CountKey ("PatrolCount",
// "WarCount") gives how many, "WayPointVolume%d", "GoalListSet%d",
// "NextWayPointID%d", "NextWayPointCount%d" and "NextWayPoint%d-%d" fill each.
void patrol_ReadWayPoints(bin_in& In, const char* pCountKey, StateController* pSC, std::vector<patrol_way_point>& Out);

// The phase after arriving at way point Current: a goal list drawn from its
// goal-list set when the NPC has that set and the list (it becomes the
// state's goal list, phase 1), else the walk on (5), or idling (6) without way points.
s32 patrol_ArrivalPhase(AIState* pState, const std::vector<patrol_way_point>& WayPoints, s32 Current);

class PatrolIdleState : public AIState
{
public:
    PatrolIdleState(const char* pName, StateController* pController);
    ~PatrolIdleState() override;

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }
    void ReadSettings(bin_in& In) override;

    s32 GetWayPointCount() const { return static_cast<s32>(m_WayPoints.size()); }
    const patrol_way_point& GetWayPoint(s32 i) const { return m_WayPoints[static_cast<size_t>(i)]; }
    s32 GetCurrentWayPoint() const { return m_CurrentWayPoint; }
    // The goal the side-step interrupted (the state's own copy), or NULL.
    const AIGoal* GetInterruptedGoal() const { return m_Interrupted.pKept; }

protected:
    // The way point after the current one (fixed, or drawn); becomes the current one.
    void ChooseNextWayPoint();

    std::vector<patrol_way_point> m_WayPoints;
    s32 m_CurrentWayPoint;
    s32 m_InterruptedPhase;
    aistate_kept_goal m_Interrupted;
};
