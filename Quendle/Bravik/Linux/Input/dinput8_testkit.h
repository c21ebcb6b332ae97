// Test doubles for the SDL input devices: virtual controllers (with a rumble
// recorder) and injected keyboard, mouse and quit events. For tests only; main
// thread. No SDL type here, so engine-side tests can drive input without SDL.
#pragma once

#include "q_types.h"

// Starts SDL events and joysticks for a test (the offscreen video driver is chosen
// when none is set). Balanced by dinputtest_Stop.
bool dinputtest_Start();
void dinputtest_Stop();

// Hat directions for dinputtest_SetHat (combine two for a diagonal).
enum : u8
{
    DINPUTTEST_HAT_CENTERED = 0,
    DINPUTTEST_HAT_UP = 1,
    DINPUTTEST_HAT_RIGHT = 2,
    DINPUTTEST_HAT_DOWN = 4,
    DINPUTTEST_HAT_LEFT = 8,
};

// Attaches a virtual controller; returns a handle (>= 0) or -1. bRumble gives it
// rumble motors whose requests are recorded.
s32 dinputtest_AttachController(u16 VendorId, u16 ProductId, s32 NAxes, s32 NButtons, s32 NHats, bool bRumble);
void dinputtest_DetachController(s32 Handle);
// Axis position as a fraction of full deflection (-1 to 1).
void dinputtest_SetAxis(s32 Handle, s32 Axis, f32 Fraction);
void dinputtest_SetButton(s32 Handle, s32 Button, bool bDown);
void dinputtest_SetHat(s32 Handle, s32 Hat, u8 Directions);
// Rumble requests that reached the controller, and the last one's motor strengths.
s32 dinputtest_GetRumbleCount(s32 Handle);
void dinputtest_GetLastRumble(s32 Handle, u16* pLow, u16* pHigh);

// Injected events, as a window system would queue them.
void dinputtest_PushKey(s32 Dik, bool bDown);
// A repeat of a held key, as the window system sends while it is held past
// its repeat delay.
void dinputtest_PushKeyRepeat(s32 Dik);
void dinputtest_PushMouseButton(s32 Button /* 0 left, 1 right, 2 middle */, bool bDown);
void dinputtest_PushMouseMotion(s32 DX, s32 DY);
void dinputtest_PushMouseWheel(f32 Notches);
void dinputtest_PushQuit();
