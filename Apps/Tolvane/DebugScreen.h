// What the debug screens (System Menu, texture viewer, legal screen) share:
// their view set-up and a frame hook that their loops call once a frame
// before reading input (tests inject input through it). Main thread only.
#pragma once

class view;

typedef void (*debugscreen_frame_fn)(void* pUser);
// NULL removes the hook.
void debugscreen_SetFrameHook(debugscreen_frame_fn Hook, void* pUser);
void debugscreen_CallFrameHook();

// z limits 10 and 50000, orthographic width 100, eye at (1356, -1922, -285) looking at the origin.
void debugscreen_SetupView(view& View);
