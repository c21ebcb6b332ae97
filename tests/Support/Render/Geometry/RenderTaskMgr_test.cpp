// The render task manager: task blocks, list choice, the depth sort and the
// box-against-box resolver.
#include <gtest/gtest.h>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/render_test_support.h"

// Drives the render task manager directly, from queueing tasks to the order in which they are
// drawn. The fixture brings up the managers and a view looking along +Z, so a box with larger z is
// farther away. Tests open a frame, add tasks for hand-made instances, and then read the list
// counts or call Sort and RenderSorted, in that order. Instances given the shared log write their
// name and material key as they are drawn, which makes the draw order comparable as a list of
// strings. The resolver test skips the queue and sets the camera itself.
class task_test : public testing::Test
{
protected:
    void SetUp() override
    {
        // The resource manager is started once and stays up between tests; TearDown ends only the
        // other two managers, in reverse order.
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_MaterialMgr.Init();
        g_RenderTaskMgr.Init();
        // The view of the sort: eye at the origin looking along +Z.
        view V;
        V.SetViewport(0, 0, 63, 63);
        V.SetXFOV(1.2f);
        V.SetZLimits(1.0f, 1000.0f);
        V.SetPosition(vector3(0, 0, 0));
        V.SetRotation(radian3(0, 0, 0));
        eng_SetView(V, 0);
    }
    void TearDown() override
    {
        g_RenderTaskMgr.Kill();
        g_MaterialMgr.Kill();
    }
    // Y is fixed at -1..1, so tests place boxes by depth and, if needed, by x.
    static bbox Box(f32 z0, f32 z1, f32 x0 = -1, f32 x1 = 1)
    {
        bbox B;
        B.Set(vector3(x0, -1, z0), vector3(x1, 1, z1));
        return B;
    }
    std::vector<std::string> m_Log;
};

TEST_F(task_test, SixtyFiveTasksTakeTwoBlocksAndTheNextFrameReusesThem)
{
    rtest_ri RI(nullptr, "a");
    for (s32 Frame = 0; Frame < 2; Frame++)
    {
        g_RenderTaskMgr.BeginFrame();
        render_task* pFirst = nullptr;
        for (s32 i = 0; i < 65; i++)
        {
            render_task* p = g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &RI, nullptr);
            if (i == 0)
                pFirst = p;
        }
        EXPECT_EQ(g_RenderTaskMgr.GetBlocksUsed(), 2);
        EXPECT_EQ(g_RenderTaskMgr.GetBlocksAllocated(), 2) << "frame " << Frame;
        // 65 in both frames, not 130 in the second: no task is carried over.
        EXPECT_EQ(g_RenderTaskMgr.GetNonMaterialCount(), 65);
        // Static because it must keep the address from frame 0 until frame 1; a plain local would
        // be lost between the passes of the loop.
        static render_task* s_pFirst = nullptr;
        if (Frame == 0)
            s_pFirst = pFirst;
        else
            EXPECT_EQ(pFirst, s_pFirst) << "the first block is reused";
        g_RenderTaskMgr.RenderUnsortedNonMaterial();
    }
}

TEST_F(task_test, ListChoiceByKeyAndSortedFlag)
{
    const s32 Opaque = rtest_Register(1, 50, "o");
    const s32 Glass = rtest_Register(2, 50, "g");
    g_RenderTaskMgr.BeginFrame();
    rtest_ri Plain(nullptr, "p"), Sorted(nullptr, "s");
    // The flag has to win over the missing material: both instances are queued with the same key,
    // and only this one may reach the sorted list.
    Sorted.m_Flags |= RI_FLAG_SORTED;
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &Sorted, nullptr);
    EXPECT_EQ(g_RenderTaskMgr.GetSortedCount(), 1) << "key -1000 with the sorted flag is depth-sorted";
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &Plain, nullptr);
    EXPECT_EQ(g_RenderTaskMgr.GetNonMaterialCount(), 1) << "without it the task has no material";
    g_RenderTaskMgr.AddRenderTask(Glass, &Plain, nullptr);
    EXPECT_EQ(g_RenderTaskMgr.GetSortedCount(), 2) << "a translucent material is depth-sorted";
    g_RenderTaskMgr.AddRenderTask(Opaque, &Plain, nullptr);
    EXPECT_EQ(g_RenderTaskMgr.GetUnsortedCount(), 1);
    EXPECT_NE(g_RenderTaskMgr.GetBucketHead(Opaque, 1 + 4), nullptr) << "lighting bucket 1 plus own transform";
    // Six tasks are offered in all and four are listed: two sorted, one without material and one
    // unsorted. The last two must be dropped without disturbing these counts.
    g_RenderTaskMgr.AddRenderTask(99, &Plain, nullptr);
    g_RenderTaskMgr.AddRenderTask(Opaque, nullptr, nullptr);
    EXPECT_EQ(g_RenderTaskMgr.GetUnsortedCount() + g_RenderTaskMgr.GetSortedCount() +
                  g_RenderTaskMgr.GetNonMaterialCount(),
              4) << "a key past the materials and a task without instance are not listed";
}

TEST_F(task_test, TwoTasksOfOneInstanceFormOneGroupInMaterialOrder)
{
    // Late is registered before Early, so drawing in order of registration would fail; the second
    // argument, 60 against 10, has to decide.
    const s32 Late = rtest_Register(2, 60, "late");
    const s32 Early = rtest_Register(2, 10, "early");
    g_RenderTaskMgr.BeginFrame();
    rtest_ri A(&m_Log, "a"), B(&m_Log, "b");
    A.m_Box = Box(10, 12);
    B.m_Box = Box(50, 52);
    // B's task is queued between the two of A, yet A's must come out next to each other, since a
    // group is drawn as a whole.
    g_RenderTaskMgr.AddRenderTask(Late, &A, nullptr);
    g_RenderTaskMgr.AddRenderTask(Early, &B, nullptr);
    g_RenderTaskMgr.AddRenderTask(Early, &A, nullptr);
    g_RenderTaskMgr.Sort();
    g_RenderTaskMgr.RenderSorted();
    const std::vector<std::string> Want = {"b:" + std::to_string(Early), "a:" + std::to_string(Early),
                                           "a:" + std::to_string(Late)};
    EXPECT_EQ(m_Log, Want) << "farther group first; within a group by material order";
}

TEST_F(task_test, PriorityZeroDrawsBeforeAFartherDefaultPriority)
{
    // By depth alone Far, at z 500 to 600, would be drawn before Near at 5 to 6. Priority 0
    // against 128 has to override that.
    rtest_ri Near(&m_Log, "near", 0), Far(&m_Log, "far", 128);
    Near.m_Flags |= RI_FLAG_SORTED;
    Far.m_Flags |= RI_FLAG_SORTED;
    Near.m_Box = Box(5, 6);
    Far.m_Box = Box(500, 600);
    g_RenderTaskMgr.BeginFrame();
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &Far, nullptr);
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &Near, nullptr);
    g_RenderTaskMgr.Sort();
    g_RenderTaskMgr.RenderSorted();
    const std::vector<std::string> Want = {"near:-1000", "far:-1000"};
    EXPECT_EQ(m_Log, Want);
}

TEST_F(task_test, OverlappingIdenticalBoxesDrawTheLaterCreatedGroupFirst)
{
    rtest_ri First(&m_Log, "first"), Second(&m_Log, "second");
    First.m_Flags |= RI_FLAG_SORTED;
    Second.m_Flags |= RI_FLAG_SORTED;
    // Equal boxes leave depth nothing to decide, so the order in which the groups were created
    // settles it.
    First.m_Box = Second.m_Box = Box(10, 20);
    g_RenderTaskMgr.BeginFrame();
    // The list is built on its front: Second heads it and its group is created first.
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &First, nullptr);
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, &Second, nullptr);
    g_RenderTaskMgr.Sort();
    g_RenderTaskMgr.RenderSorted();
    // With the list reversed once by building and once by this rule, tied instances are drawn in
    // the order they were queued.
    const std::vector<std::string> Want = {"first:-1000", "second:-1000"};
    EXPECT_EQ(m_Log, Want);
}

TEST_F(task_test, ResolveBoxBoxAnswersZeroWithTheCameraInTheGap)
{
    bbox A, B;
    // The boxes share their y and z ranges and the camera stays within both at 0.5, so only the
    // gap in x, from -5 to 5, can tell them apart.
    A.Set(vector3(-10, 0, 0), vector3(-5, 1, 1));
    B.Set(vector3(5, 0, 0), vector3(10, 1, 1));
    const struct
    {
        vector3 Camera;
        s32 Sign; // of the answer: > 0 A is farther
    } Rows[] = {
        {vector3(0, 0.5f, 0.5f), 0},   // in the gap between A.max.x and B.min.x
        {vector3(-5, 0.5f, 0.5f), 0},  // on the gap's near edge
        {vector3(20, 0.5f, 0.5f), 1},  // beyond B: A farther
        {vector3(-20, 0.5f, 0.5f), -1},
    };
    for (const auto& R : Rows)
    {
        g_RenderTaskMgr.SetCameraPosition(R.Camera);
        const f32 a = g_RenderTaskMgr.ResolveBoxBox(A, B);
        // Only the sign is compared, so the test does not depend on the size of the answer.
        const s32 Sign = a > 0 ? 1 : (a < 0 ? -1 : 0);
        EXPECT_EQ(Sign, R.Sign) << "camera x " << R.Camera.x << " gave " << a;
    }
    // The camera is still at x = -20 from the last row, outside the box; the zero comes from the
    // boxes having no gap between them.
    EXPECT_EQ(g_RenderTaskMgr.ResolveBoxBox(A, A), 0.0f) << "identical boxes";
}
