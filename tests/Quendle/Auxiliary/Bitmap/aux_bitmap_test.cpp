// BMP and TGA readers, the loader front end, the PC and target conversions
// and the image operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "q_memory.h"
#include "test_support.h"
#include "tools/lib/tool_bitmap.h"

namespace
{
using dumkin_test::ReadFileBytes;
using dumkin_test::temp_dir;
using dumkin_test::WriteFileBytes;

// Gives a colour in the same 0xAARRGGBB layout as picture::Pixels, so expected literals read alpha
// first: 0x094E4E4E is alpha 9 over grey 78. The casts to u32 keep an alpha of 128 or more from
// being shifted into the sign bit of an int.
u32 AuxPack(const qcolor& c)
{
    return u32(c.A) << 24 | u32(c.R) << 16 | u32(c.G) << 8 | c.B;
}

// Expected picture: 0xAARRGGBB per pixel, top row first.
struct picture
{
    s32 W, H;
    std::vector<u32> Pixels;
};

// A deterministic pattern with runs (for RLE) and single pixels.
u32 PatternValue(s32 x, s32 y, s32 Salt)
{
    // x / 3 is an integer division, so the constant comes in blocks of three equal pixels: on row
    // 0 at x 0 to 2 and 12 to 14, on row 1 at x 9 to 11. The block moves from row to row, so a
    // reader that mixes up rows is noticed.
    if ((x / 3 + y) % 4 == 0)
        return 7;
    // Callers pass the bit depth as Salt, which gives each depth its own picture. For x 3, y 0 and
    // Salt 8 this is (111 + 0 + 104) ^ 0 = 215.
    return u32((x * 37 + y * 91 + Salt * 13) ^ (x * y));
}

// Fixture: a BMP of the given depth and its expected colours.
std::vector<u8> MakeBMP(s32 W, s32 H, const tool_bmp_options& O, picture& Expected)
{
    // Builds the file and the expected colours from the same values in one pass. Pixels go to the
    // writer top row first and unpacked, one byte per index even at 4 bits; row order, padding,
    // nibble packing and run lengths are the writer's work.
    Expected = {W, H, {}};
    std::vector<u8> Pixels, Palette;
    // 16 entries at 4 bits and 256 at 8; deeper images have no palette, so the loop below does
    // nothing.
    const s32 nPal = O.Bits <= 8 ? 1 << O.Bits : 0;
    for (s32 i = 0; i < nPal; ++i)
    {
        // Three bytes per entry in the order blue, green, red. Entry 2 is 7, 253, 14 and is
        // expected as 0xFF0EFD07. Green differs for every index, so a wrong index cannot yield the
        // right colour.
        Palette.push_back(u8(i * 3 + 1));
        Palette.push_back(u8(255 - i));
        Palette.push_back(u8(i * 7));
    }
    for (s32 y = 0; y < H; ++y)
        for (s32 x = 0; x < W; ++x)
        {
            const u32 v = PatternValue(x, y, O.Bits);
            if (O.Bits <= 8)
            {
                // With ColorsUsed set, indices stay below it, because entries past that count are
                // not given to the file: for 20 colours the value 215 becomes index 15. Zero means
                // the full palette.
                const u32 Index = v % u32(O.ColorsUsed ? O.ColorsUsed : nPal);
                Pixels.push_back(u8(Index));
                Expected.Pixels.push_back(0xFF000000u | u32(Palette[Index * 3 + 2]) << 16 |
                                          u32(Palette[Index * 3 + 1]) << 8 | Palette[Index * 3]);
            }
            else
            {
                // The channels are derived differently so that swapped bytes show up. The repeated
                // value 7 gives B 7, G 0, R 35 and X 3.
                const u8 B = u8(v), G = u8(v >> 3), R = u8(v * 5), X = u8(v >> 1);
                Pixels.push_back(B);
                Pixels.push_back(G);
                Pixels.push_back(R);
                if (O.Bits == 32)
                    Pixels.push_back(X);
                // The fourth byte of a 32-bit BMP becomes alpha on conversion.
                Expected.Pixels.push_back(u32(O.Bits == 32 ? X : 255) << 24 | u32(R) << 16 | u32(G) << 8 | B);
            }
        }
    return tool_WriteBMP(W, H, O, Pixels, Palette);
}

// bTopLeft and bRLE change just how the writer stores the pixels; Expected is top row first in
// either case. That lets one comparison cover both row orders and both packings.
std::vector<u8> MakeTGA(s32 W, s32 H, s32 Bits, bool bRLE, bool bTopLeft, picture& Expected)
{
    Expected = {W, H, {}};
    std::vector<u8> Pixels;
    for (s32 y = 0; y < H; ++y)
        for (s32 x = 0; x < W; ++x)
        {
            const u32 v = PatternValue(x, y, Bits);
            if (Bits == 16)
            {
                // The multiplication wraps at 32 bits and scatters small pattern values over all
                // 16 bits. Bit 15 can therefore be set or clear, while the expected alpha is 255
                // either way: the reader must ignore that bit.
                const u16 p = u16(v * 2654435761u >> 7);
                Pixels.push_back(u8(p));
                Pixels.push_back(u8(p >> 8));
                // Widens 5 bits to 8 by repeating the top bits below, so that both ends of the
                // range are reached: 31 gives 248 | 7 = 255, 16 gives 132 and 0 stays 0.
                auto Five = [](u32 c) { return (c << 3) | (c >> 2); };
                Expected.Pixels.push_back(0xFF000000u | Five((p >> 10) & 31) << 16 | Five((p >> 5) & 31) << 8 |
                                          Five(p & 31));
            }
            else
            {
                const u8 B = u8(v), G = u8(v >> 2), R = u8(v * 3), A = u8(v >> 1);
                Pixels.push_back(B);
                Pixels.push_back(G);
                Pixels.push_back(R);
                if (Bits == 32)
                    Pixels.push_back(A);
                Expected.Pixels.push_back(u32(Bits == 32 ? A : 255) << 24 | u32(R) << 16 | u32(G) << 8 | B);
            }
        }
    return tool_WriteTGA(W, H, Bits, bRLE, bTopLeft, Pixels);
}

// Reads a TGA that SaveTGA wrote (18-byte header, top-left, B G R A).
picture ReadOwnTGA(const std::vector<u8>& Bytes)
{
    // A file shorter than its header comes back as a 0 x 0 picture, which then fails the size
    // comparison in CheckRoundTrip instead of being read out of bounds.
    picture P{0, 0, {}};
    if (Bytes.size() < 18)
        return P;
    P.W = Bytes[12] | Bytes[13] << 8;
    P.H = Bytes[14] | Bytes[15] << 8;
    // Type 2, 32 bits and descriptor 0x20 mean uncompressed true colour with the top row first.
    // The loop below relies on all three: it reads pixels straight through, with no row flip and
    // no packet decoding.
    EXPECT_EQ(Bytes[2], 2);
    EXPECT_EQ(Bytes[16], 32);
    EXPECT_EQ(Bytes[17], 0x20);
    EXPECT_EQ(Bytes.size(), size_t(18 + P.W * P.H * 4));
    // Bytes are stored blue, green, red, alpha. Testing i + 3 keeps a cut-off last pixel from
    // being read past the end.
    for (size_t i = 18; i + 3 < Bytes.size(); i += 4)
        P.Pixels.push_back(u32(Bytes[i + 3]) << 24 | u32(Bytes[i + 2]) << 16 | u32(Bytes[i + 1]) << 8 | Bytes[i]);
    return P;
}

// Loads a fixture through the front end, saves .qbmp, loads that, writes a
// TGA and compares its pixels with the expected picture.
void CheckRoundTrip(const std::vector<u8>& File, const char* pExt, const picture& Expected, s32 Format)
{
    // A failed ASSERT leaves this function but not the caller's loop, so the remaining rows of the
    // table still run; the caller's SCOPED_TRACE says which row failed.
    temp_dir Dir;
    const std::string In = Dir.File(std::string("in") + pExt);
    ASSERT_TRUE(WriteFileBytes(In, File));
    qbitmap Bm;
    ASSERT_EQ(auxbitmap_Load(&Bm, In.c_str()), 1);
    // The format is checked before anything is written, since the loader is expected to keep the
    // file's own depth and palette. The widening to 32 bits happens at the end, in SaveTGA.
    EXPECT_EQ(Bm.GetFormat(), Format);
    EXPECT_EQ(Bm.GetWidth(), Expected.W);
    EXPECT_EQ(Bm.GetHeight(), Expected.H);
    const std::string Q = Dir.File("mid.qbmp");
    ASSERT_EQ(auxbitmap_Save(&Bm, Q.c_str()), 1);
    // A second, empty bitmap is loaded from the .qbmp, so the final pixels can have come only
    // through the saved file, not from what Bm still holds.
    qbitmap Back;
    ASSERT_EQ(auxbitmap_Load(&Back, Q.c_str()), 1);
    const std::string Out = Dir.File("out.tga");
    ASSERT_EQ(Back.SaveTGA(Out.c_str()), 1);
    const picture Got = ReadOwnTGA(ReadFileBytes(Out));
    ASSERT_EQ(Got.W, Expected.W);
    ASSERT_EQ(Got.H, Expected.H);
    // Sizes are compared first because the linear index means the same pixel only when the widths
    // agree. The message turns it back into x and y: index 11 at width 9 is pixel 2, 1.
    for (size_t i = 0; i < Expected.Pixels.size(); ++i)
        ASSERT_EQ(Got.Pixels[i], Expected.Pixels[i]) << "pixel " << i % Expected.W << ", " << i / Expected.W;
}
} // namespace

TEST(AuxBitmapLoad, BMPConvertsToQBMPAndBackToTGAPixelExactly)
{
    struct row
    {
        const char* Name;
        s32 W, H;
        tool_bmp_options O;
        s32 Format;
    };
    // Used is left at 0 for a full palette, which is how MakeBMP reads ColorsUsed.
    auto Opt = [](s32 Bits, bool bRLE, bool bCore, s32 Used = 0) {
        tool_bmp_options O;
        O.Bits = Bits;
        O.bRLE = bRLE;
        O.bCoreHeader = bCore;
        O.ColorsUsed = Used;
        return O;
    };
    // BMP rows are padded to four bytes, and the widths meet different cases: 9 pixels at 4 bits
    // take 5 bytes padded to 8, with half a byte unused; 3 pixels at 24 bits take 9 padded to 12;
    // 5 take 15 padded to 16; 8 pixels at 8 bits need no padding. The 12-byte header has palette
    // entries of three bytes instead of four, so it is tried at each depth it is used with here.
    const row Rows[] = {
        {"4 bit", 9, 5, Opt(4, false, false), QBM_FMT_P4_URGB_8888},
        {"4 bit even width", 8, 3, Opt(4, false, false), QBM_FMT_P4_URGB_8888},
        {"4 bit RLE", 13, 6, Opt(4, true, false), QBM_FMT_P4_URGB_8888},
        {"8 bit", 7, 4, Opt(8, false, false), QBM_FMT_P8_URGB_8888},
        {"8 bit no padding", 8, 4, Opt(8, false, false), QBM_FMT_P8_URGB_8888},
        {"8 bit RLE", 21, 7, Opt(8, true, false), QBM_FMT_P8_URGB_8888},
        {"8 bit 20 colours", 5, 5, Opt(8, false, false, 20), QBM_FMT_P8_URGB_8888},
        {"24 bit width 3", 3, 4, Opt(24, false, false), QBM_FMT_24_BGR_888},
        {"24 bit width 5", 5, 2, Opt(24, false, false), QBM_FMT_24_BGR_888},
        {"32 bit", 6, 3, Opt(32, false, false), QBM_FMT_32_URGB_8888},
        {"12-byte header 8 bit", 6, 3, Opt(8, false, true), QBM_FMT_P8_URGB_8888},
        {"12-byte header 24 bit", 7, 3, Opt(24, false, true), QBM_FMT_24_BGR_888},
        {"12-byte header 4 bit", 11, 3, Opt(4, false, true), QBM_FMT_P4_URGB_8888},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        picture Expected;
        std::vector<u8> File = MakeBMP(r.W, r.H, r.O, Expected);
        CheckRoundTrip(File, ".bmp", Expected, r.Format);
    }
}

TEST(AuxBitmapLoad, TGAConvertsToQBMPAndBackToTGAPixelExactly)
{
    struct row
    {
        const char* Name;
        s32 W, H, Bits;
        bool bRLE, bTopLeft;
        s32 Format;
    };
    // The depth alone decides the format: 32 bits carry alpha, 24 bits are plain colour and 16
    // bits load as a format whose top bit is unused. Origin and run-length packing must leave no
    // trace in the result.
    const row Rows[] = {
        {"type 2, 32 bit, bottom-left", 5, 4, 32, false, false, QBM_FMT_32_ARGB_8888},
        {"type 2, 32 bit, top-left", 5, 4, 32, false, true, QBM_FMT_32_ARGB_8888},
        {"type 2, 24 bit", 3, 3, 24, false, false, QBM_FMT_24_BGR_888},
        {"type 2, 16 bit", 4, 2, 16, false, true, QBM_FMT_16_URGB_1555},
        {"type 10, 32 bit, bottom-left", 19, 5, 32, true, false, QBM_FMT_32_ARGB_8888},
        {"type 10, 24 bit, top-left", 17, 4, 24, true, true, QBM_FMT_24_BGR_888},
        {"type 10, 16 bit", 9, 9, 16, true, false, QBM_FMT_16_URGB_1555},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        picture Expected;
        std::vector<u8> File = MakeTGA(r.W, r.H, r.Bits, r.bRLE, r.bTopLeft, Expected);
        CheckRoundTrip(File, ".tga", Expected, r.Format);
    }
}

TEST(AuxBitmapLoad, ReaderDetails)
{
    // 20 colours used: the rest of the palette is zero.
    picture Expected;
    tool_bmp_options O;
    O.Bits = 8;
    O.ColorsUsed = 20;
    std::vector<u8> File = MakeBMP(4, 4, O, Expected);
    qbitmap Bm;
    ASSERT_EQ(auxbitmap_LoadBMPMemory(&Bm, File.data(), File.size(), "20"), 1);
    // The palette is allocated at its full 256 x 4 = 1024 bytes although 20 entries are used, so
    // any 8-bit index in a file stays inside it.
    EXPECT_EQ(Bm.GetClutSize(), 1024);
    // Entry 19 is the last one in use and is opaque. From byte 80 on everything must be zero,
    // alpha included, rather than left uninitialised.
    EXPECT_EQ(Bm.GetClut()[19 * 4 + 3], 255);
    for (s32 i = 20 * 4; i < 1024; ++i)
        ASSERT_EQ(Bm.GetClut()[i], 0) << i;

    // The pixel offset of the file header is not used.
    std::vector<u8> Moved = File;
    // Byte 10 is the low byte of the offset field. Changing it must not make the load fail, as the
    // reader finds the pixels by walking past the headers and the palette.
    Moved[10] = 0xFF;
    ASSERT_EQ(auxbitmap_LoadBMPMemory(&Bm, Moved.data(), Moved.size(), "offset"), 1);

    // A run packet 0x83 gives four equal pixels.
    std::vector<u8> TGA = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 24, 0x20, 0x83, 1, 2, 3};
    // The top bit of 0x83 marks a run and the low seven bits hold its length less one: 3 + 1 = 4,
    // the whole 4 x 1 image. The bytes 1, 2, 3 are blue, green and red, hence 0xFF030201.
    ASSERT_EQ(auxbitmap_LoadTGAMemory(&Bm, TGA.data(), TGA.size(), "run"), 1);
    for (s32 x = 0; x < 4; ++x)
    {
        qcolor C;
        Bm.GetPixelColor(&C, x, 0);
        EXPECT_EQ(AuxPack(C), 0xFF030201u) << x;
    }

    // Descriptor 0x20 keeps the rows; 0x00 reverses them. An identification
    // field and a colour map are skipped.
    std::vector<u8> Two = {4, 1, 2, 0, 0, 2, 0, 24, 0, 0, 0, 0, 1, 0, 2, 0, 24, 0x20,
                           'a', 'b', 'c', 'd', 9, 9, 9, 9, 9, 9, 10, 11, 12, 20, 21, 22};
    // The pixels start at byte 28: 18 of header, 4 of identification and a colour map of 2 entries
    // at 24 bits, 6 bytes. Reading 9 or 'a' first would mean that one of the two was not skipped.
    ASSERT_EQ(auxbitmap_LoadTGAMemory(&Bm, Two.data(), Two.size(), "two"), 1);
    EXPECT_EQ(Bm.GetData()[0], 10);
    // Without bit 0x20 the first stored row is the bottom one, so the same bytes now put the
    // second stored row, starting with 20, at the top.
    Two[17] = 0;
    ASSERT_EQ(auxbitmap_LoadTGAMemory(&Bm, Two.data(), Two.size(), "two"), 1);
    EXPECT_EQ(Bm.GetData()[0], 20);

    // Run-length BMP: a delta, a run passing the row's end (skipped) and an
    // absolute run at 4 bits starting on a low nibble.
    std::vector<u8> Packets = {2, 0x11, 0, 2, 1, 0, 5, 0x22, 0, 0, 1, 0x33, 0, 3, 0xAB, 0xC0, 0, 1};
    tool_bmp_options R4;
    R4.Bits = 4;
    std::vector<u8> Head = tool_WriteBMP(4, 2, R4, std::vector<u8>(8, 0), {});
    // Cuts off the uncompressed pixels and keeps the 118 bytes of headers and 16-entry palette, so
    // the hand-written packets follow where the reader expects pixel data.
    Head.resize(14 + 40 + 16 * 4);
    Head[30] = 2; // RLE4
    Head.insert(Head.end(), Packets.begin(), Packets.end());
    ASSERT_EQ(auxbitmap_LoadBMPMemory(&Bm, Head.data(), Head.size(), "rle4"), 1);
    // Bottom row (stored last): 1 1 0 0; then the delta moved to (3, 1) where
    // the run of 5 does not fit; the top row: 3 A B C.
    const u8 Want[4] = {0x3A, 0xBC, 0x11, 0x00};
    // At 4 bits the left pixel is the high nibble, so 3 A B C packs to 0x3A 0xBC. The absolute run
    // starts at x 1, which means its nibbles straddle the bytes of the target. Pixels skipped by
    // the delta and the refused run read as 0.
    EXPECT_EQ(0, std::memcmp(Bm.GetData(), Want, 4));
}

TEST(AuxBitmapLoad, BadFilesAreRefusedAndLeaveTheBitmap)
{
    picture Expected;
    tool_bmp_options O8;
    O8.Bits = 8;
    const std::vector<u8> BMP8 = MakeBMP(5, 3, O8, Expected);
    // The same options are used again with run lengths switched on. Expected is overwritten by
    // every call and not looked at here; only the file bytes matter.
    O8.bRLE = true;
    const std::vector<u8> RLE8 = MakeBMP(16, 3, O8, Expected);
    const std::vector<u8> TGA = MakeTGA(4, 4, 32, false, false, Expected);
    const std::vector<u8> TGA10 = MakeTGA(8, 2, 24, true, false, Expected);

    struct row
    {
        const char* Name;
        const std::vector<u8>* pBase;
        bool bBMP;
        // At and Bytes patch the base file, Keep shortens it. A row that uses just one of them
        // leaves the other at NONE or 0.
        size_t At;  // byte to change (SIZE_MAX: none)
        std::vector<u8> Bytes;
        size_t Keep; // bytes kept (0: all)
    };
    const size_t NONE = size_t(-1);
    // Offsets follow the file layouts. BMP pixels begin at 54 + 1024 = 1078; three rows of 5
    // pixels padded to 8 need 24 bytes, so keeping 15 is too few. The height bytes FD FF FF FF are
    // -3, and the width 0, 0, 1, 0 is 65536. The 24, 0, 1 written at byte 28 sets the depth and,
    // two bytes on, the compression. The 4 x 4 TGA needs 64 pixel bytes and gets 63; packet 0xFF
    // asks for 128 pixels in an image of 16.
    const row Rows[] = {
        {"BMP truncated header", &BMP8, true, NONE, {}, 10},
        {"BMP wrong signature", &BMP8, true, 0, {'X'}, 0},
        {"BMP info size 56", &BMP8, true, 14, {56}, 0},
        {"BMP 16 bits", &BMP8, true, 28, {16}, 0},
        {"BMP 1 bit", &BMP8, true, 28, {1}, 0},
        {"BMP two planes", &BMP8, true, 26, {2}, 0},
        {"BMP RLE8 with 24 bits", &BMP8, true, 28, {24, 0, 1}, 0},
        {"BMP bit-field compression", &BMP8, true, 30, {3}, 0},
        {"BMP negative height", &BMP8, true, 22, {0xFD, 0xFF, 0xFF, 0xFF}, 0},
        {"BMP width past 16 bits", &BMP8, true, 18, {0, 0, 1, 0}, 0},
        {"BMP huge size", &BMP8, true, 18, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0}, 0},
        {"BMP short palette", &BMP8, true, NONE, {}, 54 + 500},
        {"BMP short pixels", &BMP8, true, NONE, {}, 0 + 54 + 1024 + 15},
        {"BMP RLE without end", &RLE8, true, NONE, {}, 0 + 54 + 1024 + 6},
        {"BMP RLE absolute run past the data", &RLE8, true, NONE, {}, 0 + 54 + 1024 + 1},
        {"TGA truncated header", &TGA, false, NONE, {}, 17},
        {"TGA colour-mapped type", &TGA, false, 2, {1}, 0},
        {"TGA 8 bits", &TGA, false, 16, {8}, 0},
        {"TGA zero width", &TGA, false, 12, {0, 0}, 0},
        {"TGA width past 32767", &TGA, false, 12, {0, 0x80}, 0},
        {"TGA short pixels", &TGA, false, NONE, {}, 18 + 63},
        {"TGA identification past the end", &TGA, false, 0, {255}, 0},
        {"TGA RLE short", &TGA10, false, NONE, {}, 20},
        {"TGA RLE packet past the image", &TGA10, false, 18, {0xFF}, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        // Each row works on its own copy, so one row's damage does not reach the next.
        std::vector<u8> Bytes = *r.pBase;
        if (r.At != NONE)
            for (size_t i = 0; i < r.Bytes.size(); ++i)
                Bytes[r.At + i] = r.Bytes[i];
        if (r.Keep)
            Bytes.resize(r.Keep);
        qbitmap Bm;
        // The bitmap starts with a picture, not empty, so that a reader which frees or replaces
        // the target before it has accepted the file is caught by the changed data pointer.
        auxbitmap_SetDefault(&Bm);
        const u8* pBefore = Bm.GetData();
        const s32 Result = r.bBMP ? auxbitmap_LoadBMPMemory(&Bm, Bytes.data(), Bytes.size(), r.Name)
                                  : auxbitmap_LoadTGAMemory(&Bm, Bytes.data(), Bytes.size(), r.Name);
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(Bm.GetData(), pBefore);
    }
}

TEST(AuxBitmapFrontEnd, ExtensionsPlaceholderAndOptions)
{
    temp_dir Dir;
    picture Expected;
    const std::vector<u8> TGA = MakeTGA(2, 2, 24, false, true, Expected);
    ASSERT_TRUE(WriteFileBytes(Dir.File("floor.TGA"), TGA));
    ASSERT_TRUE(WriteFileBytes(Dir.File("floor.tga"), TGA));
    // The .png holds the same valid TGA bytes, so its refusal below comes from the extension, not
    // the content.
    ASSERT_TRUE(WriteFileBytes(Dir.File("floor.png"), TGA));
    qbitmap Bm;
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("floor.TGA").c_str()), 1);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_24_BGR_888);
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("floor.tga").c_str()), 1);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_24_BGR_888);
    // Unlike the memory readers, which leave the bitmap as it was, the front end returns 0 and
    // still fills in a placeholder 128 pixels wide. Callers can draw the bitmap after a failure
    // but must use the result to learn of it.
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("floor.png").c_str()), 0);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_P8_URGB_8888);
    EXPECT_EQ(Bm.GetWidth(), 128);
    // Neither block belongs to the bitmap: the placeholder's pixels and palette are shared, so a
    // bitmap showing it must not free or modify them.
    EXPECT_EQ(Bm.GetFlags() & (QBM_FLAG_DATA_OWNED | QBM_FLAG_CLUT_OWNED), 0u);
    // Greyscale and opaque.
    for (s32 i = 0; i < 256; ++i)
    {
        qcolor C;
        Bm.GetClutColor(&C, i);
        ASSERT_TRUE(C.R == C.G && C.G == C.B && C.A == 255) << i;
    }
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("missing.bmp").c_str()), 0);
    // Save refuses this extension; a TGA is written through SaveTGA instead.
    EXPECT_EQ(auxbitmap_Save(&Bm, Dir.File("x.tga").c_str()), 0);

    // "[A]": 32-bit gains alpha from colour, 24-bit stays.
    tool_bmp_options O;
    O.Bits = 32;
    std::vector<u8> Pix = {30, 60, 90, 0};
    ASSERT_TRUE(WriteFileBytes(Dir.File("glass[A].bmp"), tool_WriteBMP(1, 1, O, Pix, {})));
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("glass[A].bmp").c_str()), 1);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_32_ARGB_8888);
    qcolor C;
    Bm.GetPixelColor(&C, 0, 0);
    // Blue 30, green 60 and red 90 stay as they are, and alpha becomes 60 (0x3C), which is the
    // mean of the three. The stored fourth byte, 0, is not used.
    EXPECT_EQ(AuxPack(C), 0x3C5A3C1Eu);
    O.Bits = 24;
    Pix.resize(3);
    ASSERT_TRUE(WriteFileBytes(Dir.File("glass[a].bmp"), tool_WriteBMP(1, 1, O, Pix, {})));
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("glass[a].bmp").c_str()), 1);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_24_BGR_888);

    // The option on the placeholder works on a copy: the shared picture
    // keeps its palette.
    EXPECT_EQ(auxbitmap_Load(&Bm, Dir.File("none[A].png").c_str()), 0);
    // The format with alpha has the number just below its twin without, as in the pairs 45 to 44
    // and 71 to 70 in the tests further down.
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_P8_URGB_8888 - 1);
    qbitmap Fresh;
    auxbitmap_SetDefault(&Fresh);
    EXPECT_EQ(Fresh.GetClut()[3], 255);
    // A fresh placeholder with an opaque first entry and a different palette address shows that
    // the alpha was written to a private copy.
    EXPECT_NE(Fresh.GetClut(), Bm.GetClut());

    // LoadForPC converts the placeholder too.
    EXPECT_EQ(auxbitmap_LoadForPC(&Bm, Dir.File("none.png").c_str()), 0);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_32_ARGB_8888);
}

TEST(AuxBitmapFrontEnd, ConvertForPC)
{
    struct row
    {
        s32 From, To;
    };
    // The target keeps enough bits for the source: 24 and 32-bit formats and 4444 go to 32 bits,
    // while 16-bit ones keep their depth and just have their channels reordered. A palette is
    // expanded to direct colour at the depth of its entries, so P8_RGB_565 becomes 16 bits and
    // P4_URGB_8888 becomes 32.
    const row Rows[] = {
        {QBM_FMT_32_ARGB_8888, QBM_FMT_32_ARGB_8888}, {QBM_FMT_16_URGB_1555, QBM_FMT_16_URGB_1555},
        {QBM_FMT_32_RGBA_8888, QBM_FMT_32_ARGB_8888}, {QBM_FMT_24_RGB_888, QBM_FMT_32_ARGB_8888},
        {QBM_FMT_16_RGBA_4444, QBM_FMT_32_ARGB_8888}, {QBM_FMT_P8_RGB_565, QBM_FMT_16_RGB_565},
        {QBM_FMT_16_BGR_565, QBM_FMT_16_RGB_565},     {QBM_FMT_16_RGBA_5551, QBM_FMT_16_ARGB_1555},
        {QBM_FMT_16_BGRU_5551, QBM_FMT_16_URGB_1555}, {QBM_FMT_P4_URGB_8888, QBM_FMT_32_ARGB_8888},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(qbitmap_GetFormat(r.From).Name);
        const qbitmap_format& F = qbitmap_GetFormat(r.From);
        qbitmap Bm;
        // 64 bytes hold 4 x 4 pixels at 32 bits, the deepest format in the table; shallower ones
        // use part of them.
        u8* p = static_cast<u8*>(q_malloc(4 * 4 * 4));
        std::memset(p, 0, 64);
        u8* pClut = nullptr;
        if (F.bClut)
        {
            pClut = static_cast<u8*>(q_malloc(1024));
            std::memset(pClut, 0, 1024);
        }
        // The two ones hand the blocks over to the bitmap, which is why they come from q_malloc
        // and are not freed here. The conversion can then replace them.
        Bm.Setup(r.From, 4, 4, 1, p, 1, pClut);
        auxbitmap_ConvertForPC(&Bm);
        EXPECT_EQ(Bm.GetFormat(), r.To);
    }
}

TEST(AuxBitmapTargets, HalfAlphaAndTiledTargets)
{
    auto Make = [](qbitmap& Bm, s32 Format, u8 Fill) {
        const qbitmap_format& F = qbitmap_GetFormat(Format);
        u8* p = static_cast<u8*>(q_malloc(8 * 8 * 4));
        std::memset(p, Fill, 256);
        u8* pClut = nullptr;
        if (F.bClut)
        {
            pClut = static_cast<u8*>(q_malloc(1024));
            std::memset(pClut, Fill, 1024);
        }
        // As in ConvertForPC, the bitmap takes ownership of both blocks. Every byte has the same
        // value, so a byte that differs afterwards was changed by the conversion.
        Bm.Setup(Format, 8, 8, 1, p, 1, pClut);
    };
    qbitmap Bm;
    Make(Bm, QBM_FMT_32_ABGR_8888, 0xFF);
    auxbitmap_ConvertForHalfAlphaTarget(&Bm);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_32_ABGR_8888);
    EXPECT_EQ(Bm.GetData()[3], 127);
    EXPECT_EQ(Bm.GetData()[2], 255);
    // Halving is not idempotent: alpha goes 255, 127, 63. A bitmap must be converted once, as
    // nothing in it tells the function that it has been halved already.
    auxbitmap_ConvertForHalfAlphaTarget(&Bm);
    EXPECT_EQ(Bm.GetData()[3], 63);

    struct row
    {
        s32 From, HalfAlpha, Tiled;
    };
    // The first target wants red in the low bits, the second keeps red, green, blue order.
    // ARGB_4444 shows the cost: it is reduced to one alpha bit for the first and loses alpha
    // altogether for the second. 24-bit colour is widened to 32 for both.
    const row Rows[] = {
        {QBM_FMT_16_RGB_565, QBM_FMT_16_UBGR_1555, QBM_FMT_16_RGB_565},
        {QBM_FMT_16_ARGB_4444, QBM_FMT_16_ABGR_1555, QBM_FMT_16_RGB_565},
        {QBM_FMT_24_RGB_888, QBM_FMT_32_UBGR_8888, QBM_FMT_32_RGBU_8888},
        {QBM_FMT_P8_ARGB_8888, QBM_FMT_P8_ABGR_8888, QBM_FMT_P8_RGBA_8888},
        {QBM_FMT_P8_URGB_8888, QBM_FMT_P8_UBGR_8888, QBM_FMT_P8_RGBU_8888},
        {QBM_FMT_P4_ARGB_8888, QBM_FMT_P4_ABGR_8888, QBM_FMT_P4_RGBA_8888},
        {QBM_FMT_32_ARGB_8888, QBM_FMT_32_ABGR_8888, QBM_FMT_32_RGBA_8888},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(qbitmap_GetFormat(r.From).Name);
        // Each conversion rewrites its bitmap in place, so every target starts from its own copy.
        qbitmap A, T;
        Make(A, r.From, 0xFF);
        Make(T, r.From, 0xFF);
        auxbitmap_ConvertForHalfAlphaTarget(&A);
        EXPECT_EQ(A.GetFormat(), r.HalfAlpha);
        auxbitmap_ConvertForTiledTarget(&T, 0);
        EXPECT_EQ(T.GetFormat(), r.Tiled);
        EXPECT_FALSE(T.GetFlags() & QBM_FLAG_TILED);
    }

    // 24-bit RGB becomes 32_UBGR_8888 with its U byte halved.
    Make(Bm, QBM_FMT_24_RGB_888, 0x10);
    auxbitmap_ConvertForHalfAlphaTarget(&Bm);
    // The pixels were filled with 0x10, so 127 cannot come from them: the fourth byte is added as
    // 255 when the image is widened and then halved.
    EXPECT_EQ(Bm.GetData()[3], 127);
    // 8-bit palettes are halved and swizzled.
    Make(Bm, QBM_FMT_P8_ABGR_8888, 0xFF);
    auxbitmap_ConvertForHalfAlphaTarget(&Bm);
    // All entries are equal before the call, so it does not matter which of them the swizzle moved
    // to the last place.
    EXPECT_EQ(Bm.GetClut()[255 * 4 + 3], 127);
    EXPECT_TRUE(Bm.GetFlags() & QBM_FLAG_CLUT_SWIZZLED);

    Make(Bm, QBM_FMT_32_ARGB_8888, 0x40);
    auxbitmap_ConvertForTiledTarget(&Bm, 1);
    EXPECT_TRUE(Bm.GetFlags() & QBM_FLAG_TILED);
}

TEST(AuxBitmapOps, ColourOperations)
{
    auto Make = [](qbitmap& Bm, s32 Format, s32 W, s32 H) {
        const qbitmap_format& F = qbitmap_GetFormat(Format);
        // Four bytes a pixel suffice for every format used in this test. Zeroed pixels and
        // palettes matter: the key colour and gradient checks below count on black wherever no
        // colour was set.
        u8* p = static_cast<u8*>(q_malloc(W * H * 4));
        std::memset(p, 0, size_t(W * H * 4));
        u8* pClut = nullptr;
        if (F.bClut)
        {
            pClut = static_cast<u8*>(q_malloc(1024));
            std::memset(pClut, 0, 1024);
        }
        Bm.Setup(Format, W, H, 1, p, 1, pClut);
    };
    qbitmap Bm;
    qcolor C;
    Make(Bm, QBM_FMT_32_ARGB_8888, 2, 1);
    Bm.SetPixelColor(qcolor(255, 0, 0, 9), 0, 0);
    Bm.SetPixelColor(qcolor(0, 255, 0, 9), 1, 0);
    // Taken before the first call, because Saturate works in place and the second check needs the
    // original red.
    qbitmap Copy(Bm);
    auxbitmap_Saturate(&Bm, 0);
    Bm.GetPixelColor(&C, 0, 0);
    // Factor 0 leaves just the brightness: full red becomes grey 78, about 0.31 of 255. Alpha 9 is
    // untouched.
    EXPECT_EQ(AuxPack(C), 0x094E4E4Eu);
    // A factor above 1 pushes the channels away from grey, which would take red over 255 and green
    // below 0. Both must be clamped, not wrapped.
    auxbitmap_Saturate(&Copy, 2);
    Copy.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.G, 0);
    EXPECT_EQ(C.R, 255);

    // Key colour alpha.
    Make(Bm, QBM_FMT_16_RGB_565, 2, 2);
    // RGB_565 has no twin with alpha to move to, so the call returns 0 and changes nothing.
    EXPECT_EQ(auxbitmap_SetKeyColorAlpha(&Bm, qcolor(0, 0, 0, 0), 0), 0);
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_16_RGB_565);
    Make(Bm, 45 /* P8_BGRU_5551 */, 2, 2);
    Bm.SetClutColor(qcolor(255, 0, 255, 0), 3);
    // In a paletted image the key is looked for among the palette entries: entry 3 matches and
    // gets alpha 0, the black entry 2 becomes opaque.
    EXPECT_EQ(auxbitmap_SetKeyColorAlpha(&Bm, qcolor(255, 0, 255, 0), 0), 1);
    EXPECT_EQ(Bm.GetFormat(), 44);
    Bm.GetClutColor(&C, 3);
    EXPECT_EQ(C.A, 0);
    Bm.GetClutColor(&C, 2);
    EXPECT_EQ(C.A, 255);
    Make(Bm, QBM_FMT_32_URGB_8888, 2, 1);
    Bm.SetPixelColor(qcolor(9, 9, 9, 0), 0, 0); // U bytes written as ones read as opaque
    Bm.SetPixelColor(qcolor(1, 2, 3, 0), 1, 0);
    // The last argument is the alpha given to matching pixels, here 7, so the result is
    // 0x07010203.
    EXPECT_EQ(auxbitmap_SetKeyColorAlpha(&Bm, qcolor(1, 2, 3, 0), 7), 1);
    Bm.GetPixelColor(&C, 1, 0);
    EXPECT_EQ(AuxPack(C), 0x07010203u);
    Bm.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.A, 255);

    // Gradient of a flat image.
    Make(Bm, QBM_FMT_32_ARGB_8888, 3, 3);
    qbitmap G;
    auxbitmap_MakeGradientMap(&G, &Bm, 2);
    EXPECT_EQ(G.GetFormat(), QBM_FMT_32_RGBA_8888);
    G.GetPixelColor(&C, 1, 2);
    // With mode 2 a flat area has both slopes at the middle value 127, in green and blue. Mode 1
    // stores the plain difference, so flat is 0 and a negative slope wraps into the upper half of
    // the byte.
    EXPECT_EQ(AuxPack(C), 0x00007F7Fu);
    auxbitmap_MakeGradientMap(&G, &Bm, 1);
    G.GetPixelColor(&C, 1, 2);
    EXPECT_EQ(AuxPack(C), 0u);
    // A slope: heights 0, 10, 20 across, wrapping at the edges.
    for (s32 y = 0; y < 3; ++y)
        for (s32 x = 0; x < 3; ++x)
            Bm.SetPixelColor(qcolor(u8(x * 10), 0, 0, 255), x, y);
    auxbitmap_MakeGradientMap(&G, &Bm, 1);
    G.GetPixelColor(&C, 1, 0);
    // The slope is the left neighbour less the right one: 0 - 20, stored as 236. At x 0 the left
    // neighbour wraps round to x 2, giving 20 - 10.
    EXPECT_EQ(C.G, u8(0 - 20));
    G.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.G, 10); // 20 - 10

    // Extraction.
    Make(Bm, QBM_FMT_32_ARGB_8888, 2, 1);
    Bm.SetPixelColor(qcolor(10, 200, 30, 40), 0, 0);
    qbitmap E;
    auxbitmap_ExtractMaxI8(&E, &Bm);
    EXPECT_EQ(E.GetFormat(), QBM_FMT_I8);
    EXPECT_EQ(E.GetData()[0], 200);
    auxbitmap_ExtractAlphaI8(&E, &Bm);
    EXPECT_EQ(E.GetData()[0], 40);
    auxbitmap_ExtractBlueGrey(&E, &Bm);
    EXPECT_EQ(E.GetFormat(), QBM_FMT_24_RGB_888);
    E.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(AuxPack(C), 0xFF1E1E1Eu);
    auxbitmap_ExtractRGB(&E, &Bm);
    E.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(AuxPack(C), 0xFF0AC81Eu);
    auxbitmap_RedToAlpha(&E, &Bm);
    E.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(AuxPack(C), 0x0A0AC81Eu);
    qbitmap Alpha;
    Make(Alpha, QBM_FMT_32_ARGB_8888, 2, 1);
    Alpha.SetPixelColor(qcolor(77, 0, 0, 66), 0, 0);
    // The last argument picks the source channel in Alpha: 1 takes its red, 77 (0x4D), and 0 takes
    // its alpha, 66. The alpha of 40 in Bm itself is dropped in both cases.
    auxbitmap_CombineAlpha(&E, &Bm, &Alpha, 1);
    EXPECT_EQ(E.GetFormat(), QBM_FMT_32_RGBA_8888);
    E.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(AuxPack(C), 0x4D0AC81Eu);
    auxbitmap_CombineAlpha(&E, &Bm, &Alpha, 0);
    E.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.A, 66);

    // Threshold: a transparent pixel among opaque blue becomes transparent
    // blue.
    Make(Bm, QBM_FMT_32_ARGB_8888, 3, 3);
    for (s32 y = 0; y < 3; ++y)
        for (s32 x = 0; x < 3; ++x)
            Bm.SetPixelColor(qcolor(0, 0, 255, 255), x, y);
    Bm.SetPixelColor(qcolor(9, 9, 9, 0), 1, 1);
    auxbitmap_ThresholdAlpha(&Bm, 128);
    Bm.GetPixelColor(&C, 1, 1);
    // The pixel keeps alpha 0 but trades its own colour 9, 9, 9 for that of its opaque neighbours,
    // so that filtering across the edge does not blend in a foreign colour.
    EXPECT_EQ(AuxPack(C), 0x000000FFu);
    Bm.GetPixelColor(&C, 0, 0);
    EXPECT_EQ(C.A, 255);
}

TEST(AuxBitmapOps, AlphaFormatPairs)
{
    // A format that already has alpha maps to itself; 0 means there is no such twin or, for 73,
    // that the number lies past the last format.
    EXPECT_EQ(auxbitmap_GetAlphaFormat(2), 1);
    EXPECT_EQ(auxbitmap_GetAlphaFormat(1), 1);
    EXPECT_EQ(auxbitmap_GetAlphaFormat(71), 70);
    EXPECT_EQ(auxbitmap_GetAlphaFormat(12), 0);
    EXPECT_EQ(auxbitmap_GetAlphaFormat(73), 0);
    // Every pair is a format with alpha and its twin without.
    for (s32 f = 1; f <= 72; ++f)
    {
        const s32 t = auxbitmap_GetAlphaFormat(f);
        if (!t)
            continue;
        EXPECT_GT(qbitmap_GetFormat(t).Bits[QBM_A], 0) << f;
    }
}

TEST(AuxBitmapTool, ConvertCommand)
{
    temp_dir Dir;
    picture Expected;
    tool_bmp_options O;
    O.Bits = 24;
    ASSERT_TRUE(WriteFileBytes(Dir.File("in.bmp"), MakeBMP(40, 36, O, Expected)));
    const std::string In = Dir.File("in.bmp");

    // Format and mips into .qbmp.
    const std::string Q = Dir.File("out.qbmp");
    // The last three arguments are format, mip count and colour count, and -1 leaves a setting
    // alone. Eight mips are asked for, but the chain ends earlier when the levels become too
    // small, and that is not an error.
    ASSERT_EQ(tool_ConvertBitmap(In.c_str(), Q.c_str(), QBM_FMT_16_RGB_565, 8, -1), 0);
    qbitmap Bm;
    ASSERT_TRUE(tool_ReadBitmap(Bm, Q.c_str()));
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_16_RGB_565);
    // 40 x 36, 20 x 18, 10 x 9; a fourth level would need a parent of 18
    // pixels each way.
    EXPECT_EQ(Bm.GetNMips(), 2);
    EXPECT_EQ(Bm.GetMipWidth(2), 10);
    EXPECT_EQ(Bm.GetMipHeight(2), 9);

    // Quantised to 256 colours without alpha.
    ASSERT_EQ(tool_ConvertBitmap(In.c_str(), Q.c_str(), -1, -1, 256), 0);
    ASSERT_TRUE(tool_ReadBitmap(Bm, Q.c_str()));
    EXPECT_EQ(Bm.GetFormat(), QBM_FMT_P8_URGB_8888);
    EXPECT_EQ(Bm.GetClutSize(), 1024);

    // A TGA output is the 32-bit picture of level 0.
    const std::string T = Dir.File("out.tga");
    ASSERT_EQ(tool_ConvertBitmap(In.c_str(), T.c_str(), -1, 3, -1), 0);
    const picture Got = ReadOwnTGA(ReadFileBytes(T));
    // The three mips asked for have no place in a TGA: ReadOwnTGA checks that the file is exactly
    // header plus level 0.
    EXPECT_EQ(Got.Pixels, Expected.Pixels);

    // Refusals.
    EXPECT_EQ(tool_ConvertBitmap(In.c_str(), Dir.File("x.png").c_str(), -1, -1, -1), 2);
    EXPECT_EQ(tool_ConvertBitmap(In.c_str(), Q.c_str(), 73, -1, -1), 2);
    EXPECT_EQ(tool_ConvertBitmap(In.c_str(), Q.c_str(), -1, -1, 100), 2);
    EXPECT_EQ(tool_ConvertBitmap(Dir.File("missing.tga").c_str(), Q.c_str(), -1, -1, -1), 1);
    EXPECT_FALSE(tool_ReadBitmap(Bm, Dir.File("in.gif").c_str()));
}

TEST(AuxBitmapLoad, AllocationFailureIsARefusal)
{
    picture Expected;
    tool_bmp_options O;
    O.Bits = 8;
    const std::vector<u8> BMP = MakeBMP(4, 4, O, Expected);
    const std::vector<u8> TGA = MakeTGA(4, 4, 24, false, false, Expected);
    // The argument is how many allocations still succeed before one fails, and -1 switches this
    // off. The fixtures are built first so that they are not hit, and the count is set again
    // before each load.
    q_MemFailAfter(0);
    qbitmap Bm;
    EXPECT_EQ(auxbitmap_LoadBMPMemory(&Bm, BMP.data(), BMP.size(), "bmp"), 0);
    q_MemFailAfter(0);
    EXPECT_EQ(auxbitmap_LoadTGAMemory(&Bm, TGA.data(), TGA.size(), "tga"), 0);
    // The row buffer of a bottom-up TGA is the second allocation.
    q_MemFailAfter(1);
    EXPECT_EQ(auxbitmap_LoadTGAMemory(&Bm, TGA.data(), TGA.size(), "tga"), 0);
    q_MemFailAfter(-1);
    EXPECT_EQ(Bm.GetData(), nullptr);

    // A .qbmp image: header only, 2 x 2 at 32 bits.
    std::vector<u8> Q(32 + 16, 0);
    Q[0] = 16, Q[8] = 2, Q[12] = 2, Q[16] = 2, Q[28] = QBM_FMT_32_ARGB_8888;
    q_MemFailAfter(0);
    EXPECT_EQ(Bm.LoadMemory(Q.data(), Q.size(), "qbmp"), 0);
    q_MemFailAfter(-1);
    // The same bytes load once allocations work again, so the refusal before came from the failed
    // allocation, not from the image.
    EXPECT_EQ(Bm.LoadMemory(Q.data(), Q.size(), "qbmp"), 1);
}
