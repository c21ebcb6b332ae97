// The player's inventory: 198 named float counters with ranges, weapon slots,
// skill levels and the current level's quest log. One global for the whole
// run, g_WembleInventory; main thread only.
#pragma once

#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class prop_enum;
struct prop_query;

constexpr s32 WEMBLE_ITEM_COUNT = 198;
constexpr s32 WEMBLE_ITEM_HASH_SIZE = 396;
constexpr s32 WEMBLE_QUEST_SLOTS = 50;
constexpr s32 WEMBLE_QUEST_ID_MAX = 63;           // characters of a quest id
constexpr s32 WEMBLE_QUEST_REQUIRED = 1 << 28;    // active-slot bit of a required quest
constexpr s32 WEMBLE_WEAPON_SLOTS = 4;
constexpr f32 WEMBLE_LEVEL_CP = 1000.0f;          // courage points per level
constexpr s32 WEMBLE_COIN_MAX = 99999;            // the most the coin counter holds

// Items with a fixed meaning.
enum wemble_item : s32
{
    WEMBLE_ITEM_COIN = 1,
    WEMBLE_ITEM_STONES = 2,
    WEMBLE_ITEM_HAD_STONES = 3,
    WEMBLE_ITEM_HEALTH = 4,
    WEMBLE_ITEM_VIGOR_HEALTH = 6,
    WEMBLE_ITEM_CP_TOTAL = 7,
    WEMBLE_ITEM_LEVELING_CP = 8,
    WEMBLE_ITEM_COURAGE = 9,
    WEMBLE_ITEM_STONE_BAG = 21,
    WEMBLE_ITEM_POTION_BAG = 22,
    WEMBLE_ITEM_SKELETON_KEY = 23,
    WEMBLE_ITEM_LEVEL = 26,
    WEMBLE_ITEM_POISON_DAMAGE = 27,
    WEMBLE_ITEM_POISON_TIME = 28,
    WEMBLE_ITEM_STAFF_SWING = 29,
    WEMBLE_ITEM_STAFF_JUMP = 32,
    WEMBLE_ITEM_STAFF_AE_JUMP = 35,
    WEMBLE_ITEM_GLINDER_SWING = 38,
    WEMBLE_ITEM_GLINDER_JUMP = 41,
    WEMBLE_ITEM_STONE_THROW = 44,
    WEMBLE_ITEM_HEALTH_POTION = 48,
    WEMBLE_ITEM_ANTIDOTE = 49,
    WEMBLE_ITEM_WATER_OF_VIGOR = 50,
    WEMBLE_ITEM_SWORD = 51,
    WEMBLE_ITEM_RING = 52,
    WEMBLE_ITEM_STAFF = 53,
    WEMBLE_ITEM_WALKING_STICK = 116,
    WEMBLE_ITEM_FIRST_STAT = 162,
};

// Weapon types of the slots.
enum : s32
{
    WEMBLE_WEAPON_GLINDER = 3, // slot 0
    WEMBLE_WEAPON_STAFF = 5,   // slot 1
    WEMBLE_WEAPON_STONES = 6,  // slot 3
};

// What the inventory asks of the player, the HUD, audio and the level; the
// player and the game fill what they provide, the rest stays neutral.
struct wemble_inventory_hooks
{
    qbool (*IsPlayerInvisible)();
    qbool (*GetPlayerPoison)(f32* pTime, f32* pDamagePerTick); // FALSE when not poisoned
    void (*StartLevelUpEffect)();                             // "Wemble_LevelUp" on the player
    void (*PlaySound)(const char* pName);                     // a 2-D sound event
    void (*StartScreenEffect)(const char* pName, s32 X, s32 Y); // a UI effect at a 640x480 virtual-screen point
    void (*StartQuestLogNotice)();
    void (*SendQuestCompleted)(const char* pQuestId);         // the "Quest Completed" event
    s32 (*GetCurrentChapter)();
    const char* (*GetLanguage)();
};
void wembleinv_SetHooks(const wemble_inventory_hooks* pHooks); // null restores the defaults
const wemble_inventory_hooks& wembleinv_GetHooks();
const wemble_inventory_hooks& wembleinv_GetDefaultHooks();

// The application's demo switch (on in this product); read by Reset.
extern qbool g_DemoMode;

class wembleInventory
{
public:
    wembleInventory();
    ~wembleInventory();
    wembleInventory(const wembleInventory&) = delete;
    wembleInventory& operator=(const wembleInventory&) = delete;

    // Items by index; writes outside 0..197 are ignored.
    f32 GetItemCount(s32 Item) const; // 0 outside the table
    void SetItemCount(s32 Item, f32 Count);
    void AddItemCount(s32 Item, f32 Amount);
    void AddItem(s32 Item) { AddItemCount(Item, 1.0f); }
    void RemoveItemCount(s32 Item, f32 Amount);
    void RemoveItem(s32 Item) { RemoveItemCount(Item, 1.0f); }
    void SetItemRange(s32 Item, f32 Min, f32 Max);
    f32 GetItemMin(s32 Item) const;
    f32 GetItemMax(s32 Item) const;
    f32 GetMaxHealth() const { return m_MaxHealth; }
    void SetMaxHealth(f32 Value);
    s32 GetLevel() const;
    static s32 GetItemTypeCount() { return WEMBLE_ITEM_COUNT; }
    static const char* GetItemName(s32 Item);         // "NONE" outside the table
    static const char* GetItemGeometryName(s32 Item); // "NONE" outside the table
    static const char* GetItemModel(s32 Item);
    static qbool IsQuestItem(s32 Item);
    static const qwchar* GetItemDisplayName(s32 Item); // the "ui" table's text of the name

    // Items by name (any letter case); an unknown name changes nothing.
    s32 FindItem(const char* pName) const; // -1 when no item has the name
    f32 GetItemCount(const char* pName) const;
    void AddItem(const char* pName);
    void AddItemCount(const char* pName, f32 Amount);
    void RemoveItemCount(const char* pName, f32 Amount);

    // Weapons.
    s32 GetWeaponInSlot(s32 Slot) const; // -1 for an empty slot or one outside 0..3
    void SetWeaponSlot(s32 Slot, s32 Type);
    void ClearWeaponSlots();
    s32 GetCurrentWeaponSlot() const { return m_CurrentWeaponSlot; }
    void SelectWeaponSlot(s32 Slot);
    void SelectWeapon(s32 Type);
    s32 GetSwordSwingLevel() const;
    s32 GetSwordJumpLevel() const;
    s32 GetStaffSwingLevel() const;
    s32 GetStaffJumpLevel() const;
    s32 GetStaffAreaJumpLevel() const;

    // Life cycle and the per-frame step.
    void Reset();
    void ResetLevelItems();
    void OnAdvanceLogic();
    void UseHealthPotion();

    // Saved properties.
    void EnumerateProperties(prop_enum& List) const;
    qbool SetProperty(const char* pName, const prop_query& Q);
    qbool GetProperty(const char* pName, prop_query& Out) const;

    // Quests.
    void InitQuestData();
    void ClearQuestData();
    void GiveQuest(s32 Quest, qbool bRequired);
    void MarkQuestDone(s32 Quest);
    void FinishQuest(s32 Quest);
    s32 GetQuestCount() const { return m_QuestList.GetCount(); }
    const qarray<qstring>& GetQuestList() const { return m_QuestList; }
    const qarray<qstring>& GetQuestDescIds() const { return m_DescList; }
    qbool IsQuestNamed(s32 Quest, const char* pId) const;
    s32 GetActiveQuestCount() const;
    s32 GetActiveQuest(s32 Slot) const;
    qbool IsActiveQuestRequired(s32 Slot) const;
    s32 GetActiveQuestSlot(s32 Slot) const; // the raw slot word
    s32 GetQuestState(s32 Quest) const;
    s32 GetFinishedQuestCount() const;
    const qwchar* GetActiveQuestName(s32 n) const;
    const qwchar* GetActiveQuestDescription(s32 n) const;
    void SortActiveQuests();
    // Reads the quest ids of a typed text image (every "Strings" table's
    // "StringID", at most 50) into List; false when the text cannot be read.
    static bool ReadQuestIds(const void* pData, s32 Size, const char* pWhere, qarray<qstring>& List);

    // The name hash's build totals (for the log and the tests).
    s32 m_HashHits = 0;
    s32 m_HashMisses = 0;
    s32 m_HashDistance = 0;

private:
    struct hash_entry
    {
        u32 Hash;
        s32 Item;
    };
    void BuildHashTable();
    void SetQuestState(s32 Quest, s32 State);
    static bool ReadQuestFile(const char* pPath, qarray<qstring>& List);

    s32 m_QuestStates[WEMBLE_QUEST_SLOTS] = {};
    qarray<qstring> m_QuestList;
    qarray<qstring> m_DescList;
    s32 m_ActiveQuests[WEMBLE_QUEST_SLOTS];
    f32 m_Counts[WEMBLE_ITEM_COUNT] = {};
    f32 m_Min[WEMBLE_ITEM_COUNT] = {};
    f32 m_Max[WEMBLE_ITEM_COUNT] = {};
    f32 m_MaxHealth = 0.0f;
    s32 m_WeaponSlots[WEMBLE_WEAPON_SLOTS];
    s32 m_CurrentWeaponSlot = -1;
    hash_entry* m_pHash = nullptr;
};
extern wembleInventory g_WembleInventory;

// The name hash of the item table: signed bytes, letters upper-cased.
u32 wembleinv_HashName(const char* pName);
// The file stem of a chapter's quest data ("CH_01_Quillstead": its
// "_QuestNames" and "_QuestDesc" tables and id lists); null for a chapter
// outside the table, which loads the second chapter's.
const char* wembleinv_QuestStem(s32 Chapter);
