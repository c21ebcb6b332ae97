// dumkin-data level: level folders (layer lists, layer exports, selection sets).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "level_fixture.h"
#include "tool_command.h"

namespace
{
int level_Sample(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("level", "sample");
    std::error_code Ec;
    std::filesystem::create_directories(argv[0], Ec);
    // The error code is tested and not the return value, because create_directories returns false,
    // without an error, for a directory that already exists.
    if (Ec)
    {
        std::fprintf(stderr, "dumkin-data: cannot create %s: %s\n", argv[0], Ec.message().c_str());
        return 1;
    }
    std::string Error;
    // Error is filled by the writer. A failure here does not remove the folder made above.
    if (!level_FixtureWrite(level_SampleFixture(), argv[0], Error))
    {
        std::fprintf(stderr, "dumkin-data: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}

tool_command s_LevelSample("level", "sample", "DIR", "write a small two-layer sample level into DIR", level_Sample);
} // namespace
