// The engine core: the process's render window and 3D device, the command line,
// display and scalability settings, scene begin/end and page flip, gamma, mouse
// state, screen captures and device resets, all kept in g_EngState. Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_device.h"
#include "q_array.h"
#include "q_string.h"
#include "q_time.h"

class qbitmap;
class VertexCache;
struct gldisplay_event;

#define ENG_MAX_VIEWS 8
#define ENG_MAX_WINDOWS 8
#define ENG_MAX_ARGS 256
#define ENG_SCALABILITY_COUNT 10   // render settings; index 10 = no such setting
#define ENG_SCALABILITY_VALUES 8   // values per setting at most
#define ENG_MAX_FLAG_NAME 64       // characters of a performance flag word, terminator included
#define ENG_DISPLAY_SETTINGS_BYTES 20     // ENG_DISPLAY_SETTINGS_FILE: gamma, depth, windowed, width, height
#define ENG_PERFORMANCE_SETTINGS_BYTES 44 // ENG_PERFORMANCE_SETTINGS_FILE: ten user values and the preset

// The files of the settings folder and the cache folder (eng_GetSettingsPath,
// eng_GetCachePath) the engine reads and writes; the data tool knows them by
// these names.
#define ENG_DISPLAY_SETTINGS_FILE "DisplaySettings.bin"
#define ENG_PERFORMANCE_SETTINGS_FILE "PerformanceSettings2.bin"
#define ENG_DRAW_STATES_FILE "DrawStates.bin" // in the cache folder

// Creation flags (eng_SetCreationFlags).
#define ENG_CREATE_REFERENCE 0x2u  // reference rasteriser instead of the hardware device
#define ENG_CREATE_LOCKABLE 0x4u   // lockable back buffer
#define ENG_CREATE_NO_STENCIL 0x8u // skip the depth formats with stencil

// Detail presets.
#define ENG_DETAIL_BEST 0
#define ENG_DETAIL_BALANCED 1
#define ENG_DETAIL_FASTEST 2
#define ENG_DETAIL_CUSTOM 3

// Key numbers handed to eng_KeyUp by the input layer.
#define ENG_KEY_F9 0x78

typedef void (*eng_reset_fn)(void* pUser);
typedef void (*eng_drop_fn)(const char* pFileName, s32 WindowIndex);

// One release/restore pair of eng_RegisterResetHandler.
struct eng_reset_handler
{
    void* pUser;
    eng_reset_fn Release;
    eng_reset_fn Restore;
    u8 bOneShot;
    u8 bActive;
};

// One render setting of the scalability database.
struct eng_scalability
{
    f32 Values[ENG_SCALABILITY_VALUES]; // fastest first
    s32 Count;
    f32 User; // -1 = none
};

// A performance flag word (lower case).
struct eng_flag
{
    char Name[ENG_MAX_FLAG_NAME];
};

// The engine state: one static record for the whole process.
struct eng_state
{
    HWND Window;                 // render window the device presents to
    u32 CreationFlags;           // ENG_CREATE_*
    u8 BackColor[4];             // B, G, R, A (A always 0)
    s32 bTaskOpen;
    s32 bInScene;
    s32 Adapter;
    f32 Gamma;
    s32 GammaMode;               // 0 start-up ramp, 1 engine ramp on the device, 3 ramp not settable
    s32 DeviceVP;                // 0 none, 1 hardware, 2 mixed, 3 software
    s32 VPMode;                  // 1 hardware, 3 software
    s32 bHasStencil;
    s32 bClearRequested;
    u8 bShowInfo;
    u8 bHwTnL;
    u8 bHwLights;
    u8 bHwMaterialSource;
    u8 bSafeMode;
    s32 SizeAsked[2];            // width and height as "/size" gave them, 0 0 without it
    view Views[ENG_MAX_VIEWS];
    view* pActiveViews[ENG_MAX_VIEWS];
    s32 ActiveCount;
    u32 ActiveMask;
    u8 bOwnWindow;
    s32 Activation;              // 0 minimised, 1 inactive, 2 active
    s32 bDeviceReady;
    RECT ClientRect;
    s32 WorkWidth, WorkHeight;
    s32 MinWidth, MinHeight;

    // Mouse state (gathered by eng_WndProc).
    qtick LastMouseMove;
    f32 MouseScreenX, MouseScreenY;
    s32 MouseClientX, MouseClientY;
    s32 bCursorHidden;
    s32 bLeftDown, bRightDown, bMiddleDown;
    f32 WheelStep;
    s32 MouseMode;

    // Frame statistics.
    qtick FrameTimes[8];
    qtick LastFlip;
    s32 FrameIndex;
    qtimer CPUTimer;
    f32 CPUMs, FlipMs;

    s32 PassDraws;
    eng_drop_fn DropCallback;
    HWND Windows[ENG_MAX_WINDOWS];
    u32 WindowCount;
    s32 CurrentWindow;
    s32 MouseWindow;

    qarray<eng_reset_handler> ResetHandlers;
    qarray<s32> FreeResetHandlers; // stack of freed indexes in its first FreeResetCount entries
    s32 FreeResetCount;
    u8 bDeviceLost;
    u8 bResetPending;
    D3DPRESENT_PARAMETERS PendingParams;

    s32 FullscreenLeft, FullscreenTop;
    s32 WindowedLeft, WindowedTop;
    u32 WindowedStyle, WindowedExStyle;     // window flags of gl_display.h
    u32 FullscreenStyle, FullscreenExStyle;
    s32 ColorDepth;

    eng_scalability Scalability[ENG_SCALABILITY_COUNT];
    s32 DetailLevel;

    // Display-mode request of the options screen.
    s32 bModeRequest;
    s32 ModeWidth, ModeHeight;
    s32 ModeFormat;
    s32 ModeWindowed;

    s32 bToggleEnabled;
    s32 bWindowedAllowed;
    IDirect3D8* pD3D;
    VertexCache* pVertexCaches[3];
    u8 GammaTable[256];
    qarray<eng_flag> ActiveFlags;  // this card's performance flags, sorted
    D3DDISPLAYMODE DesktopMode;
    D3DPRESENT_PARAMETERS Params;  // back-buffer size and windowed flag: what everybody reads
    qtimer TextTimer;
    D3DGAMMARAMP StartupRamp;
    D3DADAPTER_IDENTIFIER8 AdapterId;
    qstring InfoText;
    qarray<eng_flag> KnownFlags;   // every flag the database names, sorted
    D3DCAPS8 Caps;
    s32 bValidate;
    IDirect3DDevice8* pd3dDevice;
    s32 CacheCount;
    s32 Argc;
    char* Argv[ENG_MAX_ARGS];
    const char* pLastTask;
    s32 ScreenshotCount;
    s32 bMouseActivated;
    s32 PauseCount;
    s32 LostCount;
    u8 bInUserReset;
};

extern eng_state g_EngState;

// ---- start and stop ----------------------------------------------------------
// Starts the base library if needed and reads the command line. In: the
// program's argc/argv; out: the engine's copy of the tokens.
void eng_Init(s32* pArgc, char*** pppArgv);
void eng_ParseCommandLine(s32* pArgc, char*** pppArgv);
// The display gamma's range: "/gamma G" is clamped to it (a G that is no
// number reads as 0), a saved gamma outside it is refused.
#define ENG_GAMMA_MIN 0.5f
#define ENG_GAMMA_MAX 3.0f
f32 eng_ClampGamma(f32 Gamma);
// Splits a command-line text in place (blanks; "..." is one token, quotes
// removed); at most MaxTokens tokens, the rest is logged and ignored.
s32 eng_SplitCommandLine(char* pLine, char** ppTokens, s32 MaxTokens);
void eng_OpenDisplay();
void eng_InitDevice(HWND hParent, s32 Width, s32 Height, s32 bStartBase);
// Closes the device and windows and ends the process with the given status.
[[noreturn]] void eng_Kill(s32 ExitStatus = 0);
s32 eng_Exit();
// The single-instance lock; false when another running copy holds it. Its
// file, the one eng_SetInstanceLockFile names or else ENG_INSTANCE_LOCK_NAME
// in the user's runtime folder (the settings folder when there is none), is
// only locked: nothing is written to it or read from it. A file that cannot
// be made or locked, a link or anything but a regular file leaves the check
// off, with a line saying why.
#define ENG_INSTANCE_LOCK_NAME "The Dumkin.lock"
// The lock file, whatever the runtime folder: the game names the one beside
// its settings, which without the user's folders are kept in the data's own
// folder. NULL or "": the runtime folder's, else the settings folder's.
void eng_SetInstanceLockFile(const char* pPath);
bool eng_AcquireInstanceLock();
void eng_ReleaseInstanceLock();

// ---- windows -----------------------------------------------------------------
HWND eng_CreateMainWindow(s32 Width, s32 Height);
s32 eng_CreateWindow(HWND hParent, s32 Width, s32 Height, s32 bStartBase);
void eng_SetupWindow(HWND hWnd);
void eng_SelectWindow(s32 Index);
s32 eng_GetCurrentWindowIndex();
HWND eng_GetWindowByIndex(s32 Index);
HWND eng_GetWindow();
bool eng_IsWindowActive();
bool eng_IsWindowVisible();
bool eng_IsWindowClosed();
void eng_SetDropFileCallback(eng_drop_fn Callback);
void eng_SetWindowToggle(s32 bEnabled);
// The window procedure: one window or mouse event of the display layer.
void eng_WndProc(const gldisplay_event* pEvent);
// Takes every queued window event and hands it to eng_WndProc.
void eng_PumpMessages();
// A released key (ENG_KEY_*), from the input layer: F9 toggles windowed mode.
void eng_KeyUp(s32 Key);

// ---- device, display and capabilities -------------------------------------------
void eng_CreateDevice(HWND hWnd, s32 Width, s32 Height);
const char* eng_ChooseFormats(s32 DesktopDepth, s32 Width, s32 Height);
const char* eng_ChooseBufferFormats(D3DPRESENT_PARAMETERS* pParams, D3DFORMAT AdapterFormat, s32 Width, s32 Height);
bool eng_TryBackBufferFormat(D3DPRESENT_PARAMETERS* pParams, D3DFORMAT AdapterFormat, D3DFORMAT BackFormat);
bool eng_TryDepthFormat(D3DPRESENT_PARAMETERS* pParams, D3DFORMAT AdapterFormat, D3DFORMAT DepthFormat);
s32 eng_GetWidth();
s32 eng_GetHeight();
D3DFORMAT eng_GetBackBufferFormat();
bool eng_IsWindowed();
// Every X8R8G8B8 mode of at least the minimum size; the caller frees the array with q_free.
D3DDISPLAYMODE* eng_GetDisplayModes(s32* pCount);
void eng_FindClosestDisplayMode(s32* pWidth, s32* pHeight);
s32 eng_GetDeviceVertexProcessing();
s32 eng_GetVertexProcessingMode();
s32 eng_SetVertexProcessingMode(s32 Mode);
s32 eng_HasStencil();
void eng_SetCreationFlags(u32 Flags);
void eng_SetAmbient(u32 Color);
void eng_SetDirectionalLight(s32 Index, const vector3& Direction, u32 Color);
HRESULT eng_ValidateDevice();
bool eng_HasMMX();
bool eng_HasSSE();
bool eng_Has3DNowPrefetch();
qstring eng_GetSystemInfo();
[[noreturn]] void eng_FatalError(HWND hOwner, const char* pMessage, HRESULT Code);
// Shows pText alone in the fatal error box "Dumkin Error" (stderr in
// non-interactive runs), puts the start-up gamma ramp back and ends the
// process with exit code 1. For failures that are not the device's.
[[noreturn]] void eng_FatalExit(const char* pText);
const char* eng_GetD3DErrorName(HRESULT Code);

// ---- view slots ----------------------------------------------------------------
void eng_SetView(const view& View, s32 Slot);
void eng_ActivateView(s32 Slot);
void eng_DeactivateView(s32 Slot);
view* eng_GetView(s32 Slot);
s32 eng_GetActiveViewCount();
view* eng_GetActiveView(s32 Index);
u32 eng_GetActiveViewMask();

// ---- display settings, scalability, performance -----------------------------
// The settings folder ($XDG_CONFIG_HOME/The Dumkin Demo), created on demand; false when it cannot be.
bool eng_GetSettingsPath(const char* pFileName, char* pPath, s32 PathSize);
// The cache folder ($XDG_CACHE_HOME/The Dumkin Demo), as eng_GetSettingsPath;
// the folder itself for an empty file name.
bool eng_GetCachePath(const char* pFileName, char* pPath, s32 PathSize);
// The draw-state list of the cache folder ("DrawStates.bin"), drawn by the
// device as its probe draws are, so that the driver builds what it names
// now: each call draws the next records for at most BudgetMs (the list is
// read at the first; a list refused has a line), true while records remain.
bool eng_DrawKnownStates(f32 BudgetMs);
// What the start's drawing did: whether a list was read, its records drawn,
// passed over (the time ran out) and left (nothing new to draw: drawn
// already, or none the device draws). The rest of the list is dropped.
struct eng_known_states
{
    bool bList = false;
    s32 Drawn = 0;
    s32 PassedOver = 0;
    s32 Left = 0;
    // Without a list: why the file there was not taken, naming it ("" when
    // there is none).
    char Why[1200] = "";
};
eng_known_states eng_EndKnownStates();
// Writes the device's list to keep (gldev_GetDrawStates) when it has one
// this run has not written; false when that fails.
bool eng_KeepDrawStates();
void eng_LoadDisplaySettings();
void eng_SaveDisplaySettings();
void eng_SetDefaultDisplaySettings();
void eng_LoadScalabilityDatabase();
void eng_LoadPerformanceSettings();
void eng_SavePerformanceSettings();
void eng_ClearScalability();
s32 eng_FindScalabilitySetting(const char* pName);
bool eng_HasPerformanceFlag(const char* pFlag);
f32 eng_GetScalabilityValue(const char* pName, f32 Default, s32 Mode);
s32 eng_GetScalabilityRange(const char* pName, f32* pMin, f32* pMax);
void eng_SetScalabilityValue(const char* pName, f32 Value);
void eng_SetScalabilityValueText(const char* pName, const char* pText);
void eng_GetScalabilityText(const char* pName, char* pBuffer, s32 Length, const char* pDefault, s32 Mode);
f32 eng_GetScalabilityPosition(const char* pName, s32 Mode);
void eng_SetScalabilityPosition(const char* pName, f32 Position);
void eng_SetDetailLevel(s32 Level);
s32 eng_GetDetailLevel();
f32 eng_GetDetailFactor();
// The database file read by eng_LoadScalabilityDatabase ("ScalabilityDatabase.txt" in the data root).
void eng_SetScalabilityDatabaseName(const char* pFileName);

// ---- scene and frame ------------------------------------------------------------
s32 eng_Begin(const char* pTaskName);
void eng_End();
s32 eng_IsTaskOpen();
void eng_PageFlip();
void d3deng_PageFlip();
// Ends the scene drawn so far without showing it or counting a frame: the next
// eng_Begin clears the back buffer and begins a new one.
void eng_DiscardScene();
f32 eng_GetFPS();
qtick eng_GetLastFlipTime();
u64 eng_GetFrameNumber(); // page flips since start
// Called at every drawn page flip with the frame's number (flips before it),
// after the scene ended and before the frame is presented: the back buffer
// holds the finished frame (captures of recorded runs read it here).
typedef void (*eng_flip_observer)(u64 Frame);
void eng_SetFlipObserver(eng_flip_observer Observer); // NULL: none
// The program's last words when the display's connection breaks (the X
// server went away): it writes what it keeps and prints its figures, and
// returns its exit status. The process then ends at once (status 1 when it
// returned 0): the display can neither be used nor shut down any more.
typedef s32 (*eng_display_lost_fn)();
void eng_SetDisplayLostHandler(eng_display_lost_fn Handler); // NULL: none
void eng_PrintFrameStats();
void eng_SetInfoText(const char* pText);
void eng_SetBackColor(u32 Color);
void eng_GetRes(s32* pWidth, s32* pHeight);
void eng_MaximizeViewport(view& View);
void eng_SetViewport(const view& View);
void eng_DebugPrintf(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
void eng_BeginPause();
void eng_EndPause();
bool eng_IsPaused();
void text_BeginRender();
// Draws one line of the system font (7 x 12 cells) inside the scene.
void eng_DrawText(const char* pText, s32 Length, s32 Left, s32 Top, u32 Color);

// ---- gamma -------------------------------------------------------------------
void eng_SetGamma(f32 Gamma);
void eng_SetGammaTable(const u32* pColors); // 256 colours 0xAARRGGBB
f32 eng_GetGamma();
void eng_RestoreGammaRamp();
const u8* eng_GetGammaTable();

// ---- mouse and cursor --------------------------------------------------------------
void eng_UpdateCursorClip();
void eng_SetMouseMode(s32 Mode);
qtick eng_GetTimeSinceMouseMove();
void eng_ShowCursor(bool bShow);
void eng_UpdateMouse();
void eng_ActivateWindowUnderMouse();
f32 eng_GetMouseX();
f32 eng_GetMouseY();
f32 eng_GetWheelStep();
s32 eng_IsLeftButtonDown();
s32 eng_IsRightButtonDown();
s32 eng_IsMiddleButtonDown();
s32 eng_GetMouseWindowIndex();

// ---- screen images ---------------------------------------------------------------
// Saves the back buffer scaled to Width x Height as pName plus ".qbmp" (or
// ".tga"); true only when the file was written.
bool eng_SaveScreenImage(const char* pName, s32 Width, s32 Height, s32 bTGA);
void eng_Screenshot(const char* pName);
void eng_SaveResizedScreenshot(qbitmap& Bitmap, s32 Width, s32 Height, const f32* pRect);

// ---- device loss and reset -----------------------------------------------------
s32 eng_RegisterResetHandler(void* pUser, eng_reset_fn Release, eng_reset_fn Restore, u8 bOneShot);
void eng_UnregisterResetHandler(s32 Index);
// The device was lost: logs it and releases what lives in video memory.
void eng_DeviceLost();
// The same release for a reset the program asked for, and at shutdown,
// where nothing was lost: no "Lost D3D Device" line. Nothing when the
// device is already lost.
void eng_ReleaseDevice();
void eng_DeviceRestored();
void eng_RequestModeChange(s32 Width, s32 Height, s32 Format, s32 bWindowed);
void ToggleWindowed();
bool OnUserReset();
void eng_RequestClear();
