// Windows-shaped basic types that the platform seam's interfaces use (result
// codes, rectangles, the render-window handle). Plain declarations: any thread.
// The Linux platform folder owns these names; other seams include this header.
#pragma once

#include "q_types.h"

// Result of a platform call: 0 or positive is success, negative a failure code.
typedef s32 HRESULT;

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_NOTIMPL ((HRESULT)0x80004001u)

struct RECT
{
    s32 left;
    s32 top;
    s32 right;
    s32 bottom;
};

struct POINT
{
    s32 x;
    s32 y;
};

// A render window made by gldisplay_CreateWindow (gl_display.h). Opaque.
struct gldisplay_window;
typedef gldisplay_window* HWND;

// A monitor (display index + 1; 0 = none).
typedef s32 HMONITOR;
