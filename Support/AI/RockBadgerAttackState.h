// RockBadgerAttackState: the rock badger's melee attack. It warns the others,
// chases, strafes round its target and turns to it, and once its attack timer
// is ready closes in and claws, bites or leaps (the leap is chosen anew after
// each strike); an unreachable target sends it home to wait. Animations by
// name ("combat_idle", "run", "claw", "bite", "jumpattack", "strafe_back").
// Factory key "RockBadgerAttack". Main thread only.
#pragma once

#include "Support/AI/AIState.h"
#include "Support/AI/AIStateHelpers.h"

enum : s32
{
    BADGERSTATE_TELL_OTHERS = 5,
    BADGERSTATE_WAIT = 6,
    BADGERSTATE_CHASE = 7,
    BADGERSTATE_STRAFE = 8,
    BADGERSTATE_CLOSE = 9,
    BADGERSTATE_FACE = 10,
    BADGERSTATE_CLAW = 11,
    BADGERSTATE_BITE = 12,
    BADGERSTATE_LEAP = 13,
    BADGERSTATE_BACK_UP = 14,
    BADGERSTATE_RUN_HOME = 16,
    BADGERSTATE_HOME_WAIT = 17,
};

class RockBadgerAttackState : public aistate_tuned<AIState>
{
public:
    RockBadgerAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;
    qbool CanDefend() override;
    qbool ChooseReaction() override;

    f32 GetAttackTimer() const { return m_AttackTimer; }
    qbool IsLeapChosen() const { return m_bLeap; }
    // The next attack's choice (the state draws it on entry and after each strike).
    void ChooseLeap(qbool bLeap) { m_bLeap = bLeap; }
    f32 GetStrafeTimer() const { return m_StrafeTimer; }

    f32 m_AttackDelay;
    f32 m_AttackIdleRadius;
    f32 m_AttackRadius;
    f32 m_TimeoutDuration;

protected:
    aistate_fields Fields() override;
    // The decision tests: each a phase, or 0 for nothing.
    s32 MoveChoice();
    s32 FaceChoice();
    s32 StrikeChoice();
    s32 Choose();

    f32 m_Distance;
    f32 m_AttackTimer;
    qbool m_bLeap;
    aistate_reach m_Reach;
    f32 m_StrafeTimer;
    f32 m_StrafeAngle;
};
