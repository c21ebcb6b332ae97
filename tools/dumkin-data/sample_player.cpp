// The sample level's player: the character kit's animation group with every
// animation the player's states look up, where the player's set-up asks for
// it ("Wemble/WemblePCAnims.charanim", found under the level folder), the
// skinned body "WEMBLE.NPCGEOM", and the textures of its shadow, halo,
// footprints and web strands; and a block whose top rim the player can catch, hang from and
// shimmy round (its corners make the L of the course).
#include "anim_kit_player.h"
#include "level_world1.h"
#include "sample_part.h"

#include <cmath>
#include <fstream>
#include <system_error>

namespace
{
bool sampleplayer_Build(sample_context& Context)
{
    animw_group G;
    animkit_PlayerSet(G);
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error, nullptr))
        return sample_PartFail("player animations: " + Error);
    const std::filesystem::path Dir = Context.LevelDir / "wemble";
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    std::ofstream Out(Dir / "wemblepcanims.charanim", std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        return sample_PartFail("cannot write " + (Dir / "wemblepcanims.charanim").string());

    const std::vector<uint8_t> Body = tool_GeomWrite(animkit_PlayerBody());
    std::ofstream BodyOut(Context.LevelDir / "wemble.npcgeom", std::ios::binary);
    BodyOut.write(reinterpret_cast<const char*>(Body.data()), static_cast<std::streamsize>(Body.size()));
    if (!BodyOut)
        return sample_PartFail("cannot write wemble.npcgeom");
    if (!animkit_WritePlayerBodyTexture((Context.LevelDir / ANIMKIT_PLAYER_BODY_TEXTURE).string().c_str()))
        return sample_PartFail("cannot write " ANIMKIT_PLAYER_BODY_TEXTURE);

    // Round pictures: the shadow disc darkens (its colour is the darkness:
    // white at the centre fading to black at the rim, the decal's darken
    // blend ignores alpha), the halo glows, the footprints are soft ovals.
    std::filesystem::create_directories(Context.LevelDir / "fx", Ec);
    const struct
    {
        std::filesystem::path Path;
        f32 Squash; // the oval's height over its width
        uint32_t Rgb;
        bool bFadeColour; // the colour fades with the alpha
    } Pictures[] = {
        {Context.LevelDir / "fx" / "shadowdisc.qbmp", 1.0f, 0xFFFFFFu, true},
        {Dir / "wemblehalo.qbmp", 1.0f, 0xFFFFFFu, false},
        {Dir / "wemblefootprintleft.qbmp", 0.5f, 0x404040u, false},
        {Dir / "wemblefootprintright.qbmp", 0.5f, 0x404040u, false},
        {Dir / "wemblewebstrand2.qbmp", 4.0f, 0xE0E0E0u, false},
    };
    for (const auto& P : Pictures)
    {
        const int Size = 32;
        std::vector<uint32_t> Px(static_cast<size_t>(Size * Size));
        for (int y = 0; y < Size; y++)
            for (int x = 0; x < Size; x++)
            {
                const f32 dx = (static_cast<f32>(x) + 0.5f) / 16.0f - 1.0f;
                const f32 dy = ((static_cast<f32>(y) + 0.5f) / 16.0f - 1.0f) / P.Squash;
                const f32 r = std::sqrt(dx * dx + dy * dy);
                const f32 a = r >= 1.0f ? 0.0f : (1.0f - r);
                uint32_t Rgb = P.Rgb;
                if (P.bFadeColour)
                {
                    const f32 k = r >= 1.0f ? 0.0f : 1.0f - r * r;
                    Rgb = 0;
                    for (int c = 0; c < 24; c += 8)
                        Rgb |= static_cast<uint32_t>(static_cast<f32>((P.Rgb >> c) & 0xFF) * k) << c;
                }
                Px[static_cast<size_t>(y * Size + x)] = (static_cast<uint32_t>(a * 255.0f) << 24) | Rgb;
            }
        if (!tool_TextureWrite(P.Path.string().c_str(), Size, Size, Px))
            return sample_PartFail("cannot write " + P.Path.string());
    }

    // The ledge block: 200 across, 150 high, on the floor right of the start.
    const float Lo[3] = {-100, 0, -100}, Hi[3] = {100, 150, 100};
    const std::vector<uint8_t> Ledge = tool_GeomWrite(tool_GeomBox(Lo, Hi, "wembleledge.qbmp"));
    std::ofstream LedgeOut(Context.LevelDir / "wembleledge.rgeom", std::ios::binary);
    LedgeOut.write(reinterpret_cast<const char*>(Ledge.data()), static_cast<std::streamsize>(Ledge.size()));
    if (!LedgeOut)
        return sample_PartFail("cannot write wembleledge.rgeom");
    if (!tool_TextureWrite((Context.LevelDir / "wembleledge.qbmp").string().c_str(), 8, 8,
                           tool_TextureChecker(8, 8, 2, 0xFF8A8A8Au, 0xFF6E6E6Eu)))
        return sample_PartFail("cannot write wembleledge.qbmp");
    if (!Context.pLevel || Context.pLevel->Layers.empty())
        return sample_PartFail("player: the sample level has no layer");
    level_world1_object O =
        level_RigidInstance(0x0000101200000001ull, "WembleLedge", "wembleledge.rgeom", {350, 0, 100}, {0, 0, 0}, {1, 1, 1});
    O.Values.push_back(level_W1("IsAutoEdgeGrabbable", {1}));
    level_fixture_object Built;
    std::string LevelError;
    if (!level_World1Build(O, Built, LevelError))
        return sample_PartFail("player: " + LevelError);
    Context.pLevel->Layers[0].Objects.push_back(Built);
    Context.pLevel->Layers[0].Resources.push_back("wembleledge.rgeom");
    return true;
}

sample_part s_SamplePlayerPart("player", sampleplayer_Build);
} // namespace
