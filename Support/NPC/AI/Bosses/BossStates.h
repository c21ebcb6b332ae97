// The boss fights' behaviour states in the state factory: the boss spider's
// forms and its web, the bridge troll, the cave guardian's three states, the
// wight boss, the goblin chieftain and his shamans, and the trapped
// shape-changer. The program's wiring registers them once. Main thread only.
#pragma once

#include "Support/NPC/AI/CreatureStates.h"

// Fills the factory's rows of the boss keys.
void aistate_RegisterBosses();
// Empties those rows again.
void aistate_UnregisterBosses();

// The animations the boss state of that name asks for by name, whatever the
// creature; false for a name that is not one of the boss states. The data
// checks ask the creature for each.
bool aistate_GetBossAnims(const char* pStateName, aistate_played_anims& Out);

// The projectile types the state of that name launches itself, not through
// an animation's event (the troll's and the dragon's falling stalactites):
// their count, and the types in *ppTypes; 0 for any other state. Their pain
// keys name the launching creature, so the data checks look each one up.
s32 aistate_GetBossProjectiles(const char* pStateName, const s32** ppTypes);
