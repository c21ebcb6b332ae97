// WarIdleState: soldiers waiting for battle. With an archery target it draws
// its bow, stands in its ranged idle and shoots at the target at a fixed
// interval, turning to face it first and walking back to its place when it
// strayed; without one it patrols a graph of way-point volumes and may run a
// goal list drawn from each way point's goal-list set; pushed while walking
// it side-steps, then walks on. Factory key "WarIdle". Main thread only.
#pragma once

#include "Support/NPC/AI/PatrolIdleState.h"

#include <vector>

enum : s32
{
    WARSTATE_PATROL = 5,
    WARSTATE_IDLE = 6,
    WARSTATE_SIDE_STEP = 7,
    WARSTATE_SHOOT = 8,
    WARSTATE_DRAW_WEAPON = 9,
    WARSTATE_RETURN = 10,
    WARSTATE_FACE = 11,
};

class WarIdleState : public AIState
{
public:
    WarIdleState(const char* pName, StateController* pController);
    ~WarIdleState() override;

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
    void SetCurrentWayPoint(s32 i) { m_CurrentWayPoint = i; }
    f32 GetRangedAttackTimer() const { return m_RangedAttackTimer; }
    // The way point after the current one (fixed, or drawn from its list); becomes the current one.
    void ChooseNextWayPoint();

    f32 m_IdleRangedAttackDelay;
    guid m_ArcheryTarget;

protected:
    // The archery target is more than 20 degrees off the NPC's facing.
    qbool NeedsFace();

    std::vector<patrol_way_point> m_WayPoints;
    s32 m_CurrentWayPoint;
    f32 m_RangedAttackTimer;
    s32 m_ResumePhase;
    aistate_kept_goal m_Interrupted; // the walk the side-step broke off
};
