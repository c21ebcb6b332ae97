// trigger: level data and editor / save-state properties.
//
// Level record, after the object base fields: "bHasTargetGuids" (d), the nine
// flags "UsesInven", "UsesBButton", "OneDirectional", "OneTimeShot",
// "CallUpdateInside", "OrderIrrelevant", "MultItemsCanActivate",
// "DisableOnFull", "PlayerOnly" (d, 0 or 1; an absent key leaves the bit as it
// was), "MaxItems" (d, 0 to 198), "nActivators" (d, 0 to 198), then the
// volume's keys. Blocks that follow the record, in this order:
//   - when UsesInven: "ItemList", one record per activating item ("Item" d),
//     then "ValidItems", one record per slot ("Number" d, then "ValidItem0" ..
//     "ValidItem<Number-1>" d); records beyond MaxItems are read and ignored;
//   - when bHasTargetGuids: "TargetGuids", one record per target ("Guid" g).
// Every count comes from the file and is bounded: the header counts by the
// bytes that follow them (the field reader's check), the item and choice
// counts by the inventory's 198 items.
#include "Support/World/Trigger/Trigger.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace
{
// Pairs a property or record key with its bit in the flag word, so that one loop can read, write
// or look up a whole set of flags. The same bit may appear in both tables under different keys:
// TRIGGER_FLAG_USES_INVEN is "UsesInven" in level data and "Uses Inventory" in the editor.
struct trigdata_flag
{
    // Editor lookups compare this with strcmp, so case and spaces count.
    const char* pKey;
    u32 Bit;
};
// The nine level-data flags, in export order.
const trigdata_flag s_TriggerDataFlags[9] = {
    {"UsesInven", TRIGGER_FLAG_USES_INVEN},
    {"UsesBButton", TRIGGER_FLAG_USES_B_BUTTON},
    {"OneDirectional", TRIGGER_FLAG_ONE_DIRECTIONAL},
    {"OneTimeShot", TRIGGER_FLAG_ONE_TIME_SHOT},
    {"CallUpdateInside", TRIGGER_FLAG_CALL_UPDATE_INSIDE},
    {"OrderIrrelevant", TRIGGER_FLAG_ORDER_IRRELEVANT},
    {"MultItemsCanActivate", TRIGGER_FLAG_MULT_ITEMS},
    {"DisableOnFull", TRIGGER_FLAG_DISABLE_ON_FULL},
    {"PlayerOnly", TRIGGER_FLAG_PLAYER_ONLY},
};

// Boolean editor properties and their bits.
const trigdata_flag s_TriggerPropFlags[11] = {
    {"Player Only", TRIGGER_FLAG_PLAYER_ONLY},
    {"One Time Shot", TRIGGER_FLAG_ONE_TIME_SHOT},
    {"Enabled", TRIGGER_FLAG_ENABLED},
    {"Disable When Full", TRIGGER_FLAG_DISABLE_ON_FULL},
    {"RanPivotInside", TRIGGER_FLAG_RAN_PIVOT_INSIDE},
    {"TimerRunning", TRIGGER_FLAG_TIMER_RUNNING},
    {"Uses B Button", TRIGGER_FLAG_USES_B_BUTTON},
    {"One Directional", TRIGGER_FLAG_ONE_DIRECTIONAL},
    {"CallUpdateInside", TRIGGER_FLAG_CALL_UPDATE_INSIDE},
    {"Uses Inventory", TRIGGER_FLAG_USES_INVEN},
    {"Order Does Not Matter", TRIGGER_FLAG_ORDER_IRRELEVANT},
};

// Limits v to Lo..Hi, both ends included. With 0..198, 250 gives 198 and -3 gives 0. Lo must not
// exceed Hi.
s32 trigdata_Clamp(s32 v, s32 Lo, s32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }

// "Prefix%d" with nothing after the number: the number, else -1.
s32 trigdata_Index(const char* pName, const char* pPrefix)
{
    // "Item To Activate 12" with the prefix "Item To Activate " gives 12; "Item To Activate 12x"
    // and "Item To Activate " give -1. Since -1 means "not this name", callers can try one prefix
    // after another on the same property name.
    const size_t n = std::strlen(pPrefix);
    if (std::strncmp(pName, pPrefix, n) != 0)
        return -1;
    const char* p = pName + n;
    // At least one digit is required, which also rules out a minus sign, so a negative result can
    // only mean no match.
    if (*p < '0' || *p > '9')
        return -1;
    s32 v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
    {
        v = v * 10 + (*p - '0');
        // Checked after every digit, so v is at most 1000000 before the next multiplication and
        // 10000009 after it, well inside an s32.
        if (v > 1000000)
            return -1;
    }
    return *p ? -1 : v;
}

// "Valid Choices\Slot %d\<Rest>": the slot, with Rest pointing after the backslash; -1 otherwise.
s32 trigdata_SlotPath(const char* pName, const char** ppRest)
{
    // "Valid Choices\Slot 2\Choice 5" gives 2 and leaves Rest at "Choice 5", which the caller
    // parses with trigdata_Index. Rest is written only on success, so callers must test the slot
    // before they use it.
    static const char s_Prefix[] = "Valid Choices\\Slot ";
    if (std::strncmp(pName, s_Prefix, sizeof(s_Prefix) - 1) != 0)
        return -1;
    // sizeof counts the terminating zero, hence the - 1 here and in the comparison above.
    const char* p = pName + sizeof(s_Prefix) - 1;
    if (*p < '0' || *p > '9')
        return -1;
    s32 v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
    {
        v = v * 10 + (*p - '0');
        if (v > 1000000)
            return -1;
    }
    // The bare header name "Valid Choices\Slot 2" has no backslash after its number and so is no
    // match; only the entries below a slot are.
    if (*p != '\\')
        return -1;
    *ppRest = p + 1;
    return v;
}
} // namespace

//------------------------------------------------------------------------------
void trigger::OnExport(bin_out& Out)
{
    // Tells the reader whether a target block follows. OnImport decides from this field and the
    // UsesInven flag which blocks to expect, so the conditions for writing the blocks below must
    // stay in step with it.
    Out.AddS32("bHasTargetGuids", m_TargetCount > 0 ? 1 : 0);
    for (const trigdata_flag& F : s_TriggerDataFlags)
        Out.AddS32(F.pKey, HasFlag(F.Bit) ? 1 : 0);
    Out.AddS32("MaxItems", m_MaxItems);
    Out.AddS32("nActivators", m_nActivators);
    volume::OnExport(Out);
    if (UsesInven())
    {
        // The header takes the length of the list itself and not m_nActivators, because it must
        // equal the number of records written next.
        Out.AddHeader("ItemList", static_cast<s32>(m_Activators.size()));
        for (s32 Item : m_Activators)
        {
            Out.AddS32("Item", Item);
            Out.AddEndLine();
        }
        Out.AddHeader("ValidItems", static_cast<s32>(m_ValidChoices.size()));
        for (const std::vector<s32>& Choices : m_ValidChoices)
        {
            // Number must come from the same list as the numbered keys: three choices write Number
            // 3 and then ValidItem0 to ValidItem2, and the import rebuilds those key names by
            // counting up to Number.
            Out.AddS32("Number", static_cast<s32>(Choices.size()));
            for (size_t c = 0; c < Choices.size(); c++)
                Out.AddS32(qfs("ValidItem%d", static_cast<s32>(c)).Get(), Choices[c]);
            Out.AddEndLine();
        }
    }
    if (m_TargetCount > 0)
    {
        Out.AddHeader("TargetGuids", m_TargetCount);
        for (s32 i = 0; i < m_TargetCount; i++)
        {
            Out.AddGuid("Guid", m_pTargets[i]);
            Out.AddEndLine();
        }
    }
}

// Reads the blocks in the order OnExport writes them. The fields of the main record, the volume's
// included, have to be read before the first ReadHeader moves on to the blocks.
void trigger::OnImport(bin_in& In)
{
    qcontext Scope("trigger::OnImport");
    qbool bHasTargets = FALSE;
    In.GetBool("bHasTargetGuids", bHasTargets);
    for (const trigdata_flag& F : s_TriggerDataFlags)
    {
        // Starts from the present bit, and the flag is set only when the key was found, so older
        // or partial records do not clear flags they don't mention.
        qbool b = HasFlag(F.Bit);
        if (In.GetBool(F.pKey, b))
            SetFlag(F.Bit, b);
    }
    // Read into locals that start at the current values: an absent key keeps its value, and the
    // message below can show the number as it stood in the file before clamping.
    s32 MaxItems = m_MaxItems, nActivators = m_nActivators;
    In.GetS32("MaxItems", MaxItems);
    In.GetS32("nActivators", nActivators);
    if (MaxItems < 0 || MaxItems > TRIGGER_MAX_ITEMS || nActivators < 0 || nActivators > TRIGGER_MAX_ITEMS)
        q_DebugMsg("trigger::OnImport: '%s' MaxItems %d / nActivators %d outside 0..%d, clamped\n", GetName(),
                   MaxItems, nActivators, TRIGGER_MAX_ITEMS);
    // Has to be settled before the lists are sized from it. A file value of 250 becomes 198, and
    // -1 becomes 0, which leaves the trigger without slots.
    m_MaxItems = trigdata_Clamp(MaxItems, 0, TRIGGER_MAX_ITEMS);
    m_nActivators = trigdata_Clamp(nActivators, 0, TRIGGER_MAX_ITEMS);
    volume::OnImport(In);

    // An import replaces these lists and does not add to them. Choices and slots both get
    // m_MaxItems entries, so one slot number indexes both; -1 marks a slot without an item, and
    // items held before the import are dropped.
    m_Activators.clear();
    m_ValidChoices.assign(static_cast<size_t>(m_MaxItems), std::vector<s32>());
    m_Slots.assign(static_cast<size_t>(m_MaxItems), -1);
    if (UsesInven())
    {
        if (!In.ReadHeader())
        {
            q_DebugMsg("trigger::OnImport: '%s' lacks its item list\n", GetName());
            return;
        }
        const s32 nItems = In.GetHeaderValue();
        // The count is tested before ReadFields, so the loop stops without reading a record past
        // the end of its own block.
        for (s32 i = 0; i < nItems && In.ReadFields(); i++)
        {
            s32 Item = 0;
            In.GetS32("Item", Item);
            // Records over the limit are still read, only not stored, so that the next ReadHeader
            // finds the valid-item block.
            if (static_cast<s32>(m_Activators.size()) < TRIGGER_MAX_ITEMS)
                m_Activators.push_back(Item);
        }
        if (!In.ReadHeader())
        {
            q_DebugMsg("trigger::OnImport: '%s' lacks its valid-item list\n", GetName());
            return;
        }
        const s32 nLines = In.GetHeaderValue();
        for (s32 i = 0; i < nLines && In.ReadFields(); i++)
        {
            // The record has already been consumed by the loop condition. Skipping it here, and
            // not ending the loop, keeps the reader in place for the target block.
            if (i >= m_MaxItems)
                continue;
            s32 Number = 0;
            In.GetS32("Number", Number);
            // A bad count leaves this slot with an empty choice list, and the following slots
            // still load. The limit also bounds the number of key lookups and entries per slot.
            if (Number < 0 || Number > TRIGGER_MAX_ITEMS)
            {
                q_DebugMsg("trigger::OnImport: '%s' slot %d has %d valid items (0..%d), none kept\n", GetName(), i,
                           Number, TRIGGER_MAX_ITEMS);
                continue;
            }
            for (s32 c = 0; c < Number; c++)
            {
                s32 Item = 0;
                In.GetS32(qfs("ValidItem%d", c).Get(), Item);
                m_ValidChoices[static_cast<size_t>(i)].push_back(Item);
            }
        }
    }
    // The old array goes and the count drops to 0 before anything can return early below, so
    // GetTarget never indexes a released array.
    FreeTargets();
    m_TargetCount = 0;
    if (bHasTargets)
    {
        if (!In.ReadHeader())
        {
            q_DebugMsg("trigger::OnImport: '%s' lacks its target list\n", GetName());
            return;
        }
        const s32 Count = In.GetHeaderValue();
        // An empty target block leaves the trigger without targets. Returning is fine because this
        // is the last block.
        if (Count <= 0)
            return;
        m_pTargets = new guid[static_cast<size_t>(Count)];
        for (s32 i = 0; i < Count; i++)
        {
            // A record that can't be read, or has no Guid key, becomes guid 0. Each array entry is
            // thus initialised and the later targets keep their index.
            u64 g = 0;
            if (In.ReadFields())
                In.GetGuid("Guid", g);
            m_pTargets[i] = g;
        }
        // Published only once the array is filled, since GetTarget and OnExport use this count as
        // the array's length.
        m_TargetCount = Count;
    }
}

//------------------------------------------------------------------------------
void trigger::BuildItemNames()
{
    // The list is static and shared by every trigger, so only the first call builds it.
    if (s_pItemNames)
        return;
    // Names are appended in item order, so a position in the list is also the item's index.
    s_pItemNames = new qarray<qstring>;
    for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
        s_pItemNames->Append(qstring(wembleInventory::GetItemName(i)));
}

// Turns either form of an item value into an item index. A query of any other kind gives FALSE and
// leaves *pItem alone, which SetProperty passes on as a rejected value.
qbool trigger::ItemFromQuery(const prop_query& Query, s32* pItem)
{
    if (Query.Kind == PROP_TYPE_INT || Query.Kind == PROP_TYPE_ENUM)
    {
        *pItem = Query.Data.Int;
        return TRUE;
    }
    if (Query.Kind == PROP_TYPE_STRING || Query.Kind == PROP_TYPE_ENUM_BY_NAME)
    {
        *pItem = g_WembleInventory.FindItem(Query.Data.Text);
        return TRUE;
    }
    return FALSE;
}

// The list depends on the trigger's present state: inventory entries appear only with UsesInven,
// and the numbered ones follow the current vector sizes. After a change to those it has to be
// enumerated again to be accurate.
void trigger::EnumerateProperties(prop_enum& List)
{
    volume::EnumerateProperties(List);
    // Must run before the enum entries below, which dereference s_pItemNames.
    BuildItemNames();
    // False when only saved properties are wanted. The entries under it are then left out, among
    // them the valid choices and activating items, while the timer and the slot contents stay in.
    const bool bEditor = !prop_IsSavedOnly();
    if (bEditor)
        List.AddBool("Player Only", 0x02);
    List.AddBool("One Time Shot", 0x22);
    List.AddBool("Uses Inventory", 0x22);
    if (bEditor)
        List.AddBool("Uses B Button", 0x02);
    List.AddBool("TimerRunning", 0x38);
    List.AddFloat("Time", 0x38, FLT_MIN, FLT_MAX);
    if (bEditor)
    {
        List.AddBool("One Directional", 0x02);
        List.AddBool("CallUpdateInside", 0x02);
    }
    if (UsesInven())
    {
        if (bEditor)
        {
            List.AddInt("Number of Items", 0x02, 1, TRIGGER_MAX_ITEMS);
            List.AddHeader("Valid Choices", 0x15, 0);
            for (s32 s = 0; s < static_cast<s32>(m_ValidChoices.size()); s++)
            {
                List.AddHeader(qfs("Valid Choices\\Slot %d", s).Get(), 0x15, 0);
                List.AddBool(qfs("Valid Choices\\Slot %d\\Copy Slot 0", s).Get(), s == 0 ? 0x14 : 0x10);
                List.AddInt(qfs("Valid Choices\\Slot %d\\Number of Choices", s).Get(), s == 0 ? 0x00 : 0x04, 0, -1);
                for (s32 c = 0; c < static_cast<s32>(m_ValidChoices[s].size()); c++)
                    List.AddEnumByName(qfs("Valid Choices\\Slot %d\\Choice %i", s, c).Get(), *s_pItemNames, 0x02);
            }
        }
        // With one slot the question is whether several items can activate it; with more, whether
        // their order counts. With no slots neither is offered.
        if (m_MaxItems == 1)
        {
            List.AddBool("Multiple Items Can Activate", 0x02);
            if (HasFlag(TRIGGER_FLAG_MULT_ITEMS))
                List.AddInt("Number of Possible Activator Items", 0x02, 0, -1);
        }
        else if (m_MaxItems > 1)
            List.AddBool("Order Does Not Matter", 0x02);
        if (bEditor)
            for (s32 i = 0; i < static_cast<s32>(m_Activators.size()); i++)
                List.AddEnumByName(qfs("Item To Activate %d", i).Get(), *s_pItemNames, 0x02);
        // Outside the editor test because the held items change during play and belong in a save.
        for (s32 s = 0; s < static_cast<s32>(m_Slots.size()); s++)
            List.AddInt(qfs("Saved Item %d", s).Get(), 0x38, 0, -1);
        List.AddBool("Disable When Full", 0x02);
    }
    List.AddBool("Enabled", 0x34);
    List.AddBool("Activated", 0x34);
    List.AddBool("RanPivotInside", 0x38);
    // The inside list is listed only for triggers that asked for it through SetSavesInsideList.
    // Its count comes first because SetProperty sizes the list from it and drops entries beyond
    // that size.
    if (HasFlag(TRIGGER_FLAG_SAVE_INSIDE))
    {
        List.AddInt("NumLastInside", 0x38, 0, -1);
        for (s32 i = 0; i < static_cast<s32>(m_Inside.size()); i++)
            List.AddObjectRef(qfs("LastInside%d", i).Get(), -1, 1, 0x38, 1);
    }
}

// Returns FALSE for a value of the wrong kind and changes nothing. A numbered entry past the end
// of its list is ignored but still returns TRUE, since the name was recognised. Names not matched
// here go to the volume.
qbool trigger::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    for (const trigdata_flag& F : s_TriggerPropFlags)
        if (std::strcmp(pName, F.pKey) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            SetFlag(F.Bit, Query.Data.Bool);
            return TRUE;
        }
    if (std::strcmp(pName, "Time") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_Timer = Query.Data.Float;
        return TRUE;
    }
    // Kept out of the flag table so that the change goes through SetTriggered and not straight to
    // the bit.
    if (std::strcmp(pName, "Activated") == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        SetTriggered(Query.Data.Bool);
        return TRUE;
    }
    if (std::strcmp(pName, "Number of Items") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Limits the count to 1..198: 500 becomes 198 and 0 becomes 1. The level record, in
        // contrast, may hold 0.
        s32 n = Query.Data.Int > TRIGGER_MAX_ITEMS ? TRIGGER_MAX_ITEMS : Query.Data.Int;
        if (n <= 0)
            n = 1;
        // Setting the present count again does not call SetMaxItems.
        if (n != m_MaxItems)
            SetMaxItems(n);
        return TRUE;
    }
    if (std::strcmp(pName, "Multiple Items Can Activate") == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        SetFlag(TRIGGER_FLAG_MULT_ITEMS, Query.Data.Bool);
        // Turning this off also brings the trigger back to one activator and one slot. That side
        // effect is why the name is handled here and not through the flag table.
        if (!Query.Data.Bool)
        {
            m_nActivators = 1;
            SetMaxItems(1);
        }
        return TRUE;
    }
    if (std::strcmp(pName, "Number of Possible Activator Items") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        m_nActivators = trigdata_Clamp(Query.Data.Int, 1, TRIGGER_MAX_ITEMS);
        // A list that changes length keeps its leading entries and fills new ones with item 0.
        // "Item To Activate" values are stored only inside this length, so the count has to be set
        // before them.
        if (Query.Data.Int != static_cast<s32>(m_Activators.size()))
            m_Activators.resize(static_cast<size_t>(m_nActivators), 0);
        return TRUE;
    }
    s32 i = trigdata_Index(pName, "Item To Activate ");
    if (i >= 0)
    {
        s32 Item = 0;
        if (!ItemFromQuery(Query, &Item))
            return FALSE;
        if (i < static_cast<s32>(m_Activators.size()))
            m_Activators[static_cast<size_t>(i)] = Item;
        return TRUE;
    }
    const char* pRest = nullptr;
    const s32 Slot = trigdata_SlotPath(pName, &pRest);
    if (Slot >= 0)
    {
        if (std::strcmp(pRest, "Copy Slot 0") == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            // Works like a button: TRUE copies once, FALSE does nothing, and no state is kept. The
            // copy goes through GetProperty and SetProperty, so choices travel as item names and
            // are looked up again on the way in.
            if (Query.Data.Bool && Slot < static_cast<s32>(m_ValidChoices.size()) && !m_ValidChoices.empty())
            {
                prop_query N;
                GetProperty(&N, "Valid Choices\\Slot 0\\Number of Choices");
                // Sizes the lists before the choices are written, as a choice beyond its list
                // would be dropped. With three choices in slot 0, this sets the length to 3 and
                // the loop then copies choices 0 to 2.
                SetProperty(qfs("Valid Choices\\Slot %d\\Number of Choices", Slot).Get(), N);
                for (s32 c = 0; c < N.Data.Int; c++)
                {
                    prop_query C;
                    GetProperty(&C, qfs("Valid Choices\\Slot 0\\Choice %d", c).Get());
                    SetProperty(qfs("Valid Choices\\Slot %d\\Choice %d", Slot, c).Get(), C);
                }
            }
            return TRUE;
        }
        // The case of this name is ignored, unlike that of the other names here.
        if (q_stricmp(pRest, "Number of Choices") == 0)
        {
            if (Query.Kind != PROP_TYPE_INT)
                return FALSE;
            const s32 n = trigdata_Clamp(Query.Data.Int, 0, TRIGGER_MAX_ITEMS);
            // All slots share one number of choices, whichever slot the name gives: setting it to
            // 4 on slot 2 resizes slots 0 and 1 as well. Shorter lists are padded with item 0,
            // longer ones lose their tail.
            for (std::vector<s32>& Choices : m_ValidChoices)
                Choices.resize(static_cast<size_t>(n), 0);
            return TRUE;
        }
        const s32 c = trigdata_Index(pRest, "Choice ");
        if (c >= 0)
        {
            s32 Item = 0;
            if (!ItemFromQuery(Query, &Item))
                return FALSE;
            if (Slot < static_cast<s32>(m_ValidChoices.size()) &&
                c < static_cast<s32>(m_ValidChoices[static_cast<size_t>(Slot)].size()))
                m_ValidChoices[static_cast<size_t>(Slot)][static_cast<size_t>(c)] = Item;
            return TRUE;
        }
    }
    i = trigdata_Index(pName, "Saved Item ");
    if (i >= 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Only fills slots that exist; it does not enlarge the table, so the slot count has to be
        // in place before saved items are restored.
        if (i < static_cast<s32>(m_Slots.size()))
            m_Slots[static_cast<size_t>(i)] = Query.Data.Int;
        return TRUE;
    }
    // Replaces the whole list with zero guids, so it must be set before the LastInside entries,
    // which then fill their places one by one.
    if (std::strcmp(pName, "NumLastInside") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Save data: the count is bounded by the slot table the entries could name.
        m_Inside.assign(static_cast<size_t>(trigdata_Clamp(Query.Data.Int, 0, OBJ_MAX_SLOTS)), 0);
        return TRUE;
    }
    i = trigdata_Index(pName, "LastInside");
    if (i >= 0)
    {
        if (Query.Kind != PROP_TYPE_OBJECT_REF && Query.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        if (i < static_cast<s32>(m_Inside.size()))
            m_Inside[static_cast<size_t>(i)] = Query.Data.Guid;
        return TRUE;
    }
    return volume::SetProperty(pName, Query);
}

// Counterpart of SetProperty. A known name returns TRUE even when its index is past the end of the
// list, with -1 as the item, 0 as the count or guid; FALSE comes from a null argument or from the
// volume not knowing the name.
qbool trigger::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    for (const trigdata_flag& F : s_TriggerPropFlags)
        if (std::strcmp(pName, F.pKey) == 0)
        {
            pOut->SetBool(HasFlag(F.Bit));
            return TRUE;
        }
    if (std::strcmp(pName, "Multiple Items Can Activate") == 0)
    {
        pOut->SetBool(HasFlag(TRIGGER_FLAG_MULT_ITEMS));
        return TRUE;
    }
    if (std::strcmp(pName, "Time") == 0)
    {
        pOut->SetFloat(m_Timer);
        return TRUE;
    }
    if (std::strcmp(pName, "Activated") == 0)
    {
        pOut->SetBool(WasTriggered());
        return TRUE;
    }
    if (std::strcmp(pName, "Number of Items") == 0)
    {
        pOut->SetInt(m_MaxItems);
        return TRUE;
    }
    if (std::strcmp(pName, "Number of Possible Activator Items") == 0)
    {
        pOut->SetInt(m_nActivators);
        return TRUE;
    }
    s32 i = trigdata_Index(pName, "Item To Activate ");
    if (i >= 0)
    {
        const s32 Item = i < static_cast<s32>(m_Activators.size()) ? m_Activators[static_cast<size_t>(i)] : -1;
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, wembleInventory::GetItemName(Item));
        return TRUE;
    }
    const char* pRest = nullptr;
    const s32 Slot = trigdata_SlotPath(pName, &pRest);
    if (Slot >= 0)
    {
        // Null for a slot that does not exist, so that the count reads 0 and each choice reads as
        // item -1.
        const std::vector<s32>* pChoices =
            Slot < static_cast<s32>(m_ValidChoices.size()) ? &m_ValidChoices[static_cast<size_t>(Slot)] : nullptr;
        if (std::strcmp(pRest, "Copy Slot 0") == 0)
        {
            // Reads FALSE every time because it is an action and not a stored setting.
            pOut->SetBool(FALSE);
            return TRUE;
        }
        if (q_stricmp(pRest, "Number of Choices") == 0)
        {
            pOut->SetInt(pChoices ? static_cast<s32>(pChoices->size()) : 0);
            return TRUE;
        }
        const s32 c = trigdata_Index(pRest, "Choice ");
        if (c >= 0)
        {
            const s32 Item = (pChoices && c < static_cast<s32>(pChoices->size())) ? (*pChoices)[static_cast<size_t>(c)]
                                                                                 : -1;
            // Answers with the item's name, not its index; ItemFromQuery accepts this kind, so the
            // result can be handed back to SetProperty as it is.
            pOut->SetText(PROP_TYPE_ENUM_BY_NAME, wembleInventory::GetItemName(Item));
            return TRUE;
        }
    }
    i = trigdata_Index(pName, "Saved Item ");
    if (i >= 0)
    {
        pOut->SetInt(GetSlotItem(i));
        return TRUE;
    }
    if (std::strcmp(pName, "NumLastInside") == 0)
    {
        pOut->SetInt(static_cast<s32>(m_Inside.size()));
        return TRUE;
    }
    i = trigdata_Index(pName, "LastInside");
    if (i >= 0)
    {
        pOut->SetGuid(i < static_cast<s32>(m_Inside.size()) ? m_Inside[static_cast<size_t>(i)] : 0);
        return TRUE;
    }
    return volume::GetProperty(pOut, pName);
}
