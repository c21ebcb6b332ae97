// The goblin chieftain holding the shape-changer captive: he keeps facing
// Ursk, waits, now and then shouts orders, and fires his crossbow at Ursk in
// bursts whose length and damage follow how many of his four shamans live.
// The shamans idle and flinch when asked to. Neither state ever asks to
// leave. Factory keys "RuzgulAttack" and "RuzgulShamanIdle". Main thread only.
#pragma once

#include "Support/NPC/AI/AttackState.h"

enum : s32
{
    RUZGUL_WAIT = 5,
    RUZGUL_TAUNT = 6,
    RUZGUL_AIM = 7,
    RUZGUL_SHOT1 = 8,
    RUZGUL_SHOT2 = 9,
    RUZGUL_SHOT3 = 10,
    RUZGUL_SHOT4 = 11,
    RUZGUL_LOWER = 12,
};

enum : s32
{
    RUZGULSHAMAN_IDLE = 5,
    RUZGULSHAMAN_FLINCH = 6,
};

constexpr s32 RUZGUL_SHAMANS = 4;

class RuzgulAttackState : public AttackState
{
public:
    RuzgulAttackState(const char* pName, StateController* pController);

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    void OnExit() override {}
    const char* GetPhaseName(s32 Phase) override;
    void CheckUsable() override { SetUsable(TRUE); }
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    s32 GetLivingShamans() const { return m_LivingShamans; }
    f32 GetBurstTimer() const { return m_BurstTimer; }
    qbool GetTauntFlag() const { return m_bTaunt; }

    guid m_Shamans[RUZGUL_SHAMANS];
    guid m_Ursk;
    f32 m_Damage[RUZGUL_SHAMANS]; // per shot of a burst of 1, 2, 3 and 4 shots

private:
    // A shot of the burst: Ursk turns to the chieftain and takes the hit unless invulnerable.
    void Shoot(f32 Damage);
    aistate_fields UrskField();
    aistate_fields Fields();

    qbool m_bTaunt;
    f32 m_BurstTimer;
    s32 m_LivingShamans;
};

class RuzgulShamanIdleState : public AIState
{
public:
    RuzgulShamanIdleState(const char* pName, StateController* pController) : AIState(pName, STATE_IDLE, pController) {}

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32) override { return 0; }
    const char* GetPhaseName(s32 Phase) override;
};
