// Script module "tolvane": the game-wide natives any level script may call
// (named objects, water levels, sub-meshes, animation, fog, the information
// overlay, gas-burst parameters and the push-box orientation test). The
// weather natives of the module live with the weather manager. Main thread
// only.
#pragma once

#include "q_types.h"

namespace Trigger
{
// Whether the active push box of that name stands at the orientation (degrees,
// each within 5 degrees; angles below -5 degrees read as a full turn more).
qbool IsPushBoxOrient(const char* pName, f32 Pitch, f32 Yaw, f32 Roll);
} // namespace Trigger
