// dumkin-data geom: geometry files ".rgeom" and ".npcgeom" ("dump", "check",
// "build", "from-mesh"). The game's geometry reader judges every file first.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "Support/Render/Geometry/Geom.h"
#include "geom_writer.h"
#include "q_reader.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
// Decides the kind from the name alone: a .npcgeom ending in any letter case means skinned, and
// every other name, with or without an extension, counts as rigid. For "a.NPCGEOM" n is 9 and k is
// 8, so the comparison starts at offset 1 and matches.
bool gcmd_IsRigid(const char* pPath)
{
    const size_t n = std::strlen(pPath), k = std::strlen(".npcgeom");
    // The length test must come first: for a name shorter than the suffix, pPath + n - k would
    // point before the string.
    return !(n >= k && !strcasecmp(pPath + n - k, ".npcgeom"));
}

// The game's reader of the file's kind: rigid geometry with its collision
// mesh, or skinned geometry with its skin table.
tool_verdict gcmd_Verdict(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    // The geometry object lives only inside the lambda, so nothing but the yes or no leaves it;
    // the dump reads the bytes again with the tool's own reader.
    return tool_GameVerdict([&] {
        qreader In(Bytes.data(), Bytes.size());
        // The contents are not consulted, so a renamed file is judged by the reader its new name
        // selects.
        if (gcmd_IsRigid(pPath))
        {
            rigid_geom G;
            return G.Read(In, pPath) != FALSE;
        }
        npc_geom G;
        return G.Read(In, pPath) != FALSE;
    });
}

// Prints counts, ranges and names but not the vertex or index data itself; the JSON form is a
// separate path in gcmd_Dump.
void gcmd_PrintText(const tool_geom& G, bool bRigid)
{
    std::printf("%s geometry, version %u, header value %u\n", bRigid ? "rigid" : "npc", G.Version, G.HeaderValue);
    std::printf("box (%g, %g, %g) .. (%g, %g, %g)\n", G.BBox[0], G.BBox[1], G.BBox[2], G.BBox[3], G.BBox[4],
                G.BBox[5]);
    // The range reads as first and count: FirstMesh 2 with MeshCount 3 prints "2..+3", which
    // covers meshes 2, 3 and 4.
    for (size_t i = 0; i < G.SubMeshes.size(); i++)
        std::printf("submesh %zu \"%s\" meshes %d..+%d\n", i, G.SubMeshes[i].Name.c_str(), G.SubMeshes[i].FirstMesh,
                    G.SubMeshes[i].MeshCount);
    for (size_t i = 0; i < G.Meshes.size(); i++)
        std::printf("mesh %zu material %d triangles %d parts %d..+%d bones %zu indices %zu\n", i,
                    G.Meshes[i].MaterialIndex, G.Meshes[i].TriCount, G.Meshes[i].FirstPart, G.Meshes[i].PartCount,
                    G.Meshes[i].BoneIds.size(), G.Meshes[i].Indices.size());
    // The cast makes the argument match %llx whichever 64-bit type Format is declared with.
    for (size_t i = 0; i < G.Streams.size(); i++)
        std::printf("stream %zu format %016llx stride %d bytes %zu\n", i, (unsigned long long)G.Streams[i].Format,
                    G.Streams[i].Stride, G.Streams[i].Data.size());
    // "own indices" is the length of the part's own list, printed apart from the first index and
    // index count, which describe a range.
    for (size_t i = 0; i < G.Parts.size(); i++)
        std::printf("part %zu primitive %d stream %d vertices %d first index %d index count %d own indices %zu bone "
                    "base %d\n",
                    i, G.Parts[i].Primitive, G.Parts[i].StreamIndex, G.Parts[i].VertexCount, G.Parts[i].FirstIndex,
                    G.Parts[i].IndexCount, G.Parts[i].Indices.size(), G.Parts[i].BoneBase);
    for (size_t i = 0; i < G.Materials.size(); i++)
        std::printf("material %zu \"%s\" textures %zu\n", i, G.Materials[i].Name.c_str(),
                    G.Materials[i].Textures.size());
    // Aux and IndexPairs are flat arrays, so their sizes are divided by the elements in one entry:
    // 96 Aux elements print as 2 records, and 6 pair values as 3 pairs. A remainder is dropped by
    // the integer division.
    std::printf("extra %zu bytes, aux %zu records, index pairs %zu", G.Extra.size(), G.Aux.size() / 48,
                G.IndexPairs.size() / 2);
    // CollMesh has two uses. For rigid geometry its size is printed even when it is 0; for the
    // other kind it holds the bytes that follow the geometry and is mentioned only when there are
    // some.
    if (bRigid)
        std::printf(", collision mesh %zu bytes", G.CollMesh.size());
    else if (!G.CollMesh.empty())
        std::printf(", %zu bytes after the geometry", G.CollMesh.size());
    std::printf("\n");
}

int gcmd_Dump(int argc, char** argv)
{
    bool bJson, bRaw;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, &bRaw, pPath))
        return tool_Usage("geom", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("geom", pPath, Bytes))
        return 1;
    if (!bRaw && !tool_DumpVerdict("geom", pPath, gcmd_Verdict(pPath, Bytes), true))
        return 1;
    // This is the same test gcmd_Verdict makes on the same path, so the tool's reader and the
    // game's reader agree on the kind. Change one and the other must follow.
    const bool bRigid = gcmd_IsRigid(pPath);
    tool_geom G;
    std::string Error;
    // Only --raw meets a file the game refuses: what was read before the
    // stop is shown all the same.
    const bool bWhole = tool_GeomRead(Bytes.data(), Bytes.size(), bRigid, G, Error);
    // Names taken from the file may not be valid UTF-8, on which a plain dump would throw; the
    // replace handler puts a substitute character in their place.
    if (bJson)
        std::printf("%s\n", tool_GeomToJson(G, bRigid).dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    else
        gcmd_PrintText(G, bRigid);
    if (!bWhole)
    {
        std::fprintf(stderr, "dumkin-data geom: %s: the listing stops: %s\n", pPath, Error.c_str());
        return 1;
    }
    return 0;
}

int gcmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("geom", argc, argv, gcmd_Verdict);
}

// No rigid flag is passed on here, unlike in the dump: what gets written depends on the JSON
// alone, not on the extension of OUT.
int gcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("geom", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("geom", argv[0], J))
        return 1;
    tool_geom G;
    std::string Error;
    if (!tool_GeomFromJson(J, G, Error))
    {
        std::fprintf(stderr, "dumkin-data geom: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return tool_WriteBytes(argv[1], tool_GeomWrite(G)) ? 0 : 1;
}

int gcmd_FromMesh(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("geom", "from-mesh");
    // The raw mesh loader takes a path and not a byte buffer, so the input is only checked here
    // instead of being read in.
    if (!tool_CheckInput("geom", argv[0]))
        return 1;
    raw_mesh Mesh;
    // Mesh is captured by reference: the load that gives the verdict also fills the mesh converted
    // below, so there is no second load.
    const tool_verdict V = tool_GameVerdict([&] { return Mesh.Load(argv[0]) != FALSE; });
    // The last argument is false in the commands that have no --raw; the dumps that accept the
    // flag pass true.
    if (!tool_DumpVerdict("geom", argv[0], V, false))
        return 1;
    tool_geom G;
    std::string Error;
    if (!tool_GeomFromRawMesh(Mesh, G, Error))
    {
        std::fprintf(stderr, "dumkin-data geom: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    if (!tool_WriteBytes(argv[1], tool_GeomWrite(G)))
        return 1;
    // The total is summed as size_t, so many meshes together cannot overflow the type of a single
    // TriCount.
    size_t Tris = 0;
    for (const tool_geom_mesh& M : G.Meshes)
        Tris += (size_t)M.TriCount;
    // Reached only after the file was written, so the counts describe finished output.
    std::fprintf(stderr, "geom from-mesh: %zu sub-meshes, %zu meshes, %zu materials, %zu triangles\n",
                 G.SubMeshes.size(), G.Meshes.size(), G.Materials.size(), Tris);
    return 0;
}

tool_command s_GeomDump("geom", "dump", "[--json] [--raw] FILE",
                        "prints a .rgeom or .npcgeom file the game's reader accepts (--raw: whatever it holds)",
                        gcmd_Dump);
tool_command s_GeomCheck("geom", "check", "FILE", "prints the game's verdict on a .rgeom or .npcgeom file",
                         gcmd_Check);
tool_command s_GeomBuild("geom", "build", "IN.json OUT", "writes a geometry file from its JSON form", gcmd_Build);
tool_command s_GeomFromMesh("geom", "from-mesh", "RAW OUT.rgeom",
                            "turns a raw mesh into rigid geometry with materials and a collision mesh", gcmd_FromMesh);
} // namespace
