// The mountain pass's stand-in rock fall (and the dragon chapter's page-turn
// spot) for the sample's "Ch4_Upcliff": the
// medium rock-fall trigger a step ahead of the start, a light and a stop
// trigger further on, and two target volumes (one near the start named with
// "NR", for near rocks only). Shared by the story builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// Appends the objects (GUIDs from Next + 1, Next advanced).
void level_UpcliffObjects(u64& Next, std::vector<level_fixture_object>& Out);

// The dragon chapter's stand-in for the sample's "Ch09_Varnox": the phase-3
// starting spot a step ahead of the start, where the page turn plays.
void level_VarnoxObjects(u64& Next, std::vector<level_fixture_object>& Out);
