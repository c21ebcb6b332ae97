// The performance screens over a small scalability database: what the
// presets show, Restore default, Done with and without changes (the 44-byte
// file), the effects slider writing four densities, the inverted texture
// slider, a single-valued list, and where the pause variant returns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/Dialogs/dlg_Performance.h"

namespace
{
// Multi-valued lists, FarClip with one value, textures from most reduced (2)
// to none (0).
const char PERFTEST_DATABASE[] = "[ LODScale : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 1 2\n"
                                 "[ DecimationRate : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 0.25 0\n"
                                 "[ ParticleDensity : 1 ]\n{ Flag:s Values:ff }\n  \"\" 0.25 1\n"
                                 "[ WaterDensity : 1 ]\n{ Flag:s Values:ff }\n  \"\" 0.25 1\n"
                                 "[ WebDensity : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0 0.5 1\n"
                                 "[ FogDensity : 1 ]\n{ Flag:s Values:ff }\n  \"\" 0.5 1\n"
                                 "[ FarClip : 1 ]\n{ Flag:s Values:f }\n  \"\" 8000\n"
                                 "[ TextureQuality : 1 ]\n{ Flag:s Values:ddd }\n  \"\" 2 1 0\n"
                                 "[ DynamicLights : 1 ]\n{ Flag:s Values:ddd }\n  \"\" 0 2 4\n"
                                 "[ ShadowsEnabled : 1 ]\n{ Flag:s Values:dd }\n  \"\" 0 1\n";

enum : s32
{
    PERFTEST_LOD = 0,
    PERFTEST_EFFECTS = 2,
    PERFTEST_FARCLIP = 3,
    PERFTEST_TEXTURE = 4,
    PERFTEST_LIGHTS = 5,
    PERFTEST_SHADOWS = 6,
};

class performance_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"front performance pc", dlg_performance_base::GetTemplate(), dlg_Creator<dlg_front_performance_pc>},
            {"options performance pc", dlg_performance_base::GetTemplate(),
             dlg_Creator<dlg_options_performance_pc>},
            {"pause options", dlg_pause_options::GetTemplate(), dlg_Creator<dlg_pause_options>},
            {"frontend options", dlg_frontend_options::GetTemplate(), dlg_Creator<dlg_frontend_options>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 4, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        const std::string Path = m_Config.File("ScalabilityDatabase.txt");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, PERFTEST_DATABASE, std::strlen(PERFTEST_DATABASE)));
        eng_SetScalabilityDatabaseName(Path.c_str());
        eng_LoadScalabilityDatabase();
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        m_pMgr->EndAllDialogs(m_pUser);
        audio_SetPlayObserver(nullptr);
        screens_SetShellHooks(nullptr);
        eng_ClearScalability();
        eng_SetScalabilityDatabaseName(nullptr);
        eng_SetDetailLevel(1);
        uitest_fixture::TearDown();
    }
    dlg_front_performance_pc* OpenFront()
    {
        return dynamic_cast<dlg_front_performance_pc*>(dlg_OpenScreen("front performance pc", 0x15));
    }
    std::vector<unsigned char> SettingsFile() const
    {
        return dumkin_test::ReadFileBytes(m_Config.Path() + "/The Dumkin Demo/PerformanceSettings2.bin");
    }

    dumkin_test::temp_dir m_Config;
    dumkin_test::scoped_env m_Env{"XDG_CONFIG_HOME", m_Config.Path()};
};
} // namespace

// Best, balanced and fastest show 12, 6 and 0 on the four 0-to-12 sliders
// and cannot be edited; custom makes the controls selectable. Restore
// default is balanced whatever the preset was.
TEST_F(performance_screens, PresetsShowTheirValuesAndRestoreIsBalanced)
{
    eng_SetDetailLevel(2);
    dlg_front_performance_pc* p = OpenFront();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPresetList()->GetSelection(), 2);
    EXPECT_TRUE(p->GetFrame()->GetFlag(WF_VISIBLE));
    struct row
    {
        s32 Preset;
        s32 Fraction;
        s32 Texture, Lights;
    };
    for (const row& r : {row{0, 12, 2, 4}, row{1, 6, 1, 2}, row{2, 0, 0, 0}})
    {
        SCOPED_TRACE(r.Preset);
        p->GetPresetList()->SetSelection(r.Preset);
        p->OnAccept(p->GetPresetList());
        EXPECT_EQ(eng_GetDetailLevel(), r.Preset);
        for (s32 i = 0; i < 4; i++)
            EXPECT_EQ(p->GetControlValue(i), r.Fraction) << i;
        EXPECT_EQ(p->GetControlValue(PERFTEST_TEXTURE), r.Texture);
        EXPECT_EQ(p->GetControlValue(PERFTEST_LIGHTS), r.Lights);
        for (s32 i = 0; i < PERF_CONTROL_COUNT; i++)
            EXPECT_TRUE(p->GetControl(i)->GetFlag(WF_STATIC)) << i;
    }
    p->GetPresetList()->SetSelection(3);
    p->OnAccept(p->GetPresetList());
    for (s32 i = 0; i < PERF_CONTROL_COUNT; i++)
        EXPECT_FALSE(p->GetControl(i)->GetFlag(WF_STATIC)) << i;
    p->OnAccept(p->GetRestoreButton());
    EXPECT_EQ(eng_GetDetailLevel(), 1);
    EXPECT_EQ(p->GetPresetList()->GetSelection(), 1);
    EXPECT_EQ(p->GetControlValue(PERFTEST_LOD), 6);
}

// Done with nothing changed writes no user value but still the 44-byte
// file: the ten user values as they were (the database's balanced values
// from the start-up) and the preset.
TEST_F(performance_screens, DoneWithoutChangeStillWritesTheFile)
{
    eng_SetDetailLevel(0);
    f32 Before[10];
    for (s32 i = 0; i < 10; i++)
        Before[i] = g_EngState.Scalability[i].User;
    dlg_front_performance_pc* p = OpenFront();
    ASSERT_NE(p, nullptr);
    p->OnAccept(p->GetDoneButton());
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
    const std::vector<unsigned char> Bytes = SettingsFile();
    ASSERT_EQ(Bytes.size(), 44u);
    for (s32 i = 0; i < 10; i++)
    {
        f32 v = 0.0f;
        std::memcpy(&v, &Bytes[size_t(i) * 4], 4);
        EXPECT_EQ(v, Before[i]) << i;
    }
    s32 Preset = -1;
    std::memcpy(&Preset, &Bytes[40], 4);
    EXPECT_EQ(Preset, 0);
}

// Custom editing: the effects slider writes the same fraction to the four
// densities; the texture slider is inverted; the lights slider is the value;
// a single-valued list keeps its value whatever the slider says; untouched
// controls write nothing.
TEST_F(performance_screens, CustomDoneWritesWhatChanged)
{
    eng_SetDetailLevel(3);
    dlg_front_performance_pc* p = OpenFront();
    ASSERT_NE(p, nullptr);
    p->SetControlValue(PERFTEST_EFFECTS, 3);
    p->SetControlValue(PERFTEST_FARCLIP, 2);
    p->SetControlValue(PERFTEST_TEXTURE, 2);
    p->SetControlValue(PERFTEST_LIGHTS, 3);
    p->SetControlValue(PERFTEST_SHADOWS, 0);
    p->OnAccept(p->GetDoneButton());
    for (const char* pName : {"ParticleDensity", "WaterDensity", "WebDensity", "FogDensity"})
    {
        SCOPED_TRACE(pName);
        EXPECT_FLOAT_EQ(eng_GetScalabilityPosition(pName, 1), 0.25f);
    }
    EXPECT_FLOAT_EQ(eng_GetScalabilityValue("ParticleDensity", 0, 1), 0.4375f);
    EXPECT_FLOAT_EQ(eng_GetScalabilityValue("WebDensity", 0, 1), 0.25f);
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 1), 8000.0f);
    EXPECT_EQ(eng_GetScalabilityValue("TextureQuality", -5, 1), 0.0f);
    EXPECT_EQ(eng_GetScalabilityValue("DynamicLights", -5, 1), 3.0f);
    EXPECT_EQ(eng_GetScalabilityValue("ShadowsEnabled", -5, 1), 0.0f);
    // LOD was not touched: its user value stays the balanced one of the start-up.
    EXPECT_EQ(eng_GetScalabilityValue("LODScale", 0, 1), 1.0f);
    const std::vector<unsigned char> Bytes = SettingsFile();
    ASSERT_EQ(Bytes.size(), 44u);
    s32 Preset = -1;
    std::memcpy(&Preset, &Bytes[40], 4);
    EXPECT_EQ(Preset, 3);

    // Opened again in custom mode, the controls show the user's values.
    dlg_front_performance_pc* q = OpenFront();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetControlValue(PERFTEST_EFFECTS), 3);
    EXPECT_EQ(q->GetControlValue(PERFTEST_TEXTURE), 2);
    EXPECT_EQ(q->GetControlValue(PERFTEST_LIGHTS), 3);
    EXPECT_EQ(q->GetControlValue(PERFTEST_SHADOWS), 0);
}

// The pause variant has its own title and returns to the pause options.
TEST_F(performance_screens, PauseVariantReturnsToThePauseOptions)
{
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
    dlg_options_performance_pc* p =
        dynamic_cast<dlg_options_performance_pc*>(dlg_OpenScreen("options performance pc", 5));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetTitleKey(), "IDS_PERFORMANCE_SCREEN");
    EXPECT_FALSE(p->GetFrame()->GetFlag(WF_VISIBLE));
    p->OnAccept(p->GetDoneButton());
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
    EXPECT_NE(dynamic_cast<dlg_pause_options*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
}

// In the demo the performance screens are the developer's: with the
// developer switch both option menus offer Performance.
TEST_F(performance_screens, DeveloperSwitchShowsPerformanceInTheMenus)
{
    static screens_shell_hooks s_Dev = screens_GetDefaultShellHooks();
    s_Dev.IsDevMode = []() -> qbool { return TRUE; };
    screens_SetShellHooks(&s_Dev);
    ASSERT_TRUE(screens_GetShellHooks().IsDemoMode());
    dlg_frontend_options* pFront = dynamic_cast<dlg_frontend_options*>(dlg_OpenScreen("frontend options", 0x15));
    ASSERT_NE(pFront, nullptr);
    EXPECT_TRUE(pFront->GetButton(5)->GetFlag(WF_VISIBLE));
    EXPECT_FALSE(pFront->GetButton(5)->GetFlag(WF_STATIC));
    m_pMgr->EndAllDialogs(m_pUser);
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
    dlg_pause_options* pPause = dynamic_cast<dlg_pause_options*>(dlg_OpenScreen("pause options", 0x15));
    ASSERT_NE(pPause, nullptr);
    EXPECT_TRUE(pPause->GetButton(5)->GetFlag(WF_VISIBLE));
}
