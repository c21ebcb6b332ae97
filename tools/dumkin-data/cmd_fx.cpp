// dumkin-data commands for effect definition files ("fx dump", "fx build").
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fx_writer.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
int fxcmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("fx", "dump");
    std::ifstream f(argv[argc - 1], std::ios::binary);
    if (!f)
    {
        std::fprintf(stderr, "dumkin-data: cannot open %s\n", argv[argc - 1]);
        return 1;
    }
    std::vector<u8> Data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    tool_fx_file F;
    std::string Error;
    if (!tool_FxRead(Data.data(), Data.size(), F, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[argc - 1], Error.c_str());
        return 1;
    }
    if (bJson)
        std::printf("%s\n", tool_FxToJson(F).dump(2).c_str());
    else
        std::printf("%s", tool_FxToText(F).c_str());
    return 0;
}

int fxcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("fx", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile(argv[0], Json))
        return 1;
    tool_fx_file F;
    std::string Error;
    if (!tool_FxFromJson(Json, F, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    const std::vector<u8> Out = tool_FxWrite(F);
    std::ofstream o(argv[1], std::ios::binary);
    o.write(reinterpret_cast<const char*>(Out.data()), std::streamsize(Out.size()));
    if (!o)
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

tool_command s_FxDump("fx", "dump", "[--json] FILE",
                      "Prints an effect definition (.fxo): controllers, elements by their words, keys and textures",
                      fxcmd_Dump);
tool_command s_FxBuild("fx", "build", "IN.json OUT", "Writes an effect definition (.fxo) from its JSON form",
                       fxcmd_Build);
} // namespace
