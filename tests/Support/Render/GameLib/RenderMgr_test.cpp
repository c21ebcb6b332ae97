// The render manager: the fog state machine (device call recorder), the sky
// box rule, and a headless frame of custom render instances drawn in the
// right order over the fog colour (probe pixels of the GL device).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/render_test_support.h"

namespace
{
// Counts occurrences of Part, moving on one character after each hit, so overlapping ones count
// too.
s32 rmtest_Count(const std::string& Text, const std::string& Part)
{
    s32 n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        n++;
    return n;
}

// The device keeps float render states as raw 32-bit values; copying the bytes gives the float
// back without a numeric conversion.
f32 rmtest_Bits(u32 u)
{
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Makes the setting a list with a single value, so that value is the one to be chosen. The setting
// is global: tests that call this put Count back to 0 at their end.
void rmtest_SetFarClip(f32 Value)
{
    eng_scalability& S = g_EngState.Scalability[eng_FindScalabilitySetting("FarClip")];
    S.Count = 1;
    S.Values[0] = Value;
    S.User = -1.0f;
}

// The sky box of the tests: counts its render calls.
class rmtest_sky : public object
{
public:
    void Render() override { s_Renders++; }
    // Static because the object manager creates the sky object and the test holds no pointer to
    // it. The test resets it before counting.
    static s32 s_Renders;
};
s32 rmtest_sky::s_Renders = 0;
// Ties type 54 to this class, so CreateObject(54, 0) makes a counting sky box.
OBJECT_DESC(s_RenderTestSkyDesc, 54, "Skybox", rmtest_sky, 0, FALSE);

// A quad drawn by its owner through custom_ri: constant depth z, spanning the
// view directions x / z in [a0, a1] and y / z in [b0, b1], in one colour.
class rmtest_quad : public object
{
public:
    rmtest_quad(f32 Z, f32 A0, f32 A1, f32 B0, f32 B1, u32 Colour, bool bSorted)
        : m_Z(Z), m_A0(A0), m_A1(A1), m_B0(B0), m_B1(B1), m_Colour(Colour)
    {
        // The directions times the depth give world positions: blue, at depth 20 from 0 to 0.6,
        // spans x 0 to 12. The box is flat in z, so the quad has one clear depth for sorting.
        m_WorldBBox.Set(vector3(A0 * Z, B0 * Z, Z), vector3(A1 * Z, B1 * Z, Z));
        if (bSorted)
            m_RI.m_Flags |= RI_FLAG_SORTED;
    }
    // Sets each state it depends on, since whatever was drawn before may have left others behind.
    // Colour and alpha come straight from the vertices, with no texture and no lighting.
    void RenderCustom() override
    {
        IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
        // The colour's own alpha decides: 0xFF is opaque, and 0x80 is blended. This is separate
        // from the sorted flag, so the constructor's caller must keep the two in step.
        const bool bBlend = (m_Colour >> 24) != 0xFF;
        pDev->SetRenderState(D3DRS_LIGHTING, 0);
        pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pDev->SetRenderState(D3DRS_ZENABLE, 1);
        // Blended quads are tested against depth but do not write it, so one translucent quad
        // cannot hide another; their order alone decides the result.
        pDev->SetRenderState(D3DRS_ZWRITEENABLE, bBlend ? 0 : 1);
        pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, bBlend ? 1 : 0);
        pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        pDev->SetTexture(0, nullptr);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Strip order: two corners at b0, then two at b1, which makes two triangles. Culling is
        // off, so the winding does not matter.
        struct
        {
            f32 x, y, z;
            u32 c;
        } V[4] = {{m_A0 * m_Z, m_B0 * m_Z, m_Z, m_Colour},
                  {m_A1 * m_Z, m_B0 * m_Z, m_Z, m_Colour},
                  {m_A0 * m_Z, m_B1 * m_Z, m_Z, m_Colour},
                  {m_A1 * m_Z, m_B1 * m_Z, m_Z, m_Colour}};
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, V, sizeof(V[0]));
    }
    // Only queues the quad; RenderCustom runs later, from the manager's Render, so the quad must
    // stay alive until then.
    void Queue() { m_RI.Render(this); }

    f32 m_Z, m_A0, m_A1, m_B0, m_B1;
    u32 m_Colour;
    custom_ri m_RI;
};
} // namespace

class render_mgr_rec_test : public drawtest_rec_fixture
{
protected:
    void SetUp() override
    {
        drawtest_rec_fixture::SetUp();
        // The manager comes up after the fixture's device and goes down before it in TearDown.
        g_RenderMgr.Init();
    }
    void TearDown() override
    {
        g_RenderMgr.Kill();
        drawtest_rec_fixture::TearDown();
    }
};

TEST_F(render_mgr_rec_test, EnableFogSendsStatesOnlyOnAChange)
{
    // An unknown state matches no request, so the first call below must send. The second asks for
    // the same mode and must send nothing.
    g_RenderMgr.m_FogState = RENDER_FOG_UNKNOWN;
    Start();
    g_RenderMgr.EnableFog(RENDER_FOG_ON);
    g_RenderMgr.EnableFog(RENDER_FOG_ON);
    std::string Rec = Stop();
    EXPECT_EQ(rmtest_Count(Rec, "FOGENABLE"), 1) << Rec;
    // Six states for two calls: one full set, with nothing added by the repeat.
    EXPECT_EQ(rmtest_Count(Rec, "SetRenderState"), 6) << "enable, table mode, density, colour, start, end";

    Start();
    // Reapply sends the states although fog is already on, and it is remembered as a mode of its
    // own, so the following ON counts as a change again.
    g_RenderMgr.EnableFog(RENDER_FOG_REAPPLY);
    g_RenderMgr.EnableFog(RENDER_FOG_ON);
    Rec = Stop();
    EXPECT_EQ(rmtest_Count(Rec, "FOGENABLE"), 2) << "mode 2 then 1 sends the states twice";

    // Without a globals object: red 90, green 90, blue 170, from 2000 to 130000
    // clamped to the view's far Z (100): end 100, start 80.
    u32 Colour = 0, Start = 0, End = 0;
    m_pDev->GetRenderState(D3DRS_FOGCOLOR, &Colour);
    m_pDev->GetRenderState(D3DRS_FOGSTART, &Start);
    m_pDev->GetRenderState(D3DRS_FOGEND, &End);
    EXPECT_EQ(Colour & 0xFFFFFFu, 0x5A5AAAu);
    EXPECT_FLOAT_EQ(rmtest_Bits(End), 100.0f);
    EXPECT_FLOAT_EQ(rmtest_Bits(Start), 80.0f);

    g_RenderMgr.m_bFogAllowed = FALSE;
    // The local variable Start hides the fixture's method of that name, hence the explicit this.
    this->Start();
    g_RenderMgr.EnableFog(RENDER_FOG_ON);
    Rec = Stop();
    EXPECT_NE(Rec.find("FOGENABLE, 0"), std::string::npos) << "fog not allowed switches it off";
    g_RenderMgr.m_bFogAllowed = TRUE;
    // The special range is not clamped to the far Z of 100 as the normal one is: its end stays at
    // 3000. The flag alone is enough to make the repeated ON send again, because the fog was just
    // switched off and on again by permission.
    g_RenderMgr.m_bSpecialFog = TRUE;
    g_RenderMgr.EnableFog(RENDER_FOG_ON);
    m_pDev->GetRenderState(D3DRS_FOGSTART, &Start);
    m_pDev->GetRenderState(D3DRS_FOGEND, &End);
    EXPECT_FLOAT_EQ(rmtest_Bits(Start), -100.0f);
    EXPECT_FLOAT_EQ(rmtest_Bits(End), 3000.0f);
    // The manager is global, so the flag is put back for whatever runs next.
    g_RenderMgr.m_bSpecialFog = FALSE;
}

TEST_F(render_mgr_rec_test, SkyBoxOnlyFromAFarClipOfFiveThousand)
{
    g_ObjMgr.Init();
    const guid g = g_ObjMgr.CreateObject(54, 0);
    ASSERT_NE(g, 0u);
    g_EngState.bDeviceReady = 1;
    g_RenderMgr.EnableFog(RENDER_FOG_ON); // puts the fog colour on the device
    rmtest_sky::s_Renders = 0;
    g_RenderTaskMgr.BeginFrame(); // no tasks of an earlier test's frame

    // One below the limit: the sky object exists but is not called, and the target is cleared
    // instead. The colour is 90, 90, 170 in hex, with full alpha in front.
    rmtest_SetFarClip(4999.0f);
    Start();
    g_RenderMgr.RenderSkybox();
    std::string Rec = Stop();
    EXPECT_EQ(rmtest_sky::s_Renders, 0);
    EXPECT_NE(Rec.find("Clear(0, 0x1, 0xFF5A5AAA"), std::string::npos) << Rec;

    // The limit itself already counts as far enough. The sky then takes the place of the clear, so
    // no Clear may be recorded.
    rmtest_SetFarClip(5000.0f);
    Start();
    g_RenderMgr.RenderSkybox();
    Rec = Stop();
    EXPECT_EQ(rmtest_sky::s_Renders, 1);
    EXPECT_EQ(rmtest_Count(Rec, "Clear("), 0);

    g_EngState.Scalability[eng_FindScalabilitySetting("FarClip")].Count = 0;
    m_pDev->EndScene();
    g_EngState.bInScene = 0;
    g_EngState.bDeviceReady = 0;
    g_ObjMgr.Kill();
}

TEST_F(drawtest_gl_fixture, FrameDrawsOpaqueThenSortedTranslucentOverTheFogColour)
{
    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    g_ObjMgr.Init();
    g_MaterialMgr.Init();
    g_RenderTaskMgr.Init();
    g_RenderMgr.Init();
    smem_Init(1 << 20);
    rmtest_SetFarClip(4000.0f); // no sky: the frame is cleared to the fog colour
    g_EngState.bDeviceReady = 1;
    // Each frame below opens its own scene through eng_Begin, so an open one is ended first.
    // BeginScene after the read-back leaves a scene open again.
    m_pDev->EndScene();

    // By depth, blue at 20 is nearest, red at 30 is in the middle and green at 40 is farthest.
    // Their x ranges overlap in part, so a single row of probes meets each quad alone and in
    // combination.
    rmtest_quad Red(30, -0.5f, 0.1f, -0.3f, 0.3f, 0xFFFF0000u, false);
    rmtest_quad Green(40, -0.2f, 0.5f, -0.3f, 0.3f, 0x8000FF00u, true);
    rmtest_quad Blue(20, 0.0f, 0.6f, -0.2f, 0.2f, 0x800000FFu, true);
    std::vector<u32> Px;
    // The pixels are read after the second frame, so translucent tasks left over from the first
    // would show as colour blended twice.
    for (s32 Frame = 0; Frame < 2; Frame++)
    {
        g_EngState.bInScene = 0;
        ASSERT_TRUE(eng_Begin("RenderSetup"));
        g_RenderMgr.SetupRender();
        eng_End();
        // Lists are built on their front: unsorted, the near blue would draw
        // before the far green. The depth sort must turn them round.
        Green.Queue();
        Blue.Queue();
        Red.Queue();
        g_RenderMgr.Render();
        m_pDev->EndScene();
        g_EngState.bInScene = 0;
    }
    Px.resize(size_t(DRAWTEST_W) * DRAWTEST_H);
    ASSERT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Px.data(), DRAWTEST_W, DRAWTEST_H));
    m_pDev->BeginScene();

    const view& V = *eng_GetView(0);
    // Turns a view direction into a pixel through a point at depth 10. Each point along the same
    // ray lands on the same pixel, so a probe can be compared directly with the quads' ranges,
    // whatever their depth.
    auto Probe = [&](f32 a, f32 b) {
        vector3 S;
        V.PointToScreen(&S, vector3(a * 10, b * 10, 10), VIEW_SPACE_WORLD);
        return std::pair<s32, s32>(s32(S.x), s32(S.y));
    };
    // The quads' alpha, 0x80. The source weighs 128 and what lies below it 127, so blue over red
    // comes out near 127 red and 128 blue.
    const s32 Half = 128;
    // Blends each channel by itself. The alpha byte of Src is not used; the weight is always Half.
    auto Over = [&](u32 Src, u32 Dst) {
        auto Ch = [&](s32 s) {
            return drawtest_Blend(s32((Src >> s) & 0xFF), s32((Dst >> s) & 0xFF), Half, 255 - Half, 1);
        };
        return drawtest_RGB(Ch(16), Ch(8), Ch(0));
    };
    const u32 Fog = drawtest_RGB(90, 90, 170);
    const u32 RedC = drawtest_RGB(255, 0, 0);
    // At 0.05 all three quads overlap, but green lies behind the opaque red, so just blue over red
    // remains. At 0.3 red has ended and the order of green and blue shows: swapped, the pixel
    // would hold more green than blue.
    const struct
    {
        f32 a, b;
        u32 Want;
        const char* pWhat;
    } Rows[] = {
        {-0.6f, 0.4f, Fog, "background: the fog colour"},
        {-0.35f, 0.0f, RedC, "opaque alone"},
        {-0.1f, 0.0f, RedC, "green behind the opaque red is hidden by depth"},
        {0.05f, 0.0f, Over(0xFF0000FFu, RedC), "blue in front of red"},
        {0.3f, 0.0f, Over(0xFF0000FFu, Over(0xFF00FF00u, Fog)), "far green first, then near blue"},
        {0.55f, 0.0f, Over(0xFF0000FFu, Fog), "blue over the fog colour"},
    };
    for (const auto& R : Rows)
    {
        const auto P = Probe(R.a, R.b);
        // The tolerance of 4 per probe leaves room for rounding in the blend.
        DRAWTEST_EXPECT_PIXEL(Px, P.first, P.second, R.Want, 4) << R.pWhat;
    }
    g_EngState.Scalability[eng_FindScalabilitySetting("FarClip")].Count = 0;
    g_EngState.bDeviceReady = 0;
    // The managers go down in the reverse of the order they came up.
    g_RenderMgr.Kill();
    g_RenderTaskMgr.Kill();
    g_MaterialMgr.Kill();
    g_ObjMgr.Kill();
    smem_Kill();
}

namespace
{
// A character that counts its render calls.
class rmtest_npc : public object
{
public:
    void Render() override { m_Renders++; }
    // Kept per object, unlike the sky's counter, because the test must tell two characters apart.
    s32 m_Renders = 0;
};
OBJECT_DESC(s_RenderTestNpcDesc, 28, "NPC", rmtest_npc, 0, FALSE);

// A prop that destroys a neighbour from inside its own render call and
// queues its custom task; the walk must go on past the removed object.
class rmtest_prop : public object
{
public:
    void Render() override
    {
        m_Renders++;
        if (m_pVictim)
        {
            // Taking the victim out of the database breaks the list being walked, so the manager's
            // cursor is moved to the object after it. Clearing the pointer makes this happen once.
            m_pVictim->RemoveFromSpatialDBase();
            g_ObjMgr.m_pRenderCursor = obj_mgr::GetNextVisible(m_pVictim);
            m_pVictim = nullptr;
        }
        // Queued whether or not a neighbour was removed, so each prop drawn adds one task.
        m_RI.Render(this);
    }
    s32 m_Renders = 0;
    rmtest_prop* m_pVictim = nullptr;
    custom_ri m_RI;
};
OBJECT_DESC(s_RenderTestPropDesc, 30, "Prop", rmtest_prop, 0, FALSE);
} // namespace

TEST_F(render_mgr_rec_test, CollectPhaseWalksCategoriesAndDrawsTheAlwaysDrawnCharacter)
{
    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    smem_Init(1 << 16);
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_ObjMgr.Init();
    g_MaterialMgr.Init();
    g_RenderTaskMgr.Init();
    g_EngState.bDeviceReady = 1;
    const guid Seen = g_ObjMgr.CreateObject(28, 0);
    // Never filed in the spatial database, so it stays out of the visible list; it can be drawn
    // only as the always drawn character.
    const guid Hidden = g_ObjMgr.CreateObject(28, 0);
    rmtest_npc* pSeen = static_cast<rmtest_npc*>(g_ObjMgr.LockObject(Seen));
    rmtest_npc* pHidden = static_cast<rmtest_npc*>(g_ObjMgr.LockObject(Hidden));
    ASSERT_TRUE(pSeen && pHidden);
    pSeen->UpdateSpatialDBase(); // filed in the spatial database: visible
    rmtest_prop* pProps[3];
    for (rmtest_prop*& p : pProps)
    {
        p = static_cast<rmtest_prop*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(30, 0)));
        ASSERT_NE(p, nullptr);
        p->UpdateSpatialDBase();
    }

    // Runs the collecting half of a frame without drawing the tasks. A failed ASSERT inside it
    // leaves just the lambda, not the test.
    auto Frame = [&]() {
        m_pDev->EndScene(); // refused when no scene is open
        g_EngState.bInScene = 0;
        ASSERT_TRUE(eng_Begin("RenderSetup"));
        g_RenderMgr.SetupRender();
        eng_End();
    };
    // Seen qualifies twice, by the visible list and by this setting, and must still be drawn once.
    g_RenderMgr.SetAlwaysDrawnCharacter(Seen);
    Frame();
    EXPECT_EQ(g_ObjMgr.GetVisibleCount(28), 1);
    EXPECT_EQ(pSeen->m_Renders, 1) << "visible and always drawn: drawn once";
    EXPECT_EQ(pHidden->m_Renders, 0);
    EXPECT_EQ(g_RenderMgr.m_Stats[RSTAT_NPC_OBJS], 1);
    EXPECT_EQ(g_RenderTaskMgr.GetNonMaterialCount(), 3) << "each prop queued its custom task";

    g_RenderMgr.SetAlwaysDrawnCharacter(Hidden);
    // The first prop of the visible list takes the second out during its call.
    object* pFirst = g_ObjMgr.GetVisibleHead(30);
    ASSERT_NE(pFirst, nullptr);
    object* pSecond = obj_mgr::GetNextVisible(pFirst);
    // Uses the visible list left by the first frame; the removal happens inside the next call of
    // Frame, when the first prop is drawn.
    static_cast<rmtest_prop*>(pFirst)->m_pVictim = static_cast<rmtest_prop*>(pSecond);
    Frame();
    EXPECT_EQ(pHidden->m_Renders, 1) << "not visible, still drawn";
    EXPECT_EQ(pSeen->m_Renders, 2);
    s32 Props = 0;
    for (rmtest_prop* p : pProps)
        Props += p->m_Renders;
    // Three calls from the first frame, then two: the first and third props. The second was taken
    // out before its turn.
    EXPECT_EQ(Props, 3 + 2) << "the walk went on past the object taken out";

    // The setting still holds this GUID, so the next frame has to notice that the object is gone.
    g_ObjMgr.DestroyObject(Hidden);
    Frame();
    EXPECT_EQ(g_RenderMgr.GetAlwaysDrawnCharacter(), 0u) << "a GUID that names no object is cleared";
    g_RenderMgr.Render();
    // Three setup passes but a single Render gives 1: the number moves with Render, not with
    // SetupRender.
    EXPECT_EQ(g_RenderMgr.GetFrameNumber(), 1);

    m_pDev->EndScene();
    g_EngState.bInScene = 0;
    g_EngState.bDeviceReady = 0;
    // The render manager is left for the fixture's TearDown, which kills it after these.
    g_RenderTaskMgr.Kill();
    g_MaterialMgr.Kill();
    g_ObjMgr.Kill();
    smem_Kill();
}
