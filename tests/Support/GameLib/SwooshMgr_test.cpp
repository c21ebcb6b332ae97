// Swooshes: smoothing counts, the alpha ramp and taper, pushing into a full
// trail, ageing once per drawn frame, index reuse and calls on bad indices.
#include <gtest/gtest.h>

#include <vector>

#include "Support/GameLib/SwooshMgr.h"
#include "Support/ResourceMgr/ResourceMgr.h"

namespace
{
// Feeds trails of top and bottom points into a swoosh manager and checks what comes out: the
// smoothed point count, the vertices built from it and the pairs left after ageing. A fresh
// manager is set up and killed around each test, while the global resource manager is started once
// and then shared. Most checks go from Add through Push to Vertices or BuildVertices; ageing also
// needs Render before OnAdvanceLogic, in that order.
class swoosh_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        Mgr.Init();
    }
    void TearDown() override { Mgr.Kill(); }
    s32 Add(s32 MaxPairs) { return Mgr.AddSwoosh(MaxPairs, qcolor(10, 20, 30, 255), nullptr, 0.66f, 0.0f, TRUE); }
    // Pair k has its top at (10k, 100, 0) and its bottom at (10k, 0, 0), so an x value tells which
    // push a stored pair came from.
    void Push(s32 i, s32 n)
    {
        for (s32 k = 0; k < n; k++)
            Mgr.AddPoint(i, vector3(f32(k) * 10, 100, 0), vector3(f32(k) * 10, 0, 0));
    }
    s32 Vertices(s32 i)
    {
        std::vector<swoosh_vertex> V(SWOOSH_MAX_VERTICES);
        return Mgr.BuildVertices(i, V.data(), SWOOSH_MAX_VERTICES);
    }
    swoosh_mgr Mgr;
};

// The point counts fit (pairs - 1) * (64 / (max - 1)) in whole numbers: max 10 gives 64 / 9 = 7
// steps, so 3 pairs make 14 points. Segments are one fewer than points, never below 0, and each
// takes 12 vertices.
TEST_F(swoosh_test, SmoothedPointsAndSegments)
{
    const struct
    {
        const char* pName;
        s32 MaxPairs, Pairs, Points, Segments;
    } Rows[] = {
        {"one pair draws nothing", 10, 1, 0, 0},
        {"max 10: 7 steps per segment", 10, 2, 7, 6},
        {"max 10, 3 pairs", 10, 3, 14, 13},
        {"max 64: one step, 2 pairs draw nothing", 64, 2, 1, 0},
        {"max 64, 5 pairs", 64, 5, 4, 3},
        {"max 2: 64 steps", 2, 2, 64, 63},
        {"max below 2 is 2", 1, 2, 64, 63},
        {"max above 64 is 64", 200, 3, 2, 1},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const s32 i = Add(R.MaxPairs);
        Push(i, R.Pairs);
        const swoosh* p = Mgr.GetSwoosh(i);
        vector3 Out[SWOOSH_MAX_POINTS];
        // Uses the stored MaxPairs, not R.MaxPairs, because the manager has already clamped it to
        // 2..64.
        EXPECT_EQ(R.Points, swoosh_mgr::Smooth(p->pTop, p->nPairs, p->MaxPairs, Out));
        EXPECT_EQ(R.Segments * 12, Vertices(i));
        Mgr.RemoveSwoosh(i);
    }
}

TEST_F(swoosh_test, AlphaRampTaperAndTexture)
{
    // Three pairs at max 10 give 14 points, 13 segments and 156 vertices; the last segment starts
    // at n - 12 = 144.
    const s32 i = Add(10);
    Push(i, 3);
    std::vector<swoosh_vertex> V(SWOOSH_MAX_VERTICES);
    const s32 n = Mgr.BuildVertices(i, V.data(), SWOOSH_MAX_VERTICES);
    ASSERT_EQ(13 * 12, n);
    // First triangle of the first segment: bottom 0, top 0, top 1.
    EXPECT_EQ(168, V[0].Colour.A) << "0.66 x 255 at the newest end";
    EXPECT_EQ(10, V[0].Colour.R);
    EXPECT_EQ(1.0f, V[0].V);
    EXPECT_EQ(0.0f, V[1].V);
    EXPECT_FLOAT_EQ(100.0f, V[1].Position.y) << "no taper at the head";
    // The last segment ends at the oldest smoothed point: alpha 0, the top pulled onto the bottom.
    const swoosh_vertex& Tail = V[size_t(n - 12 + 2)]; // top of point m-1
    EXPECT_EQ(0, Tail.Colour.A);
    // The sixth vertex of the segment is the bottom that the tapered top must meet.
    EXPECT_NEAR(V[size_t(n - 12 + 5)].Position.y, Tail.Position.y, 1e-3f);
    EXPECT_FLOAT_EQ(10.0f, Tail.U) << "texture scale = the pairs given (10), offset 0";
    Mgr.SetTaper(i, FALSE);
    Mgr.SetUVOffset(i, 3.0f);
    Mgr.BuildVertices(i, V.data(), SWOOSH_MAX_VERTICES);
    // Without the taper the tail's top stays near its pushed height of 100, well clear of the
    // bottom at 0.
    EXPECT_GT(V[size_t(n - 12 + 2)].Position.y, 50.0f);
    EXPECT_FLOAT_EQ(11.0f, V[size_t(n - 12 + 2)].U) << "the offset is clamped to 1";
}

TEST_F(swoosh_test, FullTrailDropsItsOldestPairAndAgesOncePerDrawnFrame)
{
    // Pushes x = 0 to 50 into room for 4, leaving 50, 40, 30, 20.
    const s32 i = Add(4);
    Push(i, 6);
    const swoosh* p = Mgr.GetSwoosh(i);
    ASSERT_EQ(4, p->nPairs);
    EXPECT_FLOAT_EQ(50.0f, p->pTop[0].x) << "newest first";
    EXPECT_FLOAT_EQ(20.0f, p->pTop[3].x) << "the two oldest fell off";
    Mgr.OnAdvanceLogic(0.1f);
    EXPECT_EQ(4, p->nPairs) << "nothing drawn yet: no ageing";
    Mgr.Render();
    Mgr.OnAdvanceLogic(0.1f);
    EXPECT_EQ(4, p->nPairs) << "a pair was pushed since the last ageing";
    Mgr.Render();
    Mgr.OnAdvanceLogic(0.1f);
    // No Render came before this second step, so it must not take another pair.
    Mgr.OnAdvanceLogic(0.1f);
    EXPECT_EQ(3, p->nPairs) << "one pair per drawn frame";
    // Three rounds empty the trail; the other two check that ageing an empty one leaves the count
    // at 0.
    for (s32 k = 0; k < 5; k++)
    {
        Mgr.Render();
        Mgr.OnAdvanceLogic(0.1f);
    }
    EXPECT_EQ(0, p->nPairs);
    EXPECT_EQ(0, Vertices(i));
}

TEST_F(swoosh_test, IndicesAreReusedAndBadIndicesDoNothing)
{
    const s32 a = Add(10), b = Add(10);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    Mgr.RemoveSwoosh(0);
    EXPECT_EQ(nullptr, Mgr.GetSwoosh(0));
    EXPECT_EQ(0, Add(20)) << "the first empty entry";
    EXPECT_EQ(2, Mgr.GetCreatedCount()) << "the removed object came back from the free stack";
    EXPECT_EQ(20, Mgr.GetSwoosh(0)->MaxPairs);
    Mgr.RemoveSwoosh(1);
    // Below range, emptied just above, one past the array's end, and far past it.
    for (s32 Bad : {-1, 1, 2, 1000})
    {
        SCOPED_TRACE(Bad);
        Mgr.AddPoint(Bad, vector3(0, 0, 0), vector3(0, 0, 0));
        Mgr.SetPoint(Bad, 0, vector3(0, 0, 0), vector3(0, 0, 0));
        Mgr.SetAlphaRamp(Bad, 1, 1, FALSE);
        Mgr.SetUVOffset(Bad, 0.5f);
        Mgr.SetTexture(Bad, "x.qbmp", 2);
        Mgr.SetTaper(Bad, FALSE);
        Mgr.RemoveSwoosh(Bad);
        EXPECT_EQ(0, Vertices(Bad));
    }
    Mgr.SetPoint(0, 64, vector3(0, 0, 0), vector3(0, 0, 0)); // past the trail: ignored
    // Writing index 5 of an empty trail raises the count to 6.
    Mgr.SetPoint(0, 5, vector3(0, 1, 0), vector3(0, 0, 0));
    EXPECT_EQ(6, Mgr.GetSwoosh(0)->nPairs);
    // Entry 1 is empty but still counted, as removal doesn't shrink the array.
    EXPECT_EQ(2, Mgr.GetArraySize());
}
} // namespace
