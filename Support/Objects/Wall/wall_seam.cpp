// Stand-in until the wall objects land: no wall is an occluder.
#include "Support/Objects/Wall/Wall.h"

qbool wall_IsOccluder(object*)
{
    return FALSE;
}

void wall_GetCorners(object*, vector3* pCorners)
{
    for (s32 i = 0; i < 4; i++)
        pCorners[i] = vector3(0, 0, 0);
}
