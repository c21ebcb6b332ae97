// Geometry, tree-leaf, material and occluder files: their corrupt fixtures
// through the game's readers and through dumkin-data give the same verdict,
// and whatever the game loads dumps and builds back byte for byte.
#include "verdict_test.h"

#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/TreeLeaf.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "geom_writer.h"
#include "material_writer.h"
#include "q_reader.h"

using verdict_test::row;

namespace
{
// Opposite corners of the test box, min then max on each axis, which makes it 100 by 50 by 80.
const float s_VerdictMin[3] = {0, 0, 0}, s_VerdictMax[3] = {100, 50, 80};

// The intact rigid description. It is returned by value, so a caller can damage its copy without
// touching another row's fixture.
tool_geom geomverdict_Box()
{
    return tool_GeomBox(s_VerdictMin, s_VerdictMax, "crate.qbmp");
}

std::vector<unsigned char> geomverdict_Write(const tool_geom& G)
{
    return tool_GeomWrite(G);
}

// Starts from a fresh box, lets Change damage the description, then serialises it. The damage is
// made on named fields before writing, so a row needs no byte offsets; damage that is simpler in
// the finished bytes, such as a cut or a wrong version, is applied to Good instead.
template <class Fn> std::vector<unsigned char> geomverdict_Box(Fn&& Change)
{
    tool_geom G = geomverdict_Box();
    Change(G);
    return tool_GeomWrite(G);
}

// Four vertices of one bone each; weighted, their records follow in a table.
tool_geom geomverdict_Skin(bool bWeighted = false)
{
    // The vertices form a 2 by 2 grid in X and Y: bit 0 of i picks the column and bit 1 the row,
    // so i = 3 lands at (10, 10). Coordinates not set here stay at the vertex type's defaults.
    std::vector<tool_skin_vertex> V(4);
    for (int i = 0; i < 4; i++)
    {
        V[i].P[0] = static_cast<float>(i & 1) * 10;
        V[i].P[1] = static_cast<float>(i >> 1) * 10;
        // Columns alternate between bones 0 and 1, so the skin uses two bones and not just the
        // first.
        V[i].Bones[0] = i & 1;
    }
    // Two triangles share the edge between vertices 1 and 2 and cover the grid. The highest index
    // is 3, the last one that four vertices allow.
    return tool_GeomSkinned(V, {0, 1, 2, 2, 1, 3}, bWeighted, "skin.qbmp");
}

// The skinned counterpart of the box helper; bWeighted picks the layout before Change runs. A call
// with a plain bool still reaches the function above, because a non-template wins an equal match.
// An int argument would choose this template and fail to compile at Change(G).
template <class Fn> std::vector<unsigned char> geomverdict_Skin(Fn&& Change, bool bWeighted = false)
{
    tool_geom G = geomverdict_Skin(bWeighted);
    Change(G);
    return tool_GeomWrite(G);
}
} // namespace

TEST(GeomVerdict, RigidGeometry)
{
    const std::vector<unsigned char> Good = geomverdict_Write(geomverdict_Box());
    std::vector<unsigned char> Reversed = Good;
    // These two swaps reverse the four bytes of the leading version word and leave the rest of the
    // file as it was, so the byte order of that word is the only thing there to refuse.
    std::swap(Reversed[0], Reversed[3]);
    std::swap(Reversed[1], Reversed[2]);
    // Each row gives a name, the file's bytes, whether the game must load it, and words expected
    // in the report. Loading and reporting are separate: texture index 7 of 1 is reported, yet the
    // file is accepted. An empty text does not mean a good file either, as the row cut inside a
    // stream is refused with none given.
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"bytes after the collision mesh", verdict_test::Append(Good, {1, 2, 3}), true, ""},
        {"part index past its stream's vertices", geomverdict_Box([](tool_geom& G) { G.Parts[0].Indices[1] = 900; }),
         false, "part index past its stream's vertices"},
        {"mesh material index outside the materials", geomverdict_Box([](tool_geom& G) { G.Meshes[0].MaterialIndex = 3; }),
         false, "mesh material index outside the materials"},
        {"texture index past the material's textures",
         geomverdict_Box([](tool_geom& G) { G.Materials[0].Maps[0].TextureIndex = 7; }), true, "names texture 7 of 1"},
        {"part stream index outside the streams", geomverdict_Box([](tool_geom& G) { G.Parts[0].StreamIndex = 4; }),
         false, "part stream index outside the streams"},
        {"stride narrower than a position and normal", geomverdict_Box([](tool_geom& G) { G.Streams[0].Stride = 16; }),
         false, "stream 0's stride 16 is narrower than its elements (32 bytes)"},
        {"part vertex count past its stream", geomverdict_Box([](tool_geom& G) { G.Parts[0].VertexCount = 5000; }),
         false, "part vertex count past its stream"},
        {"sub-mesh range past the meshes", geomverdict_Box([](tool_geom& G) { G.SubMeshes[0].MeshCount = 6; }), false,
         "sub-mesh mesh range outside the meshes"},
        {"mesh part range past the parts", geomverdict_Box([](tool_geom& G) { G.Meshes[0].PartCount = 99; }), false,
         "mesh part range outside the parts"},
        {"wrong version", verdict_test::Put32(Good, 0, 2002), false, "wrong version"},
        {"byte-reversed version", Reversed, false, "wrong endian"},
        {"no collision mesh", geomverdict_Box([](tool_geom& G) { G.CollMesh.clear(); }), false,
         "no collision mesh header"},
        {"collision mesh cut short", verdict_test::Cut(Good, Good.size() - 10), false, "raw triangles of 64 bytes"},
        {"cut inside a stream", verdict_test::Cut(Good, 200), false, ""},
    };
    // The game's side of the comparison. Reader and geometry are made anew for each row, so a load
    // that fails halfway leaves nothing behind for the next one.
    verdict_test::Table("geom", ".rgeom", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        qreader In(Bytes.data(), Bytes.size());
        rigid_geom G;
        return G.Read(In, Path.c_str()) != FALSE;
    });
}

TEST(GeomVerdict, SkinnedGeometry)
{
    const std::vector<unsigned char> Good = geomverdict_Write(geomverdict_Skin());
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"bytes after the geometry", verdict_test::Append(Good, {9, 9}), true, ""},
        {"mesh index past its stream's vertices", geomverdict_Skin([](tool_geom& G) {
             // Every index of the mesh is overwritten through the reference, and 40 is far past
             // the last of the four vertices, 3.
             for (uint16_t& i : G.Meshes[0].Indices)
                 i = 40;
         }),
         false, "past its stream's vertices"},
        {"stride past the vertex data", geomverdict_Skin([](tool_geom& G) { G.Streams[0].Stride = 4000; }), false, ""},
        {"stride narrower than a position and normal", geomverdict_Skin([](tool_geom& G) { G.Streams[0].Stride = 16; }),
         false, "stream 0's stride 16 is narrower than its elements (33 bytes)"},
        {"cut short", verdict_test::Cut(Good, Good.size() - 7), false, ""},
        {"weighted, as written", geomverdict_Write(geomverdict_Skin(true)), true, ""},
        // The weight table is the last stream; its records are 36 bytes, the count first.
        {"weight record counting five bones", geomverdict_Skin([](tool_geom& G) { G.Streams.back().Data[36] = 5; }, true),
         true, "weight record 1 has count 5, outside 0 to 4; held to that range (1 record)"},
        {"weight records counting below none and past four",
         geomverdict_Skin(
             [](tool_geom& G) {
                 // Byte 72 is 2 * 36, the start of weight record 2, so its count becomes 9, above
                 // the limit of four.
                 G.Streams.back().Data[72] = 9;
                 // Four bytes of 0xFF at the start of record 0 make its signed 32-bit count -1.
                 // With record 2 that is two bad records, but the expected line describes the
                 // first and gives the total, 2. The file still loads because the counts are held
                 // to the range.
                 for (int b = 0; b < 4; b++)
                     G.Streams.back().Data[static_cast<size_t>(b)] = 0xFF;
             },
             true),
         true, "weight record 0 has count -1, outside 0 to 4; held to that range (2 records)"},
        {"weighted stride narrower than its elements", geomverdict_Skin([](tool_geom& G) { G.Streams[1].Stride = 24; }, true),
         false, "stream 1's stride 24 is narrower than its elements (36 bytes)"},
    };
    // Same check as for the rigid files, but through npc_geom, the reader for skinned geometry.
    verdict_test::Table("geom", ".npcgeom", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        qreader In(Bytes.data(), Bytes.size());
        npc_geom G;
        return G.Read(In, Path.c_str()) != FALSE;
    });
}

TEST(GeomVerdict, TreeLeaves)
{
    tool_tree T;
    // Nine floats, which are three positions of X, Y and Z.
    T.Positions = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    T.Material = tool_GeomMaterial("leaf", "leaf.qbmp", true);
    const std::vector<unsigned char> Good = tool_TreeWrite(T);
    tool_tree Many = T;
    // StoredCount alters the count in the file while Positions keeps its three entries. 20000 is
    // above the limit of 13107, so the range check refuses it.
    Many.StoredCount = 20000;
    tool_tree Past = T;
    // 13000 is within 0..13107 and passes the range check, so this file has to be refused by the
    // comparison with the data actually present. A value above 13107 would only repeat the
    // previous case.
    Past.StoredCount = 13000;
    tool_tree Texture = T;
    // The material has one texture, so index 3 names none; this is reported, but the tree still
    // loads.
    Texture.Material.Maps[0].TextureIndex = 3;
    tool_tree Unused = T;
    // The words get distinct nonzero values, 0xA0 to 0xA7, so a rebuild that zeroed or reordered
    // them would not match the original bytes.
    for (uint32_t i = 0; i < 8; i++)
        Unused.Unused[i] = 0xA0 + i;
    // The whole 256-byte name field is set by hand, so that bytes behind the terminator can be
    // nonzero too.
    Unused.Material.NameBytes.assign(256, 0);
    Unused.Material.NameBytes[0] = 'x';
    Unused.Material.NameBytes[200] = 0x7F; // after the name's zero: stored, never read
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"unused words and name bytes", tool_TreeWrite(Unused), true, ""},
        {"bytes after the tree", verdict_test::Append(Good, {5, 6, 7, 8, 9}), true, ""},
        {"too many leaves", tool_TreeWrite(Many), false, "leaf count outside 0..13107"},
        {"leaves past the data", tool_TreeWrite(Past), false, "leaf positions past the data"},
        {"bad texture index", tool_TreeWrite(Texture), true, "names texture 3 of 1"},
        {"material cut short", verdict_test::Cut(Good, Good.size() - 300), false, "bad material record"},
        {"header cut short", verdict_test::Cut(Good, 100), false, "file shorter than the header"},
    };
    verdict_test::Table("tree", ".tree", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        return Tree.Read(In, Path.c_str(), 1.0f) != FALSE;
    });
}

TEST(GeomVerdict, MaterialRecords)
{
    tool_material M = tool_GeomMaterial("stone", "stone.qbmp");
    // Two keys are the limit that the bad range below is measured against.
    M.Keys = {0.5f, 1.0f};
    std::vector<unsigned char> Good;
    tool_MaterialWrite(M, Good);
    tool_material Range = M;
    // The colour range now asks for four keys of two components where the record holds two keys.
    // The key count itself stays right, so only the range check can refuse the record.
    Range.Colour.KeyCount = 4;
    Range.Colour.Components = 2;
    std::vector<unsigned char> BadRange;
    tool_MaterialWrite(Range, BadRange);
    // The key and texture counts sit at 2520 and 2528 of the record (after the lead word).
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"bytes after the record", verdict_test::Append(Good, {1, 2}), true, ""},
        {"key count past the file", verdict_test::Put32(Good, 4 + 2516, 9999), false, "key count outside the file"},
        {"texture count past the file", verdict_test::Put32(Good, 4 + 2524, 50), false,
         "texture count outside the file"},
        {"key range past the keys", BadRange, false, "passes the 2 keys"},
        {"cut short", verdict_test::Cut(Good, 1000), false, "record cut short"},
    };
    // The record is read on its own, without a geometry or tree file around it.
    verdict_test::Table("material", ".mat", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        qreader In(Bytes.data(), Bytes.size());
        material2 Record;
        return Record.Read(In, "", Path.c_str()) != FALSE;
    });
}

TEST(GeomVerdict, Occluders)
{
    // Builds an occluder file from a list of vertex counts, one polygon for each entry: {4, 3}
    // gives a quad and a triangle.
    auto File = [](const std::vector<int>& Counts) {
        tool_occluders O;
        for (int n : Counts)
        {
            std::vector<float> P;
            // Vertices zigzag up two columns 100 apart in the plane Z = 0: v = 3 gives (100, 100,
            // 0) and v = 8 gives (0, 400, 0).
            for (int v = 0; v < n; v++)
                P.insert(P.end(), {static_cast<float>(v % 2) * 100, static_cast<float>(v / 2) * 100, 0});
            // A count of 0 still adds an empty polygon, so in {4, 0} the bad occluder exists and
            // is reported as number 1.
            O.Polygons.push_back(P);
        }
        return tool_OccludersWrite(O);
    };
    // Both counts are within 3 to 8, so neither occluder is skipped.
    const std::vector<unsigned char> Good = File({4, 3});
    // A polygon with an unusable vertex count is skipped and the file still loads; a count that
    // the remaining bytes cannot hold refuses the file. The 81 triangles are numbered 0 to 80, so
    // just the last passes the limit of 80.
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"no vertices", File({4, 0}), true, "occluder 1 has 0 vertices (3 to 8); skipped"},
        {"two vertices", File({2}), true, "occluder 0 has 2 vertices (3 to 8); skipped"},
        {"nine vertices", File({9, 4}), true, "occluder 0 has 9 vertices (3 to 8); skipped"},
        {"more occluders than the manager holds", File(std::vector<int>(81, 3)), true,
         "occluder 80 passes the 80 occluders; skipped"},
        {"bytes after the last occluder", verdict_test::Append(Good, {7, 7, 7}), true, ""},
        {"occluder count past the file", verdict_test::Put32(Good, 4, 1000), false, "does not fit the file"},
        {"vertex count past the file", verdict_test::Put32(Good, 8, 100), false, "vertex count 100 does not fit"},
        {"header cut short", verdict_test::Cut(Good, 6), false, "header cut short"},
    };
    verdict_test::Table("occluders", ".occdat", Rows,
                        [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
                            // The manager is a global shared by all rows. Without this, occluders
                            // left from earlier loads could use up its 80 places and change the
                            // verdict.
                            g_OccluderMgr.Clear();
                            const bool bOk = g_OccluderMgr.LoadFromMemory(Bytes.data(), Bytes.size(), Path.c_str());
                            // Cleared again once the result is kept in bOk, so that no occluders
                            // of the last row remain for later tests in this process.
                            g_OccluderMgr.Clear();
                            return bOk;
                        });
}
