// Level-object builders of the placed effects (type "FXObject"): the record
// fields the effect object's level-data import reads. Shared by tests and the
// sample-data builder.
#pragma once

#include <string>

#include "level_fixture.h"

struct level_fx_placement
{
    std::string Name;              // object name
    std::string Effect;            // effect name ("Torch" for Effects\Torch.fxo)
    f64 Pos[3] = {0, 0, 0};
    f64 OrientDegrees[3] = {0, 0, 0}; // pitch, yaw, roll
    f64 Scale[3] = {1, 1, 1};
    f64 PlaybackRate = 1.0;
    bool bStartOnInit = true;
};

// One "FXObject" record.
level_fixture_object level_FxObject(u64 Guid, const level_fx_placement& P);
