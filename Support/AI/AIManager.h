// The AI manager: links, triggers and actions, evaluated once per logic step;
// its level data follows the globals object's record, its editor and saved
// properties travel through the globals object, and every object message the
// globals object receives is offered to it. Main thread only.
#pragma once

#include "q_types.h"

class bin_in;
class prop_enum;
struct prop_query;
struct obj_message;

class AIManager
{
public:
    void Clear();
    void OnAdvanceLogic(f32 Seconds);

    // Advances the reader to the next header and its first record ("TriggerCount",
    // "ActionCount", "LinkCount"), then reads the blocks that follow.
    void OnImport(bin_in& In);
    void EnumerateProperties(prop_enum& List);
    qbool SetProperty(const char* pName, const prop_query& Query); // TRUE when handled
    qbool GetProperty(prop_query* pOut, const char* pName);        // kind 0 when not handled
    // Every link back to its initial state, every trigger and action reset.
    void Reset();
    // Offers the message to the triggers; TRUE when one consumed it.
    qbool SendEvent(obj_message* pMessage);
};
extern AIManager g_AIManager;

// Until the AI manager lands its seam hands events to this observer (tests
// stand in a trigger with it); NULL consumes nothing.
typedef qbool (*aimanager_event_fn)(obj_message* pMessage);
void aimanager_SetEventObserver(aimanager_event_fn Fn);
