// IdleState: an NPC with nothing to fight. It stands and plays its idle
// animation, now and then a flourish, wanders about its initial position
// inside a leash or walks a loop of patrol points with a pause at each, and
// asks for its cast, ranged, melee or alert state when it has a target or
// senses something. Factory keys "Idle" and "BatIdle". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

#include <vector>

// The idle state's own phases.
enum : s32
{
    IDLESTATE_IDLE = 5,
    IDLESTATE_ANIMATING = 6,
    IDLESTATE_WANDERING = 7,
    IDLESTATE_PATROLLING = 8,
    IDLESTATE_PATROL_ANIMATION = 9,
};

// One point of the patrol loop.
struct idle_patrol_point
{
    guid Target = 0;   // the object walked to (0: none)
    f32 Pause = 1.0f;  // seconds idled after arriving
    s32 Animation = 0; // nonzero: a flourish on arrival
};

class IdleState : public AIState
{
public:
    IdleState(const char* pName, StateController* pController);
    ~IdleState() override;

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }
    void OnControllerReset() override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    s32 GetPatrolPointCount() const { return static_cast<s32>(m_PatrolPoints.size()); }
    const idle_patrol_point& GetPatrolPoint(s32 i) const { return m_PatrolPoints[static_cast<size_t>(i)]; }
    s32 GetCurrentPatrolPoint() const { return m_CurrentPatrolPoint; }
    guid GetWanderMarker() const { return m_WanderMarker; }
    f32 m_IdleLeashRadius;
    f32 m_IdleAnimDelay;
    f32 m_WanderDelay;

protected:
    // Moves the wander marker (made when missing) to a random point within
    // the leash; false when no marker could be found or made.
    qbool PlaceWanderMarker();
    void DestroyWanderMarker();
    void SetPatrolPointCount(s32 Count);
    // The leash, flourish delay and wander delay: properties set and read by path (not listed), and settings.
    aistate_fields Fields();

    std::vector<idle_patrol_point> m_PatrolPoints;
    guid m_WanderMarker;
    f32 m_IdleAnimTimer;
    f32 m_WanderTimer;
    f32 m_PatrolPauseTimer;
    s32 m_CurrentPatrolPoint;
};
