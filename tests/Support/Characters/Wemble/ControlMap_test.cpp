// The control map: default bindings and action groups, the UI dialog gate,
// key-name string keys, and the settings file (round trip and bad files).
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/wemble_fakes.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the bytes of a settings image: the count word, then one word per id. Count is written as
// given and need not equal Ids.size(), which is how the FileImages rows get short, overlong and
// negative-count images.
std::vector<u8> cmap_Image(s32 Count, const std::vector<s32>& Ids)
{
    std::vector<u8> Out;
    // Writes the low byte first on every host, so 83 becomes the bytes 83, 0, 0, 0. The cast to
    // u32 comes before the shift so that a negative count such as -5 is cut into its plain two's
    // complement bytes.
    auto Put = [&Out](s32 v) {
        for (s32 i = 0; i < 4; i++)
            Out.push_back(static_cast<u8>(static_cast<u32>(v) >> (8 * i)));
    };
    Put(Count);
    for (s32 Id : Ids)
        Put(Id);
    return Out;
}

} // namespace

// Each test gets its own fake devices and its own map with the default bindings. A test sets ids
// in Fake.Held for buttons that are down and in Fake.Values for axis readings, then asks the map
// by slot, never by id.
class control_map_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake.Install();
        Map.SetDefaults();
    }
    fake_devices Fake;
    control_map Map;
};

TEST_F(control_map_test, DefaultsAndGroups)
{
    // Enter is the keyboard's use key; the use group is 3, 7, 8, 9.
    Fake.Held.insert(INPUT_KBD_RETURN);
    // Only one key is held, yet three slots answer, because a query goes through the whole group
    // of the slot and not just its own binding.
    EXPECT_TRUE(Map.IsPressed(3));
    EXPECT_TRUE(Map.IsPressed(7));
    EXPECT_TRUE(Map.IsPressed(8));
    EXPECT_FALSE(Map.IsPressed(4)) << "attack has no Enter binding";
    Fake.Held.clear();

    // Gamepad button 3 is both use and attack.
    Fake.Held.insert(INPUT_PC_BTN_3);
    EXPECT_TRUE(Map.IsPressed(4));
    EXPECT_TRUE(Map.IsPressed(3));
    Fake.Held.clear();

    // Next weapon: slot 59 (Page Down) and slot 60 (the wheel).
    Fake.Values[INPUT_MOUSE_WHEEL_REL] = -1.0f;
    // The wheel has a reading but is not in Held, so the slot gives a value without counting as
    // pressed.
    EXPECT_FALSE(Map.IsPressed(59)) << "the wheel is an axis";
    EXPECT_FLOAT_EQ(Map.GetValue(59), -1.0f);
    Fake.Held.insert(INPUT_KBD_NEXT);
    EXPECT_TRUE(Map.IsPressed(59));
    // The two kinds of input add up in one group: Page Down makes the slot pressed, while the
    // value still comes from the wheel.
    EXPECT_FLOAT_EQ(Map.GetValue(59), -1.0f) << "Page Down has no value";

    // Unused slots answer nothing.
    Fake.Held.insert(INPUT_KBD__END);
    // Slot 82 has End bound and End is held, but its group is empty, so the press is not seen.
    // GetInput reads the binding itself and still returns it.
    EXPECT_FALSE(Map.IsPressed(82));
    EXPECT_FLOAT_EQ(Map.GetValue(34), 0.0f);
    EXPECT_EQ(Map.GetInput(82), INPUT_KBD__END);
    EXPECT_EQ(Map.GetInput(34), 0);
}

TEST_F(control_map_test, GroupTable)
{
    // Slots 34 and 82 are inside the table and have empty groups; -1 and 83 lie just outside 0..82
    // and must expand to nothing as well.
    struct row
    {
        s32 Slot;
        std::vector<s32> Group;
    } Rows[] = {
        {0, {0, 1, 2}},     {9, {3, 7, 8, 9}}, {5, {4, 5, 6}},   {12, {10, 11, 12}}, {31, {31, 32, 33}},
        {34, {}},           {37, {37}},        {75, {75}},       {43, {41, 43}},     {44, {42, 44}},
        {51, {45, 51}},     {56, {50, 56}},    {58, {57, 58}},   {73, {73, 74}},     {81, {80, 81}},
        {82, {}},           {-1, {}},          {83, {}},
    };
    qarray<s32> List;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Slot);
        // One list serves all rows, so this also checks that ExpandAction replaces the old
        // contents: slot 34 must come out empty right after slot 31 left three entries.
        Map.ExpandAction(R.Slot, List);
        std::vector<s32> Got;
        for (s32 i = 0; i < List.GetCount(); i++)
            Got.push_back(List[i]);
        EXPECT_EQ(Got, R.Group);
    }
}

TEST_F(control_map_test, ValuesOfAGroup)
{
    // Turn right reads the mouse through slot 52; turn left shares it.
    Fake.Values[INPUT_MOUSE_X_REL] = 0.4f;
    EXPECT_FLOAT_EQ(Map.GetValue(46), 0.4f);
    // Among two positive values the larger wins; between signs the later slot.
    Map.SetInput(37, INPUT_PC_STICK_X);
    // Slots 41 and 43 form one group, so giving them different axes lets the test set two
    // competing values.
    Map.SetInput(41, INPUT_PC_STICK_RX);
    Map.SetInput(43, INPUT_PC_STICK_RY);
    Fake.Values[INPUT_PC_STICK_RX] = 0.3f;
    Fake.Values[INPUT_PC_STICK_RY] = 0.7f;
    EXPECT_FLOAT_EQ(Map.GetValue(41), 0.7f);
    Fake.Values[INPUT_PC_STICK_RY] = -0.2f;
    // The readings are now 0.3 and -0.2. The smaller magnitude wins here because the signs differ
    // and slot 43 comes after slot 41.
    EXPECT_FLOAT_EQ(Map.GetValue(41), -0.2f);
}

TEST_F(control_map_test, DialogOnTopPressesNothing)
{
    Fake.Press(INPUT_KBD_SPACE);
    Fake.Values[INPUT_PC_STICK_X] = 1.0f;
    EXPECT_TRUE(Map.IsPressed(0));
    Fake.bDialog = true;
    EXPECT_FALSE(Map.IsPressed(0));
    EXPECT_FALSE(Map.WasPressed(0));
    EXPECT_FLOAT_EQ(Map.GetValue(37), 0.0f);
    Fake.Release(INPUT_KBD_SPACE);
    EXPECT_FALSE(Map.WasReleased(0));
    Fake.bDialog = false;
    // The key went up while the dialog was open. The gate only hides the answer, so the release is
    // still reported once the dialog is gone.
    EXPECT_TRUE(Map.WasReleased(0));
}

TEST(control_map_names, KeysOfInputIds)
{
    // Ids 0 and 90 belong to no device: empty key, class -1, index 0. Stick axes X and Y share one
    // key, as do Z and RZ, but each axis keeps its own index.
    struct row
    {
        s32 Id;
        const char* pKey;
        s32 Class;
        s32 Index;
    } Rows[] = {
        {0, "", -1, 0},
        {90, "", -1, 0},
        {INPUT_KBD_SPACE, "IDS_INPUT_KBD_SPACE", 0, 56},
        {INPUT_KBD_ESCAPE, "IDS_INPUT_KBD_ESCAPE", 0, 0},
        {INPUT_KBD_MEDIASELECT, "IDS_INPUT_KBD_MEDIASELECT", 0, 143},
        {INPUT_PC_STICK_X, "IDS_INPUT_PC_LEFT_JOYSTICK", 4, 0},
        {INPUT_PC_STICK_Y, "IDS_INPUT_PC_LEFT_JOYSTICK", 4, 1},
        {INPUT_PC_STICK_Z, "IDS_INPUT_PC_RIGHT_JOYSTICK", 4, 2},
        {INPUT_PC_STICK_RZ, "IDS_INPUT_PC_RIGHT_JOYSTICK", 4, 5},
        {INPUT_PC_STICK_RX, "IDS_INPUT_PC_STICK_RX", 4, 3},
        {INPUT_PC_POV_LEFT, "IDS_INPUT_PC_POV_LEFT", 3, 35},
        {INPUT_MOUSE_BTN_L, "IDS_INPUT_MOUSE_BTN_L", 1, 0},
        {INPUT_MOUSE_WHEEL_REL, "IDS_INPUT_MOUSE_WHEEL_REL", 2, 2},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Id);
        EXPECT_STREQ(control_map::GetInputIdKey(R.Id), R.pKey);
        // Preset to -1, so the rows without a device hold whether the call writes -1 or leaves the
        // variable alone.
        s32 Class = -1;
        EXPECT_EQ(control_map::GetInputDevice(R.Id, &Class), R.Index);
        EXPECT_EQ(Class, R.Class);
    }
    // With no "ui" table the key itself is the text.
    const qwstring Name = control_map::GetInputIdName(214);
    EXPECT_EQ(std::u16string(Name.Get()), u"IDS_INPUT_KBD_SPACE");
    EXPECT_EQ(control_map::GetInputIdName(0).GetLength(), 0);
}

TEST_F(control_map_test, FileImages)
{
    struct row
    {
        const char* pName;
        std::vector<u8> Image;
        std::vector<std::pair<s32, s32>> Expect; // slot, id
        bool bOk;
    };
    // Every slot gets a different valid id, 158 for slot 0 up to 240 for slot 82, so an id stored
    // in the wrong slot would show. The extra 300 in Long must not be stored.
    std::vector<s32> All(83, 0);
    for (s32 i = 0; i < 83; i++)
        All[i] = 158 + i;
    std::vector<s32> Long = All;
    Long.push_back(300);
    // A refused image is still applied as far as it is usable, so rows with bOk false list slots
    // too. In the row with bad ids, 5 and 396 fall back to the defaults 93 and 214, but the final
    // 0 is a valid id and replaces the default 94 of slot 3.
    const row Rows[] = {
        {"count 2 changes slots 0 and 1 only", cmap_Image(2, {200, 201}),
         {{0, 200}, {1, 201}, {2, 0}, {3, 94}, {8, 185}}, true},
        {"negative count reads as 0", cmap_Image(-5, {200, 201}), {{0, 93}, {1, 214}}, false},
        {"count above 83 stores 83 ids", cmap_Image(84, Long), {{0, 158}, {82, 240}}, false},
        {"short file: unread slots keep defaults", cmap_Image(83, {200, 201, 202}),
         {{0, 200}, {2, 202}, {3, 94}, {82, 395}}, false},
        {"ids outside 0 and 91..395 give the default", cmap_Image(4, {5, 396, -7, 0}),
         {{0, 93}, {1, 214}, {2, 0}, {3, 0}}, false},
        {"no count", {1, 2}, {{0, 93}}, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // The rows share one map; without this, ids from an earlier row would pass for kept
        // defaults.
        Map.SetDefaults();
        debug_capture Log;
        EXPECT_EQ(Map.ReadImage(R.Image.data(), static_cast<s32>(R.Image.size()), "t.bin"), R.bOk);
        for (const auto& E : R.Expect)
            EXPECT_EQ(Map.GetInput(E.first), E.second) << "slot " << E.first;
        if (!R.bOk)
        {
            EXPECT_NE(Log.Get().find("control_map::Load"), std::string::npos);
        }
    }
}

TEST_F(control_map_test, SettingsFileRoundTrip)
{
    dumkin_test::temp_dir Dir;
    const char* pOld = getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may no longer be valid after setenv. Later pOld is
    // only tested for null, to choose between restoring and unsetting the variable.
    const std::string Old = pOld ? pOld : "";
    setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);

    // No file: the defaults.
    control_map Loaded;
    // Changed first, so that the 93 below can only come from Load putting the default back.
    Loaded.SetInput(0, 300);
    Loaded.Load();
    EXPECT_EQ(Loaded.GetInput(0), 93);

    Map.SetInput(0, 222);
    Map.SetInput(60, 0);
    Map.SetInput(81, 139);
    ASSERT_TRUE(Map.Save());
    const std::vector<unsigned char> Bytes =
        dumkin_test::ReadFileBytes(Dir.Path() + "/The Dumkin Demo/WembleControlSetup3.bin");
    // The count word and 83 id words make 336 bytes. The assertion stops the test before the byte
    // reads below could run past a shorter file.
    ASSERT_EQ(Bytes.size(), 4u + 4u * 83u);
    EXPECT_EQ(Bytes[0], 83);
    // Byte 4 is the low byte of slot 0's id; 222 fits in one byte, so it shows the whole value.
    EXPECT_EQ(Bytes[4], 222);

    Loaded.Load();
    for (s32 i = 0; i < 83; i++)
        EXPECT_EQ(Loaded.GetInput(i), Map.GetInput(i)) << "slot " << i;

    if (pOld)
        setenv("XDG_CONFIG_HOME", Old.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
