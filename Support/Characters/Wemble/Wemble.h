// The player character, as far as the game framework asks for it. Main
// thread only.
#pragma once

#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_wstring.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class object;

constexpr guid PLAYER_GUID = 0xABCABCABCABCABC0ull; // the player's fixed GUID
constexpr u32 WEMBLE_ATTR = 0x04000262;             // the player's attribute bits
static_assert((WEMBLE_ATTR & OBJECT_ATTR_CHARACTERS) == OBJECT_ATTR_PLAYER, "the player carries the player bit alone");
// A new player object for a type record (the program's, or a test fixture's own).
object* wemble_New();

qbool PlayerExists();
object* GetPlayer(); // the player object, or null
guid GetPlayerGuid();

// Fly mode: only stored (nothing reads it yet).
void wemble_SetFlyMode(qbool bFly);
qbool wemble_GetFlyMode();
// Gives the player the contents of every pickup object of the level.
void wemble_GrabAllPickups();
// The player's "Don't Use Pedestals" debug switch.
extern qbool g_WembleDontUsePedestals;

// The player as the level cycle drives it (each does nothing without a player).
void wemble_InitForLevel();                         // start position, yaw, starting items
void wemble_SetInputEnabled(qbool bOn);
void wemble_ClearInput();                           // the input record emptied (pause screens)
qbool wemble_IsAlive();
class quest_item_popup;
// The player's quest-item pop-up; null without a player.
quest_item_popup* wemble_GetQuestItemPopup();
qbool wemble_IsPoisoned();                          // false without a player
void wemble_CurePoison();                           // the poisoned state, its time and delay cleared
// Around the frame's drawing, for each visible player object.
void wemble_PreRender(object* pPlayer);
void wemble_PostRender(object* pPlayer);
qbool wemble_IsHeartbeatOn();                       // hides the sky box while on
