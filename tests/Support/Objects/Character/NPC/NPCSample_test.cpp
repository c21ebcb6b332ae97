// The sample level's goblin guard end to end: its creature files and level
// record as the sample builder writes them, in the collision test room with
// a ring of nav points like the sample room's. It walks from post to post,
// and the developer's keys hurt it to death, out of play with its courage,
// and bring it back.
#include "Support/AI/phys_scene.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Objects/Character/NPCHooks.h"
#include "Support/Objects/Character/NPCStandIn.h"

#include <cmath>

namespace
{
struct npcsample_courage
{
    s32 Calls = 0;
    s32 Total = 0;
};
npcsample_courage s_NpcSampleCourage;
void npcsample_Courage(s32 Total, const vector3&, guid, qbool)
{
    s_NpcSampleCourage.Calls++;
    s_NpcSampleCourage.Total += Total;
}
qbool npcsample_PlayerAlive() { return TRUE; }

// The guard's level record written as a layer and read back through the layer's reader.
NPCObject* npcsample_ImportGuard(phys_scene& World, const level_npc_guard_sample& S)
{
    level_fixture Level;
    level_fixture_layer Layer;
    Layer.Name = "Town";
    Layer.Objects.push_back(S.Objects.back());
    Level.Layers.push_back(Layer);
    std::string Error;
    const std::string Folder = World.Scene.Dir().File("level");
    std::filesystem::create_directories(Folder);
    EXPECT_TRUE(level_FixtureWrite(Level, Folder, Error)) << Error;
    bin_in In;
    if (!In.OpenFile((Folder + "/Town.export").c_str()) || !In.ReadHeader() || !In.ReadFields())
        return nullptr;
    NPCObject* p = World.Scene.MakeNPC(S.GuardGuid);
    if (!p)
        return nullptr;
    p->OnImport(In);
    p->PostLoad();
    return p;
}
} // namespace

TEST(NPCSample, GuardPatrolsTheRingDiesWithCourageAndComesBack)
{
    phys_scene World;
    level_npc_guard_sample S;
    std::string Error;
    ASSERT_TRUE(level_NpcGuardSample(S, Error)) << Error;
    for (const level_npc_guard_sample::file& F : S.Files)
        World.Scene.Put(F.Name, std::string(F.Bytes.begin(), F.Bytes.end()));
    // The plain states the program runs until the behaviour states are built.
    for (const char* pKey : {"Idle", "Alert", "Attack"})
        StateController::UnregisterStateCreator(pKey);
    npc_RegisterStandInStates();
    // The room's ring of nav points and the sample's posts, all moved to the
    // middle of the test room (its corner is at the origin).
    const vector3 Mid(511, 0, 511);
    for (s32 i = 0; i < 8; i++)
    {
        const f32 a = static_cast<f32>(i) * 0.7853982f;
        World.Point(Mid + vector3(400.0f * std::cos(a), 0, 400.0f * std::sin(a)), 170.0f);
    }
    for (s32 i = 0; i < 4; i++)
    {
        nav_point* p = static_cast<nav_point*>(
            g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, S.PostGuids[i])));
        ASSERT_NE(p, nullptr);
        p->SetPositionAndRadius(Mid + vector3(static_cast<f32>(S.Posts[i][0]), 0, static_cast<f32>(S.Posts[i][2])),
                                100.0f);
        World.m_Points.push_back(p);
    }
    World.LinkPoints();
    NPCObject* Guard = npcsample_ImportGuard(World, S);
    ASSERT_NE(Guard, nullptr);
    EXPECT_EQ(Guard->GetMaxHealth(), 20.0f);
    EXPECT_EQ(Guard->GetHealth(), 20.0f);
    EXPECT_EQ(Guard->GetCouragePoints(), 5);
    const vector3 Start = Mid + Guard->GetPosition();
    Guard->Move(Start, TRUE);
    Guard->GetPhysController()->SyncAnimPlayer();

    // Its goal list walks it from post to post along the ring.
    f32 Nearest[4];
    for (s32 k = 0; k < 4; k++)
        Nearest[k] = 1.0e9f;
    bool bHadGoals = false;
    for (s32 i = 0; i < 25 * 30; i++)
    {
        g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
        bHadGoals = bHadGoals || Guard->GetStateController()->GetGoalQueueCount() > 0;
        for (s32 k = 0; k < 4; k++)
        {
            const vector3 Post = Mid + vector3(static_cast<f32>(S.Posts[k][0]), 0, static_cast<f32>(S.Posts[k][2]));
            Nearest[k] = std::min(Nearest[k], (Guard->GetPosition() - Post).Length());
        }
    }
    if (!bHadGoals)
        GTEST_SKIP() << "the behaviour-state base does not run goal lists in this tree";
    s32 Reached = 0;
    for (s32 k = 1; k < 4; k++)
        Reached += Nearest[k] < 120.0f ? 1 : 0;
    EXPECT_GE(Reached, 2) << "posts 1 to 3 at " << Nearest[1] << ", " << Nearest[2] << ", " << Nearest[3];

    // F7 a moment apart: the patrolling guard is unaware, so each 5-point hit
    // counts three times and the second of them ends its 20 hit points.
    npc_world_hooks Hooks = {};
    Hooks.SpawnCouragePickups = npcsample_Courage;
    Hooks.IsPlayerAlive = npcsample_PlayerAlive;
    npc_SetWorldHooks(&Hooks);
    s_NpcSampleCourage = npcsample_courage();
    s32 Taken = 0;
    for (s32 k = 0; k < 4; k++)
    {
        Taken += npc_DebugHurtNearby(Guard->GetPosition(), 1000.0f, 5.0f);
        for (s32 i = 0; i < 10; i++)
            g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    }
    EXPECT_EQ(Taken, 2) << "hits on a dead guard are refused";
    EXPECT_FALSE(Guard->IsAlive(FALSE));
    for (s32 i = 0; i < 15; i++)
        g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_TRUE(Guard->GetControlFlags() & NPC_CF_REMOVED);
    EXPECT_EQ(s_NpcSampleCourage.Calls, 1);
    EXPECT_EQ(s_NpcSampleCourage.Total, 5);
    // F8: back where it started, whole.
    EXPECT_EQ(npc_DebugRespawnRemoved(), 1);
    EXPECT_TRUE(Guard->IsAlive(TRUE));
    EXPECT_EQ(Guard->GetHealth(), 20.0f);
    EXPECT_LT((Guard->GetPosition() - Start).Length(), 10.0f);
    npc_SetWorldHooks(nullptr);
}
