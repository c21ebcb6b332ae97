// Input, as the engine core uses it: started on the render window at device
// creation, stopped at shutdown, told to forget pressed keys when the window's
// activation changes; its per-frame update pumps the window events. Declared here until the input module lands (it replaces
// this header and the neutral bodies of d3deng_input_seam.cpp). Main thread only.
#pragma once

#include "q_types.h"

struct gldisplay_window;

s32 input_Init(gldisplay_window* hWnd);
void input_Kill();
void input_ClearState();
// Once per frame: reads the devices and runs the window procedure on queued events.
void input_UpdateState();
