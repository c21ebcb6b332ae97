// The pause inventory: the cursor's start, its edges, the potion rules and
// their sounds, one potion per press, badges and counts, the page turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_Inventory.h"

namespace
{
class invtest_page : public ui_dialog
{
};
const ui_dialog_template s_InvTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

std::string invtest_Narrow(const qwstring& s)
{
    std::string Out;
    for (s32 i = 0; i < s.GetLength(); i++)
        Out += char(s.Get()[i]);
    return Out;
}

class inventory_page : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"pause inventory", dlg_pause_inventory::GetTemplate(), dlg_Creator<dlg_pause_inventory>},
            {"pause questlog", &s_InvTestTemplate, dlg_Creator<invtest_page>},
            {"pause summary", &s_InvTestTemplate, dlg_Creator<invtest_page>},
            {"pause options", &s_InvTestTemplate, dlg_Creator<invtest_page>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 4, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        g_WembleInventory.Reset();
        g_WembleInventory.SetMaxHealth(120.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH, 120.0f);
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        g_WembleInventory.Reset();
        uitest_fixture::TearDown();
    }
    dlg_pause_inventory* Open()
    {
        auto* p = dynamic_cast<dlg_pause_inventory*>(dlg_OpenScreen("pause inventory", 5));
        if (p)
            Update(); // the first update places the pointer
        uitest_Sounds().clear();
        return p;
    }
};
} // namespace

// Opening: cell 12 in row 1, green. Walking into an edge (left of 12, up
// from row 1, right of 14, down from row 3) leaves the cursor and plays
// nothing; every real step plays "CursorMove".
TEST_F(inventory_page, OpensOnTheAntidoteInGreenAndEdgesStaySilent)
{
    dlg_pause_inventory* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCursorCell(), 12);
    EXPECT_EQ(p->GetCursorRow(), 1);
    EXPECT_TRUE(p->IsCursorGreen());
    struct row
    {
        s32 Key;
        s32 Cell;
        bool bSound;
    };
    const row Rows[] = {
        {INPUT_KBD_NUMPAD4, 12, false}, {INPUT_KBD_NUMPAD8, 12, false}, {INPUT_PC_POV_RIGHT, 13, true},
        {INPUT_KBD_NUMPAD6, 14, true},  {INPUT_KBD_NUMPAD6, 14, false}, {INPUT_KBD_NUMPAD2, 22, true},
        {INPUT_PC_POV_DOWN, 22, false}, {INPUT_KBD_NUMPAD4, 21, true},  {INPUT_KBD_NUMPAD2, 29, true},
        {INPUT_KBD_NUMPAD2, 29, false}, {INPUT_KBD_NUMPAD8, 21, true},
    };
    for (size_t i = 0; i < sizeof(Rows) / sizeof(Rows[0]); i++)
    {
        SCOPED_TRACE(i);
        uitest_Sounds().clear();
        Key(Rows[i].Key);
        EXPECT_EQ(p->GetCursorCell(), Rows[i].Cell);
        EXPECT_EQ(p->GetCursorRow(), Rows[i].Cell / 8);
        EXPECT_EQ(uitest_Sounds(), Rows[i].bSound ? std::vector<std::string>{"CursorMove"} : std::vector<std::string>{});
    }
    EXPECT_FALSE(p->IsCursorGreen());
}

// The potion rules, each drunk with Return on its cell.
TEST_F(inventory_page, PotionRules)
{
    struct row
    {
        const char* pName;
        s32 Cell;
        f32 Health, Vigor, Potions;
        const char* pSound;
        f32 HealthAfter, VigorAfter, PotionsAfter;
    };
    const row Rows[] = {
        {"health potion at full health", 13, 120, 0, 2, "OptionCancel", 120, 0, 2},
        {"health potion at 110 of 120", 13, 110, 0, 2, "OptionSelect", 120, 0, 1},
        {"health potion with none", 13, 50, 0, 0, "OptionCancel", 50, 0, 0},
        {"antidote when not poisoned", 12, 50, 0, 1, "OptionCancel", 50, 0, 1},
        {"water of vigor with none", 14, 50, 0, 0, "OptionCancel", 50, 0, 0},
        {"water of vigor from 100", 14, 50, 100, 1, "OptionSelect", 120, 120, 0},
        {"water of vigor from 0", 14, 50, 0, 1, "OptionSelect", 120, 40, 0},
    };
    const s32 PotionItem[3] = {WEMBLE_ITEM_ANTIDOTE, WEMBLE_ITEM_HEALTH_POTION, WEMBLE_ITEM_WATER_OF_VIGOR};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        g_WembleInventory.SetItemRange(WEMBLE_ITEM_VIGOR_HEALTH, 0.0f, 1000.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH, r.Health);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_VIGOR_HEALTH, r.Vigor);
        const s32 Item = PotionItem[dlg_pause_inventory::GetPotionKind(r.Cell)];
        g_WembleInventory.SetItemCount(Item, r.Potions);
        ASSERT_EQ(g_WembleInventory.GetItemCount(Item), r.Potions);
        dlg_pause_inventory* p = Open();
        ASSERT_NE(p, nullptr);
        for (s32 c = 12; c < r.Cell; c++)
            Key(INPUT_KBD_NUMPAD6);
        ASSERT_EQ(p->GetCursorCell(), r.Cell);
        uitest_Sounds().clear();
        Key(INPUT_KBD_RETURN);
        EXPECT_EQ(uitest_Sounds(), std::vector<std::string>{r.pSound});
        EXPECT_EQ(g_WembleInventory.GetItemCount(WEMBLE_ITEM_HEALTH), r.HealthAfter);
        EXPECT_EQ(g_WembleInventory.GetItemCount(WEMBLE_ITEM_VIGOR_HEALTH), r.VigorAfter);
        EXPECT_EQ(g_WembleInventory.GetItemCount(Item), r.PotionsAfter);
        m_pMgr->EndAllDialogs(m_pUser);
    }
}

// The pointer resting on the health potion's cell: Return reaches both the
// page's own key step and the cell button's accept in one frame, yet drinks
// one potion; a click and Space (which only the accept sees) drink one each.
TEST_F(inventory_page, OnePotionPerPress)
{
    for (const s32 Input : {INPUT_KBD_RETURN, INPUT_PC_BTN_2, INPUT_MOUSE_BTN_L, INPUT_KBD_SPACE})
    {
        SCOPED_TRACE(Input);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH, 50.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH_POTION, 3.0f);
        dlg_pause_inventory* p = Open();
        ASSERT_NE(p, nullptr);
        p->GotoControl(p->GetCellButton(13));
        // The mouse rests there too (a click acts where the mouse is).
        uitest_input::Get().MouseX = f32(m_pUser->MouseX);
        uitest_input::Get().MouseY = f32(m_pUser->MouseY);
        Update();
        ASSERT_EQ(p->GetCursorCell(), 13) << "the cursor follows the pointer";
        uitest_Sounds().clear();
        uitest_input::Get().Press(Input);
        m_pMgr->ProcessInput(1.0f); // the accept of the focused cell button
        m_pMgr->Update(0.0333444f); // the page's own step
        uitest_input::Get().NextFrame();
        uitest_input::Get().Held.clear();
        EXPECT_EQ(g_WembleInventory.GetItemCount(WEMBLE_ITEM_HEALTH_POTION), 2.0f);
        EXPECT_EQ(g_WembleInventory.GetItemCount(WEMBLE_ITEM_HEALTH), 74.0f);
        EXPECT_EQ(uitest_Sounds(), std::vector<std::string>{"OptionSelect"});
        m_pMgr->ProcessInput(1.0f); // released
        m_pMgr->EndAllDialogs(m_pUser);
    }
}

// Badges follow the weapon and the highest level learnt; counts read 0 when
// nothing is held.
TEST_F(inventory_page, BadgesAndCounts)
{
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_STAFF, 1.0f);
    g_WembleInventory.SetItemCount(30, 1.0f); // staff swing level 2 only
    dlg_pause_inventory* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(pause_GetBitmapName(p->GetCellIcon(20)), "Badges_Staff2.qbmp");
    EXPECT_STREQ(dlg_pause_inventory::GetItemInfoKey(20), "IDS_STAFF_ATTACK_2");
    EXPECT_EQ(p->GetCellIcon(28), -1) << "no staff jump learnt";
    EXPECT_STREQ(dlg_pause_inventory::GetItemInfoKey(28), "IDS_NULL");
    m_pMgr->EndAllDialogs(m_pUser);

    g_WembleInventory.SetItemCount(WEMBLE_ITEM_STAFF, 0.0f);
    p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCellIcon(20), -1);
    EXPECT_STREQ(dlg_pause_inventory::GetItemInfoKey(20), "IDS_NULL");
    EXPECT_STREQ(pause_GetBitmapName(p->GetCellIcon(25)), "rockBag_1.qbmp");
    EXPECT_STREQ(dlg_pause_inventory::GetItemInfoKey(25), "IDS_SMALL_ROCK_BAG_INFO");

    g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH_POTION, 0.0f);
    const std::string Max = std::to_string(s32(g_WembleInventory.GetItemMax(WEMBLE_ITEM_HEALTH_POTION)));
    EXPECT_EQ(invtest_Narrow(dlg_pause_inventory::GetCountText(13)), "0/" + Max);
    EXPECT_EQ(invtest_Narrow(dlg_pause_inventory::GetCountText(18)), "0");
    EXPECT_EQ(invtest_Narrow(dlg_pause_inventory::GetCountText(19)), "0");
    EXPECT_EQ(invtest_Narrow(dlg_pause_inventory::GetCountText(27)), "x0");
    EXPECT_EQ(invtest_Narrow(dlg_pause_inventory::GetCountText(20)), "");
}

// The page keys: left to the quest log, right to the summary.
TEST_F(inventory_page, PageKeysTurnToTheQuestLogAndTheSummary)
{
    for (const s32 Delta : {-1, 1})
    {
        dlg_pause_inventory* p = Open();
        ASSERT_NE(p, nullptr);
        p->OnPage(nullptr, Delta);
        EXPECT_EQ(uitest_Sounds(), std::vector<std::string>{Delta < 0 ? "PageLeft" : "PageRight"});
        ASSERT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
        EXPECT_EQ(dynamic_cast<dlg_pause_inventory*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
        m_pMgr->EndAllDialogs(m_pUser);
    }
}
