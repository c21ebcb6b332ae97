// dumkin-data settings: the user's settings files ("AudioSettings.bin",
// "CameraSettings.bin", "DisplaySettings.bin", "PerformanceSettings2.bin"),
// known by their file names. "check" prints the game's verdict, "dump" the
// values as the game takes them; both run the game's own readers, with the
// size check of its loaders (they read at most one byte more than belongs).
// The performance values are bounded by the scalability database the game
// reads from its data folder: the DATABASE named, else the one of the data
// folder DIR ("--data DIR"), else "ScalabilityDatabase.txt" in the current
// folder, else the one of the game's data folder (tool_GameDataRoot); without
// one, or with a data folder that holds no game data, the performance file is
// not judged (TOOL_EXIT_NOT_JUDGED). The display size is checked without the
// display's largest mode, which only the running game knows.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Apps/Tolvane/Settings/Settings.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "q_file.h"
#include "q_plus.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
enum settingscmd_kind
{
    SETTINGSCMD_NONE,
    SETTINGSCMD_AUDIO,
    SETTINGSCMD_CAMERA,
    SETTINGSCMD_DISPLAY,
    SETTINGSCMD_PERFORMANCE,
};

// The files' names, in the order of the kinds (the game's settings folder).
const char* const s_SettingsNames[] = {SETTINGS_AUDIO_FILE, SETTINGS_CAMERA_FILE, ENG_DISPLAY_SETTINGS_FILE,
                                       ENG_PERFORMANCE_SETTINGS_FILE, nullptr};
tool_game_file s_SettingsFiles("settings", s_SettingsNames);

// "AudioSettings.bin, CameraSettings.bin, ...".
std::string settingscmd_NameList()
{
    std::string Names;
    for (s32 i = 0; s_SettingsNames[i]; i++)
        Names += (i ? ", " : "") + std::string(s_SettingsNames[i]);
    return Names;
}

settingscmd_kind settingscmd_Kind(const char* pPath)
{
    const char* pSlash = std::strrchr(pPath, '/');
    const char* pName = pSlash ? pSlash + 1 : pPath;
    for (s32 i = 0; s_SettingsNames[i]; i++)
        if (q_stricmp(pName, s_SettingsNames[i]) == 0)
            return static_cast<settingscmd_kind>(SETTINGSCMD_AUDIO + i);
    return SETTINGSCMD_NONE;
}

// The scalability database the performance values are bounded by: the one
// given, else the data folder's named (pData), else the current folder's,
// else the game's data folder's; "" none. NoData is the game's line when the
// data folder holds no game data (then "").
std::string settingscmd_Database(const char* pGiven, const char* pData, std::string& NoData)
{
    NoData.clear();
    if (pGiven)
        return pGiven;
    std::error_code Ec;
    const char* const pName = "ScalabilityDatabase.txt";
    if (!pData && std::filesystem::is_regular_file(pName, Ec))
        return pName;
    const std::string Root = tool_GameDataRoot(pData, NoData);
    const std::filesystem::path InRoot = std::filesystem::path(Root) / pName;
    return !Root.empty() && NoData.empty() && std::filesystem::is_regular_file(InRoot, Ec) ? InRoot.string()
                                                                                           : std::string();
}

// What the game took from a file.
struct settingscmd_values
{
    audio_settings Audio;
    camera_settings Camera;
};

tool_verdict settingscmd_Verdict(settingscmd_kind Kind, const char* pPath, const std::vector<uint8_t>& Bytes,
                                 const char* pDatabase, settingscmd_values& Out)
{
    // The loaders read at most one byte more than belongs.
    auto Size = [&](s32 Belong) { return static_cast<s32>(Bytes.size() < size_t(Belong) + 1 ? Bytes.size() : Belong + 1); };
    if (Kind == SETTINGSCMD_PERFORMANCE)
        eng_StartScalability(pDatabase);
    return tool_GameVerdict([&]() -> bool {
        switch (Kind)
        {
        case SETTINGSCMD_AUDIO: return settings_DecodeAudio(Bytes.data(), Size(SETTINGS_AUDIO_BYTES), Out.Audio, pPath);
        case SETTINGSCMD_CAMERA:
            return settings_DecodeCamera(Bytes.data(), Size(SETTINGS_CAMERA_BYTES), Out.Camera, pPath);
        case SETTINGSCMD_DISPLAY:
            eng_SetDefaultDisplaySettings();
            g_EngState.Params.Windowed = 0;
            g_EngState.Params.BackBufferWidth = g_EngState.Params.BackBufferHeight = 0;
            eng_ApplyDisplaySettings(Bytes.data(), Size(ENG_DISPLAY_SETTINGS_BYTES), 0, 0);
            return true;
        case SETTINGSCMD_PERFORMANCE:
            eng_ApplyPerformanceSettings(Bytes.data(), Size(ENG_PERFORMANCE_SETTINGS_BYTES));
            return true;
        default: return false;
        }
    });
}

// "[--data DIR] FILE [DATABASE]": the file's kind and the database ("" none;
// NoData says why when the data folder holds no game data), or bad usage. A
// data folder given for a file the game judges against none is not used, and
// said so.
bool settingscmd_Args(int argc, char** argv, const char*& pFile, std::string& Database, std::string& NoData,
                      settingscmd_kind& Kind)
{
    const char* pData = nullptr;
    if (argc >= 2 && !std::strcmp(argv[0], "--data") && argv[1][0])
    {
        pData = argv[1];
        argc -= 2;
        argv += 2;
    }
    // DATABASE names the database itself: with a data folder too, which is meant is not known.
    if (argc < 1 || argc > (pData ? 1 : 2) || argv[0][0] == '-')
        return false;
    pFile = argv[0];
    Kind = settingscmd_Kind(pFile);
    if (Kind == SETTINGSCMD_PERFORMANCE)
        Database = settingscmd_Database(argc == 2 ? argv[1] : nullptr, pData, NoData);
    else if (pData && Kind != SETTINGSCMD_NONE)
        std::fprintf(stderr, "dumkin-data settings: %s: the game judges it against no data folder; '%s' is not used\n",
                     pFile, pData);
    if (Kind == SETTINGSCMD_NONE)
    {
        std::fprintf(stderr, "dumkin-data settings: %s: the game reads no settings file of that name (%s)\n", pFile,
                     settingscmd_NameList().c_str());
        return false;
    }
    return true;
}

// The line of a performance file judged without a database (NoData: the
// game's line for a data folder that holds no game data).
std::string settingscmd_NoDatabase(const std::string& NoData)
{
    return "the game bounds its values by the scalability database of its data folder, and there is none here " +
           (NoData.empty() ? std::string("(give DATABASE or --data DIR, or run in the data folder or with DUMKIN_DATA)")
                           : "(" + NoData + ")");
}

int settingscmd_Check(int argc, char** argv)
{
    const char* pFile;
    std::string Database, NoData;
    settingscmd_kind Kind;
    if (!settingscmd_Args(argc, argv, pFile, Database, NoData, Kind))
        return tool_Usage("settings", "check");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("settings", pFile, Bytes))
        return 1;
    if (Kind == SETTINGSCMD_PERFORMANCE && Database.empty())
    {
        std::printf("%s: the game's reader cannot judge it here: %s\n", pFile, settingscmd_NoDatabase(NoData).c_str());
        return TOOL_EXIT_NOT_JUDGED;
    }
    settingscmd_values Values;
    const tool_verdict V = settingscmd_Verdict(Kind, pFile, Bytes, Database.c_str(), Values);
    if (!V.bAccepted)
    {
        std::printf("%s: the game's reader refuses it: %s\n", pFile, V.Reason.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it\n", pFile);
    for (const std::string& W : V.Warnings)
        std::printf("%s: the game's reader warns: %s\n", pFile, W.c_str());
    return 0;
}

int settingscmd_Dump(int argc, char** argv)
{
    const char* pFile;
    std::string Database, NoData;
    settingscmd_kind Kind;
    if (!settingscmd_Args(argc, argv, pFile, Database, NoData, Kind))
        return tool_Usage("settings", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("settings", pFile, Bytes))
        return 1;
    if (Kind == SETTINGSCMD_PERFORMANCE && Database.empty())
    {
        std::fprintf(stderr, "dumkin-data settings: %s: the game's reader cannot judge it here: %s\n", pFile,
                     settingscmd_NoDatabase(NoData).c_str());
        return TOOL_EXIT_NOT_JUDGED;
    }
    settingscmd_values V;
    if (!tool_DumpVerdict("settings", pFile, settingscmd_Verdict(Kind, pFile, Bytes, Database.c_str(), V), false))
        return 1;
    const eng_state& E = g_EngState;
    switch (Kind)
    {
    case SETTINGSCMD_AUDIO:
        std::printf("music volume %g\nsound-effect volume %g\nvoice volume %g\nsubtitles %d\n",
                    (double)V.Audio.MusicVolume, (double)V.Audio.SfxVolume, (double)V.Audio.VoiceVolume,
                    V.Audio.bSubtitles);
        break;
    case SETTINGSCMD_CAMERA:
        std::printf("third-person inversion %d\nfirst-person inversion %d\nforce feedback %d\n",
                    V.Camera.bInvertThirdPerson, V.Camera.bInvertFirstPerson, V.Camera.bForceFeedback);
        break;
    case SETTINGSCMD_DISPLAY:
        std::printf("gamma %g\nwindowed %d\nsize %u x %u%s\n", (double)E.Gamma, E.Params.Windowed,
                    E.Params.BackBufferWidth, E.Params.BackBufferHeight,
                    E.Params.BackBufferWidth == 0 ? " (none: the game's default)" : "");
        break;
    default:
    {
        static const char* const s_Names[ENG_SCALABILITY_COUNT] = {
            "LODScale", "DecimationRate", "WaterDensity",   "WebDensity", "FogDensity",
            "ParticleDensity", "ShadowsEnabled", "FarClip", "TextureQuality", "DynamicLights"};
        for (s32 i = 0; i < ENG_SCALABILITY_COUNT; i++)
        {
            if (E.Scalability[i].User == -1.0f)
                std::printf("%s none\n", s_Names[i]);
            else
                std::printf("%s %g\n", s_Names[i], (double)E.Scalability[i].User);
        }
        std::printf("preset %d\n", E.DetailLevel);
        break;
    }
    }
    return 0;
}

// The check's help, with the files' names as the game writes them.
std::string settingscmd_CheckHelp()
{
    return "prints the game's verdict on a settings file, known by its name (" + settingscmd_NameList() +
           "; the performance values bounded by DATABASE, else the data folder DIR's, else "
           "./ScalabilityDatabase.txt, else the game's data folder's: without one, or when DIR holds no game data, "
           "it cannot judge the file and exits 3)";
}
const std::string s_SettingsCheckHelp = settingscmd_CheckHelp();

// Of the settings files only the performance settings are judged against the data folder.
bool settingscmd_JudgesAgainstData(const char* pPath)
{
    return settingscmd_Kind(pPath) == SETTINGSCMD_PERFORMANCE;
}

tool_command s_SettingsCheck("settings", "check", "[--data DIR] FILE [DATABASE]", s_SettingsCheckHelp.c_str(),
                             settingscmd_Check, settingscmd_JudgesAgainstData);
tool_command s_SettingsDump("settings", "dump", "[--data DIR] FILE [DATABASE]",
                            "lists the values the game takes from a settings file (as \"check\")", settingscmd_Dump);
} // namespace
