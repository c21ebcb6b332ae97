// SpiderAlertState: the alert state of spiders. While the player is unseen a
// spider that would walk to a sound stays put and plays its combat idle at
// the senses' best guess instead (its shot at the sound comes from that
// animation's events); visible, it walks there as any alert NPC. Factory key
// "SpiderAlert". Main thread only.
#pragma once

#include "Support/NPC/AI/AlertState.h"

enum : s32
{
    SPIDERALERT_SHOOTING = 10,
};

class SpiderAlertState : public aistate_tuned<AlertState>
{
public:
    SpiderAlertState(const char* pName, StateController* pController);

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    void RestoreDefaults() override { m_RangedAttackDelay = m_DefaultRangedAttackDelay; }

    // Kept, offered and saved for the level's tools; no decision reads it.
    f32 m_RangedAttackDelay;

protected:
    aistate_fields Fields() override;

    f32 m_DefaultRangedAttackDelay;
};
