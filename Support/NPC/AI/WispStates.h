// WispIdleState and WispFollowState: the floating wisps. An idle wisp hovers
// and now and then drifts to a random point near its place, a little above or
// below it; once it senses something it hands over to its follow state, which
// flies after what it sensed at a set range and gives up a set time after it
// last sensed anything. Factory keys "WispIdle" and "WispFollow". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

enum : s32
{
    WISPSTATE_HOVER = 5,
    WISPSTATE_MOVE = 6, // drifting (idle) or following
};

class WispIdleState : public aistate_tuned<AIState>
{
public:
    WispIdleState(const char* pName, StateController* pController);
    // The drift marker is the state's own and goes with it.
    ~WispIdleState() override;

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }

    guid GetDriftMarker() const { return m_DriftMarker; }

    f32 m_LeashRadius;
    f32 m_WanderDelay;

protected:
    aistate_fields Fields() override;

    guid m_DriftMarker;
    f32 m_DriftTimer;
};

class WispFollowState : public aistate_tuned<AIState>
{
public:
    WispFollowState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }

    f32 m_FollowDuration;
    f32 m_FollowRange;

protected:
    aistate_fields Fields() override;
};
