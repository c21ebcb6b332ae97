// The dragon on the state harness: the attack cycle and its settings (the
// crossed segment keys, degrees in the editor, held zone counts); the flame
// striking safety-zone blockers (one count per strike, the glow's target,
// crumbling), the kill rule, the slab test and the torch picks; the awake
// and the sleeping watch (awareness from sight and noise, the tail, the
// volumes, pain, wake reactions and their cool-downs, fidgets and treasures).
#include "boss_harness.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_SpEmitter.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/Bosses/VarnoxStates.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "fx_writer.h"
#include "q_plane.h"
#include "q_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace
{
const std::vector<std::string> s_VarnoxBody = {
    "IDLE", "WALK", "attack_breathin:SPECIAL", "attack_stomp:SPECIAL", "attack_base:SPECIAL",
    "attack_look0100:SPECIAL", "alert_base:SPECIAL", "alert_snort:SPECIAL", "sleep_idle:SPECIAL",
    "sleep_snort:SPECIAL", "sleep_fidget1:SPECIAL", "sleep_snuzzle:SPECIAL", "sleep_wake50:SPECIAL",
    "sleep_wake75:SPECIAL"};

s32 s_CinemaStarts = 0;

guid varnoxtest_Volume(const vector3& At, const vector3& Half)
{
    const guid g = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
    static_cast<volume*>(g_ObjMgr.LockObject(g))->SetPlacement(At, Half, radian3(0, 0, 0));
    return g;
}

// A rigid instance without geometry: a 100 cm cube round its place.
rigid_instance* varnoxtest_Rigid(const vector3& At)
{
    const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    rigid_instance* p = static_cast<rigid_instance*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
    if (p)
        p->MoveAndUpdate(At, radian3(0, 0, 0));
    return p;
}

// The lair's burnt wood: a rigid instance that keeps its name, "BurntWood_Heap".
rigid_instance* varnoxtest_Wood(const vector3& At)
{
    rigid_instance* p = varnoxtest_Rigid(At);
    if (p)
    {
        p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
        p->SetName("BurntWood_Heap");
    }
    return p;
}

struct lair
{
    // Effects a test loaded go with the lair, after the objects playing them.
    struct fx_reset
    {
        ~fx_reset() { g_FxMgr.Reset(); }
    } FxReset;
    boss_harness H;
    mind_player* Player = nullptr;
    NPCObject* Dragon = nullptr;
    guid Cinema = 0;

    lair()
    {
        aistate_RegisterDragon();
        cinema_SetStartObserver([](object*) { s_CinemaStarts++; });
        s_CinemaStarts = 0;
        q_srand(7);
        g_ModifierMgr.Init(256);
        H.Creature("VarnoxAttacking", s_VarnoxBody, {"VarnoxIdle", "VarnoxAlert", "VarnoxAttack"});
        Player = boss_harness::FixedPlayer(vector3(0, 0, 2000));
        Cinema = varnoxtest_Volume(vector3(0, -5000, 0), vector3(1, 1, 1));
    }
    ~lair()
    {
        cinema_SetStartObserver(nullptr);
        aistate_UnregisterDragon();
        g_Hud.SetAwarenessMeter(-1);
        g_ModifierMgr.Kill();
    }
    void Spawn(const std::vector<harness_setting>& Settings = {})
    {
        Dragon = H.Npc("VarnoxAttacking", vector3(0, 0, 0), Settings);
    }
    template <class T>
    T* State(const char* pName)
    {
        return boss_harness::StateOf<T>(Dragon, pName);
    }
    VarnoxAttackState* Attack() { return State<VarnoxAttackState>("VarnoxAttack"); }
    VarnoxAlertState* Alert() { return State<VarnoxAlertState>("VarnoxAlert"); }
    VarnoxIdleState* Idle() { return State<VarnoxIdleState>("VarnoxIdle"); }
};
} // namespace

//------------------------------------------------------------------ attack

// The first pick follows phase 0, then the cycle breath-in, fire, look,
// stomp; without a ceiling volume the stomp still plays and drops nothing.
TEST(Varnox, AttackCycleStartsWithTheQuickPick)
{
    lair L;
    L.Spawn();
    L.H.AutoFinish(3);
    boss_harness::Enter(L.Dragon, STATE_ATTACK);
    EXPECT_EQ(boss_harness::Phase(L.Dragon), VARNOX_QUICK_PICK);
    L.H.Run(3.0f);
    const std::vector<s32> P = L.H.Phases(L.Dragon);
    ASSERT_GE(P.size(), 6u);
    // After the pick: stomp then breath-in, or breath-in at once; then fire, look, stomp, breath-in.
    size_t i = P[0] == VARNOX_STOMP ? 1 : 0;
    const s32 Cycle[] = {VARNOX_BREATHING_IN, VARNOX_FIRE, VARNOX_LOOK, VARNOX_STOMP};
    for (s32 k = 0; k < 4 && i < P.size(); k++, i++)
        EXPECT_EQ(P[i], Cycle[k]) << "step " << k;
    const std::vector<std::string> G = L.H.Goals(L.Dragon);
    EXPECT_NE(std::find(G.begin(), G.end(), "action attack_stomp"), G.end());
    EXPECT_NE(std::find(G.begin(), G.end(), "action attack_base"), G.end());
    // No named phase of the base or the look is ever a null.
    for (s32 Phase : {1, 2, 3, 4, 9, 42})
        EXPECT_NE(L.Attack()->GetPhaseName(Phase), nullptr) << Phase;
    EXPECT_STREQ(L.Attack()->GetPhaseName(VARNOX_FIRE), "Varnox Fire at Wemble");
}

// The stomp comes on 30 of the 101 draws.
TEST(Varnox, StompOnThirtyOfOneHundredAndOneDraws)
{
    lair L;
    L.Spawn();
    s32 Stomps = 0;
    const s32 Tries = 400;
    for (s32 t = 0; t < Tries; t++)
    {
        L.H.ClearLog();
        boss_harness::Enter(L.Dragon, STATE_IDLE);
        boss_harness::Enter(L.Dragon, STATE_ATTACK);
        L.H.Step();
        L.H.Step();
        const std::vector<s32> P = L.H.Phases(L.Dragon);
        if (std::find(P.begin(), P.end(), VARNOX_STOMP) != P.end())
            Stomps++;
    }
    EXPECT_NEAR(static_cast<f64>(Stomps) / Tries, 30.0 / 101.0, 0.07);
}

TEST(Varnox, SettingsCrossTheSegmentKeysAndHoldTheZoneCount)
{
    lair L;
    L.Spawn({harness_F("MinSegEnd", 0.2), harness_F("MinSegStart", 0.3), harness_F("MinDeviance", -0.01),
             harness_I("SafetyZoneCount", 3), harness_I("SafetyZone0HitCount", 0), harness_I("SafetyZone1HitCount", 2),
             harness_F("SafetyZone1Alpha", 4.0)});
    VarnoxAttackState* A = L.Attack();
    ASSERT_NE(A, nullptr);
    prop_query Q;
    ASSERT_TRUE(A->GetProperty(&Q, "VarnoxAttack\\Fire Tweaks\\Min Segment Start"));
    EXPECT_FLOAT_EQ(Q.Data.Float, 0.2f);
    ASSERT_TRUE(A->GetProperty(&Q, "VarnoxAttack\\Fire Tweaks\\Min Segment End"));
    EXPECT_FLOAT_EQ(Q.Data.Float, 0.3f);
    ASSERT_TRUE(A->GetProperty(&Q, "VarnoxAttack\\Fire Tweaks\\Min Angle Deviance"));
    EXPECT_NEAR(Q.Data.Float, -0.573f, 0.001f);
    ASSERT_EQ(A->m_Zones.size(), 3u);
    EXPECT_EQ(A->m_Zones[0]->HitCount, 1);  // 0 becomes 1
    EXPECT_EQ(A->m_Zones[1]->HitsLeft, 2);
    EXPECT_EQ(A->m_Zones[1]->Alpha, 1.0f); // clamped
    EXPECT_EQ(A->m_Zones[2]->HitCount, 1); // absent: one hit
    // The editor's degrees go in as radians; a wrong kind changes nothing.
    prop_query Set;
    Set.SetFloat(10.0f);
    EXPECT_TRUE(A->SetProperty("VarnoxAttack\\Fire Tweaks\\Max Angle Deviance", Set));
    EXPECT_NEAR(A->m_Tweaks[VT_MAX_DEVIANCE], 0.1745329f, 1e-6f);
    Set.SetInt(3);
    EXPECT_FALSE(A->SetProperty("VarnoxAttack\\Fire Tweaks\\Min Lifetime", Set));
    // Zone counts: negative as none, at most 64.
    for (auto [In, Out] : {std::pair{-4, 0}, {5, 5}, {1000, 64}})
    {
        Set.SetInt(In);
        EXPECT_TRUE(A->SetProperty("VarnoxAttack\\Safety Zone Count", Set));
        EXPECT_EQ(static_cast<s32>(A->m_Zones.size()), Out) << In;
    }
}

TEST(Varnox, NegativeAndHugeZoneCountsInTheLevelAreHeld)
{
    for (auto [In, Out] : {std::pair{-3, 0}, {500, 64}})
    {
        lair L;
        L.Spawn({harness_I("SafetyZoneCount", In), harness_I("FidgetCount", In)});
        EXPECT_EQ(static_cast<s32>(L.Attack()->m_Zones.size()), Out) << In;
        EXPECT_EQ(static_cast<s32>(L.Idle()->m_Fidgets.size()), Out) << In;
    }
}

//------------------------------------------------------------------ breath

// Where the flame line meets a box: the nearer face, beyond the head too.
TEST(Varnox, SlabTest)
{
    bbox B;
    B.Set(vector3(0, 0, 0), vector3(10, 10, 10));
    struct row
    {
        vector3 Tail, Head;
        bool bHit;
        f32 T;
    };
    const row Rows[] = {
        {vector3(-10, 5, 5), vector3(-5, 5, 5), true, 2.0f},     // beyond the head
        {vector3(-10, 5, 5), vector3(20, 5, 5), true, 1.0f / 3}, // through
        {vector3(5, 5, 5), vector3(50, 5, 5), true, 0.0f},        // tail inside
        {vector3(-10, 20, 5), vector3(20, 20, 5), false, 0.0f},   // passes above
        {vector3(-10, 5, 5), vector3(-20, 5, 5), false, 0.0f},    // away from it
        {vector3(-10, -10, 5), vector3(0, 0, 5), true, 1.0f},     // corner to corner
        {vector3(-10, 5, 5), vector3(-10, 6, 5), false, 0.0f},    // parallel outside
    };
    for (const row& R : Rows)
    {
        f32 t = -1.0f;
        EXPECT_EQ(varnox_SlabHit(B, R.Tail, R.Head, &t), R.bHit) << R.Tail.x << "," << R.Tail.y;
        if (R.bHit)
        {
            EXPECT_NEAR(t, R.T, 1e-5f);
        }
    }
}

// A player in the open dies while slot 0 breathes; not while slot 0 is free;
// one in a zone's volume is spared until that zone crumbles. The breath is a
// real effect that never ends by itself, so slot 0 stays busy once started.
TEST(Varnox, KillRuleAndZones)
{
    lair L;
    L.Spawn();
    g_FxMgr.Reset();
    const std::vector<u8> Bytes = tool_FxTestEmitter(); // keeps playing
    // Effects are read from the second root's "effects" folder.
    g_RscMgr.SetRootPath(L.H.Mind().Scene().Dir().Path().c_str(), 1);
    L.H.Mind().Scene().Put("Effects/FireBreath.fxo", std::string(Bytes.begin(), Bytes.end()));

    VarnoxAttackState* A = L.Attack();
    A->m_BreathFlags = VARNOX_FLAG_BREATHING_FIRE;
    // Slot 0 free: no harm.
    A->StepSlots(HARNESS_DT);
    EXPECT_EQ(L.Player->m_HealthChange, 0.0f);

    rigid_instance* Blocker = varnoxtest_Rigid(vector3(0, 0, 1000));
    A->SetZoneCount(1);
    varnox_zone& Z = *A->m_Zones[0];
    Z.Blocker = Blocker->GetGuid();
    Z.Volume = varnoxtest_Volume(vector3(0, 0, 2000), vector3(100, 100, 100));

    // The player hides in the zone: the breath starts in slot 0 and plays, he lives.
    A->StartBreath(HARNESS_DT);
    g_ObjMgr.AdvanceLogic(HARNESS_DT);
    ASSERT_FALSE(A->IsSlotFree(0)) << "the breath effect plays";
    for (s32 i = 0; i < 5; i++)
        A->StepSlots(HARNESS_DT);
    EXPECT_EQ(L.Player->m_HealthChange, 0.0f);

    // Out of the zone, or in a crumbled zone's volume: one breath step kills.
    for (bool bCrumbled : {false, true})
    {
        L.Player->m_HealthChange = 0.0f;
        L.Player->Move(bCrumbled ? vector3(0, 0, 2000) : vector3(800, 0, 2000), FALSE);
        if (bCrumbled)
        {
            Z.State |= VARNOX_ZONE_DESTROYED;
        }
        A->StepSlots(HARNESS_DT);
        EXPECT_EQ(L.Player->m_HealthChange, VARNOX_KILL) << bCrumbled;
    }
    // Not breathing fire: no kill though slot 0 still plays.
    L.Player->m_HealthChange = 0.0f;
    A->m_BreathFlags = 0;
    A->StepSlots(HARNESS_DT);
    EXPECT_EQ(L.Player->m_HealthChange, 0.0f);
}

// The flame strikes a blocker over several steps: one count when it leaves,
// the glow heads for (count - left) / count, a one-hit blocker crumbles,
// stops colliding and is hidden when its animation is over.
TEST(Varnox, StrikesCountOnceAndCrumble)
{
    for (s32 Hits : {1, 3})
    {
        lair L;
        L.Spawn();
        VarnoxAttackState* A = L.Attack();
        rigid_instance* Blocker = varnoxtest_Rigid(vector3(0, 0, 1000));
        A->SetZoneCount(1);
        varnox_zone& Z = *A->m_Zones[0];
        Z.Blocker = Blocker->GetGuid();
        Z.HitCount = Z.HitsLeft = Hits;
        A->m_Source = vector3(0, 0, 0);
        A->m_Aim = vector3(0, 0, 2000);
        A->m_Tweaks[VT_MIN_DEVIANCE] = A->m_Tweaks[VT_MAX_DEVIANCE] = 0.0f;
        A->m_BreathFlags = VARNOX_FLAG_BREATHING_FIRE;
        for (s32 i = 0; i < 10; i++)
            A->StepFlame(HARNESS_DT);
        EXPECT_TRUE(Z.State & (VARNOX_ZONE_STRUCK | VARNOX_ZONE_STRIKE_PENDING)) << Hits;
        EXPECT_EQ(Z.HitsLeft, Hits) << "no count while the flame still touches";
        EXPECT_LE(A->m_Flame.Head.z, 950.0f + 0.01f) << "the head stops at the face";
        // The glow's modifier heads for 0 on the first strike.
        g_ModifierMgr.OnAdvanceLogic(1.0f);
        EXPECT_NEAR(Z.Alpha, 0.0f, 1e-4f);
        // The breath stops; the flame leaves and the strike is counted once.
        A->m_BreathFlags = 0;
        A->m_Flame = varnox_flame{};
        for (s32 i = 0; i < 10; i++)
            A->StepFlame(HARNESS_DT);
        EXPECT_EQ(Z.HitsLeft, Hits - 1) << Hits;
        if (Hits == 1)
        {
            EXPECT_TRUE(Z.State & VARNOX_ZONE_DESTROYED);
            EXPECT_FALSE(A->InZone());
            EXPECT_TRUE(Z.State & VARNOX_ZONE_CRUMBLING);
            EXPECT_TRUE(Blocker->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
            EXPECT_FALSE(Blocker->IsHidden());
            // When the crumbling animation is over the pieces hide and every bit is set.
            Blocker->SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
            A->StepFlame(HARNESS_DT);
            EXPECT_EQ(Z.State, 0xFFFFFFFFu);
            EXPECT_TRUE(Blocker->IsHidden());
        }
        else
        {
            EXPECT_FALSE(Z.State & VARNOX_ZONE_DESTROYED);
            // The second strike heads the glow for 1/3.
            A->m_BreathFlags = VARNOX_FLAG_BREATHING_FIRE;
            for (s32 i = 0; i < 10; i++)
                A->StepFlame(HARNESS_DT);
            g_ModifierMgr.OnAdvanceLogic(1.0f);
            EXPECT_NEAR(Z.Alpha, 1.0f / 3.0f, 1e-3f);
        }
    }
}

// Zones 6 and above have no glow material; the glows fade when nothing strikes.
TEST(Varnox, GlowsFadeAndOnlySixHaveMaterials)
{
    lair L;
    L.Spawn();
    VarnoxAttackState* A = L.Attack();
    A->SetZoneCount(8);
    for (const auto& Z : A->m_Zones)
        Z->Alpha = 0.5f;
    A->StepGlows(1.0f);
    EXPECT_TRUE(A->m_BreathFlags & VARNOX_FLAG_GLOWS_FOUND);
    EXPECT_NEAR(A->m_Zones[7]->Alpha, 0.5f - 0.0390625f, 1e-6f);
}

//------------------------------------------------------------------ torches

TEST(Varnox, TorchPicksAreDistinctAndAtMostOneHundred)
{
    q_srand(3);
    for (auto [In, Out] : {std::pair{0, 0}, {30, 30}, {250, 100}})
    {
        std::vector<vector3> C;
        for (s32 i = 0; i < In; i++)
            C.push_back(vector3(static_cast<f32>(i), 0, 0));
        const std::vector<vector3> P = varnox_PickTorches(C, VARNOX_MAX_TORCHES);
        EXPECT_EQ(static_cast<s32>(P.size()), Out) << In;
        std::set<f32> Xs;
        for (const vector3& v : P)
            Xs.insert(v.x);
        EXPECT_EQ(static_cast<s32>(Xs.size()), Out) << In;
        EXPECT_EQ(static_cast<s32>(C.size()), In - Out);
    }
}

// Upward faces only: a face whose normal height is exactly 0.7 carries no
// torch, one a hair above does; flat ground does, a wall and a ceiling do not.
TEST(Varnox, TorchCandidatesNeedANormalHeightAboveSevenTenths)
{
    // (0, 0, 0), (0, a, b), (1, 0, 0) has the normal (0, b, -a) / |(0, b, -a)|:
    // with b = 7 and a = 0x1.c90d2ap+2 its height is the float 0.7 exactly,
    // with (a, b) = (101, 99) it is 0.7000008.
    const f32 a = 0x1.c90d2ap+2f;
    const vector3 Tris[] = {
        vector3(0, 0, 0), vector3(0, a, 7), vector3(1, 0, 0),        // exactly 0.7
        vector3(0, 0, 0), vector3(0, 101, 99), vector3(1, 0, 0),     // just above
        vector3(0, 0, 0), vector3(0, 0, 10), vector3(10, 0, 0),      // flat, facing up
        vector3(0, 0, 0), vector3(10, 0, 0), vector3(0, 0, 10),      // facing down
        vector3(0, 0, 0), vector3(0, 10, 0), vector3(10, 0, 0)};     // a wall
    plane Exact;
    Exact.Setup(Tris[0], Tris[1], Tris[2]);
    ASSERT_EQ(Exact.Normal.y, 0.7f) << "the face's normal height is 0.7 to the bit";
    std::vector<vector3> Out;
    varnox_UpwardCentroids(Tris, 5, Out);
    ASSERT_EQ(Out.size(), 2u);
    EXPECT_NEAR(Out[0].y, 101.0f / 3.0f, 1e-4f) << "the face just above 0.7";
    EXPECT_NEAR(Out[1].x, 10.0f / 3.0f, 1e-5f) << "the flat face";
}

// Removing the torches clears the mark: the next step places them again.
TEST(Varnox, TorchesComeBackAfterAReset)
{
    lair L;
    L.Spawn();
    varnoxtest_Wood(vector3(600, 0, 0));
    VarnoxAttackState* A = L.Attack();
    A->PlaceTorches();
    EXPECT_TRUE(VarnoxAttackState::TorchesPlaced());
    A->OnControllerReset();
    EXPECT_FALSE(VarnoxAttackState::TorchesPlaced());
    boss_harness::Enter(L.Dragon, STATE_ATTACK);
    EXPECT_TRUE(VarnoxAttackState::TorchesPlaced());
}

// A level's layers are activated object by object: a dragon activated
// before its lair's burnt wood finds nothing to light, and the walk is not
// spent on it: the fight's first step, the wood there, walks again.
TEST(Varnox, TorchesWaitForTheirWood)
{
    lair L;
    L.Spawn();
    rigid_instance* Wood = varnoxtest_Wood(vector3(600, 0, 0));
    Wood->OnObjectDeactivate();
    L.Attack()->OnOwnerActivated();
    EXPECT_FALSE(VarnoxAttackState::TorchesPlaced()) << "no wood yet: nothing walked";
    Wood->OnObjectActivate();
    boss_harness::Enter(L.Dragon, STATE_ATTACK);
    EXPECT_TRUE(VarnoxAttackState::TorchesPlaced()) << "the fight's first step met the wood";
}

// Each axis of a torch's scale lies in [2, 3], and the draws spread over it.
TEST(Varnox, TorchScalesBetweenTwoAndThree)
{
    q_srand(11);
    f32 Lo = 3.0f, Hi = 2.0f;
    for (s32 i = 0; i < 1000; i++)
    {
        const vector3 s = varnox_TorchScale();
        for (f32 a : {s.x, s.y, s.z})
        {
            ASSERT_GE(a, 2.0f);
            ASSERT_LE(a, 3.0f);
            Lo = std::fmin(Lo, a);
            Hi = std::fmax(Hi, a);
        }
    }
    EXPECT_LT(Lo, 2.05f);
    EXPECT_GT(Hi, 2.95f);
}

// A one-element effect of the given emitter type, playing at At.
static fx_handle varnoxtest_Emitter(const char* pName, const char* pType, const vector3& At)
{
    const std::vector<u8> Bytes = tool_FxTestEmitter(pType, 1e9f, 8, 10.0f);
    fx_handle h;
    if (g_FxMgr.LoadEffect(pName, Bytes.data(), Bytes.size(), pName) == 1 && h.InitInstance(pName))
        h.SetTranslation(At);
    return h;
}

// A torch's flames get a horizontal push of 200 x dt toward the dragon's
// mouth while it breathes in, away from it while it breathes fire (the
// height ignored), none while it does neither or stands right over it.
TEST(Varnox, TorchFlamesLeanToAndFromTheMouth)
{
    lair L;
    L.Spawn();
    VarnoxAttackState* A = L.Attack();
    ASSERT_EQ(VarnoxAttackState::GetCurrent(), A);
    A->m_Source = vector3(0, 500, 0);
    const f32 Dt = 0.25f;
    struct row
    {
        u32 Flags;
        vector3 At;
        f32 Vx, Vz; // the first particle's velocity
    };
    const row Rows[] = {
        {VARNOX_FLAG_BREATHING_IN, vector3(1000, 0, 0), -200.0f * Dt, 0.0f},
        {VARNOX_FLAG_BREATHING_FIRE, vector3(1000, 0, 0), 200.0f * Dt, 0.0f},
        {VARNOX_FLAG_BREATHING_IN | VARNOX_FLAG_BREATHING_FIRE, vector3(0, 0, -300), 0.0f, 200.0f * Dt},
        {0, vector3(1000, 0, 0), 0.0f, 0.0f},
        {VARNOX_FLAG_BREATHING_IN, vector3(0, -900, 0), 0.0f, 0.0f}, // right under the mouth
    };
    s32 i = 0;
    for (const row& R : Rows)
    {
        A->m_BreathFlags = R.Flags;
        const std::string Name = "torch" + std::to_string(i++);
        fx_handle h = varnoxtest_Emitter(Name.c_str(), "Torch~SPEMITTER", R.At);
        ASSERT_NE(h.Get(), nullptr) << Name;
        h.AdvanceLogic(Dt);
        const auto* e = static_cast<const fx_spemitter*>(h.Get()->Element(0));
        ASSERT_TRUE(e->Particle(0).bAlive) << Name;
        EXPECT_NEAR(e->Particle(0).Velocity.x, R.Vx, 1e-3f) << Name;
        EXPECT_EQ(e->Particle(0).Velocity.y, 0.0f) << Name;
        EXPECT_NEAR(e->Particle(0).Velocity.z, R.Vz, 1e-3f) << Name;
        h.KillInstance();
    }
}

static ::testing::AssertionResult varnoxtest_Near(const vector3& a, const vector3& b)
{
    if ((a - b).Length() < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// "FireHit" particles start 100 above the player wherever the effect plays,
// and follow him when he moves.
TEST(Varnox, FireHitStartsAHundredAboveThePlayer)
{
    lair L;
    fx_handle h = varnoxtest_Emitter("firehit", "FireHit~SPEMITTER", vector3(-700, 30, 40));
    ASSERT_NE(h.Get(), nullptr);
    h.AdvanceLogic(0.25f);
    const auto* e = static_cast<const fx_spemitter*>(h.Get()->Element(0));
    ASSERT_TRUE(e->Particle(0).bAlive);
    EXPECT_TRUE(varnoxtest_Near(e->Particle(0).Start, vector3(0, 100, 2000)));
    L.Player->Move(vector3(300, 50, -20), TRUE);
    for (s32 i = 0; i < 8 && !e->Particle(1).bAlive; i++)
        h.AdvanceLogic(0.25f);
    ASSERT_TRUE(e->Particle(1).bAlive);
    EXPECT_TRUE(varnoxtest_Near(e->Particle(1).Start, vector3(300, 150, -20)));
    h.KillInstance();
}

// The splash search turns 10 degrees, then 5 at a time while the ray meets
// the struck blocker, at most to 60 (the last turn takes it to 65); a ray
// that meets something else stops it there, one that meets nothing turns
// once more and stops. Mirrored for the other side.
TEST(Varnox, SplashSearchFromTenToSixtyDegrees)
{
    struct row
    {
        const char* pWhat;
        std::vector<varnox_ray_result> Rays; // what the probes meet in turn (the last repeats)
        std::vector<f32> Probed;             // the angles probed, degrees
        f32 Final;
    };
    const row Rows[] = {
        {"open", {VARNOX_RAY_MISS}, {10}, 15},
        {"a wall at once", {VARNOX_RAY_OTHER}, {10}, 10},
        {"blocker, then a wall", {VARNOX_RAY_BLOCKER, VARNOX_RAY_BLOCKER, VARNOX_RAY_OTHER}, {10, 15, 20}, 20},
        {"blocker, then open", {VARNOX_RAY_BLOCKER, VARNOX_RAY_MISS}, {10, 15}, 20},
        {"blocker all the way", {VARNOX_RAY_BLOCKER}, {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}, 65},
    };
    const vector3 v(0, 40, 500); // straight ahead along +z, a little up
    for (const row& R : Rows)
        for (f32 Sign : {1.0f, -1.0f})
        {
            std::vector<f32> Probed;
            const vector3 Out = varnox_DeflectSearch(v, Sign, [&](const vector3& d) {
                EXPECT_NEAR(d.y, 40.0f, 1e-3f) << "turned about the vertical only";
                Probed.push_back(std::atan2(d.x, d.z) * 180.0f / 3.14159265f);
                return R.Rays[std::min(Probed.size(), R.Rays.size()) - 1];
            });
            ASSERT_EQ(Probed.size(), R.Probed.size()) << R.pWhat << " " << Sign;
            for (size_t i = 0; i < Probed.size(); i++)
                EXPECT_NEAR(Probed[i], Sign * R.Probed[i], 1e-3f) << R.pWhat << " " << Sign << " probe " << i;
            EXPECT_NEAR(std::atan2(Out.x, Out.z) * 180.0f / 3.14159265f, Sign * R.Final, 1e-3f) << R.pWhat;
        }
}

//------------------------------------------------------------------ awake

TEST(Varnox, AlertAwarenessFromSightAndNoise)
{
    lair L;
    const guid Activation = varnoxtest_Volume(vector3(0, 0, 2000), vector3(200, 200, 200));
    L.Spawn({harness_G("ActivationVolume", Activation), harness_G("DeathCinema", L.Cinema)});
    boss_harness::Enter(L.Dragon, STATE_ALERT);
    VarnoxAlertState* S = L.Alert();
    ASSERT_NE(S, nullptr);
    L.H.Step();
    EXPECT_TRUE(S->m_Watch.bActive);
    // No eyelid bones: the dragon sees nothing; still and silent it calms down.
    S->m_Watch.Awareness = 20.0f;
    L.Player->m_Noise = 0.5f; // counts as silence
    L.H.Run(1.0f);
    EXPECT_NEAR(S->m_Watch.Awareness, 15.0f, 0.2f);
    EXPECT_EQ(g_Hud.GetAwarenessMeter(), static_cast<s32>(S->m_Watch.Awareness));
    // Noise 1.0: +50 a second; at 100 the death cinema starts.
    L.Player->m_Noise = 1.0f;
    L.H.Run(1.0f);
    EXPECT_NEAR(S->m_Watch.Awareness, 65.0f, 0.5f);
    EXPECT_EQ(s_CinemaStarts, 0);
    L.H.Run(1.0f);
    EXPECT_GT(s_CinemaStarts, 0);
    // Seen and silent: +100 from sight, -5 for the quiet step.
    S->m_Watch.Awareness = 0.0f;
    L.Player->m_Noise = 0.0f;
    S->UpdateNoise(1.0f);
    EXPECT_EQ(S->m_Watch.Awareness, 0.0f);
}

TEST(Varnox, AlertTailStonesSwordsAndVolumes)
{
    lair L;
    const guid Activation = varnoxtest_Volume(vector3(0, 0, 2000), vector3(200, 200, 200));
    const guid Deactivation = varnoxtest_Volume(vector3(0, 0, 2100), vector3(200, 200, 200));
    L.Spawn({harness_G("ActivationVolume", Activation), harness_G("DeactivationVolume", Deactivation),
             harness_G("DeathCinema", L.Cinema)});
    boss_harness::Enter(L.Dragon, STATE_ALERT);
    VarnoxAlertState* S = L.Alert();
    L.H.Step();
    // In both volumes: still active.
    EXPECT_TRUE(S->m_Watch.bActive);
    // The tail volume was made and follows the (missing) tail bone to the origin.
    ASSERT_NE(S->m_Watch.TailVolume, 0u);
    // A stone does nothing; a sword hit starts the death cinema.
    boss_harness::Hit(L.Dragon, PLAYER_GUID, BOSS_PAIN_STONE);
    boss_harness::Hit(L.Dragon, PLAYER_GUID, 6);
    EXPECT_EQ(s_CinemaStarts, 0);
    boss_harness::Hit(L.Dragon, PLAYER_GUID, BOSS_PAIN_MELEE);
    EXPECT_EQ(s_CinemaStarts, 1);
    // Touching the tail: the cinema starts in that step.
    s_CinemaStarts = 0;
    L.Player->Move(vector3(0, 0, 0), TRUE);
    L.H.Step();
    EXPECT_GE(S->m_Watch.Awareness, 100.0f);
    EXPECT_EQ(s_CinemaStarts, 1);
    // A tail volume a state made goes with it.
    for (const char* pKey : {"VarnoxAlert", "VarnoxIdle"})
    {
        AIState* pOwn = L.Dragon->GetStateController()->CreateState(pKey);
        ASSERT_NE(pOwn, nullptr);
        varnox_watch& W = pKey[6] == 'A' ? static_cast<VarnoxAlertState*>(pOwn)->m_Watch
                                         : static_cast<VarnoxIdleState*>(pOwn)->m_Watch;
        W.bActive = TRUE;
        W.FollowTail(L.Dragon, radian3(0, 0, 0));
        const guid Tail = W.TailVolume;
        ASSERT_NE(g_ObjMgr.LockObjectEvenIfDeactivated(Tail), nullptr);
        delete pOwn;
        EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Tail), nullptr) << pKey;
    }
}

//------------------------------------------------------------------ asleep

TEST(Varnox, IdleReactsToNoiseWithCooldowns)
{
    lair L;
    L.Spawn({harness_I("IsActive", 1), harness_G("DeathCinema", L.Cinema)});
    VarnoxIdleState* S = L.Idle();
    ASSERT_NE(S, nullptr);
    L.H.AutoFinish(3);
    L.H.Step();
    EXPECT_EQ(boss_harness::Phase(L.Dragon), VARNOX_SNOOZING);
    // Quiet: -5 a second.
    S->m_Watch.Awareness = 10.0f;
    L.Player->m_Noise = 0.59f;
    L.H.Run(1.0f);
    EXPECT_NEAR(S->m_Watch.Awareness, 5.0f, 0.2f);
    // A step gain in (5, 25] gives a fidget, more a snort; neither lowers awareness.
    struct row
    {
        f32 Noise;
        f32 Dt;
        const char* pAnim;
    };
    for (const row& R : {row{1.0f, 0.2f, "action sleep_fidget1"}, row{1.0f, 0.6f, "action sleep_snort"}})
    {
        S->m_Watch.Awareness = 0.0f;
        L.Player->m_Noise = R.Noise;
        L.H.ClearLog();
        L.H.Step(R.Dt);
        EXPECT_NEAR(S->m_Watch.Awareness, 50.0f * R.Dt, 1e-4f);
        L.Player->m_Noise = 0.0f;
        L.H.Run(0.5f);
        const std::vector<std::string> G = L.H.Goals(L.Dragon);
        EXPECT_NE(std::find(G.begin(), G.end(), R.pAnim), G.end()) << R.pAnim;
    }
    // Crossing 50 plays the half waking; not again within 10 s.
    auto Wakes = [&] {
        const std::vector<std::string> G = L.H.Goals(L.Dragon);
        return std::count(G.begin(), G.end(), "action sleep_wake50");
    };
    L.H.ClearLog();
    S->m_Watch.Awareness = 49.0f;
    L.Player->m_Noise = 1.0f;
    L.H.Step(0.05f);
    L.Player->m_Noise = 0.0f;
    L.H.Run(1.0f);
    EXPECT_EQ(Wakes(), 1);
    S->m_Watch.Awareness = 49.0f;
    L.Player->m_Noise = 1.0f;
    L.H.Step(0.05f);
    L.Player->m_Noise = 0.0f;
    L.H.Run(1.0f);
    EXPECT_EQ(Wakes(), 1);
    // A stone leaves it asleep; a sword wakes it for good.
    boss_harness::Hit(L.Dragon, PLAYER_GUID, BOSS_PAIN_STONE);
    EXPECT_LT(S->m_Watch.Awareness, 100.0f);
    boss_harness::Hit(L.Dragon, PLAYER_GUID, BOSS_PAIN_MELEE);
    L.H.Step();
    EXPECT_GT(s_CinemaStarts, 0);
}

TEST(Varnox, IdleFidgetAnimatesTheTreasure)
{
    lair L;
    const guid Volume = varnoxtest_Volume(vector3(0, 0, 2000), vector3(100, 100, 100));
    rigid_instance* Treasure = varnoxtest_Rigid(vector3(500, 0, 0));
    L.Spawn({harness_I("IsActive", 1), harness_I("FidgetCount", 1), harness_G("Fidget0Volume", Volume),
             harness_G("Fidget0Treasure", Treasure->GetGuid())});
    VarnoxIdleState* S = L.Idle();
    L.H.Step();
    ASSERT_EQ(boss_harness::Phase(L.Dragon), VARNOX_SNOOZING);
    // Unarmed (no settings key arms it): standing in the volume does nothing.
    L.H.Run(0.3f);
    EXPECT_EQ(boss_harness::Phase(L.Dragon), VARNOX_SNOOZING);
    prop_query Q;
    Q.SetInt(2);
    ASSERT_TRUE(S->SetProperty("VarnoxIdle\\Fidget 0\\Flags", Q));
    L.H.Step();
    EXPECT_EQ(boss_harness::Phase(L.Dragon), VARNOX_RESTLESS);
    EXPECT_EQ(S->m_Fidgets[0].Flags & 2, 0);
    boss_harness::Finish(L.Dragon);
    L.H.Step();
    EXPECT_EQ(boss_harness::Phase(L.Dragon), VARNOX_SNOOZING);
    EXPECT_TRUE(Treasure->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    // Staying in the volume does not fire it again.
    L.H.Run(0.3f);
    EXPECT_EQ(boss_harness::Phase(L.Dragon), VARNOX_SNOOZING);
    // The restless animation by its draw.
    EXPECT_STREQ(S->GetPhaseName(VARNOX_ALMOST_WAKING), "Almost Wakid");
    EXPECT_STREQ(S->GetPhaseName(3), "Unknown Phase");
}
