// Level fixture builder: writes a small level folder (layer lists, one
// "<layer>.export" binary field file per layer, "<layer>.exportres" and
// "exportres.txt" resource lists, "SelectionSets.hss") with the engine's own
// writers. Shared by tests and the sample-data builder.
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

struct level_fixture_field
{
    std::string Text; // "name:letter" with letter d (s32), f (f64) or s (text)
    s32 Int = 0;
    f64 Float = 0.0;
    std::string String;
    std::vector<f64> Floats; // "name:fff" (3 values), "name:ffffff" (6, a box) or ten ("name:ffffffffff")
    std::vector<s32> Ints;   // "name:dddd" (4 values, a colour)
};

// A table written right after its object's record (a camera path's "Keyframes").
struct level_fixture_table
{
    std::string Name;
    std::vector<std::vector<level_fixture_field>> Records;
};

struct level_fixture_object
{
    std::string Type; // the object type name: the table it goes in
    u64 Guid = 0;     // written as "GUID:s" in the "%08X_%08X" text form
    std::vector<level_fixture_field> Fields;
    std::vector<level_fixture_table> Tables;
};

struct level_fixture_layer
{
    std::string Name;
    std::vector<level_fixture_object> Objects; // grouped into tables by type, first-seen order
    std::vector<std::string> Resources;        // "<layer>.exportres" (none written when empty)
    bool bWriteExport = true;                  // false: the layer has no .export file
};

struct level_fixture_selset
{
    u64 Guid = 0;
    std::string Name;
    std::vector<u64> Members;
};

struct level_fixture
{
    std::vector<level_fixture_layer> Layers;               // "AllUsedLayers.txt" in this order
    std::vector<std::string> InitialObjectLayers;          // "InitialObjectLayers.txt"
    std::vector<std::string> InitialResourceLayers;        // "InitialResourceLayers.txt"
    std::vector<std::string> ManualResources;              // "exportres.txt" (none written when empty)
    std::vector<level_fixture_selset> SelectionSets;       // "SelectionSets.hss" (none written when empty)
};

level_fixture_field level_FieldInt(const std::string& Name, s32 Value);
level_fixture_field level_FieldFloat(const std::string& Name, f64 Value);
level_fixture_field level_FieldString(const std::string& Name, const std::string& Value);
level_fixture_field level_FieldFloats(const std::string& Name, const std::vector<f64>& Values); // "Name:f..f"
// A camera path (type "CameraPath") through the points, each key facing the next;
// keys quantised in the box of the points.
level_fixture_object level_CameraPath(u64 Guid, const std::vector<f64>& Points /* x, y, z each */, bool bLoops);
std::string level_GuidText(u64 Guid); // "%08X_%08X", high word first

// Writes every file of the fixture into Folder (which must exist). False with
// a message when a file cannot be written.
bool level_FixtureWrite(const level_fixture& Level, const std::string& Folder, std::string& Error);
// Writes Bytes to Path whole, making its folder; false with the reason.
bool level_WriteFileBytes(const std::string& Path, const std::vector<u8>& Bytes, std::string& Error);
// One layer's ".export" file: a table per object type, each object's record
// followed by its own tables. False when the file cannot be written.
bool level_WriteExport(const std::string& Path, const level_fixture_layer& L);
// A typed-text list with one table "Layers" of "LayerName:s" records.
bool level_WriteLayerList(const std::string& Path, const std::vector<std::string>& Names);
// A typed-text resource list: one table "Resources" of "Name:s" records.
bool level_WriteResourceList(const std::string& Path, const std::vector<std::string>& Names);

// A small sample level: layers "Town" (objects active and resources loaded
// from the start) and "Caves" (loaded by a trigger), a few "Marker" objects,
// resource lists and one selection set.
level_fixture level_SampleFixture();
