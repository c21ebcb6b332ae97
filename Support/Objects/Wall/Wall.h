// Wall objects (type 46) as the occluders see them. Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

class object;

// True when the wall object has its "Occluder" property set.
qbool wall_IsOccluder(object* pWall);
// Its four corner points in world space.
void wall_GetCorners(object* pWall, vector3* pCorners);
