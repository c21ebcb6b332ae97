// BatAttackState: the attack of flying swoopers. The creature hovers at a
// keep-away distance from its target, swoops in to strike when its delay has
// run and its group gives it a turn, and recovers one way after a hit and
// another after a miss; off the nav network it flies back to the nearest nav
// point. It flies with named animations ("Fly", "combat_idle", "attack",
// "attack_recover", "miss_recover"). Factory key "BatAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

enum : s32
{
    BATSTATE_TELL_OTHERS = 5,
    BATSTATE_CHASE = 6,
    BATSTATE_FACE = 7,
    BATSTATE_WAIT = 8,
    BATSTATE_STRIKE = 9,
    BATSTATE_MISS_RECOVER = 10,
    BATSTATE_HIT_RECOVER = 12,
    BATSTATE_TO_NAV = 13,
};

class BatAttackState : public aistate_tuned<AIState>
{
public:
    BatAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;

    f32 GetAttackTimer() const { return m_AttackTimer; }

    f32 m_AttackDelay;
    f32 m_AttackIdleRadius;
    f32 m_AttackRadius;
    f32 m_AttackTimeoutDuration;

protected:
    qbool TryMove(s32* pOut);
    qbool TryFace(s32* pOut);
    qbool TryAttack(s32* pOut);
    aistate_fields Fields() override;

    f32 m_AttackTimer;
    aistate_reach m_Reach;
};
