// Water on screen: a small headless frame of a flat pool seen from straight
// above and at a grazing angle, in the three-stage layout (the reflection's
// colour at the view-angle alpha) and the two-stage layout (base and
// reflection blended by the factor's half alpha). Single-colour textures make
// the generated reflection coordinates irrelevant; pixels are probed with a
// tolerance against the blend worked out by hand.
#include "Support/World/Water/Water.h"

#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/MaterialPasses.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_bitmap.h"
#include "q_memory.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
constexpr u32 WFRAME_BACK = 0xFF204060u;

void wframe_Bitmap(const std::string& Path, qcolor C)
{
    qbitmap B;
    B.Setup(QBM_FMT_32_ARGB_8888, 4, 4, TRUE, q_malloc(64), FALSE, nullptr);
    for (s32 i = 0; i < 16; i++)
        B.SetPixelColor(C, i % 4, i / 4);
    ASSERT_TRUE(B.Save(Path.c_str()));
}

// One channel of Src over Dst at alpha a (0..255).
s32 wframe_Over(s32 Src, s32 Dst, f32 a) { return static_cast<s32>(std::lround(Src * a / 255.0f + Dst * (1.0f - a / 255.0f))); }
} // namespace

class water_frame_test : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_GL();
        if (!m_pDev)
            GTEST_SKIP() << "no OpenGL context";
        cmscene_Reset();
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        wframe_Bitmap(m_Dir.File("w_base.qbmp"), qcolor(200, 40, 40, 255));
        wframe_Bitmap(m_Dir.File("w_ref.qbmp"), qcolor(40, 220, 120, 255));
        wframe_Bitmap(m_Dir.File("w_gloss.qbmp"), qcolor(255, 255, 255, 128));
        render_SetGameClock(&water_frame_test::Clock);
        drawtest_Start(m_pDev);
    }
    void TearDown() override
    {
        if (!m_pDev)
            return;
        material_SetTestCaps(-1, -1);
        render_SetGameClock(nullptr);
        drawtest_Stop();
        cmscene_Kill();
        g_RscMgr.Kill();
    }
    static f32 Clock() { return 0.0f; }

    // An 80 x 80 pool round the origin with its flat surface at y = 0, 10 cm quads, white tint.
    water* MakePool()
    {
        water* p = static_cast<water*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WATER_TYPE_ID, 0)));
        for (f32& h : p->m_Heights)
            h = 10.0f;
        p->m_QuadSize = 10.0f;
        p->SetPlacement(vector3(0, 0, 0), vector3(40, 10, 40), radian3(0, 0, 0));
        p->m_Tint = qcolor(255, 255, 255, 255);
        g_RscMgr.SetRHandleName(&p->m_BaseTexture, "w_base.qbmp");
        g_RscMgr.SetRHandleName(&p->m_RefTexture, "w_ref.qbmp");
        g_RscMgr.SetRHandleName(&p->m_GlossTexture, "w_gloss.qbmp");
        p->Rebuild();
        return p;
    }
    // Draws the pool seen from Eye looking at Target; the frame read back.
    std::vector<u32> Draw(water* p, const vector3& Eye, const vector3& Target)
    {
        view V = drawtest_View();
        V.SetPosition(Eye);
        V.LookAtPoint(Target, VIEW_SPACE_WORLD);
        eng_SetView(V, 0);
        eng_ActivateView(0);
        drawtest_BeginGLFrame(m_pDev, WFRAME_BACK);
        p->BuildPositions();
        p->BuildNormals();
        p->RenderCustom();
        return drawtest_Read(m_pDev);
    }

    IDirect3DDevice8* m_pDev = nullptr;
    dumkin_test::temp_dir m_Dir;
};

TEST_F(water_frame_test, ThreeStageShowsTheReflectionAtTheViewAngleAlpha)
{
    material_SetTestCaps(4, 0);
    water* p = MakePool();
    struct row
    {
        const char* pWhat;
        vector3 Eye, Target;
        f32 Dot; // the eye direction against the surface normal at the probed pixel
    } Rows[] = {
        {"from above", vector3(0, 40, 0), vector3(0, 0, 0.01f), 1.0f},
        {"grazing", vector3(0, 4, -30), vector3(0, 0, 10), 0.0f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        const std::vector<u32> Px = Draw(p, R.Eye, R.Target);
        // The centre pixel looks at Target; its eye direction gives the alpha.
        vector3 d = R.Eye - R.Target;
        const f32 Dot = d.y / d.Length();
        const f32 a = (1.0f - Dot) * (p->m_MaxAlpha - p->m_MinAlpha) + p->m_MinAlpha;
        const u32 Want = drawtest_RGB(wframe_Over(40, 0x20, a), wframe_Over(220, 0x40, a), wframe_Over(120, 0x60, a));
        DRAWTEST_EXPECT_PIXEL(Px, DRAWTEST_W / 2, DRAWTEST_H / 2, Want, 8);
        // Straight down is the least opaque; a grazing look the most.
        if (R.Dot == 1.0f)
            EXPECT_NEAR(p->m_MinAlpha, a, 0.5f);
        else
            EXPECT_GT(a, p->m_MaxAlpha - 15);
    }
    // Above the horizon of the grazing view only the background shows.
    const std::vector<u32> Px = Draw(p, vector3(0, 4, -30), vector3(0, 0, 10));
    DRAWTEST_EXPECT_PIXEL(Px, DRAWTEST_W / 2, 2, WFRAME_BACK, 2);
}

TEST_F(water_frame_test, TwoStageBlendsBaseAndReflectionByHalfTheAlpha)
{
    material_SetTestCaps(2, 1);
    water* p = MakePool();
    const std::vector<u32> Px = Draw(p, vector3(0, 40, 0), vector3(0, 0, 0.01f));
    // Stage 0: base x tint, alpha 0x80 x diffuse; stage 1 blends the reflection over it by that alpha.
    const f32 a = p->m_MinAlpha;
    const f32 k = (128.0f / 255.0f) * (a / 255.0f) * 255.0f;
    const s32 r = wframe_Over(40, 200, k), g = wframe_Over(220, 40, k), b = wframe_Over(120, 40, k);
    const u32 Want = drawtest_RGB(wframe_Over(r, 0x20, a), wframe_Over(g, 0x40, a), wframe_Over(b, 0x60, a));
    DRAWTEST_EXPECT_PIXEL(Px, DRAWTEST_W / 2, DRAWTEST_H / 2, Want, 8);
}
