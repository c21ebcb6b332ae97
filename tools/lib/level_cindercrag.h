// The mountain chapter's stand-in set pieces for the sample's "Ch10_Cinder_Crag":
// the west and east canal valve boards (each with its switch, lever, camera
// influence, 25 pipe tiles and the cell waters between them; the shared
// cursor and the exit canals), the other canal waters and what hangs on them
// (load triggers, bellows, views, the gear room with its gears, gondola cars
// and belt trigger), and the rune floor (bounds, reset button, letter covers,
// spikes, the Zanduk doors). Shared by the story builder and the tests.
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

// A rigid instance of the set pieces (the crate unless a model is given):
// still until the level starts its animation when it has one, passable unless
// solid, hidden when asked. False with the reason.
bool level_CinderCragRigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name,
                           const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg,
                           const std::array<f64, 3>& Scale, bool bSolid, bool bHidden, std::string& Error,
                           const char* pAnim = nullptr, const char* pModel = CINDER_CRATE_MODEL);

// A cursor's model: a square frame Outer wide with bars Bar wide, from
// Bottom to Top, in one textured material (a valve board's and the
// floating-block puzzle's cursors).
struct tool_geom;
tool_geom level_CursorFrame(f32 Outer, f32 Bar, f32 Bottom, f32 Top, const std::string& Texture);

// The rune floor's box in the stand-in room (x and z from 300 to 700, 50 cm tiles).
constexpr f64 CINDER_FLOOR_MIN_X = 300.0, CINDER_FLOOR_MIN_Z = -700.0, CINDER_FLOOR_TILE = 50.0;

// A stand-in board's tile shapes and orientations (25 each, row by row):
// the west board's, or the east board's (its middle tee of row 3 turned
// the other way).
void level_CinderCragBoard(s32* pShapes, s32* pOrientations, bool bEast = false);

// The files the set pieces use, in the level's folder: the levers' pull,
// the gears' two animations, the gondola cars' run, the belt's model, the
// gear room's two ropes (their UV-animated materials), the item triggers'
// script, and the valve boards' pipes (one model per tile shape), bed,
// cursor and source and exit markers.
constexpr const char* CINDER_LEVER_ANIM = "crag_lever.anim";
constexpr const char* CINDER_GEARS_ANIM = "crag_gears.anim";
constexpr const char* CINDER_GONDOLA_ANIM = "crag_gondola.anim";
constexpr const char* CINDER_BELT_MODEL = "Gear_belt.rgeom";
constexpr const char* CINDER_ROPE_MODEL = "crag_cable.rgeom";     // material "Lvl_riv_rope"
constexpr const char* CINDER_ROPE02_MODEL = "crag_rope02.rgeom";  // material "Lvl_riv_rope02"
constexpr const char* CINDER_ITEM_SCRIPT = "crag_item_trigger";
constexpr s32 CINDER_GONDOLA_CARS = 21;
constexpr s32 CINDER_BELT_ITEM = 140; // "Belt"
// Right of the start, a few steps on from the west board's switch, short of
// the rune floor: the gear belt's trigger, and the belt lying before it (it
// comes to the player only when he walks up to it, so walks elsewhere in the
// level do not carry it).
constexpr std::array<f64, 3> CINDER_BELT_TRIGGER_AT = {240, 100, -720};
constexpr std::array<f64, 3> CINDER_BELT_PICKUP_AT = {190, 0, -735};
// Writes them into LevelDir (the script assembled from
// SourceRoot/tools/sample-data/scripts) and lists them in Resources.
bool level_CinderCragFiles(const std::string& SourceRoot, const std::string& LevelDir,
                           std::vector<std::string>& Resources, std::string& Error);

// Appends the set pieces' objects (GUIDs from Next + 1, Next advanced); the
// models are the room's crate. False with the reason.
bool level_CinderCragObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);
