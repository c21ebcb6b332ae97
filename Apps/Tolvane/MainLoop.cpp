// The application's main routine after start-up: legal screen, logo movies,
// then front end, LoadLevel, RunLevel and UnloadLevel until the user quits;
// within RunLevel the frame (cap, pause and debug keys, logic, drawing order,
// fades, screen captures). Main thread only.
#include "Apps/Tolvane/AutoRun/KeyPlayback.h"
#include "Apps/Tolvane/Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Framework/LevelCreate.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Apps/Tolvane/LevelDecals.h"
#include "Apps/Tolvane/SystemMenu.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/Linux/d3d8_device.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Characters/Wemble/WemblePlayback.h"
#include "Support/NPC/AI/AIStatics.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/NPC/NPCObject/NPCDebug.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_threads.h"

// The name of the level being played; its first GAME_LEVEL_ARCHIVE_CHARS
// characters name the level's archive.
static char s_LevelName[GAME_LEVEL_NAME_SIZE];

// The time of the previous frame's cap point, on the application timer.
static f32 s_LastFrameMs = 0.0f;

// Frame statistics.
static qtimer s_FrameStatsTimer;
static s32 s_FrameHistogram[MAIN_FRAME_HISTOGRAM];
static f32 s_FrameAccumMs = 0.0f;
static s32 s_FrameStatsCount = 0;
static f32 s_FramesPerSecond = 0.0f;
static bool s_bFrameStatsStarted = false;

// The logo movies, in the order they play, with their picture heights.
struct main_logo_movie
{
    const char* pName;
    s32 Height;
};
static const main_logo_movie s_LogoMovies[] = {
    {"Movies\\Logo_Publisher", 480},
    {"Movies\\Logo_Studio", 480},
    {"Movies\\Logo_Engine", 400},
    {"Movies\\Logo_Audio", 480},
};

// ---- the level's globals object ------------------------------------------------------

// The level's globals object (the first active one), or null.
object* main_LockGlobals()
{
    object* pFound = nullptr;
    s32 Depth = g_ObjMgr.StartTypeLoop(GLOBALS_TYPE);
    s32 Slot = g_ObjMgr.GetNextInTypeLoop();
    if (Slot >= 0)
        pFound = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
    g_ObjMgr.EndTypeLoop(Depth);
    return pFound;
}

// The clear colour is the globals object's fog colour ("View\\Fog Color"),
// opaque black when it answers none.
u32 main_GetClearColor(object* pGlobals)
{
    prop_query Query;
    if (pGlobals->GetProperty(&Query, "View\\Fog Color") && Query.Kind == PROP_TYPE_COLOR)
        return Query.Data.Color.Get();
    return 0xFF000000u;
}

void main_SetClearColor(object* pGlobals, u32 Color)
{
    prop_query Query;
    Query.SetColor(qcolor(Color));
    pGlobals->SetProperty("View\\Fog Color", Query);
}

// ---- frame statistics ----------------------------------------------------------------

void UpdateFrameStats()
{
    if (!s_bFrameStatsStarted)
    {
        s_bFrameStatsStarted = true;
        s_FrameStatsTimer.Start();
    }
    f32 Ms = s_FrameStatsTimer.ReadMs();
    s_FrameStatsTimer.Reset();
    s_FrameStatsTimer.Start();

    s32 Bucket = main_FrameBucket(Ms);
    s_FrameHistogram[Bucket]++;
    s_FrameAccumMs += Ms;
    s_FrameStatsCount++;
    if (s_FrameAccumMs >= 1000.0f)
    {
        s_FramesPerSecond = (f32)s_FrameStatsCount * 1000.0f / s_FrameAccumMs;
        s_FrameAccumMs = 0.0f;
        s_FrameStatsCount = 1;
    }
    autorun_OnFrameStats(Ms);
}

const s32* main_GetFrameHistogram()
{
    return s_FrameHistogram;
}

f32 main_GetFramesPerSecond()
{
    return s_FramesPerSecond;
}

s32 main_FrameCapSleepMs(f32 SinceLastMs)
{
    if (SinceLastMs >= (f32)MAIN_FRAME_MS || SinceLastMs < 0.0f)
        return 0;
    return (s32)((f32)MAIN_FRAME_MS - SinceLastMs);
}

// ---- requests ------------------------------------------------------------------------

// The window's focus: the music update waits while another window has it.
// Only changes count (a headless window never has the focus to lose).
static void main_WatchFocus()
{
    static s32 s_bWasActive = -1;
    const s32 bActive = eng_IsWindowActive() ? 1 : 0;
    if (s_bWasActive >= 0 && bActive != s_bWasActive)
    {
        if (bActive)
        {
            g_MusicMgr.OnAppActivate();
            g_FrontEndMgr.OnAppActivate();
        }
        else
        {
            g_MusicMgr.OnAppDeactivate();
            g_FrontEndMgr.OnAppDeactivate();
        }
    }
    s_bWasActive = bActive;
}

void RequestEndLevel()
{
    g_App.bEndLevelRequest = TRUE;
    wemble_SetInputEnabled(FALSE);
}

void RequestScreenCapture(const char* pName)
{
    // A cut name is another file: one too long is refused.
    if (!pName || q_strlen(pName) >= static_cast<s32>(sizeof(g_Main.CaptureName)))
    {
        q_DebugMsg("RequestScreenCapture: the path of \"%s\" is too long\n", pName ? pName : "");
        return;
    }
    main_CopyText(g_Main.CaptureName, pName, sizeof(g_Main.CaptureName));
    g_Main.bCapturePending = TRUE;
}

// ---- pieces of a frame ---------------------------------------------------------------

void SetupCurrentView()
{
    g_CameraMgr.ApplyView();
}

void ResetStatInfo()
{
    g_MaterialMgr.ClearStats();
    g_LightingMgr.ClearStats();
}

void ShowStats()
{
    static s32 s_Calls = 0;
    if (++s_Calls >= 60)
    {
        s_Calls = 0;
        if (g_Main.bMaterialStats)
            g_MaterialMgr.DumpStats();
        if (g_Main.bLightingStats)
            g_LightingMgr.DumpStats();
        if (g_Main.bRigidStats)
            g_RenderTaskMgr.DumpStats();
    }
    if (g_Main.bShowRscStats)
        g_RscMgr.RenderStats();
    if (g_Main.bShowMemUsage)
        text_PrintAt(qfs("MemUsage: %d", (s32)q_MemGetUsed()), 40, 0);
    if (g_Main.bShowWemblePos)
    {
        object* pPlayer = GetPlayer();
        if (pPlayer)
        {
            const vector3& P = pPlayer->GetPosition();
            text_PrintAt(qfs("WemblePos(%i,%i,%i)", (s32)P.x, (s32)P.y, (s32)P.z), 20, 25);
        }
    }
}

qstring main_CapturePath(const char* pName)
{
    qstring Folder = g_RscMgr.MakePath("", MAIN_CAPTURE_FOLDER);
    const char* p = Folder;
    s32 Length = Folder.GetLength();
    while (Length > 1 && p[Length - 1] == '/')
        Length--;
    if (Length <= 0)
        return qstring(pName);
    qstring Path;
    Path.Format("%.*s/%s", static_cast<int>(Length), p, pName);
    return Path;
}

bool PauseTest()
{
    if (!input_UpdateState())
        return true;

    if (eng_Begin("PauseTest"))
        eng_End();
    else
        g_PauseMgr.SetPaused(TRUE, 6);

    if (PlayerExists() && wemble_IsAlive() && g_FrontEndMgr.GetState() != 30)
    {
        struct pause_slot_pair
        {
            s32 SlotA, SlotB, Page;
            bool bToggle;
        };
        static const pause_slot_pair s_Pairs[] = {
            {63, 64, 6, true}, {65, 66, 7, false}, {67, 68, 5, false}, {69, 70, 8, false}, {71, 72, 11, false},
        };
        // A settings screen reached from the pause options answers the
        // back input itself (back to the options, or "use Done"): the pause
        // key that is also that input does not end the pause under it.
        auto IsBackInput = [](s32 Slot) {
            const s32 Input = g_ControlMap.GetInput(Slot);
            return input_WasPressed(Input) && (Input == INPUT_KBD_ESCAPE || Input == INPUT_PC_BTN_3);
        };
        for (const pause_slot_pair& P : s_Pairs)
        {
            if (!input_WasPressed(g_ControlMap.GetInput(P.SlotA)) &&
                !input_WasPressed(g_ControlMap.GetInput(P.SlotB)))
                continue;
            if (P.bToggle && g_PauseMgr.IsOnSettingsScreen() && (IsBackInput(P.SlotA) || IsBackInput(P.SlotB)))
                continue;
            // The harbour's floating-block puzzle steps back with the pause
            // key (its Back): pausing there would leave it only on the next
            // press, after a needless pause page.
            if (P.bToggle && !g_PauseMgr.IsPaused() && fennport_PuzzleTakesPauseKey(g_Main.pLevel))
                continue;
            if (P.bToggle)
                g_PauseMgr.SetPaused(!g_PauseMgr.IsPaused(), P.Page);
            else
                g_PauseMgr.SetPaused(TRUE, P.Page);
        }
    }

    if (g_Main.bDeveloper || g_Main.bTester)
    {
        if (input_WasPressed(INPUT_KBD_GRAVE))
            g_Main.bSystemMenuRequest = TRUE;
        if (input_WasPressed(INPUT_KBD_NUMPADENTER))
        {
            // The capture goes to the user's data folder, beside the save
            // games, never into the game's data folder.
            qstring Name;
            guid_ToString(&Name, guid_New());
            Name = main_CapturePath(Name);
            g_Main.CaptureWidth = eng_GetWidth();
            g_Main.CaptureHeight = eng_GetHeight();
            g_Main.bCaptureOverlays = TRUE;
            RequestScreenCapture(Name);
        }
    }

    if (g_Main.bDeveloper)
    {
        if (input_WasPressed(INPUT_KBD_F5))
            g_RenderMgr.m_bWireframe = !g_RenderMgr.m_bWireframe;
        if (input_WasPressed(INPUT_KBD_F6))
            g_MaterialMgr.CycleDebugView();
        // F10: the shape view (triggers, volumes and emitters in their debug drawing).
        if (input_WasPressed(INPUT_KBD_F10))
            g_RenderMgr.m_bShowShapes = !g_RenderMgr.m_bShowShapes;
        // F1-F3 pause the logic clock; pressed again they let it run (a
        // pause with no way out would leave the game frozen).
        if (input_WasPressed(INPUT_KBD_F1) || input_WasPressed(INPUT_KBD_F2) || input_WasPressed(INPUT_KBD_F3))
        {
            if (g_LogicMgr.IsPaused())
                g_LogicMgr.Resume();
            else
                g_LogicMgr.Pause();
        }
        if (input_WasPressed(INPUT_KBD_F4))
            g_App.FastForward = (g_App.FastForward == 30.0f) ? 1.0f : 30.0f;
        // F7 hurts the creatures near the player by 5; F8 brings back the ones taken out of play.
        if (input_WasPressed(INPUT_KBD_F7) && GetPlayer())
            npc_DebugHurtNearby(GetPlayer()->GetPosition(), 1000.0f, 5.0f);
        if (input_WasPressed(INPUT_KBD_F8))
            npc_DebugRespawnRemoved();
        if (g_App.FastForward == 30.0f)
            text_PrintAt("!!! FAST FORWARD !!!", 50, 5);
        if (input_IsPressed(INPUT_PC_BTN_6) && input_IsPressed(INPUT_PC_BTN_9))
            fx_object::ReloadAllEffects();
    }
    return true;
}

// Recorded runs replay a frame at a time, so the subtitles' clock counts the
// replayed frames at 30 a second instead of reading the wall clock: a line
// shows for the same frames however fast the machine draws them.
namespace {
class replay_subtitle_clock : public subtitle_env
{
public:
    f64 GetWallTime() override { return m_Seconds; }
    void Tick() { m_Seconds += 1.0 / 30.0; }

private:
    f64 m_Seconds = 0.0;
};
replay_subtitle_clock s_ReplaySubtitleClock;
} // namespace

void RunLogic()
{
    qcontext Scope("RunLogic");
    SetupCurrentView();
    {
        qcontext LogicScope("LogicMgr");
        g_LogicMgr.SetTimeScale(g_App.FastForward);
        // Recorded runs go in steps of a frame, so a run ends where it ended before.
        if (wembleplayback_IsActive() || autorun_IsRecorded())
            g_LogicMgr.ExecuteFixed(1.0f / 30.0f);
        else
            g_LogicMgr.Execute();
    }
    if (wembleplayback_IsActive())
    {
        s_ReplaySubtitleClock.Tick();
        g_SubtitleMgr.SetEnv(&s_ReplaySubtitleClock);
    }
    if (g_UiMgr)
        g_UiMgr->ProcessInput(1.0f);
    g_SubtitleMgr.OnAdvanceLogic(g_LogicMgr.GetFrameLogicTime());
    {
        qcontext LevelScope("Level");
        if (g_Main.pLevel && !g_LogicMgr.IsPaused())
            g_Main.pLevel->Advance(g_LogicMgr.GetFrameLogicTime());
    }
}

// Writes the frame drawn so far as an uncompressed 32-bit TGA at a path of
// the command line (not a data name: any folder the user gives).
bool main_WriteBackBufferTGA(const char* pPath)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev || W <= 0 || H <= 0 || W > 16384 || H > 16384)
        return false;
    std::vector<u32> Pixels(size_t(W) * H);
    if (!d3dtest_ReadBackBuffer(pDev, Pixels.data(), W, H))
        return false;
    const u8 Header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(W), u8(W >> 8), u8(H), u8(H >> 8), 32, 0x28};
    FILE* f = fopen(pPath, "wb");
    if (!f)
        return false;
    bool bOk = fwrite(Header, 1, sizeof(Header), f) == sizeof(Header);
    for (u32& p : Pixels)
    {
        p |= 0xFF000000u; // blending leaves its own alpha in the back buffer
        const u8 BGRA[4] = {u8(p), u8(p >> 8), u8(p >> 16), u8(p >> 24)};
        bOk = bOk && fwrite(BGRA, 1, 4, f) == 4;
    }
    bOk = fclose(f) == 0 && bOk;
    if (!bOk)
        remove(pPath); // no half-written image is left behind
    return bOk;
}

// The frame being drawn, read between its scene's end and a new begin.
static bool main_WriteFrameTGA(const char* pPath)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return false;
    pDev->EndScene();
    const bool bOk = main_WriteBackBufferTGA(pPath);
    pDev->BeginScene();
    return bOk;
}

// What a level frame draws before its statistics and page flip: the world,
// the level's own drawing and the overlays.
static void DrawLevelScene()
{
    {
        qcontext S("Render - SetupCurrentView");
        SetupCurrentView();
    }
    {
        qcontext S("Render - ResetStatInfo");
        ResetStatInfo();
    }
    if (g_Main.bRenderWorld)
    {
        {
            qcontext S("Render - g_RenderMgr.SetupRender");
            if (eng_Begin("RenderSetup"))
            {
                g_RenderMgr.SetupRender();
                eng_End();
            }
        }
        {
            qcontext S("Render - g_RenderMgr.Render");
            leveldecals_Show();
            g_RenderMgr.Render();
        }
    }
    {
        qcontext S("Render - PreHudRender");
        if (g_Main.pLevel)
            g_Main.pLevel->PreHudRender();
    }
    if (!g_Main.bCapturePending || g_Main.bCaptureOverlays)
    {
        {
            qcontext S("Render - g_Hud.Render");
            g_Hud.Render();
        }
        g_SubtitleMgr.Render();
        {
            qcontext S("Render - g_PauseMgr.Render");
            g_PauseMgr.Render();
        }
        {
            qcontext S("Render - g_UiMgr->Render");
            if (g_UiMgr)
                g_UiMgr->Render();
        }
        {
            qcontext S("Render - QuestItemPopUp.Render");
            if (quest_item_popup* pPopUp = wemble_GetQuestItemPopup())
                pPopUp->Render();
        }
    }
    {
        qcontext S("Render - PostHudRender");
        if (g_Main.pLevel)
            g_Main.pLevel->PostHudRender();
    }
    g_UIFXMgr.PostHudRender();
}

void Render()
{
    qcontext Scope("Render");
    u32 Clear = 0xFF000000u;
    object* pGlobals = main_LockGlobals();
    if (g_App.bInLevel && pGlobals)
        Clear = main_GetClearColor(pGlobals);
    eng_SetBackColor(Clear);

    // The save thumbnail is drawn this frame: no new exclamation markers.
    g_Hud.m_bRenderingThumbnail = g_Main.bCapturePending;
    if (g_App.bBlackOut)
        g_Hud.BlackOutScreen();
    DrawLevelScene();
    if (!g_Main.bCapturePending)
    {
        qcontext S("Render - ShowStats");
        ShowStats();
    }
    if (g_App.FrameCount % 30 == 0)
        text_Print("\n");

    if (g_Main.bCaptureArmed)
    {
        bool bWritten =
            eng_SaveScreenImage(g_Main.CaptureName, g_Main.CaptureWidth, g_Main.CaptureHeight, g_Main.bCaptureTGA);
        autorun_OnScreenCaptured(g_Main.CaptureName, bWritten);
        g_Main.bCaptureArmed = FALSE;
        g_Main.bCaptureOverlays = FALSE;
        g_Main.CaptureWidth = 200;
        g_Main.CaptureHeight = 150;
        g_Main.bCaptureTGA = FALSE;
    }

    if (const char* pCapture = autorun_GetFrameCapture())
        autorun_OnFrameCaptured(pCapture, main_WriteFrameTGA(pCapture));

    eng_PageFlip();
    UpdateFrameStats();

    g_App.FrameCount++;
    if (g_Main.bCapturePending)
    {
        // The image saved in the next frame is the one this frame drew.
        g_Main.bCapturePending = FALSE;
        g_Main.bCaptureArmed = TRUE;
    }
}

// ---- level cycle ---------------------------------------------------------------------

void PreloadResources()
{
    qmem_scope MemScope("PreloadResources");
    qcontext Scope("Load Misc Resources");
    g_LayerMgr.LoadResourcesFromFile(g_RscMgr.MakePath("effects_resources.txt", nullptr));

    struct preload_entry
    {
        const char* pFolder;
        const char* pName;
    };
    static const preload_entry s_Preload[] = {
        {"props", "exclam_pulse.rgeom"},
        {"props", "exclam_pulse.anim"},
        {"wemble", "WembleFootprintRight.qbmp"},
        {"wemble", "WembleFootprintLeft.qbmp"},
        {"wemble", "WembleHalo.qbmp"},
        {"wemble", "WembleInvisMask.qbmp"},
        {"props", "treasurechestwood copy[D].qbmp"},
        {"props", "chestblack[D].qbmp"},
        {"props", "treasurechest2 copy[d].qbmp"},
        {"props", "ConeOfPower_yellow.rgeom"},
        {"props", "ConeOfPower_red.rgeom"},
        {"props", "Inst_CouragePoint_1.rgeom"},
        {"props", "Inst_CouragePoint_5.rgeom"},
        {"props", "Inst_CouragePoint_10.rgeom"},
        {"props", "Inst_CouragePoint_20.rgeom"},
        {"props", "Inst_CouragePoint_50.rgeom"},
        {"props", "glinder.rgeom"},
        {"props", "CoinPickUp25.rgeom"},
        {"props", "throwingstone.rgeom"},
        {"props", "health_potion.rgeom"},
        {"props", "staff.rgeom"},
        {"props", "CoinPickUp50.rgeom"},
        {"props", "CoinPickUp100.rgeom"},
    };
    for (const preload_entry& E : s_Preload)
        g_RscMgr.Load(qfs("%s\\%s", E.pFolder, E.pName));
    g_RenderMgr.LoadGlowTextures();
}

constexpr s32 MAIN_HIDDEN_FRAMES = 4; // the most LoadLevel draws behind the loading screen

// Draws the level's opening view once behind the loading screen and throws
// the picture away: the GL driver builds the programs of what the first
// frames draw, for the states they are drawn in, while the loading screen
// still shows. With an empty shader cache (the first start after an install
// or a driver update) that building stalled the first frames of play up to a
// second. The device draws each combination of program and states it has not
// drawn so yet once, as one primitive cut to one pixel: the driver builds
// all it needs for it, and nothing is rasterised. A test run, whose frames
// nobody reads, builds the programs without giving the driver any draw, as
// its level frames do. The first also draws the draw helper's state sets,
// whose draws logic may start only later (rain, the HUD's black-out); the
// states logic changes on the level's draws (their lights, the fog) are no
// part of a program.
static void DrawHiddenLevelFrame(bool bFirst)
{
    qcontext Scope("DrawHiddenLevelFrame");
    object* pGlobals = main_LockGlobals();
    eng_SetBackColor(pGlobals ? main_GetClearColor(pGlobals) : 0xFF000000u);
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    gldev_SetDrawMode(pDev, autorun_IsUnpaced() ? GLDEV_DRAW_NO_RASTER : GLDEV_DRAW_PROBE);
    DrawLevelScene();
    if (bFirst && eng_Begin("BuildPrograms"))
    {
        draw_BuildPrograms();
        eng_End();
    }
    gldev_SetDrawMode(pDev, GLDEV_DRAW_FULL);
    eng_DiscardScene();
    // Its particles count against no frame's budget.
    g_FxMgr.EndOfFrame();
}

static f32 s_KnownStatesMs = 0.0f; // the time the start's draw-state list has taken

bool main_DrawKnownStates(f32 BudgetMs)
{
    qtimer Timer;
    Timer.Reset();
    Timer.Start();
    const bool bMore = eng_DrawKnownStates(BudgetMs);
    s_KnownStatesMs += Timer.ReadMs();
    return bMore;
}

void main_EndKnownStates()
{
    autorun_OnKnownDrawStates(eng_EndKnownStates(), s_KnownStatesMs);
}

s32 LoadLevel()
{
    autorun_OnLoadLevelBegin();
    g_FrontEndMgr.GetChapterLevelName(s_LevelName, sizeof(s_LevelName));
    // The level played, by its whole name (a save made in it names it; the
    // loading screen shows its name).
    g_GameState.SetLevelName(s_LevelName);
    LoadScreen Screen;
    Screen.Init();
    Screen.Render();
    qcontext Scope("LoadLevel");

    g_AudioMgr.ReleaseAll();
    g_App.bInLevel = TRUE;
    g_NPCDrawDistance = 10000.0f;

    s_LevelName[GAME_LEVEL_ARCHIVE_CHARS] = 0;
    qmem_scope MemScope(qfs("LoadLevel \"%s\"", s_LevelName));

    // The level name becomes the level folder and the archive name: a name
    // that could leave the data root is refused and the level not loaded.
    if (!q_IsSafeName(s_LevelName))
    {
        if (!s_LevelName[0])
            q_DebugMsg("LoadLevel: no level to load: none was chosen and \"LevelList.txt\" names none\n");
        else
            q_DebugMsg("LoadLevel: refused the level name \"%s\": not a plain folder name\n", s_LevelName);
        s_LevelName[0] = 0;
        Screen.Kill();
        autorun_OnLoadLevelEnd(0);
        return 0;
    }
    g_IoFs.MountFileSystem(s_LevelName, 1);
    g_PauseMgr.UpdateSummaryStats();

    static const char* const s_Modules[] = {"system.qsc", "tolvane.qsc", "object.qsc", "trigger.qsc", "base_switch.qsc"};
    for (const char* pModule : s_Modules)
    {
        qstring Path = g_RscMgr.MakePath(pModule, "scripts");
        if (!g_ScriptVM || !g_ScriptVM->LoadModule(Path))
            q_DebugMsg("SCRIPT: Failed to load '%s'\n", Path.Get());
    }
    if (g_ScriptVM)
        g_ScriptVM->LinkAll();
    Screen.Render();

    g_WembleInventory.ResetLevelItems();
    if (g_FrontEndMgr.GetCurrentChapter() == 0)
        level_GrantCombatSkills();

    g_EventMgr.Init();
    PreloadResources();
    Screen.Render();

    g_LayerMgr.SetLoadScreen(&Screen);
    s32 Result = LevelLoader_Open();

    g_ObjMgr.CreateObject(WEMBLE_TYPE, GetPlayerGuid());
    wemble_InitForLevel();

    // Only active navigation points are handed over.
    s32 Depth = g_ObjMgr.StartTypeLoop(NAV_POINT_TYPE);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* pObject = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            static_cast<nav_point*>(pObject)->CalculateLinks();
    g_ObjMgr.EndTypeLoop(Depth);

    // The globals object's level name chooses the level class (its object name when it has none).
    object* pGlobals = main_LockGlobals();
    prop_query LevelName;
    if (pGlobals && !(pGlobals->GetProperty(&LevelName, "Level Name") && LevelName.Kind == PROP_TYPE_STRING))
        LevelName.SetString(pGlobals->GetName());
    g_Main.pLevel = LevelCreate(pGlobals ? LevelName.Data.Text : nullptr);
    g_Hud.SetLevel(g_Main.pLevel);
    // Saves carry the level class's own record after the objects'.
    g_SaveMgr.SetLevel(g_Main.pLevel);
    if (g_Main.pLevel)
    {
        g_Main.pLevel->Init();
    }

    g_AudioMgr.SetMusicVolume(g_GameState.m_MusicVolume * 0.01f);
    g_AudioMgr.SetSfxVolume(g_GameState.m_SfxVolume * 0.01f);
    g_AudioMgr.SetDialogVolume(g_GameState.m_VoiceVolume * 0.01f);

    g_infoOverlay.init();
    g_WembleInventory.InitQuestData();
    g_SwooshMgr.Init();

    text_Print("\n\n\n\n\n\n\n\n\n\n\n\n");
    g_CameraMgr.ResetCamera(TRUE);
    g_Hud.InitHudRIPool();
    if (!g_FrontEndMgr.IsLoadingSave())
        g_LayerMgr.SaveState();

    SysMenu_Build();
    g_Hud.LoadLevelMeters();
    g_ClutterMgr.Load();
    const s32 nDecals = leveldecals_Place();
    if (autorun_IsActive())
        printf("dumkin: level decals placed: %d\n", nDecals);

    input_UpdateState();
    Screen.Render();
    g_LogicMgr.SingleStep(1.0f / 30.0f);
    // Again while a frame gives the driver something the ones before did not
    // (a program, or a combination of states drawn for the first time): a
    // frame draws what the one before did not (characters show from their
    // second frame), as the frames of play have it. A level whose opening
    // view the device has drawn all of already (a save's reload, the level
    // entered again) stops after the first, which gives the driver nothing.
    if (Result)
    {
        IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
        for (s32 i = 0; i < MAIN_HIDDEN_FRAMES; i++)
        {
            const s32 Programs = gldev_GetProgramCount(pDev);
            const u32 Draws = gldev_GetDrawCount(pDev);
            DrawHiddenLevelFrame(i == 0);
            const s32 Built = gldev_GetProgramCount(pDev) - Programs;
            const u32 Given = autorun_IsUnpaced() ? 0u : gldev_GetDrawCount(pDev) - Draws;
            autorun_OnHiddenFrame(Built, Given);
            if (Built == 0 && Given == 0)
                break;
        }
        // What this load gave the driver is built at the next start.
        if (!autorun_IsUnpaced())
            eng_KeepDrawStates();
    }
    Screen.Render();
    g_LayerMgr.SetLoadScreen(nullptr);
    Screen.Kill();

    autorun_OnLoadLevelEnd(Result);
    return Result;
}

void RunLevel()
{
    g_Hud.m_FadeLevel = 1.0f;
    g_App.bFadingIn = TRUE;
    g_App.bEndLevelRequest = FALSE;

    while (g_App.bInLevel)
    {
        if (eng_IsWindowClosed())
            break;

        smem_Toggle();
        q_ContextUpdate();
        q_ContextReset();
        main_WatchFocus();

        if (g_Main.bSystemMenuRequest)
        {
            SysMenu_Run();
            g_Main.bSystemMenuRequest = FALSE;
            continue;
        }

        if (g_App.bFadingIn)
        {
            if (g_Hud.m_FadeRate >= 0.0f)
                g_Hud.StartFade(FALSE, qcolor(0, 0, 0, 255), 0.66f);
            if (g_Hud.m_FadeLevel <= 0.0f)
                g_App.bFadingIn = FALSE;
        }

        if (g_App.bEndLevelRequest)
        {
            object* pGlobals = main_LockGlobals();
            if (pGlobals)
                main_SetClearColor(pGlobals, 0xFF000000u);
            if (g_Hud.m_FadeRate <= 0.0f)
                g_Hud.StartFade(TRUE, qcolor(0, 0, 0, 255), 0.66f);
            if (g_Hud.m_FadeLevel >= 1.0f)
            {
                g_App.bEndLevelRequest = FALSE;
                g_App.bInLevel = FALSE;
            }
        }

        // Frame cap: at least 33 ms from one cap point to the next.
        f32 Now = g_Main.Timer.ReadMs();
        s32 SleepMs = main_FrameCapSleepMs(Now - s_LastFrameMs);
        if (SleepMs > 0 && !autorun_IsUnpaced())
            q_DelayThread(SleepMs);
        s_LastFrameMs = g_Main.Timer.ReadMs();

        PauseTest();
        if (!g_Main.bCapturePending)
            RunLogic();

        render_LoadSettings();
        // A frame nothing reads back (a test run's) is not rasterised; a
        // save's thumbnail is read from the frame after the one it draws.
        const bool bSkipRaster = !g_Main.bCapturePending && !g_Main.bCaptureArmed && !autorun_FrameIsRead();
        if (bSkipRaster)
            gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_NO_RASTER);
        Render();
        if (bSkipRaster)
            gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_FULL);

        g_FxMgr.EndOfFrame();
        g_Hud.UpdateMarkers();

        autorun_OnLevelFrame();
    }

    g_App.bInLevel = FALSE;
    g_Hud.m_FadeLevel = 0.0f;
}

void UnloadLevel()
{
    g_Hud.BlackOutScreen();
    SysMenu_Clear();
    cinema::SkipActiveCinema(FALSE);
    if (g_Main.pLevel)
    {
        g_Main.pLevel->Kill();
        delete g_Main.pLevel;
        g_Main.pLevel = nullptr;
        g_Hud.SetLevel(nullptr);
        g_SaveMgr.SetLevel(nullptr);
    }
    g_UIFXMgr.Kill();
    leveldecals_Free();
    LevelLoader_UnloadManualResources();
    g_Hud.KillHudRIPool();
    g_Hud.UnloadLevelMeters();
    KillManagers();
    if (g_App.bRunning)
        InitManagers();
    g_infoOverlay.Kill();
    g_WembleInventory.ClearQuestData();
    g_EventMgr.Kill();
    SetResourcePaths("");
    g_IoFs.UnmountFileSystem(s_LevelName);
    g_GameState.SetLevelName("");
}

bool RunFrontEnd()
{
    qmem_scope MemScope("RunFrontEnd");
    // Loading the text box clears the finished flag a menu choice left set.
    g_FrontEndMgr.LoadTextBoxTexture();
    g_AudioMgr.LoadPackage(g_RscMgr.MakePath("SFX_GUI.audiopkg", "Audio"));
    g_MusicMgr.LoadPackage("MUSIC_Frontend.audiopkg");
    autorun_OnFrontEndStart();

    while (!g_FrontEndMgr.IsFinished() && g_FrontEndMgr.GetState() != FE_STATE_RUN_LEVEL && !eng_IsWindowClosed())
    {
        g_FrontEndMgr.Update(1.0f); // steps the audio and the music by the front end's fixed step
        main_WatchFocus();
        if (input_UpdateState() && g_UiMgr)
            g_UiMgr->ProcessInput(1.0f);
        // A test run's screens nothing reads back are not rasterised, as its level frames.
        const bool bSkipRaster = !autorun_FrameIsRead();
        if (bSkipRaster)
            gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_NO_RASTER);
        if (g_UiMgr)
            g_UiMgr->Render();
        frontend_PageFlip();
        if (bSkipRaster)
            gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_FULL);
    }

    g_App.bBlackOut = TRUE;
    g_MusicMgr.Stop();
    g_AudioMgr.UnloadPackage(g_RscMgr.MakePath("SFX_GUI.audiopkg", "Audio"));
    g_MusicMgr.UnLoadPackage("MUSIC_Frontend.audiopkg");
    g_AudioMgr.Update(0.25f);
    g_FrontEndMgr.UnloadTextBoxTexture();

    char Level[GAME_LEVEL_NAME_SIZE];
    g_FrontEndMgr.GetLevelToLoad(Level, sizeof(Level));
    SetResourcePaths(Level);

    return !input_IsPressed(INPUT_MSG_EXIT) && !eng_IsWindowClosed();
}

void AppMain()
{
    AppInit();
    autorun_OnAppInitDone();
    render_LoadSettings();

    // A test run's recorded run draws the legal screen, the logos and the
    // front end without waiting on the real clock: every clock it goes by
    // counts the drawn frames (or the sound's steps).
    const bool bUnpaced = autorun_IsUnpaced();
    frontend_SetPaced(!bUnpaced);
    qtimer LegalTimer;
    autorun_OnLegalScreenShown();
    LegalTimer.Start();
    bool bQuit = ShowLegalScreen(bUnpaced);
    autorun_OnLegalScreen(LegalTimer.ReadSec(), bQuit);
    if (bQuit)
    {
        AppKill();
        return;
    }

    // Nothing reads the logos back in a test run: they are not rasterised.
    if (bUnpaced)
        gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_NO_RASTER);
    for (const main_logo_movie& Movie : s_LogoMovies)
    {
        bool bPlayed = g_FrontEndMgr.PlayMovie(Movie.pName, TRUE, Movie.Height) != FALSE;
        if (!bPlayed)
            g_FrontEndMgr.ShowTextScreen(qfs("%s", Movie.pName), TRUE, 5.0f);
        autorun_OnLogoMovie(Movie.pName, bPlayed);
    }
    if (bUnpaced)
        gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_FULL);

    g_FrontEndMgr.SetLanguage(g_Main.Locale);
    g_StringMgr.UnloadTable("ui");
    g_StringMgr.LoadTable("ui", g_RscMgr.MakePath("ui_strings.bin", qfs("strings\\%s", g_FrontEndMgr.GetLanguage())));
    // A level named on the command line starts at once; a recorded run may
    // start the front end in another state.
    autorun_ApplyStart();

    while (g_App.bRunning)
    {
        if (!RunFrontEnd() || !g_App.bRunning)
        {
            g_App.bRunning = FALSE;
            break;
        }

        s32 bLoaded = 0;
        if (g_FrontEndMgr.IsLoadingSave())
        {
            if (g_FrontEndMgr.GetSkipLevelLoad())
            {
                g_AudioMgr.ReleaseAll();
                bLoaded = 1;
                g_App.bInLevel = TRUE;
            }
            else
            {
                g_FrontEndMgr.SetCurrentChapter(g_FrontEndMgr.GetSaveChapter());
                g_FrontEndMgr.TakeSaveLevel();
                char Level[GAME_LEVEL_NAME_SIZE];
                g_FrontEndMgr.GetChapterLevelName(Level, sizeof(Level));
                SetResourcePaths(Level);
                g_PauseMgr.UpdateSummaryStats();
                g_App.bBlackOut = FALSE;
                bLoaded = LoadLevel();
            }
        }
        else
        {
            g_App.bBlackOut = FALSE;
            bLoaded = LoadLevel();
        }

        if (bLoaded)
        {
            if (g_FrontEndMgr.IsLoadingSave())
                g_FrontEndMgr.EndSaveHandOver();
            g_ObjMgr.DumpMemoryStats();
            RunLevel();
            if (!g_Main.bDemo)
                g_FrontEndMgr.OnLevelExit();
        }
        else
        {
            // The front end names the level in a box over the main menu
            // rather than asking for the same level again.
            char Level[GAME_LEVEL_NAME_SIZE];
            g_FrontEndMgr.GetChapterLevelName(Level, sizeof(Level));
            q_DebugMsg("AppMain: the level \"%s\" could not be opened\n", Level);
            g_FrontEndMgr.OnLevelExit();
            g_FrontEndMgr.OnLevelLoadFailed(Level);
            g_App.bInLevel = FALSE;
        }

        // A save of the level in memory is loaded without unloading it.
        if (!(g_FrontEndMgr.IsLoadingSave() && g_FrontEndMgr.GetSkipLevelLoad()))
            UnloadLevel();
        g_AudioMgr.DumpLoadedPackages();

        // A level that ended by itself is followed by the closing screen; the
        // pause menu's Exit has already asked for the main menu; a save read
        // in the level loads its level next.
        if (g_Main.bDemo && !g_GameState.IsRestorePending() && bLoaded)
        {
            if (!g_App.bRunning)
                break;
            g_App.bBlackOut = FALSE;
            if (g_FrontEndMgr.IsLoadingSave())
                g_FrontEndMgr.OnLevelExit(); // a save read in the level: its level next
            else if (g_FrontEndMgr.GetState() != FE_STATE_MAIN_MENU)
            {
                if (autorun_OnLevelEndedItself())
                    break;
                g_FrontEndMgr.SetState(FE_STATE_CLOSING);
            }
            g_Main.bDemoChapterFinished = FALSE;
        }
    }

    AppKill();
}
