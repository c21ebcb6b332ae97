// Engine core without a display: command line, display and performance
// settings, the scalability database, the reset-handler table and the
// draw-state list's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_fnv.h"
#include "test_support.h"

namespace
{
// The fields the command line and the settings touch, back to a fresh start.
void engtest_ResetState()
{
    // The tests share this one global, so a field left out here carries over into the next test.
    // Argc, the views and the reset handlers are not touched; the tests that use those set them up
    // themselves.
    eng_state& E = g_EngState;
    E.Params = {};
    E.PendingParams = {};
    E.Gamma = 0.0f;
    E.ColorDepth = 0;
    E.Adapter = 0;
    E.bSafeMode = 0;
    E.bShowInfo = 0;
    E.bValidate = 0;
    E.bWindowedAllowed = 0;
    E.DetailLevel = 0;
    E.AdapterId = {};
    E.ActiveFlags.Clear();
    E.KnownFlags.Clear();
    eng_ClearScalability();
}

// Points the settings folder at a fresh temporary folder for one test.
class eng_settings_env
{
public:
    // m_Dir is a member and is built before this body runs, so its path exists when the variable
    // is set. The state is reset last, so a test starts with zeroed settings and an empty folder.
    eng_settings_env()
    {
        // The old value is copied into m_Old because a later setenv may invalidate the pointer
        // getenv returned. m_bHad tells a variable that was unset from one that was set to an
        // empty text, which the destructor has to restore differently.
        const char* p = getenv("XDG_CONFIG_HOME");
        m_bHad = p != nullptr;
        if (p)
            m_Old = p;
        setenv("XDG_CONFIG_HOME", m_Dir.Path().c_str(), 1);
        engtest_ResetState();
    }
    // The variable goes back before m_Dir is destroyed, as members are destroyed after this body.
    ~eng_settings_env()
    {
        if (m_bHad)
            setenv("XDG_CONFIG_HOME", m_Old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // engtest_LoadDatabase sets the database name to a file inside m_Dir, so the name must not
        // outlive this object.
        eng_SetScalabilityDatabaseName(nullptr);
        engtest_ResetState();
    }
    // Only builds the name. The folder is made by eng_GetSettingsPath or by a save, so a test that
    // writes a file here itself calls eng_GetSettingsPath first.
    std::string SettingsFile(const char* pName) const { return m_Dir.Path() + "/The Dumkin Demo/" + pName; }
    const dumkin_test::temp_dir& Dir() const { return m_Dir; }

private:
    dumkin_test::temp_dir m_Dir;
    std::string m_Old;
    bool m_bHad = false;
};

// Feeds tokens to the parser the way main would. They are kept in statics, so pointers the engine
// may hold on to stay valid after the return, until the next call replaces them.
void engtest_Parse(std::vector<std::string> Tokens)
{
    static std::vector<std::string> s_Keep;
    static std::vector<char*> s_Ptrs;
    // The strings must be in their final place before their addresses are taken below, because a
    // short string holds its characters inside the object itself.
    s_Keep = std::move(Tokens);
    s_Ptrs.clear();
    for (std::string& s : s_Keep)
        s_Ptrs.push_back(s.data());
    s32 Argc = (s32)s_Ptrs.size();
    char** ppArgv = s_Ptrs.data();
    eng_ParseCommandLine(&Argc, &ppArgv);
}

// Builds the 20 bytes of DisplaySettings.bin: gamma at 0, depth at 4, windowed flag at 8, width at
// 12 and height at 16, in the machine's byte order. Nothing is checked here, so tests can also
// build files with bad values.
std::vector<u8> engtest_DisplayFile(f32 Gamma, s32 Depth, s32 Windowed, s32 W, s32 H)
{
    std::vector<u8> b(20);
    memcpy(&b[0], &Gamma, 4);
    memcpy(&b[4], &Depth, 4);
    memcpy(&b[8], &Windowed, 4);
    memcpy(&b[12], &W, 4);
    memcpy(&b[16], &H, 4);
    return b;
}
} // namespace

TEST(eng_CommandLine, SwitchesTable)
{
    struct row
    {
        const char* pName;
        std::vector<std::string> Tokens;
        f32 Gamma;
        s32 Windowed;
        u32 Width, Height;
        s32 Adapter;
        s32 ColorDepth;
    };
    // A gamma of 0 and a size of 0 x 0 mean that the command line gave none, as the reset left
    // them. Gamma is held to its range: 0.1 becomes 0.5 and 7 becomes 3. A size is taken or
    // dropped as a pair: "800" alone, "80x 600" and "0 600" leave both fields at 0, while two good
    // numbers outside the limits are clamped, so 320 x 200 becomes 640 x 480.
    const row Rows[] = {
        {"gamma below range", {"game", "/gamma", "0.1"}, 0.5f, 0, 0, 0, 0, 32},
        {"gamma above range", {"game", "/GAMMA", "7"}, 3.0f, 0, 0, 0, 0, 32},
        {"gamma without value", {"game", "/gamma"}, 0.0f, 0, 0, 0, 0, 32},
        {"size with one number", {"game", "/size", "800"}, 0.0f, 0, 0, 0, 0, 32},
        {"size", {"game", "/size", "800", "600"}, 0.0f, 0, 800, 600, 0, 32},
        {"size zero", {"game", "/size", "0", "600"}, 0.0f, 0, 0, 0, 0, 32},
        {"size negative", {"game", "/size", "-800", "600"}, 0.0f, 0, 0, 0, 0, 32},
        {"size not a number", {"game", "/size", "80x", "600"}, 0.0f, 0, 0, 0, 0, 32},
        {"size huge", {"game", "/size", "99999999999", "600"}, 0.0f, 0, 0, 0, 0, 32},
        {"size too large", {"game", "/size", "100000", "90000"}, 0.0f, 0, ENG_MAX_SIZE, ENG_MAX_SIZE, 0, 32},
        {"size too small", {"game", "/size", "320", "200"}, 0.0f, 0, 640, 480, 0, 32},
        {"16 bits stay 32", {"game", "/windowed", "/16"}, 0.0f, 0, 0, 0, 0, 32},
        {"windowed any case", {"game", "/WiNdOwEd"}, 0.0f, 1, 0, 0, 0, 32},
        {"fullscreen after windowed", {"game", "/windowed", "/fullscreen"}, 0.0f, 0, 0, 0, 0, 32},
        {"adapter", {"game", "/adapter", "1"}, 0.0f, 0, 0, 0, 1, 32},
        {"adapter last", {"game", "/adapter"}, 0.0f, 0, 0, 0, 0, 32},
        {"unknown switch", {"game", "/fast", "x"}, 0.0f, 0, 0, 0, 0, 32},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Without this a switch from the row before would still be in effect, for instance
        // Windowed left at 1.
        engtest_ResetState();
        engtest_Parse(r.Tokens);
        EXPECT_EQ(g_EngState.Gamma, r.Gamma);
        EXPECT_EQ(g_EngState.Params.Windowed, r.Windowed);
        EXPECT_EQ(g_EngState.Params.BackBufferWidth, r.Width);
        EXPECT_EQ(g_EngState.Params.BackBufferHeight, r.Height);
        EXPECT_EQ(g_EngState.Adapter, r.Adapter);
        // The reset put the depth to 0, so the 32 comes from the parser, whatever switches were
        // given.
        EXPECT_EQ(g_EngState.ColorDepth, r.ColorDepth);
        // Windowed mode is allowed after any parse in this table, also when "/windowed" is absent.
        EXPECT_EQ(g_EngState.bWindowedAllowed, 1);
    }
    engtest_ResetState();
    engtest_Parse({"game", "/safe", "/info", "/validate"});
    EXPECT_EQ(g_EngState.bSafeMode, 1);
    EXPECT_EQ(g_EngState.bShowInfo, 1);
    EXPECT_EQ(g_EngState.bValidate, 1);
    engtest_ResetState();
}

TEST(eng_CommandLine, MoreThan256TokensAreCut)
{
    engtest_ResetState();
    // With 300 tokens the last index is 299 and the table ends at 255. Were the tail read,
    // "/windowed" would set the flag checked below.
    std::vector<std::string> Tokens(300, "x");
    Tokens[0] = "game";
    Tokens[299] = "/windowed"; // beyond the table: never read
    debug_capture Capture;
    engtest_Parse(Tokens);
    EXPECT_EQ(g_EngState.Argc, ENG_MAX_ARGS);
    EXPECT_EQ(g_EngState.Params.Windowed, 0);
    EXPECT_TRUE(Capture.Contains("only the first 256"));

    // The same limit for the splitter: 300 short tokens and two more, but Out has room for exactly
    // ENG_MAX_ARGS pointers, so one write too many would land outside the vector.
    std::string Line;
    for (s32 i = 0; i < 300; i++)
        Line += "a ";
    Line += "\"quoted  token\" tail";
    std::vector<char> Buf(Line.begin(), Line.end());
    // The splitter takes a writable, zero-terminated buffer. The vector is a copy of the
    // characters without a terminator, so it is added here.
    Buf.push_back(0);
    std::vector<char*> Out(ENG_MAX_ARGS);
    EXPECT_EQ(eng_SplitCommandLine(Buf.data(), Out.data(), ENG_MAX_ARGS), ENG_MAX_ARGS);
    engtest_ResetState();
}

TEST(eng_CommandLine, SplitKeepsQuotedTokens)
{
    // An array and not a pointer to a literal, because the splitter takes writable text. Runs of
    // blanks and tabs separate tokens, quotes are dropped, blanks between quotes stay, and a quote
    // left open runs to the end of the line, which makes six tokens.
    char Line[] = "  game.exe  \"/size\" 800\t600 \"two words\" \"open end";
    char* Tok[8] = {};
    ASSERT_EQ(eng_SplitCommandLine(Line, Tok, 8), 6);
    EXPECT_STREQ(Tok[0], "game.exe");
    EXPECT_STREQ(Tok[1], "/size");
    EXPECT_STREQ(Tok[2], "800");
    EXPECT_STREQ(Tok[3], "600");
    EXPECT_STREQ(Tok[4], "two words");
    EXPECT_STREQ(Tok[5], "open end");
}

TEST(eng_DisplaySettings, SafeStartIgnoresSavedSettingsOnce)
{
    eng_settings_env Env;
    // What the options screen saved in an earlier run.
    g_EngState.Gamma = 2.0f;
    // The values are unlike the defaults (gamma 1, fullscreen, 640 x 480), so the starts below can
    // tell a file that was read from one that was ignored.
    g_EngState.ColorDepth = 32;
    g_EngState.Params.Windowed = 1;
    g_EngState.Params.BackBufferWidth = 800;
    g_EngState.Params.BackBufferHeight = 600;
    eng_SaveDisplaySettings();
    // Comparing the bytes also ties engtest_DisplayFile to the layout the engine writes, and the
    // tests with damaged files build on that.
    EXPECT_EQ(dumkin_test::ReadFileBytes(Env.SettingsFile("DisplaySettings.bin")),
              engtest_DisplayFile(2.0f, 32, 1, 800, 600));

    // A start with "/safe" and even a "/size": the defaults win.
    engtest_ResetState();
    engtest_Parse({"game", "/safe", "/size", "1024", "768", "/gamma", "2.5"});
    eng_LoadDisplaySettings();
    // Neither the saved 2.0 nor the 2.5 from the command line is used.
    EXPECT_EQ(g_EngState.Gamma, 1.0f);
    EXPECT_EQ(g_EngState.Params.Windowed, 0);
    EXPECT_EQ(g_EngState.Params.BackBufferWidth, 640u);
    EXPECT_EQ(g_EngState.Params.BackBufferHeight, 480u);
    // The load uses the flag up, so safe mode covers a single load and does not stick.
    EXPECT_EQ(g_EngState.bSafeMode, 0);

    // The next start reads the file again; "/gamma" and "/fullscreen" do not last.
    engtest_ResetState();
    engtest_Parse({"game", "/gamma", "0.7", "/fullscreen"});
    eng_LoadDisplaySettings();
    // The file wins over these two switches: 2.0 replaces 0.7, and the saved windowed flag
    // replaces "/fullscreen".
    EXPECT_EQ(g_EngState.Gamma, 2.0f);
    EXPECT_EQ(g_EngState.Params.Windowed, 1);
    EXPECT_EQ(g_EngState.Params.BackBufferWidth, 800u);
    EXPECT_EQ(g_EngState.Params.BackBufferHeight, 600u);
    EXPECT_EQ(g_EngState.ColorDepth, 32);

    // A size from the command line stays; the saved one is used only without it.
    engtest_ResetState();
    engtest_Parse({"game", "/size", "700", "500"});
    eng_LoadDisplaySettings();
    EXPECT_EQ(g_EngState.Params.BackBufferWidth, 700u);
    EXPECT_EQ(g_EngState.Params.BackBufferHeight, 500u);
}

// "/size" stays within 640 x 480 and the display's largest mode (16384 at
// most), and a size it changes is named in one line with what it became.
TEST(eng_DisplaySettings, CommandLineSizeIsBoundedWithALine)
{
    struct row
    {
        const char* pName;
        const char* pWidth;
        const char* pHeight;
        bool bChanged;
    };
    const row Rows[] = {
        {"within the display", "700", "500", false},
        {"below the smallest", "320", "200", true},
        {"beyond any display", "99999", "99999", true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        eng_settings_env Env;
        engtest_ResetState();
        engtest_Parse({"game", "/size", r.pWidth, r.pHeight});
        // The capture starts after the parse, so the line has to come from the load. The parser
        // has by then cut 99999 to ENG_MAX_SIZE, yet the line quotes the numbers as typed, so
        // these must be kept from the parse to the load.
        debug_capture Capture;
        eng_LoadDisplaySettings();
        const u32 W = g_EngState.Params.BackBufferWidth, H = g_EngState.Params.BackBufferHeight;
        // The upper limit depends on the display of the machine that runs the test, so the huge
        // size is only checked against bounds that hold everywhere.
        EXPECT_GE(W, 640u);
        EXPECT_GE(H, 480u);
        EXPECT_LE(W, (u32)ENG_MAX_SIZE);
        EXPECT_LE(H, (u32)ENG_MAX_SIZE);
        const std::string Line = std::string("/size ") + r.pWidth + " " + r.pHeight + " is outside";
        if (!r.bChanged)
        {
            EXPECT_EQ(W, 700u);
            EXPECT_EQ(H, 500u);
            EXPECT_FALSE(Capture.Contains("/size"));
            continue;
        }
        EXPECT_TRUE(Capture.Contains(Line));
        // W and H are read back from the state, so the line must name the size really in use,
        // whatever this display allows.
        EXPECT_TRUE(Capture.Contains("the back buffer is " + std::to_string(W) + " x " + std::to_string(H)));
        // The one changed row whose result is the same on any machine, because it is raised to the
        // smallest size.
        if (std::string(r.pWidth) == "320")
        {
            EXPECT_EQ(W, 640u);
            EXPECT_EQ(H, 480u);
        }
    }
    engtest_ResetState();
}

TEST(eng_DisplaySettings, BadOrShortFilesFallBackToDefaults)
{
    // Each damaged file gives a line (Line: a text of it).
    struct row
    {
        const char* pName;
        std::vector<u8> File;
        f32 Gamma;
        s32 Windowed;
        u32 Width, Height;
        const char* pLine;
    };
    std::vector<u8> Short = engtest_DisplayFile(1.5f, 32, 1, 800, 600);
    // Bytes 0 to 3 are a whole gamma, but only two of the four depth bytes are left. So gamma 1.5
    // is taken and the other fields stay as they were before the load.
    Short.resize(6); // gamma and half the depth
    std::vector<u8> Long = engtest_DisplayFile(1.5f, 32, 1, 800, 600);
    // The first 20 bytes remain a good file and the filler after them must not change any field.
    Long.resize(4096, 0x7F);
    // A bad field falls back alone and the rest of the file still counts: gamma 9 becomes 1.0
    // while 800 x 600 is kept. Width and height are refused together, so -800 x 600 gives 640 x
    // 480 and not 640 x 600. A stored depth of 16 still ends as 32.
    const row Rows[] = {
        {"gamma out of range", engtest_DisplayFile(9.0f, 32, 1, 800, 600), 1.0f, 1, 800, 600, "gamma 9 outside 0.5..3"},
        {"gamma not a number", engtest_DisplayFile(std::nanf(""), 32, 0, 800, 600), 1.0f, 0, 800, 600,
         "gamma at byte 0 is not a finite number"},
        {"size too small", engtest_DisplayFile(1.2f, 16, 1, 100, 100), 1.2f, 1, 640, 480, "size 100 x 100 refused"},
        {"size negative", engtest_DisplayFile(1.2f, 16, 1, -800, 600), 1.2f, 1, 640, 480, "size -800 x 600 refused"},
        {"size beyond any mode", engtest_DisplayFile(1.2f, 16, 1, 1 << 30, 1 << 30), 1.2f, 1, 640, 480, "refused"},
        {"windowed not a flag", engtest_DisplayFile(1.2f, 32, 7, 800, 600), 1.2f, 1, 800, 600,
         "windowed flag 7 is no flag (0 or 1), taken as 1"},
        {"short file", Short, 1.5f, 0, 0, 0,
         "DisplaySettings.bin: 6 bytes where 20 belong; the fields it holds whole are read, the others kept"},
        {"long file", Long, 1.5f, 1, 800, 600, "DisplaySettings.bin: more than 20 bytes where 20 belong"},
        {"empty file", {}, 1.0f, 0, 0, 0, ""},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        eng_settings_env Env;
        char Path[1024];
        ASSERT_TRUE(eng_GetSettingsPath("DisplaySettings.bin", Path, sizeof(Path))); // makes the folder
        EXPECT_EQ(Env.SettingsFile("DisplaySettings.bin"), Path);
        // data() of an empty vector may be null, so the empty file is written from a literal
        // instead.
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Env.SettingsFile("DisplaySettings.bin"),
                                                r.File.empty() ? (const void*)"" : r.File.data(), r.File.size()));
        engtest_ResetState();
        // A bare program name brings no size from the command line, which would otherwise take the
        // place of the one in the file.
        engtest_Parse({"game"});
        debug_capture Capture;
        eng_LoadDisplaySettings();
        EXPECT_EQ(g_EngState.Gamma, r.Gamma);
        EXPECT_EQ(g_EngState.Params.Windowed, r.Windowed);
        EXPECT_EQ(g_EngState.Params.BackBufferWidth, r.Width);
        EXPECT_EQ(g_EngState.Params.BackBufferHeight, r.Height);
        EXPECT_EQ(g_EngState.ColorDepth, 32);
        EXPECT_TRUE(Capture.Contains(r.pLine)) << Capture.Get();
    }
}

namespace
{
// The database of the worked example: one rule gives every card the flags slow
// and old; FarClip has a rule for every card and a later one for slow cards.
const char ENGTEST_DATABASE[] = "[ Flags : 2 ]\n"
                                "{ Vendor:d DeviceRange:dd DriverRange:dddd Name:s }\n"
                                "  0 0 0 0 0 0 0 \"Slow:old\"\n"
                                "  4318 1 2 0 0 0 0 \"other\"\n"
                                "[ FarClip : 1 ]\n"
                                "{ Flag:s Values:fff }\n"
                                "  \"\" 2000 6000 10000\n"
                                "[ FarClip : 1 ]\n"
                                "{ Flag:s Values:ff }\n"
                                "  \"slow\" 1000 2000\n"
                                "[ LODScale : 2 ]\n"
                                "{ Flag:s Values:ffff }\n"
                                "  \"\" 1 2 4 8\n"
                                "  \"other\" 100 100 100 100\n"
                                "[ DynamicLights : 1 ]\n"
                                "{ Flag:s Values:ddd }\n"
                                "  \"slow:old\" 2 4 6\n"
                                "[ FogDensity : 1 ]\n"
                                "{ Flag:s Values:fffffffff }\n"
                                "  \"\" 1 2 3 4 5 6 7 8 9\n"
                                "[ Unknown : 1 ]\n"
                                "{ Flag:s Values:f }\n"
                                "  \"\" 5\n";

// Writes the text to a file, names it to the engine and loads it. Saved performance settings are
// read in the same load, so a test that needs them puts PerformanceSettings2.bin in place first. A
// failed ASSERT here leaves only this helper; the calling test goes on.
void engtest_LoadDatabase(const eng_settings_env& Env, const char* pText)
{
    std::string Path = Env.Dir().File("ScalabilityDatabase.txt");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, pText, strlen(pText)));
    eng_SetScalabilityDatabaseName(Path.c_str());
    // The card must be known before the load, since the rules in the Flags section are matched
    // against it there. These numbers are the card the expected values assume.
    g_EngState.AdapterId.VendorId = 0x8086;
    g_EngState.AdapterId.DeviceId = 0x1234;
    eng_LoadScalabilityDatabase();
}
} // namespace

TEST(eng_Scalability, WorkedExampleByPreset)
{
    eng_settings_env Env;
    debug_capture Capture;
    engtest_LoadDatabase(Env, ENGTEST_DATABASE);
    // The first Flags rule has 0 for the vendor and both ranges, which fits any card, so this one
    // gets both names of "Slow:old".
    EXPECT_TRUE(eng_HasPerformanceFlag("slow"));
    EXPECT_TRUE(eng_HasPerformanceFlag("old"));
    EXPECT_FALSE(eng_HasPerformanceFlag("other")); // vendor 4318 is not this card
    EXPECT_FALSE(eng_HasPerformanceFlag("Slow"));  // stored in lower case, compared exactly
    // Slow, old and other: a flag counts as known when a rule names it, also if that rule does not
    // fit the card.
    EXPECT_EQ(g_EngState.KnownFlags.GetCount(), 3);
    EXPECT_EQ(eng_GetDetailLevel(), ENG_DETAIL_BALANCED);

    struct row
    {
        s32 Preset;
        f32 FarClip, LODScale, DynamicLights;
    };
    // Balanced with four values blends the middle two: (2 + 4) / 2.
    const row Rows[] = {{ENG_DETAIL_FASTEST, 1000, 1, 2}, {ENG_DETAIL_BALANCED, 1500, 3, 4}, {ENG_DETAIL_BEST, 2000, 8, 6}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Preset);
        eng_SetDetailLevel(r.Preset);
        // The later FarClip section applies because the card has the flag slow, so its values 1000
        // and 2000 replace the three general ones. Balanced with two values is their mean, 1500.
        EXPECT_EQ(eng_GetScalabilityValue("FarClip", -1, 0), r.FarClip);
        // Setting names are found in any case, unlike flags. The row for "other" does not apply,
        // so 1 2 4 8 is used and not 100.
        EXPECT_EQ(eng_GetScalabilityValue("lodscale", -1, 0), r.LODScale);
        EXPECT_EQ(eng_GetScalabilityValue("DynamicLights", -1, 0), r.DynamicLights);
    }
    // Nine letters do not fit a record: the section is refused, the default stands.
    EXPECT_EQ(eng_GetScalabilityValue("FogDensity", 0.25f, 0), 0.25f);
    EXPECT_TRUE(Capture.Contains("Values:fffffffff refused"));
    // An unknown name gives back the caller's default, and the search answers with
    // ENG_SCALABILITY_COUNT, one past the last index. That result must be checked before it is
    // used as an index.
    EXPECT_EQ(eng_GetScalabilityValue("FarKlip", 123.0f, 0), 123.0f);
    EXPECT_EQ(eng_FindScalabilitySetting("FarKlip"), ENG_SCALABILITY_COUNT);
}

TEST(eng_Scalability, ThreeValuesAndUserValues)
{
    eng_settings_env Env;
    engtest_LoadDatabase(Env, "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000");
    const s32 Presets[] = {ENG_DETAIL_FASTEST, ENG_DETAIL_BALANCED, ENG_DETAIL_BEST};
    const f32 Expected[] = {2000, 6000, 10000};
    // With three values each preset takes one of them directly and nothing is blended.
    for (s32 i = 0; i < 3; i++)
    {
        eng_SetDetailLevel(Presets[i]);
        EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 0), Expected[i]);
    }
    // The load gave the balanced value as the user value; custom reads it.
    eng_SetDetailLevel(ENG_DETAIL_CUSTOM);
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 0), 6000.0f);
    eng_SetScalabilityValue("FarClip", 50000);
    // The last argument 1 asks for the user value whatever the preset is. A user value is held
    // between the ends of the setting's values, so 50000 is stored as 10000, and -5 below as 2000.
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 1), 10000.0f);
    eng_SetScalabilityValue("FarClip", -5);
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 1), 2000.0f);
    // A position is the fraction of the way from the lowest to the highest value: 2000 + 0.75 *
    // (10000 - 2000) = 8000. Reading the position back must give the same fraction.
    eng_SetScalabilityPosition("FarClip", 0.75f);
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 1), 8000.0f);
    EXPECT_EQ(eng_GetScalabilityPosition("FarClip", 1), 0.75f);
    f32 Lo = 0, Hi = 0;
    EXPECT_EQ(eng_GetScalabilityRange("FarClip", &Lo, &Hi), 1);
    EXPECT_EQ(Lo, 2000.0f);
    EXPECT_EQ(Hi, 10000.0f);
    EXPECT_EQ(eng_GetScalabilityRange("WebDensity", &Lo, &Hi), 0);
    // "8000.00" is seven characters and a terminator, so it fills this buffer exactly.
    char Text[8];
    eng_GetScalabilityText("FarClip", Text, sizeof(Text), "", 1);
    EXPECT_STREQ(Text, "8000.00");
    // A setting without values keeps no user value.
    EXPECT_EQ(g_EngState.Scalability[eng_FindScalabilitySetting("WebDensity")].User, -1.0f);
}

TEST(eng_Scalability, PerformanceSettingsRoundTrip)
{
    eng_settings_env Env;
    engtest_LoadDatabase(Env, "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000");
    eng_SetScalabilityValue("FarClip", 3000);
    eng_SetDetailLevel(ENG_DETAIL_CUSTOM);
    // Temporaries a killed run left (the older visible name and the hidden
    // one) go with the next write, which leaves none of its own.
    char Path[1024];
    // Called for its side effect: it makes the settings folder that the two leftover files are
    // written into. Path itself is not used again.
    ASSERT_TRUE(eng_GetSettingsPath("PerformanceSettings2.bin", Path, sizeof(Path)));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Env.SettingsFile("PerformanceSettings2.bin.tmp"), "half", 4));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Env.SettingsFile(".PerformanceSettings2.bin.tmp"), "half", 4));
    eng_SavePerformanceSettings();
    // Ten settings of four bytes and the preset of four bytes: 44.
    EXPECT_EQ(dumkin_test::ReadFileBytes(Env.SettingsFile("PerformanceSettings2.bin")).size(), 44u);
    EXPECT_NE(access(Env.SettingsFile("PerformanceSettings2.bin.tmp").c_str(), F_OK), 0);
    EXPECT_NE(access(Env.SettingsFile(".PerformanceSettings2.bin.tmp").c_str(), F_OK), 0);

    engtest_LoadDatabase(Env, "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000");
    EXPECT_EQ(eng_GetDetailLevel(), ENG_DETAIL_CUSTOM);
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 0), 3000.0f);

    // A preset outside 0..3 and a value that is no number are not taken.
    std::vector<u8> Bytes = dumkin_test::ReadFileBytes(Env.SettingsFile("PerformanceSettings2.bin"));
    f32 NaN = std::nanf("");
    // FarClip is entry 7 of the table, so its value is at byte 28. The preset follows the ten
    // values, at byte 40.
    memcpy(&Bytes[7 * 4], &NaN, 4);
    s32 Preset = 9;
    memcpy(&Bytes[40], &Preset, 4);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Env.SettingsFile("PerformanceSettings2.bin"), Bytes));
    engtest_LoadDatabase(Env, "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000");
    EXPECT_EQ(eng_GetDetailLevel(), ENG_DETAIL_BALANCED);
    // The state is not reset between the two loads, so this also shows that a load drops the
    // earlier 3000 and the custom preset. -1 stands for no user value.
    EXPECT_EQ(g_EngState.Scalability[7].User, -1.0f);
    // This 6000 is the middle value for the balanced preset; it does not come from the user value,
    // which is empty here.
    EXPECT_EQ(eng_GetScalabilityValue("FarClip", 0, 0), 6000.0f);
}

// User values are bounded where they are read, as the screens bound them:
// between the ends of the setting's values, none for a setting without
// values; each with a line. A file of another size is read to the fields it
// holds, with a line. (2147483647 in a setting without values once reached a
// float-to-integer conversion at start-up.)
TEST(eng_Scalability, PerformanceValuesAreBoundedWhereRead)
{
    // Builds a file from the first few values. The rest are filled with -1, which means no user
    // value, so a row only spells out the settings up to the one it tests.
    auto File = [](std::vector<f32> Values, s32 Preset) {
        Values.resize(ENG_SCALABILITY_COUNT, -1.0f);
        std::vector<u8> Bytes(4 * ENG_SCALABILITY_COUNT + 4);
        memcpy(Bytes.data(), Values.data(), 4 * ENG_SCALABILITY_COUNT);
        memcpy(&Bytes[4 * ENG_SCALABILITY_COUNT], &Preset, 4);
        return Bytes;
    };
    // Table order: LODScale, DecimationRate, WaterDensity, WebDensity,
    // FogDensity, ParticleDensity, ShadowsEnabled, FarClip, TextureQuality,
    // DynamicLights. The database gives FarClip 2000..10000 only.
    std::vector<u8> Short = File({}, 3);
    // 30 bytes hold seven whole values, and the eighth, FarClip, starts at byte 28 and is cut
    // after two. It therefore keeps the 6000 the database gave it, and the preset, missing too,
    // stays balanced.
    Short.resize(30);
    std::vector<u8> Long = File({-1, -1, -1, -1, -1, -1, -1, 4000.0f}, 3);
    // The first 44 bytes stay valid and the filler runs up to 1 MiB. Only the 44 count, so FarClip
    // is 4000.
    Long.resize(1 << 20, 0x41);
    struct row
    {
        const char* pName;
        std::vector<u8> Bytes;
        f32 FarClip, TextureQuality;
        s32 Preset;
        const char* pLine;
    };
    const row Rows[] = {
        {"far clip of 1e30", File({-1, -1, -1, -1, -1, -1, -1, 1e30f}, 3), 10000.0f, -1.0f, 3,
         "PerformanceSettings2.bin: FarClip 1e+30 is outside 2000..10000, held to 10000"},
        {"far clip below its values", File({-1, -1, -1, -1, -1, -1, -1, -1e30f}, 3), 2000.0f, -1.0f, 3,
         "FarClip -1e+30 is outside 2000..10000, held to 2000"},
        {"a value for a setting without values", File({-1, -1, -1, -1, -1, -1, -1, 3000.0f, 2147483647.0f}, 3),
         3000.0f, -1.0f, 3,
         "PerformanceSettings2.bin: TextureQuality 2.14748e+09 refused, the setting has no values to bound it"},
        {"short file", Short, 6000.0f, -1.0f, ENG_DETAIL_BALANCED,
         "PerformanceSettings2.bin: 30 bytes where 44 belong; the fields it holds whole are read, the others kept"},
        {"long file", Long, 4000.0f, -1.0f, 3, "PerformanceSettings2.bin: more than 44 bytes where 44 belong"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        eng_settings_env Env;
        char Path[1024];
        ASSERT_TRUE(eng_GetSettingsPath("PerformanceSettings2.bin", Path, sizeof(Path)));
        // The file must be in place before the database is loaded, as that load reads it. It also
        // needs the database first, because the bounds come from the setting's values.
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Env.SettingsFile("PerformanceSettings2.bin"), r.Bytes));
        debug_capture Capture;
        engtest_LoadDatabase(Env, "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000");
        EXPECT_EQ(eng_GetDetailLevel(), r.Preset);
        // The stored field is read directly, because a query without the user flag would depend on
        // the preset.
        EXPECT_EQ(g_EngState.Scalability[eng_FindScalabilitySetting("FarClip")].User, r.FarClip);
        EXPECT_EQ(g_EngState.Scalability[eng_FindScalabilitySetting("TextureQuality")].User, r.TextureQuality);
        // No values means no user value either, so the query gives back the default it was passed,
        // even when the user value is asked for.
        EXPECT_EQ(eng_GetScalabilityValue("TextureQuality", 0.0f, 1), 0.0f);
        EXPECT_TRUE(Capture.Contains(r.pLine)) << Capture.Get();
    }
}

TEST(eng_Scalability, DeviceAndDriverRanges)
{
    struct row
    {
        const char* pName;
        const char* pRule;
        bool bMatch;
    };
    // This card: vendor 0x8086, device 0x1234, driver 0x00060005:00000010.
    const row Rows[] = {
        {"any card", "0 0 0 0 0 0 0", true},
        {"vendor low 16 bits", "0x18086 0 0 0 0 0 0", true},
        {"other vendor", "0x10DE 0 0 0 0 0 0", false},
        {"device in range", "0 0x1234 0x1234 0 0 0 0", true},
        {"device below range", "0 0x1235 0 0 0 0 0", false},
        {"device above range", "0 0 0x1233 0 0 0 0", false},
        {"driver at minimum", "0 0 0 0x10 0x60005 0 0", true},
        {"driver below minimum", "0 0 0 0x11 0x60005 0 0", false},
        {"driver above maximum", "0 0 0 0 0 0xF 0x60005", false},
        {"driver at maximum", "0 0 0 0 0 0x10 0x60005", true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        eng_settings_env Env;
        // In a rule 0 leaves that limit open. The driver numbers come as low word, high word for
        // the minimum and then for the maximum, so "0x11 0x60005" asks for at least
        // 0x00060005:00000011 and this card, at 00000010, misses it by one. Both ends of a range
        // belong to it. Only the low 16 bits of the vendor count: 0x18086 is taken as 0x8086.
        std::string Db = std::string("[ Flags : 1 ] { Vendor:d DeviceRange:dd DriverRange:dddd Name:s } ") + r.pRule +
                         " \"fast\"";
        std::string Path = Env.Dir().File("db.txt");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Db.data(), Db.size()));
        eng_SetScalabilityDatabaseName(Path.c_str());
        // The constructor of Env cleared the card, so it is filled in for each row, and before the
        // load that matches the rules against it.
        g_EngState.AdapterId.VendorId = 0x8086;
        g_EngState.AdapterId.DeviceId = 0x1234;
        g_EngState.AdapterId.DriverVersionHighPart = 0x60005;
        g_EngState.AdapterId.DriverVersionLowPart = 0x10;
        eng_LoadScalabilityDatabase();
        EXPECT_EQ(eng_HasPerformanceFlag("fast"), r.bMatch);
    }
}

namespace
{
// Both callbacks add to this one log, so the test can check the order across releases and
// restores. The context pointer is a text naming the record.
std::vector<std::string> s_EngTestCalls;
void engtest_Release(void* p)
{
    s_EngTestCalls.push_back(std::string("release ") + (const char*)p);
}
void engtest_Restore(void* p)
{
    s_EngTestCalls.push_back(std::string("restore ") + (const char*)p);
}
} // namespace

TEST(eng_ResetHandlers, OrderReuseAndOneShot)
{
    eng_state& E = g_EngState;
    // Handles are indices into this global table, so it must be empty for the first three to be 0,
    // 1 and 2. The count of free records is cleared with it, or an old index could be handed out
    // for a record that is gone.
    E.ResetHandlers.Clear();
    E.FreeResetCount = 0;
    E.bDeviceLost = 0;
    s_EngTestCalls.clear();

    // The last argument makes a record one-shot: b is freed after its first restore. c has no
    // release callback and must simply be passed over when the device is lost.
    s32 a = eng_RegisterResetHandler((void*)"a", engtest_Release, engtest_Restore, 0);
    s32 b = eng_RegisterResetHandler((void*)"b", engtest_Release, engtest_Restore, 1);
    s32 c = eng_RegisterResetHandler((void*)"c", nullptr, engtest_Restore, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);

    debug_capture Capture;
    for (s32 i = 0; i < 5; i++)
        eng_DeviceLost();
    // Five calls are one loss and four duplicates. Duplicates 1, 2 and 4 give a line and 3 does
    // not, which keeps repeated losses from filling the log.
    EXPECT_EQ(Capture.Get(), "Lost D3D Device\nLost D3D Device (duplicate 1)\nLost D3D Device (duplicate 2)\n"
                             "Lost D3D Device (duplicate 4)\n");
    eng_DeviceRestored();
    EXPECT_EQ(E.bDeviceLost, 0);
    // Each release appears once although the loss was reported five times. Releases come first,
    // then restores, both in the order of registration.
    const std::vector<std::string> Expected = {"release a", "release b", "restore a", "restore b", "restore c"};
    EXPECT_EQ(s_EngTestCalls, Expected);

    // The one-shot record is free now and is the next one handed out.
    EXPECT_EQ(E.ResetHandlers[b].bActive, 0);
    EXPECT_EQ(eng_RegisterResetHandler((void*)"d", nullptr, nullptr, 0), b);

    // Two freed records come back last freed first; a free one is not freed twice.
    eng_UnregisterResetHandler(a);
    eng_UnregisterResetHandler(c);
    // If the second call put c on the free list again, the next two registrations would both get c
    // and share one record, instead of c and then a.
    eng_UnregisterResetHandler(c);
    EXPECT_EQ(eng_RegisterResetHandler(nullptr, nullptr, nullptr, 0), c);
    EXPECT_EQ(eng_RegisterResetHandler(nullptr, nullptr, nullptr, 0), a);
    // Both freed records are taken and b is held by "d", so the table has to grow.
    EXPECT_EQ(eng_RegisterResetHandler(nullptr, nullptr, nullptr, 0), 3);
    E.ResetHandlers.Clear();
    E.FreeResetCount = 0;
}

TEST(eng_Views, ActiveListKeepsOrder)
{
    eng_state& E = g_EngState;
    // The list of active views is global, so it is emptied first.
    for (s32 i = 0; i < ENG_MAX_VIEWS; i++)
        eng_DeactivateView(i);
    eng_ActivateView(2);
    eng_ActivateView(5);
    // View 2 is active already, so this adds nothing and the order stays 2, 5, 0. Taking 2 out
    // then closes the gap and leaves 5, 0.
    eng_ActivateView(2);
    eng_ActivateView(0);
    EXPECT_EQ(eng_GetActiveViewCount(), 3);
    eng_DeactivateView(2);
    ASSERT_EQ(eng_GetActiveViewCount(), 2);
    EXPECT_EQ(eng_GetActiveView(0), &E.Views[5]);
    EXPECT_EQ(eng_GetActiveView(1), &E.Views[0]);
    // The mask has a bit for each view index, not for its place in the list: 32 + 1 = 33.
    EXPECT_EQ(eng_GetActiveViewMask(), (1u << 5) | 1u);
    // Indices outside the table are ignored, so the count stays at 2.
    eng_ActivateView(8);
    eng_DeactivateView(-1);
    EXPECT_EQ(eng_GetActiveViewCount(), 2);

    view V;
    V.SetViewport(1, 2, 300, 200);
    // View 5 is first in the active list, so the viewport set through its index must be seen
    // through the list as well.
    eng_SetView(V, 5);
    s32 L, T, R, B;
    eng_GetActiveView(0)->GetViewport(&L, &T, &R, &B);
    EXPECT_EQ(R, 300);
    eng_DeactivateView(5);
    eng_DeactivateView(0);
}

// The cache folder's draw-state list as the start reads it: no file is no
// list and nothing to say; a file that cannot be read, or that the reader
// refuses (a list the earlier version wrote, its checksum summed from
// another start than FNV-1a's), says why, naming the file.
TEST(eng_DrawStates, ListFileReadOrWhyNot)
{
    dumkin_test::temp_dir Dir;
    gldev_draw_state Record = {};
    Record.FVF = D3DFVF_XYZ;
    Record.Stride = 12;
    Record.Type = D3DPT_TRIANGLELIST;
    const std::vector<u8> Current = gldev_WriteDrawStates({Record});
    ASSERT_FALSE(Current.empty());
    std::vector<u8> Earlier = Current;
    Earlier[8] = 1; // the version word
    // The checksum is the last eight bytes, low byte first, and covers what stands before it. It
    // is summed again after the version word changed, so the file matches what its own writer
    // would have made.
    const size_t Body = Earlier.size() - sizeof(u64);
    const u64 EarlierSum = q_Fnv1a64(Earlier.data(), Body, 1469598103934665603ull);
    for (u32 b = 0; b < 8; b++)
        Earlier[Body + b] = static_cast<u8>(EarlierSum >> (8 * b));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("current.bin"), Current));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("earlier.bin"), Earlier));
    ASSERT_EQ(mkdir(Dir.File("folder.bin").c_str(), 0700), 0);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("locked.bin"), Current));
    // The content is good, so only the missing permission can make this file fail.
    ASSERT_EQ(chmod(Dir.File("locked.bin").c_str(), 0), 0);
    struct row
    {
        const char* pFile;
        bool bList;
        const char* pWhy; // "" nothing to say
        const char* pLogged;
    };
    const row Rows[] = {
        {"current.bin", true, "", ""},
        {"missing.bin", false, "", ""},
        {"folder.bin", false, "folder.bin\" is a folder, not a file", "is a folder, not a file"},
        {"earlier.bin", false, "earlier.bin\" is refused by its reader",
         "a list of another version (1, records of 2136 bytes)"},
        // Root reads it all the same: that case only where permissions hold.
        {"locked.bin", false, "locked.bin\" cannot be read: Permission denied", "Permission denied"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pFile);
        if (!std::strcmp(r.pFile, "locked.bin") && geteuid() == 0)
            continue;
        // Three records and a stale text go in, so the checks below show that the reader replaces
        // both, also when it fails or finds no file.
        std::vector<gldev_draw_state> Records(3);
        char Why[1200] = "stale";
        debug_capture Capture;
        EXPECT_EQ(eng_ReadDrawStatesFile(Dir.File(r.pFile).c_str(), Records, Why, (s32)sizeof(Why)), r.bList);
        EXPECT_EQ(Records.size(), r.bList ? 1u : 0u);
        // A missing file returns false like a refused one; only an empty reason tells the two
        // apart.
        if (r.pWhy[0])
        {
            EXPECT_NE(std::strstr(Why, r.pWhy), nullptr) << Why;
        }
        else
        {
            EXPECT_STREQ(Why, "");
        }
        EXPECT_TRUE(Capture.Contains(r.pLogged)) << Capture.Get();
        // Where no line is expected, the log has to be empty, since looking for an empty text
        // would not notice a stray message.
        if (!r.pLogged[0])
        {
            EXPECT_EQ(Capture.Get(), "");
        }
    }
}
