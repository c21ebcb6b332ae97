// dumkin-data tree: tree-leaf files ".tree" ("dump", "check", "build"). The
// game's tree-leaf reader judges every file first.
#include <cstdio>
#include <string>
#include <vector>

#include "Support/Render/Geometry/TreeLeaf.h"
#include "geom_writer.h"
#include "q_reader.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
// Every leaf kept (decimation rate 1), as the best scalability setting loads it.
tool_verdict treecmd_Verdict(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    // The tree lives only as long as the call, since just the answer is wanted. Comparing with
    // FALSE makes the lambda return a real bool.
    return tool_GameVerdict([&] {
        qreader In(Bytes.data(), Bytes.size());
        treeleaf Tree;
        return Tree.Read(In, pPath, 1.0f) != FALSE;
    });
}

int treecmd_Dump(int argc, char** argv)
{
    bool bJson, bRaw;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, &bRaw, pPath))
        return tool_Usage("tree", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("tree", pPath, Bytes))
        return 1;
    // With --raw the && stops before treecmd_Verdict is called, so the game's reader never runs
    // and a file it would refuse can still be listed.
    if (!bRaw && !tool_DumpVerdict("tree", pPath, treecmd_Verdict(pPath, Bytes), true))
        return 1;
    tool_tree T;
    std::string Error;
    // The result is kept rather than acted on at once: whatever was read before a failure is
    // printed first, then the reason goes to stderr and the exit code is 1.
    const bool bWhole = tool_TreeRead(Bytes.data(), Bytes.size(), T, Error);
    if (bJson)
        std::printf("%s\n", tool_TreeToJson(T).dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    else
    {
        // Positions is a flat run of x, y, z, so 12 values make 4 leaves.
        std::printf("tree leaves: %zu\n", T.Positions.size() / 3);
        for (int c = 0; c < 5; c++)
            std::printf("corner %d (%g, %g, %g) uv (%g, %g)\n", c, T.Corners[c][0], T.Corners[c][1], T.Corners[c][2],
                        T.UVs[c][0], T.UVs[c][1]);
        std::printf("box (%g, %g, %g) .. (%g, %g, %g)\n", T.BBox[0], T.BBox[1], T.BBox[2], T.BBox[3], T.BBox[4],
                    T.BBox[5]);
        // Testing i + 2 skips an incomplete last triple: with 7 values, leaves 0 and 1 are printed
        // and the loop ends at i = 6. Written as a sum, the test also holds for an empty list,
        // where size() - 2 would wrap around.
        for (size_t i = 0; i + 2 < T.Positions.size(); i += 3)
            std::printf("leaf %zu (%g, %g, %g)\n", i / 3, T.Positions[i], T.Positions[i + 1], T.Positions[i + 2]);
        std::printf("material \"%s\" textures %zu\n", T.Material.Name.c_str(), T.Material.Textures.size());
        if (!T.Tail.empty())
            std::printf("%zu bytes after the tree\n", T.Tail.size());
    }
    if (!bWhole)
    {
        std::fprintf(stderr, "dumkin-data tree: %s: the listing stops: %s\n", pPath, Error.c_str());
        return 1;
    }
    return 0;
}

int treecmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("tree", argc, argv, treecmd_Verdict);
}

// Goes from JSON through the same tool_tree form that dump prints from. The output is written only
// once the whole conversion has succeeded, so bad JSON leaves OUT alone.
int treecmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("tree", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("tree", argv[0], J))
        return 1;
    tool_tree T;
    std::string Error;
    if (!tool_TreeFromJson(J, T, Error))
    {
        std::fprintf(stderr, "dumkin-data tree: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return tool_WriteBytes(argv[1], tool_TreeWrite(T)) ? 0 : 1;
}

tool_command s_TreeDump("tree", "dump", "[--json] [--raw] FILE",
                        "prints a tree-leaf file (.tree) the game's reader accepts (--raw: whatever it holds)",
                        treecmd_Dump);
tool_command s_TreeCheck("tree", "check", "FILE", "prints the game's verdict on a tree-leaf file", treecmd_Check);
tool_command s_TreeBuild("tree", "build", "IN.json OUT", "writes a tree-leaf file from its JSON form", treecmd_Build);
} // namespace
