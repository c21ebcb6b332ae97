// The render window and the display: SDL window creation, the GL context the
// device draws with, buffer swaps, display modes, the work area, gamma ramps and
// window events, behind the engine's own types. Main thread only.
#pragma once

#include "Quendle/Bravik/Linux/d3d8_types.h"

// Starts SDL's video part (idempotent). False, with one logged line, when no display exists.
bool gldisplay_Init();
void gldisplay_Kill();

// Window flags.
#define GLDISPLAY_FULLSCREEN 0x1u // full screen at the window's size (a display mode change)
#define GLDISPLAY_RESIZABLE 0x2u
#define GLDISPLAY_HIDDEN 0x4u
#define GLDISPLAY_BORDERLESS 0x8u

// What the program says when the window system's connection breaks (the X
// server went away): its last words (settings, figures) and its exit status.
// The process then ends at once with that status (1 when it is 0), without
// the exit handlers; with no handler, with status 1.
void gldisplay_SetLostHandler(s32 (*pHandler)());

// Creates a window with a client area of Width x Height at (X, Y) (-1 = centred).
HWND gldisplay_CreateWindow(const char* pTitle, s32 X, s32 Y, s32 Width, s32 Height, u32 Flags);
void gldisplay_DestroyWindow(HWND hWnd);
bool gldisplay_IsWindowValid(HWND hWnd);
// The window's size on the window system (SDL's where it has none). A window
// another program destroyed ends the program here, as at the swap and the
// event poll, with the lost display's last words.
void gldisplay_GetClientSize(HWND hWnd, s32* pWidth, s32* pHeight);
void gldisplay_GetWindowRect(HWND hWnd, RECT* pRect); // client area on the screen
void gldisplay_SetWindowRect(HWND hWnd, s32 X, s32 Y, s32 Width, s32 Height);
bool gldisplay_SetFullscreen(HWND hWnd, bool bFullscreen, u32 Width, u32 Height);
bool gldisplay_IsFullscreen(HWND hWnd);
void gldisplay_ShowWindow(HWND hWnd, bool bShow);
void gldisplay_SetTitle(HWND hWnd, const char* pTitle);
// 0 minimised, 1 shown but without the focus, 2 active.
s32 gldisplay_GetActivation(HWND hWnd);
// Confines the mouse to the window (or frees it); shows or hides the system cursor.
void gldisplay_SetCursorClip(HWND hWnd, bool bClip);
void gldisplay_ShowSystemCursor(bool bShow);
// Cursor position on the screen and in the client area.
void gldisplay_GetCursorPos(HWND hWnd, s32* pScreenX, s32* pScreenY, s32* pClientX, s32* pClientY);

// GL context on the window (made current); used by the device.
void* gldisplay_CreateContext(HWND hWnd, bool bDepth24Stencil8);
void gldisplay_DestroyContext(void* pContext);
void gldisplay_MakeCurrent(HWND hWnd, void* pContext);
void gldisplay_Swap(HWND hWnd);
void gldisplay_SetSwapInterval(s32 Interval);

// Displays and modes (32-bit modes, sorted by size then rate, duplicates removed).
s32 gldisplay_GetDisplayCount();
s32 gldisplay_GetModeCount(s32 Display);
bool gldisplay_GetMode(s32 Display, s32 Index, D3DDISPLAYMODE* pMode);
bool gldisplay_GetDesktopMode(s32 Display, D3DDISPLAYMODE* pMode);
bool gldisplay_GetWorkArea(s32 Display, RECT* pRect);
bool gldisplay_GetBounds(s32 Display, RECT* pRect);
// Mode of the display whose size is nearest Width x Height (ties: the larger).
bool gldisplay_FindClosestMode(s32 Display, u32 Width, u32 Height, D3DDISPLAYMODE* pMode);

// Gamma ramps of the window's display. False when the system refuses (then the
// caller applies gamma itself).
bool gldisplay_SetGammaRamp(HWND hWnd, const D3DGAMMARAMP* pRamp);
bool gldisplay_GetGammaRamp(HWND hWnd, D3DGAMMARAMP* pRamp);

// A modal message box (Q_MB_* flags of q_debug.h) -> Q_MB_ANSWER_*. Non-interactive
// runs (q_IsNonInteractive) and a failed box fall back to q_DefaultMessageBox.
// Shaped like q_message_box_fn, so it can be the base library's message-box hook.
s32 gldisplay_MessageBox(const char* pTitle, const char* pText, u32 Flags);

// Window events (keyboard and joystick events stay queued for the input layer).
enum gldisplay_event_type
{
    GLDISPLAY_EVENT_NONE = 0,
    GLDISPLAY_EVENT_QUIT,           // the user asked the program to end
    GLDISPLAY_EVENT_CLOSE,          // the window's close button
    GLDISPLAY_EVENT_RESIZED,        // Width, Height: new client size
    GLDISPLAY_EVENT_MOVED,          // X, Y
    GLDISPLAY_EVENT_MINIMIZED,
    GLDISPLAY_EVENT_RESTORED,
    GLDISPLAY_EVENT_FOCUS_GAINED,
    GLDISPLAY_EVENT_FOCUS_LOST,
    GLDISPLAY_EVENT_MOUSE_MOVE,     // X, Y in the client area
    GLDISPLAY_EVENT_MOUSE_BUTTON,   // Button 0 left, 1 right, 2 middle; bDown
    GLDISPLAY_EVENT_MOUSE_WHEEL,    // Wheel: notches, positive away from the user
    GLDISPLAY_EVENT_DROP_FILE       // Text: the file name
};

struct gldisplay_event
{
    gldisplay_event_type Type;
    HWND hWnd;
    s32 X, Y, Width, Height;
    s32 Button;
    s32 bDown;
    f32 Wheel;
    char Text[256];
};

// Takes the next window or mouse event; false when none is queued.
bool gldisplay_PollEvent(gldisplay_event* pEvent);
