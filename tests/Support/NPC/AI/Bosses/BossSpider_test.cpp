// The boss spider on the state harness: it hangs while a minion lives (a
// removed one keeps it hanging, none lets it go at once), cuts its web and
// strikes; each form's pain filter hit by hit with the stun answered to a
// refused melee hit; the minion list from the level record and the editor.
#include "boss_harness.h"

#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/NPC/AI/Bosses/BossSpiderAttackState.h"
#include "Support/NPC/AI/Bosses/BossSpiderIdleState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_SpiderBody = {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "COMBAT_IDLE", "TAUNT",
                                               "STRAFE_LEFT", "ARMORED_FLINCH", "FLINCH_BACK", "CutWeb:SPECIAL",
                                               "HangingIdle:SPECIAL"};

std::vector<harness_setting> spidertest_Minions(const std::vector<guid>& Minions)
{
    std::vector<harness_setting> S = {harness_I("MinionCount", static_cast<s32>(Minions.size()))};
    for (size_t i = 0; i < Minions.size(); i++)
        S.push_back(harness_G(("Minion" + std::to_string(i)).c_str(), Minions[i]));
    return S;
}
} // namespace

// Minion count 0: the web is cut on the first update and a strike follows at
// once, the player becoming the target though none was given; a living
// minion keeps the spider hanging (500 up) until it dies; a removed minion
// keeps it hanging for good.
TEST(BossSpider, HangsWhileAMinionLivesThenCutsTheWebAndStrikes)
{
    boss_harness H;
    H.Creature("BossSpiderWild", s_SpiderBody, {"BossSpiderIdle", "BossSpiderWildAttack"});
    H.Creature("GreenSpider", {"IDLE", "WALK"}, {"Idle"});
    mind_player* Pl = boss_harness::FixedPlayer(vector3(0, 0, 400));
    ASSERT_NE(Pl, nullptr);
    H.NavPoint(vector3(0, 0, 0), 2000.0f);

    {
        NPCObject* Boss = H.Npc("BossSpiderWild", vector3(0, 0, 0), spidertest_Minions({}));
        ASSERT_NE(Boss, nullptr);
        H.AutoFinish(3);
        H.Run(0.5f);
        EXPECT_EQ(H.States(Boss), (std::vector<std::string>{"BossSpiderIdle", "BossSpiderWildAttack"}));
        const std::vector<std::string> Goals = H.Goals(Boss);
        const auto Cut = std::find(Goals.begin(), Goals.end(), "action CutWeb");
        ASSERT_NE(Cut, Goals.end());
        ASSERT_NE(Cut + 1, Goals.end());
        EXPECT_EQ(*(Cut + 1), "action ATTACK");
        EXPECT_EQ(Boss->GetStateController()->GetOwnTargetGuid(), Pl->GetGuid());
    }

    NPCObject* Alive = H.Npc("GreenSpider", vector3(1000, 0, 0));
    // A minion removed from the level: its GUID names no object any more.
    const guid Gone = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
    g_ObjMgr.DestroyObject(Gone);
    NPCObject* Boss1 = H.Npc("BossSpiderWild", vector3(0, 0, 0), spidertest_Minions({Alive->GetGuid()}));
    NPCObject* Boss2 = H.Npc("BossSpiderWild", vector3(0, 0, 0), spidertest_Minions({Gone}));
    H.Run(1.0f);
    EXPECT_EQ(H.StateName(Boss1), "BossSpiderIdle");
    EXPECT_EQ(H.StateName(Boss2), "BossSpiderIdle");
    EXPECT_EQ(H.Head(Boss1), "action HangingIdle");
    const vector3 Hang = Boss1->GetPhysController()->GetAnimPlayer()->m_RootOffset;
    EXPECT_FLOAT_EQ(Hang.y, 500.0f);
    EXPECT_FLOAT_EQ(Hang.x, 0.0f);

    Alive->SetHealth(0.0f);
    H.Run(2.0f);
    EXPECT_EQ(H.StateName(Boss1), "BossSpiderWildAttack");
    EXPECT_EQ(H.StateName(Boss2), "BossSpiderIdle") << "a removed minion never counts as dead";
}

// Each form's filter, hit by hit: which pain types hurt, which are made
// harmless (an armoured flinch), and which refused hits are answered with a
// stun at the attacker; a Wicked spider's frozen hit ends the freeze.
TEST(BossSpider, EachFormIsHurtOnlyByItsOwnPainTypes)
{
    const struct
    {
        const char* pState;
        s32 Type;
        bool bFrozen;
        bool bHurts;
        bool bAnswered;
    } Rows[] = {
        {"BossSpiderWickedAttack", 18, false, true, false},  {"BossSpiderWickedAttack", 1, false, false, true},
        {"BossSpiderWickedAttack", 1, true, true, false},    {"BossSpiderWickedAttack", 4, true, true, false},
        {"BossSpiderWickedAttack", 2, true, false, true},    {"BossSpiderWickedAttack", 3, false, false, false},
        {"BossSpiderWildAttack", 1, false, true, false},     {"BossSpiderWildAttack", 4, false, true, false},
        {"BossSpiderWildAttack", 2, false, false, true},     {"BossSpiderWildAttack", 5, false, false, true},
        {"BossSpiderWildAttack", 7, false, false, true},     {"BossSpiderWrathAttack", 19, false, true, false},
        {"BossSpiderWrathAttack", 18, false, false, false},  {"BossSpiderWrathAttack", 3, false, false, false},
        {"BossSpiderWrathAttack", 1, false, false, true},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(std::string(R.pState) + " type " + std::to_string(R.Type) + (R.bFrozen ? " frozen" : ""));
        boss_harness H;
        const std::string Form = std::string(R.pState).substr(0, std::string(R.pState).size() - 6);
        H.Creature(Form.c_str(), s_SpiderBody, {R.pState});
        mind_player* Pl = H.Player(vector3(0, 0, 150));
        NPCObject* Boss = H.Npc(Form.c_str(), vector3(0, 0, 0));
        ASSERT_NE(Boss, nullptr);
        H.Step();
        ASSERT_EQ(H.StateName(Boss), R.pState);
        Boss->SetFreezeTimer(R.bFrozen ? 5.0f : 0.0f);
        mind_Log().clear();
        const PainInfo Pain = boss_harness::Hit(Boss, Pl->GetGuid(), R.Type);
        EXPECT_EQ(Pain.m_DamageFactor > 0.0f, R.bHurts);
        auto* S = boss_harness::StateOf<BossSpiderAttackState>(Boss, R.pState);
        EXPECT_EQ(S->WasHitRefused() == TRUE, !R.bHurts);
        const bool bAnswered = std::find(mind_Log().begin(), mind_Log().end(), "player pain 12 from npc") != mind_Log().end();
        EXPECT_EQ(bAnswered, R.bAnswered);
        if (R.bFrozen && R.bHurts)
        {
            EXPECT_EQ(Boss->GetFreezeTimer(), 0.0f) << "the hit ends the freeze";
        }
        if (!R.bHurts)
        {
            // The refused hit's reaction is the armoured flinch.
            H.Step();
            EXPECT_EQ(H.Head(Boss), "action ARMORED_FLINCH");
        }
    }
}

// The minion list: three from the level record in order; the editor count
// cuts or grows it (empty GUIDs keep the boss waiting); negative is 0 and a
// count past 64 is held there.
TEST(BossSpider, MinionListFromTheRecordAndTheEditor)
{
    boss_harness H;
    H.Creature("BossSpiderWicked", s_SpiderBody, {"BossSpiderIdle", "BossSpiderWickedAttack"});
    NPCObject* Boss = H.Npc("BossSpiderWicked", vector3(0, 0, 0), spidertest_Minions({0x11, 0x22, 0x33}));
    auto* S = boss_harness::StateOf<BossSpiderIdleState>(Boss, "BossSpiderIdle");
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetMinions(), (std::vector<guid>{0x11, 0x22, 0x33}));

    prop_query Q;
    Q.SetInt(2);
    EXPECT_TRUE(S->SetProperty("BossSpiderIdle\\Minion Count", Q));
    EXPECT_EQ(S->GetMinions(), (std::vector<guid>{0x11, 0x22}));
    Q.SetInt(4);
    EXPECT_TRUE(S->SetProperty("BossSpiderIdle\\Minion Count", Q));
    EXPECT_EQ(S->GetMinions(), (std::vector<guid>{0x11, 0x22, 0, 0}));
    Q.SetGuid(0x44);
    EXPECT_TRUE(S->SetProperty("BossSpiderIdle\\Minion 3", Q));
    Q.SetFloat(1.0f);
    EXPECT_FALSE(S->SetProperty("BossSpiderIdle\\Minion 3", Q)) << "a value of another kind is refused";
    prop_query Out;
    ASSERT_TRUE(S->GetProperty(&Out, "BossSpiderIdle\\Minion 3"));
    EXPECT_EQ(Out.Data.Guid, 0x44u);
    Q.SetInt(-3);
    EXPECT_TRUE(S->SetProperty("BossSpiderIdle\\Minion Count", Q));
    EXPECT_TRUE(S->GetMinions().empty());
    Q.SetInt(100000);
    EXPECT_TRUE(S->SetProperty("BossSpiderIdle\\Minion Count", Q));
    EXPECT_EQ(S->GetMinions().size(), 64u);

    NPCObject* Many = H.Npc("BossSpiderWicked", vector3(0, 0, 0), {harness_I("MinionCount", 1000)});
    EXPECT_EQ(boss_harness::StateOf<BossSpiderIdleState>(Many, "BossSpiderIdle")->GetMinions().size(), 64u);
    NPCObject* Negative = H.Npc("BossSpiderWicked", vector3(0, 0, 0), {harness_I("MinionCount", -5)});
    EXPECT_TRUE(boss_harness::StateOf<BossSpiderIdleState>(Negative, "BossSpiderIdle")->GetMinions().empty());
}
