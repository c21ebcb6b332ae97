// Start-up tables and static lists of the characters, animation and AI
// controllers, as far as the application starts and clears them. Main thread only.
#pragma once

#include "Support/AI/AIGoal.h"
#include "Support/AI/PhysController.h"
#include "Support/AI/StateController.h"
#include "q_types.h"

void NPCAnimSet_ClearRegistry();    // the per-creature-type NPC animation sets

// Beyond this distance from the camera non-player characters are not drawn.
extern f32 g_NPCDrawDistance;
