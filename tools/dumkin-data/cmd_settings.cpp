// dumkin-data settings: the user's settings files ("AudioSettings.bin",
// "CameraSettings.bin", "DisplaySettings.bin", "PerformanceSettings2.bin"),
// known by their file names. "check" prints the game's verdict, "dump" the
// values as the game takes them; both run the game's own readers, with the
// size check of its loaders (they read at most one byte more than belongs).
// The performance values are bounded by the scalability database the game
// reads from the folder it starts in: the DATABASE named, else
// "ScalabilityDatabase.txt" in the current folder, else none (every user
// value then has no range and is refused). The display size is checked
// without the display's largest mode, which only the running game knows.
#include <cstdio>
#include <cstring>
#include <string>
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

settingscmd_kind settingscmd_Kind(const char* pPath)
{
    const char* pSlash = std::strrchr(pPath, '/');
    const char* pName = pSlash ? pSlash + 1 : pPath;
    if (q_stricmp(pName, "AudioSettings.bin") == 0)
        return SETTINGSCMD_AUDIO;
    if (q_stricmp(pName, "CameraSettings.bin") == 0)
        return SETTINGSCMD_CAMERA;
    if (q_stricmp(pName, "DisplaySettings.bin") == 0)
        return SETTINGSCMD_DISPLAY;
    if (q_stricmp(pName, "PerformanceSettings2.bin") == 0)
        return SETTINGSCMD_PERFORMANCE;
    return SETTINGSCMD_NONE;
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

// "FILE [DATABASE]": the file's kind and the database, or bad usage.
bool settingscmd_Args(int argc, char** argv, const char*& pFile, const char*& pDatabase, settingscmd_kind& Kind)
{
    if (argc < 1 || argc > 2 || argv[0][0] == '-')
        return false;
    pFile = argv[0];
    pDatabase = argc == 2 ? argv[1] : "ScalabilityDatabase.txt";
    Kind = settingscmd_Kind(pFile);
    if (Kind == SETTINGSCMD_NONE)
    {
        std::fprintf(stderr,
                     "dumkin-data settings: %s: the game reads no settings file of that name (AudioSettings.bin, "
                     "CameraSettings.bin, DisplaySettings.bin, PerformanceSettings2.bin)\n",
                     pFile);
        return false;
    }
    return true;
}

int settingscmd_Check(int argc, char** argv)
{
    const char *pFile, *pDatabase;
    settingscmd_kind Kind;
    if (!settingscmd_Args(argc, argv, pFile, pDatabase, Kind))
        return tool_Usage("settings", "check");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("settings", pFile, Bytes))
        return 1;
    settingscmd_values Values;
    const tool_verdict V = settingscmd_Verdict(Kind, pFile, Bytes, pDatabase, Values);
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
    const char *pFile, *pDatabase;
    settingscmd_kind Kind;
    if (!settingscmd_Args(argc, argv, pFile, pDatabase, Kind))
        return tool_Usage("settings", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("settings", pFile, Bytes))
        return 1;
    settingscmd_values V;
    if (!tool_DumpVerdict("settings", pFile, settingscmd_Verdict(Kind, pFile, Bytes, pDatabase, V), false))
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

tool_command s_SettingsCheck("settings", "check", "FILE [DATABASE]",
                             "prints the game's verdict on a settings file, known by its name (AudioSettings.bin, "
                             "CameraSettings.bin, DisplaySettings.bin, PerformanceSettings2.bin; the performance "
                             "values bounded by DATABASE, else ./ScalabilityDatabase.txt)",
                             settingscmd_Check);
tool_command s_SettingsDump("settings", "dump", "FILE [DATABASE]",
                            "lists the values the game takes from a settings file (as \"check\")", settingscmd_Dump);
} // namespace
