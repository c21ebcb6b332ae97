// DirectInput-shaped keyboard, mouse and game-controller devices for the engine's
// input module, implemented over SDL2 in dinput8_sdl.cpp. Our own declarations: no
// SDL type appears here. Main thread only (events may be queued by any thread).
#pragma once

#include "q_types.h"

struct gldisplay_window;

typedef s32 HRESULT;

// Result codes: DI_OK and positive values are success, negative values failures.
enum dinput_result : s32
{
    DI_OK = 0,
    DI_NOEFFECT = 1,
    DIERR_GENERIC = -1,
    DIERR_INVALIDPARAM = -2,
    DIERR_HANDLE = -3,        // the window handle was refused (reported as "E_HANDLE")
    DIERR_INPUTLOST = -4,     // the device was taken away; Acquire again
    DIERR_NOTACQUIRED = -5,
    DIERR_UNPLUGGED = -6,     // the device is gone for good
    DIERR_UNSUPPORTED = -7,
    DIERR_DEVICENOTREG = -8,
    DIERR_OUTOFMEMORY = -9,
};

// 128-bit identifier of a device, a product or an effect type.
struct dinput_guid
{
    u32 Data1;
    u16 Data2;
    u16 Data3;
    u8 Data4[8];
};
bool dinput_IsEqualGuid(const dinput_guid& A, const dinput_guid& B);

// A controller's product identifier: vendor id in the low half of Data1, product
// id in the high half, Data2/Data3 zero, Data4 = 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'.
dinput_guid dinput_MakeProductGuid(u16 VendorId, u16 ProductId);

extern const dinput_guid GUID_ConstantForce;

// Device classes for EnumDevices.
enum : u32
{
    DI8DEVCLASS_ALL = 0,
    DI8DEVCLASS_DEVICE = 1,
    DI8DEVCLASS_POINTER = 2,
    DI8DEVCLASS_KEYBOARD = 3,
    DI8DEVCLASS_GAMECTRL = 4,
};
enum : u32
{
    DIEDFL_ALLDEVICES = 0x0,
    DIEDFL_ATTACHEDONLY = 0x1,
    DIEDFL_FORCEFEEDBACK = 0x100,
};
enum : s32
{
    DIENUM_STOP = 0,
    DIENUM_CONTINUE = 1,
};

// Cooperative levels.
enum : u32
{
    DISCL_EXCLUSIVE = 0x01,
    DISCL_NONEXCLUSIVE = 0x02,
    DISCL_FOREGROUND = 0x04,
    DISCL_BACKGROUND = 0x08,
    DISCL_NOWINKEY = 0x10,
};

struct DIDEVICEINSTANCE
{
    dinput_guid guidInstance;
    dinput_guid guidProduct;
    u32 dwDevType;  // DI8DEVCLASS_* of the device
    char tszInstanceName[128];
    char tszProductName[128];
};
typedef s32 (*LPDIENUMDEVICESCALLBACK)(const DIDEVICEINSTANCE* pInstance, void* pRef);

// Data formats for SetDataFormat; the state sizes GetDeviceState expects follow.
struct DIDATAFORMAT
{
    u32 dwSize;      // bytes of one device state
    u32 dwDevClass;  // DI8DEVCLASS_* the format reads
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes: bit 7 of byte k = key code k down
extern const DIDATAFORMAT c_dfDIMouse2;    // DIMOUSESTATE2, 20 bytes
extern const DIDATAFORMAT c_dfDIJoystick2; // DIJOYSTATE2, 272 bytes

struct DIMOUSESTATE2
{
    s32 lX;  // relative movement since the previous read
    s32 lY;
    s32 lZ;  // wheel, 120 per notch
    u8 rgbButtons[8];  // bit 7 = down; 0 left, 1 right, 2 middle, 3.. side buttons
};

struct DIJOYSTATE2
{
    s32 lX, lY, lZ;     // axes in the range set with DIPROP_RANGE
    s32 lRx, lRy, lRz;
    s32 rglSlider[2];
    u32 rgdwPOV[4];     // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    u8 rgbButtons[128]; // bit 7 = down
    s32 lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    s32 rglVSlider[2];
    s32 lAX, lAY, lAZ, lARx, lARy, lARz;
    s32 rglASlider[2];
    s32 lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    s32 rglFSlider[2];
};

// Offsets of the joystick axes in DIJOYSTATE2 (object offsets).
enum : u32
{
    DIJOFS_X = 0,
    DIJOFS_Y = 4,
    DIJOFS_Z = 8,
    DIJOFS_RX = 12,
    DIJOFS_RY = 16,
    DIJOFS_RZ = 20,
    DIJOFS_SLIDER0 = 24,
    DIJOFS_SLIDER1 = 28,
};

struct DIDEVCAPS
{
    u32 dwSize;
    u32 dwFlags;  // DIDC_*
    u32 dwDevType;
    u32 dwAxes;
    u32 dwButtons;
    u32 dwPOVs;
};
enum : u32
{
    DIDC_ATTACHED = 0x1,
    DIDC_FORCEFEEDBACK = 0x100,
};

// Objects of a device (EnumObjects).
enum : u32
{
    DIDFT_ALL = 0x0,
    DIDFT_AXIS = 0x3,
};
enum : u32
{
    DIDOI_FFACTUATOR = 0x1,
};
struct DIDEVICEOBJECTINSTANCE
{
    u32 dwOfs;   // DIJOFS_* of an axis
    u32 dwType;  // DIDFT_AXIS
    u32 dwFlags; // DIDOI_*
    char tszName[32];
};
typedef s32 (*LPDIENUMDEVICEOBJECTSCALLBACK)(const DIDEVICEOBJECTINSTANCE* pObject, void* pRef);

// Properties.
enum : u32
{
    DIPROP_RANGE = 4,
};
enum : u32
{
    DIPH_DEVICE = 0,
    DIPH_BYOFFSET = 1,
};
struct DIPROPRANGE
{
    u32 dwObj;  // DIJOFS_* with DIPH_BYOFFSET
    u32 dwHow;
    s32 lMin;
    s32 lMax;
};

// Force feedback.
enum : u32
{
    DIEFT_ALL = 0x0,
    DIEFT_CONSTANTFORCE = 0x1,
};
struct DIEFFECTINFO
{
    dinput_guid guid;
    u32 dwEffType;  // DIEFT_*
    char tszName[32];
};
typedef s32 (*LPDIENUMEFFECTSCALLBACK)(const DIEFFECTINFO* pInfo, void* pRef);

enum : u32
{
    DIEFF_OBJECTOFFSETS = 0x02,
    DIEFF_CARTESIAN = 0x10,
};
enum : u32
{
    DI_FFNOMINALMAX = 10000,
    DI_SECONDS = 1000000,
    INFINITE_DURATION = 0xFFFFFFFFu,
    DIEB_NOTRIGGER = 0xFFFFFFFFu,
};
enum : u32
{
    DIEP_DURATION = 0x00000001,
    DIEP_GAIN = 0x00000004,
    DIEP_DIRECTION = 0x00000040,
    DIEP_TYPESPECIFICPARAMS = 0x00000100,
    DIEP_START = 0x20000000,
};
struct DICONSTANTFORCE
{
    s32 lMagnitude;  // -10,000 to 10,000
};
struct DIEFFECT
{
    u32 dwSize;
    u32 dwFlags;      // DIEFF_*
    u32 dwDuration;   // microseconds, INFINITE_DURATION = until stopped
    u32 dwSamplePeriod;
    u32 dwGain;       // 0 to 10,000
    u32 dwTriggerButton;
    u32 dwTriggerRepeatInterval;
    u32 cAxes;
    const u32* rgdwAxes;      // DIJOFS_* of the axes
    const s32* rglDirection;  // cAxes Cartesian components
    const void* lpEnvelope;
    u32 cbTypeSpecificParams;
    const void* lpvTypeSpecificParams;  // DICONSTANTFORCE
    u32 dwStartDelay;
};

class IDirectInputEffect
{
public:
    virtual HRESULT SetParameters(const DIEFFECT* pEffect, u32 Flags) = 0;
    virtual HRESULT Start(u32 Iterations, u32 Flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual u32 Release() = 0;

protected:
    virtual ~IDirectInputEffect() = default;
};

class IDirectInputDevice8
{
public:
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* pFormat) = 0;
    // A NULL window is accepted: the device then reads whether or not any window has focus.
    virtual HRESULT SetCooperativeLevel(gldisplay_window* hWnd, u32 Flags) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT Poll() = 0;
    virtual HRESULT GetDeviceState(u32 cbData, void* pData) = 0;
    virtual HRESULT GetCapabilities(DIDEVCAPS* pCaps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK Callback, void* pRef, u32 Flags) = 0;
    virtual HRESULT SetProperty(u32 Property, const DIPROPRANGE* pRange) = 0;
    virtual HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACK Callback, void* pRef, u32 EffType) = 0;
    virtual HRESULT CreateEffect(const dinput_guid& Effect, const DIEFFECT* pParams, IDirectInputEffect** ppEffect,
                                 void* pOuter) = 0;
    virtual u32 Release() = 0;

protected:
    virtual ~IDirectInputDevice8() = default;
};

class IDirectInput8
{
public:
    virtual HRESULT EnumDevices(u32 DevClass, LPDIENUMDEVICESCALLBACK Callback, void* pRef, u32 Flags) = 0;
    virtual HRESULT CreateDevice(const dinput_guid& Instance, IDirectInputDevice8** ppDevice, void* pOuter) = 0;
    virtual u32 Release() = 0;

protected:
    virtual ~IDirectInput8() = default;
};

#define DIRECTINPUT_VERSION 0x0800

// Starts the event and joystick services (one object at a time).
HRESULT DirectInput8Create(void* hInstance, u32 Version, IDirectInput8** ppDI, void* pOuter);

// The message pump's two halves, for the input module's update:
// dinput_TakeQuitMessage gathers pending events and answers true once for each quit
// request since the previous call; dinput_FlushMessages, called after the window
// procedure has taken its events, discards the keyboard, controller and leftover
// events that the devices have already recorded.
bool dinput_TakeQuitMessage();
void dinput_FlushMessages();

// Keyboard key codes (the numbering stored in settings files).
enum dinput_key_code : s32
{
    DIK_ESCAPE = 1,
    DIK_1 = 2,
    DIK_2 = 3,
    DIK_3 = 4,
    DIK_4 = 5,
    DIK_5 = 6,
    DIK_6 = 7,
    DIK_7 = 8,
    DIK_8 = 9,
    DIK_9 = 10,
    DIK_0 = 11,
    DIK_MINUS = 12,
    DIK_EQUALS = 13,
    DIK_BACK = 14,
    DIK_TAB = 15,
    DIK_Q = 16,
    DIK_W = 17,
    DIK_E = 18,
    DIK_R = 19,
    DIK_T = 20,
    DIK_Y = 21,
    DIK_U = 22,
    DIK_I = 23,
    DIK_O = 24,
    DIK_P = 25,
    DIK_LBRACKET = 26,
    DIK_RBRACKET = 27,
    DIK_RETURN = 28,
    DIK_LCONTROL = 29,
    DIK_A = 30,
    DIK_S = 31,
    DIK_D = 32,
    DIK_F = 33,
    DIK_G = 34,
    DIK_H = 35,
    DIK_J = 36,
    DIK_K = 37,
    DIK_L = 38,
    DIK_SEMICOLON = 39,
    DIK_APOSTROPHE = 40,
    DIK_GRAVE = 41,
    DIK_LSHIFT = 42,
    DIK_BACKSLASH = 43,
    DIK_Z = 44,
    DIK_X = 45,
    DIK_C = 46,
    DIK_V = 47,
    DIK_B = 48,
    DIK_N = 49,
    DIK_M = 50,
    DIK_COMMA = 51,
    DIK_PERIOD = 52,
    DIK_SLASH = 53,
    DIK_RSHIFT = 54,
    DIK_MULTIPLY = 55,
    DIK_LMENU = 56,
    DIK_SPACE = 57,
    DIK_CAPITAL = 58,
    DIK_F1 = 59,
    DIK_F2 = 60,
    DIK_F3 = 61,
    DIK_F4 = 62,
    DIK_F5 = 63,
    DIK_F6 = 64,
    DIK_F7 = 65,
    DIK_F8 = 66,
    DIK_F9 = 67,
    DIK_F10 = 68,
    DIK_NUMLOCK = 69,
    DIK_SCROLL = 70,
    DIK_NUMPAD7 = 71,
    DIK_NUMPAD8 = 72,
    DIK_NUMPAD9 = 73,
    DIK_SUBTRACT = 74,
    DIK_NUMPAD4 = 75,
    DIK_NUMPAD5 = 76,
    DIK_NUMPAD6 = 77,
    DIK_ADD = 78,
    DIK_NUMPAD1 = 79,
    DIK_NUMPAD2 = 80,
    DIK_NUMPAD3 = 81,
    DIK_NUMPAD0 = 82,
    DIK_DECIMAL = 83,
    DIK_OEM_102 = 86,
    DIK_F11 = 87,
    DIK_F12 = 88,
    DIK_F13 = 100,
    DIK_F14 = 101,
    DIK_F15 = 102,
    DIK_KANA = 112,
    DIK_ABNT_C1 = 115,
    DIK_CONVERT = 121,
    DIK_NOCONVERT = 123,
    DIK_YEN = 125,
    DIK_ABNT_C2 = 126,
    DIK_NUMPADEQUALS = 141,
    DIK_PREVTRACK = 144,
    DIK_AT = 145,
    DIK_COLON = 146,
    DIK_UNDERLINE = 147,
    DIK_KANJI = 148,
    DIK_STOP = 149,
    DIK_AX = 150,
    DIK_UNLABELED = 151,
    DIK_NEXTTRACK = 153,
    DIK_NUMPADENTER = 156,
    DIK_RCONTROL = 157,
    DIK_MUTE = 160,
    DIK_CALCULATOR = 161,
    DIK_PLAYPAUSE = 162,
    DIK_MEDIASTOP = 164,
    DIK_VOLUMEDOWN = 174,
    DIK_VOLUMEUP = 176,
    DIK_WEBHOME = 178,
    DIK_NUMPADCOMMA = 179,
    DIK_DIVIDE = 181,
    DIK_SYSRQ = 183,
    DIK_RMENU = 184,
    DIK_PAUSE = 197,
    DIK_HOME = 199,
    DIK_UP = 200,
    DIK_PRIOR = 201,
    DIK_LEFT = 203,
    DIK_RIGHT = 205,
    DIK_END = 207,
    DIK_DOWN = 208,
    DIK_NEXT = 209,
    DIK_INSERT = 210,
    DIK_DELETE = 211,
    DIK_LWIN = 219,
    DIK_RWIN = 220,
    DIK_APPS = 221,
    DIK_POWER = 222,
    DIK_SLEEP = 223,
    DIK_WAKE = 227,
    DIK_WEBSEARCH = 229,
    DIK_WEBFAVORITES = 230,
    DIK_WEBREFRESH = 231,
    DIK_WEBSTOP = 232,
    DIK_WEBFORWARD = 233,
    DIK_WEBBACK = 234,
    DIK_MYCOMPUTER = 235,
    DIK_MAIL = 236,
    DIK_MEDIASELECT = 237,
};
