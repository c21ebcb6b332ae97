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
