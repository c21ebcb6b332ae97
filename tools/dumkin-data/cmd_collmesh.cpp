// dumkin-data collmesh: collision meshes ("dump", "build", "check").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Support/CollisionMgr/CollMesh.h"
#include "collmesh_writer.h"
#include "q_reader.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
// Loads through the engine's reader; prints its verdict on refusal.
bool cmcmd_Load(const char* pPath, const std::vector<uint8_t>& Bytes, collmesh& Mesh)
{
    qreader In(Bytes.data(), Bytes.size());
    if (!Mesh.Load(In, pPath))
    {
        std::fprintf(stderr, "dumkin-data: %s: the collision mesh is refused\n", pPath);
        return false;
    }
    return true;
}

int cmcmd_Check(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("collmesh", "check");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadBytes(argv[0], Bytes))
        return 1;
    collmesh Mesh;
    if (!cmcmd_Load(argv[0], Bytes, Mesh))
        return 1;
    std::printf("%s: accepted: version %d, %d triangles, %d vertices, %d x %d x %d cells, %d cell indices\n", argv[0],
                Bytes.size() >= 4 ? (int)(Bytes[0] | (Bytes[1] << 8)) : 0, Mesh.GetTriCount(), Mesh.GetVertCount(),
                Mesh.GetCellCount(0), Mesh.GetCellCount(1), Mesh.GetCellCount(2), Mesh.GetIndexCount());
    return 0;
}

int cmcmd_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("collmesh", "dump");
    const char* pPath = argv[argc - 1];
    std::vector<uint8_t> Bytes;
    if (!tool_ReadBytes(pPath, Bytes))
        return 1;
    collmesh Mesh;
    if (!cmcmd_Load(pPath, Bytes, Mesh))
        return 1;
    collmesh_image Image;
    std::string Error;
    const bool bRaw = Bytes.size() >= 4 && Bytes[0] == (1004 & 0xFF) && Bytes[1] == (1004 >> 8) && !Bytes[2] &&
                      !Bytes[3];
    if (bRaw)
    {
        if (!collmesh_ReadRaw(Bytes.data(), Bytes.size(), Image, Error))
        {
            std::fprintf(stderr, "dumkin-data: %s: %s\n", pPath, Error.c_str());
            return 1;
        }
    }
    else
        Image = collmesh_ImageFromMesh(Mesh, true);
    if (bJson)
    {
        std::printf("%s\n", collmesh_ToJson(Image).dump(1).c_str());
        return 0;
    }
    std::printf("version %d%s, world space %d\n", Image.Version, bRaw ? " (raw, compacted on load)" : "",
                Image.WorldSpace);
    if (bRaw)
        std::printf("raw triangles %zu\n", Image.RawTris.size() / 9);
    const bbox& B = Mesh.GetBBox();
    std::printf("triangles %d (%d-byte records), vertices %d, cell indices %d, data size %d\n", Mesh.GetTriCount(),
                Mesh.GetTriRecordBytes(), Mesh.GetVertCount(), Mesh.GetIndexCount(), Mesh.GetDataSize());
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
        std::printf("cell %4d  %3d triangles:", c, Mesh.GetCellTriCount(c));
        for (int i = 0; i < Mesh.GetCellTriCount(c); i++)
            std::printf(" %d", Mesh.GetIndex(Mesh.GetCellFirst(c) + i));
        std::printf("\n");
    }
    return 0;
}

int cmcmd_Build(int argc, char** argv)
{
    int Version = 0;
    std::vector<char*> Files;
    for (int i = 0; i < argc; i++)
    {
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
    if (!tool_ReadJsonFile(Files[0], Json))
        return 1;
    collmesh_image Image;
    std::string Error;
    if (!collmesh_FromJson(Json, Image, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", Files[0], Error.c_str());
        return 1;
    }
    if (collmesh_JsonIsCompact(Json))
    {
        if (Version && Version != Image.Version)
        {
            std::fprintf(stderr, "dumkin-data: %s: a compact mesh is written in its own version %d\n", Files[0],
                         Image.Version);
            return 1;
        }
    }
    else
    {
        if (!Version)
            Version = Json.contains("version") ? Image.Version : 2002;
        if (Version != 1004)
        {
            // Compacted by the engine's own build: 2002 through the raw form as a
            // load converts it; 2000 and 2001 keep the surface bytes.
            collmesh Mesh;
            bool bOk;
            if (Version == 2002)
            {
                std::vector<uint8_t> Raw = collmesh_Write(Image);
                qreader In(Raw.data(), Raw.size());
                bOk = Mesh.Load(In, Files[0]);
            }
            else
            {
                std::vector<vector3> Verts;
                for (size_t i = 0; i + 3 <= Image.RawTris.size(); i += 3)
                    Verts.push_back(vector3(Image.RawTris[i], Image.RawTris[i + 1], Image.RawTris[i + 2]));
                bOk = Mesh.Build(Verts.data(), (s32)(Verts.size() / 3),
                                 Image.Surfaces.empty() ? nullptr : Image.Surfaces.data(), Files[0]) &&
                      Mesh.Relayout(Version, Image.Surfaces.empty() ? nullptr : Image.Surfaces.data());
            }
            if (!bOk)
            {
                std::fprintf(stderr, "dumkin-data: %s: the triangles cannot be compacted\n", Files[0]);
                return 1;
            }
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
        std::fprintf(stderr, "dumkin-data: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}

tool_command s_CollMeshDump("collmesh", "dump", "[--json] FILE",
                            "print a collision mesh's fields, triangles and cells (JSON with --json)", cmcmd_Dump);
tool_command s_CollMeshBuild("collmesh", "build", "IN.json OUT [--version 1004|2000|2001|2002]",
                             "write a collision mesh from JSON triangles (compacted by the engine's build) or from "
                             "a dumped compact mesh",
                             cmcmd_Build);
tool_command s_CollMeshCheck("collmesh", "check", "FILE",
                             "read a collision mesh through the engine's reader and print its verdict; exit 1 when "
                             "refused",
                             cmcmd_Check);
} // namespace
