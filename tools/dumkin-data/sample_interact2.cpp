// Sample part "interact2": a push box standing on a 60 cm ledge block on open
// floor right of the start, so it can be pushed or flipped off the edge, two vines
// hanging within reach of each other, and a web across a passage.
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "level_interact2.h"
#include "level_world1.h"
#include "level_world2.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

bool interact2_WriteGeom(const fs::path& Path, const tool_geom& G)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

bool interact2_Place(level_fixture_layer& Layer, const level_world1_object& O)
{
    level_fixture_object Built;
    std::string Error;
    if (!level_World1Build(O, Built, Error))
        return sample_PartFail("interact2: " + Error);
    Layer.Objects.push_back(Built);
    return true;
}

bool interact2_SamplePart(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("interact2: the sample level has no layer");
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    const u64 GuidBase = 0x0000100900000000ull;

    // The box's geometry has its origin at the centre of its bottom face.
    const float BoxLo[3] = {-50, 0, -50}, BoxHi[3] = {50, 100, 50};
    const float LedgeLo[3] = {-100, 0, -100}, LedgeHi[3] = {100, 60, 100};
    if (!interact2_WriteGeom(C.LevelDir / "i2_pushbox.rgeom", tool_GeomBox(BoxLo, BoxHi, "room_crate.qbmp")) ||
        !interact2_WriteGeom(C.LevelDir / "i2_ledge.rgeom", tool_GeomBox(LedgeLo, LedgeHi, "room_noise.qbmp")))
        return false;

    level_world1_object Ledge =
        level_RigidInstance(GuidBase + 1, "PushLedge", "i2_ledge.rgeom", {250, 0, -250}, {0, 0, 0}, {1, 1, 1});
    Ledge.Values.push_back(level_W1Text("Surface Type", "Stone"));
    if (!interact2_Place(Layer, Ledge))
        return false;

    level_push_box_desc Box;
    Box.Name = "SamplePushBox";
    Box.Geometry = "i2_pushbox.rgeom";
    // 20 cm from the ledge's -x edge, with room behind it to stand and push it
    // off towards the start; clear of the ramp and far from the guard, whose
    // nearness makes the player let go.
    Box.Pos = {220, 60, -250};
    Box.PushBoxType = 1;
    level_fixture_object Built;
    std::string Error;
    if (!level_PushBox(GuidBase + 2, Box, Built, Error))
        return sample_PartFail("interact2: " + Error);
    Layer.Objects.push_back(Built);
    for (const char* p : {"i2_pushbox.rgeom", "i2_ledge.rgeom"})
        Layer.Resources.push_back(p);

    // Two vines hanging 4 m from 5 m up, 150 cm apart: the player can swing from one to the other.
    const std::string Vine = (C.LevelDir / "i2_vine.qbmp").string();
    if (!tool_TextureWrite(Vine.c_str(), 16, 64, tool_TextureNoise(16, 64, 0xFF2E7D32u, 40, 7u)))
        return sample_PartFail("interact2: cannot write " + Vine);
    for (s32 i = 0; i < 2; i++)
    {
        level_rope_desc R;
        R.Anchor0 = {250.0 + 150.0 * i, 500, -420};
        R.Length = 400;
        R.SegLength = 25;
        R.BotTex = "i2_vine.qbmp";
        Layer.Objects.push_back(level_Rope(GuidBase + 10 + static_cast<u64>(i), R));
    }
    Layer.Resources.push_back("i2_vine.qbmp");

    // A web across the gap between the pillar and the back wall (3 m wide, 2 m high). It is cut by any
    // pain: a sword hit reaches it as a sword hit only through a pain-table row, and until the sample
    // has a pain table every hit arrives as the table's default for a missing key.
    const std::string WebTex = (C.LevelDir / "i2_web.qbmp").string();
    if (!tool_TextureWrite(WebTex.c_str(), 32, 32, tool_TextureChecker(32, 32, 8, 0xC0E0E0E0u, 0x00000000u)))
        return sample_PartFail("interact2: cannot write " + WebTex);
    level_web_wall_desc Web;
    Web.Name = "PassageWeb";
    Web.Size = {150, 100, 2};
    Web.Pos = {-300, 100, -600};
    Web.Texture = "i2_web.qbmp";
    Web.Width = 6;
    Web.Height = 4;
    Web.UTile = 3;
    Web.VTile = 2;
    Web.bAnyPain = true;
    Web.WallFlags = LEVEL_WALL_WEMBLE | LEVEL_WALL_NPC; // it bars the way until it is cut
    Layer.Objects.push_back(level_WebWall(GuidBase + 20, Web));
    Layer.Resources.push_back("i2_web.qbmp");
    return true;
}

sample_part s_Interact2Part("interact2", interact2_SamplePart);
} // namespace
