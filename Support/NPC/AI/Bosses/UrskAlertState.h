// The shape-changer Ursk: trapped by the spell of four goblin shamans
// (UrskAlertState) with a beam from each living shaman, a trap effect round
// him and a looping spell sound; he struggles each time a shaman falls and,
// once the player came near, shows his health on the HUD's third character
// meter. Later he waits at a bridge (UrskAttackState). Neither state asks to
// leave. Factory keys "UrskAlert" and "UrskAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AlertState.h"
#include "Support/NPC/AI/AttackState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

enum : s32
{
    URSK_ALERT_IDLE = 5,
    URSK_STRUGGLE = 6,
    URSK_FLINCH = 7,
};

enum : s32
{
    URSK_BRIDGE_WAIT = 6,
};

constexpr s32 URSK_SHAMANS = 4;
constexpr s32 URSK_METER = 3;            // the HUD character meter that shows his health
constexpr s32 URSK_BEAM_POINTS = 8;      // edge pairs of a beam ribbon

// One beam from a shaman to Ursk: two ribbons and an effect at each end.
struct ursk_beam
{
    qbool bActive = FALSE;
    guid Source = 0;
    guid Target = 0;
    guid Connectors[2] = {0, 0};
    f32 PhaseA = 0.0f;
    f32 PhaseB = 0.0f;
    s32 Ribbons[2] = {-1, -1};
};

class UrskAlertState : public AlertState
{
public:
    UrskAlertState(const char* pName, StateController* pController);
    ~UrskAlertState() override;

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    void OnExit() override {}
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }
    void Setup() override {}
    void CheckUsable() override { SetUsable(TRUE); }
    void OnOwnerDeactivated() override { TrapOff(); }
    void OnOwnerActivated() override { TrapOn(); }
    void OnControllerReset() override { TrapOff(); }
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    // Beams from every shaman, the spell sound and the trap effect; what
    // was held (a voice, a trap effect) goes first, so switching on twice
    // starts nothing new.
    void TrapOn();
    // Beams out, meter hidden, the spell sound released, the trap effect left to fade.
    void TrapOff();
    // The living shamans turn on Ursk; a dead or missing one's beam goes out.
    void Census();
    const ursk_beam& GetBeam(s32 i) const { return m_Beams[i]; }
    s32 GetLivingShamans() const { return m_LivingShamans; }
    qbool IsActivated() const { return m_bActivated; }
    guid GetTrapEffect() const { return m_TrapEffect; }
    u32 GetSpellVoice() const { return m_SpellVoice; }

    guid m_ActivationVolume;
    guid m_DeathCinema; // kept and offered; nothing here uses it
    guid m_Shamans[URSK_SHAMANS];

private:
    void BeamOff(ursk_beam& B);
    void AdvanceBeam(ursk_beam& B, f32 Dt);
    aistate_fields Fields();

    qbool m_bActivated;
    s32 m_LivingShamans;
    s32 m_PreviousLiving;
    // What a flinch watches: nothing changes it, so it never flinches on its own.
    f32 m_Watch;
    f32 m_PreviousWatch;
    guid m_TrapEffect;
    ursk_beam m_Beams[URSK_SHAMANS];
    u32 m_SpellVoice;
};

class UrskAttackState : public AttackState
{
public:
    UrskAttackState(const char* pName, StateController* pController) : AttackState(pName, pController) {}

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32) override { return 0; }
    void OnExit() override {}
    const char* GetPhaseName(s32 Phase) override;
    void CheckUsable() override { SetUsable(TRUE); }
    void EnumerateProperties(prop_enum& List) override { AIState::EnumerateProperties(List); }
    qbool SetProperty(const char* pPath, const prop_query& Query) override { return AIState::SetProperty(pPath, Query); }
    qbool GetProperty(prop_query* pOut, const char* pPath) override { return AIState::GetProperty(pOut, pPath); }
    void ReadSettings(bin_in& In) override { AIState::ReadSettings(In); }
};
