// The adapter object and the window helper as the engine core uses them:
// identity and capabilities, modes, a device made on a render window.
#include "gl_device_test_support.h"

#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_debug.h"

#include <cstring>

TEST(gl_display, AdapterDescribesAnEightStageDeviceAndMakesOne)
{
    if (!gltest_Device())
        GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
    IDirect3D8* pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_TRUE(pD3D);
    ASSERT_GE(pD3D->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 Id;
    ASSERT_EQ(pD3D->GetAdapterIdentifier(0, 0, &Id), D3D_OK);
    EXPECT_NE(Id.VendorId, 0x10DEu);
    // Valid adapter numbers run from 0 to the count less one, so the count itself is the first
    // that must be refused. The mode enumeration below is held to the same rule.
    EXPECT_EQ(pD3D->GetAdapterIdentifier(pD3D->GetAdapterCount(), 0, &Id), D3DERR_INVALIDCALL);
    D3DCAPS8 Caps;
    ASSERT_EQ(pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &Caps), D3D_OK);
    EXPECT_EQ(Caps.MaxSimultaneousTextures, 8u);
    EXPECT_GE(Caps.MaxTextureBlendStages, 3u);
    D3DDISPLAYMODE Desktop;
    ASSERT_EQ(pD3D->GetAdapterDisplayMode(0, &Desktop), D3D_OK);
    EXPECT_GT(Desktop.Width, 0u);
    ASSERT_GE(pD3D->GetAdapterModeCount(0), 1u);
    D3DDISPLAYMODE Mode;
    EXPECT_EQ(pD3D->EnumAdapterModes(0, 0, &Mode), D3D_OK);
    EXPECT_EQ(pD3D->EnumAdapterModes(0, pD3D->GetAdapterModeCount(0), &Mode), D3DERR_INVALIDCALL);
    // Formats the engine's format choice tries: 32-bit targets with destination alpha, D24S8.
    EXPECT_EQ(pD3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 1), D3D_OK);
    // The refusal matters as much as the acceptance above it: a 16-bit target without alpha must
    // not pass on a 32-bit display format.
    EXPECT_EQ(pD3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 1), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                      D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT3), D3D_OK);
    EXPECT_EQ(pD3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8), D3D_OK);

    HWND hWnd = gldisplay_CreateWindow("The Dumkin", -1, -1, 32, 24, GLDISPLAY_HIDDEN);
    ASSERT_TRUE(hWnd);
    s32 w = 0, h = 0;
    gldisplay_GetClientSize(hWnd, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    D3DPRESENT_PARAMETERS P = {};
    P.BackBufferWidth = 32;
    P.BackBufferHeight = 24;
    P.BackBufferFormat = D3DFMT_A8R8G8B8;
    P.SwapEffect = D3DSWAPEFFECT_DISCARD;
    P.Windowed = 1;
    P.EnableAutoDepthStencil = 1;
    P.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* pDev = NULL;
    // Neither the argument nor the zeroed parameters name a window, so there is nothing to draw
    // on. The same parameters succeed in the next call, which shows that the missing window was
    // the cause.
    EXPECT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, NULL, D3DCREATE_HARDWARE_VERTEXPROCESSING, &P, &pDev),
              D3DERR_INVALIDCALL)
        << "no window";
    ASSERT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &P, &pDev), D3D_OK);
    ASSERT_TRUE(pDev);
    // Once a device exists the identifier tells the GL driver's own name and version.
    ASSERT_EQ(pD3D->GetAdapterIdentifier(0, 0, &Id), D3D_OK);
    EXPECT_GT(strlen(Id.Description), 0u);
    EXPECT_GT(strlen(Id.Driver), 0u);
    EXPECT_NE(Id.VendorId, 0x10DEu);
    // The upper 16 bits hold the major version and the lower 16 the minor one, so 0x00020001 is
    // 2.1 and a plain integer comparison orders versions correctly.
    EXPECT_GE(Id.DriverVersionHighPart, 0x00020001u) << "GL 2.1 or later";
    EXPECT_EQ(pDev->BeginScene(), D3D_OK);
    // Scenes do not nest. The refused call leaves the first scene open, and the single EndScene
    // below closes it.
    EXPECT_EQ(pDev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF405060u, 1.0f, 0), D3D_OK);
    u32 Px[32 * 24];
    // Read before Present, because with D3DSWAPEFFECT_DISCARD the back buffer's contents are
    // undefined afterwards.
    ASSERT_TRUE(d3dtest_ReadBackBuffer(pDev, Px, 32, 24));
    EXPECT_EQ(Px[0] & 0xFFFFFF, 0x405060u);
    // The last of the 768 pixels, the bottom right one; together with the first it shows that the
    // clear reached opposite corners.
    EXPECT_EQ(Px[32 * 24 - 1] & 0xFFFFFF, 0x405060u);
    EXPECT_EQ(pDev->EndScene(), D3D_OK);
    EXPECT_EQ(pDev->Present(NULL, NULL, NULL, NULL), D3D_OK);
    // The gamma ramp round-trips through the device whatever the display allows.
    D3DGAMMARAMP Ramp, Back;
    // The steepest entry is 255 * 200 = 51000, which fits in 16 bits. The ramp also differs from a
    // linear one reaching 65535, so getting a default back would fail the check.
    for (u32 i = 0; i < 256; i++)
        Ramp.red[i] = Ramp.green[i] = Ramp.blue[i] = (u16)(i * 200);
    pDev->SetGammaRamp(D3DSGR_NO_CALIBRATION, &Ramp);
    pDev->GetGammaRamp(&Back);
    EXPECT_EQ(Back.green[255], 255u * 200u);
    // The second device is released before its window is destroyed, the same order as in the
    // shared environment's TearDown.
    pDev->Release();
    // The device is gone; our test device still works on its own context.
    gldisplay_DestroyWindow(hWnd);
    EXPECT_FALSE(gldisplay_IsWindowValid(hWnd));
    pD3D->Release();
    IDirect3DDevice8* pShared = gltest_Device();
    gltest_Begin(pShared, 0xFF112233u);
    std::vector<u32> Shared = gltest_Read(pShared);
    EXPECT_EQ(Shared[0] & 0xFFFFFF, 0x112233u);
}

TEST(gl_display, ClosestModeAndWorkArea)
{
    if (!gltest_Device())
        GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
    D3DDISPLAYMODE Desktop, Closest;
    ASSERT_TRUE(gldisplay_GetDesktopMode(0, &Desktop));
    // The size asked for is a few pixels off the desktop mode, so an exact match need not exist
    // and the search has to settle for a near one. The test only asks that some usable mode comes
    // back.
    ASSERT_TRUE(gldisplay_FindClosestMode(0, Desktop.Width + 3, Desktop.Height - 2, &Closest));
    EXPECT_GT(Closest.Width, 0u);
    RECT Work;
    ASSERT_TRUE(gldisplay_GetWorkArea(0, &Work));
    EXPECT_GT(Work.right, Work.left);
    gldisplay_event e;
    // Empties the queue: the loop ends when PollEvent returns false, and each event it does return
    // must carry a real type. An empty queue passes too.
    while (gldisplay_PollEvent(&e))
        EXPECT_NE(e.Type, GLDISPLAY_EVENT_NONE);
    // Negative mode indexes must be refused, not used as an offset.
    EXPECT_FALSE(gldisplay_GetMode(0, -1, &Closest));
}

TEST(gl_display, MessageBoxAnswersByItselfWhenNonInteractive)
{
    // The last argument 1 overwrites any value already set, and the variable stays set for the
    // rest of the process. With it no box waits for a user: a yes/no question is answered yes, a
    // plain message OK.
    setenv("DUMKIN_NONINTERACTIVE", "1", 1);
    EXPECT_EQ(gldisplay_MessageBox("Dumkin Message", "text", Q_MB_YESNO | Q_MB_ICONQUESTION), Q_MB_ANSWER_YES);
    EXPECT_EQ(gldisplay_MessageBox("Dumkin Error", "text", Q_MB_OK | Q_MB_ICONERROR), Q_MB_ANSWER_OK);
}

TEST(gl_display, DeviceDrawsIntoTheSelectedRenderWindow)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // Paints the device's own window dark red first; the end of the test looks for this colour to
    // show that drawing elsewhere did not touch it.
    gltest_Begin(pDev, 0xFF800000u);
    HWND hOther = gldisplay_CreateWindow("second", 0, 0, 32, 32, GLDISPLAY_HIDDEN);
    ASSERT_TRUE(hOther);
    ASSERT_TRUE(gldev_SetRenderWindow(pDev, hOther));
    // gltest_Begin works at 64x64, so the viewport is set to the second window's 32x32 before
    // anything is cleared or drawn there.
    D3DVIEWPORT8 Vp = {0, 0, 32, 32, 0.0f, 1.0f};
    ASSERT_EQ(pDev->SetViewport(&Vp), D3D_OK);
    ASSERT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    gltest_DrawRect(pDev, 0, 0, 16, 32, 0xFF00FF00u);
    u32 Px[32 * 32];
    ASSERT_TRUE(d3dtest_ReadBackBuffer(pDev, Px, 32, 32));
    EXPECT_EQ(Px[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Px[31] & 0xFFFFFF, 0x0000FFu);
    // Index 32 * 31 is the first pixel of the bottom row. GL counts rows from the bottom, so
    // turning them over with the first window's height of 64 would put the rectangle or the read
    // in the wrong place.
    EXPECT_EQ(Px[32 * 31] & 0xFFFFFF, 0x00FF00u) << "bottom rows are measured in the second window";
    EXPECT_EQ(pDev->Present(NULL, NULL, hOther, NULL), D3D_OK);
    // The address of a local variable stands for a handle that no window has. The call must return
    // false for it.
    HWND hUnknown = (HWND)&Vp;
    EXPECT_FALSE(gldev_SetRenderWindow(pDev, hUnknown));
    // Back to the device window: its frame is untouched.
    ASSERT_TRUE(gldev_SetRenderWindow(pDev, gltest_Window()));
    // Destroyed only after the device has been switched back, so the device is never left drawing
    // into a window that is gone.
    gldisplay_DestroyWindow(hOther);
    std::vector<u32> Mine = gltest_Read(pDev);
    EXPECT_EQ(Mine[0] & 0xFFFFFF, 0x800000u);
    // The first and last pixels of the 64x64 frame are both still dark red, so neither the blue
    // clear nor the green rectangle reached it.
    EXPECT_EQ(Mine[GLTEST_W * GLTEST_H - 1] & 0xFFFFFF, 0x800000u);
}
