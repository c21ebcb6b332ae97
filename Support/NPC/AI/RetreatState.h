// RetreatState: the NPC runs back to its initial position and answers a
// defence request with an evade; once the run has ended well it hands over
// to its idle state. Factory key "Retreat". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"

// The retreat state's own phases.
enum : s32
{
    RETREATSTATE_RETREATING = 5,
    RETREATSTATE_EVADING = 6,
};

class RetreatState : public AIState
{
public:
    RetreatState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;

    qbool HasArrived() const { return m_bArrived; }
    s32 m_EvadeDirection; // 1 evades left, 2 right, anything else forward

protected:
    qbool m_bArrived;
};
