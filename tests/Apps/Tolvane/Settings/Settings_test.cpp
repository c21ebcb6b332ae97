// Settings files: the INI reader of "i18n.txt", the two binary files with
// damaged contents, and writes that never lose the previous file.
#include "Apps/Tolvane/Settings/Settings.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

// Checks the settings readers and writers, and the checks of a data folder, against literal text
// and real files in temporary folders. Most of the cases are table rows that pair an input with
// the exact result or message, and SCOPED_TRACE puts the row's name into a failure. The tests of
// the binary files share a fixture that points XDG_CONFIG_HOME at a temporary folder, so they do
// not touch the user's own settings. Several expected messages are compared word for word, so
// rewording one in the program means changing its row here.
TEST(Settings, I18nText)
{
    struct row
    {
        const char* pName;
        const char* pText;
        const char* pLocale;
        const char* pFont;
        s32 Size;
    };
    // ENG, an empty font and size 0 are the defaults, so a row expecting them says that the text
    // gave no usable value. Numbers are read as far as they go: "8x" gives 8, "big" gives 0, and
    // 99999999999 is held at 0x7FFFFFFF. The first value counts even across repeated sections,
    // which is why the second [settings] block can still supply size 9 but its later size 1 is
    // ignored.
    const row Rows[] = {
        {"empty file", "", "ENG", "", 0},
        {"no settings section", "[other]\nlocale=FRE\nfont=Serif\nsize=12\n", "ENG", "", 0},
        {"all three", "[settings]\nlocale=FRE\nfont=DejaVu Sans\nsize=14\n", "FRE", "DejaVu Sans", 14},
        {"names ignore case, blanks and CRs", "  [ Settings ]\r\n LOCALE = GER \r\nFont=  Mono\r\nSIZE= -3\r\n", "GER",
         "Mono", -3},
        {"quotes stripped", "[settings]\nfont=\"Liberation Serif\"\nlocale='ITA'\n", "ITA", "Liberation Serif", 0},
        {"first occurrence wins", "[settings]\nlocale=SPA\nlocale=FRE\n[settings]\nsize=9\nsize=1\n", "SPA", "", 9},
        {"comments and junk lines", "; locale=XXX\n[settings]\n# size=5\nno equals sign\n=7\nsize=8x\n", "ENG", "", 8},
        {"key of another section", "[settings]\nfont=A\n[audio]\nlocale=FRE\n", "ENG", "A", 0},
        {"size not a number", "[settings]\nsize=big\n", "ENG", "", 0},
        {"size overflows", "[settings]\nsize=99999999999\n", "ENG", "", 0x7FFFFFFF},
        {"unterminated section line", "[settings\nlocale=FRE\n", "ENG", "", 0},
        {"empty locale keeps the default", "[settings]\nlocale=\n", "ENG", "", 0},
        // The locale names folders: anything that could leave one is refused.
        {"locale with a parent", "[settings]\nlocale=../../etc\n", "ENG", "", 0},
        {"locale with a separator", "[settings]\nlocale=FRE/x\n", "ENG", "", 0},
        {"locale with a backslash", "[settings]\nlocale=FRE\\..\n", "ENG", "", 0},
        {"locale absolute", "[settings]\nlocale=/tmp\n", "ENG", "", 0},
        {"locale dot dot", "[settings]\nlocale=..\n", "ENG", "", 0},
        {"locale with a drive", "[settings]\nlocale=C:\n", "ENG", "", 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // A new object for each row, so a value from the row before cannot pass for a default.
        i18n_settings S;
        settings_ParseI18n(R.pText, static_cast<s32>(std::strlen(R.pText)), S, R.pName);
        EXPECT_STREQ(S.Locale, R.pLocale);
        EXPECT_STREQ(S.FontFace, R.pFont);
        EXPECT_EQ(S.FontSize, R.Size);
    }

    // Values are cut to 255 characters; a zero byte ends a value.
    const std::string Long = "[settings]\nfont=" + std::string(400, 'f') + "\nlocale=AB" + std::string(1, '\0') + "C\n";
    i18n_settings S;
    // The length comes from size() and so reaches past the zero byte inside the locale. With
    // strlen the text would end at "AB", and nothing would show that the "C" behind the zero is
    // dropped.
    settings_ParseI18n(Long.data(), static_cast<s32>(Long.size()), S);
    EXPECT_EQ(std::strlen(S.FontFace), 255u);
    EXPECT_STREQ(S.Locale, "AB");
}

TEST(Settings, LocaleSelectsTheStringsFolder)
{
    dumkin_test::temp_dir Root;
    // The 21 bytes are "[settings]" (10), its newline (1) and "locale=FRE" (10). The closing
    // newline is not written, so the value has to end with the file.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Root.File("i18n.txt"), std::string("[settings]\nlocale=FRE\n").data(), 21));
    // Root 0 is shared by the whole process. Its text is kept in a separate string before it is
    // replaced, and put back right after the read.
    const std::string OldRoot = g_RscMgr.GetRootPath(0);
    g_RscMgr.SetRootPath(Root.Path().c_str(), 0);
    i18n_settings S;
    ReadI18n(S);
    g_RscMgr.SetRootPath(OldRoot.c_str(), 0);
    EXPECT_STREQ(S.Locale, "FRE");
    char Folder[64];
    settings_GetStringsFolder(S.Locale, Folder, sizeof(Folder));
    EXPECT_STREQ(Folder, "strings\\FRE");
    // The folder name is checked again at this step, apart from the parser: a locale of ".."
    // handed in directly still ends in the default folder.
    settings_GetStringsFolder("..", Folder, sizeof(Folder));
    EXPECT_STREQ(Folder, "strings\\ENG");

    // Without the file the defaults stay.
    i18n_settings Missing;
    // Root 0 is the restored one by now, so this read relies on that folder having no i18n.txt.
    ReadI18n(Missing);
    EXPECT_STREQ(Missing.Locale, "ENG");
}

// Camera and audio files live in $XDG_CONFIG_HOME/The Dumkin Demo.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* pOld = std::getenv("XDG_CONFIG_HOME");
        // An unset variable and an empty one are different states. The flag lets TearDown unset
        // the variable again where restoring an empty string would leave it defined.
        m_bHadOld = pOld != nullptr;
        // Copied before setenv, which may change the storage that getenv's pointer refers to.
        m_Old = pOld ? pOld : "";
        setenv("XDG_CONFIG_HOME", m_Home.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_bHadOld)
            setenv("XDG_CONFIG_HOME", m_Old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Builds the path without creating the folder. A test that puts a file there itself must make
    // the folder first or let one of the writers do it.
    std::string File(const char* pName) const { return m_Home.Path() + "/The Dumkin Demo/" + pName; }

    // Google Test makes a new fixture object for each test, so each starts with an empty home and
    // no settings files.
    dumkin_test::temp_dir m_Home;
    bool m_bHadOld = false;
    std::string m_Old;
};

// Lays the words out with the lowest byte first, whatever the machine's own order: 1 becomes 01 00
// 00 00 and 0x80000000 becomes 00 00 00 80. The expected files are therefore fixed bytes, not a
// memory copy of a struct.
static std::vector<u8> settings_test_Words(std::initializer_list<u32> Words)
{
    std::vector<u8> Out;
    for (u32 w : Words)
        for (s32 i = 0; i < 4; i++)
            Out.push_back(static_cast<u8>(w >> (8 * i)));
    return Out;
}

// Copies the float's bits without converting the value, so 50.0f gives 0x42480000, not 50. Memcpy
// is used because reading a float through an integer pointer is undefined in C++.
static u32 settings_test_Bits(f32 v)
{
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
}

TEST_F(SettingsFileTest, MissingFilesGiveDefaultsAndTheFirstExitWritesThem)
{
    audio_settings A;
    ReadAudioSettings(A);
    EXPECT_EQ(A.MusicVolume, 100.0f);
    EXPECT_EQ(A.SfxVolume, 100.0f);
    EXPECT_EQ(A.VoiceVolume, 100.0f);
    EXPECT_EQ(A.bSubtitles, 1);
    camera_settings C;
    ReadCameraSettings(C);
    EXPECT_EQ(C.bInvertThirdPerson, 0);
    EXPECT_EQ(C.bInvertFirstPerson, 0);
    EXPECT_EQ(C.bForceFeedback, 1);

    // The changed fields differ from their neighbours, so swapped fields would show in the bytes:
    // music is 50 beside two volumes of 100, and one inversion is set while the other is not.
    A.MusicVolume = 50.0f;
    A.bSubtitles = 0;
    C.bInvertFirstPerson = 1;
    // The home is still empty here, so the first write also has to create the settings folder.
    ASSERT_TRUE(WriteAudioSettings(A));
    ASSERT_TRUE(WriteCameraSettings(C));
    // Pins the layout: three floats for music, sound effects and voice, then the subtitles flag as
    // a 32-bit word, 16 bytes together. The camera file below is three such flags, 12 bytes.
    EXPECT_EQ(dumkin_test::ReadFileBytes(File("AudioSettings.bin")),
              settings_test_Words({settings_test_Bits(50.0f), settings_test_Bits(100.0f), settings_test_Bits(100.0f), 0}));
    EXPECT_EQ(dumkin_test::ReadFileBytes(File("CameraSettings.bin")), settings_test_Words({0, 1, 1}));

    // Read into new objects, so the values can only have come from the files or the defaults, not
    // from what was set above.
    audio_settings A2;
    ReadAudioSettings(A2);
    EXPECT_EQ(A2.MusicVolume * 0.01f, 0.5f); // what the audio manager is given
    EXPECT_EQ(A2.bSubtitles, 0);
    camera_settings C2;
    ReadCameraSettings(C2);
    EXPECT_EQ(C2.bInvertFirstPerson, 1);
}

TEST_F(SettingsFileTest, DamagedFilesAreMadeSafe)
{
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
    const f32 Inf = std::numeric_limits<f32>::infinity();
    // Each damaged file gives a line (Line: a text of it).
    struct audio_row
    {
        const char* pName;
        std::vector<u8> Bytes;
        f32 Music, Sfx, Voice;
        s32 Subtitles;
        const char* pLine;
    };
    // A wrong length rejects the whole file: 15 zero bytes give volumes of 100, not 0, so nothing
    // of a short file is used. At the right length each field is judged alone. A finite volume is
    // held to the range, -5 to 0 and 1e30 to 100, while 42.5 stays. Infinities count as no number,
    // so even minus infinity becomes the default 100 and not 0. A flag other than 0 or 1 becomes
    // 1.
    const std::vector<audio_row> AudioRows = {
        {"empty", {}, 100, 100, 100, 1, ": 0 bytes where 16 belong; defaults used"},
        {"one byte short", std::vector<u8>(15, 0), 100, 100, 100, 1, ": 15 bytes where 16 belong; defaults used"},
        {"one byte long", std::vector<u8>(17, 0), 100, 100, 100, 1, ": more than 16 bytes where 16 belong"},
        {"huge", std::vector<u8>(100000, 0x41), 100, 100, 100, 1, ": more than 16 bytes where 16 belong"},
        // A volume that is no number reads as the default, with a line.
        {"NaN and infinities",
         settings_test_Words({settings_test_Bits(NaN), settings_test_Bits(Inf), settings_test_Bits(-Inf), 7}), 100, 100,
         100, 1, "music volume at byte 0 is not a finite number"},
        {"out of range", settings_test_Words({settings_test_Bits(-5.0f), settings_test_Bits(1e30f), settings_test_Bits(42.5f), 0}),
         0, 100, 42.5f, 0, ": sound-effect volume 1e+30 is outside 0..100, held to 100"},
        {"negative flag", settings_test_Words({0, 0, 0, 0xFFFFFFFFu}), 0, 0, 0, 1, ": subtitles -1 is no flag (0 or 1), taken as 1"},
    };
    for (const audio_row& R : AudioRows)
    {
        SCOPED_TRACE(R.pName);
        // Does nothing when the folder is already there, so it can run for every row. The camera
        // loop further down makes no folder and relies on this one.
        std::filesystem::create_directories(m_Home.Path() + "/The Dumkin Demo");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(File("AudioSettings.bin"), R.Bytes));
        audio_settings A;
        // Begun after the damaged file is written and made anew for each row, so a line from an
        // earlier row cannot satisfy the check.
        debug_capture Capture;
        ReadAudioSettings(A);
        EXPECT_EQ(A.MusicVolume, R.Music);
        EXPECT_EQ(A.SfxVolume, R.Sfx);
        EXPECT_EQ(A.VoiceVolume, R.Voice);
        EXPECT_EQ(A.bSubtitles, R.Subtitles);
        EXPECT_TRUE(Capture.Contains(R.pLine)) << Capture.Get();
        EXPECT_TRUE(Capture.Contains("AudioSettings.bin")) << "the line names the file";
    }

    struct camera_row
    {
        const char* pName;
        std::vector<u8> Bytes;
        s32 Third, First, Rumble;
        const char* pLine;
    };
    // The defaults are 0, 0 and 1, so the oversized rows filled with ones would show a partial
    // read as an inversion of 1. In the last row 2 and 0x80000000, which is -2147483648 when
    // signed, both become 1, while the valid 0 turns force feedback off.
    const std::vector<camera_row> CameraRows = {
        {"empty", {}, 0, 0, 1, ": 0 bytes where 12 belong"},
        {"audio-sized", std::vector<u8>(16, 1), 0, 0, 1, ": more than 12 bytes where 12 belong"},
        {"a megabyte", std::vector<u8>(1 << 20, 1), 0, 0, 1, ": more than 12 bytes where 12 belong"},
        {"eleven bytes", std::vector<u8>(11, 1), 0, 0, 1, ": 11 bytes where 12 belong"},
        {"flags not 0 or 1", settings_test_Words({2, 0x80000000u, 0}), 1, 1, 0,
         ": first-person inversion -2147483648 is no flag (0 or 1), taken as 1"},
    };
    for (const camera_row& R : CameraRows)
    {
        SCOPED_TRACE(R.pName);
        ASSERT_TRUE(dumkin_test::WriteFileBytes(File("CameraSettings.bin"), R.Bytes));
        camera_settings C;
        debug_capture Capture;
        ReadCameraSettings(C);
        EXPECT_EQ(C.bInvertThirdPerson, R.Third);
        EXPECT_EQ(C.bInvertFirstPerson, R.First);
        EXPECT_EQ(C.bForceFeedback, R.Rumble);
        EXPECT_TRUE(Capture.Contains(R.pLine)) << Capture.Get();
        // Thirteen is the count a reader would reach if it stopped one byte past the 12 it
        // expects; reporting that as the size would be false for the 16-byte and megabyte rows.
        EXPECT_FALSE(Capture.Contains(" 13 bytes")) << "a long file is never said to hold 13 bytes";
    }
}

TEST_F(SettingsFileTest, AFailedWriteKeepsThePreviousFile)
{
    audio_settings A;
    A.VoiceVolume = 30.0f;
    // This write supplies the previous file and also creates the folder that the mkdir below
    // needs.
    ASSERT_TRUE(WriteAudioSettings(A));
    const std::vector<unsigned char> Before = dumkin_test::ReadFileBytes(File("AudioSettings.bin"));
    // A directory under the temporary file's name keeps the writer from opening it for writing.
    // This holds for root as well, which a test based on file permissions would not. The name has
    // to match the one the writer uses; with another, the second write would succeed and the test
    // would fail.
    ASSERT_EQ(mkdir(File(".AudioSettings.bin.tmp").c_str(), 0700), 0);
    A.VoiceVolume = 70.0f;
    EXPECT_FALSE(WriteAudioSettings(A));
    EXPECT_EQ(dumkin_test::ReadFileBytes(File("AudioSettings.bin")), Before);
}

// A data folder with more than one "common" (an older build made "Common"
// beside the data's "common" for a run without the user's folder) is named
// for what it is: which holds the game's data, which only the user's folder
// or a part of the data that the other holds too, which is a file or no
// folder at all, and the mend, which never removes the whole of the data.
// Two names of one folder (a link) are no twins. Nothing in it is moved or
// removed.
TEST(Settings, CommonTwinsAreNamed)
{
    // The rows need a file system that tells letter case apart, since "Common" and "common" must
    // be two entries.
    struct row
    {
        const char* pName;
        // Made below the data folder: a folder, "file:" a file, "link:NAME>TARGET" a symbolic link.
        std::vector<std::string> Folders;
        // Empty when there is nothing to report.
        std::string Expected;
    };
    // Entries are listed with capitals first: "COMMON", "Common", "common". The message says
    // "folders" while each of them is one and "entries" once a file or a dead link is among them.
    // Only the full name counts, so "Commons" is no twin. The user's folder is recognised in
    // either letter case. Shared parts are named up to four and the rest counted, so a copy of a
    // to e reads as "a" to "d" and 1 more.
    const row Rows[] = {
        {"one common", {"common/ui"}, ""},
        {"one Common", {"Common/ui", "Commons/ui"}, ""},
        {"a Common linked to its common", {"common/ui", "link:Common>common"}, ""},
        {"a Common linked to its common and a COMMON of the user's folder",
         {"common/ui", "link:Common>common", "COMMON/the dumkin demo"},
         "it holds 2 folders named \"common\" in different letter case: \"COMMON\" holds only \"the dumkin demo\", "
         "\"common\" holds the game's data; moving the saves out of \"COMMON\" and removing it mends this"},
        {"a Common holding only the user's folder",
         {"common/ui", "Common/the dumkin demo"},
         "it holds 2 folders named \"common\" in different letter case: \"Common\" holds only \"the dumkin "
         "demo\", \"common\" holds the game's data; moving the saves out of \"Common\" and removing it mends this"},
        {"an empty twin and one with the user's folder",
         {"Common/ui", "common", "COMMON/The Dumkin Demo"},
         "it holds 3 folders named \"common\" in different letter case: \"COMMON\" holds only \"The Dumkin "
         "Demo\", \"Common\" holds the game's data, \"common\" is empty; moving the saves out of \"COMMON\" and "
         "\"common\" and removing them mends this"},
        {"two with data",
         {"common/ui", "Common/ui"},
         "it holds 2 folders named \"common\" in different letter case: \"Common\" holds the game's data, \"common\" "
         "holds the game's data; only one of them may stay"},
        {"a Common of the user's folder and a copy of the data's UI",
         {"file:common/UI/Buttons_A.qbmp", "common/Levels", "Common/the dumkin demo", "file:Common/UI/Buttons_A.qbmp"},
         "it holds 2 folders named \"common\" in different letter case: \"Common\" holds \"the dumkin demo\" and only "
         "\"UI\" of the game's data, which \"common\" holds too, \"common\" holds the game's data; moving the saves "
         "out of \"Common\" and removing it mends this"},
        {"a copy of five parts of the data",
         {"common/a", "common/b", "common/c", "common/d", "common/e", "common/f", "Common/a", "Common/b", "Common/c",
          "Common/d", "Common/e"},
         "it holds 2 folders named \"common\" in different letter case: \"Common\" holds only \"a\", \"b\", \"c\", "
         "\"d\" and 1 more of the game's data, which \"common\" holds too, \"common\" holds the game's data; moving "
         "the saves out of \"Common\" and removing it mends this"},
        {"two that each hold what the other lacks",
         {"common/ui", "Common/levels"},
         "it holds 2 folders named \"common\" in different letter case: \"Common\" holds a part of the game's data, "
         "\"common\" holds a part of the game's data; the game's data is split between them: only one of them may "
         "stay, holding all of it"},
        {"a file named Common",
         {"common/ui", "file:Common"},
         "it holds 2 entries named \"common\" in different letter case: \"Common\" is a file, \"common\" holds the "
         "game's data; removing \"Common\" mends this"},
        {"a file named COMMON beside Common",
         {"Common/ui", "file:COMMON"},
         "it holds 2 entries named \"common\" in different letter case: \"COMMON\" is a file, \"Common\" holds the "
         "game's data; removing \"COMMON\" mends this"},
        {"a file named Common beside an empty common",
         {"common", "file:Common"},
         "it holds 2 entries named \"common\" in different letter case: \"Common\" is a file, \"common\" is empty; "
         "removing \"Common\" mends this"},
        {"a link to nothing",
         {"common/ui", "link:Common>nowhere"},
         "it holds 2 entries named \"common\" in different letter case: \"Common\" is not a folder, \"common\" holds "
         "the game's data; removing \"Common\" mends this"},
        {"a file and a Common of the user's folder",
         {"common/ui", "file:COMMON", "Common/the dumkin demo"},
         "it holds 3 entries named \"common\" in different letter case: \"COMMON\" is a file, \"Common\" holds only "
         "\"the dumkin demo\", \"common\" holds the game's data; moving the saves out of \"Common\" and removing "
         "\"COMMON\" and \"Common\" mends this"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        dumkin_test::temp_dir Data;
        // The names without their prefixes, kept so that the end of the loop can check that each
        // entry is still there.
        std::vector<std::string> Made;
        for (const std::string& Folder : R.Folders)
        {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (Folder.rfind("file:", 0) == 0)
            {
                Made.push_back(Folder.substr(5));
                // Writing the file needs its folders first: "common/UI/Buttons_A.qbmp" needs
                // "common/UI", while a plain "Common" needs just the data folder.
                std::filesystem::create_directories(std::filesystem::path(Data.File(Made.back())).parent_path());
                ASSERT_TRUE(dumkin_test::WriteFileBytes(Data.File(Made.back()), "x", 1));
            }
            else if (Folder.rfind("link:", 0) == 0)
            {
                const size_t To = Folder.find('>');
                // In "link:Common>common" the '>' is at 11, so 6 characters from position 5 give
                // "Common".
                Made.push_back(Folder.substr(5, To - 5));
                // The target is stored as written and is resolved from the link's own folder. It
                // need not exist, which is how the row with "nowhere" gets a dead link.
                std::filesystem::create_directory_symlink(Folder.substr(To + 1), Data.File(Made.back()));
            }
            else
            {
                Made.push_back(Folder);
                std::filesystem::create_directories(Data.File(Folder));
            }
        }
        EXPECT_EQ(settings_CommonTwins(Data.Path().c_str()), R.Expected);
        // The status of the link itself is asked for. A check that followed links would report the
        // dead one as missing although it was left in place.
        for (const std::string& Name : Made)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Data.File(Name)))) << Name;
    }
}

// The game's start check of a data folder judges its path as the game uses
// it: one longer than the resource roots hold is refused for that, before it
// is looked at (a path past the system's limit would be said not to exist),
// and a folder named with a trailing '/' is counted without it.
TEST(Settings, ADataRootTooLongIsRefusedForItsLength)
{
    dumkin_test::temp_dir Home;
    // A name of the missing folder N characters long in all: "HOME/xxx/xxx...".
    const auto Named = [&Home](size_t Length) {
        std::string Path = Home.Path();
        // A '/' goes in wherever the length so far is a multiple of 200, so no added name is
        // longer than 199 characters and the usual limit of 255 for one name is not what fails.
        // Only the whole length is tested.
        while (Path.size() < Length)
            Path += Path.size() % 200 == 0 ? '/' : 'x';
        // A length such as 201 would end in the '/' added at 200, and that character would not be
        // counted; an 'x' keeps the requested length.
        if (Path.back() == '/')
            Path.back() = 'x';
        return Path;
    };
    struct row
    {
        const char* pName;
        std::string Given; // as the "/data" switch names it
        std::string Says;
    };
    // 3731 is the last length accepted and 3732 the first refused, so the limit is tested from
    // both sides. 5000 is also past Linux's path limit of 4096, where asking the system first
    // would give a different error.
    const std::string Longest = Named(3731), TooLong = Named(3732), PastTheSystem = Named(5000);
    const row Rows[] = {
        {"the longest", Longest, "no game data in " + Longest + ": the folder does not exist"},
        {"one more", TooLong,
         "the data folder's path is too long to use: 3732 characters, at most 3731 (" + TooLong.substr(0, 200) +
             "...)"},
        {"past the system's limit", PastTheSystem,
         "the data folder's path is too long to use: 5000 characters, at most 3731 (" + PastTheSystem.substr(0, 200) +
             "...)"},
        {"past the system's limit with a '/'", PastTheSystem + "/",
         "the data folder's path is too long to use: 5000 characters, at most 3731 (" + PastTheSystem.substr(0, 200) +
             "...)"},
        {"the longest with a '/'", Longest + "/", "no game data in " + Longest + ": the folder does not exist"},
    };
    // All rows are refused, so the reason is what tells them apart: the accepted lengths get as
    // far as the missing folder. With a trailing '/' the longest path is given as 3732 characters
    // but still passes the length check, and 5000 plus a '/' is reported as 5000.
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const std::string Root = settings_ResolveDataRoot(R.Given.c_str());
        // The missing-folder message quotes the whole path, so the buffer grows with it, and 1024
        // bytes are left for the words around it. A fixed small buffer could not hold the expected
        // text.
        std::vector<char> Why(Root.size() + 1024);
        EXPECT_FALSE(settings_HoldsGameData(Root.c_str(), Why.data(), static_cast<s32>(Why.size())));
        EXPECT_EQ(std::string(Why.data()), R.Says);
    }
}
