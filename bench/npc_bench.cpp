// Importing a level of 200 non-player characters: every NPC's four records,
// its creature row (the creature files stay loaded after the first NPC), its
// animation set (read once per creature type), its states and goal lists,
// against reading the same records field by field without making objects.
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "level_npc.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
// Both the benchmarks and the check read one export file, written once into a scratch directory
// together with the creature, animation and state tables that the import looks up. The import
// fills the global object manager, so each caller empties it first through npcbench_ResetObjects.
// main calls q_Init, builds the world, runs the check and goes on to timing only if the check
// passes. The engine managers are killed on both of the later exits.
constexpr s32 NPCBENCH_COUNT = 200;

// The state table written below names "Idle" and "Attack"; both creators give the base AIState, so
// the import pays for making states but not for any particular behaviour.
AIState* npcbench_Idle(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }
AIState* npcbench_Attack(const char* pName, StateController* pSC) { return new AIState(pName, STATE_ATTACK, pSC); }

struct npcbench_world
{
    bench_scratch Dir{"dumkin-npc-bench"};
    std::string Export;

    npcbench_world()
    {
        q_DebugMsgMute(1);
        // Lower-cases the whole name, directories included: "AI/CreatureList.Info" becomes
        // ai/creaturelist.info. The parent directory is made first because ofstream does not
        // create one, and the temporary stream closes with its statement, so the file is complete
        // on return.
        auto Put = [this](std::string Name, const std::string& Text) {
            for (char& c : Name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::filesystem::create_directories(std::filesystem::path(Dir.File(Name)).parent_path());
            std::ofstream(Dir.File(Name), std::ios::binary) << Text;
        };
        npcdata_creature C;
        C.Name = "Goblin Guard";
        C.StateList = "GoblinGuard";
        C.AnimList = "GoblinGuard";
        std::vector<npcdata_creature> Rows;
        // Five rows no NPC of the level uses, copied from the guard's with just the name changed;
        // the guard's own row follows them.
        for (const char* pName : {"Bat", "Wolf", "Imp Red", "Goblin Slave", "War Goblin"})
        {
            npcdata_creature R = C;
            R.Name = pName;
            Rows.push_back(R);
        }
        Rows.push_back(C);
        Put("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable(Rows)}));
        std::vector<npcdata_anim> Anims;
        // The clip name ends in the count of clips before it, so the two IDLE entries become
        // GG_IDLE0 and GG_IDLE1. TAUNT is at index 17, and the goal list below asks for
        // GG_TAUNT17: adding or removing a type ahead of it means changing that name too.
        for (const char* pType : {"IDLE", "IDLE", "WALK", "RUN", "STRAFE_LEFT", "STRAFE_RIGHT", "STRAFE_BACK", "JUMP",
                                  "ATTACK", "ATTACK", "BLOCK", "FLINCH_BACK", "FLINCH_FORWARD", "DEATH_BACK", "TURN",
                                  "EVADE_LEFT", "EVADE_RIGHT", "TAUNT", "ALERT_IDLE", "SHOVE"})
            Anims.push_back({std::string("GG_") + pType + std::to_string(Anims.size()), pType});
        Put("AI/GoblinGuardAnims.Info", npcdata_TextFile(npcdata_AnimTables("GoblinGuard", Anims)));
        Put("AI/GoblinGuardStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle", "Attack"}, 2, 20.0f)));

        level_fixture Level;
        level_fixture_layer Layer;
        Layer.Name = "Town";
        for (s32 i = 0; i < NPCBENCH_COUNT; i++)
        {
            level_npc N;
            // The records check rebuilds these GUIDs from i to look the NPCs up, so the base and
            // the + 1 must stay equal in both places.
            N.Guid = 0x0000200000000000ull + static_cast<u64>(i) + 1;
            N.CreatureType = "Goblin Guard";
            // Twenty to a row, 100 apart, by integer division: NPC 47 stands at x = 700, z = 200.
            N.Position[0] = (i % 20) * 100.0;
            N.Position[2] = (i / 20) * 100.0;
            N.Name = "Guard" + std::to_string(i);
            N.Fields = {level_FieldInt("Team", 2), level_FieldFloat("MaxHitPoints", 20.0),
                        level_FieldString("WeaponProp", "Club"), level_FieldInt("Sleeps", 1)};
            N.StateFields = {level_FieldInt("BlockPercent", 30)};
            N.SenseFields = {level_FieldInt("ObjectFlags", 1)};
            level_NpcAddGoalList(N, "Patrol", true,
                                 {{1, {level_FieldInt("AnimType", 6)}},
                                  {2, {level_FieldString("ActionName", "GG_TAUNT17"), level_FieldFloat("PlayTime", 2.0)}},
                                  {1, {level_FieldInt("AnimType", 8)}}});
            Layer.Objects.push_back(level_Npc(N));
        }
        Level.Layers.push_back(Layer);
        std::string Error;
        std::filesystem::create_directories(Dir.File("level"));
        // A failed write is just printed here; it is the check's demand for 200 NPCs that keeps
        // such a run from being timed.
        if (!level_FixtureWrite(Level, Dir.File("level"), Error))
            std::fprintf(stderr, "npc_bench: %s\n", Error.c_str());
        Export = Dir.File("level/Town.export");

        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
        StateController::RegisterStateCreator("Idle", npcbench_Idle);
        StateController::RegisterStateCreator("Attack", npcbench_Attack);
    }
};

npcbench_world& npcbench_World()
{
    static npcbench_world s_World;
    return s_World;
}

void npcbench_ResetObjects()
{
    // The import uses the same 200 GUIDs each time, so the previous objects have to be gone before
    // it runs again. Clearing the animation registry makes the next import read the animation set
    // from its file once more, which keeps that cost in every iteration.
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    g_SpatialDBase.Kill();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    NPCAnimRegistry::Clear();
}

// Imports the level's NPCs as the level loader does: the NPC objects made.
s32 npcbench_Import(const npcbench_world& W)
{
    bin_in In;
    In.OpenFile(W.Export.c_str());
    In.ReadHeader();
    s32 Made = 0;
    const s32 Count = In.GetHeaderValue(); // the NPCs' own reads move on to further headers
    // The count is tested before ReadFields, so nothing is read past the last NPC. This call reads
    // an NPC's first record; OnImport must then consume the other three, or the next pass would
    // start in the middle of an NPC.
    for (s32 i = 0; i < Count && In.ReadFields(); i++)
    {
        char GuidText[BININ_STRING_SIZE];
        In.GetString("GUID", GuidText, sizeof(GuidText));
        // A failed creation and an object of another type both give null from the cast. Stopping
        // there leaves the returned count short, which the callers compare with 200.
        object* p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(NPC_TYPE_ID, guid_FromString(GuidText), TRUE));
        if (!dynamic_cast<NPCObject*>(p))
            break;
        p->OnImport(In);
        p->PostLoad();
        Made++;
    }
    return Made;
}

void BM_NpcLevelImport(benchmark::State& State)
{
    npcbench_world& W = npcbench_World();
    s32 Made = 0;
    for (auto _ : State)
    {
        // Emptying the managers is kept out of the measured time.
        State.PauseTiming();
        npcbench_ResetObjects();
        State.ResumeTiming();
        Made = npcbench_Import(W);
    }
    npcbench_ResetObjects();
    if (Made != NPCBENCH_COUNT)
        State.SkipWithError(("not every NPC was made: " + std::to_string(Made)).c_str());
    State.counters["npcs"] = Made;
}
BENCHMARK(BM_NpcLevelImport)->Name("import200/engine")->Unit(benchmark::kMillisecond);

// The reference: the same records read field by field, no objects made.
void BM_NpcRecordsOnly(benchmark::State& State)
{
    npcbench_world& W = npcbench_World();
    for (auto _ : State)
    {
        bin_in In;
        In.OpenFile(W.Export.c_str());
        In.ReadHeader();
        // Adding up each byte forces the field data to be touched; the unsigned sum may wrap, as
        // its value is not used beyond keeping the loop alive.
        u32 Sum = 0;
        const s32 Count = In.GetHeaderValue();
        for (s32 i = 0; i < Count && In.ReadFields(); i++)
            for (s32 r = 0; r < 4; r++)
            {
                // Record 0 was already read by the outer loop's condition; records 1 to 3 each
                // need their own header first.
                if (r > 0 && !(In.ReadHeader() && In.ReadFields()))
                    break;
                for (s32 f = 0; f < In.GetFieldCount(); f++)
                {
                    const u8* p = In.GetFieldData(f);
                    for (s32 b = 0; b < In.GetFieldSize(f); b++)
                        Sum += p[b];
                }
            }
        benchmark::DoNotOptimize(Sum);
    }
}
BENCHMARK(BM_NpcRecordsOnly)->Name("import200/records")->Unit(benchmark::kMillisecond);

// Before timing: both sides read the same records. The import makes every
// NPC written, as written (its GUID, name and place, an NPC object), and
// the reader without objects goes through the same 200 NPCs' four records.
BENCH_CHECK(records)
{
    npcbench_world& W = npcbench_World();
    npcbench_ResetObjects();
    const s32 Count = npcbench_Import(W);
    s32 Made = 0;
    for (s32 i = 0; i < NPCBENCH_COUNT; i++)
    {
        object* p = g_ObjMgr.LockObject(0x0000200000000000ull + static_cast<u64>(i) + 1);
        const vector3 Want((i % 20) * 100.0f, 0.0f, (i / 20) * 100.0f);
        // The import stands the NPC a unit above its written place.
        Made += p && p->GetName() && std::string(p->GetName()) == "Guard" + std::to_string(i) &&
                p->GetPosition().x == Want.x && p->GetPosition().z == Want.z &&
                std::fabs(p->GetPosition().y - Want.y) <= 1.0f;
    }
    npcbench_ResetObjects();
    bin_in Records;
    Records.OpenFile(W.Export.c_str());
    Records.ReadHeader();
    s32 Read = 0;
    const s32 RecordCount = Records.GetHeaderValue();
    // Read goes up after a record has succeeded, because a break skips the increment. Complete
    // data gives 200 * 4 = 800.
    for (s32 i = 0; i < RecordCount && Records.ReadFields(); i++)
        for (s32 r = 0; r < 4; r++, Read++)
            if (r > 0 && !(Records.ReadHeader() && Records.ReadFields()))
                break;
    // Count says how many the import claims; Made says how many were then found by GUID with the
    // right name and place.
    return bench_Verdict(Count == NPCBENCH_COUNT && Made == NPCBENCH_COUNT && Read == 4 * NPCBENCH_COUNT,
                         "%d of %d NPCs imported as written; the plain reader read %d records (%d wanted)", Made,
                         NPCBENCH_COUNT, Read, 4 * NPCBENCH_COUNT);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    npcbench_World();
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_RscMgr.Kill();
        return bAgree ? 0 : 1;
    }
    // Wall time includes waiting for the files, which CPU time would leave out.
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The name must match the one given at registration, as must the "/records" suffix used for
    // the ratio.
    const double Ms = reporter.Time("import200/engine");
    std::printf("\nlevel of %d NPCs: %.3f ms in all, %.4f ms per NPC\n", NPCBENCH_COUNT, Ms, Ms / NPCBENCH_COUNT);
    reporter.PrintPairRatios("NPC import / reading the same records time ratio:", "/records");
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    g_RscMgr.Kill();
    benchmark::Shutdown();
    return 0;
}
