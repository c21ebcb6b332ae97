// FreeType behind lxfont_RasterizeCells: anti-aliased glyphs, each placed on
// a common baseline in its cell and clipped to the cell.

#include "Quendle/Bravik/Linux/lx_font.h"

#include "q_debug.h"

#include <cstring>
#include "Quendle/Bravik/Linux/Import/lx_freetype_local.h"

// Turns font files into 8-bit coverage through FreeType, in two independent ways. One call fills a
// caller's buffer with a fixed run of character cells and keeps nothing open afterwards. The other
// opens a face object with its own library instance, pixel metrics and coverage buffer, from which
// glyphs are rendered or measured by character code until it is closed. The folder for those faces
// is one process-wide setting read at opening, so changing it affects later opens only.
const char* lxfont_GetSystemFontPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
}

bool lxfont_RasterizeCells(const char* pFontFile, s32 PixelSize, s32 CellW, s32 CellH, u8* pCells)
{
    if (pCells == nullptr || CellW <= 0 || CellH <= 0 || PixelSize <= 0)
        return false;
    // Cleared before the remaining checks, so a failure from here on leaves blank cells, as does a
    // character that cannot be loaded.
    memset(pCells, 0, size_t(LXFONT_CHAR_COUNT) * size_t(CellW) * size_t(CellH));
    if (pFontFile == nullptr)
        return false;
    FT_Library Lib = nullptr;
    if (FT_Init_FreeType(&Lib) != 0)
    {
        q_DebugMsg("lxfont_RasterizeCells: the font library does not start\n");
        return false;
    }
    FT_Face Face = nullptr;
    if (FT_New_Face(Lib, pFontFile, 0, &Face) != 0 || FT_Set_Pixel_Sizes(Face, 0, FT_UInt(PixelSize)) != 0)
    {
        q_DebugMsg("lxfont_RasterizeCells: cannot read font \"%s\"\n", pFontFile);
        if (Face)
            FT_Done_Face(Face);
        FT_Done_FreeType(Lib);
        return false;
    }
    // Baseline: the ascender's share of the cell, so descenders fit below it.
    const s32 Asc = s32((Face->size->metrics.ascender + 63) >> 6);
    // FreeType gives the descender as a negative number in 1/64 pixel, so it is negated before
    // rounding up: -272 becomes (272 + 63) >> 6 = 5.
    const s32 Desc = s32((-Face->size->metrics.descender + 63) >> 6);
    // Divides the cell height in the ratio of ascent to descent, rounded to nearest: CellH 16, Asc
    // 15, Desc 4 gives (240 + 9) / 19 = 13. Without usable metrics the bottom row serves.
    s32 Baseline = Asc + Desc > 0 ? (CellH * Asc + (Asc + Desc) / 2) / (Asc + Desc) : CellH - 1;
    if (Baseline >= CellH)
        Baseline = CellH - 1;

    for (s32 ch = LXFONT_FIRST_CHAR; ch <= LXFONT_LAST_CHAR; ++ch)
    {
        if (FT_Load_Char(Face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
            continue;
        const FT_GlyphSlot g = Face->glyph;
        const FT_Bitmap& B = g->bitmap;
        if (B.pixel_mode != FT_PIXEL_MODE_GRAY || B.buffer == nullptr)
            continue;
        // Centre the advance in the cell.
        const s32 Advance = s32(g->advance.x >> 6);
        // Goes negative when the glyph is wider than its cell; the bounds tests below then drop
        // the overhang. CellW 10, Advance 7 and a left bearing of 1 give column 2.
        const s32 X0 = (CellW - Advance) / 2 + g->bitmap_left;
        const s32 Y0 = Baseline - g->bitmap_top;
        u8* pCell = pCells + size_t(ch - LXFONT_FIRST_CHAR) * size_t(CellW) * size_t(CellH);
        for (u32 y = 0; y < B.rows; ++y)
        {
            const s32 cy = Y0 + s32(y);
            if (cy < 0 || cy >= CellH)
                continue;
            // Pitch is a signed byte stride and can differ from the width; the s64 cast keeps a
            // negative one from wrapping in unsigned arithmetic.
            const u8* pRow = B.buffer + s64(y) * B.pitch;
            for (u32 x = 0; x < B.width; ++x)
            {
                const s32 cx = X0 + s32(x);
                if (cx >= 0 && cx < CellW)
                    pCell[cy * CellW + cx] = pRow[x];
            }
        }
    }
    // The face goes first, because closing the library destroys the faces still open in it.
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
    return true;
}

// ---- UI text faces ---------------------------------------------------------

#include <string>
#include <vector>

struct lxfont_face
{
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
    s32 Ascent = 0;
    s32 Descent = 0;
    s32 LineHeight = 0;
    // Pixels of the glyph rendered last, rows packed without padding; the next render overwrites
    // them.
    std::vector<u8> Coverage;
};

namespace
{
// A function-local static is built on first use, so the folder can be set even during static
// initialisation elsewhere.
std::string& lxfont_FaceFolder()
{
    static std::string s_Folder;
    return s_Folder;
}

struct lxfont_family
{
    const char* pFamily;
    const char* pRegular;
    const char* pBold;
};

// The families this build can show; names compare without case.
const lxfont_family s_Families[] = {
    {"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
    {"DejaVu Serif", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
    {"DejaVu Sans Condensed", "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf"},
    {"DejaVu Serif Condensed", "DejaVuSerifCondensed.ttf", "DejaVuSerifCondensed-Bold.ttf"},
};

// Folds ASCII letters only. Both names must end together, so "DejaVu Sans" does not match "DejaVu
// Sans Mono".
bool lxfont_SameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char ca = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char cb = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (ca != cb)
            return false;
    }
    return *a == *b;
}
} // namespace

void lxfont_SetFaceFolder(const char* pFolder)
{
    lxfont_FaceFolder() = pFolder ? pFolder : "";
}

// An unknown or null family falls back to the first table entry; null is returned for a size out
// of range or a font that cannot be loaded. The caller releases the result with lxfont_CloseFace.
lxfont_face* lxfont_OpenFace(const char* pFamily, s32 PixelSize, bool bHeavy)
{
    if (PixelSize <= 0 || PixelSize > 512)
    {
        q_DebugMsg("lxfont_OpenFace: size %d is outside 1..512\n", int(PixelSize));
        return nullptr;
    }
    const lxfont_family* pEntry = &s_Families[0];
    bool bKnown = false;
    for (const lxfont_family& F : s_Families)
        if (pFamily && lxfont_SameName(pFamily, F.pFamily))
        {
            pEntry = &F;
            bKnown = true;
            break;
        }
    if (!bKnown)
        q_DebugMsg("lxfont_OpenFace: no face of family \"%s\" here; using %s\n", pFamily ? pFamily : "",
                   pEntry->pFamily);
    const std::string Folder =
        lxfont_FaceFolder().empty() ? std::string("/usr/share/fonts/truetype/dejavu") : lxfont_FaceFolder();
    const std::string File = Folder + "/" + (bHeavy ? pEntry->pBold : pEntry->pRegular);

    lxfont_face* p = new lxfont_face;
    if (FT_Init_FreeType(&p->Lib) != 0)
    {
        q_DebugMsg("lxfont_OpenFace: the font library does not start\n");
        delete p;
        return nullptr;
    }
    if (FT_New_Face(p->Lib, File.c_str(), 0, &p->Face) != 0 || FT_Set_Pixel_Sizes(p->Face, 0, FT_UInt(PixelSize)) != 0)
    {
        q_DebugMsg("lxfont_OpenFace: cannot read the face \"%s\"\n", File.c_str());
        // Copes with a half-built object: Face is still null if the file did not open.
        lxfont_CloseFace(p);
        return nullptr;
    }
    p->Ascent = s32((p->Face->size->metrics.ascender + 63) >> 6);
    p->Descent = s32((-p->Face->size->metrics.descender + 63) >> 6);
    p->LineHeight = s32((p->Face->size->metrics.height + 63) >> 6);
    return p;
}

void lxfont_CloseFace(lxfont_face* pFace)
{
    if (pFace == nullptr)
        return;
    if (pFace->Face)
        FT_Done_Face(pFace->Face);
    if (pFace->Lib)
        FT_Done_FreeType(pFace->Lib);
    delete pFace;
}

void lxfont_GetFaceMetrics(const lxfont_face* pFace, s32* pAscent, s32* pDescent, s32* pLineHeight)
{
    if (pAscent)
        *pAscent = pFace ? pFace->Ascent : 0;
    if (pDescent)
        *pDescent = pFace ? pFace->Descent : 0;
    if (pLineHeight)
        *pLineHeight = pFace ? pFace->LineHeight : 0;
}

// The returned pixels belong to the face and last until its next render or its closing. A glyph
// without pixels still reports its advance and offsets.
const u8* lxfont_RenderGlyph(lxfont_face* pFace, u32 Code, lxfont_glyph* pGlyph)
{
    lxfont_glyph G;
    // Written before any early return, so a failed call does not leave the previous glyph's values
    // with the caller.
    if (pGlyph)
        *pGlyph = G;
    if (pFace == nullptr || pFace->Face == nullptr)
        return nullptr;
    const FT_UInt Index = FT_Get_Char_Index(pFace->Face, FT_ULong(Code));
    if (Index == 0 || FT_Load_Glyph(pFace->Face, Index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return nullptr;
    const FT_GlyphSlot g = pFace->Face->glyph;
    const FT_Bitmap& B = g->bitmap;
    // Adding half a pixel rounds to nearest: 480 (7.5 pixels) becomes 512 >> 6 = 8.
    G.Advance = s32((g->advance.x + 32) >> 6);
    G.Left = g->bitmap_left;
    G.Top = g->bitmap_top;
    if (B.pixel_mode == FT_PIXEL_MODE_GRAY && B.buffer != nullptr && B.width > 0 && B.rows > 0)
    {
        G.Width = s32(B.width);
        G.Height = s32(B.rows);
        pFace->Coverage.resize(size_t(G.Width) * size_t(G.Height));
        for (s32 y = 0; y < G.Height; ++y)
            memcpy(&pFace->Coverage[size_t(y) * size_t(G.Width)], B.buffer + s64(y) * B.pitch, size_t(G.Width));
    }
    else
        pFace->Coverage.clear();
    if (pGlyph)
        *pGlyph = G;
    return pFace->Coverage.data();
}

// Loads the glyph without rendering and leaves Coverage alone, so pixels returned earlier stay
// valid. Rounds as lxfont_RenderGlyph does, and gives 0 for a character the font lacks.
s32 lxfont_GetAdvance(lxfont_face* pFace, u32 Code)
{
    if (pFace == nullptr || pFace->Face == nullptr)
        return 0;
    const FT_UInt Index = FT_Get_Char_Index(pFace->Face, FT_ULong(Code));
    if (Index == 0 || FT_Load_Glyph(pFace->Face, Index, FT_LOAD_DEFAULT) != 0)
        return 0;
    return s32((pFace->Face->glyph->advance.x + 32) >> 6);
}
