// Collision meshes: corrupt fixtures through the game's collision mesh reader
// and through dumkin-data give the same verdict; raw and compact meshes the
// game loads dump and build back byte for byte, the bytes it skips included.
#include "verdict_test.h"

#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "collmesh_writer.h"
#include "q_reader.h"

using verdict_test::row;

namespace
{
// The test room compacted by the engine's own build, in layout Version.
collmesh_image cmverdict_Compact(s32 Version)
{
    // A flat list of floats, three to a vertex. The loop's i + 3 bound keeps it from reading past
    // the end should the count not divide by three.
    const std::vector<float> Tris = collmesh_TestRoom();
    std::vector<vector3> Verts;
    for (size_t i = 0; i + 3 <= Tris.size(); i += 3)
        Verts.push_back(vector3(Tris[i], Tris[i + 1], Tris[i + 2]));
    std::vector<u8> Surfaces(Verts.size() / 3, 2);
    collmesh Mesh;
    EXPECT_TRUE(Mesh.Build(Verts.data(), static_cast<s32>(Verts.size() / 3), Surfaces.data(), "room"));
    // Build's result is taken to be in layout 2002 already; any other version is reached by laying
    // the built mesh out again with the same surfaces.
    if (Version != 2002)
    {
        EXPECT_TRUE(Mesh.Relayout(Version, Surfaces.data()));
    }
    return collmesh_ImageFromMesh(Mesh, false);
}
} // namespace

TEST(CollMeshVerdict, RawAndCompactMeshes)
{
    const collmesh_image Raw = collmesh_RawImage(collmesh_TestRoom());
    collmesh_image Skipped = Raw;
    Skipped.RawBlock.assign(44, 0x5A);
    // Nine values make a raw triangle, so size / 9 counts them. Each gets 28 extra bytes, which
    // with nine 4-byte floats (36) make the 64 bytes a triangle named in the cut-short row's
    // message.
    Skipped.RawTriExtra.assign(Raw.RawTris.size() / 9 * 28, 0x11);
    Skipped.Tail = {1, 2, 3};
    const collmesh_image Compact = cmverdict_Compact(2002);
    collmesh_image Padded = cmverdict_Compact(2001);
    Padded.TriPad.assign(Padded.Tris.size() / 3, 0x77);
    Padded.Tail = {9};
    collmesh_image BadVertex = Compact;
    // Tris holds three vertex indexes per triangle, so entry 4 is the second corner of triangle 1.
    // Verts holds three numbers per vertex: with n vertices the last valid index is n - 1, and n +
    // 2 lies past it.
    BadVertex.Tris[4] = static_cast<uint16_t>(Compact.Verts.size() / 3 + 2);
    collmesh_image BadCell = Compact;
    BadCell.Indices[0] = static_cast<uint16_t>(Compact.Tris.size() / 3 + 5);
    collmesh_image BadSize = Compact;
    // Only the stated size moves while the arrays stay as they were, so the mismatch is the one
    // thing wrong with this image.
    BadSize.DataSize += 8;
    collmesh_image Empty = Raw;
    Empty.Present = 0;
    const std::vector<unsigned char> RawBytes = collmesh_Write(Raw), CompactBytes = collmesh_Write(Compact);
    const std::vector<row> Rows = {
        {"raw", RawBytes, true, ""},
        {"raw with the bytes the game skips", collmesh_Write(Skipped), true, ""},
        {"raw without triangles", collmesh_Write(Empty), true, ""},
        {"compact 2002", CompactBytes, true, ""},
        {"compact 2001 with pad bytes and a tail", collmesh_Write(Padded), true, ""},
        {"raw triangles cut short", verdict_test::Cut(RawBytes, RawBytes.size() - 20), false, "raw triangles of 64 bytes"},
        {"raw triangle count past the marks", verdict_test::Put32(RawBytes, 60, 0x7FFFFFFF), false,
         "more than the"},
        {"triangle naming a vertex it has not", collmesh_Write(BadVertex), false, "names vertex"},
        {"cell index naming no triangle", collmesh_Write(BadCell), false, "names triangle"},
        {"data size not matching the counts", collmesh_Write(BadSize), false, "does not match the counts"},
        {"unknown version", verdict_test::Put32(CompactBytes, 0, 3000), false, "unknown collision mesh version 3000"},
        {"compact data cut short", verdict_test::Cut(CompactBytes, CompactBytes.size() - 2), false, "cut short"},
        {"no header", {1, 2}, false, "no collision mesh header"},
    };
    // Reader and mesh are made anew for each row, so nothing a refused load leaves behind reaches
    // the next one.
    verdict_test::Table("collmesh", ".cm", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        qreader In(Bytes.data(), Bytes.size());
        collmesh Mesh;
        return Mesh.Load(In, Path.c_str());
    });
}
