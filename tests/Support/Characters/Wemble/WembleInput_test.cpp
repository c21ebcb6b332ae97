// The player's input record over fake devices: the stick's diagonal scale and
// dead zone, button edges across a pause, the view button's tap and hold,
// keyboard moving and turning, fly mode and the weapon choice.
#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Wemble/wemble_fakes.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

// Each test drives the input update one step at a time and reads the record it fills. The fixture
// installs the fake devices, then this host, whose callbacks reach the running test through one
// static pointer. A test sets keys, axes, items or the clock and calls Step, which updates the
// record, ends the devices' frame and moves the host's frame number on. Host, devices, clock and
// control map are global, so set-up installs or resets them, and the host and clock are taken out
// again afterwards.
struct input_host_fake
{
    f32 Yaw = 0.0f;
    s32 State = 0;
    bool bPaused = false;
    s32 Frame = 1;
    s32 Snaps = 0;
    std::map<std::string, f32> Items;
    fake_devices* pDevices = nullptr;

    // The host table takes plain function pointers, so its lambdas can capture nothing and find
    // the live fake here.
    static input_host_fake*& Current()
    {
        static input_host_fake* s_p = nullptr;
        return s_p;
    }
    void Install(fake_devices* pDev)
    {
        pDevices = pDev;
        // Static because the host is handed over by address and must outlive this call. The
        // entries are matched by position, so their order must follow the fields of
        // wemble_input_host.
        static const wemble_input_host s_Host = {
            []() { return Current()->Yaw; },
            []() { return Current()->State; },
            []() -> qbool { return Current()->bPaused; },
            []() { return Current()->Frame; },
            [](vector3* pZ, vector3* pX) {
                // The axes equal the world's, so a stick pushed right and up keeps its own angle
                // of 45 degrees in MoveAngle.
                pZ->Set(0, 0, 1);
                pX->Set(1, 0, 0);
            },
            []() { Current()->Snaps++; },
            []() {},
            []() -> qbool { return FALSE; },
            [](s32 Id) { return Current()->pDevices->Held.count(Id) != 0; },
            [](s32 Id) { return Current()->pDevices->Down.count(Id) != 0; },
            [](s32 Id) {
                // Looked up with find, so reading an unset input gives 0 without adding it to the
                // map.
                auto It = Current()->pDevices->Values.find(Id);
                return It == Current()->pDevices->Values.end() ? 0.0f : It->second;
            },
            [](const char* pName) {
                auto It = Current()->Items.find(pName);
                return It == Current()->Items.end() ? 0.0f : It->second;
            },
        };
        Current() = this;
        wembleinput_SetHost(&s_Host);
    }
    ~input_host_fake()
    {
        // The host goes before the pointer: its callbacks dereference Current() without a check.
        wembleinput_SetHost(nullptr);
        Current() = nullptr;
    }
};

namespace {

// Test time in milliseconds, as the hold test uses it: 1000 to 1125 is 0.125 s. The clock is a
// plain function, so the value lives outside the fixture.
qtick s_TestNow = 0;
qtick input_TestClock()
{
    return s_TestNow;
}

} // namespace

class wemble_input_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dev.Install();
        Host.Install(&Dev);
        g_ControlMap.SetDefaults();
        wembleinput_Clear(In);
        s_TestNow = 0;
        q_TimeSetSourceForTests(input_TestClock);
    }
    void TearDown() override { q_TimeSetSourceForTests(nullptr); }
    void Step()
    {
        wembleinput_Update(In, Cursor, 0.1f, 0.125f);
        Dev.EndFrame();
        // Moved on after the update, so the next step reads a new frame number.
        Host.Frame++;
    }
    fake_devices Dev;
    // Declared after Dev and so destroyed before it; the host keeps a pointer to the devices.
    input_host_fake Host;
    wemble_input In;
    s32 Cursor = -1;
};

TEST_F(wemble_input_test, StickDiagonalAndDeadZone)
{
    f32 v[2] = {1.0f, 1.0f};
    ApplyStickDiagonalScale(v);
    // A full diagonal has length 1.414; the scale brings it down to about 1.16, roughly 0.82 on
    // each axis.
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1]), 1.16f, 0.005f);

    Dev.Values[INPUT_PC_STICK_X] = 1.0f;
    Dev.Values[INPUT_PC_STICK_Y] = 1.0f;
    Step();
    EXPECT_NEAR(In.MoveMagnitude, 1.159f, 0.005f);
    EXPECT_EQ(In.StickMove, 1);
    EXPECT_EQ(In.KeyboardMove, 0);
    EXPECT_NEAR(In.MoveAngle, 0.785398f, 1e-4f);

    // Both axes are off centre by 0.05, a length of about 0.07, and must still read as no movement
    // at all.
    Dev.Values[INPUT_PC_STICK_X] = 0.05f;
    Dev.Values[INPUT_PC_STICK_Y] = 0.05f;
    Step();
    EXPECT_FLOAT_EQ(In.MoveMagnitude, 0.0f);
    EXPECT_FLOAT_EQ(In.MoveX, 0.0f);
    EXPECT_FLOAT_EQ(In.MoveDigitalX, 0.0f);
}

TEST_F(wemble_input_test, JumpHeldThroughPauseGivesNoPress)
{
    Step(); // the cleared record counts jump as held until a step sees it up
    Dev.Press(INPUT_KBD_SPACE);
    Step();
    EXPECT_EQ(In.JumpPressed, 1);
    // The game pauses with the key down and resumes with it still down.
    Host.bPaused = true;
    // Clearing marks jump as held again, so the key still down in the next step is no new edge.
    // The same happens on resuming; only the release and second press below count.
    wembleinput_Clear(In);
    Step();
    EXPECT_EQ(In.JumpPressed, 0);
    Host.bPaused = false;
    wembleinput_Clear(In);
    Step();
    EXPECT_EQ(In.JumpPressed, 0);
    Dev.Release(INPUT_KBD_SPACE);
    Step();
    Dev.Press(INPUT_KBD_SPACE);
    Step();
    EXPECT_EQ(In.JumpPressed, 1);
}

TEST_F(wemble_input_test, ViewButtonTapAndHold)
{
    // A tap: the camera snaps, no first-person request.
    Dev.Press(INPUT_KBD_F);
    Step();
    // The snap comes with the press itself, before it is known whether this will be a tap or a
    // hold.
    EXPECT_EQ(Host.Snaps, 1);
    s_TestNow = 100;
    Step();
    EXPECT_EQ(In.FirstPersonRequest, 0);
    Dev.Release(INPUT_KBD_F);
    Step();
    EXPECT_EQ(In.FirstPersonRequest, 0);

    // A hold of 0.125 s asks for first-person look.
    s_TestNow = 1000;
    Dev.Press(INPUT_KBD_F);
    Step();
    // 120 ms after the press is still too short; 125 ms is just enough, so the limit itself counts
    // as a hold.
    s_TestNow = 1120;
    Step();
    EXPECT_EQ(In.FirstPersonRequest, 0);
    s_TestNow = 1125;
    Step();
    EXPECT_EQ(In.FirstPersonRequest, 1);
    Dev.Release(INPUT_KBD_F);
    Step();
    EXPECT_EQ(In.FirstPersonRequest, 0);
}

TEST_F(wemble_input_test, KeyboardMoveAndTurn)
{
    Host.Yaw = 1.0f;
    // Assigning the set replaces the keys held before, so nothing has to be released between the
    // cases.
    Dev.Held = {INPUT_KBD_UP, INPUT_KBD_A};
    Step();
    EXPECT_EQ(In.KeyboardMove, 1);
    // The direction is (sin, cos) of the yaw plus a quarter turn for A. Forward adds nothing, so
    // the result is no diagonal.
    EXPECT_NEAR(In.MoveDir.x, std::sin(1.0f + 1.5707963f), 1e-5f) << "strafe wins over forward";
    EXPECT_NEAR(In.MoveDir.z, std::cos(1.0f + 1.5707963f), 1e-5f);
    Dev.Held = {INPUT_KBD_DOWN, INPUT_KBD_A};
    Step();
    EXPECT_NEAR(In.MoveDir.x, std::sin(1.0f + 3.14159265f), 1e-5f) << "back wins over strafe";

    // Turning right after left: the first step only records the direction.
    Dev.Held = {INPUT_KBD_LEFT};
    Step();
    Step();
    EXPECT_EQ(In.LastTurnRight, 0);
    Dev.Held = {INPUT_KBD_RIGHT};
    Step();
    EXPECT_EQ(In.LastTurnRight, 1);
    // On the step that changes direction the angle is still the host's yaw of 1; the next step
    // turns by 0.1745 rad, which is 10 degrees, and right lowers the angle.
    EXPECT_NEAR(In.MoveAngle, 1.0f, 1e-5f);
    Step();
    EXPECT_NEAR(In.MoveAngle, 1.0f - 0.1745329f, 1e-5f);

    // Fly mode: forward reads 0.75, back -0.75.
    In.Fly = 1;
    Dev.Held = {INPUT_KBD_UP};
    Step();
    EXPECT_FLOAT_EQ(In.MoveMagnitude, 0.75f);
    Dev.Held = {INPUT_KBD_DOWN};
    Step();
    EXPECT_FLOAT_EQ(In.MoveMagnitude, -0.75f);
}

TEST_F(wemble_input_test, WeaponChoice)
{
    Dev.Values[INPUT_MOUSE_WHEEL_REL] = -1.0f;
    Step();
    EXPECT_EQ(Cursor, -1) << "no weapon held: nothing chosen";

    Host.Items["Sword Glinder"] = 1.0f;
    for (s32 i = 0; i < 3; i++)
    {
        // With one weapon held, the wheel comes back to it whichever way it turns: down, up, down
        // all give cursor 2.
        Dev.Values[INPUT_MOUSE_WHEEL_REL] = i == 1 ? 1.0f : -1.0f;
        Step();
        EXPECT_EQ(Cursor, 2);
        EXPECT_EQ(In.WeaponRequest[0], 1);
    }
    // Page Down steps to weapons not held.
    Dev.Values.clear();
    Dev.Press(INPUT_KBD_NEXT);
    Step();
    // From 2 the cursor comes round to 0. Cursor and request are numbered differently: cursor 2
    // raised request 0, cursor 0 raises request 3.
    EXPECT_EQ(Cursor, 0);
    EXPECT_EQ(In.WeaponRequest[3], 1);
    // The keys choose directly.
    Dev.Release(INPUT_KBD_NEXT);
    Dev.Press(INPUT_KBD_3);
    Step();
    EXPECT_EQ(Cursor, 2);
}
