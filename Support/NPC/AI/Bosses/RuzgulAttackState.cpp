// The goblin chieftain's bursts at the captive and his shamans' idle.
#include "Support/NPC/AI/Bosses/RuzgulAttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_random.h"

namespace
{
// The living count is the index, so the table has one entry more than there are shamans. Entry 0
// is never read, because EnterPhase looks a wait up only for 1 to 4 living.
constexpr f32 RUZGUL_BURST_WAIT[RUZGUL_SHAMANS + 1] = {0.0f, 4.0f, 5.0f, 6.0f, 7.0f}; // by living shamans
constexpr s32 RUZGUL_TAUNT_PERCENT = 20;
constexpr u32 RUZGUL_SAVED_FLAGS = 0x38; // kept in save states
const char* const s_LivingCount = "Living Shaman Count";
} // namespace

// The count starts at four, so unless it changes first, the first entry into RUZGUL_WAIT sets a
// wait of 7 seconds. The zero timer does not start a burst at once, because that entry overwrites
// it.
RuzgulAttackState::RuzgulAttackState(const char* pName, StateController* pController)
    : AttackState(pName, pController), m_Shamans{0, 0, 0, 0}, m_Ursk(0), m_Damage{5.0f, 5.0f, 5.0f, 5.0f},
      m_bTaunt(FALSE), m_BurstTimer(0.0f), m_LivingShamans(RUZGUL_SHAMANS)
{
}

const char* RuzgulAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case RUZGUL_WAIT: return "Waiting";
    case RUZGUL_TAUNT: return "Taunting";
    case RUZGUL_SHOT1:
    case RUZGUL_SHOT2:
    case RUZGUL_SHOT3:
    case RUZGUL_SHOT4: return "Attacking";
    default: return AIState::GetPhaseName(Phase);
    }
}

// Recounts from nothing on each call, so a value from SetProperty or ReadSettings holds only until
// then. An empty slot, a guid that gives no object and an object that is not a character all count
// as dead.
s32 RuzgulAttackState::FilterStateChange(s32)
{
    m_LivingShamans = 0;
    for (guid g : m_Shamans)
    {
        object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
        if (p && p->IsCharacter() && static_cast<CharacterObject*>(p)->IsAlive(FALSE))
            m_LivingShamans++;
    }
    return 0; // he never leaves on his own
}

// UpdatePhase calls this once a shot's goals are done. Ursk is looked up by guid for each shot,
// and the type check must pass before the cast. If either of the two is gone, the shot does
// nothing.
void RuzgulAttackState::Shoot(f32 Damage)
{
    object* pObj = m_Ursk ? g_ObjMgr.LockObject(m_Ursk) : nullptr;
    NPCObject* pMe = GetOwnerNPC();
    if (!pObj || pObj->GetType() != NPC_TYPE_ID || !pMe)
        return;
    NPCObject* pUrsk = static_cast<NPCObject*>(pObj);
    const guid Me = pMe->GetGuid();
    // The target is set before the invulnerability test, so Ursk turns on the chieftain even when
    // the shot cannot hurt him.
    if (StateController* pSC = pUrsk->GetStateController())
        pSC->SetTargetGuid(Me);
    const vector3 At = pMe->GetPosition();
    // The pain is placed at the shooter's position, not at Ursk's.
    PainInfo Pain(Me, At.x, At.y, At.z, 5.0f, Damage, 1.0f, BOSS_PAIN_ENVIRONMENTAL);
    if (!pUrsk->IsInvulnerable())
        pUrsk->TakeHit(Me, Pain);
}

// Runs the cycle wait, aim, one to four shots, lower, wait, with a taunt sometimes put into the
// wait. Apart from the wait, each step ends when the goal queue that EnterPhase filled is empty.
// Without a controller it returns 0 and does not reach the base class.
s32 RuzgulAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = m_pController;
    if (!pSC)
        return 0;
    s32 p = m_Phase == 0 ? static_cast<s32>(RUZGUL_WAIT) : Proposed;
    // The timer runs in every phase, so a taunt uses up part of the wait: 3 seconds of shouting in
    // a 7 second wait leave 4.
    m_BurstTimer -= Dt;
    pSC->SetTargetGuid(m_Ursk); // he always faces and shoots at Ursk
    s32 Dead = RUZGUL_SHAMANS - m_LivingShamans;
    // SetProperty stores a count without a range check, and Dead is an index into m_Damage, so it
    // is held to 0..4 here. A count of 6 gives -2, held to 0.
    Dead = Dead < 0 ? 0 : (Dead > RUZGUL_SHAMANS ? RUZGUL_SHAMANS : Dead);
    // A burst is one shot more for each dead shaman; with none left four harmless ones.
    const f32 ShotDamage = Dead < RUZGUL_SHAMANS ? m_Damage[Dead] : 0.0f;
    f32 Hit = 0.0f;
    const qbool bDone = pSC->IsGoalQueueEmpty();
    switch (m_Phase)
    {
    case RUZGUL_WAIT:
        // The burst is tested before the taunt, so a burst that is due is not held up by shouting.
        if (m_BurstTimer <= 0.0f)
            p = RUZGUL_AIM;
        else if (m_bTaunt)
            p = RUZGUL_TAUNT;
        break;
    case RUZGUL_TAUNT:
    case RUZGUL_LOWER:
        if (bDone)
            p = RUZGUL_WAIT;
        break;
    case RUZGUL_AIM:
        if (bDone)
            p = RUZGUL_SHOT1;
        break;
    case RUZGUL_SHOT1:
    case RUZGUL_SHOT2:
    case RUZGUL_SHOT3:
    case RUZGUL_SHOT4:
        if (bDone)
        {
            // The hit lands when the shot's goals have finished, not when they are queued.
            Hit = ShotDamage;
            // The last shot of the burst lowers the crossbow: 4 living give one shot, 1 living four.
            const s32 Shot = m_Phase - RUZGUL_SHOT1 + 1;
            // With two living, Dead is 2: shots 1 and 2 lead on, shot 3 meets 3 >= 3 and lowers.
            // Dead is worked out anew each update, so a shaman who falls during a burst can
            // lengthen it and change the damage of the shots left. With none living Dead + 1 is 5,
            // which no shot reaches, so the test for RUZGUL_SHOT4 ends the burst.
            p = (Shot >= Dead + 1 || m_Phase == RUZGUL_SHOT4) ? RUZGUL_LOWER : m_Phase + 1;
        }
        break;
    default: p = RUZGUL_WAIT; break;
    }
    if (Hit > 0.0f)
        Shoot(Hit);
    return AIState::UpdatePhase(Dt, p);
}

void RuzgulAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    switch (Phase)
    {
    case RUZGUL_WAIT:
        boss_QueueNamed(pSC, "combat_idle", m_Ursk);
        // A set flag usually means that the taunt has just ended. Clearing it without a new roll
        // keeps one wait from holding two taunts and leaves the timer running.
        if (m_bTaunt)
            m_bTaunt = FALSE; // the wait goes on with the time left
        else
        {
            // With no shaman left the timer is not set again. It is already at or below zero after
            // a burst, so the next update aims straight away and bursts follow one another without
            // a wait.
            if (m_LivingShamans > 0 && m_LivingShamans <= RUZGUL_SHAMANS)
                m_BurstTimer = RUZGUL_BURST_WAIT[m_LivingShamans];
            m_bTaunt = q_irand(0, 100) < RUZGUL_TAUNT_PERCENT ? TRUE : FALSE;
        }
        break;
    case RUZGUL_TAUNT:
        boss_QueueNamed(pSC, "give_orders", m_Ursk);
        if (NPCObject* pMe = GetOwnerNPC())
            g_AudioMgr.Play3D("RUZGUL_11_05", pMe->GetPosition());
        break;
    case RUZGUL_AIM: boss_QueueNamed(pSC, "FirePrepare", m_Ursk); break;
    case RUZGUL_SHOT1:
    case RUZGUL_SHOT2:
    case RUZGUL_SHOT3:
    case RUZGUL_SHOT4: boss_QueueNamed(pSC, "FireCrossbow", m_Ursk); break;
    case RUZGUL_LOWER: boss_QueueNamed(pSC, "FireFinish", m_Ursk); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

//------------------------------------------------------------------ properties and settings

aistate_fields RuzgulAttackState::UrskField() { return {{{"Ursk", "Ursk", AISTATE_FIELD_NPC, &m_Ursk}}, 1}; }

// The entries point at this object's own members, so the property and settings helpers work on
// them directly. Ursk has a table of his own, which lets the living count be listed between him
// and the shamans.
aistate_fields RuzgulAttackState::Fields()
{
    return {{{"Shaman1", "Shaman1", AISTATE_FIELD_NPC, &m_Shamans[0]},
             {"Shaman2", "Shaman2", AISTATE_FIELD_NPC, &m_Shamans[1]},
             {"Shaman3", "Shaman3", AISTATE_FIELD_NPC, &m_Shamans[2]},
             {"Shaman4", "Shaman4", AISTATE_FIELD_NPC, &m_Shamans[3]},
             {"Damage Per Single", "Damage1", AISTATE_FIELD_FLOAT, &m_Damage[0]},
             {"Damage Per Double", "Damage2", AISTATE_FIELD_FLOAT, &m_Damage[1]},
             {"Damage Per Triple", "Damage3", AISTATE_FIELD_FLOAT, &m_Damage[2]},
             {"Damage Per Quadruple", "Damage4", AISTATE_FIELD_FLOAT, &m_Damage[3]}},
            8};
}

void RuzgulAttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), UrskField());
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), s_LivingCount);
    List.AddInt(Path.Get(), RUZGUL_SAVED_FLAGS, 0, -1);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool RuzgulAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), s_LivingCount);
    if (pPath && q_strcmp(pPath, Path.Get()) == 0)
    {
        // The path was recognised, so a value of the wrong type is refused here and not offered to
        // the base class.
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        m_LivingShamans = Query.Data.Int;
        return TRUE;
    }
    // A negative result passes the path on, first to the second table and then to the base class.
    // Zero or more ends the search, with zero reported as a failure.
    s32 r = aistate_SetField(pPath, Query, m_Name.Get(), UrskField());
    if (r < 0)
        r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool RuzgulAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), s_LivingCount);
    if (pOut && pPath && q_strcmp(pPath, Path.Get()) == 0)
    {
        pOut->SetInt(m_LivingShamans);
        return TRUE;
    }
    if (aistate_GetField(pOut, pPath, m_Name.Get(), UrskField()) || aistate_GetField(pOut, pPath, m_Name.Get(), Fields()))
        return TRUE;
    return AIState::GetProperty(pOut, pPath);
}

void RuzgulAttackState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, UrskField(), GetController());
    aistate_ReadFields(In, Fields(), GetController());
    // The present count is the starting value and is replaced only when the read succeeds. The
    // settings key differs from the property name in s_LivingCount.
    s32 Count = m_LivingShamans;
    if (In.GetS32("ShamanCount", Count))
    {
        // There are four shamans: a count outside 0..4 is held to it.
        const s32 Kept = Count < 0 ? 0 : (Count > RUZGUL_SHAMANS ? RUZGUL_SHAMANS : Count);
        if (Kept != Count)
            q_DebugMsg("RuzgulAttackState::ReadSettings: ShamanCount %d held to %d\n", Count, Kept);
        m_LivingShamans = Kept;
    }
    AIState::ReadSettings(In);
}

//------------------------------------------------------------------ the shamans

const char* RuzgulShamanIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case RUZGULSHAMAN_IDLE: return "Idle";
    case RUZGULSHAMAN_FLINCH: return "Flinching";
    default: return AIState::GetPhaseName(Phase);
    }
}

// Idles until a flinch is requested, flinches until the goals are done, then idles again. A
// request is taken without waiting for the idle goals to end.
s32 RuzgulShamanIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    NPCObject* pNPC = GetOwnerNPC();
    const qbool bDone = m_pController ? m_pController->IsGoalQueueEmpty() : TRUE;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case RUZGULSHAMAN_IDLE:
        if (pNPC && pNPC->IsFlinchRequested())
        {
            // Cleared as it is taken, or the same request would start another flinch on the return
            // to idle. One that comes during a flinch is not looked at until he idles again.
            pNPC->ClearFlinchRequest();
            p = RUZGULSHAMAN_FLINCH;
        }
        else if (bDone)
            p = RUZGULSHAMAN_IDLE;
        break;
    case RUZGULSHAMAN_FLINCH:
        if (bDone)
            p = RUZGULSHAMAN_IDLE;
        break;
    default: p = RUZGULSHAMAN_IDLE; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

// Both goals are queued with guid 0 in place of a target. The other phases queue nothing and go
// straight to the base class.
void RuzgulShamanIdleState::EnterPhase(s32 Phase)
{
    if (Phase == RUZGULSHAMAN_IDLE)
        boss_QueueNamed(m_pController, "idle", 0);
    else if (Phase == RUZGULSHAMAN_FLINCH)
        boss_QueueNamed(m_pController, "flinch", 0);
    AIState::EnterPhase(Phase);
}
