// Sample part "preload": files the game loads by name at every level start
// that no other part provides, so a run of the sample level logs no missing
// file: the three treasure-chest textures the level start preloads from
// "common/props" (wood, black, gold) and the wooden chest every treasure
// chest is built with before the level gives it its own model
// ("chest_wood.rgeom"), the exclamation marker's pulse
// "exclam_pulse.anim" beside its geometry, "sky.qbmp", the level's one
// hand-loaded resource (its "exportres.txt"), and "cave_wall.qbmp", the
// resource of the "Caves" layer.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "geom_writer.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

// A 16 by 16 texture: courses of the colour along x, every fourth row darker
// (the seams): the chests' planks, the cave's stone.
std::vector<uint32_t> preload_Planks(uint32_t Colour)
{
    const int Size = 16;
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
            Pixels[static_cast<size_t>(y) * Size + x] = (y % 4 == 3) ? (Colour & 0xFF7F7F7Fu) : Colour;
    return Pixels;
}

// A 16 by 16 sky: light blue at the top to pale at the horizon.
std::vector<uint32_t> preload_Sky()
{
    const int Size = 16;
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
        {
            const uint32_t t = uint32_t(y * 255 / (Size - 1));
            Pixels[static_cast<size_t>(y) * Size + x] =
                0xFF000000u | ((90 + t / 2) << 16) | ((140 + t / 3) << 8) | (230 - t / 16);
        }
    return Pixels;
}

// The exclamation mark's pulse: its one bone grows by a quarter and back
// once a second, looping.
bool preload_Pulse(const fs::path& Path)
{
    const animw_group G = animw_OneBoneGroup("exclam_pulse", "pulse", 30, true, [](s32 f) {
        animw_key K;
        const f32 s = 1.0f + 0.125f * (1.0f - std::cos(6.2831853f * static_cast<f32>(f) / 30.0f));
        K.Scale = vector3(s, s, s);
        return K;
    });
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error))
        return sample_PartFail("preload: " + Error);
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

bool preload_Write(const fs::path& Path, const std::vector<uint32_t>& Pixels)
{
    return tool_TextureWrite(Path.string().c_str(), 16, 16, Pixels) || sample_PartFail("cannot write " + Path.string());
}

bool preload_Build(sample_context& C)
{
    const fs::path Props = C.Root / "common" / "props";
    std::error_code Ec;
    fs::create_directories(Props, Ec);
    struct chest
    {
        const char* pName;
        uint32_t Colour;
    };
    const chest Chests[] = {{"treasurechestwood copy[D].qbmp", 0xFF8A5A30u},
                            {"chestblack[D].qbmp", 0xFF282828u},
                            {"treasurechest2 copy[d].qbmp", 0xFFD0A030u}};
    for (const chest& T : Chests)
    {
        if (!preload_Write(Props / T.pName, preload_Planks(T.Colour)))
            return false;
        C.CommonFiles.push_back({std::string("common\\props\\") + T.pName, Props / T.pName});
    }
    // The wooden chest: a box on the ground in the wood texture.
    const float ChestMin[3] = {-30.0f, 0.0f, -20.0f}, ChestMax[3] = {30.0f, 40.0f, 20.0f};
    const std::vector<uint8_t> Chest = tool_GeomWrite(tool_GeomBox(ChestMin, ChestMax, Chests[0].pName));
    if (!sample_PartWriteText(Props / "chest_wood.rgeom", std::string(Chest.begin(), Chest.end())))
        return false;
    C.CommonFiles.push_back({"common\\props\\chest_wood.rgeom", Props / "chest_wood.rgeom"});
    if (!preload_Pulse(Props / "exclam_pulse.anim"))
        return false;
    C.CommonFiles.push_back({"common\\props\\exclam_pulse.anim", Props / "exclam_pulse.anim"});
    // Under the level folder: it goes into the level's archive.
    return preload_Write(C.LevelDir / "sky.qbmp", preload_Sky()) &&
           preload_Write(C.LevelDir / "cave_wall.qbmp", preload_Planks(0xFF707068u));
}
} // namespace

static sample_part s_SamplePartPreload("preload", preload_Build);
