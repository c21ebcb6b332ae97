// Water splashes: the ring pool and its lists, growth and fade, slowing, the
// owner's height.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "level_worldfx.h"
#include "q_bitmap.h"
#include "test_support.h"

namespace
{
// Gives each test its own pool of 1024 rings. A test adds splashes, steps them with
// OnAdvanceLogic, then reads sizes, positions and the active and free lists through ring indices,
// where -1 means an empty free list. The drawing fixture derived from it also counts the quads
// sent to the device.
class splash_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resource manager is global and this fixture never shuts it down, so it is started
        // only if no earlier test has done so.
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        Mgr.Init(1024);
    }
    void TearDown() override { Mgr.Kill(); }
    water_splash_mgr Mgr;
};

TEST_F(splash_test, RingGrowsFromStartToEndSizeAndFades)
{
    Mgr.AddSplash(vector3(0, 0, 0), vector3(0, 0, 0), 2.0f, 200, 4.0f, 100.0f, 7);
    // The index is kept because the ring leaves the active list when it expires, and the last
    // checks still have to look at it.
    const s32 i = Mgr.GetActiveHead();
    ASSERT_GE(i, 0);
    EXPECT_FLOAT_EQ(4.0f, water_splash_mgr::GetRingSize(*Mgr.GetRing(i)));
    Mgr.OnAdvanceLogic(1.0f);
    // Size runs linearly with age: half of the 2 s life gives 4 + 96 x 0.5 = 52, and 1.5 s gives 4
    // + 96 x 0.75 = 76.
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
    // Lives alternate between 1 and 2 s, so a step of 1.5 s frees exactly half of the pool.
    for (s32 i = 0; i < 1024; i++)
        Mgr.AddSplash(vector3(f32(i), 0, 0), vector3(0, 0, 0), 1.0f + f32(i % 2), 64, 1, 2, 1);
    EXPECT_EQ(1024, Mgr.GetActiveCount());
    EXPECT_EQ(-1, Mgr.GetFreeHead());
    Mgr.AddSplash(vector3(0, 0, 0), vector3(0, 0, 0), 1.0f, 64, 1, 2, 1);
    EXPECT_EQ(1024, Mgr.GetActiveCount());
    Mgr.OnAdvanceLogic(1.5f); // every ring with a life of 1 expires
    EXPECT_EQ(512, Mgr.GetActiveCount());
    // Only 512 of these 600 find a free ring; the other 88 are dropped and the count stops at
    // 1024.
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
    EXPECT_FLOAT_EQ(10.0f, Mgr.GetRing(a)->Position.x);
    EXPECT_FLOAT_EQ(9.0f, Mgr.GetRing(a)->Velocity.x);
    Mgr.OnAdvanceLogic(0.5f);
    // A ring moves at its current velocity before it is slowed: 10 + 9 x 0.5 = 14.5, and only then
    // 9 x 0.9 = 8.1.
    EXPECT_FLOAT_EQ(14.5f, Mgr.GetRing(a)->Position.x);
    EXPECT_FLOAT_EQ(8.1f, Mgr.GetRing(a)->Velocity.x) << "0.9 a step whatever the step length";
    Mgr.SetOwnerHeight(5, 100.0f);
    // Rings of owner 5 are put 1.5 above the height given, while the ring of owner 6 at the head
    // stays at 0.
    EXPECT_FLOAT_EQ(101.5f, Mgr.GetRing(a)->Position.y);
    EXPECT_FLOAT_EQ(0.0f, Mgr.GetRing(Mgr.GetActiveHead())->Position.y);
}

// Drawing through the call-recording device, with the ring picture on disk.
class splash_draw_test : public splash_test
{
protected:
    void SetUp() override
    {
        splash_test::SetUp();
        std::filesystem::create_directories(Dir.Path() + "/fx");
        qbitmap Ring;
        worldfx_MakeWaterRing(Ring);
        ASSERT_TRUE(Ring.Save(Dir.File("fx/waterring.qbmp").c_str()));
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
        drawtest_Start(drawtest_Recorder());
        g_EngState.bDeviceReady = 1;
    }
    void TearDown() override
    {
        // An open scene is ended while the device still exists, before drawtest_Stop.
        if (g_EngState.bInScene)
            g_EngState.pd3dDevice->EndScene();
        g_EngState.bDeviceReady = 0;
        g_EngState.bInScene = 0;
        drawtest_Stop();
        splash_test::TearDown();
        g_RscMgr.UnloadAll(FALSE);
        g_RscMgr.SetRootPath("", 0);
    }
    // Quads of the recorded indexed draws.
    static s32 DrawnQuads()
    {
        s32 n = 0;
        const char* p = d3dtest_GetRecording(g_EngState.pd3dDevice);
        while ((p = std::strstr(p, "DrawIndexedPrimitive(")) != nullptr)
        {
            s32 Type = 0;
            u32 MinIndex = 0, Vertices = 0, Start = 0, Prims = 0;
            // A quad is two triangles, so primitives are halved; a call counts only when all five
            // numbers are read.
            if (std::sscanf(p, "DrawIndexedPrimitive(%d, %u, %u, %u, %u)", &Type, &MinIndex, &Vertices, &Start,
                            &Prims) == 5)
                n += s32(Prims / 2);
            // Steps past the start of this match, or strstr would find the same call for ever.
            p++;
        }
        return n;
    }
    dumkin_test::temp_dir Dir;
};

TEST_F(splash_draw_test, EveryRingGetsAQuadUntilItsAlphaFallsToZero)
{
    // Alpha 64 over 2 s: (int)(f x 64) is 0 once less than 1/32 s is left.
    Mgr.AddSplash(vector3(0, 0, 100), vector3(0, 0, 0), 2.0f, 64, 4.0f, 100.0f, 1);
    // 0.04 / 2 x 64 = 1.28, cut to 1, so the ring is still drawn; at 0.02 s left it is 0.64, cut
    // to 0.
    Mgr.OnAdvanceLogic(1.96f); // 0.04 s left: alpha 1
    Mgr.AddSplash(vector3(50, 0, 100), vector3(0, 0, 0), 2.0f, 64, 4.0f, 100.0f, 1);
    d3dtest_StartRecording(g_EngState.pd3dDevice);
    Mgr.Render();
    EXPECT_EQ(2, DrawnQuads());
    Mgr.OnAdvanceLogic(0.02f); // 0.02 s left: alpha 0
    d3dtest_StartRecording(g_EngState.pd3dDevice);
    Mgr.Render();
    EXPECT_EQ(1, DrawnQuads()) << "the clear ring sends nothing";
    Mgr.OnAdvanceLogic(0.02f); // the first ring is freed
    EXPECT_EQ(1, Mgr.GetActiveCount());
}
} // namespace
