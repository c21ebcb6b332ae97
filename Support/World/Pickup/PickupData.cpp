// pickup level data and editor properties (the record's keys are laid out at
// the top of Pickup.cpp).
#include "Support/World/Pickup/Pickup.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

namespace
{
// Carries a pickup's settings between the object, its level record and the editor. OnExport and
// OnImport use keys without spaces, while EnumerateProperties, SetProperty and GetProperty use the
// spaced names the editor shows. Both routes read and write the same members, with the yes/no
// settings packed as bits in m_Flags. Names the pickup does not handle go on to rigid_instance.
// Picking a type in the editor also swaps the model through SetTypeGeometry, while a load sets the
// type alone.
constexpr s32 PICKUP_TYPE_NAME_SIZE = 64; // 63 characters

// Ties an editor property name to its bit in m_Flags, so that SetProperty and GetProperty can
// share one table instead of a branch per flag.
struct pickup_bit_key
{
    const char* pKey;
    u16 Bit;
};

// Gives the model for an item type and, where Amount is not 0, the amount that comes with it.
struct pickup_geometry_row
{
    s32 Type;
    const char* pGeometry;
    s16 Amount; // 0: unchanged
};

// Types without a row, such as 3 or 5 to 8, keep their present model and amount.
const pickup_geometry_row s_PickupGeometry[] = {
    {1, "inst_silverpenny.rgeom", 0},     {2, "stonepile.rgeom", 0},
    {4, "health.rgeom", 0},               {9, "CouragePoints.rgeom", 0},
    {10, "inst_couragepoint_1.rgeom", 1}, {11, "inst_couragepoint_5.rgeom", 5},
    {12, "inst_couragepoint_10.rgeom", 10}, {13, "inst_couragepoint_20.rgeom", 25},
    {14, "inst_couragepoint_50.rgeom", 50}, {15, "coinbag.rgeom", 0},
};

// These names must match the ones in EnumerateProperties letter for letter, because the lookups
// use the case-sensitive q_strcmp.
const pickup_bit_key s_PickupBoolProps[] = {
    {"Rotates Slowly", PICKUP_ROTATES}, {"Bobs Slowly", PICKUP_BOBS}, {"Picked Up", PICKUP_PICKED_UP},
    {"Regenerates", PICKUP_REGENERATES}, {"Does Vacuum", PICKUP_VACUUM},
};
} // namespace

void pickup::OnExport(bin_out& Out)
{
    char Name[PICKUP_TYPE_NAME_SIZE];
    // The type is stored by name, not by number, and OnImport turns the name back into a type with
    // FindItem.
    q_strncpy(Name, wembleInventory::GetItemName(m_Type), sizeof(Name));
    Out.AddString("Type", Name);
    Out.AddS32("Amount", m_Amount);
    Out.AddBool("RotatesSlowly", (m_Flags & PICKUP_ROTATES) ? TRUE : FALSE);
    Out.AddBool("BobsSlowly", (m_Flags & PICKUP_BOBS) ? TRUE : FALSE);
    Out.AddBool("Regenerates", (m_Flags & PICKUP_REGENERATES) ? TRUE : FALSE);
    Out.AddS32("GlowOffDist", m_GlowOffDist);
    Out.AddS32("GlowOnDist", m_GlowOnDist);
    Out.AddBool("DoesVacuum", (m_Flags & PICKUP_VACUUM) ? TRUE : FALSE);
    rigid_instance::OnExport(Out);
}

// A missing key leaves its member as it was, with two exceptions: without RotatesSlowly the bit is
// cleared, and without DoesVacuum it is set.
void pickup::OnImport(bin_in& In)
{
    qcontext Scope("pickup::OnImport");
    char Name[PICKUP_TYPE_NAME_SIZE];
    // Type is read first, so that the amount and flags read below have the last word over anything
    // SetType changes.
    if (In.GetString("Type", Name, sizeof(Name)))
        SetType(g_WembleInventory.FindItem(Name));
    s32 v = 0;
    if (In.GetS32("Amount", v))
        m_Amount = static_cast<s16>(v);
    // Starts from bMissing and relies on GetBool leaving b alone when the key is absent. The bit
    // is then set or cleared to match b.
    auto ReadBit = [&](const char* pKey, u16 Bit, qbool bMissing) {
        qbool b = bMissing;
        In.GetBool(pKey, b);
        m_Flags = b ? static_cast<u16>(m_Flags | Bit) : static_cast<u16>(m_Flags & ~Bit);
    };
    ReadBit("RotatesSlowly", PICKUP_ROTATES, FALSE);
    // Passing the current bit as the fallback means a record without the key changes nothing.
    ReadBit("BobsSlowly", PICKUP_BOBS, (m_Flags & PICKUP_BOBS) ? TRUE : FALSE);
    ReadBit("Regenerates", PICKUP_REGENERATES, (m_Flags & PICKUP_REGENERATES) ? TRUE : FALSE);
    if (In.GetS32("GlowOffDist", v))
        m_GlowOffDist = static_cast<u16>(v);
    if (In.GetS32("GlowOnDist", v))
        m_GlowOnDist = static_cast<u16>(v);
    ReadBit("DoesVacuum", PICKUP_VACUUM, TRUE);
    rigid_instance::OnImport(In);
    // Comes after the base import, so that it has the last word over any collision state read
    // there.
    MakeUncollidable();
}

// Must run after m_Type is set, since it looks the row up by that value.
void pickup::SetTypeGeometry()
{
    for (const pickup_geometry_row& R : s_PickupGeometry)
        if (R.Type == m_Type)
        {
            // The type's model, in "Props" where the data keeps the pickups' models.
            SetModel(R.pGeometry);
            // Type 12 sets the amount to 10 and overwrites the old one; type 4 has 0 here and
            // keeps it.
            if (R.Amount)
                m_Amount = R.Amount;
            return;
        }
}

void pickup::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    if (!GetTypeChoices())
    {
        // Built once for every pickup; the last pickup drops it.
        qarray<qstring>* pNames = new qarray<qstring>;
        // Names are added in item type order, so an entry's index equals its type number.
        for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
            pNames->Append(qstring(wembleInventory::GetItemName(i)));
        SetTypeChoices(pNames);
    }
    List.AddEnumByName("Type", *GetTypeChoices(), 0x22);
    List.AddInt("Amount", 0x02, 0, -1);
    List.AddBool("Rotates Slowly", 0x02);
    List.AddBool("Bobs Slowly", 0x02);
    List.AddBool("Picked Up", 0x32);
    List.AddBool("Regenerates", 0x22);
    List.AddFloat("Regeneration Time", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddInt("Glow Off Distance", 0x02, 0, -1);
    List.AddInt("Glow On Distance", 0x02, 0, -1);
    List.AddBool("Does Vacuum", 0x02);
}

// Returns FALSE when one of the pickup's own names comes with the wrong kind of value; such a
// query is not passed to the base.
qbool pickup::SetProperty(const char* pName, const prop_query& Query)
{
    // SAVE acts as a command: the value in Query is ignored.
    if (q_stricmp(pName, "SAVE") == 0)
    {
        ForceSaveFlag();
        return TRUE;
    }
    if (q_strcmp(pName, "Type") == 0)
    {
        if (Query.Kind != PROP_TYPE_ENUM_BY_NAME && Query.Kind != PROP_TYPE_STRING)
            return FALSE;
        SetType(g_WembleInventory.FindItem(Query.Data.Text));
        // This can replace m_Amount, so a caller that sets both properties must set Type before
        // Amount.
        SetTypeGeometry();
        return TRUE;
    }
    if (q_strcmp(pName, "Amount") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        m_Amount = static_cast<s16>(Query.Data.Int);
        return TRUE;
    }
    for (const pickup_bit_key& K : s_PickupBoolProps)
        if (q_strcmp(pName, K.pKey) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            m_Flags = Query.Data.Bool ? static_cast<u16>(m_Flags | K.Bit) : static_cast<u16>(m_Flags & ~K.Bit);
            return TRUE;
        }
    if (q_strcmp(pName, "Glow Off Distance") == 0 || q_strcmp(pName, "Glow On Distance") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        (pName[5] == 'f' ? m_GlowOffDist : m_GlowOnDist) = static_cast<u16>(Query.Data.Int);
        return TRUE;
    }
    if (q_stricmp(pName, "Regeneration Time") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // Stored in steps of 8 ms, 125 to the second: 2.0 s becomes 250. Fractions of a step are
        // cut off, and the s16 holds up to 32767 steps, about 262 s.
        m_RegenTime = static_cast<s16>(static_cast<s32>(Query.Data.Float * 125.0f));
        return TRUE;
    }
    const qbool Result = rigid_instance::SetProperty(pName, Query);
    // The scale goes back to 1 whether or not the base accepted the property, so a scale set
    // through the base does not last.
    m_Scale = vector3(1, 1, 1);
    return Result;
}

qbool pickup::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_stricmp(pName, "SAVE") == 0)
    {
        // Even reading SAVE forces the flag, before IsSaved is asked.
        ForceSaveFlag();
        pOut->SetBool(IsSaved());
        return TRUE;
    }
    if (q_strcmp(pName, "Type") == 0)
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, wembleInventory::GetItemName(m_Type));
        return TRUE;
    }
    if (q_strcmp(pName, "Amount") == 0)
    {
        pOut->SetInt(m_Amount);
        return TRUE;
    }
    for (const pickup_bit_key& K : s_PickupBoolProps)
        if (q_strcmp(pName, K.pKey) == 0)
        {
            pOut->SetBool((m_Flags & K.Bit) ? TRUE : FALSE);
            return TRUE;
        }
    if (q_strcmp(pName, "Glow Off Distance") == 0 || q_strcmp(pName, "Glow On Distance") == 0)
    {
        pOut->SetInt(pName[5] == 'f' ? m_GlowOffDist : m_GlowOnDist);
        return TRUE;
    }
    if (q_stricmp(pName, "Regeneration Time") == 0)
    {
        // Reverses the conversion in SetProperty: 250 steps * 8 ms * 0.001 gives 2.0 s.
        pOut->SetFloat(static_cast<f32>(m_RegenTime) * 8.0f * 0.001f);
        return TRUE;
    }
    return rigid_instance::GetProperty(pOut, pName);
}
