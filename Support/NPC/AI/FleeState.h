// FleeState: the NPC runs to its flee nav point and stays there. It never
// chooses another state itself: an action, a script or a held request moves
// it on. Factory key "Flee". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

// The flee state's one phase.
enum : s32
{
    FLEESTATE_FLEEING = 5,
};

class FleeState : public AIState
{
public:
    FleeState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    guid m_FleeNavPoint;

protected:
    aistate_fields Fields();
};
