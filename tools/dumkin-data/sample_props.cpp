// Sample part "props": the models the game looks for in the common "Props"
// folder: the player's sword ("glinder.rgeom") and staff ("staff.rgeom"),
// the pickups' courage points, coins, coin bags, potions and stone pile, all
// made by the prop kit over one palette texture; the vine textures of ropes
// ("i2_vine.qbmp", the sample's vines, and the defaults "hangvine.qbmp" and
// "thornvine.qbmp"); the mask of the player's ring effect; and a pile of
// stones to pick up and throw.
#include "sample_part.h"

#include "level_interact1.h"
#include "prop_kit.h"

#include <cmath>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

constexpr u64 SAMPLEPROPS_GUID_BASE = 0x0000104700000000ull;

// A vine: twisted olive strands with darker grooves, 16 x 64, running down v.
std::vector<uint32_t> sampleprops_Vine(uint32_t Light, uint32_t Dark)
{
    std::vector<uint32_t> Px(16 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 16; x++)
        {
            const int Twist = (x + y / 2) % 8;
            Px[static_cast<size_t>(y * 16 + x)] = (Twist == 0 || Twist == 4) ? Dark : Light;
        }
    return Px;
}

bool sampleprops_Build(sample_context& C)
{
    const fs::path Props = C.Root / "common" / "props";
    std::error_code Ec;
    fs::create_directories(Props, Ec);
    auto Common = [&C, &Props](const char* pName) {
        C.CommonFiles.push_back({std::string("common\\props\\") + pName, Props / pName});
    };
    auto Model = [&](const char* pName, const tool_geom& G) {
        const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
        if (!sample_PartWriteText(Props / pName, std::string(Bytes.begin(), Bytes.end())))
            return false;
        Common(pName);
        return true;
    };
    auto Texture = [&](const fs::path& Path, int W, int H, const std::vector<uint32_t>& Px) {
        return tool_TextureWrite(Path.string().c_str(), W, H, Px) || sample_PartFail("cannot write " + Path.string());
    };

    int W = 0, H = 0;
    const std::vector<uint32_t> Palette = propkit_Palette(W, H);
    if (!Texture(Props / PROPKIT_PALETTE, W, H, Palette))
        return false;
    Common(PROPKIT_PALETTE);
    const struct
    {
        const char* pName;
        tool_geom Geometry;
    } Models[] = {
        {"glinder.rgeom", propkit_Sword()},
        {"staff.rgeom", propkit_Staff()},
        {"CouragePoints.rgeom", propkit_Courage(8.0f)},
        {"Inst_CouragePoint_1.rgeom", propkit_Courage(8.0f)},
        {"Inst_CouragePoint_1_enemy.rgeom", propkit_Courage(8.0f)},
        {"Inst_CouragePoint_5.rgeom", propkit_Courage(10.0f)},
        {"Inst_CouragePoint_10.rgeom", propkit_Courage(12.0f)},
        {"Inst_CouragePoint_20.rgeom", propkit_Courage(14.0f)},
        {"Inst_CouragePoint_50.rgeom", propkit_Courage(17.0f)},
        {"Inst_SilverPenny.rgeom", propkit_Coins(1, PROPKIT_SILVER)},
        {"CoinPickUp05.rgeom", propkit_Coins(2, PROPKIT_GOLD)},
        {"CoinPickUp25.rgeom", propkit_Coins(3, PROPKIT_GOLD)},
        {"CoinPickUp50.rgeom", propkit_Coins(4, PROPKIT_GOLD)},
        {"CoinPickUp100.rgeom", propkit_Coins(5, PROPKIT_GOLD)},
        {"coinbag.rgeom", propkit_CoinBag()},
        {"health.rgeom", propkit_Potion()},
        {"health_potion.rgeom", propkit_Potion()},
        {"stonepile.rgeom", propkit_StonePile()},
    };
    for (const auto& M : Models)
        if (!Model(M.pName, M.Geometry))
            return false;
    // A stone pile placed by its plain name is looked for in the level's folder.
    const std::vector<uint8_t> Pile = tool_GeomWrite(propkit_StonePile());
    if (!sample_PartWriteText(C.LevelDir / "stonepile.rgeom", std::string(Pile.begin(), Pile.end())))
        return false;
    // The level's own copy of the palette, for models found there.
    if (!Texture(C.LevelDir / PROPKIT_PALETTE, W, H, Palette))
        return false;
    // Ten stones to throw, in a pile behind the start, off the ways the
    // recorded runs take (a pickup comes to the player from 2 m).
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("props: the sample level has no layer");
    level_interact1_object Stones =
        level_Interact1Object("Pickup", SAMPLEPROPS_GUID_BASE + 1, "StonePile", "stonepile.rgeom", {-300, 0, -450});
    Stones.Values.push_back(level_W1Text("Type", "Stones"));
    Stones.Values.push_back(level_W1("Amount", {10}));
    Stones.Values.push_back(level_W1("Regenerates", {0}));
    Stones.Values.push_back(level_W1("DoesVacuum", {1}));
    level_fixture_object Built;
    std::string Error;
    if (!level_Interact1Build(Stones, Built, Error))
        return sample_PartFail("props: " + Error);
    C.pLevel->Layers[0].Objects.push_back(Built);
    C.pLevel->Layers[0].Resources.push_back("stonepile.rgeom");

    const struct
    {
        const char* pName;
        uint32_t Light, Dark;
    } Vines[] = {{"i2_vine.qbmp", 0xFF8A9A32u, 0xFF4A5418u},
                 {"hangvine.qbmp", 0xFF7E8C36u, 0xFF40481Au},
                 {"thornvine.qbmp", 0xFF6E6A2Eu, 0xFF343214u}};
    for (const auto& V : Vines)
    {
        if (!Texture(Props / V.pName, 16, 64, sampleprops_Vine(V.Light, V.Dark)))
            return false;
        Common(V.pName);
    }

    // The ring's mask: clear in the middle, darkening to the edge.
    std::vector<uint32_t> Mask(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
        {
            const float dx = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / 16.0f - 1.0f;
            const float r = std::fmin(1.0f, std::sqrt(dx * dx + dy * dy));
            Mask[static_cast<size_t>(y * 32 + x)] = (static_cast<uint32_t>(r * 255.0f) << 24) | 0x203040u;
        }
    fs::create_directories(C.LevelDir / "wemble", Ec);
    return Texture(C.LevelDir / "wemble" / "wembleinvismask.qbmp", 32, 32, Mask);
}
} // namespace

static sample_part s_SamplePartProps("props", sampleprops_Build);
