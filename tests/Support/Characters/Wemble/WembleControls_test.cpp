// Every default binding of the control map driven through the real input
// layer (injected key, mouse and wheel events, a virtual game controller's
// buttons, axes and hat) and the command the player's input record makes of
// it: moving, turning, strafing, camera keys and stick, buttons, weapons,
// the view button, the fly controls, and Left Alt's mouse look.
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/WembleInput.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/Input/dinput8_testkit.h"
#include "q_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace
{
constexpr f32 CTRL_YAW = 1.0f;         // the player's facing in every row
constexpr f32 CTRL_KEY_TURN = 0.1745329f; // a key turns 10 degrees a step
constexpr f32 CTRL_PI = 3.14159265f;
constexpr s32 CTRL_MOUSE_DX = 20;       // pixels of one step's sideways mouse motion: a value of 2

qtick s_CtrlNow = 0;
qtick ctrl_Clock() { return s_CtrlNow; }

} // namespace

// The player's side of the input: a fixed facing, every weapon at hand, and
// the devices of the platform's input layer itself.
struct wemble_controls_host
{
    s32 Frame = 0;
    s32 Snaps = 0;
    bool bFly = false;
    static wemble_controls_host*& Current()
    {
        static wemble_controls_host* s_p = nullptr;
        return s_p;
    }
    void Install()
    {
        static const wemble_input_host s_Host = {
            []() { return CTRL_YAW; },
            []() { return 0; },
            []() -> qbool { return FALSE; },
            []() { return ++Current()->Frame; },
            [](vector3* pZ, vector3* pX) {
                pZ->Set(0, 0, 1);
                pX->Set(1, 0, 0);
            },
            []() { Current()->Snaps++; },
            []() {},
            []() -> qbool { return Current()->bFly ? TRUE : FALSE; },
            [](s32 Id) { return input_IsPressed(Id); },
            [](s32 Id) { return input_WasPressed(Id); },
            [](s32 Id) { return input_GetValue(Id); },
            [](const char* pName) { return std::string(pName) == "Stones" ? 5.0f : 1.0f; },
        };
        Current() = this;
        wembleinput_SetHost(&s_Host);
    }
};

class wemble_controls_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dinputtest_Start());
        Pad = dinputtest_AttachController(0x05FD, 0x262A, 8, 40, 1, false);
        ASSERT_GE(Pad, 0);
        ASSERT_EQ(input_Init(nullptr), 1);
        input_UpdateState();
        controlmap_SetDevices(nullptr);
        g_ControlMap.SetDefaults();
        Host.Install();
        s_CtrlNow = 1000;
        q_TimeSetSourceForTests(ctrl_Clock);
    }
    void TearDown() override
    {
        q_TimeSetSourceForTests(nullptr);
        wembleinput_SetHost(nullptr);
        input_Kill();
        dinputtest_DetachController(Pad);
        dinputtest_Stop();
    }

    // A fresh record that has seen one step with nothing pressed.
    void Reset(s32 CursorStart)
    {
        wembleinput_Clear(In);
        In.Fly = Host.bFly ? 1 : 0;
        Cursor = CursorStart;
        Host.Snaps = 0;
        Step();
    }
    // One frame: the input layer's update, then the player's.
    void Step()
    {
        input_UpdateState();
        s_CtrlNow += 50;
        wembleinput_Update(In, Cursor, 0.1f, 0.125f);
    }

    // Holds or lets go of an input id through its device. The mouse's
    // movement and wheel last one frame: they are pushed again each step.
    void Drive(s32 Id, bool bDown, f32 Sign = 1.0f)
    {
        if (Id >= 158 && Id <= 394)
            dinputtest_PushKey(Id - 157, bDown);
        else if (Id == INPUT_MOUSE_BTN_L || Id == INPUT_MOUSE_BTN_R || Id == INPUT_MOUSE_BTN_C)
            dinputtest_PushMouseButton(Id == INPUT_MOUSE_BTN_L ? 0 : (Id == INPUT_MOUSE_BTN_R ? 1 : 2), bDown);
        else if (Id == INPUT_MOUSE_X_REL)
        {
            if (bDown)
                dinputtest_PushMouseMotion(static_cast<s32>(Sign) * CTRL_MOUSE_DX, 0);
        }
        else if (Id == INPUT_MOUSE_WHEEL_REL)
        {
            if (bDown)
                dinputtest_PushMouseWheel(Sign);
        }
        else if (Id >= INPUT_PC_BTN_0 && Id <= INPUT_PC_BTN_31)
            dinputtest_SetButton(Pad, Id - INPUT_PC_BTN_0, bDown);
        else if (Id >= INPUT_PC_POV_UP && Id <= INPUT_PC_POV_LEFT)
        {
            static const u8 s_Dir[4] = {DINPUTTEST_HAT_UP, DINPUTTEST_HAT_RIGHT, DINPUTTEST_HAT_DOWN, DINPUTTEST_HAT_LEFT};
            dinputtest_SetHat(Pad, 0, bDown ? s_Dir[Id - INPUT_PC_POV_UP] : static_cast<u8>(DINPUTTEST_HAT_CENTERED));
        }
        else if (Id >= INPUT_PC_STICK_X && Id <= INPUT_PC_STICK_V)
        {
            // Raw axes X, Y, Z, RX, RY, RZ; this controller kind reads Y and RZ reversed.
            const s32 Axis = Id - INPUT_PC_STICK_X;
            const f32 Raw = (Id == INPUT_PC_STICK_Y || Id == INPUT_PC_STICK_RZ) ? -Sign : Sign;
            dinputtest_SetAxis(Pad, Axis, bDown ? Raw : 0.0f);
        }
    }

    wemble_controls_host Host;
    wemble_input In{};
    s32 Cursor = 0;
    s32 Pad = -1;
};

namespace
{
// The record of a step in which nothing that moves, turns, looks or acts was asked for.
::testing::AssertionResult ctrl_Quiet(const wemble_input& In)
{
    std::string Why;
    auto Need = [&Why](bool bOk, const char* pWhat) {
        if (!bOk)
            Why += std::string(" ") + pWhat;
    };
    Need(In.MoveX == 0.0f && In.MoveY == 0.0f && In.MoveMagnitude == 0.0f, "moves");
    Need(In.CameraX == 0.0f && In.CameraY == 0.0f, "turns the camera");
    Need(!In.JumpPressed && !In.UsePressed && !In.AttackPressed && !In.SneakPressed && !In.TargetPressed &&
             !In.RingPressed && !In.NextWeaponPressed && !In.PrevWeaponPressed,
         "presses a button");
    Need(!In.WeaponRequest[0] && !In.WeaponRequest[1] && !In.WeaponRequest[2] && !In.WeaponRequest[3],
         "asks for a weapon");
    Need(!In.FlyUp && !In.FlyDown && !In.FlyNoCollide && !In.MouseLookHeld, "flies or looks");
    return Why.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the record" << Why;
}

void ctrl_ExpectDir(const vector3& D, f32 Yaw)
{
    EXPECT_NEAR(D.x, std::sin(Yaw), 1e-4f);
    EXPECT_NEAR(D.y, 0.0f, 1e-4f);
    EXPECT_NEAR(D.z, std::cos(Yaw), 1e-4f);
}

f32 ctrl_Wrap(f32 a)
{
    while (a < 0.0f)
        a += 2.0f * CTRL_PI;
    while (a >= 2.0f * CTRL_PI)
        a -= 2.0f * CTRL_PI;
    return a;
}
} // namespace

// Each default binding (its slot's input id, whatever device that is) held
// for the row's steps; the record after the last step is the command.
TEST_F(wemble_controls_test, EveryDefaultBindingGivesItsCommand)
{
    typedef std::function<void(const wemble_input&, const wemble_controls_host&)> check;
    const check Quiet = [](const wemble_input& In, const wemble_controls_host&) { EXPECT_TRUE(ctrl_Quiet(In)); };
    const check Jump = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.JumpPressed, 1);
        EXPECT_EQ(In.JumpHeld, 1);
        EXPECT_EQ(In.AttackPressed, 0);
    };
    const check UseAndAttack = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.UsePressed, 1);
        EXPECT_EQ(In.AttackPressed, 1);
    };
    const check Attack = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.AttackPressed, 1);
        EXPECT_EQ(In.UsePressed, 0);
        EXPECT_EQ(In.MouseLookHeld, 0);
    };
    const check Use = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.UsePressed, 1);
        EXPECT_EQ(In.AttackPressed, 0);
    };
    const check Sneak = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.SneakPressed, 1);
        EXPECT_EQ(In.SneakHeld, 1);
    };
    const check Target = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.TargetPressed, 1);
        EXPECT_EQ(In.TargetHeld, 1);
    };
    const check Ring = [](const wemble_input& In, const wemble_controls_host&) {
        EXPECT_EQ(In.RingPressed, 1);
        EXPECT_EQ(In.RingHeld, 1);
    };
    // Held past the 0.125 s of a tap: the camera snapped behind at the press, then first-person look.
    const check View = [](const wemble_input& In, const wemble_controls_host& H) {
        EXPECT_EQ(In.ToggleViewHeld, 1);
        EXPECT_EQ(H.Snaps, 1);
        EXPECT_EQ(In.FirstPersonRequest, 1);
    };
    auto Weapon = [](s32 Flag) {
        return check([Flag](const wemble_input& In, const wemble_controls_host&) {
            for (s32 i = 0; i < 4; i++)
                EXPECT_EQ(In.WeaponRequest[i], i == Flag ? 1 : 0) << "weapon request " << i;
        });
    };
    // Keyboard movement: the stick's pair (sideways, forward) and the world direction.
    auto Keys = [](f32 X, f32 Y, f32 DirYaw, f32 Angle) {
        return check([=](const wemble_input& In, const wemble_controls_host&) {
            EXPECT_EQ(In.KeyboardMove, 1);
            EXPECT_EQ(In.StickMove, 0);
            EXPECT_NEAR(In.MoveX, X, 1e-5f);
            EXPECT_NEAR(In.MoveY, Y, 1e-5f);
            EXPECT_NEAR(In.MoveAngle, ctrl_Wrap(Angle), 1e-4f) << "the facing after the step's turn";
            ctrl_ExpectDir(In.MoveDir, DirYaw);
            EXPECT_FLOAT_EQ(In.CameraX, 0.0f) << "without mouse look the mouse only turns him";
        });
    };
    const f32 MouseTurn = (CTRL_MOUSE_DX * 0.1f) * 0.1f * CTRL_KEY_TURN;

    struct row
    {
        const char* pName;
        s32 Slot;
        s32 Steps;     // steps the input is held for
        f32 Sign;      // direction of an axis, the mouse or the wheel
        s32 Cursor;    // the weapon cursor before
        bool bFly;     // in the debug fly mode
        check Expect;
    };
    const row Rows[] = {
        {"jump, pad button 2", 0, 1, 1, 0, false, Jump},
        {"jump, Space", 1, 1, 1, 0, false, Jump},
        {"use and attack share pad button 3 (use's slot)", 3, 1, 1, 0, false, UseAndAttack},
        {"use and attack share pad button 3 (attack's slot)", 4, 1, 1, 0, false, UseAndAttack},
        {"attack, E", 5, 1, 1, 0, false, Attack},
        {"attack, left mouse button", 6, 1, 1, 0, false, Attack},
        {"use and attack share pad button 3 (use's second slot)", 7, 1, 1, 0, false, UseAndAttack},
        {"use, Return", 8, 1, 1, 0, false, Use},
        {"spare group, pad button 6: no command", 10, 1, 1, 0, false, Quiet},
        {"spare group, V: no command", 11, 1, 1, 0, false, Quiet},
        {"spare group, V again: no command", 12, 1, 1, 0, false, Quiet},
        {"sneak, pad button 4", 13, 1, 1, 0, false, Sneak},
        {"sneak, Left Control", 14, 1, 1, 0, false, Sneak},
        {"sneak, Left Shift", 15, 1, 1, 0, false, Sneak},
        {"target, pad button 7", 16, 1, 1, 0, false, Target},
        {"target, backslash", 17, 1, 1, 0, false, Target},
        {"target, right mouse button", 18, 1, 1, 0, false, Target},
        {"ring, pad button 1", 19, 1, 1, 0, false, Ring},
        {"ring, C", 20, 1, 1, 0, false, Ring},
        {"view, pad button 0", 22, 4, 1, 0, false, View},
        {"view, F", 23, 4, 1, 0, false, View},
        {"staff, pad left", 25, 1, 1, 2, false, Weapon(3)},
        {"staff, 1", 26, 1, 1, 2, false, Weapon(3)},
        {"stones, pad up", 28, 1, 1, 0, false, Weapon(1)},
        {"stones, 2", 29, 1, 1, 0, false, Weapon(1)},
        {"sword, pad right", 31, 1, 1, 0, false, Weapon(0)},
        {"sword, 3", 32, 1, 1, 0, false, Weapon(0)},
        {"move stick right", 37, 1, 1, 0, false,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_EQ(In.StickMove, 1);
             EXPECT_EQ(In.KeyboardMove, 0);
             EXPECT_NEAR(In.MoveX, 1.0f, 1e-5f);
             EXPECT_NEAR(In.MoveY, 0.0f, 1e-5f);
             EXPECT_NEAR(In.MoveAngle, 0.0f, 1e-5f);
             EXPECT_NEAR(In.MoveDir.x, -1.0f, 1e-5f) << "forward axis times MoveY, side axis times -MoveX";
         }},
        {"move stick forward", 38, 1, 1, 0, false,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_EQ(In.StickMove, 1);
             EXPECT_NEAR(In.MoveY, 1.0f, 1e-5f);
             EXPECT_NEAR(In.MoveAngle, CTRL_PI / 2, 1e-5f);
             ctrl_ExpectDir(In.MoveDir, 0.0f);
         }},
        {"camera stick right", 39, 1, 1, 0, false,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_NEAR(In.CameraX, 1.0f, 1e-5f);
             EXPECT_NEAR(In.CameraY, 0.0f, 1e-5f);
         }},
        {"camera stick up", 40, 1, 1, 0, false,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_NEAR(In.CameraX, 0.0f, 1e-5f);
             EXPECT_NEAR(In.CameraY, 1.0f, 1e-5f);
         }},
        {"camera up, =", 41, 1, 1, 0, false,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_FLOAT_EQ(In.CameraY, 1.0f);
             EXPECT_FLOAT_EQ(In.CameraX, 0.0f);
             EXPECT_FLOAT_EQ(In.MoveMagnitude, 0.0f);
         }},
        {"camera down, -", 42, 1, 1, 0, false,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_FLOAT_EQ(In.CameraY, -1.0f);
             EXPECT_FLOAT_EQ(In.MoveMagnitude, 0.0f);
         }},
        // The first step of a turn towards a side it did not turn to last only records the side.
        {"turn left, left arrow", 45, 1, 1, 0, false, Keys(-1, 0, CTRL_YAW, CTRL_YAW + CTRL_KEY_TURN)},
        {"turn right, right arrow (second step)", 46, 2, 1, 0, false, Keys(1, 0, CTRL_YAW, CTRL_YAW - CTRL_KEY_TURN)},
        {"forward, up arrow", 47, 1, 1, 0, false, Keys(0, 1, CTRL_YAW, CTRL_YAW)},
        {"back, down arrow", 48, 1, 1, 0, false, Keys(0, -1, CTRL_YAW + CTRL_PI, CTRL_YAW)},
        {"strafe left, A", 49, 1, 1, 0, false, Keys(-1, 0, CTRL_YAW + CTRL_PI / 2, CTRL_YAW)},
        {"strafe right, D", 50, 1, 1, 0, false, Keys(1, 0, CTRL_YAW - CTRL_PI / 2, CTRL_YAW)},
        {"turn left, mouse to the left", 51, 1, -1, 0, false, Keys(-1, 0, CTRL_YAW, CTRL_YAW + MouseTurn)},
        {"turn right, mouse to the right (second step)", 52, 2, 1, 0, false,
         Keys(1, 0, CTRL_YAW, CTRL_YAW - MouseTurn)},
        {"forward, W", 53, 1, 1, 0, false, Keys(0, 1, CTRL_YAW, CTRL_YAW)},
        {"back, S", 54, 1, 1, 0, false, Keys(0, -1, CTRL_YAW + CTRL_PI, CTRL_YAW)},
        {"walk alone, Caps Lock: no command", 57, 1, 1, 0, false, Quiet},
        {"walk alone, Caps Lock again: no command", 58, 1, 1, 0, false, Quiet},
        {"next weapon, Page Down", 59, 1, 1, 0, false,
         [Weapon](const wemble_input& In, const wemble_controls_host& H) {
             EXPECT_EQ(In.NextWeaponPressed, 1);
             Weapon(1)(In, H);
         }},
        {"next weapon, wheel down", 60, 1, -1, 0, false, Weapon(1)},
        {"previous weapon, Page Up", 61, 1, 1, 0, false,
         [Weapon](const wemble_input& In, const wemble_controls_host& H) {
             EXPECT_EQ(In.PrevWeaponPressed, 1);
             Weapon(0)(In, H);
         }},
        {"previous weapon, wheel up", 62, 1, 1, 0, false, Weapon(0)},
        {"the single slot 75, Page Up: the previous-weapon key", 75, 1, 1, 0, false, Weapon(0)},
        {"pause, Escape: not the player's", 63, 1, 1, 0, false, Quiet},
        {"inventory page, I: not the player's", 65, 1, 1, 0, false, Quiet},
        {"quest log, Q: not the player's", 67, 1, 1, 0, false, Quiet},
        {"summary page, P: not the player's", 69, 1, 1, 0, false, Quiet},
        {"quick tips, H: not the player's", 71, 1, 1, 0, false, Quiet},
        {"skeleton key, K: not the player's", 73, 1, 1, 0, false, Quiet},
        {"fly up, pad button 0", 76, 1, 1, 0, true,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_EQ(In.FlyUp, 1);
             EXPECT_EQ(In.FirstPersonRequest, 0) << "cleared while flying";
         }},
        {"fly up, A", 77, 1, 1, 0, true,
         [](const wemble_input& In, const wemble_controls_host&) { EXPECT_EQ(In.FlyUp, 1); }},
        {"fly down, pad button 1", 78, 1, 1, 0, true,
         [](const wemble_input& In, const wemble_controls_host&) {
             EXPECT_EQ(In.FlyDown, 1);
             EXPECT_EQ(In.RingPressed, 0) << "cleared while flying";
         }},
        {"fly down, D", 79, 1, 1, 0, true,
         [](const wemble_input& In, const wemble_controls_host&) { EXPECT_EQ(In.FlyDown, 1); }},
        {"fly without collision, pad button 6", 80, 1, 1, 0, true,
         [](const wemble_input& In, const wemble_controls_host&) { EXPECT_EQ(In.FlyNoCollide, 1); }},
        {"fly without collision, N", 81, 1, 1, 0, true,
         [](const wemble_input& In, const wemble_controls_host&) { EXPECT_EQ(In.FlyNoCollide, 1); }},
    };
    std::set<s32> Covered;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const s32 Id = g_ControlMap.GetInput(R.Slot);
        ASSERT_NE(Id, 0) << "slot " << R.Slot << " has a default binding";
        Covered.insert(R.Slot);
        Host.bFly = R.bFly;
        Reset(R.Cursor);
        ASSERT_TRUE(ctrl_Quiet(In)) << "nothing held before the row";
        for (s32 s = 0; s < R.Steps; s++)
        {
            if (s == 0 || Id == INPUT_MOUSE_X_REL || Id == INPUT_MOUSE_WHEEL_REL)
                Drive(Id, true, R.Sign);
            Step();
        }
        R.Expect(In, Host);
        Drive(Id, false, R.Sign);
        Step();
        Step();
        EXPECT_TRUE(ctrl_Quiet(In)) << "after letting go";
    }
    // Every slot with a default binding has its row, but the end marker's id, which is no input.
    for (s32 Slot = 0; Slot < CONTROL_MAP_SLOTS; Slot++)
    {
        const s32 Id = controlmap_DefaultInput(Slot);
        if (Id != 0 && Id != INPUT_KBD__END)
        {
            EXPECT_EQ(Covered.count(Slot), 1u) << "slot " << Slot << " (input " << Id << ") has no row";
        }
    }
    Host.bFly = false;
}

// Keys held together, and the fixed mouse-look key.
TEST_F(wemble_controls_test, CombinationsAndMouseLook)
{
    // Walk: forward with Caps Lock moves at half the stick (the diagonal scale leaves a straight stick alone).
    Reset(0);
    dinputtest_PushKey(DIK_W, true);
    dinputtest_PushKey(DIK_CAPITAL, true);
    Step();
    EXPECT_NEAR(In.MoveY, 0.5f, 1e-5f);
    dinputtest_PushKey(DIK_W, false);
    dinputtest_PushKey(DIK_CAPITAL, false);

    // Strafe wins over forward, back over strafe.
    Reset(0);
    dinputtest_PushKey(DIK_UP, true);
    dinputtest_PushKey(DIK_A, true);
    Step();
    ctrl_ExpectDir(In.MoveDir, CTRL_YAW + CTRL_PI / 2);
    dinputtest_PushKey(DIK_DOWN, true);
    dinputtest_PushKey(DIK_UP, false);
    Step();
    ctrl_ExpectDir(In.MoveDir, CTRL_YAW + CTRL_PI);
    dinputtest_PushKey(DIK_DOWN, false);
    dinputtest_PushKey(DIK_A, false);

    // Left Alt is mouse look only: the mouse steers the camera (and turns
    // him), the camera keys and the strafe keys steer it too, and no swing starts.
    Reset(0);
    dinputtest_PushKey(DIK_LMENU, true);
    dinputtest_PushMouseMotion(30, -20);
    Step();
    EXPECT_EQ(In.MouseLookHeld, 1);
    EXPECT_EQ(In.AttackPressed, 0) << "Left Alt is not an attack key";
    f32 Expect[2] = {3.0f * 0.1f, (2.0f - 0.5f) * 0.1f};
    ApplyStickDiagonalScale(Expect);
    EXPECT_NEAR(In.CameraX, Expect[0], 1e-5f);
    EXPECT_NEAR(In.CameraY, Expect[1], 1e-5f);
    dinputtest_PushKey(DIK_EQUALS, true);
    Step();
    EXPECT_FLOAT_EQ(In.CameraY, 1.0f);
    dinputtest_PushKey(DIK_EQUALS, false);
    dinputtest_PushKey(DIK_A, true);
    Step();
    EXPECT_FLOAT_EQ(In.CameraX, -1.0f);
    EXPECT_EQ(In.StrafeLeftKeyHeld, 1);
    dinputtest_PushKey(DIK_A, false);
    dinputtest_PushKey(DIK_LMENU, false);
    Step();
    EXPECT_EQ(In.MouseLookHeld, 0);
}
