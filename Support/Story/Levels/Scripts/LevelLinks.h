// The levels' questions about the player and the projectiles, the trigger
// scripts' gas bursts and the levels' report to automated runs, answered
// once at start-up by the program's wiring (the dragon chapter's page turn
// is the application's own, added after these). Main thread only.
#pragma once

void levellinks_Install();
