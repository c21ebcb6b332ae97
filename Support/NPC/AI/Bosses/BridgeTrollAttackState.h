// The bridge troll's arena fight: it looks for and turns toward its target,
// stomps or runs into reach and picks among a slap, a taunt, a vertical smash
// and a jump smash (the heavier ones as its health drops), with a ground
// pound at intervals. Hits fill an anger meter on the HUD's boss meter; a
// full meter and a flinch send it to the arena centre to charge at the player
// or at a pillar near the player's direction. After a jump smash four
// stalactites fall. Factory key "BridgeTrollAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AttackState.h"

enum : s32
{
    BRIDGETROLL_LOOK = 5,
    BRIDGETROLL_TURN = 6,
    BRIDGETROLL_STOMP = 7,
    BRIDGETROLL_CHASE = 8,
    BRIDGETROLL_SLAP = 9,
    BRIDGETROLL_POUND = 10,
    BRIDGETROLL_VERTICAL_SMASH = 11,
    BRIDGETROLL_JUMP_SMASH = 12,
    BRIDGETROLL_POUND_TO_IDLE = 13,
    BRIDGETROLL_TAUNT = 14,
    BRIDGETROLL_FACE_CENTRE = 15,
    BRIDGETROLL_TO_CENTRE = 16,
    BRIDGETROLL_TURN_FOR_CHARGE = 17,
    BRIDGETROLL_CHARGE_PREP = 18,
    BRIDGETROLL_CHARGE_TURN = 19,
    BRIDGETROLL_CHARGE = 20,
    BRIDGETROLL_CHARGE_RECOVER = 21,
};

// The projectile type that falls from the ceiling after a jump smash.
constexpr s32 BRIDGETROLL_STALACTITE_PROJECTILE = 16;
constexpr s32 BRIDGETROLL_STALACTITES = 4;

class BridgeTrollAttackState : public AttackState
{
public:
    BridgeTrollAttackState(const char* pName, StateController* pController);
    ~BridgeTrollAttackState() override;

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    void OnExit() override;
    const char* GetPhaseName(s32 Phase) override;
    void OnOwnerKilled() override;
    qbool CanDefend() override;
    s32 OnPain(guid Attacker, PainInfo& Pain) override;
    void OnOwnerDeactivated() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    f32 GetAnger() const { return m_Anger; }
    void SetAnger(f32 Anger) { m_Anger = Anger; }
    s32 GetHealthTier() const { return m_HealthTier; }
    s32 GetAttacksUntilPound() const { return m_AttacksUntilPound; }
    void SetAttacksUntilPound(s32 n) { m_AttacksUntilPound = n; }
    guid GetChargeTarget() const { return m_ChargeTarget; }
    // The attack choice: the health tier from the NPC's health, then a pound when due, else a draw.
    s32 AttackChoice();
    // Moves the charge target to the player, or to a pillar in the cone round the player's direction.
    void PlaceChargeTarget(qbool bPillars);
    // Four stalactites over the stalactite volume, the first beside the player.
    void DropStalactites();

    guid m_ArenaCentre;
    guid m_Pillars[3];
    s32 m_PillarLockonFudge;
    guid m_StalactiteVolume;

private:
    f32 TargetBearing();
    qbool LookTest(s32* pOut);
    qbool TurnTest(s32* pOut);
    qbool MoveTest(s32* pOut);
    s32 FullChain();
    s32 ShortChain();
    aistate_fields TrollFields();

    guid m_ChargeTarget;
    s32 m_HealthTier;
    f32 m_Anger;
    s32 m_AttacksUntilPound;
};
