// The application shell: the two global records g_Main (application state)
// and g_App (level-cycle state), start-up and shutdown (AppInit, AppKill,
// InitManagers, KillManagers, SetResourcePaths) and the level cycle (AppMain,
// LoadLevel, RunLevel, UnloadLevel and the pieces of a frame). Main thread only.
#pragma once

#include "Apps/Tolvane/AutoRun/AppBasics.h"
#include "q_time.h"
#include "q_types.h"
#include "q_userfolder.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_plus.h"

#include <string>
#include <vector>

class level;
class object;

constexpr s32 MAIN_LOCALE_SIZE = 64;
constexpr s32 MAIN_FONT_FACE_SIZE = 256;
// A capture goes to the user's folder (a save's picture, the capture key).
constexpr s32 MAIN_CAPTURE_NAME_SIZE = Q_USER_PATH_SIZE;
constexpr s32 MAIN_UI_MEMORY_BUDGET = 1700000;
constexpr s32 MAIN_FRAME_MS = 33;          // the level frame cap
// The data root when the start folder holds no "common" folder and none is configured.
#define MAIN_DEVELOPMENT_ROOT "/usr/local/share/dumkin/GameData/Tolvane/Resources/PC"

// Application state: built during static initialisation with these defaults.
struct main_state
{
    qtimer Timer;              // reset and started at the end of AppInit; the frame cap measures from it
    level* pLevel = nullptr;   // the current level, null outside a level
    qbool bManagersInit = FALSE;

    // Development switches: nothing in the game sets them (the "/dev" and
    // "/tester" switches of this program do).
    qbool bDeveloper = FALSE;  // debug keys, full System Menu, pause-page System Menu button
    qbool bTester = FALSE;     // backquote and capture keys, reduced System Menu
    qbool bVersion = FALSE;    // build string in the System Menu

    qbool bSystemMenuRequest = FALSE;
    qbool bRenderWorld = TRUE; // clear: the frame skips the render manager

    // Debug display switches flipped by the System Menu.
    qbool bShowMemUsage = FALSE;
    qbool bShowWemblePos = FALSE;
    qbool bShowRscStats = FALSE;
    qbool bMaterialStats = FALSE;
    qbool bLightingStats = FALSE;
    qbool bRigidStats = FALSE;
    qbool bInvulnerable = FALSE;
    qbool bCinemaDebug = FALSE;
    qbool bEnablePauseExitLevel = FALSE;
    qbool bFlyMode = FALSE;
    qbool bMusicMgrDebug = FALSE;
    qbool bMusicLogicDebug = FALSE;
    qbool bAmbientAudioDebug = FALSE;
    qbool bDebugMute = FALSE;
    qbool bStreamInfo = FALSE;
    qbool bRenderMgrStats = FALSE;
    qbool bShowLoadedLayers = FALSE;
    qbool bMonkeyExitLevel = FALSE;
    qbool bMonkeyTransition = FALSE;
    qbool bMonkeyFastExit = FALSE;

    // Screen capture request.
    qbool bCapturePending = FALSE;
    qbool bCaptureArmed = FALSE;
    char CaptureName[MAIN_CAPTURE_NAME_SIZE] = {};
    s32 CaptureWidth = 200;
    s32 CaptureHeight = 150;
    qbool bCaptureTGA = FALSE;
    qbool bCaptureOverlays = FALSE;

    qbool bDemo = FALSE;       // the entry sets it before AppMain
    s32 DemoChapter = 6;
    qbool bDemoChapterFinished = FALSE;
    qbool bDemoMark = FALSE;   // a demo game was started (New, or a level after the page turn)

    // "AudioSettings.bin": volumes in percent and the subtitles flag.
    f32 MusicVolume = 100.0f;
    f32 SfxVolume = 100.0f;
    f32 VoiceVolume = 100.0f;
    s32 bSubtitles = 1;

    // "CameraSettings.bin": third-person inversion, first-person inversion, force feedback.
    s32 CameraFlags[3] = {0, 0, 1};

    // "i18n.txt".
    char Locale[MAIN_LOCALE_SIZE] = "ENG";
    char FontFace[MAIN_FONT_FACE_SIZE] = {};
    s32 FontSize = 0;

    s32 ScreenshotStep = 1;    // 1..8

    // Memory sizes reported at start-up.
    u32 UiSize = 0;
    u32 FeSize = 0;
    u32 HudSize = 0;
    u32 PauseSize = 0;
    u32 TotalUiSize = 0;
};

// Level-cycle state.
class app_state
{
public:
    qbool bRunning = TRUE;
    s32 FrameCount = 0;          // incremented after every rendered level frame
    qbool bInLevel = FALSE;
    qbool bEndLevelRequest = FALSE;
    qbool bFadingIn = FALSE;
    qbool bBlackOut = FALSE;
    f32 FastForward = 1.0f;      // the logic manager's time scale, every frame
    guid DebugNPC = 0;           // the NPC picked for debug rendering

    void RequestQuit() { bRunning = FALSE; }
    void SetGameSpeed(f32 Speed); // clamped 0..2; sets the logic time scale of the character types
    f32 GetGameSpeed() const { return m_GameSpeed; }

private:
    f32 m_GameSpeed = 1.0f;
};

extern main_state g_Main;
extern app_state g_App;

// Start-up and shutdown.
void AppInit();
void AppKill();
void InitManagers();
void KillManagers();
void SetResourcePaths(const char* pLevelName);
void RequestQuit();

// The level cycle.
void AppMain();
bool RunFrontEnd();
s32 LoadLevel();
void RunLevel();
void UnloadLevel();
bool PauseTest();
void RunLogic();
void Render();
void SetupCurrentView();
void ResetStatInfo();
void ShowStats();
void PreloadResources();
void RequestEndLevel();
void RequestScreenCapture(const char* pName);
// Installs the application's answers to the libraries that ask about its own
// state (the player's death rule and debug switches, the drawn frame's
// number, the level's end, the dragon chapter's page turn).
void main_InstallLinks();
// Installs the application's answers to the game screens (screens_shell_hooks),
// the save store, the render manager's logic clock and the control map's
// dialog gate.
void main_InstallShellLinks();
// Installs the application's answers to the automated runs (autorun_host);
// the wiring check is the program's.
void main_InstallRunHost(std::vector<std::string> (*CheckWiring)(s32* pTables, s32* pMembers));
// The keypad-Enter captures' folder: the user's data folder, beside the save games.
inline constexpr const char* MAIN_CAPTURE_FOLDER = "CSIDL_PERSONAL\\The Dumkin Demo";
// The path of a capture named pName (no extension) in that folder (the bare name when it cannot be made).
qstring main_CapturePath(const char* pName);
// Writes the back buffer (outside a scene) as a 32-bit TGA; false, with no
// file left, when it cannot be read or written.
bool main_WriteBackBufferTGA(const char* pPath);
void UpdateFrameStats();

// The legal screen: true when the user asked to quit during it. bCounted (a
// test run's recorded run): its seconds are its drawn frames, thirty to the
// second, drawn at once and not rasterised (nothing reads them back).
bool ShowLegalScreen(bool bCounted = false);
// Has the device draw the next records of the cache folder's draw-state list
// for at most BudgetMs (eng_DrawKnownStates), timed for the run's report; true
// while records remain. main_EndKnownStates passes over the rest and reports.
bool main_DrawKnownStates(f32 BudgetMs);
void main_EndKnownStates();
// Where the legal picture is drawn on the screen: the largest 4:3 rectangle, centred (pixels).
void legal_GetPlacement(f32* pX, f32* pY, f32* pW, f32* pH);

// Helpers of the level cycle (also used by tests and the automated runs).
const char* main_GetDataRoot();
s32 main_FrameCapSleepMs(f32 SinceLastMs);  // whole milliseconds the frame cap sleeps
const s32* main_GetFrameHistogram();        // MAIN_FRAME_HISTOGRAM counters
f32 main_GetFramesPerSecond();
object* main_LockGlobals();
u32 main_GetClearColor(object* pGlobals);
void main_SetClearColor(object* pGlobals, u32 Color);
// The settings files, into and out of g_Main.
void main_ReadI18n();
void main_ReadAudioSettings();
void main_WriteAudioSettings();
void main_ReadCameraSettings();
void main_WriteCameraSettings();
