// Sample part "skeleton": the level's globals (start, fog, channel ambients),
// two lights, a death-fall wall, a volume that hurts, a load trigger between
// the two layers, a ring of nav points round the room and a volume that kills.
#include "level_world2.h"
#include "sample_part.h"

namespace
{
constexpr u64 SKELETON_GUID_BASE = 0x0000100200000000ull;

bool skeleton_Build(sample_context& Context)
{
    if (!Context.pLevel || Context.pLevel->Layers.size() < 2)
        return sample_PartFail("skeleton: the sample level needs its two layers");
    level_fixture_layer& Town = Context.pLevel->Layers[0];
    const std::string Caves = Context.pLevel->Layers[1].Name;
    u64 Next = SKELETON_GUID_BASE;

    level_globals_desc G;
    G.StartPos = {0, 0, -300};
    G.StartYaw = 0.0;
    G.FogColor = {40, 48, 64, 255};
    G.FogStart = 1500.0;
    G.FogEnd = 6000.0;
    G.LevelName = "Hamlet";
    G.Ambients = {{0, 150, 150, 160, 255}, {1, 170, 150, 130, 255}};
    Town.Objects.push_back(level_Globals(++Next, G));

    level_light_desc Hearth;
    Hearth.Name = "Hearth_F"; // the name's token makes it flicker
    Hearth.Pos = {-300, 120, 300};
    Hearth.Color = {255, 180, 110, 255};
    Hearth.AttenEnd = 600.0;
    Hearth.Flicker = 1;
    Town.Objects.push_back(level_Light(++Next, Hearth));
    level_light_desc Window;
    Window.Name = "Window";
    Window.Pos = {300, 250, -200};
    Window.Color = {150, 170, 255, 255};
    Window.Intensity = 0.8;
    Window.AttenEnd = 800.0;
    Town.Objects.push_back(level_Light(++Next, Window));

    // The edge of the world: a death-fall wall blocks the player's moves in
    // every state, so it stands where nothing is left to reach, just behind
    // the room's far (+z) wall, and never on open floor.
    Town.Objects.push_back(level_Wall(++Next, "EdgeOfTheWorld", {500, 200, 5}, {0, 100, 772}, {0, 0, 0},
                                      LEVEL_WALL_DEATH_FALL));
    Town.Objects.push_back(level_Volume(++Next, "HotCoals", {-300, 25, 300}, {60, 25, 60}, {0, 0, 0}, "Environmental"));

    level_load_trigger_desc Door;
    Door.Name = "CaveMouth";
    Door.Pos = {0, 100, 450};
    Door.Half = {150, 100, 20};
    Door.LoadResources = {Caves};
    Door.LoadObjects = {Caves};
    Town.Objects.push_back(level_LoadTrigger(++Next, Door));

    // Eight nav points on a ring of 400 cm: neighbours overlap (306 cm apart, radius 170), the others do not.
    const f64 Ring[8][2] = {{400, 0},     {283, 283},  {0, 400},  {-283, 283},
                            {-400, 0},    {-283, -283}, {0, -400}, {283, -283}};
    for (const auto& P : Ring)
        Town.Objects.push_back(level_NavPoint(++Next, {P[0], 0, P[1]}, 170.0, 0));
    // A spike pit by the near (-z) wall, south of the start and clear of the
    // other objects: its pain-table row kills at a touch.
    Town.Objects.push_back(level_Volume(++Next, "SpikePit", {-60, 25, -680}, {60, 25, 60}, {0, 0, 0}, "SpikePit"));
    return true;
}

sample_part s_Part("skeleton", skeleton_Build);
} // namespace
