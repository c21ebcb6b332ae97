// The AI manager as the editor and the save system see it: the property tree
// under "AIManager", its choice lists and filters, and values by path.
#include "Support/World/AIManager/AIManager.h"

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AITrigger.h"
#include "q_plus.h"

#include <cstdio>
#include <cstring>

namespace
{
// Translates between path strings and the manager's three lists. EnumerateProperties publishes the
// paths, and SetProperty and GetProperty build the same spellings again and compare, so a changed
// leaf name has to change in each place that uses it. A path is tried against the fixed names
// first, then its first number picks one trigger, action or link, and what the manager does not
// answer for a trigger or action goes to that entry's own object. Links refer to triggers and
// actions by plain number, so shrinking either list has to be followed by ValidateLinkNumbers.
// Changes only mark the link names and event listeners stale; they are not rebuilt at the point of
// change.
constexpr s32 AIPROP_FILTER_TRIGGER = 70;
constexpr s32 AIPROP_FILTER_ACTION = 71;
constexpr s32 AIPROP_FILTER_QUEST = 72;
constexpr s32 AIPROP_FILTER_INFO_OVERLAY = 73;
const char* const AIPROP_INVALID = "ERROR: Invalid Data";

// The number formed by the first run of decimal digits of the path; -1 when
// there is none or it does not fit (a longer run is not wrapped into range).
s32 aiprop_PathIndex(const char* pPath)
{
    // Only the first number counts: "AIManager\Links\Link 12\Trigger Index3" gives 12, and the 3
    // is matched later by comparing whole paths. This works only while the text in front of an
    // entry's number holds no digit of its own.
    const char* p = pPath;
    while (*p && (*p < '0' || *p > '9'))
        p++;
    if (!*p)
        return -1;
    s64 n = 0;
    for (; *p >= '0' && *p <= '9'; p++)
    {
        // n is at most 0x7FFFFFFF before each step, so the product cannot overflow 64 bits.
        // "2147483647" is returned as it is, "2147483648" gives -1 and so selects no entry.
        n = n * 10 + (*p - '0');
        if (n > 0x7FFFFFFF)
            return -1;
    }
    return static_cast<s32>(n);
}

// Two comparisons are in use: writes of the counts and of an entry's "Name" and "Type" ignore
// case, while reads and the remaining paths the manager handles itself have to match exactly.
bool aiprop_Is(const char* pPath, const char* pName) { return q_strcmp(pPath, pName) == 0; }
bool aiprop_IsNoCase(const char* pPath, const char* pName) { return q_stricmp(pPath, pName) == 0; }
// These three tests group the kinds by the member of Query.Data that holds the value: Text here,
// then Int, then Guid. A setter checks the kind first, because reading another member would give a
// meaningless value.
bool aiprop_IsText(s32 Kind) { return Kind == PROP_TYPE_STRING || Kind == PROP_TYPE_ENUM_BY_NAME || Kind == PROP_TYPE_FILENAME; }
bool aiprop_IsInt(s32 Kind) { return Kind == PROP_TYPE_INT || Kind == PROP_TYPE_ENUM; }
bool aiprop_IsGuid(s32 Kind) { return Kind == PROP_TYPE_OBJECT_REF || Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES; }

// "<pBase><n>\<pLeaf>" into a caller's buffer.
const char* aiprop_Path(char (&Out)[PROP_NAME_SIZE], const char* pBase, s32 n, const char* pLeaf)
{
    // For base "AIManager\Links\Link ", number 3 and leaf "Repeats" the result is
    // "AIManager\Links\Link 3\Repeats". The returned pointer is the caller's own buffer, so the
    // next call with that buffer overwrites the path.
    std::snprintf(Out, sizeof(Out), "%s%d\\%s", pBase, n, pLeaf);
    return Out;
}

// The first n elements of a list.
template <class T> void aiprop_Truncate(qarray<T>& List, s32 n)
{
    // n must not be negative; the callers clamp it first. For a list of pointers this only drops
    // the pointers, so the caller has to delete the objects beyond n before the call, while the
    // list can still reach them.
    if (List.GetCount() <= n)
        return;
    qarray<T> Kept;
    Kept.SetCapacity(n);
    for (s32 i = 0; i < n; i++)
        Kept.Append(List[i]);
    List = Kept;
}

// A link's number list resized: growing appends 0, shrinking keeps the first.
void aiprop_Resize(qarray<s32>& Numbers, s32 n)
{
    // A count of 300 becomes 256 and -5 becomes 0. An appended 0 is a real number: while the
    // target list has entries it means the first of them, not "NONE", until the index is written.
    n = n < 0 ? 0 : (n > AI_MAX_LINK_NUMBERS ? AI_MAX_LINK_NUMBERS : n);
    while (Numbers.GetCount() < n)
        Numbers.Append(0);
    aiprop_Truncate(Numbers, n);
}

s32 aiprop_Clamp(s32 v, s32 Lo, s32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }

// A trigger or action list grown by entries named pName, or shrunk with the
// entries beyond n and their objects deleted; whether it shrank.
template <class E, class T> bool aiprop_ResizeEntries(qarray<E*>& List, s32 n, const char* pName, T* E::*pObject)
{
    // A new entry starts with type 0 and no object; the object comes with a later write of its
    // "Type". The result is TRUE only after a shrink, which is the caller's signal that link
    // numbers may now point past the end.
    n = aiprop_Clamp(n, 0, AI_MAX_ENTRIES);
    while (List.GetCount() < n)
    {
        E* pEntry = new E;
        pEntry->Name = pName;
        List.Append(pEntry);
    }
    if (List.GetCount() <= n)
        return false;
    for (s32 i = n; i < List.GetCount(); i++)
    {
        // pObject is a pointer to member, which lets one template reach pTrigger in one entry type
        // and pAction in the other. The entry does not delete its object itself, so the object
        // goes first; deleting a null one does nothing.
        delete (List[i]->*pObject);
        delete List[i];
    }
    aiprop_Truncate(List, n);
    return true;
}

// A trigger's or action's "Name" and "Type" (paths ignoring case): 1 taken, 0
// refused, -1 neither. A new type is clamped to the table and replaces the
// object with a fresh one of its class (its defaults; nothing is read).
template <class E, class T, class F>
s32 aiprop_SetNameOrType(E& Entry, T*& pObject, const char* pPath, const prop_query& Q, const char* pBase, s32 Index,
                         s32 TypeCount, F Make)
{
    // The three results matter to the caller: 1 and 0 both end the search, and only -1 lets the
    // path go on to the entry's own object.
    char Path[PROP_NAME_SIZE];
    if (aiprop_IsNoCase(pPath, aiprop_Path(Path, pBase, Index, "Name")))
    {
        if (Q.Kind != PROP_TYPE_STRING)
            return 0;
        Entry.Name = Q.Data.Text;
        return 1;
    }
    if (!aiprop_IsNoCase(pPath, aiprop_Path(Path, pBase, Index, "Type")))
        return -1;
    if (!aiprop_IsInt(Q.Kind))
        return 0;
    // For triggers, with 35 types, 99 becomes 34 and -1 becomes 0, so Make receives a number
    // inside the table.
    const s32 Type = aiprop_Clamp(Q.Data.Int, 0, TypeCount - 1);
    // Writing the type an entry already has keeps its object and the settings in it. A different
    // type discards both, so a sequence of writes has to set "Type" before the object's own
    // properties.
    if (Type != Entry.Type)
    {
        delete pObject;
        pObject = Make(Type, Index);
        Entry.Type = Type;
    }
    return 1;
}

// A trigger's or action's "Name" (kind 4) and "Type" (kind 12), compared exactly,
// else its object's own answer; FALSE (kind 0) when nothing answers.
template <class E, class T>
qbool aiprop_GetEntry(prop_query* pOut, const E& Entry, T* pObject, const char* pPath, const char* pBase, s32 Index)
{
    char Path[PROP_NAME_SIZE];
    if (aiprop_Is(pPath, aiprop_Path(Path, pBase, Index, "Name")))
    {
        pOut->SetString(Entry.Name.Get());
        return TRUE;
    }
    if (aiprop_Is(pPath, aiprop_Path(Path, pBase, Index, "Type")))
    {
        // The kind is set after SetInt so that the value goes out as an enum, the way the tree
        // lists it, and not as a plain integer.
        pOut->SetInt(Entry.Type);
        pOut->Kind = PROP_TYPE_ENUM;
        return TRUE;
    }
    // The object's answer counts only when it also leaves a kind behind. Otherwise the kind is
    // cleared below, since the object may have written to pOut before giving up.
    if (pObject && pObject->GetProperty(pOut, pPath) && pOut->Kind != PROP_TYPE_NONE)
        return TRUE;
    pOut->Kind = PROP_TYPE_NONE;
    return FALSE;
}

// Gives the position of the first exact match, case included, or -1. With duplicate names the
// later entries cannot be reached by name.
s32 aiprop_FindText(const qarray<qstring>& List, const char* pText)
{
    for (s32 i = 0; i < List.GetCount(); i++)
        if (q_strcmp(List[i].Get(), pText) == 0)
            return i;
    return -1;
}
} // namespace

//------------------------------------------------------------------------------
// Choice lists.

void AIManager::BuildTypeLists()
{
    // The position in each list is the type number itself, because "Type" is stored and shown as
    // that position. The numbers without a usable class, such as action types 5 and 6, therefore
    // keep their place.
    m_TriggerTypeNames.Clear();
    for (s32 t = 0; t < AI_TRIGGER_TYPE_COUNT; t++)
        m_TriggerTypeNames.Append(qstring(aimanager_TriggerTypeName(t)));
    m_ActionTypeNames.Clear();
    for (s32 t = 0; t < AI_ACTION_TYPE_COUNT; t++)
        m_ActionTypeNames.Append(qstring(aimanager_ActionTypeName(t)));
}

// "NONE" goes in last so that its position equals the entry count, the number ValidateLinkNumbers
// writes for no entry. With two triggers the list is first name, second name, "NONE", and "NONE"
// is number 2. The lists are copies, so they have to be rebuilt after a rename or a change of
// count before a position is looked up.
void AIManager::BuildNameLists()
{
    m_ActionNames.Clear();
    for (s32 i = 0; i < m_Actions.GetCount(); i++)
        m_ActionNames.Append(m_Actions[i]->Name);
    m_ActionNames.Append(qstring("NONE"));
    m_TriggerNames.Clear();
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
        m_TriggerNames.Append(m_Triggers[i]->Name);
    m_TriggerNames.Append(qstring("NONE"));
    m_LogicTypeNames.Clear();
    // The order has to follow AI_LOGIC_AND = 0 and AI_LOGIC_OR = 1, since the chosen position is
    // stored directly in LogicType.
    m_LogicTypeNames.Append(qstring("And"));
    m_LogicTypeNames.Append(qstring("Or"));
}

void AIManager::BuildFilterLists()
{
    m_ObjectTypeNames.Clear();
    m_ObjectTypeIds.Clear();
    g_ObjMgr.GetTypeChoiceList(m_ObjectTypeNames, m_ObjectTypeIds);
    m_FilterTypeNames.Clear();
    for (s32 i = 0; i < m_ObjectTypeNames.GetCount(); i++)
        m_FilterTypeNames.Append(m_ObjectTypeNames[i]);
    // These four have to come straight after the object types and in this order: the
    // AIPROP_FILTER_ numbers 70 to 73 are their positions, which holds when the type list supplies
    // exactly 70 names for positions 0 to 69.
    for (const char* p : {"AITrigger", "AIAction", "AIQuestLog", "AIInfoOverlay"})
        m_FilterTypeNames.Append(qstring(p));
}

//------------------------------------------------------------------------------
// The tree.

void AIManager::EnumerateProperties(prop_enum& List)
{
    // The choice lists and link names are brought up to date before anything is listed, because
    // the entries below hand them out. The result of this first call is dropped; m_LinkStateNames
    // is used directly further down.
    GetLinkStateNameList();
    BuildTypeLists();
    BuildNameLists();
    RebuildLinkNames();
    // This runs once per stale mark, and it also sets the filter type back to WEMBLE_TYPE, so a
    // filter type written before this first enumeration does not survive it. Later enumerations
    // keep the chosen one.
    if (m_bFilterChoicesStale)
    {
        m_bFilterChoicesStale = false;
        BuildFilterLists();
        m_FilterType = WEMBLE_TYPE;
    }

    List.AddHeader("AIManager", 0x17, 0);
    List.AddBool("AIManager\\Sort All", 0x10);
    List.AddEnum("AIManager\\Filter Type", m_FilterTypeNames, 0x10);
    switch (m_FilterType)
    {
    case AIPROP_FILTER_TRIGGER:
        List.AddEnumByName("AIManager\\Filter Trigger", m_TriggerNames, 0x10);
        break;
    case AIPROP_FILTER_ACTION:
        List.AddEnumByName("AIManager\\Filter Action", m_ActionNames, 0x10);
        break;
    case AIPROP_FILTER_QUEST:
        List.AddEnumByName("AIManager\\Filter QuestLog", g_WembleInventory.GetQuestList(), 0x10);
        break;
    case AIPROP_FILTER_INFO_OVERLAY:
        List.AddEnumByName("AIManager\\Filter InfoOverlay", g_infoOverlay.GetStringIdList(), 0x10);
        break;
    default:
        // An object type by its position in the type list; a filter type set
        // outside the list offers no filter entry.
        if (m_FilterType >= 0 && m_FilterType < m_ObjectTypeIds.GetCount())
            List.AddObjectRef("AIManager\\Filter Object", m_ObjectTypeIds[m_FilterType], 1, 0x10, 0);
        break;
    }

    char Path[PROP_NAME_SIZE];
    List.AddHeader("AIManager\\Triggers", 0x17, 0);
    List.AddInt("AIManager\\Triggers\\TriggerCount", 0x02, 0, -1);
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
    {
        ai_trigger_entry& E = *m_Triggers[i];
        // An entry without an object counts as invalid too, so a newly added trigger shows the
        // error text until it gets a type with a class. Only the heading changes; the "Name"
        // property still carries the real name.
        E.DisplayName = (E.pTrigger && E.pTrigger->ValidData()) ? E.Name : qstring(AIPROP_INVALID);
        std::snprintf(Path, sizeof(Path), "%s%d", AITRIGGER_PATH_BASE, i);
        List.AddHeaderText(Path, 0x15, E.DisplayName.Get());
        List.AddString(aiprop_Path(Path, AITRIGGER_PATH_BASE, i, "Name"), 0);
        List.AddEnum(aiprop_Path(Path, AITRIGGER_PATH_BASE, i, "Type"), m_TriggerTypeNames, 0);
        if (E.pTrigger)
            E.pTrigger->EnumerateProperties(List);
    }
    List.AddHeader("AIManager\\Actions", 0x17, 0);
    List.AddInt("AIManager\\Actions\\ActionCount", 0x02, 0, -1);
    for (s32 i = 0; i < m_Actions.GetCount(); i++)
    {
        ai_action_entry& E = *m_Actions[i];
        E.DisplayName = (E.pAction && E.pAction->ValidData()) ? E.Name : qstring(AIPROP_INVALID);
        std::snprintf(Path, sizeof(Path), "%s%d", AIACTION_PATH_BASE, i);
        List.AddHeaderText(Path, 0x15, E.DisplayName.Get());
        List.AddString(aiprop_Path(Path, AIACTION_PATH_BASE, i, "Name"), 0);
        List.AddEnum(aiprop_Path(Path, AIACTION_PATH_BASE, i, "Type"), m_ActionTypeNames, 0);
        if (E.pAction)
            E.pAction->EnumerateProperties(List);
    }
    List.AddHeader("AIManager\\Links", 0x17, 0);
    List.AddInt("AIManager\\Links\\LinkCount", 0x02, 0, -1);
    const char* pLinkBase = "AIManager\\Links\\Link ";
    for (s32 n = 0; n < m_Links.GetCount(); n++)
    {
        ai_link& Link = *m_Links[n];
        std::snprintf(Path, sizeof(Path), "%s%d", pLinkBase, n);
        List.AddHeaderText(Path, 0x15, Link.DisplayName.Get());
        List.AddBool(aiprop_Path(Path, pLinkBase, n, "Test this link"), 0x10);
        List.AddBool(aiprop_Path(Path, pLinkBase, n, "Repeats"), 0);
        List.AddEnum(aiprop_Path(Path, pLinkBase, n, "ActiveStatus"), m_LinkStateNames, 0x20);
        // The logic type is offered only when there are at least two triggers to combine. Reading
        // or writing it by path has no such condition, so the stored value stays reachable with
        // fewer.
        if (Link.Triggers.GetCount() >= 2)
            List.AddEnum(aiprop_Path(Path, pLinkBase, n, "Triggers Logic Type"), m_LogicTypeNames, 0);
        List.AddInt(aiprop_Path(Path, pLinkBase, n, "TriggerCount"), 0, 0, -1);
        List.AddInt(aiprop_Path(Path, pLinkBase, n, "ActionCount"), 0, 0, -1);
        for (s32 k = 0; k < Link.Triggers.GetCount(); k++)
        {
            std::snprintf(Path, sizeof(Path), "%s%d\\Trigger Index%d", pLinkBase, n, k);
            List.AddEnum(Path, m_TriggerNames, 0);
        }
        for (s32 k = 0; k < Link.Actions.GetCount(); k++)
        {
            std::snprintf(Path, sizeof(Path), "%s%d\\Action Index%d", pLinkBase, n, k);
            List.AddEnum(Path, m_ActionNames, 0);
        }
    }
}

//------------------------------------------------------------------------------
// List sizes.

void AIManager::SetTriggerCount(s32 n)
{
    // The listener lists hold trigger numbers, so any resize makes them doubtful: after a shrink
    // they could name deleted entries. The flag is set even if the count turns out unchanged.
    m_bEventListenersStale = true;
    if (aiprop_ResizeEntries(m_Triggers, n, "Enter Trigger's Name", &ai_trigger_entry::pTrigger))
        ValidateLinkNumbers();
}

// Works as SetTriggerCount does, but leaves the event listeners alone because those lists hold
// trigger numbers only.
void AIManager::SetActionCount(s32 n)
{
    if (aiprop_ResizeEntries(m_Actions, n, "Enter Action's Name", &ai_action_entry::pAction))
        ValidateLinkNumbers();
}

// New links start enabled, with And logic and no numbers. The manager owns the links through raw
// pointers, so the surplus ones are deleted before the list is cut; a negative n removes them all.
void AIManager::SetLinkCount(s32 n)
{
    n = aiprop_Clamp(n, 0, AI_MAX_ENTRIES);
    while (m_Links.GetCount() < n)
        m_Links.Append(new ai_link);
    for (s32 i = n; i < m_Links.GetCount(); i++)
        delete m_Links[i];
    aiprop_Truncate(m_Links, n);
    m_bLinkNamesStale = true;
}

// A number that no longer points into its list becomes "NONE" (the count):
// never 0, which would rewire the link to the first entry.
void AIManager::ValidateLinkNumbers()
{
    // Entries are removed from the end only, so the numbers below the new count still mean the
    // same entry. With triggers cut from 5 to 3, a link's numbers {1, 4} become {1, 3}, and an old
    // "NONE" of 5 becomes 3 as well.
    const s32 T = m_Triggers.GetCount(), A = m_Actions.GetCount();
    for (s32 n = 0; n < m_Links.GetCount(); n++)
    {
        ai_link& Link = *m_Links[n];
        for (s32 k = 0; k < Link.Triggers.GetCount(); k++)
            if (Link.Triggers[k] < 0 || Link.Triggers[k] >= T)
                Link.Triggers[k] = T;
        for (s32 k = 0; k < Link.Actions.GetCount(); k++)
            if (Link.Actions[k] < 0 || Link.Actions[k] >= A)
                Link.Actions[k] = A;
    }
    m_bLinkNamesStale = true;
}

//------------------------------------------------------------------------------
// Set.

qbool AIManager::SetProperty(const char* pName, const prop_query& Query)
{
    // FALSE means the path is unknown, its number is out of range or the value has the wrong kind;
    // the caller cannot tell which. Counts have to be written before the entries they make room
    // for, because a path to an entry that does not exist yet is refused.
    if (!pName)
        return FALSE;
    const s32 Kind = Query.Kind;
    if (aiprop_Is(pName, "AIManager\\Filter Type"))
    {
        if (!aiprop_IsInt(Kind))
            return FALSE;
        m_FilterType = Query.Data.Int;
        // An object chosen under the previous filter type need not belong to the new one, so the
        // choice is dropped. The type therefore has to be written before the object.
        m_FilterObject = 0;
        return TRUE;
    }
    if (aiprop_Is(pName, "AIManager\\Filter Object"))
    {
        if (!aiprop_IsGuid(Kind))
            return FALSE;
        m_FilterObject = Query.Data.Guid;
        return TRUE;
    }
    // The two arrays run in parallel: position f in one has to belong to position f in the other,
    // here and in GetProperty.
    qstring* Filters[4] = {&m_FilterTrigger, &m_FilterAction, &m_FilterQuest, &m_FilterInfoOverlay};
    const char* FilterNames[4] = {"AIManager\\Filter Trigger", "AIManager\\Filter Action", "AIManager\\Filter QuestLog",
                                  "AIManager\\Filter InfoOverlay"};
    for (s32 f = 0; f < 4; f++)
        if (aiprop_Is(pName, FilterNames[f]))
        {
            if (!aiprop_IsText(Kind))
                return FALSE;
            *Filters[f] = Query.Data.Text;
            return TRUE;
        }

    // One number serves the trigger, action and link branches alike; the path base decides which
    // list it indexes. It is -1 for paths without digits, which the range checks then reject.
    const s32 Index = aiprop_PathIndex(pName);
    if (aiprop_IsNoCase(pName, "AIManager\\Triggers\\TriggerCount"))
    {
        if (Kind != PROP_TYPE_INT)
            return FALSE;
        SetTriggerCount(Query.Data.Int < 0 ? 0 : Query.Data.Int);
        return TRUE;
    }
    if (q_strstr(pName, AITRIGGER_PATH_BASE) && Index >= 0 && Index < m_Triggers.GetCount())
    {
        ai_trigger_entry& E = *m_Triggers[Index];
        m_bEventListenersStale = true; // a write of the type replaces the trigger object
        const s32 Done = aiprop_SetNameOrType(E, E.pTrigger, pName, Query, AITRIGGER_PATH_BASE, Index,
                                              AI_TRIGGER_TYPE_COUNT, [this](s32 t, s32 i) { return CreateTrigger(t, i); });
        // A result of 0 or 1 means the path was "Name" or "Type" and is settled here, a refused
        // kind included. Only -1 goes on to the trigger object.
        if (Done >= 0)
        {
            m_bLinkNamesStale = true;
            return Done ? TRUE : FALSE;
        }
        if (E.pTrigger && E.pTrigger->SetProperty(pName, Query))
            return TRUE;
    }
    if (aiprop_IsNoCase(pName, "AIManager\\Actions\\ActionCount"))
    {
        if (Kind != PROP_TYPE_INT)
            return FALSE;
        SetActionCount(Query.Data.Int < 0 ? 0 : Query.Data.Int);
        return TRUE;
    }
    if (q_strstr(pName, AIACTION_PATH_BASE) && Index >= 0 && Index < m_Actions.GetCount())
    {
        ai_action_entry& E = *m_Actions[Index];
        const s32 Done = aiprop_SetNameOrType(E, E.pAction, pName, Query, AIACTION_PATH_BASE, Index,
                                              AI_ACTION_TYPE_COUNT, [this](s32 t, s32 i) { return CreateAction(t, i); });
        if (Done >= 0)
        {
            m_bLinkNamesStale = true;
            return Done ? TRUE : FALSE;
        }
        if (E.pAction && E.pAction->SetProperty(pName, Query))
            return TRUE;
    }
    if (aiprop_IsNoCase(pName, "AIManager\\Links\\LinkCount"))
    {
        if (Kind != PROP_TYPE_INT)
            return FALSE;
        SetLinkCount(Query.Data.Int < 0 ? 0 : Query.Data.Int);
        return TRUE;
    }
    // Last gate: whatever no earlier branch took ends here, including paths a trigger or action
    // object declined, and gets FALSE unless it names an existing link.
    if (!q_strstr(pName, "AIManager\\Links\\Link ") || Index < 0 || Index >= m_Links.GetCount())
        return FALSE;
    return SetLinkProperty(*m_Links[Index], Index, pName, Query);
}

// Handles one link, whose number n the caller has already checked. The flags and the state are
// changed in place, while changes to the number lists also mark the link names stale.
qbool AIManager::SetLinkProperty(ai_link& Link, s32 n, const char* pName, const prop_query& Query)
{
    const char* pBase = "AIManager\\Links\\Link ";
    const s32 Kind = Query.Kind;
    char Path[PROP_NAME_SIZE];
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "Test this link")))
    {
        if (Kind != PROP_TYPE_BOOL)
            return FALSE;
        Link.Flags = Query.Data.Bool ? (Link.Flags | AI_LINK_TEST) : (Link.Flags & ~AI_LINK_TEST);
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "Repeats")))
    {
        if (Kind != PROP_TYPE_BOOL)
            return FALSE;
        Link.Flags = Query.Data.Bool ? (Link.Flags | AI_LINK_REPEATS) : (Link.Flags & ~AI_LINK_REPEATS);
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "ActiveStatus")))
    {
        if (!aiprop_IsInt(Kind))
            return FALSE;
        Link.State = Query.Data.Int; // unchecked; the initial state stays
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "Triggers Logic Type")))
    {
        if (!aiprop_IsInt(Kind))
            return FALSE;
        // Stored without a range check, like the state above. A value other than And or Or leaves
        // the link firing only through its test bit.
        Link.LogicType = Query.Data.Int;
        return TRUE;
    }
    for (s32 List = 0; List < 2; List++)
    {
        qarray<s32>& Numbers = List == 0 ? Link.Triggers : Link.Actions;
        if (aiprop_IsNoCase(pName, aiprop_Path(Path, pBase, n, List == 0 ? "TriggerCount" : "ActionCount")))
        {
            if (Kind != PROP_TYPE_INT)
                return FALSE;
            aiprop_Resize(Numbers, Query.Data.Int);
            m_bLinkNamesStale = true;
            return TRUE;
        }
    }
    for (s32 List = 0; List < 2; List++)
    {
        qarray<s32>& Numbers = List == 0 ? Link.Triggers : Link.Actions;
        const char* pWhat = List == 0 ? "Trigger" : "Action";
        // Only positions that already exist are compared, so "TriggerCount" or "ActionCount" has
        // to be written before the indexes. With a count of 2, "Trigger Index2" matches nothing
        // and the write is refused.
        for (s32 k = 0; k < Numbers.GetCount(); k++)
        {
            std::snprintf(Path, sizeof(Path), "%s%d\\%s Name%d", pBase, n, pWhat, k);
            if (aiprop_IsNoCase(pName, Path))
            {
                // By name: the position of the first equal name, "NONE" the count.
                BuildNameLists();
                // The name lists were rebuilt just before, so the position found is a valid
                // current number, or the count for "NONE". An unknown name leaves the old number
                // in place, and the write still counts as handled.
                const s32 At = aiprop_FindText(List == 0 ? m_TriggerNames : m_ActionNames, Query.Data.Text);
                if (At >= 0)
                {
                    Numbers[k] = At;
                    m_bLinkNamesStale = true;
                }
                return TRUE;
            }
            std::snprintf(Path, sizeof(Path), "%s%d\\%s Index%d", pBase, n, pWhat, k);
            if (aiprop_Is(pName, Path))
            {
                if (!aiprop_IsInt(Kind))
                    return FALSE;
                // The number is taken as given. One outside the list stays in the link and is
                // skipped there until ValidateLinkNumbers turns it into "NONE".
                Numbers[k] = Query.Data.Int;
                m_bLinkNamesStale = true;
                return TRUE;
            }
        }
    }
    return FALSE;
}

//------------------------------------------------------------------------------
// Get.

qbool AIManager::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut)
        return FALSE;
    // Cleared first so that each path that ends in FALSE leaves the caller with kind 0 and not
    // with a value from an earlier query.
    pOut->Kind = PROP_TYPE_NONE;
    if (!pName)
        return FALSE;
    if (aiprop_Is(pName, "AIManager\\Sort All"))
    {
        // Nothing is stored for this entry: it reads as FALSE every time, and SetProperty has no
        // branch that takes it.
        pOut->SetBool(FALSE);
        return TRUE;
    }
    if (aiprop_Is(pName, "AIManager\\Filter Type"))
    {
        pOut->SetInt(m_FilterType);
        pOut->Kind = PROP_TYPE_ENUM;
        return TRUE;
    }
    if (aiprop_Is(pName, "AIManager\\Filter Object"))
    {
        pOut->SetGuid(m_FilterObject);
        return TRUE;
    }
    const qstring* Filters[4] = {&m_FilterTrigger, &m_FilterAction, &m_FilterQuest, &m_FilterInfoOverlay};
    const char* FilterNames[4] = {"AIManager\\Filter Trigger", "AIManager\\Filter Action", "AIManager\\Filter QuestLog",
                                  "AIManager\\Filter InfoOverlay"};
    for (s32 f = 0; f < 4; f++)
        if (aiprop_Is(pName, FilterNames[f]))
        {
            pOut->SetText(PROP_TYPE_ENUM_BY_NAME, Filters[f]->Get());
            return TRUE;
        }

    const s32 Index = aiprop_PathIndex(pName);
    if (aiprop_Is(pName, "AIManager\\Triggers\\TriggerCount"))
    {
        pOut->SetInt(m_Triggers.GetCount());
        return TRUE;
    }
    // When the entry gives no answer the search simply goes on. aiprop_GetEntry has reset the kind
    // by then, so the final FALSE still comes with kind 0.
    if (q_strstr(pName, AITRIGGER_PATH_BASE) && Index >= 0 && Index < m_Triggers.GetCount() &&
        aiprop_GetEntry(pOut, *m_Triggers[Index], m_Triggers[Index]->pTrigger, pName, AITRIGGER_PATH_BASE, Index))
        return TRUE;
    if (aiprop_Is(pName, "AIManager\\Actions\\ActionCount"))
    {
        pOut->SetInt(m_Actions.GetCount());
        return TRUE;
    }
    if (q_strstr(pName, AIACTION_PATH_BASE) && Index >= 0 && Index < m_Actions.GetCount() &&
        aiprop_GetEntry(pOut, *m_Actions[Index], m_Actions[Index]->pAction, pName, AIACTION_PATH_BASE, Index))
        return TRUE;
    if (aiprop_Is(pName, "AIManager\\Links\\LinkCount"))
    {
        pOut->SetInt(m_Links.GetCount());
        return TRUE;
    }
    if (q_strstr(pName, "AIManager\\Links\\Link ") && Index >= 0 && Index < m_Links.GetCount())
        return GetLinkProperty(pOut, *m_Links[Index], Index, pName);
    return FALSE;
}

// The order of the tests matters, because a read can change the link. The first four return before
// InitialState is touched: with state 1 and initial state 0, reading "ActiveStatus" gives 1 and
// leaves the initial state at 0, while reading "TriggerCount" afterwards makes it 1. A name that
// matches nothing has the same effect.
qbool AIManager::GetLinkProperty(prop_query* pOut, ai_link& Link, s32 n, const char* pName)
{
    const char* pBase = "AIManager\\Links\\Link ";
    char Path[PROP_NAME_SIZE];
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "Test this link")))
    {
        pOut->SetFlag((Link.Flags & AI_LINK_TEST) ? TRUE : FALSE);
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "Repeats")))
    {
        pOut->SetFlag((Link.Flags & AI_LINK_REPEATS) ? TRUE : FALSE);
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "ActiveStatus")))
    {
        pOut->SetInt(Link.State);
        pOut->Kind = PROP_TYPE_ENUM;
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "Triggers Logic Type")))
    {
        pOut->SetInt(Link.LogicType);
        pOut->Kind = PROP_TYPE_ENUM;
        return TRUE;
    }
    // Reading any other property of a link makes its current state the one
    // Reset returns to (the editor's read-back after a change of state).
    Link.InitialState = Link.State;
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "TriggerCount")))
    {
        pOut->SetInt(Link.Triggers.GetCount());
        return TRUE;
    }
    if (aiprop_Is(pName, aiprop_Path(Path, pBase, n, "ActionCount")))
    {
        pOut->SetInt(Link.Actions.GetCount());
        return TRUE;
    }
    for (s32 List = 0; List < 2; List++)
    {
        const qarray<s32>& Numbers = List == 0 ? Link.Triggers : Link.Actions;
        for (s32 k = 0; k < Numbers.GetCount(); k++)
        {
            std::snprintf(Path, sizeof(Path), "%s%d\\%s Index%d", pBase, n, List == 0 ? "Trigger" : "Action", k);
            if (aiprop_Is(pName, Path))
            {
                // The raw number goes out, which may equal the list's count; in the choice list
                // that position is "NONE".
                pOut->SetInt(Numbers[k]);
                pOut->Kind = PROP_TYPE_ENUM;
                return TRUE;
            }
        }
    }
    return FALSE;
}
