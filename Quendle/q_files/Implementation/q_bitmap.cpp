// qbitmap: the record, the bitmap format table, ownership, mip addressing and
// per-pixel / per-palette-entry access.
#include "q_bitmap.h"

#include <cstdio>

#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"

#include <cassert>
#include <cstring>

//==============================================================================
// The bitmap format table
//==============================================================================
// Formats 1..72 follow from their names: "NN_LETTERS_DIGITS" names the
// channels from the most significant bit down with their bit counts, so each
// channel's shift is the sum of the counts to its right. The table is built
// from those names at compile time so that no row can be mistyped.

namespace
{
// The order fixes the format numbers: entry i becomes formats 1 + i, 25 + i and 49 + i, so
// "RGB_565" at index 11 is 12, 36 and 60. Moving an entry renumbers formats.
constexpr const char* s_BitmapColorParts[24] = {
    "RGBA_8888", "RGBU_8888", "ARGB_8888", "URGB_8888", "RGB_888",   "RGBA_4444", "ARGB_4444", "RGBA_5551",
    "RGBU_5551", "ARGB_1555", "URGB_1555", "RGB_565",   "BGRA_8888", "BGRU_8888", "ABGR_8888", "UBGR_8888",
    "BGR_888",   "BGRA_4444", "ABGR_4444", "BGRA_5551", "BGRU_5551", "ABGR_1555", "UBGR_1555", "BGR_565",
};

// BPC counts the bits of one colour value and BPP the bits of one stored pixel. They differ for
// palettised formats, where the pixel is an index and the colour value is a palette entry. A BPP
// argument of 0 means the pixel is the colour itself.
constexpr qbitmap_format BitmapFormatFromName(s32 ID, const char* pPrefix, const char* pPart, s32 bClut, s32 BPP)
{
    qbitmap_format F{};
    F.ID = ID;
    // F starts zeroed, so the name ends in a null byte without one being written. A name too long
    // for the field would stop the build, because the table is evaluated at compile time.
    s32 n = 0;
    for (const char* p = pPrefix; *p; ++p)
        F.Name[n++] = *p;
    for (const char* p = pPart; *p; ++p)
        F.Name[n++] = *p;

    // Letters, then the digit after the underscore that belongs to each.
    s32 nLetters = 0;
    while (pPart[nLetters] != '_')
        ++nLetters;
    s32 Counts[4] = {};
    s32 Channels[4] = {};
    for (s32 i = 0; i < nLetters; ++i)
    {
        char c = pPart[i];
        Channels[i] = c == 'R' ? QBM_R : c == 'G' ? QBM_G : c == 'B' ? QBM_B : c == 'A' ? QBM_A : QBM_U;
        Counts[i] = pPart[nLetters + 1 + i] - '0';
    }
    s32 Shift = 0;
    s32 Total = 0;
    // Runs from the last letter, which holds the lowest bits. For "RGB_565" B gets shift 0 and
    // mask 0x1F, G shift 5 and mask 0x7E0, R shift 11 and mask 0xF800, with losses of 3, 2 and 3
    // bits against an 8-bit channel.
    for (s32 i = nLetters - 1; i >= 0; --i)
    {
        s32 ch = Channels[i];
        F.Bits[ch] = Counts[i];
        F.Shift[ch] = Shift;
        F.Mask[ch] = ((1 << Counts[i]) - 1) << Shift;
        F.Loss[ch] = ch == QBM_U ? 0 : 8 - Counts[i];
        Shift += Counts[i];
        Total += Counts[i];
    }
    F.BPC = Total;
    // U bits count in BPC but not here: "RGBU_8888" has a BPC of 32 and 24 used bits.
    F.UsedBits = F.Bits[QBM_R] + F.Bits[QBM_G] + F.Bits[QBM_B] + F.Bits[QBM_A];
    F.bClut = bClut;
    F.BPP = BPP ? BPP : Total;
    F.bCompressed = 0;
    F.PitchBits = F.BPP;
    return F;
}

// For formats without a per-channel layout. The -1 entries fail the "Bits > 0" tests elsewhere, so
// such a format reports no alpha, decodes to opaque black and is left unwritten by
// qbitmap_EncodeColor.
constexpr qbitmap_format BitmapFormatOther(s32 ID, const char* pName, s32 BPP, s32 bCompressed, s32 PitchBits)
{
    qbitmap_format F{};
    F.ID = ID;
    for (s32 n = 0; pName[n]; ++n)
        F.Name[n] = pName[n];
    F.BPP = BPP;
    F.BPC = -1;
    F.UsedBits = -1;
    for (s32 c = 0; c < 5; ++c)
        F.Bits[c] = F.Shift[c] = F.Loss[c] = F.Mask[c] = -1;
    F.bCompressed = bCompressed;
    F.PitchBits = PitchBits;
    return F;
}

// Starts from the layout-free row and replaces the -1 entries: the 8 bits are described as alpha,
// with no bits in the other channels, so HasAlpha answers 1 for this format.
constexpr qbitmap_format BitmapFormatI8()
{
    qbitmap_format F = BitmapFormatOther(QBM_FMT_I8, "I8", 8, 0, 8);
    F.BPC = 8;
    F.UsedBits = 8;
    for (s32 c = 0; c < 5; ++c)
        F.Bits[c] = F.Shift[c] = F.Loss[c] = F.Mask[c] = 0;
    F.Bits[QBM_A] = 8;
    F.Mask[QBM_A] = 0xFF;
    return F;
}

struct bitmap_format_table
{
    qbitmap_format Rows[QBM_FMT_COUNT];
};

constexpr bitmap_format_table BuildBitmapFormatTable()
{
    bitmap_format_table T{};
    // Row 0 is also what a killed or newly constructed qbitmap refers to, as its m_Format is 0.
    T.Rows[0] = BitmapFormatOther(0, "NULL FORMAT", -1, 0, -1);
    for (s32 i = 0; i < 24; ++i)
    {
        const char* pPart = s_BitmapColorParts[i];
        // Colour bits are the sum of the digits: 32, 24 or 16.
        qbitmap_format Direct = BitmapFormatFromName(1 + i, "", pPart, 0, 0);
        // The direct format is built once without a prefix just to learn its bit count, which then
        // becomes the prefix: 16 gives '1', '6' and "16_".
        char Prefix[4] = {};
        s32 Bits = Direct.BPC;
        Prefix[0] = char('0' + Bits / 10);
        Prefix[1] = char('0' + Bits % 10);
        Prefix[2] = '_';
        // Entry 0 fills rows 1, 25 and 49 as "32_RGBA_8888", "P8_RGBA_8888" and "P4_RGBA_8888".
        // The three share one channel layout, which in the P8 and P4 rows describes the palette
        // entries.
        T.Rows[1 + i] = BitmapFormatFromName(1 + i, Prefix, pPart, 0, 0);
        T.Rows[25 + i] = BitmapFormatFromName(25 + i, "P8_", pPart, 1, 8);
        T.Rows[49 + i] = BitmapFormatFromName(49 + i, "P4_", pPart, 1, 4);
    }
    T.Rows[73] = BitmapFormatOther(73, "DXT1", 4, 1, 16);
    T.Rows[74] = BitmapFormatOther(74, "I4", 4, 1, 4);
    T.Rows[75] = BitmapFormatI8();
    T.Rows[76] = BitmapFormatOther(76, "IA4", 8, 1, 8);
    T.Rows[77] = BitmapFormatOther(77, "IA8", 16, 1, 16);
    T.Rows[78] = BitmapFormatOther(78, "DXT3", 8, 1, 32);
    // The last row's id field holds 80: kept as the engine has it.
    T.Rows[79] = BitmapFormatOther(80, "RGB5A3", 16, 1, 16);
    return T;
}

constexpr bitmap_format_table s_BitmapFormatTable = BuildBitmapFormatTable();
} // namespace

// Copied out of the constexpr build so the table has one address.
const qbitmap_format g_BitmapFormatTable[QBM_FMT_COUNT] = {
#define QBM_ROW(i) s_BitmapFormatTable.Rows[i]
#define QBM_ROW10(i)                                                                                                  \
    QBM_ROW(i), QBM_ROW(i + 1), QBM_ROW(i + 2), QBM_ROW(i + 3), QBM_ROW(i + 4), QBM_ROW(i + 5), QBM_ROW(i + 6),      \
        QBM_ROW(i + 7), QBM_ROW(i + 8), QBM_ROW(i + 9)
    QBM_ROW10(0), QBM_ROW10(10), QBM_ROW10(20), QBM_ROW10(30),
    QBM_ROW10(40), QBM_ROW10(50), QBM_ROW10(60), QBM_ROW10(70),
#undef QBM_ROW10
#undef QBM_ROW
};

// The argument is a row index. It is not interchangeable with the ID field, since row 79 carries
// ID 80.
const qbitmap_format& qbitmap_GetFormat(s32 Format)
{
    assert(qbitmap_IsValidFormat(Format));
    return g_BitmapFormatTable[Format];
}

//==============================================================================
// Colour values
//==============================================================================

static u32 BitmapReadValue(const qbitmap_format& F, const u8* p)
{
    // Chosen by BPC rather than BPP, so the same code reads a direct pixel and a palette entry.
    // The bytes are put together one at a time, which makes the result independent of the
    // machine's byte order and of alignment.
    switch (F.BPC)
    {
    case 32: return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    // 24-bit values are read with the first byte most significant.
    case 24: return u32(p[0]) << 16 | u32(p[1]) << 8 | u32(p[2]);
    case 16: return u32(p[0]) | u32(p[1]) << 8;
    default: return 0;
    }
}

qcolor qbitmap_DecodeColor(const qbitmap_format& F, const u8* pValue)
{
    u32 v = BitmapReadValue(F, pValue);
    u32 c[3];
    for (s32 ch = QBM_R; ch <= QBM_B; ++ch)
    {
        // A channel the format lacks has 0 or -1 bits and decodes to 0; missing alpha is 255
        // instead.
        if (F.Bits[ch] <= 0)
        {
            c[ch] = 0;
            continue;
        }
        // In a 5-bit channel 31 becomes 0xF8 here and 0xFF after the replication, and 16 becomes
        // 0x80 and then 0x84. One replication is enough because the colour channels in the table
        // have at least 4 bits.
        u32 x = ((v & u32(F.Mask[ch])) >> F.Shift[ch]) << F.Loss[ch];
        // Replicate the top bits into the bits the format lost.
        c[ch] = (x | (x >> F.Bits[ch])) & 0xFF;
    }
    u32 a = 255;
    if (F.Bits[QBM_A] > 0)
    {
        a = ((v & u32(F.Mask[QBM_A])) >> F.Shift[QBM_A]) << F.Loss[QBM_A];
        // Alpha can be a single bit, so the filled part is doubled until it covers the byte: 0x80
        // becomes 0xC0, 0xF0 and then 0xFF.
        for (s32 b = F.Bits[QBM_A]; b < 8; b *= 2)
            a |= a >> b;
        a &= 0xFF;
    }
    qcolor C;
    C.R = u8(c[QBM_R]);
    C.G = u8(c[QBM_G]);
    C.B = u8(c[QBM_B]);
    C.A = u8(a);
    return C;
}

// Writes BPC / 8 bytes at p. Low bits are dropped without rounding: 0x87 in a 5-bit channel is
// stored as 16 and decodes to 0x84.
void qbitmap_EncodeColor(const qbitmap_format& F, qcolor C, u8* p)
{
    if (F.BPC == 24)
    {
        // The channel at shift 16 is the first byte.
        u8 Hi = F.Shift[QBM_R] == 16 ? C.R : C.B;
        u8 Lo = F.Shift[QBM_R] == 16 ? C.B : C.R;
        p[0] = Hi;
        p[1] = C.G;
        p[2] = Lo;
        return;
    }
    // Formats without a channel layout have a BPC of -1 and leave the target bytes as they were.
    if (F.BPC != 32 && F.BPC != 16 && F.BPC != 8)
        return;
    const u8 In[4] = {C.R, C.G, C.B, C.A};
    u32 v = 0;
    for (s32 ch = QBM_R; ch <= QBM_A; ++ch)
        if (F.Bits[ch] > 0)
            v |= ((u32(In[ch]) >> F.Loss[ch]) << F.Shift[ch]) & u32(F.Mask[ch]);
    // Bits that hold no colour are written as ones.
    if (F.Bits[QBM_U] > 0)
        v |= u32(F.Mask[QBM_U]);
    // Low byte first, matching how BitmapReadValue puts 16-bit and 32-bit values together.
    p[0] = u8(v);
    if (F.BPC >= 16)
        p[1] = u8(v >> 8);
    if (F.BPC == 32)
    {
        p[2] = u8(v >> 16);
        p[3] = u8(v >> 24);
    }
}

//==============================================================================
// Record and ownership
//==============================================================================

qbitmap::qbitmap()
    : m_pData(nullptr), m_pClut(nullptr), m_DataSize(0), m_ClutSize(0), m_VRAMID(0), m_Width(0), m_Height(0), m_PW(0),
      m_Flags(0), m_nMips(0), m_Format(0)
{
}

qbitmap::qbitmap(const qbitmap& Src) : qbitmap()
{
    CopyFrom(Src);
}

// The self test is needed because Kill would free the very buffers CopyFrom is about to read.
qbitmap& qbitmap::operator=(const qbitmap& Src)
{
    if (this != &Src)
    {
        Kill();
        CopyFrom(Src);
    }
    return *this;
}

qbitmap::~qbitmap()
{
    Kill();
}

// Overwrites the pointers without freeing them, so the record must be empty: the copy constructor
// zeroes it first and the assignment calls Kill.
void qbitmap::CopyFrom(const qbitmap& Src)
{
    m_pData = nullptr;
    if (Src.m_pData && Src.m_DataSize > 0)
    {
        m_pData = static_cast<u8*>(q_malloc(Src.m_DataSize));
        std::memcpy(m_pData, Src.m_pData, Src.m_DataSize);
    }
    m_pClut = nullptr;
    // The copy owns its pixels even when the source only borrowed them. Flags such as tiled or
    // swizzled carry over, because the bytes are copied in their stored order.
    u32 Flags = Src.m_Flags | QBM_FLAG_DATA_OWNED;
    if (Src.m_pClut && Src.m_ClutSize > 0)
    {
        m_pClut = static_cast<u8*>(q_malloc(Src.m_ClutSize));
        std::memcpy(m_pClut, Src.m_pClut, Src.m_ClutSize);
        Flags |= QBM_FLAG_CLUT_OWNED;
    }
    else
        Flags &= ~QBM_FLAG_CLUT_OWNED;
    m_DataSize = Src.m_DataSize;
    m_ClutSize = Src.m_ClutSize;
    m_VRAMID = 0;
    m_Width = Src.m_Width;
    m_Height = Src.m_Height;
    m_PW = Src.m_PW;
    m_Flags = u16(Flags);
    m_nMips = Src.m_nMips;
    m_Format = Src.m_Format;
}

// Frees just the buffers whose ownership flag is set; borrowed ones are forgotten. With pointers
// and flags cleared, a second call frees nothing.
void qbitmap::Kill()
{
    if ((m_Flags & QBM_FLAG_DATA_OWNED) && m_pData)
        q_free(m_pData);
    if ((m_Flags & QBM_FLAG_CLUT_OWNED) && m_pClut)
        q_free(m_pClut);
    m_pData = nullptr;
    m_pClut = nullptr;
    m_DataSize = 0;
    m_ClutSize = 0;
    m_VRAMID = 0;
    m_Width = 0;
    m_Height = 0;
    m_PW = 0;
    m_Flags = 0;
    m_nMips = 0;
    m_Format = 0;
}

// Buffers handed over as owned must come from q_malloc, since Kill releases them with q_free. Kill
// runs first, so pData and pClut must not be buffers this bitmap already owns.
void qbitmap::Setup(s32 Format, s32 Width, s32 Height, s32 bOwnsData, void* pData, s32 bOwnsClut, void* pClut,
                    s32 PhysWidth, s32 MipCount)
{
    Kill();
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    m_pData = static_cast<u8*>(pData);
    if (MipCount > 0)
    {
        // MipCount counts the levels below the full-size one, so MipCount + 1 levels are added to
        // the size of the table in front of them. An 8x8 bitmap of 32-bit pixels with MipCount 2
        // needs 256 + 64 + 16 = 336 bytes plus the table.
        s64 Size = MipTableSize(MipCount);
        s32 w = Width, h = Height;
        for (s32 L = 0; L <= MipCount; ++L)
        {
            Size += s64(w) * F.BPP * h / 8;
            w /= 2;
            h /= 2;
        }
        m_DataSize = s32(Size);
    }
    else
    {
        // Sized by the stored rows, whole bytes: a physical width above the
        // width (odd 4-bit rows rounded up) or a last half byte would
        // otherwise be lost when the data is saved.
        const s64 PW = PhysWidth > Width ? PhysWidth : Width;
        // A 4-bit bitmap 5 wide and 3 high with a physical width of 6 takes (6 * 4 * 3 + 7) / 8 =
        // 9 bytes, where the plain width would give 8.
        m_DataSize = s32((PW * F.BPP * Height + 7) / 8);
    }
    // The sizes are kept in 16 signed bits, so neither may exceed 32767. A PhysWidth of -1 means
    // the rows are as long as the width.
    m_Width = s16(Width);
    m_Height = s16(Height);
    m_PW = s16(PhysWidth == -1 ? Width : PhysWidth);
    m_Flags = QBM_FLAG_SETUP | (bOwnsData ? QBM_FLAG_DATA_OWNED : 0);
    if (pClut)
    {
        m_pClut = static_cast<u8*>(pClut);
        // One entry for each value an index can take: 8-bit indices with 16-bit colours give 256 *
        // 16 / 8 = 512 bytes, 4-bit indices with 32-bit colours give 64.
        m_ClutSize = (1 << F.BPP) * F.BPC / 8;
        if (bOwnsClut)
            m_Flags |= QBM_FLAG_CLUT_OWNED;
    }
    m_nMips = s8(MipCount);
    m_Format = s8(Format);
    m_VRAMID = 0;
}

// Judged by the format alone, not by the pixels; for a palettised format it tells whether the
// palette entries have alpha.
s32 qbitmap::HasAlpha() const
{
    return qbitmap_GetFormat(m_Format).Bits[QBM_A] > 0 ? 1 : 0;
}

s32 qbitmap::IsPalettised() const
{
    return qbitmap_GetFormat(m_Format).bClut;
}

//==============================================================================
// Addressing
//==============================================================================

static s32 BitmapMipField(const u8* pEntry, s32 Offset, s32 Bytes)
{
    // Table fields are stored low byte first and read bytewise, so entries need no alignment.
    // Two-byte fields are signed.
    if (Bytes == 4)
        return s32(u32(pEntry[Offset]) | u32(pEntry[Offset + 1]) << 8 | u32(pEntry[Offset + 2]) << 16 |
                   u32(pEntry[Offset + 3]) << 24);
    return s16(u16(pEntry[Offset] | pEntry[Offset + 1] << 8));
}

// With mips the data begins with a table of 8-byte entries, one per level: a 4-byte offset, then a
// 2-byte width and a 2-byte height. The offset counts from the start of m_pData, table included.
// Without mips there is no table, and level 0 starts at the data itself.
s32 qbitmap::GetMipOffset(s32 Level) const
{
    assert(Level >= 0 && Level <= m_nMips);
    return m_nMips > 0 ? BitmapMipField(m_pData + Level * 8, 0, 4) : 0;
}

s32 qbitmap::GetMipWidth(s32 Level) const
{
    assert(Level >= 0 && Level <= m_nMips);
    return m_nMips > 0 ? BitmapMipField(m_pData + Level * 8, 4, 2) : m_Width;
}

s32 qbitmap::GetMipHeight(s32 Level) const
{
    assert(Level >= 0 && Level <= m_nMips);
    return m_nMips > 0 ? BitmapMipField(m_pData + Level * 8, 6, 2) : m_Height;
}

const u8* qbitmap::PixelAddress(s32 X, s32 Y, s32 Level) const
{
    // The coordinates are those of the chosen level, not of the full-size one, and nothing but
    // these asserts checks them.
    assert(m_pData && Level >= 0 && Level <= m_nMips);
    assert(X >= 0 && Y >= 0 && X < GetMipWidth(Level) && Y < GetMipHeight(Level));
    const s32 BPP = qbitmap_GetFormat(m_Format).BPP;
    const u8* pBase = m_pData;
    s64 RowLen = m_Width;
    if (m_nMips > 0)
    {
        pBase += GetMipOffset(Level);
        RowLen = GetMipWidth(Level);
    }
    // The column term rounds down to a whole byte: with 4-bit pixels X 4 and X 5 both give 2, and
    // the index methods then choose the nibble.
    return pBase + (RowLen * BPP * Y) / 8 + (s64(X) * BPP) / 8;
}

// Index 8 goes to slot 16, 16 to 8, while 0 to 7 and 24 to 31 stay. The exchange undoes itself,
// and reading and writing both pass through here, so callers use the plain index.
s32 qbitmap::ClutSlot(s32 Index) const
{
    // The swizzled order exchanges bits 3 and 4 of the index.
    if (m_Flags & QBM_FLAG_CLUT_SWIZZLED)
        Index = (Index & ~0x18) | ((Index & 0x08) << 1) | ((Index & 0x10) >> 1);
    return Index;
}

//==============================================================================
// Pixels and palette
//==============================================================================

void qbitmap::GetPixelColor(qcolor* pOut, s32 X, s32 Y, s32 Level) const
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    if (m_Flags & QBM_FLAG_TILED)
    {
        if (F.BPP != 32)
        {
            *pOut = qcolor(0, 0, 0, 255);
            return;
        }
        // 4x4 tiles of 64 bytes: A and R in the first 32 bytes, G and B in
        // the second, each pair at 8r + 2c.
        assert(m_pData && Level >= 0 && Level <= m_nMips);
        s32 w = GetMipWidth(Level);
        assert(X >= 0 && Y >= 0 && X < w && Y < GetMipHeight(Level));
        // Tiles per row are rounded up. At width 10 a row has 3 tiles, so X 5, Y 6 lies in tile 1
        // * 3 + 1 = 4 at byte 4 * 64 + 8 * 2 + 2 * 1 = 274 of the level: A there, R at 275, G at
        // 306 and B at 307.
        s64 Tile = s64(Y / 4) * ((w + 3) / 4) + X / 4;
        const u8* p = m_pData + GetMipOffset(Level) + Tile * 64 + 8 * (Y % 4) + 2 * (X % 4);
        pOut->A = p[0];
        pOut->R = p[1];
        pOut->G = p[32];
        pOut->B = p[33];
        return;
    }
    if (F.bClut)
    {
        GetClutColor(pOut, GetPixelIndex(X, Y, Level));
        return;
    }
    *pOut = qbitmap_DecodeColor(F, PixelAddress(X, Y, Level));
}

void qbitmap::SetPixelColor(qcolor C, s32 X, s32 Y, s32 Level)
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    // Palettised and tiled bitmaps are left unchanged without a message. A palettised one is
    // edited through SetPixelIndex and SetClutColor.
    if (F.bClut || (m_Flags & QBM_FLAG_TILED))
        return;
    qbitmap_EncodeColor(F, C, const_cast<u8*>(PixelAddress(X, Y, Level)));
}

s32 qbitmap::GetPixelIndex(s32 X, s32 Y, s32 Level) const
{
    const u8* p = PixelAddress(X, Y, Level);
    if (qbitmap_GetFormat(m_Format).BPP == 4)
    {
        // Even x is the high nibble unless the nibbles are swapped.
        bool bHigh = ((X & 1) == 0) != ((m_Flags & QBM_FLAG_NIBBLES_SWAPPED) != 0);
        // With a byte of 0x3A an even X gives 3 and an odd X gives 0xA; swapped nibbles turn this
        // round.
        return bHigh ? (*p >> 4) : (*p & 0xF);
    }
    return *p;
}

void qbitmap::SetPixelIndex(s32 Index, s32 X, s32 Y, s32 Level)
{
    u8* p = const_cast<u8*>(PixelAddress(X, Y, Level));
    if (qbitmap_GetFormat(m_Format).BPP == 4)
    {
        bool bHigh = ((X & 1) == 0) != ((m_Flags & QBM_FLAG_NIBBLES_SWAPPED) != 0);
        // Two pixels share the byte, so the neighbour's nibble is kept. The index is cut to its
        // low 4 bits, and to its low 8 in the whole-byte case below.
        if (bHigh)
            *p = u8((*p & 0x0F) | ((Index & 0xF) << 4));
        else
            *p = u8((*p & 0xF0) | (Index & 0xF));
        return;
    }
    *p = u8(Index);
}

void qbitmap::GetClutColor(qcolor* pOut, s32 Index) const
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    s32 Slot = ClutSlot(Index);
    // Entries are BPC bits wide, whatever the index size: slot 3 of a 16-bit palette starts at
    // byte 6.
    assert(m_pClut && Slot >= 0 && (Slot + 1) * F.BPC / 8 <= m_ClutSize);
    *pOut = qbitmap_DecodeColor(F, m_pClut + Slot * F.BPC / 8);
}

void qbitmap::SetClutColor(qcolor C, s32 Index)
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    s32 Slot = ClutSlot(Index);
    assert(m_pClut && Slot >= 0 && (Slot + 1) * F.BPC / 8 <= m_ClutSize);
    qbitmap_EncodeColor(F, C, m_pClut + Slot * F.BPC / 8);
}

void qbitmap::SampleBilinear(qcolor* pOut, f32 U, f32 V, s32 bClamp, s32 Level) const
{
    const s32 w = GetMipWidth(Level);
    const s32 h = GetMipHeight(Level);
    // The half moves texel centres onto whole numbers. At width 4, U 0.5 gives 1.5, an even blend
    // of texels 1 and 2; U 0 gives -0.5, which lies between texels -1 and 0 and needs the edge
    // handling below.
    f32 fx = f32(w) * U - 0.5f;
    f32 fy = f32(h) * V - 0.5f;
    s32 x0 = s32(q_floor(fx));
    s32 y0 = s32(q_floor(fy));
    f32 tx = fx - f32(x0);
    f32 ty = fy - f32(y0);
    s32 x1 = x0 + 1;
    s32 y1 = y0 + 1;
    if (bClamp)
    {
        auto Clamp = [](s32 v, s32 Max) { return v < 0 ? 0 : v > Max ? Max : v; };
        // Beyond an edge both neighbours become the same texel, so the border colour comes out
        // unblended: -1 and 0 both give 0.
        x0 = Clamp(x0, w - 1);
        x1 = Clamp(x1, w - 1);
        y0 = Clamp(y0, h - 1);
        y1 = Clamp(y1, h - 1);
    }
    else
    {
        // Wrap, for negative coordinates too.
        auto Wrap = [](s32 v, s32 n) { return s32(((s64(v) % n) + n) % n); };
        // The second modulo is needed because % keeps the sign in C++: -1 at width 4 gives (-1 +
        // 4) % 4 = 3, the opposite edge.
        x0 = Wrap(x0, w);
        x1 = Wrap(x1, w);
        y0 = Wrap(y0, h);
        y1 = Wrap(y1, h);
    }
    qcolor c00, c10, c01, c11;
    // Colours are fetched before blending, so a palettised bitmap mixes palette colours and not
    // indices.
    GetPixelColor(&c00, x0, y0, Level);
    GetPixelColor(&c10, x1, y0, Level);
    GetPixelColor(&c01, x0, y1, Level);
    GetPixelColor(&c11, x1, y1, Level);
    // The four weights add up to 1, which keeps the mix within a byte; its fraction is cut off,
    // not rounded.
    const f32 w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
    auto Mix = [&](u8 a, u8 b, u8 c, u8 d) { return u8(s32(a * w00 + b * w10 + c * w01 + d * w11)); };
    pOut->R = Mix(c00.R, c10.R, c01.R, c11.R);
    pOut->G = Mix(c00.G, c10.G, c01.G, c11.G);
    pOut->B = Mix(c00.B, c10.B, c01.B, c11.B);
    pOut->A = Mix(c00.A, c10.A, c01.A, c11.A);
}

// Copies raw bytes of the top level with no conversion, so both bitmaps need the same pixel
// format, and for palettised ones the palette stays behind. With 4-bit pixels the clipped X
// positions and width must be even, as whole bytes are moved.
void qbitmap::Blit(s32 DstX, s32 DstY, s32 SrcX, s32 SrcY, s32 W, s32 H, const qbitmap& Src)
{
    // The part left of the target is cut off and the source start moves along with it: DstX -3,
    // SrcX 0 and W 10 become 0, 3 and 7.
    if (DstX < 0)
    {
        W += DstX;
        SrcX -= DstX;
        DstX = 0;
    }
    if (DstY < 0)
    {
        H += DstY;
        SrcY -= DstY;
        DstY = 0;
    }
    if (W > m_Width - DstX)
        W = m_Width - DstX;
    if (H > m_Height - DstY)
        H = m_Height - DstY;
    if (W <= 0 || H <= 0)
        return;
    const s64 SrcBPP = qbitmap_GetFormat(Src.m_Format).BPP;
    const s64 DstBPP = qbitmap_GetFormat(m_Format).BPP;
    // Rows are stepped by the physical width, which may be larger than the visible width used for
    // clipping.
    const s64 SrcPitch = Src.m_PW * SrcBPP / 8;
    const s64 DstPitch = m_PW * DstBPP / 8;
    const s64 RowBytes = W * SrcBPP / 8;
    // The source is not clipped: the caller keeps the rectangle inside it.
    assert(SrcX >= 0 && SrcY >= 0 && SrcX + W <= Src.m_PW && SrcY + H <= Src.m_Height);
    const u8* pSrc = Src.m_pData + Src.GetMipOffset(0) + SrcY * SrcPitch + SrcX * SrcBPP / 8;
    u8* pDst = m_pData + GetMipOffset(0) + DstY * DstPitch + DstX * DstBPP / 8;
    for (s32 y = 0; y < H; ++y)
        std::memmove(pDst + y * DstPitch, pSrc + y * SrcPitch, size_t(RowBytes));
}
