// Level-object builders of the interactive objects of the first group:
// pickups, treasure chests, breakaways, boulder runs, switches, sliders and
// save pedestals. Each type's own keys are known here with their field
// letters, on top of the rigid instance's keys, so records are checked before
// they are written; a switch's target table follows its record. Shared by
// tests, the sample builder and `dumkin-data level place`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level_fixture.h"
#include "level_world1.h"

// The types built here: "Pickup", "TreasureChest", "Breakaway", "BoulderRun", "Switch", "Slider", "SavePedestal".
bool level_Interact1HasType(const std::string& Type);
// The key of a type (its own or the rigid instance's), or null. Besides the
// listed keys a chest takes "Contents\ItemNNN\Type|Resource|Value" and a
// boulder run "AnimationName<n>".
const level_world1_key* level_Interact1FindKey(const std::string& Type, const std::string& Key);

struct level_interact1_object
{
    std::string Type;
    u64 Guid = 0;
    std::vector<level_world1_value> Values;
    std::vector<u64> Targets; // a switch's targets ("bHasTargetGuids" and the "Guid" table)
};

// Checks every key and value count and builds the record (and its tables).
// False with a message naming the key otherwise.
bool level_Interact1Build(const level_interact1_object& In, level_fixture_object& Out, std::string& Error);

// An object of the type placed like a rigid instance; angles in degrees.
level_interact1_object level_Interact1Object(const std::string& Type, u64 Guid, const std::string& Name,
                                             const std::string& Geometry, const std::array<f64, 3>& Pos,
                                             const std::array<f64, 3>& OrientDeg = {0, 0, 0},
                                             const std::array<f64, 3>& Scale = {1, 1, 1});

// JSON form: {"objects": [{"type", "guid", "keys": {name: number, [numbers] or text}, "targets": [guid, ...]}]}
// (guids as text "%08X_%08X" or numbers). Appends the objects to Layer.
bool level_Interact1FromJson(const nlohmann::ordered_json& J, level_fixture_layer& Layer, std::string& Error);
