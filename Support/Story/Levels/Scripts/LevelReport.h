// What the story levels report to an automated run of the story levels' set pieces as they
// change: the harbour's pressed plates with the doors' commands, its
// floating-block puzzle's state, swaps and block table; the home village's
// lily pads and apples; the mountain pass's rock-fall mode; the dragon
// chapter's page turn; the troll levels' strike and endings. Main thread only.
#pragma once

#include "q_types.h"

class level;

// One level frame of the first run (nothing outside those levels); the
// running level, or null, and whether its end was requested.
void report_Levels(s32 Frame, level* pLevel, qbool bEndLevelRequested);
// Forgets what was seen (a new run).
void report_ResetLevels();
