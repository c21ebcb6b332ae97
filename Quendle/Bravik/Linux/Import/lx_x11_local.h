// Xlib for the platform's X11 window code, opened at first use (SDL has it
// loaded by then): include this after <SDL_syswm.h>, which brings Xlib's own
// header (see lx_import_local.h).
#pragma once

#include <X11/Xlib.h>

#include "Quendle/Bravik/Linux/Import/lx_import_local.h"

#define XDisplayString LXIMPORT(LXIMPORT_X11, XDisplayString)
#define XGetGeometry LXIMPORT(LXIMPORT_X11, XGetGeometry)
#define XSetIOErrorHandler LXIMPORT(LXIMPORT_X11, XSetIOErrorHandler)
#define XSetErrorHandler LXIMPORT(LXIMPORT_X11, XSetErrorHandler)
#define XGetWindowAttributes LXIMPORT(LXIMPORT_X11, XGetWindowAttributes)
