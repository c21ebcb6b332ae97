// A full logic step of 50 creatures fighting one foe on the collision
// benchmark level: ten each of bats, spiders, rock badgers, water leapers and
// eels in their own behaviour states (each NPC's update: the state
// controller with its state, the movement controller, the animation advance).
// The foe stands in the middle; the creatures' senses are fed it, so every
// step is a fighting step. The reference is the same 50 NPCs in the generic
// melee attack state, stepped the same way in the same run.
#include "bench_check.h"
#include "bench_level.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/CreatureStates.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "anim_writer.h"
#include "level_npc.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_random.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr s32 CREATURES_PER_KIND = 10;
constexpr s32 CREATURES_TRIANGLES = 20000;
constexpr f32 CREATURES_DT = 1.0f / 30.0f;

// Each kind: its creature type, its state list with its own attack state, and its animations.
struct creatures_kind
{
    const char* pType;
    const char* pList;
    const char* pAttack; // its own attack state's key
};
const creatures_kind s_Kinds[] = {
    {"Bat", "BenchBat", "BatAttack"},
    {"WolfSpider", "BenchSpider", "SpiderAttack"},
    {"LittleRockBadger", "BenchBadger", "RockBadgerAttack"},
    {"WaterLeaper", "BenchLeaper", "WaterLeaperAttack"},
    {"EelNPC", "BenchEel", "EelAttack"},
};
// The clips every kind's states ask for by name, and the typed ones, on the kit's four-legged creature.
const char* const s_Named[] = {"Fly",       "combat_idle", "attack",   "attack_recover", "miss_recover", "run",
                               "claw",      "bite",        "jumpattack", "strafe_back",  "run_med",      "run_close",
                               "leapattack", "back_med",   "back_close", "idle",         "look",         "retract",
                               "burst",     "whip",        "strike"};

qbool creatures_NoEye(vector3* pOut)
{
    *pOut = vector3(0, 0, 0);
    return FALSE; // no view: nobody falls asleep
}

struct creatures_world
{
    bench_scratch Scratch{"dumkin-creatures-bench"};
    std::string Root = Scratch.Path();
    bench_collision_level Level;
    std::vector<NPCObject*> Npcs;
    NPCObject* pFoe = nullptr;

    creatures_world()
    {
        q_DebugMsgMute(1);
        Level.Build(CREATURES_TRIANGLES, 5, 0x1001);
        WriteData();
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Root.c_str(), 0);
        aistate_RegisterGeneric();
        aistate_RegisterCreatures();
        NPCObject::SetEyeSource(creatures_NoEye);
        const f32 Mid = 0.5f * Level.Extent;
        pFoe = Make("Dumkin", vector3(Mid, 300.0f, Mid));
        qrandom R(17);
        for (s32 i = 0; i < CREATURES_PER_KIND; i++)
            for (const creatures_kind& K : s_Kinds)
            {
                const f32 a = R.frand(0.0f, 6.2831853f), r = R.frand(200.0f, 700.0f);
                if (NPCObject* p = Make(K.pType, vector3(Mid + r * q_sin(a), 300.0f, Mid + r * q_cos(a))))
                    Npcs.push_back(p);
            }
    }
    void Release()
    {
        NPCObject::SetEyeSource(nullptr);
        aistate_UnregisterCreatures();
        aistate_UnregisterGeneric();
        g_ObjMgr.Kill();
        NPCAnimRegistry::Clear();
        g_RscMgr.Kill();
        anim_FlushKeyCache();
        Scratch.Remove();
    }
    NPCObject* Make(const char* pType, vector3 At)
    {
        NPCObject* p = dynamic_cast<NPCObject*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(NPC_TYPE_ID, 0)));
        if (!p)
            return nullptr;
        p->SetCreatureType(GetCreatureTypeIndex(pType));
        // Standing on the level.
        const vector3 End = At - vector3(0.0f, 1000.0f, 0.0f);
        g_CollisionMgr.CylinderSetup(p->GetGuid(), &At, &End, p->m_CollHeight, p->m_CollRadius, character_MoveMask(0));
        g_CollisionMgr.IgnoreObject(p->GetGuid());
        g_CollisionMgr.SetMaxCollisions(1);
        if (g_CollisionMgr.CheckCollisions())
            At += (End - At) * g_CollisionMgr.GetRecord(0).Time + vector3(0.0f, 1.0f, 0.0f);
        p->Move(At, TRUE);
        p->SetControlFlags(p->GetControlFlags() & ~NPC_CF_ASLEEP);
        p->PostLoad();
        return p;
    }
    // Every creature in the state of that key's type, its senses fed the foe.
    void Engage(bool bOwnStates)
    {
        for (size_t i = 0; i < Npcs.size(); i++)
        {
            NPCObject* p = Npcs[i];
            p->EnableSenses(FALSE);
            p->GetSenseController()->SetSensedGuid(pFoe->GetGuid());
            p->GetStateController()->SetStateByName(bOwnStates ? s_Kinds[i % 5].pAttack : "Attack");
        }
    }
    void Step()
    {
        for (NPCObject* p : Npcs)
            p->OnAdvanceLogic(CREATURES_DT);
    }
    // The states the creatures are in, "name" per NPC.
    std::vector<std::string> States() const
    {
        std::vector<std::string> Out;
        for (NPCObject* p : Npcs)
        {
            AIState* s = p->GetStateController()->GetCurrentState();
            Out.push_back(s ? s->GetName().Get() : "none");
        }
        return Out;
    }

private:
    void WriteData()
    {
        animw_group G;
        animkit_Creature(G, "BenchCreature");
        for (const char* pName : s_Named)
        {
            const std::string n = pName;
            const bool bLoop = n == "Fly" || n == "run" || n == "run_close" || n == "idle";
            animkit_AddAnim(G, pName, bLoop ? ANIMKIT_WALK : ANIMKIT_ONESHOT, 20, 30, bLoop ? 80.0f : 0.0f);
        }
        std::vector<u8> Bytes;
        std::string Error;
        animw_Write(G, Bytes, Error, nullptr);
        Put("Characters/BenchCreatureAnims.charanim", std::string(Bytes.begin(), Bytes.end()));
        std::vector<npcdata_creature> Rows;
        std::vector<npcdata_anim> Anims = {{"IDLE", "IDLE"},       {"WALK", "WALK"},     {"run", "RUN"},
                                           {"Fly", "FLY"},         {"ATTACK", "ATTACK"}, {"combat_idle", "COMBAT_IDLE"},
                                           {"jumpattack", "JUMP_ATTACK"}, {"DIE", "DEATH_BACK"}};
        for (const char* pName : s_Named)
            Anims.push_back({pName, "SPECIAL"});
        for (const creatures_kind& K : s_Kinds)
        {
            npcdata_creature C;
            C.Name = K.pType;
            C.StateList = C.AnimList = K.pList;
            Rows.push_back(C);
            Put(std::string("AI/") + K.pList + "Anims.Info", npcdata_TextFile(npcdata_AnimTables("BenchCreature", Anims)));
            Put(std::string("AI/") + K.pList + "States.Info",
                npcdata_TextFile(npcdata_StateTables({"Idle", K.pAttack, "Attack"}, 2, 1000.0f)));
        }
        npcdata_creature Foe;
        Foe.Name = "Dumkin";
        Foe.StateList = Foe.AnimList = "BenchFoe";
        Rows.push_back(Foe);
        Put("AI/BenchFoeAnims.Info", npcdata_TextFile(npcdata_AnimTables("BenchCreature", {{"IDLE", "IDLE"}})));
        Put("AI/BenchFoeStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle"}, 1, 1000.0f)));
        Put("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable(Rows)}));
    }
    void Put(std::string Name, const std::string& Text)
    {
        for (char& c : Name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string Path = Root + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        std::ofstream(Path, std::ios::binary) << Text;
    }
};

creatures_world& creatures_World()
{
    static creatures_world s_World;
    return s_World;
}

void BM_Creatures(benchmark::State& State)
{
    creatures_world& W = creatures_World();
    W.Engage(true);
    for (auto _ : State)
        W.Step();
    State.counters["npcs"] = static_cast<double>(W.Npcs.size());
}
BENCHMARK(BM_Creatures)->Name("creatures50/own")->Unit(benchmark::kMicrosecond);

void BM_CreaturesGeneric(benchmark::State& State)
{
    creatures_world& W = creatures_World();
    W.Engage(false);
    for (auto _ : State)
        W.Step();
    State.counters["npcs"] = static_cast<double>(W.Npcs.size());
}
BENCHMARK(BM_CreaturesGeneric)->Name("creatures50/generic")->Unit(benchmark::kMicrosecond);

// A second of fighting (60 steps) in the creatures' own states or in the
// generic one: how many are in the state they were set in, ran its own
// phases, and moved.
struct creatures_fight
{
    size_t InState = 0, Phased = 0, Moved = 0;
};
creatures_fight creatures_Fight(creatures_world& W, bool bOwnStates)
{
    W.Engage(bOwnStates);
    std::vector<vector3> Start;
    for (NPCObject* p : W.Npcs)
        Start.push_back(p->GetPosition());
    creatures_fight F;
    std::vector<bool> Seen(W.Npcs.size(), false);
    for (s32 i = 0; i < 60; i++)
    {
        W.Step();
        for (size_t k = 0; k < W.Npcs.size(); k++)
        {
            AIState* s = W.Npcs[k]->GetStateController()->GetCurrentState();
            if (s && s->GetPhase() >= AIPHASE_OWN && !Seen[k])
                Seen[k] = true, F.Phased++;
        }
    }
    const std::vector<std::string> States = W.States();
    for (size_t i = 0; i < States.size(); i++)
    {
        F.InState += States[i] == (bOwnStates ? s_Kinds[i % 5].pAttack : "Attack") ? 1 : 0;
        F.Moved += (W.Npcs[i]->GetPosition() - Start[i]).Length() > 1.0f ? 1 : 0;
    }
    return F;
}

// Before timing: all 50 creatures are made, and after a second of fighting
// each is still in the attack state it was set in, its own kind's and then
// the generic one (none fell back to idling), and ran that state's phases.
BENCH_CHECK(fighting)
{
    creatures_world& W = creatures_World();
    const size_t n = W.Npcs.size();
    if (n != size_t(5 * CREATURES_PER_KIND) || !W.pFoe)
        return bench_Verdict(false, "%zu creatures made of %d", n, 5 * CREATURES_PER_KIND);
    const creatures_fight Own = creatures_Fight(W, true), Generic = creatures_Fight(W, false);
    // In their own states the walkers among them (all but the eels) have moved; in the
    // generic one, begun where the first second left them, they need not.
    return bench_Verdict(Own.InState == n && Own.Phased == n && Own.Moved >= n * 3 / 5 && Generic.InState == n &&
                             Generic.Phased == n,
                         "after 60 steps of %zu creatures: %zu in their own attack states (%zu ran their phases, "
                         "%zu moved), %zu in the generic one (%zu ran its phases, %zu moved)",
                         n, Own.InState, Own.Phased, Own.Moved, Generic.InState, Generic.Phased, Generic.Moved);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        creatures_World().Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double n = static_cast<double>(creatures_World().Npcs.size());
    const double Own = reporter.Time("creatures50/own"), Generic = reporter.Time("creatures50/generic");
    std::printf("\n%.0f creatures, one logic step: %.2f us per NPC in their own states (target under 100), %.2f us "
                "in the generic melee attack state; ratio own / generic %.3f\n",
                n, Own / n, Generic / n, Generic > 0.0 ? Own / Generic : 0.0);
    creatures_World().Release();
    return 0;
}
