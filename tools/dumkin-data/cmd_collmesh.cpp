// dumkin-data collmesh: collision meshes ("dump", "build", "check").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "collmesh_writer.h"
#include "q_reader.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
// The game's collision mesh reader over the whole file.
tool_verdict cmcmd_Verdict(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    // The mesh lives only inside this call and is dropped with the verdict, so a caller that needs
    // its contents has to load the bytes again, as cmcmd_Dump does.
    return tool_GameVerdict([&] {
        qreader In(Bytes.data(), Bytes.size());
        collmesh Mesh;
        return Mesh.Load(In, pPath);
    });
}

int cmcmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("collmesh", argc, argv, cmcmd_Verdict);
}

uint32_t cmcmd_U32(const std::vector<uint8_t>& B, size_t At)
{
    // Reads a little-endian word: the bytes EC 03 00 00 give 1004. If fewer than four bytes are
    // left at At, the result is 0. The top byte is cast first so that the shift does not run into
    // the sign bit of an int.
    return At + 4 <= B.size() ? B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | ((uint32_t)B[At + 3] << 24) : 0;
}

// The file as the game loaded it: a raw mesh field by field (with the bytes
// the game skips), a compact one from the loaded mesh, with the last byte of
// each 8-byte triangle record and the bytes after the mesh taken from the file.
bool cmcmd_Image(const std::vector<uint8_t>& Bytes, const collmesh& Mesh, size_t End, collmesh_image& Image,
                 std::string& Error)
{
    // A raw file is read from its bytes, because the loaded mesh is already compacted and no
    // longer has the raw triangles.
    if (cmcmd_U32(Bytes, 0) == 1004)
        return collmesh_ReadRaw(Bytes.data(), Bytes.size(), Image, Error);
    Image = collmesh_ImageFromMesh(Mesh, true);
    if (collmesh_TriRecordBytes(Image) == 8)
    {
        // The records start after a header of 104 bytes for versions 2001 and 2002 and 96 for the
        // others. Record 2 of a 2002 file has its last byte at 104 + 16 + 7 = 127.
        const size_t Header = Image.Version == 2001 || Image.Version == 2002 ? 104 : 96;
        bool bPad = false;
        for (size_t t = 0; t < Image.Tris.size() / 3; t++)
        {
            const size_t At = Header + 8 * t + 7;
            // A position beyond the end of the file counts as 0, so TriPad gets one entry for each
            // triangle.
            Image.TriPad.push_back(At < Bytes.size() ? Bytes[At] : 0);
            bPad = bPad || Image.TriPad.back();
        }
        // When all these bytes are zero the list is emptied, so a filled TriPad means that at
        // least one of them differs from zero.
        if (!bPad)
            Image.TriPad.clear();
    }
    // End is where the game's reader stopped; if that is the end of the file, Tail stays empty.
    if (End < Bytes.size())
        Image.Tail.assign(Bytes.begin() + static_cast<long>(End), Bytes.end());
    return true;
}

int cmcmd_Dump(int argc, char** argv)
{
    bool bJson;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, nullptr, pPath))
        return tool_Usage("collmesh", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("collmesh", pPath, Bytes))
        return 1;
    // The dump shows the mesh the game built: a refused file has none.
    if (!tool_DumpVerdict("collmesh", pPath, cmcmd_Verdict(pPath, Bytes), false))
        return 1;
    collmesh Mesh;
    // Load's result is not tested, because the same bytes have just passed the verdict. The reader
    // is kept because its offset after the load tells cmcmd_Image where the mesh ends.
    qreader In(Bytes.data(), Bytes.size());
    Mesh.Load(In, pPath);
    collmesh_image Image;
    std::string Error;
    const bool bRaw = cmcmd_U32(Bytes, 0) == 1004;
    if (!cmcmd_Image(Bytes, Mesh, In.Offset(), Image, Error))
    {
        std::fprintf(stderr, "dumkin-data collmesh: %s: %s\n", pPath, Error.c_str());
        return 1;
    }
    if (bJson)
    {
        std::printf("%s\n", collmesh_ToJson(Image).dump(1).c_str());
        return 0;
    }
    std::printf("version %d%s, world space %d\n", Image.Version, bRaw ? " (raw, compacted on load)" : "",
                Image.WorldSpace);
    // A raw triangle is nine floats, three corners of three coordinates.
    if (bRaw)
        std::printf("raw triangles %zu\n", Image.RawTris.size() / 9);
    const bbox& B = Mesh.GetBBox();
    // These figures come from the mesh the game built, so for a raw file they describe the
    // compacted form and stand beside the raw count above.
    std::printf("triangles %d (%d-byte records), vertices %d, cell indices %d, data size %d\n", Mesh.GetTriCount(),
                Mesh.GetTriRecordBytes(), Mesh.GetVertCount(), Mesh.GetIndexCount(), Mesh.GetDataSize());
    if (!Image.Tail.empty())
        std::printf("%zu bytes after the mesh\n", Image.Tail.size());
    // Without triangles the text form ends here, before the box and the cells.
    if (Mesh.GetTriCount() == 0)
        return 0;
    std::printf("box (%g, %g, %g) .. (%g, %g, %g)\n", B.Min.x, B.Min.y, B.Min.z, B.Max.x, B.Max.y, B.Max.z);
    std::printf("cells %d x %d x %d of (%g, %g, %g)\n", Mesh.GetCellCount(0), Mesh.GetCellCount(1),
                Mesh.GetCellCount(2), Mesh.GetCellSize().x, Mesh.GetCellSize().y, Mesh.GetCellSize().z);
    for (int t = 0; t < Mesh.GetTriCount(); t++)
    {
        vector3 V[3];
        Mesh.GetTriVertsAndBBox(t, V, nullptr);
        std::printf("tri %5d  v %5d %5d %5d  surface %3d  (%g, %g, %g) (%g, %g, %g) (%g, %g, %g)\n", t,
                    Mesh.GetTriVertIndex(t, 0), Mesh.GetTriVertIndex(t, 1), Mesh.GetTriVertIndex(t, 2),
                    Mesh.GetTriSurface(t), V[0].x, V[0].y, V[0].z, V[1].x, V[1].y, V[1].z, V[2].x, V[2].y, V[2].z);
    }
    for (int c = 0; c < Mesh.GetCellTotal(); c++)
    {
        // A cell is a run in the shared index list: first entry 12 with 3 triangles prints the
        // entries 12, 13 and 14.
        std::printf("cell %4d  %3d triangles:", c, Mesh.GetCellTriCount(c));
        for (int i = 0; i < Mesh.GetCellTriCount(c); i++)
            std::printf(" %d", Mesh.GetIndex(Mesh.GetCellFirst(c) + i));
        std::printf("\n");
    }
    return 0;
}

// Takes one of three ways: a compact mesh is written as it stands, raw triangles stay raw for
// version 1004, and otherwise the engine compacts them first. The output is opened only after all
// of that has succeeded.
int cmcmd_Build(int argc, char** argv)
{
    // 0 means that no version was asked for. It cannot come from the option itself, since text
    // that is no number becomes 0 in atoi and fails the list of versions below.
    int Version = 0;
    std::vector<char*> Files;
    for (int i = 0; i < argc; i++)
    {
        // The option may stand before, between or after the two files. Without a value behind it,
        // it is counted as a file name.
        if (!std::strcmp(argv[i], "--version") && i + 1 < argc)
        {
            Version = std::atoi(argv[++i]);
            if (Version != 1004 && Version != 2000 && Version != 2001 && Version != 2002)
                return tool_Usage("collmesh", "build");
        }
        else
            Files.push_back(argv[i]);
    }
    if (Files.size() != 2)
        return tool_Usage("collmesh", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("collmesh", Files[0], Json))
        return 1;
    collmesh_image Image;
    std::string Error;
    if (!collmesh_FromJson(Json, Image, Error))
    {
        std::fprintf(stderr, "dumkin-data collmesh: %s: %s\n", Files[0], Error.c_str());
        return 1;
    }
    if (collmesh_JsonIsCompact(Json))
    {
        // A compact mesh is not laid out anew, so --version is accepted only if it names the
        // version the mesh already has.
        if (Version && Version != Image.Version)
        {
            std::fprintf(stderr, "dumkin-data collmesh: %s: a compact mesh is written in its own version %d\n", Files[0],
                         Image.Version);
            return 1;
        }
    }
    else
    {
        // Without the option the JSON's own version decides, and 2002 is used if it names none.
        if (!Version)
            Version = Json.contains("version") ? Image.Version : 2002;
        if (Version != 1004)
        {
            // Compacted by the engine's own build: 2002 through the raw form as a
            // load converts it; 2000 and 2001 keep the surface bytes.
            collmesh Mesh;
            const tool_verdict V = tool_GameVerdict([&] {
                if (Version == 2002)
                {
                    std::vector<uint8_t> Raw = collmesh_Write(Image);
                    qreader In(Raw.data(), Raw.size());
                    return Mesh.Load(In, Files[0]);
                }
                std::vector<vector3> Verts;
                // Three floats make a vertex and three vertices a triangle: 18 floats give 6
                // vertices, passed to Build as 2 triangles. Leftover floats that do not fill a
                // vertex are not used.
                for (size_t i = 0; i + 3 <= Image.RawTris.size(); i += 3)
                    Verts.push_back(vector3(Image.RawTris[i], Image.RawTris[i + 1], Image.RawTris[i + 2]));
                // Relayout runs only if Build succeeded. An empty surface list is passed as null
                // in both calls.
                return Mesh.Build(Verts.data(), (s32)(Verts.size() / 3),
                                  Image.Surfaces.empty() ? nullptr : Image.Surfaces.data(), Files[0]) &&
                       Mesh.Relayout(Version, Image.Surfaces.empty() ? nullptr : Image.Surfaces.data());
            });
            if (!V.bAccepted)
            {
                std::fprintf(stderr, "dumkin-data collmesh: %s: the triangles cannot be compacted: %s\n", Files[0],
                             V.Reason.c_str());
                return 1;
            }
            // The next line replaces the whole image with the one made from the mesh, so these two
            // values from the JSON are saved first and put back afterwards.
            int32_t Unused = Image.Unused, WorldSpace = Image.WorldSpace;
            Image = collmesh_ImageFromMesh(Mesh, false);
            Image.Unused = Unused;
            Image.WorldSpace = WorldSpace;
        }
        else
            Image.Version = 1004;
    }
    if (!collmesh_WriteFile(Files[1], Image, Error))
    {
        std::fprintf(stderr, "dumkin-data collmesh: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}

// Constructing the object hands the function and its help text to the tool, as do the two below.
tool_command s_CollMeshDump("collmesh", "dump", "[--json] FILE",
                            "print the fields, triangles and cells of a collision mesh the game's reader accepts "
                            "(JSON with --json)",
                            cmcmd_Dump);
tool_command s_CollMeshBuild("collmesh", "build", "IN.json OUT [--version 1004|2000|2001|2002]",
                             "write a collision mesh from JSON triangles (compacted by the engine's build) or from "
                             "a dumped compact mesh",
                             cmcmd_Build);
tool_command s_CollMeshCheck("collmesh", "check", "FILE", "prints the game's verdict on a collision mesh",
                             cmcmd_Check);
} // namespace
