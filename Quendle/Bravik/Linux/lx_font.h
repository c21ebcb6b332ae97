// The system font's glyph rasteriser: renders printable ASCII glyphs of a
// font file into fixed cells of 8-bit coverage, for the on-screen text's font
// texture. Any thread (each call opens and closes its own font library).
#pragma once

#include "q_types.h"

// First and last character the cells cover.
constexpr s32 LXFONT_FIRST_CHAR = 32;
constexpr s32 LXFONT_LAST_CHAR = 126;
constexpr s32 LXFONT_CHAR_COUNT = LXFONT_LAST_CHAR - LXFONT_FIRST_CHAR + 1;

// Path of the system font (a monospaced face of the fonts-dejavu-core package).
const char* lxfont_GetSystemFontPath();

// Renders characters 32..126 into LXFONT_CHAR_COUNT cells of CellW x CellH
// coverage bytes each (row-major, character c at (c - 32) * CellW * CellH),
// with glyphs PixelSize pixels high on a baseline shared by all cells. False
// (cells cleared, one line logged) when the font cannot be read.
bool lxfont_RasterizeCells(const char* pFontFile, s32 PixelSize, s32 CellW, s32 CellH, u8* pCells);

// ---- UI text faces ---------------------------------------------------------
// A TrueType face for the UI's text. The family is a name, never a path: it
// is looked up in a fixed table of the fonts-dejavu-core faces (an unknown
// family falls back to DejaVu Sans, logged). Main thread only.
struct lxfont_face;

// One rendered glyph: coverage rows of Width bytes, the pen-relative offset
// of its top-left pixel (Left right of the pen, Top above the baseline) and
// the pen advance, all in pixels.
struct lxfont_glyph
{
    s32 Width = 0;
    s32 Height = 0;
    s32 Left = 0;
    s32 Top = 0;
    s32 Advance = 0;
};

// Opens a family at PixelSize pixels per em, bold when bHeavy; NULL (one line
// logged) when no face file can be read or the size is not positive.
lxfont_face* lxfont_OpenFace(const char* pFamily, s32 PixelSize, bool bHeavy);
void lxfont_CloseFace(lxfont_face* pFace);
// Ascender, descender (positive, below the baseline) and line height in pixels.
void lxfont_GetFaceMetrics(const lxfont_face* pFace, s32* pAscent, s32* pDescent, s32* pLineHeight);
// Renders one character; the coverage (Width x Height bytes) stays valid until
// the next call on the face. NULL with a zeroed glyph when the face cannot
// render the character; a blank glyph gives its advance and no bytes.
const u8* lxfont_RenderGlyph(lxfont_face* pFace, u32 Code, lxfont_glyph* pGlyph);
// The advance of one character in pixels (0 when the face lacks it).
s32 lxfont_GetAdvance(lxfont_face* pFace, u32 Code);
// Tests: the folder the family table's files are read from (NULL or "" puts
// back the system's fonts-dejavu-core folder).
void lxfont_SetFaceFolder(const char* pFolder);
