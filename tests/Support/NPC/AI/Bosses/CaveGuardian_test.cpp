// The cave guardian on the state harness: the combo rows at their exact
// health bounds, the first combo at once with the default delay, the
// speed-up, the minions counted by health and called back 7 s after a full
// stand-up, and the ranged state that shoots whatever the range.
#include "boss_harness.h"

#include "Support/NPC/AI/Bosses/CaveGuardianAttackState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_GuardianBody = {
    "IDLE", "WALK", "RUN", "JOG", "ATTACK", "COMBAT_IDLE", "RANGED_IDLE", "RANGED_ATTACK", "FLINCH_BACK",
    "stand_up:SPECIAL", "stand_attack:SPECIAL", "claw:SPECIAL", "bite:SPECIAL", "turn_left:SPECIAL",
    "turn_right:SPECIAL"};
} // namespace

// The rows change at exactly 0.75, 0.5 and 0.25 of the health.
TEST(CaveGuardian, ComboRowByHealthFraction)
{
    const struct
    {
        f32 h;
        s32 Row;
    } Rows[] = {{1.0f, 0}, {0.76f, 0}, {0.75f, 1}, {0.51f, 1}, {0.5f, 2}, {0.26f, 2}, {0.25f, 3}, {0.0f, 3}};
    for (const auto& R : Rows)
        EXPECT_EQ(CaveGuardianAttackState::ComboRow(R.h), R.Row) << R.h;
}

// With the default delay of -1 and the target in reach ahead, the first
// combo starts at once: a stand-up and the stand attack at full health; at a
// quarter of its health the four-step row (claw, bite, claw, stand attack),
// played 1.25 times as fast.
TEST(CaveGuardian, FirstComboAtOnceLongerAndFasterWhenHurt)
{
    const struct
    {
        f32 h;
        std::vector<std::string> Want;
        f32 Speed;
    } Rows[] = {{1.0f, {"action stand_up", "action stand_attack"}, 1.0f},
                {0.25f,
                 {"action claw", "action bite", "action claw", "action stand_up", "action stand_attack"},
                 1.25f}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.h);
        boss_harness H;
        H.Creature("StoneGiant", s_GuardianBody, {"CaveGuardianAttack"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 300));
        NPCObject* G = H.Npc("StoneGiant", vector3(0, 0, 0));
        G->SetHealth(G->GetMaxHealth() * R.h);
        H.Step();
        state_harness::Target(G, Pl->GetGuid());
        H.AutoFinish(3);
        H.Run(1.0f);
        ASSERT_EQ(state_harness::StateName(G), "CaveGuardianAttack");
        std::vector<std::string> Goals = H.Goals(G);
        Goals.resize(std::min(Goals.size(), R.Want.size()));
        EXPECT_EQ(Goals, R.Want);
        EXPECT_FLOAT_EQ(G->GetAnimSpeed(), R.Speed);
    }
}

// Three minion records: one counts at full health, two at half, three at
// none. With its minions down the guardian stands up and calls (then the
// stand attack), and they come back at their spawn volume 7 s after the call.
TEST(CaveGuardian, CallsItsMinionsBackSevenSecondsAfterAStandUp)
{
    boss_harness H;
    H.Creature("StoneGiant", s_GuardianBody, {"CaveGuardianMinionAttack"});
    H.Creature("LittleRockBadger", {"IDLE", "WALK"}, {"Idle"});
    H.NavPoint(vector3(0, 0, 0), 3000.0f);
    mind_player* Pl = H.Player(vector3(0, 0, 300));
    NPCObject* M[3];
    for (s32 i = 0; i < 3; i++)
        M[i] = H.Npc("LittleRockBadger", vector3(1000.0f + 100.0f * i, 0, 0));
    const guid Spawn = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
    static_cast<volume*>(g_ObjMgr.LockObject(Spawn))->SetPlacement(vector3(-700, 0, 50), vector3(10, 10, 10), radian3(0, 0, 0));
    std::vector<harness_setting> Settings = {harness_I("SpawnInfoCount", 3)};
    for (s32 i = 0; i < 3; i++)
    {
        Settings.push_back(harness_G(("SpawnMinion" + std::to_string(i)).c_str(), M[i]->GetGuid()));
        Settings.push_back(harness_G(("SpawnVolume" + std::to_string(i)).c_str(), Spawn));
    }
    NPCObject* G = H.Npc("StoneGiant", vector3(0, 0, 0), Settings);
    auto* S = boss_harness::StateOf<CaveGuardianMinionAttackState>(G, "CaveGuardianMinionAttack");
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(S->GetMinions().Count(), 3);
    const struct
    {
        f32 h;
        s32 n;
    } Counts[] = {{1.0f, 1}, {0.5f, 2}, {0.0f, 3}};
    for (const auto& C : Counts)
    {
        G->SetHealth(G->GetMaxHealth() * C.h);
        EXPECT_EQ(S->CountedRecords(), C.n) << C.h;
    }
    G->SetHealth(G->GetMaxHealth());

    H.Step();
    state_harness::Target(G, Pl->GetGuid());
    H.AutoFinish(3);
    H.Run(1.0f);
    EXPECT_FALSE(S->IsCalling()) << "the first minion lives";
    // Dead and gone from play (flagged dead).
    M[0]->SetHealth(0.0f);
    M[0]->SetControlFlags(M[0]->GetControlFlags() | NPC_CF_REMOVED);
    H.ClearLog();
    H.Run(1.0f);
    EXPECT_TRUE(S->IsCalling());
    const std::vector<std::string> Goals = H.Goals(G);
    ASSERT_GE(Goals.size(), 2u);
    EXPECT_EQ(Goals[0], "action stand_up");
    EXPECT_EQ(Goals[1], "action stand_attack");
    H.Run(5.5f);
    EXPECT_LE(M[0]->GetHealth(), 0.0f) << "not before 7 s";
    H.Run(1.0f);
    EXPECT_FALSE(S->IsCalling());
    EXPECT_GT(M[0]->GetHealth(), 0.0f);
    EXPECT_EQ(M[0]->GetMoveTarget().x, -700.0f);
}

// The ranged state shoots whenever its timer allows, however far the target
// (its range is never tested); its accuracy path keeps the '%'.
TEST(CaveGuardian, RangedShootsWhateverTheRange)
{
    boss_harness H;
    H.Creature("StoneGiant", s_GuardianBody, {"CaveGuardianRangedAttack"});
    mind_player* Pl = H.Player(vector3(0, 0, 9000));
    NPCObject* G = H.Npc("StoneGiant", vector3(0, 0, 0), {harness_F("CaveGuardianRangedAttackDelay", 1.0)});
    H.Step();
    state_harness::Target(G, Pl->GetGuid());
    H.AutoFinish(3);
    H.Run(4.0f);
    ASSERT_EQ(state_harness::StateName(G), "CaveGuardianRangedAttack");
    const std::vector<std::string> Goals = H.Goals(G);
    EXPECT_GE(std::count(Goals.begin(), Goals.end(), "action RANGED_ATTACK"), 2);
    EXPECT_EQ(G->GetWeaponMode() == 2 || G->GetHeldProps() == nullptr, true);

    AIState* S = state_harness::Current(G);
    prop_query Q;
    Q.SetInt(55);
    EXPECT_TRUE(S->SetProperty("CaveGuardianRangedAttack\\Ranged Attack Accuracy(1-100%)", Q));
    prop_query Out;
    ASSERT_TRUE(S->GetProperty(&Out, "CaveGuardianRangedAttack\\Ranged Attack Accuracy(1-100%)"));
    EXPECT_EQ(Out.Data.Int, 55);
}
