// Level-object builders of the world geometry types: rigid instances, play
// surfaces, props, sky boxes and plants. Every level key these types read is
// known here with its field letters, so records are checked before they are
// written; the per-vertex "Color" and per-triangle "Flags" tables follow
// their record. Shared by tests, the sample builder and `dumkin-data level place`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level_fixture.h"

struct level_world1_key
{
    const char* pName;
    const char* pLetters; // "d", "f", "s", "fff", "ffffff" or "dddd"
};

// The keys of a type's record ("RigidInstance", "PlaySurface", "Prop", "Skybox", "Plant"), base object keys
// included; empty for another type.
const std::vector<level_world1_key>& level_World1Keys(const std::string& Type);

// One value: numbers for d / f letters (as many as the letters), text for s.
struct level_world1_value
{
    std::string Key;
    std::vector<f64> Numbers;
    std::string Text;
};

struct level_world1_object
{
    std::string Type;
    u64 Guid = 0;
    std::vector<level_world1_value> Values;
    std::vector<std::array<s32, 4>> Colors; // "Color" table (R, G, B, A) when not empty
    std::vector<s32> Flags;                 // "Flags" table when not empty
};

// Checks every key and value count against the type's keys and builds the
// record; "HasPrivData" / "HasSurfaceFlags" are set from the tables. False
// with a message naming the key otherwise.
bool level_World1Build(const level_world1_object& In, level_fixture_object& Out, std::string& Error);

// The field of a value under its key's letters (numbers counted against the letters), false with a message.
bool level_World1Field(const level_world1_value& V, const char* pLetters, level_fixture_field& F, std::string& Error);
// Puts a field into a record; a later value of a key replaces an earlier one.
void level_PutField(std::vector<level_fixture_field>& Fields, const level_fixture_field& F);
// The values of a JSON "keys" object ({name: number, bool, [numbers] or text}), appended to Out.
bool level_World1ValuesFromJson(const nlohmann::ordered_json& Keys, const std::string& Type,
                                std::vector<level_world1_value>& Out, std::string& Error);
// A GUID written as text "%08X_%08X" or as a number.
bool level_ParseGuidJson(const nlohmann::ordered_json& J, u64& Out);

// Convenience: a value of numbers or of text.
level_world1_value level_W1(const std::string& Key, const std::vector<f64>& Numbers);
level_world1_value level_W1Text(const std::string& Key, const std::string& Text);

// A rigid instance (or prop / sky box with Type) of the geometry at a place; angles in degrees.
level_world1_object level_RigidInstance(u64 Guid, const std::string& Name, const std::string& Geometry,
                                        const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg,
                                        const std::array<f64, 3>& Scale, const std::string& Type = "RigidInstance");
// A play surface of world-space geometry with its box.
level_world1_object level_PlaySurface(u64 Guid, const std::string& Name, const std::string& Geometry,
                                      const std::array<f64, 6>& Box);

// JSON form: {"objects": [{"type", "guid" (text "%08X_%08X" or number), "keys": {name: number, [numbers] or
// text}, "Color": [[r, g, b, a], ...], "Flags": [n, ...]}]}. Appends the objects to Layer.
bool level_World1FromJson(const nlohmann::ordered_json& J, level_fixture_layer& Layer, std::string& Error);
