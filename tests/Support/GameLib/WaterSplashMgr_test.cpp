// Water splashes: the ring pool and its lists, growth and fade, slowing, the
// owner's height.
#include <gtest/gtest.h>

#include "Support/GameLib/WaterSplashMgr.h"
#include "Support/ResourceMgr/ResourceMgr.h"

namespace
{
// Adds rings to a splash manager with room for 1024 and steps time by hand, then follows them
// through the active and free lists by index. AddSplash takes a ring from the free list and puts
// it at the head of the active one; OnAdvanceLogic moves, slows and expires rings, handing their
// slots back. A slot can still be read by index after its ring is freed.
class splash_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        Mgr.Init(1024);
    }
    void TearDown() override { Mgr.Kill(); }
    water_splash_mgr Mgr;
};

TEST_F(splash_test, RingGrowsFromStartToEndSizeAndFades)
{
    // Life 2, size 4 to 100: after 1 second 4 + 96 * 0.5 = 52, after 1.5 seconds 4 + 96 * 0.75 =
    // 76.
    Mgr.AddSplash(vector3(0, 0, 0), vector3(0, 0, 0), 2.0f, 200, 4.0f, 100.0f, 7);
    const s32 i = Mgr.GetActiveHead();
    ASSERT_GE(i, 0);
    EXPECT_FLOAT_EQ(4.0f, water_splash_mgr::GetRingSize(*Mgr.GetRing(i)));
    Mgr.OnAdvanceLogic(1.0f);
    EXPECT_FLOAT_EQ(52.0f, water_splash_mgr::GetRingSize(*Mgr.GetRing(i)));
    Mgr.OnAdvanceLogic(0.5f);
    EXPECT_FLOAT_EQ(76.0f, water_splash_mgr::GetRingSize(*Mgr.GetRing(i)));
    Mgr.OnAdvanceLogic(0.5f);
    EXPECT_EQ(0, Mgr.GetActiveCount()) << "freed when its time runs out";
    EXPECT_EQ(i, Mgr.GetFreeHead()) << "back at the front of the free list";
    EXPECT_EQ(0, Mgr.GetRing(i)->bInUse);
}

TEST_F(splash_test, FullPoolDropsTheNextSplashAndFreedRingsAreReused)
{
    // Lives alternate between 1 and 2, so a step of 1.5 expires exactly half.
    for (s32 i = 0; i < 1024; i++)
        Mgr.AddSplash(vector3(f32(i), 0, 0), vector3(0, 0, 0), 1.0f + f32(i % 2), 64, 1, 2, 1);
    EXPECT_EQ(1024, Mgr.GetActiveCount());
    EXPECT_EQ(-1, Mgr.GetFreeHead());
    Mgr.AddSplash(vector3(0, 0, 0), vector3(0, 0, 0), 1.0f, 64, 1, 2, 1);
    EXPECT_EQ(1024, Mgr.GetActiveCount());
    Mgr.OnAdvanceLogic(1.5f); // every ring with a life of 1 expires
    EXPECT_EQ(512, Mgr.GetActiveCount());
    // Only 512 of these 600 find a free ring; the other 88 are dropped.
    for (s32 i = 0; i < 600; i++)
        Mgr.AddSplash(vector3(0, 0, 0), vector3(0, 0, 0), 5.0f, 64, 1, 2, 1);
    EXPECT_EQ(1024, Mgr.GetActiveCount());
}

TEST_F(splash_test, VelocitySlowsOncePerStepAndOwnersMoveOnlyTheirRings)
{
    Mgr.AddSplash(vector3(0, 0, 0), vector3(10, 0, 0), 10.0f, 64, 1, 2, 5);
    Mgr.AddSplash(vector3(0, 0, 0), vector3(0, 0, 0), 10.0f, 64, 1, 2, 6);
    const s32 a = Mgr.GetRing(Mgr.GetActiveHead())->Next; // the first added is second in the list
    Mgr.OnAdvanceLogic(1.0f);
    // The ring moves by its old velocity before that is slowed: 10 * 1 = 10, then 9 * 0.5 more
    // makes 14.5.
    EXPECT_FLOAT_EQ(10.0f, Mgr.GetRing(a)->Position.x);
    EXPECT_FLOAT_EQ(9.0f, Mgr.GetRing(a)->Velocity.x);
    Mgr.OnAdvanceLogic(0.5f);
    EXPECT_FLOAT_EQ(14.5f, Mgr.GetRing(a)->Position.x);
    EXPECT_FLOAT_EQ(8.1f, Mgr.GetRing(a)->Velocity.x) << "0.9 a step whatever the step length";
    Mgr.SetOwnerHeight(5, 100.0f);
    // The ring sits 1.5 above the height given for its owner.
    EXPECT_FLOAT_EQ(101.5f, Mgr.GetRing(a)->Position.y);
    EXPECT_FLOAT_EQ(0.0f, Mgr.GetRing(Mgr.GetActiveHead())->Position.y);
}
} // namespace
