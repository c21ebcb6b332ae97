// Shared check of the bitmap loader fuzz targets: whatever a loader accepted
// must read back pixel by pixel, and (when small) convert and build mips.
// Fuzz targets only; single-threaded.
#pragma once

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"

// Reads every pixel of Bm, then converts and mips it when it is small enough
// to keep the fuzzer fast. The result is the fuzz entry's return value: 0,
// but it depends on the pixel sum so that the reads are not optimised away.
inline int bitmapfuzz_Exercise(qbitmap& Bm)
{
    qcolor C;
    s32 Sum = 0;
    for (s32 y = 0; y < Bm.GetHeight(); ++y)
        for (s32 x = 0; x < Bm.GetWidth(); ++x)
        {
            Bm.GetPixelColor(&C, x, y, 0);
            Sum += C.B;
        }
    if (s64(Bm.GetPWidth()) * Bm.GetHeight() <= 1 << 16)
    {
        auxbitmap_ConvertForPC(&Bm);
        Bm.BuildMips(1);
    }
    return Sum == -1;
}
