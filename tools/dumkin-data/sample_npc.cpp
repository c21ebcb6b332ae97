// Sample part "npc": the goblin guard creature (its row of the creature
// table, its animation and state lists, its animations from the character
// kit, its body and the body's texture in the level folder) and one guard in
// the sample level walking from post to post over the room's nav graph; in
// the caves layer an archer on its round of way points, a shaman and a
// villager (their own rows, lists and coloured bodies).
#include "sample_part.h"

#include "level_npc.h"

#include <fstream>

namespace
{
bool samplenpc_Build(sample_context& Context)
{
    level_npc_guard_sample S;
    std::string Error;
    if (!level_NpcGuardSample(S, Error))
        return sample_PartFail("npc: " + Error);
    const std::filesystem::path Common = Context.Root / "common";
    for (const level_npc_guard_sample::file& F : S.Files)
    {
        const std::filesystem::path Path = Common / F.Name;
        if (!sample_PartWriteText(Path, std::string(F.Bytes.begin(), F.Bytes.end())))
            return false;
        std::string ArchiveName = "common\\" + F.Name;
        for (char& c : ArchiveName)
            c = c == '/' ? '\\' : c;
        Context.CommonFiles.push_back({ArchiveName, Path});
    }
    if (!Context.pLevel || Context.pLevel->Layers.empty())
        return sample_PartFail("npc: the sample level has no layer");
    const std::vector<uint8_t> Body = tool_GeomWrite(npcdata_GuardBody());
    std::ofstream BodyOut(Context.LevelDir / NPCDATA_GUARD_BODY, std::ios::binary);
    BodyOut.write(reinterpret_cast<const char*>(Body.data()), static_cast<std::streamsize>(Body.size()));
    if (!BodyOut)
        return sample_PartFail("npc: cannot write " NPCDATA_GUARD_BODY);
    if (!tool_TextureWrite((Context.LevelDir / NPCDATA_GUARD_BODY_TEXTURE).string().c_str(), 8, 8,
                           npcdata_GuardBodyTexture(8)))
        return sample_PartFail("npc: cannot write " NPCDATA_GUARD_BODY_TEXTURE);
    for (const level_npc_guard_sample::body& B : S.Bodies)
    {
        std::string Error;
        if (!animkit_WriteLook(Context.LevelDir.string(), B.Geometry, B.Texture, B.Look, B.Rgb, Error))
            return sample_PartFail("npc: " + Error);
    }
    for (const level_fixture_object& O : S.Objects)
        Context.pLevel->Layers[0].Objects.push_back(O);
    if (Context.pLevel->Layers.size() < 2)
        return sample_PartFail("npc: the sample level has no caves layer");
    for (const level_fixture_object& O : S.CaveObjects)
        Context.pLevel->Layers[1].Objects.push_back(O);
    return true;
}
} // namespace

// Unity builds put the parts in one file: the record's name is the part's own.
static sample_part s_SamplePartNpc("npc", samplenpc_Build);
