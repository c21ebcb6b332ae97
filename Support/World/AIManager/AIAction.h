// AIAction: the base of the effects the AI links fire. A fired link triggers
// its actions; an action waits its execute delay from the first trigger and
// then executes once per trigger. Each type adds its settings as a table
// (AISettings.h) and its Execute. Actions are owned by the AI manager's action
// entries and addressed by their number in its list. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/World/AIManager/AISettings.h"
#include "q_string.h"
#include "q_types.h"

class bin_in;
class prop_enum;
struct prop_query;

enum : u32
{
    AIACTION_EXECUTE_IMMEDIATELY = 0x01,
    AIACTION_PENDING = 0x02,
};

// "AIManager\Actions\Action " and the action's index form every property path.
constexpr const char* AIACTION_PATH_BASE = "AIManager\\Actions\\Action ";
constexpr f32 AIACTION_IMMEDIATE_STEP = 0.01f; // the step an immediate execution runs with

class AIAction
{
public:
    explicit AIAction(s32 Index);
    virtual ~AIAction();

    virtual void Execute() = 0;
    // The base entries (ExecuteDelay, ExecuteImmediately), then the type's table.
    virtual void EnumerateProperties(prop_enum& List);
    // The type's table first, then the five base names; TRUE when stored.
    virtual qbool SetProperty(const char* pPath, const prop_query& Query);
    virtual qbool GetProperty(prop_query* pOut, const char* pPath); // kind 0 when not answered
    // Adds dt to the timer; a pending action whose timer reached the delay
    // executes once per trigger and becomes idle.
    virtual void OnAdvanceLogic(f32 DeltaTime);
    virtual qbool ValidData();               // the table's required references are set
    virtual qbool UsesObject(guid Guid);     // one of the table's references is Guid
    // The table's references to what the level lacks (ai_MissingReferences);
    // a type adds the names it holds that nothing answers.
    virtual void MissingReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations,
                                   qarray<qstring>& Out) const;
    virtual qbool UsesQuest(qstring Name);   // FALSE
    virtual qbool UsesInfoOverlay(qstring Id); // FALSE
    // The base keys ("Action%dExecuteDelay", "Action%dExecuteImmediately"), then the table's.
    virtual void ReadSettings(bin_in& In);

    // A link that lists the action fired.
    void Trigger();
    // Idle at once, without executing; the count and the settings stay.
    void Reset();

    s32 GetIndex() const { return m_Index; }
    s32 GetPendingCount() const { return m_PendingCount; }
    f32 GetTimer() const { return m_Timer; }
    f32 GetExecuteDelay() const { return m_ExecuteDelay; }
    u32 GetFlags() const { return m_Flags; }
    qbool IsPending() const { return (m_Flags & AIACTION_PENDING) ? TRUE : FALSE; }
    void SetExecuteDelay(f32 Seconds) { m_ExecuteDelay = Seconds; }
    void SetExecuteImmediately(qbool b);

    s32 m_Index;
    s32 m_PendingCount;
    f32 m_Timer;
    f32 m_ExecuteDelay;
    u32 m_Flags;

protected:
    // The type's settings table, bound to the type's own pointer.
    template <class T> void SetSettings(const ai_settings& Settings, T* pOwner) { m_Settings.Bind(Settings, pOwner); }
    const ai_bound_settings& GetSettings() const { return m_Settings; }
    // The base entries alone, for a type that lists entries of its own between them and its table.
    void EnumerateBaseProperties(prop_enum& List);

private:
    ai_bound_settings m_Settings;
};

// A creator for the action factory: AIAction* (*)(s32 Index).
template <class T> AIAction* ai_CreateAction(s32 Index) { return new T(Index); }
