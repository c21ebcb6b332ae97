// Stand-in for water until the world objects land: no water type is
// registered by the engine yet. A water object (a test's, for now) is a still
// body whose surface is the top of its world box: a point is in it when the
// box holds it, and its depth is measured from the top. Splashes are not drawn.
#include "Support/Objects/Water/Water.h"

qbool water::IsPointInWater(const vector3& Point) { return GetBBox().Contains(Point) ? TRUE : FALSE; }

f32 water::GetDepth(const vector3& Point)
{
    const bbox& Box = GetBBox();
    return Box.Contains(Point) ? Box.Max.y - Point.y : 0.0f;
}

void water::MakeSplash(const vector3&, const vector3&, s32, f32, f32, f32) {}
