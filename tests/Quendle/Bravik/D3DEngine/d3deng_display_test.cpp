// Engine core with a display (SDL's offscreen driver, a real GL context): the
// single-instance check, F9 and a simulated device loss running the reset
// handlers, gamma without a settable ramp, screenshots and save thumbnails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_bitmap.h"
#include "q_color.h"
#include "q_plus.h"
#include "test_support.h"

namespace
{
// Every test process gets its own runtime and settings folders, so test
// processes that run side by side never meet each other's instance lock.
struct engdisp_env
{
    engdisp_env()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("DUMKIN_NONINTERACTIVE", "1", 1);
        setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", Config.Path().c_str(), 1);
    }
    dumkin_test::temp_dir Runtime;
    dumkin_test::temp_dir Config;
    dumkin_test::temp_dir Work;
};

engdisp_env& engdisp_Env()
{
    static engdisp_env s_Env;
    return s_Env;
}

void engdisp_WriteDisplaySettings(s32 Windowed, s32 W, s32 H)
{
    std::string Dir = engdisp_Env().Config.Path() + "/The Dumkin Demo";
    mkdir(Dir.c_str(), 0700);
    f32 Gamma = 1.0f;
    s32 Depth = 32;
    u8 b[20];
    memcpy(b, &Gamma, 4);
    memcpy(b + 4, &Depth, 4);
    memcpy(b + 8, &Windowed, 4);
    memcpy(b + 12, &W, 4);
    memcpy(b + 16, &H, 4);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir + "/DisplaySettings.bin", b, sizeof(b)));
}
// Whether a lock on the file can be taken now (none is held on it).
bool engdisp_CanLock(const std::string& Path)
{
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool bFree = Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0;
    if (Fd >= 0)
        close(Fd);
    return bFree;
}
} // namespace

// One lock per settings folder: the file the game names beside its settings
// (in the data's own folder when the user has none) whatever the runtime
// folder, so copies started with different runtime folders meet; when it
// names none, the runtime folder's, else the settings folder's. The refusal
// says only that the game runs already (nothing of the device).
TEST(eng_Instance, SecondStartIsRefused)
{
    engdisp_env& Env = engdisp_Env();
    const std::string Runtime = Env.Runtime.Path();
    const dumkin_test::temp_dir OtherRuntime;
    const std::string Other = OtherRuntime.Path();
    const std::string Settings = Env.Config.Path() + "/The Dumkin Demo/The Dumkin.lock";
    const std::string DataFolder = Env.Work.Path() + "/data/common/the dumkin demo";
    std::error_code Ec;
    ASSERT_TRUE(std::filesystem::create_directories(DataFolder, Ec)) << Ec.message();
    const std::string Given = DataFolder + "/The Dumkin.lock";
    const char* const pNoFolder = "/proc/no-such-folder";
    const struct
    {
        const char* pName;
        const char* pRuntime; // XDG_RUNTIME_DIR of the first copy, null unset
        const char* pSecond;  // and of the second
        const char* pGiven;   // eng_SetInstanceLockFile
        std::string LockFile;
    } Rows[] = {
        {"runtime folder", Runtime.c_str(), Runtime.c_str(), nullptr, Runtime + "/The Dumkin.lock"},
        {"no runtime folder", nullptr, nullptr, nullptr, Settings},
        {"runtime folder that cannot hold it", pNoFolder, pNoFolder, nullptr, Settings},
        {"runtime folder, a file named", Runtime.c_str(), Runtime.c_str(), Given.c_str(), Given},
        {"no runtime folder, a file named", nullptr, nullptr, Given.c_str(), Given},
        {"runtime folder that cannot hold it, a file named", pNoFolder, pNoFolder, Given.c_str(), Given},
        {"a file named, the second copy with another runtime folder", Runtime.c_str(), Other.c_str(), Given.c_str(),
         Given},
        {"a file named, the second copy with none", Runtime.c_str(), nullptr, Given.c_str(), Given},
        {"a file named, the first copy with none", nullptr, Runtime.c_str(), Given.c_str(), Given},
    };
    const auto SetRuntime = [](const char* pRuntime) {
        if (pRuntime)
            setenv("XDG_RUNTIME_DIR", pRuntime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        SetRuntime(R.pRuntime);
        eng_SetInstanceLockFile(R.pGiven);
        ASSERT_TRUE(eng_AcquireInstanceLock());
        EXPECT_EQ(access(R.LockFile.c_str(), F_OK), 0) << R.LockFile;
        // The child is a second copy: its own lock attempt meets the one held here.
        EXPECT_EXIT(
            {
                eng_ReleaseInstanceLock();
                SetRuntime(R.pSecond);
                eng_OpenDisplay();
            },
            testing::ExitedWithCode(1),
            "^Dumkin Error: The Dumkin is already running\\.\nThe application will now exit\\.\n$");
        eng_ReleaseInstanceLock();
        for (const std::string& File : {Runtime + "/The Dumkin.lock", Other + "/The Dumkin.lock", Settings, Given})
        {
            if (File != R.LockFile)
            {
                EXPECT_NE(access(File.c_str(), F_OK), 0) << File << " is made too";
            }
            remove(File.c_str());
        }
    }
    eng_SetInstanceLockFile(nullptr);
    setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
}

// A lock file that cannot be made, and a link or anything but a regular file
// in its place (one planted in a shared data folder), leave the check off
// with a line that says where and why in words. Nothing is made where a link
// points, and the file it points to is not locked.
TEST(eng_Instance, NoLockFileSaysWhy)
{
    engdisp_env& Env = engdisp_Env();
    const dumkin_test::temp_dir Scratch;
    const std::string Folder = Scratch.Path();
    const std::string Target = Folder + "/target";
    const std::string Missing = Folder + "/missing";
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Target, "kept", 4));
    const std::string ToFile = Folder + "/to-file.lock";
    const std::string ToNothing = Folder + "/to-nothing.lock";
    const std::string Fifo = Folder + "/fifo.lock";
    ASSERT_EQ(symlink(Target.c_str(), ToFile.c_str()), 0);
    ASSERT_EQ(symlink(Missing.c_str(), ToNothing.c_str()), 0);
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    const struct
    {
        const char* pName;
        std::string Given;
        const char* pWhy;
    } Rows[] = {
        {"no such folder", "/proc/no-such-folder/The Dumkin.lock", "No such file or directory"},
        {"a folder of that name", Folder, "Is a directory"},
        {"a link to a file", ToFile, "Is a symbolic link"},
        {"a link to no file", ToNothing, "Is a symbolic link"},
        {"a FIFO", Fifo, "Is not a regular file"},
    };
    unsetenv("XDG_RUNTIME_DIR");
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        eng_SetInstanceLockFile(R.Given.c_str());
        debug_capture Capture;
        EXPECT_TRUE(eng_AcquireInstanceLock());
        EXPECT_EQ(Capture.Get(), "eng_AcquireInstanceLock: no lock file can be made at \"" + R.Given +
                                     "\": " + R.pWhy + "; not checking for another copy\n");
        EXPECT_TRUE(engdisp_CanLock(Target)) << "the file a link points to is locked";
        // Nothing is held: the next attempt tries again.
        Capture.Clear();
        EXPECT_TRUE(eng_AcquireInstanceLock());
        EXPECT_TRUE(Capture.Contains(R.pWhy));
        eng_ReleaseInstanceLock();
    }
    EXPECT_NE(access(Missing.c_str(), F_OK), 0) << "made where the link points";
    EXPECT_EQ(dumkin_test::ReadFileBytes(Target), std::vector<unsigned char>({'k', 'e', 'p', 't'}));
    eng_SetInstanceLockFile(nullptr);
    setenv("XDG_RUNTIME_DIR", Env.Runtime.Path().c_str(), 1);
}

TEST(eng_Instance, FatalErrorTexts)
{
    struct row
    {
        const char* pName;
        HRESULT Code;
        const char* pPattern;
    };
    const row Rows[] = {
        {"named device error", D3DERR_DEVICELOST, "Dumkin Error: Boom\n\nDevice Lost\nThe application will now exit\\.\n\n"},
        {"other code", E_FAIL, "Dumkin Error: Boom\n\nError code 80004005\nThe application will now exit\\.\n\n"},
        {"no code", 0, "Dumkin Error: Boom\nThe application will now exit\\.\n\nSSE"},
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        EXPECT_EXIT(eng_FatalError(nullptr, "Boom", r.Code), testing::ExitedWithCode(1), r.pPattern);
    }
}

namespace
{
std::vector<std::string> s_EngDispCalls;
IDirect3DVertexBuffer8* s_pEngDispVB = nullptr;

// A holder of a default-pool buffer: the device can only be reset once it is gone.
void engdisp_Release(void*)
{
    s_EngDispCalls.push_back("release");
    if (s_pEngDispVB)
        s_pEngDispVB->Release();
    s_pEngDispVB = nullptr;
}
void engdisp_Restore(void*)
{
    s_EngDispCalls.push_back("restore");
    g_EngState.pd3dDevice->CreateVertexBuffer(1024, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &s_pEngDispVB);
}
} // namespace

class eng_Display : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        engdisp_Env();
        engdisp_WriteDisplaySettings(1, 640, 480);
        static char s_Name[] = "dumkin";
        static char* s_Argv[] = {s_Name};
        s32 Argc = 1;
        char** ppArgv = s_Argv;
        eng_Init(&Argc, &ppArgv);
        eng_OpenDisplay();
    }
    static void TearDownTestSuite() { eng_ShutdownForTests(); }
};

TEST_F(eng_Display, OpensTheSavedWindowedMode)
{
    eng_state& E = g_EngState;
    ASSERT_NE(E.pd3dDevice, nullptr);
    EXPECT_NE(E.Window, nullptr);
    EXPECT_EQ(E.Params.Windowed, 1);
    EXPECT_EQ(eng_GetWidth(), 640);
    EXPECT_EQ(eng_GetHeight(), 480);
    EXPECT_EQ(E.ColorDepth, 32);
    EXPECT_FALSE(eng_IsWindowClosed());
    EXPECT_EQ(E.MinWidth, 640);
    EXPECT_EQ(E.MinHeight, 480);
    // Two tasks in one frame: the second only logs, both may draw.
    debug_capture Capture;
    EXPECT_EQ(eng_Begin("first"), 1);
    EXPECT_EQ(eng_Begin(nullptr), 1);
    EXPECT_TRUE(Capture.Contains("Nested begin scene (current Unspecified, last first)"));
    eng_End();
    eng_PageFlip();
    // A frame that opens no task still flips.
    qtick Before = eng_GetLastFlipTime();
    usleep(2000);
    eng_PageFlip();
    EXPECT_GT(eng_GetLastFlipTime(), Before);
}

TEST_F(eng_Display, F9AndDeviceLossRunTheResetHandlers)
{
    eng_state& E = g_EngState;
    ASSERT_NE(E.pd3dDevice, nullptr);
    s_EngDispCalls.clear();
    engdisp_Restore(nullptr);
    s_EngDispCalls.clear();
    s32 Handler = eng_RegisterResetHandler(nullptr, engdisp_Release, engdisp_Restore, 0);

    // F9 does nothing until the toggle is enabled.
    eng_KeyUp(ENG_KEY_F9);
    EXPECT_EQ(E.bResetPending, 0);
    eng_SetWindowToggle(1);
    eng_KeyUp(ENG_KEY_F9);
    EXPECT_EQ(E.bResetPending, 1);
    {
        // A reset the program asks for loses nothing: it says so.
        debug_capture Quiet;
        ASSERT_EQ(eng_Begin("after F9"), 1);
        EXPECT_FALSE(Quiet.Contains("Lost D3D Device"));
        EXPECT_TRUE(Quiet.Contains("Reset D3D Device\n"));
    }
    eng_End();
    eng_PageFlip();
    EXPECT_EQ(E.Params.Windowed, 0);
    EXPECT_EQ(E.bResetPending, 0);
    std::vector<std::string> Expected = {"release", "restore"};
    EXPECT_EQ(s_EngDispCalls, Expected);

    // And back to a window.
    eng_KeyUp(ENG_KEY_F9);
    ASSERT_EQ(eng_Begin("after second F9"), 1);
    eng_End();
    eng_PageFlip();
    EXPECT_EQ(E.Params.Windowed, 1);
    Expected = {"release", "restore", "release", "restore"};
    EXPECT_EQ(s_EngDispCalls, Expected);

    // A simulated loss: nothing is drawn until the device can be reset.
    s_EngDispCalls.clear();
    debug_capture Capture;
    d3dtest_BeginDeviceLoss(E.pd3dDevice);
    EXPECT_EQ(eng_Begin("lost"), 0);
    EXPECT_EQ(eng_Begin("still lost"), 0);
    EXPECT_EQ(E.bDeviceLost, 1);
    EXPECT_TRUE(Capture.Contains("Lost D3D Device\n"));
    EXPECT_TRUE(Capture.Contains("Lost D3D Device (duplicate 1)\n"));
    Expected = {"release"};
    EXPECT_EQ(s_EngDispCalls, Expected);
    d3dtest_EndDeviceLoss(E.pd3dDevice);
    ASSERT_EQ(eng_Begin("restored"), 1);
    eng_End();
    eng_PageFlip();
    EXPECT_EQ(E.bDeviceLost, 0);
    Expected = {"release", "restore"};
    EXPECT_EQ(s_EngDispCalls, Expected);

    eng_SetWindowToggle(0);
    eng_UnregisterResetHandler(Handler);
    if (s_pEngDispVB)
        s_pEngDispVB->Release();
    s_pEngDispVB = nullptr;
    // Full screen took the closest display mode; the next tests start from 640 x 480 again.
    eng_RequestModeChange(640, 480, D3DFMT_A8R8G8B8, 1);
    ASSERT_EQ(eng_Begin("back to 640 x 480"), 1);
    eng_End();
    eng_PageFlip();
    EXPECT_EQ(eng_GetWidth(), 640);
    EXPECT_EQ(E.bDeviceLost, 0);
}

TEST_F(eng_Display, WindowedGammaIsATableOnly)
{
    ASSERT_EQ(g_EngState.Params.Windowed, 1);
    eng_SetGamma(2.0f);
    EXPECT_EQ(g_EngState.GammaMode, 3);
    const u8* pTable = eng_GetGammaTable();
    ASSERT_NE(pTable, nullptr);
    // (128 / 255) ^ (1 / 2) x 255 = 180.66, truncated.
    EXPECT_EQ(pTable[128], 180);
    EXPECT_EQ(pTable[0], 0);
    EXPECT_EQ(pTable[255], 255);
    eng_SetGamma(-1.0f);
    eng_SetGamma(0.0f);
    EXPECT_EQ(eng_GetGamma(), 2.0f);
    eng_SetGamma(1.0f);
    EXPECT_EQ(g_EngState.GammaMode, 0);
    EXPECT_EQ(eng_GetGammaTable(), nullptr);
}

TEST_F(eng_Display, ScreenshotAndThumbnailAreReadable)
{
    char Old[1024];
    ASSERT_NE(getcwd(Old, sizeof(Old)), nullptr);
    ASSERT_EQ(chdir(engdisp_Env().Work.Path().c_str()), 0);

    eng_SetBackColor(0xFF204080);
    ASSERT_EQ(eng_Begin("capture"), 1);
    eng_SaveScreenImage("thumb", 200, 150, 0);
    eng_Screenshot(nullptr);
    eng_End();
    eng_PageFlip();
    eng_SetBackColor(0);

    qbitmap Thumb;
    ASSERT_TRUE(Thumb.Load("thumb.qbmp"));
    EXPECT_EQ(Thumb.GetWidth(), 200);
    EXPECT_EQ(Thumb.GetHeight(), 150);
    EXPECT_EQ(Thumb.GetFormat(), QBM_FMT_32_ARGB_8888);
    // The whole screen is shrunk into the picture: its corners too (the
    // textures behind the capture may be larger than the screen and the
    // picture, and their padding must not show).
    qcolor C;
    const s32 Points[][2] = {{100, 75}, {0, 0}, {199, 0}, {0, 149}, {199, 149}};
    for (const auto& P : Points)
    {
        SCOPED_TRACE(std::to_string(P[0]) + "," + std::to_string(P[1]));
        Thumb.GetPixelColor(&C, P[0], P[1], 0);
        EXPECT_EQ(C.R, 0x20);
        EXPECT_EQ(C.G, 0x40);
        EXPECT_EQ(C.B, 0x80);
        EXPECT_EQ(C.A, 0xFF);
    }

    qbitmap Shot;
    ASSERT_TRUE(auxbitmap_LoadTGA(&Shot, "PCScreenshot001.tga"));
    EXPECT_EQ(Shot.GetWidth(), g_EngState.WorkWidth);
    EXPECT_EQ(Shot.GetHeight(), g_EngState.WorkHeight);
    Shot.GetPixelColor(&C, 10, 10, 0);
    EXPECT_EQ(C.R, 0x20);
    EXPECT_EQ(C.G, 0x40);
    EXPECT_EQ(C.B, 0x80);
    EXPECT_EQ(access("PCScreenshot002.tga", F_OK), -1);

    ASSERT_EQ(chdir(Old), 0);
}

// A thumbnail goes through a hidden temporary and reports whether it was
// written; a failed write keeps the old file and leaves no temporary, and a
// temporary of a killed run (old visible name or hidden one) is removed.
TEST_F(eng_Display, ThumbnailWriteReportsFailureAndKeepsTheOldFile)
{
    char Old[1024];
    ASSERT_NE(getcwd(Old, sizeof(Old)), nullptr);
    ASSERT_EQ(chdir(engdisp_Env().Work.Path().c_str()), 0);
    FILE* pStale = fopen("keep.qbmp.tmp", "wb");
    ASSERT_NE(pStale, nullptr);
    fclose(pStale);

    eng_SetBackColor(0xFF204080);
    ASSERT_EQ(eng_Begin("capture"), 1);
    EXPECT_TRUE(eng_SaveScreenImage("keep", 40, 30, 0));
    EXPECT_EQ(access("keep.qbmp.tmp", F_OK), -1);
    EXPECT_EQ(access(".keep.qbmp.tmp", F_OK), -1);
    // Nothing can be written where a folder holds the temporary's name.
    ASSERT_EQ(mkdir(".keep.qbmp.tmp", 0700), 0);
    EXPECT_FALSE(eng_SaveScreenImage("keep", 20, 10, 0));
    EXPECT_FALSE(eng_SaveScreenImage("no_such_folder/thumb", 20, 10, 0));
    eng_End();
    eng_PageFlip();
    eng_SetBackColor(0);

    qbitmap Thumb;
    ASSERT_TRUE(Thumb.Load("keep.qbmp"));
    EXPECT_EQ(Thumb.GetWidth(), 40);
    EXPECT_EQ(access("no_such_folder", F_OK), -1);
    rmdir(".keep.qbmp.tmp");
    ASSERT_EQ(chdir(Old), 0);
}

namespace
{
std::vector<std::string> s_EngDispDrops;
void engdisp_Drop(const char* pName, s32 Index)
{
    s_EngDispDrops.push_back(std::string(pName) + "@" + std::to_string(Index));
}

gldisplay_event engdisp_Event(gldisplay_event_type Type)
{
    gldisplay_event Ev = {};
    Ev.Type = Type;
    Ev.hWnd = g_EngState.Window;
    return Ev;
}
} // namespace

TEST_F(eng_Display, WindowEventsFeedTheEngineState)
{
    eng_state& E = g_EngState;
    gldisplay_event Ev = engdisp_Event(GLDISPLAY_EVENT_FOCUS_GAINED);
    eng_WndProc(&Ev);
    EXPECT_TRUE(eng_IsWindowActive());

    struct row
    {
        const char* pName;
        s32 W, H;
        bool bReset;
    };
    // A reset is queued only when both sides change; a window is never
    // smaller than 640 x 480.
    const row Rows[] = {
        {"width only", 800, 480, false},
        {"height only", 640, 600, false},
        {"both", 800, 600, true},
        {"below the minimum", 300, 200, false},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        E.bResetPending = 0;
        Ev = engdisp_Event(GLDISPLAY_EVENT_RESIZED);
        Ev.Width = r.W;
        Ev.Height = r.H;
        eng_WndProc(&Ev);
        EXPECT_EQ(E.bResetPending != 0, r.bReset);
        if (r.bReset)
        {
            EXPECT_EQ(E.PendingParams.BackBufferWidth, (u32)r.W);
            EXPECT_EQ(E.PendingParams.BackBufferHeight, (u32)r.H);
        }
    }
    s32 W = 0, H = 0;
    gldisplay_GetClientSize(E.Window, &W, &H);
    EXPECT_GE(W, 640);
    EXPECT_GE(H, 480);
    E.bResetPending = 0;
    E.PendingParams = {};

    // The wheel adds up notches until read; buttons set and clear their flags.
    Ev = engdisp_Event(GLDISPLAY_EVENT_MOUSE_WHEEL);
    Ev.Wheel = 1.0f;
    eng_WndProc(&Ev);
    Ev.Wheel = -0.5f;
    eng_WndProc(&Ev);
    EXPECT_EQ(eng_GetWheelStep(), 0.5f);
    EXPECT_EQ(eng_GetWheelStep(), 0.0f);
    Ev = engdisp_Event(GLDISPLAY_EVENT_MOUSE_BUTTON);
    Ev.Button = 1;
    Ev.bDown = 1;
    eng_WndProc(&Ev);
    EXPECT_EQ(eng_IsRightButtonDown(), 1);
    EXPECT_EQ(eng_IsLeftButtonDown(), 0);
    Ev.bDown = 0;
    eng_WndProc(&Ev);
    EXPECT_EQ(eng_IsRightButtonDown(), 0);
    Ev = engdisp_Event(GLDISPLAY_EVENT_MOUSE_MOVE);
    Ev.X = 12;
    Ev.Y = 34;
    eng_WndProc(&Ev);
    EXPECT_EQ(eng_GetMouseX(), 12.0f);
    EXPECT_EQ(eng_GetMouseY(), 34.0f);
    EXPECT_LT(eng_GetTimeSinceMouseMove(), 1000);

    // A dropped file goes to the callback with the window's index.
    s_EngDispDrops.clear();
    Ev = engdisp_Event(GLDISPLAY_EVENT_DROP_FILE);
    q_strcpy(Ev.Text, "level.txt");
    eng_WndProc(&Ev);
    eng_SetDropFileCallback(engdisp_Drop);
    eng_WndProc(&Ev);
    Ev.hWnd = nullptr;
    eng_WndProc(&Ev);
    eng_SetDropFileCallback(nullptr);
    EXPECT_EQ(s_EngDispDrops, std::vector<std::string>{"level.txt@0"});

    // Closing the window ends the game's loops: nothing is drawn any more.
    Ev = engdisp_Event(GLDISPLAY_EVENT_CLOSE);
    eng_WndProc(&Ev);
    EXPECT_TRUE(eng_IsWindowClosed());
    EXPECT_EQ(eng_Begin("closed"), 0);
    eng_PageFlip();
    E.bDeviceReady = 1;
    gldisplay_ShowWindow(E.Window, true);
}

namespace
{
qtick s_EngDispNow = 0;
qtick engdisp_Clock()
{
    return s_EngDispNow;
}
} // namespace

TEST_F(eng_Display, FrameRateOverTheLastEightFlips)
{
    s_EngDispNow = 100000;
    q_TimeSetSourceForTests(engdisp_Clock);
    eng_PageFlip();
    for (s32 i = 0; i < 8; i++)
    {
        s_EngDispNow += 25;
        eng_PageFlip();
    }
    EXPECT_EQ(eng_GetLastFlipTime(), s_EngDispNow);
    EXPECT_EQ(eng_GetFPS(), 40.0f);
    s_EngDispNow += 50;
    eng_PageFlip();
    EXPECT_EQ(eng_GetFPS(), 8000.0f / 225.0f);
    q_TimeSetSourceForTests(nullptr);
}

namespace
{
input_playback_frame s_EngDispPlay;
void engdisp_Play(input_playback_frame* pFrame)
{
    *pFrame = s_EngDispPlay;
}
} // namespace

// A recorded run is frame-exact: the recorded pointer's move is new input on
// its own frame, and the time since it goes by page flips (60 a second) however
// far the clock runs meanwhile, as on a slow or loaded machine.
TEST_F(eng_Display, RecordedPointerTimeGoesByFrames)
{
    const qtick Second = q_GetTicksPerSecond();
    s_EngDispNow = 500000;
    q_TimeSetSourceForTests(engdisp_Clock);
    memset(&s_EngDispPlay, 0, sizeof(s_EngDispPlay));
    input_SetPlayback(engdisp_Play);
    s_EngDispPlay.bPointer = TRUE;
    s_EngDispPlay.PointerX = 316;
    s_EngDispPlay.PointerY = 381;
    EXPECT_NE(input_UpdateState(), 0);
    EXPECT_EQ(eng_GetTimeSinceMouseMove(), 0);
    EXPECT_EQ(input_GetValue(INPUT_MOUSE_X_DISP), 0.0f) << "the first placing is no motion";
    for (s32 i = 0; i < 10; i++)
    {
        s_EngDispNow += 1000;
        eng_PageFlip();
        EXPECT_EQ(input_UpdateState(), 0) << "the pointer held still is no new input";
        EXPECT_EQ(input_GetValue(INPUT_MOUSE_Y_DISP), 0.0f);
    }
    EXPECT_EQ(eng_GetTimeSinceMouseMove(), Second * 10 / 60);
    // A move is the mouse's motion on its frame, in the device's tenths of a pixel.
    s_EngDispPlay.PointerX = 212;
    s_EngDispPlay.PointerY = 401;
    EXPECT_NE(input_UpdateState(), 0);
    EXPECT_EQ(eng_GetTimeSinceMouseMove(), 0);
    EXPECT_EQ(eng_GetMouseX(), 212.0f);
    EXPECT_FLOAT_EQ(input_GetValue(INPUT_MOUSE_X_DISP), -10.4f);
    EXPECT_FLOAT_EQ(input_GetValue(INPUT_MOUSE_Y_DISP), 2.0f);
    input_UpdateState();
    EXPECT_EQ(input_GetValue(INPUT_MOUSE_X_DISP), 0.0f) << "held still again";

    // A run without a pointer does not read the window's cursor: it has not
    // moved, whatever the clock says.
    s_EngDispPlay.bPointer = FALSE;
    input_UpdateState();
    EXPECT_GE(eng_GetTimeSinceMouseMove(), Second * 60);
    input_SetPlayback(nullptr);
    q_TimeSetSourceForTests(nullptr);
}

// A window that changed size without a size message the device acts on (a
// change of one side only, a window system that sized it otherwise than
// asked): the next frame's device takes the window's drawable size.
TEST_F(eng_Display, TheDeviceFollowsTheWindowsDrawable)
{
    eng_state& E = g_EngState;
    ASSERT_EQ(eng_GetWidth(), 640);
    RECT Rc = {};
    gldisplay_GetWindowRect(E.Window, &Rc);
    for (const s32 Width : {800, 640})
    {
        SCOPED_TRACE(Width);
        gldisplay_SetWindowRect(E.Window, Rc.left, Rc.top, Width, 480);
        ASSERT_EQ(eng_Begin("drawable"), 1);
        eng_End();
        eng_PageFlip();
        EXPECT_EQ(eng_GetWidth(), Width);
        EXPECT_EQ(eng_GetHeight(), 480);
        EXPECT_EQ(E.bResetPending, 0);
    }
}

TEST_F(eng_Display, ModeRequestWinsOverToggleInOneReset)
{
    eng_state& E = g_EngState;
    ASSERT_EQ(E.Params.Windowed, 1);
    debug_capture Capture;
    EXPECT_FALSE(OnUserReset());
    EXPECT_TRUE(Capture.Contains("Cutting out of OnUserReset"));

    s_EngDispCalls.clear();
    s32 Handler = eng_RegisterResetHandler(nullptr, engdisp_Release, engdisp_Restore, 0);
    ToggleWindowed();
    eng_RequestModeChange(800, 600, D3DFMT_A8R8G8B8, 1);
    ASSERT_EQ(eng_Begin("mode"), 1);
    eng_End();
    eng_PageFlip();
    EXPECT_EQ(E.Params.Windowed, 1);
    EXPECT_EQ(eng_GetWidth(), 800);
    EXPECT_EQ(eng_GetHeight(), 600);
    EXPECT_EQ(E.bModeRequest, 0);
    s32 W = 0, H = 0;
    gldisplay_GetClientSize(E.Window, &W, &H);
    EXPECT_EQ(W, 800);
    EXPECT_EQ(H, 600);
    std::vector<std::string> Expected = {"release", "restore"};
    EXPECT_EQ(s_EngDispCalls, Expected);

    eng_UnregisterResetHandler(Handler);
    if (s_pEngDispVB)
        s_pEngDispVB->Release();
    s_pEngDispVB = nullptr;
    eng_RequestModeChange(640, 480, D3DFMT_A8R8G8B8, 1);
    ASSERT_EQ(eng_Begin("mode back"), 1);
    eng_End();
    eng_PageFlip();
    EXPECT_EQ(eng_GetWidth(), 640);
    EXPECT_EQ(E.bDeviceLost, 0);
}

TEST_F(eng_Display, DepthFormatsWithAndWithoutStencil)
{
    eng_state& E = g_EngState;
    D3DFORMAT Desktop = E.DesktopMode.Format;
    struct row
    {
        const char* pName;
        u32 Flags;
        bool bStencil;
    };
    const row Rows[] = {{"stencil wanted", 0, true}, {"creation flag 0x8", ENG_CREATE_NO_STENCIL, false}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        eng_SetCreationFlags(r.Flags);
        D3DPRESENT_PARAMETERS P = E.Params;
        ASSERT_EQ(eng_ChooseBufferFormats(&P, Desktop, 640, 480), nullptr);
        EXPECT_EQ(P.BackBufferFormat, D3DFMT_A8R8G8B8);
        EXPECT_EQ(eng_HasStencil() != 0, r.bStencil);
        bool bStencilFormat = P.AutoDepthStencilFormat == D3DFMT_D24S8 || P.AutoDepthStencilFormat == D3DFMT_D24X4S4;
        EXPECT_EQ(bStencilFormat, r.bStencil);
        EXPECT_EQ(P.EnableAutoDepthStencil, 1);
        EXPECT_EQ(P.SwapEffect, D3DSWAPEFFECT_DISCARD);
    }
    eng_SetCreationFlags(0);
    D3DPRESENT_PARAMETERS P = E.Params;
    eng_ChooseBufferFormats(&P, Desktop, 640, 480);
}
