// AlertState: an NPC that sensed something but has no target. It stands on
// guard, turns toward what it heard, walks to a sound and looks around there,
// calms down to idling when nothing more comes, and asks for a fighting state
// as soon as it has a target. Factory keys "Alert" and "WolfAlert" (a
// subclass that adds nothing). Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

// The alert state's own phases (9 walks back onto the nav network; it has no name of its own).
enum : s32
{
    ALERTSTATE_IDLE = 5,
    ALERTSTATE_TURNING = 6,
    ALERTSTATE_MOVING = 7,
    ALERTSTATE_LOOKING = 8,
    ALERTSTATE_BACK_TO_NAV = 9,
};

class AlertState : public AIState
{
public:
    AlertState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    s32 GetAlertLevel() const { return m_AlertLevel; }
    f32 GetAlertTimer() const { return m_AlertTimer; }
    f32 m_AlertDuration1;
    f32 m_AlertDuration2;
    qbool m_bGotoSound;

protected:
    // Something was sensed since the alert timer started counting (past the grace).
    qbool NewSensing();
    // The turn test toward the sensed position: the turning phase when more than 20 degrees off, else 0.
    s32 TurnTest();
    // The phase an alert begins with at its level.
    s32 EntryPhase(s32 Proposed);
    // The search's test (phases 7 and 8): give up, walk again to a new sound, or listen again.
    s32 SearchTest(s32 Proposed);
    aistate_fields Fields();

    s32 m_AlertLevel; // 0 sensed something, 1 heard an enemy's noise, 2 going to the sound
    f32 m_AlertTimer;
    f32 m_SensingGrace;
};

class WolfAlertState : public AlertState
{
public:
    using AlertState::AlertState;
};
