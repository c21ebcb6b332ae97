// The shared device of the test program (file named *_test.cpp so the test
// program picks it up).
#include "gl_device_test_support.h"

#include "Quendle/Bravik/Linux/gl_display.h"

// Shared by all tests of the program: gltest_Device fills the device and its window together on
// first use, and the environment's TearDown gives both back.
static IDirect3DDevice8* s_pGLTestDevice = NULL;
static HWND s_GLTestWindow = NULL;
// Tells "not tried yet" from "tried and failed", which a NULL device alone cannot. After a failure
// later calls return NULL at once, so the message is printed once.
static bool s_bGLTestTried = false;

namespace
{
// Ends the shared device's life after the last test has run, so single tests must not release the
// device they get from gltest_Device.
class gltest_environment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // The device goes first, while the window it was created with still exists. Both can be
        // NULL here when no test asked for a device or creation failed.
        if (s_pGLTestDevice)
            s_pGLTestDevice->Release();
        s_pGLTestDevice = NULL;
        if (s_GLTestWindow)
            d3dtest_DestroyWindow(s_GLTestWindow);
        s_GLTestWindow = NULL;
        // SDL stays started: stopping it unloads the GL driver, whose own
        // allocations would then show as leaks of an unknown module.
    }
};
// Registered during static initialisation, before main runs the tests. GoogleTest takes ownership
// of the object and deletes it, so nothing here does.
const ::testing::Environment* const s_pGLTestEnv = ::testing::AddGlobalTestEnvironment(new gltest_environment);
} // namespace

IDirect3DDevice8* gltest_Device()
{
    if (!s_bGLTestTried)
    {
        s_bGLTestTried = true;
        // Headless: Mesa's software renderer through EGL, no X server.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The last argument 0 keeps a value already set in the environment, so a run can choose
        // another driver from outside. Both variables have to be set before the device call below.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        s_pGLTestDevice = d3dtest_CreateGLDevice(GLTEST_W, GLTEST_H, &s_GLTestWindow);
        if (!s_pGLTestDevice)
            fprintf(stderr, "gl_device tests: no OpenGL context; the pixel tests are skipped\n");
    }
    return s_pGLTestDevice;
}

HWND gltest_Window()
{
    // Called for its side effect: the window handle is filled in only when the device is created.
    gltest_Device();
    return s_GLTestWindow;
}

// The assertions leave only this function, not the calling test, which goes on after a failed
// Reset with the failure recorded.
void gltest_Begin(IDirect3DDevice8* pDev, u32 Color)
{
    D3DPRESENT_PARAMETERS Params = {};
    Params.BackBufferWidth = GLTEST_W;
    Params.BackBufferHeight = GLTEST_H;
    Params.BackBufferFormat = D3DFMT_A8R8G8B8;
    Params.Windowed = 1;
    Params.EnableAutoDepthStencil = 1;
    Params.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(pDev->Reset(&Params), D3D_OK);
    ASSERT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Color, 1.0f, 0), D3D_OK);
    // Lighting is on by default after a Reset. Without this, untransformed vertices would be lit
    // instead of showing their own colour.
    pDev->SetRenderState(D3DRS_LIGHTING, FALSE);
}

std::vector<u32> gltest_Read(IDirect3DDevice8* pDev)
{
    std::vector<u32> Px((size_t)GLTEST_W * GLTEST_H);
    EXPECT_TRUE(d3dtest_ReadBackBuffer(pDev, Px.data(), GLTEST_W, GLTEST_H));
    return Px;
}

void gltest_DrawRect(IDirect3DDevice8* pDev, f32 x0, f32 y0, f32 x1, f32 y1, u32 Color, f32 z)
{
    // Strip order is top-left, top-right, bottom-left, bottom-right. With rhw 1 the positions are
    // taken as pixels and the transforms play no part.
    gltest_rhw v[4] = {{x0, y0, z, 1, Color}, {x1, y0, z, 1, Color}, {x0, y1, z, 1, Color}, {x1, y1, z, 1, Color}};
    pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltest_rhw)), D3D_OK);
}

s32 gltest_Diff(u32 a, u32 b)
{
    s32 Max = 0;
    for (s32 s = 0; s < 32; s += 8)
    {
        // The bytes are made signed before the subtraction, as an unsigned difference would wrap.
        // For 0xFF808080 and 0xFF848284 the distances are 4, 2, 4 and 0, so the result is 4.
        s32 d = (s32)((a >> s) & 255) - (s32)((b >> s) & 255);
        d = d < 0 ? -d : d;
        Max = d > Max ? d : Max;
    }
    return Max;
}

// Leaves world, view and projection at identity; a test that needs other matrices sets them again
// afterwards.
void gltest_DrawClipQuad(IDirect3DDevice8* pDev, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 Color)
{
    D3DMATRIX I = gltest_IdentityMatrix();
    pDev->SetTransform(D3DTS_WORLD, &I);
    pDev->SetTransform(D3DTS_VIEW, &I);
    pDev->SetTransform(D3DTS_PROJECTION, &I);
    // Clockwise on screen (y up in clip space): top-left, top-right, bottom-left, bottom-right.
    gltest_xyz v[4] = {{x0, y1, z, Color}, {x1, y1, z, Color}, {x0, y0, z, Color}, {x1, y0, z, Color}};
    pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltest_xyz)), D3D_OK);
}

// The caller owns the returned texture and must release it. It has one level, and a failed
// creation is recorded as a test failure and returns NULL.
IDirect3DTexture8* gltest_MakeTexture(IDirect3DDevice8* pDev, s32 Width, s32 Height, const u32* pPixels)
{
    IDirect3DTexture8* pTex = NULL;
    EXPECT_EQ(pDev->CreateTexture((u32)Width, (u32)Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex), D3D_OK);
    if (!pTex)
        return NULL;
    D3DLOCKED_RECT L;
    EXPECT_EQ(pTex->LockRect(0, &L, NULL, 0), D3D_OK);
    // Copied row by row because the locked rows lie Pitch bytes apart, which may be more than the
    // Width * 4 bytes of the tightly packed source.
    for (s32 y = 0; y < Height; y++)
        memcpy((u8*)L.pBits + y * L.Pitch, pPixels + y * Width, (size_t)Width * 4);
    pTex->UnlockRect(0);
    return pTex;
}

D3DMATRIX gltest_IdentityMatrix()
{
    D3DMATRIX m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// Maps view z = Near to depth 0 and z = Far to depth 1 after the division by w. With 1 and 1000, z
// = 10 gives about (10.01 - 1.001) / 10 = 0.9. Near and Far must differ.
D3DMATRIX gltest_Perspective(f32 Near, f32 Far)
{
    D3DMATRIX m = {};
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = Far / (Far - Near);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -Near * Far / (Far - Near);
    return m;
}
