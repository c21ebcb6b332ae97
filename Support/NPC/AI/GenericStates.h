// The generic behaviour states in the state factory: idle, alert, melee and
// ranged attack, patrol idle, retreat, flee, cast and take cover. The
// application registers them once at start-up. Main thread only.
#pragma once

#include "q_types.h"

// Fills the factory's rows of the twelve generic keys ("Idle", "BatIdle",
// "Alert", "WolfAlert", "Attack", "WolfAttack", "RangedAttack",
// "PatrolIdleState", "Retreat", "Flee", "Cast", "TakeCover").
void aistate_RegisterGeneric();
// Empties those rows again (tests that put their own states under these keys).
void aistate_UnregisterGeneric();
// The NPC animation types the state of a generic key plays whatever the
// creature (its stances, strikes and the gaits it walks or runs with); the
// count, 0 for another key. The data checks ask the creature for each.
s32 aistate_GetPlayedAnimTypes(const char* pKey, const s32** ppTypes);
