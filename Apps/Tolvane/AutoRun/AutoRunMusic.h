// The automated run's report of the music: each change of the music logic's
// state and each change of the track playing, as they happen, and at the end
// of the run the stopped flag. Main thread only.
#pragma once

#include "q_types.h"

// A level was loaded: the next watch starts from what it finds.
void autorun_ResetMusic();
// One level frame of the first run: prints what changed.
void autorun_WatchMusic(s32 Frame);
