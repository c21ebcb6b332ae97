// The boss fights' behaviour states in the state factory: the boss spider's
// forms and its web, the bridge troll, the cave guardian's three states, the
// wight boss, the goblin chieftain and his shamans, and the trapped
// shape-changer. The program's wiring registers them once. Main thread only.
#pragma once

// Fills the factory's rows of the boss keys.
void aistate_RegisterBosses();
// Empties those rows again.
void aistate_UnregisterBosses();
