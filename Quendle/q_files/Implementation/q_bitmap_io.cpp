// qbitmap files: the .qbmp reader and writer, the TGA writers and the
// C-source dump.
//
// .qbmp layout, little-endian, no magic, no version:
//   0  s32 DataSize       bytes of pixel data after the header
//   4  s32 ClutSize       bytes of palette after the pixel data
//   8  s32 Width          pixels (level 0)
//  12  s32 Height         pixels (level 0)
//  16  s32 PhysicalWidth  pixels per stored row (level-0 width with mips)
//  20  s32 Flags          the qbitmap flags word as held in memory
//  24  s32 MipCount       levels below the top
//  28  s32 Format         row of the bitmap format table
//  32  DataSize bytes     pixel data; with mips it begins with the mip table
//                         (per level: s32 offset from the data start, s16
//                         width, s16 height; rounded up to 32 bytes)
//      ClutSize bytes     palette entries in the format's palette layout
// Every header value comes from outside: the reader checks it against the
// format table, the file length and the mip table before any pixel is read.
#include "q_bitmap.h"

#include <cstdio>

#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"

#include <cstring>

#include "q_reader.h"

namespace
{
// Every field stays a full s32 here, wider than the s16, u16 and s8 members it ends up in, so that
// BitmapCheckHeader sees an out-of-range value before the narrowing casts could cut it down to a
// plausible one.
struct qbmp_header
{
    s32 DataSize, ClutSize, Width, Height, PW, Flags, MipCount, Format;
};

const s32 QBMP_HEADER_SIZE = 32;

// Stores v low byte first whatever the host byte order: 0x12345678 becomes 78 56 34 12. The caller
// provides four writable bytes at p.
void BitmapPutU32(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

// The order of the reads is the file layout, so these lines must not be rearranged. Nothing is
// validated here: the caller guarantees 32 readable bytes at p and passes the result to
// BitmapCheckHeader.
qbmp_header BitmapParseHeader(const u8* p)
{
    qreader r(p, QBMP_HEADER_SIZE);
    qbmp_header H;
    H.DataSize = r.ReadS32();
    H.ClutSize = r.ReadS32();
    H.Width = r.ReadS32();
    H.Height = r.ReadS32();
    H.PW = r.ReadS32();
    H.Flags = r.ReadS32();
    H.MipCount = r.ReadS32();
    H.Format = r.ReadS32();
    return H;
}

// Header values on their own and against the bytes the file holds.
bool BitmapCheckHeader(const qbmp_header& H, s64 Available, const char* pName)
{
    // The first failing test decides the message, and later tests are skipped. A negative
    // Available means the length is unknown and switches off the last test. That test adds in s64,
    // because two sizes near 2^31 would overflow an s32 sum. Bytes left over after the palette are
    // accepted.
    const char* pProblem = nullptr;
    if (!qbitmap_IsValidFormat(H.Format))
        pProblem = "format outside 0..79";
    else if (H.DataSize < 0 || H.ClutSize < 0)
        pProblem = "negative data or palette size";
    else if (H.Width < 0 || H.Height < 0 || H.PW < H.Width || H.Width > 32767 || H.Height > 32767 || H.PW > 32767)
        pProblem = "width, height or physical width out of range";
    else if (H.Flags < 0 || H.Flags > 0xFFFF)
        pProblem = "flags do not fit 16 bits";
    else if (H.MipCount < 0 || H.MipCount > 127)
        pProblem = "mip count out of range";
    else if (Available >= 0 && s64(H.DataSize) + H.ClutSize > Available)
        pProblem = "data and palette sizes pass the end of the file";
    if (pProblem)
    {
        q_DebugMsg("qbitmap::Load - '%s': %s (data %d, palette %d, %d x %d, pw %d, flags 0x%X, mips %d, format %d)\n",
                   pName, pProblem, H.DataSize, H.ClutSize, H.Width, H.Height, H.PW, H.Flags, H.MipCount, H.Format);
        return false;
    }
    return true;
}

// The pixel data against the header: every level that the accessors,
// conversions and writers address lies inside the data, and the palette
// covers every index a pixel can hold.
bool BitmapCheckData(const qbmp_header& H, const u8* pData, const char* pName)
{
    const qbitmap_format& F = qbitmap_GetFormat(H.Format);
    // An empty string means no problem so far. Each later stage runs only while it is still empty,
    // so the first fault found is the one reported.
    char Problem[96] = "";
    const s64 BPP = F.BPP;
    // A format without a positive bit depth gives no size to compute, so its pixel data is not
    // measured.
    if (BPP > 0)
    {
        const s64 TableSize = qbitmap::MipTableSize(H.MipCount);
        s64 Level0 = 0;
        if (H.MipCount > 0)
        {
            // This must come before the loop: the entries are read straight from pData, and a
            // table longer than the data would be read past its end.
            if (TableSize > H.DataSize)
                std::snprintf(Problem, sizeof(Problem), "mip table of %d levels passes the data", H.MipCount + 1);
            // MipCount excludes the top level, so the loop is inclusive: a count of 3 checks four
            // table entries.
            for (s32 L = 0; !Problem[0] && L <= H.MipCount; ++L)
            {
                qreader r(pData + L * 8, 8);
                s64 Offset = r.ReadS32();
                s64 w = r.ReadS16();
                s64 h = r.ReadS16();
                // The products are s64 because 32767 x 32767 pixels at 32 bits are about 34
                // thousand million bits, far beyond s32. Adding 7 rounds a partial last byte up.
                s64 Bytes = (w * h * BPP + 7) / 8;
                if ((H.Flags & QBM_FLAG_TILED) && BPP == 32)
                    Bytes = ((w + 3) / 4) * ((h + 3) / 4) * 64;
                // Level 0 is described twice, in the header and in the mip table, and both must
                // agree. The offset may not point back into the table itself, and the end of the
                // level may touch but not pass the end of the data.
                if (L == 0 && (w != H.Width || h != H.Height))
                    std::snprintf(Problem, sizeof(Problem), "mip level 0 is %lld x %lld", (long long)w, (long long)h);
                else if (w < 0 || h < 0 || Offset < TableSize || Offset + Bytes > H.DataSize)
                    std::snprintf(Problem, sizeof(Problem), "mip level %d (offset %lld, %lld x %lld) outside the data",
                                  L, (long long)Offset, (long long)w, (long long)h);
                if (L == 0)
                    Level0 = Offset;
            }
        }
        // Level 0 as stored: rows of the physical width.
        if (!Problem[0])
        {
            // For 4-bit pixels with a physical width of 5 and a height of 3 this gives (60 + 7) /
            // 8 = 8 bytes.
            s64 Bytes = (s64(H.PW) * H.Height * BPP + 7) / 8; // a last half byte at 4 bits
            // Tiled pixels are read as tiles, conversions read them as rows.
            if ((H.Flags & QBM_FLAG_TILED) && BPP == 32)
            {
                // Tiles are 4 x 4 pixels of 4 bytes, 64 bytes each, and partial tiles count whole.
                // A 5 x 3 image takes 2 x 1 tiles, or 128 bytes, where plain rows need only 60, so
                // the larger figure is the one required.
                const s64 Tiled = ((s64(H.Width) + 3) / 4) * ((s64(H.Height) + 3) / 4) * 64;
                if (Tiled > Bytes)
                    Bytes = Tiled;
            }
            if (Level0 + Bytes > H.DataSize)
                std::snprintf(Problem, sizeof(Problem), "%d x %d pixels need %lld bytes, data holds %d", H.PW,
                              H.Height, (long long)(Level0 + Bytes), H.DataSize);
        }
    }
    if (!Problem[0] && F.bClut)
    {
        // The swizzled palette order moves entries across a group of 32.
        s64 Entries = (H.Flags & QBM_FLAG_CLUT_SWIZZLED) ? (F.BPP == 8 ? 256 : 32) : (s64(1) << F.BPP);
        // With 32-bit entries a plain 4-bit palette needs 16 x 32 / 8 = 64 bytes, a swizzled one
        // 128. Larger palettes than needed pass.
        if (s64(H.ClutSize) < Entries * F.BPC / 8)
            std::snprintf(Problem, sizeof(Problem), "palette of %d bytes is short of %lld entries", H.ClutSize,
                          (long long)Entries);
    }
    if (Problem[0])
    {
        q_DebugMsg("qbitmap::Load - '%s': %s\n", pName, Problem);
        return false;
    }
    return true;
}
} // namespace

//==============================================================================
// .qbmp reader
//==============================================================================

s32 qbitmap::Load(Q_FILE* pFile)
{
    // The old contents go first, so every failure below leaves the bitmap as Kill left it, not
    // with its former image.
    Kill();
    if (!pFile)
        return 0;
    const char* pName = "(file)";
    u8 Raw[QBMP_HEADER_SIZE];
    if (q_fread(Raw, 1, QBMP_HEADER_SIZE, pFile) != QBMP_HEADER_SIZE)
    {
        q_DebugMsg("qbitmap::Load - '%s': short header\n", pName);
        return 0;
    }
    qbmp_header H = BitmapParseHeader(Raw);
    // Counted from the current position, so the bitmap may start in the middle of a larger file.
    // If the length or position cannot be had, this stays -1 and the read counts below are what
    // catch a truncated file.
    s64 Available = -1;
    s32 Length = q_flength(pFile);
    s32 Pos = q_ftell(pFile);
    if (Length >= 0 && Pos >= 0 && Length >= Pos)
        Available = Length - Pos;
    if (!BitmapCheckHeader(H, Available, pName))
        return 0;

    // An image without pixel data still asks for one byte, so a null pointer can be taken as a
    // failed allocation.
    u8* pData = static_cast<u8*>(q_malloc(H.DataSize > 0 ? H.DataSize : 1));
    u8* pClut = nullptr;
    bool bOK = pData && q_fread(pData, 1, H.DataSize, pFile) == H.DataSize;
    if (bOK && H.ClutSize > 0)
    {
        pClut = static_cast<u8*>(q_malloc(H.ClutSize));
        bOK = pClut && q_fread(pClut, 1, H.ClutSize, pFile) == H.ClutSize;
    }
    if (!bOK)
        q_DebugMsg("qbitmap::Load - '%s': short read of %d data and %d palette bytes\n", pName, H.DataSize,
                   H.ClutSize);
    // The mip table lies inside the pixel data, so this check can only run once the data has been
    // read in full.
    if (bOK)
        bOK = BitmapCheckData(H, pData, pName);
    if (!bOK)
    {
        q_free(pData);
        q_free(pClut);
        return 0;
    }
    // The members are set only after every check has passed. From here the bitmap owns both
    // buffers, and the error path above must no longer free them.
    m_pData = pData;
    m_pClut = pClut;
    m_DataSize = H.DataSize;
    m_ClutSize = pClut ? H.ClutSize : 0;
    m_Width = s16(H.Width);
    m_Height = s16(H.Height);
    m_PW = s16(H.PW);
    // The ownership bits in the file describe the memory of whoever saved it. They are cleared and
    // set again from the buffers allocated here, the palette bit only if there is a palette.
    m_Flags = u16((H.Flags & ~(QBM_FLAG_DATA_OWNED | QBM_FLAG_CLUT_OWNED)) | QBM_FLAG_DATA_OWNED |
                  (pClut ? QBM_FLAG_CLUT_OWNED : 0));
    // The narrowing keeps the value: BitmapCheckHeader caps the mip count at 127, the s8 limit,
    // just as it caps the sizes at 32767 for s16.
    m_nMips = s8(H.MipCount);
    m_Format = s8(H.Format);
    m_VRAMID = 0;
    return 1;
}

// Kill runs before the open, so a name that cannot be opened also empties the bitmap. The file is
// closed whether or not the inner Load succeeds.
s32 qbitmap::Load(const char* pName)
{
    Kill();
    Q_FILE* f = q_fopen(pName, "rb");
    if (!f)
        return 0;
    s32 Result = Load(f);
    q_fclose(f);
    if (!Result)
        q_DebugMsg("qbitmap::Load - '%s' not loaded\n", pName);
    return Result;
}

// Works like the file reader, but all bytes are already present, so both checks run on the source
// before anything is allocated. The pixels and palette are then copied, and pBytes is not needed
// after the return.
s32 qbitmap::LoadMemory(const void* pBytes, size_t Size, const char* pName)
{
    Kill();
    qreader r(pBytes, Size);
    if (!r.Has(QBMP_HEADER_SIZE))
    {
        q_DebugMsg("qbitmap::Load - '%s': short header\n", pName);
        return 0;
    }
    qbmp_header H = BitmapParseHeader(r.Here());
    r.Skip(QBMP_HEADER_SIZE);
    // The remaining size is always known here, so the length test always applies. It must pass
    // before BitmapCheckData, which reads the mip table through pSrcData, and before the copies
    // below.
    if (!BitmapCheckHeader(H, s64(r.Remaining()), pName))
        return 0;
    const u8* pSrcData = r.Here();
    if (!BitmapCheckData(H, pSrcData, pName))
        return 0;
    u8* pData = static_cast<u8*>(q_malloc(H.DataSize > 0 ? H.DataSize : 1));
    u8* pClut = H.ClutSize > 0 ? static_cast<u8*>(q_malloc(H.ClutSize)) : nullptr;
    if (!pData || (H.ClutSize > 0 && !pClut))
    {
        q_DebugMsg("qbitmap::Load - '%s': out of memory for %d data and %d palette bytes\n", pName, H.DataSize,
                   H.ClutSize);
        q_free(pData);
        q_free(pClut);
        return 0;
    }
    std::memcpy(pData, pSrcData, size_t(H.DataSize));
    if (pClut)
        std::memcpy(pClut, pSrcData + H.DataSize, size_t(H.ClutSize));
    m_pData = pData;
    m_pClut = pClut;
    m_DataSize = H.DataSize;
    m_ClutSize = H.ClutSize;
    m_Width = s16(H.Width);
    m_Height = s16(H.Height);
    m_PW = s16(H.PW);
    m_Flags = u16((H.Flags & ~(QBM_FLAG_DATA_OWNED | QBM_FLAG_CLUT_OWNED)) | QBM_FLAG_DATA_OWNED |
                  (pClut ? QBM_FLAG_CLUT_OWNED : 0));
    m_nMips = s8(H.MipCount);
    m_Format = s8(H.Format);
    m_VRAMID = 0;
    return 1;
}

//==============================================================================
// .qbmp writer
//==============================================================================

s32 qbitmap::Save(Q_FILE* pFile) const
{
    if (!pFile)
        return 0;
    u8 Raw[QBMP_HEADER_SIZE];
    // With mips the size is taken from the table's level 0, because BitmapCheckData rejects a
    // header that disagrees with it.
    s32 W = m_Width, H = m_Height, PW = m_PW;
    if (m_nMips > 0)
    {
        W = GetMipWidth(0);
        H = GetMipHeight(0);
        PW = W;
    }
    BitmapPutU32(Raw + 0, u32(m_DataSize));
    BitmapPutU32(Raw + 4, u32(m_ClutSize));
    BitmapPutU32(Raw + 8, u32(W));
    BitmapPutU32(Raw + 12, u32(H));
    BitmapPutU32(Raw + 16, u32(PW));
    // The flags go out unchanged, ownership bits included; the readers replace those bits.
    BitmapPutU32(Raw + 20, m_Flags);
    BitmapPutU32(Raw + 24, u32(s32(m_nMips)));
    BitmapPutU32(Raw + 28, u32(s32(m_Format)));
    if (q_fwrite(Raw, 1, QBMP_HEADER_SIZE, pFile) != QBMP_HEADER_SIZE)
        return 0;
    // Empty blocks are skipped, and a short write returns 0 at once, leaving an incomplete file
    // behind.
    if (m_DataSize > 0 && q_fwrite(m_pData, 1, m_DataSize, pFile) != m_DataSize)
        return 0;
    if (m_ClutSize > 0 && q_fwrite(m_pClut, 1, m_ClutSize, pFile) != m_ClutSize)
        return 0;
    return 1;
}

s32 qbitmap::Save(const char* pName) const
{
    Q_FILE* f = q_fopen(pName, "wb");
    if (!f)
        return 0;
    // The flush reports what a full disk refused of the buffered tail.
    s32 Result = Save(f);
    if (q_fflush(f) != 0)
        Result = 0;
    q_fclose(f);
    return Result;
}

//==============================================================================
// TGA writers
//==============================================================================

s32 qbitmap::SaveTGA(const char* pName) const
{
    // Conversion changes pixels, format and size, so it is done on a copy and this bitmap stays
    // untouched.
    qbitmap Copy(*this);
    Copy.BuildMips(0);
    if (Copy.m_Format != QBM_FMT_32_ARGB_8888)
    {
        // Rejected before the file is opened, so an existing file of that name is not truncated
        // for a format that cannot be written.
        if (Copy.m_Format < 1 || Copy.m_Format > QBM_FMT_LAST_CONVERTIBLE)
        {
            q_DebugMsg("qbitmap::SaveTGA - '%s': format %d cannot be converted\n", pName, m_Format);
            return 0;
        }
        Copy.ConvertFormat(QBM_FMT_32_ARGB_8888);
    }
    Q_FILE* f = q_fopen(pName, "wb");
    if (!f)
        return 0;
    u8 Header[18] = {};
    // Type 2 is uncompressed true colour. Width and height follow low byte first, then 32 bits per
    // pixel, and 0x20 marks the first row as the top one, matching the loop below.
    Header[2] = 2;
    Header[12] = u8(Copy.m_Width);
    Header[13] = u8(Copy.m_Width >> 8);
    Header[14] = u8(Copy.m_Height);
    Header[15] = u8(Copy.m_Height >> 8);
    Header[16] = 32;
    Header[17] = 0x20;
    // Rows of the header's width: a wider physical row (odd 4-bit widths
    // are stored rounded up) keeps its extra pixels out of the file.
    bool bOK = q_fwrite(Header, 1, 18, f) == 18;
    // With a width of 5 and a physical width of 6, each row writes 20 bytes and the source
    // advances by 24.
    const s32 RowBytes = Copy.m_Width * 4;
    for (s32 y = 0; bOK && RowBytes > 0 && y < Copy.m_Height; ++y)
        bOK = q_fwrite(Copy.m_pData + s64(y) * Copy.m_PW * 4, 1, RowBytes, f) == RowBytes;
    // The flush stands on the left of the && so that it runs even after a failed write.
    bOK = q_fflush(f) == 0 && bOK;
    q_fclose(f);
    return bOK ? 1 : 0;
}

s32 qbitmap::SaveMipsTGA(const char* pName) const
{
    if (m_nMips <= 0)
        return SaveTGA(pName);
    char Drive[256], Dir[256], Name[256], Ext[256];
    q_splitpath(pName, Drive, Dir, Name, Ext);
    // Writes m_nMips + 1 files, with the level number appended to the name: "tex.tga" with 2 mips
    // gives tex00.tga, tex01.tga and tex02.tga. The first failure stops the loop, and files
    // already written remain.
    for (s32 L = 0; L <= m_nMips; ++L)
    {
        qbitmap Level;
        s32 w = GetMipWidth(L), h = GetMipHeight(L);
        Level.Setup(m_Format, w, h, 0, GetMipData(L), 0, m_pClut, w, 0);
        Level.m_ClutSize = m_pClut ? m_ClutSize : 0;
        // These bits describe how the pixels and palette are laid out, which is the same for each
        // level. Without them the level would be decoded in the wrong order. The ownership bits
        // are left out on purpose, since the buffers belong to this bitmap.
        Level.m_Flags |= m_Flags & (QBM_FLAG_CLUT_SWIZZLED | QBM_FLAG_NIBBLES_SWAPPED | QBM_FLAG_TILED);
        char LevelName[300];
        std::snprintf(LevelName, sizeof(LevelName), "%s%02d", Name, L);
        char Path[1100];
        q_makepath(Path, Drive, Dir, LevelName, Ext);
        if (!Level.SaveTGA(Path))
            return 0;
    }
    return 1;
}

// Draws the palette as a strip with one column per entry, 32 pixels high: 16 x 32 for a 4-bit
// format, 256 x 32 for an 8-bit one. Formats without a palette return 0.
s32 qbitmap::SavePaletteTGA(const char* pName) const
{
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    if (F.BPP > 8 || F.BPP <= 0 || !F.bClut || !m_pClut)
        return 0;
    const s32 n = 1 << F.BPP;
    qbitmap Strip;
    Strip.Setup(QBM_FMT_32_ARGB_8888, n, 32, 1, q_malloc(n * 32 * 4), 0, nullptr);
    for (s32 i = 0; i < n; ++i)
    {
        qcolor C;
        GetClutColor(&C, i);
        for (s32 y = 0; y < 32; ++y)
            Strip.SetPixelColor(C, i, y);
    }
    return Strip.SaveTGA(pName);
}

//==============================================================================
// C-source dump
//==============================================================================

static void BitmapSourceValues(Q_FILE* f, const u8* p, s32 Count, s32 Bits)
{
    // Values are assembled from single bytes, so the output does not depend on host byte order or
    // alignment: 78 56 34 12 prints as 0x12345678.
    switch (Bits)
    {
    case 32:
        for (s32 i = 0; i < Count; ++i, p += 4)
            q_fprintf(f, " 0x%08X,", unsigned(p[0] | p[1] << 8 | p[2] << 16 | u32(p[3]) << 24));
        break;
    // Three separate bytes in stored order, to suit the byte arrays that SaveSource declares for
    // 24-bit data.
    case 24:
        for (s32 i = 0; i < Count; ++i, p += 3)
            q_fprintf(f, "  0x%02X,0x%02X,0x%02X,", p[0], p[1], p[2]);
        break;
    case 16:
        for (s32 i = 0; i < Count; ++i, p += 2)
            q_fprintf(f, " 0x%04X,", unsigned(p[0] | p[1] << 8));
        break;
    // Any other width prints plain bytes, so for 4-bit pixels the caller must pass a byte count,
    // not a pixel count.
    default:
        for (s32 i = 0; i < Count; ++i, ++p)
            q_fprintf(f, "0x%02X,", *p);
        break;
    }
}

// Makes up for the leading spaces BitmapSourceValues prints itself, none, one or two, so every
// line starts its first value after four spaces.
static const char* BitmapSourcePrefix(s32 Bits)
{
    return Bits == 32 || Bits == 16 ? "   " : Bits == 24 ? "  " : "    ";
}

s32 qbitmap::SaveSource(const char* pName) const
{
    Q_FILE* f = q_fopen(pName, "wt");
    if (!f)
        return 0;
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    q_fprintf(f, "// Format   : %6d (%s)\n", m_Format, F.Name);
    q_fprintf(f, "// Width    : %6d pixels\n", m_Width);
    q_fprintf(f, "// Height   : %6d pixels\n", m_Height);
    q_fprintf(f, "// PW       : %6d pixels\n", m_PW);
    // Computed from the physical width, so it covers one level without the mip table or lower
    // levels: 64 x 32 at 16 bits gives 4096.
    q_fprintf(f, "// DataSize : %6d bytes\n", s32(s64(m_PW) * F.BPP * m_Height / 8));
    q_fprintf(f, "// ClutSize : %6d bytes\n", m_ClutSize);
    q_fprintf(f, "// Flags    : 0x%04X\n", m_Flags);
    q_fprintf(f, "\n");

    if (m_ClutSize > 0 && m_pClut)
    {
        const char* pHead = F.BPC == 16 ? "u16  Clut[] =\n{\n" : F.BPC == 24 ? "byte Clut[] =\n{\n" : "u32  Clut[] =\n{\n";
        q_fprintf(f, "%s", pHead);
        const s32 EntryBytes = F.BPC / 8;
        const s32 Lines = F.BPP == 4 ? 1 : 16;
        for (s32 Line = 0; Line < Lines; ++Line)
        {
            // Never past the palette buffer, whatever its size.
            s32 First = Line * 16;
            s32 Count = 16;
            if (EntryBytes <= 0 || (First + Count) * EntryBytes > m_ClutSize)
                Count = EntryBytes > 0 ? m_ClutSize / EntryBytes - First : 0;
            if (Count <= 0)
                break;
            q_fprintf(f, "%s", BitmapSourcePrefix(F.BPC));
            BitmapSourceValues(f, m_pClut + First * EntryBytes, Count, F.BPC);
            q_fprintf(f, "\n");
        }
        q_fprintf(f, "};\n\n");
    }

    const s32 BPP = F.BPP;
    const char* pHead = BPP == 16 ? "u16  Data[] =\n{\n" : BPP == 32 ? "u32  Data[] =\n{\n" : "byte Data[] =\n{\n";
    q_fprintf(f, "%s", pHead);
    // Level 0 starts after the mip table, if there is one. Without pixel data the pointer stays
    // null and the array body is left empty.
    const u8* pRow = m_pData ? m_pData + GetMipOffset(0) : nullptr;
    const s32 RowBytes = s32(s64(m_PW) * BPP / 8);
    for (s32 y = 0; pRow && BPP > 0 && y < m_Height; ++y, pRow += RowBytes)
    {
        q_fprintf(f, "%s", BitmapSourcePrefix(BPP));
        // Two 4-bit pixels share a byte, so a physical width of 16 prints 8 byte values.
        if (BPP == 4)
            BitmapSourceValues(f, pRow, (m_PW + 1) / 2, 8);
        else
            BitmapSourceValues(f, pRow, m_PW, BPP);
        q_fprintf(f, "\n");
    }
    q_fprintf(f, "};\n\n");
    q_fclose(f);
    return 1;
}
