// dumkin-data tree: tree-leaf files ".tree" ("dump", "build").
#include <cstdio>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
int treecmd_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("tree", "dump");
    const char* pPath = argv[argc - 1];
    std::vector<uint8_t> Bytes;
    if (!tool_ReadBytes(pPath, Bytes))
        return 1;
    tool_tree T;
    std::string Error;
    if (!tool_TreeRead(Bytes.data(), Bytes.size(), T, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", pPath, Error.c_str());
        return 1;
    }
    if (bJson)
    {
        std::printf("%s\n", tool_TreeToJson(T).dump(1).c_str());
        return 0;
    }
    std::printf("tree leaves: %zu\n", T.Positions.size() / 3);
    for (int c = 0; c < 5; c++)
        std::printf("corner %d (%g, %g, %g) uv (%g, %g)\n", c, T.Corners[c][0], T.Corners[c][1], T.Corners[c][2],
                    T.UVs[c][0], T.UVs[c][1]);
    std::printf("box (%g, %g, %g) .. (%g, %g, %g)\n", T.BBox[0], T.BBox[1], T.BBox[2], T.BBox[3], T.BBox[4],
                T.BBox[5]);
    for (size_t i = 0; i + 2 < T.Positions.size(); i += 3)
        std::printf("leaf %zu (%g, %g, %g)\n", i / 3, T.Positions[i], T.Positions[i + 1], T.Positions[i + 2]);
    std::printf("material \"%s\" textures %zu\n", T.Material.Name.c_str(), T.Material.Textures.size());
    return 0;
}

int treecmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("tree", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile(argv[0], J))
        return 1;
    tool_tree T;
    std::string Error;
    if (!tool_TreeFromJson(J, T, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    const std::vector<uint8_t> Bytes = tool_TreeWrite(T);
    if (!tool_WriteBytes(argv[1], Bytes))
        return 1;
    return 0;
}

tool_command s_TreeDump("tree", "dump", "[--json] FILE", "prints a tree-leaf file (.tree)", treecmd_Dump);
tool_command s_TreeBuild("tree", "build", "IN.json OUT", "writes a tree-leaf file from its JSON form", treecmd_Build);
} // namespace
