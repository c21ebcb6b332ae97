// ChickenIdleState and SleepingChickenAlertState: the ambient chickens. An
// idle chicken patrols its way points and runs off to another one whenever
// the player comes near; a sleeping chicken, once alerted by an enemy's
// noise, squawks instead of playing its alert idle. Factory keys
// "ChickenIdleState" (state name "ChickenIdle") and "SleepingChickenAlert".
// Main thread only.
#pragma once

#include "Support/NPC/AI/AlertState.h"
#include "Support/NPC/AI/PatrolIdleState.h"

enum : s32
{
    CHICKENSTATE_RUN_AWAY = 8,
};

class ChickenIdleState : public aistate_tuned<PatrolIdleState>
{
public:
    ChickenIdleState(const char* pName, StateController* pController);

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;

    f32 m_RunAwayRange;

protected:
    aistate_fields Fields() override;
};

class SleepingChickenAlertState : public AlertState
{
public:
    using AlertState::AlertState;

    void EnterPhase(s32 Phase) override;
};
