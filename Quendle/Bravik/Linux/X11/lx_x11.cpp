// The X11 side of an SDL render window (see lx_x11.h).
#include "Quendle/Bravik/Linux/X11/lx_x11.h"

// SDL's window-system header first: the import header turns its functions
// into calls through pointers.
#include <SDL.h>
#include <SDL_syswm.h>

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#include "Quendle/Bravik/Linux/Import/lx_x11_local.h"

namespace
{
void (*s_pOnLost)(const char*) = nullptr;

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

int lxx11_IOError(Display* pDisplay)
{
    const char* pName = pDisplay ? XDisplayString(pDisplay) : nullptr;
    if (s_pOnLost)
        s_pOnLost(pName ? pName : "");
    return 0; // not reached: the handler ends the program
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
