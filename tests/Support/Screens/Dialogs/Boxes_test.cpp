// The message boxes and the pause manager's summary file: time-outs counted
// in UI updates, the lone button's placement, a box closed twice, and the
// counts a "summary.txt" gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "q_wstring.h"
#include "tool_strings.h"

namespace
{
class dlg_boxes : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"mcmessage", dlg_mcmessage::GetTemplate(), dlg_Creator<dlg_mcmessage>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 1, "test");
    }
    dlg_mcmessage* OpenBox()
    {
        return dynamic_cast<dlg_mcmessage*>(dlg_Open("mcmessage", dlg_BoxRect(), 0x25));
    }
};
} // namespace

// 20 s at the UI's fixed step of 0.0333444 s: the 600th update answers 4.
TEST_F(dlg_boxes, TwentySecondsAnswerTimedOutAtTheSixHundredthUpdate)
{
    s32 Answer = -1;
    dlg_mcmessage* pBox = OpenBox();
    ASSERT_NE(pBox, nullptr);
    pBox->Setup(nullptr, u"Yes", u"No", nullptr, u"Sure?", qcolor(255, 255, 255, 255), &Answer, FALSE, FALSE);
    EXPECT_EQ(Answer, DLG_ANSWER_PENDING);
    pBox->SetTimeOut(20.0f);
    for (s32 i = 0; i < 599; i++)
        m_pMgr->Update(0.03334445f);
    EXPECT_EQ(Answer, DLG_ANSWER_PENDING);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pBox);
    m_pMgr->Update(0.03334445f);
    EXPECT_EQ(Answer, DLG_ANSWER_TIMED_OUT);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), nullptr) << "the box closes itself";
}

// Only a second label: one button, 140 pixels wide, in the box's middle with
// its label centred; the others are hidden and cannot be chosen.
TEST_F(dlg_boxes, ALoneSecondLabelIsOneCentredButton)
{
    s32 Answer = -1;
    dlg_mcmessage* pBox = OpenBox();
    ASSERT_NE(pBox, nullptr);
    pBox->Setup(nullptr, nullptr, u"OK", u"", u"Done.", qcolor(255, 255, 255, 255), &Answer, FALSE, FALSE);
    const irect R = pBox->GetButton(1)->GetPosition();
    EXPECT_EQ(R.r - R.l, 140);
    EXPECT_EQ((R.l + R.r) / 2, pBox->GetWidth() / 2);
    EXPECT_TRUE(pBox->GetButton(1)->GetFlag(WF_VISIBLE));
    // Its label is centred too, not left at the edge it has beside a Yes.
    EXPECT_FALSE(pBox->GetButton(1)->GetFlag(WF_BUTTON_RIGHT));
    EXPECT_FALSE(pBox->GetButton(1)->GetFlag(WF_BUTTON_LEFT));
    for (s32 i : {0, 2})
    {
        EXPECT_FALSE(pBox->GetButton(i)->GetFlag(WF_VISIBLE)) << i;
        EXPECT_TRUE(pBox->GetButton(i)->GetFlag(WF_STATIC)) << i;
    }
    pBox->OnAccept(pBox->GetButton(1));
    EXPECT_EQ(Answer, DLG_ANSWER_SECOND);
}

// A handler that closes its own box a second time closes nothing else: the
// dialog under it stays open.
TEST_F(dlg_boxes, ClosingItselfTwiceLeavesTheDialogUnderIt)
{
    s32 AnswerA = -1, AnswerB = -1;
    dlg_mcmessage* pUnder = OpenBox();
    ASSERT_NE(pUnder, nullptr);
    pUnder->Setup(nullptr, u"Yes", u"No", nullptr, u"A", qcolor(255, 255, 255, 255), &AnswerA, FALSE, FALSE);
    dlg_mcmessage* pTop = OpenBox();
    ASSERT_NE(pTop, nullptr);
    pTop->Setup(nullptr, u"Yes", u"No", nullptr, u"B", qcolor(255, 255, 255, 255), &AnswerB, FALSE, FALSE);
    ASSERT_EQ(m_pMgr->GetDialogCount(m_pUser), 2);
    pTop->OnAccept(pTop->GetButton(0)); // answers and closes itself (deleted after the event)
    EXPECT_EQ(AnswerB, DLG_ANSWER_FIRST);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
    EXPECT_EQ(m_pMgr->CloseDialog(m_pUser, pTop, FALSE), 0) << "already closed";
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pUnder);
    EXPECT_EQ(AnswerA, DLG_ANSWER_PENDING);
}

// "summary.txt": fields by name in any order and section name in any case; a
// negative count reads 0, a missing one 0, a missing file all 0.
TEST(PauseSummary, CountsFromTheFile)
{
    dumkin_test::temp_dir Dir;
    const struct
    {
        const char* pText;
        s32 Chests, Courage, Quests, Pennies;
    } Rows[] = {
        {"[ ItemCounts : 1 ]\n{ TreasureChestsCount:d CouragePtsCount:d MainQuestCount:d TotalSPThisLevel:d }\n4 120 2 "
         "30\n",
         4, 120, 2, 30},
        {"[ Other : 1 ]\n{ TreasureChestsCount:d }\n9\n[ itemcounts : 2 ]\n{ TotalSPThisLevel:d MainQuestCount:d "
         "TreasureChestsCount:d }\n30 2 -5\n1 1 1\n",
         0, 0, 2, 30},
    };
    for (const auto& r : Rows)
    {
        const std::string Path = Dir.File("summary.txt");
        std::ofstream(Path) << r.pText;
        EXPECT_TRUE(g_PauseMgr.ReadSummaryFile(Path.c_str()));
        EXPECT_EQ(g_PauseMgr.GetTreasureChests(), r.Chests);
        EXPECT_EQ(g_PauseMgr.GetCouragePoints(), r.Courage);
        EXPECT_EQ(g_PauseMgr.GetMainQuests(), r.Quests);
        EXPECT_EQ(g_PauseMgr.GetSilverPennies(), r.Pennies);
    }
    EXPECT_FALSE(g_PauseMgr.ReadSummaryFile(Dir.File("none.txt").c_str()));
    EXPECT_EQ(g_PauseMgr.GetTreasureChests() + g_PauseMgr.GetCouragePoints() + g_PauseMgr.GetMainQuests() +
                  g_PauseMgr.GetSilverPennies(),
              0);
    // A file of damaged bytes (or one without the section) is no summary: refused, with a line.
    for (const std::string& Text : {std::string(64, '\xFF'), std::string("[ Other : 1 ]\n{ A:d }\n1\n")})
    {
        const std::string Path = Dir.File("summary.txt");
        std::ofstream(Path, std::ios::binary) << Text;
        debug_capture Capture;
        EXPECT_FALSE(g_PauseMgr.ReadSummaryFile(Path.c_str()));
        EXPECT_TRUE(Capture.Contains("holds no \"ItemCounts\" section; the totals read as 0")) << Capture.Get();
        EXPECT_EQ(g_PauseMgr.GetTreasureChests(), 0);
    }
}

// The chapter's information ids: every "strings" section in any letter case,
// in file order; other sections skipped.
TEST(InfoOverlayIds, EveryStringsSectionInOrder)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("Ch01.info");
    std::ofstream(Path) << "[ strings : 2 ]\n{ StringID:s }\n\"INFO_A\"\n\"INFO_B\"\n"
                           "[ other : 1 ]\n{ StringID:s }\n\"NOT_THIS\"\n"
                           "[ Strings : 1 ]\n{ StringID:s }\n\"INFO_C\"\n";
    info_overlay Overlay;
    ASSERT_TRUE(Overlay.ReadIdFile(Path.c_str()));
    const qarray<qstring>& Ids = Overlay.GetStringIdList();
    ASSERT_EQ(Ids.GetCount(), 3);
    EXPECT_STREQ(Ids[0], "INFO_A");
    EXPECT_STREQ(Ids[1], "INFO_B");
    EXPECT_STREQ(Ids[2], "INFO_C");
    EXPECT_FALSE(Overlay.ReadIdFile(Dir.File("missing.info").c_str()));
}

// ---- the information box ---------------------------------------------------------------------

namespace
{
f64 s_BoxNow = 0.0;

class info_box : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"message", dlg_message::GetTemplate(), dlg_Creator<dlg_message>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 1, "test");
        s_BoxNow = 100.0;
        dlg_message::SetClock([] { return s_BoxNow; });
    }
    void TearDown() override
    {
        g_infoOverlay.CloseMessage();
        dlg_message::SetClock(nullptr);
        uitest_fixture::TearDown();
    }
    // UI updates until the box is gone (at most Limit); the updates it took.
    s32 UpdateUntilClosed(s32 Limit)
    {
        for (s32 i = 1; i <= Limit; i++)
        {
            m_pMgr->Update(0.03334445f);
            if (!g_infoOverlay.IsMessageOpen())
                return i;
        }
        return -1;
    }
};
} // namespace

// A second message while the box is open refills that box: its text, and
// its five seconds counted again from the refill.
TEST_F(info_box, OpenMessageRefillsTheOpenBox)
{
    g_infoOverlay.OpenMessage(u"Exit", u"First", FALSE);
    dlg_message* pBox = g_infoOverlay.GetBox();
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(qwstring(pBox->GetText()), qwstring(u"First"));
    g_infoOverlay.SetMessageDuration(2.0f);
    s_BoxNow = 101.5;
    g_infoOverlay.OpenMessage(u"Exit", u"Second", FALSE);
    EXPECT_EQ(g_infoOverlay.GetBox(), pBox);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
    EXPECT_EQ(qwstring(pBox->GetText()), qwstring(u"Second"));
    EXPECT_EQ(pBox->GetTimeOut(), 5.0f);
    s_BoxNow = 106.4; // the first box's two seconds are long gone; the refill's five are not
    m_pMgr->Update(0.03334445f);
    EXPECT_TRUE(g_infoOverlay.IsMessageOpen());
    s_BoxNow = 106.6;
    EXPECT_GT(UpdateUntilClosed(20), 0);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
}

// Set up without a time-out, the box closes on its next update.
TEST_F(info_box, WithoutATimeOutItClosesAtOnce)
{
    g_infoOverlay.OpenMessage(u"Exit", u"Text", FALSE);
    dlg_message* pBox = g_infoOverlay.GetBox();
    ASSERT_NE(pBox, nullptr);
    s32 Answer = 0;
    pBox->Setup(u"Exit", nullptr, nullptr, u"Text", qcolor(255, 255, 255, 255), &Answer, TRUE, FALSE);
    EXPECT_EQ(UpdateUntilClosed(20), 1);
}

// Chapter 0 (the dream) has no information file of its own: it reads
// chapter 1's table and id list; a chapter outside the table does too.
TEST(InfoOverlayChapters, ChapterZeroReadsChapterOnesInfo)
{
    dumkin_test::temp_dir Dir;
    const std::string Strings = Dir.File("strings/eng");
    std::filesystem::create_directories(Strings);
    std::string Error;
    ASSERT_TRUE(tool_StringsWrite((Strings + "/ch_01_quillstead_info.bin").c_str(),
                                  {{"IDS_INFO_A", u"Walk on.", {}}, {"IDS_INFO_B_PC", u"Press Use.", {}}}, Error))
        << Error;
    std::ofstream(Strings + "/ch_01_quillstead_info.info") << "[ strings : 2 ]\n{ StringID:s }\n\"IDS_INFO_A\"\n"
                                                              "\"IDS_INFO_B\"\n";
    g_RscMgr.SetRootPath((Dir.Path() + "/").c_str(), 1);
    g_FrontEndMgr.SetLanguage("ENG");
    for (s32 Chapter : {0, 1, 12})
    {
        SCOPED_TRACE(Chapter);
        g_GameState.SetCurrentChapter(Chapter);
        g_infoOverlay.init();
        const qarray<qstring>& Ids = g_infoOverlay.GetStringIdList();
        ASSERT_EQ(Ids.GetCount(), 2);
        EXPECT_STREQ(Ids[1], "IDS_INFO_B");
        EXPECT_EQ(qwstring(g_StringMgr.GetString("info", "IDS_INFO_A")), qwstring(u"Walk on."));
        g_infoOverlay.Kill();
    }
    EXPECT_STREQ(infooverlay_GetInfoFile(0), infooverlay_GetInfoFile(1));
    g_GameState.SetCurrentChapter(-1);
}
