// SDL-backed input devices: key codes of SDL scancodes, axis scaling into the set
// range, hat positions as points of view, product identifiers and refused calls.
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/Input/dinput8_testkit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

// Each test gets one input object of its own, made after the test kit starts and released before
// it stops. A test asks Open for a device and releases that device itself.
struct dinput_fixture : public ::testing::Test
{
    IDirectInput8* pDI = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(dinputtest_Start());
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &pDI, nullptr), DI_OK);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed half way, so the pointer may still be null here.
        if (pDI)
            pDI->Release();
        dinputtest_Stop();
    }
    // Returns the device at place Index (from 0) in the enumeration of Class, with its format set
    // and already acquired, or null when there is none or it cannot be created. The caller owns
    // the result.
    IDirectInputDevice8* Open(u32 Class, const DIDATAFORMAT* pFormat, s32 Index = 0)
    {
        struct found
        {
            // Seen counts the devices offered so far. With Want = 1 the first call compares 0 and
            // goes on, the second compares 1, copies the instance and stops with Seen at 2.
            s32 Want, Seen;
            DIDEVICEINSTANCE Inst;
        } F = {Index, 0, {}};
        pDI->EnumDevices(
            Class,
            [](const DIDEVICEINSTANCE* p, void* r) -> s32 {
                found* pF = (found*)r;
                if (pF->Seen++ == pF->Want)
                {
                    pF->Inst = *p;
                    return DIENUM_STOP;
                }
                return DIENUM_CONTINUE;
            },
            &F, DIEDFL_ATTACHEDONLY);
        // A match leaves Seen at Index + 1, so a smaller count means the list ended first: with
        // Index 0 and no device, 0 <= 0 gives null.
        if (F.Seen <= Index)
            return nullptr;
        IDirectInputDevice8* pDev = nullptr;
        if (pDI->CreateDevice(F.Inst.guidInstance, &pDev, nullptr) != DI_OK)
            return nullptr;
        // The data format comes before Acquire, as DirectInput demands. These are EXPECTs because
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(pDev->SetDataFormat(pFormat), DI_OK);
        EXPECT_EQ(pDev->SetCooperativeLevel(nullptr, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DI_OK);
        EXPECT_EQ(pDev->Acquire(), DI_OK);
        return pDev;
    }
};

namespace
{

// Only queues the event; the keyboard's state changes when the device next takes in its events.
// The key symbol stays zero, so the scancode alone has to identify the key.
void dinput_PushScancode(SDL_Scancode Sc, bool bDown)
{
    SDL_Event E = {};
    E.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.keysym.scancode = Sc;
    SDL_PushEvent(&E);
}
} // namespace

TEST_F(dinput_fixture, ScancodesBecomeKeyCodes)
{
    IDirectInputDevice8* pKbd = Open(DI8DEVCLASS_KEYBOARD, &c_dfDIKeyboard);
    ASSERT_NE(pKbd, nullptr);
    // Key codes as settings files store them (id - 157 in the input table).
    struct row
    {
        SDL_Scancode Sc;
        // Doubles as the index of the key's byte in the 256-byte state.
        s32 Code;
    } Rows[] = {
        {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_A, 30},        {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_LALT, 56},     {SDL_SCANCODE_F10, 68},    {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_F12, 88},      {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219},
    };
    u8 Keys[256];
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Code);
        dinput_PushScancode(R.Sc, true);
        // No Poll comes before this: reading the state has to take in the queued events by itself.
        ASSERT_EQ(pKbd->GetDeviceState(sizeof(Keys), Keys), DI_OK);
        s32 Down = 0;
        // Counting all keys held catches a scancode that sets a second code, and a release that
        // got lost: the previous row's key-up is still queued when this row's key-down arrives,
        // and would leave 2 down.
        for (s32 k = 0; k < 256; k++)
            Down += (Keys[k] & 0x80) ? 1 : 0;
        EXPECT_EQ(Keys[R.Code], 0x80);
        EXPECT_EQ(Down, 1);
        dinput_PushScancode(R.Sc, false);
    }
    EXPECT_EQ(pKbd->GetDeviceState(255, Keys), DIERR_INVALIDPARAM) << "wrong state size";
    pKbd->Release();
}

TEST_F(dinput_fixture, AxesHatsAndProduct)
{
    s32 Pad = dinputtest_AttachController(0x0B43, 0x0003, 8, 128, 2, false);
    ASSERT_GE(Pad, 0);
    // Re-enumerate: the controller came after the object.
    DIDEVICEINSTANCE Inst = {};
    // Stops at the first controller. Inst stays zeroed if none is offered, and the product check
    // below then fails.
    pDI->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [](const DIDEVICEINSTANCE* p, void* r) -> s32 {
            *(DIDEVICEINSTANCE*)r = *p;
            return DIENUM_STOP;
        },
        &Inst, DIEDFL_ATTACHEDONLY);
    // DirectInput's usual ending for product identifiers made from a vendor and a product number.
    const u8 Tail[8] = {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    EXPECT_EQ(Inst.guidProduct.Data1, 0x00030B43u) << "vendor low, product high";
    EXPECT_EQ(memcmp(Inst.guidProduct.Data4, Tail, 8), 0);

    IDirectInputDevice8* pDev = Open(DI8DEVCLASS_GAMECTRL, &c_dfDIJoystick2);
    ASSERT_NE(pDev, nullptr);
    DIDEVCAPS Caps = {};
    ASSERT_EQ(pDev->GetCapabilities(&Caps), DI_OK);
    EXPECT_EQ(Caps.dwAxes, 8u);
    EXPECT_EQ(Caps.dwButtons, 128u);
    EXPECT_EQ(Caps.dwPOVs, 2u);
    EXPECT_EQ(Caps.dwFlags & DIDC_FORCEFEEDBACK, 0u);

    DIPROPRANGE Range = {0, DIPH_DEVICE, -1000, 1000};
    ASSERT_EQ(pDev->SetProperty(DIPROP_RANGE, &Range), DI_OK);
    // An empty range, its two ends equal, is refused. The axis rows below still expect -1000 to
    // 1000, so the refusal must leave the earlier range in force.
    DIPROPRANGE Bad = {0, DIPH_DEVICE, 5, 5};
    EXPECT_EQ(pDev->SetProperty(DIPROP_RANGE, &Bad), DIERR_INVALIDPARAM);

    struct row
    {
        // Runs from -1 to 1 and maps linearly onto the range: 0.625 of 1000 is 625.
        f32 Position;
        s32 Expect;
    } Axes[] = {{-1.0f, -1000}, {1.0f, 1000}, {0.0f, 0}, {0.2f, 200}, {0.625f, 625}, {-0.5f, -500}};
    DIJOYSTATE2 J;
    for (const row& R : Axes)
    {
        SCOPED_TRACE(R.Position);
        dinputtest_SetAxis(Pad, 0, R.Position);
        // The last of the eight axes arrives as the second slider, so both ends of the axis order
        // are checked.
        dinputtest_SetAxis(Pad, 7, R.Position);
        ASSERT_EQ(pDev->Poll(), DI_OK);
        ASSERT_EQ(pDev->GetDeviceState(sizeof(J), &J), DI_OK);
        EXPECT_EQ(J.lX, R.Expect);
        EXPECT_EQ(J.rglSlider[1], R.Expect);
    }
    // The most negative raw value SDL reports still lands on the range's end.
    SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0)), 1, -32768);
    // SDL applies a virtual axis value at its next joystick update, so the state has to be polled
    // before it is read.
    pDev->Poll();
    pDev->GetDeviceState(sizeof(J), &J);
    EXPECT_EQ(J.lY, -1000);

    struct hat_row
    {
        u8 Hat;
        // Hundredths of a degree clockwise from up, so up and right together is 4500. Since 0
        // already means up, a centred hat needs the separate value with all bits set.
        u32 Pov;
    } Hats[] = {
        {DINPUTTEST_HAT_UP, 0},
        {DINPUTTEST_HAT_UP | DINPUTTEST_HAT_RIGHT, 4500},
        {DINPUTTEST_HAT_RIGHT, 9000},
        {DINPUTTEST_HAT_DOWN | DINPUTTEST_HAT_RIGHT, 13500},
        {DINPUTTEST_HAT_DOWN, 18000},
        {DINPUTTEST_HAT_DOWN | DINPUTTEST_HAT_LEFT, 22500},
        {DINPUTTEST_HAT_LEFT, 27000},
        {DINPUTTEST_HAT_UP | DINPUTTEST_HAT_LEFT, 31500},
        {DINPUTTEST_HAT_CENTERED, 0xFFFFFFFFu},
    };
    for (const hat_row& H : Hats)
    {
        SCOPED_TRACE(H.Pov);
        dinputtest_SetHat(Pad, 1, H.Hat);
        pDev->Poll();
        ASSERT_EQ(pDev->GetDeviceState(sizeof(J), &J), DI_OK);
        EXPECT_EQ(J.rgdwPOV[1], H.Pov);
        EXPECT_EQ(J.rgdwPOV[2], 0xFFFFFFFFu) << "no third hat";
    }

    // The highest of the 128 buttons; button 0 must stay up.
    dinputtest_SetButton(Pad, 127, true);
    pDev->Poll();
    pDev->GetDeviceState(sizeof(J), &J);
    EXPECT_EQ(J.rgbButtons[127], 0x80);
    EXPECT_EQ(J.rgbButtons[0], 0);

    // Once the controller is gone the state cannot be read and Acquire does not loop.
    dinputtest_DetachController(Pad);
    EXPECT_EQ(pDev->GetDeviceState(sizeof(J), &J), DIERR_INPUTLOST);
    EXPECT_EQ(pDev->Acquire(), DIERR_UNPLUGGED);
    pDev->Release();
}

// Calls that must fail with a particular code, made on a mouse that Open has already set up and
// acquired.
TEST_F(dinput_fixture, RefusedCalls)
{
    IDirectInputDevice8* pMouse = Open(DI8DEVCLASS_POINTER, &c_dfDIMouse2);
    ASSERT_NE(pMouse, nullptr);
    struct row
    {
        // The first row is accepted; the others each add or drop one flag. Foreground or
        // background, and exclusive or not, must each be chosen exactly once.
        u32 Flags;
        HRESULT Expect;
    } Rows[] = {
        {DISCL_FOREGROUND | DISCL_NONEXCLUSIVE, DI_OK},
        {DISCL_FOREGROUND | DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {DISCL_FOREGROUND | DISCL_NONEXCLUSIVE | DISCL_NOWINKEY, DIERR_INVALIDPARAM},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Flags);
        EXPECT_EQ(pMouse->SetCooperativeLevel(nullptr, R.Flags), R.Expect);
    }
    EXPECT_EQ(pMouse->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM) << "format of another class";
    IDirectInputEffect* pFx = nullptr;
    // Failure codes are negative HRESULTs; which one comes back is left open.
    EXPECT_LT(pMouse->CreateEffect(GUID_ConstantForce, nullptr, &pFx, nullptr), 0);
    EXPECT_EQ(pFx, nullptr);
    pMouse->Unacquire();
    DIMOUSESTATE2 M;
    // The size is right, so only the Unacquire above can be the cause of the refusal.
    EXPECT_EQ(pMouse->GetDeviceState(sizeof(M), &M), DIERR_NOTACQUIRED);
    pMouse->Release();

    IDirectInput8* pSecond = nullptr;
    // The fixture's own object is still alive here, which is what makes this second one fail.
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &pSecond, nullptr), DIERR_INVALIDPARAM)
        << "one object at a time";
    dinput_guid Bogus = {99, 0, 0, {}};
    IDirectInputDevice8* pDev = nullptr;
    EXPECT_EQ(pDI->CreateDevice(Bogus, &pDev, nullptr), DIERR_DEVICENOTREG);
}
