// EelIdleState and EelAttackState: eels living in the holes of an eel colony.
// An eel sits in one hole and moves between holes underground, invisible and
// without collision, surfacing only to look around (idle) or to attack: it
// bursts out near its target, whips and strikes, and when a hole nearer the
// target lies on the way it retracts and hops toward it. Factory keys
// "EelIdle" and "EelAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

class object;

enum : s32
{
    EELIDLE_UNDERGROUND = 5,
    EELIDLE_TRAVEL = 6,
    EELIDLE_LOOK = 7,
    EELIDLE_RETRACT = 8,
};

enum : s32
{
    EELATTACK_WARN = 5,
    EELATTACK_WAIT = 6,
    EELATTACK_TRAVEL = 7,
    EELATTACK_BURST = 8,
    EELATTACK_WHIP = 9,
    EELATTACK_STRIKE = 10,
    EELATTACK_IDLE = 11,
    EELATTACK_RETRACT = 12,
};

// Hop speeds underground, cm/s.
constexpr f32 EEL_IDLE_HOP_SPEED = 300.0f;
constexpr f32 EEL_ATTACK_HOP_SPEED = 200.0f;

class EelIdleState : public aistate_tuned<AIState>
{
public:
    EelIdleState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }

    f32 GetTravelTime() const { return m_TravelTime; }
    guid GetDestination() const { return m_Destination; }

    f32 m_AnimDelay;
    f32 m_WanderDelay;

protected:
    aistate_fields Fields() override;
    // One hop underground toward the destination; the travelling phase, or 0 (destination cleared).
    s32 HopTest();

    f32 m_LookTimer;
    f32 m_WanderTimer;
    f32 m_TravelTimer;
    f32 m_TravelTime;
    guid m_Destination;
};

class EelAttackState : public aistate_tuned<AIState>
{
public:
    EelAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;

    f32 GetTravelTime() const { return m_TravelTime; }
    f32 GetAttackTimer() const { return m_AttackTimer; }
    guid GetTargetHole() const { return m_TargetHole; }

    f32 m_AttackRadius;
    f32 m_AttackDelay;
    f32 m_TimeoutDuration;

protected:
    aistate_fields Fields() override;
    // The tests: each a phase, or 0.
    s32 TravelTest();
    s32 RetractTest();
    s32 BurstTest();
    s32 StrikeTest();
    // The next hole toward the target hole, with the current hole and the
    // target; false (target hole cleared) when one of them is missing.
    qbool NextHole(object** ppNext, object** ppCurrent, object** ppTarget);

    f32 m_AttackTimer;
    guid m_TargetHole;
    f32 m_TravelTimer;
    f32 m_TravelTime;
    f32 m_HolePickTimer;
};
