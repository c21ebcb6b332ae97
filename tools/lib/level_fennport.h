// The harbour chapter's stand-in set pieces for the sample's "Ch08_Fennport":
// the six plates with their lit forms and triggers (plate 0 under the
// player's start, heavy plate 4 a step ahead), the barrels (the medium one on
// plate 3, the heavy one on plate 5), the six doors
// with their torches, the countdown doors and wall switches, the escort's
// volumes, the gas trap (its switches, three vents with their effects and
// the script object describing them) and the floating-block puzzle (nine
// blocks on the grid, its switch thrown, its camera, both cursors and the
// hidden set). Shared by the story builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// The gas trap's script, assembled from tools/sample-data/scripts.
constexpr const char* FENNPORT_GAS_SCRIPT = "fennport_gas";

// Appends the set pieces' objects (GUIDs from Next + 1, Next advanced); the
// models are the room's crate. False with the reason.
bool level_FennportObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);
