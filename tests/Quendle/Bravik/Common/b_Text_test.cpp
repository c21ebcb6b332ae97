// On-screen text: the console and the grid behind q_printf / q_printfxy, the
// runs text_Render hands to the device, labels, the colour stack, printing
// from other threads, and the system font atlas.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_bitmap.h"
#include "q_file.h"

namespace
{
struct textt_run
{
    std::string Text;
    s32 Left, Top;
    u32 Color;
};

std::vector<textt_run> s_TextRuns;

// The run's length comes as a separate argument, so exactly Len characters are copied. The copy
// also lets tests read the text after text_Render has returned.
void textt_Capture(const char* pText, s32 Len, s32 Left, s32 Top, u32 Color)
{
    s_TextRuns.push_back({std::string(pText, size_t(Len)), Left, Top, Color});
}

std::string textt_Line(s32 Line)
{
    char Buf[256];
    text_GetConsoleLine(Line, Buf, sizeof(Buf));
    return Buf;
}
} // namespace

class text : public testing::Test
{
protected:
    void SetUp() override
    {
        // Labels take their space from scratch memory, so it is started before the text code and
        // killed after it.
        smem_Init(64 * 1024);
        text_Init();
        text_BeginFrame();
        text_SetRenderHooks(nullptr, textt_Capture);
        s_TextRuns.clear();
    }
    void TearDown() override
    {
        text_SetRenderHooks(nullptr, nullptr);
        text_Kill();
        smem_Kill();
    }
};

TEST_F(text, ConsoleLinesAndScrolling)
{
    q_printf("abc");
    q_printf("abc");
    EXPECT_EQ(textt_Line(7), "abcabc");
    q_printf("\n");
    EXPECT_EQ(textt_Line(7), "abcabc"); // the new line is only due
    // The newline that was due scrolls the console now, before the first new character is stored.
    q_printf("def");
    EXPECT_EQ(textt_Line(6), "abcabc");
    EXPECT_EQ(textt_Line(7), "def");
    q_printf("\tx"); // code 9 is a plain character here; code 8 tabs
    // The line holds 5 characters, so code 8 fills columns 5 to 7 with spaces and z lands in
    // column 8.
    q_printf("\bz");
    EXPECT_EQ(textt_Line(7), "def\tx   z");
}

TEST_F(text, LongConsoleLinesWrapAtThePrintableCharacter)
{
    const std::string Full(128, 'a');
    q_printf("%s", Full.c_str());
    q_printf("   "); // spaces past the end do not wrap
    EXPECT_EQ(textt_Line(7), Full);
    // An empty line above shows that the spaces did not scroll the console.
    EXPECT_EQ(textt_Line(6), "");
    q_printf("b");
    EXPECT_EQ(textt_Line(6), Full);
    EXPECT_EQ(textt_Line(7), "b");
}

TEST_F(text, GridPrintingEdges)
{
    struct row
    {
        const char* pName;
        s32 Column, Row;
        const char* pText;
        s32 CheckColumn, CheckRow;
        s32 Want;
    } Rows[] = {
        {"inside", 3, 4, "hi", 4, 4, 'i'},
        {"column at the width prints nothing", 128, 5, "x", 127, 5, 0},
        {"text off the right edge is cut", 126, 6, "wxyz", 127, 6, 'x'},
        {"newline returns to the start column", 10, 7, "a\nb", 10, 8, 'b'},
        {"last grid row", 0, 95, "L", 0, 95, 'L'},
        {"row past the grid stops", 0, 96, "M", 0, 95, 0},
        {"negative column stores from 0 on", -2, 9, "abcd", 0, 9, 'c'},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Empties the grid between rows. Without it, the L stored at row 95 would still be there
        // when the next row expects an empty cell.
        text_BeginFrame();
        q_printfxy(r.Column, r.Row, "%s", r.pText);
        EXPECT_EQ(text_GetCell(r.CheckColumn, r.CheckRow), r.Want);
    }
    // A cell outside the grid reads as -2, which sets it apart from an empty cell, 0.
    EXPECT_EQ(text_GetCell(128, 0), -2);
}

TEST_F(text, RenderDrawsRunsAndTheConsoleOverTheGrid)
{
    q_printfxy(2, 3, "ab");
    q_printfxy(6, 3, "c d");
    q_printfxy(0, 90, "zzzzzz");
    q_printf("hey\n");
    text_PushColor(qcolor(255, 0, 0, 255));
    text_Render();
    text_PopColor();
    // Runs of the grid at the cell's pixels, in the current colour.
    ASSERT_GE(s_TextRuns.size(), 3u);
    EXPECT_EQ(s_TextRuns[0].Text, "ab");
    // Column 2 and row 3 with cells of 8 x 8 pixels give 16 and 24.
    EXPECT_EQ(s_TextRuns[0].Left, 16);
    EXPECT_EQ(s_TextRuns[0].Top, 24);
    EXPECT_EQ(s_TextRuns[0].Color, 0xFFFF0000u);
    EXPECT_EQ(s_TextRuns[1].Text, "c d"); // a space is a character; an empty cell ends a run
    EXPECT_EQ(s_TextRuns[1].Left, 48);
    // The console's 8 lines are rows 88 .. 95, its current line ("hey") on row 95.
    bool bSawHey = false, bSawZ = false;
    for (const textt_run& r : s_TextRuns)
    {
        if (r.Text == "hey")
            bSawHey = r.Top == 95 * 8;
        if (r.Text == "zzzzzz")
            bSawZ = r.Top == 90 * 8;
    }
    EXPECT_TRUE(bSawHey);
    EXPECT_TRUE(bSawZ); // positioned text stays where the console has no characters
    // Grid text goes with the frame; the console stays.
    text_BeginFrame();
    s_TextRuns.clear();
    text_Render();
    ASSERT_EQ(s_TextRuns.size(), 1u);
    EXPECT_EQ(s_TextRuns[0].Text, "hey");
}

TEST_F(text, LayoutChangeWaitsForTheNextFrame)
{
    // The grid starts at pixel 8, 4 and has cells of 7 x 12 and a console of 4 lines.
    text_SetGrid(640, 480, 8, 4, 7, 12, 4);
    q_printf("lost");
    q_printfxy(0, 0, "lost");
    EXPECT_EQ(text_GetCell(0, 0), 0); // nothing is printed until the next frame start
    text_BeginFrame();
    s32 W, H, L, T, CW, CH, Lines;
    text_GetGrid(&W, &H, &L, &T, &CW, &CH, &Lines);
    EXPECT_EQ(CW, 7);
    EXPECT_EQ(Lines, 4);
    q_printfxy(1, 1, "x");
    text_Render();
    // A single run shows that neither "lost" was kept, in the console or in the grid.
    ASSERT_EQ(s_TextRuns.size(), 1u);
    EXPECT_EQ(s_TextRuns[0].Left, 8 + 7);
    EXPECT_EQ(s_TextRuns[0].Top, 4 + 12);
    EXPECT_EQ(textt_Line(3), "");
}

TEST_F(text, ColourStackHoldsEight)
{
    qcolor c;
    text_GetColor(c);
    EXPECT_EQ(c.Get(), 0xFFFFFFFFu);
    for (s32 i = 0; i < 8; ++i)
        EXPECT_TRUE(text_PushColor(qcolor(u8(i), 0, 0, 255)));
    debug_capture Capture;
    EXPECT_FALSE(text_PushColor(qcolor(99, 0, 0, 255)));
    EXPECT_TRUE(Capture.Contains("colour stack full"));
    text_GetColor(c);
    // The refused ninth colour left the last accepted one, number 7, on top.
    EXPECT_EQ(c.R, 7);
    for (s32 i = 0; i < 8; ++i)
        text_PopColor();
    text_PopColor(); // one too many: stays empty
    text_GetColor(c);
    EXPECT_EQ(c.Get(), 0xFFFFFFFFu);
}

TEST_F(text, LabelsAreDroppedWhenScratchMemoryIsFull)
{
    smem_Kill();
    // Twenty texts of 22 characters come to 440 bytes, so 256 cannot hold them all.
    smem_Init(256);
    text_PushColor(qcolor(0, 255, 0, 255));
    debug_capture Capture;
    for (s32 i = 0; i < 20; ++i)
        text_AddLabel("a label of some length", i, 2 * i);
    // The colour is popped before rendering, yet the runs below are green: a label keeps the
    // colour it was added with, while grid text takes the one current at text_Render.
    text_PopColor();
    text_Render();
    EXPECT_GT(s_TextRuns.size(), 0u);
    EXPECT_LT(s_TextRuns.size(), 20u);
    for (const textt_run& r : s_TextRuns)
    {
        EXPECT_EQ(r.Text, "a label of some length");
        EXPECT_EQ(r.Color, 0xFF00FF00u);
    }
    EXPECT_TRUE(Capture.Contains("label"));
}

// Any thread may print while the main thread starts frames and renders.
TEST_F(text, ConsoleStressPrintingFromOtherThreads)
{
    std::atomic<bool> bStop{false};
    std::vector<std::thread> Threads;
    // The thread number is captured by value because the loop goes on changing t; bStop is shared
    // and outlives the threads, which are joined below.
    for (s32 t = 0; t < 3; ++t)
        Threads.emplace_back([t, &bStop] {
            for (s32 i = 0; !bStop && i < 3000; ++i)
            {
                q_printf("thread %d line %d\n", t, i);
                // Columns up to 139 and rows up to 99 go past the 128 x 96 grid, so the edge
                // checks run under load too.
                q_printfxy(i % 140, i % 100, "%d", i);
            }
        });
    for (s32 Frame = 0; Frame < 200; ++Frame)
    {
        text_Render();
        text_BeginFrame();
        // The list has no lock. It is filled and cleared on this thread alone, as the hook runs
        // inside text_Render.
        s_TextRuns.clear();
    }
    bStop = true;
    for (std::thread& th : Threads)
        th.join();
    const std::string Last = textt_Line(7);
    // A line that starts otherwise would mean that the output of two threads was mixed within a
    // line.
    EXPECT_TRUE(Last.empty() || Last.rfind("thread ", 0) == 0) << Last;
}

// Needs no fixture: the atlas is built without text_Init.
TEST(text_font, AtlasHoldsTheGlyphs)
{
    qbitmap Atlas;
    ASSERT_TRUE(text_BuildFontAtlas(Atlas));
    EXPECT_EQ(Atlas.GetFormat(), QBM_FMT_I8);
    EXPECT_EQ(Atlas.GetWidth(), 128);
    // Adds up the 8-bit pixels of one character's cell. Cells start at the space, code 32, so 'A'
    // (65) is cell 33; the atlas width of 128 serves as the row pitch.
    auto Coverage = [&](char c) {
        const s32 Cell = c - 32;
        const s32 X0 = (Cell % TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_W, Y0 = (Cell / TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_H;
        s32 Sum = 0;
        for (s32 y = 0; y < TEXT_FONT_CELL_H; ++y)
            for (s32 x = 0; x < TEXT_FONT_CELL_W; ++x)
                Sum += Atlas.GetData()[(Y0 + y) * 128 + X0 + x];
        return Sum;
    };
    EXPECT_EQ(Coverage(' '), 0);
    // More than six fully lit pixels' worth, so a blank or nearly blank cell fails.
    EXPECT_GT(Coverage('A'), 255 * 6);
    EXPECT_GT(Coverage('W'), Coverage('.'));
    EXPECT_GT(Coverage('g'), 0);
}
