// The item model: framing distance, one turn in 72 drawn frames, and a
// headless frame where the item shows inside its rectangle only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/Render/UI/ItemModel.h"
#include "geom_writer.h"
#include "test_support.h"

namespace
{
// Sets up the resource, material and render task managers over a scratch folder, so that an item
// can load generated geometry by its bare file name. One test renders 73 frames without looking at
// pixels and reads the camera back from the view; the other draws on the fixture's device and
// compares pixels. The environment is declared first in each test, so it is destroyed after the
// item and the view that use it.
class itemtest_env
{
public:
    itemtest_env()
    {
        // The destructor does not shut this manager down, so a later environment finds it
        // initialised.
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.string().c_str(), 0);
        g_MaterialMgr.Init();
        g_RenderTaskMgr.Init();
        smem_Init(1 << 16);
    }
    ~itemtest_env()
    {
        smem_Kill();
        // Resources go while the material and render task managers still exist.
        g_RscMgr.UnloadAll(FALSE);
        g_RenderTaskMgr.Kill();
        g_MaterialMgr.Kill();
        g_RscMgr.SetRootPath("", 0);
    }
    bool Write(const char* pName, const tool_geom& G)
    {
        const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
        FILE* f = std::fopen((m_Dir / pName).string().c_str(), "wb");
        if (!f)
            return false;
        // A short write counts as failure, and the file is closed either way.
        const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
        std::fclose(f);
        return bOk;
    }
    dumkin_test::temp_dir m_Scratch;
    // Has to follow m_Scratch: members are initialised in order of declaration and this one calls
    // it.
    std::filesystem::path m_Dir = m_Scratch.Path();
};
} // namespace

TEST(ui_item_model, FramesTheBoxAndMakesOneTurnInSeventyTwoFrames)
{
    itemtest_env Env;
    const float Min[3] = {-25, 0, -25}, Max[3] = {25, 200, 25};
    ASSERT_TRUE(Env.Write("tall.rgeom", tool_GeomBox(Min, Max, "")));
    view V;
    ui_item_model Item;
    Item.Setup(10, 20, 110, 120, "tall.rgeom", &V);
    EXPECT_EQ(Item.GetSpinSpeed(), 5.0f);
    // Framed by the collision mesh's box (the raw mesh's box grown by 1 when
    // it is compacted at load): a 200 x 50 x 50 box exactly would give 229.6.
    rhandle H;
    g_RscMgr.SetRHandle(&H, "tall.rgeom");
    const rigid_geom* pGeom = static_cast<const rigid_geom*>(g_RscMgr.LockRHandle(&H));
    ASSERT_NE(pGeom, nullptr);
    // Copied by value, because the geometry is unlocked and released before the box is used.
    const bbox Box = pGeom->GetBBox();
    g_RscMgr.UnlockRHandle(&H);
    g_RscMgr.ReleaseRHandle(&H);
    const vector3 Centre = (Box.Min + Box.Max) * 0.5f;
    const f32 Want = (Box.Max - Box.Min).Length() * 0.5f * 1.25f / std::tan(0.5235988f);
    // Checks the formula itself: the diagonal is 212.13, half of it times 1.25 is 132.58, and
    // dividing by tan 30 gives 229.6.
    EXPECT_NEAR(std::sqrt(200.0f * 200 + 50 * 50 + 50 * 50) * 0.5f * 1.25f / std::tan(0.5235988f), 229.6f, 0.05f);
    std::vector<f32> Yaw;
    vector3 First;
    // One frame more than a full turn, so that the last repeats the first.
    for (s32 Frame = 1; Frame <= 73; Frame++)
    {
        Item.Render();
        const vector3 Eye = V.GetPosition() - Centre;
        if (Frame == 1)
            First = V.GetPosition();
        Yaw.push_back(std::atan2(Eye.x, Eye.z) * 57.29578f);
        EXPECT_NEAR(Eye.Length(), Want, 0.01f) << "half diagonal x 1.25 / tan 30";
        EXPECT_NEAR(Eye.y, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(Item.GetLastDistance(), Want, 0.001f);
    // The remainder removes the jump of atan2 at 180 degrees: from 178 to -177 the difference is
    // -355, which becomes 5.
    for (s32 i = 1; i < 72; i++)
        EXPECT_NEAR(std::remainder(Yaw[size_t(i)] - Yaw[size_t(i - 1)], 360.0f), 5.0f, 1e-2f) << "frame " << i + 1;
    // Read after frame 73, which added 5 to the wrapped 0.
    EXPECT_EQ(Item.GetSpinAngle(), 5.0f) << "the 72nd frame wrapped 360 back to 0";
    EXPECT_NEAR((V.GetPosition() - First).Length(), 0.0f, 0.01f) << "frame 73 looks from where frame 1 did";
    s32 L, T, R, B;
    V.GetViewport(&L, &T, &R, &B);
    EXPECT_EQ(L, 10);
    EXPECT_EQ(T, 20);

    ui_item_model Missing;
    Missing.Setup(0, 0, 10, 10, "missing.rgeom", &V);
    Missing.Render();
    EXPECT_EQ(Missing.GetSpinAngle(), 0.0f) << "a path that does not resolve draws nothing";
}

// The item inside a rectangle of the left half: its pixels take the item's
// texel tinted by the ambient 200, the right half keeps the screen behind.
TEST_F(drawtest_gl_fixture, ItemDrawsInsideItsRectangleOverTheScreen)
{
    itemtest_env Env;
    // White texels leave the ambient light's 200 as the drawn colour.
    std::vector<uint32_t> Tex(16 * 16, 0xFFFFFFFFu);
    ASSERT_TRUE(tool_TextureWrite((Env.m_Dir / "white.qbmp").string().c_str(), 16, 16, Tex));
    const float Min[3] = {-10, -10, -10}, Max[3] = {10, 10, 10};
    ASSERT_TRUE(Env.Write("cube.rgeom", tool_GeomBox(Min, Max, "white.qbmp")));
    eng_InitVertexCaches();
    m_pDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    view V;
    ui_item_model Item;
    Item.Setup(0, 0, 47, 63, "cube.rgeom", &V);
    Item.Render();
    const std::vector<u32> Px = drawtest_Read(m_pDev);
    DRAWTEST_EXPECT_PIXEL(Px, 24, 32, drawtest_RGB(200, 200, 200), 8) << "the cube in the middle of its rectangle";
    DRAWTEST_EXPECT_PIXEL(Px, 72, 32, 0xFF204060u, 2) << "beside the rectangle";
    // Inside the rectangle, so the item must not clear its own background.
    DRAWTEST_EXPECT_PIXEL(Px, 2, 2, 0xFF204060u, 2) << "the rectangle's corner, outside the cube";
}
