// Input module over virtual controllers and injected events: frame edges, the dead
// zone and axis signs per controller kind, directions from the hat or from buttons,
// the mouse values, force feedback reaching the device, and the quit event.
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/Input/dinput8_testkit.h"
#include "q_time.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Runs the input module against a virtual device kit: a test attaches pads or pushes events, calls
// input_UpdateState, then checks what the queries say about that one update. The table tests use
// plain TEST because they need neither devices nor a started module. The other device tests share
// this fixture, which starts the kit before each body and afterwards shuts down input first and
// the kit second. Pads are attached before Start, and the tests then address them by controller
// index, while the kit calls take the handle returned by the attach. Edges compare one update with
// the one before, so the number of updates between a push and a check matters.
class input_module_test : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without the
    // kit. TearDown still runs in that case.
    void SetUp() override { ASSERT_TRUE(dinputtest_Start()); }
    void TearDown() override
    {
        // Some tests have already called input_Kill themselves, so it must accept a second call.
        // It comes before dinputtest_Stop so that input lets go of its devices while the kit still
        // runs.
        input_Kill();
        dinputtest_Stop();
    }
    // Starts input; the first update acquires the controllers.
    void Start()
    {
        ASSERT_EQ(input_Init(nullptr), 1);
        input_UpdateState();
    }
};

TEST(input_table, NamesAndIds)
{
    // The count starts at 0 and is filled through the pointer, so a call that left it alone would
    // fail the next check.
    s32 Count = 0;
    const input_id_entry* pTable = input_GetIdTable(&Count);
    ASSERT_EQ(Count, 304);
    // A set drops duplicates, so its size equals the entry count only if no name occurs twice.
    // Only names are unique: INPUT_KBD__DIGITAL and INPUT_KBD_ESCAPE share id 158.
    std::set<std::string> Names;
    for (s32 i = 0; i < Count; i++)
        Names.insert(pTable[i].pName);
    EXPECT_EQ(Names.size(), 304u) << "every name once";

    // These rows pin ids at the edges of each block, where an inserted or dropped entry would
    // shift the numbers. The 32 buttons run from 91 to 122, so button n is 91 + n, and the four
    // directions follow at 123 to 126. Ids have gaps: there are 304 names, yet they reach 395.
    struct row
    {
        const char* pName;
        input_id Id;
    } Rows[] = {
        {"INPUT_UNDEFINED", 0},      {"INPUT_MSG_EXIT", 2},          {"INPUT_PC__BEGIN", 89},
        {"INPUT_PC_BTN_0", 91},      {"INPUT_PC_BTN_31", 122},       {"INPUT_PC_POV_UP", 123},
        {"INPUT_PC_POV_LEFT", 126},  {"INPUT_PC__ANALOG", 127},      {"INPUT_PC_STICK_X", 128},
        {"INPUT_PC_STICK_V", 135},   {"INPUT_MOUSE_BTN_L", 139},     {"INPUT_MOUSE_BTN_R", 141},
        {"INPUT_MOUSE_WHEEL_REL", 150}, {"INPUT_MOUSE_Y_DISP", 155}, {"INPUT_KBD__BEGIN", 157},
        {"INPUT_KBD__DIGITAL", 158}, {"INPUT_KBD_ESCAPE", 158},      {"INPUT_KBD_F9", 224},
        {"INPUT_KBD_DECIMAL", 240},  {"INPUT_KBD_OEM_102", 243},     {"INPUT_KBD_NUMPADENTER", 313},
        {"INPUT_KBD_MEDIASELECT", 394}, {"INPUT_KBD__END", 395},
        // Unknown or differently cased names give 0.
        {"INPUT_KBD_ESC", 0},        {"input_kbd_escape", 0},        {"", 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(input_GetIdFromName(R.pName), R.Id);
    }
    // A null name gives the same 0 as an unknown one, so callers can't tell either from
    // INPUT_UNDEFINED by the id alone.
    EXPECT_EQ(input_GetIdFromName(nullptr), 0);
    // The key codes the keyboard ids are built from.
    EXPECT_EQ(INPUT_KBD_F9 - 157, DIK_F9);
    // 157 is INPUT_KBD__BEGIN, and a keyboard id is that base plus the key code: 394 - 157 = 237.
    // Code that turns an id back into a key code, as the repeat test below does, relies on this.
    EXPECT_EQ(INPUT_KBD_MEDIASELECT - 157, 237);
}

TEST(input_table, DeadZone)
{
    // The rows fit a dead zone of 0.25 with the rest stretched back to full range: (0.625 - 0.25)
    // / 0.75 = 0.5 and (0.4 - 0.25) / 0.75 = 0.2. The sign is kept, an input right on the edge
    // (-0.25) still gives 0, and 1.5 is held to 1.
    struct row
    {
        f32 In, Out;
    } Rows[] = {
        {0.0f, 0.0f}, {0.2f, 0.0f}, {-0.25f, 0.0f}, {0.625f, 0.5f}, {-0.625f, -0.5f},
        {1.0f, 1.0f}, {-1.0f, -1.0f}, {0.4f, 0.2f}, {1.5f, 1.0f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.In);
        EXPECT_NEAR(input_ApplyDeadZone(R.In), R.Out, 1e-6f);
    }
}

TEST(input_table, ControllerKinds)
{
    // The kind depends on vendor and product together: one vendor appears with kinds 0 and 3, and
    // the pair of a kind 1 pad with its halves swapped gives 0. Kind 0 is also the answer for
    // pairs that have no special handling.
    struct row
    {
        u16 Vendor, Product;
        s32 Kind;
    } Rows[] = {
        {0x05FD, 0x262A, 0}, {0x6666, 0x0667, 1}, {0x0C12, 0x0005, 1}, {0x0E8F, 0x0001, 2},
        {0x0B43, 0x0003, 4}, {0x05FD, 0x3002, 3}, {0x045E, 0x028E, 0}, {0x0667, 0x6666, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Vendor);
        EXPECT_EQ(input_GetControllerKind(R.Vendor, R.Product), R.Kind);
    }
}

TEST_F(input_module_test, KeyEdgesAcrossFrames)
{
    Start();
    // Device class 0 is the keyboard; the controller tests ask for class 2.
    EXPECT_EQ(input_GetDeviceCount(0), 1);
    EXPECT_EQ(input_UpdateState(), 0) << "nothing changed";

    dinputtest_PushKey(DIK_A, true);
    // The return value tells whether this update changed anything: 1 for the new press here, 0 for
    // the idle update above.
    EXPECT_EQ(input_UpdateState(), 1);
    EXPECT_TRUE(input_WasPressed(INPUT_KBD_A));
    EXPECT_TRUE(input_IsPressed(INPUT_KBD_A));
    EXPECT_FALSE(input_WasReleased(INPUT_KBD_A));
    EXPECT_EQ(input_GetValue(INPUT_KBD_A), 1.0f);
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_S));
    // Only one keyboard: index 1 reads nothing.
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_A, 1));
    EXPECT_EQ(input_GetValue(INPUT_KBD_A, 1), 0.0f);

    // No event is pushed before this update, so the key's state carries over and only the edge
    // goes away.
    input_UpdateState();
    EXPECT_TRUE(input_IsPressed(INPUT_KBD_A));
    EXPECT_FALSE(input_WasPressed(INPUT_KBD_A)) << "held, not pressed again";

    dinputtest_PushKey(DIK_A, false);
    EXPECT_EQ(input_UpdateState(), 1);
    EXPECT_TRUE(input_WasReleased(INPUT_KBD_A));
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_A));

    input_UpdateState();
    EXPECT_FALSE(input_WasReleased(INPUT_KBD_A));
}

TEST_F(input_module_test, ExtendedKeysAndClearState)
{
    Start();
    // The numeric pad's Enter and the main Return key have separate codes. Pressing the first must
    // not show up as the second, which is checked below.
    dinputtest_PushKey(DIK_NUMPADENTER, true);
    dinputtest_PushKey(DIK_UP, true);
    input_UpdateState();
    EXPECT_TRUE(input_IsPressed(INPUT_KBD_NUMPADENTER));
    EXPECT_TRUE(input_IsPressed(INPUT_KBD_UP));
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_RETURN));

    // Held over a frame, then the window's activation changes: released at once.
    input_UpdateState();
    // The release edge is readable straight after this call, with no update in between. The update
    // before it had already used up the press edge, so the keys were plainly held.
    input_ClearState();
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_UP));
    EXPECT_TRUE(input_WasReleased(INPUT_KBD_UP));
    EXPECT_EQ(input_GetValue(INPUT_KBD_NUMPADENTER), 0.0f);
}

TEST_F(input_module_test, QuitEndsUpdate)
{
    Start();
    EXPECT_EQ(input_GetValue(INPUT_MSG_EXIT), 0.0f);
    // The key is queued ahead of the quit event, yet it must not be read by the update that meets
    // the quit.
    dinputtest_PushKey(DIK_SPACE, true);
    dinputtest_PushQuit();
    // A quit makes the update return 0 although a key is waiting, so 0 alone does not mean that
    // nothing happened; the exit id has to be read as well.
    EXPECT_EQ(input_UpdateState(), 0);
    EXPECT_EQ(input_GetValue(INPUT_MSG_EXIT, 0), 1.0f);
    EXPECT_TRUE(input_IsPressed(INPUT_MSG_EXIT));
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_SPACE)) << "the update ended before polling";

    // The flag stays; later updates poll again.
    EXPECT_EQ(input_UpdateState(), 1);
    // The key pushed before the quit was not lost: it waited and is delivered by this later
    // update.
    EXPECT_TRUE(input_IsPressed(INPUT_KBD_SPACE));
    EXPECT_EQ(input_GetValue(INPUT_MSG_EXIT, 0), 1.0f);
}

TEST_F(input_module_test, MouseButtonsAndValues)
{
    Start();
    dinputtest_PushMouseButton(1, true);  // right
    // Motion events between two updates add up before scaling: x is (30 + 5) x 0.1 = 3.5 and y is
    // -20 x 0.1 = -2.
    dinputtest_PushMouseMotion(30, -20);
    dinputtest_PushMouseMotion(5, 0);
    dinputtest_PushMouseWheel(1.0f);
    EXPECT_EQ(input_UpdateState(), 1);
    EXPECT_TRUE(input_WasPressed(INPUT_MOUSE_BTN_R));
    EXPECT_FALSE(input_IsPressed(INPUT_MOUSE_BTN_L));
    EXPECT_FALSE(input_IsPressed(INPUT_MOUSE_BTN_C));
    EXPECT_TRUE(input_IsPressed(INPUT_MOUSE_BTN_R, 5)) << "mouse queries ignore the index";
    EXPECT_FLOAT_EQ(input_GetValue(INPUT_MOUSE_X_DISP), 3.5f);
    EXPECT_FLOAT_EQ(input_GetValue(INPUT_MOUSE_Y_DISP), -2.0f);
    EXPECT_FLOAT_EQ(input_GetValue(INPUT_MOUSE_WHEEL_REL), 12.0f) << "one notch is 120 units x 0.1";
    EXPECT_TRUE(input_WasPressed(INPUT_MOUSE_WHEEL_REL)) << "analog: |value| > 0.5";
    // The absolute wheel id stays at 0 even though the wheel has just turned; only the relative
    // one carries the movement.
    EXPECT_EQ(input_GetValue(INPUT_MOUSE_WHEEL_ABS), 0.0f);

    dinputtest_PushMouseButton(2, true);  // middle
    dinputtest_PushMouseWheel(-2.0f);
    input_UpdateState();
    EXPECT_TRUE(input_WasPressed(INPUT_MOUSE_BTN_C));
    // No release was pushed for the right button, so it is still down from the first update, while
    // the motion and wheel values begin afresh.
    EXPECT_TRUE(input_IsPressed(INPUT_MOUSE_BTN_R));
    // Two notches back: -2 x 120 x 0.1 = -24.
    EXPECT_FLOAT_EQ(input_GetValue(INPUT_MOUSE_WHEEL_REL), -24.0f);
    EXPECT_EQ(input_GetValue(INPUT_MOUSE_X_DISP), 0.0f) << "movement values start at 0 every frame";

    input_UpdateState();
    EXPECT_EQ(input_GetValue(INPUT_MOUSE_WHEEL_REL), 0.0f);
}

// A click or a key whose press and release both come before one update (a
// quick tap on a slow frame, one made by another program) is a press: down on
// that update, up on the next, then nothing; so also when the update comes a
// whole second after it (a frame of a loaded machine). A release and a new
// press between two updates are both seen.
TEST_F(input_module_test, QuickPressBetweenUpdatesReadsAsOnePress)
{
    Start();
    struct quick_case
    {
        const char* pName;
        input_id Id;
        void (*Push)(bool bDown);
    };
    const quick_case Cases[] = {
        {"left button", INPUT_MOUSE_BTN_L, [](bool b) { dinputtest_PushMouseButton(0, b); }},
        {"right button", INPUT_MOUSE_BTN_R, [](bool b) { dinputtest_PushMouseButton(1, b); }},
        {"Return", INPUT_KBD_RETURN, [](bool b) { dinputtest_PushKey(DIK_RETURN, b); }},
        {"Space", INPUT_KBD_SPACE, [](bool b) { dinputtest_PushKey(DIK_SPACE, b); }},
    };
    // Static storage lets the lambda below read the variable without a capture. The clock moves
    // only when the test adds to it, so the one-second delay costs no real time.
    static qtick s_Now;
    s_Now = 100000 * q_GetTicksPerMs();
    q_TimeSetSourceForTests([] { return s_Now; });
    for (s32 DelayMs : {0, 1000})
        for (const quick_case& C : Cases)
        {
            SCOPED_TRACE(C.pName);
            SCOPED_TRACE(DelayMs);
            // Clears what the case before may have left: the first update takes in the release,
            // the second drops its edge, so the counts below start from a quiet state.
            C.Push(false);
            input_UpdateState();
            input_UpdateState();
            C.Push(true);
            C.Push(false);
            s_Now += DelayMs * q_GetTicksPerMs();
            EXPECT_EQ(input_UpdateState(), 1);
            EXPECT_TRUE(input_WasPressed(C.Id));
            // Nothing new was pushed, yet this update reports a change: the release that came
            // together with the press was kept back for it. The third update then returns 0.
            EXPECT_EQ(input_UpdateState(), 1);
            EXPECT_TRUE(input_WasReleased(C.Id));
            EXPECT_FALSE(input_IsPressed(C.Id));
            EXPECT_EQ(input_UpdateState(), 0);
            EXPECT_FALSE(input_WasPressed(C.Id));

            // Held, then let go and pressed again before the next update (a
            // second tap hard on the first): a release on that update and a
            // new press on the one after, not one long hold.
            C.Push(true);
            input_UpdateState();
            EXPECT_TRUE(input_WasPressed(C.Id));
            // The key is already down here, so the pair is read in the order release, press.
            // Looking only at the final state would show the key down before and after, and the
            // second tap would be lost.
            C.Push(false);
            C.Push(true);
            s_Now += DelayMs * q_GetTicksPerMs();
            EXPECT_EQ(input_UpdateState(), 1);
            EXPECT_TRUE(input_WasReleased(C.Id));
            EXPECT_EQ(input_UpdateState(), 1);
            EXPECT_TRUE(input_WasPressed(C.Id));
            C.Push(false);
            input_UpdateState();
            EXPECT_TRUE(input_WasReleased(C.Id));
        }
    // Gives the module its normal clock back for later tests. The loop above uses only EXPECT
    // checks, so a failed one still lets control reach this line.
    q_TimeSetSourceForTests(nullptr);
}

// What a held key gives, in every order around the updates: a press, the
// window system's repeats once it is held past the repeat delay, a release,
// maybe a new press. A repeat is no press: each row reads the same with its
// repeats left out, and so does a mouse button (which has no repeats).
// Script: D press, R repeat, U release, | an update. Reads, one an update:
// P went down, H held, L went up, . up.
TEST_F(input_module_test, HeldKeyRepeatsAroundUpdates)
{
    Start();
    // Each | in a script gives one letter in the reads, so both must match in number. Traced for
    // D|UDR|RU|||: update 1 reads P; update 2 reads L and keeps the new press; update 3 reads P
    // although the key is already up again; update 4 reads the delayed L; update 5 reads nothing.
    struct row
    {
        const char* pName;
        const char* pScript;
        const char* pReads;
    } Rows[] = {
        {"pressed, let go a read later", "D|U||", "PL."},
        {"held: the first repeat after a read, none between the last read and the release", "D|R|RR|U||", "PHHL."},
        {"a repeat, then the release before the next read", "D|RR|RU||", "PHL."},
        {"the first repeat and the release between the same two reads", "D|RU||", "PL."},
        {"the first repeat before the first read (a long frame)", "DR|R|RU||", "PHL."},
        {"press, repeats and release all between two reads", "|DRRU|||", ".PL."},
        {"a quick tap between two reads", "|DU|||", ".PL."},
        {"let go and pressed again between two reads, after a repeat", "D|RUD|R|U||", "PLPL."},
        {"let go and pressed again, the new press repeating and let go before the next read", "D|UDR|RU|||",
         "PLPL."},
        {"let go and pressed again between two reads, held, let go", "D|UD|||U|", "PLPHL"},
    };
    struct device
    {
        const char* pName;
        input_id Id;
        // When false, the R steps of a script are skipped and the reads must come out the same.
        // This is how the rows show that repeats have no effect.
        bool bRepeats;
        void (*Push)(bool bDown);
    };
    const device Devices[] = {
        {"Space", INPUT_KBD_SPACE, true, [](bool b) { dinputtest_PushKey(DIK_SPACE, b); }},
        {"Space, its repeats left out", INPUT_KBD_SPACE, false, [](bool b) { dinputtest_PushKey(DIK_SPACE, b); }},
        {"Down", INPUT_KBD_DOWN, true, [](bool b) { dinputtest_PushKey(DIK_DOWN, b); }},
        {"left button", INPUT_MOUSE_BTN_L, false, [](bool b) { dinputtest_PushMouseButton(0, b); }},
    };
    for (const device& Dev : Devices)
        for (const row& R : Rows)
        {
            SCOPED_TRACE(Dev.pName);
            SCOPED_TRACE(R.pName);
            // Each row starts from a key that is up and has no edge left, because the same device
            // was used by the row before.
            Dev.Push(false);
            input_UpdateState();
            input_UpdateState();
            std::string Reads;
            for (const char* p = R.pScript; *p; p++)
            {
                if (*p == 'D' || *p == 'U')
                    Dev.Push(*p == 'D');
                else if (*p == 'R' && Dev.bRepeats)
                    dinputtest_PushKeyRepeat(Dev.Id - INPUT_KBD__BEGIN);
                else if (*p == '|')
                {
                    input_UpdateState();
                    // The order of these checks matters: a key that has just gone down also counts
                    // as pressed, so asking for H first would hide every P.
                    Reads += input_WasPressed(Dev.Id)    ? 'P'
                             : input_WasReleased(Dev.Id) ? 'L'
                             : input_IsPressed(Dev.Id)   ? 'H'
                                                         : '.';
                }
            }
            EXPECT_EQ(Reads, R.pReads) << R.pScript;
        }
}

TEST_F(input_module_test, AxesThroughDeadZoneByKind)
{
    // Axes 0-7 are X, Y, Z, RX, RY, RZ, slider 0, slider 1.
    struct row
    {
        const char* pName;
        u16 Vendor, Product;
        s32 Axis;
        f32 Position;
        input_id Id;
        f32 Expect;
    } Rows[] = {
        {"X 0.2 in the dead zone", 0x05FD, 0x262A, 0, 0.2f, INPUT_PC_STICK_X, 0.0f},
        {"X 0.625", 0x05FD, 0x262A, 0, 0.625f, INPUT_PC_STICK_X, 0.5f},
        {"X -1", 0x05FD, 0x262A, 0, -1.0f, INPUT_PC_STICK_X, -1.0f},
        {"X full", 0x05FD, 0x262A, 0, 1.0f, INPUT_PC_STICK_X, 1.0f},
        {"Y inverted", 0x05FD, 0x262A, 1, 0.625f, INPUT_PC_STICK_Y, -0.5f},
        {"Z", 0x05FD, 0x262A, 2, 1.0f, INPUT_PC_STICK_Z, 1.0f},
        {"RX", 0x05FD, 0x262A, 3, -0.625f, INPUT_PC_STICK_RX, -0.5f},
        {"RY", 0x05FD, 0x262A, 4, 1.0f, INPUT_PC_STICK_RY, 1.0f},
        {"RZ inverted", 0x05FD, 0x262A, 5, 1.0f, INPUT_PC_STICK_RZ, -1.0f},
        {"U slider 0", 0x05FD, 0x262A, 6, 0.625f, INPUT_PC_STICK_U, 0.5f},
        {"V slider 1", 0x05FD, 0x262A, 7, -1.0f, INPUT_PC_STICK_V, -1.0f},
        {"kind 2: Z reads RZ", 0x0E8F, 0x0001, 5, 1.0f, INPUT_PC_STICK_Z, 1.0f},
        {"kind 2: RZ reads +Z", 0x0E8F, 0x0001, 2, 1.0f, INPUT_PC_STICK_RZ, 1.0f},
        {"kind 4: RZ reads +Z", 0x0B43, 0x0003, 2, -0.625f, INPUT_PC_STICK_RZ, -0.5f},
        {"kind 1: RZ inverted", 0x6666, 0x0667, 5, 1.0f, INPUT_PC_STICK_RZ, -1.0f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Eight axes are needed because the rows reach slider 1 as axis 7.
        s32 Pad = dinputtest_AttachController(R.Vendor, R.Product, 8, 40, 1, false);
        ASSERT_GE(Pad, 0);
        Start();
        ASSERT_EQ(input_GetDeviceCount(2), 1);
        dinputtest_SetAxis(Pad, R.Axis, R.Position);
        input_UpdateState();
        EXPECT_NEAR(input_GetValue(R.Id), R.Expect, 1e-5f);
        EXPECT_NEAR(input_GetValue(R.Id, -1), R.Expect, 1e-5f) << "index -1 means 0";
        EXPECT_EQ(input_GetValue(R.Id, 1), 0.0f) << "no second controller";
        // The press threshold is strict, so rows that expect exactly 0.5 or -0.5 do not count as
        // pressed, while full deflection does.
        bool bPast = R.Expect > 0.5f || R.Expect < -0.5f;
        EXPECT_EQ(input_WasPressed(R.Id), bPast);
        input_UpdateState();
        EXPECT_EQ(input_WasPressed(R.Id), bPast) << "analog tests hold every frame";
        // Input is shut down before its pad is detached, so the next row starts the module afresh
        // and finds only its own pad, as the count of 1 above requires.
        input_Kill();
        dinputtest_DetachController(Pad);
    }
}

TEST_F(input_module_test, DirectionsFromHatOrButtons)
{
    // A hat gives a direction only when it points straight at one; up and right together give
    // none. Kinds 1 and 4 use buttons instead, and the ones tried here lie 9 apart: 12 up, 21
    // right, 30 down, 39 left. On a kind 0 pad, button 12 gives no direction.
    struct row
    {
        const char* pName;
        u16 Vendor, Product;
        u8 Hat;
        s32 Button;  // held button, -1 none
        input_id Expect;  // direction that reads down, 0 none
    } Rows[] = {
        {"hat up", 0x05FD, 0x262A, DINPUTTEST_HAT_UP, -1, INPUT_PC_POV_UP},
        {"hat right", 0x05FD, 0x262A, DINPUTTEST_HAT_RIGHT, -1, INPUT_PC_POV_RIGHT},
        {"hat down", 0x0E8F, 0x0001, DINPUTTEST_HAT_DOWN, -1, INPUT_PC_POV_DOWN},
        {"hat left", 0x05FD, 0x3002, DINPUTTEST_HAT_LEFT, -1, INPUT_PC_POV_LEFT},
        {"hat diagonal", 0x05FD, 0x262A, DINPUTTEST_HAT_UP | DINPUTTEST_HAT_RIGHT, -1, 0},
        {"hat centre", 0x05FD, 0x262A, DINPUTTEST_HAT_CENTERED, -1, 0},
        {"kind 1 ignores the hat", 0x6666, 0x0667, DINPUTTEST_HAT_UP, -1, 0},
        {"kind 1 up is button 12", 0x6666, 0x0667, 0, 12, INPUT_PC_POV_UP},
        {"kind 1 right is button 21", 0x0C12, 0x0005, 0, 21, INPUT_PC_POV_RIGHT},
        {"kind 4 down is button 30", 0x0B43, 0x0003, 0, 30, INPUT_PC_POV_DOWN},
        {"kind 4 left is button 39", 0x0B43, 0x0003, 0, 39, INPUT_PC_POV_LEFT},
        {"kind 0 button 12 is a button", 0x05FD, 0x262A, 0, 12, 0},
    };
    const input_id Dirs[4] = {INPUT_PC_POV_UP, INPUT_PC_POV_RIGHT, INPUT_PC_POV_DOWN, INPUT_PC_POV_LEFT};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // The pad has 40 buttons because the left direction of kind 4 is button 39.
        s32 Pad = dinputtest_AttachController(R.Vendor, R.Product, 6, 40, 1, false);
        ASSERT_GE(Pad, 0);
        Start();
        dinputtest_SetHat(Pad, 0, R.Hat);
        if (R.Button >= 0)
            dinputtest_SetButton(Pad, R.Button, true);
        input_UpdateState();
        for (input_id D : Dirs)
        {
            // All four directions are checked, not just the expected one, so an extra direction
            // fails too. Expect 0 matches no entry of Dirs and therefore demands that all four
            // read up.
            EXPECT_EQ(input_IsPressed(D), D == R.Expect) << D;
            EXPECT_EQ(input_WasPressed(D), D == R.Expect) << D;
        }
        // A button that serves as a direction still reads as a button as well. Only 0 to 31 have
        // button ids: 91 + 39 = 130 would land among the stick ids, so button 39 is left out.
        if (R.Button >= 0 && R.Button < 32)
        {
            EXPECT_TRUE(input_IsPressed(INPUT_PC_BTN_0 + R.Button));
        }
        input_Kill();
        dinputtest_DetachController(Pad);
    }
}

TEST_F(input_module_test, ControllerButtonEdges)
{
    s32 Pad = dinputtest_AttachController(0x05FD, 0x262A, 2, 32, 0, false);
    ASSERT_GE(Pad, 0);
    Start();
    // Button 31 is the last one with an id, 91 + 31 = 122, so this checks the top end of the
    // range.
    dinputtest_SetButton(Pad, 31, true);
    EXPECT_EQ(input_UpdateState(), 1);
    EXPECT_TRUE(input_WasPressed(INPUT_PC_BTN_31));
    EXPECT_FALSE(input_IsPressed(INPUT_PC_BTN_0));
    input_UpdateState();
    EXPECT_TRUE(input_IsPressed(INPUT_PC_BTN_31));
    EXPECT_FALSE(input_WasPressed(INPUT_PC_BTN_31));
    dinputtest_SetButton(Pad, 31, false);
    input_UpdateState();
    EXPECT_TRUE(input_WasReleased(INPUT_PC_BTN_31));
}

TEST_F(input_module_test, UnreadableControllerKeepsItsStates)
{
    s32 Pad = dinputtest_AttachController(0x05FD, 0x262A, 2, 8, 0, true);
    ASSERT_GE(Pad, 0);
    Start();
    dinputtest_SetButton(Pad, 3, true);
    dinputtest_SetAxis(Pad, 0, 1.0f);
    // The first update takes in the press and the second drops its edge, leaving a button that is
    // simply held when the pad goes away.
    input_UpdateState();
    input_UpdateState();
    ASSERT_TRUE(input_IsPressed(INPUT_PC_BTN_3));

    // Unplugged: the update still ends, and the rolled states stay (held, no edges).
    dinputtest_DetachController(Pad);
    EXPECT_EQ(input_UpdateState(), 0);
    EXPECT_TRUE(input_IsPressed(INPUT_PC_BTN_3));
    EXPECT_FALSE(input_WasPressed(INPUT_PC_BTN_3));
    EXPECT_FALSE(input_WasReleased(INPUT_PC_BTN_3));
    // The stick value is kept as well: the last one read, not 0.
    EXPECT_EQ(input_GetValue(INPUT_PC_STICK_X), 1.0f);
    input_Feedback(0.5f, 1.0f, 0);  // the device is gone: nothing to play on, no failure
}

TEST_F(input_module_test, FeedbackReachesTheController)
{
    // The order of attaching decides the index that input_Feedback takes: this pad is 0 and the
    // one with motors is 1.
    s32 Plain = dinputtest_AttachController(0x05FD, 0x262A, 2, 8, 0, false);
    s32 Rumble = dinputtest_AttachController(0x05FD, 0x262A, 2, 8, 0, true);
    ASSERT_GE(Plain, 0);
    ASSERT_GE(Rumble, 0);
    Start();
    ASSERT_EQ(input_GetDeviceCount(2), 2);

    // Controller 0 has no motors: nothing is played, nothing fails.
    input_Feedback(0.5f, 1.0f, 0);
    EXPECT_EQ(dinputtest_GetRumbleCount(Plain), 0);
    EXPECT_EQ(dinputtest_GetRumbleCount(Rumble), 0);

    input_Feedback(0.5f, 0.5f, 1);
    ASSERT_EQ(dinputtest_GetRumbleCount(Rumble), 1);
    u16 Low = 0, High = 0;
    dinputtest_GetLastRumble(Rumble, &Low, &High);
    // Half strength is 0.5 x 65535 = 32767.5, and the tolerance of 1 accepts either rounding. Both
    // motors get the same value.
    EXPECT_NEAR(Low, 32767, 1);
    EXPECT_EQ(Low, High);

    input_Feedback(0.25f, 1.0f, 1);
    dinputtest_GetLastRumble(Rumble, &Low, &High);
    EXPECT_EQ(Low, 65535);

    input_Feedback(0.25f, 1.0f, 7);  // no such controller
    // The count is still 2, from the two calls for index 1 above; an index past the last pad must
    // not fall back to another one.
    EXPECT_EQ(dinputtest_GetRumbleCount(Rumble), 2);

    // Out-of-range arguments are held to full strength and to no time, never wrapped;
    // no time plays nothing. (The device hears only changes of strength.)
    struct row
    {
        f32 Seconds, Intensity;
        u16 Motors;
    } Rows[] = {{0.25f, 0.1f, 6553}, {0.25f, 7.5f, 65535}, {-3.0f, 1.0f, 0}, {1e12f, 0.5f, 32767}, {0.0f, 1.0f, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Intensity);
        input_Feedback(R.Seconds, R.Intensity, 1);
        dinputtest_GetLastRumble(Rumble, &Low, &High);
        EXPECT_NEAR(Low, R.Motors, 1);
    }
}

TEST_F(input_module_test, FeedbackOnFirstPadWithPlainPadAfterIt)
{
    // The last controller created has no force feedback; the first must still play.
    s32 Rumble = dinputtest_AttachController(0x05FD, 0x262A, 2, 8, 0, true);
    s32 Plain = dinputtest_AttachController(0x05FD, 0x262A, 2, 8, 0, false);
    ASSERT_GE(Rumble, 0);
    ASSERT_GE(Plain, 0);
    Start();
    // The test before has the plain pad first; here it comes last, so the effect has to belong to
    // the pad it was made for and not to whichever pad was set up most recently.
    input_Feedback(0.1f, 0.8f, 0);
    EXPECT_EQ(dinputtest_GetRumbleCount(Rumble), 1);
}

TEST_F(input_module_test, KillLeavesNothingToRead)
{
    s32 Pad = dinputtest_AttachController(0x05FD, 0x262A, 2, 8, 0, false);
    ASSERT_GE(Pad, 0);
    Start();
    dinputtest_SetButton(Pad, 0, true);
    dinputtest_PushKey(DIK_Q, true);
    input_UpdateState();
    ASSERT_TRUE(input_IsPressed(INPUT_PC_BTN_0));
    input_Kill();
    // One sum covers the three device classes, as it can be 0 only when none of them has a device
    // left.
    EXPECT_EQ(input_GetDeviceCount(0) + input_GetDeviceCount(1) + input_GetDeviceCount(2), 0);
    // The kit still holds this button and the Q key down, so a false here shows that the module
    // forgot its own state.
    EXPECT_FALSE(input_IsPressed(INPUT_PC_BTN_0));
    EXPECT_FALSE(input_IsPressed(INPUT_KBD_Q));
    input_UpdateState();  // polls nothing
    // Feedback after shutdown must simply do nothing, as it does for an index with no pad.
    input_Feedback(1.0f, 1.0f, 0);
}

TEST(input_switches, MonkeyModeAndConsoleIds)
{
    EXPECT_FALSE(input_IsMonkeyMode());
    input_SetMonkeyMode(true);
    EXPECT_TRUE(input_IsMonkeyMode());
    // The switch outlives a single test, so it is put back to off, the state the first check of
    // this test expects.
    input_SetMonkeyMode(false);
    EXPECT_FALSE(input_IsMonkeyMode());
    // Console pad ids are not served here.
    EXPECT_EQ(input_GetValue(input_GetIdFromName("INPUT_PS2_BTN_CROSS")), 0.0f);
    EXPECT_EQ(input_GetValue(input_GetIdFromName("INPUT_XBOX_STICK_LEFT_X")), 0.0f);
    EXPECT_FALSE(input_WasPressed(INPUT_UNDEFINED));
}
