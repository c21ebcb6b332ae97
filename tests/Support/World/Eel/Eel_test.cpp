// Eel holes and colonies: free-hole picking, the nearest hole, the hole's
// reservation after an eel leaves, its opening animation, and the colony's
// level data with its hole table.
#include "../interact2_scene.h"
#include "Support/World/Eel/Eel.h"
#include "level_interact2.h"
#include "q_debug.h"
#include "q_random.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

OBJECT_DESC(s_EelTestHoleDesc, EEL_HOLE_TYPE_ID, "EelHole", eel_hole, EEL_HOLE_ATTR_BITS, TRUE);
OBJECT_DESC(s_EelTestColonyDesc, EEL_COLONY_TYPE_ID, "EelColony", eel_colony, EEL_COLONY_ATTR_BITS, TRUE);

namespace
{
std::string s_EelLog;
void eeltest_Sink(const char* p) { s_EelLog += p; }

// A 30 frames a second animation of N frames that loops at the last frame (N - 2).
struct eeltest_anim : eel_hole_anim
{
    f32 Frame = 0.0f;
    s32 N = 21;
    f32 GetFrame() override { return Frame; }
    s32 GetFrameCount() override { return N; }
    void Advance(f32 dt) override
    {
        Frame += dt * 30.0f;
        if (Frame > N - 2)
            Frame -= N - 2;
    }
    void Rewind() override { Frame = 0.0f; }
};

class eel_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scene.StandIn(s_EelTestHoleDesc);
        Scene.StandIn(s_EelTestColonyDesc);
        s_EelLog.clear();
        q_SetDebugSink(eeltest_Sink);
    }
    void TearDown() override { q_SetDebugSink(nullptr); }
    // A colony whose level data lists the holes (made at the given places).
    eel_colony* Colony(const std::vector<vector3>& Places, std::vector<eel_hole*>* pHoles)
    {
        std::vector<level_fixture_object> Objects;
        level_eel_colony_desc D;
        for (size_t i = 0; i < Places.size(); i++)
        {
            level_fixture_object H;
            std::string Error;
            EXPECT_TRUE(level_EelHole(0x900 + i, 0x800, "", {Places[i].x, Places[i].y, Places[i].z}, H, Error));
            Objects.push_back(H);
            D.Holes.push_back(0x900 + i);
        }
        Objects.push_back(level_EelColony(0x800, D));
        std::vector<object*> Made = Scene.Load(Objects);
        eel_colony* c = nullptr;
        for (object* p : Made)
        {
            if (p->GetType() == EEL_COLONY_TYPE_ID)
                c = static_cast<eel_colony*>(p);
            else if (pHoles)
                pHoles->push_back(static_cast<eel_hole*>(p));
        }
        return c;
    }
    i2scene Scene;
};

TEST_F(eel_test, PickFreeHoleGivesZeroWhenAllAreTakenAndTheOnlyFreeOneOtherwise)
{
    std::vector<eel_hole*> Holes;
    eel_colony* c = Colony({vector3(0, 0, 0), vector3(300, 0, 0), vector3(600, 0, 0)}, &Holes);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(3, c->GetHoleCount());
    for (eel_hole* h : Holes)
        h->SetOccupant(0x77);
    for (s32 Seed = 1; Seed <= 20; Seed++)
    {
        q_srand(Seed);
        EXPECT_EQ(0u, c->PickFreeHole());
    }
    Holes[1]->Vacate(0x77); // reserved for IsFree, but the pick looks at the occupant only
    for (s32 Seed = 1; Seed <= 50; Seed++)
    {
        q_srand(Seed);
        EXPECT_EQ(Holes[1]->GetGuid(), c->PickFreeHole());
    }
    // All free: every hole is picked sometimes, the later ones a little more often.
    for (eel_hole* h : Holes)
        h->SetOccupant(0);
    s32 Count[3] = {0, 0, 0};
    q_srand(7);
    for (s32 i = 0; i < 3000; i++)
    {
        const guid G = c->PickFreeHole();
        for (s32 k = 0; k < 3; k++)
            Count[k] += G == Holes[static_cast<size_t>(k)]->GetGuid();
    }
    EXPECT_GT(Count[0], 500);
    EXPECT_GT(Count[2], Count[0]);
    EXPECT_EQ(3000, Count[0] + Count[1] + Count[2]);
}

TEST_F(eel_test, NearestHoleSkipsHolesThatAreGone)
{
    std::vector<eel_hole*> Holes;
    eel_colony* c = Colony({vector3(0, 0, 0), vector3(300, 0, 0), vector3(600, 0, 0)}, &Holes);
    vector3 Centre;
    EXPECT_EQ(Holes[1]->GetGuid(), c->NearestHole(vector3(280, 0, 0), &Centre));
    EXPECT_NEAR(300.0f, Centre.x, 1e-3f);
    g_ObjMgr.DestroyObject(Holes[1]->GetGuid());
    EXPECT_EQ(Holes[0]->GetGuid(), c->NearestHole(vector3(280, 0, 0), &Centre));
    EXPECT_EQ(3, c->GetHoleCount()); // the list never shrinks
}

TEST_F(eel_test, AVacatedHoleIsReservedForFourSeconds)
{
    eel_hole* h = Scene.Make<eel_hole>(EEL_HOLE_TYPE_ID);
    ASSERT_NE(nullptr, h);
    EXPECT_TRUE(h->IsFree());
    h->SetOccupant(0x55);
    EXPECT_FALSE(h->IsFree());
    h->Vacate(0x99); // the GUID is not compared
    for (s32 i = 0; i < 6; i++)
        h->OnAdvanceLogic(0.5f);
    EXPECT_FALSE(h->IsFree()); // 3 s after leaving
    h->OnAdvanceLogic(0.5f);
    h->OnAdvanceLogic(0.5f);
    EXPECT_TRUE(h->IsFree()); // 4 s
}

TEST_F(eel_test, TheHoleOpensToItsMiddleFrameWhileOccupiedThenPlaysOnAndRests)
{
    eeltest_anim A;
    const f32 dt = 1.0f / 30.0f;
    // Empty at frame 0: stays at 0.
    for (s32 i = 0; i < 10; i++)
        eel_hole::StepAnimation(A, FALSE, dt);
    EXPECT_EQ(0.0f, A.Frame);
    // Occupied: advances until 9.5 or more and holds.
    for (s32 i = 0; i < 60; i++)
        eel_hole::StepAnimation(A, TRUE, dt);
    EXPECT_GE(A.Frame, 9.5f);
    EXPECT_LT(A.Frame, 11.0f);
    const f32 Held = A.Frame;
    eel_hole::StepAnimation(A, TRUE, dt);
    EXPECT_EQ(Held, A.Frame);
    // Left: runs on to the end and rests at 0.
    f32 Highest = A.Frame;
    for (s32 i = 0; i < 60; i++)
    {
        eel_hole::StepAnimation(A, FALSE, dt);
        Highest = A.Frame > Highest ? A.Frame : Highest;
    }
    EXPECT_GE(Highest, 18.0f);
    EXPECT_EQ(0.0f, A.Frame);
}

TEST_F(eel_test, ColonyLevelDataKeepsRealHolesAndClampsItsCounts)
{
    level_fixture_object Hole;
    std::string Error;
    ASSERT_TRUE(level_EelHole(0x901, 0x800, "", {0, 0, 0}, Hole, Error)) << Error;
    level_eel_colony_desc D;
    D.Holes = {0x901, 0x12345, 0x901};
    D.nEels = 50;
    D.MaxActive = 99;
    D.bRegen = true;
    std::vector<object*> Made = Scene.Load({Hole, level_EelColony(0x800, D)});
    ASSERT_EQ(2u, Made.size());
    eel_colony* c = static_cast<eel_colony*>(Made[1]);
    EXPECT_EQ(2, c->GetHoleCount());
    EXPECT_NE(std::string::npos, s_EelLog.find("Warning- Some eel colony holes were found invalid!!\n"));
    EXPECT_EQ(EEL_COLONY_MAX_EELS, c->GetEelCount());
    EXPECT_EQ(EEL_COLONY_MAX_EELS, g_EelTweaks.MaxActive);
    EXPECT_TRUE(c->GetEelsRegenerate());
    EXPECT_EQ(0u, c->GetHoleGuid(2));
    EXPECT_EQ(0x800u, static_cast<eel_hole*>(Made[0])->GetParentColony());
    // A colony never imported (placed in the editor) has no holes at all.
    eel_colony* e = Scene.Make<eel_colony>(EEL_COLONY_TYPE_ID);
    EXPECT_EQ(-1, e->GetHoleCount());
    EXPECT_EQ(0u, e->PickFreeHole());
    vector3 C;
    EXPECT_EQ(0u, e->NearestHole(vector3(0, 0, 0), &C));
    // Properties: the counts are capped, tweaks clamped.
    prop_query Q;
    Q.SetInt(40);
    EXPECT_TRUE(e->SetProperty("Eel Count", Q));
    EXPECT_EQ(31, e->GetEelCount());
    Q.SetFloat(5.0f);
    EXPECT_TRUE(e->SetProperty("Eel Tweaks\\AnimSpeed", Q));
    EXPECT_FLOAT_EQ(3.0f, g_EelTweaks.AnimSpeed);
    EXPECT_FALSE(e->SetProperty("Eel Count", Q));
}
} // namespace
