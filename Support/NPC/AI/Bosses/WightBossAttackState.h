// The wight boss's fight: it tells the others, draws its weapon, chases,
// waits its turn at a distance, circles its target, backs off when crowded,
// closes in and strikes, casts at range and, whenever all of its minions are
// down, summons them again at their spawn volumes. Factory key
// "WightBossAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AttackState.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"

enum : s32
{
    WIGHTBOSS_DRAW_WEAPON = 5,
    WIGHTBOSS_CHASE = 6,
    WIGHTBOSS_STRAFE = 7,
    WIGHTBOSS_WAIT = 8,
    WIGHTBOSS_CAST = 9,
    WIGHTBOSS_SUMMON = 10,
    WIGHTBOSS_CLOSE = 11,
    WIGHTBOSS_STRIKE = 12,
    WIGHTBOSS_TELL_OTHERS = 16,
    WIGHTBOSS_BACK_OFF = 17,
};

class WightBossAttackState : public AttackState
{
public:
    WightBossAttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    void OnExit() override {}
    const char* GetPhaseName(s32 Phase) override;
    void Setup() override {}
    qbool CanDefend() override { return m_Phase != WIGHTBOSS_STRIKE ? TRUE : FALSE; }
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    boss_spawn_list& GetMinions() { return m_Minions; }
    f32 GetAttackTurnTimer() const { return m_AttackTurnTimer; }
    // Some minion is up: an active, living character whose state controller runs.
    qbool AnyMinionUp() const;
    // Every minion that is missing from play or down comes back at its volume and plays its SPAWN animation.
    void SpawnMinions();

    f32 m_Delay;
    f32 m_WightAttackRadius;
    f32 m_IdleRadius;
    f32 m_CastPercent; // offered and read; no decision uses it
    f32 m_TimeoutDuration;

private:
    s32 StrafeStep(f32 Dt, f32 Dist, qbool bDone);
    s32 WaitStep(f32 Dt, f32 Dist, qbool bDone, qbool bMayAttack);
    s32 CloseStep(qbool bDone);
    s32 BackOffStep(f32 Dist, qbool bDone, qbool bMayAttack);
    aistate_fields WightFields();

    boss_spawn_list m_Minions;
    qbool m_bFirstEntry;
    f32 m_AttackTurnTimer;
    f32 m_WightStrafeTimer;
    f32 m_StrafeHeading;
};
