// The video screens: the resolution list from a given mode list, gamma and
// its slider, Done writing the display settings, Apply with its keep box
// (one box, the time-out reverting), and where the pause variant returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/VideoModes.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/Dialogs/dlg_Video.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"

namespace
{
std::string videotest_Text(const qwstring& s)
{
    std::string Out;
    for (const qwchar* p = s.Get(); p && *p; p++)
        Out += char(*p);
    return Out;
}

// One size at two refresh rates, a 16-bit mode, a mode below 640 x 480 and
// a size at 32 bits only after a 16-bit mode of the same size.
const std::vector<video_display_mode> s_VideoTestModes = {
    {640, 480, 60, 22}, {640, 480, 75, 22}, {320, 240, 60, 22}, {800, 600, 60, 23},
    {800, 600, 60, 22}, {1024, 768, 60, 22}, {1024, 768, 85, 22}, {1280, 1024, 60, 21},
};
} // namespace

TEST(video_modes, OneEntryPerSizeOfTheListedFormatAndTheCurrentFound)
{
    struct row
    {
        const char* pName;
        s32 W, H, Format;
        s32 Current;
    };
    const row Rows[] = {
        {"X8R8G8B8 current", 800, 600, 22, 1},
        {"A8R8G8B8 counts as X8R8G8B8", 1024, 768, 21, 2},
        {"a size not listed", 1280, 1024, 21, -1},
        {"a 16-bit current", 640, 480, 23, -1},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::vector<video_mode_entry> List;
        EXPECT_EQ(videomode_Build(s_VideoTestModes.data(), s32(s_VideoTestModes.size()), r.W, r.H, r.Format, List),
                  r.Current);
        ASSERT_EQ(List.size(), 3u);
        EXPECT_EQ(videotest_Text(List[0].Text), "640 x 480");
        EXPECT_EQ(List[0].RefreshRate, 60);
        EXPECT_EQ(videotest_Text(List[1].Text), "800 x 600");
        EXPECT_EQ(videotest_Text(List[2].Text), "1024 x 768");
        EXPECT_EQ(videomode_Find(List, 1024, 768), 2);
        EXPECT_EQ(videomode_Find(List, 1280, 1024), -1);
    }
    std::vector<video_mode_entry> List;
    EXPECT_EQ(videomode_Build(nullptr, 5, 640, 480, 22, List), -1);
    EXPECT_TRUE(List.empty());
}

TEST(video_modes, SliderAndGammaMapBothWays)
{
    EXPECT_FLOAT_EQ(video_GammaFromSlider(0), 0.5f);
    EXPECT_FLOAT_EQ(video_GammaFromSlider(150), 3.0f);
    EXPECT_FLOAT_EQ(video_GammaFromSlider(30), 1.0f);
    EXPECT_EQ(video_SliderFromGamma(1.0f), 30);
    EXPECT_EQ(video_SliderFromGamma(3.0f), 150);
    EXPECT_EQ(video_SliderFromGamma(0.5f), 0);
}

namespace
{
class video_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"front options video pc", dlg_video_base::GetTemplate(), dlg_Creator<dlg_front_options_video_pc>},
            {"options video pc", dlg_video_base::GetTemplate(), dlg_Creator<dlg_options_video_pc>},
            {"pause options", dlg_pause_options::GetTemplate(), dlg_Creator<dlg_pause_options>},
            {"mcmessage", dlg_mcmessage::GetTemplate(), dlg_Creator<dlg_mcmessage>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 4, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        video_SetModeSource([] { return s_VideoTestModes; });
        g_EngState.Params.BackBufferFormat = D3DFMT_A8R8G8B8;
        g_EngState.bModeRequest = 0;
        eng_SetGamma(1.0f);
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        m_pMgr->EndAllDialogs(m_pUser);
        video_SetModeSource(nullptr);
        audio_SetPlayObserver(nullptr);
        g_EngState.bModeRequest = 0;
        g_EngState.bResetPending = 0;
        eng_SetGamma(1.0f);
        uitest_fixture::TearDown();
    }
    template <class T>
    T* Open(const char* pName, qbool bPaused)
    {
        if (bPaused)
            g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
        return dynamic_cast<T*>(dlg_OpenScreen(pName, 0x15));
    }
    void Step() { m_pMgr->Update(0.0333444f); }
    std::string SettingsFile() const { return m_Config.Path() + "/The Dumkin Demo/DisplaySettings.bin"; }

    dumkin_test::temp_dir m_Config;
    dumkin_test::scoped_env m_Env{"XDG_CONFIG_HOME", m_Config.Path()};
};
} // namespace

// The screen lists the given modes, selects the current one, shows the
// current gamma, and moving the slider sets the gamma at the next update.
TEST_F(video_screens, ListsModesAndAppliesTheSliderLive)
{
    eng_SetGamma(2.0f);
    dlg_front_options_video_pc* p = Open<dlg_front_options_video_pc>("front options video pc", FALSE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetModes().size(), 3u);
    EXPECT_EQ(p->GetResolutionList()->GetSelection(), 0); // 640 x 480, current A8R8G8B8
    EXPECT_EQ(p->GetGammaSlider()->GetValue(), 90);
    EXPECT_TRUE(p->GetFrame()->GetFlag(WF_VISIBLE));
    struct row
    {
        s32 Slider;
        f32 Gamma;
    };
    debug_capture Log;
    for (const row& r : {row{0, 0.5f}, row{150, 3.0f}, row{60, 1.5f}})
    {
        p->GetGammaSlider()->SetValue(r.Slider);
        Step();
        EXPECT_FLOAT_EQ(eng_GetGamma(), r.Gamma);
    }
    // Without a display that takes the ramp the value is still kept, with
    // one log line for the screen's life.
    const std::string Text = Log.Get();
    const std::string Line = "the display refuses the gamma ramp";
    const size_t First = Text.find(Line);
    EXPECT_NE(First, std::string::npos) << Text;
    EXPECT_EQ(Text.find(Line, First + 1), std::string::npos) << Text;
    // Restore default: gamma 1.0 with the slider at 30, the first size kept.
    p->OnAccept(p->GetRestoreButton());
    EXPECT_FLOAT_EQ(eng_GetGamma(), 1.0f);
    EXPECT_EQ(p->GetGammaSlider()->GetValue(), 30);
    EXPECT_EQ(g_EngState.ModeWidth, 640);
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

// Done without an Apply keeps the current size, writes the display settings
// (with the gamma) and closes the front-end screen.
TEST_F(video_screens, DoneWithoutApplyWritesTheSettings)
{
    dlg_front_options_video_pc* p = Open<dlg_front_options_video_pc>("front options video pc", FALSE);
    ASSERT_NE(p, nullptr);
    p->GetGammaSlider()->SetValue(90);
    Step();
    ASSERT_FALSE(std::filesystem::exists(SettingsFile()));
    p->OnAccept(p->GetDoneButton());
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
    EXPECT_FALSE(g_EngState.bModeRequest);
    const std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(SettingsFile());
    ASSERT_EQ(Bytes.size(), 20u);
    f32 Gamma = 0.0f;
    std::memcpy(&Gamma, Bytes.data(), 4);
    EXPECT_FLOAT_EQ(Gamma, 2.0f);
}

// Apply changes the size and opens one box; a second Apply while it is open
// changes the size again without another box; Back is refused meanwhile; 600
// updates without an answer time the box out and the last kept size returns.
TEST_F(video_screens, KeepBoxTimesOutAndTheSizeReverts)
{
    dlg_front_options_video_pc* p = Open<dlg_front_options_video_pc>("front options video pc", FALSE);
    ASSERT_NE(p, nullptr);
    debug_capture Log;
    p->GetResolutionList()->SetSelection(2);
    p->OnAccept(p->GetApplyButton());
    ASSERT_NE(p->GetKeepBox(), nullptr);
    EXPECT_TRUE(Log.Contains("Applying 1024x768 (Last Good 640x480, Initial 640x480)\n")) << Log.Get();
    EXPECT_EQ(g_EngState.ModeWidth, 1024);
    EXPECT_EQ(g_EngState.ModeHeight, 768);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 2);
    p->GetResolutionList()->SetSelection(1);
    p->OnAccept(p->GetApplyButton());
    EXPECT_EQ(g_EngState.ModeWidth, 800);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 2);
    EXPECT_EQ(p->GetPendingWidth(), 800);
    p->OnBack(p);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 2);

    // The box counts the dialogs' step of 0.0333444 s: its 600th update
    // passes 20 s and answers 4; the screen's next update reverts.
    for (s32 i = 0; i < 599; i++)
        Step();
    EXPECT_EQ(p->GetKeepAnswer(), 0);
    Step();
    EXPECT_EQ(p->GetKeepAnswer(), DLG_ANSWER_TIMED_OUT);
    EXPECT_EQ(g_EngState.ModeWidth, 800);
    Step();
    EXPECT_EQ(p->GetKeepBox(), nullptr);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), p);
    EXPECT_EQ(g_EngState.ModeWidth, 640);
    EXPECT_EQ(g_EngState.ModeHeight, 480);
    EXPECT_EQ(p->GetLastGoodWidth(), 640);
    EXPECT_EQ(p->GetResolutionList()->GetSelection(), 0);
    // The revert applies and keeps the last good size, logged as such.
    EXPECT_TRUE(Log.Contains("LastGood 640x480 (was 640x480, Initial 640x480)\n")) << Log.Get();

    // Yes keeps the applied size.
    p->GetResolutionList()->SetSelection(2);
    p->OnAccept(p->GetApplyButton());
    dlg_mcmessage* pBox = p->GetKeepBox();
    ASSERT_NE(pBox, nullptr);
    pBox->OnAccept(pBox->GetButton(0));
    Step();
    EXPECT_EQ(p->GetKeepBox(), nullptr);
    EXPECT_EQ(p->GetLastGoodWidth(), 1024);
    EXPECT_EQ(g_EngState.ModeWidth, 1024);
}

// The pause variant returns to the pause options from Done, and from Back
// too (so the paused game always shows a page).
TEST_F(video_screens, PauseVariantReturnsToThePauseOptions)
{
    for (const bool bDone : {true, false})
    {
        SCOPED_TRACE(bDone ? "Done" : "Back");
        dlg_options_video_pc* p = Open<dlg_options_video_pc>("options video pc", TRUE);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->GetFrame()->GetFlag(WF_VISIBLE));
        if (bDone)
            p->OnAccept(p->GetDoneButton());
        else
            p->OnBack(p);
        EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
        EXPECT_NE(dynamic_cast<dlg_pause_options*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
        g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        m_pMgr->EndAllDialogs(m_pUser);
    }
}
