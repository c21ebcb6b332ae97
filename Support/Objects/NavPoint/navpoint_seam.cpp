// Stand-in until the navigation points land: no type 35 is registered, so
// there is nothing to link.
#include "Support/Objects/NavPoint/NavPoint.h"

void nav_point::CalculateLinks() {}
