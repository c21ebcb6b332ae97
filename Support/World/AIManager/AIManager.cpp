// The AI manager's lists and their evaluation: the link pass with its
// rising-edge log lines, the trigger and action passes, events, links by
// name, reset and clear; the creator tables and the type names.
#include "Support/World/AIManager/AIManager.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AITrigger.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"

#include <cstdarg>
#include <cstdio>

// Runs a level's AI links: each logic step asks every enabled link's triggers, triggers the
// actions of the links that fire, then advances all triggers and actions. Links name triggers and
// actions by their number in the manager's lists, and the entries in those lists own the objects
// behind them. Messages come in through SendEvent and are offered to the triggers that take their
// type. The creators must be installed before CreateTrigger or CreateAction is called, since a
// type without one yields no object. Links are also looked up by a display name built from their
// entries' names, which is rebuilt when marked stale.
AIManager g_AIManager;

namespace
{
// Stored in level data by number: never renumbered.
const char* const s_TriggerTypeNames[AI_TRIGGER_TYPE_COUNT] = {
    "NONE",
    "Gold_Amount",
    "Conversation_Completed",
    "Character_Enters_Volume",
    "Chest_Opened",
    "Timed_Random",
    "NPC_Hit",
    "NPC_Changes_State",
    "NPC_Begins_Action",
    "Wemble_Has_Item",
    "Conversation_Begins",
    "NPC Dies",
    "Web Breaks",
    "NPC Finishes GoalList",
    "Switch Is On",
    "Character Playing Animation",
    "NPCInState",
    "NPC Begins Goallist",
    "World Trigger Toggled",
    "Cinema Finished",
    "Character Damages Character",
    "Cinema Begins",
    "Cinema Action",
    "Switch Hit",
    "Quest Completed",
    "Object In Volume",
    "NPC Can Sense Character",
    "FXObject Starts",
    "FXObject Finishes",
    "Rigid Anim Starts",
    "Rigid Anim Finishes",
    "Wemble Picks Up Item",
    "Wemble Jumps On Vine",
    "Wemble Invisible",
    "Rigid Anim Playing",
};

// The two removed types keep slots 5 and 6, so Play_Dialog stays number 7 and old level data still
// reads correctly.
const char* const s_ActionTypeNames[AI_ACTION_TYPE_COUNT] = {
    "NONE",
    "Trigger_Switch",
    "Set_Team",
    "Set_Next_Conversation",
    "Set_Goal_List",
    "NONE - this type Removed",
    "NONE - this type Removed",
    "Play_Dialog",
    "Play_Dialog_From_List",
    "Set_Inventory",
    "Trigger_Load_Layer",
    "Spawn_NPC",
    "Toggle_Link",
    "Set_State",
    "Activate_Trigger",
    "Move_Object",
    "Modify_Health",
    "Spawn_Courage_Points",
    "Trigger_Info_Overlay",
    "End_Level",
    "Start_Cinema",
    "Set_Triggered_Cinema",
    "Give_Wemble_Quest",
    "Set_NPCs_Idle_Anim",
    "Set_NPC_Senses",
    "Set_NPC_State_Control",
    "Set_NPC_Phys_Control",
    "Set_NPC_Collision",
    "Set_NPC_Render",
    "Finish_Sub_Quest",
    "Camera_Fade",
    "Start FXObject",
    "Stop FXObject",
    "Start Rigid Instance Anim",
    "Finish_Main_Quest",
    "Set Rope Length",
    "Set Object Collsion Flags",
    "Set Invulnerable",
    "Make Ursk Cross Bridge",
    "Toggle NPC Draw Health Meter",
    "Activate Music Trigger",
    "Set_NPC_RootToPosition",
    "Swap_Characters",
    "Toggle_Material_Animation",
    "Kill_Wemble_Silently",
    "Activate Ambient Audio Trigger",
    "Enable Audio Emitter",
    "Disable Audio Emitter",
    "Set_Screen_Distort_Amplitude",
    "Hide/Unhide Rigid Instance",
    "Set Run AI",
    "Set Render Props",
    "Set Rigid Instance Hoistable",
};

// A function static is built on first use, so a creator can be installed from another file's
// static initialiser whatever order those run in.
ai_trigger_creators& aimgr_TriggerCreators()
{
    static ai_trigger_creators s_Creators{};
    return s_Creators;
}
ai_action_creators& aimgr_ActionCreators()
{
    static ai_action_creators s_Creators{};
    return s_Creators;
}

// Not owned: only the pointer is kept, so the table must stay alive until another, or null for no
// observer, is set. Each hook in it may be null and is tested before its call.
const ai_observer* s_AIObserver = nullptr;
} // namespace

// Returns the creator that was there, so a caller can put it back later. A null Fn empties the
// slot. Type 0, "NONE", is refused like a number out of range, and null is then returned as well.
ai_trigger_create_fn aimanager_SetTriggerCreator(s32 Type, ai_trigger_create_fn Fn)
{
    if (Type <= 0 || Type >= AI_TRIGGER_TYPE_COUNT)
    {
        q_DebugMsg("aimanager_SetTriggerCreator: type %d has no trigger class slot\n", Type);
        return nullptr;
    }
    ai_trigger_create_fn Old = aimgr_TriggerCreators().Create[Type];
    aimgr_TriggerCreators().Create[Type] = Fn;
    return Old;
}

ai_action_create_fn aimanager_SetActionCreator(s32 Type, ai_action_create_fn Fn)
{
    // The removed types 5 and 6 are refused here and again in CreateAction, so the two tests must
    // change together.
    if (Type <= 0 || Type >= AI_ACTION_TYPE_COUNT || Type == 5 || Type == 6)
    {
        q_DebugMsg("aimanager_SetActionCreator: type %d has no action class slot\n", Type);
        return nullptr;
    }
    ai_action_create_fn Old = aimgr_ActionCreators().Create[Type];
    aimgr_ActionCreators().Create[Type] = Fn;
    return Old;
}

Q_HOOK_TABLE(ai_trigger_creators);
const ai_trigger_creators& aimanager_GetTriggerCreators() { return aimgr_TriggerCreators(); }
Q_HOOK_TABLE(ai_action_creators);
const ai_action_creators& aimanager_GetActionCreators() { return aimgr_ActionCreators(); }

void aimanager_ClearCreators()
{
    aimgr_TriggerCreators() = ai_trigger_creators{};
    aimgr_ActionCreators() = ai_action_creators{};
}

const char* aimanager_TriggerTypeName(s32 Type)
{
    // Unlike the creator slots, 0 is accepted here and gives "NONE"; a number outside the table
    // gives null.
    return Type >= 0 && Type < AI_TRIGGER_TYPE_COUNT ? s_TriggerTypeNames[Type] : nullptr;
}

const char* aimanager_ActionTypeName(s32 Type)
{
    return Type >= 0 && Type < AI_ACTION_TYPE_COUNT ? s_ActionTypeNames[Type] : nullptr;
}

void aimanager_SetObserver(const ai_observer* pObserver) { s_AIObserver = pObserver; }
const ai_observer* aimanager_GetObserver() { return s_AIObserver; }

//==============================================================================
AIManager::AIManager()
    : m_bLinkNamesStale(true), m_FilterType(0), m_FilterObject(0), m_bFilterChoicesStale(true), m_ImportProblems(0),
      m_ImportWarnings(0)
{
}

AIManager::~AIManager() { Clear(); }

// The manager's lines go to its debug channel and to the observer.
void AIManager::Log(const char* pFormat, ...)
{
    const ai_observer* pObserver = s_AIObserver;
    const bool bObserver = pObserver && pObserver->Line;
    // Formatting is skipped when neither the channel nor an observer would receive the line, as
    // this is called from inside the link pass.
    if (!bObserver && !q_IsDebugChannelOn(AI_LOG_CHANNEL))
        return;
    // A longer line is cut to 511 characters and its terminator.
    char Text[512];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    // The finished text goes through "%s", so a percent sign in an entry's name is not read as a
    // format again.
    q_DebugMsg(AI_LOG_CHANNEL, "%s", Text);
    if (bObserver)
        pObserver->Line(Text);
}

// Null for "NONE", a number out of range or a type without a creator. Clear deletes the object, so
// a creator must return one made with new.
AITrigger* AIManager::CreateTrigger(s32 Type, s32 Index)
{
    if (Type <= 0 || Type >= AI_TRIGGER_TYPE_COUNT)
        return nullptr;
    const ai_trigger_create_fn Fn = aimgr_TriggerCreators().Create[Type];
    return Fn ? Fn(Index) : nullptr;
}

AIAction* AIManager::CreateAction(s32 Type, s32 Index)
{
    if (Type <= 0 || Type >= AI_ACTION_TYPE_COUNT || Type == 5 || Type == 6)
        return nullptr;
    const ai_action_create_fn Fn = aimgr_ActionCreators().Create[Type];
    return Fn ? Fn(Index) : nullptr;
}

// The link pass runs first, so an action triggered in it already gets this step's time in the
// action pass. With the base timer, a delay of 0.05 and steps of 0.02, the timer reads 0.02, 0.04,
// then 0.06, and the action executes in the third step, counting the one that triggered it.
void AIManager::OnAdvanceLogic(f32 Seconds)
{
    qcontext Scope("AIManager::OnAdvanceLogic");
    const ai_observer* pObserver = s_AIObserver;

    // Link pass. An action executed immediately may change link states (or,
    // through an editor-style call, the lists): every lookup goes by number
    // and is checked against the current counts.
    for (s32 n = 0; n < m_Links.GetCount(); n++)
    {
        ai_link& Link = *m_Links[n];
        // A test request fires the link once whatever its state, logic type or triggers say.
        const bool bTest = (Link.Flags & AI_LINK_TEST) != 0;
        if ((Link.State == AI_LINK_DISABLED || Link.State == AI_LINK_PERMANENTLY_DISABLED) && !bTest)
            continue;
        // These start values decide a link without usable triggers: an AND link fires, an OR link
        // does not. A trigger number outside the list is skipped and changes neither value.
        bool bAll = true, bAny = false;
        // The loop goes on after the result is settled, so every listed entry gets its flag for
        // this step.
        for (s32 k = 0; k < Link.Triggers.GetCount(); k++)
        {
            ai_trigger_entry* pEntry = GetTrigger(Link.Triggers[k]);
            if (!pEntry)
                continue;
            // An entry without a trigger object counts as holding.
            if (!pEntry->pTrigger || pEntry->pTrigger->IsTriggered(Seconds))
            {
                // The last-step flag limits the log to the step where the trigger starts to hold.
                // Two links sharing a trigger each log it in that step.
                if (!(pEntry->Flags & AI_ENTRY_LAST_STEP))
                    Log("AITrigger: %s triggered (Link#%d)\n", pEntry->Name.Get(), n);
                pEntry->Flags |= AI_ENTRY_THIS_STEP;
                bAny = true;
            }
            else
            {
                // When several links share a trigger, the last one to ask decides the flag.
                pEntry->Flags &= ~AI_ENTRY_THIS_STEP;
                bAll = false;
            }
        }
        const bool bFires = (Link.LogicType == AI_LOGIC_AND && bAll) || (Link.LogicType == AI_LOGIC_OR && bAny) || bTest;
        if (!bFires)
            continue;
        // A link that does not repeat is switched off before its actions run, so an immediate
        // action that enables this same link again has the last word. A test firing leaves the
        // state as it was.
        if (!(Link.Flags & AI_LINK_REPEATS) && Link.State != AI_LINK_PERMANENTLY_ENABLED && !bTest)
            Link.State = AI_LINK_DISABLED;
        Link.Flags &= ~AI_LINK_TEST;
        if (pObserver && pObserver->LinkFired)
            pObserver->LinkFired(n);
        for (s32 k = 0; k < Link.Actions.GetCount(); k++)
        {
            ai_action_entry* pEntry = GetAction(Link.Actions[k]);
            // An entry without an action object does nothing, whereas a trigger entry without an
            // object counts as holding.
            if (!pEntry || !pEntry->pAction)
                continue;
            // Logged before Trigger, because pEntry may no longer be valid after an immediate
            // execution.
            if (!(pEntry->Flags & AI_ENTRY_LAST_STEP))
                Log("AIAction: %s triggered (Link#%d)\n", pEntry->Name.Get(), n);
            pEntry->pAction->Trigger();
            // The action may have executed at once and changed the lists.
            if (ai_action_entry* pAfter = GetAction(Link.Actions[k]))
                pAfter->Flags |= AI_ENTRY_THIS_STEP;
        }
    }

    // Trigger pass: timers run and flags clear whether or not a link asked.
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
    {
        ai_trigger_entry& E = *m_Triggers[i];
        // Advancing only after the whole link pass lets every link judge the same trigger before
        // its time moves on.
        if (E.pTrigger)
            E.pTrigger->OnAdvanceLogic(Seconds);
        // This step's flag becomes the last step's and everything else is dropped. A trigger that
        // holds in steps 1 and 2, fails in 3 and holds in 4 is logged in steps 1 and 4. The action
        // pass does the same for its entries.
        E.Flags = (E.Flags & AI_ENTRY_THIS_STEP) ? u32(AI_ENTRY_LAST_STEP) : 0u;
    }
    // Action pass: pending actions whose delay has passed execute here.
    for (s32 i = 0; i < m_Actions.GetCount(); i++)
    {
        ai_action_entry& E = *m_Actions[i];
        if (E.pAction)
            E.pAction->OnAdvanceLogic(Seconds);
        E.Flags = (E.Flags & AI_ENTRY_THIS_STEP) ? u32(AI_ENTRY_LAST_STEP) : 0u;
    }
}

// Offers the message to every trigger that takes its type, without stopping at the first taker,
// and returns TRUE when at least one took it. Types below AI_EVENT_LISTS use the prepared lists;
// other types walk all triggers.
qbool AIManager::SendEvent(const obj_message* pMessage)
{
    if (!pMessage)
        return FALSE;
    // The observer hears of each message, including those no trigger takes.
    if (s_AIObserver && s_AIObserver->EventReceived)
        s_AIObserver->EventReceived(*pMessage);
    qbool bTaken = FALSE;
    const s32 Type = pMessage->type;
    const bool bListed = Type >= 0 && Type < AI_EVENT_LISTS;
    // The lists hold trigger numbers, so code that changes m_Triggers must set the stale flag or
    // messages reach the wrong entries.
    if (bListed && m_bEventListenersStale)
        RebuildEventListeners();
    // Read once, so a trigger appended while the message is handed out does not receive it.
    const s32 Count = bListed ? m_EventListeners[Type].GetCount() : m_Triggers.GetCount();
    for (s32 k = 0; k < Count; k++)
    {
        const s32 i = bListed ? m_EventListeners[Type][k] : k;
        ai_trigger_entry& E = *m_Triggers[i];
        if (!E.pTrigger || !E.pTrigger->TakesEvent(Type))
            continue;
        // A cinema action reaches only the "Cinema Action" triggers of its name (letter case counts).
        if (pMessage->type == MSG_CINEMA_ACTION &&
            (E.Type != AI_TRIGGER_CINEMA_ACTION || q_strcmp(E.Name.Get(), pMessage->name) != 0))
            continue;
        if (E.pTrigger->OnEvent(*pMessage))
            bTaken = TRUE;
    }
    return bTaken;
}

// Numbers are appended in ascending order, so a listed type reaches its triggers in the same order
// as a walk of the whole list. A trigger that takes several types appears in several lists.
void AIManager::RebuildEventListeners()
{
    for (s32 t = 0; t < AI_EVENT_LISTS; t++)
    {
        m_EventListeners[t].Clear();
        for (s32 i = 0; i < m_Triggers.GetCount(); i++)
            if (m_Triggers[i]->pTrigger && m_Triggers[i]->pTrigger->TakesEvent(t))
                m_EventListeners[t].Append(i);
    }
    m_bEventListenersStale = false;
}

// Position n in the list is link n, and the closing "NONE" sits at the position equal to the link
// count.
void AIManager::RebuildLinkNames()
{
    m_LinkNames.Clear();
    for (s32 n = 0; n < m_Links.GetCount(); n++)
    {
        MakeLinkName(*m_Links[n]);
        m_LinkNames.Append(m_Links[n]->DisplayName);
    }
    m_LinkNames.Append(qstring("NONE"));
    m_bLinkNamesStale = false;
}

// Compares without regard to letter case and searches the links only, so the list's "NONE" entry
// is not found. A null name gives FALSE.
qbool AIManager::FindLinkByName(const char* pName)
{
    if (m_bLinkNamesStale)
        RebuildLinkNames();
    for (s32 n = 0; pName && n < m_Links.GetCount(); n++)
        if (q_stricmp(m_Links[n]->DisplayName.Get(), pName) == 0)
            return TRUE;
    return FALSE;
}

// Changes every link with this name, since links with the same entries, or names cut to the same
// length, share one.
void AIManager::SetLinkState(const char* pName, s32 State)
{
    if (m_bLinkNamesStale)
        RebuildLinkNames();
    bool bFound = false;
    for (s32 n = 0; pName && n < m_Links.GetCount(); n++)
    {
        ai_link& Link = *m_Links[n];
        if (q_stricmp(Link.DisplayName.Get(), pName) != 0)
            continue;
        // Set before the state checks, so a link that refuses the change is not logged as missing.
        bFound = true;
        const bool bEnable = State == AI_LINK_ENABLED || State == AI_LINK_PERMANENTLY_ENABLED;
        const bool bDisable = State == AI_LINK_DISABLED || State == AI_LINK_PERMANENTLY_DISABLED;
        // A permanent state blocks only the opposite request. A permanently disabled link ignores
        // both enabling states, but a plain disable turns it into an ordinary disabled link that
        // can be enabled later.
        if (bEnable && Link.State == AI_LINK_PERMANENTLY_DISABLED)
            continue;
        if (bDisable && Link.State == AI_LINK_PERMANENTLY_ENABLED)
            continue;
        if (bEnable || bDisable)
            Link.State = State;
    }
    if (!bFound)
        Log("Failed to find the link to toggle, link '%s'\n", pName ? pName : "");
}

// Puts links back to their initial states and resets the objects without deleting anything. An
// action keeps its old pending count, which does no harm because the next Trigger from idle sets
// it to 1.
void AIManager::Reset()
{
    for (s32 n = 0; n < m_Links.GetCount(); n++)
        m_Links[n]->State = m_Links[n]->InitialState;
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
        if (m_Triggers[i]->pTrigger)
            m_Triggers[i]->pTrigger->Reset();
    for (s32 i = 0; i < m_Actions.GetCount(); i++)
        if (m_Actions[i]->pAction)
            m_Actions[i]->pAction->Reset();
}

void AIManager::Clear()
{
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
    {
        // The object goes before the entry that holds its pointer; for an entry without one,
        // deleting null does nothing.
        delete m_Triggers[i]->pTrigger;
        delete m_Triggers[i];
    }
    m_Triggers = qarray<ai_trigger_entry*>();
    // The event lists still hold numbers into the list just emptied, so they must be rebuilt
    // before the next listed message.
    m_bEventListenersStale = true;
    for (s32 i = 0; i < m_Actions.GetCount(); i++)
    {
        delete m_Actions[i]->pAction;
        delete m_Actions[i];
    }
    m_Actions = qarray<ai_action_entry*>();
    for (s32 n = 0; n < m_Links.GetCount(); n++)
        delete m_Links[n];
    m_Links = qarray<ai_link*>();
    m_LinkNames = qarray<qstring>();
    m_LinkStateNames = qarray<qstring>();
    m_CinemaActionTriggerNames = qarray<qstring>();
    m_ObjectTypeNames = qarray<qstring>();
    m_ObjectTypeIds = qarray<s32>();
    m_FilterTypeNames = qarray<qstring>();
    m_bLinkNamesStale = true;
    m_bFilterChoicesStale = true;
}

// The stale flag makes the next lookup by name build the list again.
void AIManager::ReleaseLinkNameList()
{
    m_LinkNames = qarray<qstring>();
    m_bLinkNamesStale = true;
}

// Triggers Door and Key with action Open give "TRIGGERS: Door/ Key/  ACTIONS: Open/ ". Lookups
// compare the whole text, so the slashes and spaces, including the double one, are part of the
// name.
void AIManager::MakeLinkName(ai_link& Link)
{
    qstring Name("TRIGGERS: ");
    for (s32 k = 0; k < Link.Triggers.GetCount(); k++)
        if (const ai_trigger_entry* pEntry = GetTrigger(Link.Triggers[k]))
        {
            Name += pEntry->Name;
            Name += "/ ";
        }
    Name += " ACTIONS: ";
    for (s32 k = 0; k < Link.Actions.GetCount(); k++)
        if (const ai_action_entry* pEntry = GetAction(Link.Actions[k]))
        {
            Name += pEntry->Name;
            Name += "/ ";
        }
    // Leaves room for a terminator within AI_LINK_NAME_SIZE.
    if (Name.GetLength() > AI_LINK_NAME_SIZE - 1)
        Name = Name.Left(AI_LINK_NAME_SIZE - 1);
    Link.DisplayName = Name;
}

// Rebuilds on every call, stale or not, so renamed entries show up. The reference is to the
// manager's own list, which later calls change.
const qarray<qstring>& AIManager::GetLinkNameList()
{
    RebuildLinkNames();
    return m_LinkNames;
}

const qarray<qstring>& AIManager::GetLinkStateNameList()
{
    static const char* const s_States[] = {"Enabled", "Disabled", "Permanently Enabled", "Permanently Disabled"};
    m_LinkStateNames.Clear();
    for (const char* p : s_States)
        m_LinkStateNames.Append(qstring(p));
    return m_LinkStateNames;
}

// Collects the names that SendEvent compares with a cinema action's name. Entries count by type
// even without a trigger object, and equal names are listed more than once.
const qarray<qstring>& AIManager::GetCinemaActionTriggerNameList()
{
    m_CinemaActionTriggerNames.Clear();
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
        if (m_Triggers[i]->Type == AI_TRIGGER_CINEMA_ACTION)
            m_CinemaActionTriggerNames.Append(m_Triggers[i]->Name);
    m_CinemaActionTriggerNames.Append(qstring("NONE"));
    return m_CinemaActionTriggerNames;
}
