// The chapter summaries: the end-of-chapter count-up frame by frame, the
// misses it adds to the statistics counters, where Done leads, the hidden
// courage total, the pause page's statistics view and its paging.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_Summary.h"
#include "tool_strings.h"

namespace
{
class summarytest_page : public ui_dialog
{
};
const ui_dialog_template s_SummaryTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

std::string summarytest_Text(const qwstring& s)
{
    std::string Out;
    for (s32 i = 0; i < s.GetLength(); i++)
        Out += char(s.Get()[i]);
    return Out;
}

class summary_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"end chapter summary", dlg_end_chapter_summary::GetTemplate(), dlg_Creator<dlg_end_chapter_summary>},
            {"pause summary", dlg_pause_summary::GetTemplate(), dlg_Creator<dlg_pause_summary>},
            {"pause inventory", &s_SummaryTestTemplate, dlg_Creator<summarytest_page>},
            {"pause options", &s_SummaryTestTemplate, dlg_Creator<summarytest_page>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 4, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        g_WembleInventory.Reset();
        summary_ResetStats();
        g_GameState.SetCurrentChapter(3);
        g_FrontEndMgr.SetState(FE_STATE_SUMMARY_WAIT);
        SetTotals(0, 0, 0, 0);
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        g_PauseMgr.ReadSummaryFile(m_Dir.File("none.txt").c_str());
        g_GameState.SetCurrentChapter(-1);
        g_FrontEndMgr.SetState(0);
        while (g_StringMgr.FindTable("ui"))
            g_StringMgr.UnloadTable("ui");
        uitest_fixture::TearDown();
    }
    // The chapter's totals as "summary.txt" gives them.
    void SetTotals(s32 Pennies, s32 Courage, s32 Chests, s32 Quests)
    {
        const std::string Path = m_Dir.File("summary.txt");
        std::ofstream(Path) << "[ ItemCounts : 1 ]\n{ TreasureChestsCount:d CouragePtsCount:d MainQuestCount:d "
                               "TotalSPThisLevel:d }\n"
                            << Chests << " " << Courage << " " << Quests << " " << Pennies << "\n";
        ASSERT_TRUE(g_PauseMgr.ReadSummaryFile(Path.c_str()));
    }
    dlg_end_chapter_summary* OpenEnd()
    {
        auto* p = dynamic_cast<dlg_end_chapter_summary*>(dlg_OpenScreen("end chapter summary", 5));
        uitest_Sounds().clear();
        return p;
    }
    dlg_pause_summary* OpenPause()
    {
        auto* p = dynamic_cast<dlg_pause_summary*>(dlg_OpenScreen("pause summary", 5));
        uitest_Sounds().clear();
        return p;
    }
    void Frame()
    {
        m_pMgr->Update(0.0333667f);
        uitest_input::Get().NextFrame();
    }
    bool Heard(const char* pName) const
    {
        return std::find(uitest_Sounds().begin(), uitest_Sounds().end(), pName) != uitest_Sounds().end();
    }
    dumkin_test::temp_dir m_Dir;
};
} // namespace

// The step is rate x time step, raised to 1 when asked, and never passes the
// target from either side.
TEST(SummaryStep, StepTowardsTheTarget)
{
    const struct
    {
        f32 Current, Target, Rate;
        qbool bAtLeastOne;
        f32 Expect;
    } Rows[] = {
        {0, 57, 15, TRUE, 1},          // 15 / 30 is half a unit: raised to 1
        {0, 57, 15, FALSE, 15 * 0.033366702f},
        {50, 57, 600, TRUE, 57},       // a step of 20 stops at the target
        {10, 4, 60, TRUE, 10 - 60 * 0.033366702f}, // downwards by about 2
        {5, 4, 600, TRUE, 4},
        {7, 7, 30, TRUE, 7},
    };
    for (const auto& r : Rows)
        EXPECT_FLOAT_EQ(StepTowards(r.Current, r.Target, r.Rate, 0.033366702f, r.bAtLeastOne), r.Expect)
            << r.Current << " -> " << r.Target;
}

// 57 pennies: 1, 2, 3 ... in the first frames, then faster, reaching exactly
// 57 without overshooting; the frame after, the courage row starts at rate
// 25; a row whose target is 0 is passed in one frame.
TEST_F(summary_screens, PenniesCountUpThenTheNextRowsFollow)
{
    SetTotals(60, 5, 2, 1);
    g_WembleInventory.SetItemCount(24, 57);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_COURAGE, 3);
    dlg_end_chapter_summary* p = OpenEnd();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetShown(0), 0);
    EXPECT_EQ(summarytest_Text(p->GetValueText(0)), "0 / 60");
    std::vector<s32> Seen;
    for (s32 f = 0; f < 200 && p->GetPhase() == 0; f++)
    {
        Frame();
        Seen.push_back(p->GetShown(0));
    }
    ASSERT_GE(Seen.size(), 4u);
    EXPECT_EQ(Seen[0], 1);
    EXPECT_EQ(Seen[1], 2);
    EXPECT_EQ(Seen[2], 3);
    for (size_t i = 1; i < Seen.size(); i++)
        EXPECT_GE(Seen[i], Seen[i - 1] + (Seen[i - 1] < 57 ? 1 : 0));
    EXPECT_EQ(*std::max_element(Seen.begin(), Seen.end()), 57);
    EXPECT_EQ(p->GetShown(0), 57);
    EXPECT_EQ(p->GetPhase(), 1);
    EXPECT_FLOAT_EQ(p->GetRate(), 25.0f);
    Frame();
    EXPECT_EQ(p->GetShown(1), 1);
    // Courage 3 takes three frames, then the chests (target 0) one, then the quests (0) one.
    Frame();
    Frame();
    EXPECT_EQ(p->GetShown(1), 3);
    Frame();
    EXPECT_EQ(p->GetPhase(), 2);
    Frame();
    EXPECT_EQ(p->GetPhase(), 3);
    Frame();
    EXPECT_EQ(p->GetPhase(), 4);
    EXPECT_EQ(summarytest_Text(p->GetValueText(1)), "3 / 5");
}

// The misses (total less found) go to counters 183 to 186 once, at the
// opening; a count above its total adds nothing (never a negative amount).
TEST_F(summary_screens, MissesGoToTheStatisticsCounters)
{
    SetTotals(100, 10, 4, 3);
    g_WembleInventory.SetItemCount(24, 60);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_COURAGE, 12); // more than the chapter's total
    g_WembleInventory.SetItemCount(25, 1);
    g_WembleInventory.SetItemCount(186, 5); // quests missed in earlier chapters
    ASSERT_NE(OpenEnd(), nullptr);
    EXPECT_EQ(g_WembleInventory.GetItemCount(183), 40.0f);
    EXPECT_EQ(g_WembleInventory.GetItemCount(184), 0.0f);
    EXPECT_EQ(g_WembleInventory.GetItemCount(185), 3.0f);
    EXPECT_EQ(g_WembleInventory.GetItemCount(186), 8.0f);
    for (s32 f = 0; f < 300; f++)
        Frame();
    EXPECT_EQ(g_WembleInventory.GetItemCount(183), 40.0f);
}

// Done, also in the middle of the count, moves on at once: to the vendor, or
// to the credits from chapter 12 on. Other controls do nothing.
TEST_F(summary_screens, DoneLeadsToTheVendorOrTheCredits)
{
    SetTotals(500, 0, 0, 0);
    g_WembleInventory.SetItemCount(24, 400);
    const struct
    {
        s32 Chapter, State;
    } Rows[] = {{3, FE_STATE_VENDOR}, {11, FE_STATE_VENDOR}, {12, FE_STATE_CREDITS}};
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.Chapter);
        g_GameState.SetCurrentChapter(r.Chapter);
        g_FrontEndMgr.SetState(FE_STATE_SUMMARY_WAIT);
        dlg_end_chapter_summary* p = OpenEnd();
        ASSERT_NE(p, nullptr);
        Frame();
        Frame();
        ASSERT_LT(p->GetShown(0), 400);
        p->OnAccept(p->FindChild(1));
        EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_SUMMARY_WAIT);
        p->OnAccept(p->GetDone());
        EXPECT_EQ(g_FrontEndMgr.GetState(), r.State);
        EXPECT_TRUE(Heard("OptionSelect"));
        dlg_CloseTop();
    }
}

// The courage total shows as "????" on the pause page of chapter 11 only,
// and on the end-of-chapter summary from chapter 12 on.
TEST_F(summary_screens, CourageTotalHiddenByChapter)
{
    SetTotals(0, 40, 0, 0);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_COURAGE, 7);
    const struct
    {
        s32 Chapter;
        const char* pPause;
        const char* pEnd;
    } Rows[] = {
        {10, "7 / 40", "0 / 40"},
        {11, "7 / ????", "0 / 40"},
        {12, "7 / 40", "0 / ????"},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.Chapter);
        g_GameState.SetCurrentChapter(r.Chapter);
        dlg_pause_summary* pPause = OpenPause();
        ASSERT_NE(pPause, nullptr);
        EXPECT_EQ(summarytest_Text(pPause->GetValueText(1)), r.pPause);
        dlg_CloseTop();
        dlg_end_chapter_summary* pEnd = OpenEnd();
        ASSERT_NE(pEnd, nullptr);
        EXPECT_EQ(summarytest_Text(pEnd->GetValueText(1)), r.pEnd);
        dlg_CloseTop();
    }
}

// Button 5 shows the statistics view ("Inventory_ZButton"): it moves a line
// every 26 frames and wraps after 26 lines; shut and shown again within 25
// frames it stays where it was; the order lasts for the run, so a new
// opening goes on from there.
TEST_F(summary_screens, StatisticsViewScrollsALineEvery26Frames)
{
    dlg_pause_summary* p = OpenPause();
    ASSERT_NE(p, nullptr);
    Frame();
    EXPECT_FALSE(p->IsStatsView());
    EXPECT_EQ(p->GetVisibleItem(0), 162);
    EXPECT_EQ(p->GetVisibleItem(14), 176);

    uitest_input::Get().Press(INPUT_PC_BTN_5);
    Frame();
    EXPECT_TRUE(p->IsStatsView());
    EXPECT_TRUE(Heard("Inventory_ZButton"));
    for (s32 f = 0; f < 10; f++)
        Frame();
    uitest_input::Get().Press(INPUT_PC_BTN_5);
    Frame();
    EXPECT_FALSE(p->IsStatsView());
    uitest_input::Get().Press(INPUT_PC_BTN_5);
    Frame(); // on again: the count starts over
    EXPECT_EQ(p->GetVisibleItem(0), 162);
    for (s32 f = 0; f < 24; f++)
        Frame();
    EXPECT_EQ(p->GetVisibleItem(0), 162);
    Frame(); // the 26th frame of the view
    EXPECT_EQ(p->GetVisibleItem(0), 163);
    EXPECT_EQ(p->GetVisibleItem(14), 177);
    for (s32 f = 0; f < 26 * 25; f++)
        Frame();
    EXPECT_EQ(p->GetVisibleItem(0), 162); // 26 lines: round again
    for (s32 f = 0; f < 26 * 12; f++)
        Frame();
    EXPECT_EQ(p->GetVisibleItem(0), 174);
    EXPECT_EQ(p->GetVisibleItem(14), 162);
    dlg_CloseTop();
    p = OpenPause();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsStatsView());
    EXPECT_EQ(p->GetVisibleItem(0), 174);
}

// A counter at 0 hides its name behind as many "?" as it has characters, at
// most 25; counters 165, 170 and 171 show a quarter of their value.
TEST_F(summary_screens, StatisticsNamesAndValues)
{
    const std::string Path = m_Dir.File("ui.bin");
    std::string Error;
    ASSERT_TRUE(tool_StringsWrite(Path.c_str(),
                                  {{"DTS_TYPE1", u"Creatures defeated by a staff", u""}, // 30 characters
                                   {"DTS_TYPE2", u"Jumps", u""}},
                                  Error))
        << Error;
    ASSERT_TRUE(g_StringMgr.LoadTable("ui", Path.c_str()));
    EXPECT_EQ(summarytest_Text(summary_StatName(162)), std::string(25, '?'));
    EXPECT_EQ(summarytest_Text(summary_StatName(163)), "?????");
    g_WembleInventory.SetItemCount(162, 3);
    EXPECT_EQ(summarytest_Text(summary_StatName(162)), "Creatures defeated by a staff");
    const struct
    {
        s32 Item;
        f32 Count;
        s32 Shown;
    } Rows[] = {{165, 11, 2}, {170, 8, 2}, {171, 3, 0}, {164, 11, 11}, {183, 40, 40}};
    for (const auto& r : Rows)
    {
        g_WembleInventory.SetItemCount(r.Item, r.Count);
        EXPECT_EQ(summary_StatValue(r.Item), r.Shown) << r.Item;
    }
}

// The page buttons and page keys: left to the inventory page with
// "PageLeft", right to the options with "PageRight"; each time the summary
// itself closes.
TEST_F(summary_screens, PagesLeftAndRight)
{
    const struct
    {
        bool bKey;
        s32 Delta;
        const char* pSound;
    } Rows[] = {{true, -1, "PageLeft"}, {true, 1, "PageRight"}, {false, -1, "PageLeft"}, {false, 1, "PageRight"}};
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pSound);
        dlg_pause_summary* p = OpenPause();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetPageButton(r.Delta), nullptr);
        if (r.bKey)
            p->OnPage(nullptr, r.Delta);
        else
            p->OnAccept(p->GetPageButton(r.Delta));
        EXPECT_TRUE(Heard(r.pSound));
        EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
        EXPECT_NE(dynamic_cast<summarytest_page*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
        dlg_CloseTop();
    }
}
