// Our own UI art: the twelve skin bitmaps with their marker grids, the
// bitmap font "FontExtended.qbmp" rendered from DejaVu glyphs into the band
// layout the UI font reads, the nineteen button icons and the cursor. The
// sample data and the UI tests' fixtures both come from here. Any thread
// (the glyphs are rendered by the platform's face service per call).
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

class qbitmap;

// The skin files: name, states, columns, rows.
struct uiart_skin
{
    const char* pFile;
    s32 States;
    s32 Columns;
    s32 Rows;
};
const std::vector<uiart_skin>& uiart_Skins();

// Textures are block-compressed on upload (4 x 4 pixel blocks), so the art is
// laid out for it: power-of-two sides, every cell 3 mod 4 pixels wide and
// tall (so the grid lines fall on the first column and row of a block), and
// the marker lines drawn in the colour of the skin's first cell, so a block
// holds at most the colours of the cells it touches. The marker colour is
// that colour with full alpha; the other pixels of the grid rows and columns
// differ from it in the lowest blue bit.
// Colours of the plain frame's patches, so tests can tell them apart.
constexpr u32 UIART_FRAME_CORNER = 0xFFDCB43Cu;
constexpr u32 UIART_FRAME_EDGE = 0xFF966E28u;
constexpr u32 UIART_FRAME_CENTRE = 0xA0141428u;
// Natural size of the plain frame's corner cells.
constexpr s32 UIART_FRAME_CORNER_SIZE = 7;

// A skin: States x Rows rows of cells of the given column widths and row
// heights, separated by 1-pixel marker lines in the top row and left column.
// Pixel (State, x, y, W, H) gives the colour (0xAARRGGBB) of each pixel of
// the state's unsplit image of W x H.
typedef u32 (*uiart_pixel_fn)(s32 State, s32 x, s32 y, s32 W, s32 H);
void uiart_MakeSkin(qbitmap& Out, const std::vector<s32>& ColumnW, const std::vector<s32>& RowH, s32 States,
                    uiart_pixel_fn Pixel);
// One skin of the table by file name; false for an unknown name.
bool uiart_MakeSkinByName(qbitmap& Out, const char* pFile);

// The font bitmap: 15 bands of 16 glyphs (characters 16 to 255) drawn from
// DejaVu Sans Bold at PixelSize; false when the face cannot be read.
bool uiart_MakeFont(qbitmap& Out, s32 PixelSize, std::string& Error);
// The font's band pitch for a pixel size (glyph height + 1, a multiple of 4).
s32 uiart_FontPitch(s32 PixelSize);

// Button icon i (0..18) of the icon table, 32 x 32.
void uiart_MakeIcon(qbitmap& Out, s32 Index);
const char* uiart_IconFile(s32 Index);
constexpr s32 UIART_ICON_COUNT = 19;
void uiart_MakeCursor(qbitmap& Out);

// The legal screen "LegalScreen_pc.qbmp": 640 x 480, a dark blue field with
// a lighter band, and white text in DejaVu Sans (the title, what the data
// is, how to go on); false when the face cannot be read.
constexpr u32 UIART_LEGAL_FIELD = 0xFF101830u;
constexpr u32 UIART_LEGAL_BAND = 0xFF3C5A96u;
bool uiart_MakeLegalScreen(qbitmap& Out, std::string& Error);

// Draws a line of DejaVu Sans text centred across a W x H picture (0xAARRGGBB
// pixels, row by row) with its baseline at Baseline, blending Colour over the
// pixels (which become opaque); false when the face cannot be read.
bool uiart_DrawText(std::vector<u32>& Px, s32 W, s32 H, const char* pText, s32 PixelSize, bool bHeavy, s32 Baseline,
                    u32 Colour, std::string& Error);

// Writes every file into Dir (created when missing): the skins, the font,
// the icons and the cursor; the names written are appended to pNames when
// given. False with the reason.
bool uiart_WriteAll(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames = nullptr);
