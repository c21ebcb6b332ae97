// What an automated run reports of the player's health and of the level's
// objects as they change: health changes, deaths and returns, where a run
// stopped, ledges caught,
// chests opened with their contents, pickups collected, webs cut, push boxes
// pushed, planks that give way and crates that break. Read through the
// objects' own properties, so the program needs no type of theirs here.
// Main thread only.
#pragma once

#include "q_types.h"

// One level frame of the first run: prints what changed since the last.
void autorunworld_Watch(s32 Frame);
// The end of the first run: where the push boxes stand and what the player gathered.
void autorunworld_PrintEnd();
