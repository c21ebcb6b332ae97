// dumkin-data commands for stored material records ("material dump",
// "material build") and occluder files ("occluders dump", "occluders build").
#include <cstdio>
#include <string>
#include <vector>

#include "material_writer.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
int matcmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("material", "dump");
    std::vector<u8> Data;
    if (!tool_ReadBytes(argv[argc - 1], Data))
        return 1;
    tool_material M;
    std::string Error;
    size_t Used = 0;
    if (!tool_MaterialRead(Data.data(), Data.size(), M, &Used, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[argc - 1], Error.c_str());
        return 1;
    }
    if (Used != Data.size())
        std::fprintf(stderr, "dumkin-data: %s: %zu bytes follow the material\n", argv[argc - 1], Data.size() - Used);
    if (bJson)
        std::printf("%s\n", tool_MaterialToJson(M).dump(2).c_str());
    else
        std::printf("%s", tool_MaterialToText(M).c_str());
    return 0;
}

int matcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("material", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile(argv[0], Json))
        return 1;
    tool_material M;
    std::string Error;
    if (!tool_MaterialFromJson(Json, M, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    std::vector<u8> Out;
    tool_MaterialWrite(M, Out);
    return tool_WriteBytes(argv[1], Out) ? 0 : 1;
}

int occcmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("occluders", "dump");
    std::vector<u8> Data;
    if (!tool_ReadBytes(argv[argc - 1], Data))
        return 1;
    tool_occluders O;
    std::string Error;
    if (!tool_OccludersRead(Data.data(), Data.size(), O, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[argc - 1], Error.c_str());
        return 1;
    }
    if (bJson)
    {
        std::printf("%s\n", tool_OccludersToJson(O).dump(2).c_str());
        return 0;
    }
    std::printf("%zu occluders\n", O.Polygons.size());
    for (size_t i = 0; i < O.Polygons.size(); i++)
    {
        const std::vector<f32>& P = O.Polygons[i];
        std::printf("occluder %zu: %zu vertices%s\n", i, P.size() / 3,
                    P.size() / 3 > 8 ? " (more than 8: the game skips it)" : "");
        for (size_t v = 0; v + 2 < P.size(); v += 3)
            std::printf("  %g %g %g\n", P[v], P[v + 1], P[v + 2]);
    }
    return 0;
}

int occcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("occluders", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile(argv[0], Json))
        return 1;
    tool_occluders O;
    std::string Error;
    if (!tool_OccludersFromJson(Json, O, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return tool_WriteBytes(argv[1], tool_OccludersWrite(O)) ? 0 : 1;
}

tool_command s_MaterialDump("material", "dump", "[--json] FILE",
                            "Prints a stored material record (its fields, keys and texture names)", matcmd_Dump);
tool_command s_MaterialBuild("material", "build", "IN.json OUT", "Writes a stored material record from its JSON form",
                             matcmd_Build);
tool_command s_OccludersDump("occluders", "dump", "[--json] FILE", "Prints the occluder polygons of a .occdat file",
                             occcmd_Dump);
tool_command s_OccludersBuild("occluders", "build", "IN.json OUT", "Writes a .occdat file from its JSON form",
                              occcmd_Build);
} // namespace
