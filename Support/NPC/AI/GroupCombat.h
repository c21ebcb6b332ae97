// GroupCombatManager: the NPCs attacking one target share it. One manager per
// target GUID lives in a global list from the first member's joining to the
// last member's leaving. It spreads the members round the target (each gets
// its own approach direction) and, with four or more members, lets only the
// three nearest the target take melee turns, chosen again every 2 s.
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

#include <vector>

// Member roles, from the member's current state type.
enum : s32
{
    GROUPCOMBAT_ROLE_NONE = 0,
    GROUPCOMBAT_ROLE_JOINED = 1,
    GROUPCOMBAT_ROLE_MELEE = 2,
    GROUPCOMBAT_ROLE_RANGED = 3,
    GROUPCOMBAT_ROLE_CASTER = 4,
    GROUPCOMBAT_ROLE_MELEE_EXTRA = 5,
    GROUPCOMBAT_ROLE_OTHER = 6,
};

constexpr f32 GROUPCOMBAT_CHOOSE_TIME = 2.0f;
constexpr s32 GROUPCOMBAT_ATTACKERS = 3;

struct group_combat_member
{
    guid Npc = 0;
    s32 Role = GROUPCOMBAT_ROLE_JOINED;
    s32 MayAttack = 0;
    s32 Phase = 0;
};

class GroupCombatManager
{
public:
    virtual ~GroupCombatManager();
    GroupCombatManager(const GroupCombatManager&) = delete;
    GroupCombatManager& operator=(const GroupCombatManager&) = delete;

    // The manager of the target with the NPC as member (made when none has that target).
    static GroupCombatManager* FindOrCreate(guid Npc, guid Target);
    // The manager of the target, or NULL.
    static GroupCombatManager* Find(guid Target);
    static s32 GetManagerCount();
    // Deletes every manager; only once no state controller holds one (tests).
    static void DeleteAll();

    void AddMember(guid Npc);
    // Drops the NPC; the last member's leaving deletes the manager.
    void RemoveMember(guid Npc);
    // One member's step: attacker choice (first member), its approach direction and role.
    void OnAdvanceLogic(f32 Dt, guid Npc);
    qbool MayAttack(guid Npc) const;
    qbool HasFewAttackers() const;
    s32 GetMemberRole(guid Npc) const;
    void SetMemberPhase(guid Npc, s32 Phase);
    s32 GetMemberPhase(guid Npc) const;
    guid GetTargetGuid() const { return m_Target; }
    s32 IndexOf(guid Npc) const;
    s32 CountRole(s32 Role) const;
    s32 GetMemberCount() const { return static_cast<s32>(m_Members.size()); }
    const group_combat_member* GetMember(s32 Index) const;
    f32 GetChooseTimer() const { return m_ChooseTimer; }
    const vector3& GetReferenceDirection() const { return m_Reference; }
    // The three members nearest the target get the may-attack mark.
    void ChooseAttackers();

private:
    explicit GroupCombatManager(guid Target);
    void SetMemberRole(s32 Index, s32 StateType);
    void RemoveFromList();

    vector3 m_Reference;
    f32 m_ChooseTimer;
    std::vector<group_combat_member> m_Members;
    guid m_Target;
};
