// qbitmap layouts for other texture hardware: palette swizzle, nibble swap,
// tiles and byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "q_bitmap.h"
#include "q_bitmap_test_support.h"
#include "q_memory.h"

namespace
{
// A zeroed bitmap whose palette entry i holds i in every byte.
void MakeLayoutBitmap(qbitmap& Bm, s32 Format, s32 W, s32 H)
{
    qbitmaptest_MakeBitmap(Bm, Format, W, H);
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    if (F.bClut)
        for (s32 i = 0; i < (1 << F.BPP) * F.BPC / 8; ++i)
            Bm.GetClut()[i] = u8(i / (F.BPC / 8));
}
} // namespace

TEST(QBitmapLayout, SwizzlePalette)
{
    qbitmap Bm;
    MakeLayoutBitmap(Bm, QBM_FMT_P8_RGBA_8888, 2, 2);
    Bm.SwizzlePalette();
    EXPECT_TRUE(Bm.GetFlags() & QBM_FLAG_CLUT_SWIZZLED);
    const u8* c = Bm.GetClut();
    EXPECT_EQ(c[8 * 4], 16);
    EXPECT_EQ(c[16 * 4], 8);
    EXPECT_EQ(c[7 * 4], 7);
    EXPECT_EQ(c[24 * 4], 24);
    EXPECT_EQ(c[(32 + 9) * 4], 32 + 17);
    // Reading through the swizzle gives the original entries.
    qcolor C;
    Bm.GetClutColor(&C, 8);
    EXPECT_EQ(C.R, 8);
    Bm.SwizzlePalette();
    EXPECT_EQ(c[8 * 4], 16);
    Bm.UnswizzlePalette();
    EXPECT_FALSE(Bm.GetFlags() & QBM_FLAG_CLUT_SWIZZLED);
    for (s32 i = 0; i < 256; ++i)
        ASSERT_EQ(c[i * 4], i);

    for (s32 Format : {QBM_FMT_P4_RGBA_8888, QBM_FMT_32_RGBA_8888})
    {
        qbitmap Other;
        MakeLayoutBitmap(Other, Format, 2, 2);
        Other.SwizzlePalette();
        EXPECT_EQ(Other.GetFlags() & QBM_FLAG_CLUT_SWIZZLED, 0u);
    }
}

TEST(QBitmapLayout, SwapNibbles)
{
    qbitmap Bm;
    MakeLayoutBitmap(Bm, QBM_FMT_P4_RGBA_8888, 2, 1);
    Bm.GetData()[0] = 0x12;
    Bm.SwapNibbles();
    EXPECT_EQ(Bm.GetData()[0], 0x21);
    EXPECT_TRUE(Bm.GetFlags() & QBM_FLAG_NIBBLES_SWAPPED);
    EXPECT_EQ(Bm.GetPixelIndex(0, 0), 1); // still reads the first pixel
    Bm.SwapNibbles();
    EXPECT_EQ(Bm.GetData()[0], 0x21);
    // Conversions put the order back first.
    Bm.ConvertFormat(QBM_FMT_P8_RGBA_8888);
    EXPECT_EQ(Bm.GetData()[0], 1);
    EXPECT_EQ(Bm.GetData()[1], 2);
}

TEST(QBitmapLayout, TiledThirtyTwoAndSixteenBits)
{
    qbitmap Bm;
    MakeLayoutBitmap(Bm, QBM_FMT_32_ARGB_8888, 4, 4);
    Bm.SetPixelColor(qcolor(11, 22, 33, 44), 1, 2);
    Bm.Tile();
    ASSERT_TRUE(Bm.GetFlags() & QBM_FLAG_TILED);
    const u8* p = Bm.GetData();
    EXPECT_EQ(p[18], 44);
    EXPECT_EQ(p[19], 11);
    EXPECT_EQ(p[50], 22);
    EXPECT_EQ(p[51], 33);
    qcolor C;
    Bm.GetPixelColor(&C, 1, 2);
    EXPECT_EQ(C.R, 11);
    EXPECT_EQ(C.B, 33);
    EXPECT_EQ(C.A, 44);
    // A second call changes nothing.
    std::vector<u8> Before(p, p + 64);
    Bm.Tile();
    EXPECT_EQ(0, std::memcmp(Before.data(), Bm.GetData(), 64));

    qbitmap Red;
    MakeLayoutBitmap(Red, QBM_FMT_16_RGB_565, 4, 4);
    Red.SetPixelColor(qcolor(255, 0, 0, 255), 0, 0);
    Red.Tile();
    EXPECT_EQ(Red.GetData()[0], 0xF8);
    EXPECT_EQ(Red.GetData()[1], 0x00);
    // Other depths read as opaque black once tiled.
    Red.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.R, 0);
    EXPECT_EQ(C.A, 255);
}

TEST(QBitmapLayout, TiledIndexes)
{
    // 6 x 4 at 8 bits: one 8 x 4 tile, columns 6 and 7 zero; the data
    // grows from 24 bytes to the tile's 32.
    qbitmap Wide;
    MakeLayoutBitmap(Wide, QBM_FMT_P8_RGBA_8888, 6, 4);
    std::memset(Wide.GetData(), 0xAA, 24);
    Wide.SetPixelIndex(5, 5, 3);
    Wide.Tile();
    ASSERT_TRUE(Wide.GetFlags() & QBM_FLAG_TILED);
    EXPECT_EQ(Wide.GetDataSize(), 32);
    for (s32 r = 0; r < 4; ++r)
    {
        EXPECT_EQ(Wide.GetData()[8 * r + 6], 0) << r;
        EXPECT_EQ(Wide.GetData()[8 * r + 7], 0) << r;
        EXPECT_EQ(Wide.GetData()[8 * r + 0], 0xAA) << r;
    }
    EXPECT_EQ(Wide.GetData()[8 * 3 + 5], 5);

    // Inside a mip chain a level may not outgrow the room before the next.
    qbitmap Chain;
    MakeLayoutBitmap(Chain, QBM_FMT_32_ARGB_8888, 36, 36);
    Chain.BuildMips(1);
    ASSERT_EQ(Chain.GetNMips(), 1);
    Chain.Tile(); // 36 x 36 is whole tiles, 18 x 18 is not but comes last
    EXPECT_TRUE(Chain.GetFlags() & QBM_FLAG_TILED);

    // 8 x 8 at 4 bits: row r in the 4 bytes at 4r, even column high.
    qbitmap P4;
    MakeLayoutBitmap(P4, QBM_FMT_P4_RGBA_8888, 8, 8);
    P4.SetPixelIndex(3, 2, 5);
    P4.SetPixelIndex(7, 3, 5);
    P4.Tile();
    EXPECT_EQ(P4.GetData()[4 * 5 + 1], 0x37);
}

TEST(QBitmapLayout, TiledDXT1)
{
    // 16 x 8: two block rows of four 8-byte blocks; block k of row r is
    // filled with 16 r + k.
    qbitmap Bm;
    u8* p = static_cast<u8*>(q_malloc(64));
    for (s32 r = 0; r < 2; ++r)
        for (s32 k = 0; k < 4; ++k)
            std::memset(p + r * 32 + k * 8, 16 * r + k, 8);
    Bm.Setup(QBM_FMT_DXT1, 16, 8, 1, p, 0, nullptr);
    ASSERT_EQ(Bm.GetDataSize(), 64);
    Bm.Tile();
    ASSERT_TRUE(Bm.GetFlags() & QBM_FLAG_TILED);
    const u8 Order[8] = {0, 1, 16, 17, 2, 3, 18, 19};
    for (s32 i = 0; i < 8; ++i)
        EXPECT_EQ(Bm.GetData()[i * 8], Order[i]) << i;
}

TEST(QBitmapLayout, SwapByteOrder)
{
    qbitmap Bm;
    u8* p = static_cast<u8*>(q_malloc(8));
    const u8 Block[8] = {0x12, 0x34, 0x56, 0x78, 0xE4, 0xE4, 0x00, 0xFF};
    std::memcpy(p, Block, 8);
    Bm.Setup(QBM_FMT_DXT1, 4, 4, 1, p, 0, nullptr);
    Bm.SwapByteOrder();
    const u8 Swapped[8] = {0x34, 0x12, 0x78, 0x56, 0x1B, 0x1B, 0x00, 0xFF};
    EXPECT_EQ(0, std::memcmp(Bm.GetData(), Swapped, 8));
    Bm.SwapByteOrder();
    EXPECT_EQ(0, std::memcmp(Bm.GetData(), Block, 8));

    // 16-bit pixels and palette entries; mip table entries too.
    qbitmap P;
    MakeLayoutBitmap(P, QBM_FMT_P8_RGB_565, 2, 1);
    P.GetClut()[2] = 0xAB;
    P.GetClut()[3] = 0xCD;
    P.GetData()[0] = 7;
    P.SwapByteOrder();
    EXPECT_EQ(P.GetClut()[2], 0xCD);
    EXPECT_EQ(P.GetClut()[3], 0xAB);
    EXPECT_EQ(P.GetData()[0], 7);

    qbitmap M;
    MakeLayoutBitmap(M, QBM_FMT_32_ARGB_8888, 32, 32);
    M.SetPixelColor(qcolor(1, 2, 3, 4), 0, 0);
    M.BuildMips(1);
    const s32 Off0 = M.GetMipOffset(0);
    M.SwapByteOrder();
    const u8* e = M.GetData();
    EXPECT_EQ(e[3], Off0);
    EXPECT_EQ(e[4], 0);
    EXPECT_EQ(e[5], 32);
    const u8 Pixel[4] = {4, 1, 2, 3};
    EXPECT_EQ(0, std::memcmp(M.GetData() + Off0, Pixel, 4));
}
