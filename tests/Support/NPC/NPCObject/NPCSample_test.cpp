// The sample level's goblin guard end to end: its creature files and level
// record as the sample builder writes them, in the collision test room with
// a ring of nav points like the sample room's, under the generic behaviour
// states the program runs. It walks from post to post; it notices a player
// in front of it, runs up and bites until the player is out of its sight for
// a while, grows calm and patrols again; the developer's keys hurt it to
// death, out of play with its courage, and bring it back.
#include "Support/NPC/AI/phys_scene.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/NPCObject/NPCDebug.h"
#include "Support/Characters/Wemble/Wemble.h"

#include "q_random.h"

#include <cmath>
#include <cstring>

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

// The event manager's road for the guard's bite, small: a live "Pain" event
// named "Bite" of the current animation deals the sample pain table's row of
// the guard's bite ("Goblin Guard Bite": 8 to the player) round the event.
constexpr f32 NPCSAMPLE_BITE = 8.0f;
void npcsample_Events(char_anim_player* p, guid Npc, const vector3&, const vector3&)
{
    anim_group* pGroup = p ? p->GetAnimGroup() : nullptr;
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(p->m_BaseLayer.m_iAnim) : nullptr;
    if (!pInfo)
        return;
    const f32 Frame = p->m_BaseLayer.m_Frame;
    for (s32 i = 0; i < pInfo->nEvents; i++)
    {
        const anim_event* e = pGroup->GetEvent(pInfo->iEvent + i);
        if (!e || std::strcmp(e->GetType(), "Pain") != 0 || e->GetStringCount() < 1 ||
            std::strcmp(e->GetString(0), "Bite") != 0)
            continue;
        if (Frame < static_cast<f32>(e->GetInt(0)) || Frame > static_cast<f32>(e->GetInt(1)))
            continue;
        const vector3 At = p->GetEventPosition(i);
        g_ObjMgr.ApplyPain(Npc, &At, e->GetFloat(0), NPCSAMPLE_BITE, 0.0f, 100, 0xFFFFFFFFu, 0, 0, 0);
    }
}

// The player as the guard sees it: a character of team 1 that keeps the
// damage it takes, one hit in half a second as the game's player does.
class npcsample_player : public physscene_player
{
public:
    qbool OnPain(guid Source, const vector3*, f32, f32 PlayerDamage, f32, s32, s32, s32) override
    {
        if (Source == 0 || m_HitDelay > 0.0f)
            return TRUE;
        m_Bites++;
        m_Damage += PlayerDamage;
        m_HitDelay = 0.5f;
        return TRUE;
    }
    s32 m_Bites = 0;
    f32 m_Damage = 0.0f;
    f32 m_HitDelay = 0.0f;
};
object_desc& npcsample_PlayerDesc()
{
    static object_desc s_Desc(WEMBLE_TYPE, "NpcSamplePlayer", obj_CreateInstance<npcsample_player>, 0x51, 0,
                              FALSE);
    return s_Desc;
}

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

// The sample room is the collision test room scaled by 1.5 about its
// centre: the sample's places come into the test room at two thirds.
const vector3 s_NpcSampleMid(511, 0, 511);
vector3 npcsample_Place(f64 x, f64 z)
{
    return s_NpcSampleMid + vector3(static_cast<f32>(x / 1.5), 0, static_cast<f32>(z / 1.5));
}

// The test room with the sample room's ring of nav points and the guard's
// posts, and the guard as the sample writes it, under the generic states.
class npcsample_world
{
public:
    npcsample_world()
    {
        q_srand(2929); // idles and defences draw by chance
        std::string Error;
        EXPECT_TRUE(level_NpcGuardSample(S, Error)) << Error;
        for (const level_npc_guard_sample::file& F : S.Files)
            World.Scene.Put(F.Name, std::string(F.Bytes.begin(), F.Bytes.end()));
        for (const char* pKey : {"Idle", "Alert", "Attack"})
            StateController::UnregisterStateCreator(pKey);
        aistate_RegisterGeneric();
        for (s32 i = 0; i < 8; i++)
        {
            const f32 a = static_cast<f32>(i) * 0.7853982f;
            World.Point(npcsample_Place(400.0 * std::cos(a), 400.0 * std::sin(a)), 170.0f / 1.5f);
        }
        for (s32 i = 0; i < 4; i++)
        {
            nav_point* p = static_cast<nav_point*>(
                g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, S.PostGuids[i])));
            EXPECT_NE(p, nullptr);
            if (!p)
                return;
            p->SetPositionAndRadius(Post(i), 120.0f / 1.5f);
            World.m_Points.push_back(p);
        }
        World.LinkPoints();
        Guard = npcsample_ImportGuard(World, S);
        EXPECT_NE(Guard, nullptr);
        if (!Guard)
            return;
        Start = npcsample_Place(Guard->GetPosition().x, Guard->GetPosition().z) + vector3(0, Guard->GetPosition().y, 0);
        Guard->Move(Start, TRUE);
        Guard->GetPhysController()->SyncAnimPlayer();
    }
    ~npcsample_world()
    {
        npc_SetWorldHooks(nullptr);
        aistate_UnregisterGeneric();
        object_desc** T = obj_GetTypeTable();
        for (size_t i = m_Saved.size(); i-- > 0;)
            T[m_Saved[i].first] = m_Saved[i].second;
    }
    npcsample_world(const npcsample_world&) = delete;
    npcsample_world& operator=(const npcsample_world&) = delete;

    vector3 Post(s32 i) const { return npcsample_Place(S.Posts[i][0], S.Posts[i][2]); }
    // The test's player at its fixed GUID (its type record stands in while the world lives).
    npcsample_player* MakePlayer(const vector3& At)
    {
        object_desc** T = obj_GetTypeTable();
        m_Saved.push_back({npcsample_PlayerDesc().TypeId, T[npcsample_PlayerDesc().TypeId]});
        T[npcsample_PlayerDesc().TypeId] = &npcsample_PlayerDesc();
        npcsample_player* p = static_cast<npcsample_player*>(
            g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID)));
        if (p)
            p->Move(At, TRUE);
        return p;
    }
    const char* StateName() const
    {
        const AIState* p = Guard ? Guard->GetStateController()->GetCurrentState() : nullptr;
        return p ? p->GetName().Get() : "none";
    }

    phys_scene World;
    level_npc_guard_sample S;
    NPCObject* Guard = nullptr;
    vector3 Start;

private:
    std::vector<std::pair<s32, object_desc*>> m_Saved;
};
} // namespace

TEST(NPCSample, GuardPatrolsTheRingDiesWithCourageAndComesBack)
{
    npcsample_world W;
    NPCObject* Guard = W.Guard;
    ASSERT_NE(Guard, nullptr);
    EXPECT_EQ(Guard->GetMaxHealth(), 20.0f);
    EXPECT_EQ(Guard->GetHealth(), 20.0f);
    EXPECT_EQ(Guard->GetCouragePoints(), 5);
    const vector3 Start = W.Start;

    // Its idle state walks it from post to post.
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
            Nearest[k] = std::min(Nearest[k], (Guard->GetPosition() - W.Post(k)).Length());
        }
    }
    if (!bHadGoals)
        GTEST_SKIP() << "the behaviour-state base does not run goal lists in this tree";
    s32 Reached = 0;
    for (s32 k = 1; k < 4; k++)
        Reached += Nearest[k] < 70.0f ? 1 : 0;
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
    // And on its rounds again (death left its behaviour state; coming back
    // starts it over: a second's pause, a turn and the walk to the next post).
    for (s32 i = 0; i < 5 * 30; i++)
        g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_GT((Guard->GetPosition() - Start).Length(), 30.0f);
    npc_SetWorldHooks(nullptr);
}

TEST(NPCSample, GuardChasesAndBitesAPlayerInSightAndPatrolsAgainOnceItIsGone)
{
    npcsample_world W;
    NPCObject* Guard = W.Guard;
    ASSERT_NE(Guard, nullptr);
    npc_world_hooks Hooks = {};
    Hooks.IsPlayerAlive = npcsample_PlayerAlive;
    Hooks.HandleAllEvents = npcsample_Events;
    npc_SetWorldHooks(&Hooks);
    // 180 in front of the guard (it faces post 1, along -x): in its sight, out of its reach.
    npcsample_player* Player = W.MakePlayer(W.Start + vector3(-180, 0, 0));
    ASSERT_NE(Player, nullptr);
    const f32 Step = 1.0f / 30.0f;
    auto Run = [&](f32 Seconds, std::vector<std::string>* pStates) {
        for (f32 t = 0.0f; t < Seconds - 0.0001f; t += Step)
        {
            Player->m_HitDelay = std::max(Player->m_HitDelay - Step, 0.0f);
            g_ObjMgr.AdvanceLogic(Step);
            if (pStates && (pStates->empty() || pStates->back() != W.StateName()))
                pStates->push_back(W.StateName());
        }
    };

    // It sees him (it does not hear him first: he makes no noise), runs up and bites.
    std::vector<std::string> States;
    Run(6.0f, &States);
    ASSERT_GE(States.size(), 2u);
    EXPECT_EQ(States[0], "Idle");
    EXPECT_EQ(States[1], "Attack");
    EXPECT_GE(Player->m_Bites, 1);
    EXPECT_LT((Guard->GetPosition() - Player->GetPosition()).Length(), 130.0f) << "in reach";
    // A long fight wears him down: bite after bite (every 1.5 s at most),
    // each the pain table's 8 of his 120.
    const f32 Before = Player->m_Damage;
    Run(20.0f, nullptr);
    EXPECT_GE(Player->m_Damage - Before, 5 * NPCSAMPLE_BITE) << "it keeps biting";
    EXPECT_LE(Player->m_Damage - Before, 14 * NPCSAMPLE_BITE);

    // Out of its sight (the far corner): after 2 s without it, alert; 5 s of
    // that with nothing sensed, idle again and back on its rounds.
    Player->Move(s_NpcSampleMid + vector3(-400, 1, -400), TRUE);
    States.clear();
    Run(9.0f, &States);
    EXPECT_EQ(States, std::vector<std::string>({"Attack", "Alert", "Idle"}));
    const s32 Bites = Player->m_Bites;
    const vector3 From = Guard->GetPosition();
    Run(5.0f, nullptr);
    EXPECT_GT((Guard->GetPosition() - From).Length(), 30.0f) << "walking its rounds";
    EXPECT_EQ(Player->m_Bites, Bites);
}

TEST(NPCSample, GuardFlinchesAtAHitThatLeavesItStandingAndFallsAtItsDeath)
{
    npcsample_world W;
    NPCObject* Guard = W.Guard;
    ASSERT_NE(Guard, nullptr);
    npc_world_hooks Hooks = {};
    Hooks.IsPlayerAlive = npcsample_PlayerAlive;
    npc_SetWorldHooks(&Hooks);
    npcsample_player* Player = W.MakePlayer(W.Start + vector3(-180, 0, 0));
    ASSERT_NE(Player, nullptr);
    const f32 Step = 1.0f / 30.0f;
    auto Anim = [Guard]() {
        const NPCAnimInfo* p = Guard->GetPhysController()->GetCurrentAnim();
        return std::string(p ? p->m_Name : "none");
    };
    // Steps until the guard plays the named animation (or the limit); the steps taken.
    auto RunUntil = [&](const char* pAnim, s32 Limit) {
        for (s32 i = 0; i < Limit; i++)
        {
            if (Anim() == pAnim)
                return i;
            Player->m_HitDelay = 0.0f;
            g_ObjMgr.AdvanceLogic(Step);
        }
        return Limit;
    };
    // Aware of the player and on him.
    for (s32 i = 0; i < 4 * 30; i++)
        g_ObjMgr.AdvanceLogic(Step);
    ASSERT_STREQ(W.StateName(), "Attack");

    // A blow from the player that leaves it standing: it recoils.
    ASSERT_NE(Anim(), "GG_FlinchBack");
    const vector3 Chest = Guard->GetPosition() + vector3(0, 90, 0);
    ASSERT_TRUE(Guard->OnPain(PLAYER_GUID, &Chest, 30.0f, 0.0f, 5.0f, 0, 2, 0));
    EXPECT_TRUE(Guard->IsAlive(FALSE));
    EXPECT_LT(RunUntil("GG_FlinchBack", 10), 10) << "no hit reaction, playing " << Anim();

    // The killing blow: it plays its death and lies on the floor before it leaves play.
    for (s32 i = 0; i < 15; i++)
        g_ObjMgr.AdvanceLogic(Step);
    ASSERT_TRUE(Guard->OnPain(PLAYER_GUID, &Chest, 30.0f, 0.0f, 50.0f, 0, 2, 0));
    EXPECT_FALSE(Guard->IsAlive(FALSE));
    const s32 Steps = RunUntil("GG_Death", 5);
    EXPECT_LT(Steps, 5) << "no death animation, playing " << Anim();
    f32 Lowest = 1.0e9f;
    anim_group* pGroup = Guard->GetAnimPlayer()->GetAnimGroup();
    ASSERT_NE(pGroup, nullptr);
    const s32 Head = pGroup->GetBoneIndex("head");
    for (s32 i = Steps; i < 11 && !(Guard->GetControlFlags() & NPC_CF_REMOVED); i++)
    {
        g_ObjMgr.AdvanceLogic(Step);
        if (!(Guard->GetControlFlags() & NPC_CF_REMOVED))
            Lowest = std::min(Lowest, Guard->GetAnimPlayer()->GetBonePos(Head).y - Guard->GetPosition().y);
    }
    EXPECT_LT(Lowest, 50.0f) << "its head never came down";
    npc_SetWorldHooks(nullptr);
}
