// The quest log: eight quests scrolling in a five-line window with its
// arrows, the list switch on the release of its key, finished quests and
// the item lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_QuestLog.h"
#include "tool_strings.h"

namespace
{
std::string qlogtest_Narrow(const qwstring& s)
{
    std::string Out;
    for (s32 i = 0; i < s.GetLength(); i++)
        Out += char(s.Get()[i]);
    return Out;
}

std::string qlogtest_Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(u8(c)));
    return s;
}

class quest_log : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"pause questlog", dlg_pause_questlog::GetTemplate(), dlg_Creator<dlg_pause_questlog>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 1, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        g_ControlMap.SetDefaults();
        g_WembleInventory.Reset();
        g_GameState.SetCurrentChapter(0);
        WriteQuests(8);
        g_WembleInventory.InitQuestData();
        ASSERT_EQ(g_WembleInventory.GetQuestCount(), 8);
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        g_WembleInventory.ClearQuestData();
        g_WembleInventory.Reset();
        g_GameState.SetCurrentChapter(-1);
        uitest_fixture::TearDown();
    }
    // Chapter 0's quest files (its stem is the first chapter's), written by
    // the data writers: ids, titles and descriptions of Count quests. The
    // names are the lower case the resource paths ask for.
    void WriteQuests(s32 Count)
    {
        const std::filesystem::path Dir = std::filesystem::path(uitest_Root()) / "strings" / "eng";
        std::filesystem::create_directories(Dir);
        for (const char* pKind : {"QuestNames", "QuestDesc"})
        {
            text_out Out;
            const std::string Info = (Dir / ("ch_01_quillstead_" + qlogtest_Lower(pKind) + ".info")).string();
            ASSERT_TRUE(Out.OpenFile(Info.c_str()));
            Out.AddHeader("Strings", Count);
            std::vector<tool_string_entry> Entries;
            for (s32 i = 0; i < Count; i++)
            {
                const std::string Id = "Q_0" + std::to_string(i) + (pKind[5] == 'N' ? "" : "_DESC");
                Out.AddField("StringID:s", Id.c_str());
                Out.AddEndLine();
                std::u16string Text(pKind[5] == 'N' ? u"Quest " : u"About ");
                Text += char16_t(u'0' + i);
                Entries.push_back({Id, Text, {}});
            }
            Out.CloseFile();
            std::string Error;
            const std::string Bin = (Dir / ("ch_01_quillstead_" + qlogtest_Lower(pKind) + ".bin")).string();
            ASSERT_TRUE(tool_StringsWrite(Bin.c_str(), Entries, Error)) << Error;
        }
    }
    dlg_pause_questlog* Open()
    {
        auto* p = dynamic_cast<dlg_pause_questlog*>(dlg_OpenScreen("pause questlog", 5));
        if (p)
            Update();
        uitest_Sounds().clear();
        return p;
    }
};
} // namespace

// Eight quests: the window shows 0 to 4; seven downs select quest 7 with 3
// to 7 shown, each with "CursorMove"; the eighth is silent and changes
// nothing. The up arrow shows from the fifth press on, the down arrow goes
// at the seventh.
TEST_F(quest_log, EightQuestsScrollInFiveLines)
{
    for (s32 q = 0; q < 8; q++)
        g_WembleInventory.GiveQuest(q, q == 0 ? TRUE : FALSE);
    dlg_pause_questlog* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dlg_pause_questlog::GetLinesShown(), 5);
    EXPECT_EQ(p->GetListLength(), 8);
    p->Render(0, 0);
    EXPECT_EQ(p->GetUpArrowBitmap(), -1);
    EXPECT_EQ(p->GetDownArrowBitmap(), 35);
    struct row
    {
        s32 Selection, Top;
        bool bUp, bDown;
    };
    const row Rows[] = {{1, 0, false, true}, {2, 0, false, true}, {3, 0, false, true}, {4, 0, false, true},
                        {5, 1, true, true},  {6, 2, true, true},  {7, 3, true, false}, {7, 3, true, false}};
    for (s32 i = 0; i < 8; i++)
    {
        SCOPED_TRACE(i + 1);
        uitest_Sounds().clear();
        Key(INPUT_KBD_DOWN);
        p->Render(0, 0);
        EXPECT_EQ(p->GetSelection(), Rows[i].Selection);
        EXPECT_EQ(p->GetWindowTop(), Rows[i].Top);
        EXPECT_EQ(p->GetUpArrowBitmap(), Rows[i].bUp ? 42 : -1);
        EXPECT_EQ(p->GetDownArrowBitmap(), Rows[i].bDown ? 35 : -1);
        EXPECT_EQ(uitest_Sounds().size(), i < 7 ? 1u : 0u);
    }
    // The arrows as drawn decide whether their buttons can be pointed at.
    Update();
    EXPECT_TRUE(p->GetArrowButton(-1)->GetFlag(WF_VISIBLE));
    EXPECT_FALSE(p->GetArrowButton(1)->GetFlag(WF_VISIBLE));
    EXPECT_TRUE(p->GetArrowButton(1)->GetFlag(WF_STATIC));
}

// Three quests fit the window: no arrow.
TEST_F(quest_log, ThreeQuestsShowNoArrow)
{
    for (s32 q = 0; q < 3; q++)
        g_WembleInventory.GiveQuest(q, FALSE);
    dlg_pause_questlog* p = Open();
    ASSERT_NE(p, nullptr);
    for (s32 i = 0; i < 3; i++)
    {
        Key(INPUT_KBD_DOWN);
        p->Render(0, 0);
        EXPECT_EQ(p->GetUpArrowBitmap(), -1);
        EXPECT_EQ(p->GetDownArrowBitmap(), -1);
    }
    EXPECT_EQ(p->GetSelection(), 2);
}

// The switch key acts when let go: to the item list and, from it, back to
// the quest list with the first quest selected. An item with a maximum of 1
// shows its name alone, a larger maximum adds its count; a finished quest is
// marked finished.
TEST_F(quest_log, SwitchOnReleaseItemLinesAndFinishedQuests)
{
    for (s32 q = 0; q < 4; q++)
        g_WembleInventory.GiveQuest(q, FALSE);
    g_WembleInventory.FinishQuest(2);
    g_WembleInventory.SetItemRange(60, 0.0f, 1.0f);
    g_WembleInventory.SetItemCount(60, 1.0f);
    g_WembleInventory.SetItemRange(70, 0.0f, 5.0f);
    g_WembleInventory.SetItemCount(70, 3.0f);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_WALKING_STICK, 1.0f); // not a quest item
    dlg_pause_questlog* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(dlg_pause_questlog::IsQuestFinished(2));
    EXPECT_FALSE(dlg_pause_questlog::IsQuestFinished(1));
    ASSERT_EQ(p->GetQuestItemCount(), 2);
    EXPECT_EQ(p->GetQuestItem(0), 60);
    EXPECT_EQ(p->GetQuestItem(1), 70);
    EXPECT_EQ(p->GetQuestItem(2), -1);
    EXPECT_EQ(qlogtest_Narrow(dlg_pause_questlog::GetItemLineText(60)), wembleInventory::GetItemName(60));
    EXPECT_EQ(qlogtest_Narrow(dlg_pause_questlog::GetItemLineText(70)),
              std::string(wembleInventory::GetItemName(70)) + " x3");

    const s32 Switch = g_ControlMap.GetInput(QUESTLOG_SWITCH_SLOT);
    ASSERT_NE(Switch, 0);
    Key(INPUT_KBD_DOWN);
    uitest_input::Get().Press(Switch);
    Update();
    EXPECT_EQ(p->GetMode(), 0) << "held: nothing yet";
    uitest_input::Get().Held.clear();
    uitest_Sounds().clear();
    Update();
    EXPECT_EQ(p->GetMode(), 1);
    EXPECT_EQ(p->GetListLength(), 2);
    EXPECT_EQ(p->GetSelection(), 0);
    EXPECT_EQ(uitest_Sounds(), std::vector<std::string>{"Inventory_ZButton"});
    Key(INPUT_KBD_DOWN);
    EXPECT_EQ(p->GetSelection(), 1);
    p->Render(0, 0); // draws the selected item's model
    EXPECT_FLOAT_EQ(p->GetItemModel().GetSpinSpeed(), 2.0f);

    uitest_input::Get().Press(Switch);
    Update();
    uitest_input::Get().Held.clear();
    Update();
    EXPECT_EQ(p->GetMode(), 0);
    EXPECT_EQ(p->GetListLength(), 4);
    EXPECT_EQ(p->GetSelection(), 0);
    EXPECT_EQ(p->GetWindowTop(), 0);
}

// An empty list: moving does nothing and plays nothing.
TEST_F(quest_log, EmptyListIgnoresMoves)
{
    dlg_pause_questlog* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetListLength(), 0);
    Key(INPUT_KBD_DOWN);
    Key(INPUT_KBD_UP);
    p->Render(0, 0);
    EXPECT_EQ(p->GetSelection(), 0);
    EXPECT_TRUE(uitest_Sounds().empty());
    EXPECT_EQ(p->GetDownArrowBitmap(), -1);
}
