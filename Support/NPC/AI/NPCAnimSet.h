// NPCAnimSet: one creature type's animation records and transition table,
// shared by every NPC of that type, and the global registry of sets
// (NPCAnimRegistry) that answers lookups by creature type. Main thread only.
#pragma once

#include "Support/NPC/AI/NPCAnimInfo.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

// One row of a transition table; the animations belong to the same set.
struct npc_anim_transition
{
    NPCAnimInfo* pCurrent = nullptr;
    NPCAnimInfo* pTransition1 = nullptr;
    NPCAnimInfo* pTransition2 = nullptr;
    NPCAnimInfo* pNext = nullptr;
    s32 Flags = 0;
};

class NPCAnimSet
{
public:
    NPCAnimSet();
    ~NPCAnimSet();
    NPCAnimSet(const NPCAnimSet&) = delete;
    NPCAnimSet& operator=(const NPCAnimSet&) = delete;

    void SetCreatureType(s32 Type) { m_CreatureType = Type; }
    s32 GetCreatureType() const { return m_CreatureType; }
    // The set owns the record from then on.
    void AddAnim(NPCAnimInfo* pInfo);
    // Nothing is added when all four animations are none.
    void AddTransition(NPCAnimInfo* pCurrent, NPCAnimInfo* pTransition1, NPCAnimInfo* pTransition2,
                       NPCAnimInfo* pNext, s32 Flags);
    void ClearTransitions();
    void SetFileName(const char* pName) { m_FileName = pName ? pName : ""; }
    qstring GetFileName() const { return m_FileName; }

    s32 GetAnimCount() const { return m_Anims.GetCount(); }
    NPCAnimInfo* GetAnimByIndex(s32 Index) const;
    s32 GetTransitionCount() const { return m_Transitions.GetCount(); }
    const npc_anim_transition* GetTransition(s32 Index) const;

    NPCAnimInfo* FindAnimByName(const char* pName) const;
    NPCAnimInfo* FindAnimByType(s32 Type, s32 Mode) const;
    // From *pPosition on; *pPosition gets the index found, -1 when none.
    NPCAnimInfo* FindNextAnim(s32 Type, s32 Mode, s32* pPosition) const;
    NPCAnimInfo* PickRandomAnim(s32 Type, s32 Mode) const;
    // The flags of the first matching row (0 when none); the outputs are
    // written only when a row matches.
    s32 FindTransition(const NPCAnimInfo* pCurrent, const NPCAnimInfo* pNext, NPCAnimInfo** ppTransition1,
                       NPCAnimInfo** ppTransition2) const;

private:
    s32 m_CreatureType;
    qarray<NPCAnimInfo*> m_Anims;
    qarray<npc_anim_transition*> m_Transitions;
    qstring m_FileName;
};

// The registry of sets by creature type; every call takes the creature type
// first and answers none, 0 or "" when no set of that type is registered.
class NPCAnimRegistry
{
public:
    static NPCAnimSet* FindSet(s32 CreatureType);
    // The registry owns the set from then on; a null set is ignored.
    static void AddSet(NPCAnimSet* pSet);
    // Deletes every set (when the level's managers are killed).
    static void Clear();
    static s32 GetSetCount();

    static NPCAnimInfo* FindAnimByName(s32 CreatureType, const char* pName);
    static NPCAnimInfo* FindAnimByType(s32 CreatureType, s32 Type, s32 Mode);
    static NPCAnimInfo* FindNextAnim(s32 CreatureType, s32 Type, s32 Mode, s32* pPosition);
    static NPCAnimInfo* PickRandomAnim(s32 CreatureType, s32 Type, s32 Mode);
    static s32 FindTransition(s32 CreatureType, const NPCAnimInfo* pCurrent, const NPCAnimInfo* pNext,
                              NPCAnimInfo** ppTransition1, NPCAnimInfo** ppTransition2);
    static s32 GetAnimCount(s32 CreatureType);
    static NPCAnimInfo* GetAnimByIndex(s32 CreatureType, s32 Index);
    static qstring GetFileName(s32 CreatureType);
};
