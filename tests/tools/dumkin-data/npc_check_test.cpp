// "dumkin-data npc check": a small data folder (a layer export of NPCs, the
// creature files under Common) through the game's import with the generic
// states: a line for a count or an absurd float held back, a reference to an object the file
// does not hold and an animation type the creature lacks; exit 1 for an NPC
// whose controller records are missing, and each pain key an NPC's attacks
// make that the pain table lacks. The export with the states' keys dumps to
// JSON and builds back byte for byte.
#include "verdict_test.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "anim_writer.h"
#include "level_events.h"
#include "level_npc.h"
#include "level_world2.h"
#include "q_debug.h"
#include "tool_any_case.h"

#include <filesystem>
#include <limits>

namespace
{
namespace fs = std::filesystem;

// The data folder: Levels/Village/<layer>.export and Common/AI's creature files.
struct npccheck_data
{
    dumkin_test::temp_dir Dir;
    fs::path Root = Dir.Path();

    npccheck_data()
    {
        std::vector<npcdata_creature> Rows(2);
        Rows[0].Name = "Goblin Guard";
        Rows[0].StateList = Rows[0].AnimList = "Guard";
        Rows[1].Name = "Goblin Slave";
        Rows[1].StateList = Rows[1].AnimList = "Slave";
        Put("Common/AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable(Rows)}));
        std::vector<npcdata_anim> Guard;
        for (const char* p : {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "DRAW_MELEE_WEAPON", "COMBAT_IDLE", "TAUNT",
                              "ALERT_HALF", "ALERT_IDLE", "ALERT_WALK", "ALERT_LISTEN"})
            Guard.push_back({p, p});
        Put("Common/AI/GuardAnims.Info", npcdata_TextFile(npcdata_AnimTables("", Guard)));
        Put("Common/AI/GuardStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle", "Alert", "Attack"}, 2)));
        // The slave fights too, but has no alert stances.
        Put("Common/AI/SlaveAnims.Info",
            npcdata_TextFile(npcdata_AnimTables("", {{"IDLE", "IDLE"}, {"WALK", "WALK"}, {"ATTACK", "ATTACK"}})));
        Put("Common/AI/SlaveStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle", "Alert"}, 2)));
    }
    void Put(const std::string& Name, const std::string& Text)
    {
        std::error_code Ec;
        fs::create_directories((Root / Name).parent_path(), Ec);
        ASSERT_TRUE(dumkin_test::WriteFileBytes((Root / Name).string(), Text.data(), Text.size()));
    }
    std::string Export(const std::vector<level_fixture_object>& Objects)
    {
        level_fixture Level;
        level_fixture_layer Layer;
        Layer.Name = "Town";
        Layer.Objects = Objects;
        Level.Layers.push_back(Layer);
        const fs::path Folder = Root / "Levels" / "Village";
        std::error_code Ec;
        fs::create_directories(Folder, Ec);
        std::string Error;
        EXPECT_TRUE(level_FixtureWrite(Level, Folder.string(), Error)) << Error;
        return (Folder / "Town.export").string();
    }
};

level_npc npccheck_Npc(u64 Guid, const char* pCreature, const char* pName)
{
    level_npc N;
    N.Guid = Guid;
    N.CreatureType = pCreature;
    N.Name = pName;
    N.Fields = {level_FieldInt("Team", 2)};
    N.SenseFields = {level_FieldInt("ObjectFlags", 1)};
    return N;
}

bool npccheck_Has(const std::string& Out, const std::string& Part) { return Out.find(Part) != std::string::npos; }
} // namespace

TEST(NpcCheck, ReportsHeldCountsMissingObjectsAndAnimations)
{
    npccheck_data D;
    const u64 Post = 0x0000100100000090ull;
    // The guard patrols a post the file holds and one it does not.
    level_npc Guard = npccheck_Npc(0x0000100100000010ull, "Goblin Guard", "Watcher");
    level_npc_idle_keys Idle;
    Idle.Patrol = {{Post, 1.0}, {0x0000100100000099ull, 2.0}};
    level_NpcIdleKeys(Guard, Idle);
    level_NpcAlertKeys(Guard, level_npc_alert_keys());
    // Its reach is absurd (a value the fuzzer found through a boss's attack).
    level_npc_attack_keys Attack;
    Attack.AttackRadius = 7.7e31;
    level_NpcAttackKeys(Guard, Attack);
    // The slave's record asks for far too many patrol points; its creature has no alert clips (the
    // stances and the alert walk stand in for others, the listening does not).
    level_npc Slave = npccheck_Npc(0x0000100100000011ull, "Goblin Slave", "Digger");
    Slave.StateFields = {level_FieldInt("PatrolCount", 100000)};
    const std::string File =
        D.Export({level_NavPoint(Post, {0, 0, 0}, 100.0, 0, 0), level_Npc(Guard), level_Npc(Slave)});

    const verdict_test::run R = verdict_test::Tool({"npc", "check", File});
    SCOPED_TRACE(R.Out + R.Err);
    EXPECT_EQ(R.Status, 0);
    EXPECT_TRUE(npccheck_Has(R.Out, "npc \"Watcher\" (Goblin Guard): states Idle Alert Attack"));
    EXPECT_TRUE(npccheck_Has(R.Out, "npc \"Watcher\": PatrolPoint1 names object 00001001_00000099, which the file "
                                    "does not hold"));
    EXPECT_FALSE(npccheck_Has(R.Out, "PatrolPoint0 names"));
    EXPECT_TRUE(npccheck_Has(R.Out, "npc \"Watcher\": a value held back: AttackRadius 7.7e+31 is outside "
                                    "-1e+07..1e+07, held to 1e+07"));
    EXPECT_TRUE(npccheck_Has(R.Out, "npc \"Digger\": a value held back: PatrolCount 100000 is outside 0..64, held "
                                    "to 64"));
    EXPECT_TRUE(npccheck_Has(R.Out, "npc \"Digger\": state Alert plays ALERT_LISTEN, which its creature lacks"));
    EXPECT_FALSE(npccheck_Has(R.Out, "npc \"Watcher\": state")) << "the guard has every animation";
    EXPECT_TRUE(npccheck_Has(R.Out, "2 npc records, 0 refused"));

    // The export with the states' keys goes through "fields" dump and build unchanged.
    const std::string Json = D.Dir.File("town.json"), Back = D.Dir.File("back.export");
    const verdict_test::run Dump = verdict_test::Tool({"fields", "dump", "--json", File});
    ASSERT_EQ(Dump.Status, 0) << Dump.Err;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Json, Dump.Out.data(), Dump.Out.size()));
    const verdict_test::run Build = verdict_test::Tool({"fields", "build", Json, Back});
    ASSERT_EQ(Build.Status, 0) << Build.Err;
    EXPECT_EQ(dumkin_test::ReadFileBytes(Back), dumkin_test::ReadFileBytes(File));
}

// An NPC record without its controller records is refused: exit 1.
TEST(NpcCheck, AnNpcWithoutItsControllersIsRefused)
{
    npccheck_data D;
    level_fixture_object Cut = level_Npc(npccheck_Npc(0x0000100100000012ull, "Goblin Guard", "Cut"));
    Cut.Tables.clear();
    const std::string File = D.Export({Cut});
    const verdict_test::run R = verdict_test::Tool({"npc", "check", File});
    SCOPED_TRACE(R.Out + R.Err);
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(npccheck_Has(R.Out, "the game's import refuses it"));
    EXPECT_TRUE(npccheck_Has(R.Out, "1 npc records, 1 refused"));
    // Bad usage and a missing file.
    EXPECT_EQ(verdict_test::Tool({"npc", "check"}).Status, 2);
    EXPECT_EQ(verdict_test::Tool({"npc", "check", D.Dir.File("none.export")}).Status, 1);
}

// The guard's clips: a bite (a pain event) and a shot (a projectile event);
// the table holds a row for the bite alone, so the arrow's key is named, once
// although two of its animations make it.
TEST(NpcCheck, NamesThePainKeysTheTableLacks)
{
    npccheck_data D;
    animw_group G;
    animkit_Creature(G, "Beast");
    for (animw_anim& A : G.Anims)
    {
        if (A.Name == "ATTACK")
            A.Events.push_back({"Pain", "Bite", {5, 15, 0, 1}, {60.0f}, {vector3(0, 40, 70)}, {}, {"Bite"}});
        if (A.Name == "ATTACK" || A.Name == "WALK")
            A.Events.push_back({"Projectile", "Shot", {5, 6, 0}, {}, {vector3(0, 40, 70)}, {}, {"Arrow"}});
    }
    std::vector<u8> Bytes;
    std::string Error;
    ASSERT_TRUE(animw_Write(G, Bytes, Error)) << Error;
    D.Put("Common/Characters/BeastAnims.charanim", std::string(Bytes.begin(), Bytes.end()));
    D.Put("Common/AI/GuardAnims.Info",
          npcdata_TextFile(npcdata_AnimTables("Beast", {{"IDLE", "IDLE"}, {"WALK", "WALK"}, {"ATTACK", "ATTACK"}})));
    events_pain_row Bite;
    Bite.CreatureEvent = "Goblin Guard Bite";
    ASSERT_TRUE(events_WritePainTable((D.Root / "Common/AI/PainTable.Info").string(), {Bite}, Error)) << Error;
    const std::string File = D.Export({level_Npc(npccheck_Npc(0x0000100100000013ull, "Goblin Guard", "Biter"))});

    const verdict_test::run R = verdict_test::Tool({"npc", "check", File});
    SCOPED_TRACE(R.Out + R.Err);
    EXPECT_EQ(R.Status, 0);
    EXPECT_TRUE(npccheck_Has(R.Out, "deals the pain \"Goblin_Guard_Arrow\", which the pain table lacks"));
    EXPECT_FALSE(npccheck_Has(R.Out, "Goblin_Guard_Bite")) << "the table holds the bite";
    EXPECT_EQ(R.Out.find("which the pain table lacks"), R.Out.rfind("which the pain table lacks")) << "named once";
}

namespace
{
// The game's import of a layer's NPCs over the data folder (the level's
// folder, Common, the root, as a level load has them): the lines it logged
// about the layer's records (each names the file).
std::vector<std::string> npccheck_GameLines(const fs::path& Root, const std::string& File)
{
    std::vector<std::string> Lines;
    // The game's file device finds data names in any letter case
    // ("ai/creaturelist.info" is "Common/AI/CreatureList.Info").
    tool_any_case_files AnyCase;
    io_AllowRoot(Root.string().c_str());
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_RscMgr.Init();
    g_RscMgr.SetRootPath((fs::path(File).parent_path().string() + "/").c_str(), 0);
    g_RscMgr.SetRootPath((Root / "Common").string().c_str(), 1);
    g_RscMgr.SetRootPath(Root.string().c_str(), 2);
    aistate_RegisterGeneric();
    const verdict_test::game G = verdict_test::Game([&] {
        bin_in In;
        if (!In.OpenFile(File.c_str()))
            return false;
        while (In.ReadHeader())
        {
            if (std::strcmp(In.GetHeaderName(), "NPC") != 0)
                continue;
            for (s32 i = 0; i < In.GetHeaderValue() && In.ReadFields(); i++)
            {
                char Text[BININ_STRING_SIZE] = "";
                In.GetString("GUID", Text, sizeof(Text));
                object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NPC_TYPE_ID, guid_FromString(Text)));
                if (!p)
                    return false;
                p->OnImport(In);
                p->PostLoad();
            }
        }
        return true;
    });
    for (const std::string& l : G.Lines)
        if (l.find(File) != std::string::npos)
            Lines.push_back(l);
    g_ObjMgr.Kill();
    NPCAnimRegistry::Clear();
    g_RscMgr.Kill();
    g_SpatialDBase.Kill();
    aistate_UnregisterGeneric();
    return Lines;
}
} // namespace

// An NPC record's values no NPC can use, one fixture each: the game holds
// each with a line naming the file, the NPC and the key (the NPC by its
// record's name, though its object keeps none), or its field reader leaves a
// value unread or cuts it with its own line; "npc check" prints every such
// line with the same NPC and the game's words, without -v.
TEST(NpcCheck, HeldValuesAreTheGamesLines)
{
    const f64 NaN = std::numeric_limits<f64>::quiet_NaN();
    const std::string LongName(5000, 'N');
    // The game's lines name an NPC by its record's name as kept (127
    // characters), shortened for the line.
    const std::string CutName = q_printable(std::string(127, 'N').c_str(), NPC_NAME_SIZE).Get();
    const char* const Warns = "the game's reader warns: ";
    struct row
    {
        const char* pName;
        std::vector<level_fixture_field> Fields, StateFields;
        std::string Reason;
        const char* pSays = "a value held back: "; // how the tool's line puts it
        std::string Name = "Watcher";               // the NPC's name, as the lines give it
        std::string RecordName = "Watcher";         // its record's "Name"
    } Rows[] = {
        {"hit points of 1e30", {level_FieldFloat("MaxHitPoints", 1e30)}, {},
         "MaxHitPoints 1e+30 is outside 1..100000, held to 100000"},
        {"hit points of 100000.01", {level_FieldFloat("MaxHitPoints", 100000.01)}, {},
         "MaxHitPoints 100000.01 is outside 1..100000, held to 100000"},
        {"hit points that are no number", {level_FieldFloat("MaxHitPoints", NaN)}, {},
         "field MaxHitPoints holds a value that is not a finite number (0x7FC00000); it is not read", Warns},
        {"a reach that is no number", {}, {level_FieldFloat("AttackRadius", NaN)},
         "field AttackRadius holds a value that is not a finite number (0x7FC00000); it is not read", Warns},
        {"a name of 5000 characters", {}, {}, "GetString: string of Name cut from 5000 to 127 characters", Warns,
         CutName, LongName},
        {"courage of -2147483648", {level_FieldInt("CouragePts", -2147483647 - 1)}, {},
         "CouragePts -2147483648 is outside 0..9999, held to 0"},
        {"team 2147483647", {level_FieldInt("Team", 2147483647)}, {}, "Team 2147483647 is outside 0..255, held to 255"},
        {"block of 2147483647", {}, {level_FieldInt("BlockPercent", 2147483647)},
         "BlockPercent 2147483647 is outside 0..100, held to 100"},
        {"evade of -2147483648", {}, {level_FieldInt("EvadePercent", -2147483647 - 1)},
         "EvadePercent -2147483648 is outside 0..100, held to 0"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        npccheck_data D;
        level_npc N = npccheck_Npc(0x0000100100000020ull, "Goblin Guard", r.RecordName.c_str());
        if (!r.Fields.empty())
            N.Fields = r.Fields;
        N.StateFields = r.StateFields;
        N.SenseFields = {level_FieldInt("ObjectFlags", 0)}; // the object keeps no name
        const std::string File = D.Export({level_Npc(N)});
        const std::vector<std::string> Game = npccheck_GameLines(D.Root, File);
        std::string Log;
        for (const std::string& l : Game)
            Log += l + "\n";
        ASSERT_TRUE(npccheck_Has(Log, r.Reason)) << Log;
        const verdict_test::run R = verdict_test::Tool({"npc", "check", File});
        SCOPED_TRACE(R.Out + R.Err);
        EXPECT_EQ(R.Status, 0);
        for (const std::string& l : Game)
            EXPECT_TRUE(npccheck_Has(R.Out, File + ": npc \"" + r.Name + "\": " + r.pSays + verdict_test::Reason(l)))
                << l;
    }
}
