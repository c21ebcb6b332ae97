// The engine's image: pixels in one of 80 formats described by the bitmap
// format table, an optional palette, optional mip levels and the texture slot
// made from it. A qbitmap belongs to one thread at a time; the palette
// builders (quantiser, inverse colour map) keep module state and run on the
// main thread only.
#pragma once

#include "q_color.h"
#include "q_types.h"

struct Q_FILE;

// Flags of qbitmap.
enum
{
    QBM_FLAG_SETUP = 0x0001,         // set by Setup; nothing tests it
    QBM_FLAG_DATA_OWNED = 0x0002,    // data freed by Kill, replaced by conversions
    QBM_FLAG_CLUT_OWNED = 0x0004,    // clut freed by Kill
    QBM_FLAG_CLUT_SWIZZLED = 0x0100, // palette entries in swizzled order
    QBM_FLAG_NIBBLES_SWAPPED = 0x0200, // first 4-bit pixel of a byte in the low nibble
    QBM_FLAG_TILED = 0x0800,         // pixel data in the tiled layout
};

// Format numbers (rows of the bitmap format table).
enum
{
    QBM_FMT_NULL = 0,
    QBM_FMT_32_RGBA_8888 = 1,
    QBM_FMT_32_RGBU_8888 = 2,
    QBM_FMT_32_ARGB_8888 = 3,
    QBM_FMT_32_URGB_8888 = 4,
    QBM_FMT_24_RGB_888 = 5,
    QBM_FMT_16_RGBA_4444 = 6,
    QBM_FMT_16_ARGB_4444 = 7,
    QBM_FMT_16_RGBA_5551 = 8,
    QBM_FMT_16_RGBU_5551 = 9,
    QBM_FMT_16_ARGB_1555 = 10,
    QBM_FMT_16_URGB_1555 = 11,
    QBM_FMT_16_RGB_565 = 12,
    QBM_FMT_32_BGRA_8888 = 13,
    QBM_FMT_32_BGRU_8888 = 14,
    QBM_FMT_32_ABGR_8888 = 15,
    QBM_FMT_32_UBGR_8888 = 16,
    QBM_FMT_24_BGR_888 = 17,
    QBM_FMT_16_BGRA_4444 = 18,
    QBM_FMT_16_ABGR_4444 = 19,
    QBM_FMT_16_BGRA_5551 = 20,
    QBM_FMT_16_BGRU_5551 = 21,
    QBM_FMT_16_ABGR_1555 = 22,
    QBM_FMT_16_UBGR_1555 = 23,
    QBM_FMT_16_BGR_565 = 24,
    QBM_FMT_P8_FIRST = 25, // P8_ + colour part of formats 1..24
    QBM_FMT_P8_RGBA_8888 = 25,
    QBM_FMT_P8_RGBU_8888 = 26,
    QBM_FMT_P8_ARGB_8888 = 27,
    QBM_FMT_P8_URGB_8888 = 28,
    QBM_FMT_P8_ABGR_8888 = 39,
    QBM_FMT_P8_UBGR_8888 = 40,
    QBM_FMT_P8_RGB_565 = 36,
    QBM_FMT_P4_FIRST = 49, // P4_ + colour part of formats 1..24
    QBM_FMT_P4_RGBA_8888 = 49,
    QBM_FMT_P4_RGBU_8888 = 50,
    QBM_FMT_P4_ARGB_8888 = 51,
    QBM_FMT_P4_URGB_8888 = 52,
    QBM_FMT_P4_ABGR_8888 = 63,
    QBM_FMT_P4_UBGR_8888 = 64,
    QBM_FMT_DXT1 = 73,
    QBM_FMT_I4 = 74,
    QBM_FMT_I8 = 75,
    QBM_FMT_IA4 = 76,
    QBM_FMT_IA8 = 77,
    QBM_FMT_DXT3 = 78,
    QBM_FMT_RGB5A3 = 79,
    QBM_FMT_COUNT = 80,
    QBM_FMT_LAST_CONVERTIBLE = 72, // conversions cover formats 1..72
};

// Channel columns of a format row.
enum
{
    QBM_R = 0,
    QBM_G = 1,
    QBM_B = 2,
    QBM_A = 3,
    QBM_U = 4,
};

// One row of the bitmap format table: 31 signed 32-bit values (the name
// takes four).
struct qbitmap_format
{
    s32 ID;
    char Name[16];
    s32 bClut;     // palettised
    s32 BPP;       // bits per stored pixel
    s32 BPC;       // colour bits (palette entry size for palettised formats)
    s32 UsedBits;  // colour bits not counting U
    s32 Bits[5];   // R, G, B, A, U
    s32 Shift[5];
    s32 Loss[5];
    s32 Mask[5];
    s32 bCompressed;
    s32 PitchBits; // row pitch in bytes = PitchBits * width / 8
};

extern const qbitmap_format g_BitmapFormatTable[QBM_FMT_COUNT];

// The row of a format number; the number must lie in 0..79.
const qbitmap_format& qbitmap_GetFormat(s32 Format);
// True for format numbers 0..79.
inline bool qbitmap_IsValidFormat(s32 Format) { return Format >= 0 && Format < QBM_FMT_COUNT; }

// Decodes one stored colour value (32, 24 or 16 colour bits) of a format
// with bit replication; encodes a colour into a value of the format.
qcolor qbitmap_DecodeColor(const qbitmap_format& F, const u8* pValue);
void qbitmap_EncodeColor(const qbitmap_format& F, qcolor C, u8* pValue);

class qbitmap
{
public:
    qbitmap();
    qbitmap(const qbitmap& Src);
    qbitmap& operator=(const qbitmap& Src);
    ~qbitmap();

    void Kill();
    void Setup(s32 Format, s32 Width, s32 Height, s32 bOwnsData, void* pData, s32 bOwnsClut, void* pClut,
               s32 PhysWidth = -1, s32 MipCount = 0);

    s32 HasAlpha() const;
    s32 IsPalettised() const;
    s32 IsDXT1() const { return m_Format == QBM_FMT_DXT1; }

    // Pixel and palette access. Coordinates, levels and indexes are the
    // caller's to check (asserted in debug builds); data from files is
    // validated by its reader.
    void GetPixelColor(qcolor* pOut, s32 X, s32 Y, s32 Level = 0) const;
    void SetPixelColor(qcolor C, s32 X, s32 Y, s32 Level = 0);
    s32 GetPixelIndex(s32 X, s32 Y, s32 Level = 0) const;
    void SetPixelIndex(s32 Index, s32 X, s32 Y, s32 Level = 0);
    void GetClutColor(qcolor* pOut, s32 Index) const;
    void SetClutColor(qcolor C, s32 Index);
    void SampleBilinear(qcolor* pOut, f32 U, f32 V, s32 bClamp, s32 Level = 0) const;
    void Blit(s32 DstX, s32 DstY, s32 SrcX, s32 SrcY, s32 W, s32 H, const qbitmap& Src);

    // Files (.qbmp, TGA output, C-source dump).
    s32 Load(Q_FILE* pFile);
    s32 Load(const char* pName);
    // Loads a .qbmp image held in memory; pName only names it in messages.
    s32 LoadMemory(const void* pData, size_t Size, const char* pName);
    s32 Save(Q_FILE* pFile) const;
    s32 Save(const char* pName) const;
    s32 SaveTGA(const char* pName) const;
    s32 SaveMipsTGA(const char* pName) const;
    s32 SavePaletteTGA(const char* pName) const;
    s32 SaveSource(const char* pName) const;

    // Conversions and mip levels (formats 1..72).
    void ConvertFormat(s32 Format);
    void MakeAlpha();
    void BuildMips(s32 Levels, s32 bForceAlphaTest = 0);

    // Layouts for other texture hardware.
    void SwizzlePalette();
    void UnswizzlePalette();
    void SwapNibbles();
    void UnswapNibbles();
    void Tile();
    void SwapByteOrder();

    // Palette for the colour array given to qbitmap_SetQuantizeSource.
    static s32 Quantize(qcolor* pPalette, s32 Count, s32 bWithAlpha);

    // Field access.
    u8* GetData() const { return m_pData; }
    u8* GetClut() const { return m_pClut; }
    s32 GetDataSize() const { return m_DataSize; }
    s32 GetClutSize() const { return m_ClutSize; }
    s32 GetVRAMID() const { return m_VRAMID; }
    void SetVRAMID(s32 ID) { m_VRAMID = ID; }
    s32 GetWidth() const { return m_Width; }
    s32 GetHeight() const { return m_Height; }
    s32 GetPWidth() const { return m_PW; }
    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 Flags) { m_Flags = static_cast<u16>(Flags); }
    s32 GetNMips() const { return m_nMips; }
    s32 GetFormat() const { return m_Format; }
    s32 GetBPP() const { return qbitmap_GetFormat(m_Format).BPP; }
    s32 GetBPC() const { return qbitmap_GetFormat(m_Format).BPC; }

    // Level geometry: from the mip table when there are mips, else the bitmap.
    s32 GetMipWidth(s32 Level) const;
    s32 GetMipHeight(s32 Level) const;
    s32 GetMipOffset(s32 Level) const;
    u8* GetMipData(s32 Level) const { return m_pData + GetMipOffset(Level); }
    // Bytes the mip table takes at the start of the data (0 without mips).
    static s32 MipTableSize(s32 MipCount) { return MipCount > 0 ? ((MipCount + 1) * 8 + 31) & ~31 : 0; }

private:
    const u8* PixelAddress(s32 X, s32 Y, s32 Level) const;
    s32 ClutSlot(s32 Index) const;
    void CopyFrom(const qbitmap& Src);

    u8* m_pData;
    u8* m_pClut;
    s32 m_DataSize;
    s32 m_ClutSize;
    s32 m_VRAMID;
    s16 m_Width;
    s16 m_Height;
    s16 m_PW;
    u16 m_Flags;
    s8 m_nMips;
    s8 m_Format;
};

// Inverse colour map: nearest palette entry of a colour. One map at a time.
void qbitmap_BuildInverseColorMap(const qcolor* pColors, s32 Count, s32 bWithAlpha);
s32 qbitmap_LookupColor(qcolor C);
void qbitmap_FreeInverseColorMap();

// Source colours for qbitmap::Quantize; the array must outlive the call.
void qbitmap_SetQuantizeSource(const qcolor* pColors, s32 Count);
