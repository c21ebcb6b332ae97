// What an automated run reports of the story levels' set pieces as they
// change: the harbour's pressed plates with the doors' commands, its
// floating-block puzzle's state, swaps and block table; the home village's
// lily pads and apples; the mountain pass's rock-fall mode; the dragon
// chapter's page turn; the troll levels' strike and endings. Main thread only.
#pragma once

#include "q_types.h"

// One level frame of the first run (nothing outside those levels).
void autorun_WatchLevels(s32 Frame);
// Forgets what was seen (a new run).
void autorun_ResetLevels();

// The mountain level's forge (phase, mold, fire and canals, the treasury keys
// held, the dwarf's conversation) and rune floor (the word spelled).
void autorun_WatchCinderCrag(s32 Frame);
void autorun_ResetCinderCrag();
