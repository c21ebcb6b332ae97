// The player's head tracking: the head layer that turns the head towards
// what the player looks at.
#include "Support/Objects/Wemble/WembleObject.h"

void wemble::StopHeadTracking() { m_bHeadTrackAllowed = 0; }
