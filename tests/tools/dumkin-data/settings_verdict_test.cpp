// The user's settings files: damaged and absurd fixtures through the game's
// readers (with the loaders' size check: at most one byte more than belongs
// is read) and through "dumkin-data settings check" and "dump": the same
// verdict, and each line the game logged in the tool's words.
#include "verdict_test.h"

#include "Apps/Tolvane/Settings/Settings.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"

#include <cstring>

namespace
{
std::vector<unsigned char> settingsverdict_Words(const std::vector<u32>& Words)
{
    std::vector<unsigned char> Out;
    for (u32 w : Words)
        for (int i = 0; i < 4; i++)
            Out.push_back(static_cast<unsigned char>(w >> (8 * i)));
    return Out;
}

u32 settingsverdict_Bits(f32 f)
{
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The ten user values (table order: ..., FarClip 7, TextureQuality 8, ...) and the preset.
std::vector<unsigned char> settingsverdict_Performance(f32 FarClip, f32 TextureQuality, u32 Preset)
{
    std::vector<u32> Words(10, settingsverdict_Bits(-1.0f));
    Words[7] = settingsverdict_Bits(FarClip);
    Words[8] = settingsverdict_Bits(TextureQuality);
    Words.push_back(Preset);
    return settingsverdict_Words(Words);
}

const char SETTINGSVERDICT_DATABASE[] = "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000\n";

// The game's reader of each file, as its loader calls it.
bool settingsverdict_Load(const std::string& Name, const std::string& Path, const std::string& Database,
                          const std::vector<unsigned char>& Bytes)
{
    auto Size = [&](s32 Belong) { return static_cast<s32>(std::min(Bytes.size(), static_cast<size_t>(Belong) + 1)); };
    if (Name == "AudioSettings.bin")
    {
        audio_settings A;
        return settings_DecodeAudio(Bytes.data(), Size(SETTINGS_AUDIO_BYTES), A, Path.c_str());
    }
    if (Name == "CameraSettings.bin")
    {
        camera_settings C;
        return settings_DecodeCamera(Bytes.data(), Size(SETTINGS_CAMERA_BYTES), C, Path.c_str());
    }
    if (Name == "DisplaySettings.bin")
    {
        g_EngState.Params.BackBufferWidth = 0;
        eng_ApplyDisplaySettings(Bytes.data(), Size(ENG_DISPLAY_SETTINGS_BYTES), 0, 0);
        return true;
    }
    eng_StartScalability(Database.c_str());
    eng_ApplyPerformanceSettings(Bytes.data(), Size(ENG_PERFORMANCE_SETTINGS_BYTES));
    return true;
}
} // namespace

TEST(SettingsVerdict, DamagedAndAbsurdFiles)
{
    struct row
    {
        std::string Name, File;
        std::vector<unsigned char> Bytes;
        bool bAccepted;
        std::string Logs;
    };
    const f32 Inf = std::numeric_limits<f32>::infinity();
    const std::vector<unsigned char> Audio =
        settingsverdict_Words({settingsverdict_Bits(80), settingsverdict_Bits(60), settingsverdict_Bits(40), 1});
    const std::vector<unsigned char> Display =
        settingsverdict_Words({settingsverdict_Bits(1.5f), 32, 1, 800, 600});
    const std::vector<row> Rows = {
        {"audio as written", "AudioSettings.bin", Audio, true, ""},
        {"audio volumes of 1e30", "AudioSettings.bin",
         settingsverdict_Words({settingsverdict_Bits(1e30f), settingsverdict_Bits(-1e30f), settingsverdict_Bits(Inf), 1}),
         true, "music volume 1e+30 is outside 0..100, held to 100"},
        {"audio one byte long", "AudioSettings.bin", verdict_test::Append(Audio, {0}), false,
         "more than 16 bytes where 16 belong"},
        {"audio cut", "AudioSettings.bin", verdict_test::Cut(Audio, 6), false, "6 bytes where 16 belong"},
        {"camera as written", "CameraSettings.bin", settingsverdict_Words({0, 1, 1}), true, ""},
        {"camera of 16 bytes", "CameraSettings.bin", settingsverdict_Words({0, 1, 1, 0}), false,
         "more than 12 bytes where 12 belong"},
        {"camera of a megabyte", "CameraSettings.bin", std::vector<unsigned char>(1 << 20, 1), false,
         "more than 12 bytes where 12 belong"},
        {"camera flag of 2", "CameraSettings.bin", settingsverdict_Words({2, 0, 1}), true,
         "third-person inversion 2 is no flag (0 or 1), taken as 1"},
        {"display as written", "DisplaySettings.bin", Display, true, ""},
        {"display of 6 bytes", "DisplaySettings.bin", verdict_test::Cut(Display, 6), true,
         "6 bytes where 20 belong; the fields it holds whole are read, the others kept"},
        {"display gamma of 9", "DisplaySettings.bin", verdict_test::Put32(Display, 0, settingsverdict_Bits(9.0f)),
         true, "gamma 9 outside 0.5..3, using 1"},
        {"performance as written", "PerformanceSettings2.bin", settingsverdict_Performance(4000, -1, 3), true, ""},
        {"performance of 1e30", "PerformanceSettings2.bin", settingsverdict_Performance(1e30f, -1, 3), true,
         "FarClip 1e+30 is outside 2000..10000, held to 10000"},
        {"performance of 2147483647", "PerformanceSettings2.bin",
         settingsverdict_Performance(4000, 2147483647.0f, 3), true,
         "TextureQuality 2.14748e+09 refused, the setting has no values to bound it; none kept"},
        {"performance preset of 9", "PerformanceSettings2.bin", settingsverdict_Performance(4000, -1, 9), true,
         "preset 9 outside 0..3"},
    };
    dumkin_test::temp_dir Dir;
    const std::string Database = Dir.File("ScalabilityDatabase.txt");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Database, SETTINGSVERDICT_DATABASE, std::strlen(SETTINGSVERDICT_DATABASE)));
    int n = 0;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        const std::string Folder = Dir.File("row" + std::to_string(n++));
        ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
        const std::string Path = Folder + "/" + r.File;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.Bytes));
        const verdict_test::game G =
            verdict_test::Game([&] { return settingsverdict_Load(r.File, Path, Database, r.Bytes); });
        std::string Log;
        for (const std::string& l : G.Lines)
            Log += l + "\n";
        ASSERT_EQ(G.bAccepted, r.bAccepted) << "the fixture does not show its case; the game logged:\n" << Log;
        EXPECT_NE(Log.find(r.Logs), std::string::npos) << Log;
        if (r.Logs.empty())
        {
            EXPECT_TRUE(Log.empty()) << Log;
        }
        const verdict_test::run Check = verdict_test::Tool({"settings", "check", Path, Database});
        EXPECT_EQ(Check.Status, G.bAccepted ? 0 : 1) << Check.Out << Check.Err;
        EXPECT_NE(Check.Out.find(G.bAccepted ? "the game's reader accepts it" : "the game's reader refuses it: "),
                  std::string::npos)
            << Check.Out;
        const verdict_test::run Dump = verdict_test::Tool({"settings", "dump", Path, Database});
        EXPECT_EQ(Dump.Status, G.bAccepted ? 0 : 1) << Dump.Out << Dump.Err;
        for (const std::string& l : G.Lines)
        {
            EXPECT_NE(Check.Out.find(verdict_test::Reason(l)), std::string::npos) << l << "\n" << Check.Out;
            EXPECT_NE(Dump.Err.find(verdict_test::Reason(l)), std::string::npos) << l << "\n" << Dump.Err;
        }
    }
    // The values the game takes, and a file of no settings name.
    const std::string Absurd = Dir.File("row1/AudioSettings.bin");
    const verdict_test::run Dump = verdict_test::Tool({"settings", "dump", Absurd});
    EXPECT_EQ(Dump.Status, 0);
    EXPECT_NE(Dump.Out.find("music volume 100\nsound-effect volume 0\nvoice volume 100\n"), std::string::npos)
        << Dump.Out;
    EXPECT_EQ(verdict_test::Tool({"settings", "check", Database}).Status, 2);
}
