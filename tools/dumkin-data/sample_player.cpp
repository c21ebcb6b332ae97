// The sample level's player: the character kit's animation group with every
// animation the player's states look up, where the player's set-up asks for
// it ("Wemble/WemblePCAnims.charanim", found under the level folder), the
// skinned body "WEMBLE.NPCGEOM", and the textures of its shadow, halo and
// footprints.
#include "anim_kit_player.h"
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

    // Round pictures: the shadow disc darkens (white at the centre), the halo
    // glows, the footprints are soft ovals.
    std::filesystem::create_directories(Context.LevelDir / "fx", Ec);
    const struct
    {
        std::filesystem::path Path;
        f32 Squash; // the oval's height over its width
        uint32_t Rgb;
    } Pictures[] = {
        {Context.LevelDir / "fx" / "shadowdisc.qbmp", 1.0f, 0xFFFFFFu},
        {Dir / "wemblehalo.qbmp", 1.0f, 0xFFFFFFu},
        {Dir / "wemblefootprintleft.qbmp", 0.5f, 0x404040u},
        {Dir / "wemblefootprintright.qbmp", 0.5f, 0x404040u},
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
                Px[static_cast<size_t>(y * Size + x)] = (static_cast<uint32_t>(a * 255.0f) << 24) | P.Rgb;
            }
        if (!tool_TextureWrite(P.Path.string().c_str(), Size, Size, Px))
            return sample_PartFail("cannot write " + P.Path.string());
    }
    return true;
}

sample_part s_SamplePlayerPart("player", sampleplayer_Build);
} // namespace
