// Animation groups: corrupt fixtures through the game's group loader and
// through "dumkin-data anim check/inspect" give the same verdict; a group the
// game loads inspects to JSON and compiles back to the same bytes.
#include "verdict_test.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "anim_writer.h"

using verdict_test::row;

TEST(AnimVerdict, AnimationGroups)
{
    animw_group G;
    animkit_Creature(G, "beast");
    std::vector<u8> Good;
    std::string Error;
    ASSERT_TRUE(animw_Write(G, Good, Error)) << Error;
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        // The group's 60-byte name field holds a byte after its zero: the
        // loader reads past it, the dump carries it as a patch.
        {"a byte after the group's name", verdict_test::Put32(Good, 50, 0x5A), true, ""},
        {"header cut short", verdict_test::Cut(Good, 40), false, "file shorter than the header"},
        {"tables cut short", verdict_test::Cut(Good, Good.size() / 3), false, ""},
        {"key stream cut short", verdict_test::Cut(Good, Good.size() - 9), false, ""},
    };
    verdict_test::Table(
        "anim", ".anim", Rows,
        [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
            anim_group* pG = anim_LoadGroup(Bytes.data(), Bytes.size(), Path.c_str());
            anim_FreeGroup(pG);
            return pG != nullptr;
        },
        true, "inspect", "compile");

    // Keys of an animation the group does not have: an error naming the ones it has.
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("beast.anim");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Good));
    const verdict_test::run Run = verdict_test::Tool({"anim", "inspect", "--keys", "NOPE", Path});
    EXPECT_EQ(Run.Status, 1);
    EXPECT_NE(Run.Err.find("has no animation \"NOPE\" (it has IDLE, WALK"), std::string::npos) << Run.Err;
    EXPECT_EQ(verdict_test::Tool({"anim", "inspect", "--keys", "WALK", Path}).Status, 0);
}
