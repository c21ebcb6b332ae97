// Occluders: the usable set of a view, the cheap and exact box tests, the hint
// word and the occluder file's checks.
#include <gtest/gtest.h>

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "material_writer.h"

// Exercises the global occluder manager from a view at the origin that looks along +z. A test adds
// squares or loads a file image, calls SetView to choose the usable set, and then asks the box
// tests; occluders have to be in place before SetView, because the choice is made there. The
// manager is shared by all the tests, so it is emptied before and after each one.
class occluder_test : public testing::Test
{
protected:
    void SetUp() override
    {
        g_OccluderMgr.Clear();
        m_View.SetViewport(0, 0, 63, 63);
        m_View.SetXFOV(1.2f);
        m_View.SetZLimits(1.0f, 5000.0f);
        m_View.SetPosition(vector3(0, 0, 0));
        m_View.SetRotation(radian3(0, 0, 0));
    }
    void TearDown() override { g_OccluderMgr.Clear(); }
    // A square in the plane z from (x0, y0) to (x1, y1).
    static void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z)
    {
        const vector3 V[4] = {vector3(x0, y0, z), vector3(x1, y0, z), vector3(x1, y1, z), vector3(x0, y1, z)};
        g_OccluderMgr.AddOccluder(V, 4, 1);
    }
    static bbox Box(f32 x0, f32 x1, f32 z0, f32 z1)
    {
        bbox B;
        // The height is fixed at -10 to 10, so the tests vary only x and depth.
        B.Set(vector3(x0, -10, z0), vector3(x1, 10, z1));
        return B;
    }
    view m_View;
};

TEST_F(occluder_test, TwoAdjacentOccludersHideABoxOnlyInTheExactTest)
{
    Quad(-50, -50, 0, 50, 100);
    Quad(0, -50, 50, 50, 100);
    g_OccluderMgr.SetView(m_View);
    ASSERT_EQ(g_OccluderMgr.GetUsableCount(), 2);
    // Seen from the origin, the box covers about x -5 to 5 in the plane z = 100, so it crosses the
    // seam at x = 0 where the two squares meet.
    const bbox Across = Box(-10, 10, 200, 210);
    EXPECT_FALSE(g_OccluderMgr.IsBBoxOccluded(Across, FALSE)) << "neither occluder hides it alone";
    EXPECT_TRUE(g_OccluderMgr.IsBBoxOccluded(Across, TRUE)) << "their union does";
    // Projected to z = 100 this spans at most x -20 to -4.8, inside the first square alone.
    const bbox Behind = Box(-40, -10, 200, 210);
    EXPECT_TRUE(g_OccluderMgr.IsBBoxOccluded(Behind, FALSE));
    // At z = 100 this reaches from about 43 to 60, past the edge at 50.
    const bbox Beside = Box(90, 120, 200, 210);
    EXPECT_FALSE(g_OccluderMgr.IsBBoxOccluded(Beside, TRUE)) << "partly outside both";
    const bbox InFront = Box(-10, 10, 50, 60);
    EXPECT_FALSE(g_OccluderMgr.IsBBoxOccluded(InFront, TRUE));
    const bbox AroundEye = Box(-10, 10, -5, 5);
    EXPECT_FALSE(g_OccluderMgr.IsBBoxOccluded(AroundEye, TRUE)) << "the eye inside the box";
    const bbox Straddling = Box(-40, -10, 90, 110);
    EXPECT_FALSE(g_OccluderMgr.IsBBoxOccluded(Straddling, FALSE)) << "across the occluder's own plane";
}

TEST_F(occluder_test, OccluderOutsideTheViewIsNeverUsable)
{
    Quad(-50, -50, 50, 50, -100); // behind the eye
    Quad(-50, -50, 50, 50, 100);
    g_OccluderMgr.SetView(m_View);
    EXPECT_EQ(g_OccluderMgr.GetUsableCount(), 1);
    // The usable list gives the index in order of adding, so the second square is 1 although it is
    // the only usable one.
    EXPECT_EQ(g_OccluderMgr.GetUsableIndex(0), 1);
}

TEST_F(occluder_test, OnlyTheSixteenLargestOnScreenAreUsed)
{
    // Size on screen grows with i in spite of the distance: 1/200 for the first square, 20/295 for
    // the last. The sixteen kept are therefore indices 4 to 19.
    for (s32 i = 0; i < 20; i++)
        Quad(-1.0f - i, -1.0f - i, 1.0f + i, 1.0f + i, 200.0f + 5.0f * i);
    g_OccluderMgr.SetView(m_View);
    EXPECT_EQ(g_OccluderMgr.GetUsableCount(), OCCLUDER_MAX_USABLE);
    for (s32 u = 0; u < OCCLUDER_MAX_USABLE; u++)
        EXPECT_GE(g_OccluderMgr.GetUsableIndex(u), 4) << "the four smallest are left out";
}

TEST_F(occluder_test, AMissSkipsTestingForTheTableCount)
{
    Quad(-50, -50, 50, 50, 100);
    g_OccluderMgr.SetView(m_View);
    s32 Hint = 0;
    const bbox Visible = Box(200, 300, 200, 210);
    EXPECT_FALSE(g_OccluderMgr.IsBBoxOccludedWithHint(Visible, &Hint));
    // Bits 8 to 15 of the hint word hold the number of tests still to skip.
    EXPECT_EQ((u32(Hint) >> 8) & 0xFF, 8u) << "first entry of the skip table";
    // Now hidden, but the object is not tested for 8 frames.
    const bbox Hidden = Box(-10, 10, 200, 210);
    for (s32 i = 0; i < 8; i++)
        EXPECT_FALSE(g_OccluderMgr.IsBBoxOccludedWithHint(Hidden, &Hint)) << "skipped frame " << i;
    EXPECT_TRUE(g_OccluderMgr.IsBBoxOccludedWithHint(Hidden, &Hint));
    // A hit replaces the skip count with the valid bit and the occluder's index, here 0.
    EXPECT_EQ(u32(Hint), OCCLUDER_HINT_VALID | 0u);
    EXPECT_TRUE(g_OccluderMgr.IsBBoxOccludedWithHint(Hidden, &Hint)) << "the hinted occluder first";
}

TEST_F(occluder_test, FileCountsAreCheckedAndLargePolygonsSkipped)
{
    tool_occluders O;
    O.Polygons.push_back({-50, -50, 100, 50, -50, 100, 50, 50, 100, -50, 50, 100});
    std::vector<f32> Nine;
    for (s32 i = 0; i < 9; i++)
    {
        Nine.push_back(f32(i));
        Nine.push_back(0);
        Nine.push_back(100);
    }
    O.Polygons.push_back(Nine);
    // Being read correctly after the skipped polygon shows that the reader steps over all nine
    // vertices.
    O.Polygons.push_back({0, 0, 100, 1, 0, 100, 1, 1, 100});
    std::vector<u8> Bytes = tool_OccludersWrite(O);
    EXPECT_TRUE(g_OccluderMgr.LoadFromMemory(Bytes.data(), Bytes.size(), "t.occdat"));
    EXPECT_EQ(g_OccluderMgr.GetCount(), 2) << "the nine-vertex occluder is skipped, the next one read";
    EXPECT_EQ(g_OccluderMgr.GetOccluder(1).NVerts, 3);

    const struct
    {
        size_t Cut;
        // PatchAt 0 means no patch; otherwise four bytes are overwritten, lowest byte first.
        u32 PatchAt, Patch;
    } Rows[] = {
        {Bytes.size() - 4, 0, 0},        // last vertex cut
        {Bytes.size(), 4, 0x7FFFFFFFu},  // occluder count past the file
        {Bytes.size(), 8, 0x20000000u},  // vertex count past the file
        {6, 0, 0},                       // header cut
    };
    for (const auto& R : Rows)
    {
        std::vector<u8> Bad(Bytes.begin(), Bytes.begin() + R.Cut);
        if (R.PatchAt)
            for (s32 k = 0; k < 4; k++)
                Bad[R.PatchAt + k] = u8(R.Patch >> (8 * k));
        g_OccluderMgr.Clear();
        EXPECT_FALSE(g_OccluderMgr.LoadFromMemory(Bad.data(), Bad.size(), "bad.occdat")) << "cut " << R.Cut;
        // Polygons read before the failure may stay, but no more than the two acceptable ones.
        EXPECT_LE(g_OccluderMgr.GetCount(), 2);
    }
}

TEST_F(occluder_test, TheEightyFirstOccluderIsIgnored)
{
    for (s32 i = 0; i < 81; i++)
        Quad(0, 0, 1, 1, 100.0f + i);
    EXPECT_EQ(g_OccluderMgr.GetCount(), OCCLUDER_MAX);
}
