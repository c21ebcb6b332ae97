// ScarecrowIdleState and CrowIdleState: the training scarecrow and the crows
// round it. The scarecrow stands in its idle, takes every hit without harm,
// flinches at each and flinches strongly at every third; a crow watches its
// scarecrow, hops back when it flinches backward and flies off (and switches
// itself off) when it flinches strongly. Factory keys "ScarecrowIdle" and
// "CrowIdle". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

class NPCObject;

enum : s32
{
    CROWSTATE_IDLE = 5,
    CROWSTATE_HOP_BACK = 6,
    CROWSTATE_FLY_OFF = 7,
};

class ScarecrowIdleState : public aistate_tuned<AIState>
{
public:
    ScarecrowIdleState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }
    // Every hit harmless; the third in a row a charged one.
    s32 OnPain(guid Attacker, PainInfo& Pain) override;

    s32 GetHitCounter() const { return m_HitCounter; }

    // Kept and offered for the level's tools; nothing here reads them.
    qstring m_HitmeOverlay;
    qstring m_TargetHitmeOverlay;
    qstring m_JumpHitmeOverlay;
    qstring m_Quest;

protected:
    aistate_fields Fields() override;

    s32 m_HitCounter;
};

class CrowIdleState : public aistate_tuned<AIState>
{
public:
    CrowIdleState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }

    guid m_Scarecrow;

protected:
    aistate_fields Fields() override;
    // The watched scarecrow when it exists and is an NPC, else NULL.
    NPCObject* Scarecrow();
    // The animation type the scarecrow plays now (0 without one or when it plays nothing).
    s32 ScarecrowAnim();
};
