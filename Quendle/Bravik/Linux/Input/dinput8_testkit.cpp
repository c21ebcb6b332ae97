// Test doubles for the SDL input devices (see dinput8_testkit.h).
#include "Quendle/Bravik/Linux/Input/dinput8_testkit.h"
#include "Quendle/Bravik/Linux/Input/dinput8_local.h"

#include "q_debug.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#include <cstdlib>
#include <cmath>

namespace
{
// Drives SDL input without hardware, through virtual joysticks and synthetic key, mouse and quit
// events. Controllers live in a fixed table of eight slots; the handle given out is the slot
// index, and later calls look it up and ignore one that is not in use. Stick, button and hat state
// goes through SDL's virtual device, while keyboard and mouse input goes straight into the event
// queue. Rumble flows the other way: SDL calls back into the slot, which keeps a count and the
// last strengths.
struct dinputtest_pad
{
    bool bUsed;
    SDL_Joystick* pJoystick;
    // Stays the same while device indices shift as joysticks come and go, so detaching searches by
    // it.
    SDL_JoystickID Id;
    s32 RumbleCount;
    u16 Low, High;
};
dinputtest_pad s_DinTestPads[8];

// SDL hands back the slot address given as userdata at attach. A request with both strengths zero
// is counted too, and returning 0 reports success.
int SDLCALL dinputtest_Rumble(void* pUser, Uint16 Low, Uint16 High)
{
    dinputtest_pad* pPad = (dinputtest_pad*)pUser;
    pPad->RumbleCount++;
    pPad->Low = Low;
    pPad->High = High;
    return 0;
}

dinputtest_pad* dinputtest_Pad(s32 Handle)
{
    if (Handle < 0 || Handle >= 8 || !s_DinTestPads[Handle].bUsed)
        return nullptr;
    return &s_DinTestPads[Handle];
}
} // namespace

bool dinputtest_Start()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Virtual controllers feed tests whether or not a window of an earlier
    // test (in the same process) still exists without focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0)
    {
        q_DebugMsg("dinputtest_Start  %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void dinputtest_Stop()
{
    // Unused slots are skipped by the detach itself. Devices must go while the joystick subsystem
    // is still up.
    for (s32 i = 0; i < 8; i++)
        dinputtest_DetachController(i);
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
}

s32 dinputtest_AttachController(u16 VendorId, u16 ProductId, s32 NAxes, s32 NButtons, s32 NHats, bool bRumble)
{
    s32 Handle = 0;
    // Takes the lowest free slot: with 0 and 2 in use, the next handle is 1.
    while (Handle < 8 && s_DinTestPads[Handle].bUsed)
        Handle++;
    if (Handle == 8)
        return -1;
    dinputtest_pad& Pad = s_DinTestPads[Handle];
    // Wipes the previous controller's rumble record. bUsed stays false until the joystick is open,
    // so a failure below leaves the slot free.
    Pad = {};
    SDL_VirtualJoystickDesc Desc = {};
    Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    Desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    Desc.naxes = (Uint16)NAxes;
    Desc.nbuttons = (Uint16)NButtons;
    Desc.nhats = (Uint16)NHats;
    Desc.vendor_id = VendorId;
    Desc.product_id = ProductId;
    Desc.name = "Test Controller";
    Desc.userdata = &Pad;
    if (bRumble)
        Desc.Rumble = dinputtest_Rumble;
    s32 Index = SDL_JoystickAttachVirtualEx(&Desc);
    if (Index < 0)
    {
        q_DebugMsg("dinputtest_AttachController  %s\n", SDL_GetError());
        return -1;
    }
    Pad.pJoystick = SDL_JoystickOpen(Index);
    if (!Pad.pJoystick)
    {
        // Without this the device would stay attached with no handle to remove it by.
        SDL_JoystickDetachVirtual(Index);
        return -1;
    }
    Pad.Id = SDL_JoystickInstanceID(Pad.pJoystick);
    Pad.bUsed = true;
    return Handle;
}

void dinputtest_DetachController(s32 Handle)
{
    dinputtest_pad* pPad = dinputtest_Pad(Handle);
    if (!pPad)
        return;
    // SDL detaches by current device index, not by instance id, hence the search.
    for (s32 i = 0; i < SDL_NumJoysticks(); i++)
    {
        if (SDL_JoystickGetDeviceInstanceID(i) == pPad->Id)
        {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_JoystickClose(pPad->pJoystick);
    pPad->bUsed = false;
}

void dinputtest_SetAxis(s32 Handle, s32 Axis, f32 Fraction)
{
    // Full deflection is 32767 either way, so -1 gives -32767 and 0.5 gives 16384. SDL reports the
    // new state at its next joystick update.
    if (dinputtest_Pad(Handle))
        SDL_JoystickSetVirtualAxis(s_DinTestPads[Handle].pJoystick, Axis, (Sint16)std::lround(Fraction * 32767.0));
}

void dinputtest_SetButton(s32 Handle, s32 Button, bool bDown)
{
    if (dinputtest_Pad(Handle))
        SDL_JoystickSetVirtualButton(s_DinTestPads[Handle].pJoystick, Button, bDown ? 1 : 0);
}

void dinputtest_SetHat(s32 Handle, s32 Hat, u8 Directions)
{
    // The header's direction bits equal SDL's hat bits and pass unchanged: up and right make 3.
    if (dinputtest_Pad(Handle))
        SDL_JoystickSetVirtualHat(s_DinTestPads[Handle].pJoystick, Hat, Directions);
}

s32 dinputtest_GetRumbleCount(s32 Handle)
{
    dinputtest_pad* pPad = dinputtest_Pad(Handle);
    return pPad ? pPad->RumbleCount : 0;
}

void dinputtest_GetLastRumble(s32 Handle, u16* pLow, u16* pHigh)
{
    dinputtest_pad* pPad = dinputtest_Pad(Handle);
    *pLow = pPad ? pPad->Low : 0;
    *pHigh = pPad ? pPad->High : 0;
}

static void dinputtest_PushKeyEvent(s32 Dik, bool bDown, bool bRepeat)
{
    SDL_Event E = {};
    E.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    E.key.repeat = bRepeat ? 1 : 0;
    // Only the scancode is filled in; the keycode stays 0.
    E.key.keysym.scancode = (SDL_Scancode)dinsdl_ScancodeFromDik(Dik);
    SDL_PushEvent(&E);
}

void dinputtest_PushKey(s32 Dik, bool bDown)
{
    dinputtest_PushKeyEvent(Dik, bDown, false);
}

void dinputtest_PushKeyRepeat(s32 Dik)
{
    dinputtest_PushKeyEvent(Dik, true, true);
}

void dinputtest_PushMouseButton(s32 Button, bool bDown)
{
    // SDL numbers middle before right, so the index cannot be used directly: 1 maps to
    // SDL_BUTTON_RIGHT, which is 3.
    static const u8 s_SdlButton[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (Button < 0 || Button > 2)
        return;
    SDL_Event E = {};
    E.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.button = s_SdlButton[Button];
    E.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&E);
}

void dinputtest_PushMouseMotion(s32 DX, s32 DY)
{
    SDL_Event E = {};
    E.type = SDL_MOUSEMOTION;
    E.motion.xrel = DX;
    E.motion.yrel = DY;
    SDL_PushEvent(&E);
}

void dinputtest_PushMouseWheel(f32 Notches)
{
    SDL_Event E = {};
    E.type = SDL_MOUSEWHEEL;
    // The whole-notch field truncates toward zero: 0.5 gives 0 here, and only preciseY carries the
    // half notch.
    E.wheel.y = (Sint32)Notches;
    E.wheel.preciseY = Notches;
    E.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&E);
}

void dinputtest_PushQuit()
{
    SDL_Event E = {};
    E.type = SDL_QUIT;
    SDL_PushEvent(&E);
}
