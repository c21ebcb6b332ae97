// The automated run's report of the placed audio: each block a music or
// ambient trigger runs, each ambient track that starts and each sound an
// audio emitter starts ("dumkin: frame F: music trigger 'NAME' runs
// RedToGreen", "... ambient track NAME (L s)", "... emitter 'NAME' loops
// SOUND"). Main thread only.
#pragma once

#include "q_types.h"

// A level begins to load: lines are gathered from now on.
void autorun_ResetPlacedAudio();
// One level frame of the first run: prints the lines gathered since the last
// (those of the load with the first frame).
void autorun_WatchPlacedAudio(s32 Frame);
