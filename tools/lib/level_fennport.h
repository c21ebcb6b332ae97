// The harbour chapter's stand-in set pieces for the sample's "Ch08_Fennport":
// the six plates with their lit forms and triggers (plate 0 under the
// player's start, heavy plate 4 a step ahead), the barrels (the medium one on
// plate 3, the heavy one on plate 5), the six doors
// with their torches and animations, the countdown doors (their animation),
// wall switches and cinemas, the escort (Mossik walking from the start
// volume to the end volume, his nav points), the gas trap (its switches, three vents with their effects and
// the script object describing them) and the floating-block puzzle (nine
// blocks on the grid, its switch by the start, its camera, both cursors and
// the hidden set). Shared by the story builder and the tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

// The gas trap's script, assembled from tools/sample-data/scripts.
constexpr const char* FENNPORT_GAS_SCRIPT = "fennport_gas";

// The doors' model and animation groups (files of the level's folder) and Mossik's body.
#define FENNPORT_DOOR_MODEL "fp_door.rgeom"
#define FENNPORT_DOOR_ANIM_GROUP "fp_door"
#define FENNPORT_COUNTDOWN_ANIM_GROUP "fp_countdowndoor"
#define FENNPORT_MOSSIK_BODY "mossik.npcgeom"
#define FENNPORT_MOSSIK_TEXTURE "mossikbody.qbmp"
#define FENNPORT_MOSSIK_RGB 0x3C6E8Cu
constexpr double FENNPORT_DOOR_CINEMA_SECONDS = 2.0;
// Mossik's walk: north along x = 600 in the room's east half, from the start
// volume's centre to the end volume (by the east wall, reaching to the
// room's north-east corner, so a player walking north along that wall comes
// into it).
// The floating-block puzzle's switch, a step left of the player's start
// (just out of a use's reach there, where the countdown's wall switch is).
constexpr std::array<f64, 3> FENNPORT_PUZZLE_SWITCH_AT = {150, 0, -650};
// The puzzle's cursors' models (frames round a block).
constexpr const char* FENNPORT_CURSOR1_MODEL = "fp_cursor1.rgeom";
constexpr const char* FENNPORT_CURSOR2_MODEL = "fp_cursor2.rgeom";
// The dark bed under the puzzle's water.
constexpr const char* FENNPORT_BASIN_MODEL = "fp_basin.rgeom";
constexpr double FENNPORT_ESCORT_X = 600.0;
constexpr double FENNPORT_ESCORT_START_Z = -300.0;
constexpr double FENNPORT_ESCORT_END_Z = 650.0;

// Writes the doors' animations and Mossik's body into LevelDir (the layer's
// files go to Resources) and appends the set pieces' objects (GUIDs from
// Next + 1, Next advanced); the other models are the room's crate. False
// with the reason.
bool level_FennportObjects(const std::string& LevelDir, u64& Next, std::vector<level_fixture_object>& Out,
                           std::vector<std::string>& Resources, std::string& Error);
