// FreeType behind lxfont_RasterizeCells: anti-aliased glyphs, each placed on
// a common baseline in its cell and clipped to the cell.

#include "Quendle/Bravik/Linux/lx_font.h"

#include "q_debug.h"

#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H

const char* lxfont_GetSystemFontPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
}

bool lxfont_RasterizeCells(const char* pFontFile, s32 PixelSize, s32 CellW, s32 CellH, u8* pCells)
{
    if (pCells == nullptr || CellW <= 0 || CellH <= 0 || PixelSize <= 0)
        return false;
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
    const s32 Desc = s32((-Face->size->metrics.descender + 63) >> 6);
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
        const s32 X0 = (CellW - Advance) / 2 + g->bitmap_left;
        const s32 Y0 = Baseline - g->bitmap_top;
        u8* pCell = pCells + size_t(ch - LXFONT_FIRST_CHAR) * size_t(CellW) * size_t(CellH);
        for (u32 y = 0; y < B.rows; ++y)
        {
            const s32 cy = Y0 + s32(y);
            if (cy < 0 || cy >= CellH)
                continue;
            const u8* pRow = B.buffer + s64(y) * B.pitch;
            for (u32 x = 0; x < B.width; ++x)
            {
                const s32 cx = X0 + s32(x);
                if (cx >= 0 && cx < CellW)
                    pCell[cy * CellW + cx] = pRow[x];
            }
        }
    }
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
    return true;
}
