// Sample part "npc": the goblin guard creature (its row of the creature
// table, its animation and state lists, its animations from the character
// kit) and one guard in the sample level walking a looping goal list from
// post to post round the room's nav graph.
#include "sample_part.h"

#include "anim_writer.h"
#include "level_npc.h"
#include "level_world2.h"

#include <fstream>

namespace
{
bool samplenpc_WriteBytes(const std::filesystem::path& Path, const std::vector<u8>& Bytes)
{
    std::error_code Ec;
    std::filesystem::create_directories(Path.parent_path(), Ec);
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    Out.close();
    return Out.good() || sample_PartFail("cannot write " + Path.string());
}

bool samplenpc_Build(sample_context& Context)
{
    const std::filesystem::path Common = Context.Root / "common";

    npcdata_creature Guard;
    Guard.Name = "Goblin Guard";
    Guard.StateList = "GoblinGuard";
    Guard.AnimList = "GoblinGuard";
    Guard.MaxHitPoints = 20.0f;
    Guard.HitsTillAngry = 3;
    Guard.PersonalSpace = 45.0f;
    Guard.DefaultCP = 5;
    const std::vector<npcdata_anim> Anims = {
        {"GG_Idle", "IDLE"},          {"GG_Idle_Look", "IDLE"},       {"GG_Walk", "WALK"},
        {"GG_Run", "RUN"},            {"GG_Turn", "TURN"},            {"GG_Attack", "ATTACK", 0, 0x200},
        {"GG_Block", "BLOCK"},        {"GG_FlinchBack", "FLINCH_BACK"}, {"GG_Death", "DEATH_BACK", 0, 0x200},
        {"GG_Taunt", "TAUNT"},
    };
    struct text_file
    {
        const char* pName;
        std::string Text;
    };
    const text_file Files[] = {
        {"CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable({Guard})})},
        {"GoblinGuardAnims.Info",
         npcdata_TextFile(npcdata_AnimTables("GoblinGuard", Anims, {{"NONE", "GG_Taunt", "", "GG_Attack", "1"}}))},
        {"GoblinGuardStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle", "Alert", "Attack"}, 2, 20.0f))},
    };
    for (const text_file& F : Files)
    {
        const std::filesystem::path Path = Common / "AI" / F.pName;
        if (!sample_PartWriteText(Path, F.Text))
            return false;
        Context.CommonFiles.push_back({std::string("common\\AI\\") + F.pName, Path});
    }

    // The guard's animations: the character kit's humanoid with its own clips.
    animw_group G;
    animkit_Humanoid(G, "GoblinGuard");
    animkit_AddAnim(G, "GG_Idle", ANIMKIT_IDLE, 31, 30);
    animkit_AddAnim(G, "GG_Idle_Look", ANIMKIT_IDLE, 41, 30);
    animkit_AddAnim(G, "GG_Walk", ANIMKIT_WALK, 33, 30, 90.0f);
    animkit_AddAnim(G, "GG_Run", ANIMKIT_WALK, 21, 30, 160.0f);
    animkit_AddAnim(G, "GG_Turn", ANIMKIT_TURN, 21, 30, 90.0f);
    animkit_AddAnim(G, "GG_Attack", ANIMKIT_ONESHOT, 25, 30);
    animkit_AddAnim(G, "GG_Block", ANIMKIT_ONESHOT, 15, 30);
    animkit_AddAnim(G, "GG_FlinchBack", ANIMKIT_ONESHOT, 11, 30);
    animkit_AddAnim(G, "GG_Death", ANIMKIT_ONESHOT, 40, 30);
    animkit_AddAnim(G, "GG_Taunt", ANIMKIT_ONESHOT, 31, 30);
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error))
        return sample_PartFail("goblin guard animations: " + Error);
    const std::filesystem::path AnimPath = Common / "Characters" / "GoblinGuardAnims.charanim";
    if (!samplenpc_WriteBytes(AnimPath, Bytes))
        return false;
    Context.CommonFiles.push_back({"common\\Characters\\GoblinGuardAnims.charanim", AnimPath});

    // Four posts on the room's diagonals, 300 from its centre: each overlaps the
    // nearest point of the room's ring of nav points, so a walk from post to
    // post follows the ring round the room.
    if (!Context.pLevel || Context.pLevel->Layers.empty())
        return sample_PartFail("npc: the sample level has no layer");
    std::vector<level_fixture_object>& Objects = Context.pLevel->Layers[0].Objects;
    const f64 Posts[4][2] = {{212, -212}, {-212, -212}, {-212, 212}, {212, 212}};
    u64 PostGuid[4];
    for (s32 i = 0; i < 4; i++)
    {
        PostGuid[i] = 0x0000100100000290ull + static_cast<u64>(i);
        Objects.push_back(level_NavPoint(PostGuid[i], {Posts[i][0], 0, Posts[i][1]}, 100.0, 0, 0));
    }

    // One guard in the first layer, walking (6) and running (8) from post to
    // post round the room, taunting and looking about on the way. It can be
    // hurt (20 hit points), dies with 5 courage and can be brought back.
    level_npc N;
    N.Guid = 0x0000100100000280ull;
    N.CreatureType = "Goblin Guard";
    N.Position[0] = 200.0;
    N.Position[2] = -200.0;
    N.Name = "SampleGoblinGuard";
    N.Fields = {level_FieldFloats("Rotation", {0, 45, 0}), level_FieldInt("Team", 2), level_FieldInt("Sleeps", 0)};
    N.SenseFields = {level_FieldInt("ObjectFlags", 1)};
    auto Goto = [&PostGuid](s32 Post, s32 AnimType) {
        return level_npc_goal{1, {level_FieldGuid("Target", PostGuid[Post]), level_FieldInt("AnimType", AnimType)}};
    };
    level_NpcAddGoalList(N, "GuardPatrol", true,
                         {Goto(1, 6),
                          {2, {level_FieldString("ActionName", "GG_Taunt"), level_FieldFloat("PlayTime", 2.0)}},
                          Goto(2, 6), Goto(3, 8),
                          {2, {level_FieldString("ActionName", "GG_Idle_Look"), level_FieldFloat("PlayTime", 3.0)}},
                          Goto(0, 6)});
    N.StateFields.push_back(level_FieldString("IdleGoalListName", "GuardPatrol"));
    Objects.push_back(level_Npc(N));
    return true;
}
} // namespace

// Unity builds put the parts in one file: the record's name is the part's own.
static sample_part s_SamplePartNpc("npc", samplenpc_Build);
