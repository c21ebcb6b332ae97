// The creatures' behaviour states in the state factory: bats, spiders, rock
// badgers, water leapers, eels, elf guards, chickens, soldiers, wisps, the
// training scarecrow and its crows. The application registers them once at
// start-up, beside the generic states. Main thread only.
#pragma once

#include "q_types.h"

// Fills the factory's rows of the fifteen creature keys.
void aistate_RegisterCreatures();
// Empties those rows again (tests that put their own states under these keys).
void aistate_UnregisterCreatures();

// What the creature state of that name plays whatever the creature: the NPC
// animation types and the animations it asks for by name; false for a name
// that is not one of the creatures' states. The data checks ask the creature for each.
struct aistate_played_anims
{
    const s32* pTypes = nullptr;
    s32 TypeCount = 0;
    const char* const* pNames = nullptr;
    s32 NameCount = 0;
};
bool aistate_GetCreatureAnims(const char* pStateName, aistate_played_anims& Out);
