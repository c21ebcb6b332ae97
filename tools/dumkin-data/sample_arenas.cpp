// The boss arenas of the sample: levels of their own after the hamlet, each
// the hamlet's room, sky, lights, nav points, music and player start with its
// fight's objects (tools/lib/level_npc), the bodies it needs and its archive.
#include "sample_part.h"

#include "geom_writer.h"
#include "level_npc.h"
#include "level_wilds.h"

#include <algorithm>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// The boss spider's nest ("/level Nest").
const char* const s_NestLevel = "Nest";

bool arena_WriteBody(const fs::path& Dir, const char* pGeom, const char* pTexture, u32 Rgb)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(level_WildsCreatureBody(pTexture));
    if (!sample_PartWriteText(Dir / pGeom, std::string(Bytes.begin(), Bytes.end())))
        return false;
    return tool_TextureWrite((Dir / pTexture).string().c_str(), 8, 8, std::vector<uint32_t>(64, 0xFF000000u | Rgb)) ||
           sample_PartFail("arenas: cannot write " + (Dir / pTexture).string());
}

// A copy of the hamlet's folder without its layers' lists, and one layer of
// the hamlet's room objects (renamed to the arena's level) to add the fight to.
bool arena_Start(const fs::path& Root, const char* pLevel, const level_fixture& Hamlet, const fs::path& HamletDir,
                 fs::path& Dir, level_fixture_layer& Layer)
{
    std::error_code Ec;
    Dir = Root / "Levels" / pLevel;
    fs::create_directories(Dir, Ec);
    fs::copy(HamletDir, Dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, Ec);
    if (Ec)
        return sample_PartFail("cannot copy the hamlet's files to " + Dir.string() + ": " + Ec.message());
    for (const level_fixture_layer& L : Hamlet.Layers)
        for (const char* pExt : {".export", ".exportres"})
            fs::remove(Dir / (L.Name + pExt), Ec);
    fs::remove(Dir / "SelectionSets.hss", Ec);
    static const char* const s_Kept[] = {"PlaySurface", "Globals",    "Light",
                                         "Internal",    "CameraPath", "MusicLogic", "NavPoint"};
    Layer = level_fixture_layer();
    Layer.Name = pLevel;
    Layer.Resources = Hamlet.Layers[0].Resources;
    for (const level_fixture_object& O : Hamlet.Layers[0].Objects)
        if (std::find_if(std::begin(s_Kept), std::end(s_Kept), [&O](const char* p) { return O.Type == p; }) !=
            std::end(s_Kept))
            Layer.Objects.push_back(O);
    for (level_fixture_object& O : Layer.Objects)
        for (level_fixture_field& F : O.Fields)
            if (O.Type == "Globals" && F.Text == "LevelName:s")
                F.String = pLevel;
    return true;
}

// Writes the arena's one-layer lists and its archive.
bool arena_Finish(const fs::path& Root, const char* pLevel, const level_fixture& Hamlet, const fs::path& Dir,
                  const level_fixture_layer& Layer)
{
    level_fixture Level;
    Level.Layers.push_back(Layer);
    Level.InitialObjectLayers = {Layer.Name};
    Level.InitialResourceLayers = {Layer.Name};
    Level.ManualResources = Hamlet.ManualResources;
    std::string Error;
    if (!level_FixtureWrite(Level, Dir.string(), Error))
        return sample_PartFail(Error);
    return sample_LevelArchive(Root, pLevel);
}

// The nest: the boss spider hanging from its web strand with its three
// minions, the spider's and the minions' four-legged bodies.
bool arena_Nest(const fs::path& Root, const level_fixture& Hamlet, const fs::path& HamletDir)
{
    fs::path Dir;
    level_fixture_layer Layer;
    if (!arena_Start(Root, s_NestLevel, Hamlet, HamletDir, Dir, Layer))
        return false;
    if (!arena_WriteBody(Dir, NPCDATA_SPIDER_BODY, NPCDATA_SPIDER_BODY_TEXTURE, NPCDATA_SPIDER_BODY_RGB) ||
        !arena_WriteBody(Dir, NPCDATA_NEST_MINION_BODY, NPCDATA_NEST_MINION_TEXTURE, NPCDATA_NEST_MINION_RGB))
        return false;
    // The web strand wears the player's web strand's picture.
    std::error_code Ec;
    fs::copy_file(HamletDir / "wemble" / "wemblewebstrand2.qbmp", Dir / NPCDATA_SPIDER_WEB_TEXTURE,
                  fs::copy_options::overwrite_existing, Ec);
    if (Ec)
        return sample_PartFail("arenas: cannot copy the web strand's picture: " + Ec.message());
    const level_npc_nest Boss = level_NpcNestObjects();
    Layer.Objects.insert(Layer.Objects.end(), Boss.Objects.begin(), Boss.Objects.end());
    Layer.Resources.insert(Layer.Resources.end(), Boss.Resources.begin(), Boss.Resources.end());
    return arena_Finish(Root, s_NestLevel, Hamlet, Dir, Layer);
}
} // namespace

const std::vector<const char*>& sample_ArenaLevels()
{
    static const std::vector<const char*> s_Levels = {s_NestLevel};
    return s_Levels;
}

bool sample_BuildArenas(const fs::path& Root, const level_fixture& Hamlet, const fs::path& HamletDir)
{
    return arena_Nest(Root, Hamlet, HamletDir);
}
