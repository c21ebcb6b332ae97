// Goal lists (ordered AI goals a behaviour state runs once or in a loop) and
// goal-list sets (weighted choices among goal-list names), owned by an NPC's
// state controller. Main thread only.
#pragma once

#include "q_string.h"
#include "q_types.h"

#include <vector>

class AIGoal;

constexpr s32 GOALLIST_NAME_SIZE = 64; // 63 characters and the terminator
constexpr s32 GOALLIST_NO_GOAL = 4;    // entry type of an entry without a goal

enum : u32
{
    GOALLIST_LOOPING = 0x1,
    GOALLIST_COLLISION = 0x2,
    GOALLIST_MUST_COMPLETE = 0x4,
    GOALLIST_RESTART = 0x8,
};

struct goal_list_entry
{
    s32 GoalType = GOALLIST_NO_GOAL;
    AIGoal* pGoal = nullptr; // owned
};

class GoalList
{
public:
    GoalList();
    ~GoalList();
    GoalList(const GoalList&) = delete;
    GoalList& operator=(const GoalList&) = delete;

    // Bounded copy: at most 63 characters.
    void SetName(const char* pName);
    const char* GetName() const { return m_Name; }
    s32 GetGoalCount() const { return static_cast<s32>(m_Entries.size()); }
    goal_list_entry* GetEntry(s32 Index);
    AIGoal* GetGoal(s32 Index);
    // Appends an entry holding a new goal of the type (none outside 0..3).
    goal_list_entry* AddEntry(s32 GoalType);
    // Grows with goal-less entries or drops the entries beyond Count.
    void SetGoalCount(s32 Count);
    // Replaces an entry's goal by a new one of the type (above 3 counts as 3).
    void SetEntryType(s32 Index, s32 GoalType);
    qbool IsCollision() const { return (m_Flags & GOALLIST_COLLISION) ? TRUE : FALSE; }
    // Sets the collision bit and copies it into every goal of the list.
    void SetCollision(qbool bOn);

    u32 m_Flags;
    s32 m_LoopStart;
    s32 m_CurrentGoal;

private:
    std::vector<goal_list_entry> m_Entries;
    char m_Name[GOALLIST_NAME_SIZE];
};

struct goal_list_set_entry
{
    s32 Weight = 100;
    qstring GoalListName = "NONE";
};

class GoalListSet
{
public:
    GoalListSet();

    void SetName(const char* pName);
    const char* GetName() const { return m_Name; }
    s32 GetEntryCount() const { return static_cast<s32>(m_Entries.size()); }
    goal_list_set_entry* GetEntry(s32 Index);
    goal_list_set_entry* AddEntry();
    void SetEntryCount(s32 Count);
    // A goal-list name drawn by weight; "NONE" for an empty set.
    qstring ChooseGoalList() const;

private:
    std::vector<goal_list_set_entry> m_Entries;
    char m_Name[GOALLIST_NAME_SIZE];
};
