// Whole-image operations that prepare textures: saturation, key-colour
// alpha, gradient maps from height maps, channel extraction, alpha from a
// second image and alpha hardening.
#include <cstring>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"

namespace
{
// Format ids in pairs: the variant with alpha first, its partner without alpha second. The numbers
// have to stay in step with the QBM_FMT_ ids.
const s32 s_AuxAlphaPairs[][2] = {
    {1, 2},   {3, 4},   {8, 9},   {10, 11}, {13, 14}, {15, 16}, {20, 21}, {22, 23},
    {25, 26}, {27, 28}, {32, 33}, {34, 35}, {37, 38}, {39, 40}, {44, 45}, {46, 47},
    {49, 50}, {51, 52}, {56, 57}, {58, 59}, {61, 62}, {63, 64}, {68, 69}, {70, 71},
};

// A new owned destination of the source's level-0 size, without mips.
void AuxSetupDestination(qbitmap* pDst, const qbitmap* pSrc, s32 Format)
{
    const s32 w = pSrc->GetMipWidth(0), h = pSrc->GetMipHeight(0);
    // Rows are packed without padding: 5 x 3 pixels at 24 bits take 45 bytes. The product is
    // formed in 64 bits so that large sizes do not overflow on the way.
    const s64 Bytes = s64(w) * h * qbitmap_GetFormat(Format).BPP / 8;
    void* p = q_malloc(s32(Bytes > 0 ? Bytes : 1));
    // An empty source still gets a one-byte block. The zero fill matters to
    // auxbitmap_MakeGradientMap, which returns this blank picture for a kind it does not know.
    std::memset(p, 0, size_t(Bytes > 0 ? Bytes : 1));
    pDst->Setup(Format, w, h, 1, p, 0, nullptr, -1, 0);
}

// Every pixel of the source's level 0 through a function of its colour.
template <typename FN>
void AuxExtract(qbitmap* pDst, const qbitmap* pSrc, s32 Format, FN Fn)
{
    // The destination gets its new pixels before the source is read, so pDst and pSrc must be
    // different bitmaps. Fn receives the colour and position and does the writing itself.
    AuxSetupDestination(pDst, pSrc, Format);
    const s32 w = pDst->GetWidth(), h = pDst->GetHeight();
    for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x)
        {
            qcolor C;
            pSrc->GetPixelColor(&C, x, y, 0);
            Fn(C, x, y);
        }
}

void AuxExtractGrey(qbitmap* pDst, const qbitmap* pSrc, s32 Channel)
{
    // A channel other than red, green or blue selects alpha. The chosen value goes into all three
    // colour channels.
    AuxExtract(pDst, pSrc, QBM_FMT_24_RGB_888, [&](const qcolor& C, s32 x, s32 y) {
        const u8 v = Channel == QBM_R ? C.R : Channel == QBM_G ? C.G : Channel == QBM_B ? C.B : C.A;
        pDst->SetPixelColor(qcolor(v, v, v, 255), x, y, 0);
    });
}

// Channel is one of the QBM_ channel ids, or negative for the largest of red, green and blue: (10,
// 200, 30) gives 200.
void AuxExtractI8(qbitmap* pDst, const qbitmap* pSrc, s32 Channel)
{
    AuxExtract(pDst, pSrc, QBM_FMT_I8, [&](const qcolor& C, s32 x, s32 y) {
        u8 v;
        if (Channel < 0)
            v = C.R > C.G ? (C.R > C.B ? C.R : C.B) : (C.G > C.B ? C.G : C.B);
        else
            v = Channel == QBM_R ? C.R : Channel == QBM_G ? C.G : Channel == QBM_B ? C.B : C.A;
        // Written straight into the data at one byte per pixel. This relies on AuxSetupDestination
        // packing the rows at exactly the width.
        pDst->GetData()[s64(y) * pDst->GetWidth() + x] = v;
    });
}

// Guards the per-pixel operations: there must be data, and the format must lie in the convertible
// range.
bool AuxHasPixels(const qbitmap* pBitmap)
{
    const s32 F = pBitmap->GetFormat();
    return pBitmap->GetData() && F >= 1 && F <= QBM_FMT_LAST_CONVERTIBLE;
}
} // namespace

// Either member of a pair gives the alpha variant, so 3 and 4 both return 3. A format outside the
// table, such as 5, returns 0.
s32 auxbitmap_GetAlphaFormat(s32 Format)
{
    for (const auto& Pair : s_AuxAlphaPairs)
        if (Format == Pair[0] || Format == Pair[1])
            return Pair[0];
    return 0;
}

void auxbitmap_Saturate(qbitmap* pBitmap, f32 S)
{
    if (!AuxHasPixels(pBitmap) || pBitmap->IsPalettised() || (pBitmap->GetFlags() & QBM_FLAG_TILED))
        return;
    // The three weights add up to 1, so greys keep their value apart from rounding. S = 1 leaves
    // colours alone, S = 0 gives pure grey and S above 1 strengthens them. Red 255 with S = 0
    // becomes 78 in all channels; with S = 2 it gives about 431 for red and -79 for green, which
    // Clamp brings to 255 and 0.
    const f32 d = (1 - S) * 0.3086f, e = (1 - S) * 0.6094f, c = (1 - S) * 0.082f;
    // Limits come before the cast, because converting an out-of-range float to an integer is
    // undefined. Fractions are cut off.
    auto Clamp = [](f32 v) { return u8(v < 0 ? 0 : v > 255 ? 255 : s32(v)); };
    // Level 0 is the picture itself and GetNMips counts the levels after it, hence the <=.
    for (s32 L = 0; L <= pBitmap->GetNMips(); ++L)
        for (s32 y = 0; y < pBitmap->GetMipHeight(L); ++y)
            for (s32 x = 0; x < pBitmap->GetMipWidth(L); ++x)
            {
                qcolor C;
                pBitmap->GetPixelColor(&C, x, y, L);
                const f32 R = C.R, G = C.G, B = C.B;
                qcolor Out(Clamp(R * (d + S) + G * e + B * c), Clamp(R * d + G * (e + S) + B * c),
                           Clamp(R * d + G * e + B * (c + S)), C.A);
                pBitmap->SetPixelColor(Out, x, y, L);
            }
}

s32 auxbitmap_SetKeyColorAlpha(qbitmap* pBitmap, qcolor Key, u8 Alpha)
{
    // Returns 0 for a format without an alpha variant. Otherwise the bitmap is converted even if
    // no pixel turns out to have the key colour, and the result is 1.
    const s32 Target = auxbitmap_GetAlphaFormat(pBitmap->GetFormat());
    if (!Target || !pBitmap->GetData())
        return 0;
    pBitmap->ConvertFormat(Target);
    if (pBitmap->IsPalettised())
    {
        const s32 n = 1 << pBitmap->GetBPP();
        // The second condition stops at the end of a short palette: with 32-bit entries and 64
        // bytes, i = 15 is the last one visited. Changing an entry affects every pixel that uses
        // it.
        for (s32 i = 0; i < n && (i + 1) * pBitmap->GetBPC() / 8 <= pBitmap->GetClutSize(); ++i)
        {
            qcolor C;
            pBitmap->GetClutColor(&C, i);
            if (C.R == Key.R && C.G == Key.G && C.B == Key.B)
            {
                C.A = Alpha;
                pBitmap->SetClutColor(C, i);
            }
        }
        return 1;
    }
    for (s32 L = 0; L <= pBitmap->GetNMips(); ++L)
        for (s32 y = 0; y < pBitmap->GetMipHeight(L); ++y)
            for (s32 x = 0; x < pBitmap->GetMipWidth(L); ++x)
            {
                qcolor C;
                pBitmap->GetPixelColor(&C, x, y, L);
                // Only red, green and blue are compared; the alpha of Key is ignored.
                if (C.R == Key.R && C.G == Key.G && C.B == Key.B)
                {
                    C.A = Alpha;
                    pBitmap->SetPixelColor(C, x, y, L);
                }
            }
    return 1;
}

void auxbitmap_MakeGradientMap(qbitmap* pDst, const qbitmap* pHeights, s32 Kind)
{
    AuxSetupDestination(pDst, pHeights, Kind == 2 ? QBM_FMT_32_RGBA_8888 : QBM_FMT_32_ARGB_8888);
    const s32 w = pDst->GetWidth(), h = pDst->GetHeight();
    if (Kind != 1 && Kind != 2 && Kind != 8)
        return;
    // Neighbours wrap around the edges.
    auto Height = [&](s32 x, s32 y) {
        // Adding the width first keeps the left neighbour of column 0 positive: with w = 128, x =
        // -1 gives 127 and x = 128 gives 0.
        x = s32(q_fmod(f32(x + w), f32(w)));
        y = s32(q_fmod(f32(y + h), f32(h)));
        qcolor C;
        pHeights->GetPixelColor(&C, x, y, 0);
        return C.R;
    };
    for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x)
        {
            // Differences are stored modulo 256: heights 10 and 20 give -10, kept as 246. Kind 2
            // adds 127, so the same slope becomes 373 - 256 = 117 and flat ground becomes 127. The
            // horizontal slope goes to green, the vertical one to blue.
            const u8 dx = u8(Height(x - 1, y) - Height(x + 1, y));
            const u8 dy = u8(Height(x, y - 1) - Height(x, y + 1));
            if (Kind == 2)
                pDst->SetPixelColor(qcolor(0, u8(dx + 127), u8(dy + 127), 0), x, y, 0);
            else
                pDst->SetPixelColor(qcolor(0, dx, dy, 0), x, y, 0);
        }
}

void auxbitmap_ExtractRGB(qbitmap* pDst, const qbitmap* pSrc)
{
    AuxExtract(pDst, pSrc, QBM_FMT_24_RGB_888,
               [&](const qcolor& C, s32 x, s32 y) { pDst->SetPixelColor(qcolor(C.R, C.G, C.B, 255), x, y, 0); });
}

void auxbitmap_ExtractAlphaGrey(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractGrey(pDst, pSrc, QBM_A); }
void auxbitmap_ExtractRedGrey(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractGrey(pDst, pSrc, QBM_R); }
void auxbitmap_ExtractGreenGrey(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractGrey(pDst, pSrc, QBM_G); }
void auxbitmap_ExtractBlueGrey(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractGrey(pDst, pSrc, QBM_B); }
// -1 asks AuxExtractI8 for the largest colour channel instead of a fixed one.
void auxbitmap_ExtractMaxI8(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractI8(pDst, pSrc, -1); }
void auxbitmap_ExtractAlphaI8(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractI8(pDst, pSrc, QBM_A); }
void auxbitmap_ExtractRedI8(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractI8(pDst, pSrc, QBM_R); }
void auxbitmap_ExtractGreenI8(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractI8(pDst, pSrc, QBM_G); }
void auxbitmap_ExtractBlueI8(qbitmap* pDst, const qbitmap* pSrc) { AuxExtractI8(pDst, pSrc, QBM_B); }

void auxbitmap_RedToAlpha(qbitmap* pDst, const qbitmap* pSrc)
{
    // The colour is kept and its red value is repeated as alpha.
    AuxExtract(pDst, pSrc, QBM_FMT_32_ARGB_8888,
               [&](const qcolor& C, s32 x, s32 y) { pDst->SetPixelColor(qcolor(C.R, C.G, C.B, C.R), x, y, 0); });
}

void auxbitmap_CombineAlpha(qbitmap* pDst, const qbitmap* pColorSrc, const qbitmap* pAlphaSrc, s32 bUseRed)
{
    // The alpha source is read at the same positions; it must be as large.
    if (pAlphaSrc->GetMipWidth(0) < pColorSrc->GetMipWidth(0) ||
        pAlphaSrc->GetMipHeight(0) < pColorSrc->GetMipHeight(0))
    {
        // Returns before pDst is set up, so the destination keeps its old contents.
        q_DebugMsg("auxbitmap_CombineAlpha - alpha source %d x %d is smaller than the colour source %d x %d\n",
                   pAlphaSrc->GetMipWidth(0), pAlphaSrc->GetMipHeight(0), pColorSrc->GetMipWidth(0),
                   pColorSrc->GetMipHeight(0));
        return;
    }
    AuxExtract(pDst, pColorSrc, QBM_FMT_32_RGBA_8888, [&](const qcolor& C, s32 x, s32 y) {
        qcolor A;
        // A larger alpha source is not scaled; only its top left part, as large as the colour
        // source, is used.
        pAlphaSrc->GetPixelColor(&A, x, y, 0);
        pDst->SetPixelColor(qcolor(C.R, C.G, C.B, bUseRed ? A.R : A.A), x, y, 0);
    });
}

void auxbitmap_ThresholdAlpha(qbitmap* pBitmap, u8 Threshold)
{
    if (!AuxHasPixels(pBitmap))
        return;
    if (pBitmap->IsPalettised())
    {
        // A palette entry has no neighbours, so just its alpha is hardened and its colour stays.
        // This branch precedes the tiled test because it never addresses pixels by position.
        const s32 n = 1 << pBitmap->GetBPP();
        for (s32 i = 0; i < n && (i + 1) * pBitmap->GetBPC() / 8 <= pBitmap->GetClutSize(); ++i)
        {
            qcolor C;
            pBitmap->GetClutColor(&C, i);
            C.A = C.A >= Threshold ? 255 : 0;
            pBitmap->SetClutColor(C, i);
        }
        return;
    }
    if (pBitmap->GetFlags() & QBM_FLAG_TILED)
        return;
    for (s32 L = 0; L <= pBitmap->GetNMips(); ++L)
    {
        const s32 w = pBitmap->GetMipWidth(L), h = pBitmap->GetMipHeight(L);
        for (s32 y = 0; y < h; ++y)
            for (s32 x = 0; x < w; ++x)
            {
                qcolor C;
                pBitmap->GetPixelColor(&C, x, y, L);
                if (C.A > Threshold)
                {
                    C.A = 255;
                    pBitmap->SetPixelColor(C, x, y, L);
                    continue;
                }
                // Bleed the colour of the kept neighbours into the pixel;
                // neighbours already passed show their new alpha.
                s32 Sum[3] = {}, n = 0;
                for (s32 dy = -1; dy <= 1; ++dy)
                    for (s32 dx = -1; dx <= 1; ++dx)
                    {
                        // Positions outside the level are skipped, so a corner pixel has three
                        // neighbours and an inner one eight. Eight values of 255 add up to 2040,
                        // far within s32.
                        const s32 nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        qcolor N;
                        pBitmap->GetPixelColor(&N, nx, ny, L);
                        if (N.A < Threshold)
                            continue;
                        Sum[0] += N.R, Sum[1] += N.G, Sum[2] += N.B;
                        ++n;
                    }
                // Without a kept neighbour the pixel becomes transparent black. Otherwise it takes
                // their average, so reds of 100 and 200 give 150, and filtering across the edge
                // blends in a matching colour.
                qcolor Out(0, 0, 0, 0);
                if (n)
                    Out = qcolor(u8(Sum[0] / n), u8(Sum[1] / n), u8(Sum[2] / n), 0);
                pBitmap->SetPixelColor(Out, x, y, L);
            }
    }
}
