// The lighting manager: channel colours, gathering through the spatial
// database, activation ranking and folding, the fall-off coefficients, the
// render states and a lit sphere drawn by the GL device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Light/Light.h"
#include "q_debug.h"

namespace
{
// AddLight creates its lights by this type id and casts the result to light_object, so the
// registration has to be in place for the whole test program.
OBJECT_DESC(s_LightTestDesc, LIGHT_TYPE_ID, "Light", light_object, 0, FALSE);

// Collects the debug output while a test runs, so that a test can check that a message did not
// appear. SetUp clears the text before installing the sink.
std::string s_LitLog;
void littest_Sink(const char* p)
{
    s_LitLog += p;
}

bbox littest_Box(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1)
{
    bbox B;
    B.Set(vector3(x0, y0, z0), vector3(x1, y1, z1));
    return B;
}
} // namespace

class lighting_test : public testing::Test
{
protected:
    // The managers used here are global, so whatever is set up has to be undone in TearDown. The
    // recorder becomes the engine's device before the lighting manager starts, and eight device
    // lights are allowed so that no light is folded away unless a test lowers the number.
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        smem_Init(1 << 16);
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        m_pDev = d3dtest_CreateRecorder(nullptr);
        g_EngState.pd3dDevice = m_pDev;
        g_LightingMgr.Init();
        render_SetDynamicLights(8);
        s_LitLog.clear();
        q_SetDebugSink(littest_Sink);
    }
    void TearDown() override
    {
        q_SetDebugSink(nullptr);
        // The links are released while both the objects and the spatial database still exist. The
        // head's address is taken afresh here, because the vector may have moved its elements as
        // lights were added.
        for (u16& h : m_Heads)
            g_SpatialDBase.ReleaseLinks(&h);
        m_Heads.clear();
        // Puts back 2, since this global setting outlives the test.
        render_SetDynamicLights(2);
        // The lighting manager stops while the engine still has a device; the pointer is cleared
        // before the recorder is released.
        g_LightingMgr.Kill();
        g_EngState.pd3dDevice = nullptr;
        m_pDev->Release();
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        smem_Kill();
    }
    // A light filed in the light list of the cells around its range.
    light_object* AddLight(const vector3& P, f32 Intensity, f32 End, qbool bDynamic = TRUE,
                           qcolor Colour = qcolor(200, 100, 40, 255))
    {
        // The caller gets a plain pointer to a light owned by the object manager. Its slot is what
        // the gather lists hold.
        light_object* p = static_cast<light_object*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(LIGHT_TYPE_ID, 0)));
        EXPECT_NE(p, nullptr);
        p->SetPosition(P);
        p->m_Intensity = Intensity;
        p->m_AttenStart = 0;
        p->m_AttenEnd = End;
        p->m_bDynamic = bDynamic;
        p->m_Colour = Colour;
        // An empty head has to exist before the call, which fills it in through the pointer.
        m_Heads.push_back(SPATIAL_NONE);
        // The box reaches End to each side of the light, so it can touch cells where the light
        // itself is out of range; the gather must still check the distance. Lights go in list 1,
        // while the lit objects further down go in list 0.
        g_SpatialDBase.AcquireLinks(littest_Box(P.x - End, P.y - End, P.z - End, P.x + End, P.y + End, P.z + End), 1, p,
                                    &m_Heads.back());
        return p;
    }
    IDirect3DDevice8* m_pDev = nullptr;
    // One chain head for each light or object filed in the spatial database, kept so that TearDown
    // can take them all out again.
    std::vector<u16> m_Heads;
};

TEST_F(lighting_test, ChannelColoursDefaultsAndChannelsOutsideTheRange)
{
    // A manager of its own shows the defaults untouched by the global one and keeps the changes
    // made here away from other tests.
    lighting_mgr Fresh;
    EXPECT_EQ(Fresh.GetChannelAmbient(0).Get(), qcolor(20, 20, 32, 255).Get());
    EXPECT_EQ(Fresh.GetChannelShadowAmbient(0).Get(), qcolor(20, 0, 64, 255).Get());
    EXPECT_EQ(Fresh.GetChannelAmbient(7).Get(), 0xFF000000u);
    EXPECT_EQ(Fresh.GetChannelShadowAlpha(3), 1.0f);
    Fresh.SetChannelAmbient(qcolor(1, 2, 3, 4), 5);
    Fresh.SetChannelShadowAlpha(0.25f, 5);
    EXPECT_EQ(Fresh.GetChannelAmbient(5).Get(), qcolor(1, 2, 3, 4).Get());
    EXPECT_EQ(Fresh.GetChannelShadowAlpha(5), 0.25f);
    // These are values just outside the range at both ends and far beyond it. The setters must
    // ignore them, and the getters must answer opaque black and a shadow alpha of 1.
    for (s32 Bad : {-1, 8, 255, 1000})
    {
        Fresh.SetChannelAmbient(qcolor(9, 9, 9, 9), Bad);
        Fresh.SetChannelShadowAmbient(qcolor(9, 9, 9, 9), Bad);
        Fresh.SetChannelShadowAlpha(0.5f, Bad);
        EXPECT_EQ(Fresh.GetChannelAmbient(Bad).Get(), 0xFF000000u) << Bad;
        EXPECT_EQ(Fresh.GetChannelShadowAmbient(Bad).Get(), 0xFF000000u) << Bad;
        EXPECT_EQ(Fresh.GetChannelShadowAlpha(Bad), 1.0f) << Bad;
    }
    // Checks that no bad index was wrapped into the range: cut down to three bits, 8 would land on
    // channel 0 and 255 on channel 7.
    for (s32 c = 0; c < LIGHT_CHANNEL_COUNT; c++)
        EXPECT_NE(Fresh.GetChannelAmbient(c).Get(), qcolor(9, 9, 9, 9).Get());
}

TEST_F(lighting_test, GatherFiltersByRangeChannelTargetAndSwitches)
{
    const bbox Box = littest_Box(0, 0, 0, 100, 100, 100);
    // Range is measured to the nearest point of the box: from x 400 to the face at x 100 is
    // exactly 300. The next light is 300.5 away and is left out.
    light_object* pEdge = AddLight(vector3(400, 50, 50), 1, 300);      // exactly at the end: gathered
    light_object* pBeyond = AddLight(vector3(400.5f, 50, 50), 1, 300); // just beyond: not
    light_object* pOff = AddLight(vector3(50, 50, 50), 1, 300);
    pOff->m_bOn = FALSE;
    light_object* pChannel = AddLight(vector3(50, 50, 50), 1, 300);
    // Channels are bits, so 2 has nothing in common with the mask 1 asked for in the first gather.
    // The target mask 0x20 below misses 0x10 in the same way.
    pChannel->m_Channels = 2;
    light_object* pTarget = AddLight(vector3(50, 50, 50), 1, 300);
    pTarget->m_TargetMask = 0x20;
    // The falloff is taken at the box's centre: from y 150 to the centre at y 50 is the 100 used
    // in the sum below, though the box's top is only 50 away.
    light_object* pStatic = AddLight(vector3(50, 150, 50), 1, 300, FALSE, qcolor(200, 200, 200, 255));
    light_object* pWide = AddLight(vector3(50, 50, 50), 1, 9000); // filed in many cells: listed once
    (void)pBeyond;

    s16 List[16];
    // Starts with a colour that is not zero to show that the gather replaces it instead of adding
    // to it.
    qcolor Colour(1, 2, 3, 4);
    s32 n = g_LightingMgr.GetEffectiveLights(Box, &Colour, List, 16, FALSE, 0x10, FALSE, 1);
    // Both lists are sorted because the order in which lights are gathered is not part of what is
    // checked.
    std::vector<s16> Got(List, List + n);
    std::sort(Got.begin(), Got.end());
    std::vector<s16> Want = {s16(pEdge->GetSlot()), s16(pWide->GetSlot())};
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Got, Want);
    // The static light in range folded into the colour: its normalised falloff
    // 1 / (1 + k2 d^2) at d = 100 of its 300 cm (intensity 1: no linear term),
    // k2 = 1 / (0.3030303 x 300)^2, rescaled so that the range's end gives 0.
    const double k2 = 1.0 / ((0.3030303 * 300.0) * (0.3030303 * 300.0));
    // The plain curve still gives about 0.084 at 300 cm. Subtracting that and dividing by what
    // remains turns 0.452 at 100 cm into about 0.402, so red comes to about 80 and alpha to about
    // 103.
    const double Base = 1.0 / (1.0 + k2 * 300.0 * 300.0);
    const double Factor = (1.0 / (1.0 + k2 * 100.0 * 100.0) - Base) / (1.0 - Base);
    EXPECT_NEAR(Colour.R, 200.0 * Factor, 1.0);
    EXPECT_NEAR(Colour.A, 255.0 * Factor, 1.0);

    // Gather-all lists the static one too; dynamic-only skips it.
    n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, 16, FALSE, 0x10, TRUE, 1);
    // The edge light, the wide one and the static one. Listing static lights does not lift the
    // other filters: the light that is off and those on another channel or target stay out.
    EXPECT_EQ(n, 3);
    n = g_LightingMgr.GetEffectiveLights(Box, &Colour, List, 16, TRUE, 0x10, FALSE, 1);
    EXPECT_EQ(n, 2);
    // With static lights skipped nothing is added, and even alpha is 0, not 255.
    EXPECT_EQ(Colour.Get(), 0u);
    // The channel and target selectors.
    n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, 16, FALSE, 0x20, TRUE, 2);
    // Both masks have to match. One light has channel 2 but not target 0x20, the other has the
    // target but not the channel; widening the channels to 3 lets the second one in.
    EXPECT_EQ(n, 0);
    n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, 16, FALSE, 0x20, TRUE, 3);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(List[0], s16(pTarget->GetSlot()));
    n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, 16, FALSE, 0xFFFF, TRUE, 2);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(List[0], s16(pChannel->GetSlot()));
    // Stops at the maximum.
    n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, 1, FALSE, 0xFFFF, TRUE, 0xFF);
    // Several lights pass these open masks, but the list has room for one and must not be written
    // past it.
    EXPECT_EQ(n, 1);

    // Static sums saturate at 255 (four such lights add about 4 x 80).
    for (s32 i = 0; i < 3; i++)
        AddLight(vector3(50, 150, 50), 1, 300, FALSE, qcolor(200, 200, 200, 255));
    // Together with the first static light that makes four, about 322 in red, which has to stop at
    // 255 instead of wrapping round.
    n = g_LightingMgr.GetEffectiveLights(Box, &Colour, List, 16, FALSE, 0x10, FALSE, 1);
    EXPECT_EQ(Colour.R, 255);
    (void)pStatic;
}

TEST_F(lighting_test, ActivationRanksByInfluenceAndFoldsTheRestIntoAmbient)
{
    const bbox Box = littest_Box(0, 0, 0, 100, 100, 100);
    light_object* pA = AddLight(vector3(10, 10, 10), 0.9f, 500);
    light_object* pB = AddLight(vector3(20, 20, 20), 0.2f, 500);
    light_object* pC = AddLight(vector3(30, 30, 30), 0.5f, 500);
    // The lights are not listed by strength, and the -1 stands for an empty entry. It must be
    // skipped without leaving a gap, so the three lights still take device lights 0 to 2.
    const s16 List[4] = {s16(pA->GetSlot()), -1, s16(pB->GetSlot()), s16(pC->GetSlot())};

    render_SetDynamicLights(8);
    g_LightingMgr.ActivateLights(List, 4, Box);
    // Each light has its own x position, which tells which one landed in which device light. All
    // three are inside the box, so their influence equals their intensity.
    const f32 WantX[3] = {10, 30, 20}; // 0.9, 0.5, 0.2
    const f32 WantI[3] = {0.9f, 0.5f, 0.2f};
    for (s32 i = 0; i < 3; i++)
    {
        D3DLIGHT8 L = {};
        m_pDev->GetLight(u32(i), &L);
        EXPECT_EQ(L.Type, D3DLIGHT_POINT) << i;
        EXPECT_EQ(L.Position.x, WantX[i]) << i;
        // The colour is doubled and not clamped: the strongest gives 200 x 2 x 0.9 / 255, about
        // 1.41 in red.
        EXPECT_NEAR(L.Diffuse.r, 200 * 2 * WantI[i] / 255.0f, 1e-5f) << i;
        EXPECT_EQ(L.Range, 500.0f);
        s32 bOn = 0;
        m_pDev->GetLightEnable(u32(i), &bOn);
        EXPECT_TRUE(bOn) << i;
    }
    u32 Ambient = 0;
    m_pDev->GetRenderState(D3DRS_AMBIENT, &Ambient);
    // All three lights fitted on the device, so nothing was folded and the ambient is opaque
    // black.
    EXPECT_EQ(Ambient, 0xFF000000u);

    // No device lights: everything folds into the ambient at 0.75 x influence.
    render_SetDynamicLights(0);
    g_LightingMgr.ActivateLights(List, 4, Box);
    u32 R = 0, G = 0, B = 0;
    for (f32 Inf : {0.9f, 0.5f, 0.2f})
    {
        // The influence is multiplied by 0.75 first, before the colour. The product is cut to a
        // whole number and 200 x 0.675 falls just below 135 in floating point, so grouping it
        // differently could change the sum by one.
        R = std::min(255u, R + u32(200.0f * (Inf * 0.75f)));
        G = std::min(255u, G + u32(100.0f * (Inf * 0.75f)));
        B = std::min(255u, B + u32(40.0f * (Inf * 0.75f)));
    }
    m_pDev->GetRenderState(D3DRS_AMBIENT, &Ambient);
    EXPECT_EQ(Ambient, 0xFF000000u | (R << 16) | (G << 8) | B);
    EXPECT_EQ(R, 239u); // 134 + 75 + 30: each product truncated
    for (s32 i = 0; i < 3; i++)
    {
        // Starts as on, so the check passes only if the device really reports the light as off.
        // The earlier call had switched these three on.
        s32 bOn = 1;
        m_pDev->GetLightEnable(u32(i), &bOn);
        EXPECT_FALSE(bOn) << i;
    }

    // One device light and no full lights: the strongest inside the grown box is a point light,
    // outside it a directional light of colour x influence.
    render_SetDynamicLights(1);
    g_LightingMgr.ActivateLights(List, 4, Box);
    D3DLIGHT8 L = {};
    m_pDev->GetLight(0, &L);
    EXPECT_EQ(L.Type, D3DLIGHT_POINT);
    // The list is passed in directly, so the light can be moved without filing it again in the
    // spatial database.
    pA->SetPosition(vector3(120, 50, 50)); // beyond 100 + 17.5
    g_LightingMgr.ActivateLights(List, 4, Box);
    m_pDev->GetLight(0, &L);
    EXPECT_EQ(L.Type, D3DLIGHT_DIRECTIONAL);
    // The light is to the right of the box, so its rays have to travel towards smaller x.
    EXPECT_LT(L.Direction.x, 0.0f);
    pA->SetPosition(vector3(117, 50, 50)); // inside the grown box
    g_LightingMgr.ActivateLights(List, 4, Box);
    m_pDev->GetLight(0, &L);
    EXPECT_EQ(L.Type, D3DLIGHT_POINT);

    // A list entry that is not a light.
    const s16 Bad[1] = {s16(g_ObjMgr.GetSlotCapacity() - 1)};
    // The last slot is free here, as the test has created just three objects.
    g_LightingMgr.ActivateLights(Bad, 1, Box);
    EXPECT_EQ(s_LitLog.find("Trying to activate a non-light"), std::string::npos) << "a free slot is skipped silently";
}

TEST_F(lighting_test, AttenuationCoefficientsAndTheirFallOff)
{
    struct row
    {
        f32 I, Offset, End;
        f32 Linear; // as a multiple of sqrt(q * 0.99)
    };
    // The rows fit a linear term of 1 minus the intensity with its offset added, held between
    // -1.99 and 0: 1.5 + 0.5 gives -1, 2 - 3 gives 0, and 3.5 would give -2.5 but stops at -1.99.
    // At that limit l squared is about 3.92 q, below 4 q, so 1 + l d + q d^2 has no root and the
    // fall-off never divides by zero.
    const row Rows[] = {{1, 0, 1000, 0}, {0.5f, 0, 1000, 0}, {2, 0, 1000, -1},
                        {3.5f, 0, 1000, -1.99f}, {1.5f, 0.5f, 500, -1}, {2, -3, 500, 0}};
    for (const row& r : Rows)
    {
        g_LightingMgr.SetIntensityOffset(r.Offset);
        f32 c, l, q;
        g_LightingMgr.GetAttenuation(r.I, r.End, &c, &l, &q);
        EXPECT_EQ(c, 1.0f);
        EXPECT_NEAR(q, 1.0f / ((r.End * 0.3030303f) * (r.End * 0.3030303f)), 1e-12f);
        EXPECT_NEAR(l, r.Linear * std::sqrt(q * 0.99f), 1e-7f) << r.I;
    }
    // The offset belongs to the global manager, so it is cleared before the samples below and for
    // later tests.
    g_LightingMgr.SetIntensityOffset(0);
    // The fall-off 1 / (c + l d + q d^2) at sample distances, intensity 1, range 1000.
    f32 c, l, q;
    // At 303.03, which is 0.3030303 of the range, q d^2 is 1 and the light is halved. At the full
    // range it is 10.89, which leaves 1 / 11.89, so the device's curve does not reach zero there.
    g_LightingMgr.GetAttenuation(1, 1000, &c, &l, &q);
    const struct
    {
        f32 d, Want;
    } Samples[] = {{0, 1.0f}, {303.0303f, 0.5f}, {500, 1.0f / (1 + 0.25f / 0.09182736f)}, {1000, 1.0f / 11.89f}};
    for (const auto& s : Samples)
        EXPECT_NEAR(1.0f / (c + l * s.d + q * s.d * s.d), s.Want, 1e-3f) << s.d;
}

TEST_F(lighting_test, RenderStatesPerCaseAndDebugView)
{
    struct row
    {
        qbool bLit, bDyn;
        s32 View;
        u32 Lighting, Diffuse, Specular, Emissive;
    };
    // With dynamic lights the second vertex colour is the surface colour to be lit, and a lit mesh
    // adds its first colour as emissive. Without them lighting is off and a lit mesh shows its
    // first colour directly. Debug view 6 gives the states of the case with neither, view 4 those
    // of the lit case alone and view 5 those of dynamic lights alone, even though both flags are
    // set.
    const row Rows[] = {
        {TRUE, TRUE, 0, 1, D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_COLOR1},
        {FALSE, TRUE, 0, 1, D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_MATERIAL},
        {TRUE, FALSE, 0, 0, D3DMCS_COLOR1, D3DMCS_COLOR2, D3DMCS_MATERIAL},
        {FALSE, FALSE, 0, 0, D3DMCS_MATERIAL, D3DMCS_COLOR2, D3DMCS_MATERIAL},
        {TRUE, TRUE, 6, 0, D3DMCS_MATERIAL, D3DMCS_COLOR2, D3DMCS_MATERIAL},
        {TRUE, TRUE, 4, 0, D3DMCS_COLOR1, D3DMCS_COLOR2, D3DMCS_MATERIAL},
        {TRUE, TRUE, 5, 1, D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_MATERIAL},
    };
    for (const row& r : Rows)
    {
        // The view has to be set first, because SetupRenderLights takes it into account when it
        // chooses the states.
        g_MaterialMgr.SetDebugView(r.View);
        g_LightingMgr.SetupRenderLights(r.bLit, r.bDyn);
        u32 v = 0;
        m_pDev->GetRenderState(D3DRS_LIGHTING, &v);
        EXPECT_EQ(v, r.Lighting);
        m_pDev->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, &v);
        EXPECT_EQ(v, r.Diffuse);
        m_pDev->GetRenderState(D3DRS_SPECULARMATERIALSOURCE, &v);
        EXPECT_EQ(v, r.Specular);
        m_pDev->GetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, &v);
        EXPECT_EQ(v, r.Emissive);
    }
    // The material manager is global, so the normal view is put back for the tests that follow.
    g_MaterialMgr.SetDebugView(0);
}

TEST_F(lighting_test, SphereLitByAPointLightIsBrighterOnTheLightsSide)
{
    HWND hWnd = nullptr;
    IDirect3DDevice8* pGL = d3dtest_CreateGLDevice(64, 64, &hWnd);
    // Skipping here is harmless for TearDown, since the engine still points at the recorder.
    if (!pGL)
        GTEST_SKIP() << "no OpenGL context";
    g_EngState.pd3dDevice = pGL;
    pGL->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    D3DMATRIX I = {};
    I.m[0][0] = I.m[1][1] = I.m[2][2] = I.m[3][3] = 1;
    D3DMATRIX P = {};
    P.m[0][0] = P.m[1][1] = 1;
    // Depth runs from 0 at z 1 to 1 at z 100, and the field of view is 90 degrees. A unit sphere
    // at z 4 then reaches about 0.26 of the half width, some 8 of 32 pixels to each side.
    P.m[2][2] = 100.0f / 99.0f;
    P.m[2][3] = 1;
    P.m[3][2] = -100.0f / 99.0f;
    pGL->SetTransform(D3DTS_WORLD, &I);
    pGL->SetTransform(D3DTS_VIEW, &I);
    pGL->SetTransform(D3DTS_PROJECTION, &P);
    // The material is all zero, so any light seen must come through the vertex colours chosen by
    // SetupRenderLights.
    D3DMATERIAL8 Mat = {};
    pGL->SetMaterial(&Mat);
    // Without culling the winding of the sphere's triangles does not matter; the depth test keeps
    // the near side in front.
    pGL->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pGL->SetRenderState(D3DRS_ZENABLE, 1);

    // A unit sphere at z = 4; a light to its right.
    const bbox Box = littest_Box(-1, -1, 3, 1, 1, 5);
    light_object* pL = AddLight(vector3(3, 0, 4), 1, 10, TRUE, qcolor(255, 255, 255, 255));
    render_SetDynamicLights(2);
    s16 List[4];
    const s32 n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, 4, FALSE, 0x10, FALSE, 1);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(List[0], s16(pL->GetSlot()));
    g_LightingMgr.ActivateLights(List, n, Box);
    // Not lit but with dynamic lights: the diffuse colour comes from the second vertex colour,
    // which is white below, while the black first one stays unused.
    g_LightingMgr.SetupRenderLights(FALSE, TRUE);
    // The first stage passes the lit colour through and the second is off, so no texture affects
    // the pixels.
    pGL->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pGL->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    pGL->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

    // The order and sizes of the fields have to match the vertex format set before drawing:
    // position, normal, diffuse, specular.
    struct vtx
    {
        f32 x, y, z, nx, ny, nz;
        u32 Diffuse, Specular;
    };
    std::vector<vtx> V;
    const s32 Rings = 12, Segs = 16;
    auto At = [&](s32 r, s32 s) {
        const f32 th = 3.14159265f * f32(r) / Rings, ph = 2 * 3.14159265f * f32(s) / Segs;
        // On a unit sphere the offset from the centre is also the normal, already of length 1;
        // only the position gets the 4 added to z.
        const f32 nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
        return vtx{nx, ny, nz + 4, nx, ny, nz, 0xFF000000u, 0xFFFFFFFFu};
    };
    for (s32 r = 0; r < Rings; r++)
        for (s32 s = 0; s < Segs; s++)
        {
            // Each patch becomes two triangles sharing the edge from a to c, 12 x 16 x 2 = 384 in
            // all. At the poles one of the two collapses to nothing, which does no harm.
            const vtx a = At(r, s), b = At(r + 1, s), c = At(r + 1, s + 1), d = At(r, s + 1);
            V.insert(V.end(), {a, b, c, a, c, d});
        }
    pGL->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    pGL->DrawPrimitiveUP(D3DPT_TRIANGLELIST, u32(V.size() / 3), V.data(), sizeof(vtx));
    std::vector<u32> Px(64 * 64);
    ASSERT_TRUE(d3dtest_ReadBackBuffer(pGL, Px.data(), 64, 64));
    // The sphere covers about x 24..40 on row 32; sample well inside each side.
    auto Lum = [&](s32 x, s32 y) {
        const u32 c = Px[size_t(y) * 64 + size_t(x)];
        return s32((c >> 16) & 0xFF) + s32((c >> 8) & 0xFF) + s32(c & 0xFF);
    };
    // The two samples lie 5 pixels to either side of the centre column 32, so they are mirror
    // points that differ only in how they face the light. The sums can reach 765.
    const s32 Right = Lum(37, 32), Left = Lum(27, 32);
    EXPECT_GT(Right, Left + 60) << "right " << Right << " left " << Left;
    EXPECT_GT(Right, 100);
    // The recorder goes back in before the GL device is released, so TearDown never works through
    // a released device.
    g_EngState.pd3dDevice = m_pDev;
    pGL->Release();
    d3dtest_DestroyWindow(hWnd);
}

namespace
{
// A lit object that counts its re-light requests.
class littest_lit : public object
{
public:
    void InvalidateLighting(qbool) override { m_Touches++; }
    qbool UsesLight(u16 Id) override { return Id == m_UsedLight ? TRUE : FALSE; }
    // Sets the world box directly; the caller files the same box in the spatial database, and the
    // two have to agree.
    void Place(const bbox& Box) { m_WorldBBox = Box; }
    s32 m_Touches = 0;
    // 0xFFFF stands for no light and differs from the slot used in the test.
    u16 m_UsedLight = 0xFFFF;
};
// The attribute 0x10 is what the target mask is compared with: all ones match it, 0x40 does not.
OBJECT_DESC(s_LitTestDesc, 29, "LitThing", littest_lit, 0x10, FALSE);
} // namespace

// The seven rows come down to one rule: an object is touched when being inside the new box and
// using the light disagree. Inside but not using it means the light has to be added, using it but
// not inside means it has to be dropped, and where both agree the lighting can stay.
TEST_F(lighting_test, MovedLightReLightsTheObjectsItEntersLeavesOrNewlyReaches)
{
    struct row
    {
        const char* pWhat;
        f32 x;          // object box from x to x + 50
        bool bUses;     // the object lists the light
        s32 Touches;
    };
    // The light's box moves from x 0..100 to x 200..300.
    const row Rows[] = {
        {"in the new box only", 220, false, 1},
        {"in the old box only, using the light", 20, true, 1},
        {"in the old box only, not using it", 20, false, 0},
        {"in both, using it", 80, true, 0},
        {"in both, not using it", 80, false, 1},
        {"in neither, using it (the light left it)", 500, true, 1},
        {"in neither, not using it", 500, false, 0},
    };
    // No light has to exist in this slot; the number is just passed on to UsesLight for
    // comparison.
    const u16 LightSlot = 77;
    std::vector<littest_lit*> Objs;
    for (const row& r : Rows)
    {
        littest_lit* p = static_cast<littest_lit*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(29, 0)));
        ASSERT_NE(p, nullptr);
        // The rows at x 80 need a wider box, 80 to 230, to touch both the old range up to 100 and
        // the new one from 200. At the usual width of 50 it would end at 130.
        bbox B = r.x == 80 ? littest_Box(80, 0, 0, 230, 50, 50) : littest_Box(r.x, 0, 0, r.x + 50, 50, 50);
        p->Place(B);
        p->m_UsedLight = r.bUses ? LightSlot : 0xFFFF;
        m_Heads.push_back(SPATIAL_NONE);
        g_SpatialDBase.AcquireLinks(B, 0, p, &m_Heads.back());
        Objs.push_back(p);
    }
    g_LightingMgr.TouchObjects(littest_Box(0, 0, 0, 100, 100, 100), littest_Box(200, 0, 0, 300, 100, 100), LightSlot,
                               0xFFFFFFFFu);
    // Compares whether an object was touched at all, not how often, so repeated requests for the
    // same object are allowed.
    for (size_t i = 0; i < Objs.size(); i++)
        EXPECT_EQ(Objs[i]->m_Touches > 0 ? 1 : 0, Rows[i].Touches) << Rows[i].pWhat;
    // A target mask that misses the object's attributes touches nothing.
    for (littest_lit* p : Objs)
        p->m_Touches = 0;
    g_LightingMgr.TouchObjects(littest_Box(0, 0, 0, 100, 100, 100), littest_Box(200, 0, 0, 300, 100, 100), LightSlot,
                               0x40);
    for (littest_lit* p : Objs)
        EXPECT_EQ(p->m_Touches, 0);
}
