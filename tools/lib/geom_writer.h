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
    std::vector<uint8_t> CollMesh;    // the collision mesh (".rgeom"); bytes after an ".npcgeom" ("tail")
};

// Format descriptor of the rigid vertex: position, normal, Sets UV pairs.
uint64_t tool_GeomRigidFormat(int Sets);
std::vector<uint8_t> tool_GeomWrite(const tool_geom& G);
// Reads every field back; the rest of the file (a rigid geometry's collision
// mesh, anything after a skinned one) is kept in CollMesh.
bool tool_GeomRead(const uint8_t* pData, size_t Size, bool bRigid, tool_geom& G, std::string& Error);

// ---- Builders of rigid geometry (level pieces, props, test fixtures) --------
// Each gives one sub-mesh, one mesh, one material (Texture in map 0, UV set 0),
// one strip part per face over one stream of the rigid layout (position,
// normal, one UV pair; stride 32) and a raw collision mesh of the same
// triangles. The box of the geometry encloses every corner. Write the result
// with tool_GeomWrite to get ".rgeom" bytes.

// A flat face: 3 or 4 corners in order around it, its UVs and its normal
// (the side it is seen and collided from; the builder turns the corners to match).
struct tool_geom_face
{
    int Count = 4;
    float P[4][3] = {};
    float UV[4][2] = {};
    float N[3] = {0, 1, 0};
};

// How a builder dresses its faces.
struct tool_geom_style
{
    std::string Texture;     // bitmap named in the material ("" untextured)
    float TileSize = 0;      // > 0: UVs from the face's coordinates / TileSize (the texture repeats); 0: 0..1 per face
    bool bInward = false;    // faces seen from inside (a room's shell) instead of outside
    bool bTwoSided = false;  // the material draws both sides (flag 0x01)
    std::string SubMesh = "box"; // name of the sub-mesh and the material
};

tool_geom tool_GeomFromFaces(const std::vector<tool_geom_face>& Faces, const tool_geom_style& Style);
// The six faces of the box Min..Max, appended to Out (several boxes make one piece).
void tool_GeomBoxFaces(const float Min[3], const float Max[3], bool bInward, std::vector<tool_geom_face>& Out);
// A box (floors, walls, pillars, crates): six faces.
tool_geom tool_GeomSlab(const float Min[3], const float Max[3], const tool_geom_style& Style);
// A wedge in the box Min..Max rising along +x: bottom, the high end at x = max,
// the slope from (min x, min y) to (max x, max y), two triangular sides.
tool_geom tool_GeomRamp(const float Min[3], const float Max[3], const tool_geom_style& Style);
// A box with one textured material, UVs 0..1 per face (tool_GeomSlab with Texture).
tool_geom tool_GeomBox(const float Min[3], const float Max[3], const std::string& Texture);
// Appends Extra's meshes (streams, parts, materials) to G as one more sub-mesh
// of the given name; G's box grows to hold them.
void tool_GeomAddSubMesh(tool_geom& G, const tool_geom& Extra, const std::string& Name);
// A white, opaque material named Name; with a Texture its textured pass row
// samples that bitmap through UV set 0 (the material's own texture list).
tool_material tool_GeomMaterial(const std::string& Name, const std::string& Texture, bool bTwoSided = false);
// Appends one vertex of the rigid layout (position, normal, one UV pair).
void tool_GeomPushVertex(std::vector<uint8_t>& Data, const float P[3], const float N[3], float U, float V);

// A skinned geometry (".npcgeom"): one sub-mesh, mesh and indexed-list part
// over the vertices. Weighted: stream 0 is the weighted-skinning marker, stream
// 1 the vertices (position, normal, weight-record index, UV), stream 2 the
// weight table (one 36-byte record per vertex); else stream 0 holds position,
// normal, a one-byte bone (Bones[0]) and UV. BoneBase goes to the part.
struct tool_skin_vertex
{
    float P[3] = {0, 0, 0};
    float N[3] = {0, 0, 1};
    float UV[2] = {0, 0};
    int Count = 1;
    int Bones[4] = {0, 0, 0, 0};
    float Weights[4] = {1, 0, 0, 0};
};
tool_geom tool_GeomSkinned(const std::vector<tool_skin_vertex>& Verts, const std::vector<uint16_t>& Triangles,
                           bool bWeighted, const std::string& Texture, int BoneBase = 0);

// Rigid geometry from a raw mesh (the mesh tools' text format): one geometry
// sub-mesh per raw sub-mesh (name cut to 15 characters), one mesh and strip
// part per sub-mesh and material used, one stream of every vertex (position,
// normal 0, UV set 0), one material per raw material (texture of its first
// texture stage, renamed to ".qbmp"; double-sided kept) and a raw collision
// mesh of every triangle (facets fanned). False with Error when the mesh does
// not fit (more than 65,535 vertices, a facet index out of range).
class raw_mesh;
bool tool_GeomFromRawMesh(const raw_mesh& Mesh, tool_geom& G, std::string& Error);

// Generated textures for the builders: 32-bit ARGB pixels, top row first.
// Checker of Cells x Cells squares alternating A and B (A in the top-left).
std::vector<uint32_t> tool_TextureChecker(int W, int H, int Cells, uint32_t A, uint32_t B);
// Vertical gradient from Top to Bottom.
std::vector<uint32_t> tool_TextureGradient(int W, int H, uint32_t Top, uint32_t Bottom);
// Value noise around Base (each channel moved by up to +-Amount, from Seed).
std::vector<uint32_t> tool_TextureNoise(int W, int H, uint32_t Base, int Amount, uint32_t Seed);
// Writes the pixels as a .qbmp (32-bit ARGB, sides should be powers of two).
bool tool_TextureWrite(const char* pPath, int W, int H, const std::vector<uint32_t>& Pixels);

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
    // The words the reader skips, kept for exact rewrites: the lead word, header
    // bytes 4, 108, 136 and 140, and the words after the header, the positions
    // and the material.
    uint32_t Unused[8] = {};
    std::vector<uint8_t> Tail; // bytes after the last word, which the game does not read
};
std::vector<uint8_t> tool_TreeWrite(const tool_tree& T);
bool tool_TreeRead(const uint8_t* pData, size_t Size, tool_tree& T, std::string& Error);
// JSON: {"unused", "corners", "uvs", "box", "positions", "material"}.
nlohmann::ordered_json tool_TreeToJson(const tool_tree& T);
bool tool_TreeFromJson(const nlohmann::ordered_json& J, tool_tree& T, std::string& Error);
