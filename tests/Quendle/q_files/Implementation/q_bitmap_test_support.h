// Bitmap fixtures shared by the qbitmap test files (q_bitmap_*test.cpp).
// Test programs only; single-threaded.
#pragma once

#include <cstring>

#include "q_bitmap.h"
#include "q_memory.h"

// A bitmap of Format over its own zeroed pixels (with room for Mips levels)
// and, for palettised formats, its own zeroed palette.
inline void qbitmaptest_MakeBitmap(qbitmap& Bm, s32 Format, s32 W, s32 H, s32 Mips = 0)
{
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    qbitmap Probe;
    Probe.Setup(Format, W, H, 0, nullptr, 0, nullptr, -1, Mips);
    const s32 Size = Probe.GetDataSize();
    u8* p = static_cast<u8*>(q_malloc(Size));
    std::memset(p, 0, size_t(Size));
    u8* pClut = nullptr;
    if (F.bClut)
    {
        const s32 ClutSize = (1 << F.BPP) * F.BPC / 8;
        pClut = static_cast<u8*>(q_malloc(ClutSize));
        std::memset(pClut, 0, size_t(ClutSize));
    }
    Bm.Setup(Format, W, H, 1, p, 1, pClut, -1, Mips);
}
