// StateController: the AI settings of the NPC's level record (combat
// settings, goal lists, goal-list sets) and the controller's editor
// properties.
#include "Support/NPC/AI/StateController.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "q_debug.h"
#include "q_context.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// A count from the editor, held in 0..Max; a count held back is logged.
s32 sc_CapCount(s32 Count, s32 Max, const char* pWhat)
{
    // parse_HoldS32 works on the by-value parameter in place, so the value returned is the held
    // one and the caller's own number is untouched. With a Max of 10, a Count of 12 comes back as
    // 10 and -3 as 0.
    const parse_value_source Where = {"StateController::SetProperty", nullptr, nullptr};
    parse_HoldS32(Where, pWhat, Count, 0, Max);
    return Count;
}

// A count from the NPC's record, the same way (the line names the file and the NPC).
s32 sc_HoldCount(bin_in& In, s32 Count, s32 Max, const char* pKey, NPCObject* pNPC)
{
    parse_HoldS32(aistate_Where(In, "StateController::ReadSettings", pNPC), pKey, Count, 0, Max);
    return Count;
}

// Reads a decimal index as the engine writes it ("0", "12"; no sign, no
// leading zeros) and moves past it; false when there is none.
bool sc_ParseIndex(const char*& p, s32& Out)
{
    // At least one digit is needed, so an empty rest of the name fails here on its terminating
    // zero.
    if (*p < '0' || *p > '9')
        return false;
    // Each index has one accepted spelling: "0" and "10" pass, "01" is refused, so two different
    // property names can't reach the same entry.
    if (*p == '0' && p[1] >= '0' && p[1] <= '9')
        return false;
    s32 v = 0;
    s32 Digits = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Six digits are the limit, so v stays at or below 999999 and the multiplication can't
        // overflow an s32. A seventh digit fails the whole index. By then p has moved past six
        // digits, which is why sc_MatchIndexed parses with a pointer of its own.
        if (++Digits > 6)
            return false;
        v = v * 10 + (*p - '0');
        p++;
    }
    Out = v;
    return true;
}

// "Prefix%d\" at the start of pName: the index and the rest after the backslash.
bool sc_MatchIndexed(const char* pName, const char* pPrefix, s32& Index, const char*& pRest)
{
    // Names nest, so one match feeds the next. "AI Tweaks\Goal List 3\Goal 2\Goal Type" gives
    // index 3 and the rest "Goal 2\Goal Type"; matching that against "Goal " gives index 2 and the
    // rest "Goal Type".
    const size_t n = std::strlen(pPrefix);
    if (std::strncmp(pName, pPrefix, n) != 0)
        return false;
    const char* p = pName + n;
    // The backslash is required, so "Goal List 3" alone is no match. Index may already be written
    // when this fails, so callers use it only after TRUE.
    if (!sc_ParseIndex(p, Index) || *p != '\\')
        return false;
    // pRest points into pName itself, with nothing copied, so it is good only as long as the
    // caller's name is.
    pRest = p + 1;
    return true;
}

// The text of a query, for the kinds that carry it in Data.Text; null for other kinds, which the
// callers turn into a refusal. The kind is checked first because Data must be read through the
// member that fits it.
const char* sc_Text(const prop_query& Q)
{
    if (Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_ENUM)
        return Q.Data.Text;
    return nullptr;
}

// Both reference kinds carry their object in Data.Guid, so the callers take either one and read
// the GUID the same way.
bool sc_IsObjectRef(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
}

// Changes the one bit and leaves the other flags of the list as they are.
void sc_SetBit(u32& Flags, u32 Bit, qbool bOn) { Flags = bOn ? (Flags | Bit) : (Flags & ~Bit); }
} // namespace

//------------------------------------------------------------------ level record

void StateController::ReadSettings(bin_in& In)
{
    qcontext Scope("StateController::ReadSettings");
    char Text[BININ_STRING_SIZE];
    // Members are assigned only when the key was read, so a record without it leaves the present
    // value standing. Text is reused for each string below and is used only right after a
    // successful read.
    if (In.GetString("TriggeredConversationName", Text, sizeof(Text)))
        m_TriggeredConversation = Text;
    // The GUID is read into a u64 local and copied to the member only on success; the same local
    // then serves the colony.
    u64 G = m_TriggeredCinema;
    if (In.GetGuid("TriggeredCinema", G))
        m_TriggeredCinema = G;
    G = m_EelColony;
    if (In.GetGuid("EelColony", G))
        m_EelColony = G;

    // The reactions are drawn against percentages: each is held in 0..100.
    combat_settings& C = *m_pCombat;
    const parse_value_source Where = aistate_Where(In, "StateController::ReadSettings", GetOwner());
    // Each row holds a reference to the setting itself, so the loop below reads straight into the
    // combat settings and a new percentage needs only a new row.
    const struct
    {
        const char* pKey;
        s32& Value;
    } Percents[] = {{"BlockPercent", C.BlockPercent},
                    {"EvadePercent", C.EvadePercent},
                    {"ShovePercent", C.ShovePercent},
                    {"StrafePercent", C.StrafePercent}};
    // Only a value that came from the record is held: 150 becomes 100 and -5 becomes 0, while a
    // missing key leaves the setting unchecked and unchanged.
    for (const auto& P : Percents)
        if (In.GetS32(P.pKey, P.Value))
            parse_HoldS32(Where, P.pKey, P.Value, 0, 100);
    In.GetBool("bCanBlockStones", C.bCanBlockStones);
    aistate_ReadFloat(In, "BlockDamageModifier", C.BlockDamageModifier, this);
    aistate_ReadFloat(In, "ShieldBlockDamageModifier", C.ShieldBlockDamageModifier, this);

    // Each state picks its own keys out of the same record.
    for (AIState* p : m_States)
        p->ReadSettings(In);

    // The count starts at 0, so a record without the key makes no lists. It is held before the
    // loop, so a damaged count can't make the loop allocate without end.
    s32 ListCount = 0;
    In.GetS32("GoalListCount", ListCount);
    ListCount = sc_HoldCount(In, ListCount, SC_MAX_GOAL_LISTS, "GoalListCount", GetOwner());
    for (s32 L = 0; L < ListCount; L++)
    {
        // The controller owns its lists: they are made with new here and deleted by
        // SetGoalListCount when the count shrinks. The list joins m_GoalLists before its keys are
        // read, so it is already held by the controller while the goals read theirs.
        GoalList* pList = new GoalList;
        m_GoalLists.push_back(pList);
        if (In.GetString(qfs("GoalListName%d", L), Text, sizeof(Text)))
            pList->SetName(Text);
        // The local b matters only when GetBool succeeds. A missing key skips sc_SetBit, so the
        // flag keeps the value that a new GoalList starts with.
        qbool b = FALSE;
        if (In.GetBool(qfs("GoalListLooping%d", L), b))
            sc_SetBit(pList->m_Flags, GOALLIST_LOOPING, b);
        // Taken raw at this point, since the number of goals isn't known yet; it is brought into
        // range after the goals are read.
        In.GetS32(qfs("GoalListLoopStart%d", L), pList->m_LoopStart);
        b = pList->IsCollision();
        if (In.GetBool(qfs("GoalListCollision%d", L), b))
            sc_SetBit(pList->m_Flags, GOALLIST_COLLISION, b);
        if (In.GetBool(qfs("GoalListMustComplete%d", L), b))
            sc_SetBit(pList->m_Flags, GOALLIST_MUST_COMPLETE, b);
        b = (pList->m_Flags & GOALLIST_RESTART) ? TRUE : FALSE;
        if (In.GetBool(qfs("GoalListRestartFromBeginning%d", L), b))
            sc_SetBit(pList->m_Flags, GOALLIST_RESTART, b);
        s32 GoalCount = 0;
        In.GetS32(qfs("GoalListGoalCount%d", L), GoalCount);
        GoalCount = sc_HoldCount(In, GoalCount, SC_MAX_GOALS_PER_LIST, qfs("GoalListGoalCount%d", L), GetOwner());
        // Every index adds one entry, even with a missing or unknown type, so the positions in the
        // list stay equal to the numbers in the record's keys. The loop start and the property
        // names both count by these positions.
        for (s32 Gi = 0; Gi < GoalCount; Gi++)
        {
            // The default for a missing key is the no-goal type, which also passes the check below
            // without a log line.
            s32 Type = GOALLIST_NO_GOAL;
            In.GetS32(qfs("GoalList%dGoal%d", L, Gi), Type);
            if (Type != GOALLIST_NO_GOAL && (Type < AIGOAL_FACE || Type > AIGOAL_SEND_MESSAGE))
                q_DebugMsg("StateController::ReadSettings: goal list %d goal %d: goal type %d is none of %d..%d; "
                           "the entry has no goal\n",
                           L, Gi, Type, AIGOAL_FACE, AIGOAL_SEND_MESSAGE);
            goal_list_entry* pEntry = pList->AddEntry(Type);
            // An entry may have no goal object. When there is one, it reads its own settings and
            // gets L and Gi, the numbers that tell its keys from those of other goals.
            if (pEntry->pGoal)
                pEntry->pGoal->ReadSettings(In, L, Gi, this);
        }
        // The loop start indexes the list: it is held inside it.
        const s32 Last = pList->GetGoalCount() - 1;
        if (pList->m_LoopStart < 0 || Last < 0)
            pList->m_LoopStart = 0;
        else if (pList->m_LoopStart > Last)
            pList->m_LoopStart = Last;
    }

    // The sets follow the same pattern as the lists: the count starts at 0, is held, and then one
    // object per index is made and handed to the controller.
    s32 SetCount = 0;
    In.GetS32("GoalListSetCount", SetCount);
    SetCount = sc_HoldCount(In, SetCount, SC_MAX_GOAL_LIST_SETS, "GoalListSetCount", GetOwner());
    for (s32 S = 0; S < SetCount; S++)
    {
        // Owned by the controller like the goal lists; SetGoalListSetCount deletes the ones it
        // drops.
        GoalListSet* pSet = new GoalListSet;
        m_GoalListSets.push_back(pSet);
        if (In.GetString(qfs("GoalListSetName%d", S), Text, sizeof(Text)))
            pSet->SetName(Text);
        s32 Entries = 0;
        In.GetS32(qfs("GoalListGoalCount%d", S), Entries);
        Entries = sc_HoldCount(In, Entries, SC_MAX_SET_ENTRIES, qfs("GoalListGoalCount%d", S), GetOwner());
        for (s32 E = 0; E < Entries; E++)
        {
            // The entry is added before its keys are read, so a missing name or weight leaves what
            // AddEntry gave it. The goal list is kept by name and isn't looked up here, so a name
            // that fits no list goes unnoticed at this point.
            goal_list_set_entry* pEntry = pSet->AddEntry();
            if (In.GetString(qfs("GoalListSet%dGoalListName%d", S, E), Text, sizeof(Text)))
                pEntry->GoalListName = Text;
            In.GetS32(qfs("GoalListSet%dGoalListWeight%d", S, E), pEntry->Weight);
        }
    }

    // The owner may be missing; its abilities are then skipped, but the states are still set up.
    // With an owner, SetupAbilities comes before the states' Setup.
    if (NPCObject* pOwner = GetOwner())
        pOwner->SetupAbilities();
    // The states' set-up runs again, so a state may overwrite what the record set.
    for (AIState* p : m_States)
        p->Setup();
}

//------------------------------------------------------------------ lists by name and count

GoalList* StateController::GetGoalListFromName(const char* pName)
{
    if (!pName)
        return nullptr;
    // The compare is exact, upper and lower case included. When several lists share a name, the
    // one with the lowest index is found.
    for (GoalList* p : m_GoalLists)
        if (std::strcmp(p->GetName(), pName) == 0)
            return p;
    return nullptr;
}

// Finds a set the way GetGoalListFromName finds a list: exact compare, first match, null for a
// null or unknown name.
GoalListSet* StateController::GetGoalListSetFromName(const char* pName)
{
    if (!pName)
        return nullptr;
    for (GoalListSet* p : m_GoalListSets)
        if (std::strcmp(p->GetName(), pName) == 0)
            return p;
    return nullptr;
}

// An index out of range, negative ones included, gives null, so the property code can pass an
// index parsed from a name without checking it first. The controller keeps ownership of the list
// returned.
GoalList* StateController::GetGoalList(s32 Index) const
{
    return (Index >= 0 && Index < GetGoalListCount()) ? m_GoalLists[static_cast<size_t>(Index)] : nullptr;
}

// The same bounds rule as GetGoalList, for the sets.
GoalListSet* StateController::GetGoalListSet(s32 Index) const
{
    return (Index >= 0 && Index < GetGoalListSetCount()) ? m_GoalListSets[static_cast<size_t>(Index)] : nullptr;
}

// Resizes at the end of the array, so lists that stay keep their index and contents. Going from 5
// to 3 deletes lists 4 and 3; going back to 5 adds two new ones, and the old contents are lost.
// Pointers to deleted lists dangle, so none may be kept across this call.
void StateController::SetGoalListCount(s32 Count)
{
    // The held count is at least 0, so the shrinking loop stops at the latest when the array is
    // empty.
    Count = sc_CapCount(Count, SC_MAX_GOAL_LISTS, "Goal List Count");
    while (GetGoalListCount() > Count)
    {
        delete m_GoalLists.back();
        m_GoalLists.pop_back();
    }
    while (GetGoalListCount() < Count)
        m_GoalLists.push_back(new GoalList);
}

// Works as SetGoalListCount does: sets are dropped or added at the end, and a dropped set is
// deleted with its entries' settings.
void StateController::SetGoalListSetCount(s32 Count)
{
    Count = sc_CapCount(Count, SC_MAX_GOAL_LIST_SETS, "Goal ListSet Count");
    while (GetGoalListSetCount() > Count)
    {
        delete m_GoalListSets.back();
        m_GoalListSets.pop_back();
    }
    while (GetGoalListSetCount() < Count)
        m_GoalListSets.push_back(new GoalListSet);
}

//------------------------------------------------------------------ properties

void StateController::EnumerateProperties(prop_enum& List)
{
    // The states add their entries in the order of m_States, the same order in which SetProperty
    // and GetProperty ask them.
    for (AIState* p : m_States)
        p->EnumerateProperties(List);
}

// Tries the controller's own names first, then the goal lists and sets, then the states, and stops
// at the first that takes the value. An own name with the wrong kind of value returns FALSE at
// once and isn't passed on. TRUE means the value was stored, though a count may have been held
// back.
qbool StateController::SetProperty(const char* pName, const prop_query& Value)
{
    if (!pName)
        return FALSE;
    // m_pCombat is used without a test here and in GetProperty, so the combat settings must exist
    // before properties are touched.
    combat_settings& C = *m_pCombat;
    NPCObject* pOwner = GetOwner();
    // Only an owner of creature type 19 has this property. For other owners the name isn't refused
    // here but goes on down the chain to the goal lists and the states.
    if (std::strcmp(pName, "Eel Info\\Colony") == 0 && pOwner && pOwner->GetCreatureType() == 19)
    {
        if (!sc_IsObjectRef(Value))
            return FALSE;
        m_EelColony = Value.Data.Guid;
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Triggered ConversationName") == 0)
    {
        if (Value.Kind != PROP_TYPE_STRING)
            return FALSE;
        m_TriggeredConversation = Value.Data.Text;
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Triggered Cinema") == 0)
    {
        if (!sc_IsObjectRef(Value))
            return FALSE;
        m_TriggeredCinema = Value.Data.Guid;
        return TRUE;
    }
    // The rows hold pointers so that one loop can write to whichever percentage the name picks.
    struct int_row { const char* pName; s32* pValue; };
    const int_row Ints[] = {{"AI Tweaks\\Block Percent", &C.BlockPercent},
                            {"AI Tweaks\\Evade Percent", &C.EvadePercent},
                            {"AI Tweaks\\Shove Percent", &C.ShovePercent},
                            {"AI Tweaks\\Strafe Percent", &C.StrafePercent}};
    for (const int_row& R : Ints)
        if (std::strcmp(pName, R.pName) == 0)
        {
            // The kind is checked before Data.Int is read, and a mismatch leaves the setting
            // alone.
            if (Value.Kind != PROP_TYPE_INT)
                return FALSE;
            *R.pValue = Value.Data.Int;
            return TRUE;
        }
    if (std::strcmp(pName, "AI Tweaks\\Can Block Stones") == 0)
    {
        if (Value.Kind != PROP_TYPE_BOOL)
            return FALSE;
        C.bCanBlockStones = Value.Data.Bool;
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Blocking Damage Modifier") == 0 ||
        std::strcmp(pName, "AI Tweaks\\Shield Blocking Damage Modifier") == 0)
    {
        // Both modifiers share this branch. "AI Tweaks\" fills characters 0 to 9, so pName[10] is
        // the first letter of the leaf: 'B' of "Blocking" picks the plain modifier, 'S' of
        // "Shield" the shield one. A further name in this branch would need a test of its own.
        if (Value.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        (pName[10] == 'B' ? C.BlockDamageModifier : C.ShieldBlockDamageModifier) = Value.Data.Float;
        return TRUE;
    }
    // FALSE can mean an unknown name or a refused value, so a goal property with the wrong kind is
    // still offered to the states below.
    if (SetGoalProperty(pName, Value))
        return TRUE;
    for (AIState* p : m_States)
        if (p->SetProperty(pName, Value))
            return TRUE;
    return FALSE;
}

// Takes the name apart from left to right: the two counts by full name, then a numbered set, then
// a numbered list, then a numbered goal in it. Each level returns FALSE when its index has no
// object, so an entry must first be made by setting the count above it.
qbool StateController::SetGoalProperty(const char* pName, const prop_query& Value)
{
    if (std::strcmp(pName, "AI Tweaks\\Goal List Count") == 0)
    {
        if (Value.Kind != PROP_TYPE_INT)
            return FALSE;
        // SetGoalListCount does the holding itself; the entry and goal counts further down are
        // capped before the call instead.
        SetGoalListCount(Value.Data.Int);
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Goal ListSet Count") == 0)
    {
        if (Value.Kind != PROP_TYPE_INT)
            return FALSE;
        SetGoalListSetCount(Value.Data.Int);
        return TRUE;
    }
    s32 L = 0;
    const char* pRest = nullptr;
    // The space that ends each prefix keeps the two families apart: "Goal ListSet 0\" doesn't
    // start with "Goal List ", because an S stands where the space should be. Once this prefix has
    // matched, no name goes on to the list part.
    if (sc_MatchIndexed(pName, "AI Tweaks\\Goal ListSet ", L, pRest))
    {
        GoalListSet* pSet = GetGoalListSet(L);
        if (!pSet)
            return FALSE;
        if (std::strcmp(pRest, "Name") == 0)
        {
            // GetGoalProperty hands names out as PROP_TYPE_ENUM_BY_NAME. sc_Text takes that kind
            // as well as a plain string, so a name that was read can be set again.
            const char* pText = sc_Text(Value);
            if (!pText)
                return FALSE;
            pSet->SetName(pText);
            return TRUE;
        }
        if (std::strcmp(pRest, "GoalList Count") == 0)
        {
            if (Value.Kind != PROP_TYPE_INT)
                return FALSE;
            pSet->SetEntryCount(sc_CapCount(Value.Data.Int, SC_MAX_SET_ENTRIES, "GoalList Count"));
            return TRUE;
        }
        s32 E = 0;
        const char* pLeaf = nullptr;
        // The second level of a set's name: "GoalList 4\Weight" gives entry 4 and the leaf
        // "Weight".
        if (!sc_MatchIndexed(pRest, "GoalList ", E, pLeaf))
            return FALSE;
        goal_list_set_entry* pEntry = pSet->GetEntry(E);
        if (!pEntry)
            return FALSE;
        if (std::strcmp(pLeaf, "Name") == 0)
        {
            if (Value.Kind != PROP_TYPE_STRING)
                return FALSE;
            pEntry->GoalListName = Value.Data.Text;
            return TRUE;
        }
        if (std::strcmp(pLeaf, "Weight") == 0)
        {
            if (Value.Kind != PROP_TYPE_INT)
                return FALSE;
            pEntry->Weight = Value.Data.Int;
            return TRUE;
        }
        return FALSE;
    }
    if (!sc_MatchIndexed(pName, "AI Tweaks\\Goal List ", L, pRest))
        return FALSE;
    GoalList* pList = GetGoalList(L);
    if (!pList)
        return FALSE;
    // Flags that need nothing but their bit changed. "Collision" is handled apart because it goes
    // through the list's SetCollision.
    struct bit_row { const char* pLeaf; u32 Bit; };
    static const bit_row s_Bits[] = {{"Looping", GOALLIST_LOOPING},
                                     {"Must Complete", GOALLIST_MUST_COMPLETE},
                                     {"Restart From Beginning", GOALLIST_RESTART}};
    if (std::strcmp(pRest, "Name") == 0)
    {
        const char* pText = sc_Text(Value);
        if (!pText)
            return FALSE;
        pList->SetName(pText);
        return TRUE;
    }
    for (const bit_row& R : s_Bits)
        if (std::strcmp(pRest, R.pLeaf) == 0)
        {
            if (Value.Kind != PROP_TYPE_BOOL)
                return FALSE;
            sc_SetBit(pList->m_Flags, R.Bit, Value.Data.Bool);
            return TRUE;
        }
    if (std::strcmp(pRest, "Collision") == 0)
    {
        if (Value.Kind != PROP_TYPE_BOOL)
            return FALSE;
        pList->SetCollision(Value.Data.Bool);
        return TRUE;
    }
    if (std::strcmp(pRest, "Loop Start Goal") == 0)
    {
        if (Value.Kind != PROP_TYPE_INT)
            return FALSE;
        pList->m_LoopStart = Value.Data.Int;
        return TRUE;
    }
    if (std::strcmp(pRest, "Goal Count") == 0)
    {
        if (Value.Kind != PROP_TYPE_INT)
            return FALSE;
        // Capped to the same limit as the record's goal count, so neither source can make a longer
        // list.
        pList->SetGoalCount(sc_CapCount(Value.Data.Int, SC_MAX_GOALS_PER_LIST, "Goal Count"));
        return TRUE;
    }
    s32 Gi = 0;
    const char* pLeaf = nullptr;
    if (!sc_MatchIndexed(pRest, "Goal ", Gi, pLeaf))
        return FALSE;
    goal_list_entry* pEntry = pList->GetEntry(Gi);
    if (!pEntry)
        return FALSE;
    if (std::strcmp(pLeaf, "Goal Type") == 0)
    {
        if (Value.Kind != PROP_TYPE_INT && Value.Kind != PROP_TYPE_ENUM && Value.Kind != PROP_TYPE_ENUM_BY_NAME)
            return FALSE;
        // The two ends are treated differently. A negative type is logged and refused, and the
        // entry stays as it was. A type above GOALLIST_NO_GOAL is logged but still handed to
        // SetEntryType. GOALLIST_NO_GOAL itself is a valid choice and logs nothing.
        if (Value.Data.Int < 0 || Value.Data.Int > GOALLIST_NO_GOAL)
            q_DebugMsg("StateController::SetProperty: %s: goal type %d is none of %d..%d; %s\n", pName,
                       Value.Data.Int, AIGOAL_FACE, GOALLIST_NO_GOAL,
                       Value.Data.Int < 0 ? "refused" : "the last goal type used");
        if (Value.Data.Int < 0)
            return FALSE;
        pList->SetEntryType(Gi, Value.Data.Int);
        return TRUE;
    }
    // Other leaves belong to the goal object, which gets the full name along with both indices. An
    // entry without a goal has no further properties.
    return pEntry->pGoal ? pEntry->pGoal->SetProperty(pName, Value, L, Gi) : FALSE;
}

// The reading side of SetProperty, asked in the same order: own names, goal lists and sets, then
// the states. A property that is to be both shown and edited needs its name spelled the same in
// both methods.
qbool StateController::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    const combat_settings& C = *m_pCombat;
    NPCObject* pOwner = GetOwner();
    if (std::strcmp(pName, "Eel Info\\Colony") == 0 && pOwner && pOwner->GetCreatureType() == 19)
    {
        pOut->SetGuid(m_EelColony);
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Triggered ConversationName") == 0)
    {
        pOut->SetString(m_TriggeredConversation.Get());
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Triggered Cinema") == 0)
    {
        pOut->SetGuid(m_TriggeredCinema);
        return TRUE;
    }
    // Values rather than pointers, since the two counts are computed by calls. The counts can sit
    // in this table because reading them is plain, while setting them resizes the arrays and so
    // has its place in SetGoalProperty.
    struct int_row { const char* pName; s32 Value; };
    const int_row Ints[] = {{"AI Tweaks\\Block Percent", C.BlockPercent},
                            {"AI Tweaks\\Evade Percent", C.EvadePercent},
                            {"AI Tweaks\\Shove Percent", C.ShovePercent},
                            {"AI Tweaks\\Strafe Percent", C.StrafePercent},
                            {"AI Tweaks\\Goal List Count", GetGoalListCount()},
                            {"AI Tweaks\\Goal ListSet Count", GetGoalListSetCount()}};
    for (const int_row& R : Ints)
        if (std::strcmp(pName, R.pName) == 0)
        {
            pOut->SetInt(R.Value);
            return TRUE;
        }
    if (std::strcmp(pName, "AI Tweaks\\Can Block Stones") == 0)
    {
        pOut->SetBool(C.bCanBlockStones);
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Blocking Damage Modifier") == 0)
    {
        pOut->SetFloat(C.BlockDamageModifier);
        return TRUE;
    }
    if (std::strcmp(pName, "AI Tweaks\\Shield Blocking Damage Modifier") == 0)
    {
        pOut->SetFloat(C.ShieldBlockDamageModifier);
        return TRUE;
    }
    if (GetGoalProperty(pOut, pName))
        return TRUE;
    // The first state that knows the name answers, so a name shared by two states shows the value
    // of the earlier one.
    for (AIState* p : m_States)
        if (p->GetProperty(pOut, pName))
            return TRUE;
    return FALSE;
}

// Walks the same name tree as SetGoalProperty and gives FALSE for an index without an object. It
// changes nothing in the lists.
qbool StateController::GetGoalProperty(prop_query* pOut, const char* pName)
{
    s32 L = 0;
    const char* pRest = nullptr;
    if (sc_MatchIndexed(pName, "AI Tweaks\\Goal ListSet ", L, pRest))
    {
        GoalListSet* pSet = GetGoalListSet(L);
        if (!pSet)
            return FALSE;
        if (std::strcmp(pRest, "Name") == 0)
        {
            // Sent as an enum by name, unlike the entry names below, which go out and come in as
            // plain strings.
            pOut->SetText(PROP_TYPE_ENUM_BY_NAME, pSet->GetName());
            return TRUE;
        }
        if (std::strcmp(pRest, "GoalList Count") == 0)
        {
            pOut->SetInt(pSet->GetEntryCount());
            return TRUE;
        }
        s32 E = 0;
        const char* pLeaf = nullptr;
        if (!sc_MatchIndexed(pRest, "GoalList ", E, pLeaf))
            return FALSE;
        goal_list_set_entry* pEntry = pSet->GetEntry(E);
        if (!pEntry)
            return FALSE;
        if (std::strcmp(pLeaf, "Name") == 0)
        {
            pOut->SetString(pEntry->GoalListName.Get());
            return TRUE;
        }
        if (std::strcmp(pLeaf, "Weight") == 0)
        {
            pOut->SetInt(pEntry->Weight);
            return TRUE;
        }
        return FALSE;
    }
    if (!sc_MatchIndexed(pName, "AI Tweaks\\Goal List ", L, pRest))
        return FALSE;
    GoalList* pList = GetGoalList(L);
    if (!pList)
        return FALSE;
    struct bit_row { const char* pLeaf; u32 Bit; };
    // Unlike the table in SetGoalProperty this one includes "Collision", since reading it needs
    // only the bit.
    static const bit_row s_Bits[] = {{"Looping", GOALLIST_LOOPING},
                                     {"Collision", GOALLIST_COLLISION},
                                     {"Must Complete", GOALLIST_MUST_COMPLETE},
                                     {"Restart From Beginning", GOALLIST_RESTART}};
    if (std::strcmp(pRest, "Name") == 0)
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, pList->GetName());
        return TRUE;
    }
    for (const bit_row& R : s_Bits)
        if (std::strcmp(pRest, R.pLeaf) == 0)
        {
            // The masked value is the bit itself, not 1, so it is turned into a proper TRUE or
            // FALSE first.
            pOut->SetBool((pList->m_Flags & R.Bit) ? TRUE : FALSE);
            return TRUE;
        }
    if (std::strcmp(pRest, "Loop Start Goal") == 0)
    {
        pOut->SetInt(pList->m_LoopStart);
        return TRUE;
    }
    if (std::strcmp(pRest, "Goal Count") == 0)
    {
        pOut->SetInt(pList->GetGoalCount());
        return TRUE;
    }
    s32 Gi = 0;
    const char* pLeaf = nullptr;
    if (!sc_MatchIndexed(pRest, "Goal ", Gi, pLeaf))
        return FALSE;
    goal_list_entry* pEntry = pList->GetEntry(Gi);
    if (!pEntry)
        return FALSE;
    if (std::strcmp(pLeaf, "Goal Type") == 0)
    {
        pOut->SetInt(pEntry->GoalType);
        return TRUE;
    }
    // As in SetGoalProperty, unknown leaves go to the goal object with the full name and both
    // indices.
    return pEntry->pGoal ? pEntry->pGoal->GetProperty(pOut, pName, L, Gi) : FALSE;
}
