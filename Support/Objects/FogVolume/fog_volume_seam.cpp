// Stand-in for fog volumes until the world objects land: no particles to stir.
#include "Support/Objects/FogVolume/FogVolume.h"

void fog_volume::Disturb(const vector3&, const vector3&) {}
