// SpiderAttackState: the spider's melee attack on the melee attack state's
// fields: it chases, circles on its ring round the target, waits, closes in
// and strikes (a jump attack by chance from far enough), taunts now and then
// and backs up to a nav point after a failed approach. It never draws a
// weapon, turns, recovers or tells others. Factory key "SpiderAttack".
// Main thread only.
#pragma once

#include "Support/NPC/AI/AttackState.h"

class SpiderAttackState : public AttackState
{
public:
    using AttackState::AttackState;

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool CanDefend() override { return m_Phase == ATTACKSTATE_STRIKE ? FALSE : TRUE; }

protected:
    // The ring point's distance from the spider (the target plus the ring offset).
    f32 RingGap();
    // The strike's animation from the jump-attack choice; the strike phase.
    s32 StrikeChoice();
};
