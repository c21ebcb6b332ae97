// volume: an oriented box with a point-inside test; base of triggers, water,
// fog volumes, load triggers, camera modifiers and audio triggers.
#pragma once

#include "Support/ObjectMgr/Object.h"

class volume : public object
{
public:
    // World box test, then (rotated) a test in the volume's local frame.
    qbool IsPointInside(const vector3& Point);
};
