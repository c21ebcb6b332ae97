// BatAttackState: hovering at the keep-away point, the swoop and its two
// recoveries, the flight back onto the nav network.
#include "Support/NPC/AI/BatAttackState.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

namespace
{
constexpr f32 BATSTATE_FACE_ANGLE = 0.261799f; // 15 degrees
constexpr f32 BATSTATE_MAX_HEIGHT = 175.0f;    // above or below the target before it closes again
constexpr f32 BATSTATE_HOVER_HEIGHT = 80.0f;
constexpr s32 BATSTATE_WEAPON_MELEE = 1;

// The controller's offset to its target scaled to unit length over all three components (0 for none).
vector3 batstate_Unit(const vector3& v)
{
    // The height counts towards the length, so the horizontal part shrinks with a steep offset:
    // (300, -400, 0) gives (0.6, -0.8, 0).
    const f32 l = v.Length();
    return l > 0.0f ? vector3(v.x / l, v.y / l, v.z / l) : vector3(0.0f, 0.0f, 0.0f);
}
} // namespace

BatAttackState::BatAttackState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_ATTACK, pController), m_AttackDelay(5.0f), m_AttackIdleRadius(400.0f),
      m_AttackRadius(400.0f), m_AttackTimeoutDuration(6.0f), m_AttackTimer(0.0f)
{
    m_Reach.bReachable = FALSE;
}

// The weapon mode is set directly, with no drawing phase. The timer starts at zero, so the first
// swoop has to wait for the full delay.
void BatAttackState::Reset()
{
    if (NPCObject* pNPC = GetOwnerNPC())
        pNPC->SetWeaponMode(BATSTATE_WEAPON_MELEE);
    m_Phase = 0;
    m_AttackTimer = 0.0f;
    AIState::Reset();
}

const char* BatAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case BATSTATE_TELL_OTHERS: return "Telling Others about the baddies";
    case BATSTATE_CHASE: return "Chasing";
    case BATSTATE_FACE: return "Face Target";
    case BATSTATE_WAIT: return "Waiting";
    case BATSTATE_STRIKE: return "Attacking";
    case BATSTATE_MISS_RECOVER: return "Miss Recover";
    case BATSTATE_HIT_RECOVER: return "Attach Recover";
    case BATSTATE_TO_NAV: return "Returning to the nearest Nav point";
    default: return AIState::GetPhaseName(Phase);
    }
}

void BatAttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

//------------------------------------------------------------------ decision tests

qbool BatAttackState::TryMove(s32* pOut)
{
    NPCObject* pNPC = GetOwnerNPC();
    const vector3& Off = GetController()->GetWorldTargetOffset();
    // Horizontal distance and height are judged separately, so a bat high above its target is not
    // taken for one that is far away.
    const f32 h = q_sqrt(Off.x * Off.x + Off.z * Off.z);
    const f32 v = Off.y < 0.0f ? -Off.y : Off.y;
    if (pNPC && !g_NavController.InNavSphere(pNPC->GetPosition(), 0, AISTATE_NAV_MARGIN))
        *pOut = BATSTATE_TO_NAV;
    else if (m_AttackTimer >= m_AttackDelay)
    {
        // When ready to swoop the bat must be in a band round the target: with a radius of 400,
        // between 300 and 500 and at most 175 above or below. While the delay runs only more than
        // 600 or too much height sends it off, so it does not fidget while hovering. Both cases
        // lead to the same chase, which aims at m_AttackIdleRadius, so that radius should lie
        // within the band.
        if (!(h > 1.25f * m_AttackRadius || h < 0.75f * m_AttackRadius || v > BATSTATE_MAX_HEIGHT))
            return FALSE;
        *pOut = BATSTATE_CHASE;
    }
    else
    {
        if (!(h > 1.5f * m_AttackIdleRadius || v > BATSTATE_MAX_HEIGHT))
            return FALSE;
        *pOut = BATSTATE_CHASE;
    }
    return TRUE;
}

qbool BatAttackState::TryFace(s32* pOut)
{
    NPCObject* pNPC = GetOwnerNPC();
    if (!pNPC || !aistate_IsOffBy(GetController()->GetWorldTargetOffset(), pNPC->GetHeading(), BATSTATE_FACE_ANGLE))
        return FALSE;
    *pOut = BATSTATE_FACE;
    return TRUE;
}

qbool BatAttackState::TryAttack(s32* pOut)
{
    // Success has a side effect: the group is told phase 1 for this member, and the end of the
    // strike sets it back to 0. Call this last, and only where the strike will be proposed.
    if (m_AttackTimer < m_AttackDelay)
        return FALSE;
    *pOut = BATSTATE_STRIKE;
    StateController* pSC = GetController();
    if (GroupCombatManager* pGroup = pSC->GetGroupCombatManager())
        pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 1);
    return TRUE;
}

//------------------------------------------------------------------ phases

s32 BatAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC || !g_ObjMgr.LockObject(GetTargetGuid()))
        return 0; // the phase stays; not even a flinch or a defence
    m_AttackTimer += Dt;
    // Anger doubles the rate: the default 5 seconds pass in 2.5.
    if (pSC->IsAngry())
        m_AttackTimer += Dt;
    if (!(pSC->GetFlags() & SC_FLAG_MAY_ATTACK))
        m_AttackTimer = 0.0f;
    m_Reach.Timer += Dt;
    GroupCombatManager* pGroup = pSC->GetGroupCombatManager();
    if (!pGroup)
        return 0;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case BATSTATE_TELL_OTHERS:
    case BATSTATE_WAIT:
    case BATSTATE_TO_NAV:
    case BATSTATE_HIT_RECOVER:
        // The position comes first, then the heading, then the swoop, so that a swoop starts from
        // the right distance and pointing at the target.
        if (bDone && !TryMove(&p) && !TryFace(&p) && !TryAttack(&p))
            p = BATSTATE_WAIT;
        break;
    case BATSTATE_CHASE:
        // The distance is not tested again after a chase; otherwise a moving target could keep the
        // bat chasing without a swoop.
        if (bDone && !TryFace(&p) && !TryAttack(&p))
            p = BATSTATE_WAIT;
        break;
    case BATSTATE_FACE:
        // TryFace is left out so that a turn is not followed by another turn.
        if (bDone && !TryAttack(&p))
            p = BATSTATE_WAIT;
        break;
    case BATSTATE_STRIKE:
        if (bDone)
        {
            // The group's mark is removed whether the swoop hit or missed. The delay restarts
            // here, at the end of the swoop, so its flying time does not count towards the next
            // one.
            pGroup->SetMemberPhase(pSC->GetOwnerGuid(), 0);
            m_AttackTimer = 0.0f;
            // The mark of a type-7 message: the swoop connected.
            p = pSC->GetMessageSource() ? BATSTATE_HIT_RECOVER : BATSTATE_MISS_RECOVER;
        }
        break;
    case BATSTATE_MISS_RECOVER:
        // No swoop is tried straight from a miss; the bat passes through another phase first.
        if (bDone && !TryMove(&p) && !TryFace(&p))
            p = BATSTATE_WAIT;
        break;
    // Phase 0 after Reset lands here, so a fight opens with the warning to allies.
    default: p = BATSTATE_TELL_OTHERS; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void BatAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    // Taken once on entering the phase. For a target well below, the chase point comes closer in:
    // a unit x of 0.6 with a radius of 400 gives 240.
    const vector3 Unit = batstate_Unit(pSC ? pSC->GetWorldTargetOffset() : vector3(0.0f, 0.0f, 0.0f));
    switch (Phase)
    {
    case BATSTATE_TELL_OTHERS:
        aistate_QueueTargetSpotted(pSC);
        break;
    case BATSTATE_CHASE:
        // Short of the target by the keep-away distance on the bat's side, a little above it.
        if (GoalGotoTarget* g = aistate_QueueNamedGoto(pSC, Target, "Fly"))
            g->m_Offset = vector3(-Unit.x * m_AttackIdleRadius, BATSTATE_HOVER_HEIGHT, -Unit.z * m_AttackIdleRadius);
        break;
    case BATSTATE_FACE:
    case BATSTATE_WAIT: aistate_QueueNamedAction(pSC, "combat_idle", Target); break;
    case BATSTATE_STRIKE:
        // Must be cleared before the swoop, or a source left from an earlier message would make a
        // miss look like a hit when the strike ends.
        if (pSC)
            pSC->ClearMessageSource();
        if (GoalAction* g = aistate_QueueNamedAction(pSC, "attack", Target))
            g->m_Offset = vector3(Unit.x * 100.0f, 50.0f, Unit.z * 100.0f);
        break;
    case BATSTATE_MISS_RECOVER: aistate_QueueNamedAction(pSC, "miss_recover", 0); break;
    case BATSTATE_HIT_RECOVER: aistate_QueueNamedAction(pSC, "attack_recover", Target); break;
    case BATSTATE_TO_NAV:
    {
        // No nav point anywhere: hover in place instead of flying to the world's origin.
        GoalGotoTarget* g = aistate_QueueGotoNearestNavPoint(pSC, GetOwnerNPC(), NPCANIM_WALK);
        // The helper queues the goal with a walk animation, so the name is replaced with the
        // flying one and the point is raised to hover height.
        if (g)
        {
            g->m_AnimName = "Fly";
            g->m_Offset = vector3(0.0f, BATSTATE_HOVER_HEIGHT, 0.0f);
        }
        else
            aistate_QueueNamedAction(pSC, "combat_idle", Target);
        break;
    }
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 BatAttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    if (!pSC)
        return AIState::FilterStateChange(Proposed);
    // Refreshed before the test below reads it, so the FALSE from the constructor does not decide
    // anything.
    m_Reach.Refresh(pSC, m_AttackRadius);
    s32 Choice = Proposed;
    if (!pSC->HasTarget())
        Choice = aistate_LostTargetChoice(pSC, m_AttackTimeoutDuration, Proposed);
    else
    {
        GroupCombatManager* pGroup = pSC->GetGroupCombatManager();
        // Without a reachable target or a turn from the group the bat switches to ranged attacks
        // if it has that state; otherwise the proposed state stands.
        if (!(m_Reach.bReachable && pGroup && pGroup->MayAttack(pSC->GetOwnerGuid())) && pSC->HasState(STATE_RANGEDATTACK))
            Choice = STATE_RANGEDATTACK;
    }
    return AIState::FilterStateChange(Choice);
}

//------------------------------------------------------------------ properties and settings

aistate_fields BatAttackState::Fields()
{
    // The names are the keys the settings are found by, and the count at the end must match the
    // number of entries.
    return {{{"Attack Delay", "AttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Attack Idle Radius", "AttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Radius", "AttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Timeout Duration", "AttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_AttackTimeoutDuration}},
            4};
}
