// Render windows, GL contexts, display modes, gamma ramps and window events on SDL2.
#include "Quendle/Bravik/Linux/gl_display.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"
#include "Quendle/Bravik/Linux/X11/lx_x11.h"
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "q_debug.h"
#include "q_plus.h"

struct gldisplay_window
{
    SDL_Window* pWindow;
    u32 Magic;
    // The window system's own size of the window (an X11 window's), asked
    // at most once a frame: 0 until asked again.
    s32 SystemWidth = 0, SystemHeight = 0;
};

static const u32 GLDISPLAY_MAGIC = 0x574E4457u; // "WDNW"
static bool s_bDisplayStarted = false;
static bool s_bGLLoaded = false;

bool gldisplay_Init()
{
    if (s_bDisplayStarted)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        q_DebugMsg("gldisplay_Init: SDL video failed: %s\n", SDL_GetError());
        return false;
    }
    // Keep the GL driver loaded while the display is up, whatever windows come
    // and go: a device made after the last window closed would reload it.
    if (SDL_GL_LoadLibrary(NULL) == 0)
        s_bGLLoaded = true;
    s_bDisplayStarted = true;
    return true;
}

void gldisplay_Kill()
{
    if (!s_bDisplayStarted)
        return;
    if (s_bGLLoaded)
        SDL_GL_UnloadLibrary();
    s_bGLLoaded = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_bDisplayStarted = false;
}

// Live windows: a handle is checked here before it is read, so a stale or
// foreign handle is refused instead of being dereferenced.
static std::set<gldisplay_window*>& gldisplay_Live()
{
    static std::set<gldisplay_window*>* s_pLive = new std::set<gldisplay_window*>; // outlives exit-time calls
    return *s_pLive;
}

static SDL_Window* gldisplay_Get(HWND hWnd)
{
    if (!hWnd || !gldisplay_Live().count(hWnd) || hWnd->Magic != GLDISPLAY_MAGIC)
        return NULL;
    return hWnd->pWindow;
}

static s32 (*s_pLostHandler)() = nullptr;

void gldisplay_SetLostHandler(s32 (*pHandler)())
{
    s_pLostHandler = pHandler;
}

// The program's last words (settings, figures) after its line on stderr, and
// the status it ends with (never 0).
static s32 gldisplay_LastWords()
{
    fflush(stderr);
    s32 Status = s_pLostHandler ? s_pLostHandler() : 1;
    fflush(stdout);
    fflush(stderr);
    return Status != 0 ? Status : 1;
}

// The window system's connection broke (the X server went away): nothing of
// the display can be used or shut down any more, so the program ends here,
// with the program's last words and never through the exit handlers (one of
// them stops the display, which would wait on the dead connection for good).
[[noreturn]] static void gldisplay_ConnectionLost(const char* pName)
{
    fprintf(stderr, "The connection to the display %s was lost: the program ends.\n", pName);
    _exit(gldisplay_LastWords());
}

static volatile sig_atomic_t s_GoneStatus = 1;

static void gldisplay_GoneTimeUp(int)
{
    _exit(s_GoneStatus);
}

// Another program destroyed the window. The connection still works, but SDL
// waits on the window's own events in places (hiding it waits for its unmap),
// which a window that is gone never sends: the program ends as at a lost
// connection, without the exit handlers. Before it ends, the display mode a
// full-screen window set goes back to the desktop's, with a few seconds to do it in.
[[noreturn]] static void gldisplay_WindowGone(SDL_Window* pWindow, const char* pName)
{
    fprintf(stderr, "The window on the display %s was destroyed by another program: the program ends.\n", pName);
    s_GoneStatus = gldisplay_LastWords();
    if (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN)
    {
        signal(SIGALRM, gldisplay_GoneTimeUp);
        alarm(5);
        SDL_SetWindowFullscreen(pWindow, 0);
    }
    _exit(s_GoneStatus);
}

// Ends the program when the window is gone from the window system.
static void gldisplay_CheckGone(SDL_Window* pWindow)
{
    const char* pName = "";
    if (lxx11_IsWindowGone(pWindow, &pName))
        gldisplay_WindowGone(pWindow, pName);
}

HWND gldisplay_CreateWindow(const char* pTitle, s32 X, s32 Y, s32 Width, s32 Height, u32 Flags)
{
    if (!gldisplay_Init())
        return NULL;
    // A compatibility context of GL 2.1 or later, with destination alpha,
    // a 24-bit depth buffer and 8 stencil bits.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    u32 SdlFlags = SDL_WINDOW_OPENGL;
    if (Flags & GLDISPLAY_FULLSCREEN)
        SdlFlags |= SDL_WINDOW_FULLSCREEN;
    if (Flags & GLDISPLAY_RESIZABLE)
        SdlFlags |= SDL_WINDOW_RESIZABLE;
    if (Flags & GLDISPLAY_HIDDEN)
        SdlFlags |= SDL_WINDOW_HIDDEN;
    if (Flags & GLDISPLAY_BORDERLESS)
        SdlFlags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* pWindow = SDL_CreateWindow(pTitle ? pTitle : "", X < 0 ? (s32)SDL_WINDOWPOS_CENTERED : X,
                                           Y < 0 ? (s32)SDL_WINDOWPOS_CENTERED : Y, Width, Height, SdlFlags);
    if (!pWindow)
    {
        q_DebugMsg("gldisplay_CreateWindow: %s\n", SDL_GetError());
        return NULL;
    }
    gldisplay_window* pRecord = new gldisplay_window;
    pRecord->pWindow = pWindow;
    pRecord->Magic = GLDISPLAY_MAGIC;
    SDL_SetWindowData(pWindow, "gldisplay", pRecord);
    gldisplay_Live().insert(pRecord);
    lxx11_OnConnectionLost(pWindow, gldisplay_ConnectionLost);
    lxx11_WatchWindow(pWindow);
    return pRecord;
}

void gldisplay_DestroyWindow(HWND hWnd)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (!pWindow)
        return;
    lxx11_ForgetWindow(pWindow);
    SDL_DestroyWindow(pWindow);
    gldisplay_Live().erase(hWnd);
    hWnd->Magic = 0;
    delete hWnd;
}

bool gldisplay_IsWindowValid(HWND hWnd)
{
    return gldisplay_Get(hWnd) != NULL;
}

void gldisplay_GetClientSize(HWND hWnd, s32* pWidth, s32* pHeight)
{
    s32 w = 0, h = 0;
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
    {
        // The window system's size wins over SDL's: SDL gives a full-screen
        // window its display mode's size even where nothing resized it (no
        // window manager), and the picture must fit the window there is.
        if (hWnd->SystemWidth <= 0 && !lxx11_GetWindowSize(pWindow, &hWnd->SystemWidth, &hWnd->SystemHeight))
        {
            // The server may have refused the ask because another program
            // destroyed the window since the last check: the program ends
            // here. SDL's size would be taken for it otherwise, and the
            // device reset to that size and drawn at it into a window that
            // is gone, where the GL driver's software renderer writes past
            // its buffers.
            gldisplay_CheckGone(pWindow);
            hWnd->SystemWidth = hWnd->SystemHeight = -1;
        }
        if (hWnd->SystemWidth > 0)
        {
            w = hWnd->SystemWidth;
            h = hWnd->SystemHeight;
        }
        else
            SDL_GL_GetDrawableSize(pWindow, &w, &h);
    }
    if (pWidth)
        *pWidth = w;
    if (pHeight)
        *pHeight = h;
}

void gldisplay_GetWindowRect(HWND hWnd, RECT* pRect)
{
    if (!pRect)
        return;
    pRect->left = pRect->top = pRect->right = pRect->bottom = 0;
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
    {
        s32 x, y, w, h;
        SDL_GetWindowPosition(pWindow, &x, &y);
        SDL_GetWindowSize(pWindow, &w, &h);
        pRect->left = x;
        pRect->top = y;
        pRect->right = x + w;
        pRect->bottom = y + h;
    }
}

void gldisplay_SetWindowRect(HWND hWnd, s32 X, s32 Y, s32 Width, s32 Height)
{
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
    {
        hWnd->SystemWidth = 0;
        SDL_SetWindowSize(pWindow, Width, Height);
        SDL_SetWindowPosition(pWindow, X, Y);
    }
}

bool gldisplay_SetFullscreen(HWND hWnd, bool bFullscreen, u32 Width, u32 Height)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (!pWindow)
        return false;
    hWnd->SystemWidth = 0;
    if (bFullscreen)
    {
        SDL_DisplayMode Want = {SDL_PIXELFORMAT_RGB888, (s32)Width, (s32)Height, 0, NULL}, Got;
        s32 Display = SDL_GetWindowDisplayIndex(pWindow);
        if (SDL_GetClosestDisplayMode(Display < 0 ? 0 : Display, &Want, &Got))
            SDL_SetWindowDisplayMode(pWindow, &Got);
        SDL_SetWindowSize(pWindow, (s32)Width, (s32)Height);
    }
    if (SDL_SetWindowFullscreen(pWindow, bFullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
    {
        q_DebugMsg("gldisplay_SetFullscreen: %s\n", SDL_GetError());
        return false;
    }
    if (!bFullscreen)
        SDL_SetWindowSize(pWindow, (s32)Width, (s32)Height);
    return true;
}

bool gldisplay_IsFullscreen(HWND hWnd)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    return pWindow && (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN);
}

void gldisplay_ShowWindow(HWND hWnd, bool bShow)
{
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
    {
        if (bShow)
        {
            SDL_ShowWindow(pWindow);
            SDL_RaiseWindow(pWindow);
        }
        else
            SDL_HideWindow(pWindow);
    }
}

void gldisplay_SetTitle(HWND hWnd, const char* pTitle)
{
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
        SDL_SetWindowTitle(pWindow, pTitle ? pTitle : "");
}

s32 gldisplay_GetActivation(HWND hWnd)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (!pWindow)
        return 0;
    u32 f = SDL_GetWindowFlags(pWindow);
    if (f & SDL_WINDOW_MINIMIZED)
        return 0;
    return (f & SDL_WINDOW_INPUT_FOCUS) ? 2 : 1;
}

void gldisplay_SetCursorClip(HWND hWnd, bool bClip)
{
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
        SDL_SetWindowGrab(pWindow, bClip ? SDL_TRUE : SDL_FALSE);
}

void gldisplay_ShowSystemCursor(bool bShow)
{
    SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
}

void gldisplay_GetCursorPos(HWND hWnd, s32* pScreenX, s32* pScreenY, s32* pClientX, s32* pClientY)
{
    s32 gx = 0, gy = 0, cx = 0, cy = 0, wx = 0, wy = 0;
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (pWindow)
        SDL_GetWindowPosition(pWindow, &wx, &wy);
    if (pWindow && SDL_GetMouseFocus() == pWindow)
    {
        // The pointer over our window is where the window's own motion
        // events put it. The window system's global pointer is not asked:
        // X11's is cached until a raw-input event comes, which a pointer
        // moved by another program or a remote desktop may never send.
        SDL_GetMouseState(&cx, &cy);
        gx = cx + wx;
        gy = cy + wy;
    }
    else
    {
        SDL_GetGlobalMouseState(&gx, &gy);
        cx = gx - wx;
        cy = gy - wy;
    }
    if (pScreenX) *pScreenX = gx;
    if (pScreenY) *pScreenY = gy;
    if (pClientX) *pClientX = cx;
    if (pClientY) *pClientY = cy;
}

// Live GL contexts. Those still alive when the process ends are deleted by an
// exit handler, which then stops the display: a software renderer keeps its
// worker threads as long as its display lives (not its contexts), and they
// must be gone before the run-time's own exit work (the leak checker) stops
// the world, or it may catch one of them half way.
static std::set<void*>& gldisplay_Contexts()
{
    static std::set<void*>* s_pContexts = new std::set<void*>; // never destroyed: the exit handler reads it
    return *s_pContexts;
}

// One more reference to every loaded library, never given back: stopping the
// display at exit then unloads no driver, whose data the leak checker still
// reads for the blocks it holds.
static int gldisplay_KeepLibrary(struct dl_phdr_info* pInfo, size_t, void*)
{
    if (pInfo->dlpi_name && pInfo->dlpi_name[0])
        dlopen(pInfo->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
    return 0;
}

static void gldisplay_AtExit()
{
    std::set<void*>& Live = gldisplay_Contexts();
    for (void* p : Live)
        SDL_GL_DeleteContext((SDL_GLContext)p);
    Live.clear();
    dl_iterate_phdr(gldisplay_KeepLibrary, nullptr);
    gldisplay_Kill();
}

void* gldisplay_CreateContext(HWND hWnd, bool)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (!pWindow)
        return NULL;
    SDL_GLContext Context = SDL_GL_CreateContext(pWindow);
    if (!Context)
    {
        q_DebugMsg("gldisplay_CreateContext: %s\n", SDL_GetError());
        return NULL;
    }
    static bool s_bAtExit = false;
    if (!s_bAtExit)
    {
        s_bAtExit = true;
        atexit(gldisplay_AtExit);
    }
    // The GL driver and its window-system libraries are loaded by now: keep
    // them loaded for the rest of the process. Stopping the display unloads
    // them otherwise, and the thread-local blocks of an unloaded library
    // would stay on the leak checker's list of blocks to read.
    dl_iterate_phdr(gldisplay_KeepLibrary, nullptr);
    gldisplay_Contexts().insert(Context);
    SDL_GL_MakeCurrent(pWindow, Context);
    return Context;
}

void gldisplay_DestroyContext(void* pContext)
{
    if (pContext && gldisplay_Contexts().erase(pContext))
        SDL_GL_DeleteContext((SDL_GLContext)pContext);
}

void gldisplay_MakeCurrent(HWND hWnd, void* pContext)
{
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
        SDL_GL_MakeCurrent(pWindow, (SDL_GLContext)pContext);
}

void gldisplay_Swap(HWND hWnd)
{
    if (SDL_Window* pWindow = gldisplay_Get(hWnd))
    {
        SDL_GL_SwapWindow(pWindow);
        hWnd->SystemWidth = 0; // asked again in the next frame
        gldisplay_CheckGone(pWindow);
    }
}

void gldisplay_SetSwapInterval(s32 Interval)
{
    SDL_GL_SetSwapInterval(Interval);
}

s32 gldisplay_GetDisplayCount()
{
    if (!gldisplay_Init())
        return 0;
    s32 n = SDL_GetNumVideoDisplays();
    return n < 0 ? 0 : n;
}

static D3DFORMAT gldisplay_FormatOf(u32 SdlFormat)
{
    return SDL_BITSPERPIXEL(SdlFormat) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

static std::vector<D3DDISPLAYMODE> gldisplay_ListModes(s32 Display)
{
    std::vector<D3DDISPLAYMODE> Modes;
    if (!gldisplay_Init())
        return Modes;
    s32 n = SDL_GetNumDisplayModes(Display);
    for (s32 i = 0; i < n; i++)
    {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(Display, i, &m) != 0 || SDL_BITSPERPIXEL(m.format) < 24)
            continue;
        D3DDISPLAYMODE d = {(u32)m.w, (u32)m.h, (u32)m.refresh_rate, D3DFMT_X8R8G8B8};
        Modes.push_back(d);
    }
    if (Modes.empty())
    {
        D3DDISPLAYMODE d;
        if (gldisplay_GetDesktopMode(Display, &d))
            Modes.push_back(d);
    }
    std::sort(Modes.begin(), Modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
        if (a.Width != b.Width)
            return a.Width < b.Width;
        if (a.Height != b.Height)
            return a.Height < b.Height;
        return a.RefreshRate < b.RefreshRate;
    });
    Modes.erase(std::unique(Modes.begin(), Modes.end(),
                            [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                                return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate;
                            }),
                Modes.end());
    return Modes;
}

s32 gldisplay_GetModeCount(s32 Display)
{
    return (s32)gldisplay_ListModes(Display).size();
}

bool gldisplay_GetMode(s32 Display, s32 Index, D3DDISPLAYMODE* pMode)
{
    std::vector<D3DDISPLAYMODE> Modes = gldisplay_ListModes(Display);
    if (!pMode || Index < 0 || Index >= (s32)Modes.size())
        return false;
    *pMode = Modes[(size_t)Index];
    return true;
}

bool gldisplay_GetDesktopMode(s32 Display, D3DDISPLAYMODE* pMode)
{
    if (!pMode || !gldisplay_Init())
        return false;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(Display, &m) != 0)
    {
        q_DebugMsg("gldisplay_GetDesktopMode: %s\n", SDL_GetError());
        return false;
    }
    pMode->Width = (u32)m.w;
    pMode->Height = (u32)m.h;
    pMode->RefreshRate = (u32)m.refresh_rate;
    pMode->Format = gldisplay_FormatOf(m.format);
    return true;
}

// A display rectangle from SDL (usable area or whole bounds) as a RECT.
static bool gldisplay_Rect(s32 Display, RECT* pRect, int (*pGet)(int, SDL_Rect*))
{
    SDL_Rect r;
    if (!pRect || !gldisplay_Init() || pGet(Display, &r) != 0)
        return false;
    pRect->left = r.x;
    pRect->top = r.y;
    pRect->right = r.x + r.w;
    pRect->bottom = r.y + r.h;
    return true;
}

bool gldisplay_GetWorkArea(s32 Display, RECT* pRect)
{
    return gldisplay_Rect(Display, pRect, SDL_GetDisplayUsableBounds);
}

bool gldisplay_GetBounds(s32 Display, RECT* pRect)
{
    return gldisplay_Rect(Display, pRect, SDL_GetDisplayBounds);
}

bool gldisplay_FindClosestMode(s32 Display, u32 Width, u32 Height, D3DDISPLAYMODE* pMode)
{
    std::vector<D3DDISPLAYMODE> Modes = gldisplay_ListModes(Display);
    if (!pMode || Modes.empty())
        return false;
    s64 Best = -1;
    for (const D3DDISPLAYMODE& m : Modes)
    {
        s64 dw = (s64)m.Width - (s64)Width, dh = (s64)m.Height - (s64)Height;
        s64 d = dw * dw + dh * dh;
        // Modes are sorted ascending, so on a tie the later (larger) one wins.
        if (Best < 0 || d <= Best)
        {
            Best = d;
            *pMode = m;
        }
    }
    return true;
}

bool gldisplay_SetGammaRamp(HWND hWnd, const D3DGAMMARAMP* pRamp)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (!pWindow || !pRamp)
        return false;
    return SDL_SetWindowGammaRamp(pWindow, pRamp->red, pRamp->green, pRamp->blue) == 0;
}

bool gldisplay_GetGammaRamp(HWND hWnd, D3DGAMMARAMP* pRamp)
{
    SDL_Window* pWindow = gldisplay_Get(hWnd);
    if (!pWindow || !pRamp)
        return false;
    return SDL_GetWindowGammaRamp(pWindow, pRamp->red, pRamp->green, pRamp->blue) == 0;
}

// The SDL window id leads back to our record through the window's data.
static HWND gldisplay_FromID(u32 ID)
{
    SDL_Window* pWindow = SDL_GetWindowFromID(ID);
    if (!pWindow)
        return NULL;
    return (HWND)SDL_GetWindowData(pWindow, "gldisplay");
}

bool gldisplay_PollEvent(gldisplay_event* pEvent)
{
    if (!pEvent || !s_bDisplayStarted)
        return false;
    SDL_PumpEvents();
    SDL_Event e;
    // The window system's own events: a window destroyed by another program.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT) == 1)
        lxx11_OnSystemEvent(e.syswm.msg);
    for (gldisplay_window* pRecord : gldisplay_Live())
        gldisplay_CheckGone(pRecord->pWindow);
    // Window, quit, drop and mouse events only; keys and joysticks stay for input.
    static const u32 s_Ranges[][2] = {
        {SDL_QUIT, SDL_QUIT},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT},
        {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
        {SDL_DROPFILE, SDL_DROPFILE},
    };
    for (const auto& Range : s_Ranges)
    {
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, Range[0], Range[1]) == 1)
        {
            q_memset(pEvent, 0, sizeof(*pEvent));
            switch (e.type)
            {
            case SDL_QUIT:
                pEvent->Type = GLDISPLAY_EVENT_QUIT;
                return true;
            case SDL_WINDOWEVENT:
                pEvent->hWnd = gldisplay_FromID(e.window.windowID);
                switch (e.window.event)
                {
                case SDL_WINDOWEVENT_CLOSE: pEvent->Type = GLDISPLAY_EVENT_CLOSE; return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    pEvent->Type = GLDISPLAY_EVENT_RESIZED;
                    pEvent->Width = e.window.data1;
                    pEvent->Height = e.window.data2;
                    // The size the window really has (SDL's is the display
                    // mode's for a full-screen window, resized or not).
                    if (gldisplay_Get(pEvent->hWnd))
                    {
                        pEvent->hWnd->SystemWidth = 0;
                        gldisplay_GetClientSize(pEvent->hWnd, &pEvent->Width, &pEvent->Height);
                    }
                    return true;
                case SDL_WINDOWEVENT_MOVED:
                    pEvent->Type = GLDISPLAY_EVENT_MOVED;
                    pEvent->X = e.window.data1;
                    pEvent->Y = e.window.data2;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED: pEvent->Type = GLDISPLAY_EVENT_MINIMIZED; return true;
                case SDL_WINDOWEVENT_RESTORED: pEvent->Type = GLDISPLAY_EVENT_RESTORED; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED: pEvent->Type = GLDISPLAY_EVENT_FOCUS_GAINED; return true;
                case SDL_WINDOWEVENT_FOCUS_LOST: pEvent->Type = GLDISPLAY_EVENT_FOCUS_LOST; return true;
                default: continue;
                }
            case SDL_MOUSEMOTION:
                pEvent->Type = GLDISPLAY_EVENT_MOUSE_MOVE;
                pEvent->hWnd = gldisplay_FromID(e.motion.windowID);
                pEvent->X = e.motion.x;
                pEvent->Y = e.motion.y;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
                    e.button.button != SDL_BUTTON_MIDDLE)
                    continue;
                pEvent->Type = GLDISPLAY_EVENT_MOUSE_BUTTON;
                pEvent->hWnd = gldisplay_FromID(e.button.windowID);
                pEvent->Button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                pEvent->bDown = e.type == SDL_MOUSEBUTTONDOWN;
                pEvent->X = e.button.x;
                pEvent->Y = e.button.y;
                return true;
            case SDL_MOUSEWHEEL:
                pEvent->Type = GLDISPLAY_EVENT_MOUSE_WHEEL;
                pEvent->hWnd = gldisplay_FromID(e.wheel.windowID);
                pEvent->Wheel = (f32)(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                return true;
            case SDL_DROPFILE:
                pEvent->Type = GLDISPLAY_EVENT_DROP_FILE;
                pEvent->hWnd = gldisplay_FromID(e.drop.windowID);
                if (e.drop.file)
                {
                    q_strncpy(pEvent->Text, e.drop.file, (s32)sizeof(pEvent->Text) - 1);
                    pEvent->Text[sizeof(pEvent->Text) - 1] = 0;
                    SDL_free(e.drop.file);
                }
                return true;
            default:
                continue;
            }
        }
    }
    return false;
}

s32 gldisplay_MessageBox(const char* pTitle, const char* pText, u32 Flags)
{
    if (q_IsNonInteractive())
        return q_DefaultMessageBox(pTitle, pText, Flags);
    SDL_MessageBoxButtonData Buttons[2];
    s32 Count = 0;
    u32 Kind = Flags & 0x000F;
    if (Kind == Q_MB_YESNO)
    {
        Buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, Q_MB_ANSWER_YES, "Yes"};
        Buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, Q_MB_ANSWER_NO, "No"};
        Count = 2;
    }
    else if (Kind == Q_MB_OKCANCEL)
    {
        Buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, Q_MB_ANSWER_OK, "OK"};
        Buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, Q_MB_ANSWER_CANCEL, "Cancel"};
        Count = 2;
    }
    else
    {
        Buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                      Q_MB_ANSWER_OK, "OK"};
        Count = 1;
    }
    u32 Icon = Flags & 0x00F0;
    u32 SdlFlags = Icon == Q_MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                   : Icon == Q_MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData Data = {SdlFlags, NULL, pTitle ? pTitle : "", pText ? pText : "", Count, Buttons, NULL};
    s32 Answer = 0;
    if (SDL_ShowMessageBox(&Data, &Answer) != 0)
        return q_DefaultMessageBox(pTitle, pText, Flags);
    if (Answer <= 0) // closed without a button: the escape answer
        return Kind == Q_MB_YESNO ? Q_MB_ANSWER_NO : Kind == Q_MB_OKCANCEL ? Q_MB_ANSWER_CANCEL : Q_MB_ANSWER_OK;
    return Answer;
}
