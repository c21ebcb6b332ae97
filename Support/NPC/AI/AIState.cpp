// AIState: the behaviour-state base. Its phases 0-4 (none, goal list,
// defending, flinching, getting angry), the tick that moves between them, the
// filter that holds state changes back, pain and the reaction to it, the
// defence and flinch goals and the goal-list settings.
#include "Support/NPC/AI/AIState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

#include <cmath>

namespace
{
// Animation-record flag: no reaction to pain while the animation plays.
constexpr s32 AISTATE_ANIM_NO_REACTION = 0x10;

// Pain types the base looks at.
constexpr s32 AISTATE_PAIN_STICK = 1;
constexpr s32 AISTATE_PAIN_GLINDER = 2;
// The two charged types get through anger in ChooseReaction and make the NPC drop its shield.
constexpr s32 AISTATE_PAIN_GLINDER_CHARGED = 4;
constexpr s32 AISTATE_PAIN_STICK_CHARGED = 5;
constexpr s32 AISTATE_PAIN_MELEE = 7;
// Not a pain the state looks for but the one it sends back: OnPain deals it to an attacker whose
// blow was blocked.
constexpr s32 AISTATE_PAIN_STUN = 12;

// Animation type of each defence kind (1-8) and each flinch kind (1-8).
constexpr s32 s_DefenceAnims[9] = {0, NPCANIM_SHOVE, NPCANIM_BLOCK, NPCANIM_SHIELD_BLOCK, NPCANIM_EVADE_RIGHT,
                                   NPCANIM_EVADE_LEFT, NPCANIM_EVADE_BACK, NPCANIM_EVADE_FORWARD,
                                   NPCANIM_BLOCK_JUMP};
// Indexed by m_ReactionKind, as the table above is by m_DefenceKind. Entry 0 only fills the place
// of "no kind"; the goal makers check for 1 to 8 before they index.
constexpr s32 s_FlinchAnims[9] = {0, NPCANIM_FLINCH_BACK, NPCANIM_FLINCH_FORWARD, NPCANIM_STRONG_FLINCH,
                                  NPCANIM_ARMORED_FLINCH, NPCANIM_ARMORED_STRONG_FLINCH, NPCANIM_FLINCH_FLINCH,
                                  NPCANIM_BLOCK_HIT, NPCANIM_SHIELD_BLOCK_HIT};

qarray<qstring> s_AIStateTypeNames;

// The default shield drop: the record forgets the shield and the abilities follow.
void aistate_DefaultDropShield(NPCObject* pNPC)
{
    if (npc_held_props* p = pNPC->GetHeldProps())
    {
        p->ShieldGuid = 0;
        p->ShieldName.Clear();
    }
    pNPC->SetupAbilities();
}

// A static inside a function is built on first use, so hooks can be set from another file's
// start-up code whatever the order of initialization.
aistate_hooks& aistate_Hooks()
{
    static aistate_hooks s_Hooks;
    return s_Hooks;
}

// A message about the NPC and one of its goal lists to the level's globals object.
void aistate_SendGoalListEvent(s32 Type, guid Npc, const char* pListName)
{
    // The message is addressed by object type, not by guid; M.guid tells the receiver which NPC it
    // is about.
    qarray<s32> Ids;
    Ids.Append(GLOBALS_TYPE);
    obj_message M;
    M.type = Type;
    M.guid = Npc;
    M.SetName(pListName);
    g_ObjMgr.SendMessageToTypes(Ids, &M);
}

// A scratch action goal of the animation type aimed at the target.
AIGoal* aistate_ActionGoal(StateController* pSC, s32 AnimType, guid Target)
{
    // The cast holds because the cache keeps goals made for the kind asked. The goal is borrowed,
    // not owned, and the cache lends only two action goals in turn, so a third call here
    // overwrites the first one's goal.
    GoalAction* g = static_cast<GoalAction*>(pSC->GetGoalCache().GetGoal(AIGOAL_ACTION));
    if (!g)
        return nullptr;
    // GetGoal cleared the action name but keeps the animation type of the last use, so the type
    // has to be set each time.
    g->m_AnimType = AnimType;
    g->m_TargetGuid = Target;
    return g;
}
} // namespace

// Replaces the whole table. An entry left NULL falls back to the default, as ChooseReaction does
// for DropShield.
void aistate_SetHooks(const aistate_hooks& Hooks) { aistate_Hooks() = Hooks; }
Q_HOOK_TABLE(aistate_hooks);
const aistate_hooks& aistate_GetHooks() { return aistate_Hooks(); }

void AIState::InitStateTypeNames()
{
    static const char* const s_Names[STATE_TYPE_COUNT] = {
        "STATE_NONE",   "STATE_IDLE", "STATE_ALERT",    "STATE_ATTACK",   "STATE_RANGEDATTACK",
        "STATE_RETREAT", "STATE_FLEE", "STATE_CAST", "STATE_CONVERSE", "STATE_TAKECOVER"};
    // Cleared first so that a second call does not double the list.
    s_AIStateTypeNames.Clear();
    for (const char* p : s_Names)
        s_AIStateTypeNames.Append(qstring(p));
}

const qarray<qstring>& AIState::GetStateTypeNames() { return s_AIStateTypeNames; }

//------------------------------------------------------------------ life and helpers

AIState::AIState(const char* pName, s32 StateType, StateController* pController)
    : m_pController(pController), m_StateTimer(0.0f), m_Name(pName ? pName : ""), m_HeldRequest(0),
      m_Flags(AISTATE_USABLE), m_Phase(0), m_StateType(static_cast<u8>(StateType)), m_DefenceKind(0),
      m_ReactionKind(0)
{
}

AIState::~AIState() {}

// A state may exist without a controller; it then has no owner, and the guid below is 0, which
// means no target.
NPCObject* AIState::GetOwnerNPC() const { return m_pController ? m_pController->GetOwner() : nullptr; }

guid AIState::GetTargetGuid() const { return m_pController ? m_pController->GetTargetGuid() : 0; }

qbool AIState::HasAbility(s32 Index) const
{
    NPCObject* p = GetOwnerNPC();
    return p ? p->HasAbility(Index) : FALSE;
}

void AIState::SetGoalListName(const char* pName)
{
    // NULL and "" both mean that the state has no goal list.
    m_GoalListName = pName ? pName : "";
    if (m_pController && m_GoalListName.GetLength() > 0)
    {
        GoalList* pList = m_pController->GetGoalListFromName(m_GoalListName.Get());
        // A list marked for restart goes back to its first goal. Any other keeps m_CurrentGoal and
        // goes on where it was left.
        if (pList && (pList->m_Flags & GOALLIST_RESTART))
            pList->m_CurrentGoal = 0;
    }
    // With a list set, UpdatePhase finds the state in phase none at its next call, announces the
    // list and proposes the goal-list phase.
    m_Phase = AIPHASE_NONE;
}

void AIState::Reset()
{
    // The complement is computed as an int, hence the cast back to the u8 of m_Flags. The goal
    // list's name and position, the usable flag and any defence or anger request survive a reset.
    m_Flags &= static_cast<u8>(~(AISTATE_PAIN_PENDING | AISTATE_GOALLIST_ACTIVE));
    m_HeldRequest = 0;
    m_StateTimer = 0.0f;
    m_Phase = AIPHASE_NONE;
}

//------------------------------------------------------------------ phases

void AIState::OnTick(f32 Dt)
{
    // The timer may be started below zero: FilterStateChange holds state changes until it reaches
    // 0, so -2 gives a state at least two seconds.
    m_StateTimer += Dt;
    // 0 means stay. Any other number is entered even when it equals the present phase, which is
    // how a goal list moves to its next goal and a defence repeats its animation.
    const s32 Next = UpdatePhase(Dt, 0);
    if (Next == 0)
        return;
    // Must come before EnterPhase, which queues the goals of the new phase; the other way round
    // they would be cleared at once.
    if (m_pController)
        m_pController->ClearGoals();
    EnterPhase(Next);
    NPCObject* pOwner = GetOwnerNPC();
    if (pOwner && pOwner->GetLogStates())
        pOwner->LogLine("Entering Phase %s", GetPhaseName(m_Phase));
}

// Returns the phase to enter, or 0 for no change. Later steps overrule earlier ones: first a
// requested defence, then the rules of the present phase, and last a reaction to pain. A derived
// state can pass its own proposal in, which stands where no rule replaces it.
s32 AIState::UpdatePhase(f32 Dt, s32 Proposed)
{
    s32 Result = Proposed;
    StateController* pSC = m_pController;
    if (!pSC)
        return Result;
    // An angry NPC does not defend. The proposal made here can still be replaced by the cases
    // below.
    if ((m_Flags & AISTATE_DEFENCE_REQUESTED) && CanDefend() && !pSC->IsAngry())
        Result = AIPHASE_DEFENDING;
    // Dropped whether or not it was granted, so a request counts for one update only and does not
    // trigger a late defence.
    m_Flags &= static_cast<u8>(~AISTATE_DEFENCE_REQUESTED);

    GoalList* pList = m_GoalListName.GetLength() > 0 ? pSC->GetGoalListFromName(m_GoalListName.Get()) : nullptr;
    const qbool bQueueEmpty = pSC->IsGoalQueueEmpty();
    const qbool bListRunning = (m_Flags & AISTATE_GOALLIST_ACTIVE) ? TRUE : FALSE;
    switch (m_Phase)
    {
    case AIPHASE_NONE:
        // Phase none with a list set starts that list. Without one the proposal stands.
        if (pList)
        {
            if (pList->m_Flags & GOALLIST_RESTART)
                pList->m_CurrentGoal = 0;
            aistate_SendGoalListEvent(MSG_NPC_BEGINS_GOALLIST, pSC->GetOwnerGuid(), pList->GetName());
            Result = AIPHASE_GOAL_LIST;
        }
        break;
    case AIPHASE_GOAL_LIST:
        if (!pList)
            break;
        // Goals still queued mean that the current entry is not finished, so the list waits.
        if (!bQueueEmpty)
        {
            Result = 0;
            break;
        }
        {
            AIGoal* pGoal = pList->GetGoal(pList->m_CurrentGoal);
            // A failed goal that must succeed is tried again: the same phase is returned without
            // advancing, and EnterPhase queues the same entry. A failed goal without the flag is
            // passed over like a finished one.
            if (!pSC->DidLastGoalSucceed() && pGoal && pGoal->MustSucceed())
            {
                Result = AIPHASE_GOAL_LIST; // the same goal again
                break;
            }
            pList->m_CurrentGoal++;
            // With three goals, finishing entry 2 makes the index 3, which is past the end. The
            // test for negative values catches an index that was out of range before.
            if (pList->m_CurrentGoal < 0 || pList->m_CurrentGoal >= pList->GetGoalCount())
            {
                if (pList->m_Flags & GOALLIST_LOOPING)
                {
                    const s32 Start = pList->m_LoopStart;
                    // In a list of three, a loop start of 1 continues at entry 1, while a start of
                    // 5 is out of range and continues at 0.
                    pList->m_CurrentGoal = (Start >= 0 && Start < pList->GetGoalCount()) ? Start : 0;
                    Result = AIPHASE_GOAL_LIST;
                }
                else
                {
                    // Rewound for its next use. With the active flag cleared below, a later
                    // defence or flinch no longer leads back to this list.
                    pList->m_CurrentGoal = 0;
                    aistate_SendGoalListEvent(MSG_NPC_FINISHES_GOALLIST, pSC->GetOwnerGuid(), pList->GetName());
                    m_Flags &= static_cast<u8>(~AISTATE_GOALLIST_ACTIVE);
                }
            }
            else
                Result = AIPHASE_GOAL_LIST;
        }
        break;
    case AIPHASE_DEFENDING:
    {
        const f32 Timer = pSC->GetDefenceTimer();
        if (Timer > 0.0f)
        {
            // Kinds of defence with a time are counted down here. While time is left, an empty
            // queue enters the phase again to repeat the animation, and a filled one is left to
            // play.
            pSC->SetDefenceTimer(Timer - Dt);
            if (Timer - Dt > 0.0f)
            {
                Result = bQueueEmpty ? AIPHASE_DEFENDING : 0;
                break;
            }
        }
        else if (!bQueueEmpty)
        {
            Result = 0;
            break;
        }
        // Reached when the time has just run out, even with goals still queued, or when an untimed
        // defence has emptied its queue. With 0.02 left and a Dt of 0.03 the defence ends in this
        // tick.
        if (bListRunning)
            Result = AIPHASE_GOAL_LIST;
        break;
    }
    case AIPHASE_FLINCHING:
        if (!bQueueEmpty)
        {
            // A running flinch gives way only to a defence granted above. Once the queue is empty,
            // defence time still left is resumed first and the goal list after it; this phase does
            // not count that time down.
            if (Result != AIPHASE_DEFENDING)
                Result = 0;
        }
        else if (pSC->GetDefenceTimer() > 0.0f)
            Result = AIPHASE_DEFENDING;
        else if (bListRunning)
            Result = AIPHASE_GOAL_LIST;
        break;
    default:
        // The queue gate belongs to the anger phase only; a state's own
        // phases (5 and above) keep their proposal.
        if (m_Phase == AIPHASE_ANGRY)
        {
            if (!bQueueEmpty)
                Result = 0;
            else if (bListRunning)
                Result = AIPHASE_GOAL_LIST;
        }
        // The request is read and cleared in this branch only, so one made in phases 0 to 3 stays
        // set until a later phase gets here. It overrides the queue gate, but needs an NPC that
        // has the get-angry animation.
        if (m_Flags & AISTATE_ANGER_REQUESTED)
        {
            NPCObject* pOwner = GetOwnerNPC();
            if (pOwner && pOwner->HasAnimType(NPCANIM_GET_ANGRY))
                Result = AIPHASE_ANGRY;
        }
        m_Flags &= static_cast<u8>(~AISTATE_ANGER_REQUESTED);
        break;
    }

    // Stands after the switch so that a reaction replaces whatever was proposed, defence and anger
    // included.
    if (m_Flags & AISTATE_PAIN_PENDING)
    {
        // The reaction is chosen while the pain is still marked pending (it
        // answers no reaction without one); the mark goes afterwards.
        const qbool bReact = ChooseReaction();
        m_Flags &= static_cast<u8>(~AISTATE_PAIN_PENDING);
        if (bReact)
            Result = AIPHASE_FLINCHING;
    }
    return Result;
}

void AIState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    if (!pSC)
    {
        // Without a controller there is no queue to fill, so only the phase number is recorded.
        m_Phase = static_cast<s16>(Phase);
        return;
    }
    switch (Phase)
    {
    case AIPHASE_GOAL_LIST:
    {
        GoalList* pList = m_GoalListName.GetLength() > 0 ? pSC->GetGoalListFromName(m_GoalListName.Get()) : nullptr;
        // Leaves m_Phase as it was: the goal-list phase is not entered without a list.
        if (!pList)
            return;
        if (AIGoal* pGoal = pList->GetGoal(pList->m_CurrentGoal))
            pSC->AddGoal(pGoal);
        else if (pSC->GetGoalQueueCount() == 0)
            pSC->PopGoal(FALSE); // an entry without a goal ends at once, or the list would wait for ever
        // Lets defending, flinching and anger return here. m_CurrentGoal does not move during
        // those phases, so the interrupted entry is queued again from its start.
        m_Flags |= AISTATE_GOALLIST_ACTIVE;
        break;
    }
    case AIPHASE_DEFENDING:
    case AIPHASE_FLINCHING:
        // The goal is NULL when the stored kind is outside 1 to 8. The controller is then told of
        // a failed goal instead of being given one.
        if (AIGoal* pGoal = Phase == AIPHASE_DEFENDING ? MakeDefenceGoal() : MakeFlinchGoal())
            pSC->AddGoal(pGoal);
        else
            pSC->PopGoal(FALSE);
        break;
    case AIPHASE_ANGRY:
    {
        // Cancels what is left of a defence; otherwise a flinch during the anger would go back to
        // defending when its queue empties.
        pSC->SetDefenceTimer(0.0f);
        const guid Target = GetTargetGuid();
        // First a step back, then the display of anger. The pair uses up both scratch action goals
        // of the cache, so a third goal in this sequence would overwrite the first.
        pSC->AddGoal(aistate_ActionGoal(pSC, NPCANIM_STRAFE_BACK_FAST, Target));
        pSC->AddGoal(aistate_ActionGoal(pSC, NPCANIM_GET_ANGRY, Target));
        break;
    }
    default:
        break;
    }
    // Also reached by phase numbers a derived state adds; for those the base queues nothing and
    // only records the number.
    m_Phase = static_cast<s16>(Phase);
}

s32 AIState::FilterStateChange(s32 Proposed)
{
    // With nothing new proposed, the held request is the answer, or 0 if there is none. It is not
    // cleared here; Reset does that.
    if (Proposed == 0)
        return m_HeldRequest;
    // A change waits while the state's minimum time runs, during a flinch, and below also during a
    // list that must be completed.
    qbool bHold = (m_StateTimer < 0.0f || m_Phase == AIPHASE_FLINCHING) ? TRUE : FALSE;
    if (!bHold && m_Phase == AIPHASE_GOAL_LIST && m_pController && m_GoalListName.GetLength() > 0)
    {
        GoalList* pList = m_pController->GetGoalListFromName(m_GoalListName.Get());
        bHold = (pList && (pList->m_Flags & GOALLIST_MUST_COMPLETE)) ? TRUE : FALSE;
    }
    if (bHold)
    {
        // One request is kept, so a later one replaces it. With the timer at -0.5, a proposal of 3
        // returns 0 and is remembered; a later call with 0 returns 3.
        m_HeldRequest = Proposed;
        return 0;
    }
    return Proposed;
}

const char* AIState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case AIPHASE_NONE: return "NONE";
    case AIPHASE_GOAL_LIST: return "Doing a goal list";
    case AIPHASE_DEFENDING: return "DEFENDING";
    default: return "Unknown Phase";
    }
}

//------------------------------------------------------------------ defence, pain and reactions

void AIState::RequestDefence(s32 Kind)
{
    // Only notes the wish; UpdatePhase decides on it. The kind is stored at once, so during a
    // running defence it already changes how OnPain treats the next hit.
    m_Flags |= AISTATE_DEFENCE_REQUESTED;
    m_DefenceKind = static_cast<u8>(Kind);
}

// IsAware is FALSE in the base, so a state defends only if it overrides one of the two.
qbool AIState::CanDefend() { return IsAware(); }

// Returns 1 when the pain was stored for a reaction, and 0 when it was avoided or there is no
// controller. Pain is changed in place, so the caller sees the block factor and result.
s32 AIState::OnPain(guid Attacker, PainInfo& Pain)
{
    StateController* pSC = m_pController;
    if (!pSC)
        return 0;
    NPCObject* pOwner = GetOwnerNPC();
    // A frozen NPC does not defend.
    if (m_Phase == AIPHASE_DEFENDING && !(pOwner && pOwner->GetFreezeTimer() > 0.0f))
    {
        switch (m_DefenceKind)
        {
        case AIDEFENCE_BLOCK:
        case AIDEFENCE_SHIELD_BLOCK:
        {
            object* pAttacker = Attacker ? g_ObjMgr.LockObject(Attacker) : nullptr;
            // Only a plain stick, glinder or melee hit is answered with a stun. The charged types
            // are blocked without one.
            if (pAttacker && (Pain.m_Type == AISTATE_PAIN_STICK || Pain.m_Type == AISTATE_PAIN_GLINDER ||
                              Pain.m_Type == AISTATE_PAIN_MELEE))
            {
                const vector3 Where = pAttacker->GetPosition();
                pAttacker->OnPain(pSC->GetOwnerGuid(), &Where, 1.0f, 0.0f, 0.0f, 1, AISTATE_PAIN_STUN, 0);
            }
            const combat_settings& C = pSC->GetCombatSettings();
            if (m_DefenceKind == AIDEFENCE_BLOCK)
            {
                // Multiplied, not set, so a reduction made earlier is kept: a factor of 0.5 with a
                // modifier of 0.5 becomes 0.25. A blocked hit goes on to be stored below and can
                // still cause a block-hit flinch.
                Pain.m_BlockFactor *= C.BlockDamageModifier;
                Pain.m_BlockResult = 2;
            }
            else
            {
                Pain.m_BlockFactor *= C.ShieldBlockDamageModifier;
                Pain.m_BlockResult = 1;
            }
            break;
        }
        case AIDEFENCE_SHOVE:
        case AIDEFENCE_EVADE_RIGHT:
        case AIDEFENCE_EVADE_LEFT:
        case AIDEFENCE_EVADE_BACK:
        case AIDEFENCE_EVADE_FORWARD:
            // A shove or an evasion takes the whole hit away and returns before the pain is
            // stored, so no reaction follows.
            Pain.m_BlockFactor *= 0.0f;
            return 0;
        default: break; // BLOCK_JUMP takes the pain unchanged
        }
    }
    // There is one place for pending pain: of several hits between two updates, the last is the
    // one reacted to. It is stored after the block changes, so it carries them.
    pSC->GetPendingPain() = Pain;
    m_Flags |= AISTATE_PAIN_PENDING;
    return 1;
}

qbool AIState::ChooseReaction()
{
    StateController* pSC = m_pController;
    if (!pSC || !(m_Flags & AISTATE_PAIN_PENDING))
        return FALSE;
    NPCObject* pOwner = GetOwnerNPC();
    PhysController* pPhys = pOwner ? pOwner->GetPhysController() : nullptr;
    const NPCAnimInfo* pAnim = pPhys ? pPhys->GetCurrentAnim() : nullptr;
    // Comes first, so such an animation holds back even the reaction to a charged hit.
    if (pAnim && (pAnim->m_Flags & AISTATE_ANIM_NO_REACTION))
        return FALSE;
    const PainInfo& Pain = pSC->GetPendingPain();
    const qbool bCharged =
        (Pain.m_Type == AISTATE_PAIN_GLINDER_CHARGED || Pain.m_Type == AISTATE_PAIN_STICK_CHARGED) ? TRUE : FALSE;
    if (pSC->IsAngry() && !bCharged)
        return FALSE;
    auto HasAnim = [pOwner](s32 Type) { return pOwner && pOwner->HasAnimType(Type); };
    if (m_Phase == AIPHASE_FLINCHING)
    {
        // A flinch can be interrupted once, by the flinch made for that purpose. That one and the
        // two strong kinds play to their end, even against a charged hit, since this test comes
        // before the charged case.
        if (m_ReactionKind == AIFLINCH_STRONG || m_ReactionKind == AIFLINCH_ARMORED_STRONG ||
            m_ReactionKind == AIFLINCH_FLINCH)
            return FALSE;
        if (!HasAnim(NPCANIM_FLINCH_FLINCH))
            return FALSE;
        m_ReactionKind = AIFLINCH_FLINCH;
        return TRUE;
    }
    if (bCharged)
    {
        // A damage factor of 1.0 or more gives the strong flinch, 0.5 the armored one. Neither is
        // checked against the NPC's animations.
        m_ReactionKind = static_cast<u8>(Pain.m_DamageFactor >= 1.0f ? AIFLINCH_STRONG : AIFLINCH_ARMORED_STRONG);
        if (pOwner)
        {
            const aistate_hooks& H = aistate_Hooks();
            (H.DropShield ? H.DropShield : aistate_DefaultDropShield)(pOwner);
        }
        return TRUE;
    }
    if (Pain.m_DamageFactor >= 1.0f)
    {
        // A hit at full damage during a block shows the block being struck; the direction of the
        // hit matters only outside these two defences.
        if (m_Phase == AIPHASE_DEFENDING && m_DefenceKind == AIDEFENCE_BLOCK)
            m_ReactionKind = AIFLINCH_BLOCK_HIT;
        else if (m_Phase == AIPHASE_DEFENDING && m_DefenceKind == AIDEFENCE_SHIELD_BLOCK)
            m_ReactionKind = AIFLINCH_SHIELD_BLOCK_HIT;
        else
        {
            // Hit from behind (beyond a quarter turn of the heading toward the hit): forward.
            f32 Heading = 0.0f, Toward = 0.0f;
            if (pOwner)
            {
                const vector3 d = Pain.m_Position - pOwner->GetPosition();
                Heading = pOwner->GetYaw();
                // The heading from the NPC to the hit, with 0 along +z and growing toward +x, to
                // be compared with the yaw. Without an owner both angles stay 0 and the result is
                // the backward flinch.
                Toward = std::atan2(d.x, d.z);
            }
            // Brings the difference into the range from -pi to pi, so headings on either side of
            // the wrap compare as close. Heading 3.0 and Toward -3.0 differ by 6.0; adding pi and
            // taking the remainder gives 2.86, and less pi that is -0.28, a hit from the front.
            // fmod keeps the sign of its first argument, hence the correction below.
            f32 Diff = std::fmod(Heading - Toward + Q_PI, 2.0f * Q_PI);
            if (Diff < 0.0f)
                Diff += 2.0f * Q_PI;
            Diff -= Q_PI;
            m_ReactionKind = static_cast<u8>((Diff > Q_PI * 0.5f || Diff < -Q_PI * 0.5f) ? AIFLINCH_FORWARD
                                                                                       : AIFLINCH_BACK);
        }
        return TRUE;
    }
    // Damage below 1.0 gets a reaction only from an NPC that has the armored flinch; others carry
    // on undisturbed.
    if (HasAnim(NPCANIM_ARMORED_FLINCH))
    {
        m_ReactionKind = AIFLINCH_ARMORED;
        return TRUE;
    }
    return FALSE;
}

AIGoal* AIState::MakeDefenceGoal()
{
    StateController* pSC = m_pController;
    if (!pSC || m_DefenceKind < 1 || m_DefenceKind > 8)
        return nullptr;
    // A time is drawn only when none is running. UpdatePhase enters the phase again to repeat the
    // animation, and a new draw each time would stretch the block without end. The other kinds set
    // no time and last until their goal leaves the queue.
    if (m_DefenceKind == AIDEFENCE_BLOCK && pSC->GetDefenceTimer() <= 0.0f)
        pSC->SetDefenceTimer(q_frand(0.5f, 2.0f));
    else if (m_DefenceKind == AIDEFENCE_SHIELD_BLOCK && pSC->GetDefenceTimer() <= 0.0f)
        pSC->SetDefenceTimer(q_frand(1.0f, 3.0f));
    return aistate_ActionGoal(pSC, s_DefenceAnims[m_DefenceKind], GetTargetGuid());
}

AIGoal* AIState::MakeFlinchGoal()
{
    StateController* pSC = m_pController;
    if (!pSC || m_ReactionKind < 1 || m_ReactionKind > 8)
        return nullptr;
    // A flinch has no timer, so its length is that of the queued goal.
    return aistate_ActionGoal(pSC, s_FlinchAnims[m_ReactionKind], GetTargetGuid());
}

//------------------------------------------------------------------ hooks without a base body

void AIState::OnExit() {}
qbool AIState::IsCombatState() { return FALSE; }
qbool AIState::IsAware() { return FALSE; }
void AIState::Hook11() {}
void AIState::Setup() {}
// Usable by default; a state with conditions overrides this and sets the flag itself.
void AIState::CheckUsable() { SetUsable(TRUE); }
void AIState::OnOwnerKilled() {}
s32 AIState::Hook18(s32) { return 0; }
void AIState::OnOwnerDeactivated() {}
void AIState::OnOwnerActivated() {}
void AIState::RenderDebug() {}
void AIState::OnEvent(const vector3&) {}
void AIState::OnAnimEvent(const anim_event*, const vector3&) {}
qbool AIState::IsHealthMeterBlinking() { return FALSE; }
void AIState::OnControllerReset() {}
void AIState::RestoreDefaults() {}

//------------------------------------------------------------------ settings and properties

void AIState::EnumerateProperties(prop_enum& List)
{
    qstring Name;
    // The header is left out of a saved-only pass, while the list name is included in both.
    if (!prop_IsSavedOnly())
        List.AddHeader(m_Name.Get(), 0, 0);
    // SetProperty and GetProperty build this same path, so a change to the format must be made in
    // all three.
    Name.Format("%s\\GoalList Name", m_Name.Get());
    List.AddEnumByName(Name.Get(), StateController::GetGoalListNameList(), PROP_FLAG_SAVED);
}

qbool AIState::SetProperty(const char* pPath, const prop_query& Query)
{
    if (!pPath)
        return FALSE;
    qstring Name;
    Name.Format("%s\\GoalList Name", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) != 0)
        return FALSE;
    // Only kinds that carry Data.Text get past this test.
    if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_ENUM && Query.Kind != PROP_TYPE_ENUM_BY_NAME)
        return FALSE;
    // Goes through the setter so that the phase returns to none and the new list starts; writing
    // m_GoalListName directly would skip that.
    SetGoalListName(Query.Data.Text);
    return TRUE;
}

qbool AIState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut || !pPath)
        return FALSE;
    qstring Name;
    Name.Format("%s\\GoalList Name", m_Name.Get());
    // For a foreign path the result is also overwritten with an empty query, so the caller must
    // not expect earlier contents to survive.
    if (q_strcmp(pPath, Name.Get()) != 0)
    {
        *pOut = prop_query();
        return FALSE;
    }
    pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_GoalListName.Get());
    return TRUE;
}

void AIState::ReadSettings(bin_in& In)
{
    // The state's goal list: "<state name>GoalListName"; absent, none.
    char Name[BININ_STRING_SIZE];
    qstring Key(m_Name);
    Key += "GoalListName";
    // If the controller does not know the list yet, only the early rewind in SetGoalListName is
    // skipped; UpdatePhase looks the name up again and rewinds a restarting list when it begins.
    if (In.GetString(Key.Get(), Name, sizeof(Name)))
        SetGoalListName(Name);
}
