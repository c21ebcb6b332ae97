// On-screen text. One block holds the character grid (one byte per cell),
// the console (its last line the current one) and the row table (highest
// column written per row, -1 for an empty row). The print hooks run under
// the stdio lock on any thread; the frame start and the render take the same
// lock while they touch the block, and draw from a snapshot outside it.

#include "Quendle/Bravik/Common/b_Text.h"

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Linux/lx_font.h"

#include "q_bitmap.h"

#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_threads.h"

#include <cstring>

namespace
{
// A label and its text share one block of frame scratch memory, sized in text_AddLabel. Nothing
// here frees a label: text_BeginFrame just forgets the list.
struct text_label
{
    s32 Left;
    s32 Top;
    s32 Length;
    qcolor Color;
    text_label* pNext;
    char Text[1]; // Length characters and a zero
};

struct text_state
{
    s32 Width = 1024, Height = 768, LeftMargin = 0, TopMargin = 0, CellW = 8, CellH = 8, ConsoleLines = 8;
    // Derived from the line above as text_Derive does it: 1024 / 8 gives 128 columns, 768 / 8
    // gives 96 rows, and 8 console lines of 128 cells take 1024 bytes.
    s32 Columns = 128, Rows = 96, Cells = 128 * 96, ConsoleSize = 8 * 128;
    // Raised by text_SetGrid and lowered once text_BeginFrame has allocated blocks of the new
    // size.
    bool bChanged = false;
    bool bEnabled = false;
    bool bSuspended = false;
    u8* pBuffer = nullptr; // grid, console, row table
    u8* pSnapshot = nullptr;  // what text_Render draws from (grid and row table)
    s32 BufferSize = 0;
    // Column of the next character on the console's last line; -1 means that line is finished and
    // the next character scrolls first.
    s32 Cursor = -1;
    text_label* pLabels = nullptr;
    s32 LabelsDropped = 0;
    qcolor Stack[TEXT_COLOR_STACK];
    // Index of the colour in force, -1 for an empty stack.
    s32 Top = -1;
    text_begin_render_fn BeginRender = nullptr;
    text_draw_fn Draw = nullptr;
    q_print_fn OldPrint = nullptr;     // the hooks text_Init replaced, put back by text_Kill
    q_printxy_fn OldPrintXY = nullptr;
};

text_state s_Text;

u8* text_Grid()
{
    return s_Text.pBuffer;
}

u8* text_Console()
{
    return s_Text.pBuffer + s_Text.Cells;
}

// The row table follows the grid and the console, at an even offset.
s32 text_RowTableOffset()
{
    // Rounding up keeps the s16 entries aligned: 15 grid bytes and 10 console bytes make 25, so
    // the table starts at 26.
    return (s_Text.Cells + s_Text.ConsoleSize + 1) & ~1;
}

s16* text_RowTable(u8* pBlock)
{
    return reinterpret_cast<s16*>(pBlock + text_RowTableOffset());
}

// After text_SetGrid the sizes already describe the new grid while pBuffer still has the old size,
// so bChanged blocks printing and rendering until text_BeginFrame has reallocated.
bool text_CanWrite()
{
    return s_Text.pBuffer && !s_Text.bSuspended && !s_Text.bChanged;
}

// Recomputes every size that depends on the grid settings. Integer division leaves out a partial
// cell at the right or bottom edge, and a zero cell size or margins wider than the screen give an
// empty grid rather than negative sizes.
void text_Derive()
{
    s_Text.Columns = s_Text.CellW > 0 ? (s_Text.Width - 2 * s_Text.LeftMargin) / s_Text.CellW : 0;
    s_Text.Rows = s_Text.CellH > 0 ? (s_Text.Height - 2 * s_Text.TopMargin) / s_Text.CellH : 0;
    if (s_Text.Columns < 0)
        s_Text.Columns = 0;
    if (s_Text.Rows < 0)
        s_Text.Rows = 0;
    s_Text.Cells = s_Text.Columns * s_Text.Rows;
    s_Text.ConsoleSize = s_Text.ConsoleLines * s_Text.Columns;
}

// Scrolls the console up one line and clears the last. With 8 lines of 128 cells, 896 bytes move
// from offset 128 to 0 and the 128 bytes at 896 are zeroed; the ranges overlap, hence memmove. A
// console without lines just gets its cursor reset.
void text_NewLine()
{
    const s32 C = s_Text.Columns;
    u8* pCon = text_Console();
    if (s_Text.ConsoleSize > C)
        memmove(pCon, pCon + C, size_t(s_Text.ConsoleSize - C));
    if (s_Text.ConsoleSize >= C)
        memset(pCon + s_Text.ConsoleSize - C, 0, size_t(C));
    s_Text.Cursor = 0;
}

// Writes at the cursor without moving it; the caller advances. A cursor past the right edge is
// legal and its character is dropped here.
void text_PutConsole(char c)
{
    if (s_Text.ConsoleSize <= 0 || s_Text.Cursor < 0 || s_Text.Cursor >= s_Text.Columns)
        return;
    text_Console()[s_Text.ConsoleSize - s_Text.Columns + s_Text.Cursor] = u8(c);
}

void text_PrintHook(const char* pText)
{
    text_Print(pText);
}

void text_PrintAtHook(const char* pText, s32 Column, s32 Row)
{
    text_PrintAt(pText, Column, Row);
}
} // namespace

void text_Init()
{
    s_Text.Width = 1024, s_Text.Height = 768, s_Text.LeftMargin = 0, s_Text.TopMargin = 0;
    s_Text.CellW = 8, s_Text.CellH = 8, s_Text.ConsoleLines = 8;
    text_Derive();
    s_Text.bChanged = false;
    s_Text.bEnabled = true;
    s_Text.bSuspended = false;
    {
        qstdio_scope Lock;
        q_free(s_Text.pBuffer);
        s_Text.pBuffer = nullptr;
        q_free(s_Text.pSnapshot);
        s_Text.pSnapshot = nullptr;
        s_Text.BufferSize = 0;
        s_Text.Cursor = -1;
    }
    s_Text.pLabels = nullptr;
    s_Text.Top = -1;
    // On a second text_Init our own hook is already installed. Saving it would make text_Kill put
    // back this hook instead of the one that was there before.
    if (q_GetPrintHook() != text_PrintHook)
        s_Text.OldPrint = q_GetPrintHook();
    if (q_GetPrintXYHook() != text_PrintAtHook)
        s_Text.OldPrintXY = q_GetPrintXYHook();
    q_SetPrintHook(text_PrintHook);
    q_SetPrintXYHook(text_PrintAtHook);
}

void text_Kill()
{
    qstdio_scope Lock;
    // A hook that somebody else installed after text_Init is left in place.
    if (q_GetPrintHook() == text_PrintHook)
        q_SetPrintHook(s_Text.OldPrint);
    if (q_GetPrintXYHook() == text_PrintAtHook)
        q_SetPrintXYHook(s_Text.OldPrintXY);
    s_Text.bEnabled = false;
    q_free(s_Text.pBuffer);
    q_free(s_Text.pSnapshot);
    s_Text.pBuffer = nullptr;
    s_Text.pSnapshot = nullptr;
    s_Text.BufferSize = 0;
    s_Text.pLabels = nullptr;
}

// Either hook may be null: text_Render then skips that call.
void text_SetRenderHooks(text_begin_render_fn Begin, text_draw_fn Draw)
{
    s_Text.BeginRender = Begin;
    s_Text.Draw = Draw;
}

void text_SetGrid(s32 Width, s32 Height, s32 LeftMargin, s32 TopMargin, s32 CellWidth, s32 CellHeight,
                  s32 ConsoleLines)
{
    qstdio_scope Lock;
    s_Text.Width = Width;
    s_Text.Height = Height;
    s_Text.LeftMargin = LeftMargin;
    s_Text.TopMargin = TopMargin;
    s_Text.CellW = CellWidth;
    s_Text.CellH = CellHeight;
    s_Text.ConsoleLines = ConsoleLines > 0 ? ConsoleLines : 0;
    text_Derive();
    if (s_Text.ConsoleLines > s_Text.Rows)
    {
        // The console is copied into the bottom rows: it cannot have more.
        s_Text.ConsoleLines = s_Text.Rows;
        // The second pass brings ConsoleSize in line with the reduced count: with 12 rows, 20
        // requested lines become 12 and the console shrinks to 12 * Columns bytes.
        text_Derive();
    }
    s_Text.bChanged = true;
}

// Pointers to values the caller does not want may be null. The console line count is the limited
// one, so it can be lower than what text_SetGrid was given.
void text_GetGrid(s32* pWidth, s32* pHeight, s32* pLeftMargin, s32* pTopMargin, s32* pCellWidth, s32* pCellHeight,
                  s32* pConsoleLines)
{
    if (pWidth)
        *pWidth = s_Text.Width;
    if (pHeight)
        *pHeight = s_Text.Height;
    if (pLeftMargin)
        *pLeftMargin = s_Text.LeftMargin;
    if (pTopMargin)
        *pTopMargin = s_Text.TopMargin;
    if (pCellWidth)
        *pCellWidth = s_Text.CellW;
    if (pCellHeight)
        *pCellHeight = s_Text.CellH;
    if (pConsoleLines)
        *pConsoleLines = s_Text.ConsoleLines;
}

// Must run before anything can be printed: text_Init and text_SetGrid only set sizes, and the
// blocks are allocated here. The grid, row table and label list start afresh each frame, while the
// console keeps its lines until the blocks are reallocated.
void text_BeginFrame()
{
    qstdio_scope Lock;
    if (s_Text.bSuspended)
    {
        if (s_Text.pBuffer)
        {
            q_DebugMsg("TEXT: Freeing buffers\n");
            q_free(s_Text.pBuffer);
            q_free(s_Text.pSnapshot);
            s_Text.pBuffer = nullptr;
            s_Text.pSnapshot = nullptr;
            s_Text.BufferSize = 0;
        }
        return;
    }
    if (s_Text.bChanged || s_Text.pBuffer == nullptr)
    {
        // Two bytes per row for the table; the default grid needs 13312 + 2 * 96 = 13504 bytes.
        const s32 Size = text_RowTableOffset() + 2 * s_Text.Rows;
        q_free(s_Text.pBuffer);
        q_free(s_Text.pSnapshot);
        s_Text.pBuffer = static_cast<u8*>(q_malloc(Size > 0 ? Size : 1));
        s_Text.pSnapshot = static_cast<u8*>(q_malloc(Size > 0 ? Size : 1));
        // Both blocks or neither: with pBuffer null, printing does nothing and the next frame
        // tries the allocation again.
        if (s_Text.pBuffer == nullptr || s_Text.pSnapshot == nullptr)
        {
            q_free(s_Text.pBuffer);
            q_free(s_Text.pSnapshot);
            s_Text.pBuffer = s_Text.pSnapshot = nullptr;
            s_Text.BufferSize = 0;
            return;
        }
        s_Text.BufferSize = Size;
        s_Text.bChanged = false;
        memset(text_Console(), 0, size_t(s_Text.ConsoleSize));
        s_Text.Cursor = -1;
    }
    memset(text_Grid(), 0, size_t(s_Text.Cells));
    s16* pRows = text_RowTable(s_Text.pBuffer);
    for (s32 r = 0; r < s_Text.Rows; ++r)
        pRows[r] = -1;
    s_Text.pLabels = nullptr;
    s_Text.LabelsDropped = 0;
}

// Feeds the console one character at a time. Scrolling is delayed until a line gets its first
// character, so a finished line stays at the bottom instead of leaving an empty one below it.
void text_Print(const char* pText)
{
    if (pText == nullptr || *pText == 0)
        return;
    qstdio_scope Lock;
    if (!text_CanWrite() || s_Text.Columns <= 0)
        return;
    for (const char* p = pText; *p; ++p)
    {
        const char c = *p;
        if (c == 8)
        {
            if (s_Text.Cursor < 0)
                text_NewLine();
            const s32 Next = (s_Text.Cursor / 8 + 1) * 8;
            while (s_Text.Cursor < Next)
            {
                text_PutConsole(' ');
                s_Text.Cursor++;
            }
        }
        else if (c == '\n')
        {
            // A newline on an already finished line still scrolls, so "a\n\nb" leaves one blank
            // line between a and b.
            if (s_Text.Cursor < 0)
                text_NewLine();
            s_Text.Cursor = -1;
        }
        else if (c == '\r')
        {
        }
        else if (c == ' ')
        {
            if (s_Text.Cursor < 0)
                text_NewLine();
            // Blanks do not wrap: past the right edge they only move the cursor on, so trailing
            // blanks add no extra line. The next visible character then wraps to column 0.
            text_PutConsole(' ');
            s_Text.Cursor++;
        }
        else
        {
            if (s_Text.Cursor < 0 || s_Text.Cursor >= s_Text.Columns)
                text_NewLine();
            text_PutConsole(c);
            s_Text.Cursor++;
        }
    }
}

// Writes straight into this frame's grid and clips at its edges instead of wrapping. Column and
// Row may be negative: the position still advances there, so text starting at column -2 shows from
// its third character on.
void text_PrintAt(const char* pText, s32 Column, s32 Row)
{
    if (pText == nullptr || *pText == 0)
        return;
    qstdio_scope Lock;
    // A newline returns to Column, so a start beyond the right edge can never bring a character
    // into view.
    if (!text_CanWrite() || Column >= s_Text.Columns)
        return;
    u8* pGrid = text_Grid();
    s16* pRows = text_RowTable(s_Text.pBuffer);
    s32 c = Column, r = Row;
    for (const char* p = pText; *p && r < s_Text.Rows; ++p)
    {
        const char ch = *p;
        if (ch == 8)
        {
            const s32 Next = (c >= 0 ? c / 8 + 1 : c / 8) * 8;
            while (c < Next)
            {
                if (c >= 0 && c < s_Text.Columns && r >= 0)
                {
                    pGrid[r * s_Text.Columns + c] = ' ';
                    if (pRows[r] < c)
                        pRows[r] = s16(c);
                }
                c++;
            }
        }
        else if (ch == '\r')
        {
        }
        else if (ch == '\n')
        {
            c = Column;
            r++;
        }
        else
        {
            if (c >= 0 && c < s_Text.Columns && r >= 0)
            {
                pGrid[r * s_Text.Columns + c] = u8(ch);
                // The table keeps the highest column written, so a shorter text printed later over
                // the same row does not cut off the earlier one.
                if (pRows[r] < c)
                    pRows[r] = s16(c);
            }
            c++;
        }
    }
}

void text_AddLabel(const char* pText, s32 Left, s32 Top)
{
    if (pText == nullptr || !text_CanWrite())
        return;
    const s32 Len = s32(strlen(pText));
    // Computed in 64 bits so that a very long text cannot overflow the sum before it is compared
    // with the free space.
    const s64 Need = s64(offsetof(text_label, Text)) + Len + 1;
    const s64 Rounded = (Need + SMEM_ALIGN - 1) & ~s64(SMEM_ALIGN - 1);
    // A full frame scratch memory drops the label (reported once a frame)
    // instead of writing past the memory.
    if (g_SMem.pBottom == nullptr || Rounded > g_SMem.pTop - g_SMem.pBottom)
    {
        if (s_Text.LabelsDropped++ == 0)
            q_DebugMsg("text_AddLabel: scratch memory full; label \"%.32s\" dropped\n", pText);
        return;
    }
    text_label* pNode = static_cast<text_label*>(smem_Alloc(s32(Rounded)));
    if (pNode == nullptr)
        return;
    pNode->Left = Left;
    pNode->Top = Top;
    pNode->Length = Len;
    // The colour is fixed now, so later pushes and pops do not change this label.
    text_GetColor(pNode->Color);
    memcpy(pNode->Text, pText, size_t(Len) + 1);
    // Added at the head, so text_Render draws the newest label first and the oldest last, on top
    // where they overlap.
    pNode->pNext = s_Text.pLabels;
    s_Text.pLabels = pNode;
}

void text_Render()
{
    s32 Columns, Rows;
    {
        qstdio_scope Lock;
        if (!text_CanWrite())
            return;
        Columns = s_Text.Columns;
        Rows = s_Text.Rows;
        // The console takes the bottom rows: with 96 rows and 8 lines it starts at row 88.
        const s32 First = Rows - s_Text.ConsoleLines;
        u8* pGrid = text_Grid();
        const u8* pCon = text_Console();
        s16* pRows = text_RowTable(s_Text.pBuffer);
        for (s32 l = 0; l < s_Text.ConsoleLines; ++l)
        {
            const s32 r = First + l;
            if (r < 0)
                continue;
            for (s32 c = 0; c < Columns; ++c)
                if (pCon[l * Columns + c])
                    pGrid[r * Columns + c] = pCon[l * Columns + c];
            // The console does not track how far its lines reach, so the whole row is marked for
            // scanning.
            pRows[r] = s16(Columns - 1);
        }
        // The full block is copied, console included, so that the row table sits at the same
        // offset in both.
        memcpy(s_Text.pSnapshot, s_Text.pBuffer, size_t(s_Text.BufferSize));
    }
    if (s_Text.BeginRender)
        s_Text.BeginRender();
    // Grid and console text share the colour on top of the stack at this moment, whatever it was
    // when they were printed.
    qcolor Color;
    text_GetColor(Color);
    const u8* pGrid = s_Text.pSnapshot;
    const s16* pRows = text_RowTable(s_Text.pSnapshot);
    for (s32 r = 0; r < Rows; ++r)
    {
        const s32 End = pRows[r];
        for (s32 c = 0; c <= End && c < Columns;)
        {
            if (pGrid[r * Columns + c] == 0)
            {
                c++;
                continue;
            }
            // Cells that follow each other without a gap go out as one piece. With A and B in
            // columns 0 and 1 and C in column 4, two draws result: length 2 at the left margin,
            // and length 1 at 4 * CellW to its right. The pieces have no terminating zero, so Draw
            // must go by the length.
            const s32 Start = c;
            while (c <= End && c < Columns && pGrid[r * Columns + c])
                c++;
            if (s_Text.Draw)
                s_Text.Draw(reinterpret_cast<const char*>(pGrid + r * Columns + Start), c - Start,
                            s_Text.LeftMargin + Start * s_Text.CellW, s_Text.TopMargin + r * s_Text.CellH,
                            Color.Get());
        }
    }
    for (const text_label* p = s_Text.pLabels; p; p = p->pNext)
        if (s_Text.Draw)
            s_Text.Draw(p->Text, p->Length, p->Left, p->Top, p->Color.Get());
}

// Call text_PopColor only for a push that returned true; after a refused one it would remove an
// earlier caller's colour. The stack is not reset between frames.
bool text_PushColor(const qcolor& Color)
{
    if (s_Text.Top + 1 >= TEXT_COLOR_STACK)
    {
        q_DebugMsg("text_PushColor: colour stack full (%d entries); push refused\n", TEXT_COLOR_STACK);
        return false;
    }
    s_Text.Stack[++s_Text.Top] = Color;
    return true;
}

void text_PopColor()
{
    if (s_Text.Top >= 0)
        s_Text.Top--;
}

// White, fully opaque, is the colour while nothing is pushed.
void text_GetColor(qcolor& Color)
{
    if (s_Text.Top >= 0)
        Color = s_Text.Stack[s_Text.Top];
    else
        Color = qcolor(255, 255, 255, 255);
}

// Stops printing and rendering at once, but the blocks are freed by the next text_BeginFrame. If
// text_Resume comes before that, the console text survives; otherwise it is lost and the console
// starts empty.
void text_Suspend()
{
    s_Text.bSuspended = true;
}

void text_Resume()
{
    s_Text.bSuspended = false;
}

// The result is not limited to the grid. With a margin of 16 and cells 8 wide, X = 35 gives (35 -
// 16) / 8 = column 2.
void text_ScreenToCell(s32 X, s32 Y, s32* pColumn, s32* pRow)
{
    if (pColumn)
        *pColumn = s_Text.CellW > 0 ? (X - s_Text.LeftMargin) / s_Text.CellW : 0;
    if (pRow)
        *pRow = s_Text.CellH > 0 ? (Y - s_Text.TopMargin) / s_Text.CellH : 0;
}

// Gives the top left pixel of the cell: column 2 with a margin of 16 and cells 8 wide is X = 32.
void text_CellToScreen(s32 Column, s32 Row, s32* pX, s32* pY)
{
    if (pX)
        *pX = s_Text.LeftMargin + Column * s_Text.CellW;
    if (pY)
        *pY = s_Text.TopMargin + Row * s_Text.CellH;
}

// Once text_Render has run, the bottom rows also hold the console text merged into them, until the
// next text_BeginFrame clears the grid.
s32 text_GetCell(s32 Column, s32 Row)
{
    qstdio_scope Lock;
    if (!s_Text.pBuffer || Column < 0 || Row < 0 || Column >= s_Text.Columns || Row >= s_Text.Rows)
        return -2;
    return text_Grid()[Row * s_Text.Columns + Column];
}

s32 text_GetRowEnd(s32 Row)
{
    qstdio_scope Lock;
    if (!s_Text.pBuffer || Row < 0 || Row >= s_Text.Rows)
        return -2;
    return text_RowTable(s_Text.pBuffer)[Row];
}

void text_GetConsoleLine(s32 Line, char* pOut, s32 Size)
{
    if (pOut == nullptr || Size <= 0)
        return;
    // Set first so that the early return below leaves an empty string.
    pOut[0] = 0;
    qstdio_scope Lock;
    if (!s_Text.pBuffer || Line < 0 || Line >= s_Text.ConsoleLines)
        return;
    s32 n = 0;
    const u8* p = text_Console() + Line * s_Text.Columns;
    // Stops one short of Size to leave room for the zero. Empty cells become blanks so that later
    // characters keep their column; the loop below then trims the blanks at the end.
    for (s32 c = 0; c < s_Text.Columns && n + 1 < Size; ++c)
        pOut[n++] = p[c] ? char(p[c]) : ' ';
    while (n > 0 && pOut[n - 1] == ' ')
        n--;
    pOut[n] = 0;
}

// False has two outcomes: when memory runs out Atlas is not touched, but when the font fails it is
// still set up at full size.
bool text_BuildFontAtlas(qbitmap& Atlas)
{
    const s32 Size = TEXT_FONT_ATLAS_SIZE;
    u8* pPixels = static_cast<u8*>(q_malloc(Size * Size));
    const s32 CellBytes = TEXT_FONT_CELL_W * TEXT_FONT_CELL_H;
    u8* pCells = static_cast<u8*>(q_malloc(LXFONT_CHAR_COUNT * CellBytes));
    if (pPixels == nullptr || pCells == nullptr)
    {
        q_free(pPixels);
        q_free(pCells);
        return false;
    }
    memset(pPixels, 0, size_t(Size * Size));
    // Glyphs 11 pixels high fill the 7 x 12 cells of a monospaced face.
    const bool bOk =
        lxfont_RasterizeCells(lxfont_GetSystemFontPath(), 11, TEXT_FONT_CELL_W, TEXT_FONT_CELL_H, pCells);
    for (s32 i = 0; i < LXFONT_CHAR_COUNT; ++i)
    {
        // For 'A', i = 65 - 32 = 33: column 33 % 18 = 15 and row 33 / 18 = 1, so its cell starts
        // at pixel 105, 12. Eighteen cells of 7 pixels use 126 of the 128 columns.
        const s32 X0 = (i % TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_W;
        const s32 Y0 = (i / TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_H;
        for (s32 y = 0; y < TEXT_FONT_CELL_H; ++y)
            memcpy(pPixels + (Y0 + y) * Size + X0, pCells + i * CellBytes + y * TEXT_FONT_CELL_W,
                   size_t(TEXT_FONT_CELL_W));
    }
    q_free(pCells);
    // The pixels are handed to the bitmap and not freed here, unlike the temporary cells.
    Atlas.Setup(QBM_FMT_I8, Size, Size, 1, pPixels, 0, nullptr);
    return bOk;
}
