// The lock-pick corner of the opening dream ("Ch00_SlumberField"): a trapped
// chest beside the start (three gadgets, 20 s, a poison trap), a second one
// further off whose trap is of no kind (type 7), and two skeleton keys to
// pick up (the first flies to the player at the start). Shared by the story
// levels' builder and its tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// Appends the objects (GUIDs from Next + 1; Next is left at the last one).
// False with the reason.
bool level_PickLockObjects(u64& Next, std::vector<level_fixture_object>& Objects, std::string& Error);
