// Windows BMP reader.
//
// Layout, little-endian:
//   file header, 14 bytes: 'B' 'M', u32 file size, u32 reserved, u32 pixel
//     offset (not used: the palette and pixels follow the headers directly)
//   u32 information header size: 40 or 12
//   40: s32 width, s32 height (bottom-up; negative not read), u16 planes (1),
//       u16 bits (4, 8, 24, 32), u32 compression (0; 1 = RLE8 with 8 bits;
//       2 = RLE4 with 4 bits), u32 image size, s32 x and y resolution,
//       u32 colours used, u32 colours important; palette entries B G R x
//   12: u16 width, u16 height, u16 planes, u16 bits; palette entries B G R
//   pixels: rows bottom first, padded to 4 bytes, or run-length packets
// Width and height are limited to 32767 (the bitmap's 16-bit fields) and
// every run is bounded by its row and the image.
#include <cstring>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"
#include "Quendle/Auxiliary/Bitmap/aux_bitmap_local.h"
#include "q_reader.h"

namespace
{
struct bmp_image
{
    s32 Width = 0, Height = 0, Bits = 0, RowLen = 0;
    u8* pPixels = nullptr;
    s64 RowBytes = 0; // bytes of one buffer row

    // Row y counted from the bottom of the image, as the file stores them.
    u8* Row(s32 y) const { return pPixels + RowBytes * (Height - 1 - y); }
    void Put(s32 x, s32 y, u8 v) const
    {
        if (Bits == 8)
            Row(y)[x] = v;
        else
        {
            u8& b = Row(y)[x / 2];
            b = (x & 1) ? u8((b & 0xF0) | (v & 0xF)) : u8((b & 0x0F) | (v << 4));
        }
    }
};

// Run-length packets for 8 bits (units of bytes) and 4 bits (nibbles).
bool BMPDecodeRLE(qreader& r, const bmp_image& Img)
{
    s32 x = 0, y = 0;
    const bool b4 = Img.Bits == 4;
    for (;;)
    {
        if (!r.Has(2))
            return false;
        const s32 n = r.ReadU8();
        const u8 v = r.ReadU8();
        if (n > 0)
        {
            // A run that would pass the row's end or the image is skipped.
            const bool bFits = y < Img.Height && x + n <= Img.Width;
            for (s32 i = 0; bFits && i < n; ++i)
                Img.Put(x + i, y, b4 ? u8((i & 1) ? (v & 0xF) : (v >> 4)) : v);
            x += n;
            continue;
        }
        switch (v)
        {
        case 0: x = 0, ++y; break;
        case 1: return true;
        case 2:
            if (!r.Has(2))
                return false;
            x += r.ReadU8();
            y += r.ReadU8();
            break;
        default:
        {
            const s32 Count = v;
            const s32 Bytes = b4 ? (Count + 1) / 2 : Count;
            const s32 Padded = (Bytes + 1) & ~1;
            if (!r.Has(size_t(Padded)))
                return false;
            const u8* p = r.Here();
            const bool bFits = y < Img.Height && x + Count <= Img.Width;
            for (s32 i = 0; bFits && i < Count; ++i)
                Img.Put(x + i, y, b4 ? u8((i & 1) ? (p[i / 2] & 0xF) : (p[i / 2] >> 4)) : p[i]);
            r.Skip(size_t(Padded));
            x += Count;
            break;
        }
        }
        // Positions only grow; past the image nothing more can be written.
        if (x > 0xFFFF || y > 0xFFFF)
            x = 0xFFFF, y = 0xFFFF;
    }
}
} // namespace

s32 auxbitmap_LoadBMPMemory(qbitmap* pBitmap, const void* pData, size_t Size, const char* pName)
{
    qreader r(pData, Size);
    auto Fail = [&](const char* pProblem) {
        q_DebugMsg("auxbitmap_LoadBMP - '%s': %s\n", pName, pProblem);
        return 0;
    };
    if (!r.Has(18))
        return Fail("short header");
    const u8 M0 = r.ReadU8(), M1 = r.ReadU8();
    if (M0 != 'B' || M1 != 'M')
        return Fail("no BM signature");
    r.Skip(12);
    const u32 InfoSize = r.ReadU32();
    s32 Width, Height, Planes, Bits;
    u32 Compression = 0, ColorsUsed = 0;
    s32 EntryBytes;
    if (InfoSize == 40)
    {
        if (!r.Has(36))
            return Fail("short information header");
        Width = r.ReadS32();
        Height = r.ReadS32();
        Planes = r.ReadU16();
        Bits = r.ReadU16();
        Compression = r.ReadU32();
        r.Skip(12);
        ColorsUsed = r.ReadU32();
        r.Skip(4);
        EntryBytes = 4;
    }
    else if (InfoSize == 12)
    {
        if (!r.Has(8))
            return Fail("short information header");
        Width = r.ReadU16();
        Height = r.ReadU16();
        Planes = r.ReadU16();
        Bits = r.ReadU16();
        EntryBytes = 3;
    }
    else
        return Fail("unknown information header size");

    if (Planes != 1 || (Bits != 4 && Bits != 8 && Bits != 24 && Bits != 32))
        return Fail("only one plane of 4, 8, 24 or 32 bits is read");
    if (!(Compression == 0 || (Compression == 1 && Bits == 8) || (Compression == 2 && Bits == 4)))
        return Fail("unsupported compression");
    if (Width <= 0 || Height <= 0 || Width > 32767 || Height > 32767)
        return Fail("width or height outside 1..32767");

    bmp_image Img;
    Img.Width = Width;
    Img.Height = Height;
    Img.Bits = Bits;
    Img.RowLen = Bits == 4 ? (Width + 1) & ~1 : Width;
    Img.RowBytes = s64(Img.RowLen) * Bits / 8;
    const s64 PixelBytes = Img.RowBytes * Height;
    if (PixelBytes > 0x7FFFFFFF)
        return Fail("image too large");

    u8* pClut = nullptr;
    if (Bits <= 8)
    {
        const u32 nMax = 1u << Bits;
        const u32 nEntries = (ColorsUsed == 0 || ColorsUsed > nMax) ? nMax : ColorsUsed;
        if (!r.Has(size_t(nEntries) * EntryBytes))
            return Fail("short palette");
        pClut = static_cast<u8*>(q_malloc(s32(nMax * 4)));
        if (!pClut)
            return Fail("out of memory");
        std::memset(pClut, 0, nMax * 4);
        for (u32 i = 0; i < nEntries; ++i)
        {
            pClut[i * 4 + 0] = r.ReadU8();
            pClut[i * 4 + 1] = r.ReadU8();
            pClut[i * 4 + 2] = r.ReadU8();
            pClut[i * 4 + 3] = 255;
            if (EntryBytes == 4)
                r.Skip(1);
        }
    }

    // Uncompressed rows must all be there before the buffer is made.
    const s64 FileRow = ((s64(Width) * Bits + 31) / 32) * 4;
    const s64 Copy = (s64(Width) * Bits + 7) / 8;
    if (Compression == 0 && s64(r.Remaining()) < FileRow * (Height - 1) + Copy)
    {
        q_free(pClut);
        return Fail("pixel data ends early");
    }

    Img.pPixels = static_cast<u8*>(q_malloc(s32(PixelBytes)));
    if (!Img.pPixels)
    {
        q_free(pClut);
        return Fail("out of memory");
    }
    std::memset(Img.pPixels, 0, size_t(PixelBytes));
    bool bOK;
    if (Compression != 0)
        bOK = BMPDecodeRLE(r, Img);
    else
    {
        // File rows are padded to 4 bytes and stored bottom first; the last
        // row's padding may be missing.
        bOK = r.Has(size_t(FileRow * (Height - 1) + Copy));
        for (s32 y = 0; bOK && y < Height; ++y)
        {
            std::memcpy(Img.Row(y), r.Here() + FileRow * y, size_t(Copy));
            // A row of odd width at 4 bits keeps its last pixel alone in the
            // high nibble.
            if (Bits == 4 && (Width & 1))
                Img.Row(y)[Copy - 1] &= 0xF0;
        }
    }
    if (!bOK)
    {
        q_free(Img.pPixels);
        q_free(pClut);
        return Fail("pixel data ends early");
    }

    const s32 Format = Bits == 4    ? QBM_FMT_P4_URGB_8888
                       : Bits == 8  ? QBM_FMT_P8_URGB_8888
                       : Bits == 24 ? QBM_FMT_24_BGR_888
                                    : QBM_FMT_32_URGB_8888;
    pBitmap->Setup(Format, Width, Height, 1, Img.pPixels, pClut ? 1 : 0, pClut, Img.RowLen, 0);
    return 1;
}

s32 auxbitmap_LoadBMP(qbitmap* pBitmap, const char* pName)
{
    return auxbitmap_LoadFile(pBitmap, pName, auxbitmap_LoadBMPMemory);
}
