// qbitmap conversions, alpha from colour, mip levels, the quantiser and the
// inverse colour map.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "q_bitmap.h"
#include "q_bitmap_local.h"
#include "q_bitmap_test_support.h"
#include "q_memory.h"

namespace
{
// Gives 0xAARRGGBB, so one comparison covers the four channels and a colour can go into a
// std::set.
u32 Pack(const qcolor& c)
{
    return u32(c.A) << 24 | u32(c.R) << 16 | u32(c.G) << 8 | c.B;
}
} // namespace

TEST(QBitmapConvert, DirectFormatsRoundTrip)
{
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_32_ARGB_8888, 4, 1);
    Bm.SetPixelColor(qcolor(0x12, 0x34, 0x56, 0x7F), 0, 0);
    Bm.SetPixelColor(qcolor(0xFF, 0x80, 0x07, 0x80), 1, 0);
    Bm.SetPixelColor(qcolor(0, 0, 0, 0), 2, 0);
    Bm.SetPixelColor(qcolor(0xF8, 0x08, 0x00, 0xFF), 3, 0);
    // At 5 bits 0x34 becomes 6, which reads back as 6 << 3 | 6 >> 2 = 0x31. The alphas 0x7F and
    // 0x80 straddle the cut for the single alpha bit: the first gives 0, the second 255.
    Bm.ConvertFormat(QBM_FMT_16_ARGB_1555);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_16_ARGB_1555);
    EXPECT_EQ(Bm.GetDataSize(), 8);
    Bm.ConvertFormat(QBM_FMT_32_ARGB_8888);
    const u32 Expected[4] = {
        // 5 bits replicated into the low 3, alpha to 0 or 255.
        0x00103152, 0xFFFF8400, 0x00000000, 0xFFFF0800,
    };
    for (s32 x = 0; x < 4; ++x)
    {
        qcolor C;
        Bm.GetPixelColor(&C, x, 0);
        EXPECT_EQ(Pack(C), Expected[x]) << x;
    }

    // U bytes of 32-bit sources become alpha.
    qbitmap U;
    qbitmaptest_MakeBitmap(U, QBM_FMT_32_URGB_8888, 2, 1);
    // Written raw, since SetPixelColor would store the U byte as ones. Memory order is B, G, R, U,
    // so the first pixel is blue 1, green 2, red 3.
    const u8 Raw[8] = {1, 2, 3, 0xFF, 4, 5, 6, 0};
    std::memcpy(U.GetData(), Raw, 8);
    U.ConvertFormat(QBM_FMT_32_ARGB_8888);
    qcolor C;
    U.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(Pack(C), 0xFF030201u);
    U.GetPixelColor(&C, 1, 0);
    EXPECT_EQ(Pack(C), 0x00060504u);

    // 24-bit byte orders.
    U.ConvertFormat(QBM_FMT_24_RGB_888);
    EXPECT_EQ(U.GetData()[0], 3);
    EXPECT_EQ(U.GetData()[2], 1);
    U.ConvertFormat(QBM_FMT_24_BGR_888);
    EXPECT_EQ(U.GetData()[0], 1);
    EXPECT_EQ(U.GetData()[2], 3);
}

TEST(QBitmapConvert, PalettisedFormats)
{
    // 8 to 4 bits keeps the low nibble of each index and 16 colours.
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_P8_ARGB_8888, 4, 1);
    const u8 Indexes[4] = {0x13, 0x02, 0xFF, 0x10};
    std::memcpy(Bm.GetData(), Indexes, 4);
    for (s32 i = 0; i < 256; ++i)
        Bm.SetClutColor(qcolor(u8(i), 1, 2, 3), i);
    Bm.ConvertFormat(QBM_FMT_P4_ARGB_8888);
    EXPECT_EQ(Bm.GetClutSize(), 64);
    // The indexes 0x13, 0x02, 0xFF and 0x10 shrink to 3, 2, 15 and 0, packed two to a byte with
    // the left pixel in the high nibble.
    EXPECT_EQ(Bm.GetData()[0], 0x32);
    EXPECT_EQ(Bm.GetData()[1], 0xF0);
    qcolor C;
    Bm.GetClutColor(&C, 15);
    EXPECT_EQ(Pack(C), 0x030F0102u);

    // Palettised to direct expands the indexes.
    Bm.ConvertFormat(QBM_FMT_32_ARGB_8888);
    EXPECT_EQ(Bm.GetClut(), nullptr);
    EXPECT_EQ(Bm.GetClutSize(), 0);
    // With the palette gone the ownership flag must go too, or the bitmap would claim a buffer it
    // does not have.
    EXPECT_EQ(Bm.GetFlags() & QBM_FLAG_CLUT_OWNED, 0u);
    Bm.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.R, 3);
    Bm.GetPixelColor(&C, 2, 0);
    EXPECT_EQ(C.R, 15);

    // Three colours quantised: three entries reduced to multiples of 4,
    // then filler green.
    qbitmap Three;
    qbitmaptest_MakeBitmap(Three, QBM_FMT_32_ARGB_8888, 3, 2);
    const qcolor Colours[3] = {qcolor(255, 0, 0, 255), qcolor(10, 200, 33, 255), qcolor(0, 0, 255, 255)};
    for (s32 i = 0; i < 6; ++i)
        Three.SetPixelColor(Colours[i % 3], i % 3, i / 3);
    Three.ConvertFormat(QBM_FMT_P8_URGB_8888);
    EXPECT_EQ(Three.GetClutSize(), 1024);
    // A set, because the order in which the quantiser emits its colours is not part of the check.
    // The low two bits are cleared: 255 becomes 0xFC, 10 becomes 8 and 33 becomes 0x20.
    std::set<u32> First3;
    for (s32 i = 0; i < 3; ++i)
    {
        Three.GetClutColor(&C, i);
        First3.insert(Pack(C));
    }
    EXPECT_EQ(First3, (std::set<u32>{0xFFFC0000u, 0xFF08C820u, 0xFF0000FCu}));
    for (s32 i = 3; i < 256; ++i)
    {
        Three.GetClutColor(&C, i);
        ASSERT_EQ(Pack(C), 0xFF00FF00u) << i;
    }
    for (s32 i = 0; i < 6; ++i)
    {
        Three.GetPixelColor(&C, i % 3, i / 3);
        EXPECT_EQ(C.R >> 2, Colours[i % 3].R >> 2);
        EXPECT_EQ(C.G >> 2, Colours[i % 3].G >> 2);
        EXPECT_EQ(C.B >> 2, Colours[i % 3].B >> 2);
    }
}

TEST(QBitmapConvert, MakeAlpha)
{
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_24_BGR_888, 2, 2);
    std::memset(Bm.GetData(), 0xFF, 12);
    // This format has neither alpha nor U bits to hold the result, so the call leaves the format
    // as it is.
    Bm.MakeAlpha();
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_24_BGR_888);

    qbitmaptest_MakeBitmap(Bm, QBM_FMT_32_URGB_8888, 2, 1);
    Bm.SetPixelColor(qcolor(100, 100, 100, 0), 0, 0);
    Bm.SetPixelColor(qcolor(255, 255, 0, 0), 1, 0);
    Bm.MakeAlpha();
    // The U format becomes its alpha twin, and alpha is the mean of red, green and blue: (255 +
    // 255 + 0) / 3 = 170 for the second pixel.
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_32_ARGB_8888);
    qcolor C;
    Bm.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(Pack(C), 0x64646464u);
    Bm.GetPixelColor(&C, 1, 0);
    EXPECT_EQ(C.A, 170);

    // Palettes are rewritten for palettised formats; 16-bit alpha is reduced.
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_P8_RGBU_8888, 1, 1);
    Bm.SetClutColor(qcolor(30, 60, 90, 0), 0);
    Bm.MakeAlpha();
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_P8_RGBA_8888);
    Bm.GetClutColor(&C, 0);
    EXPECT_EQ(C.A, 60);
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_16_URGB_1555, 1, 1);
    Bm.SetPixelColor(qcolor(255, 255, 255, 0), 0, 0);
    Bm.MakeAlpha();
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_16_ARGB_1555);
    Bm.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.A, 255);
}

TEST(QBitmapMips, LevelsStopAtEighteenPixelParents)
{
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_32_ARGB_8888, 64, 64);
    // Eight levels are asked for but only two are made: 64 gives 32 and 16, and the 16-pixel level
    // gets no child.
    Bm.BuildMips(8, 0);
    ASSERT_EQ(Bm.GetNMips(), 2);
    EXPECT_EQ(Bm.GetMipWidth(1), 32);
    EXPECT_EQ(Bm.GetMipWidth(2), 16);
    // With levels present the data opens with a table of 8-byte entries. Three entries take 24
    // bytes, yet level 0 starts at 32, so offsets must come from the table rather than from the
    // entry count.
    EXPECT_EQ(Bm.GetMipOffset(0), 32);
    EXPECT_EQ(Bm.GetMipOffset(1), 32 + 16384);
    EXPECT_EQ(Bm.GetMipOffset(2), 32 + 16384 + 4096);
    EXPECT_EQ(Bm.GetDataSize(), 32 + 16384 + 4096 + 1024);

    // Removing the levels leaves level 0 alone.
    Bm.SetPixelColor(qcolor(1, 2, 3, 4), 5, 6);
    // The pixel was set while level 0 still started at offset 32. Dropping the table moves the
    // level to offset 0, and the pixel must move with it.
    Bm.BuildMips(0, 0);
    EXPECT_EQ(Bm.GetNMips(), 0);
    EXPECT_EQ(Bm.GetDataSize(), 16384);
    qcolor C;
    Bm.GetPixelColor(&C, 5, 6);
    EXPECT_EQ(Pack(C), 0x04010203u);

    // Bitmaps below 9 pixels keep whatever levels they have.
    qbitmap Small;
    u8* p = static_cast<u8*>(q_malloc(32 + 256 + 64));
    std::memset(p, 0, 32 + 256 + 64);
    // Two table entries, each a 32-bit offset, then 16-bit width and height, low byte first: 8 x 8
    // at 32, and 4 x 4 at 32 + 1 * 256 = 288, just after the 256 bytes of level 0.
    const u8 Table[16] = {32, 0, 0, 0, 8, 0, 8, 0, 32 + 0, 1, 0, 0, 4, 0, 4, 0};
    std::memcpy(p, Table, 16);
    Small.Setup(QBM_FMT_32_ARGB_8888, 8, 8, 1, p, 0, nullptr, -1, 1);
    Small.BuildMips(0, 0);
    EXPECT_EQ(Small.GetNMips(), 1);
}

TEST(QBitmapMips, BoxAndAlphaTestFilters)
{
    // 36 x 36: one level; each 2x2 block of level 0 gives one pixel.
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_32_ARGB_8888, 36, 36);
    for (s32 y = 0; y < 36; ++y)
        for (s32 x = 0; x < 36; ++x)
            Bm.SetPixelColor(qcolor(u8((x & 1) ? 11 : 0), u8(y & 1 ? 200 : 100), 0, 255), x, y);
    qbitmap AlphaBm(Bm);
    Bm.BuildMips(1, 0);
    ASSERT_EQ(Bm.GetNMips(), 1);
    qcolor C;
    Bm.GetPixelColor(&C, 3, 3, 1);
    // (0 + 11 + 0 + 11) / 4 = 5.5 rounds to 6; (100 + 100 + 200 + 200) / 4 = 150.
    EXPECT_EQ(Pack(C), 0xFF069600u);

    // Binary alpha: the larger group wins, opaque on ties.
    AlphaBm.SetPixelColor(qcolor(200, 0, 0, 0), 0, 0);
    AlphaBm.SetPixelColor(qcolor(0, 0, 0, 0), 1, 0);
    AlphaBm.SetPixelColor(qcolor(90, 0, 0, 0), 0, 1);
    AlphaBm.SetPixelColor(qcolor(60, 9, 0, 255), 1, 1);
    AlphaBm.SetPixelColor(qcolor(10, 0, 0, 0), 2, 0);
    AlphaBm.SetPixelColor(qcolor(30, 0, 0, 0), 2, 1);
    // Block (0, 0) has one opaque texel, whose red 60 and green 9 must not leak into the result;
    // 290 / 3 is cut to 96, or 0x60. Block (1, 0) keeps the opaque column 3 beside two cleared
    // texels, a tie.
    AlphaBm.BuildMips(1, 0);
    AlphaBm.GetPixelColor(&C, 0, 0, 1);
    EXPECT_EQ(Pack(C), 0x00600000u); // three transparent: R (200 + 0 + 90) / 3
    AlphaBm.GetPixelColor(&C, 1, 0, 1);
    EXPECT_EQ(Pack(C), 0xFF0B9600u); // two opaque (11, 100) and (11, 200) against two transparent
}

TEST(QBitmapMips, PalettisedLevelsMapToThePalette)
{
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_P8_URGB_8888, 20, 20);
    Bm.SetClutColor(qcolor(0, 0, 0, 255), 0);
    Bm.SetClutColor(qcolor(200, 200, 200, 255), 1);
    Bm.SetClutColor(qcolor(100, 100, 100, 255), 2);
    // The left half is all entry 1. The right half is a checkerboard of 0 and 200, so its 2 x 2
    // blocks average 100, which is entry 2.
    for (s32 y = 0; y < 20; ++y)
        for (s32 x = 0; x < 20; ++x)
            Bm.SetPixelIndex(x < 10 ? 1 : (x + y) & 1, x, y);
    // Swizzled first, so that BuildMips has to work with a swizzled palette and leave it swizzled
    // afterwards.
    Bm.SwizzlePalette();
    Bm.BuildMips(1, 0);
    ASSERT_EQ(Bm.GetNMips(), 1);
    EXPECT_TRUE(Bm.GetFlags() & QBM_FLAG_CLUT_SWIZZLED);
    EXPECT_EQ(Bm.GetPixelIndex(0, 0, 1), 1);
    EXPECT_EQ(Bm.GetPixelIndex(9, 9, 1), 2); // half black, half light grey
}

TEST(QBitmapQuantize, StatedProperties)
{
    std::vector<qcolor> Src(100, qcolor(201, 30, 255, 255));
    qcolor Pal[256];
    qbitmap_SetQuantizeSource(Src.data(), s32(Src.size()));
    EXPECT_EQ(qbitmap::Quantize(Pal, 256, 0), 1);
    EXPECT_EQ(Pack(Pal[0]), 0xFFC81CFCu);
    for (s32 i = 1; i < 256; ++i)
        ASSERT_EQ(Pack(Pal[i]), 0xFF00FF00u);
    // Filler green at entry 1 would be an exact match for the colour looked up, so an answer of 0
    // shows that the search stops at the entries in use.
    qbitmap_BuildInverseColorMap(Pal, 256, 0);
    EXPECT_EQ(qbitmap_LookupColor(qcolor(0, 255, 0, 255)), 0); // filler entries are not searched
    qbitmap_FreeInverseColorMap();

    // Differences in the low two bits share a cell.
    Src[50] = qcolor(203, 29, 252, 255);
    // 201 and 203 both give 50 when divided by 4, 30 and 29 give 7, and 255 and 252 give 63.
    qbitmap_SetQuantizeSource(Src.data(), s32(Src.size()));
    EXPECT_EQ(qbitmap::Quantize(Pal, 16, 0), 1);

    // With alpha: all 255 gives one range of mean 255.
    for (s32 i = 0; i < 100; ++i)
        Src[size_t(i)] = qcolor(u8(i * 2), u8(255 - i), u8(i), 255);
    qbitmap_SetQuantizeSource(Src.data(), s32(Src.size()));
    EXPECT_GT(qbitmap::Quantize(Pal, 256, 1), 1);
    for (s32 i = 0; i < 256; ++i)
        ASSERT_EQ(Pal[i].A, 255);

    // Count 16 makes at most 8 alpha ranges.
    for (s32 i = 0; i < 100; ++i)
        Src[size_t(i)].A = u8(i * 2 + 5);
    qbitmap_SetQuantizeSource(Src.data(), s32(Src.size()));
    EXPECT_EQ(qbitmap::Quantize(Pal, 16, 1), 16);
    std::set<u8> Alphas;
    for (s32 i = 0; i < 16; ++i)
        Alphas.insert(Pal[i].A);
    // The source alphas run from 5 to 203, so a single range for the whole source would fail the
    // lower bound.
    EXPECT_GT(Alphas.size(), 1u);
    EXPECT_LE(Alphas.size(), 8u);
    // The source is state kept outside the Quantize call, so it is cleared before Src goes out of
    // scope.
    qbitmap_SetQuantizeSource(nullptr, 0);
}

TEST(QBitmapQuantize, LookupFindsTheNearestEntry)
{
    const qcolor Pal[4] = {qcolor(0, 0, 0, 255), qcolor(100, 100, 100, 255), qcolor(100, 100, 100, 255),
                           qcolor(255, 255, 255, 255)};
    // Alpha mode: ties go to the lower index.
    qbitmap_BuildInverseColorMap(Pal, 4, 1);
    EXPECT_EQ(qbitmap_LookupColor(qcolor(100, 100, 100, 255)), 1);
    EXPECT_EQ(qbitmap_LookupColor(qcolor(240, 240, 250, 255)), 3);
    qbitmap_FreeInverseColorMap();

    // The table: nearest to the cell centre, lower index on ties.
    qbitmap_BuildInverseColorMap(Pal, 4, 0);
    // The query falls in the cell centred on (98, 102, 98), nearest to grey. Its alpha of 0 does
    // not matter in this mode, though the palette has 255.
    EXPECT_EQ(qbitmap_LookupColor(qcolor(98, 101, 99, 0)), 1);
    EXPECT_EQ(qbitmap_LookupColor(qcolor(20, 10, 30, 0)), 0);
    EXPECT_EQ(qbitmap_LookupColor(qcolor(200, 255, 190, 0)), 3);
    qbitmap_FreeInverseColorMap();
}

TEST(QBitmapQuantize, InverseMapAgreesWithASearchFromTheCellCentre)
{
    // A palette with repeated entries (ties) and near neighbours.
    qcolor Pal[64];
    u32 Seed = 99;
    // A fixed seed makes runs repeatable, and the byte is taken from bits 16 to 23 because the low
    // bits of such a generator repeat quickly.
    auto Next = [&]() { return Seed = Seed * 1103515245u + 12345u, u8(Seed >> 16); };
    // Entry 8 repeats entry 5, entry 17 repeats 14, and so on; the lower of the two must win.
    for (s32 i = 0; i < 64; ++i)
        Pal[i] = i % 9 == 8 ? Pal[i - 3] : qcolor(Next(), Next(), Next(), 255);
    qbitmap_BuildInverseColorMap(Pal, 64, 0);
    for (s32 k = 0; k < 3000; ++k)
    {
        const qcolor C(Next(), Next(), Next(), 255);
        // Colours are cut into cells of four steps per channel, and the search starts from the
        // cell's centre, not from C: 201 becomes 50 * 4 + 2 = 202.
        const s32 cr = (C.R >> 2) * 4 + 2, cg = (C.G >> 2) * 4 + 2, cb = (C.B >> 2) * 4 + 2;
        s32 Best = 0, BestDist = 1 << 30;
        for (s32 i = 0; i < 64; ++i)
        {
            const s32 d = (cr - Pal[i].R) * (cr - Pal[i].R) + (cg - Pal[i].G) * (cg - Pal[i].G) +
                          (cb - Pal[i].B) * (cb - Pal[i].B);
            // Strictly less, so that equal distances keep the lower index, as the map does.
            if (d < BestDist)
                BestDist = d, Best = i;
        }
        ASSERT_EQ(qbitmap_LookupColor(C), Best) << k;
    }
    qbitmap_FreeInverseColorMap();
}

// The one-pass loops of the common pairs give what decoding into colours and
// encoding them gives, for every format pair and every byte value.
TEST(QBitmapConvert, DirectLoopsMatchTheGeneralPathForEveryPair)
{
    const s64 n = 4096;
    std::vector<u8> Src(size_t(n) * 4);
    u32 x = 77;
    for (size_t i = 0; i < Src.size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        // Every byte value in each position, then noise.
        Src[i] = i < 1024 ? u8(i / 4) : u8(x >> 24);
    }
    s32 Direct = 0;
    for (s32 s = 1; s <= QBM_FMT_LAST_CONVERTIBLE; ++s)
        for (s32 t = 1; t <= QBM_FMT_LAST_CONVERTIBLE; ++t)
        {
            const qbitmap_format& S = qbitmap_GetFormat(s);
            const qbitmap_format& T = qbitmap_GetFormat(t);
            // Both outputs start with the same fill and 8 spare bytes, so comparing whole buffers
            // also catches a write just past the last pixel.
            std::vector<u8> Fast(size_t(n) * 4 + 8, 0xCD);
            if (!qbitmap_ConvertDirect(S, T, Src.data(), Fast.data(), n))
                continue;
            SCOPED_TRACE(std::string(S.Name) + " to " + T.Name);
            // Counted so that the test cannot pass by finding no direct loop to compare.
            Direct++;
            std::vector<qcolor> Colors(static_cast<size_t>(n));
            std::vector<u8> Slow(size_t(n) * 4 + 8, 0xCD);
            qbitmap_DecodeArray(S, Src.data(), Colors.data(), n);
            qbitmap_EncodeArray(T, Colors.data(), Slow.data(), n);
            ASSERT_EQ(Fast, Slow);
        }
    // Every 32-bit direct format to each 16- and 32-bit one.
    EXPECT_GE(Direct, 8 * 16);
    // And through ConvertFormat, with the bitmap's own bookkeeping (a
    // 32-bit target is converted where the pixels lie).
    for (s32 Target : {QBM_FMT_16_RGB_565, QBM_FMT_32_BGRA_8888, QBM_FMT_32_URGB_8888})
    {
        const qbitmap_format& T = qbitmap_GetFormat(Target);
        SCOPED_TRACE(T.Name);
        qbitmap A;
        qbitmaptest_MakeBitmap(A, QBM_FMT_32_ARGB_8888, 64, 16);
        std::memcpy(A.GetData(), Src.data(), 64 * 16 * 4);
        A.ConvertFormat(Target);
        EXPECT_EQ(A.GetFormat(), Target);
        EXPECT_EQ(A.GetDataSize(), 64 * 16 * T.BPP / 8);
        std::vector<qcolor> Colors(64 * 16);
        std::vector<u8> Want(64 * 16 * 4);
        qbitmap_DecodeArray(qbitmap_GetFormat(QBM_FMT_32_ARGB_8888), Src.data(), Colors.data(), 64 * 16);
        qbitmap_EncodeArray(T, Colors.data(), Want.data(), 64 * 16);
        EXPECT_EQ(std::memcmp(A.GetData(), Want.data(), size_t(A.GetDataSize())), 0);
    }
}
