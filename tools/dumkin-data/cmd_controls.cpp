// dumkin-data controls: control-map settings files ("WembleControlSetup3.bin").
#include <cstdio>

#include "tool_args.h"
#include "tool_command.h"
#include "tool_controls.h"

namespace
{
int controls_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("controls", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile(argv[0], Json))
        return 1;
    std::vector<std::int32_t> Ids;
    std::string Error;
    if (!tool_ControlsFromJson(Json, Ids, Error) || !tool_ControlsWrite(argv[1], Ids, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return 0;
}

int controls_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("controls", "dump");
    std::vector<std::int32_t> Ids;
    std::string Error;
    if (!tool_ControlsRead(argv[argc - 1], Ids, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s\n", Error.c_str());
        return 1;
    }
    if (bJson)
    {
        std::printf("%s\n", tool_ControlsToJson(Ids).dump(2).c_str());
        return 0;
    }
    std::printf("%zu slots\n", Ids.size());
    for (size_t i = 0; i < Ids.size(); i++)
        std::printf("%5zu  %d\n", i, Ids[i]);
    return 0;
}

tool_command s_ControlsBuild("controls", "build", "IN.json OUT.bin",
                             "write a control-map settings file from JSON slot ids", controls_Build);
tool_command s_ControlsDump("controls", "dump", "[--json] FILE.bin",
                            "list every slot's input id (JSON with --json)", controls_Dump);
} // namespace
