// dumkin-data level place IN.json DIR: a one-layer level folder holding the
// world geometry objects of the JSON form (rigid instances, play surfaces,
// props, sky boxes, plants; see tools/README.md), every key checked against
// the type's keys. `fields dump DIR/<layer>.export` shows the records.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "level_world1.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
int levelw1_Place(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("level", "place");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("level", argv[0], J))
        return 1;
    level_fixture Level;
    level_fixture_layer Layer;
    Layer.Name = (J.is_object() && J.contains("layer") && J["layer"].is_string()) ? J["layer"].get<std::string>()
                                                                                  : "World";
    std::string Error;
    if (!level_World1FromJson(J, Layer, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    Level.InitialObjectLayers = {Layer.Name};
    Level.InitialResourceLayers = {Layer.Name};
    Level.Layers = {Layer};
    std::error_code Ec;
    std::filesystem::create_directories(argv[1], Ec);
    if (Ec || !level_FixtureWrite(Level, argv[1], Error))
    {
        std::fprintf(stderr, "dumkin-data: %s\n", Ec ? Ec.message().c_str() : Error.c_str());
        return 1;
    }
    return 0;
}

tool_command s_LevelPlace("level", "place", "IN.json DIR",
                          "write a one-layer level of rigid instances, play surfaces, props, sky boxes and plants",
                          levelw1_Place);
} // namespace
