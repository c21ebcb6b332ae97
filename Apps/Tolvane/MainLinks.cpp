// The application's answers to the libraries that ask about its own state:
// the player's death rule and debug switches, the drawn frame's number, the
// level's end, and the dragon chapter's page turn through the front end's
// movie loop.
#include "Apps/Tolvane/Main.h"

#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/Music/MusicMgr.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/Trigger/TriggerHooks.h"

namespace
{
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
