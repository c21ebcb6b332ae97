// GroupCombatManager: the shared attack turns of the NPCs fighting one target.
#include "Support/NPC/AI/GroupCombat.h"

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"

#include <cmath>

namespace
{
// The list is built on first use, so it does not depend on the order in which static objects are
// constructed. It holds plain pointers: whoever deletes a manager must also take it out.
std::vector<GroupCombatManager*>& groupcombat_List()
{
    static std::vector<GroupCombatManager*> s_List;
    return s_List;
}
} // namespace

GroupCombatManager::GroupCombatManager(guid Target) : m_Reference(0.0f, 0.0f, 0.0f), m_ChooseTimer(0.0f), m_Target(Target)
{
}

GroupCombatManager::~GroupCombatManager() {}

GroupCombatManager* GroupCombatManager::Find(guid Target)
{
    for (GroupCombatManager* p : groupcombat_List())
        if (p->m_Target == Target)
            return p;
    return nullptr;
}

// Looking for an existing manager first keeps the NPCs fighting one target in one group. The
// caller does not own the result, which is deleted when its last member leaves or by DeleteAll.
GroupCombatManager* GroupCombatManager::FindOrCreate(guid Npc, guid Target)
{
    GroupCombatManager* p = Find(Target);
    if (!p)
    {
        p = new GroupCombatManager(Target);
        groupcombat_List().push_back(p);
    }
    p->AddMember(Npc);
    return p;
}

s32 GroupCombatManager::GetManagerCount() { return static_cast<s32>(groupcombat_List().size()); }

void GroupCombatManager::DeleteAll()
{
    std::vector<GroupCombatManager*> List;
    // The shared list is emptied before the first delete, so it never holds a deleted manager.
    // Pointers kept elsewhere are invalid afterwards.
    List.swap(groupcombat_List());
    for (GroupCombatManager* p : List)
        delete p;
}

void GroupCombatManager::RemoveFromList()
{
    std::vector<GroupCombatManager*>& L = groupcombat_List();
    for (size_t i = 0; i < L.size(); i++)
        if (L[i] == this)
        {
            L.erase(L.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void GroupCombatManager::AddMember(guid Npc)
{
    // An NPC that is already a member keeps its place, role and phase.
    if (IndexOf(Npc) >= 0)
        return;
    group_combat_member M;
    M.Npc = Npc;
    m_Members.push_back(M);
}

// Members behind the removed one move up an index, which changes their share of the circle and may
// put a new NPC at index 0, the one that drives the shared timer.
void GroupCombatManager::RemoveMember(guid Npc)
{
    const s32 i = IndexOf(Npc);
    if (i >= 0)
        m_Members.erase(m_Members.begin() + i);
    if (m_Members.empty())
    {
        RemoveFromList();
        // The manager deletes itself with its last member, so neither this function nor its caller
        // may touch it after this point.
        delete this;
    }
}

s32 GroupCombatManager::IndexOf(guid Npc) const
{
    for (size_t i = 0; i < m_Members.size(); i++)
        if (m_Members[i].Npc == Npc)
            return static_cast<s32>(i);
    return -1;
}

const group_combat_member* GroupCombatManager::GetMember(s32 Index) const
{
    if (Index < 0 || Index >= GetMemberCount())
        return nullptr;
    return &m_Members[static_cast<size_t>(Index)];
}

s32 GroupCombatManager::CountRole(s32 Role) const
{
    s32 n = 0;
    for (const group_combat_member& M : m_Members)
        if (M.Role == Role)
            n++;
    return n;
}

// A group no larger than GROUPCOMBAT_ATTACKERS needs no turns, so its members may attack whatever
// their flag says. In a larger group the flag from ChooseAttackers decides, and an NPC outside the
// group gets FALSE.
qbool GroupCombatManager::MayAttack(guid Npc) const
{
    const s32 i = IndexOf(Npc);
    if (i < 0)
        return FALSE;
    return (m_Members[static_cast<size_t>(i)].MayAttack || GetMemberCount() <= GROUPCOMBAT_ATTACKERS) ? TRUE : FALSE;
}

// Only the melee role counts here; extra melee members, ranged attackers and casters take no
// place.
qbool GroupCombatManager::HasFewAttackers() const
{
    return CountRole(GROUPCOMBAT_ROLE_MELEE) < GROUPCOMBAT_ATTACKERS ? TRUE : FALSE;
}

s32 GroupCombatManager::GetMemberRole(guid Npc) const
{
    const s32 i = IndexOf(Npc);
    return i < 0 ? GROUPCOMBAT_ROLE_NONE : m_Members[static_cast<size_t>(i)].Role;
}

void GroupCombatManager::SetMemberPhase(guid Npc, s32 Phase)
{
    const s32 i = IndexOf(Npc);
    if (i >= 0)
        m_Members[static_cast<size_t>(i)].Phase = Phase;
}

// An NPC that is not a member also gets 0, the same as a member whose phase is 0.
s32 GroupCombatManager::GetMemberPhase(guid Npc) const
{
    const s32 i = IndexOf(Npc);
    return i < 0 ? 0 : m_Members[static_cast<size_t>(i)].Phase;
}

// Called for one NPC at a time. The member at index 0 updates the timer and the reference
// direction for the group; the others derive their own approach direction from the reference it
// last stored.
void GroupCombatManager::OnAdvanceLogic(f32 Dt, guid Npc)
{
    qcontext Scope("GroupCombatManager::OnAdvanceLogic");
    object* pNpc = g_ObjMgr.LockObject(Npc);
    object* pTarget = g_ObjMgr.LockObject(m_Target);
    if (!pNpc || !pTarget)
        return;
    s32 i = IndexOf(Npc);
    if (i < 0)
    {
        AddMember(Npc);
        i = IndexOf(Npc);
    }
    const vector3 TargetPos = pTarget->GetPosition();
    // Only one member may advance the timer, or it would run faster the more members there are.
    if (i == 0)
    {
        // Below four members the timer is held at zero, so the wait starts afresh once a fourth
        // has joined.
        if (GetMemberCount() < 4)
            m_ChooseTimer = 0.0f;
        else
            m_ChooseTimer += Dt;
        if (m_ChooseTimer >= GROUPCOMBAT_CHOOSE_TIME)
        {
            ChooseAttackers();
            m_ChooseTimer = 0.0f;
        }
        m_Reference = pNpc->GetPosition() - TargetPos;
    }

    // The member's share of the circle round the target.
    const f32 a = static_cast<f32>(i) * 2.0f * 3.14159265358979f / static_cast<f32>(GetMemberCount());
    // Turns the reference about the vertical axis and keeps its height. With four members, index 1
    // gets a quarter turn: a reference of (2, 0, 0) becomes (0, 0, -2), and (0, 0, -1) once
    // normalised.
    const f32 c = std::cos(a), s = std::sin(a);
    vector3 d(m_Reference.x * c + m_Reference.z * s, m_Reference.y, m_Reference.z * c - m_Reference.x * s);
    const f32 Len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // An NPC standing exactly on the target has no direction, so it gets a zero vector instead of
    // a division by zero.
    if (std::isfinite(Len) && Len > 0.0f)
        d = vector3(d.x / Len, d.y / Len, d.z / Len);
    else
        d = vector3(0.0f, 0.0f, 0.0f);

    s32 StateType = STATE_NONE;
    // The type is checked before the cast, which is valid only for an NPCObject. Without a
    // controller or current state the type stays STATE_NONE, which gives the role "other".
    if (pNpc->GetType() == NPC_TYPE_ID)
        if (StateController* pSC = static_cast<NPCObject*>(pNpc)->GetStateController())
        {
            pSC->SetApproachDirection(d);
            if (AIState* pState = pSC->GetCurrentState())
                StateType = pState->GetStateType();
        }
    SetMemberRole(i, StateType);
}

void GroupCombatManager::SetMemberRole(s32 Index, s32 StateType)
{
    group_combat_member& M = m_Members[static_cast<size_t>(Index)];
    // The old role is dropped before counting, so that a melee member does not count itself. With
    // a limit of 3 and three melee members, one of them counts 2 and keeps its role, while a
    // fourth counts 3 and becomes an extra.
    M.Role = GROUPCOMBAT_ROLE_JOINED;
    switch (StateType)
    {
    case STATE_ATTACK: M.Role = HasFewAttackers() ? GROUPCOMBAT_ROLE_MELEE : GROUPCOMBAT_ROLE_MELEE_EXTRA; break;
    case STATE_RANGEDATTACK: M.Role = GROUPCOMBAT_ROLE_RANGED; break;
    case STATE_CAST: M.Role = GROUPCOMBAT_ROLE_CASTER; break;
    default: M.Role = GROUPCOMBAT_ROLE_OTHER; break;
    }
}

void GroupCombatManager::ChooseAttackers()
{
    // Earlier turns are withdrawn first, so a target that cannot be found leaves no member
    // flagged.
    for (group_combat_member& M : m_Members)
        M.MayAttack = 0;
    object* pTarget = g_ObjMgr.LockObject(m_Target);
    if (!pTarget)
        return;
    const vector3 T = pTarget->GetPosition();
    // The nearest three so far, nearest first; -1 marks a free place.
    s32 Best[GROUPCOMBAT_ATTACKERS] = {-1, -1, -1};
    f32 Dist[GROUPCOMBAT_ATTACKERS] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < m_Members.size(); i++)
    {
        object* p = g_ObjMgr.LockObject(m_Members[i].Npc);
        if (!p)
            continue;
        const vector3 d = p->GetPosition() - T;
        // Squared distances sort the same way as real ones, so no square root is needed.
        const f32 D = d.x * d.x + d.y * d.y + d.z * d.z;
        const s32 Index = static_cast<s32>(i);
        if (Best[0] < 0 || D < Dist[0])
        {
            // The lower places are moved down from the bottom up, so none is overwritten before it
            // is copied. Squared distances 9, 4, 1 arriving in that order end as 1, 4, 9, and a
            // following 16 is dropped. On a tie the earlier member stays ahead.
            Best[2] = Best[1], Dist[2] = Dist[1];
            Best[1] = Best[0], Dist[1] = Dist[0];
            Best[0] = Index, Dist[0] = D;
        }
        else if (Best[1] < 0 || D < Dist[1])
        {
            Best[2] = Best[1], Dist[2] = Dist[1];
            Best[1] = Index, Dist[1] = D;
        }
        else if (Best[2] < 0 || D < Dist[2])
            Best[2] = Index, Dist[2] = D;
    }
    // Places stay at -1 when fewer than three members could be located, and these are skipped.
    for (s32 b : Best)
        if (b >= 0)
            m_Members[static_cast<size_t>(b)].MayAttack = 1;
}
