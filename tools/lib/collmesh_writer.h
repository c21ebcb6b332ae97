// Collision mesh writer for the data tools, test fixtures and benchmarks: the
// raw 1004 layout from float triangles, the compact layouts (2000, 2001,
// 2002) from a complete image, the JSON forms "dumkin-data collmesh" reads and
// prints, and the shared test room (floor, walls, a ramp, a pillar).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Every field of one collision mesh file. Raw meshes use RawTris (nine floats
// per triangle); compact ones the quantised arrays.
struct collmesh_image
{
    int32_t Version = 2002;
    int32_t Unused = 0;
    int32_t WorldSpace = 0;
    // Raw (1004).
    int32_t Present = 1;
    std::vector<float> RawTris;
    // What the game skips in a raw mesh, kept so the file builds back byte for
    // byte: the 44 bytes before the triangle count and the last 28 bytes of
    // each 64-byte triangle record (empty: zeros).
    std::vector<uint8_t> RawBlock;
    std::vector<uint8_t> RawTriExtra;
    // Bytes after the mesh, which no reader reads (any version).
    std::vector<uint8_t> Tail;
    // Compact (2000, 2001, 2002).
    float BBox[6] = {};     // min x y z, max x y z
    float Origin[3] = {};
    float Scale[3] = {};
    float CellSize[3] = {}; // version 2000 stores only [0]
    uint32_t Cells[3] = {};
    uint32_t CellTotal = 0;
    uint32_t DataSize = 0;
    std::vector<uint16_t> Tris;    // three vertex indices per triangle
    std::vector<uint8_t> Surfaces; // one per triangle (8-byte records only)
    std::vector<uint8_t> TriPad;   // the last byte of each 8-byte record, which the game keeps unread (empty: zeros)
    std::vector<uint16_t> Verts;   // three quantised coordinates per vertex
    std::vector<uint16_t> CellCounts;
    std::vector<uint16_t> CellFirst;
    std::vector<uint16_t> Indices;
};

// Bytes of a triangle record in a compact image of this version.
int collmesh_TriRecordBytes(const collmesh_image& Image);
// The data size that matches the image's counts (no padding).
uint32_t collmesh_ComputeDataSize(const collmesh_image& Image);

// The file bytes of an image (raw or compact by Version).
std::vector<uint8_t> collmesh_Write(const collmesh_image& Image);
bool collmesh_WriteFile(const char* pPath, const collmesh_image& Image, std::string& Error);

// A raw image of the triangles (nine floats each).
collmesh_image collmesh_RawImage(const std::vector<float>& Tris, int32_t WorldSpace = 0);
// Reads a raw 1004 file's fields, the bytes the game skips and any bytes
// after the mesh included.
bool collmesh_ReadRaw(const uint8_t* pData, size_t Size, collmesh_image& Image, std::string& Error);

// JSON: {"version", "unused", "world_space", then either "present" and
// "triangles" (raw and build-from-triangles form, with optional "surfaces"),
// or the compact fields}. FromJson reports the first error.
nlohmann::ordered_json collmesh_ToJson(const collmesh_image& Image);
bool collmesh_FromJson(const nlohmann::ordered_json& Json, collmesh_image& Image, std::string& Error);
// True when the JSON holds the compact fields rather than float triangles.
bool collmesh_JsonIsCompact(const nlohmann::ordered_json& Json);

// The compact image of a loaded or built engine mesh (any class with the
// collmesh accessors). bStoredSize keeps the mesh's own data size field.
template <class MESH> collmesh_image collmesh_ImageFromMesh(const MESH& Mesh, bool bStoredSize)
{
    collmesh_image I;
    I.Version = Mesh.GetVersion();
    I.Unused = Mesh.GetUnused();
    I.WorldSpace = Mesh.IsWorldSpace();
    for (int a = 0; a < 3; a++)
    {
        I.BBox[a] = Mesh.GetBBox().Min[a];
        I.BBox[3 + a] = Mesh.GetBBox().Max[a];
        I.Origin[a] = Mesh.GetOrigin()[a];
        I.Scale[a] = Mesh.GetScale()[a];
        I.CellSize[a] = Mesh.GetCellSize()[a];
        I.Cells[a] = (uint32_t)Mesh.GetCellCount(a);
    }
    I.CellTotal = (uint32_t)Mesh.GetCellTotal();
    for (int t = 0; t < Mesh.GetTriCount(); t++)
    {
        for (int k = 0; k < 3; k++)
            I.Tris.push_back((uint16_t)Mesh.GetTriVertIndex(t, k));
        if (Mesh.GetTriRecordBytes() == 8)
            I.Surfaces.push_back(Mesh.GetTriSurface(t));
    }
    for (int v = 0; v < Mesh.GetVertCount(); v++)
        for (int a = 0; a < 3; a++)
            I.Verts.push_back(Mesh.GetQuantVertex(v)[a]);
    for (int c = 0; c < Mesh.GetCellTotal(); c++)
    {
        I.CellCounts.push_back(Mesh.GetCellTriCount(c));
        I.CellFirst.push_back(Mesh.GetCellFirst(c));
    }
    for (int i = 0; i < Mesh.GetIndexCount(); i++)
        I.Indices.push_back(Mesh.GetIndex(i));
    I.DataSize = bStoredSize ? (uint32_t)Mesh.GetDataSize() : collmesh_ComputeDataSize(I);
    return I;
}

// The shared test room, nine floats per triangle, front faces inward: a floor
// of about 1022 x 1022 at y = 0 in 8 x 8 squares, four walls about 510 high
// in three rows, a ramp rising along +x from (100, 0, 500) to (400, 150, 700),
// and a square pillar 60 wide at (600, *, 200), 300 high. Its vertices
// quantise exactly in a compact mesh.
std::vector<float> collmesh_TestRoom();
// A larger level of meshes for benchmarks: Count rooms' worth of triangles laid
// out as a terrain grid of rolling quads plus scattered boxes, each piece
// given back as its own triangle list (one mesh per piece).
std::vector<std::vector<float>> collmesh_TestLevel(int TargetTriangles, uint32_t Seed);
