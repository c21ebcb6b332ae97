// AttackState: melee combat with a target. The NPC draws its weapon, warns
// its allies, chases, keeps its distance round the target and strafes toward
// its place in the group's ring, closes in and strikes when its delay has run
// and the group gives it a turn, jumps back, taunts, backs away when too
// close, runs home when the target is off the nav network, and hands over to
// its ranged, cast, alert or idle state. Factory keys "Attack" and
// "WolfAttack" (a subclass that adds nothing). Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

// The melee attack state's own phases (15, 17, 18 and 19 have no names of their own).
enum : s32
{
    ATTACKSTATE_DRAW_WEAPON = 5,
    ATTACKSTATE_FACE = 6,
    ATTACKSTATE_CHASE = 7,
    ATTACKSTATE_STRAFE = 8,
    ATTACKSTATE_WAIT = 9,
    ATTACKSTATE_CLOSE = 10,
    ATTACKSTATE_STRIKE = 11,
    ATTACKSTATE_RECOVER = 12,
    ATTACKSTATE_TAUNT = 13,
    ATTACKSTATE_BACK_UP = 14,
    ATTACKSTATE_EVADE = 15,
    ATTACKSTATE_TELL_OTHERS = 16,
    ATTACKSTATE_STEP_BACK = 17,
    ATTACKSTATE_RUN_HOME = 18,
    ATTACKSTATE_HOME_WAIT = 19,
};

class AttackState : public AIState
{
public:
    AttackState(const char* pName, StateController* pController);

    void Reset() override;
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    // The jump attack's reach from the JUMP_ATTACK animation's root travel (overrides the level's radii).
    void Setup() override;
    void CheckUsable() override;
    qbool CanDefend() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    f32 GetAttackTimer() const { return m_AttackTimer; }
    f32 GetStrafeTimer() const { return m_StrafeTimer; }
    qbool IsJumpAttack() const { return m_bJumpAttack; }
    qbool IsReachable() const { return m_Reach.bReachable; }

    f32 m_AttackDelay;
    f32 m_AttackRadius;
    f32 m_AttackIdleRadius;
    f32 m_AttackHeight;
    s32 m_DoJumpAttack;
    f32 m_JumpAttackRadius;
    f32 m_MinJumpAttackRadius;
    s32 m_AttackAnim; // nonzero: the strike's animation type instead of ATTACK or JUMP_ATTACK
    f32 m_LoseTargetTime;

protected:
    // The decision tests: each sets *pOut and succeeds, or fails.
    qbool TryMove(f32 Dt, s32* pOut);
    qbool TryClose(s32* pOut);
    qbool TryFace(s32* pOut);
    qbool TryAttack(s32* pOut);
    s32 TryTaunt();
    qbool TryRecover(s32* pOut);
    // Move, close, face, attack, taunt: the first that succeeds.
    s32 StandardChain(f32 Dt);
    aistate_fields Fields();

    qbool m_bJumpAttack;
    qbool m_bTellOthers;
    aistate_reach m_Reach;
    f32 m_AttackTimer;
    f32 m_StrikeTimer;
    f32 m_StrafeTimer;
    f32 m_RingHeading;
    f32 m_Distance; // to the target, this step
};

class WolfAttackState : public AttackState
{
public:
    using AttackState::AttackState;
};
