// Level-object builders of the level's skeleton: the globals object (with the
// AI, conversation and camera blocks that follow its record), lights, walls,
// volumes, load triggers, nav points, markers and light beams, as
// level_fixture objects written by the engine's field writer. Shared by tests
// and the sample-data builder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Support/Render/Light/Light.h"
#include "level_ai.h"
#include "level_conversation.h"
#include "level_fixture.h"

struct level_globals_desc
{
    std::array<f64, 3> StartPos = {0, 0, 0};
    f64 StartYaw = 0.0; // radians
    std::array<s32, 4> FogColor = {90, 90, 170, 255};
    f64 FogStart = 2000.0, FogEnd = 130000.0;
    s32 FogEnabled = 1;
    std::string LevelName = "unnamed level";
    u64 OpeningCinema = 0;
    s32 NumQuests = 0;
    std::vector<std::array<s32, 5>> Ambients; // channel, R, G, B, A
    std::array<f64, 3> ChaseOffset = {0, 0, 0};
    level_ai_desc AI; // the AI section (empty: the three counts 0)
    level_conversation_desc Conversations;
};
// The globals record and the three manager blocks after it ("AIManager", "ConversationMgr", "CameraMgr").
level_fixture_object level_Globals(u64 Guid, const level_globals_desc& D);

struct level_light_desc
{
    std::string Name = "Light";
    std::array<f64, 3> Pos = {0, 0, 0};
    std::array<s32, 4> Color = {255, 255, 255, 255}; // R, G, B, A
    f64 Intensity = 1.0, AttenStart = 0.0, AttenEnd = 200.0;
    f64 FlickerAmp = 15.0, FlickerJitter = 5.0, FlickerSpeed = 10.0;
    s32 Dynamic = 0, Flicker = 0; // Flicker is written as 2 when on
    s32 TargetAttr = (s32)LIGHT_DEFAULT_TARGETS, LightChannel = 1, Kind = 1;
};
level_fixture_object level_Light(u64 Guid, const level_light_desc& D);

enum : u32
{
    LEVEL_WALL_WEMBLE = 0x01,
    LEVEL_WALL_PUSH_BOX = 0x02,
    LEVEL_WALL_NPC = 0x04,
    LEVEL_WALL_CAMERA = 0x08,
    LEVEL_WALL_SIGHT = 0x10,
    LEVEL_WALL_OCCLUDER = 0x20,
    LEVEL_WALL_HOISTING = 0x40,
    LEVEL_WALL_DEATH_FALL = 0x80,
    LEVEL_WALL_CLIMB = 0x100,
};
// Size: half extents; Rot in degrees; Flags LEVEL_WALL_*.
level_fixture_object level_Wall(u64 Guid, const std::string& Name, const std::array<f64, 3>& Size,
                                const std::array<f64, 3>& Pos, const std::array<f64, 3>& RotDeg, u32 Flags,
                                const std::vector<u64>& ApplyTo = {});
// Orient in degrees; Pain a pain-table entry name ("" for none).
level_fixture_object level_Volume(u64 Guid, const std::string& Name, const std::array<f64, 3>& Pos,
                                  const std::array<f64, 3>& Half, const std::array<f64, 3>& OrientDeg,
                                  const std::string& Pain);

struct level_load_trigger_desc
{
    std::string Name = "LoadTrigger";
    std::array<f64, 3> Pos = {0, 0, 0}, Half = {50, 50, 50}, OrientDeg = {0, 0, 0};
    bool bTeleport = false;
    std::vector<std::string> LoadObjects, UnloadObjects, LoadResources, UnloadResources;
};
// The record and its four layer-list blocks.
level_fixture_object level_LoadTrigger(u64 Guid, const level_load_trigger_desc& D);
level_fixture_object level_NavPoint(u64 Guid, const std::array<f64, 3>& Pos, f64 Radius, s32 NavFlags,
                                    u64 JumpTo = 0);
// Nav points on a grid of 300 over the sample's room (x and z from -600 to
// 600), neighbours overlapping (radius 220): every place on its floor lies
// in the navigation network. Their GUIDs follow Next, which is advanced.
void level_NavGrid(std::vector<level_fixture_object>& Out, u64& Next);
level_fixture_object level_Marker(u64 Guid, const std::string& Name, const std::string& Text,
                                  const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg,
                                  const std::array<f64, 3>& Scale, const std::array<f64, 6>& Box);
level_fixture_object level_LightBeam(u64 Guid, const std::array<f64, 3>& Head, const std::array<f64, 3>& Tail);
// A GUID field ("name:g").
level_fixture_field level_FieldGuid(const std::string& Name, u64 Value);
// Four integers ("name:dddd").
level_fixture_field level_FieldInts4(const std::string& Name, const std::array<s32, 4>& Values);
