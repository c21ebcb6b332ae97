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
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptAudio.h"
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

// The game paused on the pause options, with the real screens two of its
// entries open in their place, driven by the pointer and the keys.
class pause_options_place : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"pause options", dlg_pause_options::GetTemplate(), dlg_Creator<dlg_pause_options>},
            {"options audio", dlg_OptAudio::GetTemplate(), dlg_Creator<dlg_OptAudio>},
            {"options controls menu", dlg_OptControlsMenu::GetTemplate(), dlg_Creator<dlg_OptControlsMenu>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 3, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        g_FrontEndMgr.ResetSettings();
        g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        g_PauseMgr.SetPage(0);
        audio_SetPlayObserver(nullptr);
        uitest_fixture::TearDown();
        g_FrontEndMgr.ResetSettings();
    }
    dlg_pause_options* TopOptions() const
    {
        return dynamic_cast<dlg_pause_options*>(m_pMgr->GetTopDialog(m_pUser));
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

// Back on the pause options from the screen an entry opened, that entry is
// lit, unheard (it is no cursor move), and Down goes on from it: Audio
// chosen by a click and its screen left by Escape; Controls reached and
// chosen by the keys and its menu left by its Done. The pointer rests off
// the entries meanwhile.
TEST_F(pause_options_place, BackFromAChosenScreenTheEntryIsLitAndTheKeysGoOnFromIt)
{
    struct row
    {
        const char* pName;
        s32 Entry;
        bool bClick;
        s32 Next; // the entry Down lights after it
    };
    const row Rows[] = {
        {"Audio by a click", 1, true, 2},
        {"Controls by the keys", 4, false, 6},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        ASSERT_NE(dlg_OpenScreen("pause options", 0x15), nullptr);
        m_pMgr->Update(0.03334445f);
        dlg_pause_options* pOptions = TopOptions();
        ASSERT_NE(pOptions, nullptr);
        ASSERT_EQ(m_pUser->pFocus, pOptions->GetButton(0)) << "the options open on Exit";
        if (r.bClick)
        {
            PointAt(pOptions->GetButton(r.Entry));
            Tap(INPUT_MOUSE_BTN_L);
        }
        else
        {
            for (s32 i = 0; i < 4; i++)
                Tap(INPUT_KBD_DOWN);
            ASSERT_EQ(m_pUser->pFocus, pOptions->GetButton(r.Entry));
            Tap(INPUT_KBD_RETURN);
        }
        m_pMgr->Update(0.03334445f); // the chosen screen opens in their place
        ui_dialog* pScreen = m_pMgr->GetTopDialog(m_pUser);
        ASSERT_NE(pScreen, nullptr);
        ASSERT_EQ(TopOptions(), nullptr);
        uitest_input::Get().MovePointer(5, 5);
        Pass();
        if (dlg_OptControlsMenu* pMenu = dynamic_cast<dlg_OptControlsMenu*>(pScreen))
        {
            ui_win* pDone = pMenu->FindChild(2);
            for (s32 i = 0; i < 3 && m_pUser->pFocus != pDone; i++)
                Tap(INPUT_KBD_DOWN);
            ASSERT_EQ(m_pUser->pFocus, pDone);
            Tap(INPUT_KBD_RETURN);
        }
        else
        {
            ASSERT_NE(dynamic_cast<dlg_OptAudio*>(pScreen), nullptr);
            Tap(INPUT_KBD_ESCAPE);
        }
        pOptions = TopOptions();
        ASSERT_NE(pOptions, nullptr) << "the screen leads back to the options";
        uitest_Sounds().clear();
        m_pMgr->Update(0.03334445f);
        EXPECT_EQ(m_pUser->pFocus, pOptions->GetButton(r.Entry));
        EXPECT_TRUE(pOptions->GetButton(r.Entry)->GetFlag(WF_HIGHLIGHT));
        EXPECT_FALSE(std::find(uitest_Sounds().begin(), uitest_Sounds().end(), "CursorMove") != uitest_Sounds().end());
        Tap(INPUT_KBD_DOWN);
        EXPECT_EQ(m_pUser->pFocus, pOptions->GetButton(r.Next));
        dlg_CloseTop();
    }
}
