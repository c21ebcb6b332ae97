// Shared fixture of the device tests: one hidden GL device for the program,
// vertex helpers and a pixel reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Quendle/Bravik/Linux/d3d8_test.h"

// The one GL device of the test program; NULL when the machine has no GL.
IDirect3DDevice8* gltest_Device();
HWND gltest_Window(); // the window of that device
const s32 GLTEST_W = 64;
const s32 GLTEST_H = 64;

#define GLTEST_REQUIRE_DEVICE(dev)                                                   \
    IDirect3DDevice8* dev = gltest_Device();                                         \
    if (!dev)                                                                        \
        GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)"

struct gltest_rhw
{
    f32 x, y, z, rhw;
    u32 Color;
};

struct gltest_rhw_tex
{
    f32 x, y, z, rhw;
    u32 Color;
    f32 u, v;
};

// Puts every state back to its default (a Reset), clears to Color.
void gltest_Begin(IDirect3DDevice8* pDev, u32 Color = 0xFF000000u);
std::vector<u32> gltest_Read(IDirect3DDevice8* pDev);
inline u32 gltest_At(const std::vector<u32>& Px, s32 x, s32 y)
{
    return Px[(size_t)y * GLTEST_W + x];
}
// Screen-space quad from (x0, y0) to (x1, y1) as a two-triangle strip.
void gltest_DrawRect(IDirect3DDevice8* pDev, f32 x0, f32 y0, f32 x1, f32 y1, u32 Color, f32 z = 0.5f);
// Channel distance: largest absolute difference of the four bytes.
s32 gltest_Diff(u32 a, u32 b);

#define EXPECT_COLOR_NEAR(actual, expected, tol)                                                          \
    EXPECT_LE(gltest_Diff((actual), (expected)), (tol))                                                   \
        << std::hex << "actual 0x" << (actual) << " expected 0x" << (expected) << std::dec

struct gltest_xyz
{
    f32 x, y, z;
    u32 Color;
};

// Clip-space quad (identity world, view and projection) from (x0, y0) to (x1, y1), depth z.
void gltest_DrawClipQuad(IDirect3DDevice8* pDev, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 Color);
// A Width x Height A8R8G8B8 managed texture of the given pixels (0xAARRGGBB, top row first).
IDirect3DTexture8* gltest_MakeTexture(IDirect3DDevice8* pDev, s32 Width, s32 Height, const u32* pPixels);
// Left-handed perspective of the original platform: w = view-space z.
D3DMATRIX gltest_Perspective(f32 Near, f32 Far);
D3DMATRIX gltest_IdentityMatrix();
