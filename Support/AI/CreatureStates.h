// The creatures' behaviour states in the state factory: bats, spiders, rock
// badgers, water leapers, eels, elf guards, chickens, soldiers, wisps, the
// training scarecrow and its crows. The application registers them once at
// start-up, beside the generic states. Main thread only.
#pragma once

// Fills the factory's rows of the fifteen creature keys.
void aistate_RegisterCreatures();
// Empties those rows again (tests that put their own states under these keys).
void aistate_UnregisterCreatures();
