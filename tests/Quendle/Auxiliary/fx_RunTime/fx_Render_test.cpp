// A rendered frame: a red sprite, a green plane and a blue flat shockwave ring
// side by side in front of the camera, probed at their centres and the ring's
// hole (headless GL; skipped without a context).

#include "fx_test_support.h"

#include "../../Bravik/D3DEngine/draw_test_support.h"

using fx_test::fx_fixture;
using namespace fx_test;

namespace
{
tool_fx_record Placed(tool_fx_record R, f32 x, f32 Scale, f32 Red, f32 Green, f32 Blue)
{
    R.SetF(17, Scale), R.SetF(18, Scale), R.SetF(19, Scale);
    R.SetF(23, x), R.SetF(24, 0), R.SetF(25, 60);
    R.SetF(26, Red), R.SetF(27, Green), R.SetF(28, Blue), R.SetF(29, 1);
    return R;
}
}  // namespace

TEST_F(fx_fixture, RenderedFrame)
{
    IDirect3DDevice8* pDev = drawtest_GL();
    if (!pDev)
        GTEST_SKIP() << "no OpenGL context";
    drawtest_Start(pDev);
    tool_fx_record Plane = tool_FxElement("PLANE", 37, 10.0f);
    Plane.SetF(33, 1), Plane.SetF(34, 1);
    tool_fx_record Ring = tool_FxElement("SHOCKWAVE", 45, 10.0f);
    Ring.SetS(39, 24), Ring.SetF(40, 0.6f), Ring.SetS(42, 1), Ring.SetF(34, 1), Ring.SetF(35, 1);
    Ring.SetU(43, 0xFFFFFFFFu), Ring.SetU(44, 0xFFFFFFFFu);
    Ring = Placed(Ring, 22, 20, 0, 0, 1);
    Ring.SetF(20, Q_PI / 2);  // pitch: the ring faces the camera
    ASSERT_TRUE(Load("frame", File({Placed(Sprite(10.0f), -22, 14, 1, 0, 0), Placed(Plane, 0, 12, 0, 1, 0), Ring})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("frame"));
    h.AdvanceLogic(0.1f);
    drawtest_BeginGLFrame(pDev, 0xFF000000u);
    h.Render();
    const std::vector<u32> Px = drawtest_Read(pDev);
    drawtest_Stop();
    // x = 60 tan(0.6) spans half the 96-pixel width (about 1.17 pixels a unit);
    // the view looks along +Z, so world +X is screen left.
    auto Sx = [](f32 x) { return static_cast<s32>(48 - x * 48 / (60 * std::tan(0.6f))); };
    struct probe
    {
        const char* pWhat;
        s32 x;
        u32 Color;
    } Probes[] = {
        {"sprite", Sx(-22), 0xFFFF0000u},  {"plane", Sx(0), 0xFF00FF00u},   {"ring band", Sx(22 + 7), 0xFF0000FFu},
        {"ring hole", Sx(22), 0xFF000000u}, {"gap", Sx(-11), 0xFF000000u},
    };
    for (const probe& p : Probes)
        EXPECT_LE(drawtest_Diff(drawtest_At(Px, p.x, DRAWTEST_H / 2), p.Color), 24)
            << p.pWhat << std::hex << " got 0x" << drawtest_At(Px, p.x, DRAWTEST_H / 2);
}
