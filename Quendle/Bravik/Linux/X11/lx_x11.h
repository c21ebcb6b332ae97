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
