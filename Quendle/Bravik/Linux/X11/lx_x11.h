// The X11 side of an SDL render window, where SDL's own answers fall short.
// Every call does nothing (and returns false) for a window that is not an X11
// window, such as the offscreen driver's. Main thread only. Kept apart from
// the rest of the platform folder: Xlib's header defines names (None, Bool,
// Status, Success...) that no other file may see.
#pragma once

#include "q_types.h"

// The window's size on the X server. SDL reports a full-screen window at its
// display mode's size even where no window manager made it so (then the X
// window keeps the size it was created at).
bool lxx11_GetWindowSize(void* pSdlWindow, s32* pWidth, s32* pHeight);

// What ends the program when the connection to the X server breaks (called
// with the display's name on the thread whose X call failed; it must not
// return). Xlib's own answer exits the process from inside the failing call,
// running the exit handlers while the program's other threads go on, and a
// handler that calls X again never returns. Installed for the window's
// display; true when the window is an X11 window.
bool lxx11_OnConnectionLost(void* pSdlWindow, void (*pOnLost)(const char* pDisplayName));

// Watches the window for its end on the X server: another program may destroy
// it. From here on X errors are recorded, never answered inside Xlib (Xlib's
// own answer ends the process there, and SDL's calls X again from the
// handler, which waits for good). True when the window is an X11 window.
bool lxx11_WatchWindow(void* pSdlWindow);

// The program destroys the window itself: what the server says of it then is no news.
void lxx11_ForgetWindow(void* pSdlWindow);

// An X event SDL passed on (its SDL_SysWMmsg): a watched window's DestroyNotify marks it gone.
void lxx11_OnSystemEvent(const void* pSysWMmsg);

// True once the server said the watched window is gone (its DestroyNotify, or
// an X error naming it as no window), with the display's name. The other X
// errors recorded since the last call are logged (one line) and ignored.
bool lxx11_IsWindowGone(void* pSdlWindow, const char** ppDisplayName);
