// The elf guard's attack on the state harness: the alarm that gives every
// listed guard the intruder's place, none without a list, one message per
// listing, and the guard count held between 0 and 64.
#include "state_harness.h"

#include "Support/NPC/AI/ElfCommonAttackState.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const std::vector<std::string> s_Elf = {"IDLE", "WALK", "RUN", "JOG", "ATTACK", "COMBAT_IDLE", "TAUNT"};

struct elf_post
{
    state_harness H;
    mind_player* pPlayer = nullptr;

    elf_post()
    {
        H.Creature("ElfCommon", s_Elf, {"Idle", "ElfCommonAttackState"});
        H.NavPoint(vector3(0, 0, 0), 3000.0f);
        pPlayer = H.Player(vector3(700, 0, 900));
    }
    static ElfCommonAttackState* State(NPCObject* p)
    {
        return static_cast<ElfCommonAttackState*>(p->GetStateController()->FindStateByName("ElfCommonAttack"));
    }
    // The elf sees the player and turns on him.
    void Spot(NPCObject* p)
    {
        state_harness::Target(p, pPlayer->GetGuid());
        state_harness::Enter(p, STATE_ATTACK);
    }
};
} // namespace

// Two guards listed: entering its attack the elf gives both the player's
// place as their best guess; with the count 0 they learn nothing.
TEST(ElfCommonAttackState, TheAlarmGivesEachListedGuardThePlayersPlace)
{
    for (const s32 Count : {2, 0})
    {
        SCOPED_TRACE(Count);
        elf_post P;
        NPCObject* g1 = P.H.Npc("ElfCommon", vector3(-500, 0, 0));
        NPCObject* g2 = P.H.Npc("ElfCommon", vector3(500, 0, 0));
        ASSERT_NE(g1, nullptr);
        ASSERT_NE(g2, nullptr);
        NPCObject* p = P.H.Npc("ElfCommon", vector3(0, 0, 0),
                               {harness_I("GuardElfCount", Count), harness_G("GuardElf0", g1->GetGuid()),
                                harness_G("GuardElf1", g2->GetGuid())});
        ASSERT_NE(p, nullptr);
        P.H.Run(1.0f);
        P.Spot(p);
        EXPECT_EQ(state_harness::StateName(p), "ElfCommonAttack");
        for (NPCObject* g : {g1, g2})
        {
            SenseController* s = g->GetSenseController();
            if (Count == 0)
                EXPECT_GT(s->GetTimeSinceSensed(), 0.5f);
            else
            {
                EXPECT_LT(s->GetTimeSinceSensed(), 0.001f);
                EXPECT_EQ(s->GetBestGuessPosition().x, 700.0f);
                EXPECT_EQ(s->GetBestGuessPosition().z, 900.0f);
            }
        }
    }
}

// A guard listed twice hears the alarm twice, once per entry into the
// attack; an elf without a target yet sends the alarm with no one to attack.
TEST(ElfCommonAttackState, AGuardListedTwiceHearsItTwice)
{
    elf_post P;
    P.H.Mind().Globals();
    const guid Listener = g_ObjMgr.CreateObject(GLOBALS_TYPE, 0);
    NPCObject* p = P.H.Npc("ElfCommon", vector3(0, 0, 0),
                           {harness_I("GuardElfCount", 2), harness_G("GuardElf0", Listener),
                            harness_G("GuardElf1", Listener)});
    ASSERT_NE(p, nullptr);
    P.H.Step();
    mind_Log().clear();
    P.Spot(p);
    EXPECT_EQ(std::count(mind_Log().begin(), mind_Log().end(), "event 1"), 2);
}

// "GuardElfCount" below 0 reads as 0, above 64 as 64.
TEST(ElfCommonAttackState, TheGuardCountIsHeldBetween0And64)
{
    const struct
    {
        s32 Count;
        size_t Kept;
    } Rows[] = {{-3, 0}, {3, 3}, {70, 64}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Count);
        elf_post P;
        NPCObject* p = P.H.Npc("ElfCommon", vector3(0, 0, 0), {harness_I("GuardElfCount", Row.Count)});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(elf_post::State(p)->GetGuardElves().size(), Row.Kept);
    }
}
