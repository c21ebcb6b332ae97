// StateController's per-step update (anger, target, flinch flags, state
// switches, group combat, the current state's tick), pain, attack warnings,
// target queries and reachability, group-combat joins and eel holes.
#include "Support/NPC/AI/StateController.h"

#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr f32 SC_ANGER_DECAY_TIME = 2.0f;  // calm: one hit forgotten per period
constexpr f32 SC_ANGER_TIME = 10.0f;       // how long anger lasts
constexpr f32 SC_ANGER_ANIM_SPEED = 1.25f; // animation speed while angry
// Seconds between path tests in IsTargetReachable; the answer is stored in between.
constexpr f32 SC_REACH_RETEST_TIME = 0.5f;
// Seconds for which HasTarget still counts a target as present for owners that track by their
// senses alone.
constexpr f32 SC_SENSED_RECENTLY = 5.0f;
constexpr f32 SC_DEFENCE_REACH = 300.0f;       // beyond personal space
// Half the opening angle: a hole may lie up to 30 degrees to any side of the wanted direction.
constexpr f32 SC_EEL_HOLE_CONE = 0.5235988f;   // 30 degrees

// Abilities the controller reads.
constexpr s32 SC_ABILITY_EVADE = 11;
// Owners without the block, evade or shove ability have the matching percentage set to 0 in
// ChooseDefence.
constexpr s32 SC_ABILITY_BLOCK = 12;
// Goes before the percentages: its owner shield-blocks without a draw.
constexpr s32 SC_ABILITY_SHIELD_BLOCK = 13;
constexpr s32 SC_ABILITY_SHOVE = 14;
// Without this one OnMessage answers no attack warning at all.
constexpr s32 SC_ABILITY_DEFEND = 15;
// An owner that lacks it treats its target as reachable without a path test.
constexpr s32 SC_ABILITY_MOBILE = 10;
constexpr s32 SC_ABILITY_SENSES_ONLY = 31; // creature categories that track by the senses alone
constexpr s32 SC_ABILITY_BLOCK_JUMP = 33;
// Decides what a hit tells the NPC: with it the attacker becomes the target, without it only the
// attacker's position is noted.
constexpr s32 SC_ABILITY_SIGHT = 34;

// The one hook table for all controllers. As a static inside the function it is built on first
// use, so hooks may be set from another file's start-up code. Each hook is tested before it is
// called, so a table with gaps is allowed.
statecontroller_eel_hooks& sc_EelHooks()
{
    static statecontroller_eel_hooks s_Hooks;
    return s_Hooks;
}

// Animations during which an attack warning changes nothing.
qbool sc_IgnoresWarnings(s32 Type)
{
    // An NPC already in an evade, an attack or a strong flinch isn't asked for another defence, so
    // a second warning can't cut into the first reaction.
    return (Type == NPCANIM_EVADE_BACK || Type == NPCANIM_EVADE_FORWARD || Type == NPCANIM_EVADE_LEFT ||
            Type == NPCANIM_EVADE_RIGHT || Type == NPCANIM_ATTACK || Type == NPCANIM_JUMP_ATTACK ||
            Type == NPCANIM_STRONG_FLINCH)
               ? TRUE
               : FALSE;
}

// Gives 0 when the owner, its PhysController or the current animation is missing, so callers need
// no null tests of their own.
s32 sc_CurrentAnimType(NPCObject* pOwner)
{
    PhysController* pPhys = pOwner ? pOwner->GetPhysController() : nullptr;
    const NPCAnimInfo* pAnim = pPhys ? pPhys->GetCurrentAnim() : nullptr;
    return pAnim ? pAnim->m_AnimType : 0;
}
} // namespace

// Copies the whole table over the old one, so a hook left empty in Hooks removes one that was set
// before.
void statecontroller_SetEelHooks(const statecontroller_eel_hooks& Hooks) { sc_EelHooks() = Hooks; }
Q_HOOK_TABLE(statecontroller_eel_hooks);
const statecontroller_eel_hooks& statecontroller_GetEelHooks() { return sc_EelHooks(); }

//------------------------------------------------------------------ the step

void StateController::OnAdvanceLogic(f32 Dt)
{
    // A suspended controller doesn't even advance its timers, so anger and the reachability test
    // stand still. SetStateGoalList clears the flag.
    if (m_Flags & SC_FLAG_SUSPENDED)
        return;
    qcontext Scope("StateController::OnAdvanceLogic");
    // The helpers called below take the step's length from this member, so it must be set before
    // them.
    m_StepTime = Dt;
    m_ReachabilityTimer += Dt;
    NPCObject* pOwner = GetOwner();
    // Anger and target come first, so the state change, the group combat and the state's tick
    // further down work with this step's values.
    UpdateAngry();
    UpdateTarget();

    // The start flag lives for one step. For a flinch seen in steps 1 to 3, SC_FLAG_FLINCH_STARTED
    // is set in step 1 only, SC_FLAG_FLINCHING in steps 1 to 3, and step 4 clears it. Testing the
    // old flag before setting it is what finds the start.
    m_Flags &= ~SC_FLAG_FLINCH_STARTED;
    PhysController* pPhys = pOwner ? pOwner->GetPhysController() : nullptr;
    if (pPhys && pPhys->IsFlinching())
    {
        if (!(m_Flags & SC_FLAG_FLINCHING))
            m_Flags |= SC_FLAG_FLINCH_STARTED;
        m_Flags |= SC_FLAG_FLINCHING;
    }
    else
        m_Flags &= ~SC_FLAG_FLINCHING;

    // The state wanted at the end of the last step is entered here, before the tick, so a new
    // state gets its first tick in the step that enters it.
    if (m_DesiredState != 0)
        UpdateDesiredState();
    // Permission to attack is earned anew each step; without a combat group it stays off.
    m_Flags &= ~SC_FLAG_MAY_ATTACK;
    if (m_pGroupCombat)
        UpdateCombat();
    if (m_pCurrentState)
        UpdateCurrentState();
}

// One timer serves both moods: while calm it measures the time since the last counted hit, while
// angry the time since the anger began. It is set to 0 at each change so that one use doesn't leak
// into the other.
void StateController::UpdateAngry()
{
    m_AngerTimer += m_StepTime;
    NPCObject* pOwner = GetOwner();
    if (!(m_Flags & SC_FLAG_ANGRY))
    {
        // A limit of 0 or less means the NPC never gets angry. With a limit of 3, the third
        // counted hit makes it angry at the next step.
        if (m_HitsTillAngry > 0 && m_HitCount >= m_HitsTillAngry)
        {
            m_Flags |= SC_FLAG_ANGRY;
            m_HitCount = 0;
            m_AngerTimer = 0.0f;
            if (pOwner)
                pOwner->SetAnimSpeed(SC_ANGER_ANIM_SPEED);
            if (m_pCurrentState)
                m_pCurrentState->RequestGetAngry();
        }
        else if (m_AngerTimer >= SC_ANGER_DECAY_TIME)
        {
            // Calm hits fade one at a time: 2 hits become 1 after 2 seconds and 0 after 4, unless
            // a new hit restarts the timer.
            if (m_HitCount > 0)
                m_HitCount--;
            m_AngerTimer = 0.0f;
        }
    }
    else if (m_AngerTimer >= SC_ANGER_TIME)
    {
        // Hits taken during the anger were counted too; they are dropped here, so the NPC starts
        // again from zero.
        m_Flags &= ~SC_FLAG_ANGRY;
        m_HitCount = 0;
        m_AngerTimer = 0.0f;
        if (pOwner)
            pOwner->SetAnimSpeed(1.0f);
    }
}

void StateController::UpdateTarget()
{
    NPCObject* pOwner = GetOwner();
    SenseController* pSenses = pOwner ? pOwner->GetSenseController() : nullptr;
    // Saved before the senses overwrite it, and only when there is a target, so m_LastTargetGuid
    // still names the last one after it is lost.
    if (m_TargetGuid)
        m_LastTargetGuid = m_TargetGuid;
    // The senses decide anew each step, so a target that OnPain set lasts until this line runs
    // again, unless they report the same one.
    if (pSenses)
        m_TargetGuid = pSenses->GetSensedGuid();
    const guid Target = GetTargetGuid();
    object* pTarget = Target ? g_ObjMgr.LockObject(Target) : nullptr;
    if (!pTarget || !pOwner)
    {
        // Without a target or an owner both offsets become zero rather than keep the last
        // position.
        m_TargetOffset = vector3(0.0f, 0.0f, 0.0f);
        m_WorldTargetOffset = m_TargetOffset;
        return;
    }
    const vector3 TargetPos = pTarget->GetPosition();
    const vector3 d = TargetPos - pOwner->GetPosition();
    m_WorldTargetOffset = d;
    // The best guess follows the target only while the senses hold one. Target itself comes from
    // GetTargetGuid, which is why m_TargetGuid is tested separately.
    if (m_TargetGuid && pSenses)
        pSenses->SetBestGuessPosition(TargetPos, 1);
    // Into the NPC's frame: the transpose of the animation player's world rotation.
    if (char_anim_player* pPlayer = pOwner->GetAnimPlayer())
    {
        // Each part is d measured along one column of M, which undoes the rotation as long as M
        // has no scale. If column 0 is (0, 0, -1), a world offset of (0, 0, -200) gives a local x
        // of 200. The translation isn't used, because d is a difference of two positions.
        matrix4 M;
        pPlayer->ComputeAnimToWorldM(M);
        m_TargetOffset = vector3(M(0, 0) * d.x + M(1, 0) * d.y + M(2, 0) * d.z,
                                 M(0, 1) * d.x + M(1, 1) * d.y + M(2, 1) * d.z,
                                 M(0, 2) * d.x + M(1, 2) * d.y + M(2, 2) * d.z);
    }
    else
        m_TargetOffset = d;
}

void StateController::UpdateDesiredState()
{
    // When no state has the wanted type, the old state goes on running and m_DesiredState keeps
    // its value.
    AIState* pNew = FindStateByType(m_DesiredState);
    if (!pNew)
        return; // tried again next step
    AIState* pOld = m_pCurrentState;
    // The old state leaves before anything is reset, so its OnExit still finds itself as the
    // current state and the goal queue untouched.
    if (pOld)
        pOld->OnExit();
    ClearGoalQueue();

    // The globals are told of the change while m_pCurrentState is still the old state. The first
    // state ever entered, or one entered after ExitCurrentState, reports 0 as the state it came
    // from.
    qarray<s32> Ids;
    Ids.Append(GLOBALS_TYPE);
    obj_message M;
    M.type = MSG_NPC_CHANGES_STATE;
    M.guid = m_OwnerGuid;
    M.stateFrom = pOld ? pOld->GetStateType() : 0;
    M.stateTo = pNew->GetStateType();
    M.SetName("NPC_Changes_State");
    g_ObjMgr.SendMessageToTypes(Ids, &M);

    NPCObject* pOwner = GetOwner();
    if (pOwner && pOwner->GetLogStates())
        pOwner->LogLine("Entering State %s", pNew->GetName().Get());
    m_pCurrentState = pNew;
    // Cleared before Reset, so a wish set during Reset isn't wiped by this line.
    m_DesiredState = 0;
    pNew->Reset();
    m_Flags |= SC_FLAG_NEW_GOAL;
    // Comes after m_pCurrentState is set, because the new state's IsCombatState decides whether
    // the NPC joins or leaves a group.
    UpdateCombatManager();
}

// The caller makes sure that there is a state. FilterStateChange has the last word: its answer
// replaces whatever the tick left in m_DesiredState. An answer of 0 means no change, any other
// type is entered at the next step.
void StateController::UpdateCurrentState()
{
    m_pCurrentState->OnTick(m_StepTime);
    // The tick may have left the state (a hook that exits it).
    if (m_pCurrentState)
        m_DesiredState = m_pCurrentState->FilterStateChange(0);
}

// Leaves the NPC with no state at all. Ticks, pain, messages and events then do nothing until
// UpdateDesiredState enters a new one.
void StateController::ExitCurrentState()
{
    if (m_pCurrentState)
        m_pCurrentState->OnExit();
    m_pCurrentState = nullptr;
}

//------------------------------------------------------------------ group combat

void StateController::UpdateCombatManager()
{
    NPCObject* pOwner = GetOwner();
    SenseController* pSenses = pOwner ? pOwner->GetSenseController() : nullptr;
    const guid BestGuess = pSenses ? pSenses->GetBestGuessGuid() : 0;
    // Either a sensed target or a best guess is enough to stay in a group; only when both are
    // missing does the NPC leave.
    if (m_TargetGuid == 0 && BestGuess == 0)
    {
        LeaveCombat();
        return;
    }
    if (!m_pCurrentState || !m_pCurrentState->IsCombatState())
    {
        LeaveCombat();
        return;
    }
    if (m_pGroupCombat)
    {
        const guid T = m_pGroupCombat->GetTargetGuid();
        // The group is kept when its target is either of the two, so losing sight of a target that
        // is still the best guess doesn't make the NPC leave and join again.
        if (T == m_TargetGuid || T == BestGuess)
            return;
        LeaveCombat();
    }
    // The sensed target goes before the guess. One of them is nonzero here, since the test at the
    // top returned otherwise.
    m_pGroupCombat = GroupCombatManager::FindOrCreate(m_OwnerGuid, m_TargetGuid ? m_TargetGuid : BestGuess);
}

// May be called when in no group. Only the membership ends: the manager isn't deleted here, as
// other members may still use it.
void StateController::LeaveCombat()
{
    if (m_pGroupCombat)
        m_pGroupCombat->RemoveMember(m_OwnerGuid);
    m_pGroupCombat = nullptr;
}

// Holding a manager isn't enough; the owner must also be on its member list.
qbool StateController::IsInGroupCombat() const
{
    return (m_pGroupCombat && m_pGroupCombat->IndexOf(m_OwnerGuid) >= 0) ? TRUE : FALSE;
}

// Joins on demand, and can still return null, for example when the current state is no combat
// state.
GroupCombatManager* StateController::GetGroupCombatManager()
{
    if (!m_pGroupCombat)
        UpdateCombatManager();
    return m_pGroupCombat;
}

// Runs only with a group. The owner's GUID goes along so that the manager can tell which member is
// stepping it. The attack flag is set for a melee member, or for any member while the group has
// few attackers.
void StateController::UpdateCombat()
{
    m_pGroupCombat->OnAdvanceLogic(m_StepTime, m_OwnerGuid);
    if (m_pGroupCombat->HasFewAttackers() ||
        m_pGroupCombat->GetMemberRole(m_OwnerGuid) == GROUPCOMBAT_ROLE_MELEE)
        m_Flags |= SC_FLAG_MAY_ATTACK;
}

//------------------------------------------------------------------ pain and messages

qbool StateController::OnPain(guid Attacker, PainInfo& Pain)
{
    // FALSE means that the pain wasn't taken; without a state there is nothing to take it.
    if (!m_pCurrentState)
        return FALSE;
    // A hit on an unaware NPC counts three times, 10 becoming 30. Pain is the caller's own object,
    // so the state below and the caller both see the raised damage.
    if (!m_pCurrentState->IsAware())
        Pain.m_Damage *= 3.0f;
    if (!m_pCurrentState->OnPain(Attacker, Pain))
        return FALSE;
    NPCObject* pOwner = GetOwner();
    object* pAttacker = Attacker ? g_ObjMgr.LockObject(Attacker) : nullptr;
    // IsCharacter has to be tested before the cast, which makes no check of its own.
    if (pOwner && pAttacker && pAttacker->IsCharacter() &&
        pOwner->IsEnemy(static_cast<CharacterObject*>(pAttacker)))
    {
        if (pOwner->HasAbility(SC_ABILITY_SIGHT))
            m_TargetGuid = Attacker;
        else if (SenseController* pSenses = pOwner->GetSenseController())
            pSenses->SetBestGuessPosition(pAttacker->GetPosition(), 1);
    }
    // Results 1 and 2 end here: the attacker has been noted above, but the hit doesn't count
    // towards anger.
    if (Pain.m_BlockResult == 1 || Pain.m_BlockResult == 2)
        return TRUE;
    if (Attacker != 0 && Attacker == GetTargetGuid())
    {
        // Only hits by the current target count. While calm, each restarts the timer, so the
        // fading waits another 2 seconds. While angry the timer is left alone, so hits can't
        // stretch the anger past its 10 seconds.
        m_HitCount++;
        if (!(m_Flags & SC_FLAG_ANGRY))
            m_AngerTimer = 0.0f;
    }
    return TRUE;
}

s32 StateController::ChooseDefence(s32 AttackKind)
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return AIDEFENCE_NONE;
    // Attack kind 6 has a single answer, so the shield and the percentages play no part in it.
    if (AttackKind == 6)
        return pOwner->HasAbility(SC_ABILITY_BLOCK_JUMP) ? AIDEFENCE_BLOCK_JUMP : AIDEFENCE_NONE;
    if (pOwner->HasAbility(SC_ABILITY_SHIELD_BLOCK))
        return AIDEFENCE_SHIELD_BLOCK;
    combat_settings& C = *m_pCombat;
    // The zero is written to the combat settings themselves, not to a copy, so GetProperty shows
    // it afterwards as well.
    if (!pOwner->HasAbility(SC_ABILITY_BLOCK))
        C.BlockPercent = 0;
    if (!pOwner->HasAbility(SC_ABILITY_EVADE))
        C.EvadePercent = 0;
    if (!pOwner->HasAbility(SC_ABILITY_SHOVE))
        C.ShovePercent = 0;
    const s32 Sum = C.BlockPercent + C.EvadePercent + C.ShovePercent;
    // Shares below 100 leave room for no defence: 20, 10 and 10 give a draw from 1 to 100, and 41
    // to 100 do nothing. Shares above 100 widen the draw instead: 50, 30 and 40 give 1 to 120,
    // with block on 1 to 50, evade on 51 to 80 and shove on 81 to 120.
    const s32 Draw = q_irand(1, Sum > 100 ? Sum : 100);
    // A draw at most the share (cumulative) takes it: block 100 always blocks.
    if (Draw <= C.BlockPercent)
        return AIDEFENCE_BLOCK;
    if (Draw <= C.BlockPercent + C.EvadePercent)
    {
        static const s32 s_Evades[4] = {AIDEFENCE_EVADE_BACK, AIDEFENCE_EVADE_LEFT, AIDEFENCE_EVADE_RIGHT,
                                        AIDEFENCE_EVADE_FORWARD};
        // The four directions are equally likely.
        return s_Evades[q_irand(0, 3)];
    }
    if (Draw <= Sum)
        return AIDEFENCE_SHOVE;
    return AIDEFENCE_NONE;
}

s32 StateController::OnMessage(obj_message* pMessage)
{
    if (!m_pCurrentState || !pMessage)
        return 0;
    // Cleared right before GetOwner, so that call can't hand back a pointer kept here from
    // earlier.
    m_pOwner = nullptr;
    NPCObject* pOwner = GetOwner();
    const s32 AnimType = sc_CurrentAnimType(pOwner);
    if (pMessage->type == MSG_ATTACK_WARNING)
    {
        const guid Sender = pMessage->guid;
        // Only a warning from the NPC's own target matters. It returns 1 for a warning it has
        // dealt with, even when that means doing nothing.
        if (!pOwner || !pOwner->HasAbility(SC_ABILITY_DEFEND) || GetTargetGuid() != Sender)
            return 1;
        const s32 AttackKind = pMessage->param;
        if (AttackKind == 5)
            return 1;
        object* pSender = Sender ? g_ObjMgr.LockObject(Sender) : nullptr;
        if (!pSender)
            return 0;
        // A warning from another NPC counts only when its second GUID names this owner.
        if (pSender->GetType() == NPC_TYPE_ID && pMessage->guid2 != m_OwnerGuid)
            return 1;
        const vector3 d = pSender->GetPosition() - pOwner->GetPosition();
        // Compared as squares, which saves the root. With a personal space of 100 the reach is
        // 400, so an attacker 401 away is ignored. Attack kind 4 is answered at any distance.
        const f32 Reach = pOwner->GetPersonalSpace() + SC_DEFENCE_REACH;
        if (d.x * d.x + d.y * d.y + d.z * d.z > Reach * Reach && AttackKind != 4)
            return 1;
        if (sc_IgnoresWarnings(AnimType))
            return 1;
        const s32 Kind = ChooseDefence(AttackKind);
        if (Kind != AIDEFENCE_NONE)
            m_pCurrentState->RequestDefence(Kind);
        return 1;
    }
    // A hit that did damage: the one hit (the player or an NPC names itself in the
    // message's first GUID) is remembered when it is of another team.
    if (pMessage->type == MSG_HIT_TARGET && pOwner)
    {
        object* p = g_ObjMgr.LockObject(pMessage->guid);
        if (p && p->IsCharacter() && static_cast<CharacterObject*>(p)->GetTeam() != pOwner->GetTeam())
            m_MessageSource = pMessage->guid;
    }
    return 0;
}

//------------------------------------------------------------------ target queries

qbool StateController::HasTarget()
{
    // A sensed target settles it. Otherwise only owners with the senses-only ability, and with a
    // current state, get the few seconds of grace after the last contact.
    if (m_TargetGuid != 0)
        return TRUE;
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->HasAbility(SC_ABILITY_SENSES_ONLY) || !m_pCurrentState)
        return FALSE;
    SenseController* pSenses = pOwner->GetSenseController();
    return (pSenses && pSenses->GetTimeSinceSensed() < SC_SENSED_RECENTLY) ? TRUE : FALSE;
}

// Also TRUE when there never was a target. An object that isn't a character counts as present as
// long as it exists, since only characters can be dead.
qbool StateController::IsLastTargetGone()
{
    object* p = m_LastTargetGuid ? g_ObjMgr.LockObject(m_LastTargetGuid) : nullptr;
    if (!p)
        return TRUE;
    if (p->IsCharacter() && !static_cast<CharacterObject*>(p)->IsAlive(TRUE))
        return TRUE;
    return FALSE;
}

qbool StateController::IsTargetReachable(s32 NavArgument)
{
    // The path test is costly, so its result is kept in SC_FLAG_REACHABLE. A call before the time
    // is up gets the stored answer, whatever NavArgument it passes.
    if (m_ReachabilityTimer >= SC_REACH_RETEST_TIME)
    {
        NPCObject* pOwner = GetOwner();
        qbool bReach = FALSE;
        if (pOwner && !pOwner->HasAbility(SC_ABILITY_MOBILE))
            bReach = TRUE; // it cannot go anywhere: whatever is there counts as reached
        else if (pOwner)
        {
            const guid Target = GetTargetGuid();
            object* pTarget = Target ? g_ObjMgr.LockObject(Target) : nullptr;
            if (pTarget)
            {
                // The NPC's path test: a full route whose end lies in a nav sphere.
                PhysController* pPhys = pOwner->GetPhysController();
                // Shared by all controllers to save an allocation per test. Only the yes or no of
                // GetPath is used, so the points needn't outlive the call.
                static qarray<nav_path_point> s_Scratch;
                s_Scratch.Clear();
                // Without a PhysController all bits are set, so the masks shut out nothing.
                const u32 NavMask = pPhys ? pPhys->GetNavFlags() : 0xFFFFFFFFu;
                const u32 LinkMask = pPhys ? pPhys->GetPathFlag() : 0xFFFFFFFFu;
                bReach = g_NavController.GetPath(pOwner->GetPosition(), pTarget->GetPosition(), s_Scratch,
                                                 static_cast<u32>(NavArgument), 0.3f, NavMask, LinkMask);
            }
        }
        m_Flags = bReach ? (m_Flags | SC_FLAG_REACHABLE) : (m_Flags & ~SC_FLAG_REACHABLE);
        // Starting between -0.1 and 0.1 puts the next test 0.4 to 0.6 seconds away, which keeps
        // many NPCs from testing their paths in the same step.
        m_ReachabilityTimer = q_frand(-0.1f, 0.1f);
    }
    return (m_Flags & SC_FLAG_REACHABLE) ? TRUE : FALSE;
}

//------------------------------------------------------------------ states, events

void StateController::SetStateGoalList(const char* pStateName, const char* pGoalListName)
{
    // The controller wakes up even when no state has the given name.
    m_Flags &= ~SC_FLAG_SUSPENDED;
    if (AIState* p = FindStateByName(pStateName))
        p->SetGoalListName(pGoalListName);
}

void StateController::ForwardStateEvent(s32 A, s32 B, s32 C)
{
    // The three words are the event's world position.
    f32 x, y, z;
    // The integers carry the bits of floats, so they are copied, not converted: the word
    // 0x3F800000 becomes 1.0, where a cast would give 1065353216.
    std::memcpy(&x, &A, sizeof(x));
    std::memcpy(&y, &B, sizeof(y));
    std::memcpy(&z, &C, sizeof(z));
    ForwardStateEvent(vector3(x, y, z));
}

// With no current state the event is dropped, not kept for later.
void StateController::ForwardStateEvent(const vector3& Position)
{
    if (m_pCurrentState)
        m_pCurrentState->OnEvent(Position);
}

//------------------------------------------------------------------ eel holes

void StateController::OccupyHole(guid Hole)
{
    // A hole that no longer exists changes nothing: no hook call, no move, and the hole held
    // before stays recorded.
    object* p = Hole ? g_ObjMgr.LockObject(Hole) : nullptr;
    if (!p)
        return;
    // The hook is optional; the hole is recorded and the NPC moved there even without it.
    if (sc_EelHooks().Occupy)
        sc_EelHooks().Occupy(Hole, m_OwnerGuid);
    m_OccupiedHole = Hole;
    if (NPCObject* pOwner = GetOwner())
        pOwner->Move(p->GetPosition(), FALSE);
}

void StateController::ReleaseHole()
{
    // The hook is called only while the hole object still exists, as there is nothing left to
    // vacate otherwise.
    if (m_OccupiedHole && g_ObjMgr.LockObject(m_OccupiedHole) && sc_EelHooks().Vacate)
        sc_EelHooks().Vacate(m_OccupiedHole, m_OwnerGuid);
}

s32 StateController::GetColonyHoleCount()
{
    // Gives 0 when the colony or the hook is missing, which FindEelHoleToward relies on to skip
    // its loop.
    if (!m_EelColony || !g_ObjMgr.LockObject(m_EelColony) || !sc_EelHooks().HoleCount)
        return 0;
    return sc_EelHooks().HoleCount(m_EelColony);
}

guid StateController::FindColonyHoleNear(const vector3& Position)
{
    // A GUID of 0 means no hole, here and in the two searches below.
    if (!m_EelColony || !g_ObjMgr.LockObject(m_EelColony) || !sc_EelHooks().NearestHole)
        return 0;
    return sc_EelHooks().NearestHole(m_EelColony, Position);
}

guid StateController::PickFreeEelHole()
{
    if (!m_EelColony || !g_ObjMgr.LockObject(m_EelColony) || !sc_EelHooks().PickFreeHole)
        return 0;
    return sc_EelHooks().PickFreeHole(m_EelColony);
}

// Looks through the colony for the nearest free hole that lies roughly in the direction of Point.
// Point gives only the direction, so the hole found may lie beyond it.
guid StateController::FindEelHoleToward(const vector3& Point)
{
    const statecontroller_eel_hooks& H = sc_EelHooks();
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !H.HoleGuid || !H.IsHoleFree)
        return 0;
    const s32 n = GetColonyHoleCount();
    const vector3 From = pOwner->GetPosition();
    vector3 Want = Point - From;
    const f32 WantLen = std::sqrt(Want.x * Want.x + Want.y * Want.y + Want.z * Want.z);
    // Point at the NPC's own position gives no direction and would mean a division by zero below.
    // Written with a negation, the test also catches a length that isn't a number.
    if (!(WantLen > 0.0f))
        return 0;
    const f32 CosCone = std::cos(SC_EEL_HOLE_CONE);
    guid Best = 0;
    f32 BestDist = 0.0f;
    for (s32 i = 0; i < n; i++)
    {
        const guid G = H.HoleGuid(m_EelColony, i);
        object* p = G ? g_ObjMgr.LockObject(G) : nullptr;
        if (!p || !H.IsHoleFree(G))
            continue;
        const vector3 d = p->GetPosition() - From;
        const f32 Len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A hole right where the NPC is has no direction either, so it is passed over.
        if (!(Len > 0.0f))
            continue;
        // The cosine of the angle between the two directions; larger means closer, and the limit
        // is about 0.866. With Want along x, a hole at (300, 0, 100) gives 0.949 and stays in, one
        // at (100, 0, 100) gives 0.707 and is skipped.
        const f32 Cos = (d.x * Want.x + d.y * Want.y + d.z * Want.z) / (Len * WantLen);
        if (Cos < CosCone)
            continue;
        // The first hole that fits is taken as it comes, later ones only when strictly nearer, so
        // of two at the same distance the lower index wins.
        if (Best == 0 || Len < BestDist)
        {
            Best = G;
            BestDist = Len;
        }
    }
    return Best;
}
