// The option menus: Performance left out in demo mode, a choice of the pause
// options taking effect on the menu's next update, the cursor-sound rule of
// the pause options and of the front end's menus, and Exit's confirmation and
// its fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"

namespace
{
// The screen the Audio entry opens, as a plain page.
class optmenutest_page : public ui_dialog
{
};
const ui_dialog_template s_OptMenuTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

class option_menus : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"pause options", dlg_pause_options::GetTemplate(), dlg_Creator<dlg_pause_options>},
            {"frontend options", dlg_frontend_options::GetTemplate(), dlg_Creator<dlg_frontend_options>},
            {"options audio", &s_OptMenuTestTemplate, dlg_Creator<optmenutest_page>},
            {"mcmessage", dlg_mcmessage::GetTemplate(), dlg_Creator<dlg_mcmessage>},
            {"front controls menu", dlg_GetControlsMenuTemplate(), dlg_Creator<dlg_front_controls_menu>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 5, "test");
        // The screens' sounds go to the audio manager: caught by name here.
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        uitest_fixture::TearDown();
    }
    dlg_pause_options* OpenPauseOptions()
    {
        dlg_pause_options* p = dynamic_cast<dlg_pause_options*>(dlg_OpenScreen("pause options", 0x15));
        if (p)
            m_pMgr->Update(0.03334445f); // its first update puts the focus on Exit
        uitest_Sounds().clear();
        return p;
    }
    bool Heard(const char* pName) const
    {
        return std::find(uitest_Sounds().begin(), uitest_Sounds().end(), pName) != uitest_Sounds().end();
    }
};
} // namespace

// Demo mode (the default): neither menu shows Performance, and navigation
// cannot land on it.
TEST_F(option_menus, PerformanceHiddenAndSkippedInDemoMode)
{
    ASSERT_TRUE(screens_GetShellHooks().IsDemoMode());
    dlg_pause_options* pPause = OpenPauseOptions();
    ASSERT_NE(pPause, nullptr);
    ui_win* p = pPause->GetButton(5);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->GetFlag(WF_VISIBLE));
    EXPECT_TRUE(p->GetFlag(WF_STATIC));
    dlg_CloseTop();
    dlg_frontend_options* pFront = dynamic_cast<dlg_frontend_options*>(dlg_OpenScreen("frontend options", 0x15));
    ASSERT_NE(pFront, nullptr);
    EXPECT_FALSE(pFront->GetButton(5)->GetFlag(WF_VISIBLE));
    EXPECT_TRUE(pFront->GetButton(5)->GetFlag(WF_STATIC));
}

// Accepting Audio sounds at once; the menu's next update closes it and opens
// "options audio".
TEST_F(option_menus, AudioOpensOnTheNextUpdate)
{
    dlg_pause_options* pPause = OpenPauseOptions();
    ASSERT_NE(pPause, nullptr);
    pPause->OnAccept(pPause->GetButton(1));
    EXPECT_TRUE(Heard("OptionSelect"));
    EXPECT_EQ(pPause->GetPending(), PAUSEOPT_AUDIO);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pPause);
    m_pMgr->Update(0.03334445f);
    EXPECT_NE(dynamic_cast<optmenutest_page*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
}

// The cursor sound follows the focus index (Exit 1, Audio 2, Camera 3, Load
// 4, any other 0): Audio to Video (2 to 0) is heard, Video to Controls (0 to
// 0) is not.
TEST_F(option_menus, CursorSoundFollowsTheFocusIndex)
{
    dlg_pause_options* pPause = OpenPauseOptions();
    ASSERT_NE(pPause, nullptr);
    struct row
    {
        s32 Button;
        bool bHeard;
    };
    const row Rows[] = {{1, true}, {2, true}, {4, false}, {3, true}, {0, true}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Button);
        uitest_Sounds().clear();
        pPause->GotoControl(pPause->GetButton(r.Button));
        m_pMgr->Update(0.03334445f);
        EXPECT_EQ(Heard("CursorMove"), r.bHeard);
    }
}

// The front end's options menu has no update of its own, so its moves are
// silent; its controls menu plays "CursorMove" at each (the three-choice
// update), as the pause options do.
TEST_F(option_menus, FrontEndMenusCursorSound)
{
    struct row
    {
        const char* pScreen;
        std::vector<s32> Moves; // control ids, in the order the focus visits them
        bool bHeard;
    };
    const row Rows[] = {
        {"frontend options", {2, 3, 4, 0, 1}, false},
        {"front controls menu", {2, 0, 2}, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pScreen);
        ui_dialog* pMenu = dlg_OpenScreen(r.pScreen, 0x15);
        ASSERT_NE(pMenu, nullptr);
        m_pMgr->Update(0.03334445f);
        for (s32 Id : r.Moves)
        {
            SCOPED_TRACE(Id);
            uitest_Sounds().clear();
            ASSERT_NE(pMenu->FindChild(Id), nullptr);
            pMenu->GotoControl(pMenu->FindChild(Id));
            m_pMgr->Update(0.03334445f);
            EXPECT_EQ(Heard("CursorMove"), r.bHeard);
        }
        dlg_CloseTop();
    }
}

// Exit asks first; No leaves the menu as it was, Yes starts the fade from 0.
TEST_F(option_menus, ExitAsksThenYesStartsTheFade)
{
    dlg_pause_options* pPause = OpenPauseOptions();
    ASSERT_NE(pPause, nullptr);
    pPause->OnAccept(pPause->GetButton(0));
    ASSERT_TRUE(pPause->IsWaiting());
    dlg_mcmessage* pBox = dynamic_cast<dlg_mcmessage*>(m_pMgr->GetTopDialog(m_pUser));
    ASSERT_NE(pBox, nullptr);
    pBox->OnAccept(pBox->GetButton(1)); // No
    m_pMgr->Update(0.03334445f);
    EXPECT_FALSE(pPause->IsWaiting());
    EXPECT_FALSE(pPause->IsFading());
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pPause);

    pPause->OnAccept(pPause->GetButton(0));
    pBox = dynamic_cast<dlg_mcmessage*>(m_pMgr->GetTopDialog(m_pUser));
    ASSERT_NE(pBox, nullptr);
    pBox->OnAccept(pBox->GetButton(0)); // Yes
    m_pMgr->Update(0.03334445f);
    EXPECT_TRUE(pPause->IsFading());
    EXPECT_EQ(pPause->GetFadeAlpha(), 0);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pPause);

    // Each drawing darkens the screen by 16 more, from 0 to 240; the drawing
    // that reaches 256 ends the level for the main menu (the front end's
    // program test sees that state change after Exit, Yes).
    std::vector<s32> Alphas, Expected;
    for (s32 Alpha = 0; Alpha < 256; Alpha += 16)
        Expected.push_back(Alpha);
    for (size_t i = 0; i < Expected.size(); i++)
    {
        Alphas.push_back(pPause->GetFadeAlpha());
        if (i + 1 < Expected.size())
            pPause->Render(0, 0);
    }
    EXPECT_EQ(Alphas, Expected);
    EXPECT_TRUE(pPause->IsFading());
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pPause);
}
