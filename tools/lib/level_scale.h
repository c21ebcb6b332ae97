// Scaling a level for measurement: every creature ("NPC"), rigid instance
// ("RigidInstance", "Prop") and effect ("FXObject") of a level fixture gets
// copies, each with a GUID and name of its own, placed apart on the level's
// floor, the creatures' copies on two sides that fight. A pass over the
// finished level's records, whatever parts built them.
#pragma once

#include <functional>
#include <string>

#include "level_fixture.h"

// Local bounds of a geometry resource ("x.rgeom", "x.npcgeom"): min x, y, z, max x, y, z.
// False when the resource is unknown (the object then takes a default footprint).
typedef std::function<bool(const std::string& Resource, f64 Box[6])> level_scale_bounds_fn;

// Largest factor accepted.
constexpr s32 LEVEL_SCALE_MAX = 256;

enum level_scale_result
{
    LEVEL_SCALE_DONE,
    LEVEL_SCALE_NO_ROOM, // a copy found no free place on the floor
    LEVEL_SCALE_FAILED   // a bad factor, or the level has no floor
};

// The box of the level's widest flat play surface (the floor the copies stand
// on, with every flat play surface level with it); false when it has none.
bool level_ScaleFloor(const level_fixture& Level, f64 Box[6]);

// Gives every creature, rigid instance and effect Factor - 1 copies (Factor 1
// leaves the level as it is). A copy keeps its original's record but for its
// GUID (new, unique among the level's), its names ("<name>_<n>", n from 2)
// and its place: the free place nearest its original where its footprint lies
// on the floor and clear of every other object's and of the player's start
// (a "...StartPos" place), and the side of every second copy of a creature
// that takes one (a "Team" other than 0): it joins a rival side, so the
// copies fight each other. The floor is every flat play surface level with
// the widest one. The level is changed only on LEVEL_SCALE_DONE; otherwise
// Error says why.
level_scale_result level_Scale(level_fixture& Level, s32 Factor, const level_scale_bounds_fn& Bounds,
                               std::string& Error);
