// The player's inventory: counters, ranges, the name hash, weapon slots,
// skill levels, the per-frame step and the saved properties.
#include "Support/Characters/Wemble/Inventory.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/inventory_items_local.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Base/GameState/GameState.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"
#include "q_memory.h"
#include "q_plus.h"

#include <cmath>
#include <cstdio>

// Keeps the player's counters as floats, each with a minimum and a maximum, and maps item names to
// indexes. Reset has to come first: it sets the ranges, empties the weapon slots and builds the
// name hash, and until then each range is 0..0, which holds a counter at zero. Calls by name go
// through FindItem to the calls by index. The per-frame step then derives ranges, skills and
// level-ups from the counts, in a fixed order. The player, HUD and game state are reached through
// the hook table behind s_pHooks, and the property calls expose counts and quest slots by name.
qbool g_DemoMode = TRUE;
wembleInventory g_WembleInventory;

namespace {

qbool inv_NotInvisible()
{
    return FALSE;
}
// Returns FALSE without writing either output, so a caller has to give both its own starting
// values.
qbool inv_NotPoisoned(f32*, f32*)
{
    return FALSE;
}
void inv_NoEffect() {}
void inv_PlaySound(const char* pName)
{
    // The default sound hook stays silent until the audio manager is up, so inventory code can ask
    // for sounds at any time.
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.Play(pName, 1);
}
void inv_NoScreenEffect(const char*, s32, s32) {}
void inv_NoNotice() {}
void inv_NoQuestEvent(const char*) {}
s32 inv_Chapter()
{
    return g_GameState.GetCurrentChapter();
}
const char* inv_Language()
{
    return g_GameState.GetLanguage();
}

// The entries are positional: their order must follow the members of wemble_inventory_hooks, and a
// new hook needs an entry here too.
const wemble_inventory_hooks s_DefaultHooks = {inv_NotInvisible, inv_NotPoisoned, inv_NoEffect,     inv_PlaySound,
                                               inv_NoScreenEffect, inv_NoNotice,  inv_NoQuestEvent, inv_Chapter,
                                               inv_Language};
// Never null, because wembleinv_SetHooks puts the defaults in place of a null table; callers use
// it without a check.
const wemble_inventory_hooks* s_pHooks = &s_DefaultHooks;

bool inv_ValidItem(s32 Item)
{
    return Item >= 0 && Item < WEMBLE_ITEM_COUNT;
}

// Item ranges set by Reset, in the order they are applied.
struct inv_range
{
    s32 First, Last;
    f32 Min, Max;
};
const inv_range s_Ranges[] = {
    {1, 1, 0, WEMBLE_COIN_MAX}, {9, 14, 0, 99999},   {16, 20, 0, 99999},  {24, 24, 0, 99999}, {28, 28, 0, 99999},
    {2, 2, 0, 10},        {4, 4, 0, 120},      {6, 6, 0, 120},      {54, 56, 0, 120},   {7, 8, 0, 9999999},
    {26, 26, 3, 30},      {50, 50, 0, 1},      {48, 49, 0, 5},      {21, 22, 0, 2},     {47, 47, 0, 3},
    {23, 23, 0, 9},       {113, 113, 0, 3},    {115, 115, 0, 3},    {117, 118, 0, 3},   {25, 25, 0, 100},
    {29, 46, 0, 1},       {162, 197, 0, 1000000000},
};

// Tells ResetLevelItems which counters survive. Besides the listed ones, the skills (29..46) and
// everything from 162 up are kept.
bool inv_KeepsItem(s32 Item)
{
    static const s32 s_Kept[] = {1, 2, 3, 4, 6, 7, 8, 15, 21, 22, 23, 26, 48, 49, 50, 51, 52, 53, 57, 58};
    for (s32 K : s_Kept)
        if (Item == K)
            return true;
    return (Item >= 29 && Item <= 46) || Item >= 162;
}

// A skill takes three items in a row, one per level, and the highest one held decides. With First
// = 29, a count in item 31 gives 3, otherwise one in item 30 gives 2. The result is 1 even when
// none of the three is held.
s32 inv_SkillLevel(const wembleInventory& Inv, s32 First)
{
    if (Inv.GetItemCount(First + 2) != 0.0f)
        return 3;
    if (Inv.GetItemCount(First + 1) != 0.0f)
        return 2;
    return 1;
}

// Parses "Quest List %d" / "Quests Completed %d" with n in 0..49; -1 otherwise.
s32 inv_QuestPropertyIndex(const char* pName, const char* pPrefix)
{
    const s32 Len = q_strlen(pPrefix);
    if (q_strncmp(pName, pPrefix, Len) != 0)
        return -1;
    const char* p = pName + Len;
    // Only the spelling that EnumerateProperties writes is accepted: "Quest List 7" gives 7, while
    // "Quest List 07" and an empty number give -1.
    if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] != 0))
        return -1;
    s32 n = 0;
    for (; *p >= '0' && *p <= '9'; p++)
    {
        n = n * 10 + (*p - '0');
        // Leaving as soon as n reaches 50 also keeps a long run of digits from overflowing n.
        if (n >= WEMBLE_QUEST_SLOTS)
            return -1;
    }
    // Text after the digits makes the name a different one, so "Quest List 12x" gives -1.
    return *p == 0 ? n : -1;
}

} // namespace

void wembleinv_SetHooks(const wemble_inventory_hooks* pHooks)
{
    // Only the pointer is kept, so the caller's table must stay alive for as long as it is
    // installed.
    s_pHooks = pHooks ? pHooks : &s_DefaultHooks;
}

Q_HOOK_TABLE(wemble_inventory_hooks);
const wemble_inventory_hooks& wembleinv_GetHooks()
{
    return *s_pHooks;
}

const wemble_inventory_hooks& wembleinv_GetDefaultHooks()
{
    return s_DefaultHooks;
}

// Starts at 5381, then for each byte multiplies by 33 and XORs the byte in. Upper-casing first
// makes "a" and "A" both give 177636, which is slot 228 of the 396. FindItem relies on this, since
// it compares names without regard to case.
u32 wembleinv_HashName(const char* pName)
{
    u32 h = 5381;
    for (const char* p = pName; *p; p++)
    {
        // The sign matters: a byte of 0x80 or more becomes negative and flips the upper bits of
        // the hash as well.
        s32 c = static_cast<signed char>(*p);
        if (c >= 'a' && c <= 'z')
            c -= 32;
        h = (h * 33u) ^ static_cast<u32>(c);
    }
    return h;
}

wembleInventory::wembleInventory()
{
    // -1 marks an empty slot; 0 would be a real quest number.
    for (s32& s : m_ActiveQuests)
        s = -1;
    for (s32& s : m_WeaponSlots)
        s = -1;
}

wembleInventory::~wembleInventory()
{
    q_free(m_pHash);
    m_pHash = nullptr;
}

f32 wembleInventory::GetItemCount(s32 Item) const
{
    return inv_ValidItem(Item) ? m_Counts[Item] : 0.0f;
}

void wembleInventory::SetItemCount(s32 Item, f32 Count)
{
    if (!inv_ValidItem(Item))
        return;
    // Both range tests below are false for a NaN, so without this line it would be stored and then
    // spread through later sums.
    if (Count != Count) // not a number: the minimum
        Count = m_Min[Item];
    if (Count < m_Min[Item])
        Count = m_Min[Item];
    if (Count > m_Max[Item])
        Count = m_Max[Item];
    m_Counts[Item] = Count;
}

void wembleInventory::AddItemCount(s32 Item, f32 Amount)
{
    if (!inv_ValidItem(Item))
        return;
    // The sum is clamped at both ends, so a negative amount stops at the minimum: 3 plus -5 in a
    // 0..10 range gives 0.
    f32 v = m_Counts[Item] + Amount;
    if (v > m_Max[Item])
        v = m_Max[Item];
    else if (v < m_Min[Item])
        v = m_Min[Item];
    m_Counts[Item] = v;
}

void wembleInventory::RemoveItemCount(s32 Item, f32 Amount)
{
    if (!inv_ValidItem(Item))
        return;
    f32 v = m_Counts[Item] - Amount;
    if (v < m_Min[Item])
        v = m_Min[Item];
    m_Counts[Item] = v;
}

void wembleInventory::SetItemRange(s32 Item, f32 Min, f32 Max)
{
    if (!inv_ValidItem(Item))
        return;
    // The new bounds are stored before the count is corrected, because SetItemCount clamps against
    // the stored ones.
    m_Min[Item] = Min;
    m_Max[Item] = Max;
    if (m_Counts[Item] < Min)
        SetItemCount(Item, Min);
    if (m_Counts[Item] > Max)
        SetItemCount(Item, Max);
}

f32 wembleInventory::GetItemMin(s32 Item) const
{
    return inv_ValidItem(Item) ? m_Min[Item] : 0.0f;
}

f32 wembleInventory::GetItemMax(s32 Item) const
{
    return inv_ValidItem(Item) ? m_Max[Item] : 0.0f;
}

void wembleInventory::SetMaxHealth(f32 Value)
{
    m_MaxHealth = Value;
    // Lowering the maximum also cuts the current health; raising it leaves the health where it
    // was.
    SetItemRange(WEMBLE_ITEM_HEALTH, 0.0f, Value);
}

s32 wembleInventory::GetLevel() const
{
    return static_cast<s32>(m_Counts[WEMBLE_ITEM_LEVEL]);
}

const char* wembleInventory::GetItemName(s32 Item)
{
    return inv_ValidItem(Item) ? s_WembleItems[Item].pName : "NONE";
}

const char* wembleInventory::GetItemGeometryName(s32 Item)
{
    return inv_ValidItem(Item) ? s_WembleItems[Item].pModel : "NONE";
}

const char* wembleInventory::GetItemModel(s32 Item)
{
    return GetItemGeometryName(Item);
}

qbool wembleInventory::IsQuestItem(s32 Item)
{
    return Item >= 59 && Item <= 161 && Item != WEMBLE_ITEM_WALKING_STICK;
}

const qwchar* wembleInventory::GetItemDisplayName(s32 Item)
{
    // The internal item name is the key into the "ui" table; an index outside the table looks up
    // "NONE".
    return g_StringMgr.GetString("ui", GetItemName(Item));
}

// Open addressing with linear probing: an item goes into the first free slot at or after its hash
// modulo 396. With 198 items the table is half full, so the search for a free slot ends. A slot
// with Hash 0 is empty.
void wembleInventory::BuildHashTable()
{
    // Reset can run more than once, so the previous table is released before the new one is
    // allocated.
    q_free(m_pHash);
    m_pHash = static_cast<hash_entry*>(q_malloc(sizeof(hash_entry) * WEMBLE_ITEM_HASH_SIZE));
    m_HashHits = m_HashMisses = m_HashDistance = 0;
    // Without memory m_pHash stays null and FindItem falls back to walking the item table, so
    // names still resolve.
    if (!m_pHash)
    {
        q_DebugMsg("wembleInventory::Reset: no memory for the item name table\n");
        return;
    }
    for (s32 i = 0; i < WEMBLE_ITEM_HASH_SIZE; i++)
        m_pHash[i] = {0, -1};
    for (s32 Item = 0; Item < WEMBLE_ITEM_COUNT; Item++)
    {
        const u32 h = wembleinv_HashName(s_WembleItems[Item].pName);
        s32 e = static_cast<s32>(h % WEMBLE_ITEM_HASH_SIZE);
        // A hit is an item whose home slot was free, a miss one that had to move on;
        // m_HashDistance adds up the extra steps.
        if (m_pHash[e].Hash == 0)
            m_HashHits++;
        else
            m_HashMisses++;
        while (m_pHash[e].Hash != 0)
        {
            e = (e + 1) % WEMBLE_ITEM_HASH_SIZE;
            m_HashDistance++;
        }
        m_pHash[e] = {h, Item};
    }
    q_DebugMsg("Inventory HashTable Hit:%d Miss:%d Dist:%d\n", m_HashHits, m_HashMisses, m_HashDistance);
}

s32 wembleInventory::FindItem(const char* pName) const
{
    if (!pName)
        return -1;
    const u32 h = wembleinv_HashName(pName);
    if (!m_pHash)
    {
        // Before the first Reset: a plain walk of the table.
        for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
            if (q_stricmp(s_WembleItems[i].pName, pName) == 0)
                return i;
        return -1;
    }
    // Follows the same probe path as BuildHashTable. An empty slot proves the name absent, since
    // insertion would have used it.
    s32 e = static_cast<s32>(h % WEMBLE_ITEM_HASH_SIZE);
    for (s32 Steps = 0; Steps < WEMBLE_ITEM_HASH_SIZE; Steps++)
    {
        const hash_entry& E = m_pHash[e];
        if (E.Hash == 0)
            return -1;
        // The hash is compared first because it is cheap; the name comparison then settles two
        // names that share a hash.
        if (E.Hash == h && q_stricmp(s_WembleItems[E.Item].pName, pName) == 0)
            return E.Item;
        e = (e + 1) % WEMBLE_ITEM_HASH_SIZE;
    }
    return -1;
}

f32 wembleInventory::GetItemCount(const char* pName) const
{
    // An unknown name becomes index -1, which the call by index reads as 0. The add and remove
    // calls below ignore it in the same way.
    return GetItemCount(FindItem(pName));
}

void wembleInventory::AddItem(const char* pName)
{
    AddItemCount(FindItem(pName), 1.0f);
}

void wembleInventory::AddItemCount(const char* pName, f32 Amount)
{
    AddItemCount(FindItem(pName), Amount);
}

void wembleInventory::RemoveItemCount(const char* pName, f32 Amount)
{
    RemoveItemCount(FindItem(pName), Amount);
}

s32 wembleInventory::GetWeaponInSlot(s32 Slot) const
{
    return Slot >= 0 && Slot < WEMBLE_WEAPON_SLOTS ? m_WeaponSlots[Slot] : -1;
}

void wembleInventory::SetWeaponSlot(s32 Slot, s32 Type)
{
    // -1 means empty, so it cannot be assigned here; ClearWeaponSlots is the call that empties
    // slots.
    if (Type == -1 || Slot < 0 || Slot >= WEMBLE_WEAPON_SLOTS)
        return;
    // A weapon sits in one slot at most, so its old slot is emptied before the new one is filled.
    // Moving type 5 from slot 1 to slot 2 leaves slot 1 at -1.
    for (s32& s : m_WeaponSlots)
        if (s == Type)
            s = -1;
    m_WeaponSlots[Slot] = Type;
}

void wembleInventory::ClearWeaponSlots()
{
    for (s32& s : m_WeaponSlots)
        s = -1;
    m_CurrentWeaponSlot = -1;
}

void wembleInventory::SelectWeaponSlot(s32 Slot)
{
    if (Slot != m_CurrentWeaponSlot)
        m_CurrentWeaponSlot = Slot;
    else if (s_pHooks->IsPlayerInvisible())
        m_CurrentWeaponSlot = -1;
}

void wembleInventory::SelectWeapon(s32 Type)
{
    // Each weapon type has a fixed slot here; any other type leaves the selection alone.
    if (Type == WEMBLE_WEAPON_GLINDER)
        SelectWeaponSlot(0);
    else if (Type == WEMBLE_WEAPON_STAFF)
        SelectWeaponSlot(1);
    else if (Type == WEMBLE_WEAPON_STONES)
        SelectWeaponSlot(3);
}

s32 wembleInventory::GetSwordSwingLevel() const
{
    return inv_SkillLevel(*this, WEMBLE_ITEM_GLINDER_SWING);
}
s32 wembleInventory::GetSwordJumpLevel() const
{
    return inv_SkillLevel(*this, WEMBLE_ITEM_GLINDER_JUMP);
}
s32 wembleInventory::GetStaffSwingLevel() const
{
    return inv_SkillLevel(*this, WEMBLE_ITEM_STAFF_SWING);
}
s32 wembleInventory::GetStaffJumpLevel() const
{
    return inv_SkillLevel(*this, WEMBLE_ITEM_STAFF_JUMP);
}
s32 wembleInventory::GetStaffAreaJumpLevel() const
{
    return inv_SkillLevel(*this, WEMBLE_ITEM_STAFF_AE_JUMP);
}

void wembleInventory::Reset()
{
    // Every item starts at 0 in 0..1 before the table widens some ranges, so nothing from an
    // earlier run remains.
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
    {
        m_Counts[i] = 0.0f;
        m_Min[i] = 0.0f;
        m_Max[i] = 1.0f;
    }
    for (const inv_range& R : s_Ranges)
        for (s32 i = R.First; i <= R.Last; i++)
        {
            // Also raises the count to a minimum above zero, which is how the level starts at 3.
            SetItemRange(i, R.Min, R.Max);
            // Has to follow the 3..30 range from the table. In demo mode it pins the level at 30,
            // and the level-up test in OnAdvanceLogic then fails.
            if (i == WEMBLE_ITEM_LEVEL && g_DemoMode)
                SetItemRange(i, 30.0f, 30.0f);
        }
    // Must agree with the 0..120 range that s_Ranges gives the health item, because m_MaxHealth is
    // stored apart from it.
    m_MaxHealth = 120.0f;
    ClearWeaponSlots();
    ClearQuestData();
    BuildHashTable();
}

void wembleInventory::ResetLevelItems()
{
    // Writes the zero directly, past the range check. The one minimum above zero in s_Ranges
    // belongs to the level, which is kept.
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
        if (!inv_KeepsItem(i))
            m_Counts[i] = 0.0f;
    // Only the selection is dropped; the weapons stay assigned to their slots.
    m_CurrentWeaponSlot = -1;
}

void wembleInventory::OnAdvanceLogic()
{
    const s32 Chapter = s_pHooks->GetCurrentChapter();
    if (Chapter == 0)
        SetItemCount(WEMBLE_ITEM_STONES, 10.0f);

    // The ranges are set again on each call, so a larger bag takes effect in the same step: bag 1
    // lets the player carry 20 stones.
    const f32 StoneBag = m_Counts[WEMBLE_ITEM_STONE_BAG];
    if (StoneBag == 0.0f)
        SetItemRange(WEMBLE_ITEM_STONES, 0, 10);
    else if (StoneBag == 1.0f)
        SetItemRange(WEMBLE_ITEM_STONES, 0, 20);
    else if (StoneBag == 2.0f)
        SetItemRange(WEMBLE_ITEM_STONES, 0, 30);

    const f32 PotionBag = m_Counts[WEMBLE_ITEM_POTION_BAG];
    // Bag size 1, for example, allows 2 waters of vigor, 10 health potions and 10 antidotes.
    for (s32 Step = 0; Step < 3; Step++)
        if (PotionBag == static_cast<f32>(Step))
        {
            SetItemRange(WEMBLE_ITEM_WATER_OF_VIGOR, 0, static_cast<f32>(Step + 1));
            SetItemRange(WEMBLE_ITEM_HEALTH_POTION, 0, static_cast<f32>(5 * (Step + 1)));
            SetItemRange(WEMBLE_ITEM_ANTIDOTE, 0, static_cast<f32>(5 * (Step + 1)));
        }

    // WEMBLE_ITEM_HAD_STONES records that the throw was already granted, so running out of stones
    // and finding more does not grant it again.
    if (m_Counts[WEMBLE_ITEM_STONES] > 0.0f && m_Counts[WEMBLE_ITEM_HAD_STONES] == 0.0f)
    {
        SetItemCount(WEMBLE_ITEM_HAD_STONES, 1.0f);
        AddItem(WEMBLE_ITEM_STONE_THROW);
    }
    // A zero swing count shows that the skills were not yet granted; the first level of both comes
    // together.
    if (m_Counts[WEMBLE_ITEM_WALKING_STICK] > 0.0f && m_Counts[WEMBLE_ITEM_STAFF_SWING] == 0.0f)
    {
        AddItem(WEMBLE_ITEM_STAFF_SWING);
        AddItem(WEMBLE_ITEM_STAFF_JUMP);
    }
    if (m_Counts[WEMBLE_ITEM_SWORD] > 0.0f && m_Counts[WEMBLE_ITEM_GLINDER_SWING] == 0.0f)
    {
        AddItem(WEMBLE_ITEM_GLINDER_SWING);
        AddItem(WEMBLE_ITEM_GLINDER_JUMP);
    }
    // From chapter 13 on the player is given the staff and the sword if they are lacking, each
    // placed in its own slot.
    if (Chapter >= 13)
    {
        if (m_Counts[WEMBLE_ITEM_STAFF] <= 0.0f)
        {
            AddItem(WEMBLE_ITEM_STAFF);
            SetWeaponSlot(1, WEMBLE_WEAPON_STAFF);
        }
        if (m_Counts[WEMBLE_ITEM_SWORD] <= 0.0f)
        {
            AddItem(WEMBLE_ITEM_SWORD);
            SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
            // The sword test above ran before this sword was added, so its skills are granted here
            // in the same step.
            if (m_Counts[WEMBLE_ITEM_GLINDER_SWING] <= 0.0f)
                AddItem(WEMBLE_ITEM_GLINDER_SWING);
            if (m_Counts[WEMBLE_ITEM_GLINDER_JUMP] <= 0.0f)
                AddItem(WEMBLE_ITEM_GLINDER_JUMP);
        }
    }

    // Level up, at most once a frame.
    if (m_Counts[WEMBLE_ITEM_LEVELING_CP] >= WEMBLE_LEVEL_CP && m_Counts[WEMBLE_ITEM_LEVEL] < 30.0f)
    {
        // Points beyond the threshold carry over: 2500 becomes 1500 now and 500 on the next step,
        // for two levels.
        SetItemCount(WEMBLE_ITEM_LEVELING_CP, m_Counts[WEMBLE_ITEM_LEVELING_CP] - WEMBLE_LEVEL_CP);
        // The maximum has to grow before health is added, or the refill would be clamped to the
        // old one. From 120 it becomes 124, and the health is then filled to 124.
        SetMaxHealth(m_MaxHealth + 4.0f);
        AddItem(WEMBLE_ITEM_LEVEL);
        AddItemCount(WEMBLE_ITEM_HEALTH, m_MaxHealth);
        s_pHooks->StartLevelUpEffect();
        s_pHooks->PlaySound("LevelUp");
        // Places the effect by health, one step of 16 per 4 points, in two rows. Health 124 gives
        // n = 31, so X = 16 * 16 + 10 = 266 and Y = 55; n = 15 is the last of the upper row, at X
        // = 250.
        const s32 n = static_cast<s32>(m_Counts[WEMBLE_ITEM_HEALTH] * 0.25f);
        const s32 X = n <= 15 ? 16 * n + 10 : 16 * (n - 15) + 10;
        const s32 Y = n <= 15 ? 41 : 55;
        s_pHooks->StartScreenEffect("HUD_LevelUp", X, Y);
    }

    f32 PoisonTime = 0.0f, PoisonDamage = 0.0f;
    if (s_pHooks->GetPlayerPoison(&PoisonTime, &PoisonDamage))
    {
        SetItemCount(WEMBLE_ITEM_POISON_TIME, PoisonTime);
        SetItemCount(WEMBLE_ITEM_POISON_DAMAGE, PoisonDamage);
    }
}

void wembleInventory::UseHealthPotion()
{
    // A dead player cannot drink, and without a whole potion nothing happens, not even a sound.
    if (m_Counts[WEMBLE_ITEM_HEALTH_POTION] < 1.0f || m_Counts[WEMBLE_ITEM_HEALTH] <= 0.0f)
        return;
    if (m_Counts[WEMBLE_ITEM_HEALTH] < m_MaxHealth)
    {
        s_pHooks->PlaySound("OptionSelect");
        RemoveItem(WEMBLE_ITEM_HEALTH_POTION);
        // Clamped to the maximum, so at 110 of 120 a potion gives 10. At full health the potion is
        // kept and the cancel sound plays.
        AddItemCount(WEMBLE_ITEM_HEALTH, 24.0f);
    }
    else
        s_pHooks->PlaySound("OptionCancel");
}

void wembleInventory::EnumerateProperties(prop_enum& List) const
{
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
        List.AddFloat(s_WembleItems[i].pName, 0x38, m_Min[i], m_Max[i]);
    char Name[PROP_NAME_SIZE];
    for (s32 n = 0; n < WEMBLE_QUEST_SLOTS; n++)
    {
        // These two formats must stay in step with the prefixes that SetProperty and GetProperty
        // hand to inv_QuestPropertyIndex.
        q_sprintf(Name, sizeof(Name), "Quest List %d", n);
        List.AddInt(Name, 0x38, 0, -1);
        q_sprintf(Name, sizeof(Name), "Quests Completed %d", n);
        List.AddBool(Name, 0x38);
    }
}

qbool wembleInventory::SetProperty(const char* pName, const prop_query& Q)
{
    // Item names are matched exactly here, letter case included, unlike in FindItem.
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
        if (q_strcmp(pName, s_WembleItems[i].pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            // A restored counter is brought into its range: saves are input
            // from outside.
            SetItemCount(i, Q.Data.Float);
            return TRUE;
        }
    s32 n = inv_QuestPropertyIndex(pName, "Quest List ");
    if (n >= 0 && Q.Kind == PROP_TYPE_INT)
    {
        const s32 v = Q.Data.Int;
        // The required bit is masked off before the range test: 268435463 is quest 7 with the bit
        // set and passes, while 50 is refused. So is any negative value but -1.
        const bool bValid = v == -1 || (v >= 0 && (v & ~WEMBLE_QUEST_REQUIRED) < WEMBLE_QUEST_SLOTS);
        if (!bValid)
        {
            q_DebugMsg("wembleInventory::SetProperty: \"%s\" value %d is no quest slot; slot %d unchanged\n", pName,
                       v, n);
            // A refused value still counts as handled, because the name was recognised.
            return TRUE;
        }
        // Slot 0 takes a value only while it is empty; the other slots are overwritten.
        if (n != 0 || m_ActiveQuests[0] == -1)
            m_ActiveQuests[n] = v;
        return TRUE;
    }
    n = inv_QuestPropertyIndex(pName, "Quests Completed ");
    if (n >= 0 && Q.Kind == PROP_TYPE_BOOL)
    {
        // The saved form is a plain yes or no, so a quest in state 2 comes back as state 1.
        m_QuestStates[n] = Q.Data.Bool ? 1 : 0;
        return TRUE;
    }
    return FALSE;
}

qbool wembleInventory::GetProperty(const char* pName, prop_query& Out) const
{
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
        if (q_strcmp(pName, s_WembleItems[i].pName) == 0)
        {
            Out.SetFloat(m_Counts[i]);
            return TRUE;
        }
    s32 n = inv_QuestPropertyIndex(pName, "Quest List ");
    if (n >= 0)
    {
        Out.SetInt(m_ActiveQuests[n]);
        return TRUE;
    }
    n = inv_QuestPropertyIndex(pName, "Quests Completed ");
    if (n >= 0)
    {
        Out.SetBool(m_QuestStates[n] != 0);
        return TRUE;
    }
    // Marks the query as holding no value, for a caller that looks at Out instead of the result.
    Out.Kind = PROP_TYPE_NONE;
    return FALSE;
}
