// The user's settings files: damaged and absurd fixtures through the game's
// readers (with the loaders' size check: at most one byte more than belongs
// is read) and through "dumkin-data settings check" and "dump": the same
// verdict, and each line the game logged in the tool's words.
#include "verdict_test.h"

#include "Apps/Tolvane/Settings/Settings.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "q_bitmap.h"
#include "q_memory.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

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

// The files the game writes in the user's folders, each made by the game's
// own writer in the folders of the environment: "dumkin-data check FILE"
// sends each to the reader the game reads it with and says what "GROUP check
// FILE" says (by the game's name in any letter case; a save's level record
// with its save); the files the game writes and never reads are named as
// such. Before, "AudioSettings.bin" as the game writes it (volumes of 100)
// was checked as a string table and refused.
TEST(SettingsVerdict, CheckSendsEachFileTheGameWritesToItsOwnReader)
{
    namespace fs = std::filesystem;
    dumkin_test::temp_dir Home;
    const std::string Run = Home.File("run");
    ASSERT_EQ(::mkdir(Run.c_str(), 0700), 0);
    dumkin_test::scoped_env Config("XDG_CONFIG_HOME", Home.File("cfg"));
    dumkin_test::scoped_env Data("XDG_DATA_HOME", Home.File("share"));
    dumkin_test::scoped_env Runtime("XDG_RUNTIME_DIR", Run);
    const std::string Settings = Home.File("cfg/The Dumkin Demo"), Saves = Home.File("share/The Dumkin Demo");

    // The settings as the game writes them at quit, the control map as its
    // controls screen does, and the instance lock of a run.
    ASSERT_TRUE(WriteAudioSettings(audio_settings()));
    ASSERT_TRUE(WriteCameraSettings(camera_settings()));
    eng_SetDefaultDisplaySettings();
    g_EngState.Params.Windowed = 1;
    g_EngState.Params.BackBufferWidth = 800;
    g_EngState.Params.BackBufferHeight = 600;
    eng_SaveDisplaySettings();
    const std::string Database = Home.File("ScalabilityDatabase.txt");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Database, SETTINGSVERDICT_DATABASE, std::strlen(SETTINGSVERDICT_DATABASE)));
    eng_StartScalability(Database.c_str());
    eng_StartPerformanceSettings();
    eng_SavePerformanceSettings();
    control_map Map;
    Map.SetDefaults();
    ASSERT_TRUE(Map.Save());
    ASSERT_TRUE(eng_AcquireInstanceLock());
    eng_ReleaseInstanceLock();

    // A save made in a level outside the chapter table: the save, its level
    // record and its picture, as the save store writes them.
    fs::create_directories(Saves);
    save_header H;
    std::memset(&H, 0, sizeof(H));
    H.Chapter = 1;
    H.SaveTime = 1797174991;
    // The save block of a world without objects or layers, as the save-state manager captures it.
    g_SaveMgr.SetLayerHooks({nullptr, nullptr, nullptr});
    g_SaveMgr.SaveState();
    u8* pBlock = nullptr;
    s32 BlockSize = 0;
    g_SaveMgr.WriteBuffer(&pBlock, &BlockSize);
    ASSERT_NE(pBlock, nullptr);
    s32 Size = 0;
    u8* pImage = savefile_BuildImage("Hamlet - 1", H, pBlock, BlockSize, &Size);
    q_free(pBlock);
    g_SaveMgr.Reset();
    ASSERT_NE(pImage, nullptr);
    const std::string Save = Saves + "/Hamlet - 1.dumkin";
    EXPECT_TRUE(safefile_Write(Save.c_str(), pImage, Size));
    q_free(pImage);
    char Record[256];
    const s32 Length = savefile_BuildSideRecord(Record, sizeof(Record), H.SaveTime, "Hamlet", nullptr, 0, H.SaveTime);
    ASSERT_GT(Length, 0);
    EXPECT_TRUE(safefile_Write((Saves + "/Hamlet - 1.level").c_str(), Record, Length));
    u32 Pixels[8 * 8] = {};
    qbitmap Picture;
    Picture.Setup(QBM_FMT_32_ARGB_8888, 8, 8, 0, Pixels, 0, nullptr);
    EXPECT_TRUE(Picture.Save((Saves + "/Hamlet - 1.qbmp").c_str()));
    // A record whose save is gone, a temporary a stopped run left, and the
    // audio settings under their name in other letter case.
    EXPECT_TRUE(safefile_Write((Saves + "/Gone - 2.level").c_str(), Record, Length));
    fs::copy_file(Settings + "/AudioSettings.bin", Settings + "/.AudioSettings.bin.tmp");
    fs::create_directories(Home.File("copy"));
    fs::copy_file(Settings + "/AudioSettings.bin", Home.File("copy/audiosettings.BIN"));

    struct row
    {
        std::string Path;
        const char* pGroup;   // the group whose check it is; null: the game never reads it
        std::string Checked;  // the file that group checks ("" Path)
        int Status;
        const char* pSays;
    };
    const row Rows[] = {
        {Settings + "/AudioSettings.bin", "settings", "", 0, "the game's reader accepts it"},
        {Settings + "/CameraSettings.bin", "settings", "", 0, "the game's reader accepts it"},
        {Settings + "/DisplaySettings.bin", "settings", "", 0, "the game's reader accepts it"},
        // No database at hand (no data folder here): its values' range is the data's.
        {Settings + "/PerformanceSettings2.bin", "settings", "", 3, "the game's reader cannot judge it here"},
        {Settings + "/WembleControlSetup3.bin", "controls", "", 0, "the game's reader accepts it"},
        {Home.File("copy/audiosettings.BIN"), "settings", "", 0, "the game's reader accepts it"},
        // No data folder holds the level a save comes back in.
        {Save, "save", "", 3, "the game's reader cannot judge it here"},
        {Saves + "/Hamlet - 1.level", "save", Save, 3, "comes back in the level \"Hamlet\" (the record beside it"},
        {Saves + "/Hamlet - 1.qbmp", "bitmap", "", 0, "the game's reader accepts it"},
        {Saves + "/Gone - 2.level", nullptr, "", 1,
         "the game's reader refuses it: no save beside it has it as its level record"},
        {Run + "/The Dumkin.lock", nullptr, "", 0, "the game's instance lock, which it only locks"},
        {Settings + "/.AudioSettings.bin.tmp", nullptr, "", 0,
         "a temporary the game writes while it replaces \"AudioSettings.bin\""},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Path);
        ASSERT_TRUE(fs::is_regular_file(r.Path));
        const verdict_test::run Any = verdict_test::Tool({"check", r.Path});
        EXPECT_EQ(Any.Status, r.Status) << Any.Out << Any.Err;
        EXPECT_NE(Any.Out.find(r.pSays), std::string::npos) << Any.Out << Any.Err;
        if (!r.pGroup)
            continue;
        const std::string Checked = r.Checked.empty() ? r.Path : r.Checked;
        const verdict_test::run Group = verdict_test::Tool({r.pGroup, "check", Checked});
        EXPECT_EQ(Any.Out, Group.Out);
        EXPECT_EQ(Any.Status, Group.Status);
        EXPECT_NE(Any.Err.find("'" + Checked + "' is checked as " + r.pGroup + " (dumkin-data " + r.pGroup + " check)"),
                  std::string::npos)
            << Any.Err;
    }
    // With the database the performance settings are judged: as written, accepted.
    const verdict_test::run Given = verdict_test::Tool({"settings", "check", Settings + "/PerformanceSettings2.bin", Database});
    EXPECT_EQ(Given.Status, 0) << Given.Out << Given.Err;
}
