// AITrigger: the base of the conditions of the AI links. A polled trigger
// tests the world when a link asks it (IsTriggered); an event-driven one sets
// its triggered flag when a matching object message is offered (OnEvent). The
// base keeps the flag logic every type shares: the triggered flag, whether it
// stays set, and whether the link sees it or its negation. Each type adds its
// settings as a table (AISettings.h). Triggers are owned by the AI manager's
// trigger entries and addressed by their number in its list. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/World/AIManager/AISettings.h"
#include "q_string.h"
#include "q_types.h"

class bin_in;
class prop_enum;
struct prop_query;
struct obj_message;

enum : u32
{
    AITRIGGER_TRIGGERED = 0x01,
    AITRIGGER_STAYS_TRUE = 0x02,        // once set, triggered is not cleared at the end of a step
    AITRIGGER_TRIGGERED_ON_TRUE = 0x04, // the link sees triggered itself; clear: its negation
};

constexpr s32 AITRIGGER_ANY_EVENT = -1; // offered every message
constexpr s32 AITRIGGER_NO_EVENT = 0;   // offered none

// "AIManager\Triggers\Trigger " and the trigger's index form every property path.
constexpr const char* AITRIGGER_PATH_BASE = "AIManager\\Triggers\\Trigger ";

class AITrigger
{
public:
    explicit AITrigger(s32 Index);
    virtual ~AITrigger();

    // Asked once per evaluated link that lists the trigger: triggered when
    // TriggeredOnTrue is set, else its negation. A polled type runs its test
    // first (setting triggered when it holds), then answers through the base.
    virtual qbool IsTriggered(f32 DeltaTime);
    // TRUE when the trigger took the message (an event type sets triggered).
    virtual qbool OnEvent(const obj_message& Msg);
    // The type's table, then "IsTriggered" (kept in save states), "Stays True
    // Once Triggered" and "Triggers On Value".
    virtual void EnumerateProperties(prop_enum& List);
    virtual qbool SetProperty(const char* pPath, const prop_query& Query); // the table, then the base; TRUE when stored
    virtual qbool GetProperty(prop_query* pOut, const char* pPath);        // kind 0 when not answered
    virtual qbool ValidData();            // the table's required references are set
    virtual void Reset();                 // clears triggered
    virtual void OnAdvanceLogic(f32 DeltaTime); // clears triggered unless StaysTrue
    virtual qbool UsesObject(guid Guid);  // one of the table's references is Guid
    // The table's references to what the level lacks (ai_MissingReferences).
    void MissingReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations, qarray<qstring>& Out) const;
    virtual qbool UsesQuest(qstring Name);      // FALSE
    virtual qbool UsesInfoOverlay(qstring Id);  // FALSE
    // The table's keys, then "StaysTrue%d" and "TriggeredOnTrue%d".
    virtual void ReadSettings(bin_in& In);

    s32 GetIndex() const { return m_Index; }
    u32 GetFlags() const { return m_Flags; }
    qbool IsSet() const { return (m_Flags & AITRIGGER_TRIGGERED) ? TRUE : FALSE; }
    // Whether OnEvent can take a message of this type: the manager offers it
    // only those (a type's OnEvent answers FALSE to any other anyway).
    qbool TakesEvent(s32 MessageType) const
    {
        return (m_EventType == AITRIGGER_ANY_EVENT || (m_EventType != AITRIGGER_NO_EVENT && m_EventType == MessageType))
                   ? TRUE
                   : FALSE;
    }
    void SetTriggered() { m_Flags |= AITRIGGER_TRIGGERED; }

    s32 m_Index;
    u32 m_Flags;

protected:
    // The one message type a type's OnEvent takes (AITRIGGER_NO_EVENT: a polled type).
    void SetEventType(s32 MessageType) { m_EventType = MessageType; }

    // The type's settings table, bound to the type's own pointer.
    template <class T> void SetSettings(const ai_settings& Settings, T* pOwner) { m_Settings.Bind(Settings, pOwner); }
    const ai_bound_settings& GetSettings() const { return m_Settings; }
    // The base's three entries alone (a type that lists entries of its own between its table and them).
    void EnumerateBaseProperties(prop_enum& List);

private:
    ai_bound_settings m_Settings;
    s32 m_EventType; // AITRIGGER_ANY_EVENT until a type says which
};

// A creator for the trigger factory: AITrigger* (*)(s32 Index).
template <class T> AITrigger* ai_CreateTrigger(s32 Index) { return new T(Index); }
