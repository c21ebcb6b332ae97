// The inventory: Reset's ranges and level, clamping, the name hash, the
// per-frame step (bags, level-ups), the health potion, weapon slots, skill
// levels and the saved properties.
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/wemble_fakes.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The recorder is installed before the inventory exists, so it stands behind every call from the
// constructor and Reset onward. It supplies the chapter and the visibility of the player, and it
// collects sounds, effects and level-ups for the tests to count.
class inventory_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Rec.Install();
        Inv = std::make_unique<wembleInventory>();
        Inv->Reset();
    }
    // The demo switch is a global and some tests turn it off; putting it back keeps the next
    // test's Reset at level 30.
    void TearDown() override { g_DemoMode = TRUE; }
    inventory_recorder Rec;
    std::unique_ptr<wembleInventory> Inv;
};

TEST_F(inventory_test, ResetStartingState)
{
    EXPECT_EQ(Inv->GetLevel(), 30) << "the demo switch is on";
    // Reset sets the maximum to 120 but leaves health itself at 0, so tests that need health set
    // it themselves.
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HEALTH), 0.0f);
    EXPECT_FLOAT_EQ(Inv->GetMaxHealth(), 120.0f);
    // Reset enters each item name into the hash once, and each entry counts as either a hit or a
    // miss, so the two counters together must equal the number of items.
    EXPECT_EQ(Inv->m_HashHits + Inv->m_HashMisses, WEMBLE_ITEM_COUNT);
    EXPECT_EQ(Inv->GetCurrentWeaponSlot(), -1);
    g_DemoMode = FALSE;
    Inv->Reset();
    // The switch is read during Reset, so changing it has an effect on the level only after
    // another Reset.
    EXPECT_EQ(Inv->GetLevel(), 3);

    struct row
    {
        s32 Item;
        f32 Min, Max;
    } Rows[] = {{1, 0, 99999}, {15, 0, 1},  {2, 0, 10},  {4, 0, 120},      {26, 3, 30},
                {7, 0, 9999999}, {48, 0, 5}, {113, 0, 3}, {114, 0, 1}, {197, 0, 1000000000}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Item);
        EXPECT_FLOAT_EQ(Inv->GetItemMin(R.Item), R.Min);
        EXPECT_FLOAT_EQ(Inv->GetItemMax(R.Item), R.Max);
    }
}

TEST_F(inventory_test, Clamping)
{
    Inv->AddItemCount(WEMBLE_ITEM_COIN, 200000.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_COIN), 99999.0f);
    Inv->SetItemCount(WEMBLE_ITEM_COIN, 3.0f);
    // Taking 5 from 3 stops at the minimum 0 and does not go to -2.
    Inv->RemoveItemCount(WEMBLE_ITEM_COIN, 5.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_COIN), 0.0f);
    Inv->SetItemRange(WEMBLE_ITEM_STONES, 0.0f, 30.0f);
    Inv->SetItemCount(WEMBLE_ITEM_STONES, 25.0f);
    // Narrowing a range also clamps the count already held: 25 stones become 10 without another
    // write.
    Inv->SetItemRange(WEMBLE_ITEM_STONES, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_STONES), 10.0f);

    // Writes by index outside the table change nothing and read as 0.
    for (s32 Item : {-1, 198, 100000})
    {
        // The valid indices are 0 to 197, so -1 and 198 are the nearest ones outside on either
        // side.
        Inv->SetItemCount(Item, 5.0f);
        Inv->AddItemCount(Item, 5.0f);
        Inv->RemoveItemCount(Item, 5.0f);
        Inv->SetItemRange(Item, 0.0f, 5.0f);
        EXPECT_FLOAT_EQ(Inv->GetItemCount(Item), 0.0f);
        EXPECT_STREQ(wembleInventory::GetItemName(Item), "NONE");
    }
    // An unknown name changes nothing.
    Inv->AddItemCount("No Such Item", 3.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount("No Such Item"), 0.0f);
}

TEST_F(inventory_test, FindItemIgnoresCase)
{
    for (const char* pName : {"coin", "COIN", "Coin"})
        EXPECT_EQ(Inv->FindItem(pName), 1) << pName;
    EXPECT_EQ(Inv->FindItem("nosuch"), -1);
    EXPECT_EQ(Inv->FindItem(""), -1);
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
    {
        // Items 57 and 58 have the same name and a lookup returns the first, so 58 can be reached
        // by index only. Every other name must lead back to its own index.
        if (i != 58) // the second "NotUsed Stone"
        {
            EXPECT_EQ(Inv->FindItem(wembleInventory::GetItemName(i)), i) << wembleInventory::GetItemName(i);
        }
    }
    EXPECT_EQ(Inv->FindItem("notused stone"), 57);
    EXPECT_STREQ(wembleInventory::GetItemGeometryName(83), "Inst_Puzzle_Piece3_Piece3_Copper.rgeom");
    EXPECT_STREQ(wembleInventory::GetItemName(197), "DTS_TYPE36");
    EXPECT_TRUE(wembleInventory::IsQuestItem(59));
    EXPECT_FALSE(wembleInventory::IsQuestItem(116));
    EXPECT_FALSE(wembleInventory::IsQuestItem(162));

    // Properties compare names exactly.
    prop_query Q;
    // FindItem accepts this spelling, but the property calls do not, so a saved name has to match
    // the table letter for letter.
    EXPECT_FALSE(Inv->GetProperty("coin", Q));
    Q.SetFloat(5.0f);
    EXPECT_FALSE(Inv->SetProperty("coin", Q));
    EXPECT_TRUE(Inv->SetProperty("Coin", Q));
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_COIN), 5.0f);
}

TEST_F(inventory_test, LevelUpsOnePerFrame)
{
    g_DemoMode = FALSE;
    Inv->Reset();
    // The 2000 points pay for exactly two levels, and a step takes at most one: 10 to 11, then 11
    // to 12. The third step finds no points left and changes nothing.
    Inv->SetItemCount(WEMBLE_ITEM_LEVEL, 10.0f);
    Inv->SetItemCount(WEMBLE_ITEM_HEALTH, 50.0f);
    Inv->SetItemCount(WEMBLE_ITEM_LEVELING_CP, 2000.0f);
    Inv->OnAdvanceLogic();
    EXPECT_EQ(Inv->GetLevel(), 11);
    // Each of these levels adds 4 to the maximum, 120 to 124 to 128, and health is filled to the
    // new maximum, here from 50 to 124.
    EXPECT_FLOAT_EQ(Inv->GetMaxHealth(), 124.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HEALTH), 124.0f);
    Inv->OnAdvanceLogic();
    EXPECT_EQ(Inv->GetLevel(), 12);
    EXPECT_FLOAT_EQ(Inv->GetMaxHealth(), 128.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HEALTH), 128.0f);
    Inv->OnAdvanceLogic();
    EXPECT_EQ(Inv->GetLevel(), 12);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_LEVELING_CP), 0.0f);
    EXPECT_EQ(Rec.LevelUps, 2);
    // Sound and effect are played once per level gained, so the third step must not add to them.
    EXPECT_EQ(std::count(Rec.Sounds.begin(), Rec.Sounds.end(), "LevelUp"), 2);
    EXPECT_EQ(std::count(Rec.Effects.begin(), Rec.Effects.end(), "HUD_LevelUp"), 2);

    // At level 30 the points stay.
    Inv->SetItemCount(WEMBLE_ITEM_LEVEL, 30.0f);
    Inv->SetItemCount(WEMBLE_ITEM_LEVELING_CP, 1500.0f);
    Inv->OnAdvanceLogic();
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_LEVELING_CP), 1500.0f);
}

TEST_F(inventory_test, BagsAndFirstSkills)
{
    Inv->SetItemCount(WEMBLE_ITEM_STONE_BAG, 1.0f);
    Inv->SetItemCount(WEMBLE_ITEM_POTION_BAG, 2.0f);
    // Setting a bag count does not change other ranges by itself; the new maxima appear with the
    // next step, so the test has to run one before reading them.
    Inv->OnAdvanceLogic();
    EXPECT_FLOAT_EQ(Inv->GetItemMax(WEMBLE_ITEM_STONES), 20.0f);
    // The potion bag count drives two maxima at once: a count of 2 gives room for 15 health
    // potions and 3 waters of vigor.
    EXPECT_FLOAT_EQ(Inv->GetItemMax(WEMBLE_ITEM_HEALTH_POTION), 15.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemMax(WEMBLE_ITEM_WATER_OF_VIGOR), 3.0f);

    Inv->SetItemCount(WEMBLE_ITEM_STONES, 4.0f);
    Inv->SetItemCount(WEMBLE_ITEM_WALKING_STICK, 1.0f);
    // The step derives skills from what is carried. Having stones sets the had-stones mark and
    // gives the stone throw; the walking stick gives the first staff swing and the staff jump.
    Inv->OnAdvanceLogic();
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HAD_STONES), 1.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_STONE_THROW), 1.0f);
    EXPECT_EQ(Inv->GetStaffSwingLevel(), 1);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_STAFF_JUMP), 1.0f);

    // Chapter 0 fills the stones; after the last chapter both weapons are given.
    Rec.Chapter = 0;
    Inv->OnAdvanceLogic();
    // The four stones are brought up to 10, not to the maximum of 20 that the bag gave above.
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_STONES), 10.0f);
    Rec.Chapter = 13;
    Inv->OnAdvanceLogic();
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_SWORD), 1.0f);
    // Handing out the weapons also places them, so the player can select slots 0 and 1 without
    // further setup.
    EXPECT_EQ(Inv->GetWeaponInSlot(0), WEMBLE_WEAPON_GLINDER);
    EXPECT_EQ(Inv->GetWeaponInSlot(1), WEMBLE_WEAPON_STAFF);
}

TEST_F(inventory_test, HealthPotion)
{
    Inv->SetItemCount(WEMBLE_ITEM_HEALTH_POTION, 1.0f);
    // 120 is the maximum after Reset, so the potion would have no effect and is refused with the
    // cancel sound.
    Inv->SetItemCount(WEMBLE_ITEM_HEALTH, 120.0f);
    Inv->UseHealthPotion();
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HEALTH_POTION), 1.0f) << "kept at full health";
    // Asserted rather than expected because the next line reads the first entry.
    ASSERT_EQ(Rec.Sounds.size(), 1u);
    EXPECT_EQ(Rec.Sounds[0], "OptionCancel");

    Inv->SetItemCount(WEMBLE_ITEM_HEALTH, 100.0f);
    Inv->UseHealthPotion();
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HEALTH_POTION), 0.0f);
    // Health stops at the maximum: from 100 only 20 points can be gained, whatever the potion is
    // worth.
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_HEALTH), 120.0f);
    EXPECT_EQ(Rec.Sounds.back(), "OptionSelect");

    Inv->SetItemCount(WEMBLE_ITEM_HEALTH, 10.0f);
    // With no potion left nothing happens at all, not even the cancel sound, so the count of
    // sounds stays at 2.
    Inv->UseHealthPotion(); // none left
    EXPECT_EQ(Rec.Sounds.size(), 2u);
}

TEST_F(inventory_test, WeaponSlotsAndSkills)
{
    Inv->SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
    // A weapon can be in one slot at a time, so placing it in slot 2 empties slot 0.
    Inv->SetWeaponSlot(2, WEMBLE_WEAPON_GLINDER);
    EXPECT_EQ(Inv->GetWeaponInSlot(0), -1);
    EXPECT_EQ(Inv->GetWeaponInSlot(2), WEMBLE_WEAPON_GLINDER);
    Inv->SetWeaponSlot(3, -1);
    // Slot 9 does not exist; the write is dropped and reading it gives -1, the same answer as an
    // empty slot.
    Inv->SetWeaponSlot(9, WEMBLE_WEAPON_STAFF);
    EXPECT_EQ(Inv->GetWeaponInSlot(3), -1);
    EXPECT_EQ(Inv->GetWeaponInSlot(9), -1);

    Inv->SelectWeapon(WEMBLE_WEAPON_STONES);
    // Slot 3 was just read as holding -1, so stones select that slot without being placed in it.
    EXPECT_EQ(Inv->GetCurrentWeaponSlot(), 3);
    // Selecting the current slot again acts as a toggle only while the player is invisible;
    // otherwise the selection stays.
    Inv->SelectWeaponSlot(3);
    EXPECT_EQ(Inv->GetCurrentWeaponSlot(), 3) << "kept while visible";
    Rec.bInvisible = true;
    Inv->SelectWeaponSlot(3);
    EXPECT_EQ(Inv->GetCurrentWeaponSlot(), -1) << "deselected while invisible";

    EXPECT_EQ(Inv->GetSwordSwingLevel(), 1);
    // Items 39 and 40 each add one swing level on top of the basic 1, giving 2 and then 3.
    Inv->SetItemCount(39, 1.0f);
    EXPECT_EQ(Inv->GetSwordSwingLevel(), 2);
    Inv->SetItemCount(40, 1.0f);
    EXPECT_EQ(Inv->GetSwordSwingLevel(), 3);
}

TEST_F(inventory_test, LevelItemsCarryOver)
{
    Inv->SetItemCount(WEMBLE_ITEM_COIN, 50.0f);
    Inv->SetItemCount(WEMBLE_ITEM_SKELETON_KEY, 2.0f);
    Inv->SetItemCount(60, 1.0f);   // a quest item
    Inv->SetItemCount(24, 40.0f);  // courage of the level
    Inv->SetItemCount(170, 7.0f);  // a statistic
    Inv->SelectWeaponSlot(1);
    // Coins, keys and statistics survive the change of level, while quest items and the courage of
    // the level go back to 0. The weapon selection is dropped too.
    Inv->ResetLevelItems();
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_COIN), 50.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(WEMBLE_ITEM_SKELETON_KEY), 2.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(60), 0.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(24), 0.0f);
    EXPECT_FLOAT_EQ(Inv->GetItemCount(170), 7.0f);
    EXPECT_EQ(Inv->GetCurrentWeaponSlot(), -1);
}

TEST_F(inventory_test, SavedProperties)
{
    prop_enum List;
    Inv->EnumerateProperties(List);
    // That is 198 items and two entries for each of 50 quests, 298 in all. Items come first at
    // their own index, so the pair for quest 0 sits at 198 and 199.
    ASSERT_EQ(List.GetCount(), WEMBLE_ITEM_COUNT + 2 * WEMBLE_QUEST_SLOTS);
    EXPECT_STREQ(List[0].Name, "NONE");
    EXPECT_EQ(List[1].Kind, PROP_TYPE_FLOAT);
    EXPECT_EQ(List[1].Flags, 0x38u);
    EXPECT_FLOAT_EQ(List[1].FloatMax, 99999.0f);
    EXPECT_STREQ(List[WEMBLE_ITEM_COUNT].Name, "Quest List 0");
    EXPECT_EQ(List[WEMBLE_ITEM_COUNT].Kind, PROP_TYPE_INT);
    EXPECT_STREQ(List[WEMBLE_ITEM_COUNT + 1].Name, "Quests Completed 0");
    EXPECT_EQ(List[WEMBLE_ITEM_COUNT + 1].Kind, PROP_TYPE_BOOL);

    // Restored counters are clamped into their ranges.
    struct counter_row
    {
        const char* pName;
        // NaN needs its own row: every comparison with it is false, so a clamp made of plain less
        // and greater tests would let it through. It must end as the minimum 0.
        f32 Value;
        s32 Item;
        f32 Expect;
    } Counters[] = {
        {"Coin", 1e9f, WEMBLE_ITEM_COIN, 99999.0f},
        {"Stones", -4.0f, WEMBLE_ITEM_STONES, 0.0f},
        {"Health Potion", std::nanf(""), WEMBLE_ITEM_HEALTH_POTION, 0.0f},
        {"Courage", 12.0f, WEMBLE_ITEM_COURAGE, 12.0f},
    };
    for (const counter_row& R : Counters)
    {
        SCOPED_TRACE(R.pName);
        prop_query Q;
        Q.SetFloat(R.Value);
        // A value that had to be clamped still counts as accepted; the result tells only that the
        // name and the kind matched.
        EXPECT_TRUE(Inv->SetProperty(R.pName, Q));
        EXPECT_FLOAT_EQ(Inv->GetItemCount(R.Item), R.Expect);
    }
    prop_query Wrong;
    // Counters are float properties, so an int is refused even though 3 would be inside the range
    // of coins.
    Wrong.SetInt(3);
    EXPECT_FALSE(Inv->SetProperty("Coin", Wrong));

    // Active quest slots take -1 or an index below 50, with the required bit.
    struct slot_row
    {
        const char* pName;
        s32 Value;
        s32 Slot;
        s32 Expect;
    } Slots[] = {
        {"Quest List 1", 5 | WEMBLE_QUEST_REQUIRED, 1, 5 | WEMBLE_QUEST_REQUIRED},
        {"Quest List 2", 49, 2, 49},
        {"Quest List 2", 50, 2, 49},
        {"Quest List 2", -2, 2, 49},
        {"Quest List 2", 1 << 29, 2, 49},
        {"Quest List 2", -1, 2, -1},
        {"Quest List 0", 7, 0, 7},
        {"Quest List 0", 8, 0, 7}, // slot 0 is only restored while free
    };
    // The rows run in order on one inventory, and a refused value leaves the slot as it was: after
    // 49 is stored in slot 2, the values 50, -2 and 1 << 29 all leave 49 there, until -1 frees it.
    for (const slot_row& R : Slots)
    {
        SCOPED_TRACE(std::string(R.pName) + " " + std::to_string(R.Value));
        debug_capture Log;
        prop_query Q;
        Q.SetInt(R.Value);
        // TRUE even for the refused values, because the name is known; only the slot shows whether
        // the value was taken.
        EXPECT_TRUE(Inv->SetProperty(R.pName, Q));
        EXPECT_EQ(Inv->GetActiveQuestSlot(R.Slot), R.Expect);
    }
    prop_query B;
    B.SetBool(TRUE);
    // 49 is the last valid quest index, and a completed flag of TRUE reads back as quest state 1.
    EXPECT_TRUE(Inv->SetProperty("Quests Completed 49", B));
    EXPECT_EQ(Inv->GetQuestState(49), 1);
    // The number after the prefix must be written in its plain form: no leading zero, sign or
    // trailing text, not missing, and below 50.
    for (const char* pName : {"Quests Completed 50", "Quest List 01", "Quest List -1", "Quest List ", "Quest List 1x"})
    {
        prop_query Q;
        Q.SetInt(1);
        EXPECT_FALSE(Inv->SetProperty(pName, Q)) << pName;
        EXPECT_FALSE(Inv->GetProperty(pName, Q)) << pName;
    }
    prop_query Out;
    EXPECT_TRUE(Inv->GetProperty("Quest List 1", Out));
    EXPECT_EQ(Out.Kind, PROP_TYPE_INT);
    // The required bit is part of the saved value and must come back together with index 5.
    EXPECT_EQ(Out.Data.Int, 5 | WEMBLE_QUEST_REQUIRED);
}
