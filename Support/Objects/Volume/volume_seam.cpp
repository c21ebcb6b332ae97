// Stand-in for the volume until the world objects land: no volume type is
// registered yet; the test is the world box alone.
#include "Support/Objects/Volume/Volume.h"

qbool volume::IsPointInside(const vector3& Point) { return GetBBox().Contains(Point) ? TRUE : FALSE; }
