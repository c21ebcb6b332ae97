// treasure_chest level data and editor properties.
//
// Level data: one record of the "TreasureChest" table with these keys, then
// the rigid instance's keys (and tables):
//   "Open" d, "Value" d, "Contents" s (item name, at most 63 characters),
//   "TrapNumGadgets" "TrapDifficulty" d, "TrapTime" f, "TrapDamageType" d,
//   "ContentsResource" s (at most 511), "ContentsScale" f (read back as 1.0),
//   "CameraPos" fff, "Contents\Count" d (0 .. TREASURE_CHEST_MAX_ITEMS; another
//   count is refused and reads as 0), and per item i ("%03d"):
//   "Contents\Item%03d\Type" s (at most 127; a missing one repeats the type of
//   the item before), "Contents\Item%03d\Resource" s (written, not read),
//   "Contents\Item%03d\Value" d (a missing one reads as 1).
// A missing key leaves its field as it was.
#include "Support/World/TreasureChest/TreasureChest.h"

#include <cstdio>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

namespace
{
// Saves, loads and edits a chest's settings. OnExport and OnImport carry them through a level
// record, while the three property methods list, write and read them by name. Both paths work on
// the same members: m_Contents is the item list, and m_ItemCount is a copy of its size that
// export, import and the "Contents\Count" property refresh. The editor's choice lists are shared
// by the chests, built on demand and freed together by DropChoiceLists. Property names not handled
// here go on to rigid_instance, which also takes part in the record.
qarray<qstring>* s_pChestTypes = nullptr;
qarray<qstring>* s_pChestItems = nullptr;
qarray<qstring>* s_pChestDifficulty = nullptr;
qarray<qstring>* s_pChestDamage = nullptr;

// The four lists are made and dropped as a set, so the first pointer alone tells whether they
// exist.
void chestdata_BuildLists()
{
    if (s_pChestTypes)
        return;
    s_pChestTypes = new qarray<qstring>;
    for (const char* p : {"Wood", "Iron", "Gold"})
        s_pChestTypes->Append(qstring(p));
    s_pChestItems = new qarray<qstring>;
    // The item names come from the inventory's table by index, so a new inventory item appears in
    // the editor without a change here.
    for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
        s_pChestItems->Append(qstring(wembleInventory::GetItemName(i)));
    s_pChestDifficulty = new qarray<qstring>;
    for (const char* p : {"0-Easy", "1-Medium", "2-Hard"})
        s_pChestDifficulty->Append(qstring(p));
    s_pChestDamage = new qarray<qstring>;
    for (const char* p : {"NONE", "POISON_1", "POISON_2", "POISON_3", "EXPLOD_1", "EXPLOD_2", "EXPLOD_3"})
        s_pChestDamage->Append(qstring(p));
}

// Returns a pointer into pPath, not a copy, so the result lives only as long as the path does.
// Both kinds of slash count: "a/b\c.x" gives "c.x". A path without a slash comes back whole, and
// one that ends in a slash gives an empty name.
const char* chestdata_FileName(const char* pPath)
{
    const char* pName = pPath;
    for (const char* p = pPath; *p; p++)
        if (*p == '/' || *p == '\\')
            pName = p + 1;
    return pName;
}

// "props\" and the file name of a resource path; an empty name stays empty.
qstring chestdata_PropsName(const char* pPath)
{
    // A null path is treated like an empty one; OnExport passes null when there is no animation
    // name.
    if (!pPath || !pPath[0])
        return qstring("");
    qstring Name("props\\");
    Name += chestdata_FileName(pPath);
    return Name;
}

// The item index of "Contents\Item %03d\..." (property) or -1.
s32 chestdata_ItemIndex(const char* pName, const char** ppRest)
{
    const char* pPrefix = "Contents\\Item ";
    const s32 n = static_cast<s32>(std::strlen(pPrefix));
    // The prefix ends in a space, unlike the level data keys, so "Contents\Item000\Type" is no
    // match here.
    if (q_strncmp(pName, pPrefix, n) != 0)
        return -1;
    s32 i = 0, Digits = 0;
    const char* p = pName + n;
    // Six digits at most keep the index at or below 999999, so the sum can't overflow. A seventh
    // digit stays in the rest, which then matches none of the suffixes the callers test.
    for (; *p >= '0' && *p <= '9' && Digits < 6; p++, Digits++)
        i = i * 10 + (*p - '0');
    // Fewer than three digits are refused, as the names are written with "%03d". "Contents\Item
    // 007\Value" gives 7 with "\Value" as the rest; "Contents\Item 7\Value" gives -1. *ppRest is
    // written only on success, so callers must test the index before they use it.
    if (Digits < 3)
        return -1;
    *ppRest = p;
    return i;
}

bool chestdata_IsInt(const prop_query& Q) { return Q.Kind == PROP_TYPE_INT; }
// A choice may arrive as a plain integer or as an enum; both are read from Data.Int.
bool chestdata_IsChoice(const prop_query& Q) { return Q.Kind == PROP_TYPE_INT || Q.Kind == PROP_TYPE_ENUM; }
} // namespace

void treasure_chest::DropChoiceLists()
{
    delete s_pChestTypes;
    delete s_pChestItems;
    delete s_pChestDifficulty;
    delete s_pChestDamage;
    // The pointers must go back to null: chestdata_BuildLists tests the first one, and would
    // otherwise keep freed lists for the next chest. Dropping lists that were not built is
    // harmless, since deleting null does nothing.
    s_pChestTypes = s_pChestItems = s_pChestDifficulty = s_pChestDamage = nullptr;
}

//------------------------------------------------------------------------------
// Level data.

void treasure_chest::OnExport(bin_out& Out)
{
    // Runs before anything is written, so that a chest with an empty list can get its single item
    // into the record.
    AddSingleContents();
    Out.AddBool("Open", m_bOpen ? TRUE : FALSE);
    Out.AddS32("Value", m_Value);
    Out.AddString("Contents", m_ContentsType.Get());
    Out.AddS32("TrapNumGadgets", m_TrapGadgets);
    Out.AddS32("TrapDifficulty", m_TrapDifficulty);
    Out.AddF32("TrapTime", m_TrapTime);
    Out.AddS32("TrapDamageType", m_TrapDamageType);
    // Only the file name is saved; OnImport builds the path again with MakePath.
    Out.AddString("ContentsResource", chestdata_FileName(m_ContentsResource.Get()));
    Out.AddF32("ContentsScale", m_ContentsScale);
    Out.AddVector3("CameraPos", m_CameraPos);
    // Taken after AddSingleContents, which may have changed the size. The count must match the
    // number of item keys written by the loop below.
    m_ItemCount = static_cast<s32>(m_Contents.size());
    Out.AddS32("Contents\\Count", m_ItemCount);
    for (s32 i = 0; i < m_ItemCount; i++)
    {
        char Key[64];
        std::snprintf(Key, sizeof(Key), "Contents\\Item%03d\\Type", i);
        Out.AddString(Key, m_Contents[i].Type.Get());
        std::snprintf(Key, sizeof(Key), "Contents\\Item%03d\\Resource", i);
        Out.AddString(Key, m_Contents[i].Resource.Get());
        std::snprintf(Key, sizeof(Key), "Contents\\Item%03d\\Value", i);
        Out.AddS32(Key, m_Contents[i].Value);
    }
    // The base record names the chest's models in "props" by their file names.
    // Only the written names change: renaming the live object would reload its
    // geometry and animation and restart its lid.
    const char* pAnim = (!m_hAnim.IsNone() && g_RscMgr.IsInitialised()) ? g_RscMgr.GetRHandleName(&m_hAnim) : nullptr;
    // The names are built in local strings that must live until ExportRecord has returned, as it
    // gets pointers to their text.
    const qstring Geometry = chestdata_PropsName(GetGeometryName());
    const qstring Anim = chestdata_PropsName(pAnim);
    ExportRecord(Out, Geometry.Get(), Anim.Get());
}

void treasure_chest::OnImport(bin_in& In)
{
    qcontext Scope("treasure_chest::OnImport");
    // Starts from the present state, so the flag keeps its value when the key is missing.
    qbool b = m_bOpen ? TRUE : FALSE;
    if (In.GetBool("Open", b))
        m_bOpen = b ? 1 : 0;
    In.GetS32("Value", m_Value);
    char Text[512];
    // The limit of 64 is smaller than the buffer and leaves 63 characters and the terminator.
    if (In.GetString("Contents", Text, 64))
        m_ContentsType = Text;
    In.GetS32("TrapNumGadgets", m_TrapGadgets);
    In.GetS32("TrapDifficulty", m_TrapDifficulty);
    In.GetF32("TrapTime", m_TrapTime);
    In.GetS32("TrapDamageType", m_TrapDamageType);
    // Needs m_ContentsType, so "Contents" has to be read first. The comparison is by sort order,
    // not equality: "Coin" sorts before "Health" and gets the "Props" folder, while "Stones" sorts
    // after it and gets null.
    if (In.GetString("ContentsResource", Text, sizeof(Text)))
        m_ContentsResource =
            g_RscMgr.MakePath(Text, q_strcmp(m_ContentsType.Get(), "Health") <= 0 ? "Props" : nullptr);
    In.GetF32("ContentsScale", m_ContentsScale);
    m_ContentsScale = 1.0f;
    // The initial value follows the loaded one; SetProperty keeps the two equal in the same way.
    m_InitialValue = m_Value;

    s32 Count = 0;
    if (In.GetS32("Contents\\Count", Count) && (Count < 0 || Count > TREASURE_CHEST_MAX_ITEMS))
    {
        q_DebugMsg(3, "treasure_chest::OnImport: '%s' item count %d outside 0..%d\n", GetName(), Count,
                   TREASURE_CHEST_MAX_ITEMS);
        Count = 0;
    }
    // With a count of 0, whether read, missing or refused, the present list is kept. Only a
    // positive count replaces it.
    if (Count > 0)
    {
        m_Contents.clear();
        // Declared outside the loop so that an item without a type key keeps the text of the item
        // before. If the first item has none, its type is empty.
        char Type[128] = {};
        for (s32 i = 0; i < Count; i++)
        {
            char Key[64];
            std::snprintf(Key, sizeof(Key), "Contents\\Item%03d\\Type", i);
            In.GetString(Key, Type, sizeof(Type));
            chest_item Item;
            Item.Type = Type;
            // The geometry path is worked out from the item type, which is why the saved
            // "Resource" key need not be read.
            Item.Resource =
                g_RscMgr.MakePath(wembleInventory::GetItemGeometryName(g_WembleInventory.FindItem(Type)), nullptr);
            std::snprintf(Key, sizeof(Key), "Contents\\Item%03d\\Value", i);
            // Set anew for each item, so a missing key gives 1 and not the value of the item
            // before, unlike the type.
            s32 Value = 1;
            In.GetS32(Key, Value);
            Item.Value = Value;
            m_Contents.push_back(Item);
        }
    }
    m_ItemCount = static_cast<s32>(m_Contents.size());
    In.GetVector3("CameraPos", m_CameraPos);
    // The chest's own keys are read first, in the same order as OnExport writes them. m_hAnim is
    // looked at only after this call.
    rigid_instance::OnImport(In);
    if (g_RscMgr.IsInitialised() && !m_hAnim.IsNone())
    {
        rhandle Locked = m_hAnim;
        if (g_RscMgr.LockRHandle(&Locked))
            g_RscMgr.UnlockRHandle(&Locked);
        g_RscMgr.ReleaseRHandle(&Locked);
    }
}

//------------------------------------------------------------------------------
// Editor properties.

void treasure_chest::EnumerateProperties(prop_enum& List)
{
    // The base goes first so that the loop below finds its entries in the list. It adds a flag to
    // the two resource entries and leaves their other flags as they are.
    rigid_instance::EnumerateProperties(List);
    for (s32 i = 0; i < List.GetCount(); i++)
        if (q_strcmp(List[i].Name, "Geometry Resource") == 0 || q_strcmp(List[i].Name, "Animation Resource") == 0)
            List[i].Flags |= 0x04;
    // The lists must exist before the AddEnum calls below dereference them.
    if (!s_pChestTypes)
        chestdata_BuildLists();
    List.AddBool("Open", 0x22);
    // A list of saved properties only ends here, with "Open" as the one entry the chest itself
    // adds.
    if (prop_IsSavedOnly())
        return;
    List.AddEnum("Chest Type", *s_pChestTypes, 0x02);
    List.AddHeader("Contents", 0x02, 0);
    List.AddEnumByName("Contents\\Type", *s_pChestItems, 0x04);
    // Chosen by the chest's own contents type, not by the type of each item, and used for the item
    // resources below as well.
    const u32 ResFlags = g_WembleInventory.FindItem(m_ContentsType.Get()) < 5 ? 0x06 : 0x02;
    List.AddResource("Contents\\Resource", PROP_RESOURCE_GEOMETRY, 0, ResFlags);
    List.AddHeader("Contents\\Trap", 0x02, 0);
    List.AddInt("Contents\\Trap\\Num Gadgets", 0x02, 0, -1);
    List.AddEnum("Contents\\Trap\\Difficulty", *s_pChestDifficulty, 0x02);
    List.AddFloat("Contents\\Trap\\Timer", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddEnum("Contents\\Trap\\DamageType", *s_pChestDamage, 0x02);
    List.AddInt("Contents\\Value", 0x04, 0, -1);
    List.AddInt("Contents\\Count", 0x02, 0, -1);
    for (s32 i = 0; i < static_cast<s32>(m_Contents.size()); i++)
    {
        char Name[PROP_NAME_SIZE];
        // These names need the space and three digits that chestdata_ItemIndex looks for, or
        // SetProperty and GetProperty won't find the item.
        std::snprintf(Name, sizeof(Name), "Contents\\Item %03d", i);
        List.AddHeader(Name, 0x02, 0);
        std::snprintf(Name, sizeof(Name), "Contents\\Item %03d\\Type", i);
        List.AddEnumByName(Name, *s_pChestItems, 0x02);
        std::snprintf(Name, sizeof(Name), "Contents\\Item %03d\\Resource", i);
        List.AddResource(Name, PROP_RESOURCE_GEOMETRY, 0, ResFlags);
        std::snprintf(Name, sizeof(Name), "Contents\\Item %03d\\Value", i);
        List.AddInt(Name, 0x02, 0, -1);
    }
    List.AddFloat("Contents\\Scale", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddVector3("Camera Position", 0x02, vector3(-PROP_FLOAT_MAX, -PROP_FLOAT_MAX, -PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
}

// Tests the names in turn. A value of the wrong kind returns FALSE before the field is touched,
// and a name without a match goes to the base class at the end.
qbool treasure_chest::SetProperty(const char* pName, const prop_query& Q)
{
    if (q_strcmp(pName, "Open") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // Only the flag changes. Open() is not called, so an edit doesn't run the opening.
        m_bOpen = Q.Data.Bool ? 1 : 0;
        return TRUE;
    }
    if (q_strcmp(pName, "Chest Type") == 0)
    {
        if (!chestdata_IsChoice(Q))
            return FALSE;
        SetChestType(Q.Data.Int);
        return TRUE;
    }
    // Compares just the first 15 characters, the length of "Camera Position", so longer names that
    // start with it also reach ApplyVector3.
    if (q_strncmp(pName, "Camera Position", 15) == 0)
        return prop_query::ApplyVector3(pName, Q, "Camera Position", &m_CameraPos);
    if (q_strcmp(pName, "Contents Type") == 0 || q_strcmp(pName, "Contents\\Type") == 0)
    {
        if (Q.Kind != PROP_TYPE_ENUM_BY_NAME)
            return FALSE;
        SetContentsType(Q.Data.Text);
        return TRUE;
    }
    if (q_strcmp(pName, "Value") == 0 || q_strcmp(pName, "Contents\\Value") == 0)
    {
        if (!chestdata_IsInt(Q))
            return FALSE;
        m_Value = m_InitialValue = Q.Data.Int;
        // Two names reach this point and the first letter tells them apart: "Contents\Value" also
        // calls AddSingleContents, plain "Value" doesn't.
        if (pName[0] == 'C')
            AddSingleContents();
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Trap") == 0)
    {
        if (!chestdata_IsInt(Q))
            return FALSE;
        m_Trap = Q.Data.Int;
        // Writing this property replaces the gadget count and the time, so values set for them
        // earlier are lost; set those afterwards.
        m_TrapGadgets = 1;
        m_TrapTime = 4.0f;
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Trap\\Num Gadgets") == 0)
    {
        if (!chestdata_IsInt(Q))
            return FALSE;
        m_TrapGadgets = Q.Data.Int;
        RecomputeTrapTime();
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Trap\\Difficulty") == 0)
    {
        if (!chestdata_IsChoice(Q))
            return FALSE;
        m_TrapDifficulty = Q.Data.Int;
        RecomputeTrapTime();
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Trap\\Timer") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // Stored as given. The gadget count and difficulty branches call RecomputeTrapTime, this
        // one doesn't.
        m_TrapTime = Q.Data.Float;
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Trap\\DamageType") == 0)
    {
        if (!chestdata_IsChoice(Q))
            return FALSE;
        m_TrapDamageType = Q.Data.Int;
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Resource") == 0)
    {
        if (Q.Kind != PROP_TYPE_RESOURCE && Q.Kind != PROP_TYPE_STRING)
            return FALSE;
        m_ContentsResource = Q.Data.Text;
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Count") == 0)
    {
        if (!chestdata_IsInt(Q))
            return FALSE;
        const s32 n = Q.Data.Int;
        // A negative count is accepted but changes nothing.
        if (n < 0)
            return TRUE;
        const s32 Have = static_cast<s32>(m_Contents.size());
        // Asking for 0 on an empty list calls AddSingleContents. Otherwise the list grows or
        // shrinks at its end: from 3 items, 5 adds two default items with value 1 and no type, 2
        // drops the last, and 600 stops at 512.
        if (n == 0 && Have == 0)
            AddSingleContents();
        else if (n > Have)
            m_Contents.resize(n < TREASURE_CHEST_MAX_ITEMS ? n : TREASURE_CHEST_MAX_ITEMS);
        else if (n < Have)
            m_Contents.resize(n);
        m_ItemCount = static_cast<s32>(m_Contents.size());
        return TRUE;
    }
    const char* pRest = nullptr;
    const s32 Item = chestdata_ItemIndex(pName, &pRest);
    // An index past the end is not an error here; the name falls through to the base class.
    if (Item >= 0 && Item < static_cast<s32>(m_Contents.size()))
    {
        if (q_strcmp(pRest, "\\Type") == 0)
        {
            if (Q.Kind != PROP_TYPE_ENUM_BY_NAME)
                return FALSE;
            SetItemType(Item, Q.Data.Text);
            return TRUE;
        }
        if (q_strcmp(pRest, "\\Resource") == 0)
            return Q.Kind == PROP_TYPE_ENUM_BY_NAME ? TRUE : FALSE;
        if (q_strcmp(pRest, "\\Value") == 0)
        {
            m_Contents[Item].Value = Q.Data.Int;
            return TRUE;
        }
    }
    return rigid_instance::SetProperty(pName, Q);
}

qbool treasure_chest::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_strcmp(pName, "Open") == 0)
    {
        pOut->SetBool(m_bOpen ? TRUE : FALSE);
        return TRUE;
    }
    // Answers as an enum, a kind that SetProperty accepts back for these same names.
    auto Choice = [pOut](s32 v) {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = v;
        return TRUE;
    };
    if (q_strcmp(pName, "Chest Type") == 0)
        return Choice(m_ChestType);
    if (q_strcmp(pName, "Contents\\Trap\\Difficulty") == 0)
        return Choice(m_TrapDifficulty);
    if (q_strcmp(pName, "Contents\\Trap\\DamageType") == 0)
        return Choice(m_TrapDamageType);
    if (prop_query::AnswerVector3(pName, *pOut, "Camera Position", m_CameraPos))
        return TRUE;
    if (q_strcmp(pName, "Contents Type") == 0 || q_strcmp(pName, "Contents\\Type") == 0)
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_ContentsType.Get());
        return TRUE;
    }
    struct int_key
    {
        const char* pName;
        s32 Value;
    };
    // Filled with the present values at each call. The count comes from the list itself, so it is
    // right even if m_ItemCount is behind.
    const int_key Ints[] = {{"Value", m_Value},
                            {"Contents\\Value", m_Value},
                            {"Contents\\Trap", m_Trap},
                            {"Contents\\Trap\\Num Gadgets", m_TrapGadgets},
                            {"Contents\\Count", static_cast<s32>(m_Contents.size())}};
    for (const int_key& K : Ints)
        if (q_strcmp(pName, K.pName) == 0)
        {
            pOut->SetInt(K.Value);
            return TRUE;
        }
    if (q_strcmp(pName, "Contents\\Trap\\Timer") == 0 || q_strcmp(pName, "Contents\\Scale") == 0)
    {
        // Character 9 is the first after "Contents\": 'T' in "Contents\Trap\Timer", 'S' in
        // "Contents\Scale".
        pOut->SetFloat(pName[9] == 'T' ? m_TrapTime : m_ContentsScale);
        return TRUE;
    }
    if (q_strcmp(pName, "Contents\\Resource") == 0)
    {
        pOut->SetText(PROP_TYPE_RESOURCE, m_ContentsResource.Get());
        return TRUE;
    }
    const char* pRest = nullptr;
    const s32 Item = chestdata_ItemIndex(pName, &pRest);
    if (Item >= 0 && Item < static_cast<s32>(m_Contents.size()))
    {
        if (q_strcmp(pRest, "\\Type") == 0)
        {
            pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_Contents[Item].Type.Get());
            return TRUE;
        }
        if (q_strcmp(pRest, "\\Resource") == 0)
        {
            pOut->SetText(PROP_TYPE_RESOURCE, m_Contents[Item].Resource.Get());
            return TRUE;
        }
        if (q_strcmp(pRest, "\\Value") == 0)
        {
            pOut->SetInt(m_Contents[Item].Value);
            return TRUE;
        }
    }
    return rigid_instance::GetProperty(pOut, pName);
}
