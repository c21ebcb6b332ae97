// The player's links to the application: the death rule, the debug switches,
// the inventory's notices and the input's frame number. Main thread only.
#pragma once

#include "q_types.h"

// Adds the program's answers to the player's tables after the camera's (camera_InstallPlayerLinks).
void program_WirePlayer();
