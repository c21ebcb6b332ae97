// What an automated run reports of the lock-pick page: its lock when it
// opens, the gadget being played, the frames on which a press would solve
// it (so a recorded run can be timed from a first run's report), the timer
// at the end, and the player poisoned (by a sprung trap). Main thread only.
#pragma once

#include "q_types.h"

// One level frame of the first run; ProgramFrame is the program frame at its
// end in a /keys run (the page's presses are then also given as /keys steps),
// else -1.
void autorunlock_Watch(s32 Frame, s32 ProgramFrame);
// The end of the first run: the page, when it is still open.
void autorunlock_PrintEnd();
