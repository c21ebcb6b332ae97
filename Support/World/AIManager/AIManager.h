// The AI manager (g_AIManager): the level's AI links, editor-built rules that
// tie trigger conditions to actions. It holds three lists (triggers, actions,
// links), evaluates the links once per logic step (after the value modifiers),
// offers object messages to the triggers, and lets actions switch links by
// name. Its data is the AI section after the globals object's record; its
// editor and saved properties travel through the globals object. Trigger and
// action objects are made by type number through two creator tables that the
// libraries of the types fill at start-up. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class AIAction;
class AITrigger;
class bin_in;
class prop_enum;
struct prop_query;
struct obj_message;

constexpr s32 AI_TRIGGER_TYPE_COUNT = 35; // "NONE" and the types 1 to 34
constexpr s32 AI_ACTION_TYPE_COUNT = 53;  // "NONE" and the types 1 to 52 (5 and 6 removed)
constexpr s32 AI_TRIGGER_CINEMA_ACTION = 22; // offered type-19 messages of its own name only
constexpr s32 AI_MAX_ENTRIES = 4096;      // triggers, actions or links in one list
constexpr s32 AI_MAX_LINK_NUMBERS = 256;  // trigger or action numbers of one link
constexpr s32 AI_NAME_SIZE = 64;          // trigger and action names from level data: 63 characters
constexpr s32 AI_LINK_NAME_SIZE = 256;    // link display names: 255 characters
constexpr s32 AI_LOG_CHANNEL = 6;
constexpr s32 AI_FILTER_TYPE_COUNT = 74;  // 70 object types, then "AITrigger", "AIAction", "AIQuestLog", "AIInfoOverlay"
constexpr s32 AI_OBJECT_TYPE_CHOICES = 70;
constexpr s32 AI_EVENT_LISTS = 32;        // message types 0 to 31 have a list of the triggers that take them

enum ai_link_state : s32
{
    AI_LINK_ENABLED = 0,
    AI_LINK_DISABLED = 1,
    AI_LINK_PERMANENTLY_ENABLED = 2,
    AI_LINK_PERMANENTLY_DISABLED = 3,
};
enum : s32
{
    AI_LOGIC_AND = 0,
    AI_LOGIC_OR = 1,
};
// Bits of a trigger or action entry.
enum : u32
{
    AI_ENTRY_THIS_STEP = 0x01,
    AI_ENTRY_LAST_STEP = 0x02,
};
// Bits of a link.
enum : u32
{
    AI_LINK_REPEATS = 0x01,
    AI_LINK_TEST = 0x02, // fire once at the next evaluation, whatever the triggers and the state
};

struct ai_trigger_entry
{
    qstring Name;
    qstring DisplayName; // the name, or "ERROR: Invalid Data" (rebuilt for the editor)
    s32 Type = 0;
    AITrigger* pTrigger = nullptr; // owned; none for type 0 and types without a class
    u32 Flags = 0;
};

struct ai_action_entry
{
    s32 Type = 0;
    qstring Name;
    qstring DisplayName;
    AIAction* pAction = nullptr; // owned; none for 0, 5, 6 and types without a class
    u32 Flags = 0;
};

struct ai_link
{
    s32 LogicType = AI_LOGIC_AND; // other values fire only through the test bit
    u32 Flags = 0;
    s32 State = AI_LINK_ENABLED;
    s32 InitialState = AI_LINK_ENABLED; // from the level data; Reset restores it
    qstring DisplayName;                // built by MakeLinkName
    qarray<s32> Triggers;               // numbers into the trigger list; others are skipped
    qarray<s32> Actions;
};

// The creator tables: one slot per type number, NULL where no class is installed.
typedef AITrigger* (*ai_trigger_create_fn)(s32 Index);
typedef AIAction* (*ai_action_create_fn)(s32 Index);
struct ai_trigger_creators
{
    ai_trigger_create_fn Create[AI_TRIGGER_TYPE_COUNT];
};
struct ai_action_creators
{
    ai_action_create_fn Create[AI_ACTION_TYPE_COUNT];
};
// Installs the class of one type (NULL takes it away) and returns the one it
// replaces. Type 0, the removed action types 5 and 6 and numbers outside the
// tables are refused (logged, NULL).
ai_trigger_create_fn aimanager_SetTriggerCreator(s32 Type, ai_trigger_create_fn Fn);
ai_action_create_fn aimanager_SetActionCreator(s32 Type, ai_action_create_fn Fn);
const ai_trigger_creators& aimanager_GetTriggerCreators();
const ai_action_creators& aimanager_GetActionCreators();
void aimanager_ClearCreators();

// The editor's names of the type numbers; NULL outside the tables.
const char* aimanager_TriggerTypeName(s32 Type);
const char* aimanager_ActionTypeName(s32 Type);

// What an observer (the automated run's report, tests) is told; any member may be NULL.
struct ai_observer
{
    void (*Line)(const char* pText); // each line the manager writes on its debug channel
    void (*LinkFired)(s32 Link);     // a link fired; its actions are triggered next
    void (*ActionExecuted)(s32 Action); // one Execute call of an action
    void (*EventReceived)(const obj_message& Message); // a message offered to the triggers
};
void aimanager_SetObserver(const ai_observer* pObserver); // NULL: none
const ai_observer* aimanager_GetObserver();

class AIManager
{
public:
    AIManager();
    ~AIManager();
    AIManager(const AIManager&) = delete;
    AIManager& operator=(const AIManager&) = delete;

    // One evaluation: the link pass, then every trigger, then every action.
    void OnAdvanceLogic(f32 Seconds);
    // Offers the message to the triggers (a "Cinema Action" message only to the
    // "Cinema Action" triggers of its name); TRUE when one took it.
    qbool SendEvent(const obj_message* pMessage);
    // Whether a link has this display name (ignoring case).
    qbool FindLinkByName(const char* pName);
    // Sets the state of every link of this display name (ignoring case); a
    // permanent state is never undone, a state outside 0 to 3 changes nothing.
    void SetLinkState(const char* pName, s32 State);
    // Deletes every trigger, action and link and empties the choice lists.
    void Clear();
    // Links back to their initial states, every trigger and action reset.
    void Reset();
    // Empties the editor's list of link names; they are rebuilt when next asked for.
    void ReleaseLinkNameList();

    // Reads the AI section ("AIManager": the counts record, then one record per
    // trigger, action and link) that follows the globals object's record.
    void OnImport(bin_in& In);
    // Once the level's objects are all made (every layer's, active or not):
    // each object a trigger's or an action's references name that the level
    // lacks (ObjectType answers -1 for a GUID no object has), and each
    // conversation one names that pConversations lacks, with a warning line.
    void CheckReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations);
    // Lines the last import wrote: problems (a count cut, a number out of
    // range, a type outside the tables) and warnings (an entry without an object).
    s32 GetImportProblems() const { return m_ImportProblems; }
    s32 GetImportWarnings() const { return m_ImportWarnings; }

    void EnumerateProperties(prop_enum& List);
    qbool SetProperty(const char* pName, const prop_query& Query); // TRUE when handled
    qbool GetProperty(prop_query* pOut, const char* pName);        // FALSE (kind 0) when not answered

    void SetTriggerCount(s32 n);
    void SetActionCount(s32 n);
    void SetLinkCount(s32 n);
    // Every link number outside its list becomes that list's "NONE" (its count).
    void ValidateLinkNumbers();

    AITrigger* CreateTrigger(s32 Type, s32 Index);
    AIAction* CreateAction(s32 Type, s32 Index);
    void MakeLinkName(ai_link& Link);

    // The choice lists (valid until they are next rebuilt).
    const qarray<qstring>& GetLinkNameList();
    const qarray<qstring>& GetLinkStateNameList();
    const qarray<qstring>& GetCinemaActionTriggerNameList();

    s32 GetTriggerCount() const { return m_Triggers.GetCount(); }
    s32 GetActionCount() const { return m_Actions.GetCount(); }
    s32 GetLinkCount() const { return m_Links.GetCount(); }
    ai_trigger_entry* GetTrigger(s32 n) { return n >= 0 && n < m_Triggers.GetCount() ? m_Triggers[n] : nullptr; }
    ai_action_entry* GetAction(s32 n) { return n >= 0 && n < m_Actions.GetCount() ? m_Actions[n] : nullptr; }
    ai_link* GetLink(s32 n) { return n >= 0 && n < m_Links.GetCount() ? m_Links[n] : nullptr; }

    s32 GetFilterType() const { return m_FilterType; }
    guid GetFilterObject() const { return m_FilterObject; }

private:
    void Log(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    void RebuildLinkNames();
    void BuildTypeLists();
    void BuildNameLists();
    void BuildFilterLists();
    void ImportProblem(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    void ImportWarning(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    qbool SetLinkProperty(ai_link& Link, s32 n, const char* pName, const prop_query& Query);
    qbool GetLinkProperty(prop_query* pOut, ai_link& Link, s32 n, const char* pName);

    void RebuildEventListeners();

    qarray<ai_trigger_entry*> m_Triggers;
    qarray<ai_action_entry*> m_Actions;
    // Per message type, the triggers (by number, ascending) that take it:
    // SendEvent offers a message to those alone. Rebuilt after any change of
    // the trigger list or of a trigger's object.
    qarray<s32> m_EventListeners[AI_EVENT_LISTS];
    bool m_bEventListenersStale = true;
    qarray<ai_link*> m_Links;
    bool m_bLinkNamesStale;

    // Editor state.
    s32 m_FilterType;
    guid m_FilterObject;
    qstring m_FilterTrigger;
    qstring m_FilterAction;
    qstring m_FilterQuest;
    qstring m_FilterInfoOverlay;
    bool m_bFilterChoicesStale;

    // The choice lists, one of each for the whole program.
    qarray<qstring> m_TriggerTypeNames;
    qarray<qstring> m_ActionTypeNames;
    qarray<qstring> m_LinkStateNames;
    qarray<qstring> m_LogicTypeNames;
    qarray<qstring> m_TriggerNames;
    qarray<qstring> m_ActionNames;
    qarray<qstring> m_LinkNames;
    qarray<qstring> m_CinemaActionTriggerNames;
    qarray<qstring> m_ObjectTypeNames;
    qarray<s32> m_ObjectTypeIds;
    qarray<qstring> m_FilterTypeNames;

    s32 m_ImportProblems;
    s32 m_ImportWarnings;
};
extern AIManager g_AIManager;
