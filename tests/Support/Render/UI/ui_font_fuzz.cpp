// Fuzz target: the bitmap font's glyph table over arbitrary font bitmaps,
// either as .qbmp file images (first byte 0) or as raw 32-bit pixels with a
// width byte in front (first byte 1), then measuring text with the table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Support/Render/UI/ui_font.h"
#include "q_bitmap.h"
#include "q_debug.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    if (Size < 2 || Size > (1u << 20))
        return 0;
    qbitmap B;
    if (pData[0] == 0)
    {
        if (!B.LoadMemory(pData + 1, Size - 1, "fuzz.qbmp"))
            return 0;
    }
    else
    {
        const s32 W = pData[1] ? pData[1] : 1;
        const s32 Pixels = s32((Size - 2) / 4);
        const s32 H = Pixels / W;
        if (H <= 0)
            return 0;
        void* p = q_malloc(size_t(W) * size_t(H) * 4);
        std::memcpy(p, pData + 2, size_t(W) * size_t(H) * 4);
        B.Setup(QBM_FMT_32_ARGB_8888, W, H, TRUE, p, FALSE, nullptr);
    }
    ui_bitmap_font Font;
    Font.LoadBitmap(B);
    const ui_glyph_table& T = Font.GetTable();
    for (s32 c = 0; c < 256; ++c)
        if (T.Glyphs[c].w < 0 || T.Glyphs[c].x < 0 || T.Glyphs[c].x > B.GetWidth())
            __builtin_trap();
    irect R;
    Font.GetTextExtent(R, reinterpret_cast<const qwchar*>(u"The <P> quick\n\xe9t\xe9 <x> fox"));
    Font.WrapText(reinterpret_cast<const qwchar*>(u"The quick brown fox jumps"), {0, 0, 40, 40});
    Font.FitText(reinterpret_cast<const qwchar*>(u"The quick brown fox jumps"), {0, 0, 40, 40});
    return 0;
}
