// Reads arbitrary bytes as a BMP file; whatever loads must convert and
// read back safely.
#include <cstddef>
#include <cstdint>

#include "bitmap_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    // Run-length images may legitimately be huge for their size (an early
    // end-of-image marker); keep the fuzzer's memory small by skipping
    // headers that announce more than 4M pixels.
    if (Size >= 26)
    {
        const bool bCore = pData[14] == 12;
        const s64 W = bCore ? (pData[18] | pData[19] << 8) : s32(pData[18] | pData[19] << 8 | pData[20] << 16 | u32(pData[21]) << 24);
        const s64 H = bCore ? (pData[20] | pData[21] << 8) : s32(pData[22] | pData[23] << 8 | pData[24] << 16 | u32(pData[25]) << 24);
        if (W * H > (s64(1) << 22) || W * H < -(s64(1) << 22))
            return 0;
    }
    qbitmap Bm;
    if (!auxbitmap_LoadBMPMemory(&Bm, pData, Size, "fuzz"))
        return 0;
    return bitmapfuzz_Exercise(Bm);
}
