// Navigation points (object type 35), as far as the layer manager links them.
// Main thread only.
#pragma once

#include "Support/ObjectMgr/Object.h"

constexpr s32 NAV_POINT_TYPE = 35;

class nav_point : public object
{
public:
    void CalculateLinks(); // links to the navigation points whose spheres touch its own
};
