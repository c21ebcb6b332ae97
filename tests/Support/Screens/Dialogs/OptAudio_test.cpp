// The audio and camera option screens: slider values and steps, the
// effects group following the focused slider, values kept however the audio
// screen closes, the camera flags stored only on Done, and the two dresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptAudio.h"

namespace
{
class optaudiotest_page : public ui_dialog
{
};
const ui_dialog_template s_OptAudioTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

struct optaudiotest_volume
{
    s32 Group;
    f32 Volume;
};
std::vector<optaudiotest_volume>& optaudiotest_Volumes()
{
    static std::vector<optaudiotest_volume> s_List;
    return s_List;
}

class audio_camera_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"options audio", dlg_OptAudio::GetTemplate(), dlg_Creator<dlg_OptAudio>},
            {"options camera", dlg_OptCamera::GetTemplate(), dlg_Creator<dlg_OptCamera>},
            {"pause options", &s_OptAudioTestTemplate, dlg_Creator<optaudiotest_page>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 3, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        optaudiotest_Volumes().clear();
        optaudio_SetVolumeObserver([](s32 Group, f32 Volume) { optaudiotest_Volumes().push_back({Group, Volume}); });
        g_FrontEndMgr.ResetSettings();
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        g_PauseMgr.SetPage(0);
        optaudio_SetVolumeObserver(nullptr);
        audio_SetPlayObserver(nullptr);
        uitest_fixture::TearDown();
        g_FrontEndMgr.ResetSettings();
    }
    // Paused on the options page, then the screen in its place.
    ui_dialog* OpenPaused(const char* pName)
    {
        g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
        dlg_CloseTop();
        return dlg_OpenScreen(pName, 5);
    }
    void Press(s32 Id)
    {
        uitest_input::Get().Press(Id);
        Pass();
        uitest_input::Get().Held.erase(Id);
        Pass();
    }
    s32 Count(const char* pName) const
    {
        return s32(std::count(uitest_Sounds().begin(), uitest_Sounds().end(), pName));
    }
    f32 LastVolume(s32 Group) const
    {
        f32 v = -1.0f;
        for (const optaudiotest_volume& V : optaudiotest_Volumes())
            v = V.Group == Group ? V.Volume : v;
        return v;
    }
};
} // namespace

// 57.9 percent opens at 57; right makes it 67 with the fader's sound; at 100
// right plays nothing. While the music slider has the focus the effects
// group plays at its level; after Done every group is back at its setting.
TEST_F(audio_camera_screens, SlidersAndTheEffectsGroup)
{
    g_GameState.m_MusicVolume = 57.9f;
    g_GameState.m_SfxVolume = 100.0f;
    g_GameState.m_VoiceVolume = 30.0f;
    dlg_OptAudio* p = dynamic_cast<dlg_OptAudio*>(dlg_OpenScreen("options audio", 5));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsFromFrontEnd());
    ASSERT_EQ(p->GetSlider(0)->GetValue(), 57);
    Pass();
    ASSERT_TRUE(p->GetSlider(0)->GetFlag(WF_HIGHLIGHT));
    m_pMgr->Update(0.03f);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_SFX), 0.57f);
    Press(INPUT_KBD_RIGHT);
    EXPECT_EQ(p->GetSlider(0)->GetValue(), 67);
    EXPECT_EQ(Count("VolumeFader_SFX"), 1);
    m_pMgr->Update(0.03f);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_SFX), 0.67f);

    // The effects slider at 100: right changes nothing and is silent.
    Press(INPUT_KBD_DOWN);
    m_pMgr->Update(0.03f);
    ASSERT_TRUE(p->GetSlider(1)->GetFlag(WF_HIGHLIGHT));
    EXPECT_EQ(Count("CursorMove"), 1);
    uitest_Sounds().clear();
    Press(INPUT_KBD_RIGHT);
    EXPECT_EQ(p->GetSlider(1)->GetValue(), 100);
    EXPECT_EQ(Count("VolumeFader_SFX"), 0);

    // Back to the music slider, then Done (its row is below the check).
    Press(INPUT_KBD_UP);
    m_pMgr->Update(0.03f);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_SFX), 0.67f);
    p->OnAccept(p->GetDone());
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), nullptr);
    EXPECT_FLOAT_EQ(g_GameState.m_MusicVolume, 67.0f);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_SFX), 1.0f);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_MUSIC), 0.67f);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_DIALOG), 0.30f);
}

// Back keeps what the sliders and the check show; from the pause menu the
// options page comes back and the frame is hidden.
TEST_F(audio_camera_screens, AudioBackKeepsTheValues)
{
    g_GameState.m_VoiceVolume = 50.0f;
    dlg_OptAudio* p = dynamic_cast<dlg_OptAudio*>(OpenPaused("options audio"));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsFromFrontEnd());
    EXPECT_FALSE(p->GetFrame()->GetFlag(WF_VISIBLE));
    p->GetSlider(2)->SetValue(20);
    p->GetSubtitles()->SetChecked(FALSE);
    p->OnBack(p);
    EXPECT_FLOAT_EQ(g_GameState.m_VoiceVolume, 20.0f);
    EXPECT_EQ(g_GameState.m_bSubtitles, 0);
    EXPECT_EQ(Count("OptionCancel"), 1);
    EXPECT_NE(dynamic_cast<optaudiotest_page*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
    EXPECT_FLOAT_EQ(LastVolume(OPTAUDIO_GROUP_DIALOG), 0.20f);
}

// The camera's flags change on Done only; its first frame plays "CursorMove"
// (index 1 to 2).
TEST_F(audio_camera_screens, CameraStoresOnDoneOnly)
{
    for (bool bDone : {false, true})
    {
        SCOPED_TRACE(bDone ? "Done" : "Back");
        g_GameState.m_bInvert3rd = 0;
        g_GameState.m_bInvert1st = 1;
        uitest_Sounds().clear();
        dlg_OptCamera* p = dynamic_cast<dlg_OptCamera*>(dlg_OpenScreen("options camera", 5));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->GetFrame()->GetFlag(WF_VISIBLE));
        EXPECT_TRUE(p->GetCheck(1)->IsChecked());
        Pass(); // the pointer's move puts the focus on the box
        m_pMgr->Update(0.03f);
        EXPECT_EQ(Count("CursorMove"), 1);
        EXPECT_EQ(p->GetFocusIndex(), 2);
        Press(INPUT_KBD_RETURN); // ticks the focused third-person box
        EXPECT_TRUE(p->GetCheck(0)->IsChecked());
        if (bDone)
            p->OnAccept(p->GetDone());
        else
            p->OnBack(p);
        EXPECT_EQ(g_GameState.m_bInvert3rd, bDone ? 1 : 0);
        EXPECT_EQ(g_GameState.m_bInvert1st, 1);
        EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), nullptr);
    }
}
