// The automated run's report of what the level reached besides the fight:
// load-trigger layers, the save pedestal, exclamation markers, level-ups and
// the quest notice. Main thread only.
#pragma once

#include "q_types.h"

// A level was loaded: the next watch takes the level's state as the start.
void autorun_ResetEvents();
// One level frame of the first run: prints what changed.
void autorun_WatchEvents(s32 Frame);
