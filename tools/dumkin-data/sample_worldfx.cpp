// The world effects' part of the sample data: the water ring, wisp and decal
// pictures in "Common", and in the level a few plants round the room as
// clutter ("clutter.bin" and its plant geometry), a storm volume over the
// room and a pool of water for the rain to splash on.
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "level_worldfx.h"
#include "q_bitmap.h"
#include "sample_part.h"
#include "tool_json.h"

namespace
{
namespace fs = std::filesystem;

bool worldfx_SavePicture(sample_context& C, qbitmap& B, const char* pFolder, const char* pName)
{
    const fs::path Path = C.Root / "common" / pFolder / pName;
    std::error_code Ec;
    fs::create_directories(Path.parent_path(), Ec);
    if (!B.Save(Path.string().c_str()))
        return sample_PartFail("cannot write " + Path.string());
    C.CommonFiles.push_back({std::string("common\\") + pFolder + "\\" + pName, Path});
    return true;
}

bool worldfx_WriteBytes(const fs::path& Path, const std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
        return sample_PartFail("cannot write " + Path.string());
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    return (std::fclose(f) == 0 && bOk) || sample_PartFail("cannot write " + Path.string());
}

bool worldfx_SamplePart(sample_context& C)
{
    qbitmap B;
    worldfx_MakeWaterRing(B);
    if (!worldfx_SavePicture(C, B, "FX", "WaterRing.qbmp"))
        return false;
    worldfx_MakeWispGlow(B, false);
    if (!worldfx_SavePicture(C, B, "Ambient", "WispInner.qbmp"))
        return false;
    worldfx_MakeWispGlow(B, true);
    if (!worldfx_SavePicture(C, B, "Ambient", "WispOuter.qbmp"))
        return false;
    worldfx_MakeScorch(B);
    if (!worldfx_SavePicture(C, B, "Decals", "Scorch.qbmp"))
        return false;
    worldfx_MakeBlobShadow(B);
    if (!worldfx_SavePicture(C, B, "Decals", "BlobShadow.qbmp"))
        return false;

    // The plant: a slim green block, and its leaf texture, in the level folder.
    std::vector<u32> Leaf(16 * 16);
    for (s32 i = 0; i < 16 * 16; i++)
        Leaf[size_t(i)] = ((i / 16 + i % 16) % 3 == 0) ? 0xFF2E7D32u : 0xFF43A047u;
    qbitmap LeafBm;
    LeafBm.Setup(QBM_FMT_32_ARGB_8888, 16, 16, FALSE, Leaf.data(), FALSE, nullptr);
    if (!LeafBm.Save((C.LevelDir / "worldfx_leaf.qbmp").string().c_str()))
        return sample_PartFail("cannot write worldfx_leaf.qbmp");
    const float Lo[3] = {-12, 0, -12}, Hi[3] = {12, 70, 12};
    if (!worldfx_WriteBytes(C.LevelDir / "worldfx_plant.rgeom", tool_GeomWrite(tool_GeomBox(Lo, Hi, "worldfx_leaf.qbmp"))))
        return false;

    // Eight plants along the walls of the room (floor at 0, walls at about +-766).
    std::vector<worldfx_clutter_desc> Descs(1);
    Descs[0].GeomName = "worldfx_plant.rgeom";
    Descs[0].Radius = 2500.0;
    std::vector<worldfx_clutter_instance> Plants;
    const f64 Spots[8][2] = {{-650, -650}, {0, -680}, {650, -650}, {680, 0},
                             {650, 650},   {0, 680},  {-650, 650}, {-680, 0}};
    for (s32 i = 0; i < 8; i++)
    {
        worldfx_clutter_instance I;
        I.Pos[0] = Spots[i][0];
        I.Pos[2] = Spots[i][1];
        I.RotDegrees[1] = 45.0 * i;
        I.Scale = 0.8 + 0.1 * (i % 4);
        I.Color[1] = 230 + i * 3;
        Plants.push_back(I);
    }
    std::string Error;
    if (!worldfx_WriteClutter((C.LevelDir / "clutter.bin").string(), Descs, Plants, Error))
        return sample_PartFail(Error);

    // A storm over the room (chance 40) and a pool by the far wall.
    const f64 StormLo[3] = {-700, 0, -700}, StormHi[3] = {700, 760, 700};
    const f64 PoolLo[3] = {200, -40, -500}, PoolHi[3] = {500, 2, -200};
    C.pLevel->Layers[0].Objects.push_back(level_WorldfxVolume(0x00002424000000A1ull, "Storm_40", StormLo, StormHi));
    C.pLevel->Layers[0].Objects.push_back(level_WorldfxWater(0x00002424000000A2ull, "RainPool", PoolLo, PoolHi));
    return true;
}

sample_part s_WorldfxPart("worldfx", worldfx_SamplePart);
} // namespace
