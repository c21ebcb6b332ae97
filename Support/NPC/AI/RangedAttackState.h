// RangedAttackState: shooting from range. The NPC warns its allies, draws its
// ranged weapon, may run to a firing nav point, keeps the target in range and
// in front of it and fires whenever its delay has run; it hands over to melee
// when the target comes close and the group gives it a turn, and to alert or
// idle when the target is lost. Factory key "RangedAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

// The ranged attack state's own phases.
enum : s32
{
    RANGEDSTATE_GOTO_NAVPOINT = 5,
    RANGEDSTATE_IDLE = 6,
    RANGEDSTATE_FACE = 7,
    RANGEDSTATE_CHASE = 8,
    RANGEDSTATE_SHOOT = 9,
    RANGEDSTATE_DRAW_WEAPON = 12,
    RANGEDSTATE_TELL_OTHERS = 13,
};

class RangedAttackState : public AIState
{
public:
    RangedAttackState(const char* pName, StateController* pController);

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

    f32 GetShotTimer() const { return m_ShotTimer; }

    f32 m_MeleeRadius;
    f32 m_RangedAttackRange;
    guid m_RangedAttackNavPoint;
    f32 m_RangedAttackDelay;
    f32 m_RangedAttackTimeoutDuration;
    s32 m_Accuracy; // kept with the state for the shot's own use

protected:
    aistate_fields Fields();

    aistate_reach m_Reach;
    qbool m_bTellOthers;
    f32 m_ShotTimer;
};
