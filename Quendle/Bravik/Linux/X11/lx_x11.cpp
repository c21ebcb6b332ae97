// The X11 side of an SDL render window (see lx_x11.h).
#include "Quendle/Bravik/Linux/X11/lx_x11.h"

// SDL's window-system header first: the import header turns its functions
// into calls through pointers.
#include <SDL.h>
#include <SDL_syswm.h>

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#include "Quendle/Bravik/Linux/Import/lx_x11_local.h"

#include <atomic>

#include "q_debug.h"

namespace
{
void (*s_pOnLost)(const char*) = nullptr;

// The watched windows' ids on the server. Written by the main thread; the
// error handler runs on the thread whose X call failed and only reads them.
constexpr s32 LXX11_MAX_WINDOWS = 8;
struct lxx11_watch
{
    std::atomic<unsigned long> Id{0};
    std::atomic<bool> bGone{false};    // its DestroyNotify came, or it proved to be gone
    std::atomic<bool> bSuspect{false}; // an X error named it: is it still there?
};
lxx11_watch s_Watch[LXX11_MAX_WINDOWS];

// X errors that named no watched window, since they were last logged.
std::atomic<u32> s_ErrorCount{0};
std::atomic<s32> s_LastCode{0}, s_LastRequest{0}, s_LastMinor{0};
std::atomic<unsigned long> s_LastResource{0};

bool lxx11_Info(void* pSdlWindow, Display** ppDisplay, Window* pWindow)
{
    if (!pSdlWindow)
        return false;
    SDL_SysWMinfo Info;
    SDL_VERSION(&Info.version);
    if (!SDL_GetWindowWMInfo((SDL_Window*)pSdlWindow, &Info) || Info.subsystem != SDL_SYSWM_X11 ||
        !Info.info.x11.display)
        return false;
    *ppDisplay = Info.info.x11.display;
    *pWindow = Info.info.x11.window;
    return true;
}

lxx11_watch* lxx11_Find(unsigned long Id)
{
    if (Id == 0)
        return nullptr;
    for (lxx11_watch& W : s_Watch)
        if (W.Id.load() == Id)
            return &W;
    return nullptr;
}

int lxx11_IOError(Display* pDisplay)
{
    const char* pName = pDisplay ? XDisplayString(pDisplay) : nullptr;
    if (s_pOnLost)
        s_pOnLost(pName ? pName : "");
    return 0; // not reached: the handler ends the program
}

// Xlib holds the display's lock while it calls this, so any X call made from
// here waits for good (Xlib's default handler ends the process instead). An
// error is only recorded; the main thread reads it after the failed call.
int lxx11_Error(Display*, XErrorEvent* pError)
{
    if (lxx11_watch* pWatch = lxx11_Find(pError->resourceid))
    {
        // A window that is gone answers BadWindow or BadDrawable; another
        // error naming it is asked about on the main thread.
        if (pError->error_code == BadWindow || pError->error_code == BadDrawable)
            pWatch->bGone = true;
        else
            pWatch->bSuspect = true;
        return 0;
    }
    s_LastCode = pError->error_code;
    s_LastRequest = pError->request_code;
    s_LastMinor = pError->minor_code;
    s_LastResource = pError->resourceid;
    s_ErrorCount++;
    return 0;
}
} // namespace

bool lxx11_GetWindowSize(void* pSdlWindow, s32* pWidth, s32* pHeight)
{
    Display* pDisplay = nullptr;
    Window Win = 0;
    if (!lxx11_Info(pSdlWindow, &pDisplay, &Win))
        return false;
    Window Root = 0;
    int X = 0, Y = 0;
    unsigned int W = 0, H = 0, Border = 0, Depth = 0;
    if (!XGetGeometry(pDisplay, Win, &Root, &X, &Y, &W, &H, &Border, &Depth) || W == 0 || H == 0)
        return false;
    if (pWidth)
        *pWidth = s32(W);
    if (pHeight)
        *pHeight = s32(H);
    return true;
}

bool lxx11_OnConnectionLost(void* pSdlWindow, void (*pOnLost)(const char* pDisplayName))
{
    Display* pDisplay = nullptr;
    Window Win = 0;
    if (!pOnLost || !lxx11_Info(pSdlWindow, &pDisplay, &Win))
        return false;
    s_pOnLost = pOnLost;
    XSetIOErrorHandler(lxx11_IOError);
    return true;
}

bool lxx11_WatchWindow(void* pSdlWindow)
{
    Display* pDisplay = nullptr;
    Window Win = 0;
    if (!lxx11_Info(pSdlWindow, &pDisplay, &Win) || Win == 0)
        return false;
    // Set after SDL started its video: SDL's own handler (which restores the
    // display mode from inside Xlib) is replaced, and SDL's passing handlers
    // put this one back when they are done.
    XSetErrorHandler(lxx11_Error);
    // SDL hands the window's X events on, its DestroyNotify among them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (lxx11_Find(Win))
        return true;
    for (lxx11_watch& W : s_Watch)
        if (W.Id.load() == 0)
        {
            W.bGone = false;
            W.bSuspect = false;
            W.Id = Win;
            return true;
        }
    q_DebugMsg("lxx11_WatchWindow: more than %d windows, window 0x%lx is not watched\n", LXX11_MAX_WINDOWS, Win);
    return true;
}

void lxx11_ForgetWindow(void* pSdlWindow)
{
    Display* pDisplay = nullptr;
    Window Win = 0;
    if (!lxx11_Info(pSdlWindow, &pDisplay, &Win))
        return;
    if (lxx11_watch* pWatch = lxx11_Find(Win))
        pWatch->Id = 0;
}

void lxx11_OnSystemEvent(const void* pSysWMmsg)
{
    const SDL_SysWMmsg* pMsg = static_cast<const SDL_SysWMmsg*>(pSysWMmsg);
    if (!pMsg || pMsg->subsystem != SDL_SYSWM_X11 || pMsg->msg.x11.event.type != DestroyNotify)
        return;
    if (lxx11_watch* pWatch = lxx11_Find(pMsg->msg.x11.event.xdestroywindow.window))
        pWatch->bGone = true;
}

bool lxx11_IsWindowGone(void* pSdlWindow, const char** ppDisplayName)
{
    if (const u32 Count = s_ErrorCount.exchange(0))
        q_DebugMsg("lxx11: %u X error(s) ignored (the last: error %d, request %d.%d, resource 0x%lx)\n", Count,
                   s_LastCode.load(), s_LastRequest.load(), s_LastMinor.load(), s_LastResource.load());
    Display* pDisplay = nullptr;
    Window Win = 0;
    if (!lxx11_Info(pSdlWindow, &pDisplay, &Win))
        return false;
    lxx11_watch* pWatch = lxx11_Find(Win);
    if (!pWatch)
        return false;
    if (pWatch->bSuspect.exchange(false) && !pWatch->bGone)
    {
        // Outside the handler the server can be asked: a window that is gone
        // has no attributes.
        XWindowAttributes Attributes;
        if (!XGetWindowAttributes(pDisplay, Win, &Attributes))
            pWatch->bGone = true;
    }
    if (!pWatch->bGone)
        return false;
    if (ppDisplayName)
    {
        const char* pName = XDisplayString(pDisplay);
        *ppDisplayName = pName ? pName : "";
    }
    return true;
}
