// TakeCoverState: the NPC runs behind a cover nav point, on the side away
// from its target, and crouches there (shield raised when it has one) until
// the target can be reached again; then it hands over to a cast, ranged,
// melee or idle state. Factory key "TakeCover". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

// The take cover state's own phases.
enum : s32
{
    COVERSTATE_SEEKING = 5,
    COVERSTATE_TAKING = 6,
};

class TakeCoverState : public AIState
{
public:
    TakeCoverState(const char* pName, StateController* pController);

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

    f32 GetCoverTimer() const { return m_CoverTimer; }

    guid m_CoverNavPoint;
    f32 m_MinCoverTime;

protected:
    aistate_fields Fields();

    f32 m_CoverTimer;
    f32 m_ReachTimer;
};
