// AttackState: the melee fight, its decision tests and phases, the hand-over
// to the other states and the jump attack's reach.
#include "Support/NPC/AI/AttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
// m_StrafeTimer is capped at this value when a strafe runs over it, and the waiting phase then
// counts it back down. TryMove allows no new strafe until it is at or below zero.
constexpr f32 ATTACKSTATE_STRAFE_TIME = 2.0f;   // the longest strafe, and the wait after it
constexpr f32 ATTACKSTATE_COMMIT_TIME = 0.33f;  // into a strike, no more defending
constexpr f32 ATTACKSTATE_BAD_DELAY = 100.0f;   // a delay above this (or below 0) is the default
constexpr f32 ATTACKSTATE_DEFAULT_DELAY = 3.0f;
constexpr s32 ATTACKSTATE_WEAPON_MELEE = 1;
} // namespace

// The attack timer starts equal to the delay, so a new state is ready to strike. The strafe timer
// is set here but not in Reset, so what is left of a strafe pause carries over into the next
// fight.
AttackState::AttackState(const char* pName, StateController* pController)
    : AIState(pName, STATE_ATTACK, pController), m_AttackDelay(3.0f), m_AttackRadius(200.0f),
      m_AttackIdleRadius(500.0f), m_AttackHeight(300.0f), m_DoJumpAttack(30), m_JumpAttackRadius(350.0f),
      m_MinJumpAttackRadius(200.0f), m_AttackAnim(0), m_LoseTargetTime(2.0f), m_bJumpAttack(FALSE),
      m_bTellOthers(TRUE), m_AttackTimer(3.0f), m_StrikeTimer(0.0f), m_StrafeTimer(0.0f), m_RingHeading(0.0f),
      m_Distance(0.0f)
{
}

void AttackState::Reset()
{
    m_bJumpAttack = FALSE;
    m_Phase = 0;
    // The target counts as reachable until FilterStateChange refreshes this, so the fight does not
    // open with a run home.
    m_Reach.bReachable = TRUE;
    // The delay must be put right before it is copied into the timer. A delay of -1 becomes 3 and
    // the timer starts at 3, ready to strike; copied first, the timer would start at -1 and take 4
    // seconds to get there.
    if (m_AttackDelay < 0.0f || m_AttackDelay > ATTACKSTATE_BAD_DELAY)
        m_AttackDelay = ATTACKSTATE_DEFAULT_DELAY;
    // The first strike may come at once.
    m_AttackTimer = m_AttackDelay;
    // Arms the warning to allies again, so it is proposed once after each Reset.
    m_bTellOthers = TRUE;
    m_StrikeTimer = 0.0f;
    AIState::Reset();
}

const char* AttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case ATTACKSTATE_DRAW_WEAPON: return "Draw Weapon";
    case ATTACKSTATE_FACE: return "Face Target";
    case ATTACKSTATE_CHASE: return "Chasing";
    case ATTACKSTATE_STRAFE: return "Strafing";
    case ATTACKSTATE_WAIT: return "Waiting";
    case ATTACKSTATE_CLOSE: return "Closing";
    case ATTACKSTATE_STRIKE: return "Attacking";
    case ATTACKSTATE_RECOVER: return "Recovering from attack";
    case ATTACKSTATE_TAUNT: return "Taunting";
    case ATTACKSTATE_BACK_UP: return "Backing Up";
    case ATTACKSTATE_TELL_OTHERS: return "Telling Others about the baddies";
    default: return AIState::GetPhaseName(Phase);
    }
}

void AttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

qbool AttackState::CanDefend()
{
    // The strike timer is only advanced during the strike phase, hence the phase test first. An
    // NPC 0.30 seconds into its strike may still defend; at 0.33 it may not.
    return (m_Phase == ATTACKSTATE_STRIKE && m_StrikeTimer >= ATTACKSTATE_COMMIT_TIME) ? FALSE : TRUE;
}

// Any missing piece (controller, animation, group) leaves both jump radii as the constructor or
// the settings left them.
void AttackState::Setup()
{
    NPCObject* pNPC = GetOwnerNPC();
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    if (!pPhys || !pNPC->HasAnimType(NPCANIM_JUMP_ATTACK))
        return;
    const NPCAnimInfo* pInfo = pPhys->GetAnimInfoFromType(NPCANIM_JUMP_ATTACK, 0, NPCANIM_MODE_ANY);
    anim_group* pGroup = pNPC->GetAnimGroup();
    const anim_info* pAnim = (pInfo && pGroup) ? pGroup->GetAnim(pGroup->FindAnimIndex(pInfo->m_Name)) : nullptr;
    if (!pAnim)
        return;
    const bbox& Box = pNPC->GetLocalBBox();
    // The reach is the animation's travel at the player's scale plus the width of the box along x.
    // A travel of 250 at scale 1 with a box 60 wide gives 310, and a minimum of 248 below.
    const f32 Reach = pAnim->TotalDisplacement.Length() * pPhys->GetAnimPlayer()->m_Scale + (Box.Max.x - Box.Min.x);
    if (!q_IsValid(Reach))
        return;
    m_JumpAttackRadius = Reach;
    m_MinJumpAttackRadius = 0.8f * Reach;
}

//------------------------------------------------------------------ decision tests

qbool AttackState::TryMove(f32 Dt, s32* pOut)
{
    // The order of the tests matters: being off the nav network beats every distance test. With an
    // idle radius of 500 the NPC chases beyond 625 and steps back below 375, the latter only while
    // its delay still runs, since a ready NPC wants to be close. In between only a strafe is
    // possible. With a StrafePercent of 50 and a Dt of 0.02 the draw must be at most 1 out of 100,
    // so the chance does not depend on the frame rate.
    NPCObject* pNPC = GetOwnerNPC();
    StateController* pSC = GetController();
    if (!pNPC || !HasAbility(AIABILITY_MOBILE))
        return FALSE;
    if (!g_NavController.InNavSphere(pNPC->GetPosition(), 0, AISTATE_NAV_MARGIN))
        *pOut = ATTACKSTATE_BACK_UP;
    else if (m_Distance > 1.25f * m_AttackIdleRadius)
        *pOut = ATTACKSTATE_CHASE;
    else if (m_Distance < 0.75f * m_AttackIdleRadius && m_AttackTimer < m_AttackDelay &&
             HasAbility(AIABILITY_STRAFE_BACK))
        *pOut = ATTACKSTATE_STEP_BACK;
    else if (m_StrafeTimer <= 0.0f && HasAbility(AIABILITY_STRAFE) &&
             q_frand(0.0f, 100.0f) <= static_cast<f32>(pSC->GetCombatSettings().StrafePercent) * Dt)
        *pOut = ATTACKSTATE_STRAFE; // a chance per second
    else
        return FALSE;
    return TRUE;
}

qbool AttackState::TryClose(s32* pOut)
{
    // With an attack radius of 200 it closes only from beyond 250. The margin keeps a target that
    // shifts a little from setting off a new approach; nearer than that, TryAttack strikes from
    // where the NPC stands.
    if (!HasAbility(AIABILITY_MOBILE) || m_AttackTimer < m_AttackDelay || m_Distance <= 1.25f * m_AttackRadius)
        return FALSE;
    *pOut = ATTACKSTATE_CLOSE;
    return TRUE;
}

qbool AttackState::TryFace(s32* pOut)
{
    if (!aistate_NeedsTurn(GetOwnerNPC(), GetController()->GetWorldTargetOffset()))
        return FALSE;
    *pOut = ATTACKSTATE_FACE;
    return TRUE;
}

qbool AttackState::TryAttack(s32* pOut)
{
    // The distance is tested only for an NPC that cannot move. A mobile one relies on the caller
    // having tried TryClose first, or having just finished closing.
    if (m_AttackTimer < m_AttackDelay || !(HasAbility(AIABILITY_MOBILE) || m_Distance <= m_AttackRadius))
        return FALSE;
    *pOut = ATTACKSTATE_STRIKE;
    return TRUE;
}

// Unlike the other tests this one cannot fail, so it ends a chain: roughly one time in four a
// taunt, otherwise waiting.
s32 AttackState::TryTaunt() { return q_irand(0, 100) < 25 ? ATTACKSTATE_TAUNT : ATTACKSTATE_WAIT; }

qbool AttackState::TryRecover(s32* pOut)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
    qbool bFacing = TRUE; // a target that is not a character counts as facing
    if (pTarget && pTarget->IsCharacter())
    {
        const vector3& Off = pSC->GetWorldTargetOffset();
        // The difference between the target's heading and the direction from the NPC to the
        // target. A target looking straight back at the NPC gives about pi and counts as facing;
        // one showing its back gives about 0, and there is no need to jump away from it.
        const f32 Diff = q_ModAngle2(static_cast<CharacterObject*>(pTarget)->GetHeading() - q_atan2(Off.x, Off.z));
        bFacing = (Diff >= Q_HALF_PI || Diff <= -Q_HALF_PI) ? TRUE : FALSE;
    }
    // An angry NPC does not jump back but goes on to the standard chain.
    if (!bFacing || !pNPC || !pNPC->HasAnimType(NPCANIM_STRAFE_BACK_FAST) || pSC->IsAngry())
        return FALSE;
    *pOut = ATTACKSTATE_RECOVER;
    return TRUE;
}

s32 AttackState::StandardChain(f32 Dt)
{
    // Each test writes p only when it succeeds, and the first success ends the chain. TryClose
    // must stay ahead of TryAttack, which does not check the distance for a mobile NPC.
    s32 p = 0;
    if (TryMove(Dt, &p) || TryClose(&p) || TryFace(&p) || TryAttack(&p))
        return p;
    return TryTaunt();
}

//------------------------------------------------------------------ phases

s32 AttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC || !g_ObjMgr.LockObject(GetTargetGuid()) || !pSC->GetGroupCombatManager())
        return 0; // the phase stays; not even a flinch or a defence
    m_Reach.Timer += Dt;
    m_AttackTimer += Dt;
    // Anger makes the delay run twice as fast: 3 seconds are over in 1.5.
    if (pSC->IsAngry())
        m_AttackTimer += Dt;
    // Holding the timer at zero blocks both TryClose and TryAttack for any delay above zero, and
    // the full delay starts over once the flag is back.
    if (!(pSC->GetFlags() & SC_FLAG_MAY_ATTACK))
        m_AttackTimer = 0.0f;
    // Measured once per step, ahead of the switch, because all the tests below read m_Distance
    // instead of measuring it themselves.
    m_Distance = aistate_TargetDistance(pSC);
    // EnterPhase queues the goals of a phase, so an empty queue means that phase has finished its
    // work.
    const qbool bDone = pSC->IsGoalQueueEmpty();
    const qbool bReachable = m_Reach.bReachable;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case ATTACKSTATE_DRAW_WEAPON:
    case ATTACKSTATE_BACK_UP:
    case ATTACKSTATE_EVADE:
    case ATTACKSTATE_RECOVER:
        if (bDone)
            p = StandardChain(Dt);
        break;
    case ATTACKSTATE_FACE:
        if (bDone)
        {
            // Neither TryMove nor TryFace is tried here, so a target that keeps circling cannot
            // hold the NPC in one turn after another.
            if (!TryClose(&p) && !TryAttack(&p))
                p = TryTaunt();
            if (!bReachable)
                p = ATTACKSTATE_RUN_HOME;
        }
        break;
    case ATTACKSTATE_CHASE:
        // TryMove is left out, so a chase that has ended does not lead straight into another one.
        if (bDone && !TryClose(&p) && !TryFace(&p) && !TryAttack(&p))
            p = TryTaunt();
        break;
    case ATTACKSTATE_STRAFE:
    {
        m_StrafeTimer += Dt;
        aistate_ReaimStrafe(GetOwnerNPC(), m_RingHeading);
        const qbool bLong = m_StrafeTimer > ATTACKSTATE_STRAFE_TIME ? TRUE : FALSE;
        // The cap bounds the pause that follows: a timer of 2.03 becomes 2.0, which takes 2
        // seconds in the waiting phase to count down. It also comes before the chain, whose
        // TryMove reads the timer.
        if (bLong)
            m_StrafeTimer = ATTACKSTATE_STRAFE_TIME;
        if (bDone || bLong)
            p = StandardChain(Dt);
        break;
    }
    case ATTACKSTATE_WAIT:
        // Only this phase counts the strafe pause down; time spent chasing or striking does not
        // shorten it.
        m_StrafeTimer -= Dt;
        // The tests run on each step without waiting for the idle animation, which is what makes
        // the strafe chance in TryMove a chance per second. Only the taunt waits for the queue to
        // empty.
        if (!TryMove(Dt, &p) && !TryClose(&p) && !TryFace(&p) && !TryAttack(&p) && bDone)
            p = TryTaunt();
        // An unreachable target overrides whatever the tests chose, even in the middle of the idle
        // animation.
        if (!bReachable)
            p = ATTACKSTATE_RUN_HOME;
        break;
    case ATTACKSTATE_CLOSE:
        // TryClose must stay out of this list. A jump attack's approach stops at
        // m_JumpAttackRadius, say 350, which is beyond the 250 where TryClose succeeds, so the NPC
        // would close again instead of leaping.
        if (bDone && !TryFace(&p) && !TryAttack(&p))
            p = TryTaunt();
        if (!bReachable)
            p = ATTACKSTATE_RUN_HOME;
        break;
    case ATTACKSTATE_STRIKE:
        m_StrikeTimer += Dt;
        // Jumping back is tried before the chain, because the chain always returns some phase.
        if (bDone && !TryRecover(&p))
            p = StandardChain(Dt);
        break;
    case ATTACKSTATE_TAUNT:
        // Falls back to waiting and not to TryTaunt, so one taunt does not lead directly into the
        // next.
        if (bDone && !TryMove(Dt, &p) && !TryClose(&p) && !TryFace(&p) && !TryAttack(&p))
            p = ATTACKSTATE_WAIT;
        break;
    case ATTACKSTATE_TELL_OTHERS:
        if (bDone)
        {
            NPCObject* pNPC = GetOwnerNPC();
            // Drawing is skipped when the melee weapon is already out.
            p = (pNPC && pNPC->GetWeaponMode() == ATTACKSTATE_WEAPON_MELEE) ? TryTaunt() : ATTACKSTATE_DRAW_WEAPON;
        }
        break;
    case ATTACKSTATE_STEP_BACK:
    {
        // The step back would leave the nav network: close in instead.
        NPCObject* pNPC = GetOwnerNPC();
        PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
        if (pPhys && !(pPhys->m_Flags & PHYS_FLAG_LOOK_AHEAD))
            p = ATTACKSTATE_CLOSE;
        else if (bDone)
            p = StandardChain(Dt);
        break;
    }
    case ATTACKSTATE_RUN_HOME:
        // Arriving home leads to waiting there, but a target that is reachable again wins, because
        // the next test overwrites p and does so before the run is over.
        if (bDone)
            p = ATTACKSTATE_HOME_WAIT;
        if (bReachable)
            p = StandardChain(Dt);
        break;
    case ATTACKSTATE_HOME_WAIT:
        // The end of the idle animation is ignored here: only reachability makes this switch leave
        // the phase.
        if (bReachable)
            p = StandardChain(Dt);
        break;
    // Reached from phase 0 after Reset and from phases that have no case above. The flag is
    // cleared when the warning is proposed, so later passes go to waiting.
    default:
        if (m_bTellOthers)
        {
            p = ATTACKSTATE_TELL_OTHERS;
            m_bTellOthers = FALSE;
        }
        else
            p = ATTACKSTATE_WAIT;
        break;
    }
    // The choice made here is only a proposal; the base class gets it last and returns the final
    // phase.
    return AIState::UpdatePhase(Dt, p);
}

void AttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    NPCObject* pNPC = GetOwnerNPC();
    const guid Target = GetTargetGuid();
    const qbool bFlying = HasAbility(AIABILITY_FLY);
    const vector3 Approach = pSC ? pSC->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f);
    switch (Phase)
    {
    case ATTACKSTATE_DRAW_WEAPON:
        if (pNPC)
            pNPC->SetWeaponMode(ATTACKSTATE_WEAPON_MELEE);
        aistate_QueueAction(pSC, NPCANIM_DRAW_MELEE_WEAPON, Target);
        break;
    case ATTACKSTATE_FACE: aistate_QueueFace(pSC, Target); break;
    case ATTACKSTATE_CHASE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
        {
            g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
            // A flier gets a point out at the idle radius and up at the attack height. An approach
            // of (0, 0, 1) with the default values gives the offset (0, 300, 500). A walker heads
            // for the target itself and stops short.
            if (bFlying)
                g->m_Offset = vector3(Approach.x * m_AttackIdleRadius, m_AttackHeight, Approach.z * m_AttackIdleRadius);
            else
                g->m_ArriveDistance = m_AttackIdleRadius;
        }
        break;
    case ATTACKSTATE_STRAFE:
    {
        // Kept for the whole strafe: UpdatePhase passes this heading on at each step.
        m_RingHeading = q_atan2(Approach.x, Approach.z);
        // The approach vector's horizontal direction at the idle radius.
        const f32 h = q_sqrt(Approach.x * Approach.x + Approach.z * Approach.z);
        // Dir stays zero when the approach has no horizontal part, which avoids a division by
        // zero. An approach of (3, 1, 4) has h = 5 and Dir (0.6, 0, 0.8), so a radius of 500 gives
        // 300 and 400.
        vector3 Dir(0.0f, 0.0f, 0.0f);
        if (h > 0.0f && q_IsValid(h))
            Dir = vector3(Approach.x / h, 0.0f, Approach.z / h);
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_STRAFE_LEFT))
        {
            g->m_GotoFlags |= GOTO_FLAG_STRAFE;
            g->m_Offset = vector3(Dir.x * m_AttackIdleRadius, bFlying ? m_AttackHeight : 0.0f, Dir.z * m_AttackIdleRadius);
        }
        break;
    }
    case ATTACKSTATE_WAIT:
    case ATTACKSTATE_HOME_WAIT: aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target); break;
    case ATTACKSTATE_CLOSE:
    {
        const s32 Draw = q_irand(0, 100);
        // The jump needs the draw, the ability and enough distance. It stops at the length of the
        // leap, so the animation's own travel covers the rest. m_bJumpAttack carries the decision
        // over to the strike phase, which picks the animation from it.
        if (Draw <= m_DoJumpAttack && m_Distance >= m_MinJumpAttackRadius && HasAbility(AIABILITY_JUMP_ATTACK))
        {
            m_bJumpAttack = TRUE;
            if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
                g->m_ArriveDistance = m_JumpAttackRadius;
        }
        else
        {
            m_bJumpAttack = FALSE;
            if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
            {
                g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
                if (bFlying && g_ObjMgr.LockObject(Target))
                    g->m_Offset = vector3(Approach.x * m_AttackRadius, m_AttackHeight, Approach.z * m_AttackRadius);
                else
                    g->m_ArriveDistance = m_AttackRadius;
            }
        }
        if (GroupCombatManager* pGroup = pSC ? pSC->GetGroupCombatManager() : nullptr)
            pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 1);
        break;
    }
    case ATTACKSTATE_STRIKE:
        if (pSC)
            pSC->ClearMessageSource();
        // The delay counts from the start of the strike, so a strike lasting 1 second uses up 1 of
        // the 3 seconds.
        m_AttackTimer = 0.0f;
        m_StrikeTimer = 0.0f;
        aistate_QueueAction(pSC,
                            m_AttackAnim ? m_AttackAnim : (m_bJumpAttack ? NPCANIM_JUMP_ATTACK : NPCANIM_ATTACK),
                            Target);
        break;
    case ATTACKSTATE_RECOVER: aistate_QueueAction(pSC, NPCANIM_STRAFE_BACK_FAST, Target); break;
    case ATTACKSTATE_TAUNT: aistate_QueueAction(pSC, NPCANIM_TAUNT, Target); break;
    case ATTACKSTATE_BACK_UP:
        // Off the network with no nav point anywhere: wait in combat idle instead.
        if (!aistate_QueueGotoNearestNavPoint(pSC, pNPC, NPCANIM_RUN))
            aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target);
        break;
    case ATTACKSTATE_EVADE: aistate_QueueAction(pSC, q_irand(0, 1) == 1 ? NPCANIM_EVADE_LEFT : NPCANIM_EVADE_RIGHT, 0); break;
    case ATTACKSTATE_TELL_OTHERS:
        // Without a goal the queue stays empty, and the next update simply moves on from this
        // phase.
        if (GoalSendMessage* g = pSC ? static_cast<GoalSendMessage*>(pSC->GetGoalCache().GetGoal(AIGOAL_SEND_MESSAGE)) : nullptr)
        {
            g->m_MessageType = GOAL_MESSAGE_TARGET_SPOTTED;
            pSC->AddGoal(g);
        }
        break;
    case ATTACKSTATE_STEP_BACK: aistate_QueueAction(pSC, NPCANIM_STRAFE_BACK, Target); break;
    case ATTACKSTATE_RUN_HOME:
        aistate_QueueRunHome(pSC, pNPC);
        // Queued after the run so that the NPC turns to the target once home; the phase is done
        // when both goals are.
        aistate_QueueFace(pSC, Target);
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 AttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    // Must come before bReachable is read below. UpdatePhase relies on the same result for its
    // choice to run home.
    m_Reach.Refresh(pSC, m_AttackRadius);
    s32 Choice = Proposed;
    if (!pSC->HasTarget())
        Choice = aistate_LostTargetChoice(pSC, m_LoseTargetTime, Proposed);
    else
    {
        GroupCombatManager* pGroup = pSC->GetGroupCombatManager();
        // With the default idle radius melee stays the choice up to 1000 units, provided the
        // target is reachable and the group gives this NPC a turn.
        const qbool bMelee = (aistate_TargetDistance(pSC) <= 2.0f * m_AttackIdleRadius && m_Reach.bReachable &&
                              pGroup && pGroup->MayAttack(pSC->GetOwnerGuid()))
                                 ? TRUE
                                 : FALSE;
        if (!bMelee)
        {
            // Ranged is preferred to casting. An NPC that owns neither keeps the proposed state.
            static const s32 s_Others[2] = {STATE_RANGEDATTACK, STATE_CAST};
            if (const s32 Type = aistate_FirstOwned(pSC, s_Others, 2))
                Choice = Type;
        }
    }
    return AIState::FilterStateChange(Choice);
}

//------------------------------------------------------------------ properties and settings

aistate_fields AttackState::Fields()
{
    // One table serves listing, setting, getting and reading, so a new setting needs just one
    // entry here. The count at the end must match the entries. m_AttackAnim and m_LoseTargetTime
    // are not in it and can only be changed from code.
    return {{{"Attack Delay", "AttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Attack Radius", "AttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Attack Idle Radius", "AttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Height", "AttackHeight", AISTATE_FIELD_FLOAT, &m_AttackHeight},
             {"Jump Attack Percent", "DoJumpAttack", AISTATE_FIELD_INT, &m_DoJumpAttack},
             {nullptr, "JumpAttackRadius", AISTATE_FIELD_FLOAT, &m_JumpAttackRadius},
             {nullptr, "MinJumpAttackRadius", AISTATE_FIELD_FLOAT, &m_MinJumpAttackRadius}},
            7};
}

void AttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool AttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    // A negative result means the path is none of these fields and goes to the base class; 0 and
    // above is the final answer, failure or success.
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool AttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void AttackState::ReadSettings(bin_in& In)
{
    // The stream is consumed in sequence, so this state's fields must be read before the base
    // class's, in the order the data was written.
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
