// Reads arbitrary bytes as a TGA file; whatever loads must convert and
// read back safely.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    qbitmap Bm;
    if (!auxbitmap_LoadTGAMemory(&Bm, pData, Size, "fuzz"))
        return 0;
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
