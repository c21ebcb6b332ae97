// Swooshes: smoothing counts, the alpha ramp and taper, pushing into a full
// trail, ageing once per drawn frame, index reuse and calls on bad indices,
// and a drawn frame of a ribbon that shows both its sides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/GameLib/SwooshMgr.h"

namespace
{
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
        EXPECT_EQ(R.Points, swoosh_mgr::Smooth(p->pTop, p->nPairs, p->MaxPairs, Out));
        EXPECT_EQ(R.Segments * 12, Vertices(i));
        Mgr.RemoveSwoosh(i);
    }
}

TEST_F(swoosh_test, AlphaRampTaperAndTexture)
{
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
    EXPECT_NEAR(V[size_t(n - 12 + 5)].Position.y, Tail.Position.y, 1e-3f);
    EXPECT_FLOAT_EQ(10.0f, Tail.U) << "texture scale = the pairs given (10), offset 0";
    Mgr.SetTaper(i, FALSE);
    Mgr.SetUVOffset(i, 3.0f);
    Mgr.BuildVertices(i, V.data(), SWOOSH_MAX_VERTICES);
    EXPECT_GT(V[size_t(n - 12 + 2)].Position.y, 50.0f);
    EXPECT_FLOAT_EQ(11.0f, V[size_t(n - 12 + 2)].U) << "the offset is clamped to 1";
}

TEST_F(swoosh_test, FullTrailDropsItsOldestPairAndAgesOncePerDrawnFrame)
{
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
    Mgr.OnAdvanceLogic(0.1f);
    EXPECT_EQ(3, p->nPairs) << "one pair per drawn frame";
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
    Mgr.SetPoint(0, 5, vector3(0, 1, 0), vector3(0, 0, 0));
    EXPECT_EQ(6, Mgr.GetSwoosh(0)->nPairs);
    EXPECT_EQ(2, Mgr.GetArraySize());
}

// A ribbon that turns about its length shows its front, then its back: the
// drawn frame must equal the quads in both windings under back-face culling.
class swoosh_frame_test : public drawtest_gl_fixture
{
protected:
    void SetUp() override
    {
        drawtest_gl_fixture::SetUp();
        if (!m_pDev)
            return;
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        Mgr.Init();
        g_EngState.bDeviceReady = 1;
    }
    void TearDown() override
    {
        Mgr.Kill();
        g_EngState.bDeviceReady = 0;
        drawtest_gl_fixture::TearDown();
    }
    // A frame of its own, cleared to m_Back, drawn by Fn; its pixels.
    template <class fn>
    std::vector<u32> Frame(fn Fn)
    {
        std::vector<u32> Px(size_t(DRAWTEST_W) * DRAWTEST_H);
        m_pDev->EndScene();
        g_EngState.bInScene = 0;
        eng_SetBackColor(m_Back);
        EXPECT_TRUE(eng_Begin("Swooshes"));
        Fn();
        eng_End();
        m_pDev->EndScene();
        EXPECT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Px.data(), DRAWTEST_W, DRAWTEST_H));
        m_pDev->BeginScene();
        g_EngState.bInScene = 0;
        return Px;
    }
    // The vertices of Index drawn as a triangle list, the first Step of every
    // 12, with back faces culled.
    void DrawList(s32 Index, s32 Step)
    {
        std::vector<swoosh_vertex> V(SWOOSH_MAX_VERTICES);
        const s32 n = Mgr.BuildVertices(Index, V.data(), SWOOSH_MAX_VERTICES);
        draw_Begin(DRAW_TRIANGLES, DRAW_USE_ALPHA | DRAW_NO_ZWRITE);
        for (s32 Seg = 0; Seg + 12 <= n; Seg += 12)
            for (s32 v = Seg; v < Seg + Step; v++)
            {
                draw_Color(V[size_t(v)].Colour);
                draw_UV(V[size_t(v)].U, V[size_t(v)].V);
                draw_Vertex(V[size_t(v)].Position);
            }
        draw_End();
    }
    // Pixels other than the top-left corner's (the ribbon stays clear of it).
    static s32 Lit(const std::vector<u32>& Px)
    {
        s32 n = 0;
        for (u32 c : Px)
            n += c != Px[0];
        return n;
    }
    swoosh_mgr Mgr;
};

TEST_F(swoosh_frame_test, OneWindingUnculledShowsWhatBothWindingsCulledShow)
{
    const s32 i = Mgr.AddSwoosh(16, qcolor(220, 120, 40, 255), nullptr, 1.0f, 0.3f, FALSE);
    ASSERT_GE(i, 0);
    // Oldest pushed first; the ribbon runs along x at depth 60 and turns 1.5 pi about it.
    for (s32 k = 0; k < 16; k++)
    {
        const f32 a = f32(k) * 0.3f, x = -30.0f + f32(k) * 4.0f;
        const vector3 Across(0, 12.0f * std::cos(a), 12.0f * std::sin(a));
        Mgr.AddPoint(i, vector3(x, 0, 60) + Across, vector3(x, 0, 60) - Across);
    }
    const std::vector<u32> Drawn = Frame([&] { Mgr.Render(); });
    const std::vector<u32> BothCulled = Frame([&] { DrawList(i, 12); });
    const std::vector<u32> OneCulled = Frame([&] { DrawList(i, 6); });
    EXPECT_GT(Lit(Drawn), 300);
    EXPECT_EQ(Drawn, BothCulled);
    EXPECT_LT(Lit(OneCulled), Lit(BothCulled)) << "the ribbon shows its back somewhere";
}
} // namespace
