// dumkin-data geom: geometry files ".rgeom" and ".npcgeom" ("dump", "build").
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "geom_writer.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
bool gcmd_EndsWith(const char* pPath, const char* pTail)
{
    const size_t n = std::strlen(pPath), k = std::strlen(pTail);
    return n >= k && !strcasecmp(pPath + n - k, pTail);
}

int gcmd_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("geom", "dump");
    const char* pPath = argv[argc - 1];
    std::vector<uint8_t> Bytes;
    if (!tool_ReadBytes(pPath, Bytes))
        return 1;
    const bool bRigid = !gcmd_EndsWith(pPath, ".npcgeom");
    tool_geom G;
    std::string Error;
    if (!tool_GeomRead(Bytes.data(), Bytes.size(), bRigid, G, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", pPath, Error.c_str());
        return 1;
    }
    if (bJson)
    {
        std::printf("%s\n", tool_GeomToJson(G, bRigid).dump(1).c_str());
        return 0;
    }
    std::printf("%s geometry, version %u, header value %u\n", bRigid ? "rigid" : "npc", G.Version, G.HeaderValue);
    std::printf("box (%g, %g, %g) .. (%g, %g, %g)\n", G.BBox[0], G.BBox[1], G.BBox[2], G.BBox[3], G.BBox[4],
                G.BBox[5]);
    for (size_t i = 0; i < G.SubMeshes.size(); i++)
        std::printf("submesh %zu \"%s\" meshes %d..+%d\n", i, G.SubMeshes[i].Name.c_str(), G.SubMeshes[i].FirstMesh,
                    G.SubMeshes[i].MeshCount);
    for (size_t i = 0; i < G.Meshes.size(); i++)
        std::printf("mesh %zu material %d triangles %d parts %d..+%d bones %zu indices %zu\n", i,
                    G.Meshes[i].MaterialIndex, G.Meshes[i].TriCount, G.Meshes[i].FirstPart, G.Meshes[i].PartCount,
                    G.Meshes[i].BoneIds.size(), G.Meshes[i].Indices.size());
    for (size_t i = 0; i < G.Streams.size(); i++)
        std::printf("stream %zu format %016llx stride %d bytes %zu\n", i, (unsigned long long)G.Streams[i].Format,
                    G.Streams[i].Stride, G.Streams[i].Data.size());
    for (size_t i = 0; i < G.Parts.size(); i++)
        std::printf("part %zu primitive %d stream %d vertices %d first index %d index count %d own indices %zu bone "
                    "base %d\n",
                    i, G.Parts[i].Primitive, G.Parts[i].StreamIndex, G.Parts[i].VertexCount, G.Parts[i].FirstIndex,
                    G.Parts[i].IndexCount, G.Parts[i].Indices.size(), G.Parts[i].BoneBase);
    for (size_t i = 0; i < G.Materials.size(); i++)
        std::printf("material %zu \"%s\" textures %zu\n", i, G.Materials[i].Name.c_str(),
                    G.Materials[i].Textures.size());
    std::printf("extra %zu bytes, aux %zu records, index pairs %zu", G.Extra.size(), G.Aux.size() / 48,
                G.IndexPairs.size() / 2);
    if (bRigid)
        std::printf(", collision mesh %zu bytes", G.CollMesh.size());
    std::printf("\n");
    return 0;
}

int gcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("geom", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile(argv[0], J))
        return 1;
    tool_geom G;
    std::string Error;
    if (!tool_GeomFromJson(J, G, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    if (!tool_WriteBytes(argv[1], Bytes))
        return 1;
    return 0;
}

int gcmd_FromMesh(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("geom", "from-mesh");
    if (!tool_CheckInput("geom", argv[0]))
        return 1;
    raw_mesh Mesh;
    if (!Mesh.Load(argv[0]))
    {
        std::fprintf(stderr, "dumkin-data: %s: cannot read the raw mesh\n", argv[0]);
        return 1;
    }
    tool_geom G;
    std::string Error;
    if (!tool_GeomFromRawMesh(Mesh, G, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    if (!tool_WriteBytes(argv[1], Bytes))
        return 1;
    size_t Tris = 0;
    for (const tool_geom_mesh& M : G.Meshes)
        Tris += (size_t)M.TriCount;
    std::fprintf(stderr, "geom from-mesh: %zu sub-meshes, %zu meshes, %zu materials, %zu triangles\n",
                 G.SubMeshes.size(), G.Meshes.size(), G.Materials.size(), Tris);
    return 0;
}

tool_command s_GeomDump("geom", "dump", "[--json] FILE", "prints a .rgeom or .npcgeom file", gcmd_Dump);
tool_command s_GeomBuild("geom", "build", "IN.json OUT", "writes a geometry file from its JSON form", gcmd_Build);
tool_command s_GeomFromMesh("geom", "from-mesh", "RAW OUT.rgeom",
                            "turns a raw mesh into rigid geometry with materials and a collision mesh", gcmd_FromMesh);
} // namespace
