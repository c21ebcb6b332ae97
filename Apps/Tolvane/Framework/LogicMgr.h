// logic_mgr g_LogicMgr: the game clock. Turns the time since the previous
// frame into bounded logic steps and runs each step over every game system in
// a fixed order; owns the pause, the time scale and the game time, and is the
// point where a pending save-state restore takes effect. Main thread only.
#pragma once

#include "q_time.h"
#include "q_types.h"

constexpr f32 LOGIC_MAX_TIME_SCALE = 10.0f;

class logic_mgr
{
public:
    logic_mgr() = default;

    void Init(f32 MinStepMs, f32 MaxStepMs, f32 MaxFrameMs);
    void Kill();
    void Pause();
    void Resume();
    void TogglePause();
    qbool IsPaused() const { return m_bPaused; }
    void SetTimeScale(f32 Scale); // clamped to 0..10
    f32 GetTimeScale() const { return m_TimeScale; }
    void Execute();
    // One step of exactly Seconds whatever the clock says (automated runs replaying recorded input).
    void ExecuteFixed(f32 Seconds);
    void SingleStep(f32 Seconds);
    f32 GetGameTime() const { return m_GameTime; }
    f32 GetFrameLogicTime() const { return m_FrameLogicTime; }
    qbool IsInitialised() const { return m_bInitialised; }

private:
    void ResetState();

    qbool m_bInitialised = FALSE;
    f32 m_TimeScale = 1.0f;
    qtimer m_Clock;
    qbool m_bPaused = FALSE;
    f32 m_MinStep = 0.0f;
    f32 m_MaxStep = 0.0f;
    f32 m_MaxFrame = 0.0f;
    f32 m_GameTime = 0.0f;
    f32 m_FrameLogicTime = 0.0f;
};

extern logic_mgr g_LogicMgr;
