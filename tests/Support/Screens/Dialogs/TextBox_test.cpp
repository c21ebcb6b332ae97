// The quick tips and the text box: nine nexts come back to the first tip,
// Back on the tips does nothing, a text box without text shows empty
// strings, Back on the text box leaves it like Continue, and leaving either
// page closes only that page.
#include <gtest/gtest.h>

#include <string>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_TextBox.h"

namespace
{
class textboxtest_page : public ui_dialog
{
};
const ui_dialog_template s_TextBoxTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

std::string textboxtest_Narrow(const qwstring& s)
{
    std::string Out;
    for (s32 i = 0; i < s.GetLength(); i++)
        Out += char(s.Get()[i]);
    return Out;
}

class tips_and_text_box : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"quick tips pc", dlg_quick_tips_pc::GetTemplate(), dlg_Creator<dlg_quick_tips_pc>},
            {"text box", dlg_TextBox::GetTemplate(), dlg_Creator<dlg_TextBox>},
            {"pause options", &s_TextBoxTestTemplate, dlg_Creator<textboxtest_page>},
            {"under", &s_TextBoxTestTemplate, dlg_Creator<textboxtest_page>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 4, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        ladybug_sprite_list::Clear();
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        g_PauseMgr.SetPage(0);
        g_PauseMgr.SetPage(0);
        ladybug_sprite_list::Clear();
        uitest_fixture::TearDown();
    }
    // Return on the focused control, in one input pass.
    void PressReturn()
    {
        uitest_input::Get().Press(INPUT_KBD_RETURN);
        Pass();
        uitest_input::Get().Held.clear();
        Pass(); // released
    }
    void PressEscape()
    {
        uitest_input::Get().Press(INPUT_KBD_ESCAPE);
        Pass();
        uitest_input::Get().Held.clear();
        Pass(); // released
    }
};
} // namespace

// Next nine times: every tip in turn, each with "OptionSelect", and the
// ninth back to the first. Back changes nothing; Done resumes and closes
// only the tips: the dialog under them stays.
TEST_F(tips_and_text_box, NineNextsReturnToTheFirstTipAndDoneClosesOnlyTheTips)
{
    ui_dialog* pUnder = dlg_OpenScreen("under", 5);
    ASSERT_NE(pUnder, nullptr);
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_TIPS);
    auto* pTips = dynamic_cast<dlg_quick_tips_pc*>(dlg_OpenScreen("quick tips pc", 5));
    ASSERT_NE(pTips, nullptr);
    EXPECT_EQ(pTips->GetTipIndex(), 0);
    ASSERT_TRUE(pTips->GetNext()->GetFlag(WF_HIGHLIGHT)) << "the first control, Next, has the focus";
    uitest_Sounds().clear();
    for (s32 i = 1; i <= 9; i++)
    {
        PressReturn();
        EXPECT_EQ(pTips->GetTipIndex(), i % QUICK_TIP_COUNT) << i;
    }
    EXPECT_STREQ(quicktips_GetKey(pTips->GetTipIndex()), "IDS_QUICK_TIP_TARGETING");
    EXPECT_EQ(uitest_Sounds(), std::vector<std::string>(9, "OptionSelect"));

    PressEscape();
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pTips) << "Back is not handled";
    EXPECT_TRUE(g_GameState.IsPaused());

    pTips->GotoControl(pTips->GetDone());
    PressReturn();
    EXPECT_FALSE(g_GameState.IsPaused());
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pUnder);
}

// The pause manager's text page hands over its title and text; a text box
// opened without them shows empty strings.
TEST_F(tips_and_text_box, TheTextPageGetsItsTextAndABoxWithoutTextIsEmpty)
{
    g_PauseMgr.OpenTextBox(u"Old Bridge", u"The planks are rotten.");
    g_PauseMgr.UpdatePage();
    auto* pBox = dynamic_cast<dlg_TextBox*>(m_pMgr->GetTopDialog(m_pUser));
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(g_PauseMgr.GetTextBox(), pBox);
    EXPECT_EQ(textboxtest_Narrow(pBox->GetTitle()), "Old Bridge");
    EXPECT_EQ(textboxtest_Narrow(pBox->GetText()), "The planks are rotten.");
    EXPECT_TRUE(g_GameState.IsPaused());
    EXPECT_EQ(g_PauseMgr.GetPage(), 0) << "the page is not opened again";
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);

    auto* pEmpty = dynamic_cast<dlg_TextBox*>(dlg_OpenScreen("text box", 5));
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->GetTitle().GetLength(), 0);
    EXPECT_EQ(pEmpty->GetText().GetLength(), 0);
    EXPECT_TRUE(g_GameState.IsPaused()) << "the text box asks for the pause itself";
}

// Continue and Back (with the focus on Continue, where it starts) both
// resume and close the box, and nothing else: the dialog under it stays.
TEST_F(tips_and_text_box, ContinueAndBackLeaveTheBoxAlike)
{
    for (const bool bBack : {false, true})
    {
        SCOPED_TRACE(bBack ? "Back" : "Continue");
        m_pMgr->EnableUser(m_pUser, TRUE);
        ui_dialog* pUnder = dlg_OpenScreen("under", 5);
        ASSERT_NE(pUnder, nullptr);
        auto* pBox = dynamic_cast<dlg_TextBox*>(dlg_OpenScreen("text box", 5));
        ASSERT_NE(pBox, nullptr);
        pBox->SetText(u"T", u"Text");
        ASSERT_TRUE(g_GameState.IsPaused());
        ASSERT_TRUE(pBox->GetContinue()->GetFlag(WF_HIGHLIGHT));
        if (bBack)
            PressEscape();
        else
            PressReturn();
        EXPECT_FALSE(g_GameState.IsPaused());
        EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
        EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pUnder);
        m_pMgr->EndAllDialogs(m_pUser);
    }
}
