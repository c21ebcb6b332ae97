// Texture utilities: pixel formats to and from 0xAARRGGBB, DXT blocks, surface
// loads with scaling and the texture size requirements.
#include <gtest/gtest.h>

#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/d3dx8_tex.h"

// Checks the d3dx texture helpers from single pixels up to whole surfaces. The pixel and block
// tests call the converters on small hand-made arrays; packed formats and encoded blocks are also
// taken out and back to show that little or nothing is lost. The surface and size tests go through
// a recorder device, each creating its own and releasing it at the end, so no state passes between
// tests.
TEST(d3dx8_tex, PackedFormatsReadAsTheirFullScaleColours)
{
    struct row
    {
        // Bytes are in memory order, lowest first: {0x5A, 0xF0} is the 16-bit value 0xF05A, whose
        // nibbles A=F, R=0, G=5, B=A widen to 0xFF0055AA.
        D3DFORMAT Format;
        u8 Bytes[4];
        u32 Expected;
    };
    const row Rows[] = {
        {D3DFMT_A8R8G8B8, {0x11, 0x22, 0x33, 0x44}, 0x44332211u},
        {D3DFMT_X8R8G8B8, {0x11, 0x22, 0x33, 0x44}, 0xFF332211u},
        {D3DFMT_R8G8B8, {0x11, 0x22, 0x33}, 0xFF332211u},
        {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000u},
        {D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00u},
        {D3DFMT_R5G6B5, {0x1F, 0x00}, 0xFF0000FFu},
        {D3DFMT_A1R5G5B5, {0x00, 0xFC}, 0xFFFF0000u},
        {D3DFMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000u},
        {D3DFMT_X1R5G5B5, {0x00, 0x7C}, 0xFFFF0000u},
        {D3DFMT_A4R4G4B4, {0x00, 0x8F}, 0x88FF0000u},
        {D3DFMT_A4R4G4B4, {0x5A, 0xF0}, 0xFF0055AAu},
        {D3DFMT_A8, {0x7F}, 0x7F000000u},
        {D3DFMT_L8, {0x40}, 0xFF404040u},
    };
    for (const row& r : Rows)
    {
        u32 Out = 0;
        ASSERT_TRUE(d3dx_RowToARGB(r.Format, r.Bytes, &Out, 1)) << (u32)r.Format;
        EXPECT_EQ(Out, r.Expected) << "format " << (u32)r.Format;
        // Writing the colour back gives the same bytes.
        u8 Back[4] = {0, 0, 0, 0};
        // The written bytes are judged by decoding them again, not by comparing them with the row.
        // Bits a format ignores, such as the 0x44 in the X8R8G8B8 row, are therefore free to
        // change.
        ASSERT_TRUE(d3dx_RowFromARGB(r.Format, &Out, Back, 1));
        u32 Again = 0;
        d3dx_RowToARGB(r.Format, Back, &Again, 1);
        EXPECT_EQ(Again, r.Expected) << "format " << (u32)r.Format;
    }
    u32 Out;
    // A block format has no single-pixel layout, so the row converter must report failure for it,
    // as it does for an unknown format.
    EXPECT_FALSE(d3dx_RowToARGB(D3DFMT_DXT1, "\0\0\0\0\0\0\0\0", &Out, 1));
    EXPECT_FALSE(d3dx_RowToARGB(D3DFMT_UNKNOWN, "\0\0\0\0", &Out, 1));
}

TEST(d3dx8_tex, DxtBlocksDecodeAndEncode)
{
    // DXT1 block: colour 0 = pure red, colour 1 = pure blue, c0 > c1 (4-colour
    // mode); indices 0, 1, 2, 3 along the first row.
    const u8 Block1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    u32 Px[16];
    // Index byte 0xE4 is 11 10 01 00 in binary and the lowest pair belongs to the leftmost pixel.
    // Pixel 4 takes its index from the next byte, 0, and so is colour 0 again.
    ASSERT_TRUE(d3dx_DecodeBlock(D3DFMT_DXT1, Block1, Px));
    EXPECT_EQ(Px[0], 0xFFFF0000u);
    EXPECT_EQ(Px[1], 0xFF0000FFu);
    EXPECT_EQ(Px[2], 0xFFAA0055u); // 2/3 red + 1/3 blue
    EXPECT_EQ(Px[3], 0xFF5500AAu);
    EXPECT_EQ(Px[4], 0xFFFF0000u);
    // c0 <= c1: 3-colour mode, index 3 is transparent black.
    const u8 Block2[8] = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0x00, 0x00, 0x00};
    ASSERT_TRUE(d3dx_DecodeBlock(D3DFMT_DXT1, Block2, Px));
    EXPECT_EQ(Px[3], 0x00000000u);
    EXPECT_EQ(Px[0], 0xFF0000FFu);

    struct row
    {
        D3DFORMAT Format;
        u32 A, B; // a block of two colours: left half A, right half B
        // Largest error allowed in a channel. 0x80 doesn't fit 5 or 6 bits exactly, hence 6 for
        // the grey block; DXT3 keeps 4 bits of alpha, so 0x80 may come back as 0x88, off by 8.
        s32 Tol;
    };
    const row Rows[] = {
        {D3DFMT_DXT1, 0xFFFF0000u, 0xFF0000FFu, 0},    {D3DFMT_DXT1, 0xFF808080u, 0xFF808080u, 6},
        {D3DFMT_DXT1, 0x00000000u, 0xFF00FF00u, 0},    {D3DFMT_DXT3, 0x80FF0000u, 0xFF00FF00u, 8},
        {D3DFMT_DXT5, 0x40FFFFFFu, 0xC0000000u, 2},
    };
    for (const row& r : Rows)
    {
        u32 In[16], Out[16];
        for (u32 i = 0; i < 16; i++)
            In[i] = (i & 3) < 2 ? r.A : r.B;
        // Sixteen bytes hold a DXT3 or DXT5 block; DXT1 fills the first eight.
        u8 Block[16];
        ASSERT_TRUE(d3dx_EncodeBlock(r.Format, In, Block));
        ASSERT_TRUE(d3dx_DecodeBlock(r.Format, Block, Out));
        for (u32 i = 0; i < 16; i++)
            for (s32 s = 0; s < 32; s += 8)
            {
                s32 d = (s32)((In[i] >> s) & 255) - (s32)((Out[i] >> s) & 255);
                EXPECT_LE(d < 0 ? -d : d, r.Tol) << "format " << (u32)r.Format << " pixel " << i << " shift " << s;
            }
    }
}

TEST(d3dx8_tex, LoadSurfaceConvertsScalesAndRefusesBadRectangles)
{
    IDirect3DDevice8* pDev = d3dtest_CreateRecorder(NULL);
    IDirect3DTexture8* pTex = NULL;
    ASSERT_EQ(pDev->CreateTexture(2, 2, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &pTex), D3D_OK);
    IDirect3DSurface8* pSurf = NULL;
    ASSERT_EQ(pTex->GetSurfaceLevel(0, &pSurf), D3D_OK);
    // 4x4 source of 24-bit pixels: left half red, right half blue; box-filtered to 2x2.
    u8 Src[4 * 4 * 3];
    for (s32 y = 0; y < 4; y++)
        for (s32 x = 0; x < 4; x++)
        {
            u8* p = Src + (y * 4 + x) * 3;
            p[0] = x < 2 ? 0 : 255; // B
            p[1] = 0;
            p[2] = x < 2 ? 255 : 0; // R
        }
    RECT All = {0, 0, 4, 4};
    // The source pitch is 4 pixels * 3 bytes = 12. Halving 4x4 to 2x2 averages 2x2 groups that lie
    // wholly in one half, so the results stay pure red and pure blue; a filter reaching across the
    // middle would mix them.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(pSurf, NULL, NULL, Src, D3DFMT_R8G8B8, 12, NULL, &All, D3DX_DEFAULT, 0), D3D_OK);
    D3DLOCKED_RECT L;
    ASSERT_EQ(pTex->LockRect(0, &L, NULL, D3DLOCK_READONLY), D3D_OK);
    const u16* pRow = (const u16*)L.pBits;
    EXPECT_EQ(pRow[0], 0xF800u);
    EXPECT_EQ(pRow[1], 0x001Fu);
    pTex->UnlockRect(0);
    // In order: zero width, a negative left edge, and a right edge left of the left one.
    RECT Bad[] = {{0, 0, 0, 4}, {-1, 0, 4, 4}, {2, 2, 1, 3}};
    for (const RECT& r : Bad)
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(pSurf, NULL, NULL, Src, D3DFMT_R8G8B8, 12, NULL, &r, D3DX_DEFAULT, 0),
                  D3DERR_INVALIDCALL);
    // The rectangle is 2x2 but ends at 3 on a surface 2 wide, so it must be refused rather than
    // clipped.
    RECT DstOutside = {1, 1, 3, 3};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(pSurf, NULL, &DstOutside, Src, D3DFMT_R8G8B8, 12, NULL, &All, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(pSurf, NULL, NULL, Src, D3DFMT_UNKNOWN, 12, NULL, &All, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    pSurf->Release();
    pTex->Release();
    pDev->Release();
}

TEST(d3dx8_tex, TextureRequirementsRoundToPowersOfTwoAndFullChains)
{
    IDirect3DDevice8* pDev = d3dtest_CreateRecorder(NULL);
    struct row
    {
        // Levels of 0 or D3DX_DEFAULT ask for the full chain: 128x32 gives 128, 64, 32, 16, 8, 4,
        // 2, 1, which is 8 levels. A count that is too large is cut: 2x2 DXT1 grows to one 4x4
        // block, which has 3 levels, not 5.
        u32 W, H, Levels;
        D3DFORMAT Format;
        u32 ExpectW, ExpectH, ExpectLevels;
        D3DFORMAT ExpectFormat;
    };
    const row Rows[] = {
        {256, 256, 9, D3DFMT_DXT1, 256, 256, 9, D3DFMT_DXT1},
        {256, 256, 0, D3DFMT_DXT3, 256, 256, 9, D3DFMT_DXT3},
        {100, 60, 1, D3DFMT_A8R8G8B8, 128, 64, 1, D3DFMT_A8R8G8B8},
        {128, 32, D3DX_DEFAULT, D3DFMT_A8, 128, 32, 8, D3DFMT_A8},
        {2, 2, 5, D3DFMT_DXT1, 4, 4, 3, D3DFMT_DXT1},
    };
    for (const row& r : Rows)
    {
        // The call rewrites its arguments in place, so it works on copies and the row stays intact
        // for the comparison.
        u32 w = r.W, h = r.H, l = r.Levels;
        D3DFORMAT f = r.Format;
        ASSERT_EQ(D3DXCheckTextureRequirements(pDev, &w, &h, &l, 0, &f, D3DPOOL_MANAGED), D3D_OK);
        EXPECT_EQ(w, r.ExpectW);
        EXPECT_EQ(h, r.ExpectH);
        EXPECT_EQ(l, r.ExpectLevels) << r.W << "x" << r.H;
        EXPECT_EQ(f, r.ExpectFormat);
    }
    pDev->Release();
}
