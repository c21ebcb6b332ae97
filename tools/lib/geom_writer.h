// Writer of geometry files (".rgeom", ".npcgeom") for the data tools, test
// fixtures and benchmarks: every field of the file, the materials in their
// stored form, the collision mesh as file bytes, and a textured box builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "material_writer.h"

struct tool_geom_submesh
{
    std::string Name; // at most 15 characters are kept by the reader
    int32_t MeshCount = 0, FirstMesh = 0;
    std::string RawName; // when not empty: the 16 stored bytes as given (tests)
};

struct tool_geom_mesh
{
    int32_t TriCount = 0, MaterialIndex = 0, PartCount = 0, FirstPart = 0;
    std::vector<uint16_t> BoneIds;
    std::vector<uint16_t> Indices;
    uint32_t Stored[2] = {0, 0};
};

struct tool_geom_stream
{
    uint64_t Format = 0;
    int32_t Stride = 0;
    uint32_t Stored[3] = {0, 0, 0};
    std::vector<uint8_t> Data;
};

struct tool_geom_part
{
    int32_t Primitive = 0, VertexCount = 0, FirstIndex = 0;
    uint32_t Stored[4] = {0, 0, 0, 0};
    int32_t IndexCount = 0;
    std::vector<uint16_t> Indices;
    int32_t StreamIndex = 0, BoneBase = 0;
};

struct tool_geom
{
    uint32_t Version = 2001, HeaderValue = 0;
    float BBox[6] = {};
    std::vector<tool_geom_submesh> SubMeshes;
    std::vector<tool_geom_mesh> Meshes;
    std::vector<tool_geom_stream> Streams;
    std::vector<tool_geom_part> Parts;
    std::vector<tool_material> Materials;
    std::vector<uint8_t> Extra;
    std::vector<uint8_t> Aux;         // 48 bytes per record
    std::vector<uint16_t> IndexPairs; // two per pair
    std::vector<uint8_t> CollMesh;    // the collision mesh bytes (".rgeom" only)
};

// Format descriptor of the rigid vertex: position, normal, Sets UV pairs.
uint64_t tool_GeomRigidFormat(int Sets);
std::vector<uint8_t> tool_GeomWrite(const tool_geom& G);
// Reads every field back; Rigid: a collision mesh follows (kept as the rest of the file).
bool tool_GeomRead(const uint8_t* pData, size_t Size, bool bRigid, tool_geom& G, std::string& Error);

// A rigid box (24 vertices, one strip part per face) of one textured material
// with a collision mesh of its 12 triangles. Texture names the bitmap.
tool_geom tool_GeomBox(const float Min[3], const float Max[3], const std::string& Texture);
// Appends one vertex of the rigid layout (position, normal, one UV pair).
void tool_GeomPushVertex(std::vector<uint8_t>& Data, const float P[3], const float N[3], float U, float V);

// JSON form (see tools/README.md): every field; byte blobs as hex strings.
nlohmann::ordered_json tool_GeomToJson(const tool_geom& G, bool bRigid);
bool tool_GeomFromJson(const nlohmann::ordered_json& J, tool_geom& G, std::string& Error);

// ".tree": one leaf shape, texture pairs, box, positions and a material.
struct tool_tree
{
    float Corners[5][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}};
    float UVs[5][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0.5f, 0.5f}};
    float BBox[6] = {};
    int32_t StoredCount = -1; // the header's leaf count; -1: the number of positions
    std::vector<float> Positions; // three floats per leaf
    tool_material Material;
};
std::vector<uint8_t> tool_TreeWrite(const tool_tree& T);
