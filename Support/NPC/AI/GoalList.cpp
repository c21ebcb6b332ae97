// Goal lists and goal-list sets.
#include "Support/NPC/AI/GoalList.h"

#include "Support/NPC/AI/AIGoal.h"
#include "q_plus.h"
#include "q_random.h"

namespace
{
// pOut must have room for GOALLIST_NAME_SIZE characters. A null name becomes an empty one. The
// last character is set to zero by hand, so a name of 70 characters is cut to its first 63 and
// still ends properly.
void goallist_CopyName(char* pOut, const char* pName)
{
    q_strncpy(pOut, pName ? pName : "", GOALLIST_NAME_SIZE - 1);
    pOut[GOALLIST_NAME_SIZE - 1] = 0;
}
} // namespace

GoalList::GoalList() : m_Flags(GOALLIST_COLLISION | GOALLIST_RESTART), m_LoopStart(0), m_CurrentGoal(0)
{
    goallist_CopyName(m_Name, "Enter List Name");
}

// Entries have no destructor of their own, so the list deletes the goals here. This ownership is
// why lists cannot be copied: two copies would delete the same goals.
GoalList::~GoalList()
{
    for (goal_list_entry& E : m_Entries)
        delete E.pGoal;
}

void GoalList::SetName(const char* pName) { goallist_CopyName(m_Name, pName); }

// The pointer leads into the vector, so it holds only until entries are added or removed.
goal_list_entry* GoalList::GetEntry(s32 Index)
{
    if (Index < 0 || Index >= GetGoalCount())
        return nullptr;
    return &m_Entries[static_cast<size_t>(Index)];
}

AIGoal* GoalList::GetGoal(s32 Index)
{
    goal_list_entry* p = GetEntry(Index);
    return p ? p->pGoal : nullptr;
}

goal_list_entry* GoalList::AddEntry(s32 GoalType)
{
    goal_list_entry E;
    E.pGoal = aigoal_Create(GoalType);
    // When no goal could be made the entry is still appended, marked GOALLIST_NO_GOAL, so the
    // return value is never null but its pGoal may be.
    E.GoalType = E.pGoal ? GoalType : GOALLIST_NO_GOAL;
    if (E.pGoal)
        E.pGoal->SetCollision(IsCollision());
    m_Entries.push_back(E);
    return &m_Entries.back();
}

void GoalList::SetGoalCount(s32 Count)
{
    if (Count < 0)
        Count = 0;
    // The goal is deleted before its entry is popped, since popping alone would leak it.
    while (GetGoalCount() > Count)
    {
        delete m_Entries.back().pGoal;
        m_Entries.pop_back();
    }
    while (GetGoalCount() < Count)
        m_Entries.push_back(goal_list_entry());
}

void GoalList::SetEntryType(s32 Index, s32 GoalType)
{
    goal_list_entry* p = GetEntry(Index);
    if (!p)
        return;
    if (GoalType > AIGOAL_SEND_MESSAGE)
        GoalType = AIGOAL_SEND_MESSAGE;
    // An entry that already holds a goal of this type keeps it, with whatever was set on it. One
    // without a goal goes on and tries to create it.
    if (p->GoalType == GoalType && p->pGoal)
        return;
    delete p->pGoal;
    p->GoalType = GoalType;
    p->pGoal = aigoal_Create(GoalType);
    if (p->pGoal)
        p->pGoal->SetCollision(IsCollision());
}

void GoalList::SetCollision(qbool bOn)
{
    // The bit is stored as well as copied, because goals created later take their collision
    // setting from it.
    m_Flags = bOn ? (m_Flags | GOALLIST_COLLISION) : (m_Flags & ~GOALLIST_COLLISION);
    for (goal_list_entry& E : m_Entries)
        if (E.pGoal)
            E.pGoal->SetCollision(bOn);
}

GoalListSet::GoalListSet() { goallist_CopyName(m_Name, "Enter List Name"); }

void GoalListSet::SetName(const char* pName) { goallist_CopyName(m_Name, pName); }

goal_list_set_entry* GoalListSet::GetEntry(s32 Index)
{
    if (Index < 0 || Index >= GetEntryCount())
        return nullptr;
    return &m_Entries[static_cast<size_t>(Index)];
}

goal_list_set_entry* GoalListSet::AddEntry()
{
    m_Entries.push_back(goal_list_set_entry());
    return &m_Entries.back();
}

void GoalListSet::SetEntryCount(s32 Count)
{
    if (Count < 0)
        Count = 0;
    m_Entries.resize(static_cast<size_t>(Count));
}

// A weighted draw in one pass: entry i replaces the choice so far with a chance of its weight over
// the total up to it. With weights 100 and 300 the second draw is from 1 to 400, and a result of
// 300 or less picks the second entry.
qstring GoalListSet::ChooseGoalList() const
{
    if (m_Entries.empty())
        return qstring("NONE");
    // Weights come from level data: the running total is kept wide and the
    // draw's upper end held in 1..2^31-1, so odd weights cannot overflow it
    // or ask for an empty range.
    size_t Choice = 0;
    // The first entry is the starting choice, so a set of one returns it without a draw.
    s64 Total = m_Entries[0].Weight;
    for (size_t i = 1; i < m_Entries.size(); i++)
    {
        Total += m_Entries[i].Weight;
        const s64 Top = Total < 1 ? 1 : (Total > 0x7FFFFFFF ? 0x7FFFFFFF : Total);
        const s32 r = q_irand(1, static_cast<s32>(Top));
        // The draw starts at 1, so a later entry of weight 0 cannot win. A first entry of weight 0
        // always loses to a following positive weight, as the total then equals that weight.
        if (m_Entries[i].Weight >= r)
            Choice = i;
    }
    return m_Entries[Choice].GoalListName;
}
