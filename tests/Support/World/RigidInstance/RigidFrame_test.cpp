// A headless frame of the world objects through the render manager: a play
// surface floor, two crates (rigid instances) of which one stands by a red
// light, and a sky box round the eye. The sky lies behind the world, the floor
// takes the channel ambient, the crate by the light is lit red over the
// ambient and the other is not; a crate re-lit later shows its new colour.
#include <gtest/gtest.h>

#include <algorithm>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/Render/Light/Light.h"
#include "world1_test_support.h"

namespace
{
OBJECT_DESC(s_RigidFrameLightDesc, LIGHT_TYPE_ID, "Light", light_object, 0, FALSE);

constexpr u64 RFRAME_GUID = 0x0000400500000000ull;
} // namespace

class rigid_frame_test : public w1_world
{
protected:
    void SetUp() override
    {
        w1_world::SetUp();
        m_pDev = drawtest_GL();
        if (!m_pDev)
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
        drawtest_BeginGLFrame(m_pDev, 0xFF000000u);
        drawtest_Start(m_pDev);
        eng_InitVertexCaches();
        smem_Init(1 << 20);
        g_RenderTaskMgr.Init();
        g_RenderMgr.Init();
        g_LightingMgr.Init();
        g_LightingMgr.SetChannelAmbient(qcolor(60, 60, 60, 255), 0);
        g_EngState.bDeviceReady = 1;
        m_pDev->EndScene();
    }
    void TearDown() override
    {
        if (m_pDev)
        {
            for (u16& h : m_Heads)
                g_SpatialDBase.ReleaseLinks(&h);
            g_EngState.bDeviceReady = 0;
            g_EngState.bInScene = 0;
            g_ObjMgr.Kill(); // the objects' cached buffers go before the caches
            g_LightingMgr.Kill();
            g_RenderMgr.Kill();
            g_RenderTaskMgr.Kill();
            smem_Kill();
            m_pDev->BeginScene();
            m_pDev->EndScene();
            drawtest_Stop();
        }
        w1_world::TearDown();
    }
    // A static light, filed in the light lists of the cells its range reaches.
    light_object* AddLight(const vector3& P, f32 End, qcolor Colour)
    {
        light_object* p = static_cast<light_object*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(LIGHT_TYPE_ID, 0)));
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        p->SetPosition(P);
        p->m_Intensity = 1.0f;
        p->m_AttenStart = 0;
        p->m_AttenEnd = End;
        p->m_bDynamic = FALSE;
        p->m_Colour = Colour;
        m_Heads.push_back(SPATIAL_NONE);
        bbox Box;
        Box.Set(P - vector3(End, End, End), P + vector3(End, End, End));
        g_SpatialDBase.AcquireLinks(Box, 1, p, &m_Heads.back());
        return p;
    }
    // One frame through the render manager; the pixels read back.
    std::vector<u32> Frame()
    {
        g_EngState.bInScene = 0;
        EXPECT_TRUE(eng_Begin("RenderSetup"));
        g_RenderMgr.SetupRender();
        eng_End();
        g_RenderMgr.Render();
        std::vector<u32> Px(size_t(DRAWTEST_W) * DRAWTEST_H);
        m_pDev->EndScene();
        EXPECT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Px.data(), DRAWTEST_W, DRAWTEST_H));
        g_EngState.bInScene = 0;
        return Px;
    }
    u32 At(const std::vector<u32>& Px, const vector3& World)
    {
        vector3 S;
        eng_GetView(0)->PointToScreen(&S, World, VIEW_SPACE_WORLD);
        return drawtest_At(Px, s32(S.x), s32(S.y));
    }

    IDirect3DDevice8* m_pDev = nullptr;
    std::vector<u16> m_Heads;
};

TEST_F(rigid_frame_test, SkyBehindTheWorldAndRigidInstancesLitByTheirLights)
{
    const std::vector<u32> White(16 * 16, 0xFFFFFFFFu), Blue(16 * 16, 0xFF2040C0u);
    ASSERT_TRUE(tool_TextureWrite(m_Dir.File("white.qbmp").c_str(), 16, 16, White));
    ASSERT_TRUE(tool_TextureWrite(m_Dir.File("sky.qbmp").c_str(), 16, 16, Blue));
    const float CLo[3] = {-3, -3, -3}, CHi[3] = {3, 3, 3};
    PutBytes("crate.rgeom", tool_GeomWrite(tool_GeomBox(CLo, CHi, "white.qbmp")));
    const float FLo[3] = {-30, -9, 15}, FHi[3] = {30, -6, 60};
    tool_geom_style FloorStyle;
    FloorStyle.Texture = "white.qbmp";
    PutBytes("floor.rgeom", tool_GeomWrite(tool_GeomSlab(FLo, FHi, FloorStyle)));
    const float SLo[3] = {-40, -40, -40}, SHi[3] = {40, 40, 40};
    tool_geom_style SkyStyle;
    SkyStyle.Texture = "sky.qbmp";
    SkyStyle.bInward = true;
    PutBytes("sky.rgeom", tool_GeomWrite(tool_GeomSlab(SLo, SHi, SkyStyle)));

    // The sky comes first in the layer: queued among the opaque world and drawn
    // without depth test, it would cover everything.
    level_world1_object Sky =
        level_RigidInstance(RFRAME_GUID + 1, "Sky", "sky.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "Skybox");
    Sky.Values.push_back(level_W1("Ambient", {255, 255, 255, 255}));
    level_world1_object Lit = level_RigidInstance(RFRAME_GUID + 2, "ByTheLamp", "crate.rgeom", {8, -3, 30},
                                                  {0, 0, 0}, {1, 1, 1});
    level_world1_object Dark = level_RigidInstance(RFRAME_GUID + 3, "InTheDark", "crate.rgeom", {-8, -3, 30},
                                                   {0, 0, 0}, {1, 1, 1});
    for (level_world1_object* p : {&Lit, &Dark})
        p->Values.push_back(level_W1("Ambient", {0, 0, 0, 255})); // no floor under the light colour
    const std::vector<guid> Made =
        Import({Sky, Lit, Dark, level_PlaySurface(RFRAME_GUID + 4, "Floor", "floor.rgeom", {-30, -9, 15, 30, -6, 60})});
    ASSERT_EQ(Made.size(), 4u);
    light_object* pLamp = AddLight(vector3(8, 1, 26), 12.0f, qcolor(255, 0, 0, 255));
    ASSERT_NE(pLamp, nullptr);

    Frame(); // the first frame lights the objects
    std::vector<u32> Px = Frame();
    const u32 Ambient = drawtest_RGB(60, 60, 60);
    const u32 SkyC = drawtest_RGB(0x20, 0x40, 0xC0);
    // The lamp's colour at the crate's centre, three quarters of it over the ambient.
    f32 RGBA[4];
    pLamp->GetColourAt(vector3(8, -3, 30), RGBA);
    const s32 LitRed = std::min(255, s32(f32(u8(std::min(255.0f, std::max(0.0f, RGBA[0])))) * 0.75f) + 60);
    ASSERT_GE(LitRed, 60 + 20) << "the lamp reaches the crate";
    const struct
    {
        vector3 P;
        u32 Want;
        const char* pWhat;
    } Rows[] = {
        {vector3(0, 12, 39), SkyC, "above the crates: the sky in its own colours"},
        {vector3(0, -6, 40), Ambient, "the floor in the channel ambient, not covered by the sky"},
        {vector3(-8, -3, 27), Ambient, "the crate away from the light: ambient only"},
        {vector3(8, -3, 27), drawtest_RGB(LitRed, 60, 60), "the crate by the red lamp"},
    };
    for (const auto& R : Rows)
        EXPECT_LE(drawtest_Diff(At(Px, R.P), R.Want), 4)
            << R.pWhat << ": got " << drawtest_Hex(At(Px, R.P)) << ", expected " << drawtest_Hex(R.Want);

    // A crate whose light goes out is re-lit with the ambient alone, and the
    // drawn colour follows (the cached vertices are rebuilt).
    pLamp->m_Colour = qcolor(0, 0, 0, 255);
    Get<object>(Made[1])->InvalidateLighting(TRUE);
    Px = Frame();
    EXPECT_LE(drawtest_Diff(At(Px, vector3(8, -3, 27)), Ambient), 4) << drawtest_Hex(At(Px, vector3(8, -3, 27)));
}
