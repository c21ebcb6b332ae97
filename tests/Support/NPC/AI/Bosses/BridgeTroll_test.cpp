// The bridge troll on the state harness: the attack choice by health tier,
// the anger from hits (armour stops it, the tier divides it) and the full
// meter held until the charge ends, the pillar that captures the charge, the
// four stalactites after a jump smash, the first attack a ground pound, and
// the alert after 30 s with nothing sensed.
#include "boss_harness.h"

#include "Support/NPC/AI/Bosses/BridgeTrollAttackState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/Projectiles/Projectile.h"
#include "q_random.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const std::vector<std::string> s_TrollBody = {
    "IDLE", "WALK", "RUN", "ATTACK", "COMBAT_IDLE", "FLINCH_BACK", "ALERT_IDLE", "LookAround:SPECIAL",
    "SlapLow:SPECIAL", "GroundSmash:SPECIAL", "JumpSmash:SPECIAL", "ChargeAttack:SPECIAL", "Yell:SPECIAL"};

struct troll_fixture
{
    boss_harness H;
    mind_player* Pl = nullptr;
    NPCObject* Troll = nullptr;
    BridgeTrollAttackState* S = nullptr;

    explicit troll_fixture(const vector3& PlayerAt = vector3(0, 0, 150), const std::vector<harness_setting>& Settings = {})
    {
        H.Creature("BridgeTroll", s_TrollBody, {"BridgeTrollAttack", "Alert"});
        Pl = boss_harness::FixedPlayer(PlayerAt);
        Troll = H.Npc("BridgeTroll", vector3(0, 0, 0), Settings);
        S = boss_harness::StateOf<BridgeTrollAttackState>(Troll, "BridgeTrollAttack");
    }
    guid Volume(const vector3& At, const vector3& Half = vector3(1, 1, 1))
    {
        const guid g = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
        static_cast<volume*>(p)->SetPlacement(At, Half, radian3(0, 0, 0));
        return g;
    }
};
} // namespace

// Full health: only the slap and the taunt, even odds; at a third of the
// health or less each of the four a quarter; with no attacks left the pound.
TEST(BridgeTroll, AttackChoiceWidensAsHealthDrops)
{
    troll_fixture F;
    ASSERT_NE(F.S, nullptr);
    q_srand(7);
    const struct
    {
        f32 Divisor; // health = maximum / divisor
        std::map<s32, f64> Want;
    } Rows[] = {{1.0f, {{BRIDGETROLL_SLAP, 0.5}, {BRIDGETROLL_TAUNT, 0.5}}},
                {1.6f, {{BRIDGETROLL_SLAP, 1 / 3.0}, {BRIDGETROLL_TAUNT, 1 / 3.0}, {BRIDGETROLL_VERTICAL_SMASH, 1 / 3.0}}},
                {3.0f,
                 {{BRIDGETROLL_SLAP, 0.25}, {BRIDGETROLL_TAUNT, 0.25}, {BRIDGETROLL_VERTICAL_SMASH, 0.25},
                  {BRIDGETROLL_JUMP_SMASH, 0.25}}}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.Divisor);
        F.Troll->SetHealth(F.Troll->GetMaxHealth() / R.Divisor);
        F.S->SetAttacksUntilPound(1000000);
        std::map<s32, s32> Seen;
        const s32 n = 8000;
        for (s32 i = 0; i < n; i++)
            Seen[F.S->AttackChoice()]++;
        EXPECT_EQ(Seen.size(), R.Want.size());
        for (const auto& [Phase, Share] : R.Want)
            EXPECT_NEAR(Seen[Phase] / static_cast<f64>(n), Share, 0.025) << Phase;
    }
    F.S->SetAttacksUntilPound(0);
    EXPECT_EQ(F.S->AttackChoice(), BRIDGETROLL_POUND);
}

// Anger: a hit adds 60 / (tier + 1) (20 at tier 2) unless the armour stopped
// it; it decays by half a point a second, but a full meter holds until the
// charge's goal ends; the meter shows on the HUD boss meter.
TEST(BridgeTroll, AngerFromHitsHoldsFullUntilTheChargeEnds)
{
    troll_fixture F(vector3(0, 0, 150));
    F.H.Step();
    state_harness::Target(F.Troll, F.Pl->GetGuid());
    F.H.Step();
    ASSERT_EQ(state_harness::StateName(F.Troll), "BridgeTrollAttack");
    F.Troll->SetHealth(F.Troll->GetMaxHealth() * 0.3f);
    F.S->AttackChoice(); // tier 2 from now on
    ASSERT_EQ(F.S->GetHealthTier(), 2);
    F.S->SetAnger(0.0f);
    PainInfo Armour(F.Pl->GetGuid(), 0, 0, 0, 5.0f, 1.0f, 1.0f, 1);
    Armour.m_BlockResult = 3;
    F.S->OnPain(F.Pl->GetGuid(), Armour);
    EXPECT_FLOAT_EQ(F.S->GetAnger(), 0.0f);
    PainInfo Hit(F.Pl->GetGuid(), 0, 0, 0, 5.0f, 1.0f, 1.0f, 1);
    F.S->OnPain(F.Pl->GetGuid(), Hit);
    EXPECT_FLOAT_EQ(F.S->GetAnger(), 20.0f);
    F.H.Run(2.0f);
    EXPECT_NEAR(F.S->GetAnger(), 19.0f, 0.05f);

    F.S->SetAnger(150.0f);
    F.H.Run(3.0f);
    EXPECT_FLOAT_EQ(F.S->GetAnger(), 100.0f) << "a full meter does not decay";
}

// The charge target: the player's place, or the pillar in the cone round the
// player's direction; of two in the cone the higher number; a fudge of 0
// takes only a pillar exactly on the line.
TEST(BridgeTroll, PillarInTheConeCapturesTheCharge)
{
    troll_fixture F(vector3(0, 0, 1000));
    const guid OnLine = F.Volume(vector3(0, 0, 2000));
    const guid Off5 = F.Volume(vector3(2000 * std::sin(0.0873f), 0, 2000 * std::cos(0.0873f))); // about 5 degrees
    const guid Off30 = F.Volume(vector3(1000, 0, 1732));
    const struct
    {
        const char* pName;
        s32 Fudge;
        guid P1, P2, P3;
        vector3 Want;
    } Rows[] = {
        {"none in the cone", 10, Off30, 0, 0, vector3(0, 0, 1000)},
        {"one in the cone", 10, Off30, OnLine, 0, vector3(0, 0, 2000)},
        {"the higher number wins", 10, OnLine, Off5, Off30, g_ObjMgr.LockObject(Off5)->GetPosition()},
        {"fudge 0 takes the exact line", 0, OnLine, Off5, 0, vector3(0, 0, 2000)},
        {"fudge 0 misses 5 degrees", 0, Off5, 0, 0, vector3(0, 0, 1000)},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        F.S->m_PillarLockonFudge = R.Fudge;
        F.S->m_Pillars[0] = R.P1;
        F.S->m_Pillars[1] = R.P2;
        F.S->m_Pillars[2] = R.P3;
        F.S->PlaceChargeTarget(TRUE);
        object* pTarget = g_ObjMgr.LockObject(F.S->GetChargeTarget());
        ASSERT_NE(pTarget, nullptr);
        EXPECT_NEAR(pTarget->GetPosition().x, R.Want.x, 0.01f);
        EXPECT_NEAR(pTarget->GetPosition().z, R.Want.z, 0.01f);
    }
}

// After a jump smash: four falling stalactites, each from 1000 to 1500 cm
// above its drop point at the volume's height; the first 50 cm off the
// player in X and Z, the others inside the volume's box. No volume, no rock.
TEST(BridgeTroll, FourStalactitesFallAfterAJumpSmash)
{
    troll_fixture F(vector3(300, 0, 400));
    auto Launched = [] {
        std::vector<Projectile*> Out;
        const s32 Depth = g_ObjMgr.StartTypeLoop(PROJECTILE_TYPE_ID);
        while (const guid g = g_ObjMgr.GetNextGuidInTypeLoop())
            Out.push_back(static_cast<Projectile*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)));
        g_ObjMgr.EndTypeLoop(Depth);
        return Out;
    };
    F.S->DropStalactites();
    EXPECT_TRUE(Launched().empty()) << "no volume, no rock";
    F.S->m_StalactiteVolume = F.Volume(vector3(0, 20, 0), vector3(500, 10, 400));
    F.S->DropStalactites();
    const std::vector<Projectile*> Rocks = Launched();
    ASSERT_EQ(Rocks.size(), 4u);
    bool bFirst = false;
    for (Projectile* p : Rocks)
    {
        const vector3& To = p->GetTarget();
        const vector3& From = p->GetPosition();
        EXPECT_FLOAT_EQ(To.y, 20.0f);
        EXPECT_GE(From.y - To.y, 1000.0f);
        EXPECT_LE(From.y - To.y, 1500.0f);
        EXPECT_FLOAT_EQ(From.x, To.x);
        if (To.x == 250.0f && To.z == 350.0f)
            bFirst = true;
        else
        {
            EXPECT_GE(To.x, -500.0f);
            EXPECT_LE(To.x, 500.0f);
            EXPECT_GE(To.z, -400.0f);
            EXPECT_LE(To.z, 400.0f);
        }
    }
    EXPECT_TRUE(bFirst) << "the first rock falls beside the player";
}

// The first attack ever is a ground pound (nothing counted yet), then
// 2 x tier + 1 attacks or taunts before the next; after 30 s with nothing
// sensed and no target the troll asks for its alert state.
TEST(BridgeTroll, PoundsFirstAndGoesAlertWhenNothingIsSensed)
{
    troll_fixture F(vector3(0, 0, 150));
    F.H.Step();
    state_harness::Target(F.Troll, F.Pl->GetGuid());
    F.H.AutoFinish(4);
    F.H.Run(3.0f);
    ASSERT_EQ(state_harness::StateName(F.Troll), "BridgeTrollAttack");
    const std::vector<std::string> Goals = F.H.Goals(F.Troll);
    const auto First = std::find_if(Goals.begin(), Goals.end(), [](const std::string& g) {
        return g == "action GroundSmash" || g == "action SlapLow" || g == "action Yell";
    });
    ASSERT_NE(First, Goals.end());
    EXPECT_EQ(*First, "action GroundSmash");
    EXPECT_EQ(F.S->GetAttacksUntilPound() >= 0, true);

    state_harness::Target(F.Troll, 0);
    F.Troll->GetStateController()->SetTargetGuid(0);
    F.H.Run(25.0f);
    EXPECT_EQ(state_harness::StateName(F.Troll), "BridgeTrollAttack");
    F.H.Run(10.0f);
    EXPECT_EQ(state_harness::StateName(F.Troll), "Alert");
}
