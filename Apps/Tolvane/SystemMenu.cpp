// The debug System Menu: item table, its own draw/input loop and the actions.
// The menu's switches live in their owners (g_Main, the managers); the menu
// only flips them and remembers each item's latest result for display.

#include "Apps/Tolvane/SystemMenu.h"

#include "Apps/Tolvane/DebugScreen.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Main.h"
#include "Apps/Tolvane/VRAM_Viewer.h"

#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_LevelSelect.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/GameState/GameLimits.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"

#include "q_array.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"

// Keeps the debug menu's items in one fixed array and runs them from a loop of its own. Building
// appends named items, each an action function with an integer argument; the loop then draws a
// window of rows around the cursor, reads the keyboard and, on Return, calls the cursor item's
// action and stores its result in the item. Most items share one action, which looks up a switch
// in a table by the argument. Teleport items index a GUID list filled while the menu is built, so
// items and list have to be cleared together. Actions end the loop by clearing the running flag.
sysmenu_switches g_SysMenuSwitches;

namespace
{
// Distance from the player, exclusive: a character at exactly 1000 units is left alone.
constexpr f32 SYSMENU_NUKE_RANGE = 1000.0f;

struct sysmenu_state
{
    // Only the first Count entries are valid; later ones may still hold items from before a clear.
    sysmenu_item Items[SYSMENU_MAX_ITEMS];
    s32 Count = 0;
    // A float so that a held key can move it by a fraction of a row each frame. Its whole part is
    // the selected index: 3.7 still selects item 3.
    f32 Cursor = 0.0f;
    // Frames left before a held key starts to repeat. It is counted in calls of SysMenu_Input, not
    // in seconds.
    s32 RepeatDelay = 0;
    // The condition of the loop in SysMenu_Run. Actions clear it to close the menu; the loop sees
    // that after the current input step has returned.
    qbool bRunning = FALSE;
    view View;
    // A teleport item's argument is an index into this list, so entries may only be appended while
    // items that refer to them exist.
    qarray<guid> Teleports; // GUIDs of the teleporting load triggers, by item argument
};

sysmenu_state s_SysMenu;

// With the developer switch and a started UI manager the menu is drawn by the
// UI toolkit: its text in the "small" font on the 640 x 480 virtual screen,
// in a frame, with the cursor row highlighted.
qbool s_bSysMenuToolkit = FALSE;
// Text grid on the virtual screen. The widest block drawn is 64 columns by 25 rows, which reaches
// x = 40 + 64 * 9 = 616 and y = 24 + 25 * 17 = 449, inside 640 x 480. Larger cells or more rows
// have to be checked against those limits.
constexpr s32 SYSMENU_UI_LEFT = 40;
constexpr s32 SYSMENU_UI_TOP = 24;
constexpr s32 SYSMENU_UI_COLUMN = 9;
constexpr s32 SYSMENU_UI_ROW = 17;

// Turns a text cell into a rectangle spanning Columns cells and one row. The origin is worked out
// in virtual units and then converted: column 5, row 14 starts at x = 40 + 5 * 9 = 85 and y = 24 +
// 14 * 17 = 262 before conversion.
irect sysmenu_UiCell(s32 Column, s32 Row, s32 Columns)
{
    const s32 x = ui_VirtualToScreenX(SYSMENU_UI_LEFT + Column * SYSMENU_UI_COLUMN);
    const s32 y = ui_VirtualToScreenY(SYSMENU_UI_TOP + Row * SYSMENU_UI_ROW);
    return {x, y, x + Columns * SYSMENU_UI_COLUMN, y + SYSMENU_UI_ROW};
}

// 0 becomes 1, anything else 0.
s32 sysmenu_Flip(qbool& Switch)
{
    Switch = Switch == 0 ? TRUE : FALSE;
    return Switch;
}

// Both ways of drawing take the same column and row, so SysMenu_Draw lays out its text once. Which
// one is used depends on s_bSysMenuToolkit, which SysMenu_Draw sets for the length of one frame.
void sysmenu_Print(s32 Column, s32 Row, const char* pText)
{
    if (s_bSysMenuToolkit)
    {
        g_UiMgr->RenderText(g_UiMgr->FindFont("small"), sysmenu_UiCell(Column, Row, 60), 0, qcolor(230, 230, 230, 255),
                            pText);
        return;
    }
    text_PrintAt(pText, Column, Row);
}

// ---- switches ------------------------------------------------------------

// The switches the menu flips, by item argument. Each keeps its flag in its
// owner; a flipped switch may also be copied into a second flag (the render
// manager draws a category while its switch is on) and told to whoever acts
// on it.
enum sysmenu_toggle_id : s32
{
    // These values index s_SysMenuToggles, so the order here has to match the order of its rows. A
    // new switch goes at the same position in both, before SYSTOGGLE_COUNT.
    SYSTOGGLE_FLY_MODE,
    SYSTOGGLE_INVULNERABLE,
    SYSTOGGLE_SHOW_TEXT,
    SYSTOGGLE_MEM_USAGE,
    SYSTOGGLE_DISPLAY_FPS,
    SYSTOGGLE_VISIBILITY_STATS,
    SYSTOGGLE_FREEZE_VISIBLE,
    SYSTOGGLE_RSC_STATS,
    SYSTOGGLE_NPC_COLLISION,
    SYSTOGGLE_POLY_CACHE,
    SYSTOGGLE_LOG_ALL_AUDIO_EVENTS,
    SYSTOGGLE_LOG_BAD_AUDIO_EVENTS,
    SYSTOGGLE_MASK_NPC_AUDIO_EVENTS,
    SYSTOGGLE_MASK_CONTACT_AUDIO_EVENTS,
    SYSTOGGLE_MUSIC_LOGIC_DEBUG,
    SYSTOGGLE_AMBIENT_AUDIO_DEBUG,
    SYSTOGGLE_MUSIC_MGR_DEBUG,
    SYSTOGGLE_DEBUG_MUTE,
    SYSTOGGLE_STREAM_INFO,
    SYSTOGGLE_DONT_USE_PEDESTALS,
    SYSTOGGLE_RENDER_MGR_STATS,
    SYSTOGGLE_MAT_MGR_STATS,
    SYSTOGGLE_LIGHT_MGR_STATS,
    SYSTOGGLE_RIGID_MGR_STATS,
    SYSTOGGLE_NPC_MGR_STATS,
    SYSTOGGLE_MAX_FIFO,
    SYSTOGGLE_WEMBLE_POS,
    SYSTOGGLE_RENDER_SKYBOX,
    SYSTOGGLE_RENDER_PLAY_SURFS,
    SYSTOGGLE_RENDER_RIGID_INSTANCES,
    SYSTOGGLE_VISIBILITY_CALC,
    SYSTOGGLE_RENDER_WEMBLE,
    SYSTOGGLE_TEST_UIFX,
    SYSTOGGLE_LOAD_TRIGGERS,
    SYSTOGGLE_NAV_NODES,
    SYSTOGGLE_TRIGGER_VOLUMES,
    SYSTOGGLE_LOADED_LAYERS,
    SYSTOGGLE_CAPTURE_OVERLAYS,
    SYSTOGGLE_ROPE_DEBUG,
    SYSTOGGLE_PAUSE_EXIT_LEVEL,
    SYSTOGGLE_MONKEY_EXIT_LEVEL,
    SYSTOGGLE_MONKEY_TRANSITION,
    SYSTOGGLE_MONKEY_FAST_EXIT,
    SYSTOGGLE_COUNT
};

struct sysmenu_toggle
{
    // Read and written without a null check, so each row needs one. The flag itself stays with its
    // owner, and other code may change it between two uses of the menu.
    qbool* pSwitch;
    qbool* pCopy;            // also takes the new value, or null
    // Called after the switch and its copy hold the new value, so the function may read either of
    // them.
    void (*Tell)(s32 Value); // or null
};

// The player's drawing and his props follow one switch, kept in three flags.
void sysmenu_TellRenderWemble(s32 Value)
{
    // Reached through the Tell pointer of its table row, since pCopy has room for one target and
    // this switch has four: the two copies and the render manager's player and props categories.
    // The main flag, bRenderWemble, has already been flipped by sysmenu_Toggle.
    g_SysMenuSwitches.bRenderWembleCopy[0] = Value;
    g_SysMenuSwitches.bRenderWembleCopy[1] = Value;
    g_RenderMgr.m_Switch[RSW_PLAYER] = Value;
    g_RenderMgr.m_Switch[RSW_PROPS] = Value;
}

// One row per sysmenu_toggle_id, in the same order. The array's size is fixed by SYSTOGGLE_COUNT,
// so a forgotten last row would still compile and leave a null pSwitch for sysmenu_Toggle to
// follow. The small lambdas give member and static functions the plain signature that Tell needs.
const sysmenu_toggle s_SysMenuToggles[SYSTOGGLE_COUNT] = {
    {&g_Main.bFlyMode, nullptr, [](s32 Value) { wemble_SetFlyMode(Value); }},
    {&g_Main.bInvulnerable, nullptr, nullptr},
    {&g_SysMenuSwitches.bShowText, nullptr, nullptr},
    {&g_Main.bShowMemUsage, nullptr, nullptr},
    {&g_SysMenuSwitches.bDisplayFPS, nullptr, nullptr},
    {&g_RenderMgr.m_bShowVisibilityStats, nullptr, nullptr},
    {&g_RenderMgr.m_bFreezeVisibleObjects, nullptr, nullptr},
    {&g_Main.bShowRscStats, nullptr, nullptr},
    // The NPCs' collision cylinders.
    {&g_SysMenuSwitches.bRenderNPCCollision, &NPCObject::s_bRenderCollision, nullptr},
    {&g_RenderMgr.m_bRenderPolyCache, nullptr, nullptr},
    {&g_EventMgr.m_bLogAllAudioEvents, nullptr, nullptr},
    {&g_EventMgr.m_bLogBadAudioEvents, nullptr, nullptr},
    {&g_EventMgr.m_bMaskNPCAudioEvents, nullptr, nullptr},
    {&g_EventMgr.m_bMaskContactAudioEvents, nullptr, nullptr},
    {&g_Main.bMusicLogicDebug, nullptr, [](s32 Value) { MusicLogic::SetShowDebug(Value); }},
    {&g_Main.bAmbientAudioDebug, nullptr, [](s32 Value) { AmbientAudioMgr::SetShowDebug(Value); }},
    {&g_Main.bMusicMgrDebug, nullptr, [](s32 Value) { g_MusicMgr.SetShowDebug(Value); }},
    {&g_Main.bDebugMute, nullptr, [](s32 Value) { q_DebugMsgMute(Value); }},
    {&g_Main.bStreamInfo, nullptr, [](s32 Value) { g_AudioStreamMgr.SetDebugDisplay(Value); }},
    {&g_WembleDontUsePedestals, nullptr, nullptr},
    {&g_Main.bRenderMgrStats, &g_RenderMgr.m_bShowStats, nullptr},
    {&g_Main.bMaterialStats, nullptr, nullptr},
    {&g_Main.bLightingStats, nullptr, nullptr},
    {&g_Main.bRigidStats, nullptr, nullptr},
    {&g_SysMenuSwitches.bNPCMgrStats, nullptr, nullptr},
    {&g_SysMenuSwitches.bMaxFifoDisplay, nullptr, nullptr},
    {&g_Main.bShowWemblePos, nullptr, nullptr},
    {&g_SysMenuSwitches.bRenderSkybox, &g_RenderMgr.m_Switch[RSW_SKYBOX], nullptr},
    {&g_SysMenuSwitches.bPlaySurfs, &g_RenderMgr.m_Switch[RSW_PLAY_SURFACES], nullptr},
    {&g_SysMenuSwitches.bRenderRigidInstances, &g_RenderMgr.m_Switch[RSW_RIGID_INSTANCES], nullptr},
    {&g_RenderMgr.m_bVisibilityCalc, nullptr, nullptr},
    {&g_SysMenuSwitches.bRenderWemble, nullptr, sysmenu_TellRenderWemble},
    {&g_UIFXMgr.m_bTestEffect, nullptr, nullptr},
    {&g_SysMenuSwitches.bShowLoadTriggers, &g_RenderMgr.m_Switch[RSW_LOAD_TRIGGERS], nullptr},
    {&g_SysMenuSwitches.bShowNavNodes, nullptr, nullptr},
    {&g_SysMenuSwitches.bShowTriggerVolumes, &g_RenderMgr.m_Switch[RSW_TRIGGERS], nullptr},
    {&g_Main.bShowLoadedLayers, nullptr, nullptr},
    {&g_Main.bCaptureOverlays, nullptr, nullptr},
    {&g_SysMenuSwitches.bRopeDebugRender, nullptr, nullptr},
    {&g_Main.bEnablePauseExitLevel, nullptr, nullptr},
    {&g_Main.bMonkeyExitLevel, nullptr, nullptr},
    {&g_Main.bMonkeyTransition, nullptr, nullptr},
    {&g_Main.bMonkeyFastExit, nullptr, nullptr},
};

// Argument: a sysmenu_toggle_id. Returns the switch's new value.
s32 sysmenu_Toggle(s32 Which)
{
    // The argument is a plain integer stored in the item, so it is checked before it indexes the
    // table. An id out of range changes nothing and shows 0.
    if (Which < 0 || Which >= SYSTOGGLE_COUNT)
        return 0;
    const sysmenu_toggle& T = s_SysMenuToggles[Which];
    // The copy and the listener get the value just stored in the owner's flag. If the copy had
    // drifted from the flag, this brings the two back in step instead of flipping each on its own.
    const s32 Value = sysmenu_Flip(*T.pSwitch);
    if (T.pCopy)
        *T.pCopy = Value;
    if (T.Tell)
        T.Tell(Value);
    return Value;
}

// ---- actions -------------------------------------------------------------

s32 sysmenu_ExitLevel(s32)
{
    // Clearing bRunning as well lets SysMenu_Run return, so that the code which opened the menu
    // can act on the level flag.
    g_App.bInLevel = FALSE;
    s_SysMenu.bRunning = FALSE;
    return 1;
}

s32 sysmenu_SaveToMemcard(s32)
{
    g_PauseMgr.OpenSaveGame();
    return 0;
}

// Works in two passes: the first walks the active NPCs and notes the GUIDs of those in range, the
// second looks each one up again and deals it pain. Without a player there is no centre to measure
// from and nothing happens.
s32 sysmenu_NukeNearbyEnemies(s32)
{
    object* pPlayer = GetPlayer();
    if (pPlayer == nullptr)
        return 0;
    const vector3 PlayerPos = pPlayer->GetPosition();
    // Collect first: the pain handling may destroy or move characters.
    qarray<guid> Victims;
    // The returned depth is handed back to EndTypeLoop, so each start needs its matching end. The
    // loop body therefore skips unsuitable objects without returning.
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pNPC = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (pNPC != nullptr && (pNPC->GetPosition() - PlayerPos).Length() < SYSMENU_NUKE_RANGE)
            Victims.Append(pNPC->GetGuid());
    }
    g_ObjMgr.EndTypeLoop(Depth);
    for (s32 i = 0; i < Victims.GetCount(); i++)
    {
        // A GUID is looked up again because hurting an earlier victim may have removed this one; a
        // null result is simply passed over.
        object* pNPC = g_ObjMgr.LockObject(Victims[i]);
        if (pNPC == nullptr)
            continue;
        // Copied to a local so that OnPain is given the address of a position that does not change
        // while the object reacts.
        const vector3 Pos = pNPC->GetPosition();
        pNPC->OnPain(0, &Pos, 1000.0f, 0.0f, 100000.0f, 0, 0, 0);
    }
    return 0;
}

s32 sysmenu_CinematicDebug(s32)
{
    g_Main.bCinemaDebug = g_Main.bMusicMgrDebug == 0 ? TRUE : FALSE;
    NPCObject::s_bShowCinemaDebug = g_Main.bCinemaDebug; // the NPCs' cinema labels
    return g_Main.bCinemaDebug;
}

s32 sysmenu_AllPickups(s32)
{
    wemble_GrabAllPickups();
    return 1;
}

s32 sysmenu_Nothing(s32)
{
    return 0;
}

s32 sysmenu_ObjMgrStats(s32)
{
    // The object manager keeps this flag behind accessors, so there is no address to put in the
    // switch table. A local copy is flipped and written back instead.
    qbool bShow = g_ObjMgr.GetShowLogicTimings();
    sysmenu_Flip(bShow);
    g_ObjMgr.SetShowLogicTimings(bShow);
    return bShow;
}

s32 sysmenu_ShowHud(s32)
{
    // The result is read back from the HUD after the call, so the item shows the state the HUD
    // really holds.
    g_Hud.SetVisible(g_Hud.m_bVisible == 0 ? TRUE : FALSE);
    return g_Hud.m_bVisible;
}

s32 sysmenu_Letterbox(s32)
{
    // Switches between 0 and 1.5. Any positive height counts as on and goes to 0, for instance one
    // at 0.7. The exact comparison below works because the value was assigned just before and 1.5
    // has an exact float form.
    g_Hud.m_Letterbox = g_Hud.m_Letterbox > 0.0f ? 0.0f : 1.5f;
    return g_Hud.m_Letterbox == 1.5f ? 1 : 0;
}

s32 sysmenu_VramViewer(s32)
{
    VramViewer_Run();
    return 0;
}

// One action serves both items; the argument picks the direction. The step stays within 1 to 8: at
// 8 an increase leaves 8, at 1 a decrease leaves 1. SysMenu_Draw shows it in the header, so the
// returned 0 carries no information.
s32 sysmenu_ScreenshotSize(s32 bDecrease)
{
    if (bDecrease)
        g_Main.ScreenshotStep = g_Main.ScreenshotStep > 1 ? g_Main.ScreenshotStep - 1 : 1;
    else
        g_Main.ScreenshotStep = g_Main.ScreenshotStep < 8 ? g_Main.ScreenshotStep + 1 : 8;
    return 0;
}

s32 sysmenu_DumpMemoryStats(s32)
{
    q_MemDump("q_memDumpMemory.txt");
    g_RscMgr.DumpStats();
    return 0;
}

s32 sysmenu_DumpLevelStats(s32 bFull)
{
    SysMenu_WriteLevelStats(bFull);
    return 1;
}

// Moves the game speed by a tenth and holds it between 0.1 and 2.0, so the menu can neither stop
// the game nor run it backwards. From 1.0 a decrease gives 0.9; from 2.0 an increase is cut back
// to 2.0. Repeated steps gather small float errors, which the one-decimal display in the header
// hides.
s32 sysmenu_Speed(s32 bDecrease)
{
    f32 Speed = g_App.GetGameSpeed();
    if (bDecrease)
    {
        Speed -= 0.1f;
        if (Speed < 0.1f)
            Speed = 0.1f;
    }
    else
    {
        Speed += 0.1f;
        if (Speed > 2.0f)
            Speed = 2.0f;
    }
    g_App.SetGameSpeed(Speed);
    return 0;
}

// The eighteen weapon-skill items: six skills of three levels each.
const char* const s_SysMenuSkills[6] = {"Wemble_Staff_Swing",   "Wemble_Staff_Jump",   "Wemble_Staff_AE_Jump",
                                        "Wemble_Glinder_Swing", "Wemble_Glinder_Jump", "Wemble_Stone_Throw"};

struct sysmenu_loadout
{
    // Also the caption of the menu item.
    const char* pName;
    // Highest level owned of each skill, in the order of s_SysMenuSkills; 0 means the skill is not
    // owned at all.
    s8 Levels[6];
};

// One loadout a chapter, in chapter order.
const sysmenu_loadout s_SysMenuLoadouts[GAME_CHAPTER_COUNT] = {
    {"Ch00_SlumberField Combat", {3, 3, 3, 3, 3, 3}}, {"Ch01_Quillstead Combat", {1, 1, 0, 0, 0, 1}},
    {"Ch02_SpitSupper Combat", {1, 1, 0, 0, 0, 1}},   {"Ch2a_Cragpit Combat", {1, 1, 0, 0, 0, 1}},
    {"Ch04_Upcliff Combat", {2, 1, 0, 1, 1, 1}},      {"Ch05_Glintfall Combat", {2, 1, 0, 2, 1, 1}},
    {"Gloamwald Combat", {2, 1, 0, 2, 1, 2}},         {"Ch07_CasksAdirft Combat", {2, 2, 2, 2, 2, 2}},
    {"Ch08_Fennport Combat", {3, 2, 2, 3, 2, 2}},     {"Ch09_Varnox Combat", {3, 2, 2, 3, 2, 3}},
    {"Ch10_CinderCrag Combat", {3, 3, 3, 3, 3, 3}},   {"Ch11_StormBreak Combat", {3, 3, 3, 3, 3, 3}},
};

// Sets all three levels of each skill, not just the owned ones, so choosing a weaker loadout after
// a stronger one takes the extra skills away. Levels add up: owning level 2 means holding the
// items of levels 1 and 2.
s32 sysmenu_Loadout(s32 Index)
{
    if (Index < 0 || Index >= GAME_CHAPTER_COUNT)
        return 0;
    const sysmenu_loadout& L = s_SysMenuLoadouts[Index];
    for (s32 Skill = 0; Skill < 6; Skill++)
    {
        for (s32 Level = 1; Level <= 3; Level++)
        {
            char Name[64];
            // The first level has no number in its item name. For the first skill the three names
            // are "Wemble_Staff_Swing", "Wemble_Staff_Swing2" and "Wemble_Staff_Swing3".
            if (Level == 1)
                q_sprintf(Name, sizeof(Name), "%s", s_SysMenuSkills[Skill]);
            else
                q_sprintf(Name, sizeof(Name), "%s%d", s_SysMenuSkills[Skill], Level);
            // A name the inventory does not know gives a negative index and is skipped, so the
            // remaining skills are still set.
            const s32 Item = g_WembleInventory.FindItem(Name);
            // With a skill level of 2 the counts for levels 1, 2 and 3 become 1, 1 and 0.
            if (Item >= 0)
                g_WembleInventory.SetItemCount(Item, Level <= L.Levels[Skill] ? 1.0f : 0.0f);
        }
    }
    return 0;
}

// Index is the position in the GUID list that the item got in sysmenu_AddTeleports. The trigger
// may have gone since the menu was built, so it is looked up by GUID and may be missing; the menu
// closes either way.
s32 sysmenu_Teleport(s32 Index)
{
    if (Index >= 0 && Index < s_SysMenu.Teleports.GetCount())
    {
        object* pTrigger = g_ObjMgr.LockObject(s_SysMenu.Teleports[Index]);
        if (pTrigger != nullptr)
            load_trigger_Teleport(pTrigger);
    }
    s_SysMenu.bRunning = FALSE;
    return 1;
}

s32 sysmenu_UnleashMonkey(s32)
{
    // The menu has to close first: its loop would otherwise keep taking the input that monkey mode
    // is meant to drive in the game.
    s_SysMenu.bRunning = FALSE;
    input_SetMonkeyMode(true);
    return 0;
}

// Every active load trigger with its teleport flag set gives an item "->name";
// its GUID enters the list even when the menu is already full.
void sysmenu_AddTeleports()
{
    const s32 Depth = g_ObjMgr.StartTypeLoop(LOAD_TRIGGER_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pTrigger = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (pTrigger == nullptr)
            continue;
        prop_query Query;
        // The property must exist, be a boolean and be true. The kind is tested before Data.Bool
        // is read, since the data is only meaningful as a boolean for that kind.
        if (!pTrigger->GetProperty(&Query, "Teleport Object") || Query.Kind != PROP_TYPE_BOOL || !Query.Data.Bool)
            continue;
        // Leaves room for the "->" prefix beside a name of full item length; SysMenu_AddItem then
        // cuts the result to its own limit.
        char Name[SYSMENU_NAME_SIZE + 8];
        const char* pName = pTrigger->GetName();
        q_sprintf(Name, sizeof(Name), "->%s", pName ? pName : "");
        // The count is read before the GUID is appended, so it is the index the GUID is about to
        // take: the first trigger gets 0, the second 1. Swapping these two lines would make each
        // item teleport to the next trigger.
        SysMenu_AddItem(Name, sysmenu_Teleport, s_SysMenu.Teleports.GetCount(), FALSE);
        s_SysMenu.Teleports.Append(pTrigger->GetGuid());
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

// The short menu for testers. It uses the same actions and switch ids as the full one, so a change
// to an action affects both.
void sysmenu_BuildReduced()
{
    SysMenu_AddItem("Exit Level", sysmenu_ExitLevel, 0, FALSE);
    SysMenu_AddItem("EnableFlyMode", sysmenu_Toggle, SYSTOGGLE_FLY_MODE, TRUE);
    SysMenu_AddItem("Invulnerability", sysmenu_Toggle, SYSTOGGLE_INVULNERABLE, TRUE);
    SysMenu_AddItem("NukeNearbyEnemies", sysmenu_NukeNearbyEnemies, 0, TRUE);
    SysMenu_AddItem("Toggle Display FPS", sysmenu_Toggle, SYSTOGGLE_DISPLAY_FPS, TRUE);
    SysMenu_AddItem("CHEAT - All Pickups", sysmenu_AllPickups, 0, FALSE);
    SysMenu_AddItem("Toggle Wemble Position Info", sysmenu_Toggle, SYSTOGGLE_WEMBLE_POS, TRUE);
    sysmenu_AddTeleports();
}

// The order of the calls is the order on screen. Captions are also what SysMenu_FindItem matches,
// letter for letter, including odd ones such as the trailing blank after "** EnableFlyMode ** ".
void sysmenu_BuildFull()
{
    SysMenu_AddItem("Reload Layers", sysmenu_Nothing, 0, FALSE);
    SysMenu_AddItem("* Exit Level *", sysmenu_ExitLevel, 0, FALSE);
    SysMenu_AddItem("** EnableFlyMode ** ", sysmenu_Toggle, SYSTOGGLE_FLY_MODE, TRUE);
    SysMenu_AddItem("Save To Memcard", sysmenu_SaveToMemcard, 0, FALSE);
    SysMenu_AddItem("Invulnerability", sysmenu_Toggle, SYSTOGGLE_INVULNERABLE, TRUE);
    SysMenu_AddItem("NukeNearbyEnemies", sysmenu_NukeNearbyEnemies, 0, TRUE);
    SysMenu_AddItem("Show Cinematic Debug Info", sysmenu_CinematicDebug, 0, TRUE);
    SysMenu_AddItem("Toggle Show Text", sysmenu_Toggle, SYSTOGGLE_SHOW_TEXT, TRUE);
    SysMenu_AddItem("Toggle Mem UsageBar", sysmenu_Toggle, SYSTOGGLE_MEM_USAGE, TRUE);
    SysMenu_AddItem("Toggle Display FPS", sysmenu_Toggle, SYSTOGGLE_DISPLAY_FPS, TRUE);
    SysMenu_AddItem("ShowVisibilityStats", sysmenu_Toggle, SYSTOGGLE_VISIBILITY_STATS, TRUE);
    SysMenu_AddItem("FreezeVisibleObjects", sysmenu_Toggle, SYSTOGGLE_FREEZE_VISIBLE, TRUE);
    SysMenu_AddItem("Toggle RscMgr Stats", sysmenu_Toggle, SYSTOGGLE_RSC_STATS, TRUE);
    SysMenu_AddItem("Toggle Render NPC Collision", sysmenu_Toggle, SYSTOGGLE_NPC_COLLISION, TRUE);
    SysMenu_AddItem("Toggle Render PolyCache", sysmenu_Toggle, SYSTOGGLE_POLY_CACHE, TRUE);
    SysMenu_AddItem("Toggle Logging AllAudioEvents", sysmenu_Toggle, SYSTOGGLE_LOG_ALL_AUDIO_EVENTS, TRUE);
    SysMenu_AddItem("Toggle Logging BadAudioEvents", sysmenu_Toggle, SYSTOGGLE_LOG_BAD_AUDIO_EVENTS, TRUE);
    SysMenu_AddItem("Toggle Mask    NPCAudioEvents", sysmenu_Toggle, SYSTOGGLE_MASK_NPC_AUDIO_EVENTS, TRUE);
    SysMenu_AddItem("Toggle Mask ContactAudioEvents", sysmenu_Toggle, SYSTOGGLE_MASK_CONTACT_AUDIO_EVENTS, TRUE);
    SysMenu_AddItem("Toggle MusicLogic Debug Info", sysmenu_Toggle, SYSTOGGLE_MUSIC_LOGIC_DEBUG, TRUE);
    SysMenu_AddItem("Toggle AmbientAudio Debug Info", sysmenu_Toggle, SYSTOGGLE_AMBIENT_AUDIO_DEBUG, TRUE);
    SysMenu_AddItem("Toggle MusicMgr Debug Info", sysmenu_Toggle, SYSTOGGLE_MUSIC_MGR_DEBUG, TRUE);
    SysMenu_AddItem("Disable QDebug TTY Output", sysmenu_Toggle, SYSTOGGLE_DEBUG_MUTE, TRUE);
    SysMenu_AddItem("Toggle Stream Info", sysmenu_Toggle, SYSTOGGLE_STREAM_INFO, TRUE);
    SysMenu_AddItem("Don't Use Pedestals", sysmenu_Toggle, SYSTOGGLE_DONT_USE_PEDESTALS, TRUE);
    SysMenu_AddItem("CHEAT - All Pickups", sysmenu_AllPickups, 0, FALSE);
    SysMenu_AddItem("Output living NPC names", sysmenu_Nothing, 0, FALSE);
    SysMenu_AddItem("Toggle ObjMgr Stats", sysmenu_ObjMgrStats, 0, TRUE);
    SysMenu_AddItem("Toggle RenderMgr Stats", sysmenu_Toggle, SYSTOGGLE_RENDER_MGR_STATS, TRUE);
    SysMenu_AddItem("Toggle MatMgr Stats", sysmenu_Toggle, SYSTOGGLE_MAT_MGR_STATS, TRUE);
    SysMenu_AddItem("Toggle LightMgr Stats", sysmenu_Toggle, SYSTOGGLE_LIGHT_MGR_STATS, TRUE);
    SysMenu_AddItem("Toggle RigidMgr Stats", sysmenu_Toggle, SYSTOGGLE_RIGID_MGR_STATS, TRUE);
    SysMenu_AddItem("Toggle NPCMgr Stats", sysmenu_Toggle, SYSTOGGLE_NPC_MGR_STATS, TRUE);
    SysMenu_AddItem("Toggle Max Fifo Display", sysmenu_Toggle, SYSTOGGLE_MAX_FIFO, TRUE);
    SysMenu_AddItem("Toggle Wemble Position Info", sysmenu_Toggle, SYSTOGGLE_WEMBLE_POS, TRUE);
    SysMenu_AddItem("Toggle Play surfs", sysmenu_Toggle, SYSTOGGLE_RENDER_PLAY_SURFS, TRUE);
    SysMenu_AddItem("Toggle Rigid instances", sysmenu_Toggle, SYSTOGGLE_RENDER_RIGID_INSTANCES, TRUE);
    SysMenu_AddItem("Toggle visibility calc", sysmenu_Toggle, SYSTOGGLE_VISIBILITY_CALC, TRUE);
    SysMenu_AddItem("Show HUD", sysmenu_ShowHud, 0, TRUE);
    SysMenu_AddItem("HUD Letterbox mode", sysmenu_Letterbox, 0, TRUE);
    SysMenu_AddItem("Toggle Render Wemble", sysmenu_Toggle, SYSTOGGLE_RENDER_WEMBLE, TRUE);
    SysMenu_AddItem("Show TestUIFX.fxo", sysmenu_Toggle, SYSTOGGLE_TEST_UIFX, TRUE);
    SysMenu_AddItem("Show Load Triggers", sysmenu_Toggle, SYSTOGGLE_LOAD_TRIGGERS, TRUE);
    SysMenu_AddItem("Show Nav Nodes", sysmenu_Toggle, SYSTOGGLE_NAV_NODES, TRUE);
    SysMenu_AddItem("Show Trigger Volumes", sysmenu_Toggle, SYSTOGGLE_TRIGGER_VOLUMES, TRUE);
    SysMenu_AddItem("Show Loaded Layers", sysmenu_Toggle, SYSTOGGLE_LOADED_LAYERS, TRUE);
    SysMenu_AddItem("Save to Disk", sysmenu_Nothing, 0, FALSE);
    SysMenu_AddItem("Restore from Disk", sysmenu_Nothing, 0, FALSE);
    SysMenu_AddItem("Vram viewer", sysmenu_VramViewer, 0, FALSE);
    SysMenu_AddItem("Increase screenshot size", sysmenu_ScreenshotSize, 0, FALSE);
    SysMenu_AddItem("Decrease screenshot size", sysmenu_ScreenshotSize, 1, FALSE);
    SysMenu_AddItem("SysMenu_DumpMemoryStats", sysmenu_DumpMemoryStats, 0, FALSE);
    SysMenu_AddItem("SysMenu_DumpLevelStats", sysmenu_DumpLevelStats, 0, FALSE);
    SysMenu_AddItem("SysMenu_DumpFullLevelStats", sysmenu_DumpLevelStats, 1, FALSE);
    SysMenu_AddItem("!!!CollisionScanWorld!!!", sysmenu_Nothing, 0, FALSE);
    SysMenu_AddItem("SPEED: Increase", sysmenu_Speed, 0, FALSE);
    SysMenu_AddItem("SPEED: Decrease", sysmenu_Speed, 1, FALSE);
    // The item's argument is the chapter's row in the loadout table, which also supplies the
    // caption.
    for (s32 i = 0; i < GAME_CHAPTER_COUNT; i++)
        SysMenu_AddItem(s_SysMenuLoadouts[i].pName, sysmenu_Loadout, i, FALSE);
    sysmenu_AddTeleports();
    SysMenu_AddItem("Allow HUD in Screenshots", sysmenu_Toggle, SYSTOGGLE_CAPTURE_OVERLAYS, TRUE);
    SysMenu_AddItem("Rope Debug Render", sysmenu_Toggle, SYSTOGGLE_ROPE_DEBUG, TRUE);
    SysMenu_AddItem("Toggle Render Skybox", sysmenu_Toggle, SYSTOGGLE_RENDER_SKYBOX, TRUE);
    // Flips the same switch as "Toggle Play surfs" above, as the next item does for "Toggle Rigid
    // instances". Each item shows the result of its own last run, so the two captions of one
    // switch can show different values.
    SysMenu_AddItem("Toggle Render PSurfs", sysmenu_Toggle, SYSTOGGLE_RENDER_PLAY_SURFS, TRUE);
    SysMenu_AddItem("Toggle Render RigidInst", sysmenu_Toggle, SYSTOGGLE_RENDER_RIGID_INSTANCES, TRUE);
    SysMenu_AddItem("Enable Pause->Exit Level", sysmenu_Toggle, SYSTOGGLE_PAUSE_EXIT_LEVEL, TRUE);
    SysMenu_AddItem("Force Monkey To Exit Level", sysmenu_Toggle, SYSTOGGLE_MONKEY_EXIT_LEVEL, TRUE);
    SysMenu_AddItem("Force Monkey To Transition", sysmenu_Toggle, SYSTOGGLE_MONKEY_TRANSITION, TRUE);
    SysMenu_AddItem("Do Fast Monkey Exit/Transition", sysmenu_Toggle, SYSTOGGLE_MONKEY_FAST_EXIT, TRUE);
    SysMenu_AddItem("Unleash The Monkey", sysmenu_UnleashMonkey, 0, TRUE);
}

// The name of the level's Globals object (the first active one), or null.
const char* sysmenu_GlobalsName()
{
    const char* pName = nullptr;
    const s32 Depth = g_ObjMgr.StartTypeLoop(GLOBALS_TYPE);
    // Only the first slot is asked for, and the type loop is ended right after it. With no active
    // object of the type the slot is -1 and the name stays null, which SysMenu_MakeStatsBaseName
    // accepts.
    const s32 Slot = g_ObjMgr.GetNextInTypeLoop();
    if (Slot != -1)
    {
        object* pGlobals = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (pGlobals != nullptr)
            pName = pGlobals->GetName();
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return pName;
}

// Lets sysmenu_WriteStatsFile open and close the file while the caller chooses what goes in it.
// The small functions below wrap the managers' member functions, which do not fit a plain function
// pointer.
typedef void (*sysmenu_stats_writer_fn)(Q_FILE* pFile);

void sysmenu_WriteObjMgrStats(Q_FILE* pFile)
{
    g_ObjMgr.WriteMemoryStats(pFile);
}

void sysmenu_WriteLoaderStats(Q_FILE* pFile)
{
    g_RscMgr.WriteLoaderStats(pFile);
}

void sysmenu_WriteResourceList(Q_FILE* pFile)
{
    g_RscMgr.WriteResourceList(pFile);
}

// Puts the name together as base, underscore, optional "FULL_" and suffix: base "Ch01" in a full
// dump gives "Ch01_FULL_ObjMgrTotals.txt". An earlier file of that name is overwritten. The writer
// gets an open file and leaves closing it to this function.
bool sysmenu_WriteStatsFile(const char* pBase, const char* pFull, const char* pSuffix, sysmenu_stats_writer_fn Writer)
{
    char FileName[Q_PATH_SIZE];
    q_sprintf(FileName, sizeof(FileName), "%s_%s%s", pBase, pFull, pSuffix);
    Q_FILE* pFile = q_fopen(FileName, "wt");
    if (pFile == nullptr)
    {
        q_DebugMsg("Could not open ObjectMgrStats.\n");
        return false;
    }
    Writer(pFile);
    q_fclose(pFile);
    return true;
}
} // namespace

// ---- public ----------------------------------------------------------------

void SysMenu_AddItem(const char* pName, sysmenu_action_fn Action, s32 Argument, s32 bShowValue)
{
    // A full menu drops the item without a message. A null action is refused here because
    // SysMenu_Activate calls the pointer without testing it.
    if (s_SysMenu.Count >= SYSMENU_MAX_ITEMS || Action == nullptr)
        return;
    sysmenu_item& Item = s_SysMenu.Items[s_SysMenu.Count];
    q_strncpy(Item.Name, pName ? pName : "", SYSMENU_NAME_SIZE - 1);
    // A name that fills the field would otherwise be left without a terminator, as strncpy adds
    // none when it runs out of room.
    Item.Name[SYSMENU_NAME_SIZE - 1] = 0;
    Item.Action = Action;
    Item.Argument = Argument;
    Item.bShowValue = bShowValue;
    // Items start at 0 whatever their switch holds; the real state appears only after the item has
    // been run once.
    Item.Value = 0;
    s_SysMenu.Count++;
}

// Must come before a second SysMenu_Build, which only appends. The GUID list is emptied with the
// items because new teleport items count their arguments from the start of the list.
void SysMenu_Clear()
{
    s_SysMenu.Count = 0;
    s_SysMenu.Teleports.Clear();
}

void SysMenu_Build()
{
    // A tester who is also a developer gets the full menu, and so does someone who is neither.
    if (g_Main.bTester && !g_Main.bDeveloper)
        sysmenu_BuildReduced();
    else
        sysmenu_BuildFull();
}

void SysMenu_Activate()
{
    // The cursor is checked here too, because SysMenu_Input runs the action before it wraps the
    // cursor, and SysMenu_SetCursor stores any value. Down and Return in one frame on the last
    // item therefore do nothing.
    const s32 Current = static_cast<s32>(s_SysMenu.Cursor);
    if (Current < 0 || Current >= s_SysMenu.Count)
        return;
    sysmenu_item& Item = s_SysMenu.Items[Current];
    Item.Value = Item.Action(Item.Argument);
}

void SysMenu_Draw()
{
    eng_RequestClear();
    // When the engine cannot begin, the frame is given up before the toolkit flag is set, and End
    // and PageFlip are not called.
    if (!eng_Begin("SysMenu"))
        return;
    eng_MaximizeViewport(s_SysMenu.View);
    eng_SetView(s_SysMenu.View, 0);
    eng_ActivateView(0);
    eng_SetBackColor(0xFF000000u);

    // Decided anew each frame, so the menu falls back to plain text whenever the developer switch,
    // the UI manager or its "small" font is missing. The font is tested here because sysmenu_Print
    // uses it unchecked.
    s_bSysMenuToolkit = g_Main.bDeveloper && g_UiMgr != nullptr && g_UiMgr->FindFont("small") >= 0;
    if (s_bSysMenuToolkit)
    {
        const irect Top = sysmenu_UiCell(0, 0, 64);
        const irect Bottom = sysmenu_UiCell(0, 24, 64);
        // The frame runs from the top of row 0 to the bottom of row 24, enclosing the header and
        // all item rows.
        g_UiMgr->RenderElement(g_UiMgr->FindElement("frame"), {Top.l, Top.t, Top.r, Bottom.b}, 0,
                               qcolor(255, 255, 255, 255));
        ui_highlight Cursor;
        const irect Row = sysmenu_UiCell(5, 14, 40);
        // Row 14 is where the selected item is always drawn, so the highlight stays still and the
        // list scrolls beneath it. Without a UI user the highlight index is -1.
        Cursor = {Row.l - 10, Row.t - 11, Row.r + 10, Row.b + 11, g_UiUser ? g_UiUser->Highlight : -1, FALSE};
        g_UiMgr->RenderHighlight(Cursor);
    }

    char Line[128];
    sysmenu_Print(5, 1, "System Menu");
    if (g_Main.bVersion)
    {
        const char* pBuild = GetBuildVersionString();
        q_sprintf(Line, sizeof(Line), "%s", pBuild);
        // Right-aligned by character count, so that it ends just before column 60: a string of 12
        // characters starts at column 48.
        sysmenu_Print(60 - static_cast<s32>(q_strlen(pBuild)), 1, Line);
    }
    sysmenu_Print(5, 2, "Press ` again to return to game");

    const s32 Current = static_cast<s32>(s_SysMenu.Cursor);
    // Shows up to nine items on either side of the selected one, on rows 5 to 23. With the cursor
    // on item 0, indexes -9 to -1 are skipped and items 0 to 9 fill rows 14 to 23; the list does
    // not wrap on screen.
    for (s32 i = Current - 9; i <= Current + 9; i++)
    {
        if (i < 0 || i >= s_SysMenu.Count)
            continue;
        const s32 Row = 14 + (i - Current);
        sysmenu_Print(5, Row, s_SysMenu.Items[i].Name);
        if (s_SysMenu.Items[i].bShowValue)
        {
            // The cast makes the argument match %ld whatever integer type s32 is built on.
            q_sprintf(Line, sizeof(Line), "%ld", static_cast<long>(s_SysMenu.Items[i].Value));
            sysmenu_Print(40, Row, Line);
        }
    }
    sysmenu_Print(2, 14, "->");

    q_sprintf(Line, sizeof(Line), "ScreenShotSize = %ld", static_cast<long>(g_Main.ScreenshotStep));
    sysmenu_Print(5, 3, Line);
    q_sprintf(Line, sizeof(Line), "Speed = %2.1f", static_cast<double>(g_App.GetGameSpeed()));
    sysmenu_Print(40, 3, Line);
    // Reset so that the toolkit choice does not outlast this frame. There is no return between
    // setting it and this line; a new one would have to reset it too.
    s_bSysMenuToolkit = FALSE;

    eng_End();
    eng_PageFlip();
}

void SysMenu_Input()
{
    debugscreen_CallFrameHook();
    input_UpdateState();
    // Leaves at once, so a cursor move or Return in the same frame is ignored.
    if (input_IsPressed(INPUT_MSG_EXIT) || input_IsPressed(INPUT_KBD_ESCAPE))
    {
        s_SysMenu.bRunning = FALSE;
        return;
    }
    // A fresh press moves exactly one row and starts the delay. The delay then runs down by one
    // each frame, and only after it does a held key scroll by SYSMENU_REPEAT_STEP, so a short tap
    // never moves further than one row.
    if (input_WasPressed(INPUT_KBD_DOWN))
    {
        s_SysMenu.Cursor += 1.0f;
        s_SysMenu.RepeatDelay = SYSMENU_REPEAT_DELAY;
    }
    else if (input_WasPressed(INPUT_KBD_UP))
    {
        s_SysMenu.Cursor -= 1.0f;
        s_SysMenu.RepeatDelay = SYSMENU_REPEAT_DELAY;
    }
    else if (s_SysMenu.RepeatDelay > 0)
    {
        s_SysMenu.RepeatDelay--;
    }
    else
    {
        // Two separate tests: with both keys held the steps cancel out and the cursor stays.
        if (input_IsPressed(INPUT_KBD_DOWN))
            s_SysMenu.Cursor += SYSMENU_REPEAT_STEP;
        if (input_IsPressed(INPUT_KBD_UP))
            s_SysMenu.Cursor -= SYSMENU_REPEAT_STEP;
    }
    if (input_WasPressed(INPUT_KBD_RETURN))
        SysMenu_Activate();
    if (input_WasPressed(INPUT_KBD_GRAVE))
        s_SysMenu.bRunning = FALSE;

    // Wraps at both ends. With 10 items, moving down from 9 gives 10 and returns to 0; moving up
    // from 0 gives a negative value and goes to 9. The first test also covers an empty menu, where
    // a cursor of 0 already equals the count and stays 0.
    if (s_SysMenu.Cursor >= static_cast<f32>(s_SysMenu.Count))
        s_SysMenu.Cursor = 0.0f;
    else if (s_SysMenu.Cursor < 0.0f)
        s_SysMenu.Cursor = static_cast<f32>(s_SysMenu.Count - 1);
}

// Blocks until something clears bRunning. It does not build the menu, so items have to be added
// beforehand, and their shown values last from one run to the next. The view is set up first
// because every SysMenu_Draw uses it.
void SysMenu_Run()
{
    debugscreen_SetupView(s_SysMenu.View);
    s_SysMenu.bRunning = TRUE;
    s_SysMenu.Cursor = 0.0f;
    while (s_SysMenu.bRunning)
    {
        SysMenu_Draw();
        SysMenu_Input();
    }
}

// Writes three files and returns 1 only when all were written. It stops at the first that fails,
// leaving earlier ones on disk.
s32 SysMenu_WriteLevelStats(qbool bFull)
{
    if (bFull)
    {
        q_DebugMsg("**** FULL LEVEL STATS DUMP ****\n");
        // Done before the Globals name is looked up and the totals are written, so that both
        // reflect the reloaded layers.
        g_LayerMgr.ReloadAll();
    }
    else
    {
        q_DebugMsg("**** LEVEL STATS DUMP ****\n");
    }

    char Base[Q_PATH_SIZE];
    if (!SysMenu_MakeStatsBaseName(sysmenu_GlobalsName(), Base, sizeof(Base)))
        return 0;

    const char* pFull = bFull ? "FULL_" : "";
    if (!sysmenu_WriteStatsFile(Base, pFull, "ObjMgrTotals.txt", sysmenu_WriteObjMgrStats))
        return 0;
    if (!sysmenu_WriteStatsFile(Base, pFull, "RscMgrTotals.txt", sysmenu_WriteLoaderStats))
        return 0;
    if (!sysmenu_WriteStatsFile(Base, pFull, "RscMgrList.txt", sysmenu_WriteResourceList))
        return 0;
    return 1;
}

// Turns the level's Globals name into the start of a file name. A null name is allowed and gives
// an empty base, so the files begin with an underscore. A refused name returns false with pOut
// already empty, and a long one is cut to OutSize - 1 characters.
bool SysMenu_MakeStatsBaseName(const char* pGlobalsName, char* pOut, s32 OutSize)
{
    if (OutSize <= 0)
        return false;
    pOut[0] = 0;
    if (pGlobalsName == nullptr)
        return true;
    // The name comes from level data and becomes a file name in the working
    // folder: a name that could leave it is refused.
    if (q_strstr(pGlobalsName, "..") != nullptr || q_strchr(pGlobalsName, '/') != nullptr ||
        q_strchr(pGlobalsName, '\\') != nullptr)
    {
        q_DebugMsg("SysMenu_DumpLevelStats: Globals name \"%s\" is not a plain file name; no statistics written\n",
                   pGlobalsName);
        return false;
    }
    s32 i = 0;
    for (; pGlobalsName[i] != 0 && i < OutSize - 1; i++)
        pOut[i] = (pGlobalsName[i] == ' ' || pGlobalsName[i] == ':') ? '_' : pGlobalsName[i];
    pOut[i] = 0;
    return true;
}

s32 SysMenu_GetItemCount()
{
    return s_SysMenu.Count;
}

// Null for an index out of range. The pointer leads into the menu's fixed array, so after a clear
// and rebuild it stays usable but may show a different item.
const sysmenu_item* SysMenu_GetItem(s32 Index)
{
    return Index >= 0 && Index < s_SysMenu.Count ? &s_SysMenu.Items[Index] : nullptr;
}

// Needs the exact caption as stored, that is, after SysMenu_AddItem has cut it to length. With
// equal names the first one wins, which can happen when two load triggers share a name.
s32 SysMenu_FindItem(const char* pName)
{
    for (s32 i = 0; i < s_SysMenu.Count; i++)
        if (q_strcmp(s_SysMenu.Items[i].Name, pName) == 0)
            return i;
    return -1;
}

f32 SysMenu_GetCursor()
{
    return s_SysMenu.Cursor;
}

// Stores the value unchecked; the next SysMenu_Input wraps it into range, and until then
// SysMenu_Activate ignores an index outside the list.
void SysMenu_SetCursor(f32 Cursor)
{
    s_SysMenu.Cursor = Cursor;
}

qbool SysMenu_IsRunning()
{
    return s_SysMenu.bRunning;
}

// May exceed the number of teleport items on the menu, since GUIDs are listed even for triggers
// that found no room.
s32 SysMenu_GetTeleportCount()
{
    return s_SysMenu.Teleports.GetCount();
}
