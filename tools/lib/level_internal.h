// Level-object builders of moving level geometry: "Internal" records (path
// followers and sinking platforms) and the "Path" records they follow, with
// the path's key table in the seven-integer form. Shared by tests and the
// sample-data builder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

struct level_internal_desc
{
    u64 Guid = 0;
    std::string Name;
    std::string Geometry;
    std::array<f64, 3> Pos = {0, 0, 0};
    std::array<f64, 3> OrientDeg = {0, 0, 0}; // pitch, yaw, roll
    std::array<f64, 3> Scale = {1, 1, 1};
    std::array<f64, 6> Box = {0, 0, 0, 1, 1, 1}; // world box, min then max
    bool bMoving = true;
    f64 Rate = 1.0;
    f64 PathOffset = 0.0;
    u64 Path = 0;
    bool bSinks = false;
    f64 TransSpeed = 0.0;
    f64 TransDelay = 0.0;
    bool bStartsAtTop = false;
    bool bTopPos = false; // "TopPos" written only when set (the reader defaults it to Pos)
    std::array<f64, 3> TopPos = {0, 0, 0};
    std::array<f64, 3> SinkVector = {0, 0, 0};
};

level_fixture_object level_Internal(const level_internal_desc& D);

// A path at Pos through world points (each key's offset from the box centre of
// the points, whole centimetres), every key unrotated.
level_fixture_object level_Path(u64 Guid, const std::string& Name, const std::array<f64, 3>& Pos,
                                const std::vector<std::array<f64, 3>>& Points);
