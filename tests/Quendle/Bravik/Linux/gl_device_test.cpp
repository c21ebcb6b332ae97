// Frames drawn by the GL device, read back and compared with the original
// platform's formulas computed here on the CPU.
#include "gl_device_test_support.h"

TEST(gl_device, ClearsTheViewportOnly)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF000000u);
    D3DVIEWPORT8 Vp = {8, 16, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(pDev->SetViewport(&Vp), D3D_OK);
    ASSERT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    std::vector<u32> Px = gltest_Read(pDev);
    EXPECT_EQ(gltest_At(Px, 8, 16) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 27, 25) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 7, 16) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 28, 16) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 8, 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 8, 26) & 0xFFFFFF, 0u);
}

TEST(gl_device, ScreenSpaceRectCoversPixelCentresInside)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    // Pixel centres sit on integer coordinates: x 10..20 covers pixels 10 to 19.
    gltest_DrawRect(pDev, 10, 20, 20, 30, 0xFFFF0000u);
    std::vector<u32> Px = gltest_Read(pDev);
    EXPECT_EQ(gltest_At(Px, 10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(gltest_At(Px, 19, 29) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(gltest_At(Px, 9, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 20, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 10, 19) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 10, 30) & 0xFFFFFF, 0u);
}

