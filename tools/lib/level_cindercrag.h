// The mountain chapter's stand-in set pieces for the sample's "Ch10_Cinder_Crag":
// the west and east canal valve boards (each with its switch, lever, camera
// influence, 25 pipe tiles and the cell waters of its laid path; the shared
// cursor and the exit canals), the other canal waters, and the rune floor (bounds, reset button,
// letter covers, spikes, the Zanduk doors). Shared by the story builder and
// the tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

struct level_camera_influence_desc
{
    std::string Name;
    std::array<f64, 3> Pos = {0, 0, 0};
    u64 Volume = 0, Path = 0, LookAt = 0;
    bool bSnap = false, bTeleportOnly = false, bOneShot = false;
    f64 Delay = 1.0, MinDistance = 0.0, MaxDistance = 1000000.0;
};
// A camera influence ("CameraInfluence") that keeps its name.
level_fixture_object level_CameraInfluence(u64 Guid, const level_camera_influence_desc& D);

// The model the stand-in's set pieces are made of: the room's crate, scaled.
constexpr const char* CINDER_CRATE_MODEL = "room_crate.rgeom";

// The rune floor's box in the stand-in room (x and z from 300 to 700, 50 cm tiles).
constexpr f64 CINDER_FLOOR_MIN_X = 300.0, CINDER_FLOOR_MIN_Z = -700.0, CINDER_FLOOR_TILE = 50.0;

// The stand-in boards' tile shapes and orientations (25 each, row by row;
// both boards are laid alike).
void level_CinderCragBoard(s32* pShapes, s32* pOrientations);

// Appends the set pieces' objects (GUIDs from Next + 1, Next advanced); the
// models are the room's crate. False with the reason.
bool level_CinderCragObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);
