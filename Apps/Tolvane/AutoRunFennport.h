// What an automated run reports of the harbour level's set pieces as they
// change: the pressed plates with the doors' commands, the floating-block
// puzzle's state, its swaps and its block table. Main thread only.
#pragma once

#include "q_types.h"

// One level frame of the first run (nothing outside the harbour level).
void autorun_WatchFennport(s32 Frame);
// Forgets what was seen (a new run).
void autorun_ResetFennport();
