// Bitmap loader front end: readers and writers chosen by extension, the
// placeholder picture, the "[...]" options of a name and the conversions for
// the PC and the other texture targets.
#include <cstring>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"
#include "Quendle/Auxiliary/Bitmap/aux_bitmap_local.h"

// Reads a whole file into a q_malloc block (freed by the caller with q_free);
// NULL when it cannot be opened or read.
static u8* auxbitmap_ReadWholeFile(const char* pName, s32* pSize)
{
    *pSize = 0;
    // The size is written only at the very end, so every failure path leaves *pSize at 0 together
    // with a null result.
    Q_FILE* f = q_fopen(pName, "rb");
    if (!f)
        return nullptr;
    const s32 Length = q_flength(f);
    u8* p = nullptr;
    if (Length >= 0)
    {
        // An empty file still gets one byte, so it comes back as a valid block with size 0 and is
        // not mistaken for a failed read.
        p = static_cast<u8*>(q_malloc(Length > 0 ? Length : 1));
        if (p && Length > 0 && q_fread(p, 1, Length, f) != Length)
        {
            q_DebugMsg("auxbitmap - '%s': short read of %d bytes\n", pName, Length);
            q_free(p);
            p = nullptr;
        }
    }
    q_fclose(f);
    if (p)
        *pSize = Length;
    return p;
}

// The file image lives only as long as the call to pLoad: it is freed right after, so a loader has
// to copy whatever the bitmap keeps. An empty file does reach pLoad, with Size 0.
s32 auxbitmap_LoadFile(qbitmap* pBitmap, const char* pName, auxbitmap_memory_loader pLoad)
{
    s32 Size = 0;
    u8* pFile = auxbitmap_ReadWholeFile(pName, &Size);
    if (!pFile)
        return 0;
    s32 Result = pLoad(pBitmap, pFile, size_t(Size), pName);
    q_free(pFile);
    return Result;
}

//==============================================================================
// Placeholder picture
//==============================================================================
// 128 x 128 pixels in P8_URGB_8888: a diagonal ramp of 32 grey levels inside
// a white frame (33 greys in all), opaque, with a 256-entry grey palette.

namespace
{
const s32 AUX_DEFAULT_SIZE = 128;

struct aux_default_picture
{
    u8 Pixels[AUX_DEFAULT_SIZE * AUX_DEFAULT_SIZE];
    u8 Clut[256 * 4];
};

// Pixels holds palette indices and Clut the 256 four-byte entries they select. P{} zeroes the
// whole struct first, because a constexpr function before C++20 may not leave a variable
// uninitialised.
constexpr aux_default_picture BuildDefaultPicture()
{
    aux_default_picture P{};
    for (s32 y = 0; y < AUX_DEFAULT_SIZE; ++y)
        for (s32 x = 0; x < AUX_DEFAULT_SIZE; ++x)
        {
            const bool bFrame = x < 2 || y < 2 || x >= AUX_DEFAULT_SIZE - 2 || y >= AUX_DEFAULT_SIZE - 2;
            // Inside the frame x and y run from 2 to 125, so the index goes from (2 + 2) / 8 = 0
            // to (125 + 125) / 8 = 31. The frame uses index 255, well clear of the ramp.
            P.Pixels[y * AUX_DEFAULT_SIZE + x] = u8(bFrame ? 255 : (x + y) / 8);
        }
    for (s32 i = 0; i < 256; ++i)
    {
        // Index 0 gives grey 64 and index 31 gives 64 + 124 = 188. Indices from 32 up are white,
        // which is where the frame's 255 lands.
        const u8 Grey = u8(i < 32 ? 64 + i * 4 : 255);
        P.Clut[i * 4 + 0] = Grey;
        P.Clut[i * 4 + 1] = Grey;
        P.Clut[i * 4 + 2] = Grey;
        P.Clut[i * 4 + 3] = 255;
    }
    return P;
}

// Shared by every bitmap that shows it; never freed, never written (the
// options of a name work on a private copy).
aux_default_picture s_AuxDefaultPicture = BuildDefaultPicture();

// Compares the data address, not the contents, so a private copy of the picture no longer counts
// as the placeholder.
bool AuxIsDefaultPicture(const qbitmap* pBitmap)
{
    return pBitmap->GetData() == s_AuxDefaultPicture.Pixels;
}

// One row per readable format. pRead follows the reader contract of the header: 1 on success, 0
// with the bitmap left as it was.
struct aux_reader
{
    const char* pExt;
    s32 (*pRead)(qbitmap*, const char*);
};

s32 AuxReadQBMP(qbitmap* pBitmap, const char* pName)
{
    // qbitmap::Load empties the bitmap first; keep the old one on failure.
    qbitmap Tmp;
    if (!Tmp.Load(pName))
        return 0;
    *pBitmap = Tmp;
    return 1;
}

// Extensions are matched exactly against the output of AuxUpperExt, so they are written in
// capitals and with the dot. A lower-case row would never match.
const aux_reader s_AuxReaders[] = {
    {".TGA", auxbitmap_LoadTGA},
    {".BMP", auxbitmap_LoadBMP},
    {".QBMP", AuxReadQBMP},
};

// pExt carries no size; both callers hand in 256 characters.
void AuxUpperExt(const char* pName, char* pExt)
{
    q_splitpath(pName, nullptr, nullptr, nullptr, pExt);
    q_strtoupper(pExt);
}
} // namespace

void auxbitmap_SetDefault(qbitmap* pBitmap)
{
    // The 0 after the dimensions marks the pixels as not owned by the bitmap; AuxSetupDestination
    // passes 1 there for its q_malloc block.
    pBitmap->Setup(QBM_FMT_P8_URGB_8888, AUX_DEFAULT_SIZE, AUX_DEFAULT_SIZE, 0, s_AuxDefaultPicture.Pixels, 0,
                   s_AuxDefaultPicture.Clut, -1, 0);
}

//==============================================================================
// Front end
//==============================================================================

s32 auxbitmap_Load(qbitmap* pBitmap, const char* pName)
{
    char Ext[256];
    AuxUpperExt(pName, Ext);
    s32 Result = 0;
    for (const aux_reader& R : s_AuxReaders)
        if (!std::strcmp(Ext, R.pExt))
        {
            Result = R.pRead(pBitmap, pName);
            break;
        }
    // Reached both for an extension without a reader and for a reader that failed. Either way the
    // caller ends up with a picture it can show, and only the return value tells the two outcomes
    // apart.
    if (!Result)
        auxbitmap_SetDefault(pBitmap);

    // Options in brackets: "A" gives the bitmap alpha from its colour.
    const char* pOpt = q_stristr(pName, "[");
    if (pOpt)
    {
        // Stops at the closing bracket or, when that is missing, at the end of the name. Letters
        // other than A are skipped without a message. For "wall[a].tga" the loop sees one 'a',
        // folds it to 'A' and calls MakeAlpha once.
        for (++pOpt; *pOpt && *pOpt != ']'; ++pOpt)
        {
            char c = *pOpt;
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            if (c != 'A')
                continue;
            // The placeholder's data is shared: work on a private copy.
            if (AuxIsDefaultPicture(pBitmap))
                *pBitmap = qbitmap(*pBitmap);
            pBitmap->MakeAlpha();
        }
    }
    return Result;
}

// Writing is supported for .qbmp alone; with another extension nothing is written and the result
// is 0.
s32 auxbitmap_Save(qbitmap* pBitmap, const char* pName)
{
    char Ext[256];
    AuxUpperExt(pName, Ext);
    if (!std::strcmp(Ext, ".QBMP"))
        return pBitmap->Save(pName);
    return 0;
}

// Brings a bitmap to one of five RGB-ordered 16- or 32-bit formats. Those five return at once, so
// calling it again on a converted bitmap changes nothing.
void auxbitmap_ConvertForPC(qbitmap* pBitmap)
{
    const s32 Format = pBitmap->GetFormat();
    switch (Format)
    {
    case QBM_FMT_32_ARGB_8888:
    case QBM_FMT_32_URGB_8888:
    case QBM_FMT_16_ARGB_1555:
    case QBM_FMT_16_URGB_1555:
    case QBM_FMT_16_RGB_565: return;
    default: break;
    }
    // Ids outside the convertible range keep their format. The test has to come before the format
    // lookup below.
    if (Format < 1 || Format > QBM_FMT_LAST_CONVERTIBLE)
        return;
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    s32 Target;
    // The tests run from the richest layout down. BPC is the size of a colour, which for a
    // palettised bitmap is a palette entry: the placeholder has 8-bit pixels but 32-bit entries,
    // so it becomes 32_ARGB_8888. Four alpha bits also go to 32 bits, since the 16-bit targets
    // hold one alpha bit at most.
    if (F.BPC == 32 || F.BPC == 24)
        Target = QBM_FMT_32_ARGB_8888;
    else if (F.Bits[QBM_A] == 4)
        Target = QBM_FMT_32_ARGB_8888;
    else if (F.Bits[QBM_G] == 6)
        Target = QBM_FMT_16_RGB_565;
    else if (F.Bits[QBM_A] == 1)
        Target = QBM_FMT_16_ARGB_1555;
    else
        Target = QBM_FMT_16_URGB_1555;
    pBitmap->ConvertFormat(Target);
}

s32 auxbitmap_LoadForPC(qbitmap* pBitmap, const char* pName)
{
    // The result speaks of the load alone; the placeholder of a failed load is converted as well.
    s32 Result = auxbitmap_Load(pBitmap, pName);
    auxbitmap_ConvertForPC(pBitmap);
    return Result;
}

void auxbitmap_ConvertForTarget(qbitmap* pBitmap)
{
    auxbitmap_ConvertForPC(pBitmap);
}

s32 auxbitmap_LoadForTarget(qbitmap* pBitmap, const char* pName)
{
    return auxbitmap_LoadForPC(pBitmap, pName);
}

//==============================================================================
// Other targets
//==============================================================================

void auxbitmap_ConvertForHalfAlphaTarget(qbitmap* pBitmap)
{
    switch (pBitmap->GetFormat())
    {
    case QBM_FMT_32_ABGR_8888:
    case QBM_FMT_32_UBGR_8888:
    case QBM_FMT_16_ABGR_1555:
    case QBM_FMT_16_UBGR_1555:
    case QBM_FMT_P8_ABGR_8888:
    case QBM_FMT_P8_UBGR_8888:
    case QBM_FMT_P4_ABGR_8888:
    case QBM_FMT_P4_UBGR_8888: break;
    default:
    {
        // Asked before converting, because the answer picks between the A and U variants of the
        // target. The pixel depth is kept, except that 24 bits grow to 32.
        const bool bAlpha = pBitmap->HasAlpha() != 0;
        s32 Target;
        switch (pBitmap->GetBPP())
        {
        case 4: Target = bAlpha ? QBM_FMT_P4_ABGR_8888 : QBM_FMT_P4_UBGR_8888; break;
        case 8: Target = bAlpha ? QBM_FMT_P8_ABGR_8888 : QBM_FMT_P8_UBGR_8888; break;
        case 16: Target = bAlpha ? QBM_FMT_16_ABGR_1555 : QBM_FMT_16_UBGR_1555; break;
        case 24:
        case 32: Target = bAlpha ? QBM_FMT_32_ABGR_8888 : QBM_FMT_32_UBGR_8888; break;
        default: Target = QBM_FMT_NULL; break;
        }
        pBitmap->ConvertFormat(Target);
        break;
    }
    }

    // Alpha on half the usual scale: byte 3 of every 4-byte palette entry or
    // pixel (alpha, or the U byte) shifted right once, on every call.
    const s32 BPP = pBitmap->GetBPP();
    // p is the first 4-byte entry to halve, n the number of entries and Room the bytes available
    // from p on. For 16-bit formats p stays null and the loop below does nothing.
    u8* p = nullptr;
    s64 n = 0, Room = 0;
    if ((BPP == 4 || BPP == 8) && pBitmap->IsPalettised() && pBitmap->GetBPC() == 32)
    {
        p = pBitmap->GetClut();
        n = 1 << BPP;
        Room = pBitmap->GetClutSize();
    }
    else if (BPP == 32 && pBitmap->GetData())
    {
        p = pBitmap->GetMipData(0);
        n = pBitmap->GetNMips() > 0 ? s64(pBitmap->GetMipWidth(0)) * pBitmap->GetMipHeight(0)
                                    : s64(pBitmap->GetPWidth()) * pBitmap->GetHeight();
        Room = pBitmap->GetDataSize() - pBitmap->GetMipOffset(0);
    }
    // Keeps the writes inside the buffer when it is shorter than the format implies: a 256-entry
    // palette with only 1000 bytes is halved for 250 entries.
    if (p && n * 4 > Room)
        n = Room / 4;
    // Full alpha 255 becomes 127 and 128 becomes 64.
    for (s64 i = 0; p && i < n; ++i)
        p[i * 4 + 3] >>= 1;

    // Also reached when the format was already a fitting one, so a bitmap should pass through this
    // conversion once.
    pBitmap->SwizzlePalette();
}

s32 auxbitmap_LoadForHalfAlphaTarget(qbitmap* pBitmap, const char* pName)
{
    s32 Result = auxbitmap_Load(pBitmap, pName);
    // The placeholder's data is shared: convert a private copy.
    if (AuxIsDefaultPicture(pBitmap))
        *pBitmap = qbitmap(*pBitmap);
    auxbitmap_ConvertForHalfAlphaTarget(pBitmap);
    return Result;
}

void auxbitmap_ConvertForTiledTarget(qbitmap* pBitmap, s32 Tile)
{
    switch (pBitmap->GetFormat())
    {
    case QBM_FMT_32_RGBA_8888:
    case QBM_FMT_32_RGBU_8888:
    case QBM_FMT_16_RGB_565:
    case QBM_FMT_P8_RGBA_8888:
    case QBM_FMT_P8_RGBU_8888:
    case QBM_FMT_P4_RGBA_8888:
    case QBM_FMT_P4_RGBU_8888:
    case QBM_FMT_DXT1: break;
    default:
    {
        const bool bAlpha = pBitmap->HasAlpha() != 0;
        s32 Target;
        switch (pBitmap->GetBPP())
        {
        case 4: Target = bAlpha ? QBM_FMT_P4_RGBA_8888 : QBM_FMT_P4_RGBU_8888; break;
        case 8: Target = bAlpha ? QBM_FMT_P8_RGBA_8888 : QBM_FMT_P8_RGBU_8888; break;
        // The 16-bit target has no alpha bits, so bAlpha plays no part here and any alpha is lost.
        case 16: Target = QBM_FMT_16_RGB_565; break;
        default: Target = bAlpha ? QBM_FMT_32_RGBA_8888 : QBM_FMT_32_RGBU_8888; break;
        }
        pBitmap->ConvertFormat(Target);
        break;
    }
    }
    // Tiling comes last, after the pixels have their final format. auxbitmap_Saturate returns
    // without effect on a tiled bitmap, so such operations belong before this call.
    if (Tile)
        pBitmap->Tile();
}

s32 auxbitmap_LoadForTiledTarget(qbitmap* pBitmap, const char* pName)
{
    s32 Result = auxbitmap_Load(pBitmap, pName);
    auxbitmap_ConvertForTiledTarget(pBitmap, 1);
    return Result;
}
