// The wight boss on the state harness: its opening (the warning, the draw
// unless drawn, the wait), the summoning at the first wait when its minions
// are down and never with an empty list, the fixed 500 cm line between
// closing and casting, and the minion count from the editor.
#include "boss_harness.h"

#include "Support/NPC/AI/Bosses/WightBossAttackState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_WightBody = {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "COMBAT_IDLE", "CAST_ATTACK",
                                              "DRAW_MELEE_WEAPON", "SPAWN"};

struct wight_fixture
{
    boss_harness H;
    mind_player* Pl = nullptr;
    NPCObject* Boss = nullptr;
    WightBossAttackState* S = nullptr;

    wight_fixture(const vector3& PlayerAt, const std::vector<harness_setting>& Settings, s32 nMinions = 0)
    {
        H.Creature("WightBoss", s_WightBody, {"WightBossAttack"});
        H.Creature("WightWarrior", {"IDLE", "WALK", "SPAWN"}, {"Idle"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        Pl = H.Player(PlayerAt);
        std::vector<harness_setting> All = Settings;
        if (nMinions > 0)
        {
            const guid Spawn = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
            static_cast<volume*>(g_ObjMgr.LockObject(Spawn))->SetPlacement(vector3(800, 0, -300), vector3(10, 10, 10), radian3(0, 0, 0));
            All.push_back(harness_I("SpawnInfoCount", nMinions));
            for (s32 i = 0; i < nMinions; i++)
            {
                NPCObject* m = H.Npc("WightWarrior", vector3(2000.0f + 100.0f * i, 0, 0));
                Minions.push_back(m);
                All.push_back(harness_G(("SpawnMinion" + std::to_string(i)).c_str(), m->GetGuid()));
                All.push_back(harness_G(("SpawnVolume" + std::to_string(i)).c_str(), Spawn));
            }
        }
        Boss = H.Npc("WightBoss", vector3(0, 0, 0), All);
        S = boss_harness::StateOf<WightBossAttackState>(Boss, "WightBossAttack");
        H.Step();
        state_harness::Target(Boss, Pl->GetGuid());
    }
    std::vector<NPCObject*> Minions;
};
} // namespace

// The first active phase is the warning (message 1), even with the target
// near; then the draw when the weapon is not drawn, else straight to the wait.
TEST(WightBoss, OpensWithTheWarningThenDrawsUnlessDrawn)
{
    for (s32 Mode : {0, 1})
    {
        SCOPED_TRACE(Mode);
        wight_fixture F(vector3(0, 0, 300), {});
        F.Boss->SetWeaponMode(Mode);
        F.H.AutoFinish(3);
        F.H.ClearLog();
        F.H.Run(0.5f);
        ASSERT_EQ(state_harness::StateName(F.Boss), "WightBossAttack");
        std::vector<std::string> Goals = F.H.Goals(F.Boss);
        ASSERT_GE(Goals.size(), 2u);
        EXPECT_EQ(Goals[0], "message 1");
        EXPECT_EQ(Goals[1], Mode == 1 && F.Boss->GetWeaponMode() == 1 ? "action COMBAT_IDLE" : "action DRAW_MELEE_WEAPON");
    }
}

// With its minions down the first wait summons (a cast), and they come back
// at the spawn volume playing SPAWN; an empty list never summons.
TEST(WightBoss, SummonsItsDownedMinionsButNeverWithAnEmptyList)
{
    {
        wight_fixture F(vector3(0, 0, 600), {harness_F("WightBossAttackDelay", 50.0)}, 2);
        for (NPCObject* m : F.Minions)
            m->SetHealth(0.0f), m->SetControlFlags(m->GetControlFlags() | NPC_CF_REMOVED);
        F.H.AutoFinish(3);
        F.H.Run(1.0f);
        EXPECT_NE(F.H.FirstFrameIn(F.Boss, WIGHTBOSS_SUMMON), -1);
        for (NPCObject* m : F.Minions)
        {
            EXPECT_GT(m->GetHealth(), 0.0f);
            EXPECT_EQ(m->GetMoveTarget().x, 800.0f);
        }
    }
    {
        wight_fixture F(vector3(0, 0, 600), {harness_F("WightBossAttackDelay", 50.0)});
        F.H.AutoFinish(3);
        F.H.Run(3.0f);
        EXPECT_EQ(F.H.FirstFrameIn(F.Boss, WIGHTBOSS_SUMMON), -1);
    }
}

// Once its turn timer reaches the delay it closes in when nearer than the
// fixed 500 (the inherited idle radius) and casts from farther, whatever its
// own idle radius.
TEST(WightBoss, ClosesWithinFiveHundredCastsBeyond)
{
    const struct
    {
        f32 Dist;
        s32 Want;
    } Rows[] = {{400.0f, WIGHTBOSS_CLOSE}, {700.0f, WIGHTBOSS_CAST}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.Dist);
        wight_fixture F(vector3(0, 0, R.Dist),
                        {harness_F("WightBossAttackDelay", 0.5), harness_F("WightBossAttackIdleRadius", 900.0)});
        F.Boss->SetWeaponMode(1);
        F.H.AutoFinish(3);
        F.H.Run(2.0f);
        const s32 Close = F.H.FirstFrameIn(F.Boss, WIGHTBOSS_CLOSE), Cast = F.H.FirstFrameIn(F.Boss, WIGHTBOSS_CAST);
        if (R.Want == WIGHTBOSS_CLOSE)
        {
            EXPECT_NE(Close, -1);
            EXPECT_EQ(Cast, -1);
        }
        else
        {
            EXPECT_NE(Cast, -1);
            EXPECT_EQ(Close, -1);
        }
    }
}

// "Minion Count" -3 empties the list; 2 to 5 keeps the first two records.
TEST(WightBoss, MinionCountFromTheEditor)
{
    wight_fixture F(vector3(0, 0, 600), {}, 2);
    const guid First = F.S->GetMinions()[0].Minion;
    prop_query Q;
    Q.SetInt(5);
    EXPECT_TRUE(F.S->SetProperty("WightBossAttack\\Minion Count", Q));
    ASSERT_EQ(F.S->GetMinions().Count(), 5);
    EXPECT_EQ(F.S->GetMinions()[0].Minion, First);
    EXPECT_EQ(F.S->GetMinions()[4].Minion, 0u);
    Q.SetInt(-3);
    EXPECT_TRUE(F.S->SetProperty("WightBossAttack\\Minion Count", Q));
    EXPECT_EQ(F.S->GetMinions().Count(), 0);
    Q.SetFloat(2.0f);
    EXPECT_FALSE(F.S->SetProperty("WightBossAttack\\Minion Count", Q));
}
