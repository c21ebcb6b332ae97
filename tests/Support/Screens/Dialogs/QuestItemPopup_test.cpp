// The quest-item pop-up, the player's own: the window of four rows and its
// arrows, the first update skipped, edge-detected input, the hand-over to the
// trigger, Back and the player's death giving the items back, and no dialog
// of someone else closed on the way out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"

namespace
{
constexpr s32 POPUPTEST_TRIGGER_TYPE = 69;

// An item trigger as the pop-up sees it: the player's hooks record what it is handed.
class popuptest_trigger : public object
{
};
object_desc& popuptest_TriggerDesc()
{
    static object_desc s_Desc(POPUPTEST_TRIGGER_TYPE, "PopUpTestTrigger", obj_CreateInstance<popuptest_trigger>, 0, 0,
                              FALSE);
    return s_Desc;
}

struct popuptest_record
{
    std::vector<s32> Used; // "OnUse": the item handed over
    s32 Ejects = 0;        // "OnEject"
    object* pLast = nullptr;
};
popuptest_record& popuptest_Record()
{
    static popuptest_record s_Record;
    return s_Record;
}

class popuptest_dialog : public ui_dialog
{
};
const ui_dialog_template s_PopUpTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

class quest_popup : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        popuptest_TriggerDesc();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        guid_Init();
        ASSERT_STREQ(g_ObjMgr.GetTypeName(POPUPTEST_TRIGGER_TYPE), "PopUpTestTrigger");
        m_Trigger = g_ObjMgr.CreateObject(POPUPTEST_TRIGGER_TYPE, 0);
        ASSERT_NE(g_ObjMgr.LockObject(m_Trigger), nullptr);
        popuptest_Record() = popuptest_record();
        // The game screens make the player's pop-up, as the program wires it.
        wembleobjects_Set(nullptr);
        questitempopup_InstallPlayerHooks();
        wemble_objects O = wembleobjects_Get();
        O.Trigger_UseItem = [](object* p, s32 Item) {
            popuptest_Record().Used.push_back(Item);
            popuptest_Record().pLast = p;
        };
        O.Trigger_EjectItems = [](object* p) {
            popuptest_Record().Ejects++;
            popuptest_Record().pLast = p;
        };
        // As the program wires it: the pop-up ends, the pause manager hears of it.
        O.CloseQuestItemPopUp = [](quest_item_popup* p) {
            p->Close();
            g_PauseMgr.CloseQuestItemPopUp();
        };
        m_Objects = O;
        wembleobjects_Set(&m_Objects);
        static const dlg_class_slot s_Slots[] = {{"other", &s_PopUpTestTemplate, dlg_Creator<popuptest_dialog>}};
        dlg_RegisterClasses(m_pMgr, s_Slots, 1, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        g_ControlMap.SetDefaults();
        g_WembleInventory.Reset();
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH, 50.0f);
        m_pPlayer.reset(wemble_New());
        m_pPopUp = wemble_GetQuestItemPopup();
        ASSERT_NE(m_pPopUp, nullptr);
    }
    void TearDown() override
    {
        m_pPlayer.reset();
        if (g_PauseMgr.IsPopUpOpen())
            g_PauseMgr.CloseQuestItemPopUp();
        audio_SetPlayObserver(nullptr);
        wembleobjects_Set(nullptr);
        g_WembleInventory.Reset();
        g_ObjMgr.Kill();
        uitest_fixture::TearDown();
    }
    // Quest items 60, 61, ... one of each.
    void GiveItems(s32 Count)
    {
        for (s32 i = 0; i < Count; i++)
            g_WembleInventory.SetItemCount(60 + i, 1.0f);
    }
    // Opens through the pause manager, as the player's use of the trigger does.
    void OpenForTrigger()
    {
        g_PauseMgr.OpenQuestItemPopUp(u32(m_Trigger), u32(m_Trigger >> 32));
    }
    // One frame: the pause manager's page update, the edges then gone.
    void Frame()
    {
        g_PauseMgr.UpdatePage();
        uitest_input::Get().NextFrame();
    }
    // A press, then a frame with the key up (two presses on consecutive
    // updates count once).
    void Key(s32 Id)
    {
        uitest_input::Get().Press(Id);
        Frame();
        uitest_input::Get().Held.clear();
        Frame();
    }

    guid m_Trigger = 0;
    wemble_objects m_Objects = {};
    std::unique_ptr<object> m_pPlayer;
    quest_item_popup* m_pPopUp = nullptr;
};
} // namespace

// The window: with four items or fewer no arrow and no scrolling; with six,
// down moves the cursor row to 3, then scrolls; the up arrow shows once the
// first item is out, the down arrow goes when the last is in the bottom row.
TEST_F(quest_popup, FourRowsAndTheirArrows)
{
    ASSERT_NE(m_pPopUp, nullptr);
    struct row
    {
        s32 Cursor, Row, First;
        bool bUp, bDown, bSound;
    };
    struct table
    {
        s32 Items;
        std::vector<row> Downs;
    };
    const table Tables[] = {
        {3, {{1, 1, 0, false, false, true}, {2, 2, 0, false, false, true}, {2, 2, 0, false, false, false}}},
        {6,
         {{1, 1, 0, false, true, true},
          {2, 2, 0, false, true, true},
          {3, 3, 0, false, true, true},
          {4, 3, 1, true, true, true},
          {5, 3, 2, true, false, true},
          {5, 3, 2, true, false, false}}},
    };
    for (const table& T : Tables)
    {
        SCOPED_TRACE(T.Items);
        g_WembleInventory.Reset();
        GiveItems(T.Items);
        OpenForTrigger();
        Frame(); // skipped
        ASSERT_EQ(m_pPopUp->GetEntryCount(), T.Items);
        EXPECT_EQ(quest_item_popup::GetVisibleRows(), T.Items < 4 ? T.Items : 4);
        EXPECT_FALSE(m_pPopUp->ShowsUpArrow());
        EXPECT_EQ(m_pPopUp->ShowsDownArrow(), T.Items > 4 ? TRUE : FALSE);
        for (size_t i = 0; i < T.Downs.size(); i++)
        {
            SCOPED_TRACE(i + 1);
            uitest_Sounds().clear();
            Key(i % 2 ? INPUT_KBD_DOWN : INPUT_PC_POV_DOWN);
            const row& r = T.Downs[i];
            EXPECT_EQ(m_pPopUp->GetCursor(), r.Cursor);
            EXPECT_EQ(m_pPopUp->GetCursorRow(), r.Row);
            EXPECT_EQ(m_pPopUp->GetFirstVisible(), r.First);
            EXPECT_EQ(m_pPopUp->ShowsUpArrow(), r.bUp ? TRUE : FALSE);
            EXPECT_EQ(m_pPopUp->ShowsDownArrow(), r.bDown ? TRUE : FALSE);
            EXPECT_EQ(uitest_Sounds().size(), r.bSound ? 1u : 0u);
        }
        m_pPopUp->Close();
        g_PauseMgr.CloseQuestItemPopUp();
    }
}

// Accept on the frame that opened the pop-up hands nothing; a held Up steps
// once; Accept then hands the item under the cursor to the trigger and closes
// the pop-up, and a dialog of someone else stays open.
TEST_F(quest_popup, AcceptHandsTheItemOverAndClosesNothingElse)
{
    GiveItems(3);
    OpenForTrigger();
    ASSERT_TRUE(m_pPopUp->IsActive());
    EXPECT_EQ(m_pPopUp->GetTarget(), m_Trigger);
    EXPECT_EQ(g_PauseMgr.GetPage(), PAUSE_PAGE_POPUP);
    EXPECT_FALSE(g_GameState.IsPaused());
    Key(INPUT_KBD_RETURN); // the press that opened it
    Frame();
    EXPECT_TRUE(popuptest_Record().Used.empty());
    EXPECT_TRUE(m_pPopUp->IsActive());

    Key(INPUT_KBD_DOWN);
    Key(INPUT_KBD_DOWN);
    uitest_input::Get().Press(INPUT_KBD_UP);
    for (s32 i = 0; i < 5; i++)
        Frame(); // held: one step
    uitest_input::Get().Held.clear();
    EXPECT_EQ(m_pPopUp->GetCursor(), 1);

    ui_dialog* pOther = dlg_OpenScreen("other", 5);
    ASSERT_NE(pOther, nullptr);
    uitest_Sounds().clear();
    Key(INPUT_KBD_RETURN);
    ASSERT_EQ(popuptest_Record().Used, std::vector<s32>{61});
    EXPECT_EQ(popuptest_Record().pLast, g_ObjMgr.LockObject(m_Trigger));
    EXPECT_EQ(popuptest_Record().Ejects, 0);
    EXPECT_FALSE(m_pPopUp->IsActive());
    EXPECT_EQ(m_pPopUp->GetTarget(), 0u);
    EXPECT_EQ(uitest_Sounds(), (std::vector<std::string>{"OptionSelect", "OptionSelect"}));
    EXPECT_FALSE(g_PauseMgr.IsPopUpOpen());
    EXPECT_EQ(g_PauseMgr.GetPage(), 0);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pOther) << "the pop-up closes no dialog of someone else";
    Key(INPUT_KBD_RETURN);
    EXPECT_EQ(popuptest_Record().Used.size(), 1u) << "closed: nothing more";
}

// No quest items: Accept closes the pop-up handing nothing (-1, which the
// trigger ignores). Back gives the trigger's items back. The player's death
// gives them back too, without a sound; a trigger that is gone is skipped.
TEST_F(quest_popup, EmptyListBackAndDeath)
{
    OpenForTrigger();
    EXPECT_EQ(m_pPopUp->GetEntryCount(), 0);
    EXPECT_EQ(m_pPopUp->GetEntry(0), -1);
    Frame();
    Key(INPUT_KBD_RETURN);
    EXPECT_EQ(popuptest_Record().Used, std::vector<s32>{-1});
    EXPECT_FALSE(m_pPopUp->IsActive());

    GiveItems(2);
    OpenForTrigger();
    Frame();
    uitest_Sounds().clear();
    Key(INPUT_KBD_ESCAPE);
    EXPECT_EQ(popuptest_Record().Ejects, 1);
    EXPECT_EQ(uitest_Sounds(), std::vector<std::string>{"OptionCancel"});
    EXPECT_FALSE(m_pPopUp->IsActive());
    EXPECT_EQ(m_pPopUp->GetTarget(), 0u);
    EXPECT_FALSE(g_PauseMgr.IsPopUpOpen());

    OpenForTrigger();
    uitest_Sounds().clear();
    static_cast<wemble*>(m_pPlayer.get())->QuestPopUp_OnDeath();
    EXPECT_EQ(popuptest_Record().Ejects, 2);
    EXPECT_TRUE(uitest_Sounds().empty());
    EXPECT_FALSE(m_pPopUp->IsActive());
    EXPECT_FALSE(g_PauseMgr.IsPopUpOpen());
    EXPECT_EQ(g_PauseMgr.GetPage(), 0);

    OpenForTrigger();
    Frame();
    g_ObjMgr.DestroyObject(m_Trigger);
    ASSERT_EQ(g_ObjMgr.LockObject(m_Trigger), nullptr);
    Key(INPUT_KBD_RETURN);
    EXPECT_EQ(popuptest_Record().Used.size(), 1u) << "the trigger is gone";
    EXPECT_FALSE(m_pPopUp->IsActive());
    EXPECT_FALSE(g_PauseMgr.IsPopUpOpen());
}
