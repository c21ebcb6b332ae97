// The dragon's three behaviour states in the state factory ("VarnoxAttack",
// "VarnoxAlert", "VarnoxIdle") and the two fire emitter element types the
// lair's effects use ("Torch~SPEMITTER", "FireHit~SPEMITTER"). The program's
// wiring registers them once. Main thread only.
#pragma once

void aistate_RegisterDragon();
// Empties the factory's rows again (the element types stay).
void aistate_UnregisterDragon();
