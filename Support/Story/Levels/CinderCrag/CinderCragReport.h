// What the mountain level reports to an automated run of its forge (phase,
// mold, fire and canals, the treasury keys held, the dwarf's conversation),
// its rune floor (the word spelled) and the doors its names open, as they
// change. Main thread only.
#pragma once

#include "q_types.h"

// One level frame (nothing outside the mountain level).
void report_CinderCrag(s32 Frame);
// Forgets what was seen (a new run).
void report_ResetCinderCrag();
