// Sample part "stones": the models of the stones that fly through the sample
// level, in "common/props" where projectiles look for their geometry: the
// player's thrown stone ("throwingstone.rgeom", also the model of the fire,
// explode and freeze stones) and the stone a creature throws (the projectile
// type "Troll Stone", "rock_troll.rgeom"). Without a model a projectile keeps
// a one-metre box and its sweeps catch the floor long before a small target.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

bool stones_Texture(const fs::path& Path, uint32_t Colour)
{
    const int Size = 8;
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
            Pixels[static_cast<size_t>(y) * Size + x] = ((x + y) & 2) ? Colour : (Colour & 0xFFC0C0C0u);
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, Size, Size, FALSE, Pixels.data(), FALSE, nullptr);
    return Bitmap.Save(Path.string().c_str()) || sample_PartFail("cannot write " + Path.string());
}

bool stones_Build(sample_context& C)
{
    const fs::path Props = C.Root / "common" / "props";
    std::error_code Ec;
    fs::create_directories(Props, Ec);
    struct stone
    {
        const char* pGeometry;
        const char* pTexture;
        uint32_t Colour;
        float Half; // half the edge, cm
    };
    const stone Stones[] = {{"throwingstone.rgeom", "throwingstone.qbmp", 0xFF909090u, 4.0f},
                            {"rock_troll.rgeom", "rock_troll.qbmp", 0xFF806850u, 12.0f}};
    for (const stone& S : Stones)
    {
        if (!stones_Texture(Props / S.pTexture, S.Colour))
            return false;
        const float Min[3] = {-S.Half, -S.Half, -S.Half}, Max[3] = {S.Half, S.Half, S.Half};
        const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomBox(Min, Max, S.pTexture));
        if (!sample_PartWriteText(Props / S.pGeometry, std::string(Bytes.begin(), Bytes.end())))
            return false;
        C.CommonFiles.push_back({std::string("common\\props\\") + S.pGeometry, Props / S.pGeometry});
        C.CommonFiles.push_back({std::string("common\\props\\") + S.pTexture, Props / S.pTexture});
    }
    return true;
}
} // namespace

static sample_part s_SamplePartStones("stones", stones_Build);
