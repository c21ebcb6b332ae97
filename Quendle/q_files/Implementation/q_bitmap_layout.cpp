// qbitmap layouts for texture hardware with other conventions: swizzled
// palette order, swapped 4-bit nibbles, tiled pixels and the other byte
// order. Each layout that can be undone is recorded in the flags, so it is
// applied once and the conversions can put the data back first.
#include <cstring>
#include <utility>

#include "q_bitmap_local.h"

//==============================================================================
// Palette order
//==============================================================================

static void BitmapSwizzleClut(u8* pClut, s32 ClutSize, s32 EntryBytes)
{
    // Exchange entries 8..15 and 16..23 of every group of 32; the mapping
    // is its own inverse.
    const s32 nEntries = EntryBytes > 0 ? ClutSize / EntryBytes : 0;
    const s32 nGroups = (nEntries < 256 ? nEntries : 256) / 32;
    for (s32 g = 0; g < nGroups; ++g)
    {
        u8* pA = pClut + (g * 32 + 8) * EntryBytes;
        u8* pB = pClut + (g * 32 + 16) * EntryBytes;
        u8 Tmp[8 * 4];
        const size_t n = size_t(8 * EntryBytes);
        std::memcpy(Tmp, pA, n);
        std::memcpy(pA, pB, n);
        std::memcpy(pB, Tmp, n);
    }
}

void qbitmap::SwizzlePalette()
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    if (F.BPP != 8 || !F.bClut || !m_pClut || (m_Flags & QBM_FLAG_CLUT_SWIZZLED))
        return;
    BitmapSwizzleClut(m_pClut, m_ClutSize, F.BPC / 8);
    m_Flags |= QBM_FLAG_CLUT_SWIZZLED;
}

void qbitmap::UnswizzlePalette()
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    if (F.BPP != 8 || !(m_Flags & QBM_FLAG_CLUT_SWIZZLED))
        return;
    if (F.bClut && m_pClut)
        BitmapSwizzleClut(m_pClut, m_ClutSize, F.BPC / 8);
    m_Flags &= ~QBM_FLAG_CLUT_SWIZZLED;
}

//==============================================================================
// Nibble order
//==============================================================================

static void BitmapSwapNibbleBytes(u8* p, s64 n)
{
    for (s64 i = 0; i < n; ++i)
        p[i] = u8((p[i] << 4) | (p[i] >> 4));
}

static void BitmapSwapNibblesAll(qbitmap& Bm)
{
    if (Bm.GetNMips() <= 0)
    {
        BitmapSwapNibbleBytes(Bm.GetData(), Bm.GetDataSize());
        return;
    }
    for (s32 L = 0; L <= Bm.GetNMips(); ++L)
    {
        const s64 Offset = Bm.GetMipOffset(L);
        s64 n = s64(Bm.GetMipWidth(L)) * Bm.GetMipHeight(L) / 2;
        if (Offset < 0 || Offset > Bm.GetDataSize())
            continue;
        if (n > Bm.GetDataSize() - Offset)
            n = Bm.GetDataSize() - Offset;
        BitmapSwapNibbleBytes(Bm.GetData() + Offset, n);
    }
}

void qbitmap::SwapNibbles()
{
    if (qbitmap_GetFormat(m_Format).BPP != 4 || !m_pData || (m_Flags & QBM_FLAG_NIBBLES_SWAPPED))
        return;
    BitmapSwapNibblesAll(*this);
    m_Flags |= QBM_FLAG_NIBBLES_SWAPPED;
}

void qbitmap::UnswapNibbles()
{
    if (qbitmap_GetFormat(m_Format).BPP != 4 || !(m_Flags & QBM_FLAG_NIBBLES_SWAPPED))
        return;
    if (m_pData)
        BitmapSwapNibblesAll(*this);
    m_Flags &= ~QBM_FLAG_NIBBLES_SWAPPED;
}

//==============================================================================
// Tiles
//==============================================================================
// Tiles of 4x4 (32 and 16 bits), 8x4 (8 bits), 8x8 (4 bits and pairs of
// DXT1 block rows), 32 or 64 bytes each, in rows of tiles. Each tiled level
// stays at its mip-table offset (0 without mips) and must fit in the room
// the level had, the space up to the next level's offset; the last level may
// grow the data (its edge tiles), anything else that would overflow leaves
// the bitmap untouched.

void qbitmap::Tile()
{
    if (m_Flags & QBM_FLAG_TILED)
        return;
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    const bool bDXT1 = m_Format == QBM_FMT_DXT1;
    if (!m_pData || (!bDXT1 && (m_Format < 1 || m_Format > QBM_FMT_LAST_CONVERTIBLE || F.BPP == 24)))
        return;

    const s32 nLevels = m_nMips + 1;
    s32 TileW, TileH, TileBytes;
    switch (bDXT1 ? 0 : F.BPP)
    {
    case 32: TileW = 4, TileH = 4, TileBytes = 64; break;
    case 16: TileW = 4, TileH = 4, TileBytes = 32; break;
    case 8: TileW = 8, TileH = 4, TileBytes = 32; break;
    default: TileW = 8, TileH = 8, TileBytes = 32; break; // 4 bits and DXT1
    }

    // Check every level's room first.
    s32 w0 = m_nMips > 0 ? GetMipWidth(0) : m_Width;
    s32 h0 = m_nMips > 0 ? GetMipHeight(0) : m_Height;
    s64 NewSize = m_DataSize;
    for (s32 L = 0, w = w0, h = h0; L < nLevels; ++L, w /= 2, h /= 2)
    {
        const s64 Offset = GetMipOffset(L);
        const bool bLast = L + 1 == nLevels;
        const s64 End = bLast ? 0x7FFFFFFF : GetMipOffset(L + 1);
        const s64 Tiled = s64((w + TileW - 1) / TileW) * ((h + TileH - 1) / TileH) * TileBytes;
        // DXT1 gathers pairs of block rows: every row it reads must exist.
        const s64 Read = bDXT1 ? s64((h + 7) / 8) * 2 * ((w + 7) / 8) * 16 : 0;
        if (Offset < 0 || Offset + Tiled > End || Offset + Read > m_DataSize)
        {
            q_DebugMsg("qbitmap::Tile - level %d (%d x %d) does not fit its room; bitmap left linear\n", L, w, h);
            return;
        }
        if (bLast && Offset + Tiled > NewSize)
            NewSize = Offset + Tiled;
    }

    u8* pNew = qbitmap_Alloc(NewSize);
    if (!pNew)
        return;
    std::memset(pNew, 0, size_t(NewSize));
    if (m_nMips > 0)
        std::memcpy(pNew, m_pData, size_t(GetMipOffset(0)));

    for (s32 L = 0, w = w0, h = h0; L < nLevels; ++L, w /= 2, h /= 2)
    {
        const s64 Offset = GetMipOffset(L);
        u8* pOut = pNew + Offset;
        if (bDXT1)
        {
            const u8* pIn = m_pData + Offset;
            const s64 RowBytes = s64((w + 7) / 8) * 16;
            for (s32 Band = 0; Band < (h + 7) / 8; ++Band)
            {
                const u8* pBand = pIn + Band * 2 * RowBytes;
                for (s32 Col = 0; Col < (w + 7) / 8; ++Col)
                {
                    std::memcpy(pOut, pBand + Col * 16, 16);
                    std::memcpy(pOut + 16, pBand + RowBytes + Col * 16, 16);
                    pOut += 32;
                }
            }
            continue;
        }
        const s32 TilesX = (w + TileW - 1) / TileW, TilesY = (h + TileH - 1) / TileH;
        for (s32 ty = 0; ty < TilesY; ++ty)
            for (s32 tx = 0; tx < TilesX; ++tx, pOut += TileBytes)
                for (s32 r = 0; r < TileH; ++r)
                    for (s32 c = 0; c < TileW; ++c)
                    {
                        const s32 x = tx * TileW + c, y = ty * TileH + r;
                        if (x >= w || y >= h)
                            continue;
                        if (F.BPP == 32)
                        {
                            qcolor C;
                            GetPixelColor(&C, x, y, L);
                            pOut[8 * r + 2 * c] = C.A;
                            pOut[8 * r + 2 * c + 1] = C.R;
                            pOut[32 + 8 * r + 2 * c] = C.G;
                            pOut[33 + 8 * r + 2 * c] = C.B;
                        }
                        else if (F.BPP == 16)
                        {
                            qcolor C;
                            GetPixelColor(&C, x, y, L);
                            const u32 v = u32(C.R >> 3) << 11 | u32(C.G >> 2) << 5 | u32(C.B >> 3);
                            pOut[8 * r + 2 * c] = u8(v >> 8);
                            pOut[8 * r + 2 * c + 1] = u8(v);
                        }
                        else if (F.BPP == 8)
                            pOut[8 * r + c] = u8(GetPixelIndex(x, y, L));
                        else
                        {
                            const u8 Index = u8(GetPixelIndex(x, y, L));
                            u8& b = pOut[4 * r + c / 2];
                            b = (c & 1) ? u8(b | Index) : u8(b | Index << 4);
                        }
                    }
    }
    if ((m_Flags & QBM_FLAG_DATA_OWNED) && m_pData)
        q_free(m_pData);
    m_pData = pNew;
    m_DataSize = s32(NewSize);
    m_Flags |= QBM_FLAG_DATA_OWNED | QBM_FLAG_TILED;
}

//==============================================================================
// Byte order
//==============================================================================

static void BitmapSwap16(u8* p, s64 n)
{
    for (s64 i = 0; i < n; ++i, p += 2)
        std::swap(p[0], p[1]);
}

static void BitmapSwap32(u8* p, s64 n)
{
    for (s64 i = 0; i < n; ++i, p += 4)
    {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

static void BitmapSwapDXT1(u8* p, s64 nBlocks)
{
    for (s64 i = 0; i < nBlocks; ++i, p += 8)
    {
        std::swap(p[0], p[1]);
        std::swap(p[2], p[3]);
        // Four 2-bit indexes per byte in the reverse order.
        for (s32 j = 4; j < 8; ++j)
        {
            const u8 b = p[j];
            p[j] = u8((b & 3) << 6 | ((b >> 2) & 3) << 4 | ((b >> 4) & 3) << 2 | (b >> 6));
        }
    }
}

// Swaps the pixels of one level of n pixels (or bytes for DXT1) kept inside
// Room bytes.
static void BitmapSwapLevel(const qbitmap_format& F, bool bDXT1, bool bTiled, u8* p, s64 nPixels, s64 Room)
{
    if (bDXT1)
    {
        s64 Bytes = nPixels / 2;
        if (Bytes > Room)
            Bytes = Room;
        BitmapSwapDXT1(p, Bytes / 8);
        return;
    }
    if (bTiled)
        return;
    if (F.BPP == 16)
        BitmapSwap16(p, nPixels * 2 <= Room ? nPixels : Room / 2);
    else if (F.BPP == 32)
        BitmapSwap32(p, nPixels * 4 <= Room ? nPixels : Room / 4);
}

void qbitmap::SwapByteOrder()
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    if (F.bClut && m_pClut)
    {
        if (F.BPC == 16)
            BitmapSwap16(m_pClut, m_ClutSize / 2);
        else if (F.BPC == 32)
            BitmapSwap32(m_pClut, m_ClutSize / 4);
    }
    if (!m_pData)
        return;
    const bool bDXT1 = m_Format == QBM_FMT_DXT1;
    const bool bTiled = (m_Flags & QBM_FLAG_TILED) != 0;
    if (m_nMips <= 0)
    {
        if (bDXT1)
            BitmapSwapDXT1(m_pData, m_DataSize > 0 ? ((m_DataSize - 1) >> 3) + 1 : 0);
        else
            BitmapSwapLevel(F, false, bTiled, m_pData, s64(m_PW) * m_Height, m_DataSize);
        return;
    }
    // Each entry is read, then swapped; its level is addressed by the entry
    // as it was before the swap.
    for (s32 L = 0; L <= m_nMips && (L + 1) * 8 <= m_DataSize; ++L)
    {
        u8* e = m_pData + L * 8;
        const s64 Offset = s32(u32(e[0]) | u32(e[1]) << 8 | u32(e[2]) << 16 | u32(e[3]) << 24);
        const s64 w = s16(u16(e[4] | e[5] << 8)), h = s16(u16(e[6] | e[7] << 8));
        BitmapSwap32(e, 1);
        BitmapSwap16(e + 4, 2);
        if (Offset < 0 || Offset >= m_DataSize || w < 0 || h < 0)
            continue;
        BitmapSwapLevel(F, bDXT1, bTiled, m_pData + Offset, w * h, m_DataSize - Offset);
    }
}
