// The player character, as far as the game framework asks for it. Main
// thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_wstring.h"

class object;

constexpr guid PLAYER_GUID = 0xABCABCABCABCABC0ull; // the player's fixed GUID

qbool PlayerExists();
object* GetPlayer(); // the player object, or null
guid GetPlayerGuid();

// The player's inventory counters, as far as the save-game header reads them.
constexpr s32 WEMBLE_ITEM_VIGOR_HEALTH = 6;
constexpr s32 WEMBLE_ITEM_LEVELING_CP = 8;
constexpr s32 WEMBLE_ITEM_COURAGE = 9;

class wembleInventory
{
public:
    f32 GetItemCount(s32 Item) const; // 0 for an index outside the item table
    void SetItemCount(s32 Item, f32 Count);
    s32 FindItem(const char* pName) const; // item index by its name, -1 when unknown

private:
    f32 m_Counts[256] = {};

public:
    // The level cycle's calls.
    void Reset();                                   // start-up: all counters cleared
    void ClearLevelItems();                         // level load: per-level items cleared
    void InitQuestData();                           // the level's quest names and descriptions
    void UnloadQuestData();                         // "QuestNames" and "QuestDesc" unloaded
};
extern wembleInventory g_WembleInventory;

// Fly mode: only stored (nothing reads it yet).
void wemble_SetFlyMode(qbool bFly);
qbool wemble_GetFlyMode();
// Gives the player the contents of every pickup object of the level.
void wemble_GrabAllPickups();
// The player's "Don't Use Pedestals" debug switch.
extern qbool g_WembleDontUsePedestals;

// The player as the level cycle drives it.
class wemble
{
public:
    static void InitForLevel();                     // start position, yaw, starting items
    static void SetInputEnabled(qbool bOn);
    static qbool IsAlive();
    // Around the frame's drawing, for each visible player object.
    static void PreRender(object* pPlayer);
    static void PostRender(object* pPlayer);
    static qbool IsHeartbeatOn();                   // hides the sky box while on
};

// The control bindings: control slot -> input id.
class control_map
{
public:
    void Load();                                    // defaults when the file is missing
    s32 GetInput(s32 Slot, s32 Index) const;        // an input_id; 0 when unbound
    qwstring GetInputName(s32 Slot) const;          // localised name of the input bound to a slot
    qwstring GetInputIdName(s32 InputId) const;     // localised name of an input id; empty for 0
};
extern control_map g_ControlMap;
