// The GL state the device keeps for its context: a draw gives the context
// only what changed since the draw before, and whatever else changes the
// context's state (clears, deleted textures, the reference drawer, draws that
// stop short of rasterising) leaves the next draw's picture as it should be.
#include "gl_device_test_support.h"

#include "Quendle/Bravik/Linux/lx_reference.h"

namespace
{
// One screen-space quad of vertices kept in one place, so that a repeated
// draw hands the device the same vertex pointer.
struct state_quad
{
    gltest_rhw_tex v[4];
    void Set(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 Color)
    {
        v[0] = {x0, y0, z, 1, Color, 0, 0};
        v[1] = {x1, y0, z, 1, Color, 1, 0};
        v[2] = {x0, y1, z, 1, Color, 0, 1};
        v[3] = {x1, y1, z, 1, Color, 1, 1};
    }
    HRESULT Draw(IDirect3DDevice8* pDev) const
    {
        pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        return pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltest_rhw_tex));
    }
};

// Stage 0 gives the vertex colour, or the texture's when bTexture.
void state_UseStage0(IDirect3DDevice8* pDev, bool bTexture)
{
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, bTexture ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

IDirect3DTexture8* state_Solid(IDirect3DDevice8* pDev, u32 Color)
{
    const std::vector<u32> Texels(16, Color);
    return gltest_MakeTexture(pDev, 4, 4, Texels.data());
}

// A frame drawn lit, each vertex coloured by the lights alone: a white
// diffuse material and the diffuse result as the stage's colour.
void state_BeginLitWhite(IDirect3DDevice8* pDev)
{
    gltest_Begin(pDev);
    pDev->SetRenderState(D3DRS_LIGHTING, TRUE);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    D3DMATERIAL8 M = {};
    M.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    pDev->SetMaterial(&M);
}
} // namespace

// A draw repeated with nothing changed gives the context no state call at
// all, whatever the states are; a draw after one changed state gives only
// the calls of that state.
TEST(gl_device_state, ARepeatedDrawGivesTheContextNothingAndOneChangeOnlyItsCalls)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    IDirect3DTexture8* pRed = state_Solid(pDev, 0xFFFF0000u);
    IDirect3DTexture8* pGreen = state_Solid(pDev, 0xFF00FF00u);
    ASSERT_TRUE(pRed && pGreen);
    struct row
    {
        const char* pName;
        void (*Setup)(IDirect3DDevice8* pDev, IDirect3DTexture8* pRed, IDirect3DTexture8* pGreen);
        void (*Change)(IDirect3DDevice8* pDev, IDirect3DTexture8* pRed, IDirect3DTexture8* pGreen);
        u32 ChangeCalls; // calls the change costs the next draw
    };
    const row Rows[] = {
        {"plain, then blending on",
         [](IDirect3DDevice8* d, IDirect3DTexture8*, IDirect3DTexture8*) { state_UseStage0(d, false); },
         [](IDirect3DDevice8* d, IDirect3DTexture8*, IDirect3DTexture8*) { d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); },
         3}, // the switch, the factors and the operation, none known before
        {"blended, stencilled, biased and culled, then another source factor",
         [](IDirect3DDevice8* d, IDirect3DTexture8*, IDirect3DTexture8*) {
             state_UseStage0(d, false);
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
             d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
             d->SetRenderState(D3DRS_ZBIAS, 2);
             d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
         },
         [](IDirect3DDevice8* d, IDirect3DTexture8*, IDirect3DTexture8*) { d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE); },
         1},
        {"culled one way, then the other",
         [](IDirect3DDevice8* d, IDirect3DTexture8*, IDirect3DTexture8*) {
             state_UseStage0(d, false);
             d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
         },
         [](IDirect3DDevice8* d, IDirect3DTexture8*, IDirect3DTexture8*) { d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); },
         1},
        {"two textured stages, then another texture on the second",
         [](IDirect3DDevice8* d, IDirect3DTexture8* r, IDirect3DTexture8* g) {
             state_UseStage0(d, true);
             d->SetTexture(0, r);
             d->SetTexture(1, g);
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
             d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
             d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
         },
         [](IDirect3DDevice8* d, IDirect3DTexture8* r, IDirect3DTexture8*) { d->SetTexture(1, r); },
         1}, // unit 1 is the active one still
    };
    state_quad Quad;
    Quad.Set(8, 8, 40, 40, 0.5f, 0x80FFFFFFu);
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        r.Setup(pDev, pRed, pGreen);
        const u32 Start = d3dtest_CountGLStateCalls(pDev);
        ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
        const u32 First = d3dtest_CountGLStateCalls(pDev);
        EXPECT_GT(First, Start); // the reset left nothing known
        ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
        EXPECT_EQ(d3dtest_CountGLStateCalls(pDev), First);
        r.Change(pDev, pRed, pGreen);
        ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
        EXPECT_EQ(d3dtest_CountGLStateCalls(pDev) - First, r.ChangeCalls);
        for (u32 s = 0; s < 2; s++)
            pDev->SetTexture(s, NULL);
    }
    pRed->Release();
    pGreen->Release();
}

// What a clear sets (all channels, depth and stencil written, the scissor
// box) reaches the next draw as changed: masked channels stay masked and a
// draw without depth writes leaves the depth buffer alone.
TEST(gl_device_state, ADrawAfterAClearSetsTheMasksItWants)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF000000u);
    state_UseStage0(pDev, false);
    state_quad Quad;
    pDev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pDev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA);
    Quad.Set(0, 0, 8, 8, 0.5f, 0xFFFFFFFFu);
    ASSERT_EQ(Quad.Draw(pDev), D3D_OK); // the masks are on the context now
    D3DRECT Corner = {56, 56, 64, 64};
    ASSERT_EQ(pDev->Clear(1, &Corner, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    // Near red (writes green only, no depth), then far white over it.
    Quad.Set(16, 16, 48, 48, 0.2f, 0xFFFF0000u);
    ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
    pDev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    Quad.Set(32, 16, 48, 48, 0.6f, 0xFF00FF00u);
    ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
    // The scissor box of the clear is off again: a draw reaches everywhere.
    Quad.Set(0, 56, 8, 64, 0.5f, 0xFFFFFF00u);
    ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
    std::vector<u32> Px = gltest_Read(pDev);
    EXPECT_EQ(gltest_At(Px, 4, 4) & 0xFFFFFF, 0x00FF00u);   // green of white
    EXPECT_EQ(gltest_At(Px, 20, 20) & 0xFFFFFF, 0x000000u); // green of red: none
    EXPECT_EQ(gltest_At(Px, 40, 20) & 0xFFFFFF, 0x00FF00u); // far green passed: no depth was written
    EXPECT_EQ(gltest_At(Px, 60, 60) & 0xFFFFFF, 0x0000FFu); // the clear
    EXPECT_EQ(gltest_At(Px, 4, 60) & 0xFFFFFF, 0xFFFF00u);
}

// A texture deleted while bound: GL unbinds it and may give its name to the
// next texture made. Each draw after shows its own texture, in any order.
TEST(gl_device_state, TexturesMadeAfterADeletedOneEachShowTheirOwnTexels)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    state_UseStage0(pDev, true);
    state_quad Quad;
    Quad.Set(0, 0, 16, 16, 0.5f, 0xFFFFFFFFu);
    IDirect3DTexture8* pOld = state_Solid(pDev, 0xFF808080u);
    ASSERT_TRUE(pOld);
    pDev->SetTexture(0, pOld);
    ASSERT_EQ(Quad.Draw(pDev), D3D_OK); // uploaded and bound to unit 0
    pDev->SetTexture(0, NULL);
    pOld->Release();
    const u32 Colors[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    IDirect3DTexture8* pTex[3];
    for (s32 i = 0; i < 3; i++)
    {
        pTex[i] = state_Solid(pDev, Colors[i]);
        ASSERT_TRUE(pTex[i]);
    }
    // Made and drawn in turn, then drawn again in another order.
    const s32 Order[] = {0, 1, 2, 0, 2, 1, 0};
    for (s32 k = 0; k < (s32)(sizeof(Order) / sizeof(Order[0])); k++)
    {
        pDev->SetTexture(0, pTex[Order[k]]);
        Quad.Set((f32)(k * 8), 0, (f32)(k * 8 + 8), 8, 0.5f, 0xFFFFFFFFu);
        ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
    }
    std::vector<u32> Px = gltest_Read(pDev);
    for (s32 k = 0; k < (s32)(sizeof(Order) / sizeof(Order[0])); k++)
        EXPECT_EQ(gltest_At(Px, k * 8 + 4, 4), Colors[Order[k]]) << "draw " << k;
    pDev->SetTexture(0, NULL);
    for (IDirect3DTexture8* p : pTex)
        p->Release();
}

// Draws that stop short of rasterising still leave the context as they found
// it plus their states, and the reference drawer puts back what it changes:
// the device's next draw blends as its states say.
TEST(gl_device_state, SkippedDrawsAndTheReferenceDrawerLeaveTheNextDrawRight)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    IDirect3DTexture8* pTex = state_Solid(pDev, 0xFF0000FFu);
    ASSERT_TRUE(pTex);
    for (s32 Between = 0; Between < 3; Between++)
    {
        SCOPED_TRACE(Between == 0 ? "nothing between" : Between == 1 ? "a skipped draw between" : "the reference drawer between");
        gltest_Begin(pDev, 0xFF400000u);
        // Additive blending of the blue texture, depth test off.
        state_UseStage0(pDev, true);
        pDev->SetTexture(0, pTex);
        pDev->SetRenderState(D3DRS_ZENABLE, FALSE);
        pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        state_quad Quad;
        Quad.Set(0, 0, 32, 32, 0.5f, 0xFFFFFFFFu);
        ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
        if (Between == 1)
        {
            // Other states, drawn without pixels.
            pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            pDev->SetRenderState(D3DRS_ZENABLE, TRUE);
            pDev->SetTexture(0, NULL);
            state_UseStage0(pDev, false);
            d3dtest_SkipRaster(pDev, true);
            ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
            d3dtest_SkipRaster(pDev, false);
            pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            pDev->SetRenderState(D3DRS_ZENABLE, FALSE);
            pDev->SetTexture(0, pTex);
            state_UseStage0(pDev, true);
        }
        if (Between == 2)
        {
            lxgl_reference* pRef = lxgl_CreateReference(GLTEST_W, GLTEST_H);
            if (!pRef)
                GTEST_SKIP() << "the GL driver lacks buffer objects";
            const lxgl_vertex Tri[3] = {{40, 40, 0.5f, 0xFF00FF00u}, {60, 40, 0.5f, 0xFF00FF00u}, {40, 60, 0.5f, 0xFF00FF00u}};
            lxgl_ReferenceDrawTriangles(pRef, Tri, 3);
            lxgl_DestroyReference(pRef);
        }
        Quad.Set(16, 16, 48, 48, 0.5f, 0xFFFFFFFFu);
        ASSERT_EQ(Quad.Draw(pDev), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_EQ(gltest_At(Px, 8, 8) & 0xFFFFFF, 0x4000FFu);   // once
        EXPECT_EQ(gltest_At(Px, 24, 24) & 0xFFFFFF, 0x4000FFu); // twice: blue saturates
        EXPECT_EQ(gltest_At(Px, 40, 20) & 0xFFFFFF, 0x4000FFu); // the second alone
        EXPECT_EQ(gltest_At(Px, 60, 60) & 0xFFFFFF, 0x400000u);
        if (Between == 2)
        {
            EXPECT_EQ(gltest_At(Px, 42, 42) & 0xFFFFFF, 0x00FFFFu); // the reference's green, then the blue added
        }
        pDev->SetTexture(0, NULL);
    }
    pTex->Release();
}

// The lights a draw uses are the ones enabled when it draws: enabled and
// disabled one by one, by a state block, and with a light's kind changed in
// place, each draw shows the sum of the lights on at that moment.
TEST(gl_device_state, EachDrawLightsWithTheLightsEnabledThen)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    state_BeginLitWhite(pDev);
    // Head-on directional lights: each adds its diffuse colour whole.
    D3DLIGHT8 L = {};
    L.Type = D3DLIGHT_DIRECTIONAL;
    L.Direction = {0.0f, 0.0f, 1.0f};
    L.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(pDev->SetLight(0, &L), D3D_OK);
    L.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(pDev->SetLight(5, &L), D3D_OK);
    // A block that turns light 0 on and light 5 off.
    u32 Block = 0;
    ASSERT_EQ(pDev->BeginStateBlock(), D3D_OK);
    pDev->LightEnable(0, TRUE);
    pDev->LightEnable(5, FALSE);
    ASSERT_EQ(pDev->EndStateBlock(&Block), D3D_OK);
    struct step
    {
        const char* pName;
        void (*Change)(IDirect3DDevice8* pDev, u32 Block);
        u32 Expected;
    };
    const step Steps[] = {
        {"none on", [](IDirect3DDevice8*, u32) {}, 0x000000u},
        {"light 0 on", [](IDirect3DDevice8* d, u32) { d->LightEnable(0, TRUE); }, 0xFF0000u},
        {"light 5 on too", [](IDirect3DDevice8* d, u32) { d->LightEnable(5, TRUE); }, 0xFFFF00u},
        {"light 0 off", [](IDirect3DDevice8* d, u32) { d->LightEnable(0, FALSE); }, 0x00FF00u},
        {"the block", [](IDirect3DDevice8* d, u32 b) { d->ApplyStateBlock(b); }, 0xFF0000u},
        {"light 0 made a point light far behind the eye",
         [](IDirect3DDevice8* d, u32) {
             D3DLIGHT8 P = {};
             P.Type = D3DLIGHT_POINT;
             P.Diffuse = {0.0f, 0.0f, 1.0f, 1.0f};
             P.Position = {0.0f, 0.0f, -10.0f};
             P.Range = 1.0f; // the square is out of its reach
             P.Attenuation0 = 1.0f;
             d->SetLight(0, &P);
         },
         0x000000u},
        {"a light never set, enabled (the default white light)", [](IDirect3DDevice8* d, u32) { d->LightEnable(2, TRUE); },
         0xFFFFFFu},
    };
    for (const step& s : Steps)
    {
        SCOPED_TRACE(s.pName);
        s.Change(pDev, Block);
        ASSERT_EQ(gltest_DrawFacingSquare(pDev), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32) & 0xFFFFFF, s.Expected, 2);
    }
    pDev->DeleteStateBlock(Block);
    for (u32 Index : {0u, 2u, 5u})
        pDev->LightEnable(Index, FALSE);
}

// A program keeps the light values it was last given, and the device gives
// them again only after something they are made from changed: a light set
// in place (directly or by a state block), which lights are on, or the view.
// Two programs (specular on and off) take turns, so a program that sat out a
// change shows whether it was given the new values when it draws again.
TEST(gl_device_state, EachProgramGetsTheLightValuesChangedWhileAnotherDrew)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    state_BeginLitWhite(pDev); // no specular colour: both programs show the diffuse light
    // A head-on directional light of the given colour.
    auto SetLight0 = [](IDirect3DDevice8* d, f32 r, f32 g, f32 b) {
        D3DLIGHT8 L = {};
        L.Type = D3DLIGHT_DIRECTIONAL;
        L.Direction = {0.0f, 0.0f, 1.0f};
        L.Diffuse = {r, g, b, 1.0f};
        return d->SetLight(0, &L);
    };
    ASSERT_EQ(SetLight0(pDev, 1, 0, 0), D3D_OK);
    pDev->LightEnable(0, TRUE);
    u32 Block = 0;
    ASSERT_EQ(pDev->BeginStateBlock(), D3D_OK);
    SetLight0(pDev, 0, 0, 1);
    ASSERT_EQ(pDev->EndStateBlock(&Block), D3D_OK);
    // Half a turn about y for both world and view: the square stays where it
    // is in view space while the light, given in world space, turns away.
    D3DMATRIX Turn = gltest_IdentityMatrix();
    Turn.m[0][0] = Turn.m[2][2] = -1.0f;
    struct step
    {
        const char* pName;
        bool bSpecular;
        void (*Change)(IDirect3DDevice8* pDev, u32 Block);
        bool bTurned;
        u32 Expected;
    };
    const step Steps[] = {
        {"plain program, red", false, [](IDirect3DDevice8*, u32) {}, false, 0xFF0000u},
        {"specular program, red", true, [](IDirect3DDevice8*, u32) {}, false, 0xFF0000u},
        {"specular program, light made green", true,
         [](IDirect3DDevice8* d, u32) {
             D3DLIGHT8 L = {};
             L.Type = D3DLIGHT_DIRECTIONAL;
             L.Direction = {0.0f, 0.0f, 1.0f};
             L.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
             d->SetLight(0, &L);
         },
         false, 0x00FF00u},
        {"plain program again: green", false, [](IDirect3DDevice8*, u32) {}, false, 0x00FF00u},
        {"plain program, the view turned: unlit", false, [](IDirect3DDevice8*, u32) {}, true, 0x000000u},
        {"specular program, the view turned: unlit", true, [](IDirect3DDevice8*, u32) {}, true, 0x000000u},
        {"specular program, the view back: green", true, [](IDirect3DDevice8*, u32) {}, false, 0x00FF00u},
        {"specular program, blue by the state block", true, [](IDirect3DDevice8* d, u32 b) { d->ApplyStateBlock(b); },
         false, 0x0000FFu},
        {"plain program again: blue", false, [](IDirect3DDevice8*, u32) {}, false, 0x0000FFu},
        {"plain program, light 0 off", false, [](IDirect3DDevice8* d, u32) { d->LightEnable(0, FALSE); }, false,
         0x000000u},
        {"specular program, light 0 on again: blue", true, [](IDirect3DDevice8* d, u32) { d->LightEnable(0, TRUE); },
         false, 0x0000FFu},
        {"plain program again: blue", false, [](IDirect3DDevice8*, u32) {}, false, 0x0000FFu},
    };
    for (const step& s : Steps)
    {
        SCOPED_TRACE(s.pName);
        s.Change(pDev, Block);
        pDev->SetRenderState(D3DRS_SPECULARENABLE, s.bSpecular ? TRUE : FALSE);
        ASSERT_EQ(gltest_DrawFacingSquare(pDev), D3D_OK); // sets world and view to the identity
        if (s.bTurned)
        {
            // Drawn again over the same pixels, with both turned.
            pDev->SetTransform(D3DTS_WORLD, &Turn);
            pDev->SetTransform(D3DTS_VIEW, &Turn);
            struct vtx
            {
                f32 x, y, z, nx, ny, nz;
            };
            // The square of gltest_DrawFacingSquare: world and view together
            // leave it as it is, the light alone turns.
            const vtx v[4] = {{-20, 20, 10, 0, 0, -1}, {20, 20, 10, 0, 0, -1}, {-20, -20, 10, 0, 0, -1}, {20, -20, 10, 0, 0, -1}};
            pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
            pDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
            ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(vtx)), D3D_OK);
            pDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        }
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32) & 0xFFFFFF, s.Expected, 2);
    }
    // A lit draw repeated with nothing changed gives the context nothing.
    const u32 Before = d3dtest_CountGLStateCalls(pDev);
    ASSERT_EQ(gltest_DrawFacingSquare(pDev), D3D_OK);
    EXPECT_EQ(d3dtest_CountGLStateCalls(pDev), Before);
    pDev->DeleteStateBlock(Block);
    pDev->LightEnable(0, FALSE);
}
