// Start-up and shutdown of the application: the two global records, the order
// in which every engine service and game manager starts and stops, and the
// choice of the data root and the resource search roots.
#include "Apps/Tolvane/Main.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <system_error>
#include <vector>

#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Apps/Tolvane/Settings/Settings.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/Common/b_Virtual.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/IOManager/devsvc.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "q_userfolder.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/NPC/AI/AIStatics.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/Base/Music/RegionMusic.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"

main_state g_Main;
app_state g_App;

// The object types whose logic runs at the game speed (characters and the
// objects that move with them).
static const s32 s_GameSpeedTypes[] = {5, 6, 7, 14, 19, 21, 22, 23, 28, 33};

void app_state::SetGameSpeed(f32 Speed)
{
    if (Speed < 0.0f)
        Speed = 0.0f;
    if (Speed > 2.0f)
        Speed = 2.0f;
    m_GameSpeed = Speed;
    for (s32 Type : s_GameSpeedTypes)
        g_ObjMgr.SetLogicTimeScale(Type, Speed);
}

void RequestQuit()
{
    g_App.RequestQuit();
}

// ---- data root ----------------------------------------------------------------------

// The clutter follows the camera manager's camera and its pop flag.
class main_clutter_camera : public clutter_env
{
public:
    vector3 GetCameraPosition() override { return g_CameraMgr.GetPosition(); }
    u32 GetCameraFlags() override { return g_CameraMgr.m_Flags; }
};
static main_clutter_camera s_ClutterCamera;

static bool s_bWorkingFolderSet = false;
static std::string s_DataRoot;

// The folder the game starts in is the data root when it holds "common";
// otherwise the configured root (command line, then DUMKIN_DATA), and the
// development root when nothing is configured (settings_ChooseDataRoot).
static std::filesystem::path main_ChooseDataRoot()
{
    const std::string Root = settings_ChooseDataRoot(autorun_GetDataRoot());
    if (!Root.empty())
        return Root;
    return MAIN_DEVELOPMENT_ROOT;
}

const char* main_GetDataRoot()
{
    return s_DataRoot.c_str();
}

void SetResourcePaths(const char* pLevelName)
{
    if (!pLevelName)
        pLevelName = "";
    if (pLevelName[0] && !q_IsSafeName(pLevelName))
    {
        q_DebugMsg("SetResourcePaths: refused the level name \"%s\": not a plain folder name\n", pLevelName);
        pLevelName = "";
    }
    std::error_code Ec;
    const std::filesystem::path Root = main_ChooseDataRoot();
    s_DataRoot = Root.string();

    // The data root becomes the working folder once: file names of the I/O
    // device and the archives are relative to it.
    if (!s_bWorkingFolderSet)
    {
        s_bWorkingFolderSet = true;
        std::filesystem::current_path(Root, Ec);
        if (Ec)
            q_DebugMsg("SetResourcePaths: cannot enter the data root \"%s\" (%s)\n", s_DataRoot.c_str(),
                       Ec.message().c_str());
        io_AllowRoot(s_DataRoot.c_str());
        // The cache folder's draw-state list (eng_DrawKnownStates), named:
        // without the folder the line says what is not kept.
        char List[Q_USER_PATH_SIZE];
        if (eng_GetCachePath(ENG_DRAW_STATES_FILE, List, (s32)sizeof(List)))
            io_AllowRoot(std::filesystem::path(List).parent_path().string().c_str());
    }

    g_RscMgr.SetRootPath((s_DataRoot + "/Levels/" + pLevelName).c_str(), 0);
    g_RscMgr.SetRootPath((s_DataRoot + "/Common").c_str(), 1);
    g_RscMgr.SetRootPath(s_DataRoot.c_str(), 2);
    g_RscMgr.SetRootPath("", 3);
}

// ---- managers -----------------------------------------------------------------------

// Effect textures: loaded and released through the resource manager.
void InitManagers()
{
    if (g_Main.bManagersInit)
        return;

    // Touch the large-block allocator so its first real request finds it set up.
    vmem_Free(vmem_Alloc(1024));
    InitRegionMusic();
    guid_Init();
    selset_Init();
    g_ObjMgr.Init();
    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_PolyCache.Reset();
    g_LogicMgr.Init(10.0f, 128.0f, 100.0f);
    g_RenderMgr.Init();
    g_LightingMgr.Init();
    g_MaterialMgr.Init();
    g_RenderTaskMgr.Init();
    g_OccluderMgr.Clear();
    g_ModifierMgr.Init(128);
    g_ClutterMgr.SetEnv(&s_ClutterCamera);
    g_ClutterMgr.Init();
    g_DecalMgr.Init();
    g_FxMgr.SetMaxParticlesPerFrame(1000);
    g_FxMgr.SetBitmapCallbacks(fx_object_LoadEffectBitmap, fx_object_UnloadEffectBitmap);
    g_CameraMgr.Init();
    g_WaterSplashMgr.Init(1024);

    g_Main.bManagersInit = TRUE;
}

void KillManagers()
{
    if (!g_Main.bManagersInit)
        return;

    g_CameraMgr.Kill();
    g_ModifierMgr.Kill();
    g_EventMgr.Kill();
    g_ClutterMgr.Kill();
    g_WeatherMgr.Kill();
    g_WaterSplashMgr.Kill();
    g_OccluderMgr.Clear();
    g_RenderTaskMgr.Kill();
    g_LightingMgr.Kill();
    g_RenderMgr.Kill();
    g_LogicMgr.Kill();
    g_AIManager.Clear();
    g_ConversationMgr.Clear();
    g_ObjMgr.Kill();
    g_MaterialMgr.Kill();
    NPCAnimSet_ClearRegistry();
    selset_Kill();
    guid_Kill();
    g_DecalMgr.Kill();
    g_PolyCache.Reset();
    g_SpatialDBase.Kill();
    g_RigidRIPoolMgr.Kill();
    if (g_ScriptVM)
        g_ScriptVM->UnloadAllModules();
    g_SwooshMgr.Kill();
    GroupCombatManager_ClearAll();
    NavController_ClearStatics();
    g_RscMgr.UnloadAll(TRUE);
    StopRegionMusic();
    g_AudioMgr.ReleaseAll();

    g_Main.bManagersInit = FALSE;
}

// ---- start-up and shutdown ----------------------------------------------------------

static void main_CopyOptionsToFrontEnd()
{
    g_GameState.m_MusicVolume = g_Main.MusicVolume;
    g_GameState.m_SfxVolume = g_Main.SfxVolume;
    g_GameState.m_VoiceVolume = g_Main.VoiceVolume;
    g_GameState.m_bSubtitles = g_Main.bSubtitles;
}

// Behind the developer switch, development logs (the statistics line of each
// raw collision mesh compacted at load) go to the program's own log folder,
// "logs" in its settings folder; without it they are written nowhere.
static void main_SetDeveloperLogs()
{
    collmesh_SetStatsFolder(nullptr);
    NPCObject::SetLogFolder(nullptr);
    if (!g_Main.bDeveloper)
        return;
    char Path[Q_USER_PATH_SIZE];
    if (!eng_GetSettingsPath(SETTINGS_LOG_FOLDER, Path, sizeof(Path)))
        return;
    if (::mkdir(Path, 0700) != 0 && errno != EEXIST)
    {
        q_DebugMsg("AppInit: cannot create the log folder \"%s\"\n", Path);
        return;
    }
    collmesh_SetStatsFolder(Path);
    NPCObject::SetLogFolder(Path);
}

// The game's data is what the data root's "common" folder holds: without it
// nothing can start. A start-up that cannot go on says why in one line (a
// box on a desktop) and ends with exit status 1.
static void main_CheckDataRoot()
{
    // The game's own check (settings_HoldsGameData): a path too long to use,
    // no "common", twins of it.
    const std::string Root = main_ChooseDataRoot().string();
    std::vector<char> Why(Root.size() + 1024);
    if (settings_HoldsGameData(Root.c_str(), Why.data(), static_cast<s32>(Why.size())))
        return;
    // The hint is for a start that found no data where it looked: the folder
    // it was started in holds none.
    const bool bHint = autorun_GetDataRoot()[0] == 0 && !settings_HoldsCommonFolder(".");
    eng_FatalExit(
        qfs("%s%s", Why.data(), bHint ? " (start the game in its data folder or name it with /data DIR)" : ""));
}

// A level the command line names ("/level NAME") is a folder of the data
// root's "Levels" (any letter case, as the loader finds it) that holds the
// level's layer list, the first file its load reads; the logo movies' folder
// beside the levels holds none. One that is not there ends the start at
// once, before the legal screen and the logos, with the levels that are.
static void main_CheckLevelName()
{
    const char* pLevel = autorun_GetLevel();
    if (!pLevel[0])
        return;
    const std::filesystem::path Root = main_ChooseDataRoot();
    std::vector<std::string> Levels;
    bool bFolderOnly = false; // its folder is there, without the layer list
    std::error_code Ec;
    for (std::filesystem::directory_iterator Top(Root, Ec), End; !Ec && Top != End; Top.increment(Ec))
    {
        std::error_code Ec2;
        if (q_stricmp(Top->path().filename().string().c_str(), "Levels") != 0 || !Top->is_directory(Ec2))
            continue;
        for (std::filesystem::directory_iterator It(Top->path(), Ec2); !Ec2 && It != End; It.increment(Ec2))
        {
            std::error_code Ec3;
            if (!It->is_directory(Ec3))
                continue;
            const std::string Name = It->path().filename().string();
            const bool bLevel = settings_HoldsEntry(It->path().string().c_str(), LAYER_LEVEL_LIST, false);
            if (q_stricmp(Name.c_str(), pLevel) == 0)
            {
                if (bLevel)
                    return;
                bFolderOnly = true;
            }
            if (bLevel)
                Levels.push_back(Name);
        }
    }
    std::sort(Levels.begin(), Levels.end());
    std::string List;
    for (const std::string& Name : Levels)
        List += (List.empty() ? "" : ", ") + Name;
    eng_FatalExit(qfs("no level \"%s\" in %s/Levels%s (%s%s)", pLevel, Root.string().c_str(),
                      bFolderOnly ? ": its folder holds no \"" LAYER_LEVEL_LIST "\"" : "",
                      Levels.empty() ? "it holds none" : "the levels there: ", List.c_str()));
}

static void main_Start()
{
    g_RscMgr.Init();
    main_CheckDataRoot();
    main_CheckLevelName();
    SetResourcePaths("");
    g_RscMgr.SetOnDemandLoad(TRUE);
    main_ReadI18n();
    g_ControlMap.Load();

    // The lock beside the settings: without the user's folders they, and so
    // the lock, are in the data's own folder, which a second copy would share.
    char Lock[Q_USER_PATH_SIZE];
    settings_GetUserPath(ENG_INSTANCE_LOCK_NAME, Lock, sizeof(Lock));
    eng_SetInstanceLockFile(Lock);
    eng_OpenDisplay();
    // Only one copy runs from here on: what a copy stopped while writing a
    // settings file left is no longer anybody's write.
    settings_RemoveStaleTemps();
    eng_SetWindowToggle(g_Main.bDeveloper);
    main_SetDeveloperLogs();
    q_ContextInit();

    autorun_StartRecordedClocks();
    g_AudioMgr.Init(7274496);
    g_AudioMgr.SetSpeakerConfig(-90, 90, 0, 0, 2);
    g_IoMgr.Init();
    g_MusicMgr.Init();
    g_WembleInventory.Reset();
    g_IoMgr.SetDeviceRoot("");
    g_IoFs.MountFileSystem("Boot", 1);
    g_IoFs.MountFileSystem("Common", 1);
    g_IoFs.MountFileSystem("Audio", 1);

    g_UiMgr = new ui_manager();
    if (g_Main.FontFace[0])
        g_UiMgr->SetFontFace(g_Main.FontFace, g_Main.FontSize);
    g_Main.UiSize = g_UiMgr->Init();
    g_Main.FeSize = g_FrontEndMgr.Init();
    g_FrontEndMgr.SetLanguage(g_Main.Locale);
    g_Main.HudSize = g_Hud.LoadTextures();
    g_Main.PauseSize = g_PauseMgr.Init();
    g_Main.TotalUiSize = g_Main.UiSize + g_Main.FeSize + g_Main.HudSize + g_Main.PauseSize;
    q_DebugMsg(7, "********* UI    MemSize %i \n", (s32)g_Main.UiSize);
    q_DebugMsg(7, "********* FE    MemSize %i \n", (s32)g_Main.FeSize);
    q_DebugMsg(7, "********* HUD   MemSize %i \n", (s32)g_Main.HudSize);
    q_DebugMsg(7, "********* PAUSE MemSize %i \n", (s32)g_Main.PauseSize);
    q_DebugMsg(7, "********* (ALL HUD/UI/PAUSE/FE) MemSize %i \n", (s32)g_Main.TotalUiSize);
    if (g_Main.TotalUiSize > (u32)MAIN_UI_MEMORY_BUDGET)
        q_DebugMsg("AppInit: the UI, front end, HUD and pause screens use %u bytes, over the budget of %d\n",
                   g_Main.TotalUiSize, MAIN_UI_MEMORY_BUDGET);

    InitManagers();

    AIGoal::InitStatics();
    PhysController::InitStatics();
    StateController::InitStatics();
    InitCharacterTypeList();
    // The behaviour states the creatures' state lists name.
    aistate_RegisterGeneric();

    devsvc_Init();
    g_ScriptVM = new script_vm();
    g_LoadSaveMgr.RemoveLeftovers(); // what a killed save left behind

    g_Main.Timer.Reset();
    g_Main.Timer.Start();

    main_ReadAudioSettings();
    main_CopyOptionsToFrontEnd();
    g_AudioMgr.SetMusicVolume(g_GameState.m_MusicVolume * 0.01f);
    g_AudioMgr.SetSfxVolume(g_GameState.m_SfxVolume * 0.01f);
    g_AudioMgr.SetDialogVolume(g_GameState.m_VoiceVolume * 0.01f);

    main_ReadCameraSettings();
    g_GameState.m_bInvert3rd = g_Main.CameraFlags[0];
    g_GameState.m_bInvert1st = g_Main.CameraFlags[1];
    g_GameState.m_bForceFeedback = g_Main.CameraFlags[2];
}

// The option screens edit the front end's fields: they are what is saved.
static void main_KeepSettings()
{
    g_Main.MusicVolume = g_GameState.m_MusicVolume;
    g_Main.SfxVolume = g_GameState.m_SfxVolume;
    g_Main.VoiceVolume = g_GameState.m_VoiceVolume;
    g_Main.bSubtitles = g_GameState.m_bSubtitles;
    g_Main.CameraFlags[0] = g_GameState.m_bInvert3rd;
    g_Main.CameraFlags[1] = g_GameState.m_bInvert1st;
    g_Main.CameraFlags[2] = g_GameState.m_bForceFeedback;
    main_WriteAudioSettings();
    main_WriteCameraSettings();
}

// The display went away (the X server ended): the settings are written and
// the figures printed as at a quit; nothing else can be shut down.
static s32 main_OnDisplayLost()
{
    main_KeepSettings();
    return autorun_Finish();
}

// A start-up step that cannot go on (the UI without its button icons, or
// anything else thrown) ends the start with one line and exit status 1.
void AppInit()
{
    try
    {
        main_Start();
        eng_SetDisplayLostHandler(main_OnDisplayLost);
    }
    catch (const ui_fatal_error& e)
    {
        eng_FatalExit(qfs("the game data in %s is incomplete: %s", s_DataRoot.c_str(), e.what()));
    }
    catch (const std::exception& e)
    {
        eng_FatalExit(qfs("the start-up failed: %s", e.what()));
    }
}

void AppKill()
{
    eng_SetDisplayLostHandler(nullptr);
    main_KeepSettings();

    delete g_ScriptVM;
    g_ScriptVM = nullptr;
    KillManagers();
    devsvc_Kill();
    g_MusicMgr.Kill();
    g_AudioMgr.UnloadPackage(g_RscMgr.MakePath("SFX_Null.audiopkg", "Audio"));
    g_AudioMgr.Kill();
    g_IoMgr.Kill();
    g_FrontEndMgr.Kill();
    g_Hud.Kill();
    g_PauseMgr.Kill();
    delete g_UiMgr;
    g_UiMgr = nullptr;
    g_infoOverlay.Kill();
    g_RscMgr.Kill();
    q_ContextKill();
    s32 ExitStatus = autorun_Finish();
    eng_Kill(ExitStatus);
}
