// Stand-in for water until the world objects land: no water type is
// registered, so nothing is ever in water.
#include "Support/Objects/Water/Water.h"

qbool water::IsPointInWater(const vector3&) { return FALSE; }
f32 water::GetDepth(const vector3&) { return 0.0f; }
void water::MakeSplash(const vector3&, const vector3&, s32, f32, f32, f32) {}
