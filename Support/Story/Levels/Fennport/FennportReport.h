// Recorded runs' report of the harbour chapter's set pieces besides its
// plates and puzzle: the escort (on and off with Mossik's and the player's
// places, the warnings, the lag in steps of 5, Mossik's torch), the plate
// doors (the animation each plays, where it stands, its torch), the
// countdowns (state, clock, their doors reaching an end), the gas trap (on
// and off, each emitter's bursts, the hits) and any cinema that starts. Main
// thread only.
#pragma once

#include "q_types.h"

class LevelFennport;

// Prints what changed since the last frame; a run starting again from frame
// 1 (a save test's reloaded run) starts the report afresh.
void report_Fennport(s32 Frame, LevelFennport* p);
