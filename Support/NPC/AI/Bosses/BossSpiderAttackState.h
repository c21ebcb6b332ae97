// The giant spider boss's fight, one state per form: it cuts its web and
// strikes at once, then holds a ring round its target, strafes along it,
// waits, closes in with a run or a jump attack, strikes and backs off to the
// nearest nav point. Each form is harmed only by its own pain types; every
// other hit does nothing, makes it flinch in armour and answers a melee
// attacker with a stun. Factory keys "BossSpiderWickedAttack",
// "BossSpiderWildAttack" and "BossSpiderWrathAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

enum : s32
{
    BOSSSPIDER_CHASE = 6,
    BOSSSPIDER_STRAFE = 7,
    BOSSSPIDER_WAIT = 8,
    BOSSSPIDER_CLOSE = 9,
    BOSSSPIDER_STRIKE = 10,
    BOSSSPIDER_TAUNT = 11,
    BOSSSPIDER_BACK_UP = 12,
    BOSSSPIDER_CUT_WEB = 17,
};

enum boss_spider_form : s32
{
    BOSSSPIDER_WICKED = 0, // frost: freezing pain, then the stick and the charged sword while frozen
    BOSSSPIDER_WILD = 1,   // the stick and the charged sword
    BOSSSPIDER_WRATH = 2,  // fire alone
};

class BossSpiderAttackState : public AIState
{
public:
    BossSpiderAttackState(const char* pName, StateController* pController, s32 Form);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;
    qbool CanDefend() override;
    s32 OnPain(guid Attacker, PainInfo& Pain) override;
    qbool ChooseReaction() override;
    void RenderDebug() override;
    void OnEvent(const vector3& Position) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    s32 GetForm() const { return m_Form; }
    f32 GetAttackTimer() const { return m_AttackTimer; }
    qbool IsJumpAttack() const { return m_bJumpAttack; }
    qbool WasHitRefused() const { return m_bHit; }

    f32 m_AttackDelay;
    f32 m_AttackRadius;
    f32 m_AttackIdleRadius;
    f32 m_AttackHeight;
    s32 m_JumpAttackPercent;
    f32 m_JumpAttackRadius;
    f32 m_MinJumpAttackRadius;
    s32 m_AttackAnim; // ATTACK or JUMP_ATTACK once a strike was chosen; kept across resets
    f32 m_TimeoutDuration;
    s32 m_RangedAttackPercent;
    s32 m_HealthRetreatPercent;

private:
    // Whether a hit of that type hurts this form (a Wicked spider's frozen hit also ends the freeze).
    qbool LetsThrough(s32 PainType);
    // The strike: the attack animation from the jump-attack choice, then the strike phase.
    s32 StrikeChoice();
    // The chase offset at a radius: the approach direction's horizontal part times R, at the attack height.
    vector3 ChaseOffset(f32 Radius) const;
    aistate_fields Fields();

    s32 m_Form;
    qbool m_bJumpAttack;
    qbool m_bCutWeb;
    qbool m_bHit;
    qbool m_bDebugEvent;
    vector3 m_DebugEventPosition;
    aistate_reach m_Reach;
    f32 m_AttackTimer;
    f32 m_StrafeTimer;
    f32 m_StrafeAngle;
};

class BossSpiderWickedAttackState : public BossSpiderAttackState
{
public:
    BossSpiderWickedAttackState(const char* pName, StateController* pController)
        : BossSpiderAttackState(pName, pController, BOSSSPIDER_WICKED)
    {
    }
};

class BossSpiderWildAttackState : public BossSpiderAttackState
{
public:
    BossSpiderWildAttackState(const char* pName, StateController* pController)
        : BossSpiderAttackState(pName, pController, BOSSSPIDER_WILD)
    {
    }
};

class BossSpiderWrathAttackState : public BossSpiderAttackState
{
public:
    BossSpiderWrathAttackState(const char* pName, StateController* pController)
        : BossSpiderAttackState(pName, pController, BOSSSPIDER_WRATH)
    {
    }
};
