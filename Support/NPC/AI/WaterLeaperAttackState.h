// WaterLeaperAttackState: the water leaper's hit and run. It keeps away while
// its timer runs and its target faces it, and leaps in as soon as the timer
// is ready or the target turns its back: a long leap from afar or a short run,
// then a bite or a leaping attack, and a jump back when the target looks at
// it. It never defends; several leapers may attack one target at once.
// Animations by name ("combat_idle", "run_med", "run_close", "leapattack",
// "back_med", "back_close"). Factory key "WaterLeaperAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/PounceAttackState.h"

enum : s32
{
    LEAPERSTATE_TELL_OTHERS = 5,
    LEAPERSTATE_WAIT = 6,
    LEAPERSTATE_JUMP_FORWARD = 7,
    LEAPERSTATE_CLOSE = 8,
    LEAPERSTATE_FACE = 9,
    LEAPERSTATE_ATTACK = 10,
    LEAPERSTATE_JUMP_ATTACK = 11,
    LEAPERSTATE_JUMP_BACK = 12,
    LEAPERSTATE_BACK_UP = 13,
    LEAPERSTATE_RUN_HOME = 14,
    LEAPERSTATE_HOME_WAIT = 15,
};

class WaterLeaperAttackState : public PounceAttackState
{
public:
    WaterLeaperAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool CanDefend() override { return FALSE; }
    void RestoreDefaults() override;

    qbool IsBackTurned() const { return m_bBackTurned; }

protected:
    aistate_fields Fields() override;
    qbool Eager() const { return (m_bBackTurned || m_AttackTimer >= m_AttackDelay) ? TRUE : FALSE; }
    s32 MoveChoice() override;
    s32 StrikeChoice() override;

    qbool m_bBackTurned;
};
