// qbitmap record, format table, pixel access and the .qbmp / TGA / source
// files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "q_bitmap.h"
#include "q_memory.h"
#include "q_bitmap_test_support.h"
#include "test_support.h"

namespace
{
using dumkin_test::ReadFileBytes;
using dumkin_test::temp_dir;
using dumkin_test::WriteFileBytes;

bool SameColor(const qcolor& a, const qcolor& b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A;
}

std::string ColorText(const qcolor& c)
{
    return "(" + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) + "," +
           std::to_string(c.A) + ")";
}

// Writes x at byte offset At, low byte first, as the .qbmp header is stored: 1632 (0x660) becomes
// 60 06 00 00 in hex. The vector must already reach At + 4; nothing here grows it.
void PutU32(std::vector<u8>& v, size_t At, u32 x)
{
    v[At] = u8(x), v[At + 1] = u8(x >> 8), v[At + 2] = u8(x >> 16), v[At + 3] = u8(x >> 24);
}
} // namespace

TEST(QBitmapFormat, RowsFollowTheirNames)
{
    // One expected row of the format table. BPP counts bits per stored pixel and BPC bits per
    // colour, so the two differ for palettised formats, where the pixel is an index: P8_RGBA_8888
    // has 8 and 32.
    struct row
    {
        s32 Format;
        const char* Name;
        s32 bClut, BPP, BPC;
        s32 RBits, RShift, GBits, GShift, BBits, BShift, ABits, AShift, UBits;
    };
    const row Rows[] = {
        {1, "32_RGBA_8888", 0, 32, 32, 8, 24, 8, 16, 8, 8, 8, 0, 0},
        {3, "32_ARGB_8888", 0, 32, 32, 8, 16, 8, 8, 8, 0, 8, 24, 0},
        {4, "32_URGB_8888", 0, 32, 32, 8, 16, 8, 8, 8, 0, 0, 0, 8},
        {5, "24_RGB_888", 0, 24, 24, 8, 16, 8, 8, 8, 0, 0, 0, 0},
        {8, "16_RGBA_5551", 0, 16, 16, 5, 11, 5, 6, 5, 1, 1, 0, 0},
        {12, "16_RGB_565", 0, 16, 16, 5, 11, 6, 5, 5, 0, 0, 0, 0},
        {17, "24_BGR_888", 0, 24, 24, 8, 0, 8, 8, 8, 16, 0, 0, 0},
        {24, "16_BGR_565", 0, 16, 16, 5, 0, 6, 5, 5, 11, 0, 0, 0},
        {25, "P8_RGBA_8888", 1, 8, 32, 8, 24, 8, 16, 8, 8, 8, 0, 0},
        {26, "P8_RGBU_8888", 1, 8, 32, 8, 24, 8, 16, 8, 8, 0, 0, 8},
        {48, "P8_BGR_565", 1, 8, 16, 5, 0, 6, 5, 5, 11, 0, 0, 0},
        {49, "P4_RGBA_8888", 1, 4, 32, 8, 24, 8, 16, 8, 8, 8, 0, 0},
        {72, "P4_BGR_565", 1, 4, 16, 5, 0, 6, 5, 5, 11, 0, 0, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        const qbitmap_format& F = qbitmap_GetFormat(r.Format);
        EXPECT_STREQ(F.Name, r.Name);
        EXPECT_EQ(F.ID, r.Format);
        EXPECT_EQ(F.bClut, r.bClut);
        EXPECT_EQ(F.BPP, r.BPP);
        EXPECT_EQ(F.PitchBits, r.BPP);
        EXPECT_EQ(F.BPC, r.BPC);
        EXPECT_EQ(F.bCompressed, 0);
        EXPECT_EQ(F.Bits[QBM_R], r.RBits);
        EXPECT_EQ(F.Shift[QBM_R], r.RShift);
        EXPECT_EQ(F.Bits[QBM_G], r.GBits);
        EXPECT_EQ(F.Shift[QBM_G], r.GShift);
        EXPECT_EQ(F.Bits[QBM_B], r.BBits);
        EXPECT_EQ(F.Shift[QBM_B], r.BShift);
        EXPECT_EQ(F.Bits[QBM_A], r.ABits);
        EXPECT_EQ(F.Shift[QBM_A], r.ABits ? r.AShift : 0);
        EXPECT_EQ(F.Bits[QBM_U], r.UBits);
        // For the red of 565 this is 31 << 11 = 0xF800. Loss is the number of bits dropped from an
        // 8-bit channel, 3 for that red.
        EXPECT_EQ(F.Mask[QBM_R], ((1 << r.RBits) - 1) << r.RShift);
        EXPECT_EQ(F.Loss[QBM_R], 8 - r.RBits);
        EXPECT_EQ(F.Loss[QBM_U], 0);
        // U bits are left out of the sum: 32_URGB_8888 uses 24 of its 32 bits.
        EXPECT_EQ(F.UsedBits, r.RBits + r.GBits + r.BBits + r.ABits);
    }
}

TEST(QBitmapFormat, SpecialRowsAndAlphaTwins)
{
    EXPECT_STREQ(qbitmap_GetFormat(0).Name, "NULL FORMAT");
    EXPECT_EQ(qbitmap_GetFormat(0).BPP, -1);
    // The rows tested above have PitchBits equal to BPP. Row 73 has 16 against 4, so code that
    // sizes rows cannot use one for the other.
    EXPECT_EQ(qbitmap_GetFormat(73).BPP, 4);
    EXPECT_EQ(qbitmap_GetFormat(73).PitchBits, 16);
    EXPECT_EQ(qbitmap_GetFormat(78).PitchBits, 32);
    const qbitmap_format& I8 = qbitmap_GetFormat(75);
    EXPECT_EQ(I8.BPC, 8);
    EXPECT_EQ(I8.Bits[QBM_A], 8);
    EXPECT_EQ(I8.Mask[QBM_A], 0xFF);
    EXPECT_EQ(I8.Bits[QBM_R], 0);
    EXPECT_EQ(I8.bCompressed, 0);
    EXPECT_STREQ(qbitmap_GetFormat(79).Name, "RGB5A3");
    // Index and ID can differ: row 79 carries ID 80, so an ID is not always a valid index into the
    // table.
    EXPECT_EQ(qbitmap_GetFormat(79).ID, 80);
    EXPECT_EQ(qbitmap_GetFormat(76).bCompressed, 1);

    // Every format with U bits follows its alpha twin.
    for (s32 f = 1; f <= 72; ++f)
    {
        const qbitmap_format& F = qbitmap_GetFormat(f);
        if (F.Bits[QBM_U] == 0)
            continue;
        SCOPED_TRACE(F.Name);
        // The twin sits one row earlier, as 3 (ARGB) does for 4 (URGB), with alpha in the place of
        // U and the colours unmoved. MakeAlpha's tests expect the same pairing of formats, so the
        // order of the table matters.
        const qbitmap_format& T = qbitmap_GetFormat(f - 1);
        EXPECT_EQ(T.Bits[QBM_A], F.Bits[QBM_U]);
        EXPECT_EQ(T.Shift[QBM_A], F.Shift[QBM_U]);
        EXPECT_EQ(T.Mask[QBM_R], F.Mask[QBM_R]);
        EXPECT_EQ(T.BPP, F.BPP);
    }
}

TEST(QBitmap, DecodeAndEncodePixels)
{
    struct row
    {
        const char* Name;
        s32 Format;
        std::vector<u8> Stored;
        qcolor Expected;
    };
    // Bytes are given in storage order, low byte first. {0x20, 0x84} is 0x8420: red 16 widens to
    // 16 << 3 | 16 >> 2 = 132, and green 33 to 33 << 2 | 33 >> 4 = 134. {0x5A, 0x3F} is 0x3F5A,
    // whose nibbles double to alpha 0x33, red 0xFF, green 0x55 and blue 0xAA.
    const row Rows[] = {
        {"1555 alpha bit only", QBM_FMT_16_ARGB_1555, {0x00, 0x80}, qcolor(0, 0, 0, 255)},
        {"1555 colour without alpha", QBM_FMT_16_ARGB_1555, {0xFF, 0x7F}, qcolor(255, 255, 255, 0)},
        {"565 red", QBM_FMT_16_RGB_565, {0x00, 0xF8}, qcolor(255, 0, 0, 255)},
        {"565 replicates 5 and 6 bits", QBM_FMT_16_RGB_565, {0x20, 0x84}, qcolor(132, 134, 0, 255)},
        {"4444 replicates nibbles", QBM_FMT_16_ARGB_4444, {0x5A, 0x3F}, qcolor(0xFF, 0x55, 0xAA, 0x33)},
        {"24 RGB first byte is red", QBM_FMT_24_RGB_888, {10, 20, 30}, qcolor(10, 20, 30, 255)},
        {"24 BGR first byte is blue", QBM_FMT_24_BGR_888, {10, 20, 30}, qcolor(30, 20, 10, 255)},
        {"32 RGBA", QBM_FMT_32_RGBA_8888, {4, 3, 2, 1}, qcolor(1, 2, 3, 4)},
        {"32 URGB has no alpha", QBM_FMT_32_URGB_8888, {3, 2, 1, 0}, qcolor(1, 2, 3, 255)},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        qbitmap Bm;
        std::vector<u8> Data = r.Stored;
        // The 0 before the buffer leaves ownership with the test, which matters here: Data is
        // destroyed before Bm.
        Bm.Setup(r.Format, 1, 1, 0, Data.data(), 0, nullptr);
        qcolor C;
        Bm.GetPixelColor(&C, 0, 0);
        EXPECT_TRUE(SameColor(C, r.Expected)) << ColorText(C);
    }

    // Encoding writes U bits as ones and drops alpha a format lacks.
    u8 Stored[4] = {};
    qbitmap Bm;
    Bm.Setup(QBM_FMT_32_URGB_8888, 1, 1, 0, Stored, 0, nullptr);
    Bm.SetPixelColor(qcolor(1, 2, 3, 4), 0, 0);
    EXPECT_EQ(Stored[0], 3);
    EXPECT_EQ(Stored[1], 2);
    EXPECT_EQ(Stored[2], 1);
    EXPECT_EQ(Stored[3], 255);
    Bm.Setup(QBM_FMT_24_RGB_888, 1, 1, 0, Stored, 0, nullptr);
    Bm.SetPixelColor(qcolor(7, 8, 9, 0), 0, 0);
    EXPECT_EQ(Stored[0], 7);
    EXPECT_EQ(Stored[1], 8);
    EXPECT_EQ(Stored[2], 9);
    Bm.Setup(QBM_FMT_16_RGBA_5551, 1, 1, 0, Stored, 0, nullptr);
    Bm.SetPixelColor(qcolor(255, 0, 0, 255), 0, 0);
    EXPECT_EQ(Stored[0] | Stored[1] << 8, 0xF801);
}

TEST(QBitmap, FourBitPixelsAndSwizzledPalette)
{
    u8 Data[2] = {0x12, 0x34};
    u8 Clut[32 * 4] = {};
    for (s32 i = 0; i < 32; ++i)
        Clut[i * 4 + 2] = u8(i); // red = entry number (P4_ARGB_8888 entries B G R A)
    qbitmap Bm;
    Bm.Setup(QBM_FMT_P4_ARGB_8888, 4, 1, 0, Data, 0, Clut);
    EXPECT_EQ(Bm.GetClutSize(), 16 * 4);
    EXPECT_EQ(Bm.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(Bm.GetPixelIndex(1, 0), 2);
    EXPECT_EQ(Bm.GetPixelIndex(3, 0), 4);
    // Writes the low nibble and must keep its neighbour, so 0x12 becomes 0x1F.
    Bm.SetPixelIndex(0xF, 1, 0);
    EXPECT_EQ(Data[0], 0x1F);
    // Setting the flag by hand moves no data; it only changes how the byte is read. In 0x1F pixel
    // 0 now comes from the low nibble and pixel 1 from the high one.
    Bm.SetFlags(Bm.GetFlags() | QBM_FLAG_NIBBLES_SWAPPED);
    EXPECT_EQ(Bm.GetPixelIndex(0, 0), 0xF);
    EXPECT_EQ(Bm.GetPixelIndex(1, 0), 1);

    qbitmap P8;
    u8 Pix = 8;
    u8 Clut256[256 * 4] = {};
    for (s32 i = 0; i < 256; ++i)
        Clut256[i * 4 + 2] = u8(i);
    P8.Setup(QBM_FMT_P8_ARGB_8888, 1, 1, 0, &Pix, 0, Clut256);
    qcolor C;
    P8.GetClutColor(&C, 8);
    EXPECT_EQ(C.R, 8);
    // Again only the flag changes. Entry 8 is now read from stored slot 16, while entry 7 lies
    // outside the exchanged ranges and stays put. SwizzlePalette would move the entries as well,
    // so that reads come out unchanged.
    P8.SetFlags(P8.GetFlags() | QBM_FLAG_CLUT_SWIZZLED);
    P8.GetClutColor(&C, 8);
    EXPECT_EQ(C.R, 16);
    P8.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.R, 16);
    P8.GetClutColor(&C, 7);
    EXPECT_EQ(C.R, 7);
}

TEST(QBitmap, SetupSizesAndOwnership)
{
    qbitmap Bm;
    // With no buffer Setup still works out the size: a 32-byte table, then 64, 32 and 16 pixels
    // square at 4 bytes each. A physical width of -1 means the width itself.
    Bm.Setup(QBM_FMT_32_ARGB_8888, 64, 64, 0, nullptr, 0, nullptr, -1, 2);
    EXPECT_EQ(Bm.GetDataSize(), 32 + 16384 + 4096 + 1024);
    EXPECT_EQ(Bm.GetPWidth(), 64);
    EXPECT_EQ(Bm.GetFlags(), u32(QBM_FLAG_SETUP));
    // Sized by the stored rows of the physical width, so that saving keeps
    // the last rows.
    Bm.Setup(QBM_FMT_P4_URGB_8888, 10, 3, 0, nullptr, 0, nullptr, 12);
    // Rows are 12 pixels of 4 bits, or 6 bytes, and three of them make 18; counting by the width
    // of 10 would give 15.
    EXPECT_EQ(Bm.GetDataSize(), 18);
    EXPECT_EQ(Bm.GetPWidth(), 12);
    EXPECT_EQ(Bm.GetClutSize(), 0);

    // The copy owns new buffers; the texture slot is not copied.
    qbitmap Src;
    qbitmaptest_MakeBitmap(Src, QBM_FMT_P8_URGB_8888, 4, 4);
    Src.SetVRAMID(7);
    Src.SetPixelIndex(9, 1, 1);
    qbitmap Copy(Src);
    // Both bitmaps carry the ownership flags, so a shared buffer would be freed twice.
    EXPECT_NE(Copy.GetData(), Src.GetData());
    EXPECT_NE(Copy.GetClut(), Src.GetClut());
    EXPECT_EQ(Copy.GetVRAMID(), 0);
    EXPECT_EQ(Copy.GetPixelIndex(1, 1), 9);
    EXPECT_EQ(Copy.GetFlags() & (QBM_FLAG_DATA_OWNED | QBM_FLAG_CLUT_OWNED),
              u32(QBM_FLAG_DATA_OWNED | QBM_FLAG_CLUT_OWNED));
    Copy.Kill();
    EXPECT_EQ(Copy.GetData(), nullptr);
    EXPECT_EQ(Copy.GetWidth(), 0);
}

TEST(QBitmap, SampleBilinearWrapsAndClamps)
{
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_32_ARGB_8888, 4, 4);
    // Only the four corners are coloured, since wrapping at (0, 0) blends them equally: (40 + 80 +
    // 120 + 160) / 4 = 100. Clamped, the four taps fall on texel (0, 0) and give 40.
    Bm.SetPixelColor(qcolor(40, 0, 0, 255), 0, 0);
    Bm.SetPixelColor(qcolor(80, 0, 0, 255), 3, 0);
    Bm.SetPixelColor(qcolor(120, 0, 0, 255), 0, 3);
    Bm.SetPixelColor(qcolor(160, 0, 0, 255), 3, 3);
    qcolor C;
    // At (0, 0) the sample sits between the four corner texels.
    Bm.SampleBilinear(&C, 0, 0, 0);
    EXPECT_EQ(C.R, 100);
    Bm.SampleBilinear(&C, 0, 0, 1);
    EXPECT_EQ(C.R, 40);
    // The centre of texel (3, 3).
    Bm.SampleBilinear(&C, 0.875f, 0.875f, 1);
    EXPECT_EQ(C.R, 160);
}

TEST(QBitmap, BlitClipsTheDestinationOnly)
{
    qbitmap Src, Dst;
    qbitmaptest_MakeBitmap(Src, QBM_FMT_32_ARGB_8888, 8, 2);
    qbitmaptest_MakeBitmap(Dst, QBM_FMT_32_ARGB_8888, 4, 2);
    for (s32 x = 0; x < 8; ++x)
        Src.SetPixelColor(qcolor(u8(x * 10), 0, 0, 255), x, 0);
    // The arguments are destination x and y, source x and y, width, height and source. Clipping
    // three columns off the left moves the source start from 1 to 4 and cuts the width from 5 to
    // 2.
    Dst.Blit(-3, 0, 1, 0, 5, 1, Src);
    qcolor C;
    Dst.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.R, 40); // source column 1 + 3
    Dst.GetPixelColor(&C, 1, 0);
    EXPECT_EQ(C.R, 50);
    Dst.GetPixelColor(&C, 2, 0);
    EXPECT_EQ(C.A, 0); // w became 2
    // One column of the eight fits. Its red is 0, the same as an untouched pixel, so the alpha of
    // 255 is what shows that it was written.
    Dst.Blit(3, 0, 0, 0, 8, 1, Src);
    Dst.GetPixelColor(&C, 3, 0);
    EXPECT_EQ(C.R, 0);
    EXPECT_EQ(C.A, 255);
}

TEST(QBitmapFile, SaveAndLoadRoundTrip)
{
    temp_dir Dir;
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_P8_ARGB_8888, 6, 5);
    for (s32 y = 0; y < 5; ++y)
        for (s32 x = 0; x < 6; ++x)
            Bm.SetPixelIndex(x + y * 6, x, y);
    for (s32 i = 0; i < 256; ++i)
        Bm.SetClutColor(qcolor(u8(i), u8(255 - i), 3, 200), i);
    Bm.SetFlags(Bm.GetFlags() | QBM_FLAG_CLUT_SWIZZLED);
    Bm.SetVRAMID(12);
    const std::string Path = Dir.File("a.qbmp");
    ASSERT_EQ(Bm.Save(Path.c_str()), 1);
    std::vector<u8> Bytes = ReadFileBytes(Path);
    ASSERT_EQ(Bytes.size(), size_t(32 + 30 + 1024));
    EXPECT_EQ(Bytes[0], 30);
    EXPECT_EQ(Bytes[5], 4); // palette 1024 bytes
    EXPECT_EQ(Bytes[28], QBM_FMT_P8_ARGB_8888);

    qbitmap Back;
    ASSERT_EQ(Back.Load(Path.c_str()), 1);
    EXPECT_EQ(Back.GetWidth(), 6);
    EXPECT_EQ(Back.GetHeight(), 5);
    EXPECT_EQ(Back.GetFormat(), QBM_FMT_P8_ARGB_8888);
    EXPECT_EQ(Back.GetVRAMID(), 0);
    EXPECT_EQ(Back.GetFlags(), Bm.GetFlags() | QBM_FLAG_DATA_OWNED | QBM_FLAG_CLUT_OWNED);
    EXPECT_EQ(0, std::memcmp(Back.GetData(), Bm.GetData(), 30));
    EXPECT_EQ(0, std::memcmp(Back.GetClut(), Bm.GetClut(), 1024));

    // No palette: null clut and no ownership flag, whatever the file says.
    qbitmap Direct;
    qbitmaptest_MakeBitmap(Direct, QBM_FMT_32_ARGB_8888, 64, 64);
    Direct.BuildMips(2);
    // A flag that does not match the null palette goes into the file on purpose. Back still holds
    // the palette of the first load, so this also checks that loading replaces it.
    Direct.SetFlags(Direct.GetFlags() | QBM_FLAG_CLUT_OWNED);
    ASSERT_EQ(Direct.Save(Path.c_str()), 1);
    ASSERT_EQ(Back.Load(Path.c_str()), 1);
    EXPECT_EQ(Back.GetClut(), nullptr);
    EXPECT_EQ(Back.GetFlags() & QBM_FLAG_CLUT_OWNED, 0u);
    EXPECT_EQ(Back.GetNMips(), 2);
    EXPECT_EQ(Back.GetDataSize(), 32 + 16384 + 4096 + 1024);
    EXPECT_EQ(Back.GetMipWidth(2), 16);
}

TEST(QBitmapFile, CorruptHeadersAreRefused)
{
    // A valid 4 x 2 32-bit file with one mip level below 32 x 32 would be
    // larger; keep it small: 4 x 2, no mips.
    std::vector<u8> Good(32 + 32, 0);
    // Header fields are 32-bit: data size at 0, palette size at 4, width at 8, height at 12,
    // physical width at 16, flags at 20, mip count at 24 and format at 28. The pixels follow at
    // 32.
    PutU32(Good, 0, 32);
    PutU32(Good, 8, 4);
    PutU32(Good, 12, 2);
    PutU32(Good, 16, 4);
    PutU32(Good, 28, QBM_FMT_32_ARGB_8888);
    qbitmap Bm;
    // The base must load, or the rows below could be refused for the wrong reason.
    ASSERT_EQ(Bm.LoadMemory(Good.data(), Good.size(), "good"), 1);

    // A 20 x 20 32-bit file with one mip level: table 32 bytes, level 0 at
    // 32 (1600 bytes), level 1 at 1632 (400 bytes).
    std::vector<u8> Mipped(32 + 2032, 0);
    PutU32(Mipped, 0, 2032);
    PutU32(Mipped, 8, 20);
    PutU32(Mipped, 12, 20);
    PutU32(Mipped, 16, 20);
    PutU32(Mipped, 24, 1);
    PutU32(Mipped, 28, QBM_FMT_32_ARGB_8888);
    PutU32(Mipped, 32, 32);
    // Width in the low 16 bits, height in the high 16. The offset before it counts from the start
    // of the data, not of the file.
    PutU32(Mipped, 36, 20 | 20 << 16);
    PutU32(Mipped, 40, 1632);
    PutU32(Mipped, 44, 10 | 10 << 16);
    ASSERT_EQ(Bm.LoadMemory(Mipped.data(), Mipped.size(), "mipped"), 1);

    // One way to spoil a valid file: Value replaces the field at offset At, then Cut bytes are
    // dropped.
    struct row
    {
        const char* Name;
        const std::vector<u8>* pBase;
        size_t At;
        u32 Value;
        size_t Cut; // bytes dropped from the end
    };
    // Rows that only cut write the value already there. Some values would look valid if truncated:
    // 0x10004 and 0x10000 become 4 and 0 in 16 bits. An offset of 1700 plus 400 bytes ends at
    // 2100, past 2032, and 11 x 10 pixels need 440 bytes where 400 are left.
    const row Rows[] = {
        {"short header", &Good, 0, 32, 40},
        {"data passes the end", &Good, 0, 33, 0},
        {"negative data size", &Good, 0, 0xFFFFFFFF, 0},
        {"negative palette size", &Good, 4, 0x80000000, 0},
        {"format 80", &Good, 28, 80, 0},
        {"negative format", &Good, 28, 0xFFFFFFFF, 0},
        {"width beyond the data", &Good, 8, 5, 0},
        {"physical width below width", &Good, 16, 3, 0},
        {"height beyond the data", &Good, 12, 3, 0},
        {"width past 16 bits", &Good, 8, 0x10004, 0},
        {"flags past 16 bits", &Good, 20, 0x10000, 0},
        {"mip count without a table", &Good, 24, 3, 0},
        {"negative mip count", &Good, 24, 0xFFFFFFFF, 0},
        {"palettised without palette", &Good, 28, QBM_FMT_P8_ARGB_8888, 0},
        {"mip offset inside the table", &Mipped, 40, 16, 0},
        {"mip level past the data", &Mipped, 40, 1700, 0},
        {"mip level wider than its room", &Mipped, 44, 11 | 10 << 16, 0},
        {"level 0 differs from the header", &Mipped, 36, 20 | 19 << 16, 0},
        {"negative mip offset", &Mipped, 32, 0xFFFFFFF0, 0},
        {"truncated data", &Mipped, 0, 2032, 100},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        std::vector<u8> Bytes = *r.pBase;
        PutU32(Bytes, r.At, r.Value);
        Bytes.resize(Bytes.size() - r.Cut);
        qbitmap Bad;
        EXPECT_EQ(Bad.LoadMemory(Bytes.data(), Bytes.size(), r.Name), 0);
        // A refused file leaves no half-built bitmap behind, and Bad is used again for the file
        // test.
        EXPECT_EQ(Bad.GetData(), nullptr);

        // The same through the file layer.
        temp_dir Dir;
        const std::string Path = Dir.File("bad.qbmp");
        ASSERT_TRUE(WriteFileBytes(Path, Bytes));
        EXPECT_EQ(Bad.Load(Path.c_str()), 0);
        EXPECT_EQ(Bad.GetData(), nullptr);
    }
}

TEST(QBitmapFile, TGAWriters)
{
    temp_dir Dir;
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_16_RGB_565, 640, 480);
    Bm.SetPixelColor(qcolor(255, 0, 0, 0), 1, 0);
    const std::string Path = Dir.File("shot.tga");
    ASSERT_EQ(Bm.SaveTGA(Path.c_str()), 1);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_16_RGB_565); // the bitmap itself is not changed
    std::vector<u8> Bytes = ReadFileBytes(Path);
    ASSERT_EQ(Bytes.size(), size_t(18 + 640 * 480 * 4));
    // The sizes are stored low byte first: 640 is 0x0280, written 0x80, 0x02, and 480 is 0x01E0.
    const u8 Header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 32, 0x20};
    EXPECT_EQ(0, std::memcmp(Bytes.data(), Header, 18));
    const u8 Pixel1[4] = {0, 0, 255, 255}; // B G R A
    // Pixel (1, 0) comes straight after the first one, so the top row is written first. Its alpha
    // is 255 because 565 stores none.
    EXPECT_EQ(0, std::memcmp(Bytes.data() + 18 + 4, Pixel1, 4));

    // One file per level, numbered after the name.
    qbitmap Mipped;
    qbitmaptest_MakeBitmap(Mipped, QBM_FMT_32_ARGB_8888, 64, 64);
    Mipped.BuildMips(2);
    ASSERT_EQ(Mipped.SaveMipsTGA(Dir.File("tex.tga").c_str()), 1);
    EXPECT_EQ(ReadFileBytes(Dir.File("tex00.tga")).size(), size_t(18 + 64 * 64 * 4));
    EXPECT_EQ(ReadFileBytes(Dir.File("tex01.tga")).size(), size_t(18 + 32 * 32 * 4));
    EXPECT_EQ(ReadFileBytes(Dir.File("tex02.tga")).size(), size_t(18 + 16 * 16 * 4));

    // The palette as a strip, one column per entry.
    qbitmap P4;
    qbitmaptest_MakeBitmap(P4, QBM_FMT_P4_ARGB_8888, 2, 2);
    P4.SetClutColor(qcolor(1, 2, 3, 4), 5);
    ASSERT_EQ(P4.SavePaletteTGA(Dir.File("pal.tga").c_str()), 1);
    Bytes = ReadFileBytes(Dir.File("pal.tga"));
    // Sixteen columns by 32 rows. Entry 5 is checked in the last row, 31, to show that the strip
    // is filled to the bottom.
    ASSERT_EQ(Bytes.size(), size_t(18 + 16 * 32 * 4));
    EXPECT_EQ(Bytes[12], 16);
    EXPECT_EQ(Bytes[14], 32);
    const u8 Entry5[4] = {3, 2, 1, 4};
    EXPECT_EQ(0, std::memcmp(Bytes.data() + 18 + (16 * 31 + 5) * 4, Entry5, 4));
    EXPECT_EQ(Bm.SavePaletteTGA(Dir.File("none.tga").c_str()), 0);
    EXPECT_TRUE(ReadFileBytes(Dir.File("none.tga")).empty());
}

TEST(QBitmapFile, SourceDump)
{
    temp_dir Dir;
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_P4_URGB_8888, 4, 2);
    Bm.SetPixelIndex(0xA, 0, 0);
    // The alpha of 0 is lost, since this format writes its U byte as ones; the text shows
    // 0xFF112233.
    Bm.SetClutColor(qcolor(0x11, 0x22, 0x33, 0), 1);
    const std::string Path = Dir.File("pic.h");
    ASSERT_EQ(Bm.SaveSource(Path.c_str()), 1);
    std::vector<u8> Bytes = ReadFileBytes(Path);
    const std::string Text(Bytes.begin(), Bytes.end());
    std::string Clut = "   ";
    for (s32 i = 0; i < 16; ++i)
        Clut += i == 1 ? " 0xFF112233," : " 0x00000000,";
    // The whole text is compared, spaces included. Four pixels at 4 bits make two bytes a row, and
    // index 0xA in the first pixel lands in the high nibble, 0xA0.
    const std::string Expected = "// Format   :     52 (P4_URGB_8888)\n"
                                 "// Width    :      4 pixels\n"
                                 "// Height   :      2 pixels\n"
                                 "// PW       :      4 pixels\n"
                                 "// DataSize :      4 bytes\n"
                                 "// ClutSize :     64 bytes\n"
                                 "// Flags    : 0x0007\n"
                                 "\n"
                                 "u32  Clut[] =\n{\n" +
                                 Clut +
                                 "\n};\n\n"
                                 "byte Data[] =\n{\n"
                                 "    0xA0,0x00,\n"
                                 "    0x00,0x00,\n"
                                 "};\n\n";
    EXPECT_EQ(Text, Expected);
}
