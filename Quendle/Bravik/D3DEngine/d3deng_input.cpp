// Input module: device tables and per-frame state blocks over the DirectInput-
// shaped devices of the platform layer. Layout of the state:
//   keyboard: 238 state bytes, one per key code;
//   mouse: 9 state bytes (buttons 0-7) and 9 values (0 horizontal, 1 vertical,
//          2 wheel movement of this frame, raw device units x 0.1);
//   controller: 36 state bytes (buttons 0-31, then up, right, down, left) and 9
//          values (1-8: X, Y, Z, RX, RY, RZ, U, V in -1..1; 0 unused).
// State byte: bit 0 down now, bit 1 down last frame (1 = went down, 2 = went up).
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/gl_display.h"

#include "q_debug.h"
#include "q_math.h"

#include <cstring>
#include <thread>

// Engine core services the input module uses (declared in the engine's own header).
void eng_PumpMessages();
void eng_UpdateMouse();
f32 eng_GetMouseX();
f32 eng_GetMouseY();
void eng_KeyUp(s32 Key);
bool eng_SetPlaybackPointer(bool bOn, s32 X, s32 Y);
void eng_WndProc(const gldisplay_event* pEvent);

namespace
{
enum : s32
{
    INPUT_ENG_KEY_F9 = 0x78,  // the engine's key number for F9 (windowed-mode toggle)
    INPUT_ACQUIRE_TRIES = 16,
};

// These numbers index the first dimension of Devices, Count and Slot, and are the classes
// input_GetDeviceCount takes.
enum : s32
{
    INPUT_CLASS_KEYBOARD = 0,
    INPUT_CLASS_MOUSE = 1,
    INPUT_CLASS_PAD = 2,
};

// An opened device with the references this module holds on it; input_Kill gives them back. An
// all-zero entry is a free one.
struct input_device
{
    IDirectInputDevice8* pDevice;
    IDirectInputEffect* pEffect;  // controllers: the constant force, or NULL
    // One of the INPUT_PAD_KIND_ values. Set for controllers only; input_PollPad picks the
    // direction source and the axis order by it.
    s32 Kind;
    s32 FFAxes;  // force-feedback axes of this controller
};

// The whole state of the module, in one static instance. The enumeration callbacks fill each class
// from entry 0 without gaps, so entries below Count are the opened devices. The state arrays use
// the same device number.
struct input_module
{
    IDirectInput8* pDI;
    gldisplay_window* hWnd;
    // Turned into a cooperative level for keyboards only; mice and controllers ask for fixed
    // levels.
    s32 bExclusive, bForeground, bNoWinKey;
    // Working counter of input_EnumAxis, started from 0 for each controller and then copied into
    // its input_device.
    s32 FFAxes;
    // Stays set once a quit has arrived; INPUT_MSG_EXIT reads it.
    s32 bQuit;
    // Cleared at the start of input_UpdateState, raised by whatever differs during the frame, and
    // returned at its end.
    s32 bChanged;
    s32 bMonkey;
    s32 bKillAfterEnum;        // a controller refused its cooperative level
    const char* pKillMessage;

    input_device Devices[3][INPUT_MAX_DEVICES];
    s32 Count[3];
    // Device number behind a caller's index, -1 for none. Playback points entry 0 at device 0 even
    // when no device was opened, so queries then read plain state memory.
    s32 Slot[3][INPUT_MAX_DEVICES];

    u8 KbdState[INPUT_MAX_DEVICES][INPUT_KBD_KEYS];
    u8 MouseState[INPUT_MAX_DEVICES][INPUT_MOUSE_STATES];
    f32 MouseValue[INPUT_MAX_DEVICES][INPUT_VALUES];
    u8 PadState[INPUT_MAX_DEVICES][INPUT_PAD_STATES];
    f32 PadValue[INPUT_MAX_DEVICES][INPUT_VALUES];
};

input_module s_Input;
input_playback_fn s_pPlayback = nullptr;
// The recorded pointer's last place, to turn its moves into mouse motion.
struct input_playback_pointer
{
    // False until the pointer is first placed, so the jump to that first place is not taken for
    // motion.
    bool bOn = false;
    s32 X = 0, Y = 0;
};
input_playback_pointer s_PlaybackPointer;

// The table text is the enumerator's own spelling, which is what input_GetIdFromName compares
// with.
#define INPUT_ID_TABLE_ENTRY(Name, Id) {Id, #Name},
const input_id_entry s_InputIdTable[] = {INPUT_ID_LIST(INPUT_ID_TABLE_ENTRY)};
#undef INPUT_ID_TABLE_ENTRY
// input_GetIdTable reports INPUT_ID_TABLE_SIZE as the length, so a name added to the list without
// raising that constant must stop the build.
static_assert(sizeof(s_InputIdTable) / sizeof(s_InputIdTable[0]) == INPUT_ID_TABLE_SIZE, "304 input names");

// Forgets the pointers without releasing them: whoever calls this must have released the devices
// first, as input_Kill does. Slots go to -1, because 0 would name device 0.
void input_ResetTables()
{
    for (s32 c = 0; c < 3; c++)
    {
        s_Input.Count[c] = 0;
        for (s32 i = 0; i < INPUT_MAX_DEVICES; i++)
        {
            s_Input.Slot[c][i] = -1;
            s_Input.Devices[c][i] = {};
        }
    }
}

// ---- device creation ----------------------------------------------------------------

IDirectInputDevice8* input_CreateDevice(const DIDEVICEINSTANCE* pInst, const DIDATAFORMAT* pFormat)
{
    // The caller owns the returned reference. DirectInput wants the data format set before the
    // device is acquired, so it is done here for every class, and a device that refuses its format
    // is released and reported as NULL.
    IDirectInputDevice8* pDev = nullptr;
    if (s_Input.pDI->CreateDevice(pInst->guidInstance, &pDev, nullptr) < 0 || !pDev)
        return nullptr;
    if (pDev->SetDataFormat(pFormat) < 0)
    {
        pDev->Release();
        return nullptr;
    }
    return pDev;
}

// DirectInput wants one flag of each pair. With the values input_Init sets (bExclusive 0,
// bForeground 1) this gives non-exclusive, foreground.
u32 input_CoopFlags()
{
    return (s_Input.bExclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) |
           (s_Input.bForeground ? DISCL_FOREGROUND : DISCL_BACKGROUND);
}

// Called once per attached keyboard. A keyboard that cannot be opened is skipped without using up
// a number, which keeps the table free of gaps.
s32 input_EnumKeyboard(const DIDEVICEINSTANCE* pInst, void*)
{
    s32 n = s_Input.Count[INPUT_CLASS_KEYBOARD];
    if (n >= INPUT_MAX_DEVICES)
        return DIENUM_STOP;
    IDirectInputDevice8* pDev = input_CreateDevice(pInst, &c_dfDIKeyboard);
    if (!pDev)
        return DIENUM_CONTINUE;
    u32 Flags = input_CoopFlags() | (s_Input.bNoWinKey ? (u32)DISCL_NOWINKEY : 0u);
    if (pDev->SetCooperativeLevel(s_Input.hWnd, Flags) < 0)
    {
        pDev->Release();
        return DIENUM_CONTINUE;
    }
    // The result does not matter here: while the device is not acquired, reads fail and
    // input_ReadDevice tries again each frame.
    pDev->Acquire();
    s_Input.Devices[INPUT_CLASS_KEYBOARD][n].pDevice = pDev;
    s_Input.Slot[INPUT_CLASS_KEYBOARD][n] = n;
    s_Input.Count[INPUT_CLASS_KEYBOARD] = n + 1;
    return DIENUM_CONTINUE;
}

// As input_EnumKeyboard, but the level is fixed: non-exclusive leaves the system pointer working,
// and bExclusive has no say.
s32 input_EnumMouse(const DIDEVICEINSTANCE* pInst, void*)
{
    s32 n = s_Input.Count[INPUT_CLASS_MOUSE];
    if (n >= INPUT_MAX_DEVICES)
        return DIENUM_STOP;
    IDirectInputDevice8* pDev = input_CreateDevice(pInst, &c_dfDIMouse2);
    if (!pDev)
        return DIENUM_CONTINUE;
    if (pDev->SetCooperativeLevel(s_Input.hWnd, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE) < 0)
    {
        pDev->Release();
        return DIENUM_CONTINUE;
    }
    pDev->Acquire();
    s_Input.Devices[INPUT_CLASS_MOUSE][n].pDevice = pDev;
    s_Input.Slot[INPUT_CLASS_MOUSE][n] = n;
    s_Input.Count[INPUT_CLASS_MOUSE] = n + 1;
    return DIENUM_CONTINUE;
}

// Called for each axis of the controller passed in pRef. The range of -1000 to 1000 is what the
// factor 0.001 in input_PollPad relies on to give -1 to 1.
s32 input_EnumAxis(const DIDEVICEOBJECTINSTANCE* pObj, void* pRef)
{
    IDirectInputDevice8* pDev = (IDirectInputDevice8*)pRef;
    DIPROPRANGE Range = {pObj->dwOfs, DIPH_BYOFFSET, -1000, 1000};
    pDev->SetProperty(DIPROP_RANGE, &Range);
    if (pObj->dwFlags & DIDOI_FFACTUATOR)
        s_Input.FFAxes++;
    return DIENUM_CONTINUE;
}

// Carries the device into the effect enumeration and the created effect back out, through the
// callback's single pointer.
struct input_effect_search
{
    IDirectInputDevice8* pDevice;
    IDirectInputEffect* pEffect;
};

// Keeps the first constant force that can be created; if creation fails, pEffect stays NULL and a
// later effect may still be taken. The effect is made with zero force and is not started:
// input_Feedback gives it magnitude, direction and duration.
s32 input_EnumEffect(const DIEFFECTINFO* pInfo, void* pRef)
{
    input_effect_search* pSearch = (input_effect_search*)pRef;
    if (pInfo->dwEffType != DIEFT_CONSTANTFORCE || pSearch->pEffect)
        return DIENUM_CONTINUE;
    static const u32 s_Axes[2] = {DIJOFS_X, DIJOFS_Y};
    static const s32 s_Direction[2] = {0, 0};
    DICONSTANTFORCE Force = {0};
    DIEFFECT Fx = {};
    Fx.dwSize = sizeof(DIEFFECT);
    Fx.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    Fx.dwDuration = INFINITE_DURATION;
    Fx.dwGain = DI_FFNOMINALMAX;
    Fx.dwTriggerButton = DIEB_NOTRIGGER;
    Fx.cAxes = 2;
    Fx.rgdwAxes = s_Axes;
    Fx.rglDirection = s_Direction;
    Fx.cbTypeSpecificParams = sizeof(Force);
    Fx.lpvTypeSpecificParams = &Force;
    IDirectInputEffect* pEffect = nullptr;
    if (pSearch->pDevice->CreateEffect(pInfo->guid, &Fx, &pEffect, nullptr) >= 0)
        pSearch->pEffect = pEffect;
    return DIENUM_CONTINUE;
}

// Opens one controller, finds its force-feedback axes and effect, and settles its kind. It is not
// acquired here; the first failed read in input_ReadDevice does that.
s32 input_EnumPad(const DIDEVICEINSTANCE* pInst, void*)
{
    s32 n = s_Input.Count[INPUT_CLASS_PAD];
    if (n >= INPUT_MAX_DEVICES)
        return DIENUM_STOP;
    IDirectInputDevice8* pDev = input_CreateDevice(pInst, &c_dfDIJoystick2);
    if (!pDev)
        return DIENUM_CONTINUE;
    // DirectInput plays force feedback only on a device held exclusively.
    HRESULT hr = pDev->SetCooperativeLevel(s_Input.hWnd, DISCL_FOREGROUND | DISCL_EXCLUSIVE);
    if (hr < 0)
    {
        pDev->Release();
        // These two errors end the whole set-up; with any other one only this controller is passed
        // over.
        if (hr == DIERR_INVALIDPARAM || hr == DIERR_HANDLE)
        {
            // Everything is released once the enumeration has returned: the
            // enumerating object must outlive this callback.
            s_Input.bKillAfterEnum = 1;
            s_Input.pKillMessage = hr == DIERR_INVALIDPARAM
                                       ? "SetCooperativeLevel() returned DIERR_INVALIDPARAM.\nInvalid parameter"
                                       : "SetCooperativeLevel() returned E_HANDLE.\nInvalid window handle";
            return DIENUM_STOP;
        }
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS Caps = {};
    Caps.dwSize = sizeof(Caps);
    pDev->GetCapabilities(&Caps);
    // Must be zeroed before the axes are enumerated, or the axes of the previous controller would
    // be counted in.
    s_Input.FFAxes = 0;
    pDev->EnumObjects(input_EnumAxis, pDev, DIDFT_AXIS);
    input_effect_search Search = {pDev, nullptr};
    pDev->EnumEffects(input_EnumEffect, &Search, DIEFT_ALL);

    input_device& D = s_Input.Devices[INPUT_CLASS_PAD][n];
    D.pDevice = pDev;
    D.pEffect = Search.pEffect;
    D.FFAxes = s_Input.FFAxes;
    D.Kind = 0;
    const dinput_guid& P = pInst->guidProduct;
    // DirectInput builds the product GUID of a USB device from its ids and the text PIDVID: vendor
    // in the low half of Data1, product in the high half. Data1 0x262A05FD gives vendor 0x05FD,
    // product 0x262A. Any other GUID carries no such ids, and the kind stays 0.
    if (P.Data2 == 0 && P.Data3 == 0 && memcmp(P.Data4, "\0\0PIDVID", 8) == 0)
        D.Kind = input_GetControllerKind((u16)(P.Data1 & 0xFFFF), (u16)(P.Data1 >> 16));
    s_Input.Slot[INPUT_CLASS_PAD][n] = n;
    s_Input.Count[INPUT_CLASS_PAD] = n + 1;
    return DIENUM_CONTINUE;
}

// ---- polling ------------------------------------------------------------------------

void input_SetDown(u8& State, bool bDown)
{
    // Only a real transition counts as a change, so a key held for many frames raises bChanged
    // once when it goes down and once when it goes up.
    if (((State & 1) != 0) != bDown)
        s_Input.bChanged = 1;
    // Bit 1 is left as input_RollStates set it. A key held last frame arrives as 3 and becomes 2
    // when found up; one that was up arrives as 0 and becomes 1 when found down.
    State = bDown ? (u8)(State | 1) : (u8)(State & ~1);
}

// The exact comparison works for a resting stick because the dead zone has already made its small
// wander a plain 0.
void input_SetValue(f32& Value, f32 New)
{
    if (Value != New)
        s_Input.bChanged = 1;
    Value = New;
}

// Reads a device state; false (states stay rolled) when the device cannot be read.
bool input_ReadDevice(IDirectInputDevice8* pDev, void* pState, u32 Size)
{
    // Some devices refresh their data only when polled; for the others the call does nothing, so
    // its result is not looked at.
    pDev->Poll();
    memset(pState, 0, Size);
    if (pDev->GetDeviceState(Size, pState) >= 0)
        return true;
    // Re-acquire for the next frame; bounded, as a device that keeps answering
    // "lost" must not hang the frame.
    for (s32 i = 0; i < INPUT_ACQUIRE_TRIES && pDev->Acquire() == DIERR_INPUTLOST; i++)
    {
    }
    // The caller then leaves the rolled states alone: a key that was held stays at 3, still held,
    // until a read succeeds or input_ClearState lets it go.
    return false;
}

void input_PollKeyboard(s32 n)
{
    u8 Keys[256];
    if (!input_ReadDevice(s_Input.Devices[INPUT_CLASS_KEYBOARD][n].pDevice, Keys, sizeof(Keys)))
        return;
    // DirectInput marks a key as down with the high bit of its byte. The buffer has the 256 bytes
    // of the keyboard format, of which the first 238 are kept.
    for (s32 k = 0; k < INPUT_KBD_KEYS; k++)
        input_SetDown(s_Input.KbdState[n][k], (Keys[k] & 0x80) != 0);
}

void input_PollMouse(s32 n)
{
    DIMOUSESTATE2 M;
    if (!input_ReadDevice(s_Input.Devices[INPUT_CLASS_MOUSE][n].pDevice, &M, sizeof(M)))
        return;
    for (s32 b = 0; b < 8; b++)
        input_SetDown(s_Input.MouseState[n][b], (M.rgbButtons[b] & 0x80) != 0);
    // Movement since the last read, not a position: lX of 25 is stored as 2.5. Testing the raw
    // count against 0 makes steady motion a change on every frame, even when two frames move by
    // the same amount.
    const s32 Raw[3] = {M.lX, M.lY, M.lZ};
    for (s32 i = 0; i < 3; i++)
    {
        s_Input.MouseValue[n][i] = (f32)Raw[i] * 0.1f;
        if (Raw[i] != 0)
            s_Input.bChanged = 1;
    }
}

void input_PollPad(s32 n)
{
    DIJOYSTATE2 J;
    input_device& D = s_Input.Devices[INPUT_CLASS_PAD][n];
    if (!input_ReadDevice(D.pDevice, &J, sizeof(J)))
        return;
    u8* pState = s_Input.PadState[n];
    for (s32 b = 0; b < 32; b++)
        input_SetDown(pState[b], (J.rgbButtons[b] & 0x80) != 0);

    bool Dir[4] = {false, false, false, false};  // up, right, down, left
    // These kinds report their direction pad as buttons. Button 39 lies beyond the 32 stored
    // states, so the raw data is read here instead of PadState.
    if (D.Kind == INPUT_PAD_KIND_BUTTONS || D.Kind == INPUT_PAD_KIND_BUTTONS_SWAPZ)
    {
        Dir[0] = (J.rgbButtons[12] & 0x80) != 0;
        Dir[1] = (J.rgbButtons[21] & 0x80) != 0;
        Dir[2] = (J.rgbButtons[30] & 0x80) != 0;
        Dir[3] = (J.rgbButtons[39] & 0x80) != 0;
    }
    else
    {
        // Only the four straight directions count; diagonals and centre give none.
        u32 Pov = J.rgdwPOV[0];
        // A hat reports hundredths of a degree clockwise from up: 27000 is 3 x 9000 and sets left,
        // while 4500 (up and right) matches nothing.
        for (s32 d = 0; d < 4; d++)
            Dir[d] = Pov == (u32)d * 9000u;
    }
    for (s32 d = 0; d < 4; d++)
        input_SetDown(pState[32 + d], Dir[d]);

    s32 Axis[9];
    // Filler, so that an axis has the same index here as in PadValue; the loop below starts at 1.
    Axis[0] = 0;
    Axis[1] = J.lX;
    // DirectInput's Y grows downwards; the sign is turned so that pushing the stick up reads
    // positive.
    Axis[2] = -J.lY;
    Axis[4] = J.lRx;
    Axis[5] = J.lRy;
    // On these kinds Z and RZ change places. RZ is then taken unnegated as value 3, whereas the
    // other kinds store it negated as value 6.
    if (D.Kind == INPUT_PAD_KIND_HAT_SWAPZ || D.Kind == INPUT_PAD_KIND_BUTTONS_SWAPZ)
    {
        Axis[3] = J.lRz;
        Axis[6] = J.lZ;
    }
    else
    {
        Axis[3] = J.lZ;
        Axis[6] = -J.lRz;
    }
    Axis[7] = J.rglSlider[0];
    Axis[8] = J.rglSlider[1];
    // For example, lX 625 becomes 0.625 and leaves the dead zone as 0.5.
    for (s32 i = 1; i < INPUT_VALUES; i++)
        input_SetValue(s_Input.PadValue[n][i], input_ApplyDeadZone((f32)Axis[i] * 0.001f));
}

// ---- queries ------------------------------------------------------------------------

enum input_query_kind : s32
{
    INPUT_QUERY_NONE,
    INPUT_QUERY_STATE,
    INPUT_QUERY_VALUE,
};

// What an id stands for at this moment. Kind NONE comes with State and Value at zero, so the
// public queries answer false or 0 for it.
struct input_query
{
    input_query_kind Kind;
    u8 State;
    f32 Value;
};

// Turns a caller's index into a device number. -1 stands for 0; an index out of range and a slot
// without a device both give -1.
s32 input_DeviceForIndex(s32 Class, s32 Index)
{
    if (Index == -1)
        Index = 0;
    if (Index < 0 || Index >= INPUT_MAX_DEVICES)
        return -1;
    return s_Input.Slot[Class][Index];
}

// Shared by all public queries: sorts the id by its range and fetches the state byte or value
// behind it. Ids that match no range, such as the INPUT_PS2, INPUT_XBOX and INPUT_GCN ones, come
// back as NONE.
input_query input_Resolve(input_id Id, s32 Index)
{
    input_query Q = {INPUT_QUERY_NONE, 0, 0.0f};
    if (Id == INPUT_MSG_EXIT)
    {
        Q.Kind = INPUT_QUERY_VALUE;
        Q.Value = s_Input.bQuit ? 1.0f : 0.0f;
        return Q;
    }
    if (Id >= INPUT_PC_BTN_0 && Id <= INPUT_PC_STICK_V)
    {
        s32 n = input_DeviceForIndex(INPUT_CLASS_PAD, Index);
        if (n < 0)
            return Q;
        // Buttons and directions run on without a break: INPUT_PC_POV_UP is 123, minus 91 gives
        // state 32. Likewise INPUT_PC_STICK_X is 128, minus 127 gives value 1.
        if (Id <= INPUT_PC_POV_LEFT)
        {
            Q.Kind = INPUT_QUERY_STATE;
            Q.State = s_Input.PadState[n][Id - INPUT_PC_BTN_0];
        }
        else
        {
            Q.Kind = INPUT_QUERY_VALUE;
            Q.Value = s_Input.PadValue[n][Id - INPUT_PC__ANALOG];
        }
        return Q;
    }
    if (Id >= INPUT_MOUSE_BTN_L && Id <= INPUT_MOUSE_Y_DISP)
    {
        // Mouse queries ignore the index.
        s32 n = s_Input.Slot[INPUT_CLASS_MOUSE][0];
        switch (Id)
        {
        case INPUT_MOUSE_BTN_L:
        case INPUT_MOUSE_BTN_C:
        case INPUT_MOUSE_BTN_R:
            if (n < 0)
                return Q;
            Q.Kind = INPUT_QUERY_STATE;
            // The ids go left, centre, right, but the device numbers its buttons left, right,
            // middle, hence 2 for the centre one.
            Q.State = s_Input.MouseState[n][Id == INPUT_MOUSE_BTN_L ? 0 : Id == INPUT_MOUSE_BTN_C ? 2 : 1];
            return Q;
        case INPUT_MOUSE_X_REL:
        case INPUT_MOUSE_X_ABS:
            Q.Kind = INPUT_QUERY_VALUE;
            // The position is the engine's, so it is answered even with no mouse opened, and REL
            // and ABS read the same.
            Q.Value = eng_GetMouseX();
            return Q;
        case INPUT_MOUSE_Y_REL:
        case INPUT_MOUSE_Y_ABS:
            Q.Kind = INPUT_QUERY_VALUE;
            Q.Value = eng_GetMouseY();
            return Q;
        case INPUT_MOUSE_WHEEL_REL:
        case INPUT_MOUSE_X_DISP:
        case INPUT_MOUSE_Y_DISP:
            if (n < 0)
                return Q;
            Q.Kind = INPUT_QUERY_VALUE;
            Q.Value = s_Input.MouseValue[n][Id == INPUT_MOUSE_WHEEL_REL ? 2 : Id == INPUT_MOUSE_X_DISP ? 0 : 1];
            return Q;
        // The numbered mouse buttons and INPUT_MOUSE_WHEEL_ABS end here, with kind NONE.
        default:
            return Q;
        }
    }
    if (Id >= INPUT_KBD_ESCAPE && Id <= INPUT_KBD_MEDIASELECT)
    {
        s32 n = input_DeviceForIndex(INPUT_CLASS_KEYBOARD, Index);
        if (n < 0)
            return Q;
        Q.Kind = INPUT_QUERY_STATE;
        // The key code is the id minus 157: INPUT_KBD_F9 is 224, which gives 67, the value of
        // DIK_F9.
        Q.State = s_Input.KbdState[n][Id - INPUT_KBD__BEGIN];
        return Q;
    }
    return Q;
}
// A new frame: what was held stays held (no longer new), the rest is up,
// and the pointer's moves start from zero.
void input_RollStates()
{
    // All entries are rolled, opened or not, since playback uses device 0 without needing a real
    // one.
    for (s32 n = 0; n < INPUT_MAX_DEVICES; n++)
    {
        // 1 and 3 become 3, 2 and 0 become 0. A press therefore reads as new, and a release as a
        // release, for one frame only.
        for (s32 k = 0; k < INPUT_KBD_KEYS; k++)
            s_Input.KbdState[n][k] = (s_Input.KbdState[n][k] & 1) ? 3 : 0;
        for (s32 b = 0; b < INPUT_MOUSE_STATES; b++)
            s_Input.MouseState[n][b] = (s_Input.MouseState[n][b] & 1) ? 3 : 0;
        for (s32 v = 0; v < INPUT_VALUES; v++)
            s_Input.MouseValue[n][v] = 0.0f;
        // Stick values are not cleared with the buttons: they are positions, and input_SetValue
        // needs last frame's to tell whether they moved.
        for (s32 b = 0; b < INPUT_PAD_STATES; b++)
            s_Input.PadState[n][b] = (s_Input.PadState[n][b] & 1) ? 3 : 0;
    }
}

// Rolls every state and takes device 0 of each class from the playback source.
s32 input_ApplyPlayback()
{
    input_RollStates();
    for (s32 c = 0; c < 3; c++)
        s_Input.Slot[c][0] = 0;
    input_playback_frame F;
    // The source only has to fill in what is held; everything it leaves alone counts as up,
    // centred or absent.
    memset(&F, 0, sizeof(F));
    s_pPlayback(&F);
    for (s32 k = 0; k < INPUT_KBD_KEYS; k++)
        input_SetDown(s_Input.KbdState[0][k], F.Keys[k] != 0);
    // Left, right, middle, the same order as the device's buttons 0 to 2, so input_Resolve needs
    // no special case.
    for (s32 b = 0; b < 3; b++)
        input_SetDown(s_Input.MouseState[0][b], F.MouseButtons[b] != 0);
    for (s32 b = 0; b < 32; b++)
        input_SetDown(s_Input.PadState[0][b], F.PadButtons[b] != 0);
    for (s32 d = 0; d < 4; d++)
        input_SetDown(s_Input.PadState[0][32 + d], F.Pov[d] != 0);
    input_SetValue(s_Input.PadValue[0][1], input_ApplyDeadZone(F.StickX));
    input_SetValue(s_Input.PadValue[0][2], input_ApplyDeadZone(F.StickY));
    // A pointer move is new input, as the window's own moves are: the menus
    // answer it on the frame it is made. From its first placing on, each move
    // is also the mouse's motion (what turns and aims the player), scaled as
    // the device's counts are.
    if (F.bPointer && s_PlaybackPointer.bOn)
    {
        // A move of 15 pixels to the right gives 1.5, as 15 device counts would.
        s_Input.MouseValue[0][0] = (f32)(F.PointerX - s_PlaybackPointer.X) * 0.1f;
        s_Input.MouseValue[0][1] = (f32)(F.PointerY - s_PlaybackPointer.Y) * 0.1f;
    }
    // Stored even when the frame has no pointer: bOn then drops, and a pointer that comes back
    // later starts without a jump.
    s_PlaybackPointer = {F.bPointer != 0, F.PointerX, F.PointerY};
    if (eng_SetPlaybackPointer(F.bPointer != 0, F.PointerX, F.PointerY))
        s_Input.bChanged = 1;
    if (F.bExit)
    {
        // The window's quit message as the window system delivers it: the exit
        // input for the menus, and the window gone for the loops that end on
        // that (a level's among them).
        s_Input.bQuit = 1;
        gldisplay_event Quit;
        memset(&Quit, 0, sizeof(Quit));
        Quit.Type = GLDISPLAY_EVENT_QUIT;
        eng_WndProc(&Quit);
        // The same answer input_UpdateState gives for a real quit message.
        return 0;
    }
    return s_Input.bChanged;
}
} // namespace

// Forgetting the old pointer place keeps the first frame of a new source from showing motion.
// Removing the source also withdraws the pointer from the engine.
void input_SetPlayback(input_playback_fn Source)
{
    s_pPlayback = Source;
    s_PlaybackPointer = {};
    if (!Source)
        eng_SetPlaybackPointer(false, 0, 0);
}

bool input_IsPlayback()
{
    return s_pPlayback != nullptr;
}

// ---- public -----------------------------------------------------------------------------

s32 input_Init(gldisplay_window* hWnd)
{
    // A second call starts over, releasing the devices of the first before the tables are wiped.
    if (s_Input.pDI)
        input_Kill();
    s_Input.hWnd = hWnd;
    s_Input.bExclusive = 0;
    s_Input.bForeground = 1;
    s_Input.bNoWinKey = 1;
    s_Input.bKillAfterEnum = 0;
    s_Input.pKillMessage = nullptr;
    input_ResetTables();
    memset(s_Input.KbdState, 0, sizeof(s_Input.KbdState));
    memset(s_Input.MouseState, 0, sizeof(s_Input.MouseState));
    memset(s_Input.MouseValue, 0, sizeof(s_Input.MouseValue));
    memset(s_Input.PadState, 0, sizeof(s_Input.PadState));
    memset(s_Input.PadValue, 0, sizeof(s_Input.PadValue));

    if (DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &s_Input.pDI, nullptr) < 0 || !s_Input.pDI)
    {
        s_Input.pDI = nullptr;
        q_DebugMsg("input_Init  DirectInput8Create failed\n");
        return 0;
    }
    if (s_Input.pDI->EnumDevices(DI8DEVCLASS_KEYBOARD, input_EnumKeyboard, nullptr, DIEDFL_ATTACHEDONLY) < 0 ||
        s_Input.pDI->EnumDevices(DI8DEVCLASS_POINTER, input_EnumMouse, nullptr, DIEDFL_ATTACHEDONLY) < 0)
    {
        q_DebugMsg("input_Init  Keyboard or mouse enumeration failed\n");
        // Releases whatever was opened before the failure, so a return of 0 leaves nothing held.
        input_Kill();
        return 0;
    }
    // Controllers get a second attempt; set-up fails only when both enumerations do.
    if (s_Input.pDI->EnumDevices(DI8DEVCLASS_GAMECTRL, input_EnumPad, nullptr, DIEDFL_ATTACHEDONLY) < 0 &&
        s_Input.pDI->EnumDevices(DI8DEVCLASS_GAMECTRL, input_EnumPad, nullptr, DIEDFL_ATTACHEDONLY) < 0)
    {
        q_DebugMsg("input_Init  Controller enumeration failed\n");
        input_Kill();
        return 0;
    }
    if (s_Input.bKillAfterEnum)
    {
        // The program goes on without input devices.
        const char* pMessage = s_Input.pKillMessage;
        // Done before the message box, so no device is still held while the box waits for an
        // answer. The function still returns 1, with every slot empty.
        input_Kill();
        q_MessageBox("Joystick", pMessage, Q_MB_OK);
    }
    return 1;
}

// Releases in the reverse order of creation: effect, device, then the DirectInput object. As all
// pointers are cleared afterwards, a repeated call finds nothing to do.
void input_Kill()
{
    for (s32 c = 0; c < 3; c++)
    {
        for (s32 i = 0; i < INPUT_MAX_DEVICES; i++)
        {
            input_device& D = s_Input.Devices[c][i];
            if (D.pEffect)
                D.pEffect->Release();
            if (D.pDevice)
            {
                D.pDevice->Unacquire();
                D.pDevice->Release();
            }
        }
    }
    input_ResetTables();
    if (s_Input.pDI)
        s_Input.pDI->Release();
    s_Input.pDI = nullptr;
}

s32 input_UpdateState()
{
    std::this_thread::yield();
    // Has to come before anything that can raise it, playback included.
    s_Input.bChanged = 0;

    // The message pump: the quit request ends the update at once; window events go
    // to the engine's window procedure; the devices have recorded the rest.
    if (dinput_TakeQuitMessage())
    {
        s_Input.bQuit = 1;
        // Leaves before the roll, so keys and buttons keep last frame's states.
        return 0;
    }
    eng_PumpMessages();
    dinput_FlushMessages();
    // Playback takes the place of the device polling only; the window's events have been handled
    // by now.
    if (s_pPlayback)
        return input_ApplyPlayback();

    // Must precede the polls: they write bit 0 only and count on bit 1 already holding last frame.
    input_RollStates();

    for (s32 n = 0; n < s_Input.Count[INPUT_CLASS_MOUSE]; n++)
    {
        if (s_Input.Devices[INPUT_CLASS_MOUSE][n].pDevice)
            input_PollMouse(n);
        // Runs once per opened mouse, hence not at all when there is none.
        eng_UpdateMouse();
    }
    for (s32 n = 0; n < s_Input.Count[INPUT_CLASS_KEYBOARD]; n++)
        if (s_Input.Devices[INPUT_CLASS_KEYBOARD][n].pDevice)
            input_PollKeyboard(n);
    for (s32 n = 0; n < s_Input.Count[INPUT_CLASS_PAD]; n++)
        if (s_Input.Devices[INPUT_CLASS_PAD][n].pDevice)
            input_PollPad(n);

    // F9 released on the first keyboard: the engine's windowed-mode toggle.
    s32 Kbd = s_Input.Slot[INPUT_CLASS_KEYBOARD][0];
    // State 2 lasts a single frame, so one release gives one toggle.
    if (Kbd >= 0 && s_Input.KbdState[Kbd][DIK_F9] == 2)
        eng_KeyUp(INPUT_ENG_KEY_F9);

    return s_Input.bChanged;
}

// Clears bit 0 only, so a key held since an earlier frame goes from 3 to 2 and reads as released
// until the next roll makes it 0. Controller states and values are left as they are.
void input_ClearState()
{
    for (s32 n = 0; n < INPUT_MAX_DEVICES; n++)
    {
        for (s32 k = 0; k < INPUT_KBD_KEYS; k++)
            input_SetDown(s_Input.KbdState[n][k], false);
        for (s32 b = 0; b < INPUT_MOUSE_STATES; b++)
            input_SetDown(s_Input.MouseState[n][b], false);
        for (s32 v = 0; v < INPUT_VALUES; v++)
            s_Input.MouseValue[n][v] = 0.0f;
    }
}

// Analog inputs count as pressed beyond half of their value in either direction. For a stick that
// is past 0.625 of its travel, as the dead zone has already been taken off.
bool input_IsPressed(input_id Id, s32 Index)
{
    input_query Q = input_Resolve(Id, Index);
    if (Q.Kind == INPUT_QUERY_VALUE)
        return q_abs(Q.Value) > 0.5f;
    return (Q.State & 1) != 0;
}

bool input_WasPressed(input_id Id, s32 Index)
{
    input_query Q = input_Resolve(Id, Index);
    // Values keep no last-frame bit, so there is no edge to find: the answer is the plain level
    // test and holds for as long as the input does.
    if (Q.Kind == INPUT_QUERY_VALUE)
        return q_abs(Q.Value) > 0.5f;
    return Q.Kind == INPUT_QUERY_STATE && Q.State == 1;
}

bool input_WasReleased(input_id Id, s32 Index)
{
    input_query Q = input_Resolve(Id, Index);
    if (Q.Kind == INPUT_QUERY_VALUE)
        return q_abs(Q.Value) > 0.5f;
    return Q.Kind == INPUT_QUERY_STATE && Q.State == 2;
}

// A digital input reads as 1 or 0, so callers can treat buttons and sticks alike.
f32 input_GetValue(input_id Id, s32 Index)
{
    input_query Q = input_Resolve(Id, Index);
    if (Q.Kind == INPUT_QUERY_VALUE)
        return Q.Value;
    return (Q.State & 1) ? 1.0f : 0.0f;
}

// Restarts the one effect made by input_EnumEffect with new settings; a controller without an
// effect is quietly passed over.
void input_Feedback(f32 Duration, f32 Intensity, s32 Index)
{
    s32 n = input_DeviceForIndex(INPUT_CLASS_PAD, Index);
    if (n < 0 || !s_Input.Devices[INPUT_CLASS_PAD][n].pEffect)
        return;
    // Each controller's own axis count: the count of the last controller created
    // would refuse every pulse on a force-feedback pad followed by a plain one.
    s32 FFAxes = s_Input.Devices[INPUT_CLASS_PAD][n].FFAxes;
    // Clamped before the conversions: an out-of-range or NaN float must not reach
    // an integer cast.
    if (!(Intensity >= -1.0f))
        Intensity = Intensity < -1.0f ? -1.0f : 0.0f;
    if (Intensity > 1.0f)
        Intensity = 1.0f;
    if (!(Duration >= 0.0f))
        Duration = 0.0f;
    // The duration is passed in microseconds as a u32: 4000 s gives 4,000,000,000, which still
    // fits below 4,294,967,295.
    if (Duration > 4000.0f)
        Duration = 4000.0f;
    // Full force is 10000 in DirectInput units, so an intensity of 0.5 gives 5000.
    s32 Magnitude = (s32)(Intensity * 10000.0f);
    static const u32 s_Axes[2] = {DIJOFS_X, DIJOFS_Y};
    s32 Direction[2] = {0, 0};
    // With a single axis the sign of the magnitude alone gives the direction; otherwise equal X
    // and Y parts make it a diagonal.
    if (FFAxes != 1)
        Direction[0] = Direction[1] = Magnitude;
    DICONSTANTFORCE Force = {Magnitude};
    DIEFFECT Fx = {};
    Fx.dwSize = sizeof(DIEFFECT);
    Fx.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    Fx.cAxes = (u32)FFAxes;
    Fx.rgdwAxes = s_Axes;
    Fx.rglDirection = Direction;
    Fx.dwDuration = (u32)(Duration * 1000000.0f);
    Fx.cbTypeSpecificParams = sizeof(Force);
    Fx.lpvTypeSpecificParams = &Force;
    // Only the members named by these flags are taken over; gain and trigger stay as created.
    // DIEP_START sets the effect playing in the same call.
    s_Input.Devices[INPUT_CLASS_PAD][n].pEffect->SetParameters(
        &Fx, DIEP_DIRECTION | DIEP_DURATION | DIEP_TYPESPECIFICPARAMS | DIEP_START);
}

void input_EnableFeedback(s32, bool) {}

void input_SetPauseHandlers(input_pause_fn, input_pause_fn) {}

// Searches the table from the start. 0 is also the id of INPUT_UNDEFINED, so asking for that name
// looks the same as an unknown one.
input_id input_GetIdFromName(const char* pName)
{
    if (!pName)
        return 0;
    for (const input_id_entry& E : s_InputIdTable)
        if (strcmp(E.pName, pName) == 0)
            return E.Id;
    return 0;
}

// The table is static and stays valid for the whole run; pCount may be NULL.
const input_id_entry* input_GetIdTable(s32* pCount)
{
    if (pCount)
        *pCount = INPUT_ID_TABLE_SIZE;
    return s_InputIdTable;
}

// Only kept here for input_IsMonkeyMode; polling and queries in this module do not look at it.
void input_SetMonkeyMode(bool bOn)
{
    s_Input.bMonkey = bOn ? 1 : 0;
}

bool input_IsMonkeyMode()
{
    return s_Input.bMonkey != 0;
}

// Takes 0.25 off the magnitude and stretches the remaining 0.75 back to 1, so the value starts
// from 0 at the edge instead of jumping: 0.25 gives 0, 0.625 gives 0.5, 1 gives 1. Larger input is
// held at 1, and the sign is put back last.
f32 input_ApplyDeadZone(f32 Value)
{
    f32 A = q_abs(Value) - 0.25f;
    if (A < 0.0f)
        return 0.0f;
    f32 R = A * 4.0f / 3.0f;
    if (R > 1.0f)
        R = 1.0f;
    return Value < 0.0f ? -R : R;
}

s32 input_GetControllerKind(u16 VendorId, u16 ProductId)
{
    // Both ids must match: vendor 0x05FD appears twice, with kinds 0 and 3. The kinds are the
    // INPUT_PAD_KIND_ values, and a controller not listed gets 0, directions from the hat.
    static const struct
    {
        u16 Vendor, Product;
        s32 Kind;
    } s_Kinds[] = {
        {0x05FD, 0x262A, 0}, {0x6666, 0x0667, 1}, {0x0C12, 0x0005, 1},
        {0x0E8F, 0x0001, 2}, {0x0B43, 0x0003, 4}, {0x05FD, 0x3002, 3},
    };
    for (const auto& K : s_Kinds)
        if (K.Vendor == VendorId && K.Product == ProductId)
            return K.Kind;
    return 0;
}

// Counts opened devices only, so installing a playback source does not change it. A class out of
// range gives 0.
s32 input_GetDeviceCount(s32 Class)
{
    return (Class >= 0 && Class < 3) ? s_Input.Count[Class] : 0;
}
