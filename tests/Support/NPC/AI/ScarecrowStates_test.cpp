// The training scarecrow and its crows on the state harness: two flinches
// and a strong one for three hits with the hit points unchanged; crows that
// hop back on a flinch, fly off and switch off on a strong one and stay off;
// a crow without a scarecrow (or whose "scarecrow" is no NPC) idles and still
// defends itself.
#include "state_harness.h"

#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/ScarecrowStates.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Scarecrow = {"IDLE", "FLINCH_BACK", "FLINCH_FORWARD", "STRONG_FLINCH"};
const std::vector<std::string> s_Crow = {"IDLE", "EVADE_BACK", "FLY", "BLOCK"};

struct training_yard
{
    state_harness H;
    mind_player* pPlayer = nullptr;
    NPCObject* pScarecrow = nullptr;

    training_yard()
    {
        H.Creature("Scarecrow", s_Scarecrow, {"ScarecrowIdle"});
        H.Creature("Crow", s_Crow, {"CrowIdle"});
        pPlayer = H.Player(vector3(0, 0, 100));
        pScarecrow = H.Npc("Scarecrow", vector3(0, 0, 0));
    }
    NPCObject* Crow(const vector3& At, guid Scarecrow)
    {
        return H.Npc("Crow", At, {harness_G("Scarecrow", Scarecrow)});
    }
    // The scarecrow plays an animation of that type now.
    void Plays(s32 Type)
    {
        PhysController* pPhys = pScarecrow->GetPhysController();
        pPhys->m_pCurrentAnim = pPhys->GetAnimInfoFromType(Type, 0, NPCANIM_MODE_ANY);
    }
};
} // namespace

// Three hits from the front: a flinch, a flinch, a strong flinch; the hit
// points never change.
TEST(ScarecrowIdleState, TheThirdHitFlinchesStronglyAndNoneHurts)
{
    training_yard Y;
    NPCObject* p = Y.pScarecrow;
    ASSERT_NE(p, nullptr);
    Y.H.AutoFinish(4);
    Y.H.Run(0.5f);
    const f32 Health = p->GetHealth();
    std::vector<std::string> Reactions;
    for (s32 Hit = 0; Hit < 3; Hit++)
    {
        // A stick hit of 5 from the front: its record keeps no damage (the NPC's hit points
        // change only by a record's damage).
        PainInfo Pain(Y.pPlayer->GetGuid(), 0, 50, 100, 50.0f, 5.0f, 1.0f, 1);
        ASSERT_TRUE(p->GetStateController()->OnPain(Y.pPlayer->GetGuid(), Pain));
        EXPECT_EQ(Pain.m_Damage, 0.0f);
        EXPECT_EQ(Pain.m_Type, Hit == 2 ? 5 : 1);
        Y.H.Step();
        ASSERT_EQ(state_harness::Phase(p), AIPHASE_FLINCHING);
        Reactions.push_back(state_harness::Head(p));
        Y.H.Run(0.5f);
    }
    EXPECT_EQ(Reactions, std::vector<std::string>({"action FLINCH_BACK", "action FLINCH_BACK", "action STRONG_FLINCH"}));
    EXPECT_EQ(static_cast<ScarecrowIdleState*>(state_harness::Current(p))->GetHitCounter(), 0);
    EXPECT_EQ(p->GetHealth(), Health);
}

// Each flinch backward makes every crow hop back once; a strong flinch makes
// them fly off and switch off, and they stay off when it flinches again.
TEST(CrowIdleState, HopsBackOnAFlinchAndFliesOffOnAStrongOne)
{
    training_yard Y;
    NPCObject* c1 = Y.Crow(vector3(100, 0, 0), Y.pScarecrow->GetGuid());
    NPCObject* c2 = Y.Crow(vector3(-100, 0, 0), Y.pScarecrow->GetGuid());
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    Y.H.AutoFinish(5);
    Y.H.Run(0.5f);
    Y.H.ClearLog();
    Y.Plays(NPCANIM_FLINCH_BACK);
    Y.H.Step();
    Y.Plays(NPCANIM_IDLE);
    Y.H.Run(0.5f);
    for (NPCObject* c : {c1, c2})
        EXPECT_EQ(Y.H.Goals(c), std::vector<std::string>({"action EVADE_BACK", "action IDLE"}));
    Y.Plays(NPCANIM_STRONG_FLINCH);
    Y.H.Run(0.5f);
    for (NPCObject* c : {c1, c2})
    {
        EXPECT_EQ(state_harness::Phase(c), CROWSTATE_FLY_OFF);
        EXPECT_FALSE(c->IsStateControllerEnabled());
        EXPECT_FALSE(c->IsSensesEnabled());
        EXPECT_FALSE(c->GetControlFlags() & NPC_CF_DO_RENDER);
    }
}

// A crow without a scarecrow, or whose "scarecrow" is not an NPC, idles and
// still defends itself; one with a scarecrow drops every defence request.
TEST(CrowIdleState, WithoutAScarecrowItIdlesAndDefends)
{
    const struct
    {
        const char* pName;
        int Link; // 0 none, 1 a volume, 2 the scarecrow
        bool bDefends;
    } Rows[] = {{"no scarecrow", 0, true}, {"not an NPC", 1, true}, {"with its scarecrow", 2, false}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        training_yard Y;
        const guid Volume = g_ObjMgr.CreateObject(47, 0);
        const guid Link = Row.Link == 0 ? 0 : (Row.Link == 1 ? Volume : Y.pScarecrow->GetGuid());
        NPCObject* c = Y.Crow(vector3(100, 0, 0), Link);
        ASSERT_NE(c, nullptr);
        Y.H.AutoFinish(5);
        Y.H.Run(0.5f);
        state_harness::Current(c)->RequestDefence(AIDEFENCE_BLOCK);
        Y.H.Step();
        EXPECT_EQ(state_harness::Phase(c) == AIPHASE_DEFENDING, Row.bDefends);
        Y.H.Run(1.0f);
        EXPECT_NE(state_harness::Phase(c), CROWSTATE_FLY_OFF);
    }
}
