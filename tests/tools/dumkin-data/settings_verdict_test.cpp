// The user's settings files: damaged and absurd fixtures through the game's
// readers (with the loaders' size check: at most one byte more than belongs
// is read) and through "dumkin-data settings check" and "dump": the same
// verdict, and each line the game logged in the tool's words.
#include "verdict_test.h"

#include "Apps/Tolvane/Settings/Settings.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "q_bitmap.h"
#include "q_memory.h"
#include "q_safefile.h"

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
// own writer in the folders of the environment, or named by the game's own
// names and rules (its file-name constants, its temporary names, its log
// folder): "dumkin-data check FILE" sends each to the reader the game reads
// it with and says what "GROUP check FILE" says (by the game's name in any
// letter case; a save's level record with its save); the files the game
// writes and never reads are named as such. A name the game changes changes
// here with it. Before, "AudioSettings.bin" as the game writes it (volumes
// of 100) was checked as a string table and refused.
TEST(SettingsVerdict, CheckSendsEachFileTheGameWritesToItsOwnReader)
{
    namespace fs = std::filesystem;
    dumkin_test::temp_dir Home;
    const std::string Run = Home.File("run");
    ASSERT_EQ(::mkdir(Run.c_str(), 0700), 0);
    dumkin_test::scoped_env Config("XDG_CONFIG_HOME", Home.File("cfg"));
    dumkin_test::scoped_env Data("XDG_DATA_HOME", Home.File("share"));
    dumkin_test::scoped_env Cache("XDG_CACHE_HOME", Home.File("cache"));
    dumkin_test::scoped_env Runtime("XDG_RUNTIME_DIR", Run);
    const auto In = [](const std::string& Folder, const char* pName) { return Folder + "/" + pName; };
    const auto TempOf = [](const std::string& Path) {
        char Temp[1100];
        EXPECT_TRUE(q_SafeTempName(Path.c_str(), Temp, sizeof(Temp)));
        return std::string(Temp);
    };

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
    // The folders as the game makes them.
    char Folder[1100];
    ASSERT_TRUE(eng_GetSettingsPath("", Folder, sizeof(Folder)));
    const std::string Settings = Folder;
    ASSERT_TRUE(eng_GetCachePath("", Folder, sizeof(Folder)));
    const std::string CacheFolder = Folder;
    const std::string Saves = Home.File("share/The Dumkin Demo");
    // The draw-state list where the game keeps it, by the game's writer.
    gldev_draw_state Drawn = {};
    Drawn.FVF = D3DFVF_XYZ;
    Drawn.Stride = 12;
    Drawn.Type = D3DPT_TRIANGLELIST;
    const std::vector<u8> List = gldev_WriteDrawStates({Drawn});
    ASSERT_TRUE(eng_GetCachePath(ENG_DRAW_STATES_FILE, Folder, sizeof(Folder)));
    ASSERT_TRUE(q_SafeWriteFile(Folder, List.data(), static_cast<s32>(List.size())));
    // The developer logs, in the log folder the program makes behind its switch.
    ASSERT_TRUE(eng_GetSettingsPath(SETTINGS_LOG_FOLDER, Folder, sizeof(Folder)));
    const std::string Logs = Folder;
    fs::create_directories(Logs);
    char NpcLog[80];
    NPCObject::MakeLogFileName("Guard 1", NpcLog, static_cast<s32>(sizeof(NpcLog)));
    for (const char* pLog : {COLLMESH_STATS_FILE, static_cast<const char*>(NpcLog)})
        ASSERT_TRUE(dumkin_test::WriteFileBytes(In(Logs, pLog), "a line\n", 7));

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
    // The save's name and those of its picture and level record, by the game's rules.
    char Name[SAVE_FILE_NAME_SIZE], Side[SAVE_FILE_NAME_SIZE], Picture[SAVE_FILE_NAME_SIZE];
    ASSERT_TRUE(savefile_MakeFileName(Name, sizeof(Name), "Hamlet", 1));
    ASSERT_TRUE(savefile_SiblingName(Side, sizeof(Side), Name, SAVE_SIDE_EXTENSION));
    ASSERT_TRUE(savefile_SiblingName(Picture, sizeof(Picture), Name, SAVE_PICTURE_EXTENSION));
    const std::string Save = In(Saves, Name);
    EXPECT_TRUE(safefile_Write(Save.c_str(), pImage, Size));
    q_free(pImage);
    char Record[256];
    const s32 Length = savefile_BuildSideRecord(Record, sizeof(Record), H.SaveTime, "Hamlet", nullptr, 0, H.SaveTime);
    ASSERT_GT(Length, 0);
    EXPECT_TRUE(safefile_Write(In(Saves, Side).c_str(), Record, Length));
    u32 Pixels[8 * 8] = {};
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, 8, 8, 0, Pixels, 0, nullptr);
    EXPECT_TRUE(Bitmap.Save(In(Saves, Picture).c_str()));
    // A record whose save is gone, temporaries a stopped run left (of a
    // settings file, of the draw-state list, of a save), and the audio
    // settings under their name in other letter case.
    char Gone[SAVE_FILE_NAME_SIZE], GoneSide[SAVE_FILE_NAME_SIZE];
    ASSERT_TRUE(savefile_MakeFileName(Gone, sizeof(Gone), "Gone", 2));
    ASSERT_TRUE(savefile_SiblingName(GoneSide, sizeof(GoneSide), Gone, SAVE_SIDE_EXTENSION));
    EXPECT_TRUE(safefile_Write(In(Saves, GoneSide).c_str(), Record, Length));
    const std::string Audio = In(Settings, SETTINGS_AUDIO_FILE);
    for (const std::string& Temp : {TempOf(Audio), TempOf(In(CacheFolder, ENG_DRAW_STATES_FILE)), TempOf(Save)})
        fs::copy_file(Audio, Temp);
    fs::create_directories(Home.File("copy"));
    fs::copy_file(Audio, Home.File("copy/audiosettings.BIN"));

    struct row
    {
        std::string Path;
        const char* pGroup;   // the group whose check it is; null: the game never reads it
        std::string Checked;  // the file that group checks ("" Path)
        int Status;
        std::string Says;
    };
    const row Rows[] = {
        {Audio, "settings", "", 0, "the game's reader accepts it"},
        {In(Settings, SETTINGS_CAMERA_FILE), "settings", "", 0, "the game's reader accepts it"},
        {In(Settings, ENG_DISPLAY_SETTINGS_FILE), "settings", "", 0, "the game's reader accepts it"},
        // No database at hand (no data folder here): its values' range is the data's.
        {In(Settings, ENG_PERFORMANCE_SETTINGS_FILE), "settings", "", 3, "the game's reader cannot judge it here"},
        {In(Settings, CONTROL_MAP_FILE_NAME), "controls", "", 0, "the game's reader accepts it"},
        {Home.File("copy/audiosettings.BIN"), "settings", "", 0, "the game's reader accepts it"},
        {In(CacheFolder, ENG_DRAW_STATES_FILE), "drawstates", "", 0, "the game's reader accepts it"},
        // No data folder holds the level a save comes back in.
        {Save, "save", "", 3, "the game's reader cannot judge it here"},
        {In(Saves, Side), "save", Save, 3, "comes back in the level \"Hamlet\" (the record beside it"},
        {In(Saves, Picture), "bitmap", "", 0, "the game's reader accepts it"},
        {In(Saves, GoneSide), nullptr, "", 1,
         "the game's reader refuses it: no save beside it has it as its level record"},
        {In(Run, ENG_INSTANCE_LOCK_NAME), nullptr, "", 0, "the game's instance lock, which it only locks"},
        {TempOf(Audio), nullptr, "", 0,
         std::string("a temporary the game writes while it replaces \"") + SETTINGS_AUDIO_FILE + "\""},
        {TempOf(In(CacheFolder, ENG_DRAW_STATES_FILE)), nullptr, "", 0,
         std::string("a temporary the game writes while it replaces \"") + ENG_DRAW_STATES_FILE + "\""},
        {TempOf(Save), nullptr, "", 0, "a temporary the game writes while it replaces \"" + std::string(Name) + "\""},
        {In(Logs, COLLMESH_STATS_FILE), nullptr, "", 0, "a log the game writes behind its developer switch"},
        {In(Logs, NpcLog), nullptr, "", 0, "a log the game writes behind its developer switch"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Path);
        ASSERT_TRUE(fs::is_regular_file(r.Path));
        const verdict_test::run Any = verdict_test::Tool({"check", r.Path});
        EXPECT_EQ(Any.Status, r.Status) << Any.Out << Any.Err;
        EXPECT_NE(Any.Out.find(r.Says), std::string::npos) << Any.Out << Any.Err;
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
    const std::string Performance = In(Settings, ENG_PERFORMANCE_SETTINGS_FILE);
    const verdict_test::run Given = verdict_test::Tool({"settings", "check", Performance, Database});
    EXPECT_EQ(Given.Status, 0) << Given.Out << Given.Err;
    // A data folder given to a check that judges nothing against one is not
    // used, and said so.
    const verdict_test::run WithData = verdict_test::Tool({"check", "--data", Home.Path(), Audio});
    EXPECT_EQ(WithData.Status, 0) << WithData.Out << WithData.Err;
    EXPECT_NE(WithData.Err.find("is checked as settings (dumkin-data settings check); that check judges nothing "
                                "against a data folder"),
              std::string::npos)
        << WithData.Err;
}
