// The debug System Menu: a full-screen list of debug actions and display
// switches that runs in place of a level frame while a development switch of
// g_Main is on. Built at level load, cleared at unload. Main thread only.
#pragma once

#include "q_types.h"

constexpr s32 SYSMENU_MAX_ITEMS = 128;
constexpr s32 SYSMENU_NAME_SIZE = 32; // 31 characters and the terminator
constexpr s32 SYSMENU_REPEAT_DELAY = 30; // frames before a held arrow key repeats
constexpr f32 SYSMENU_REPEAT_STEP = 0.05f; // items per frame while an arrow key repeats

typedef s32 (*sysmenu_action_fn)(s32 Argument);

struct sysmenu_item
{
    char Name[SYSMENU_NAME_SIZE];
    sysmenu_action_fn Action;
    s32 Argument;
    s32 bShowValue;
    s32 Value; // the action's result from the item's latest activation
};

void SysMenu_Build();
void SysMenu_Clear();
// Ignored when the menu is full or the action is null; the name is cut to 31 characters.
void SysMenu_AddItem(const char* pName, sysmenu_action_fn Action, s32 Argument, s32 bShowValue);
void SysMenu_Run();
void SysMenu_Draw();
void SysMenu_Input();
void SysMenu_Activate();

// Menu state, for the main loop's debug display and for tests.
s32 SysMenu_GetItemCount();
const sysmenu_item* SysMenu_GetItem(s32 Index); // null outside 0 .. count - 1
s32 SysMenu_FindItem(const char* pName);        // index of the first item of that name, -1 when none
f32 SysMenu_GetCursor();
void SysMenu_SetCursor(f32 Cursor);
qbool SysMenu_IsRunning();
s32 SysMenu_GetTeleportCount();

// The statistics files of "SysMenu_DumpLevelStats" (bFull 0) and
// "SysMenu_DumpFullLevelStats" (bFull 1); 1 when all three were written.
s32 SysMenu_WriteLevelStats(qbool bFull);
// The files' base name: the level Globals object's name with blanks and colons made '_'
// (empty without a Globals object). False when the name could leave the working folder.
bool SysMenu_MakeStatsBaseName(const char* pGlobalsName, char* pOut, s32 OutSize);

// Switches the menu flips and keeps (the modules that read them are told or read them here).
struct sysmenu_switches
{
    qbool bShowText;
    qbool bDisplayFPS;
    qbool bNPCMgrStats;
    qbool bMaxFifoDisplay;
    qbool bRenderSkybox;   // render switch 0
    qbool bPlaySurfs;      // render switch 1 ("Toggle Play surfs" and "Toggle Render PSurfs")
    qbool bRenderWemble;   // with its two copies below
    qbool bRenderWembleCopy[2];
    qbool bShowLoadTriggers;
    qbool bShowNavNodes;
    qbool bShowTriggerVolumes;
    qbool bRenderNPCCollision;
    qbool bRopeDebugRender; // the ropes read it (the program points them at it)
    qbool bRenderRigidInstances; // render switch 2 ("Toggle Rigid instances" and "Toggle Render RigidInst")
};
extern sysmenu_switches g_SysMenuSwitches;
