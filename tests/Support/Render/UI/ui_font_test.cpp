// The fonts: the glyph table read from font bitmaps, tokens, extents, word
// wrap, shortening with "...", tags, and the TrueType font's extents and its
// fall-back to the bitmap font.
#include "ui_test_support.h"

#include "Quendle/Bravik/Linux/lx_font.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_bitmap.h"
#include "q_memory.h"

namespace
{
// A font bitmap of Bands bands of Pitch rows; glyph i of every band is
// Width(i) wide. Markers: blue 255 at the glyph ends on each band's top row
// and at each later band's top in the left column.
qbitmap uifonttest_Bitmap(s32 Bands, s32 Pitch, s32 (*Width)(s32), s32 ExtraRows = 0)
{
    // Each glyph takes its width plus one marker column, and one column is left over. With
    // uifonttest_W the widths add up to 47, so the bitmap is 47 + 16 + 1 = 64 pixels wide.
    s32 W = 1;
    for (s32 i = 0; i < 16; ++i)
        W += Width(i) + 1;
    const s32 H = Bands * Pitch + ExtraRows;
    qbitmap B;
    B.Setup(QBM_FMT_32_ARGB_8888, W, H, TRUE, q_malloc(size_t(W) * H * 4), FALSE, nullptr);
    // Every pixel is written first, so that only the markers set below can be taken for markers.
    for (s32 y = 0; y < H; ++y)
        for (s32 x = 0; x < W; ++x)
            B.SetPixelColor(qcolor(0, 0, 0, 0), x, y);
    for (s32 b = 0; b < Bands; ++b)
    {
        const s32 Top = b * Pitch;
        if (b > 0)
            B.SetPixelColor(qcolor(0, 0, 255, 255), 0, Top);
        s32 x = 0;
        for (s32 i = 0; i < 16; ++i)
        {
            // Lands on the column just after the glyph, where the marker goes; the next glyph
            // starts one further. With widths 2 and 3 the markers are at x = 2 and 6.
            x += Width(i);
            // Not a pure blue: 250 with a little red and green still has to count as a glyph end.
            B.SetPixelColor(qcolor(10, 20, 250, 255), x, Top);
            ++x;
        }
    }
    return B;
}

s32 uifonttest_W(s32 i)
{
    // Widths 2, 3, 4 in turn, so that mixing up neighbouring glyphs shows in the position or the
    // width.
    return i % 3 + 2;
}

std::u16string uifonttest_Str(const qwchar* p)
{
    // Copies up to the terminating zero, so the result does not depend on the font's own buffer
    // afterwards.
    return std::u16string(reinterpret_cast<const char16_t*>(p));
}
} // namespace

TEST(ui_glyph_table, BuiltFromTheMarkers)
{
    struct row
    {
        const char* pName;
        s32 Bands, Pitch, ExtraRows;
        s32 ExpectBands;  // bands read
        s32 ExpectPitch;
        s32 ExpectHeight; // glyph height
    };
    const row Rows[] = {
        {"two bands", 2, 10, 0, 2, 10, 9},
        {"one band: the bitmap's height less one", 1, 12, 0, 1, 12, 11},
        {"fifteen bands", 15, 8, 0, 15, 8, 7},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        qbitmap B = uifonttest_Bitmap(r.Bands, r.Pitch, uifonttest_W, r.ExtraRows);
        ui_glyph_table T;
        ASSERT_TRUE(ui_BuildGlyphTable(B, T));
        EXPECT_EQ(T.LinePitch, r.ExpectPitch);
        EXPECT_EQ(T.GlyphHeight, r.ExpectHeight);
        for (s32 c = 0; c < 256; ++c)
        {
            // The first band starts at character 16. 'A' is 65, so (65 - 16) / 16 gives band 3 and
            // the remainder gives glyph 1.
            const s32 Band = (c - 16) / 16, i = (c - 16) % 16;
            // The test for c < 16 is needed besides the band: integer division rounds towards
            // zero, so 15 would give band 0.
            if (c < 16 || Band >= r.ExpectBands)
            {
                EXPECT_EQ(T.Glyphs[c].w, 0) << "character " << c;
                continue;
            }
            // Sums the glyphs and marker columns to the left: glyph 3 starts at 3 + 4 + 5 = 12.
            s32 x = 0;
            for (s32 k = 0; k < i; ++k)
                x += uifonttest_W(k) + 1;
            EXPECT_EQ(T.Glyphs[c].x, x) << "character " << c;
            // The band's top row holds the markers, so glyphs start one row lower and are one row
            // less than the pitch in height.
            EXPECT_EQ(T.Glyphs[c].y, Band * r.Pitch + 1) << "character " << c;
            EXPECT_EQ(T.Glyphs[c].w, uifonttest_W(i)) << "character " << c;
        }
    }
}

TEST(ui_glyph_table, OddBitmapsStayInBounds)
{
    // A band marker directly below the top ends the reading; a bitmap with no
    // glyph ends gives glyphs up to the right edge; an empty bitmap is refused.
    qbitmap B = uifonttest_Bitmap(2, 10, uifonttest_W);
    B.SetPixelColor(qcolor(0, 0, 255, 255), 0, 1);
    ui_glyph_table T;
    ASSERT_TRUE(ui_BuildGlyphTable(B, T));
    // Character 32 would be the first of the second band, so width 0 shows that only the first
    // band was read.
    EXPECT_EQ(T.Glyphs[32].w, 0);
    // With no usable second band the height comes from the whole bitmap, 20 rows less one.
    EXPECT_EQ(T.GlyphHeight, B.GetHeight() - 1);

    qbitmap Plain;
    Plain.Setup(QBM_FMT_32_ARGB_8888, 5, 3, TRUE, q_malloc(5 * 3 * 4), FALSE, nullptr);
    for (s32 y = 0; y < 3; ++y)
        for (s32 x = 0; x < 5; ++x)
            Plain.SetPixelColor(qcolor(0, 0, 0, 255), x, y);
    ASSERT_TRUE(ui_BuildGlyphTable(Plain, T));
    EXPECT_EQ(T.Glyphs[16].x, 0);
    // Without an end marker the first glyph takes the full width of 5, and the loop below checks
    // that none of the later ones passes the right edge.
    EXPECT_EQ(T.Glyphs[16].w, 5);
    for (s32 c = 17; c < 256; ++c)
        EXPECT_LE(T.Glyphs[c].x + T.Glyphs[c].w, 5);
    qbitmap Empty;
    EXPECT_FALSE(ui_BuildGlyphTable(Empty, T));

    // A .qbmp whose mip table lies past its pixel data: refused, not read.
    static const u8 s_BadMips[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x27, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00};
    qbitmap Bad;
    // The loader may refuse the image itself, which is just as good; the table is tried only when
    // it was accepted.
    if (Bad.LoadMemory(s_BadMips, sizeof(s_BadMips), "bad.qbmp"))
    {
        debug_capture Capture;
        EXPECT_FALSE(ui_BuildGlyphTable(Bad, T));
        EXPECT_TRUE(Capture.Contains("do not lie inside"));
    }
}

// Measures with font 0 of the fixture's manager. Expected widths come from the font itself through
// Width, so the tests do not depend on the pixel sizes of the letters.
class ui_font_test : public uitest_fixture
{
protected:
    ui_font& Font() { return *m_pMgr->GetFont(0); }
    s32 Width(const char16_t* p)
    {
        irect R;
        Font().GetTextExtent(R, reinterpret_cast<const qwchar*>(p));
        return R.r;
    }
};

TEST_F(ui_font_test, SampleFontReadsItsBands)
{
    // Font() relies on "small" being index 0.
    ASSERT_EQ(m_pMgr->FindFont("small"), 0);
    ASSERT_EQ(m_pMgr->FindFont("large"), 1);
    ui_bitmap_font* pFont = dynamic_cast<ui_bitmap_font*>(m_pMgr->GetFont(0));
    ASSERT_NE(pFont, nullptr);
    const ui_glyph_table& T = pFont->GetTable();
    EXPECT_EQ(T.LinePitch, uiart_FontPitch(12));
    EXPECT_EQ(T.GlyphHeight, uiart_FontPitch(12) - 1);
    lxfont_face* pFace = lxfont_OpenFace("DejaVu Sans", 12, true);
    ASSERT_NE(pFace, nullptr);
    // The advances come from the face opened directly. The sample includes accented letters up to
    // 0xFF, the last entry of the table.
    for (char16_t c : std::u16string(u"AZaz09!~\u00e9\u00ff"))
        EXPECT_EQ(T.Glyphs[c].w, lxfont_GetAdvance(pFace, c)) << "character " << s32(c);
    lxfont_CloseFace(pFace);
}

TEST_F(ui_font_test, Tokens)
{
    ui_font& F = Font();
    // The last tag is never closed: its token runs to the end of the text and comes back with a
    // line break added, after which only the end token follows.
    F.SetText(reinterpret_cast<const qwchar*>(u"ab \t<x>c\r\n\nd<e"));
    const std::vector<std::pair<s32, std::u16string>> Want = {
        {UI_TOKEN_WORD, u"ab"},  {UI_TOKEN_BLANK, u" \t"},   {UI_TOKEN_TAG, u"<x>"}, {UI_TOKEN_WORD, u"c"},
        {UI_TOKEN_BREAK, u"\r\n\n"}, {UI_TOKEN_WORD, u"d"}, {UI_TOKEN_TAG, u"<e\n"}, {UI_TOKEN_END, u""},
    };
    std::u16string Tok;
    // Each call moves on in the text set above, so the rows have to stay in reading order.
    for (const auto& w : Want)
    {
        EXPECT_EQ(F.GetNextToken(Tok), w.first);
        EXPECT_TRUE(Tok == w.second);
    }
}

TEST_F(ui_font_test, TagsTranslateToWordsOrIcons)
{
    std::u16string Word;
    EXPECT_TRUE(ui_font::TranslateTag(u"<x>", Word));
    EXPECT_TRUE(Word == u"<x>");
    EXPECT_TRUE(ui_font::TranslateTag(u"<a>", Word)); // the bound input's name (none bound here)
    EXPECT_TRUE(Word.empty());
    // False means that the tag has no word to show. The two tags refused here still measure
    // differently below: <P> is 16 wide, <w> takes no room.
    EXPECT_FALSE(ui_font::TranslateTag(u"<P>", Word));
    EXPECT_FALSE(ui_font::TranslateTag(u"<w>", Word));
    irect Box;
    Font().MeasureToken(u"<P>", UI_TOKEN_TAG, Box);
    EXPECT_EQ(Box.r, 16);
    // <L> names a control-map slot: it measures as the bound input's name.
    Font().MeasureToken(u"<L>", UI_TOKEN_TAG, Box);
    EXPECT_EQ(Box.r, 0);
    Font().MeasureToken(u"<w>", UI_TOKEN_TAG, Box);
    EXPECT_EQ(Box.r, 0);
    // <x> measures as its own text.
    Font().MeasureToken(u"<x>", UI_TOKEN_TAG, Box);
    EXPECT_EQ(Box.r, Width(u"<x>"));
}

TEST_F(ui_font_test, Extents)
{
    const s32 Pitch = uiart_FontPitch(12);
    irect R;
    Font().GetTextExtent(R, reinterpret_cast<const qwchar*>(u""));
    EXPECT_EQ(R.b, 0);
    Font().GetTextExtent(R, reinterpret_cast<const qwchar*>(u"abc\nde"));
    EXPECT_EQ(R.b, 2 * Pitch);
    // The width is that of the widest line.
    EXPECT_EQ(R.r, Width(u"abc"));
    irect R2;
    Font().GetTextExtent(R2, reinterpret_cast<const qwchar*>(u"abc\nde\n"));
    // A line break at the very end does not add an empty line.
    EXPECT_EQ(R2.b, R.b);
    // The last argument limits the number of characters, so only "ab" is measured and the second
    // line is not reached.
    Font().GetTextExtent(R, reinterpret_cast<const qwchar*>(u"abc\nde"), 2);
    EXPECT_EQ(R.r, Width(u"ab"));
    EXPECT_EQ(R.b, Pitch);
}

TEST_F(ui_font_test, WrapText)
{
    struct row
    {
        const char* pName;
        const char16_t* pText;
        const char16_t* pWidthOf; // the rectangle is as wide as this text
        const char16_t* pWant;
    };
    // The width is exactly that of the named text, so a line that fills the rectangle still fits.
    // A blank that has to move to the next line is kept at its start and not dropped.
    const row Rows[] = {
        {"an over-long word stays whole", u"extraordinarily", u"ext", u"extraordinarily"},
        {"a blank that does not fit starts the line", u"aa bb cc", u"aa bb", u"aa bb\n cc"},
        {"fits as it is", u"aa bb", u"aa bb", u"aa bb"},
        {"breaks are kept", u"aa\n\nbb", u"aa", u"aa\n\nbb"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const irect Rect = {0, 0, Width(r.pWidthOf), 100};
        const std::u16string Got = uifonttest_Str(Font().WrapText(reinterpret_cast<const qwchar*>(r.pText), Rect));
        EXPECT_TRUE(Got == r.pWant);
    }
}

TEST_F(ui_font_test, FitTextCutsWithDots)
{
    const s32 Pitch = uiart_FontPitch(12);
    struct row
    {
        const char* pName;
        const char16_t* pText;
        s32 Width;
        s32 Height;
        const char16_t* pWant;
    };
    // Room for exactly three letters and the dots, the edge between the second and third rows.
    const s32 wDots = Width(u"abc...");
    // The dots are returned even when they are wider than the rectangle, as with width 1. Lines
    // dropped for lack of height leave no dots: two pitches of room give "x\ny".
    const row Rows[] = {
        {"fits", u"abcdef", Width(u"abcdef"), Pitch, u"abcdef"},
        {"cut to the room left", u"abcdef", wDots, Pitch, u"abc..."},
        {"one pixel less cuts one more", u"abcdef", wDots - 1, Pitch, u"ab..."},
        {"nothing left of the word", u"abcdef", 1, Pitch, u"..."},
        {"stops at the line that reaches the height", u"x\ny\nz", 100, 2 * Pitch, u"x\ny"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const irect Rect = {0, 0, r.Width, r.Height};
        const std::u16string Got = uifonttest_Str(Font().FitText(reinterpret_cast<const qwchar*>(r.pText), Rect));
        EXPECT_TRUE(Got == r.pWant);
    }
}

TEST(ui_truetype, ExtentsWithinTolerance)
{
    ui_truetype_font F;
    ASSERT_TRUE(F.Create("DejaVu Sans", 20));
    EXPECT_EQ(F.GetHeight(), 20);
    irect R;
    F.GetTextExtent(R, reinterpret_cast<const qwchar*>(u"Hello"));
    // DejaVu Sans Bold at 16 pixels per em: about 0.7 em a letter.
    EXPECT_GE(R.r, 45);
    // Five letters at 0.7 of 16 pixels come to about 56, near the middle of the allowed range.
    EXPECT_LE(R.r, 70);
    EXPECT_GE(R.b, 20);
    EXPECT_LE(R.b, 22);
    irect One, Four;
    F.GetTextExtent(One, reinterpret_cast<const qwchar*>(u"M"));
    F.GetTextExtent(Four, reinterpret_cast<const qwchar*>(u"MMMM"));
    // Exact equality: each further letter adds the same whole advance.
    EXPECT_EQ(Four.r, 4 * One.r);
    F.GetTextExtent(R, reinterpret_cast<const qwchar*>(u"a\nb"));
    EXPECT_EQ(R.b, 2 * One.b);
    // A family this machine does not have is shown in DejaVu Sans.
    ui_truetype_font G;
    // Has to exist before Create, whose message about the missing family it catches.
    debug_capture Capture;
    ASSERT_TRUE(G.Create("No Such Family", 20));
    EXPECT_TRUE(Capture.Contains("No Such Family"));
    irect R2;
    G.GetTextExtent(R2, reinterpret_cast<const qwchar*>(u"Hello"));
    // The same size in the substitute family must measure the same as the font that asked for
    // DejaVu Sans by name.
    EXPECT_EQ(R2.r, 0 + [&] {
        irect X;
        F.GetTextExtent(X, reinterpret_cast<const qwchar*>(u"Hello"));
        return X.r;
    }());
}

TEST_F(ui_font_test, TrueTypeFaceThatCannotBeMadeFallsBackToTheBitmapFont)
{
    delete m_pMgr;
    // Changed before the new manager's Init and restored right after it, so that only this Init
    // fails to find the face.
    lxfont_SetFaceFolder("/nonexistent-font-folder");
    debug_capture Capture;
    m_pMgr = new ui_manager;
    // The global pointer has to follow, since the manager it pointed to has just been deleted.
    g_UiMgr = m_pMgr;
    m_pMgr->SetTrueTypeFont("DejaVu Sans", 20);
    m_pMgr->Init();
    lxfont_SetFaceFolder(nullptr);
    EXPECT_NE(dynamic_cast<ui_bitmap_font*>(m_pMgr->GetFont(0)), nullptr);
    EXPECT_NE(dynamic_cast<ui_bitmap_font*>(m_pMgr->GetFont(1)), nullptr);
    EXPECT_TRUE(Capture.Contains("uses the bitmap font"));

    // The same steps with the folder restored, to show that the fall-back came from the missing
    // face and not from the settings.
    delete m_pMgr;
    m_pMgr = new ui_manager;
    g_UiMgr = m_pMgr;
    m_pMgr->SetTrueTypeFont("DejaVu Sans", 20);
    m_pMgr->Init();
    EXPECT_NE(dynamic_cast<ui_truetype_font*>(m_pMgr->GetFont(0)), nullptr);
    // The one TrueType size applies to the second font too.
    EXPECT_EQ(m_pMgr->GetFontHeight(1), 20);
}
