// DirectInput-shaped devices over SDL2. One keyboard and one mouse, whose states
// come from SDL's own key and button state plus what an event watch records (so
// events pushed by other code count too, whoever takes them off the queue), and
// one controller per SDL joystick: axes scaled into the range the caller sets,
// up to 128 buttons, hats as points of view, and a constant-force effect played
// through the haptic device when it has one, else through the joystick's rumble.
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/Input/dinput8_local.h"

#include "q_debug.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// ---- identifiers ------------------------------------------------------------------

const dinput_guid GUID_ConstantForce = {0x13541C20u, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};

const DIDATAFORMAT c_dfDIKeyboard = {256, DI8DEVCLASS_KEYBOARD};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIMOUSESTATE2), DI8DEVCLASS_POINTER};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIJOYSTATE2), DI8DEVCLASS_GAMECTRL};

static_assert(sizeof(DIMOUSESTATE2) == 20, "mouse state is 20 bytes");
static_assert(sizeof(DIJOYSTATE2) == 272, "joystick state is 272 bytes");

bool dinput_IsEqualGuid(const dinput_guid& A, const dinput_guid& B)
{
    return A.Data1 == B.Data1 && A.Data2 == B.Data2 && A.Data3 == B.Data3 && memcmp(A.Data4, B.Data4, 8) == 0;
}

dinput_guid dinput_MakeProductGuid(u16 VendorId, u16 ProductId)
{
    dinput_guid G = {(u32)VendorId | ((u32)ProductId << 16), 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
    return G;
}

// Instance identifiers: Data1 = class, Data2 = index, Data4 = "DUMKININ".
static dinput_guid dinsdl_InstanceGuid(u32 DevClass, s32 Index)
{
    dinput_guid G = {DevClass, (u16)Index, 0, {'D', 'U', 'M', 'K', 'I', 'N', 'I', 'N'}};
    return G;
}

// ---- key codes ------------------------------------------------------------------

struct dinsdl_key
{
    SDL_Scancode Scancode;
    s32 Dik;
};

// SDL names keys by their USB usage, the engine by the PC key code.
static const dinsdl_key s_DinSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_1, DIK_1}, {SDL_SCANCODE_2, DIK_2}, {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4}, {SDL_SCANCODE_5, DIK_5}, {SDL_SCANCODE_6, DIK_6}, {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8}, {SDL_SCANCODE_9, DIK_9}, {SDL_SCANCODE_0, DIK_0}, {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS}, {SDL_SCANCODE_BACKSPACE, DIK_BACK}, {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q}, {SDL_SCANCODE_W, DIK_W}, {SDL_SCANCODE_E, DIK_E}, {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T}, {SDL_SCANCODE_Y, DIK_Y}, {SDL_SCANCODE_U, DIK_U}, {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O}, {SDL_SCANCODE_P, DIK_P}, {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET}, {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A}, {SDL_SCANCODE_S, DIK_S}, {SDL_SCANCODE_D, DIK_D}, {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G}, {SDL_SCANCODE_H, DIK_H}, {SDL_SCANCODE_J, DIK_J}, {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L}, {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE}, {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z}, {SDL_SCANCODE_X, DIK_X}, {SDL_SCANCODE_C, DIK_C}, {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B}, {SDL_SCANCODE_N, DIK_N}, {SDL_SCANCODE_M, DIK_M}, {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD}, {SDL_SCANCODE_SLASH, DIK_SLASH}, {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY}, {SDL_SCANCODE_LALT, DIK_LMENU}, {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL}, {SDL_SCANCODE_F1, DIK_F1}, {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3}, {SDL_SCANCODE_F4, DIK_F4}, {SDL_SCANCODE_F5, DIK_F5}, {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7}, {SDL_SCANCODE_F8, DIK_F8}, {SDL_SCANCODE_F9, DIK_F9}, {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7}, {SDL_SCANCODE_KP_8, DIK_NUMPAD8}, {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT}, {SDL_SCANCODE_KP_4, DIK_NUMPAD4}, {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6}, {SDL_SCANCODE_KP_PLUS, DIK_ADD}, {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2}, {SDL_SCANCODE_KP_3, DIK_NUMPAD3}, {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL}, {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102}, {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12}, {SDL_SCANCODE_F13, DIK_F13}, {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15}, {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1}, {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT}, {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_COMMA, DIK_ABNT_C2}, {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK}, {SDL_SCANCODE_STOP, DIK_STOP}, {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER}, {SDL_SCANCODE_RCTRL, DIK_RCONTROL}, {SDL_SCANCODE_MUTE, DIK_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE}, {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE}, {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN}, {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME}, {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ}, {SDL_SCANCODE_RALT, DIK_RMENU}, {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME}, {SDL_SCANCODE_UP, DIK_UP}, {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT}, {SDL_SCANCODE_RIGHT, DIK_RIGHT}, {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN}, {SDL_SCANCODE_PAGEDOWN, DIK_NEXT}, {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE}, {SDL_SCANCODE_LGUI, DIK_LWIN}, {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS}, {SDL_SCANCODE_POWER, DIK_POWER}, {SDL_SCANCODE_SLEEP, DIK_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH}, {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH}, {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD}, {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER}, {SDL_SCANCODE_MAIL, DIK_MAIL},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
};

namespace
{
// Both directions of the key table, built once (thread-safe: the event watch may
// run on whichever thread pushes an event).
struct dinsdl_keymap
{
    s16 DikOf[SDL_NUM_SCANCODES] = {};
    s16 ScancodeOf[256] = {};
};
const dinsdl_keymap& dinsdl_KeyMap()
{
    static const dinsdl_keymap s_Map = [] {
        dinsdl_keymap M;
        for (const dinsdl_key& K : s_DinSdlKeys)
        {
            M.DikOf[K.Scancode] = (s16)K.Dik;
            if (!M.ScancodeOf[K.Dik])
                M.ScancodeOf[K.Dik] = (s16)K.Scancode;
        }
        return M;
    }();
    return s_Map;
}
} // namespace

s32 dinsdl_DikFromScancode(s32 Scancode)
{
    if (Scancode <= 0 || Scancode >= SDL_NUM_SCANCODES)
        return 0;
    return dinsdl_KeyMap().DikOf[Scancode];
}

s32 dinsdl_ScancodeFromDik(s32 Dik)
{
    if (Dik <= 0 || Dik >= 256)
        return 0;
    return dinsdl_KeyMap().ScancodeOf[Dik];
}

// ---- what the event watch records -------------------------------------------------

// Events may be pushed from any thread; the watch runs on the pushing thread.
static struct dinsdl_events
{
    std::mutex Lock;
    bool bQuit = false;
    u8 Keys[256] = {};      // by key code: 1 = down
    // Pressed since the device was last read: such a press counts once at the
    // next read, however long ago it came and even when it was let go again
    // (a quick tap on a slow frame). A screen that ignores input for a while
    // still reads the devices every frame and drops what it reads, or a press
    // made meanwhile would count at its first read. The window system's
    // repeats of a held key are not presses: they only say it is still down.
    u8 Tapped[256] = {};    // keys: 1 = pressed since the keyboard was last read
    // Let go since the last read. A key the last read saw down, let go and
    // pressed again before this read (a second tap hard on the first, on a
    // slow frame) reads as up now and as down on the next read: without the
    // release in between the second press would be lost.
    u8 Released[256] = {};
    u8 ReadDown[256] = {};  // keys: 1 = the last read reported it down
    u8 Buttons[8] = {};     // mouse buttons: 1 = down
    u8 Clicked[8] = {};     // mouse buttons: 1 = pressed since the mouse was last read
    u8 ButtonReleased[8] = {};
    u8 ButtonReadDown[8] = {};
    f64 MoveX = 0, MoveY = 0, Wheel = 0;
} s_DinSdlEvents;

static s32 dinsdl_MouseButton(u8 SdlButton)
{
    switch (SdlButton)
    {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return (SdlButton >= 4 && SdlButton <= 8) ? SdlButton - 1 : -1;
    }
}

static int SDLCALL dinsdl_Watch(void*, SDL_Event* pEvent)
{
    dinsdl_events& E = s_DinSdlEvents;
    std::lock_guard<std::mutex> Guard(E.Lock);
    switch (pEvent->type)
    {
    case SDL_QUIT:
        E.bQuit = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (s32 Dik = dinsdl_DikFromScancode(pEvent->key.keysym.scancode))
        {
            E.Keys[Dik] = pEvent->type == SDL_KEYDOWN;
            // A repeat (the key held past the window system's repeat delay)
            // taken for a press would, with the release before the next read,
            // read as let go and pressed again.
            if (pEvent->type == SDL_KEYUP)
                E.Released[Dik] = 1;
            else if (!pEvent->key.repeat)
                E.Tapped[Dik] = 1;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        s32 B = dinsdl_MouseButton(pEvent->button.button);
        if (B >= 0)
        {
            E.Buttons[B] = pEvent->type == SDL_MOUSEBUTTONDOWN;
            if (E.Buttons[B])
                E.Clicked[B] = 1;
            else
                E.ButtonReleased[B] = 1;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        E.MoveX += pEvent->motion.xrel;
        E.MoveY += pEvent->motion.yrel;
        break;
    case SDL_MOUSEWHEEL:
    {
        // Forward (away from the user) is positive, as the engine expects.
        f64 Y = pEvent->wheel.preciseY;
        if (pEvent->wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            Y = -Y;
        E.Wheel += Y;
        break;
    }
    default:
        break;
    }
    return 1;
}

bool dinput_TakeQuitMessage()
{
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_PumpEvents();
    std::lock_guard<std::mutex> Guard(s_DinSdlEvents.Lock);
    bool bQuit = s_DinSdlEvents.bQuit;
    s_DinSdlEvents.bQuit = false;
    return bQuit;
}

void dinput_FlushMessages()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    // Everything here was recorded by the watch (or is read as device state).
    SDL_FlushEvent(SDL_QUIT);
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}

// ---- devices ----------------------------------------------------------------------

class dinsdl_device;

class dinsdl_effect final : public IDirectInputEffect
{
public:
    explicit dinsdl_effect(dinsdl_device* pDevice) : m_pDevice(pDevice) {}
    HRESULT SetParameters(const DIEFFECT* pEffect, u32 Flags) override;
    HRESULT Start(u32 Iterations, u32 Flags) override;
    HRESULT Stop() override;
    u32 Release() override;

    dinsdl_device* m_pDevice;
    s32 m_Magnitude = 0;            // -10,000 to 10,000
    u32 m_Gain = DI_FFNOMINALMAX;
    u32 m_Duration = INFINITE_DURATION;
    s32 m_Direction[2] = {0, 0};
    s32 m_HapticId = -1;
};

class dinsdl_device final : public IDirectInputDevice8
{
public:
    dinsdl_device(u32 DevClass, s32 Index) : m_Class(DevClass), m_Index(Index) {}

    HRESULT Open();
    HRESULT SetDataFormat(const DIDATAFORMAT* pFormat) override;
    HRESULT SetCooperativeLevel(gldisplay_window* hWnd, u32 Flags) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT Poll() override;
    HRESULT GetDeviceState(u32 cbData, void* pData) override;
    HRESULT GetCapabilities(DIDEVCAPS* pCaps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK Callback, void* pRef, u32 Flags) override;
    HRESULT SetProperty(u32 Property, const DIPROPRANGE* pRange) override;
    HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACK Callback, void* pRef, u32 EffType) override;
    HRESULT CreateEffect(const dinput_guid& Effect, const DIEFFECT* pParams, IDirectInputEffect** ppEffect,
                         void* pOuter) override;
    u32 Release() override;

    HRESULT PlayEffect(dinsdl_effect* pEffect);
    HRESULT StopEffect(dinsdl_effect* pEffect);

private:
    ~dinsdl_device() override;
    s32 AxisCount() const;
    s32 ScaleAxis(s32 Slot, s32 Raw) const;

    enum : s32
    {
        AXIS_SLOTS = 8,
    };

    u32 m_Class;
    s32 m_Index;
    const DIDATAFORMAT* m_pFormat = nullptr;
    bool m_bCoopSet = false;
    bool m_bAcquired = false;
    SDL_Joystick* m_pJoystick = nullptr;
    SDL_Haptic* m_pHaptic = nullptr;   // set only when it plays a constant force
    bool m_bRumble = false;
    s32 m_FFAxes = 0;
    s32 m_RangeMin[AXIS_SLOTS];
    s32 m_RangeMax[AXIS_SLOTS];
};

static u32 s_DinSdlAxisOffsets[8] = {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ,
                                     DIJOFS_SLIDER0, DIJOFS_SLIDER1};

HRESULT dinsdl_device::Open()
{
    for (s32 i = 0; i < AXIS_SLOTS; i++)
    {
        // The device's own range until the caller sets one.
        m_RangeMin[i] = 0;
        m_RangeMax[i] = 65535;
    }
    if (m_Class != DI8DEVCLASS_GAMECTRL)
        return DI_OK;
    m_pJoystick = SDL_JoystickOpen(m_Index);
    if (!m_pJoystick)
    {
        q_DebugMsg("dinput::CreateDevice  Joystick %d cannot be opened: %s\n", m_Index, SDL_GetError());
        return DIERR_DEVICENOTREG;
    }
    if (SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(m_pJoystick) == SDL_TRUE)
    {
        m_pHaptic = SDL_HapticOpenFromJoystick(m_pJoystick);
        if (m_pHaptic && !(SDL_HapticQuery(m_pHaptic) & SDL_HAPTIC_CONSTANT))
        {
            SDL_HapticClose(m_pHaptic);
            m_pHaptic = nullptr;
        }
    }
    if (m_pHaptic)
        m_FFAxes = std::max(1, SDL_HapticNumAxes(m_pHaptic));
    else if (SDL_JoystickHasRumble(m_pJoystick))
    {
        // Rumble motors stand for a force on the two stick axes.
        m_bRumble = true;
        m_FFAxes = 2;
    }
    m_FFAxes = std::min(m_FFAxes, AxisCount());
    return DI_OK;
}

dinsdl_device::~dinsdl_device()
{
    if (m_pHaptic)
        SDL_HapticClose(m_pHaptic);
    if (m_pJoystick)
        SDL_JoystickClose(m_pJoystick);
}

u32 dinsdl_device::Release()
{
    delete this;
    return 0;
}

s32 dinsdl_device::AxisCount() const
{
    return m_pJoystick ? std::min((s32)AXIS_SLOTS, SDL_JoystickNumAxes(m_pJoystick)) : 0;
}

HRESULT dinsdl_device::SetDataFormat(const DIDATAFORMAT* pFormat)
{
    if (!pFormat || pFormat->dwDevClass != m_Class)
        return DIERR_INVALIDPARAM;
    if (m_bAcquired)
        return DIERR_GENERIC;
    m_pFormat = pFormat;
    return DI_OK;
}

HRESULT dinsdl_device::SetCooperativeLevel(gldisplay_window*, u32 Flags)
{
    u32 Excl = Flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    u32 Fore = Flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if (Excl == 0 || Excl == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) || Fore == 0 ||
        Fore == (DISCL_FOREGROUND | DISCL_BACKGROUND))
        return DIERR_INVALIDPARAM;
    if ((Flags & DISCL_NOWINKEY) && m_Class != DI8DEVCLASS_KEYBOARD)
        return DIERR_INVALIDPARAM;
    // SDL delivers keys, buttons and joystick changes only while one of the
    // program's windows has focus (or while it has none at all), which is the
    // foreground behaviour; exclusive access changes nothing here.
    m_bCoopSet = true;
    return DI_OK;
}

HRESULT dinsdl_device::Acquire()
{
    if (!m_pFormat)
        return DIERR_INVALIDPARAM;
    if (m_pJoystick && !SDL_JoystickGetAttached(m_pJoystick))
        return DIERR_UNPLUGGED;
    m_bAcquired = true;
    return DI_OK;
}

HRESULT dinsdl_device::Unacquire()
{
    if (!m_bAcquired)
        return DI_NOEFFECT;
    m_bAcquired = false;
    return DI_OK;
}

HRESULT dinsdl_device::Poll()
{
    if (!m_bAcquired)
        return DIERR_NOTACQUIRED;
    if (m_pJoystick)
        SDL_JoystickUpdate();
    return DI_OK;
}

s32 dinsdl_device::ScaleAxis(s32 Slot, s32 Raw) const
{
    // SDL reports -32768..32767; map the whole span onto the caller's range, rounded.
    s64 Min = m_RangeMin[Slot], Max = m_RangeMax[Slot];
    s64 Span = (s64)(Raw + 32768) * (Max - Min);
    return (s32)(Min + (Span + 32767) / 65535);
}

static u32 dinsdl_HatToPov(u8 Hat)
{
    switch (Hat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

HRESULT dinsdl_device::GetDeviceState(u32 cbData, void* pData)
{
    if (!m_pFormat || !pData || cbData != m_pFormat->dwSize)
        return DIERR_INVALIDPARAM;
    if (!m_bAcquired)
        return DIERR_NOTACQUIRED;
    memset(pData, 0, cbData);
    dinsdl_events& E = s_DinSdlEvents;

    if (m_Class == DI8DEVCLASS_KEYBOARD)
    {
        u8* pKeys = (u8*)pData;
        s32 NumKeys = 0;
        const Uint8* pSdl = SDL_GetKeyboardState(&NumKeys);
        std::lock_guard<std::mutex> Guard(E.Lock);
        // A key pressed and released since the last read (a quick tap on a
        // slow frame, a key sent by another program) reads as down once, as
        // a quick click does, and as up on the next read.
        for (s32 k = 1; k < 256; k++)
        {
            bool bDown = E.Keys[k] != 0 || E.Tapped[k] != 0;
            if (bDown && E.ReadDown[k] && E.Released[k])
                bDown = false; // the release first; the new press stays tapped for the next read
            else
            {
                E.Tapped[k] = 0;
                if (!bDown)
                {
                    s32 Sc = dinsdl_ScancodeFromDik(k);
                    bDown = Sc > 0 && Sc < NumKeys && pSdl[Sc];
                }
            }
            E.Released[k] = 0;
            E.ReadDown[k] = bDown;
            pKeys[k] = bDown ? 0x80 : 0;
        }
        return DI_OK;
    }
    if (m_Class == DI8DEVCLASS_POINTER)
    {
        DIMOUSESTATE2* pState = (DIMOUSESTATE2*)pData;
        u32 SdlButtons = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseState(nullptr, nullptr) : 0;
        std::lock_guard<std::mutex> Guard(E.Lock);
        pState->lX = (s32)std::lround(E.MoveX);
        pState->lY = (s32)std::lround(E.MoveY);
        E.MoveX -= pState->lX;
        E.MoveY -= pState->lY;
        // 120 units a notch; fractions of a notch (smooth wheels) carry over.
        pState->lZ = (s32)std::lround(E.Wheel * 120.0);
        E.Wheel -= pState->lZ / 120.0;
        static const u8 s_SdlOf[8] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, 4, 5, 6, 7, 8};
        // A click whose press and release both came since the last read
        // (a quick click on a slow frame, a click made by another program)
        // reads as down once, and as up on the next read; a button let go
        // and pressed again since a read that saw it down reads as up, then
        // down, as a key does.
        for (s32 b = 0; b < 8; b++)
        {
            bool bDown = E.Buttons[b] || E.Clicked[b] != 0 || (SdlButtons & SDL_BUTTON(s_SdlOf[b]));
            if (bDown && E.ButtonReadDown[b] && E.ButtonReleased[b])
                bDown = false;
            else
                E.Clicked[b] = 0;
            E.ButtonReleased[b] = 0;
            E.ButtonReadDown[b] = bDown;
            pState->rgbButtons[b] = bDown ? 0x80 : 0;
        }
        return DI_OK;
    }

    if (!SDL_JoystickGetAttached(m_pJoystick))
        return DIERR_INPUTLOST;
    DIJOYSTATE2* pState = (DIJOYSTATE2*)pData;
    s32* pAxes[AXIS_SLOTS] = {&pState->lX, &pState->lY, &pState->lZ, &pState->lRx, &pState->lRy, &pState->lRz,
                              &pState->rglSlider[0], &pState->rglSlider[1]};
    for (s32 i = 0; i < AXIS_SLOTS; i++)
        *pAxes[i] = i < AxisCount() ? ScaleAxis(i, SDL_JoystickGetAxis(m_pJoystick, i)) : 0;
    s32 NHats = SDL_JoystickNumHats(m_pJoystick);
    for (s32 i = 0; i < 4; i++)
        pState->rgdwPOV[i] = i < NHats ? dinsdl_HatToPov(SDL_JoystickGetHat(m_pJoystick, i)) : 0xFFFFFFFFu;
    s32 NButtons = std::min(128, SDL_JoystickNumButtons(m_pJoystick));
    for (s32 i = 0; i < NButtons; i++)
        pState->rgbButtons[i] = SDL_JoystickGetButton(m_pJoystick, i) ? 0x80 : 0;
    return DI_OK;
}

HRESULT dinsdl_device::GetCapabilities(DIDEVCAPS* pCaps)
{
    if (!pCaps)
        return DIERR_INVALIDPARAM;
    pCaps->dwFlags = DIDC_ATTACHED;
    pCaps->dwDevType = m_Class;
    pCaps->dwAxes = pCaps->dwButtons = pCaps->dwPOVs = 0;
    if (m_Class == DI8DEVCLASS_POINTER)
    {
        pCaps->dwAxes = 3;
        pCaps->dwButtons = 8;
    }
    else if (m_Class == DI8DEVCLASS_KEYBOARD)
        pCaps->dwButtons = 256;
    else
    {
        if (!SDL_JoystickGetAttached(m_pJoystick))
            pCaps->dwFlags = 0;
        if (m_FFAxes > 0)
            pCaps->dwFlags |= DIDC_FORCEFEEDBACK;
        pCaps->dwAxes = (u32)AxisCount();
        pCaps->dwButtons = (u32)std::min(128, SDL_JoystickNumButtons(m_pJoystick));
        pCaps->dwPOVs = (u32)std::min(4, SDL_JoystickNumHats(m_pJoystick));
    }
    return DI_OK;
}

HRESULT dinsdl_device::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK Callback, void* pRef, u32 Flags)
{
    if (!Callback)
        return DIERR_INVALIDPARAM;
    if (Flags != DIDFT_ALL && Flags != DIDFT_AXIS)
        return DI_OK;  // only axes are described
    static const char* s_Names[AXIS_SLOTS] = {"X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation",
                                              "Slider", "Slider"};
    for (s32 i = 0; i < AxisCount(); i++)
    {
        DIDEVICEOBJECTINSTANCE Obj = {};
        Obj.dwOfs = s_DinSdlAxisOffsets[i];
        Obj.dwType = DIDFT_AXIS;
        Obj.dwFlags = i < m_FFAxes ? (u32)DIDOI_FFACTUATOR : 0u;
        snprintf(Obj.tszName, sizeof(Obj.tszName), "%s", s_Names[i]);
        if (Callback(&Obj, pRef) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

HRESULT dinsdl_device::SetProperty(u32 Property, const DIPROPRANGE* pRange)
{
    if (Property != DIPROP_RANGE || !pRange || pRange->lMin >= pRange->lMax)
        return DIERR_INVALIDPARAM;
    if (m_Class != DI8DEVCLASS_GAMECTRL)
        return DIERR_UNSUPPORTED;
    for (s32 i = 0; i < AXIS_SLOTS; i++)
    {
        if (pRange->dwHow == DIPH_DEVICE || s_DinSdlAxisOffsets[i] == pRange->dwObj)
        {
            m_RangeMin[i] = pRange->lMin;
            m_RangeMax[i] = pRange->lMax;
        }
    }
    return DI_OK;
}

HRESULT dinsdl_device::EnumEffects(LPDIENUMEFFECTSCALLBACK Callback, void* pRef, u32 EffType)
{
    if (!Callback)
        return DIERR_INVALIDPARAM;
    if (m_FFAxes > 0 && (EffType == DIEFT_ALL || EffType == DIEFT_CONSTANTFORCE))
    {
        DIEFFECTINFO Info = {};
        Info.guid = GUID_ConstantForce;
        Info.dwEffType = DIEFT_CONSTANTFORCE;
        snprintf(Info.tszName, sizeof(Info.tszName), "Constant Force");
        Callback(&Info, pRef);
    }
    return DI_OK;
}

HRESULT dinsdl_device::CreateEffect(const dinput_guid& Effect, const DIEFFECT* pParams,
                                    IDirectInputEffect** ppEffect, void*)
{
    if (!ppEffect)
        return DIERR_INVALIDPARAM;
    *ppEffect = nullptr;
    if (m_FFAxes <= 0 || !dinput_IsEqualGuid(Effect, GUID_ConstantForce))
        return DIERR_UNSUPPORTED;
    dinsdl_effect* pNew = new dinsdl_effect(this);
    if (pParams)
    {
        HRESULT hr = pNew->SetParameters(pParams, DIEP_DURATION | DIEP_GAIN | DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS);
        if (hr < 0)
        {
            pNew->Release();
            return hr;
        }
    }
    *ppEffect = pNew;
    return DI_OK;
}

HRESULT dinsdl_device::PlayEffect(dinsdl_effect* pEffect)
{
    if (!m_pJoystick || !SDL_JoystickGetAttached(m_pJoystick))
        return DIERR_INPUTLOST;
    s64 Level = (s64)std::abs(pEffect->m_Magnitude) * pEffect->m_Gain / DI_FFNOMINALMAX;
    Level = std::min<s64>(Level, DI_FFNOMINALMAX);
    // Microseconds rounded up to whole milliseconds; no time at all plays nothing
    // (SDL would read a zero length as "until stopped").
    u32 Ms = pEffect->m_Duration == INFINITE_DURATION ? 0xFFFFFFFFu : (u32)(((u64)pEffect->m_Duration + 999) / 1000);
    if (Ms == 0 || Level == 0)
        return StopEffect(pEffect);
    if (m_pHaptic)
    {
        SDL_HapticEffect Fx = {};
        Fx.type = SDL_HAPTIC_CONSTANT;
        Fx.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        Fx.constant.direction.dir[0] = pEffect->m_Direction[0];
        Fx.constant.direction.dir[1] = pEffect->m_Direction[1];
        Fx.constant.length = Ms == 0xFFFFFFFFu ? SDL_HAPTIC_INFINITY : Ms;
        Fx.constant.level = (Sint16)((pEffect->m_Magnitude < 0 ? -Level : Level) * 32767 / DI_FFNOMINALMAX);
        if (pEffect->m_HapticId < 0)
            pEffect->m_HapticId = SDL_HapticNewEffect(m_pHaptic, &Fx);
        else if (SDL_HapticUpdateEffect(m_pHaptic, pEffect->m_HapticId, &Fx) < 0)
            return DIERR_GENERIC;
        if (pEffect->m_HapticId < 0 || SDL_HapticRunEffect(m_pHaptic, pEffect->m_HapticId, 1) < 0)
            return DIERR_GENERIC;
        return DI_OK;
    }
    if (!m_bRumble)
        return DIERR_UNSUPPORTED;
    // Both motors at the force's strength; SDL caps the time itself.
    Uint16 Motor = (Uint16)(Level * 65535 / DI_FFNOMINALMAX);
    return SDL_JoystickRumble(m_pJoystick, Motor, Motor, Ms) == 0 ? DI_OK : DIERR_GENERIC;
}

HRESULT dinsdl_device::StopEffect(dinsdl_effect* pEffect)
{
    if (!m_pJoystick)
        return DIERR_INPUTLOST;
    if (m_pHaptic)
    {
        if (pEffect->m_HapticId >= 0)
            SDL_HapticStopEffect(m_pHaptic, pEffect->m_HapticId);
        return DI_OK;
    }
    if (m_bRumble)
        SDL_JoystickRumble(m_pJoystick, 0, 0, 0);
    return DI_OK;
}

HRESULT dinsdl_effect::SetParameters(const DIEFFECT* pEffect, u32 Flags)
{
    if (!pEffect)
        return DIERR_INVALIDPARAM;
    if (Flags & DIEP_TYPESPECIFICPARAMS)
    {
        if (!pEffect->lpvTypeSpecificParams || pEffect->cbTypeSpecificParams < sizeof(DICONSTANTFORCE))
            return DIERR_INVALIDPARAM;
        m_Magnitude = std::clamp(((const DICONSTANTFORCE*)pEffect->lpvTypeSpecificParams)->lMagnitude,
                              -(s32)DI_FFNOMINALMAX, (s32)DI_FFNOMINALMAX);
    }
    if (Flags & DIEP_DIRECTION)
    {
        if (pEffect->cAxes == 0 || pEffect->cAxes > 2 || !pEffect->rglDirection)
            return DIERR_INVALIDPARAM;
        m_Direction[0] = pEffect->rglDirection[0];
        m_Direction[1] = pEffect->cAxes > 1 ? pEffect->rglDirection[1] : 0;
    }
    if (Flags & DIEP_DURATION)
        m_Duration = pEffect->dwDuration;
    if (Flags & DIEP_GAIN)
        m_Gain = std::min(pEffect->dwGain, (u32)DI_FFNOMINALMAX);
    if (Flags & DIEP_START)
        return Start(1, 0);
    return DI_OK;
}

HRESULT dinsdl_effect::Start(u32, u32)
{
    return m_pDevice->PlayEffect(this);
}

HRESULT dinsdl_effect::Stop()
{
    return m_pDevice->StopEffect(this);
}

u32 dinsdl_effect::Release()
{
    Stop();
    delete this;
    return 0;
}

// ---- the object -------------------------------------------------------------------

class dinsdl_object final : public IDirectInput8
{
public:
    HRESULT EnumDevices(u32 DevClass, LPDIENUMDEVICESCALLBACK Callback, void* pRef, u32 Flags) override;
    HRESULT CreateDevice(const dinput_guid& Instance, IDirectInputDevice8** ppDevice, void* pOuter) override;
    u32 Release() override;

    bool m_bHaptic = false;
};

static bool s_bDinSdlAlive = false;

HRESULT DirectInput8Create(void*, u32 Version, IDirectInput8** ppDI, void*)
{
    if (!ppDI)
        return DIERR_INVALIDPARAM;
    *ppDI = nullptr;
    if (Version != DIRECTINPUT_VERSION || s_bDinSdlAlive)
        return DIERR_INVALIDPARAM;
    // Joystick changes must reach the devices even without a focused window of ours
    // when there is no window at all; SDL already holds them back while another
    // program has focus.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0)
    {
        q_DebugMsg("dinput::Create  SDL events/joystick cannot start: %s\n", SDL_GetError());
        return DIERR_GENERIC;
    }
    dinsdl_object* pObj = new dinsdl_object;
    pObj->m_bHaptic = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    {
        std::lock_guard<std::mutex> Guard(s_DinSdlEvents.Lock);
        memset(s_DinSdlEvents.Keys, 0, sizeof(s_DinSdlEvents.Keys));
        memset(s_DinSdlEvents.Tapped, 0, sizeof(s_DinSdlEvents.Tapped));
        memset(s_DinSdlEvents.Buttons, 0, sizeof(s_DinSdlEvents.Buttons));
        memset(s_DinSdlEvents.Clicked, 0, sizeof(s_DinSdlEvents.Clicked));
        memset(s_DinSdlEvents.Released, 0, sizeof(s_DinSdlEvents.Released));
        memset(s_DinSdlEvents.ReadDown, 0, sizeof(s_DinSdlEvents.ReadDown));
        memset(s_DinSdlEvents.ButtonReleased, 0, sizeof(s_DinSdlEvents.ButtonReleased));
        memset(s_DinSdlEvents.ButtonReadDown, 0, sizeof(s_DinSdlEvents.ButtonReadDown));
        s_DinSdlEvents.MoveX = s_DinSdlEvents.MoveY = s_DinSdlEvents.Wheel = 0;
        s_DinSdlEvents.bQuit = false;
    }
    SDL_AddEventWatch(dinsdl_Watch, nullptr);
    s_bDinSdlAlive = true;
    *ppDI = pObj;
    return DI_OK;
}

u32 dinsdl_object::Release()
{
    SDL_DelEventWatch(dinsdl_Watch, nullptr);
    if (m_bHaptic)
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    s_bDinSdlAlive = false;
    delete this;
    return 0;
}

HRESULT dinsdl_object::EnumDevices(u32 DevClass, LPDIENUMDEVICESCALLBACK Callback, void* pRef, u32)
{
    if (!Callback)
        return DIERR_INVALIDPARAM;
    // SDL merges every keyboard and every mouse into one of each.
    if (DevClass == DI8DEVCLASS_ALL || DevClass == DI8DEVCLASS_KEYBOARD)
    {
        DIDEVICEINSTANCE I = {};
        I.guidInstance = dinsdl_InstanceGuid(DI8DEVCLASS_KEYBOARD, 0);
        I.dwDevType = DI8DEVCLASS_KEYBOARD;
        snprintf(I.tszInstanceName, sizeof(I.tszInstanceName), "Keyboard");
        snprintf(I.tszProductName, sizeof(I.tszProductName), "Keyboard");
        if (Callback(&I, pRef) == DIENUM_STOP)
            return DI_OK;
    }
    if (DevClass == DI8DEVCLASS_ALL || DevClass == DI8DEVCLASS_POINTER)
    {
        DIDEVICEINSTANCE I = {};
        I.guidInstance = dinsdl_InstanceGuid(DI8DEVCLASS_POINTER, 0);
        I.dwDevType = DI8DEVCLASS_POINTER;
        snprintf(I.tszInstanceName, sizeof(I.tszInstanceName), "Mouse");
        snprintf(I.tszProductName, sizeof(I.tszProductName), "Mouse");
        if (Callback(&I, pRef) == DIENUM_STOP)
            return DI_OK;
    }
    if (DevClass == DI8DEVCLASS_ALL || DevClass == DI8DEVCLASS_GAMECTRL)
    {
        s32 N = SDL_NumJoysticks();
        if (N < 0)
        {
            q_DebugMsg("dinput::EnumDevices  Joysticks cannot be listed: %s\n", SDL_GetError());
            return DIERR_GENERIC;
        }
        for (s32 i = 0; i < N; i++)
        {
            DIDEVICEINSTANCE I = {};
            I.guidInstance = dinsdl_InstanceGuid(DI8DEVCLASS_GAMECTRL, i);
            I.guidProduct = dinput_MakeProductGuid(SDL_JoystickGetDeviceVendor(i), SDL_JoystickGetDeviceProduct(i));
            I.dwDevType = DI8DEVCLASS_GAMECTRL;
            const char* pName = SDL_JoystickNameForIndex(i);
            snprintf(I.tszInstanceName, sizeof(I.tszInstanceName), "%s", pName ? pName : "Controller");
            snprintf(I.tszProductName, sizeof(I.tszProductName), "%s", pName ? pName : "Controller");
            if (Callback(&I, pRef) == DIENUM_STOP)
                break;
        }
    }
    return DI_OK;
}

HRESULT dinsdl_object::CreateDevice(const dinput_guid& Instance, IDirectInputDevice8** ppDevice, void*)
{
    if (!ppDevice)
        return DIERR_INVALIDPARAM;
    *ppDevice = nullptr;
    dinput_guid Expect = dinsdl_InstanceGuid(Instance.Data1, Instance.Data2);
    if (!dinput_IsEqualGuid(Instance, Expect) || Instance.Data1 < DI8DEVCLASS_POINTER ||
        Instance.Data1 > DI8DEVCLASS_GAMECTRL)
        return DIERR_DEVICENOTREG;
    dinsdl_device* pDev = new dinsdl_device(Instance.Data1, Instance.Data2);
    HRESULT hr = pDev->Open();
    if (hr < 0)
    {
        pDev->Release();
        return hr;
    }
    *ppDevice = pDev;
    return DI_OK;
}
