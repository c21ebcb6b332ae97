// Fog on screen: a small headless frame of a seeded fog volume seen from
// above, its particles (seeded) drawn as additive sprites over black after a
// proxy walked through the middle stirring those round its track: each particle
// lights the screen where it now is and the frame is black beyond the fog.
#include "Support/World/FogVolume/FogVolume.h"

#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_bitmap.h"
#include "q_memory.h"
#include "q_random.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
constexpr f32 FFRAME_DT = 1.0f / 30.0f;

} // namespace

class fog_volume_frame_test : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_GL();
        if (!m_pDev)
            GTEST_SKIP() << "no OpenGL context";
        cmscene_Reset();
        render_SetFogDensity(1.0f);
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        qbitmap B;
        B.Setup(QBM_FMT_32_ARGB_8888, 4, 4, TRUE, q_malloc(64), FALSE, nullptr);
        for (s32 i = 0; i < 16; i++)
            B.SetPixelColor(qcolor(255, 255, 255, 255), i % 4, i / 4);
        ASSERT_TRUE(B.Save(m_Dir.File("puff.qbmp").c_str()));
        drawtest_Start(m_pDev);
        // Straight down on the fog from 1200 above its middle.
        view V = drawtest_View();
        V.SetZLimits(10.0f, 5000.0f);
        V.SetPosition(vector3(0, 1200, 0));
        V.LookAtPoint(vector3(0, 0, 1), VIEW_SPACE_WORLD);
        eng_SetView(V, 0);
        eng_ActivateView(0);
        q_srand(4321);
    }
    void TearDown() override
    {
        if (!m_pDev)
            return;
        drawtest_Stop();
        cmscene_Kill();
        g_RscMgr.Kill();
    }
    std::vector<u32> Draw(fog_volume* p)
    {
        drawtest_BeginGLFrame(m_pDev, 0xFF000000u);
        p->RenderCustom();
        return drawtest_Read(m_pDev);
    }

    IDirect3DDevice8* m_pDev = nullptr;
    dumkin_test::temp_dir m_Dir;
};

TEST_F(fog_volume_frame_test, SpritesShowTheParticlesStirredByAWalker)
{
    q_srand(4321);
    auto* p = static_cast<fog_volume*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOG_VOLUME_TYPE_ID, 0)));
    ASSERT_NE(nullptr, p);
    p->SetPlacement(vector3(0, 0, 0), vector3(500, 100, 500), radian3(0, 0, 0));
    p->m_nXCells = p->m_nZCells = 10;
    p->m_nParticles = 60;
    p->m_MoveMode = FOG_MOVE_NONE;
    p->m_ParticleSize = 40.0f;
    p->m_SleepDist = 1e6f;
    g_RscMgr.SetRHandleName(&p->m_Sprite1, "puff.qbmp");
    p->BuildCells();
    auto Step = [p]() {
        p->OnAdvanceLogic(FFRAME_DT);
        for (fog_cell& C : p->m_Cells) // as the draw does
            C.Force = C.BaseFlow;
    };
    for (s32 i = 0; i < 60; i++) // the particles fade in
        Step();
    std::vector<vector3> Start;
    for (const fog_particle& P : p->m_Particles)
        Start.push_back(P.Position);
    // A proxy walks along x through the middle at 300 cm/s, stirring the fog each step.
    for (s32 i = 0; i < 100; i++)
    {
        p->Disturb(vector3(-500.0f + 10.0f * static_cast<f32>(i), 0, 0), vector3(300, 0, 0));
        Step();
    }
    // The fog moved round the track and much less far from it.
    f32 Near = 0.0f, Far = 0.0f;
    s32 nNear = 0, nFar = 0;
    for (size_t i = 0; i < Start.size(); i++)
    {
        const f32 Moved = (p->m_Particles[i].Position - Start[i]).Length();
        if (std::fabs(Start[i].z) < 150.0f)
            Near += Moved, nNear++;
        else if (std::fabs(Start[i].z) > 350.0f)
            Far += Moved, nFar++;
    }
    ASSERT_GT(nNear, 3);
    ASSERT_GT(nFar, 3);
    EXPECT_GT(Near / nNear, 2.0f * Far / nFar) << "mean moves near " << Near / nNear << ", far " << Far / nFar;

    // Every well faded-in particle shows where it now is; outside the fog's square the frame stays black.
    const std::vector<u32> Px = Draw(p);
    s32 Shown = 0, Visible = 0;
    for (const fog_particle& P : p->m_Particles)
    {
        if (P.Fade < 0.5f)
            continue;
        Visible++;
        vector3 S;
        eng_GetView(0)->PointToScreen(&S, P.Position, VIEW_SPACE_WORLD);
        Shown += drawtest_Diff(drawtest_At(Px, static_cast<s32>(S.x), static_cast<s32>(S.y)), 0xFF000000u) > 24 ? 1 : 0;
    }
    ASSERT_GT(Visible, 30);
    EXPECT_GE(Shown, Visible * 9 / 10) << Shown << " of " << Visible;
    DRAWTEST_EXPECT_PIXEL(Px, 1, 1, 0xFF000000u, 4);
    DRAWTEST_EXPECT_PIXEL(Px, DRAWTEST_W - 2, DRAWTEST_H / 2, 0xFF000000u, 4);
    DRAWTEST_EXPECT_PIXEL(Px, 1, DRAWTEST_H - 2, 0xFF000000u, 4);
}
