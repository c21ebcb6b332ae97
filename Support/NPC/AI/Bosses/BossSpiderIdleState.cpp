// The boss spider hanging from its web while its minions live.
#include "Support/NPC/AI/Bosses/BossSpiderIdleState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstdio>

namespace
{
// Keeps the boss hanging from its web until its minions are dead. Reset clears the phase, the next
// UpdatePhase falls through to the idle phase, and EnterPhase queues the hanging animation; after
// that the two phases follow a timer and the controller's goal queue. Hang runs beside them to
// hold the height offset that animation starts wipe out. FilterStateChange works apart from the
// phases: it reads the minion list, filled from the settings record or the editor properties, and
// turns the proposed state into the attack state.
constexpr s32 BOSSSPIDERIDLE_DEBUG_EVENT = 48; // animation events of this code mark the debug line
constexpr f32 BOSSSPIDERIDLE_DEBUG_LINE = 1000.0f;
} // namespace

// The minion list starts empty, and FilterStateChange answers an empty list with the attack state,
// so the list has to be filled before that method is first asked.
BossSpiderIdleState::BossSpiderIdleState(const char* pName, StateController* pController)
    : AIState(pName, STATE_IDLE, pController), m_IdleAnimDelay(3.0f), m_FollowThisGuid(0),
      m_DebugEventPosition(0.0f, 0.0f, 0.0f), m_IdleTimer(0.0f)
{
}

void BossSpiderIdleState::Reset()
{
    m_IdleTimer = 0.0f;
    // Phase 0 is neither of the two hanging phases, so the next UpdatePhase takes its default
    // branch and proposes the idle phase.
    m_Phase = 0;
    Hang();
    AIState::Reset();
}

void BossSpiderIdleState::Hang()
{
    // The spider hangs above its place. The offset is relative to the
    // animation player's position (which already is the spider's), so only
    // the height goes in. Every animation started clears it (the hanging
    // loop's own start too), so it is put back at each update while the
    // state runs; the first animation of the next state drops the spider.
    NPCObject* pNPC = GetOwnerNPC();
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    char_anim_player* pPlayer = pPhys ? pPhys->GetAnimPlayer() : nullptr;
    // Testing the height first keeps the player from being marked dirty when nothing has cleared
    // the offset. The exact float comparison holds because the value stored is the very constant
    // compared.
    if (pPlayer && pPlayer->m_RootOffset.y != BOSSSPIDERIDLE_HANG_HEIGHT)
    {
        pPlayer->m_RootOffset = vector3(0.0f, BOSSSPIDERIDLE_HANG_HEIGHT, 0.0f);
        pPlayer->SetDirty();
    }
}

const char* BossSpiderIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case BOSSSPIDERIDLE_IDLE: return "Idle";
    case BOSSSPIDERIDLE_ANIMATING: return "Animating";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 BossSpiderIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // Without a controller there is no queue to wait for, so the goals count as finished.
    const qbool bDone = m_pController ? m_pController->IsGoalQueueEmpty() : TRUE;
    Hang();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case BOSSSPIDERIDLE_IDLE:
        // Time gathers only in the idle phase. With the default delay of 3 seconds, updates of 0.5
        // s reach the limit on the sixth. A delay of zero or less turns the timed change off, and
        // idle is then merely proposed again when the queue runs dry.
        m_IdleTimer += Dt;
        if (m_IdleTimer >= m_IdleAnimDelay && m_IdleAnimDelay > 0.0f)
            p = BOSSSPIDERIDLE_ANIMATING;
        else if (bDone)
            p = BOSSSPIDERIDLE_IDLE;
        break;
    case BOSSSPIDERIDLE_ANIMATING:
        if (bDone)
            p = BOSSSPIDERIDLE_IDLE;
        break;
    default: p = BOSSSPIDERIDLE_IDLE; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void BossSpiderIdleState::EnterPhase(s32 Phase)
{
    switch (Phase)
    {
    case BOSSSPIDERIDLE_IDLE: boss_QueueNamed(m_pController, "HangingIdle", 0); break;
    // Both phases queue the same animation. What sets this one apart is the timer, zeroed here so
    // that the next idle phase waits the full delay again.
    case BOSSSPIDERIDLE_ANIMATING:
        boss_QueueNamed(m_pController, "HangingIdle", 0);
        m_IdleTimer = 0.0f;
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

// The attack is asked for when the dead counted equal the list's length. Of three minions, two
// dead and one removed give 2 against 3, so the proposal passes on unchanged. A GUID listed twice
// is counted in both slots, which keeps the comparison true.
s32 BossSpiderIdleState::FilterStateChange(s32 Proposed)
{
    s32 Choice = Proposed;
    if (m_Minions.empty())
        Choice = STATE_ATTACK;
    else
    {
        // A removed minion neither lives nor counts as dead: the boss keeps waiting.
        size_t Dead = 0;
        for (guid g : m_Minions)
        {
            // Deactivated minions are looked up too, so one that is switched off still has its
            // life tested. A slot holding GUID 0 is skipped uncounted and therefore holds the
            // attack back.
            object* pObj = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
            if (!pObj || !pObj->IsCharacter())
                continue;
            // One living minion settles it: the loop stops with Dead below the list's length, so
            // the test after it fails.
            if (static_cast<CharacterObject*>(pObj)->IsAlive(FALSE))
                break;
            Dead++;
        }
        if (Dead == m_Minions.size())
            Choice = STATE_ATTACK;
    }
    return AIState::FilterStateChange(Choice);
}

void BossSpiderIdleState::RenderDebug()
{
    // Until a marked event arrives the line stands at the origin; afterwards it stays where the
    // latest one happened.
    draw_Line(m_DebugEventPosition, m_DebugEventPosition + vector3(0.0f, BOSSSPIDERIDLE_DEBUG_LINE, 0.0f));
}

void BossSpiderIdleState::OnAnimEvent(const anim_event* pEvent, const vector3& Position)
{
    if (pEvent && pEvent->GetInt(3) == BOSSSPIDERIDLE_DEBUG_EVENT)
        m_DebugEventPosition = Position;
}

void BossSpiderIdleState::SetMinionCount(s32 Count)
{
    const s32 Kept = aistate_ClampCount(Count);
    // Only a positive count that was cut is reported, such as 80 held to 64; a negative one
    // becomes 0 silently.
    if (Kept != Count && Count > 0)
        q_DebugMsg("BossSpiderIdleState::SetMinionCount: %d minions held to %d\n", Count, Kept);
    // Slots that remain keep their GUIDs, but element pointers or iterators taken through
    // GetMinions may not outlive this call.
    m_Minions.resize(static_cast<size_t>(Kept), 0);
    m_Minions.shrink_to_fit();
}

//------------------------------------------------------------------ properties and settings

namespace
{
// "%s\Minion %d": the index it names, -1 when it is no such path.
s32 bossspideridle_MinionIndex(const char* pPath, const char* pStateName, s32 Count)
{
    qstring Name;
    // Whole paths are compared, so "Minion 1" is not taken for "Minion 10", and an index at or
    // beyond Count finds no match.
    for (s32 i = 0; i < Count; i++)
    {
        Name.Format("%s\\Minion %d", pStateName, i);
        if (q_strcmp(pPath, Name.Get()) == 0)
            return i;
    }
    return -1;
}
} // namespace

void BossSpiderIdleState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    qstring Name;
    Name.Format("%s\\FollowThisGUID", m_Name.Get());
    List.AddObjectRef(Name.Get(), NPC_TYPE_ID, 1, 0, 0);
    // The count is listed ahead of the slots it sizes. SetProperty knows a slot's path only while
    // its index is below the current count, so whoever sets these values must set the count first.
    Name.Format("%s\\Minion Count", m_Name.Get());
    List.AddInt(Name.Get(), PROP_FLAG_EDITOR_2, 0, -1);
    for (s32 i = 0; i < static_cast<s32>(m_Minions.size()); i++)
    {
        Name.Format("%s\\Minion %d", m_Name.Get(), i);
        List.AddObjectRef(Name.Get(), NPC_TYPE_ID, 1, 0, 0);
    }
}

qbool BossSpiderIdleState::SetProperty(const char* pPath, const prop_query& Query)
{
    if (!pPath)
        return FALSE;
    const qbool bRef = (Query.Kind == PROP_TYPE_OBJECT_REF || Query.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES) ? TRUE : FALSE;
    qstring Name;
    Name.Format("%s\\FollowThisGUID", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        if (bRef)
            m_FollowThisGuid = Query.Data.Guid;
        // The path has matched, so a value of the wrong kind is refused here and not offered to
        // AIState.
        return bRef;
    }
    Name.Format("%s\\Minion Count", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        SetMinionCount(Query.Data.Int);
        return TRUE;
    }
    Name.Format("%s\\Idle Animation Delay", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_IdleAnimDelay = Query.Data.Float;
        return TRUE;
    }
    const s32 i = bossspideridle_MinionIndex(pPath, m_Name.Get(), static_cast<s32>(m_Minions.size()));
    if (i >= 0)
    {
        if (bRef)
            m_Minions[static_cast<size_t>(i)] = Query.Data.Guid;
        return bRef;
    }
    return AIState::SetProperty(pPath, Query);
}

qbool BossSpiderIdleState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut || !pPath)
        return FALSE;
    qstring Name;
    Name.Format("%s\\FollowThisGUID", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        pOut->SetGuid(m_FollowThisGuid);
        return TRUE;
    }
    Name.Format("%s\\Minion Count", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        pOut->SetInt(static_cast<s32>(m_Minions.size()));
        return TRUE;
    }
    Name.Format("%s\\Idle Animation Delay", m_Name.Get());
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        pOut->SetFloat(m_IdleAnimDelay);
        return TRUE;
    }
    const s32 i = bossspideridle_MinionIndex(pPath, m_Name.Get(), static_cast<s32>(m_Minions.size()));
    if (i >= 0)
    {
        pOut->SetGuid(m_Minions[static_cast<size_t>(i)]);
        return TRUE;
    }
    return AIState::GetProperty(pOut, pPath);
}

void BossSpiderIdleState::ReadSettings(bin_in& In)
{
    aistate_ReadFloat(In, "IdleAnimDelay", m_IdleAnimDelay, m_pController);
    // Read through a copy, so the GUID already held stays when GetGuid reports failure.
    u64 G = m_FollowThisGuid;
    if (In.GetGuid("FollowThisGuid", G))
        m_FollowThisGuid = G;
    // The record gives the whole list: read again, it replaces the one held.
    m_Minions.clear();
    const s32 Count = aistate_ReadCount(In, "MinionCount", m_pController);
    char Key[32];
    for (s32 i = 0; i < Count; i++)
    {
        u64 Minion = 0;
        std::snprintf(Key, sizeof(Key), "Minion%d", i);
        // An entry is appended whatever GetGuid answers, so a list index keeps matching the number
        // in its key.
        In.GetGuid(Key, Minion);
        m_Minions.push_back(Minion);
    }
    m_Minions.shrink_to_fit();
    AIState::ReadSettings(In);
}
