// The per-creature animation sets and their registry.
#include "Support/NPC/AI/NPCAnimSet.h"

#include "Support/NPC/AI/AIStatics.h"
#include "q_random.h"

#include <cstring>

// Holds animation records and transition rows for each creature type and answers lookups by name,
// by type and mode, at random, or by a pair of animations. Callers that know only a creature type
// go through NPCAnimRegistry, which finds the set by a linear scan and forwards to the set's
// method. Sets own their records and rows through plain pointers, while rows merely refer to
// records. Sets stay in one shared array until Clear deletes them, so pointers handed out by
// lookups are valid only until then.
NPCAnimSet::NPCAnimSet() : m_CreatureType(0) {}

NPCAnimSet::~NPCAnimSet()
{
    for (s32 i = 0; i < m_Anims.GetCount(); i++)
        delete m_Anims[i];
    m_Anims.Clear();
    // Rows are deleted without following their record pointers, so it does not matter that the
    // records are already gone.
    ClearTransitions();
}

// Each record must be added only once: the destructor deletes every entry, so a duplicate would be
// deleted twice.
void NPCAnimSet::AddAnim(NPCAnimInfo* pInfo)
{
    if (pInfo)
        m_Anims.Append(pInfo);
}

void NPCAnimSet::AddTransition(NPCAnimInfo* pCurrent, NPCAnimInfo* pTransition1, NPCAnimInfo* pTransition2,
                               NPCAnimInfo* pNext, s32 Flags)
{
    if (!pCurrent && !pTransition1 && !pTransition2 && !pNext)
        return;
    npc_anim_transition* p = new npc_anim_transition;
    // A null pCurrent or pNext is stored as it is, and FindTransition then lets that side match
    // anything.
    p->pCurrent = pCurrent;
    p->pTransition1 = pTransition1;
    p->pTransition2 = pTransition2;
    p->pNext = pNext;
    p->Flags = Flags;
    m_Transitions.Append(p);
}

void NPCAnimSet::ClearTransitions()
{
    for (s32 i = 0; i < m_Transitions.GetCount(); i++)
        delete m_Transitions[i];
    m_Transitions.Clear();
}

NPCAnimInfo* NPCAnimSet::GetAnimByIndex(s32 Index) const
{
    if (Index < 0 || Index >= m_Anims.GetCount())
        return nullptr;
    return m_Anims[Index];
}

const npc_anim_transition* NPCAnimSet::GetTransition(s32 Index) const
{
    if (Index < 0 || Index >= m_Transitions.GetCount())
        return nullptr;
    return m_Transitions[Index];
}

NPCAnimInfo* NPCAnimSet::FindAnimByName(const char* pName) const
{
    if (!pName)
        return nullptr;
    for (s32 i = 0; i < m_Anims.GetCount(); i++)
        if (std::strcmp(m_Anims[i]->m_Name, pName) == 0)
            return m_Anims[i];
    return nullptr;
}

// Returns the first match in the order of adding. A negative Mode accepts every mode. For a Mode
// above 0 an exact match anywhere in the list beats a fallback: with modes 0 and 3 stored in that
// order, asking for 3 gives the second record. Mode 0 gets no fallback pass.
NPCAnimInfo* NPCAnimSet::FindAnimByType(s32 Type, s32 Mode) const
{
    for (s32 i = 0; i < m_Anims.GetCount(); i++)
    {
        const NPCAnimInfo* p = m_Anims[i];
        if (p->m_AnimType == Type && (Mode < 0 || p->m_AnimMode == Mode))
            return m_Anims[i];
    }
    if (Mode > 0)
        for (s32 i = 0; i < m_Anims.GetCount(); i++)
        {
            const NPCAnimInfo* p = m_Anims[i];
            if (p->m_AnimType == Type && (p->m_AnimMode == 0 || (p->m_Flags & NPCANIM_FLAG_ANY_MODE)))
                return m_Anims[i];
        }
    return nullptr;
}

// The scan includes the start position itself, so a caller must pass the found index plus one to
// move on. With matches at 2 and 5, starting at 0 or 2 gives 2, 3 gives 5, and 6 gives null with
// -1 written. Passing that -1 back starts again at the first record.
NPCAnimInfo* NPCAnimSet::FindNextAnim(s32 Type, s32 Mode, s32* pPosition) const
{
    s32 From = pPosition ? *pPosition : 0;
    if (From < 0)
        From = 0;
    for (s32 i = From; i < m_Anims.GetCount(); i++)
    {
        const NPCAnimInfo* p = m_Anims[i];
        if (p->m_AnimType != Type)
            continue;
        if (p->m_AnimMode == Mode || p->IsUsableInAnyMode() || Mode < 0)
        {
            if (pPosition)
                *pPosition = i;
            return m_Anims[i];
        }
    }
    if (pPosition)
        *pPosition = -1;
    return nullptr;
}

NPCAnimInfo* NPCAnimSet::PickRandomAnim(s32 Type, s32 Mode) const
{
    // One pass: the n-th match replaces the choice when a draw of 0..99 is
    // below 100 / n, so the first match is always taken.
    NPCAnimInfo* pChoice = nullptr;
    s32 n = 0;
    if (Mode >= 0)
        for (s32 i = 0; i < m_Anims.GetCount(); i++)
        {
            const NPCAnimInfo* p = m_Anims[i];
            if (p->m_AnimType != Type || p->m_AnimMode != Mode)
                continue;
            n++;
            // Integer division keeps the odds nearly even. Three matches are taken on draws below
            // 100, 50 and 33, which leaves them about 33.5, 33.5 and 33 percent.
            if (q_irand(0, 99) < 100 / n)
                pChoice = m_Anims[i];
        }
    if (pChoice)
        return pChoice;
    // Reached with a Mode of 0 or more only when no exact match exists, and then only records
    // usable in any mode compete. A negative Mode skips the first pass, so here all records of the
    // type compete.
    n = 0;
    for (s32 i = 0; i < m_Anims.GetCount(); i++)
    {
        const NPCAnimInfo* p = m_Anims[i];
        if (p->m_AnimType != Type || !(Mode < 0 || p->IsUsableInAnyMode()))
            continue;
        n++;
        if (q_irand(0, 99) < 100 / n)
            pChoice = m_Anims[i];
    }
    return pChoice;
}

// Rows are tried in the order of adding and an exact pair gets no priority, so a specific row must
// be added before a wildcard row that also fits. A result of 0 can also come from a matching row
// whose Flags are 0.
s32 NPCAnimSet::FindTransition(const NPCAnimInfo* pCurrent, const NPCAnimInfo* pNext, NPCAnimInfo** ppTransition1,
                               NPCAnimInfo** ppTransition2) const
{
    for (s32 i = 0; i < m_Transitions.GetCount(); i++)
    {
        const npc_anim_transition* t = m_Transitions[i];
        const bool bMatch = (t->pCurrent == pCurrent && t->pNext == pNext) ||
                            (t->pCurrent == pCurrent && t->pNext == nullptr) ||
                            (t->pCurrent == nullptr && t->pNext == pNext);
        if (!bMatch)
            continue;
        if (ppTransition1)
            *ppTransition1 = t->pTransition1;
        if (ppTransition2)
            *ppTransition2 = t->pTransition2;
        return t->Flags;
    }
    return 0;
}

//------------------------------------------------------------------ registry

namespace
{
// A function-local static is built on first use, so sets can be registered during static
// initialisation whatever the order of the source files.
qarray<NPCAnimSet*>& npcanim_Sets()
{
    static qarray<NPCAnimSet*> s_Sets;
    return s_Sets;
}
} // namespace

// The first set of a type wins. A second one of the same type is still counted and deleted by
// Clear, but no lookup reaches it.
NPCAnimSet* NPCAnimRegistry::FindSet(s32 CreatureType)
{
    qarray<NPCAnimSet*>& Sets = npcanim_Sets();
    for (s32 i = 0; i < Sets.GetCount(); i++)
        if (Sets[i]->GetCreatureType() == CreatureType)
            return Sets[i];
    return nullptr;
}

void NPCAnimRegistry::AddSet(NPCAnimSet* pSet)
{
    if (pSet)
        npcanim_Sets().Append(pSet);
}

void NPCAnimRegistry::Clear()
{
    qarray<NPCAnimSet*>& Sets = npcanim_Sets();
    for (s32 i = 0; i < Sets.GetCount(); i++)
        delete Sets[i];
    Sets.Clear();
}

s32 NPCAnimRegistry::GetSetCount() { return npcanim_Sets().GetCount(); }

NPCAnimInfo* NPCAnimRegistry::FindAnimByName(s32 CreatureType, const char* pName)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->FindAnimByName(pName) : nullptr;
}

NPCAnimInfo* NPCAnimRegistry::FindAnimByType(s32 CreatureType, s32 Type, s32 Mode)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->FindAnimByType(Type, Mode) : nullptr;
}

NPCAnimInfo* NPCAnimRegistry::FindNextAnim(s32 CreatureType, s32 Type, s32 Mode, s32* pPosition)
{
    NPCAnimSet* p = FindSet(CreatureType);
    if (!p)
    {
        // A missing set ends an iteration the same way as an exhausted one, so a loop over
        // positions needs no special case.
        if (pPosition)
            *pPosition = -1;
        return nullptr;
    }
    return p->FindNextAnim(Type, Mode, pPosition);
}

NPCAnimInfo* NPCAnimRegistry::PickRandomAnim(s32 CreatureType, s32 Type, s32 Mode)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->PickRandomAnim(Type, Mode) : nullptr;
}

s32 NPCAnimRegistry::FindTransition(s32 CreatureType, const NPCAnimInfo* pCurrent, const NPCAnimInfo* pNext,
                                    NPCAnimInfo** ppTransition1, NPCAnimInfo** ppTransition2)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->FindTransition(pCurrent, pNext, ppTransition1, ppTransition2) : 0;
}

s32 NPCAnimRegistry::GetAnimCount(s32 CreatureType)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->GetAnimCount() : 0;
}

NPCAnimInfo* NPCAnimRegistry::GetAnimByIndex(s32 CreatureType, s32 Index)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->GetAnimByIndex(Index) : nullptr;
}

qstring NPCAnimRegistry::GetFileName(s32 CreatureType)
{
    NPCAnimSet* p = FindSet(CreatureType);
    return p ? p->GetFileName() : qstring("");
}

void NPCAnimSet_ClearRegistry() { NPCAnimRegistry::Clear(); }
