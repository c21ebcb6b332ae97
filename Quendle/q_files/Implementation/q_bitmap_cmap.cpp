// Inverse colour map: the nearest palette entry for every cell of a
// 64 x 64 x 64 grid (6 bits per channel), so that a lookup is one table
// read. Palettes with alpha are searched entry by entry instead. Module
// state: one map at a time, main thread only.
#include <cstring>

#include "q_bitmap_local.h"

namespace
{
const s32 CMAP_CELLS = 64 * 64 * 64;

u8* s_pCMapTable = nullptr;        // nearest entry per cell, or NULL in alpha mode
// Alpha mode remembers recent answers: pictures repeat colours, and the
// search gives the same index for the same colour.
const s32 CMAP_CACHE_SIZE = 4096;
u32 s_CMapCacheKey[CMAP_CACHE_SIZE];
s16 s_CMapCacheIndex[CMAP_CACHE_SIZE];
const qcolor* s_pCMapPalette = nullptr;
s32 s_CMapCount = 0;

bool CMapIsFiller(const qcolor& C)
{
    return C.R == 0 && C.G == 255 && C.B == 0;
}
} // namespace

void qbitmap_BuildInverseColorMap(const qcolor* pColors, s32 Count, s32 bWithAlpha)
{
    qbitmap_FreeInverseColorMap();
    // Trailing filler entries are never searched (the first entry always is).
    while (Count > 1 && CMapIsFiller(pColors[Count - 1]))
        --Count;
    s_pCMapPalette = pColors;
    s_CMapCount = Count;
    for (s32 i = 0; i < CMAP_CACHE_SIZE; ++i)
        s_CMapCacheIndex[i] = -1;
    if (bWithAlpha || Count <= 0)
        return;

    // Every cell takes the entry nearest its centre (4 * cell + 2), the
    // lowest index winning ties: entries are visited in index order and a
    // cell changes hands only on a strictly smaller distance.
    s_pCMapTable = static_cast<u8*>(q_malloc(CMAP_CELLS));
    u32* pDist = static_cast<u32*>(q_malloc(CMAP_CELLS * s32(sizeof(u32))));
    std::memset(s_pCMapTable, 0, CMAP_CELLS);
    std::memset(pDist, 0xFF, size_t(CMAP_CELLS) * sizeof(u32));
    s32 Centre[64];
    for (s32 i = 0; i < 64; ++i)
        Centre[i] = 4 * i + 2;
    for (s32 e = 0; e < Count; ++e)
    {
        const s32 R = pColors[e].R, G = pColors[e].G, B = pColors[e].B;
        u32 dB[64];
        for (s32 b = 0; b < 64; ++b)
            dB[b] = u32((Centre[b] - B) * (Centre[b] - B));
        for (s32 r = 0; r < 64; ++r)
        {
            const u32 dR = u32((Centre[r] - R) * (Centre[r] - R));
            for (s32 g = 0; g < 64; ++g)
            {
                const u32 dRG = dR + u32((Centre[g] - G) * (Centre[g] - G));
                u32* pD = pDist + (r * 64 + g) * 64;
                u8* pM = s_pCMapTable + (r * 64 + g) * 64;
                for (s32 b = 0; b < 64; ++b)
                {
                    const u32 d = dRG + dB[b];
                    if (d < pD[b])
                    {
                        pD[b] = d;
                        pM[b] = u8(e);
                    }
                }
            }
        }
    }
    q_free(pDist);
}

s32 qbitmap_LookupColor(qcolor C)
{
    if (s_pCMapTable)
        return s_pCMapTable[(C.R >> 2) * 4096 + (C.G >> 2) * 64 + (C.B >> 2)];
    const u32 Key = u32(C.A) << 24 | u32(C.R) << 16 | u32(C.G) << 8 | C.B;
    const u32 Slot = (Key * 2654435761u) >> 20;
    if (s_CMapCacheIndex[Slot] >= 0 && s_CMapCacheKey[Slot] == Key)
        return s_CMapCacheIndex[Slot];
    s32 Best = 0;
    s32 BestDist = 0x7FFFFFFF;
    for (s32 i = 0; i < s_CMapCount; ++i)
    {
        const qcolor& P = s_pCMapPalette[i];
        const s32 dr = s32(C.R) - P.R, dg = s32(C.G) - P.G, db = s32(C.B) - P.B, da = s32(C.A) - P.A;
        const s32 d = dr * dr + dg * dg + db * db + da * da;
        if (d < BestDist)
        {
            BestDist = d;
            Best = i;
        }
    }
    s_CMapCacheKey[Slot] = Key;
    s_CMapCacheIndex[Slot] = s16(Best);
    return Best;
}

void qbitmap_FreeInverseColorMap()
{
    if (s_pCMapTable)
        q_free(s_pCMapTable);
    s_pCMapTable = nullptr;
    s_pCMapPalette = nullptr;
    s_CMapCount = 0;
}
