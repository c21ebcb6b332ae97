// What an automated run reports of the mountain chapter's water network as
// it changes: each valve board's state, cursor, turned tiles and wet exits;
// the four canals' and four exit canals' water presets with the level's
// flowing flags; the secret doors; the gear belt, the gears' animation, how
// many gondola cars run and the ropes' textures; the two rewards. Main
// thread only.
#pragma once

#include "q_types.h"

class level;

// One level frame (nothing outside the mountain chapter).
void report_CinderBoards(s32 Frame, level* pLevel);
// Forgets what was seen (a new run).
void report_ResetCinderBoards();
