// The boss spider's three attack forms: phases, pain filters and tuning.
#include "Support/NPC/AI/Bosses/BossSpiderAttackState.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
// Runs the boss spider's fight as a phase machine. UpdatePhase advances the timers and picks the
// next phase from distance, attack delay and whether the goal queue has run empty; EnterPhase
// queues the goal whose end the next updates wait for. Closing decides between a plain and a jump
// attack, and the strike uses that choice. Pain takes a separate path: OnPain asks LetsThrough
// whether the form is hurt, cancels the damage if not, and leaves the verdict in m_bHit for
// ChooseReaction. Reset must run before the first update, as it arms the web cut and marks the
// target reachable.
constexpr f32 BOSSSPIDER_LOST_MARGIN = 250.0f; // beyond the ring by this much, the spider chases
constexpr f32 BOSSSPIDER_STRAFE_REST = 2.0f;   // the least wait after a strafe
constexpr f32 BOSSSPIDER_BAD_DELAY = 100.0f;
constexpr f32 BOSSSPIDER_DEFAULT_DELAY = 3.0f;
constexpr f32 BOSSSPIDER_DEBUG_LINE = 1000.0f;
} // namespace

BossSpiderAttackState::BossSpiderAttackState(const char* pName, StateController* pController, s32 Form)
    : AIState(pName, STATE_ATTACK, pController), m_AttackDelay(3.0f), m_AttackRadius(200.0f),
      m_AttackIdleRadius(500.0f), m_AttackHeight(300.0f), m_JumpAttackPercent(30), m_JumpAttackRadius(350.0f),
      m_MinJumpAttackRadius(200.0f), m_AttackAnim(0), m_TimeoutDuration(6.0f), m_RangedAttackPercent(25),
      m_HealthRetreatPercent(50), m_Form(Form), m_bJumpAttack(FALSE), m_bCutWeb(FALSE), m_bHit(FALSE),
      m_bDebugEvent(FALSE), m_DebugEventPosition(0.0f, 0.0f, 0.0f), m_AttackTimer(q_frand(-0.5f, 0.5f)),
      m_StrafeTimer(0.0f), m_StrafeAngle(0.0f)
{
    m_Reach.Timer = 0.0f;
}

void BossSpiderAttackState::Reset()
{
    m_bJumpAttack = FALSE;
    m_Phase = 0;
    // Assumes the target can be reached until FilterStateChange refreshes the record.
    m_Reach.bReachable = TRUE;
    // The random start shifts each attack: with a delay of 3 the spider is ready after 2.5 to 3.5
    // seconds, or half that while angry.
    m_AttackTimer = q_frand(-0.5f, 0.5f);
    m_bCutWeb = TRUE;
    // The wild form queues its cut on its first update instead.
    if (m_Form != BOSSSPIDER_WILD)
        EnterPhase(BOSSSPIDER_CUT_WEB);
    // Catches delays from settings or the editor that are negative or above 100 and puts 3 seconds
    // in their place; 0 and 100 themselves are kept.
    if (m_AttackDelay < 0.0f || m_AttackDelay > BOSSSPIDER_BAD_DELAY)
        m_AttackDelay = BOSSSPIDER_DEFAULT_DELAY;
    AIState::Reset();
}

const char* BossSpiderAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case BOSSSPIDER_CHASE: return "Chasing";
    case BOSSSPIDER_STRAFE: return "Strafing";
    case BOSSSPIDER_WAIT: return "Waiting";
    case BOSSSPIDER_CLOSE: return "Closing";
    case BOSSSPIDER_STRIKE: return "Attacking";
    case BOSSSPIDER_TAUNT: return "Taunting";
    case BOSSSPIDER_BACK_UP: return "Backing Up";
    default: return AIState::GetPhaseName(Phase);
    }
}

void BossSpiderAttackState::CheckUsable() { SetUsable(HasAbility(AIABILITY_ATTACK)); }

// Only the strike itself leaves the spider unable to defend.
qbool BossSpiderAttackState::CanDefend() { return m_Phase == BOSSSPIDER_STRIKE ? FALSE : TRUE; }

// Reads the choice made on entering the close phase. A spider that cannot move strikes straight
// from waiting, so it uses whatever choice was left there, which is FALSE after a reset.
s32 BossSpiderAttackState::StrikeChoice()
{
    m_AttackAnim = m_bJumpAttack ? NPCANIM_JUMP_ATTACK : NPCANIM_ATTACK;
    return BOSSSPIDER_STRIKE;
}

vector3 BossSpiderAttackState::ChaseOffset(f32 Radius) const
{
    vector3 Dir = m_pController ? m_pController->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f);
    const f32 Len = Dir.Length();
    // The division uses the full length, height included, so a steep approach shortens the
    // horizontal reach. With direction (3, 4, 0) and Radius 500 the offset is (300,
    // m_AttackHeight, 0). A zero direction leaves only the height.
    if (Len > 0.0f)
        Dir = Dir * (1.0f / Len);
    return vector3(Dir.x * Radius, m_AttackHeight, Dir.z * Radius);
}

//------------------------------------------------------------------ phases

s32 BossSpiderAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC)
        return 0;
    NPCObject* pNPC = GetOwnerNPC();
    // With nothing to fight the spider takes the player, when there is one.
    if (!g_ObjMgr.LockObject(GetTargetGuid()))
        if (object* pPlayer = NPCObject::GetPlayerObject())
            pSC->SetTargetGuid(pPlayer->GetGuid());
    m_Reach.Timer += Dt;
    // Anger doubles the rate at which the delay runs out. The timer also runs during strafes and
    // walks, not just while waiting.
    m_AttackTimer += pSC->IsAngry() ? 2.0f * Dt : Dt;

    // Looked up again because the target may just have been switched to the player.
    const qbool bTarget = g_ObjMgr.LockObject(GetTargetGuid()) ? TRUE : FALSE;
    const vector3& v = pSC->GetWorldTargetOffset();
    const f32 Dist = v.Length();
    // With the default idle radius of 500 the target counts as lost beyond 750. The margin keeps
    // small movements at the ring from starting a new chase.
    const qbool bLost = Dist > m_AttackIdleRadius + BOSSSPIDER_LOST_MARGIN ? TRUE : FALSE;
    const qbool bReady = m_AttackTimer >= m_AttackDelay ? TRUE : FALSE;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    // A case that sets nothing passes the caller's proposal on to the base class.
    s32 p = Proposed;
    switch (m_Phase)
    {
    case BOSSSPIDER_CHASE:
        if (bDone)
            p = BOSSSPIDER_WAIT;
        break;
    case BOSSSPIDER_STRAFE:
        if (!bTarget)
            break;
        // Counts up while strafing and down while waiting, so a strafe is paid for with an equal
        // rest.
        m_StrafeTimer += Dt;
        aistate_ReaimStrafe(pNPC, m_StrafeAngle);
        // Being lost outranks being ready here, so a distant target is chased first; the waiting
        // phase tests them the other way round for a mobile spider.
        if (bLost)
            p = BOSSSPIDER_CHASE;
        else if (bReady)
            p = BOSSSPIDER_CLOSE;
        else if (bDone)
        {
            // A strafe of 0.5 seconds still costs 2 seconds of rest, while one of 3.5 seconds
            // costs 3.5.
            if (m_StrafeTimer < BOSSSPIDER_STRAFE_REST)
                m_StrafeTimer = BOSSSPIDER_STRAFE_REST;
            p = BOSSSPIDER_WAIT;
        }
        break;
    case BOSSSPIDER_WAIT:
        if (!bTarget)
            break;
        m_StrafeTimer -= Dt;
        if (HasAbility(AIABILITY_MOBILE))
        {
            if (bReady)
                p = BOSSSPIDER_CLOSE;
            else if (bLost)
                p = BOSSSPIDER_CHASE;
            else if (m_StrafeTimer <= 0.0f && HasAbility(AIABILITY_STRAFE) &&
                     q_frand(0.0f, 100.0f) <= static_cast<f32>(pSC->GetCombatSettings().StrafePercent) * Dt)
            {
                m_StrafeTimer = 0.0f;
                p = BOSSSPIDER_STRAFE;
            }
            else if (bDone)
                p = BOSSSPIDER_WAIT;
        }
        else if (bReady && Dist <= m_AttackRadius)
            p = StrikeChoice();
        else if (bDone)
            p = BOSSSPIDER_WAIT;
        break;
    case BOSSSPIDER_CLOSE:
    {
        object* pTarget = g_ObjMgr.LockObject(GetTargetGuid());
        if (!pTarget)
            break;
        // Measured from the two objects' positions, so a target that runs off ends the approach
        // before the walk is over.
        if (pNPC && (pTarget->GetPosition() - pNPC->GetPosition()).Length() > m_AttackIdleRadius + BOSSSPIDER_LOST_MARGIN)
            p = BOSSSPIDER_CHASE;
        else if (bDone)
        {
            // A failed walk gives up the attack: the timer starts over, and the spider backs off
            // instead of trying to close again at once.
            if (!pSC->DidLastGoalSucceed())
            {
                m_AttackTimer = q_frand(-0.5f, 0.5f);
                p = BOSSSPIDER_BACK_UP;
            }
            else
                p = bReady ? StrikeChoice() : BOSSSPIDER_BACK_UP;
        }
        break;
    }
    case BOSSSPIDER_STRIKE:
        if (bDone)
        {
            // The delay to the next attack runs from the end of the strike animation, not from its
            // start.
            m_AttackTimer = q_frand(-0.5f, 0.5f);
            p = BOSSSPIDER_WAIT;
        }
        break;
    case BOSSSPIDER_TAUNT:
        if (bDone)
            p = BOSSSPIDER_CHASE;
        break;
    case BOSSSPIDER_CUT_WEB:
        // Goes to the strike without StrikeChoice, so m_AttackAnim may still be 0 or hold the
        // choice from before a reset; EnterPhase copes with both.
        if (bDone)
            p = BOSSSPIDER_STRIKE; // strike right after the web is cut
        break;
    case BOSSSPIDER_BACK_UP:
        if (m_Form != BOSSSPIDER_WRATH)
        {
            // Reaching the nav point earns a taunt, which leads on to a chase. A failed walk goes
            // to the chase directly.
            if (bDone)
                p = pSC->DidLastGoalSucceed() ? BOSSSPIDER_TAUNT : BOSSSPIDER_CHASE;
            break;
        }
        [[fallthrough]]; // the wrath form never taunts: it waits at the next update
    default:
        // Reset arms this flag and only this branch clears it, so the cut is chosen here at most
        // once per reset. Phases without a case of their own, such as the 0 set by Reset, also end
        // up here.
        if (m_bCutWeb)
        {
            m_bCutWeb = FALSE;
            p = BOSSSPIDER_CUT_WEB;
        }
        else
            p = BOSSSPIDER_WAIT;
        break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void BossSpiderAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    NPCObject* pNPC = GetOwnerNPC();
    const guid Target = GetTargetGuid();
    const qbool bFlying = HasAbility(AIABILITY_FLY);
    switch (Phase)
    {
    case BOSSSPIDER_CHASE:
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN))
        {
            // A flying spider steers for a point on the ring at its attack height, while a walking
            // one heads for the target and stops at the ring's distance.
            g->m_GotoFlags |= GOTO_FLAG_STRAFE;
            if (bFlying)
                g->m_Offset = ChaseOffset(m_AttackIdleRadius);
            else
                g->m_ArriveDistance = m_AttackIdleRadius;
        }
        break;
    case BOSSSPIDER_STRAFE:
        // The stored angle is what UpdatePhase hands to aistate_ReaimStrafe on every strafing
        // update.
        boss_QueueStrafe(pSC, Target, m_AttackIdleRadius, bFlying ? m_AttackHeight : 0.0f, &m_StrafeAngle);
        break;
    case BOSSSPIDER_WAIT: aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, Target); break;
    case BOSSSPIDER_CLOSE:
    {
        const f32 Dist = aistate_TargetDistance(pSC);
        const s32 r = q_irand(0, 100);
        // The choice is made once per approach and holds until the next one. By default a jump
        // needs a roll of 30 or less, a distance of at least 200 and the jump ability; a roll
        // equal to the percent counts.
        m_bJumpAttack = (m_JumpAttackPercent >= r && Dist >= m_MinJumpAttackRadius && HasAbility(AIABILITY_JUMP_ATTACK))
                            ? TRUE
                            : FALSE;
        if (GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_JOG))
        {
            // A jump starts from farther out, 350 against 200 by default, and uses a plain arrival
            // distance even when the spider flies.
            if (m_bJumpAttack)
                g->m_ArriveDistance = m_JumpAttackRadius;
            else if (bFlying && g_ObjMgr.LockObject(Target))
                g->m_Offset = ChaseOffset(m_AttackRadius);
            else
                g->m_ArriveDistance = m_AttackRadius;
        }
        break;
    }
    case BOSSSPIDER_STRIKE:
        if (pSC)
            pSC->ClearMessageSource();
        // m_AttackAnim is 0 until StrikeChoice has first run, as when the opening web cut leads
        // straight here; the jump flag then picks the animation.
        aistate_QueueAction(pSC,
                            m_AttackAnim ? m_AttackAnim : (m_bJumpAttack ? NPCANIM_JUMP_ATTACK : NPCANIM_ATTACK),
                            Target);
        break;
    case BOSSSPIDER_TAUNT: aistate_QueueAction(pSC, NPCANIM_TAUNT, Target); break;
    case BOSSSPIDER_BACK_UP:
        // No nav point anywhere: nothing is queued, so the phase ends at once.
        if (!aistate_QueueGotoNearestNavPoint(pSC, pNPC, NPCANIM_RUN))
            aistate_CloseEmptyQueue(pSC);
        break;
    case BOSSSPIDER_CUT_WEB: boss_QueueNamed(pSC, "CutWeb", 0); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 BossSpiderAttackState::FilterStateChange(s32 Proposed)
{
    // Uses the timer that UpdatePhase advances, and takes the strike distance, not the wider idle
    // ring, as the measure of reach.
    m_Reach.Refresh(m_pController, m_AttackRadius);
    return AIState::FilterStateChange(Proposed);
}

//------------------------------------------------------------------ pain

qbool BossSpiderAttackState::LetsThrough(s32 PainType)
{
    // Call this once per hit: for the Wicked form it can change the freeze timer, and a second
    // call for the same hit could give the opposite answer.
    switch (m_Form)
    {
    case BOSSSPIDER_WICKED:
    {
        if (PainType == BOSS_PAIN_FREEZE)
            return TRUE;
        NPCObject* pNPC = GetOwnerNPC();
        // Works only while the freeze lasts. As the hit sets the timer to 0, the next one of these
        // types is refused until the spider is frozen again.
        if ((PainType == BOSS_PAIN_GLINDER || PainType == BOSS_PAIN_GLINDER_CHARGED) && pNPC && pNPC->GetFreezeTimer() > 0.0f)
        {
            pNPC->SetFreezeTimer(0.0f); // the hit shatters the frost
            return TRUE;
        }
        return FALSE;
    }
    case BOSSSPIDER_WILD: return (PainType == BOSS_PAIN_GLINDER || PainType == BOSS_PAIN_GLINDER_CHARGED) ? TRUE : FALSE;
    default: return PainType == BOSS_PAIN_FIRE ? TRUE : FALSE;
    }
}

s32 BossSpiderAttackState::OnPain(guid Attacker, PainInfo& Pain)
{
    // m_bHit is TRUE for a refused hit, not for one that hurts, and stands until the next pain
    // arrives.
    if (LetsThrough(Pain.m_Type))
        m_bHit = FALSE;
    else
    {
        m_bHit = TRUE;
        // Pain is changed in place, so the base class below still handles the hit but with no
        // damage in it.
        Pain.m_DamageFactor *= 0.0f;
        // Sent for every refused hit; the helper itself sorts out which types earn a stun.
        boss_CounterPain(m_pController ? m_pController->GetOwnerGuid() : 0, Attacker, Pain.m_Type);
    }
    return AIState::OnPain(Attacker, Pain);
}

qbool BossSpiderAttackState::ChooseReaction()
{
    if (!m_bHit)
        return AIState::ChooseReaction();
    // Returning here skips the base class's choice, so a refused hit gets the armoured flinch
    // whatever its type.
    m_ReactionKind = AIFLINCH_ARMORED;
    return TRUE;
}

void BossSpiderAttackState::RenderDebug()
{
    if (!m_bDebugEvent)
        return;
    draw_Line(m_DebugEventPosition, m_DebugEventPosition + vector3(0.0f, BOSSSPIDER_DEBUG_LINE, 0.0f));
    // Each event is drawn by one call only. A second event before that call replaces the first
    // position.
    m_bDebugEvent = FALSE;
}

void BossSpiderAttackState::OnEvent(const vector3& Position)
{
    m_DebugEventPosition = Position;
    m_bDebugEvent = TRUE;
}

//------------------------------------------------------------------ properties and settings

aistate_fields BossSpiderAttackState::Fields()
{
    // The rows point at this object's own members, so the table must not outlive the state. The
    // closing 10 is the number of rows and has to change with them. The last two rows have no
    // settings key, and "DoJumpAttack" fills the percent, not a switch.
    return {{{"Attack Delay", "AttackDelay", AISTATE_FIELD_FLOAT, &m_AttackDelay},
             {"Attack Radius", "AttackRadius", AISTATE_FIELD_FLOAT, &m_AttackRadius},
             {"Attack Idle Radius", "AttackIdleRadius", AISTATE_FIELD_FLOAT, &m_AttackIdleRadius},
             {"Attack Height", "AttackHeight", AISTATE_FIELD_FLOAT, &m_AttackHeight},
             {"Jump Attack Percent", "DoJumpAttack", AISTATE_FIELD_INT, &m_JumpAttackPercent},
             {"Jump Attack Radius", "JumpAttackRadius", AISTATE_FIELD_FLOAT, &m_JumpAttackRadius},
             {"Minimum Jump Attack Radius", "MinJumpAttackRadius", AISTATE_FIELD_FLOAT, &m_MinJumpAttackRadius},
             {"Timeout Duration", "AttackTimeoutDuration", AISTATE_FIELD_FLOAT, &m_TimeoutDuration},
             {"Ranged Attack Percent", nullptr, AISTATE_FIELD_INT, &m_RangedAttackPercent},
             {"Health Retreat Percent", nullptr, AISTATE_FIELD_INT, &m_HealthRetreatPercent}},
            10};
}

void BossSpiderAttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool BossSpiderAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    // Only a negative result passes the path to the base class. A 0 means the path was recognised
    // but not stored, and the base class is not asked.
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool BossSpiderAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void BossSpiderAttackState::ReadSettings(bin_in& In)
{
    // The values go straight into the members that Fields() points at; the range check on the
    // attack delay comes with the next Reset.
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
