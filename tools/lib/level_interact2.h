// Level-object builders of the interactive objects of part 2: push boxes,
// ropes, web walls (with their point tables), web lines, eel colonies (with
// their hole tables) and eel holes, as level_fixture objects written by the
// engine's field writer. Shared by tests and the sample-data builder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

struct level_push_box_desc
{
    std::string Name = "PushBox";
    std::string Geometry = "pushbox.rgeom";
    std::array<f64, 3> Pos = {0, 0, 0};
    f64 YawDeg = 0.0;
    f64 Radius = 50.0;
    s32 PushBoxType = 0; // 1 wood, 2 grass, other stone
    bool bCanFlip = true;
    u64 SyncVolume = 0;
};
// A push box: its own keys, then a rigid instance's record. False with a message on a bad key.
bool level_PushBox(u64 Guid, const level_push_box_desc& D, level_fixture_object& Out, std::string& Error);
