// The application's answers to the libraries that ask about its own state:
// the game screens' questions and flags, the save store's calls, the logic
// clock, the control map's dialog gate, the player's death rule and debug
// switches, the drawn frame's number, the level's end, the dragon chapter's
// page turn through the front end's movie loop, and the automated runs' host.
#include "Apps/Tolvane/Main.h"

#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/AutoRun/AutoRunHost.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Framework/LevelCreate.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Base/Music/MusicMgr.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/Trigger/TriggerHooks.h"

#include <string>
#include <vector>

namespace
{
// The save store's calls: the layers capture the state a save writes; the
// thumbnail is the next frame's capture; a loaded save ends the demo chapter.
void mainlinks_CaptureStateForSave() { g_LayerMgr.SaveState(); }
void mainlinks_RequestSaveCapture(const char* pName)
{
    g_Main.bCaptureTGA = FALSE;
    RequestScreenCapture(pName);
}
void mainlinks_OnSaveLoaded()
{
    if (g_Main.bDemo)
        g_Main.bDemoChapterFinished = TRUE;
}
// The level of a chapter where a save comes back when no record beside it
// names its own.
const char* mainlinks_ChapterLevel(s32 Chapter) { return frontend_GetChapterLevel(Chapter); }
// What a level a save comes back in holds, in the game's data root.
bool mainlinks_DescribeLevel(const char* pLevel, loadsave_level_facts* pOut)
{
    return loadsave_DescribeLevel(main_GetDataRoot(), pLevel, pOut);
}
// A restore that refused its save (nothing changed): the player is told, as
// when the store refuses a save.
void mainlinks_OnRestoreFailed() { g_LoadSaveMgr.ShowLoadFailure(); }

// The control map's dialog gate: no game action reads as pressed while the
// game's UI user has a dialog open and takes input.
bool mainlinks_IsDialogOnTop()
{
    return g_UiMgr && g_UiUser && g_UiMgr->IsUserInputEnabled(g_UiUser) && g_UiMgr->GetTopDialog(g_UiUser);
}

f32 mainlinks_GameTime() { return g_LogicMgr.GetGameTime(); }

// The game screens' questions to the application and its flags.
void mainlinks_PauseLogic() { g_LogicMgr.Pause(); }
void mainlinks_ResumeLogic() { g_LogicMgr.Resume(); }
qbool mainlinks_IsLevelRunning() { return g_App.bInLevel; }
void mainlinks_EndLevelRun() { g_App.bInLevel = FALSE; }
void mainlinks_RequestSystemMenu() { g_Main.bSystemMenuRequest = TRUE; }
void mainlinks_RequestAppQuit() { g_App.RequestQuit(); }
qbool mainlinks_IsDemoMode() { return g_Main.bDemo; }
qbool mainlinks_IsDevMode() { return g_Main.bDeveloper; }
qbool mainlinks_IsPauseExitEnabled() { return g_Main.bEnablePauseExitLevel; }
qbool mainlinks_GetBlackOut() { return g_App.bBlackOut; }
void mainlinks_SetBlackOut(qbool bOn) { g_App.bBlackOut = bOn; }
void mainlinks_SetDemoMark(qbool bOn) { g_Main.bDemoMark = bOn; }
qbool mainlinks_GetDemoMark() { return g_Main.bDemoMark; }
const screens_shell_hooks s_MainLinksShell = {
    mainlinks_PauseLogic,       mainlinks_ResumeLogic, mainlinks_IsLevelRunning,      mainlinks_EndLevelRun,
    mainlinks_RequestSystemMenu, mainlinks_RequestAppQuit, mainlinks_IsDemoMode,      mainlinks_IsDevMode,
    mainlinks_IsPauseExitEnabled, mainlinks_GetBlackOut, mainlinks_SetBlackOut,        mainlinks_SetDemoMark,
    mainlinks_GetDemoMark,
};

void runhost_RequestQuit() { g_App.RequestQuit(); }
qbool runhost_IsInLevel() { return g_App.bInLevel; }
qbool runhost_IsEndLevelRequested() { return g_App.bEndLevelRequest; }
level* runhost_GetLevel() { return g_Main.pLevel; }
void runhost_MarkDemoGame() { g_Main.bDemoMark = TRUE; }

// The level object's respawn-at-safe-point flag; with no level object a death
// reloads the last saved state.
qbool mainlinks_RespawnAtSafePoint()
{
    return (g_Main.pLevel && g_Main.pLevel->GetRespawnAtSafePoint()) ? TRUE : FALSE;
}
// The System Menu's "Invulnerability".
qbool mainlinks_IsInvulnerable() { return g_Main.bInvulnerable ? TRUE : FALSE; }

// The engine's frame number: a change of weapon by the mouse wheel happens at
// most once a drawn frame, however many logic steps the frame runs.
s32 mainlinks_FrameNumber() { return static_cast<s32>(eng_GetFrameNumber() & 0x7FFFFFFFu); }
// The debug flight keys work while a development switch is on.
qbool mainlinks_DebugFlyAllowed() { return (g_Main.bDeveloper || g_Main.bTester) ? TRUE : FALSE; }

void mainlinks_EndLevel() { RequestEndLevel(); }

// The dragon chapter's narrated page turn: everything stops, the movie plays
// through the front end's movie loop, everything comes back.
void mainlinks_VarnoxPageTurn()
{
    eng_SetBackColor(0xFF000000u);
    eng_PageFlip();
    eng_PageFlip();
    g_AIManager.ReleaseLinkNameList();
    g_LayerMgr.Suspend(TRUE);
    g_MusicMgr.Stop();
    g_AudioMgr.PauseAll();
    g_SubtitleMgr.LoadSubTitles("PageTurns_SubTitles.bin");
    g_SubtitleMgr.PlaySubTitle(VARNOX_PAGE_TURN_LINE, 0.0f, 0);
    const qbool bPlayed = g_FrontEndMgr.PlayMovie(VARNOX_PAGE_TURN_MOVIE, TRUE, 320);
    autorun_OnLevelMovie(VARNOX_PAGE_TURN_MOVIE, bPlayed != FALSE);
    g_SubtitleMgr.StopSubTitle();
    g_SubtitleMgr.UnloadSubTitles();
    g_SubtitleMgr.LoadSubTitles("CH_09_Varnox_SubTitles.bin");
    g_LayerMgr.Suspend(FALSE);
    g_AudioMgr.ResumeAll();
    g_MusicMgr.Resume();
    eng_PageFlip();
    eng_PageFlip();
}
} // namespace

void main_InstallLinks()
{
    static wemble_world s_MainLinksWorld;
    s_MainLinksWorld = wembleworld_Get();
    s_MainLinksWorld.RespawnAtSafePoint = mainlinks_RespawnAtSafePoint;
    s_MainLinksWorld.IsInvulnerable = mainlinks_IsInvulnerable;
    // ForbidsSlip keeps the player's own answer: nothing in the level data
    // sets a ground's no-slip flag, so no ground forbids slipping.
    wembleworld_Set(&s_MainLinksWorld);

    static wemble_input_host s_MainLinksInput;
    s_MainLinksInput = wembleinput_GetHost();
    s_MainLinksInput.GetFrameNumber = mainlinks_FrameNumber;
    s_MainLinksInput.DebugFlyAllowed = mainlinks_DebugFlyAllowed;
    wembleinput_SetHost(&s_MainLinksInput);

    // A trigger's or a level's closing cue sequence ends the level.
    static trigger_world_hooks s_MainLinksTrigger;
    s_MainLinksTrigger = trigger_GetWorldHooks();
    s_MainLinksTrigger.pEndLevel = mainlinks_EndLevel;
    trigger_SetWorldHooks(&s_MainLinksTrigger);
    level_GetServices().EndLevel = mainlinks_EndLevel;

    static varnox_hooks s_MainLinksVarnox;
    s_MainLinksVarnox = varnox_GetHooks();
    s_MainLinksVarnox.PageTurn = mainlinks_VarnoxPageTurn;
    varnox_SetHooks(&s_MainLinksVarnox);
}

void main_InstallShellLinks()
{
    controlmap_SetDialogGate(mainlinks_IsDialogOnTop);
    render_SetGameClock(mainlinks_GameTime);
    screens_SetShellHooks(&s_MainLinksShell);
    g_LoadSaveMgr.SetAppHooks({mainlinks_CaptureStateForSave, mainlinks_RequestSaveCapture, mainlinks_OnSaveLoaded,
                               mainlinks_ChapterLevel, mainlinks_DescribeLevel});
    g_SaveMgr.SetRestoreFailedHook(mainlinks_OnRestoreFailed);
}

void main_InstallRunHost(std::vector<std::string> (*CheckWiring)(s32* pTables, s32* pMembers))
{
    static autorun_host s_Host;
    s_Host = {runhost_RequestQuit,  RequestEndLevel,         runhost_IsInLevel, runhost_IsEndLevelRequested,
              runhost_GetLevel,     runhost_MarkDemoGame,    main_WriteBackBufferTGA,
              CheckWiring ? CheckWiring : autorun_GetDefaultHost().CheckWiring};
    autorun_SetHost(&s_Host);
}
