// On-screen text: the print hooks of q_printf (a scrolling console) and
// q_printfxy (a character grid), coloured labels at pixel positions, and the
// colour stack. The hooks may run on any thread (the console and grid are
// locked); frame start, render, labels and colours belong to the main thread.
#pragma once

#include "q_color.h"
#include "q_types.h"

// How text_Render reaches the device: begin = open a scene when none is open,
// draw = one piece of text (Len characters) at a pixel position in 0xAARRGGBB.
typedef void (*text_begin_render_fn)();
typedef void (*text_draw_fn)(const char* pText, s32 Len, s32 Left, s32 Top, u32 Color);

class qbitmap;

constexpr s32 TEXT_COLOR_STACK = 8;

// The system font atlas: an I8 bitmap of 128 x 128 coverage values, character
// c (32..126) in the 7 x 12 cell at column (c - 32) % 18, row (c - 32) / 18.
constexpr s32 TEXT_FONT_CELL_W = 7;
constexpr s32 TEXT_FONT_CELL_H = 12;
constexpr s32 TEXT_FONT_ATLAS_SIZE = 128;
constexpr s32 TEXT_FONT_PER_ROW = 18;
// Renders the system font (FreeType) into Atlas; false, atlas blank, when the font cannot be read.
bool text_BuildFontAtlas(qbitmap& Atlas);

void text_Init();
void text_Kill();
void text_SetRenderHooks(text_begin_render_fn Begin, text_draw_fn Draw);
void text_SetGrid(s32 Width, s32 Height, s32 LeftMargin, s32 TopMargin, s32 CellWidth, s32 CellHeight,
                  s32 ConsoleLines);
void text_GetGrid(s32* pWidth, s32* pHeight, s32* pLeftMargin, s32* pTopMargin, s32* pCellWidth, s32* pCellHeight,
                  s32* pConsoleLines);
void text_BeginFrame();
void text_Render();
void text_Print(const char* pText);
void text_PrintAt(const char* pText, s32 Column, s32 Row);
void text_AddLabel(const char* pText, s32 Left, s32 Top);
// False (and nothing pushed) when the 8 entries are in use.
bool text_PushColor(const qcolor& Color);
void text_PopColor();
void text_GetColor(qcolor& Color);
void text_Suspend();
void text_Resume();
void text_ScreenToCell(s32 X, s32 Y, s32* pColumn, s32* pRow);
void text_CellToScreen(s32 Column, s32 Row, s32* pX, s32* pY);

// For tests and tools: the character at a grid cell (0 = empty) and the row
// table entry of a row (-1 = empty), -2 out of range or without a buffer.
s32 text_GetCell(s32 Column, s32 Row);
s32 text_GetRowEnd(s32 Row);
// Copies console line i (0 = top) into pOut (Size bytes, zero-terminated).
void text_GetConsoleLine(s32 Line, char* pOut, s32 Size);
