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
