// Reads arbitrary bytes as a .qbmp file; whatever loads must be safe to
// read at every pixel of every level, to convert and to copy.
#include <cstddef>
#include <cstdint>

#include "q_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    qbitmap Bm;
    if (!Bm.LoadMemory(pData, Size, "fuzz"))
        return 0;
    const s32 Format = Bm.GetFormat();
    if (Format < 1 || Format > QBM_FMT_LAST_CONVERTIBLE)
        return 0;
    qcolor C;
    s32 Sum = 0;
    for (s32 L = 0; L <= Bm.GetNMips(); ++L)
        for (s32 y = 0; y < Bm.GetMipHeight(L); ++y)
            for (s32 x = 0; x < Bm.GetMipWidth(L); ++x)
            {
                Bm.GetPixelColor(&C, x, y, L);
                Sum += C.R;
            }
    if (s64(Bm.GetPWidth()) * Bm.GetHeight() <= 1 << 16)
    {
        qbitmap Copy(Bm);
        Copy.ConvertFormat(Format == QBM_FMT_32_ARGB_8888 ? QBM_FMT_16_RGB_565 : QBM_FMT_32_ARGB_8888);
        Copy.BuildMips(2);
        if (Copy.GetWidth() > 0 && Copy.GetHeight() > 0)
            Copy.GetPixelColor(&C, 0, 0, Copy.GetNMips());
        Sum += C.G;
    }
    return Sum == -1;
}
