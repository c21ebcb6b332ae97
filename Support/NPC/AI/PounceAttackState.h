// PounceAttackState: what the four-legged pouncers' melee attacks share (the
// rock badger's and the water leaper's). The state keeps its distance while
// its attack timer runs, closes in (a leap's approach stops 300 off), turns to
// its target and strikes, backs off, and runs home to wait while the target
// cannot be reached. The subclasses choose their own moves and strikes and
// number their own phases. Not in the factory's table. Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"

constexpr f32 POUNCE_LEAP_ARRIVE = 300.0f; // the approach of a leap stops this far off

// The numbers a pouncer gives its shared phases.
struct pounce_phases
{
    s32 TellOthers, Wait, Close, Face, BackUp, RunHome, HomeWait;
};

// The names of the animations of its shared moves.
struct pounce_anims
{
    const char* pClose;  // the run in to strike
    const char* pBackUp; // the step back
};

class PounceAttackState : public aistate_tuned<AIState>
{
public:
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override;
    s32 FilterStateChange(s32 Proposed) override;

    f32 GetAttackTimer() const { return m_AttackTimer; }
    qbool IsLeapChosen() const { return m_bLeap; }
    // The next attack's choice (the state draws it on entry and after each strike).
    void ChooseLeap(qbool bLeap) { m_bLeap = bLeap; }

    f32 m_AttackDelay;
    f32 m_AttackIdleRadius;
    f32 m_AttackRadius;
    f32 m_TimeoutDuration;

protected:
    PounceAttackState(const char* pName, StateController* pController, const pounce_phases& Phases,
                      const pounce_anims& Anims, f32 IdleRadius, f32 Radius, f32 Timeout);

    // Reset's shared part: timer 0, phase 0, the target taken as reachable, a
    // new leap choice.
    void ResetPounce();
    // The start of a step: FALSE without a target object or a group-combat
    // manager (the phase stays, defences and pain wait). Else the distance,
    // the reach timer and the attack timer (twice as fast while angry; held
    // at 0 while the group withholds the turn, when bGroupTurns).
    qbool BeginStep(f32 Dt, qbool bGroupTurns);

    // The decision tests: each a phase, or 0 for nothing.
    virtual s32 MoveChoice() = 0;
    virtual s32 StrikeChoice() = 0;
    s32 FaceChoice();
    // The move, else the turn, else the strike, else the wait.
    s32 Choose();
    // The strike, else the wait.
    s32 StrikeOrWait();

    // Shared phase steps, each given the proposal and answering the new one.
    // Closing: once there, the turn, else the strike, else the wait; an
    // unreachable target sends it home.
    s32 ClosingStep(qbool bDone, s32 p);
    // Backing up: at the edge of the nav network the back-up stops and the
    // creature goes in at once (its timer made ready); else, or with
    // bChooseWhenDone also after that, it chooses when the step is done.
    s32 BackUpStep(qbool bDone, s32 p, qbool bChooseWhenDone);
    // Running home and waiting there until the target can be reached again.
    s32 HomeStep(qbool bDone, s32 p);
    // Queues the goals of a shared phase; FALSE for any other phase.
    qbool EnterSharedPhase(s32 Phase, qbool bStrafeHome);

    f32 m_Distance;
    f32 m_AttackTimer;
    qbool m_bLeap;
    aistate_reach m_Reach;
    pounce_phases m_Phases;
    pounce_anims m_Anims;
};
