// dumkin-data strings: string table files (.bin).
#include <cstdio>

#include "tool_args.h"
#include "tool_command.h"
#include "tool_strings.h"

namespace
{
int strings_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("strings", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile(argv[0], Json))
        return 1;
    std::vector<tool_string_entry> Entries;
    std::string Error;
    if (!tool_StringsFromJson(Json, Entries, Error) || !tool_StringsWrite(argv[1], Entries, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return 0;
}

int strings_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("strings", "dump");
    std::vector<tool_string_entry> Entries;
    std::string Error;
    if (!tool_CheckInput("strings", argv[argc - 1]))
        return 1;
    if (!tool_StringsRead(argv[argc - 1], Entries, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s\n", Error.c_str());
        return 1;
    }
    if (bJson)
    {
        std::printf("%s\n", tool_StringsToJson(Entries).dump(2).c_str());
        return 0;
    }
    std::printf("%zu entries\n", Entries.size());
    for (size_t i = 0; i < Entries.size(); i++)
    {
        const tool_string_entry& E = Entries[i];
        std::printf("%5zu  %s = \"%s\"", i, E.Key.c_str(), tool_Utf16ToUtf8(E.Text).c_str());
        if (!E.Alt.empty())
            std::printf("  alt \"%s\"", tool_Utf16ToUtf8(E.Alt).c_str());
        std::printf("\n");
    }
    return 0;
}

tool_command s_StringsBuild("strings", "build", "IN.json OUT.bin",
                            "write a string table from JSON entries (keys upper-cased and sorted)", strings_Build);
tool_command s_StringsDump("strings", "dump", "[--json] FILE.bin",
                           "list every entry's index, key, text and alternative text (JSON with --json)",
                           strings_Dump);
} // namespace
