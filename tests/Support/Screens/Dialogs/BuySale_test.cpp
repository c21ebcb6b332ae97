// The vendor: the catalogue's offers and prices against the inventory, what
// each purchase changes, and the screen's flow: refusals, the yes/no box and
// its answers, leaving, the cursor's moves and sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/dlg_BuySale.h"

namespace
{
std::string buytest_Text(const qwstring& s)
{
    std::string Out;
    for (s32 i = 0; i < s.GetLength(); i++)
        Out += char(s.Get()[i]);
    return Out;
}

class vendor_test : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"buy sale", dlg_buy_sale::GetTemplate(), dlg_Creator<dlg_buy_sale>},
            {"mcmessage", dlg_mcmessage::GetTemplate(), dlg_Creator<dlg_mcmessage>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 2, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        g_WembleInventory.Reset();
        g_FrontEndMgr.SetState(FE_STATE_VENDOR_WAIT);
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        g_FrontEndMgr.SetState(0);
        g_WembleInventory.Reset();
        uitest_fixture::TearDown();
    }
    dlg_buy_sale* Open()
    {
        auto* p = dynamic_cast<dlg_buy_sale*>(dlg_OpenScreen("buy sale", 5));
        uitest_Sounds().clear();
        return p;
    }
    void Frame()
    {
        m_pMgr->Update(0.0333667f);
        uitest_input::Get().NextFrame();
    }
    // Answers the open yes/no box: first (yes) or second (no) button.
    void Answer(bool bYes)
    {
        auto* pBox = dynamic_cast<dlg_mcmessage*>(m_pMgr->GetTopDialog(m_pUser));
        ASSERT_NE(pBox, nullptr);
        pBox->OnAccept(pBox->GetButton(bYes ? 0 : 1));
    }
    bool Heard(const char* pName) const
    {
        return std::find(uitest_Sounds().begin(), uitest_Sounds().end(), pName) != uitest_Sounds().end();
    }
    f32 Count(s32 Item) const { return g_WembleInventory.GetItemCount(Item); }
};
} // namespace

// What is offered, at what price, against the inventory's counts and limits.
TEST_F(vendor_test, OffersAndPrices)
{
    wembleInventory& Inv = g_WembleInventory;
    struct row
    {
        s32 Cell;
        s32 Item;
        f32 Count;
        bool bOffered;
        s32 Price;
    };
    const row Rows[] = {
        {VENDOR_CELL_STONES, WEMBLE_ITEM_STONES, 3, true, 7},
        {VENDOR_CELL_STONES, WEMBLE_ITEM_STONES, 10, false, 0},
        {VENDOR_CELL_KEY, WEMBLE_ITEM_SKELETON_KEY, 0, true, 80},
        {VENDOR_CELL_KEY, WEMBLE_ITEM_SKELETON_KEY, 9, false, 80},
        {VENDOR_CELL_LEVEL_POTION, 47, 2, true, 2000},
        {VENDOR_CELL_LEVEL_POTION, 47, 3, false, 2000},
        {VENDOR_CELL_ANTIDOTE, WEMBLE_ITEM_ANTIDOTE, 4, true, 40},
        {VENDOR_CELL_HEALTH_POTION, WEMBLE_ITEM_HEALTH_POTION, 5, false, 40},
        {VENDOR_CELL_VIGOR, WEMBLE_ITEM_WATER_OF_VIGOR, 0, true, 1000},
        {VENDOR_CELL_ROCK_BAG, WEMBLE_ITEM_STONE_BAG, 0, true, 500},
        {VENDOR_CELL_ROCK_BAG, WEMBLE_ITEM_STONE_BAG, 1, true, 1000},
        {VENDOR_CELL_MED_BAG, WEMBLE_ITEM_POTION_BAG, 2, false, 0},
        {6, WEMBLE_ITEM_COIN, 0, false, 0}, // no goods
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Cell);
        Inv.Reset();
        Inv.SetItemCount(r.Item, r.Count);
        s32 Price = -1;
        EXPECT_EQ(vendor_GetOffer(r.Cell, &Price), r.bOffered);
        EXPECT_EQ(Price, r.Price);
    }
    Inv.Reset();
    s32 Price = 0;
    Inv.SetItemCount(WEMBLE_ITEM_STONES, 10);
    EXPECT_EQ(buytest_Text(vendor_PriceLabel(VENDOR_CELL_STONES, FALSE, &Price)), "IDS_INV_FULL");
    EXPECT_EQ(Price, VENDOR_PRICE_FULL);
    EXPECT_EQ(buytest_Text(vendor_PriceLabel(VENDOR_CELL_KEY, FALSE, &Price)), "80<p>");
    EXPECT_EQ(buytest_Text(vendor_PriceLabel(VENDOR_CELL_ROCK_BAG, TRUE, &Price)), "IDS_INV_SOLD");
    EXPECT_EQ(Price, 0);
}

// What each purchase changes: the goods, the limits, the pennies and the
// running totals.
TEST_F(vendor_test, PurchasesChangeTheInventory)
{
    wembleInventory& Inv = g_WembleInventory;
    Inv.SetItemCount(WEMBLE_ITEM_COIN, 5000);
    Inv.SetItemCount(WEMBLE_ITEM_STONES, 3);
    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_STONES));
    EXPECT_EQ(Count(WEMBLE_ITEM_STONES), 10.0f);
    EXPECT_EQ(Count(WEMBLE_ITEM_COIN), 4993.0f);
    EXPECT_EQ(Count(174), 7.0f);

    const s32 Level = s32(Count(WEMBLE_ITEM_LEVEL));
    const f32 MaxHealth = Inv.GetMaxHealth();
    Inv.SetItemCount(WEMBLE_ITEM_HEALTH, 1);
    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_LEVEL_POTION));
    EXPECT_EQ(Count(47), 1.0f);
    EXPECT_EQ(s32(Count(WEMBLE_ITEM_LEVEL)), std::min(Level + 1, s32(Inv.GetItemMax(WEMBLE_ITEM_LEVEL))));
    EXPECT_EQ(Inv.GetMaxHealth(), MaxHealth + 4.0f);
    EXPECT_EQ(Count(WEMBLE_ITEM_HEALTH), Inv.GetMaxHealth());

    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_HEALTH_POTION));
    EXPECT_EQ(Count(WEMBLE_ITEM_HEALTH_POTION), 1.0f);
    EXPECT_EQ(Count(175), 1.0f);

    // The rock bag: 500 for 0..20, then 1000 for 0..30, then nothing more.
    Inv.SetItemCount(WEMBLE_ITEM_COIN, 1500);
    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_ROCK_BAG));
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_STONES), 20.0f);
    EXPECT_EQ(Count(WEMBLE_ITEM_COIN), 1000.0f);
    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_ROCK_BAG));
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_STONES), 30.0f);
    EXPECT_EQ(Count(WEMBLE_ITEM_COIN), 0.0f);
    EXPECT_FALSE(vendor_Buy(VENDOR_CELL_ROCK_BAG));
    EXPECT_EQ(Count(WEMBLE_ITEM_STONE_BAG), 2.0f);

    // The medicine bag widens the three potions' limits.
    Inv.SetItemCount(WEMBLE_ITEM_COIN, 1500);
    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_MED_BAG));
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_WATER_OF_VIGOR), 2.0f);
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_HEALTH_POTION), 10.0f);
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_ANTIDOTE), 10.0f);
    ASSERT_TRUE(vendor_Buy(VENDOR_CELL_MED_BAG));
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_WATER_OF_VIGOR), 3.0f);
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_HEALTH_POTION), 15.0f);
    EXPECT_EQ(Inv.GetItemMax(WEMBLE_ITEM_ANTIDOTE), 15.0f);
    EXPECT_EQ(Count(174), 7.0f + 2000.0f + 40.0f + 1500.0f + 1500.0f);
}

// Exactly the price buys after Yes; one penny less is refused at once with
// "OptionCancel" and no box; No changes nothing.
TEST_F(vendor_test, ThePriceBuysOnePennyLessIsRefused)
{
    dlg_buy_sale* p = Open();
    ASSERT_NE(p, nullptr);
    p->OnNavigate(nullptr, 3, 1, 0); // stones (7) to the key (8)
    ASSERT_EQ(p->GetCursorCell(), VENDOR_CELL_KEY);
    EXPECT_TRUE(Heard("CursorMove"));

    g_WembleInventory.SetItemCount(WEMBLE_ITEM_COIN, 79);
    uitest_Sounds().clear();
    p->OnAccept(p->GetCellButton(VENDOR_CELL_KEY));
    EXPECT_TRUE(Heard("OptionCancel"));
    EXPECT_FALSE(p->IsPurchasePending());
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);

    g_WembleInventory.SetItemCount(WEMBLE_ITEM_COIN, 80);
    p->OnAccept(p->GetCellButton(VENDOR_CELL_KEY));
    ASSERT_TRUE(p->IsPurchasePending());
    Answer(false);
    Frame();
    EXPECT_TRUE(Heard("Vendor_CancelPurchase"));
    EXPECT_FALSE(p->IsPurchasePending());
    EXPECT_EQ(Count(WEMBLE_ITEM_SKELETON_KEY), 0.0f);
    EXPECT_EQ(Count(WEMBLE_ITEM_COIN), 80.0f);

    p->OnAccept(p->GetCellButton(VENDOR_CELL_KEY));
    Answer(true);
    Frame();
    EXPECT_TRUE(Heard("Vendor_ConfirmPurchase"));
    EXPECT_EQ(Count(WEMBLE_ITEM_SKELETON_KEY), 1.0f);
    EXPECT_EQ(Count(WEMBLE_ITEM_COIN), 0.0f);
    EXPECT_EQ(Count(174), 80.0f);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), p);
}

// A full stone bag is refused; the rock bag's icon turns to the larger bag
// after the first upgrade and the second marks it complete.
TEST_F(vendor_test, FullStonesAndBagUpgradesOnTheScreen)
{
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_STONES, 10);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_COIN, 5000);
    dlg_buy_sale* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetCursorCell(), VENDOR_CELL_STONES);
    p->OnAccept(p->GetCellButton(VENDOR_CELL_STONES));
    EXPECT_TRUE(Heard("OptionCancel"));
    EXPECT_FALSE(p->IsPurchasePending());

    p->OnNavigate(nullptr, 1, 1, 0); // down to the antidote
    p->OnNavigate(nullptr, 1, 1, 0); // down to the rock bag
    ASSERT_EQ(p->GetCursorCell(), VENDOR_CELL_ROCK_BAG);
    EXPECT_EQ(p->GetIcon(VENDOR_CELL_ROCK_BAG), 31); // rockBag_2
    for (s32 n = 0; n < 2; n++)
    {
        p->OnAccept(p->GetCellButton(VENDOR_CELL_ROCK_BAG));
        Answer(true);
        Frame();
        EXPECT_EQ(p->GetIcon(VENDOR_CELL_ROCK_BAG), 32); // rockBag_3
    }
    EXPECT_TRUE(p->IsBagComplete(VENDOR_CELL_ROCK_BAG));
    EXPECT_EQ(Count(WEMBLE_ITEM_COIN), 3500.0f);
    uitest_Sounds().clear();
    p->OnAccept(p->GetCellButton(VENDOR_CELL_ROCK_BAG));
    EXPECT_TRUE(Heard("OptionCancel"));
    dlg_CloseTop();

    // Opened again with the bag at its last level: complete at once.
    p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsBagComplete(VENDOR_CELL_ROCK_BAG));
    EXPECT_FALSE(p->IsBagComplete(VENDOR_CELL_MED_BAG));
}

// Moves only onto goods: right from the level potion and down from the rock
// bag stay put in silence. A keypad or arrow move takes the focus (and the
// pointer) along, so the pointer's cell does not pull the cursor back.
TEST_F(vendor_test, CursorMovesOnlyOntoGoods)
{
    dlg_buy_sale* p = Open();
    ASSERT_NE(p, nullptr);
    p->OnNavigate(nullptr, 3, 1, 0);
    p->OnNavigate(nullptr, 3, 1, 0);
    ASSERT_EQ(p->GetCursorCell(), VENDOR_CELL_LEVEL_POTION);
    uitest_Sounds().clear();
    p->OnNavigate(nullptr, 3, 1, 0);
    p->OnNavigate(nullptr, 0, 1, 0);
    EXPECT_EQ(p->GetCursorCell(), VENDOR_CELL_LEVEL_POTION);
    EXPECT_FALSE(Heard("CursorMove"));

    p->GotoControl(p->GetCellButton(VENDOR_CELL_KEY));
    Frame();
    ASSERT_EQ(p->GetCursorCell(), VENDOR_CELL_KEY);
    EXPECT_EQ(p->GetCursorRow(), 1);
    uitest_Sounds().clear();
    uitest_input::Get().Press(INPUT_KBD_NUMPAD2);
    Frame();
    Frame();
    EXPECT_EQ(p->GetCursorCell(), VENDOR_CELL_HEALTH_POTION);
    EXPECT_EQ(p->GetCursorRow(), 2);
    EXPECT_TRUE(Heard("CursorMove"));
    p->OnNavigate(nullptr, 2, 1, 0);
    Frame();
    EXPECT_EQ(p->GetCursorCell(), VENDOR_CELL_ANTIDOTE);
    EXPECT_NE(p->GetCellButton(VENDOR_CELL_ANTIDOTE)->GetFlags() & WF_HIGHLIGHT, 0u);
}

// Done asks first: No keeps the screen, Yes moves the front end on to the
// page turn; Back asks the same.
TEST_F(vendor_test, LeavingAsksFirst)
{
    dlg_buy_sale* p = Open();
    ASSERT_NE(p, nullptr);
    p->OnAccept(p->GetDone());
    ASSERT_TRUE(p->IsLeaving());
    Answer(false);
    Frame();
    EXPECT_FALSE(p->IsLeaving());
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_VENDOR_WAIT);
    p->OnBack(nullptr);
    ASSERT_TRUE(p->IsLeaving());
    Answer(true);
    Frame();
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_PAGE_TURN);
}
