// The device without pixels: the recorder and its GPU-less inner device,
// state blocks, device loss and reset, buffer locks and draw validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "gl_device_test_support.h"

namespace
{
struct d3dtest_device
{
    IDirect3DDevice8* p;
    d3dtest_device() : p(d3dtest_CreateRecorder(NULL)) {}
    ~d3dtest_device() { p->Release(); }
};
} // namespace

TEST(d3d8_recorder, RecordsEachCallAsOneLine)
{
    d3dtest_device Dev;
    d3dtest_StartRecording(Dev.p);
    Dev.p->SetRenderState(D3DRS_ZENABLE, 1);
    Dev.p->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Dev.p->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    Dev.p->SetRenderState(D3DRS_ZENABLE, 0);
    EXPECT_STREQ(d3dtest_GetRecording(Dev.p), "SetRenderState(ZENABLE, 1)\n"
                                              "SetTextureStageState(0, COLOROP, 4)\n"
                                              "Clear(0, 0x1, 0xFF102030, 1, 0)\n"
                                              "SetRenderState(ZENABLE, 0)\n");
    EXPECT_EQ(d3dtest_CountCalls(Dev.p, "SetRenderState"), 2);
    EXPECT_EQ(d3dtest_CountCalls(Dev.p, "Clear"), 1);
    EXPECT_EQ(d3dtest_CountCalls(Dev.p, "SetRenderStat"), 0);
    // The state reached the inner device.
    u32 v = 7;
    Dev.p->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, 0u);
    d3dtest_StopRecording(Dev.p);
    Dev.p->Present(NULL, NULL, NULL, NULL);
    EXPECT_EQ(d3dtest_CountCalls(Dev.p, "Present"), 0);
    d3dtest_StartRecording(Dev.p);
    EXPECT_STREQ(d3dtest_GetRecording(Dev.p), "");
}

TEST(d3d8_recorder, WrapsTheGLDeviceAndReadsItsFrame)
{
    GLTEST_REQUIRE_DEVICE(pGL);
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(pGL);
    gltest_Begin(pRec, 0xFF336699u);
    std::vector<u32> Px(GLTEST_W * GLTEST_H);
    ASSERT_TRUE(d3dtest_ReadBackBuffer(pRec, Px.data(), GLTEST_W, GLTEST_H));
    EXPECT_EQ(Px[0] & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(d3dtest_CountCalls(pRec, "Reset"), 1);
    pRec->Release();
}

TEST(d3d8_device, DefaultStatesAreTheOriginalOnes)
{
    d3dtest_device Dev;
    struct row
    {
        D3DRENDERSTATETYPE State;
        u32 Value;
    };
    const row Rows[] = {{D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_ZWRITEENABLE, 1}, {D3DRS_CULLMODE, D3DCULL_CCW},
                        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
                        {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_LIGHTING, 1}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
                        {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_FOGEND, d3d_F2DW(1.0f)},
                        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2}};
    for (const row& r : Rows)
    {
        u32 v = 0xDEAD;
        EXPECT_EQ(Dev.p->GetRenderState(r.State, &v), D3D_OK);
        EXPECT_EQ(v, r.Value) << "state " << (u32)r.State;
    }
    u32 v;
    Dev.p->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (u32)D3DTOP_MODULATE);
    Dev.p->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (u32)D3DTOP_DISABLE);
    Dev.p->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 5u);
    Dev.p->GetTextureStageState(0, D3DTSS_MINFILTER, &v);
    EXPECT_EQ(v, (u32)D3DTEXF_POINT);
    D3DCAPS8 Caps;
    Dev.p->GetDeviceCaps(&Caps);
    EXPECT_EQ(Caps.MaxSimultaneousTextures, 8u);
    EXPECT_EQ(Caps.MaxTextureBlendStages, 8u);
    EXPECT_GE(Caps.MaxPrimitiveCount, 65536u);
    // Out-of-range states are refused, not written past the tables.
    EXPECT_EQ(Dev.p->SetRenderState((D3DRENDERSTATETYPE)300, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(Dev.p->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(Dev.p->SetTexture(8, NULL), D3DERR_INVALIDCALL);
}

TEST(d3d8_device, StateBlocksRecordWithoutApplyingThenApply)
{
    d3dtest_device Dev;
    IDirect3DDevice8* d = Dev.p;
    ASSERT_EQ(d->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(d->BeginStateBlock(), D3DERR_INVALIDCALL);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_LERP);
    d->SetTextureStageState(1, D3DTSS_RESULTARG, D3DTA_TEMP);
    u32 Token = 0;
    ASSERT_EQ(d->EndStateBlock(&Token), D3D_OK);
    EXPECT_NE(Token, 0u);
    u32 v;
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, 0u) << "recording does not change the device";
    d->SetRenderState(D3DRS_ZENABLE, 0); // not in the block: kept by Apply
    ASSERT_EQ(d->ApplyStateBlock(Token), D3D_OK);
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, 1u);
    d->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, (u32)D3DBLEND_SRCALPHA);
    d->GetTextureStageState(1, D3DTSS_RESULTARG, &v);
    EXPECT_EQ(v, D3DTA_TEMP);
    d->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, 0u);
    // Capture takes the current values of the recorded states only.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    ASSERT_EQ(d->CaptureStateBlock(Token), D3D_OK);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d->ApplyStateBlock(Token);
    d->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, (u32)D3DBLEND_ONE);
    EXPECT_EQ(d->DeleteStateBlock(Token), D3D_OK);
    EXPECT_EQ(d->ApplyStateBlock(Token), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->DeleteStateBlock(Token), D3DERR_INVALIDCALL);
    // A whole-state block brings everything back.
    u32 All = 0;
    ASSERT_EQ(d->CreateStateBlock(D3DSBT_ALL, &All), D3D_OK);
    d->SetRenderState(D3DRS_FOGENABLE, 1);
    d->SetTextureStageState(3, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->ApplyStateBlock(All);
    d->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, 0u);
    d->GetTextureStageState(3, D3DTSS_ADDRESSU, &v);
    EXPECT_EQ(v, (u32)D3DTADDRESS_WRAP);
    d->DeleteStateBlock(All);
}

TEST(d3d8_device, LossAndResetNeedTheDefaultPoolReleased)
{
    d3dtest_device Dev;
    IDirect3DDevice8* d = Dev.p;
    IDirect3DVertexBuffer8* pDefault = NULL;
    IDirect3DVertexBuffer8* pManaged = NULL;
    IDirect3DTexture8* pTex = NULL;
    ASSERT_EQ(d->CreateVertexBuffer(256, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &pDefault), D3D_OK);
    ASSERT_EQ(d->CreateVertexBuffer(256, 0, 0, D3DPOOL_SYSTEMMEM, &pManaged), D3D_OK);
    ASSERT_EQ(d->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &pTex), D3D_OK);
    EXPECT_EQ(pTex->GetLevelCount(), 5u);
    EXPECT_EQ(d3dtest_CountDefaultPoolResources(d), 1);
    d->SetRenderState(D3DRS_ZENABLE, 0);

    EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
    d3dtest_BeginDeviceLoss(d);
    EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(d->Present(NULL, NULL, NULL, NULL), D3DERR_DEVICELOST);
    d3dtest_EndDeviceLoss(d);
    EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS Params = {};
    Params.BackBufferWidth = 640;
    Params.BackBufferHeight = 480;
    Params.Windowed = 1;
    Params.EnableAutoDepthStencil = 1;
    EXPECT_EQ(d->Reset(&Params), D3DERR_INVALIDCALL) << "a default-pool buffer is still alive";
    EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    pDefault->Release();
    EXPECT_EQ(d3dtest_CountDefaultPoolResources(d), 0);
    EXPECT_EQ(d->Reset(&Params), D3D_OK);
    EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
    u32 v;
    d->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, (u32)D3DZB_TRUE) << "a reset puts the default states back";
    // Managed and system-memory resources survive.
    u8* p = NULL;
    EXPECT_EQ(pManaged->Lock(0, 0, &p, 0), D3D_OK);
    pManaged->Unlock();
    pManaged->Release();
    pTex->Release();
}

TEST(d3d8_device, BufferLocksAndDrawsStayInsideTheirData)
{
    d3dtest_device Dev;
    IDirect3DDevice8* d = Dev.p;
    IDirect3DVertexBuffer8* pVB = NULL;
    IDirect3DIndexBuffer8* pIB = NULL;
    const u32 Fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    ASSERT_EQ(d3d_GetFVFSize(Fvf), 16u);
    ASSERT_EQ(d->CreateVertexBuffer(16 * 4, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, Fvf, D3DPOOL_SYSTEMMEM, &pVB), D3D_OK);
    ASSERT_EQ(d->CreateIndexBuffer(2 * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &pIB), D3D_OK);
    D3DVERTEXBUFFER_DESC Desc;
    pVB->GetDesc(&Desc);
    EXPECT_EQ(Desc.Size, 64u);
    EXPECT_EQ(Desc.FVF, Fvf);
    EXPECT_EQ(Desc.Usage, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    struct row
    {
        u32 Offset, Size;
        HRESULT Expected;
    };
    const row Locks[] = {{0, 0, D3D_OK}, {16, 48, D3D_OK}, {48, 0, D3D_OK}, {60, 8, D3DERR_INVALIDCALL},
                         {65, 0, D3DERR_INVALIDCALL}, {0, 0xFFFFFFF0u, D3DERR_INVALIDCALL}};
    for (const row& r : Locks)
    {
        u8* p = (u8*)1;
        EXPECT_EQ(pVB->Lock(r.Offset, r.Size, &p, D3DLOCK_NOOVERWRITE), r.Expected) << r.Offset << "+" << r.Size;
        if (r.Expected == D3D_OK)
            pVB->Unlock();
        else
            EXPECT_EQ(p, (u8*)NULL);
    }
    u8* pI = NULL;
    ASSERT_EQ(pIB->Lock(0, 0, &pI, D3DLOCK_DISCARD), D3D_OK);
    const u16 Indices[6] = {0, 1, 2, 2, 1, 3};
    memcpy(pI, Indices, sizeof(Indices));
    pIB->Unlock();
    d->SetVertexShader(Fvf);
    d->SetStreamSource(0, pVB, 16);
    d->SetIndices(pIB, 0);
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL) << "indices past the buffer";
    d->SetIndices(pIB, 1);
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL) << "base + 3 is past 4 vertices";
    EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL) << "vertex 4 does not exist";
    d->SetVertexShader(0);
    EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL) << "no vertex format";
    d->SetStreamSource(0, NULL, 0);
    d->SetIndices(NULL, 0);
    pVB->Release();
    pIB->Release();
}

TEST(gl_device_programs, OneProgramPerStateKey)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    gltest_DrawRect(pDev, 0, 0, 8, 8, 0xFFFFFFFFu);
    s32 Before = d3dtest_GetProgramCount(pDev);
    gltest_DrawRect(pDev, 8, 0, 16, 8, 0xFF00FF00u);
    pDev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678u); // a uniform, not part of the key
    gltest_DrawRect(pDev, 16, 0, 24, 8, 0xFF00FF00u);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Before);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
    gltest_DrawRect(pDev, 24, 0, 32, 8, 0xFF00FF00u);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Before + 1);
    // Normalising, which a draw leaves set for the draws after it, changes
    // nothing where no normal is read (a pre-transformed draw, unlit).
    pDev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    gltest_DrawRect(pDev, 32, 0, 40, 8, 0xFF00FF00u);
    pDev->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Before + 1) << "normalising with no normal read: the same program";
}

// Skipping the raster leaves the pixels alone but still makes the draw's
// program (the painted draw of the same states after it needs no new one),
// and the draws after it paint again.
TEST(gl_device_programs, SkippedRasterBuildsProgramsButPaintsNothing)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF000000u);
    u32 ColorOp = 0;
    pDev->GetTextureStageState(0, D3DTSS_COLOROP, &ColorOp);
    d3dtest_SkipRaster(pDev, true);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSIGNED2X);
    gltest_DrawRect(pDev, 0, 0, 8, 8, 0xFF00FF00u);
    const s32 Programs = d3dtest_GetProgramCount(pDev);
    EXPECT_EQ(gltest_At(gltest_Read(pDev), 4, 4) & 0xFFFFFF, 0u);
    d3dtest_SkipRaster(pDev, false);
    gltest_DrawRect(pDev, 0, 0, 8, 8, 0xFF00FF00u);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Programs);
    EXPECT_NE(gltest_At(gltest_Read(pDev), 4, 4) & 0xFFFFFF, 0u);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, ColorOp);
    gltest_DrawRect(pDev, 0, 0, 8, 8, 0xFF00FF00u);
    EXPECT_EQ(gltest_At(gltest_Read(pDev), 4, 4) & 0xFFFFFF, 0x00FF00u);
}

// The probe mode, which the level load's hidden frames draw in: each
// combination of program and states reaches the driver once, its clears and
// its draws touch one pixel at most, and what it built serves the full
// draws after it.
TEST(gl_device_programs, ProbeDrawsEachCombinationOnceOnOnePixel)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF000000u);
    const auto Painted = [&](u32 Rgb) {
        const std::vector<u32> Px = gltest_Read(pDev);
        return std::count_if(Px.begin(), Px.end(), [Rgb](u32 p) { return (p & 0xFFFFFFu) == Rgb; });
    };
    u32 ColorOp = 0, Arg2 = 0;
    pDev->GetTextureStageState(0, D3DTSS_COLOROP, &ColorOp);
    pDev->GetTextureStageState(0, D3DTSS_COLORARG2, &Arg2);
    // A program no other test of this device builds.
    pDev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
    gldev_SetDrawMode(pDev, GLDEV_DRAW_PROBE);
    ASSERT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    EXPECT_LE(Painted(0x0000FFu), 1) << "a probe clear covers one pixel";

    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSIGNED2X);
    const s32 Programs = gldev_GetProgramCount(pDev);
    const u32 Draws = gldev_GetDrawCount(pDev);
    gltest_DrawRect(pDev, 0, 0, GLTEST_W, GLTEST_H, 0xFF00FF00u);
    EXPECT_EQ(gldev_GetProgramCount(pDev), Programs + 1);
    EXPECT_EQ(gldev_GetDrawCount(pDev), Draws + 1);
    const std::vector<u32> After = gltest_Read(pDev);
    EXPECT_GE(std::count_if(After.begin(), After.end(), [](u32 p) { return (p & 0xFFFFFFu) == 0; }),
              GLTEST_W * GLTEST_H - 2)
        << "a probe draw covers one pixel";
    // The same combination again, elsewhere and in another colour: nothing new for the driver.
    gltest_DrawRect(pDev, 8, 8, 40, 40, 0xFFFF0000u);
    EXPECT_EQ(gldev_GetDrawCount(pDev), Draws + 1);
    // A state the driver builds for (the depth test's comparison) makes a new combination.
    u32 ZFunc = 0;
    pDev->GetRenderState(D3DRS_ZFUNC, &ZFunc);
    pDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    gltest_DrawRect(pDev, 8, 8, 40, 40, 0xFFFF0000u);
    pDev->SetRenderState(D3DRS_ZFUNC, ZFunc);
    EXPECT_EQ(gldev_GetDrawCount(pDev), Draws + 2);
    EXPECT_EQ(gldev_GetProgramCount(pDev), Programs + 1) << "the depth comparison is no part of a program";

    // Drawn in full afterwards, with the program the probe built.
    gldev_SetDrawMode(pDev, GLDEV_DRAW_FULL);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, ColorOp);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG2, Arg2);
    gltest_DrawRect(pDev, 0, 0, GLTEST_W, GLTEST_H, 0xFF00FF00u);
    EXPECT_EQ(Painted(0x00FF00u), GLTEST_W * GLTEST_H);
    const s32 Full = gldev_GetProgramCount(pDev);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSIGNED2X);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
    gltest_DrawRect(pDev, 0, 0, 8, 8, 0xFF00FF00u);
    EXPECT_EQ(gldev_GetProgramCount(pDev), Full);
    EXPECT_EQ(gldev_GetDrawCount(pDev), Draws + 4);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, ColorOp);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG2, Arg2);
}

// The draw-state list: what one device's probe draws gave the driver, drawn
// by another device (a later run's) before anything else, builds the same
// combinations there: the same draws made after it give the driver nothing
// new. The list draws paint nothing and leave the device's states as they
// were. How long a list may take is bounded (the rest is passed over), and
// a list the probe draws needed more than is replaced by what they used.
namespace
{
// A textured, blended, lit draw (a spot light among two) with a texture of
// an odd width and three levels; ZFunc: the depth test's comparison, which
// makes a combination of its own.
void drawstates_DrawLitTextured(IDirect3DDevice8* pDev, IDirect3DTexture8* pTex, u32 ZFunc)
{
    D3DLIGHT8 Light = {};
    Light.Type = D3DLIGHT_POINT;
    Light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    Light.Range = 100.0f;
    Light.Attenuation0 = 1.0f;
    pDev->SetLight(0, &Light);
    Light.Type = D3DLIGHT_SPOT;
    Light.Direction = {0.0f, 0.0f, 1.0f};
    Light.Phi = 1.0f;
    Light.Theta = 0.5f;
    pDev->SetLight(3, &Light);
    pDev->LightEnable(0, TRUE);
    pDev->LightEnable(3, TRUE);
    pDev->SetRenderState(D3DRS_LIGHTING, TRUE);
    pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pDev->SetRenderState(D3DRS_ZFUNC, ZFunc);
    pDev->SetTexture(0, pTex);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pDev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(gltest_DrawFacingSquare(pDev), D3D_OK);
    pDev->SetTexture(0, NULL);
}
IDirect3DTexture8* drawstates_Texture(IDirect3DDevice8* pDev)
{
    IDirect3DTexture8* pTex = NULL;
    EXPECT_EQ(pDev->CreateTexture(12, 8, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex), D3D_OK);
    return pTex;
}
// The list's records (the game's reader takes them).
std::vector<gldev_draw_state> drawstates_Records(const std::vector<u8>& List)
{
    std::vector<gldev_draw_state> Records;
    EXPECT_TRUE(gldev_ReadDrawStates(List.data(), List.size(), "test", Records));
    return Records;
}
// The probe draws of DrawLitTextured with each depth comparison, on a texture of the device's own.
void drawstates_Probe(IDirect3DDevice8* pDev, std::initializer_list<u32> ZFuncs)
{
    IDirect3DTexture8* pTex = drawstates_Texture(pDev);
    ASSERT_NE(pTex, nullptr);
    gldev_SetDrawMode(pDev, GLDEV_DRAW_PROBE);
    for (u32 ZFunc : ZFuncs)
        drawstates_DrawLitTextured(pDev, pTex, ZFunc);
    gldev_SetDrawMode(pDev, GLDEV_DRAW_FULL);
    pTex->Release();
}
// A device of its own (one run's), its states at their defaults: what its
// probe draws keep depends on no other test's draws.
struct drawstates_device
{
    HWND hWnd = NULL;
    IDirect3DDevice8* p = nullptr;
    drawstates_device()
    {
        p = d3dtest_CreateGLDevice(GLTEST_W, GLTEST_H, &hWnd);
        if (p)
            gltest_Begin(p, 0xFF000000u);
    }
    ~drawstates_device()
    {
        if (p)
            p->Release();
        d3dtest_DestroyWindow(hWnd);
    }
};
// The list one run keeps: a device of its own probe-draws DrawLitTextured
// with "less or equal" and then "greater".
std::vector<gldev_draw_state> drawstates_FirstRunsList()
{
    drawstates_device First;
    if (!First.p)
        return {};
    drawstates_Probe(First.p, {D3DCMP_LESSEQUAL, D3DCMP_GREATER});
    return drawstates_Records(gldev_GetDrawStates(First.p));
}
// A clock of the test's: each read 10 ms after the one before.
qtick s_DrawStatesNow = 0;
qtick drawstates_Clock()
{
    const qtick Now = s_DrawStatesNow;
    s_DrawStatesNow += 10;
    return Now;
}
} // namespace

TEST(gl_device_programs, ADrawStateListBuildsItsCombinationsOnAnotherDevice)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    const std::vector<gldev_draw_state> Records = drawstates_FirstRunsList();
    ASSERT_EQ(Records.size(), 2u);

    drawstates_device Other;
    IDirect3DDevice8* pOther = Other.p;
    ASSERT_NE(pOther, nullptr);
    EXPECT_TRUE(gldev_GetDrawStates(pOther).empty()) << "a device that drew nothing has no list";
    u32 ZFunc = 0, Blend = 0;
    pOther->GetRenderState(D3DRS_ZFUNC, &ZFunc);
    pOther->GetRenderState(D3DRS_ALPHABLENDENABLE, &Blend);
    const s32 Programs = gldev_GetProgramCount(pOther);
    const u32 Draws = gldev_GetDrawCount(pOther);

    // A budget of nothing draws nothing.
    gldev_states_tally Tally;
    EXPECT_EQ(gldev_DrawStates(pOther, Records.data(), 2, 0.0f, nullptr, &Tally), 0u);
    EXPECT_EQ(gldev_GetDrawCount(pOther), Draws);
    // With time: both drawn, and the device's states as they were.
    EXPECT_EQ(gldev_DrawStates(pOther, Records.data(), 2, 1e9f, nullptr, &Tally), 2u);
    EXPECT_EQ(Tally.Drawn, 2);
    EXPECT_EQ(Tally.Left, 0);
    EXPECT_GT(gldev_GetProgramCount(pOther), Programs);
    EXPECT_EQ(gldev_GetDrawCount(pOther), Draws + 2);
    const std::vector<u32> Px = gltest_Read(pOther);
    EXPECT_GE(std::count_if(Px.begin(), Px.end(), [](u32 p) { return (p & 0xFFFFFFu) == 0; }),
              GLTEST_W * GLTEST_H - 1)
        << "the list's draws paint nothing";
    u32 After = 0;
    pOther->GetRenderState(D3DRS_ZFUNC, &After);
    EXPECT_EQ(After, ZFunc);
    pOther->GetRenderState(D3DRS_ALPHABLENDENABLE, &After);
    EXPECT_EQ(After, Blend);
    s32 bLight = 0;
    EXPECT_EQ(pOther->GetLightEnable(0, &bLight), D3DERR_INVALIDCALL) << "the stand-in lights are gone";
    IDirect3DTexture8* pBound = NULL;
    pOther->GetTexture(0, &pBound);
    EXPECT_EQ(pBound, nullptr);

    // The same draws on this device now: nothing new for the driver, and the
    // list covered them, so it stands (nothing to keep); drawn again, every
    // record is left.
    const s32 Built = gldev_GetProgramCount(pOther);
    drawstates_Probe(pOther, {D3DCMP_LESSEQUAL, D3DCMP_GREATER});
    EXPECT_EQ(gldev_GetDrawCount(pOther), Draws + 2) << "the list drew these combinations";
    EXPECT_EQ(gldev_GetProgramCount(pOther), Built);
    EXPECT_TRUE(gldev_GetDrawStates(pOther).empty()) << "a list that covered the probe draws stands";
    Tally = {};
    EXPECT_EQ(gldev_DrawStates(pOther, Records.data(), 2, 1e9f, nullptr, &Tally), 2u);
    EXPECT_EQ(Tally.Drawn, 0);
    EXPECT_EQ(Tally.Left, 2);
}

// A full list from another build or driver (1024 records, valid, but none of
// them what this run draws but one): its drawing stops when its time is
// spent, the rest passed over; once the probe draws need a combination it
// lacked, the list to keep is what they used (the one record of it they
// used, then the new ones), and the records they never used are dropped.
TEST(gl_device_programs, AStaleFullListIsCutByItsTimeAndReplaced)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    const std::vector<gldev_draw_state> Used = drawstates_FirstRunsList();
    ASSERT_EQ(Used.size(), 2u);
    // The list: the depth comparison "less or equal" first, then 1023 others
    // the probe draws never make (another stencil reference each: no part of
    // what the driver builds, so cheap to draw), one record naming no
    // primitive type among them.
    std::vector<gldev_draw_state> Stale(GLDEV_DRAW_STATES_MAX, Used[0]);
    for (u32 i = 1; i < Stale.size(); i++)
    {
        Stale[i].RS[D3DRS_ZFUNC] = D3DCMP_NEVER;
        Stale[i].RS[D3DRS_STENCILREF] = i;
    }
    Stale[1].Type = 0;
    const std::vector<u8> Bytes = gldev_WriteDrawStates(Stale);
    std::vector<gldev_draw_state> Read;
    ASSERT_TRUE(gldev_ReadDrawStates(Bytes.data(), Bytes.size(), "test", Read));
    ASSERT_EQ(Read.size(), GLDEV_DRAW_STATES_MAX);

    drawstates_device Other;
    IDirect3DDevice8* pOther = Other.p;
    ASSERT_NE(pOther, nullptr);
    const u32 Draws = gldev_GetDrawCount(pOther);
    // 45 ms on the test's clock, read at the start and before each record:
    // records 0 to 3 are reached (10, 20, 30, 40 ms), the rest are not.
    s_DrawStatesNow = 0;
    gldev_states_tally Tally;
    const u32 Done = gldev_DrawStates(pOther, Read.data(), (u32)Read.size(), 45.0f, drawstates_Clock, &Tally);
    EXPECT_EQ(Done, 4u);
    EXPECT_EQ(Tally.Drawn, 2) << "the first record and the stencil reference's record";
    EXPECT_EQ(Tally.Left, 2) << "the record of no primitive type, and one the driver has (the reference is no part of it)";
    EXPECT_EQ(gldev_GetDrawCount(pOther), Draws + 2);
    EXPECT_TRUE(gldev_GetDrawStates(pOther).empty()) << "no probe draw yet: nothing to keep";

    // The probe draws: "less or equal" (the list's first record) and
    // "greater" (new). The list did not cover them: what they used is kept.
    drawstates_Probe(pOther, {D3DCMP_LESSEQUAL, D3DCMP_GREATER});
    EXPECT_EQ(gldev_GetDrawCount(pOther), Draws + 3) << "only the new combination reaches the driver";
    const std::vector<gldev_draw_state> Kept = drawstates_Records(gldev_GetDrawStates(pOther));
    ASSERT_EQ(Kept.size(), 2u) << "the records never used are dropped";
    EXPECT_EQ(Kept[0].RS[D3DRS_ZFUNC], (u32)D3DCMP_LESSEQUAL);
    EXPECT_EQ(Kept[1].RS[D3DRS_ZFUNC], (u32)D3DCMP_GREATER);
}

TEST(d3d8_device, CopyRectsCutsRectanglesToBothSurfaces)
{
    d3dtest_device Dev;
    IDirect3DSurface8 *pSrc = NULL, *pDst = NULL;
    ASSERT_EQ(Dev.p->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &pSrc), D3D_OK);
    ASSERT_EQ(Dev.p->CreateImageSurface(2, 2, D3DFMT_X8R8G8B8, &pDst), D3D_OK);
    D3DLOCKED_RECT L;
    ASSERT_EQ(pSrc->LockRect(&L, NULL, 0), D3D_OK);
    for (u32 i = 0; i < 16; i++)
        ((u32*)L.pBits)[i] = 0xFF000000u | i;
    pSrc->UnlockRect();
    struct row
    {
        RECT Src;
        POINT Dst;
        u32 Expect[4]; // destination after the copy (0 = untouched)
    };
    const row Rows[] = {
        {{0, 0, 4, 4}, {0, 0}, {0xFF000000u, 0xFF000001u, 0xFF000004u, 0xFF000005u}},
        {{2, 2, 4, 4}, {1, 1}, {0, 0, 0, 0xFF00000Au}},
        {{0, 0, 4, 4}, {2, 0}, {0, 0, 0, 0}},      // starts past the right edge: nothing
        {{3, 0, 1, 2}, {0, 0}, {0, 0, 0, 0}},      // inverted rectangle: nothing
        {{-5, -5, 1, 1}, {0, 0}, {0xFF000000u, 0, 0, 0}},
    };
    for (const row& r : Rows)
    {
        ASSERT_EQ(pDst->LockRect(&L, NULL, 0), D3D_OK);
        memset(L.pBits, 0, 16);
        pDst->UnlockRect();
        EXPECT_EQ(Dev.p->CopyRects(pSrc, &r.Src, 1, pDst, &r.Dst), D3D_OK);
        ASSERT_EQ(pDst->LockRect(&L, NULL, 0), D3D_OK);
        for (u32 i = 0; i < 4; i++)
            EXPECT_EQ(((u32*)L.pBits)[i], r.Expect[i]) << "rect " << r.Src.left << "," << r.Src.top << " pixel " << i;
        pDst->UnlockRect();
    }
    IDirect3DSurface8* pOther = NULL;
    ASSERT_EQ(Dev.p->CreateImageSurface(2, 2, D3DFMT_R5G6B5, &pOther), D3D_OK);
    EXPECT_EQ(Dev.p->CopyRects(pSrc, NULL, 0, pOther, NULL), D3DERR_INVALIDCALL);
    pOther->Release();
    pSrc->Release();
    pDst->Release();
}
