// Reads arbitrary bytes as a TGA file; whatever loads must convert and
// read back safely.
#include <cstddef>
#include <cstdint>

#include "bitmap_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    qbitmap Bm;
    if (!auxbitmap_LoadTGAMemory(&Bm, pData, Size, "fuzz"))
        return 0;
    return bitmapfuzz_Exercise(Bm);
}
