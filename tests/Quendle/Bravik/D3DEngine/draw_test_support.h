// Shared set-up of the drawing tests: a call-recording device (no GPU) or one
// hidden GL device for the program (Mesa through SDL's offscreen driver), the
// engine state pointed at it with one active view, pixel read-back and the
// CPU reference helpers the image tests compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"

constexpr s32 DRAWTEST_W = 96;
constexpr s32 DRAWTEST_H = 64;

inline IDirect3DDevice8* drawtest_Recorder()
{
    static IDirect3DDevice8* s_pRec = d3dtest_CreateRecorder(nullptr);
    return s_pRec;
}

// The shared device and its window, released when the program exits: the GL
// driver's threads then end before the leak checker scans the process.
struct drawtest_gl_state
{
    bool bTried = false;
    IDirect3DDevice8* pDev = nullptr;
    HWND hWnd = nullptr;
};
inline drawtest_gl_state& drawtest_GLState()
{
    static drawtest_gl_state s_State;
    return s_State;
}
inline void drawtest_ReleaseGL()
{
    drawtest_gl_state& S = drawtest_GLState();
    if (S.pDev)
    {
        S.pDev->Release();
        S.pDev = nullptr;
        d3dtest_DestroyWindow(S.hWnd);
        S.hWnd = nullptr;
    }
}

inline IDirect3DDevice8* drawtest_GL()
{
    drawtest_gl_state& S = drawtest_GLState();
    if (!S.bTried)
    {
        S.bTried = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        S.pDev = d3dtest_CreateGLDevice(DRAWTEST_W, DRAWTEST_H, &S.hWnd);
        if (S.pDev)
            std::atexit(drawtest_ReleaseGL);
    }
    return S.pDev;
}

// The view of the tests: the whole target, eye at the origin looking along +Z.
inline view drawtest_View(s32 Left = 0, s32 Top = 0, s32 Right = DRAWTEST_W, s32 Bottom = DRAWTEST_H)
{
    view V;
    V.SetViewport(Left, Top, Right, Bottom);
    V.SetXFOV(1.2f);
    V.SetZLimits(1.0f, 100.0f);
    V.SetPosition(vector3(0, 0, 0));
    V.SetRotation(radian3(0, 0, 0));
    return V;
}

// Points the engine state at a device with hardware vertex processing, starts
// the texture table and the drawing, and activates view slot 0.
inline void drawtest_Start(IDirect3DDevice8* pDev, s32 DeviceVP = 1)
{
    eng_state& E = g_EngState;
    E.pd3dDevice = pDev;
    E.DeviceVP = DeviceVP;
    E.VPMode = DeviceVP == 3 ? 3 : 1;
    E.Params.BackBufferWidth = DRAWTEST_W;
    E.Params.BackBufferHeight = DRAWTEST_H;
    E.PassDraws = 0;
    while (E.ActiveCount > 0)
        eng_DeactivateView(s32(E.pActiveViews[0] - E.Views));
    eng_SetView(drawtest_View(), 0);
    eng_ActivateView(0);
    vram_Init();
    draw_Init();
}

inline void drawtest_Stop()
{
    draw_Kill();
    eng_KillVertexCaches();
    eng_ReleaseDeviceCopies();
    vram_Kill();
    g_EngState.pd3dDevice = nullptr;
}

// A GL frame: states back to defaults (Reset), target cleared to Color.
inline void drawtest_BeginGLFrame(IDirect3DDevice8* pDev, u32 Color)
{
    D3DPRESENT_PARAMETERS P = {};
    P.BackBufferWidth = DRAWTEST_W;
    P.BackBufferHeight = DRAWTEST_H;
    P.BackBufferFormat = D3DFMT_A8R8G8B8;
    P.Windowed = 1;
    P.EnableAutoDepthStencil = 1;
    P.AutoDepthStencilFormat = D3DFMT_D24S8;
    pDev->Reset(&P);
    pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Color, 1.0f, 0);
    pDev->BeginScene();
}

inline std::vector<u32> drawtest_Read(IDirect3DDevice8* pDev)
{
    pDev->EndScene();
    std::vector<u32> Px(size_t(DRAWTEST_W) * DRAWTEST_H);
    EXPECT_TRUE(d3dtest_ReadBackBuffer(pDev, Px.data(), DRAWTEST_W, DRAWTEST_H));
    pDev->BeginScene();
    return Px;
}

inline u32 drawtest_At(const std::vector<u32>& Px, s32 x, s32 y)
{
    if (x < 0 || y < 0 || x >= DRAWTEST_W || y >= DRAWTEST_H)
        return 0;
    return Px[size_t(y) * DRAWTEST_W + x];
}

// Largest channel difference of two 0xAARRGGBB colours, alpha ignored.
inline s32 drawtest_Diff(u32 a, u32 b)
{
    s32 d = 0;
    for (s32 s = 0; s < 24; s += 8)
    {
        const s32 x = s32((a >> s) & 0xFF) - s32((b >> s) & 0xFF);
        d = x < 0 ? (-x > d ? -x : d) : (x > d ? x : d);
    }
    return d;
}

inline std::string drawtest_Hex(u32 c)
{
    char b[16];
    snprintf(b, sizeof(b), "%08X", c);
    return b;
}

#define DRAWTEST_EXPECT_PIXEL(px, x, y, want, tol)                                                            \
    EXPECT_LE(drawtest_Diff(drawtest_At(px, x, y), want), tol)                                                 \
        << "pixel (" << (x) << ", " << (y) << ") is " << drawtest_Hex(drawtest_At(px, x, y)) << ", expected " \
        << drawtest_Hex(want)

// Direct3D blending of one channel (0..255), the engine's blend choices.
inline s32 drawtest_Blend(s32 Src, s32 Dst, s32 SrcFactor255, s32 DstFactor255, s32 Op /*1 add, 3 revsub*/)
{
    const f32 s = f32(Src) * f32(SrcFactor255) / 255.0f, d = f32(Dst) * f32(DstFactor255) / 255.0f;
    f32 r = Op == 3 ? d - s : s + d;
    if (r < 0)
        r = 0;
    if (r > 255)
        r = 255;
    return s32(r + 0.5f);
}

inline u32 drawtest_RGB(s32 r, s32 g, s32 b)
{
    return 0xFF000000u | (u32(r) << 16) | (u32(g) << 8) | u32(b);
}

// Drawing on the GL device: each test starts a frame cleared to m_Back with
// the engine pointed at the device; skipped where no GL context can be made.
class drawtest_gl_fixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_GL();
        if (m_pDev == nullptr)
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
        drawtest_BeginGLFrame(m_pDev, m_Back);
        drawtest_Start(m_pDev);
    }
    void TearDown() override
    {
        if (m_pDev)
        {
            m_pDev->EndScene();
            drawtest_Stop();
        }
    }

    IDirect3DDevice8* m_pDev = nullptr;
    u32 m_Back = 0xFF000000u;
};

// Drawing on the call-recording device: Start() and Stop() bracket the calls
// whose record a test compares.
class drawtest_rec_fixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_Recorder();
        drawtest_Start(m_pDev);
    }
    void TearDown() override { drawtest_Stop(); }
    void Start() { d3dtest_StartRecording(m_pDev); }
    std::string Stop()
    {
        d3dtest_StopRecording(m_pDev);
        return d3dtest_GetRecording(m_pDev);
    }
    IDirect3DDevice8* m_pDev = nullptr;
};
