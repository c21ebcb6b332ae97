// RockBadgerAttackState: the rock badger's melee attack. It warns the others,
// chases, strafes round its target and turns to it, and once its attack timer
// is ready closes in and claws, bites or leaps (the leap is chosen anew after
// each strike); an unreachable target sends it home to wait. Animations by
// name ("combat_idle", "run", "claw", "bite", "jumpattack", "strafe_back").
// Factory key "RockBadgerAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/PounceAttackState.h"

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

class RockBadgerAttackState : public PounceAttackState
{
public:
    RockBadgerAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool CanDefend() override;
    qbool ChooseReaction() override;

    f32 GetStrafeTimer() const { return m_StrafeTimer; }

protected:
    aistate_fields Fields() override;
    s32 MoveChoice() override;
    s32 StrikeChoice() override;

    f32 m_StrafeTimer;
    f32 m_StrafeAngle;
};
