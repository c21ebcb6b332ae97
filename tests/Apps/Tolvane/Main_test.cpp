// The application shell's own rules: the frame cap and the frame statistics,
// the choice of the data root and search roots, the manager start/stop
// guard, the game speed clamp and the developer's debug keys. The whole program is run by
// dumkin_program_test.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Apps/Tolvane/Main.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/Input/dinput8_testkit.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "q_time.h"
#include "test_support.h"

TEST(main_loop, FrameCapSleepsTheRestOf33Ms)
{
    struct row
    {
        const char* pName;
        f32 SinceLastMs;
        s32 SleepMs;
    };
    const row Rows[] = {
        {"40 ms frame sleeps not at all", 40.0f, 0}, {"10 ms frame sleeps 23 ms", 10.0f, 23},
        {"exactly 33 ms", 33.0f, 0},                  {"32.5 ms truncates to 0", 32.5f, 0},
        {"fraction truncated", 12.7f, 20},            {"no time at all", 0.0f, 33},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(main_FrameCapSleepMs(R.SinceLastMs), R.SleepMs);
    }
}

TEST(main_loop, FrameHistogramBucketIsRounded60HzPeriodsClampedTo8)
{
    struct row
    {
        f32 FrameMs;
        s32 Bucket;
    };
    // frame time x 0.06, rounded to nearest, 0..8
    const row Rows[] = {{0.0f, 0}, {8.0f, 0}, {9.0f, 1}, {16.7f, 1}, {24.0f, 1}, {25.0f, 2},
                        {33.0f, 2}, {50.0f, 3}, {133.0f, 8}, {1000.0f, 8}, {-5.0f, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.FrameMs);
        EXPECT_EQ(main_FrameBucket(R.FrameMs), R.Bucket);
    }
}

static qtick s_MainTestClock = 0;
static qtick main_TestClock()
{
    return s_MainTestClock;
}

TEST(main_loop, FramesPerSecondOnceASecondHasAccumulated)
{
    q_TimeSetSourceForTests(main_TestClock);
    s_MainTestClock = 1000;
    UpdateFrameStats(); // starts the stopwatch: a frame of no time
    s32 Before[MAIN_FRAME_HISTOGRAM];
    for (s32 i = 0; i < MAIN_FRAME_HISTOGRAM; i++)
        Before[i] = main_GetFrameHistogram()[i];

    // 24 frames of 40 ms after the first: 960 ms, then the 25th reaches 1000.
    for (s32 i = 0; i < 24; i++)
    {
        s_MainTestClock += 40;
        UpdateFrameStats();
    }
    f32 BeforeSecond = main_GetFramesPerSecond();
    s_MainTestClock += 40;
    UpdateFrameStats();
    q_TimeSetSourceForTests(nullptr);

    EXPECT_EQ(main_GetFrameHistogram()[2] - Before[2], 25); // 40 ms = 2.4 periods
    // 26 frames counted (the zero-time first one too) over 1000 ms.
    EXPECT_FLOAT_EQ(main_GetFramesPerSecond(), 26.0f);
    EXPECT_NE(BeforeSecond, main_GetFramesPerSecond());
}

namespace fs = std::filesystem;

TEST(main_boot, DataRootIsTheStartFolderWithCommonAndBecomesTheWorkingFolderOnce)
{
    const fs::path Saved = fs::current_path();
    const dumkin_test::temp_dir Scratch;
    const fs::path Base = Scratch.Path();
    const fs::path Data = Base / "data";
    const fs::path Elsewhere = Base / "elsewhere";
    fs::create_directories(Data / "CoMmOn");
    fs::create_directories(Elsewhere);
    g_RscMgr.Init();

    fs::current_path(Data);
    SetResourcePaths("Hamlet");
    const std::string Root = Data.string();
    EXPECT_EQ(std::string(main_GetDataRoot()), Root);
    EXPECT_EQ(fs::current_path(), Data);
    EXPECT_EQ(std::string(g_RscMgr.GetRootPath(0)), Root + "/Levels/Hamlet/");
    EXPECT_EQ(std::string(g_RscMgr.GetRootPath(1)), Root + "/Common/");
    EXPECT_EQ(std::string(g_RscMgr.GetRootPath(2)), Root + "/");
    EXPECT_EQ(std::string(g_RscMgr.GetRootPath(3)), "");

    // A level name that could leave the data root never becomes the level folder.
    for (const char* pBad : {"../Elsewhere", "..", "/etc", "a\\b"})
    {
        SCOPED_TRACE(pBad);
        SetResourcePaths(pBad);
        EXPECT_EQ(std::string(g_RscMgr.GetRootPath(0)), Root + "/Levels/");
    }

    // Later calls change the roots but never the working folder; a folder
    // without "common" falls back to the configured or development root.
    fs::current_path(Elsewhere);
    SetResourcePaths("");
    EXPECT_EQ(fs::current_path(), Elsewhere);
    EXPECT_NE(std::string(main_GetDataRoot()), Elsewhere.string());
    EXPECT_STREQ(main_GetDataRoot(), MAIN_DEVELOPMENT_ROOT);

    g_RscMgr.Kill();
    fs::current_path(Saved);
}

TEST(main_boot, ManagersStartAndStopOnceEach)
{
    EXPECT_FALSE(g_Main.bManagersInit);
    InitManagers();
    EXPECT_TRUE(g_Main.bManagersInit);
    EXPECT_TRUE(g_LogicMgr.IsInitialised());
    g_LogicMgr.Kill(); // a second InitManagers must not start it again
    InitManagers();
    EXPECT_FALSE(g_LogicMgr.IsInitialised());
    g_LogicMgr.Init(10.0f, 128.0f, 100.0f);

    KillManagers();
    EXPECT_FALSE(g_Main.bManagersInit);
    EXPECT_FALSE(g_LogicMgr.IsInitialised());
    g_LogicMgr.Init(10.0f, 128.0f, 100.0f); // a second KillManagers must not stop it
    KillManagers();
    EXPECT_TRUE(g_LogicMgr.IsInitialised());
    g_LogicMgr.Kill();
    g_RscMgr.Kill();
}

TEST(main_boot, GameSpeedIsClampedTo0Through2)
{
    struct row
    {
        f32 Asked, Kept;
    };
    const row Rows[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}, {3.0f, 2.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Asked);
        g_App.SetGameSpeed(R.Asked);
        EXPECT_EQ(g_App.GetGameSpeed(), R.Kept);
    }
    g_App.SetGameSpeed(1.0f);
}

// The developer's debug keys through the real input layer: F1 (and F2, F3)
// pause the logic clock and let it run again, and keypad Enter's capture is
// asked for in the user's data folder (beside the save games), not the data folder.
TEST(main_debug_keys, PauseTogglesAndCapturesGoToTheUserDataFolder)
{
    const dumkin_test::temp_dir Scratch;
    const fs::path Base = Scratch.Path();
    const char* pOldData = getenv("XDG_DATA_HOME");
    const std::string OldData = pOldData ? pOldData : "";
    setenv("XDG_DATA_HOME", Base.c_str(), 1);
    g_RscMgr.Init();
    ASSERT_TRUE(dinputtest_Start());
    ASSERT_EQ(input_Init(nullptr), 1);
    input_UpdateState();
    g_LogicMgr.Init(10.0f, 128.0f, 100.0f);
    g_Main.bDeveloper = TRUE;

    const std::string Capture = main_CapturePath("0000ABCD_00001234").Get();
    EXPECT_EQ(Capture, (Base / "The Dumkin Demo" / "0000ABCD_00001234").string());
    EXPECT_TRUE(fs::is_directory(Base / "The Dumkin Demo")) << "made on demand";

    // Each press flips the clock: paused, running, and F2 and F3 likewise.
    const struct
    {
        s32 Dik;
        bool bPaused;
    } Presses[] = {{DIK_F1, true}, {DIK_F1, false}, {DIK_F2, true}, {DIK_F3, false}};
    for (const auto& P : Presses)
    {
        SCOPED_TRACE(P.Dik);
        dinputtest_PushKey(P.Dik, true);
        PauseTest();
        EXPECT_EQ(g_LogicMgr.IsPaused() != FALSE, P.bPaused);
        dinputtest_PushKey(P.Dik, false);
        PauseTest();
        EXPECT_EQ(g_LogicMgr.IsPaused() != FALSE, P.bPaused) << "letting go changes nothing";
    }

    // Keypad Enter asks for a capture named after a new GUID, in that folder.
    dinputtest_PushKey(DIK_NUMPADENTER, true);
    PauseTest();
    dinputtest_PushKey(DIK_NUMPADENTER, false);
    PauseTest();
    EXPECT_TRUE(g_Main.bCapturePending);
    const std::string Asked = g_Main.CaptureName;
    EXPECT_EQ(Asked.rfind((Base / "The Dumkin Demo").string() + "/", 0), 0u) << Asked;
    g_Main.bCapturePending = FALSE;
    g_Main.bCaptureOverlays = FALSE;

    g_Main.bDeveloper = FALSE;
    // Without a device every frame paused on the options page.
    ladybug_sprite_list::Clear();
    g_LogicMgr.Kill();
    input_Kill();
    dinputtest_Stop();
    g_RscMgr.Kill();
    if (pOldData)
        setenv("XDG_DATA_HOME", OldData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
