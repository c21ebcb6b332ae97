// fog_volume (object type 40): a volume of fog particles that movers stir.
#pragma once

#include "Support/Objects/Volume/Volume.h"

class fog_volume : public volume
{
public:
    void Disturb(const vector3& Centre, const vector3& Velocity);
};
