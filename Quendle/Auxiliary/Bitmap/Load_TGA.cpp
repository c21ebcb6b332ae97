// TGA reader: uncompressed (type 2) and run-length (type 10) true colour.
//
// Header, 18 bytes, little-endian: u8 identification length, u8 colour-map
// type, u8 image type, u16 colour-map first index, u16 colour-map length,
// u8 colour-map entry bits, u16 x and y origin, u16 width, u16 height,
// u8 bits per pixel (16, 24 or 32), u8 descriptor (bit 5: top-left origin).
// Then the identification field, the colour map (skipped) and the pixels,
// B G R (A) per pixel. Run-length packets: header byte h; h & 0x80: one
// pixel repeated (h & 0x7F) + 1 times; else h + 1 literal pixels. Every
// packet is bounded by the image and the data.
#include <cstring>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"
#include "Quendle/Auxiliary/Bitmap/aux_bitmap_local.h"
#include "q_reader.h"

s32 auxbitmap_LoadTGAMemory(qbitmap* pBitmap, const void* pData, size_t Size, const char* pName)
{
    qreader r(pData, Size);
    auto Fail = [&](const char* pProblem) {
        q_DebugMsg("auxbitmap_LoadTGA - '%s': %s\n", pName, pProblem);
        return 0;
    };
    if (!r.Has(18))
        return Fail("short header");
    const u8 IDLength = r.ReadU8();
    const u8 MapType = r.ReadU8();
    const u8 Type = r.ReadU8();
    r.ReadU16();
    const u16 MapLength = r.ReadU16();
    const u8 MapBits = r.ReadU8();
    r.Skip(4);
    const s32 Width = r.ReadU16();
    const s32 Height = r.ReadU16();
    const s32 BitsPerPixel = r.ReadU8();
    const u8 Descriptor = r.ReadU8();

    if (!r.Skip(IDLength))
        return Fail("short identification field");
    if (MapType != 0 && !r.Skip(size_t(MapLength) * ((MapBits + 7) / 8)))
        return Fail("short colour map");
    if (Type != 2 && Type != 10)
        return Fail("only image types 2 and 10 are read");
    const s32 Bpp = (BitsPerPixel + 7) / 8;
    if (Bpp < 2 || Bpp > 4)
        return Fail("only 16, 24 and 32 bits per pixel are read");
    if (Width <= 0 || Height <= 0 || Width > 32767 || Height > 32767)
        return Fail("width or height outside 1..32767");
    const s64 nPixels = s64(Width) * Height;
    const s64 Bytes = nPixels * Bpp;
    if (Bytes > 0x7FFFFFFF)
        return Fail("image too large");

    // The data must be able to hold the image: raw pixels in full, packets
    // of at most 128 pixels each taking at least 1 + Bpp bytes.
    if ((Type == 2 && s64(r.Remaining()) < Bytes) ||
        (Type == 10 && s64(r.Remaining()) / (1 + Bpp) * 128 < nPixels))
        return Fail("pixel data ends early");

    u8* pPixels = static_cast<u8*>(q_malloc(s32(Bytes)));
    if (!pPixels)
        return Fail("out of memory");
    bool bOK = true;
    if (Type == 2)
        bOK = r.ReadBytes(pPixels, size_t(Bytes));
    else
    {
        s64 Done = 0;
        while (bOK && Done < nPixels)
        {
            if (!r.Has(1))
            {
                bOK = false;
                break;
            }
            const u8 h = r.ReadU8();
            const s64 Count = (h & 0x7F) + 1;
            if (Done + Count > nPixels)
            {
                bOK = false;
                break;
            }
            u8* pOut = pPixels + Done * Bpp;
            if (h & 0x80)
            {
                if (!r.Has(size_t(Bpp)))
                {
                    bOK = false;
                    break;
                }
                for (s64 i = 0; i < Count; ++i)
                    std::memcpy(pOut + i * Bpp, r.Here(), size_t(Bpp));
                r.Skip(size_t(Bpp));
            }
            else
                bOK = r.ReadBytes(pOut, size_t(Count * Bpp));
            Done += Count;
        }
    }
    if (!bOK)
    {
        q_free(pPixels);
        return Fail("pixel data ends early or a packet passes the image");
    }

    // Bottom-left origin: rows are stored bottom first.
    if (!(Descriptor & 0x20))
    {
        const size_t RowBytes = size_t(Width) * Bpp;
        u8* pTmp = static_cast<u8*>(q_malloc(s32(RowBytes)));
        if (!pTmp)
        {
            q_free(pPixels);
            return Fail("out of memory");
        }
        for (s32 y = 0; y < Height / 2; ++y)
        {
            u8* pA = pPixels + RowBytes * y;
            u8* pB = pPixels + RowBytes * (Height - 1 - y);
            std::memcpy(pTmp, pA, RowBytes);
            std::memcpy(pA, pB, RowBytes);
            std::memcpy(pB, pTmp, RowBytes);
        }
        q_free(pTmp);
    }
    const s32 Format = Bpp == 2 ? QBM_FMT_16_URGB_1555 : Bpp == 3 ? QBM_FMT_24_BGR_888 : QBM_FMT_32_ARGB_8888;
    pBitmap->Setup(Format, Width, Height, 1, pPixels, 0, nullptr, -1, 0);
    return 1;
}

s32 auxbitmap_LoadTGA(qbitmap* pBitmap, const char* pName)
{
    return auxbitmap_LoadFile(pBitmap, pName, auxbitmap_LoadTGAMemory);
}
