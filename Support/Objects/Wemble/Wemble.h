// The player character, as far as the game framework asks for it. Main
// thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"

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

private:
    f32 m_Counts[256] = {};
};
extern wembleInventory g_WembleInventory;
