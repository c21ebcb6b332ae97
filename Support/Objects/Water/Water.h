// water (object type 38): a water body with a moving surface and splashes.
#pragma once

#include "Support/Objects/Volume/Volume.h"

class water : public volume
{
public:
    qbool IsPointInWater(const vector3& Point);
    f32 GetDepth(const vector3& Point); // below the current surface; 0 outside the world box
    void MakeSplash(const vector3& Position, const vector3& Velocity, s32 Count, f32 Speed, f32 Size, f32 Spread);
};
