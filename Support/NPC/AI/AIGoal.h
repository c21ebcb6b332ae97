// AI goals: the instructions a behaviour state hands to the NPC's movement
// controller through its state controller's goal queue (face, go to, action,
// send message), and the goal cache that lends two scratch goals per kind.
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

class bin_in;
class prop_enum;
struct prop_query;
class NPCObject;
class StateController;

enum ai_goal_kind : s32
{
    AIGOAL_FACE = 0,
    AIGOAL_GOTO_TARGET = 1,
    AIGOAL_ACTION = 2,
    AIGOAL_SEND_MESSAGE = 3,
    AIGOAL_KIND_COUNT = 4,
};

enum : u32
{
    AIGOAL_FLAG_COLLISION = 0x1,
    AIGOAL_FLAG_MUST_SUCCEED = 0x2,
};

class AIGoal
{
public:
    explicit AIGoal(s32 Kind);
    virtual ~AIGoal() {}
    AIGoal(const AIGoal&) = delete;
    AIGoal& operator=(const AIGoal&) = delete;

    // Editor properties "AI Tweaks\Goal List %d\Goal %d\..." of list L, goal G.
    virtual void EnumerateProperties(prop_enum& List, s32 L, s32 G);
    virtual qbool SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G);
    virtual qbool GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G);
    virtual qbool IsValid(NPCObject* pNPC);
    // Keys "List%dGoal%d..." of the NPC's level record (pSC: the NPC's controller, named in lines).
    virtual void ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC);
    virtual void Reset() = 0;
    virtual qbool TargetExists();
    virtual qbool GetTargetPosition(vector3* pOut);

    s32 GetType() const { return m_Kind; }
    u32 GetFlags() const { return m_Flags; }
    void SetCollision(qbool bOn) { m_Flags = bOn ? (m_Flags | AIGOAL_FLAG_COLLISION) : (m_Flags & ~AIGOAL_FLAG_COLLISION); }
    qbool MustSucceed() const { return (m_Flags & AIGOAL_FLAG_MUST_SUCCEED) ? TRUE : FALSE; }
    void SetMustSucceed(qbool bOn) { m_Flags = bOn ? (m_Flags | AIGOAL_FLAG_MUST_SUCCEED) : (m_Flags & ~AIGOAL_FLAG_MUST_SUCCEED); }

    // Editor choice lists built once at start-up.
    static void InitStatics();
    static const qarray<qstring>& GetObjectTypeNames();
    static const qarray<qstring>& MessageTypeNames();
    static const qarray<qstring>& AnimTypeNames();
    static const qarray<qstring>& ActionNames(); // never filled

protected:
    // "AI Tweaks\Goal List %d\Goal %d\" followed by pLeaf, or NULL when pName is not that.
    static qbool IsGoalProperty(const char* pName, s32 L, s32 G, const char* pLeaf);
    static void GoalPropertyName(char* pOut, s32 Size, s32 L, s32 G, const char* pLeaf);

    u32 m_Flags;
    s32 m_Kind;
};

class GoalFace : public AIGoal
{
public:
    GoalFace();
    void EnumerateProperties(prop_enum& List, s32 L, s32 G) override;
    qbool SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G) override;
    qbool GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G) override;
    qbool IsValid(NPCObject* pNPC) override;
    void ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC) override;
    void Reset() override;
    qbool TargetExists() override;
    qbool GetTargetPosition(vector3* pOut) override;

    guid m_TargetGuid;
    s32 m_TargetType;
};

enum : u32
{
    GOTO_FLAG_LOCK = 0x1,
    GOTO_FLAG_LOOKAHEAD = 0x2,
    GOTO_FLAG_STRAFE = 0x4, // kept by Reset
};

class GoalGotoTarget : public AIGoal
{
public:
    GoalGotoTarget();
    void EnumerateProperties(prop_enum& List, s32 L, s32 G) override;
    qbool SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G) override;
    qbool GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G) override;
    qbool IsValid(NPCObject* pNPC) override;
    void ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC) override;
    void Reset() override;
    qbool TargetExists() override;
    qbool GetTargetPosition(vector3* pOut) override;

    guid m_TargetGuid;
    vector3 m_Offset;
    s32 m_Value0;
    f32 m_ArriveDistance; // the second value word: cm within which the goal is reached
    s32 m_AnimType;
    qstring m_AnimName;
    u32 m_GotoFlags;
};

class GoalAction : public AIGoal
{
public:
    GoalAction();
    void EnumerateProperties(prop_enum& List, s32 L, s32 G) override;
    qbool SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G) override;
    qbool GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G) override;
    qbool IsValid(NPCObject* pNPC) override;
    void ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC) override;
    void Reset() override;
    qbool TargetExists() override;
    qbool GetTargetPosition(vector3* pOut) override;

    s32 m_AnimType;
    qstring m_ActionName;
    guid m_TargetGuid;
    vector3 m_Offset;
    f32 m_PlayTime;
};

enum : s32
{
    GOAL_MESSAGE_NONE = 0,
    GOAL_MESSAGE_TARGET_SPOTTED = 1,
};

class GoalSendMessage : public AIGoal
{
public:
    GoalSendMessage();
    void EnumerateProperties(prop_enum& List, s32 L, s32 G) override;
    qbool SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G) override;
    qbool GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G) override;
    qbool IsValid(NPCObject* pNPC) override;
    void ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC) override;
    void Reset() override;

    s32 m_MessageType;
};

// A new goal of a kind (0-3), NULL for another kind. Owned by the caller.
AIGoal* aigoal_Create(s32 Kind);

// Two scratch goals per kind, lent alternately; the goals come from pools
// shared by every cache (the first cache makes them, the last releases them).
class AIGoalCache
{
public:
    AIGoalCache();
    virtual ~AIGoalCache();
    AIGoalCache(const AIGoalCache&) = delete;
    AIGoalCache& operator=(const AIGoalCache&) = delete;

    // The next scratch goal of the kind, freshly reset; NULL outside 0..3.
    AIGoal* GetGoal(s32 Kind);

    static s32 GetLiveCount();

private:
    AIGoal* m_pGoals[8];
    s32 m_Last[AIGOAL_KIND_COUNT];
};
