// The flee state on the state harness: the run to the flee nav point and
// staying there, doing nothing without one, never leaving by itself, and its
// two property paths.
#include "state_harness.h"

#include "Support/NPC/AI/FleeState.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include <gtest/gtest.h>

// Runs to its nav point and, the run over, runs there again; without a point
// it stays "Fleeing" doing nothing; a target close by changes nothing.
TEST(FleeState, RunsToItsPointAndStaysThere)
{
    for (const bool bPoint : {true, false})
    {
        SCOPED_TRACE(bPoint ? "with a flee point" : "without one");
        state_harness H;
        H.Creature("Dumkin", {"IDLE", "WALK", "RUN"}, {"Idle", "Flee"});
        nav_point* Nav = H.NavPoint(vector3(800, 0, 0), 100.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 100));
        NPCObject* p = H.Npc("Dumkin", vector3(0, 0, 0),
                             bPoint ? std::vector<harness_setting>{harness_G("FleeNavPoint", Nav->GetGuid())}
                                    : std::vector<harness_setting>{});
        ASSERT_NE(p, nullptr);
        H.Step();
        p->GetStateController()->SetStateByName("Flee");
        state_harness::Target(p, Pl->GetGuid());
        H.ClearLog();
        H.AutoFinish(10);
        H.Run(3.0f);
        EXPECT_EQ(H.StateName(p), "Flee");
        EXPECT_EQ(H.Phases(p), std::vector<s32>({FLEESTATE_FLEEING}));
        const std::vector<std::string> Goals = H.Goals(p);
        if (bPoint)
        {
            EXPECT_GE(Goals.size(), 3u) << "the run is queued again whenever it ends";
            for (const std::string& G : Goals)
                EXPECT_EQ(G, "goto RUN");
        }
        else
            EXPECT_TRUE(Goals.empty());
    }
}

// "Flee State\Flee NavPoint" and "<name>\Flee NavPoint" both set the point,
// from an object reference only.
TEST(FleeState, FleePointProperties)
{
    state_harness H;
    H.Creature("Dumkin", {"IDLE", "RUN"}, {"Flee"});
    NPCObject* p = H.Npc("Dumkin", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    FleeState* s = static_cast<FleeState*>(p->GetStateController()->FindStateByName("Flee"));
    ASSERT_NE(s, nullptr);
    prop_query G, I, Out;
    G.SetGuid(0x77);
    I.SetInt(5);
    EXPECT_TRUE(s->SetProperty("Flee State\\Flee NavPoint", G));
    EXPECT_EQ(s->m_FleeNavPoint, 0x77u);
    G.SetGuid(0x78);
    EXPECT_TRUE(s->SetProperty("Flee\\Flee NavPoint", G));
    EXPECT_EQ(s->m_FleeNavPoint, 0x78u);
    EXPECT_FALSE(s->SetProperty("Flee State\\Flee NavPoint", I));
    EXPECT_FALSE(s->SetProperty("Flee\\Flee NavPoint", I));
    ASSERT_TRUE(s->GetProperty(&Out, "Flee\\Flee NavPoint"));
    EXPECT_EQ(Out.Data.Guid, 0x78u);
    prop_enum List;
    s->EnumerateProperties(List);
    ASSERT_EQ(List.GetCount(), 3);
    EXPECT_STREQ(List[2].Name, "Flee\\Flee NavPoint");
    EXPECT_EQ(List[2].Value, 35u);
}
