// fx_object (object type 45): a placed or temporary particle effect.
#pragma once

#include "Support/ObjectMgr/Object.h"

class fx_object : public object
{
public:
    // A temporary effect object playing the named effect; it deletes itself when done.
    static guid FireAndForget(const char* pEffectName, const vector3* pPosition, const radian3* pOrientation,
                              const vector3* pScale);
    static void ReloadAllEffects();
};
