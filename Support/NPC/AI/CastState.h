// CastState: spell casting. With its weapon put away the NPC stands in
// combat idle and casts its attack spell at the target whenever the target is
// within range and the delay has run; it hands over to melee when the target
// comes close and the group gives it a turn, and to alert or idle when the
// target is lost. Factory key "Cast". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

// The cast state's own phases.
enum : s32
{
    CASTSTATE_IDLE = 5,
    CASTSTATE_CASTING = 7,
};

class CastState : public AIState
{
public:
    CastState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    f32 GetCastTimer() const { return m_CastTimer; }

    f32 m_CastRange;
    f32 m_CastDelay;
    f32 m_MeleeAttackRadius;
    f32 m_CastAttackTimeoutDuration;

protected:
    aistate_fields Fields();

    aistate_reach m_Reach;
    f32 m_CastTimer;
};
