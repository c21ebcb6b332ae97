// Services of the interactive objects' neighbours that sit above them or are
// built elsewhere: 2D sounds, the player's taking of a pickup, the lock-pick
// page and the save-game page. Each is a replaceable hook (tests install
// recorders); without one the default below is used. Main thread only.
#pragma once

#include "q_types.h"

class object;
class pickup;
class treasure_chest;

struct interact_services
{
    // A 2D sound (default: the audio manager, when it runs).
    void (*PlaySound)(const char* pName) = nullptr;
    // The player takes the pickup (default: the inventory gets its item and
    // amount, then the pickup is marked collected).
    void (*CollectPickup)(pickup* pPickup) = nullptr;
    // A trapped chest becomes the player's current chest and the lock-pick page
    // opens for it (the program installs the pause manager's page; without a
    // page, as in the data tool, the chest opens at once, as if the lock were won).
    void (*OpenPickLock)(treasure_chest* pChest) = nullptr;
    // The save-game page opens (default: the pause manager's save page).
    void (*OpenSaveGame)() = nullptr;
    // The player object, or null (default: the player character).
    object* (*GetPlayer)() = nullptr;
};

// Installs the hooks (null: all defaults).
void interact_SetServices(const interact_services* pServices);
const interact_services& interact_GetServices();

// The calls the objects make (hook or default).
void interact_PlaySound(const char* pName);
void interact_CollectPickup(pickup* pPickup);
void interact_OpenPickLock(treasure_chest* pChest);
void interact_OpenSaveGame();
object* interact_GetPlayer();

// The first active object of the level's globals type, 0 when none.
u64 interact_GlobalsGuid();
// Creates an effect object (type 45) with a new GUID; null when it cannot be made or found.
object* interact_CreateEffect(u64* pGuid);
// Marks an object so that the restore of a saved state keeps it.
void interact_KeepThroughRestore(object* pObject);
