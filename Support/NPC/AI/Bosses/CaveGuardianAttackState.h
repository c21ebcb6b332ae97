// The cave guardian's three fighting states. The melee one chases, closes
// in, turns and attacks in combos that grow longer as its health drops; the
// minion variant, whenever its minions are down, stands up, calls them and
// brings them back at their spawn volumes 7 s later; the ranged one stands,
// turns and shoots at a fixed rate and hands over to melee up close. Both
// melee states play faster the more the guardian is hurt. Factory keys
// "CaveGuardianAttack", "CaveGuardianMinionAttack" and
// "CaveGuardianRangedAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"

enum : s32
{
    CAVEGUARDIAN_WAIT = 5,
    CAVEGUARDIAN_CHASE = 6,
    CAVEGUARDIAN_CLOSE = 7,
    CAVEGUARDIAN_TURN = 8,
    CAVEGUARDIAN_ATTACK = 9,
    CAVEGUARDIAN_STAND = 10,
    CAVEGUARDIAN_STAND_ATTACK = 11,
    CAVEGUARDIAN_NAV = 12,
};

enum : s32
{
    CAVEGUARDIANMINION_WAIT = 5,
    CAVEGUARDIANMINION_CALL = 6,
    CAVEGUARDIANMINION_CHASE = 7,
    CAVEGUARDIANMINION_CLOSE = 8,
    CAVEGUARDIANMINION_TURN = 9,
    CAVEGUARDIANMINION_ATTACK = 10,
    CAVEGUARDIANMINION_STAND_ATTACK = 11,
    CAVEGUARDIANMINION_NAV = 12,
};

enum : s32
{
    CAVEGUARDIANRANGED_IDLE = 5,
    CAVEGUARDIANRANGED_TURN = 6,
    CAVEGUARDIANRANGED_SHOOT = 7,
};

// Seconds from a call to the minions' return.
constexpr f32 CAVEGUARDIAN_CALL_TIME = 7.0f;

// What the two melee states share: the tuning, the timers, the tick's
// prelude (target, timers, speed-up), the nav, close and turn tests and the
// choice of the next state.
class CaveGuardianMeleeState : public AIState
{
public:
    CaveGuardianMeleeState(const char* pName, StateController* pController);

    s32 FilterStateChange(s32 Proposed) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    f32 GetAttackTimer() const { return m_AttackTimer; }

    f32 m_AttackIdleRadius;
    f32 m_AttackRadius;
    f32 m_AttackDelay;
    f32 m_AttackTimeoutDuration;

protected:
    // The target check, the timers and the speed-up; false (the tick proposes nothing) without a target or group.
    qbool BeginTick(f32 Dt);
    qbool NavTest(s32 NavPhase, s32 FarPhase, s32* pOut);
    qbool CloseTest(s32 Phase, s32* pOut);
    qbool TurnTest(s32 Phase, f32 Angle, s32* pOut);
    qbool FlinchStarted() const;
    // The phases in which a state change waits.
    virtual qbool HoldsStateChange() const = 0;
    aistate_fields Fields();

    aistate_reach m_Reach;
    f32 m_AttackTimer;
    f32 m_Distance;
};

class CaveGuardianAttackState : public CaveGuardianMeleeState
{
public:
    CaveGuardianAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool CanDefend() override { return m_Phase != CAVEGUARDIAN_ATTACK ? TRUE : FALSE; }
    qbool IsHealthMeterBlinking() override { return m_Phase == CAVEGUARDIAN_STAND ? TRUE : FALSE; }
    void OnControllerReset() override;

    s32 GetComboIndex() const { return m_ComboIndex; }
    s32 GetComboStep() const { return m_ComboStep; }
    // The row of the combo table a combo starts with at that health fraction.
    static s32 ComboRow(f32 HealthFraction);

private:
    qbool HoldsStateChange() const override;
    qbool ComboStart(s32* pOut);
    qbool ComboStepTest(s32* pOut);
    s32 StepPhase() const;
    void EndCombo();

    s32 m_ComboIndex;
    s32 m_ComboStep;
};

class CaveGuardianMinionAttackState : public CaveGuardianMeleeState
{
public:
    CaveGuardianMinionAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool CanDefend() override { return m_Phase != CAVEGUARDIANMINION_ATTACK ? TRUE : FALSE; }
    qbool IsHealthMeterBlinking() override { return m_Phase == CAVEGUARDIANMINION_CALL ? TRUE : FALSE; }
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    boss_spawn_list& GetMinions() { return m_Minions; }
    qbool IsCalling() const { return m_bCalling; }
    f32 GetCallTimer() const { return m_CallTimer; }
    // How many records count at the guardian's health: int((1 - h) x records) + 1, at most the records.
    s32 CountedRecords() const;

private:
    qbool HoldsStateChange() const override;
    void UpdateCall(f32 Dt);
    qbool AttackTest(s32* pOut);

    boss_spawn_list m_Minions;
    qbool m_bCalling;
    qbool m_bCallRequested;
    f32 m_CallTimer;
};

class CaveGuardianRangedAttackState : public AIState
{
public:
    CaveGuardianRangedAttackState(const char* pName, StateController* pController);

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

    f32 m_MeleeRadius;
    f32 m_RangedAttackRange;
    f32 m_RangedAttackDelay;
    f32 m_TimeoutDuration;
    s32 m_Accuracy; // offered to the editor only

private:
    aistate_fields Fields();

    aistate_reach m_Reach;
    f32 m_AttackTimer;
};
