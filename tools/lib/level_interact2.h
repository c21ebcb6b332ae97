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

struct level_rope_desc
{
    s32 RopeType = 0; // 0 vine, 1 rope, 2 chain
    std::array<f64, 3> Anchor0 = {0, 0, 0}, Anchor1 = {0, 0, 0};
    bool bLockPos0 = true, bLockPos1 = false;
    f64 Length = 500, SegLength = 30, Weight = 1, VTiling = 150, SettleTime = 10;
    bool bFallaway = false, bElevator = false, bPainAtTop = false, bRegenerate = true;
    f64 PainDistAboveRope = 25, PainRadius = 25, PainAmount = 1, ElevatorLen = 500;
    f64 RegenerateDelay = 5, GrowRate = 100, ShrinkRate = 100, RenderHeight = 0;
    u64 AttachGuid = 0;
    f64 AttachWeight = 0.25;
    std::string TopTex, BotTex; // empty: the common textures
};
// A rope hanging from Anchor0 (or spanning to Anchor1 when bLockPos1).
level_fixture_object level_Rope(u64 Guid, const level_rope_desc& D);

struct level_web_wall_desc
{
    std::string Name = "Web";
    std::array<f64, 3> Size = {100, 100, 1}, Pos = {0, 0, 0}, RotDeg = {0, 0, 0};
    u32 WallFlags = 0x04; // LEVEL_WALL_* (blocks non-player characters)
    std::string Texture;  // empty: the common "WebWall1.qbmp"
    s32 BlendMode = 1, Width = 4, Height = 4;
    f64 UTile = 1, VTile = 1, FreezeDist = 1000, SleepTime = 8, CollScale = 1;
    bool bGlinder = true, bStick = false, bStone = false, bAnyPain = false;
    std::vector<std::array<s32, 4>> Colors; // the "VertColors" table (R, G, B, A), in grid order
};
// A web wall: its keys, the wall's record, then the colour table.
level_fixture_object level_WebWall(u64 Guid, const level_web_wall_desc& D);

// An eel hole: "ParentColony", then a rigid instance's record of the geometry (scale 0.5).
bool level_EelHole(u64 Guid, u64 Colony, const std::string& Geometry, const std::array<f64, 3>& Pos,
                   level_fixture_object& Out, std::string& Error);

struct level_eel_colony_desc
{
    std::array<f64, 3> Pos = {0, 0, 0};
    f64 HalfSize = 500;
    bool bRegen = false;
    s32 nEels = 3, Team = 2, MaxActive = 6;
    s32 nHoles = -1; // -1: the number of Holes
    std::vector<u64> Holes;
};
// An eel colony and its "Holes" table of "Guid" records.
level_fixture_object level_EelColony(u64 Guid, const level_eel_colony_desc& D);
// A web line: a plain rigid instance record under the type "WebLine".
bool level_WebLine(u64 Guid, const std::array<f64, 3>& Pos, level_fixture_object& Out, std::string& Error);
