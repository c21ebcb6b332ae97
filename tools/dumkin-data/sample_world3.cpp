// The living world's part of the sample data: a pond in a corner of the room
// (the water's three pictures in the common FX folder), a tree crown of leaf
// clusters, a mushroom that sinks under the player and rises when
// he steps off, and a lift riding a path up and down.
#include <filesystem>
#include <string>

#include "geom_writer.h"
#include "level_internal.h"
#include "level_world3.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

bool world3_SaveBytes(const fs::path& Path, const std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
        return sample_PartFail("cannot write " + Path.string());
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    return (std::fclose(f) == 0 && bOk) || sample_PartFail("cannot write " + Path.string());
}

bool world3_SaveTexture(const fs::path& Path, const std::vector<u32>& Pixels)
{
    std::error_code Ec;
    fs::create_directories(Path.parent_path(), Ec);
    return tool_TextureWrite(Path.string().c_str(), 32, 32, Pixels) || sample_PartFail("cannot write " + Path.string());
}

bool world3_Box(const fs::path& Path, const float Lo[3], const float Hi[3], const char* pTexture)
{
    return world3_SaveBytes(Path, tool_GeomWrite(tool_GeomBox(Lo, Hi, pTexture)));
}

bool world3_SamplePart(sample_context& C)
{
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    const u64 GuidBase = 0x0000242400000300ull;

    // The water's pictures, where every water without its own looks for them.
    const char* const WaterNames[3] = {"Water.qbmp", "WaterReflection.qbmp", "WaterGloss.qbmp"};
    for (s32 i = 0; i < 3; i++)
    {
        const fs::path P = C.Root / "common" / "FX" / WaterNames[i];
        if (!world3_SaveTexture(P, world3_WaterPixels(i)))
            return false;
        C.CommonFiles.push_back({std::string("common\\FX\\") + WaterNames[i], P});
    }
    // A shallow pond in the room's corner, its surface 4 above the floor.
    level_water_desc W;
    W.Guid = GuidBase + 1;
    W.Name = "World3Pond";
    W.Pos = {-420, -46, -470};
    W.Half = {160, 50, 130};
    W.QuadSize = 40;
    W.WaveAmp = {2, 1.5, 1, 0};
    W.bSplash = false; // the room's storm rings the rain pool only
    Layer.Objects.push_back(level_Water(W));

    // A round tree crown of two levels of leaves by the left wall.
    if (!world3_SaveTexture(C.LevelDir / "world3_leaf.qbmp", world3_LeafPixels()))
        return false;
    if (!world3_SaveBytes(C.LevelDir / "world3_tree_high.tree",
                          world3_MakeTree(90, 130, {0, 0, 0}, 22, "world3_leaf.qbmp", 25)) ||
        !world3_SaveBytes(C.LevelDir / "world3_tree_med.tree",
                          world3_MakeTree(30, 130, {0, 0, 0}, 36, "world3_leaf.qbmp", 26)))
        return false;
    level_tree_desc T;
    T.Guid = GuidBase + 3;
    T.Name = "World3Tree";
    T.Pos = {-520, 300, 250};
    T.High = "world3_tree_high.tree";
    T.Med = "world3_tree_med.tree";
    T.HighMedDist = 1400;
    T.MedLowDist = 4000;
    Layer.Objects.push_back(level_TreeLeafCluster(T));

    // A mushroom cap that shakes and sinks 35 when stood on and rises when left, and a lift on a path.
    if (!world3_SaveTexture(C.LevelDir / "world3_cap.qbmp", std::vector<u32>(32 * 32, 0xFFB71C1Cu)) ||
        !world3_SaveTexture(C.LevelDir / "world3_lift.qbmp", std::vector<u32>(32 * 32, 0xFF78909Cu)))
        return false;
    const float CapLo[3] = {-50, -10, -50}, CapHi[3] = {50, 10, 50};
    const float LiftLo[3] = {-60, -8, -60}, LiftHi[3] = {60, 8, 60};
    if (!world3_Box(C.LevelDir / "world3_cap.rgeom", CapLo, CapHi, "world3_cap.qbmp") ||
        !world3_Box(C.LevelDir / "world3_lift.rgeom", LiftLo, LiftHi, "world3_lift.qbmp"))
        return false;
    // A path of one key holds the cap in place; sinkers on a path answer to the player standing on them.
    const u64 CapPath = GuidBase + 7;
    Layer.Objects.push_back(level_Path(CapPath, "World3MushroomPath", {-150, 60, -560}, {{0, 0, 0}}));
    level_internal_desc M;
    M.Guid = GuidBase + 4;
    M.Path = CapPath;
    M.Name = "World3Mushroom";
    M.Geometry = "world3_cap.rgeom";
    M.Pos = {-150, 60, -560};
    M.Box = {-200, 50, -610, -100, 70, -510};
    M.bSinks = true;
    M.bStartsAtTop = true;
    M.TransSpeed = 2.0;
    M.TransDelay = 0.5;
    M.bTopPos = true;
    M.TopPos = M.Pos;
    M.SinkVector = {0, -35, 0};
    Layer.Objects.push_back(level_Internal(M));

    const u64 LiftPath = GuidBase + 5;
    Layer.Objects.push_back(level_Path(LiftPath, "World3LiftPath", {560, 0, 560}, {{0, 20, 0}, {0, 160, 0}, {0, 20, 0}}));
    level_internal_desc L;
    L.Guid = GuidBase + 6;
    L.Name = "World3Lift";
    L.Geometry = "world3_lift.rgeom";
    L.Pos = {560, 20, 560};
    L.Box = {500, 12, 500, 620, 28, 620};
    L.Path = LiftPath;
    L.Rate = 3.0; // a loop every 10 s
    L.bStartsAtTop = true;
    Layer.Objects.push_back(level_Internal(L));

    for (const char* p : {"world3_tree_high.tree", "world3_tree_med.tree", "world3_cap.rgeom",
                          "world3_lift.rgeom"})
        Layer.Resources.push_back(p);
    return true;
}

sample_part s_World3Part("world3", world3_SamplePart);
} // namespace
