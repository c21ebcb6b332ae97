// Writer, reader and JSON form of the stored material record (the form that
// geometry and tree-leaf files embed) and of the occluder file ".occdat".
// Used by the dumkin-data commands, the geometry writers and the tests.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "q_types.h"

struct tool_material_package
{
    f32 Values[4] = {0, 0, 0, 0};
    u16 KeyCount = 0, Reserved0 = 0, FirstKey = 0, Reserved1 = 0;
    u8 Components = 0, Rate = 30, Mode = 0, Extra = 0;
};

struct tool_material_map
{
    u8 CoordSet = 255, Reserved1 = 0, Flags = 0, Reserved3 = 0;
    s32 AddressU = 0, AddressV = 0, Filter = 0;
    tool_material_package UVAnim;
    u32 Texture = 0;
    s16 TextureIndex = -1, TextureSource = 0, Word52 = 30, Reserved54 = 0;
    f32 UVMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// One material in its stored form; Keys and Textures give the stored counts.
struct tool_material
{
    u32 Lead = 0;
    std::string Name;
    s32 Handle = -1, Type = 0, SortOrder = 50, LightingMode = 2, BlendMode = 0, Reserved276 = 0;
    u32 Flags = 0;
    tool_material_package Colour, Opacity, Layers[8];
    s32 Reserved564 = 0;
    tool_material_map Maps[16];
    u8 Reserved2488[4] = {0, 0, 0, 0};
    u16 CoordIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    f32 LastTime = 0;
    u32 KeyPointer = 0, TexturePointer = 0, NamePointer = 0;
    u8 Reserved2528[32] = {};
    u32 Middle = 0;
    std::vector<f32> Keys;
    std::vector<std::string> Textures; // names, at most 255 characters each
    // The stored 256 bytes of the name and of each texture name when they are
    // more than plain text and zero padding (kept so the file builds back
    // byte for byte; empty otherwise).
    std::vector<u8> NameBytes;
    std::vector<std::vector<u8>> TextureBytes;
};

// Appends the stored form of one material.
void tool_MaterialWrite(const tool_material& M, std::vector<u8>& Out);
// Reads one stored material at the start of the data; *pUsed gets its size.
bool tool_MaterialRead(const u8* pData, size_t Size, tool_material& M, size_t* pUsed, std::string& Error);
nlohmann::ordered_json tool_MaterialToJson(const tool_material& M);
bool tool_MaterialFromJson(const nlohmann::ordered_json& J, tool_material& M, std::string& Error);
std::string tool_MaterialToText(const tool_material& M);

// ".occdat": a leading word and polygons of x, y, z vertices.
struct tool_occluders
{
    u32 Lead = 0;
    std::vector<std::vector<f32>> Polygons; // 3 floats per vertex
    std::vector<u8> Tail;                   // bytes after the last occluder
};
std::vector<u8> tool_OccludersWrite(const tool_occluders& O);
bool tool_OccludersRead(const u8* pData, size_t Size, tool_occluders& O, std::string& Error);
nlohmann::ordered_json tool_OccludersToJson(const tool_occluders& O);
bool tool_OccludersFromJson(const nlohmann::ordered_json& J, tool_occluders& O, std::string& Error);
