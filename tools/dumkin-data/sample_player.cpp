// The sample level's player: the character kit's animation group with every
// animation the player's states look up, where the player's set-up asks for
// it ("Wemble/WemblePCAnims.charanim", found under the level folder).
#include "anim_kit_player.h"
#include "sample_part.h"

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
    return true;
}

sample_part s_SamplePlayerPart("player", sampleplayer_Build);
} // namespace
