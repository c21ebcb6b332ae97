// One headless frame of the world effects: a wall with an additive decal on
// it, a lightning bolt and a rain drop, checked at probe pixels against the
// blend formulas.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_bitmap.h"
#include "q_random.h"
#include "test_support.h"

namespace
{
// A wall facing the eye that takes decals.
class fxframe_wall : public object
{
public:
    std::vector<std::array<vector3, 3>> Tris;
    void SetLocalBox(const bbox& Box) { m_LocalBBox = Box; }
    void GatherTriangles() override
    {
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.AddGatherTriangle(&T[0], &T[1], &T[2], Key++, 0, GetGuid());
    }
};
OBJECT_DESC(s_FxFrameWallDesc, 68, "FxFrameWall", fxframe_wall, DECAL_GATHER_ATTR, FALSE);

s64 s_FxFrameNow = 978328800 + 11000;
s64 fxframe_Clock() { return s_FxFrameNow; }

class fxframe_env : public weather_env
{
public:
    const view* GetMainView() override { return eng_GetView(0); }
    void ForEachVolume(void (*)(const weather_volume_info&, void*), void*) override {}
    s32 GetWaterNear(const bbox&, object**, s32) override { return 0; }
    u32 PlaySound(const char*) override { return 0; }
};

class worldfx_frame_test : public drawtest_gl_fixture
{
protected:
    void SetUp() override
    {
        drawtest_gl_fixture::SetUp();
        if (!m_pDev)
            return;
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        selset_Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_SetTimeSourceForTests(fxframe_Clock);
        s_FxFrameNow++;
        guid_Init();
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        q_srand(2);
        view V = drawtest_View();
        V.SetZLimits(1.0f, 5000.0f);
        eng_SetView(V, 0);
        g_EngState.bDeviceReady = 1;
        g_WeatherMgr.SetEnv(&Env);
        g_DecalMgr.Init();
    }
    void TearDown() override
    {
        if (m_pDev)
        {
            g_DecalMgr.Kill();
            g_WeatherMgr.Kill();
            g_WeatherMgr.SetEnv(nullptr);
            g_ModifierMgr.Kill();
            g_ObjMgr.Kill();
            g_SpatialDBase.Kill();
            selset_Kill();
            guid_SetTimeSourceForTests(nullptr);
            g_RscMgr.UnloadAll(FALSE);
            g_RscMgr.SetRootPath("", 0);
            g_EngState.bDeviceReady = 0;
        }
        drawtest_gl_fixture::TearDown();
    }
    fxframe_env Env;
    dumkin_test::temp_dir Dir;
};

TEST_F(worldfx_frame_test, RainDecalAndBoltAtTheirPlaces)
{
    // A white decal picture with a black rim, read through the resource manager
    // like any texture. Decals take whole triangles: the clamped rim keeps the
    // wall outside the quad unchanged under the additive blend.
    qbitmap White;
    std::vector<u32> Px(64, 0xFF000000u);
    for (s32 y = 1; y < 7; y++)
        for (s32 x = 1; x < 7; x++)
            Px[size_t(y * 8 + x)] = 0xFFFFFFFFu;
    White.Setup(QBM_FMT_32_ARGB_8888, 8, 8, FALSE, Px.data(), FALSE, nullptr);
    ASSERT_TRUE(White.Save(Dir.File("decal.qbmp").c_str()));
    g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);

    // The wall: z 200, x -60 .. -10, y -20 .. 20, facing the eye.
    const guid g = g_ObjMgr.CreateObject(68, 0);
    fxframe_wall* pWall = static_cast<fxframe_wall*>(g_ObjMgr.LockObject(g));
    pWall->SetLocalBox(bbox(vector3(-100, -50, -10), vector3(10, 50, 10)));
    pWall->Move(vector3(0, 0, 200), TRUE);
    const vector3 A(-60, -20, 200), B(-60, 20, 200), C(-10, 20, 200), D(-10, -20, 200);
    pWall->Tris.push_back({A, B, C}); // front faces toward the eye
    pWall->Tris.push_back({A, C, D});

    // The decal over the wall's middle, wound like the wall and projected into it.
    const s32 h = g_DecalMgr.CreateDecal(DECAL_BLEND_ADD, 10.0f);
    ASSERT_GE(h, 0);
    const vector3 Q[4] = {vector3(-50, -10, 190), vector3(-50, 10, 190), vector3(-20, 10, 190),
                          vector3(-20, -10, 190)};
    rhandle Tex;
    g_RscMgr.SetRHandle(&Tex, "decal.qbmp");
    ASSERT_TRUE(g_DecalMgr.UpdateDecal(h, Q, 30.0f, Tex, qcolor(0, 150, 0, 255), FALSE));
    ASSERT_EQ(2, g_DecalMgr.GetDecal(h)->nTris);

    // A straight bolt at x 20 and the rain: one fat drop of the first cluster at (110, -15, 300).
    ASSERT_EQ(0, g_WeatherMgr.CreateLightningBolt(vector3(20, 60, 300), vector3(20, -60, 300), 40.0f, 0.0f, 0.0f, 0.0f,
                                                  0, 0.0f, qcolor(180, 230, 255, 255), FALSE));
    g_WeatherMgr.EnableRain(TRUE, 0.0f);
    g_ModifierMgr.OnAdvanceLogic(0.1f);
    g_WeatherMgr.OnAdvanceLogic(0.1f);
    rain_system* pRain = g_WeatherMgr.GetRain();
    ASSERT_NE(nullptr, pRain);
    for (s32 d = 0; d < RAIN_DROPS * 6; d++)
        pRain->Verts[d].Position = vector3(0, 0, 0); // every other drop collapses to nothing
    pRain->Verts[0].Position = vector3(0, 15, 0);
    pRain->Verts[1].Position = pRain->Verts[3].Position = vector3(-12, 0, 0);
    pRain->Verts[2].Position = pRain->Verts[5].Position = vector3(12, 0, 0);
    pRain->Verts[4].Position = vector3(0, -15, 0);
    for (rain_cluster& Cl : pRain->Clusters)
    {
        Cl.Current = vector3(0, 0, -4000); // behind the eye
        Cl.Yaw = 0.0f;
    }
    pRain->Clusters[0].Current = vector3(110, -15, 300);

    m_pDev->EndScene();
    g_EngState.bInScene = 0;
    eng_SetBackColor(0xFF000000u);
    ASSERT_TRUE(eng_Begin("Wall"));
    draw_Begin(DRAW_TRIANGLES, 0);
    draw_Color(qcolor(60, 60, 60, 255));
    for (const auto& T : pWall->Tris)
        for (const vector3& P : T)
            draw_Vertex(P);
    draw_End();
    eng_End();
    ASSERT_TRUE(eng_Begin("DecalManager Rendering"));
    g_DecalMgr.Render();
    eng_End();
    g_WeatherMgr.Render();
    std::vector<u32> Frame(size_t(DRAWTEST_W) * DRAWTEST_H);
    m_pDev->EndScene();
    ASSERT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Frame.data(), DRAWTEST_W, DRAWTEST_H));
    m_pDev->BeginScene();
    g_EngState.bInScene = 0;

    const view& V = *eng_GetView(0);
    auto Probe = [&](const vector3& P) {
        vector3 S;
        V.PointToScreen(&S, P, VIEW_SPACE_WORLD);
        return std::pair<s32, s32>(s32(S.x), s32(S.y));
    };
    const s32 Core = 229; // the bolt's first drawn frame
    const struct
    {
        vector3 At;
        u32 Want;
        const char* pWhat;
    } Rows[] = {
        {vector3(-35, 0, 200), drawtest_RGB(60, 210, 60), "decal added onto the wall"},
        {vector3(-55, 14, 200), drawtest_RGB(60, 60, 60), "wall outside the decal, under the clamped rim"},
        {vector3(20, 0, 300),
         drawtest_RGB(180 * Core / 255, 230 * Core / 255, 255 * Core / 255), "the bolt's core, added at its alpha"},
        {vector3(110, -15, 300), drawtest_RGB(160 * 96 / 255, 160 * 96 / 255, 160 * 96 / 255),
         "rain drop: grey 160 at alpha 96 over black"},
        {vector3(110, 40, 300), drawtest_RGB(0, 0, 0), "background"},
    };
    for (const auto& R : Rows)
    {
        const auto P = Probe(R.At);
        DRAWTEST_EXPECT_PIXEL(Frame, P.first, P.second, R.Want, 12) << R.pWhat;
    }
}
} // namespace

namespace
{
// A floor seen at a grazing angle, drawn split along one diagonal, with a
// decal on triangles split along the other: the depth bias keeps every pixel
// of the decal in front of the floor (no speckles of floor through it).
TEST_F(worldfx_frame_test, DecalOnAFloorDoesNotFightWithIt)
{
    const guid g = g_ObjMgr.CreateObject(68, 0);
    fxframe_wall* pFloor = static_cast<fxframe_wall*>(g_ObjMgr.LockObject(g));
    pFloor->SetLocalBox(bbox(vector3(-400, -10, -10), vector3(400, 10, 2000)));
    pFloor->Move(vector3(0, 0, 0), TRUE);
    const vector3 A(-300, 0, 100), B(-300, 0, 1800), C(300, 0, 1800), D(300, 0, 100);
    pFloor->Tris.push_back({A, B, D}); // front faces up, split B-D
    pFloor->Tris.push_back({B, C, D});

    view V = drawtest_View();
    V.SetZLimits(10.0f, 5000.0f);
    V.SetPosition(vector3(0, 40, 0));
    V.SetRotation(radian3(0.12f, 0, 0)); // looking slightly down at the far floor
    eng_SetView(V, 0);

    const s32 h = g_DecalMgr.CreateDecal(DECAL_BLEND_ADD, 10.0f);
    const vector3 Q[4] = {vector3(-300, 20, 100), vector3(-300, 20, 1800), vector3(300, 20, 1800),
                          vector3(300, 20, 100)};
    rhandle None;
    ASSERT_TRUE(g_DecalMgr.UpdateDecal(h, Q, 50.0f, None, qcolor(0, 120, 0, 255), FALSE));
    ASSERT_EQ(2, g_DecalMgr.GetDecal(h)->nTris);

    m_pDev->EndScene();
    g_EngState.bInScene = 0;
    eng_SetBackColor(0xFF000000u);
    ASSERT_TRUE(eng_Begin("Floor"));
    draw_Begin(DRAW_TRIANGLES, DRAW_CULL_NONE);
    draw_Color(qcolor(60, 60, 60, 255));
    for (const vector3& P : {A, B, C, A, C, D}) // the other diagonal, A-C
        draw_Vertex(P);
    draw_End();
    eng_End();
    ASSERT_TRUE(eng_Begin("DecalManager Rendering"));
    g_DecalMgr.Render();
    eng_End();
    std::vector<u32> Frame(size_t(DRAWTEST_W) * DRAWTEST_H);
    m_pDev->EndScene();
    ASSERT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Frame.data(), DRAWTEST_W, DRAWTEST_H));
    m_pDev->BeginScene();
    g_EngState.bInScene = 0;

    // Every pixel of the floor shows the decal added on it.
    s32 Floor = 0, Fighting = 0;
    for (s32 y = 0; y < DRAWTEST_H; y++)
        for (s32 x = 0; x < DRAWTEST_W; x++)
        {
            const u32 c = drawtest_At(Frame, x, y);
            if (drawtest_Diff(c, drawtest_RGB(0, 0, 0)) <= 2)
                continue;
            Floor++;
            if (drawtest_Diff(c, drawtest_RGB(60, 180, 60)) > 6)
                Fighting++;
        }
    EXPECT_GT(Floor, 200);
    EXPECT_EQ(0, Fighting) << "of " << Floor << " floor pixels";
}
} // namespace
