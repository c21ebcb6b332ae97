// The second sample level, "Wilds": the sample room and player (their parts
// run again into this level's folder), the level's globals and lights, and
// the creatures of tools/lib/level_wilds with their bodies, the eel holes'
// geometry and the shared creature files; its own music (the hamlet's in
// a fight), a breeze in the leaves all over it and the hero's words as he
// arrives.
#include "sample_part.h"

#include "anim_kit_beasts.h"
#include "geom_writer.h"
#include "level_npc.h"
#include "level_wilds.h"
#include "level_world2.h"
#include "q_bitmap.h"

#include <fstream>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

constexpr u64 WILDS_LEVEL_GUID = 0x0000104800000000ull;

bool wilds_WriteGeom(const fs::path& Path, const tool_geom& G)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

bool wilds_Texture(const fs::path& Path, u32 Rgb)
{
    return tool_TextureWrite(Path.string().c_str(), 8, 8, std::vector<uint32_t>(64, 0xFF000000u | Rgb)) ||
           sample_PartFail("wilds: cannot write " + Path.string());
}
} // namespace

bool sample_StartLevel(const fs::path& Root, const std::string& Name, level_fixture& Level)
{
    const fs::path Dir = Root / "Levels" / Name;
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    level_fixture_layer Layer;
    Layer.Name = Name;
    Level.Layers.push_back(Layer);
    Level.InitialObjectLayers = {Name};
    Level.InitialResourceLayers = {Name};
    sample_context C;
    C.Root = Root;
    C.LevelDir = Dir;
    C.pLevel = &Level;
    if (!sample_RunPart("room", C) || !sample_RunPart("player", C))
        return false;
    // The player's pictures the sample level's other parts wrote into its folder: copied, not made twice.
    const fs::path Hamlet = Root / "Levels" / "Hamlet";
    fs::copy(Hamlet / "fx", Dir / "fx", fs::copy_options::recursive | fs::copy_options::overwrite_existing, Ec);
    if (!Ec)
        fs::copy_file(Hamlet / "wemble" / "wembleinvismask.qbmp", Dir / "wemble" / "wembleinvismask.qbmp",
                      fs::copy_options::overwrite_existing, Ec);
    if (Ec)
        return sample_PartFail(Name + ": cannot copy the player's pictures from the sample level: " + Ec.message());
    return true;
}

bool sample_BuildWilds(const fs::path& Root, std::vector<std::pair<std::string, fs::path>>& CommonFiles)
{
    level_wilds_sample S;
    std::string Error;
    if (!level_WildsSample(S, Error))
        return sample_PartFail("wilds: " + Error);
    for (const level_wilds_sample::file& F : S.Files)
    {
        const fs::path Path = Root / "common" / F.Name;
        if (!sample_PartWriteText(Path, std::string(F.Bytes.begin(), F.Bytes.end())))
            return false;
        std::string ArchiveName = "common\\" + F.Name;
        for (char& c : ArchiveName)
            c = c == '/' ? '\\' : c;
        CommonFiles.push_back({ArchiveName, Path});
    }

    const fs::path Dir = Root / "Levels" / "Wilds";
    level_fixture Level;
    if (!sample_StartLevel(Root, "Wilds", Level))
        return false;
    level_fixture_layer& L = Level.Layers[0];

    level_globals_desc G;
    G.StartPos = {0, 0, -650};
    G.FogColor = {50, 60, 50, 255};
    G.FogStart = 1500.0;
    G.FogEnd = 6000.0;
    G.LevelName = "Wilds";
    G.Ambients = {{0, 150, 160, 150, 255}, {1, 160, 150, 130, 255}};
    if (!sample_AddArrival("Wilds", G.StartPos, WILDS_LEVEL_GUID + 3, L, G.AI))
        return false;
    L.Objects.push_back(level_Globals(WILDS_LEVEL_GUID + 1, G));
    L.Objects.push_back(level_MusicLogic(WILDS_LEVEL_GUID + 4, sample_WildsMusicLogic("WildsMusic")));
    // The breeze: heard alike all over the clearing and round it.
    level_audio_emitter_desc Breeze;
    Breeze.Name = "WildsBreeze";
    Breeze.Pos = {0, 200, 0};
    Breeze.Playback = 2;
    Breeze.TriggerRadius = 6000;
    Breeze.NearRadius = 6000;
    Breeze.FarRadius = 6500;
    Breeze.OffsetRadius = Breeze.MinDelay = Breeze.MaxDelay = 0;
    Breeze.FadeTime = 2.0;
    Breeze.FadeVolume = 0.2;
    Breeze.Sounds = {"SFX_Wilds_Breeze"};
    L.Objects.push_back(level_AudioEmitter(WILDS_LEVEL_GUID + 5, Breeze));
    level_light_desc Sun;
    Sun.Name = "Clearing";
    Sun.Pos = {0, 500, 0};
    Sun.Color = {255, 240, 210, 255};
    Sun.AttenEnd = 1600.0;
    L.Objects.push_back(level_Light(WILDS_LEVEL_GUID + 2, Sun));

    for (const level_wilds_sample::body& B : S.Bodies)
        if (!animkit_WriteLook(Dir.string(), B.Geometry, B.Texture, B.Look, B.Rgb, Error))
            return sample_PartFail("wilds: " + Error);
    const float Lo[3] = {-40, 0, -40}, Hi[3] = {40, 4, 40};
    if (!wilds_WriteGeom(Dir / "wilds_hole.rgeom", tool_GeomBox(Lo, Hi, "wilds_hole.qbmp")) ||
        !wilds_Texture(Dir / "wilds_hole.qbmp", 0x2A2018u))
        return false;
    L.Objects.insert(L.Objects.end(), S.Objects.begin(), S.Objects.end());
    L.Resources.insert(L.Resources.end(), S.Resources.begin(), S.Resources.end());
    sample_AddCameraModifier(Level);
    if (!level_FixtureWrite(Level, Dir.string(), Error))
        return sample_PartFail("wilds: " + Error);
    return true;
}
