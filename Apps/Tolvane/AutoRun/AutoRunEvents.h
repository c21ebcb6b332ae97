// The automated run's report of what the level reached besides the fight:
// load-trigger layers, the save pedestal, exclamation markers, level-ups, the
// quest notice, the AI links fired, the animation events' sounds and pain.
// Main thread only.
#pragma once

#include "q_types.h"

// A level begins to load: what the cinemas sent the globals object before
// is dropped (the level's own, sent while it loads, are reported).
void autorun_BeginLevelEvents();
// A level was loaded: the next watch takes the level's state as the start.
void autorun_ResetEvents();
// One level frame of the first run: prints what changed, AI links included.
void autorun_WatchEvents(s32 Frame);
// The loading screen of the level just loaded: its name and the hint line
// its first frame showed.
void autorun_PrintLoadCard();
// One level frame of a later run (the save test's reloaded level): prints
// only the AI links fired and the actions executed since the last frame.
void autorun_WatchAI(s32 Frame);
// The end of the first run: event sounds by kind and surface, pain hits and
// the pain keys the table lacked.
void autorun_PrintEventsEnd();
