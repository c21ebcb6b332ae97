// The UI art writer. Every bitmap is 32-bit ARGB, written as .qbmp.
#include "ui_art.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Quendle/Bravik/Linux/lx_font.h"
#include "q_bitmap.h"
#include "q_color.h"

namespace
{
// Paints the UI bitmaps in code and saves them. A skin is described by a table row of cell sizes
// and a function that gives the colour of one pixel; uiart_MakeSkin calls it for every state and
// lays the cells out between marker lines that show where they end. The font sheet is built in a
// similar way from rendered glyphs, while icons, cursor and legal screen are drawn straight into a
// pixel array. Skins, font, icons and cursor pass through uiart_Setup, which pads them and gives
// the bitmap its own copy. uiart_WriteAll makes and saves these four kinds; the legal screen is
// left to its caller.
u32 uiart_Argb(s32 a, s32 r, s32 g, s32 b)
{
    // Clamping keeps a channel from spilling into its neighbour's bits; uiart_Tint relies on it
    // when its sums leave 0 to 255.
    auto c = [](s32 v) { return u32(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Lightens (state 1), marks (2, 3) or greys (4) a base colour by state.
u32 uiart_Tint(u32 Base, s32 State)
{
    s32 a = s32(Base >> 24), r = s32((Base >> 16) & 255), g = s32((Base >> 8) & 255), b = s32(Base & 255);
    switch (State)
    {
    case 1: r += 60; g += 60; b += 60; break;
    case 2: r += 10; g += 40; b -= 10; break;
    case 3: r += 70; g += 100; b += 50; break;
    case 4: {
        // Half the average plus 40, so greys lie between 40 and 167: 0xFF3C6496 has the average
        // 103 and becomes 91 in all three channels. Alpha is kept.
        const s32 y = (r + g + b) / 3 / 2 + 40;
        r = g = b = y;
        break;
    }
    default: break;
    }
    return uiart_Argb(a, r, g, b);
}

// The smallest power of two not below n: 41 gives 64, 64 stays 64, and anything up to 1 gives 1.
s32 uiart_Pow2(s32 n)
{
    s32 p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The bitmap padded with transparent pixels to power-of-two sides: a texture
// of any other size may be resampled on upload, which would smear the marker
// lines into the cells.
void uiart_Setup(qbitmap& Out, s32 W, s32 H, std::vector<u32>& Px, u32 Pad = 0)
{
    const s32 PW = uiart_Pow2(W), PH = uiart_Pow2(H);
    u32* p = static_cast<u32*>(std::malloc(size_t(PW) * size_t(PH) * 4));
    // Filling everything first leaves Pad to the right of and below the picture, which is then
    // copied to the top left.
    for (size_t i = 0; i < size_t(PW) * size_t(PH); ++i)
        p[i] = Pad;
    // Copied row by row because the row lengths differ: W pixels in Px, PW in p.
    for (s32 y = 0; y < H; ++y)
        std::memcpy(p + size_t(y) * size_t(PW), Px.data() + size_t(y) * size_t(W), size_t(W) * 4);
    Out.Setup(QBM_FMT_32_ARGB_8888, PW, PH, FALSE, p, FALSE, nullptr);
    // The copy below gives the bitmap storage of its own.
    qbitmap Copy(Out);
    Out = Copy;
    // Out was set up on p and Copy was made from Out, so p must live until Out holds the copy.
    std::free(p);
}

// A frame: corners, edges and centre in their own colours (corner cells 8 x 8).
u32 uiart_Frame(s32, s32 x, s32 y, s32 W, s32 H)
{
    // x and y count within the whole picture without marker lines, as for all the pixel functions.
    // Near one side is an edge, near two a corner.
    const s32 c = UIART_FRAME_CORNER_SIZE;
    const bool bEdgeX = x < c || x >= W - c, bEdgeY = y < c || y >= H - c;
    if (bEdgeX && bEdgeY)
        return UIART_FRAME_CORNER;
    if (bEdgeX || bEdgeY)
        return UIART_FRAME_EDGE;
    return UIART_FRAME_CENTRE;
}

u32 uiart_MiniFrame(s32, s32 x, s32 y, s32 W, s32 H)
{
    const bool bBorder = x < 2 || y < 2 || x >= W - 2 || y >= H - 2;
    return bBorder ? 0xFFB4A064u : 0x80101020u;
}

// A rounded pill for buttons: darker rim, lighter body.
u32 uiart_Button(s32 State, s32 x, s32 y, s32 W, s32 H)
{
    const f32 r = f32(H) * 0.5f;
    // cx is the nearest point on the pill's middle line, so d is the distance from that line and
    // the ends come out round. At 37 x 23, r is 11.5: pixel (0, 11) has d = 11 and is rim, while
    // (0, 0) has about 15.6 and is left out.
    const f32 cx = x < r ? r : (x > W - r ? f32(W) - r : f32(x) + 0.5f);
    const f32 dx = f32(x) + 0.5f - cx, dy = f32(y) + 0.5f - r;
    const f32 d = std::sqrt(dx * dx + dy * dy);
    // Returned before the tint, so the outside stays fully transparent in every state.
    if (d > r)
        return 0;
    const u32 Base = d > r - 2.0f ? 0xFF284060u : 0xFF3C6496u;
    return uiart_Tint(Base, State);
}

u32 uiart_Highlight(s32, s32 x, s32 y, s32 W, s32 H)
{
    // d is the distance to the nearest side. Alpha falls by 18 per pixel: 216 capped to 200 at the
    // side, 198 one pixel in, 18 at d = 11, then 0.
    const s32 d = std::min(std::min(x, W - 1 - x), std::min(y, H - 1 - y));
    const s32 a = d >= 12 ? 0 : (12 - d) * 18;
    return uiart_Argb(a > 200 ? 200 : a, 255, 230, 140);
}

u32 uiart_SliderBar(s32, s32 x, s32, s32 W, s32)
{
    return x == 0 || x == W - 1 ? 0xFF505050u : 0xFF8C8C8Cu;
}

u32 uiart_SliderThumb(s32 State, s32 x, s32 y, s32 W, s32 H)
{
    const bool bRim = x == 0 || y == 0 || x == W - 1 || y == H - 1;
    return uiart_Tint(bRim ? 0xFF303030u : 0xFFC8AA50u, State);
}

// Check box: a label bar with a box at the right; ticked states show a mark.
u32 uiart_Check(s32 State, s32 x, s32 y, s32 W, s32 H)
{
    // At 45 x 23 the box starts at (23, 3) and is 16 wide. The last column cell starts at 22, so
    // the box lies wholly inside it and no marker line cuts through.
    const s32 BoxL = W - 22, BoxT = (H - 16) / 2;
    if (x >= BoxL && x < BoxL + 16 && y >= BoxT && y < BoxT + 16)
    {
        const s32 bx = x - BoxL, by = y - BoxT;
        if (bx == 0 || by == 0 || bx == 15 || by == 15)
            return uiart_Tint(0xFFDCDCDCu, State == 4 ? 4 : 0);
        const bool bTicked = State == 2 || State == 3;
        // Both diagonals of the box, three pixels wide, make the mark a cross.
        if (bTicked && (std::abs(bx - by) <= 1 || std::abs(bx + by - 15) <= 1))
            return 0xFF40E040u;
        return 0xFF101010u;
    }
    return uiart_Tint(0x60203040u, State);
}

u32 uiart_ArrowDown(s32 State, s32 x, s32 y, s32 W, s32 H)
{
    const s32 cx = W / 2, Top = H / 3, Len = H / 3;
    // The half width shrinks by one per row. At 19 x 23 the arrow runs from y = 7, 15 pixels wide,
    // to y = 13, 3 pixels wide.
    if (y >= Top && y < Top + Len && std::abs(x - cx) <= (Top + Len - y))
        return uiart_Tint(0xFFE0E0E0u, State);
    return uiart_Tint(0xFF304050u, State);
}

u32 uiart_ArrowUp(s32 State, s32 x, s32 y, s32 W, s32 H)
{
    // The same arrow with its rows mirrored, so both directions keep one shape.
    return uiart_ArrowDown(State, x, H - 1 - y, W, H);
}

u32 uiart_Container(s32 State, s32 x, s32 y, s32 W, s32 H)
{
    const bool bRim = x < 2 || y < 2 || x >= W - 2 || y >= H - 2;
    return uiart_Tint(bRim ? 0xFF405060u : 0xC0101820u, State);
}

u32 uiart_Thumb(s32 State, s32 x, s32, s32 W, s32)
{
    // The rim depends on x alone, so the three row cells look alike and join without a seam.
    const bool bRim = x == 0 || x == W - 1;
    return uiart_Tint(bRim ? 0xFF506070u : 0xFF8CA0B4u, State);
}

// The lengths of ColumnW and RowH must agree with the column and row counts held in Skin, since
// uiart_MakeSkin goes by the lists alone.
struct uiart_skin_def
{
    uiart_skin Skin;
    std::vector<s32> ColumnW;
    std::vector<s32> RowH;
    uiart_pixel_fn Pixel;
};

const std::vector<uiart_skin_def>& uiart_SkinDefs()
{
    // Cell sizes leave out the marker line. Each is one less than a multiple of four, so a cell
    // with its line keeps the next one on a four-pixel step, as uiart_FontPitch does for the font.
    static const std::vector<uiart_skin_def> s_Defs = {
        {{"ui_plainframe.qbmp", 1, 3, 3}, {7, 15, 7}, {7, 15, 7}, uiart_Frame},
        {{"ui_miniframe.qbmp", 1, 3, 3}, {3, 7, 3}, {3, 7, 3}, uiart_MiniFrame},
        {{"ui_button.qbmp", 5, 3, 1}, {11, 15, 11}, {23}, uiart_Button},
        {{"ui_highlight.qbmp", 1, 3, 3}, {11, 7, 11}, {11, 7, 11}, uiart_Highlight},
        {{"ui_slider_bar.qbmp", 1, 3, 1}, {3, 15, 3}, {3}, uiart_SliderBar},
        {{"ui_slider_thumb.qbmp", 5, 1, 1}, {15}, {19}, uiart_SliderThumb},
        {{"ui_check.qbmp", 5, 3, 1}, {7, 15, 23}, {23}, uiart_Check},
        {{"ui_sb_arrowdown.qbmp", 5, 1, 1}, {19}, {23}, uiart_ArrowDown},
        {{"ui_sb_arrowup.qbmp", 5, 1, 1}, {19}, {23}, uiart_ArrowUp},
        {{"ui_sb_container.qbmp", 5, 3, 3}, {3, 11, 3}, {3, 7, 3}, uiart_Container},
        {{"ui_sb_thumb.qbmp", 5, 1, 3}, {15}, {3, 7, 3}, uiart_Thumb},
    };
    return s_Defs;
}

struct uiart_icon
{
    const char* pFile;
    const char* pLabel;
    u32 Color;
};
// The position here is the icon index used by uiart_IconFile, uiart_MakeIcon and uiart_WriteAll. A
// list shorter than UIART_ICON_COUNT would still compile and leave null names at the end.
const uiart_icon s_Icons[UIART_ICON_COUNT] = {
    {"Buttons_A.qbmp", "A", 0xFF30A040u},        {"Buttons_B.qbmp", "B", 0xFFC03030u},
    {"Buttons_C.qbmp", "C", 0xFFC0A020u},        {"Buttons_dpadDown.qbmp", "v", 0xFF606060u},
    {"Buttons_dpadLeft.qbmp", "<", 0xFF606060u}, {"Buttons_dpadRight.qbmp", ">", 0xFF606060u},
    {"Buttons_dpadUp.qbmp", "^", 0xFF606060u},   {"Buttons_dpadBlank.qbmp", "+", 0xFF606060u},
    {"Buttons_L.qbmp", "L", 0xFF505070u},        {"Buttons_R.qbmp", "R", 0xFF505070u},
    {"Buttons_startPause.qbmp", "S", 0xFF404040u}, {"Buttons_Stick.qbmp", "o", 0xFF707070u},
    {"Buttons_X.qbmp", "X", 0xFF3050C0u},        {"Buttons_Y.qbmp", "Y", 0xFFC0C030u},
    {"Buttons_Z.qbmp", "Z", 0xFF8040A0u},        {"Buttons_Check.qbmp", "*", 0xFF20A020u},
    {"Buttons_Star.qbmp", "*", 0xFFE0B020u},     {"Buttons_Square.qbmp", "#", 0xFFC060A0u},
    {"Buttons_SilverPenny.qbmp", "p", 0xFFB0B0B8u},
};
} // namespace

const std::vector<uiart_skin>& uiart_Skins()
{
    static std::vector<uiart_skin> s_Skins;
    if (s_Skins.empty())
        for (const uiart_skin_def& D : uiart_SkinDefs())
            s_Skins.push_back(D.Skin);
    return s_Skins;
}

// States are stacked from top to bottom, each with all its rows. Pixel is given picture
// coordinates without the marker lines, so the drawing runs on unbroken from cell to cell.
void uiart_MakeSkin(qbitmap& Out, const std::vector<s32>& ColumnW, const std::vector<s32>& RowH, s32 States,
                    uiart_pixel_fn Pixel)
{
    s32 SrcW = 0, SrcH = 0;
    for (s32 w : ColumnW)
        SrcW += w;
    for (s32 h : RowH)
        SrcH += h;
    const s32 Rows = s32(RowH.size()) * States;
    // One line before the first cell and one after each. The button's columns 11, 15, 11 give 1 +
    // 37 + 3 = 41; five states of 23 rows give 1 + 115 + 5 = 121.
    const s32 W = 1 + SrcW + s32(ColumnW.size());
    const s32 H = 1 + SrcH * States + Rows;
    // The grid in the colour of the first cell's corner pixel.
    const u32 Marker = 0xFF000000u | (Pixel(0, 0, 0, SrcW, SrcH) & 0x00FFFFFFu);
    // Differs from Marker in the lowest blue bit only: hardly visible, yet never equal, so the
    // rest of the top row and left column cannot pass for a marker.
    const u32 Other = Marker ^ 1u;
    std::vector<u32> Px(size_t(W) * size_t(H), Other);
    // Column lines in the top row, row lines in the left column.
    s32 x = 0;
    Px[0] = Marker;
    for (s32 w : ColumnW)
    {
        // For the button the markers fall at x = 0, 12, 28 and 40, the last being the final
        // column.
        x += w + 1;
        Px[size_t(x)] = Marker;
    }
    s32 y = 0;
    for (s32 s = 0; s < States; ++s)
    {
        s32 sy = 0;
        for (s32 h : RowH)
        {
            // Cells of this row.
            s32 cx = 1, sx = 0;
            for (s32 w : ColumnW)
            {
                // y is the line above this row, hence the + 1. cx steps over marker lines and sx
                // does not: the button's second column is at 13 in the sheet and 11 in the
                // picture.
                for (s32 j = 0; j < h; ++j)
                    for (s32 i = 0; i < w; ++i)
                        Px[size_t(y + 1 + j) * size_t(W) + size_t(cx + i)] = Pixel(s, sx + i, sy + j, SrcW, SrcH);
                cx += w + 1;
                sx += w;
            }
            y += h + 1;
            sy += h;
            Px[size_t(y) * size_t(W)] = Marker;
        }
    }
    // Padding with Other keeps the added part of the top row and left column free of markers.
    uiart_Setup(Out, W, H, Px, Other);
}

bool uiart_MakeSkinByName(qbitmap& Out, const char* pFile)
{
    // Names are compared exactly, case included; an unknown one leaves Out untouched.
    for (const uiart_skin_def& D : uiart_SkinDefs())
        if (std::strcmp(D.Skin.pFile, pFile) == 0)
        {
            uiart_MakeSkin(Out, D.ColumnW, D.RowH, D.Skin.States, D.Pixel);
            return true;
        }
    return false;
}

s32 uiart_FontPitch(s32 PixelSize)
{
    // Four pixels of room, rounded up to a multiple of four: size 12 gives 16, size 13 gives 20.
    return (PixelSize + 4 + 3) / 4 * 4;
}

// Lays out characters 16 to 255 in 15 bands of 16. One pass over the bands measures the widths to
// find the sheet's size, the next draws the glyphs and their end markers.
bool uiart_MakeFont(qbitmap& Out, s32 PixelSize, std::string& Error)
{
    lxfont_face* pFace = lxfont_OpenFace("DejaVu Sans", PixelSize, true);
    if (pFace == nullptr)
    {
        Error = "cannot open the DejaVu Sans Bold face (package fonts-dejavu-core)";
        return false;
    }
    s32 Ascent = 0, Descent = 0, Line = 0;
    lxfont_GetFaceMetrics(pFace, &Ascent, &Descent, &Line);
    const s32 Pitch = uiart_FontPitch(PixelSize);
    // The first row of a band holds the markers and is not glyph space.
    const s32 GlyphH = Pitch - 1;
    // Centres the line in the cell: with ascent 11, descent 3 and 15 rows, the spare (15 - 14) / 2
    // is 0 and the baseline is at 11.
    const s32 Baseline = (GlyphH - (Ascent + Descent)) / 2 + Ascent;
    // Glyph widths first: the advance, at least one pixel.
    s32 Widths[256] = {};
    s32 W = 1;
    for (s32 Band = 0; Band < 15; ++Band)
    {
        s32 BandW = 0;
        for (s32 i = 0; i < 16; ++i)
        {
            const s32 c = 16 + Band * 16 + i;
            // Control codes still get a cell, one pixel wide and blank, so that a character's
            // place in its band can be found by counting markers.
            const bool bControl = c < 32 || (c >= 127 && c < 160);
            s32 a = bControl ? 1 : lxfont_GetAdvance(pFace, u32(c));
            Widths[c] = a < 1 ? 1 : a;
            BandW += Widths[c] + 1;
        }
        // The widest band decides, with one column to spare after its last marker.
        W = BandW + 1 > W ? BandW + 1 : W;
    }
    const s32 H = Pitch * 15;
    // Glyph cells transparent white, so a compressed block holds one colour;
    // the marker row and the left column stay black where they mark nothing.
    std::vector<u32> Px(size_t(W) * size_t(H), 0x00FFFFFFu);
    for (s32 y = 0; y < H; ++y)
        Px[size_t(y) * size_t(W)] = 0;
    for (s32 Band = 0; Band < 15; ++Band)
        for (s32 x = 0; x < W; ++x)
            Px[size_t(Band * Pitch) * size_t(W) + size_t(x)] = 0;
    for (s32 Band = 0; Band < 15; ++Band)
    {
        const s32 Top = Band * Pitch;
        // Glyph end markers start at x = 1 or later, so they never overwrite this pixel.
        if (Band > 0)
            Px[size_t(Top) * size_t(W)] = 0xFF0000FFu; // next band's marker in the left column
        s32 x = 0;
        for (s32 i = 0; i < 16; ++i)
        {
            const s32 c = 16 + Band * 16 + i;
            const bool bControl = c < 32 || (c >= 127 && c < 160);
            lxfont_glyph G;
            const u8* pCov = bControl ? nullptr : lxfont_RenderGlyph(pFace, u32(c), &G);
            if (pCov != nullptr)
                for (s32 gy = 0; gy < G.Height; ++gy)
                    for (s32 gx = 0; gx < G.Width; ++gx)
                    {
                        // G.Top counts upwards from the baseline and the + 1 steps over the marker
                        // row: with Top 16, Baseline 11 and G.Top 9, the first glyph row lands at
                        // 19.
                        const s32 px = x + G.Left + gx, py = Top + 1 + Baseline - G.Top + gy;
                        // Inside the glyph's own cell, off the marker line and the left column.
                        if (px < x || px >= x + Widths[c] || px < 1 || py <= Top || py > Top + GlyphH)
                            continue;
                        const u8 a = pCov[size_t(gy) * size_t(G.Width) + size_t(gx)];
                        // Coverage goes into alpha alone; the colour stays white, so soft edges do
                        // not darken.
                        Px[size_t(py) * size_t(W) + size_t(px)] = (u32(a) << 24) | 0x00FFFFFFu;
                    }
            x += Widths[c];
            Px[size_t(Top) * size_t(W) + size_t(x)] = 0xFF0000FFu; // end of the glyph
            x += 1;
        }
    }
    lxfont_CloseFace(pFace);
    uiart_Setup(Out, W, H, Px);
    return true;
}

const char* uiart_IconFile(s32 Index)
{
    return Index >= 0 && Index < UIART_ICON_COUNT ? s_Icons[Index].pFile : nullptr;
}

void uiart_MakeIcon(qbitmap& Out, s32 Index)
{
    const s32 S = 32;
    // An index out of range draws the first icon, whereas uiart_IconFile answers it with null.
    const uiart_icon& I = s_Icons[Index < 0 || Index >= UIART_ICON_COUNT ? 0 : Index];
    std::vector<u32> Px(size_t(S) * S, 0);
    for (s32 y = 0; y < S; ++y)
        for (s32 x = 0; x < S; ++x)
        {
            // Measured from pixel centres to the middle of the 32 x 32 square, which lies between
            // pixels 15 and 16.
            const f32 dx = f32(x) + 0.5f - 16.0f, dy = f32(y) + 0.5f - 16.0f;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            if (d <= 15.0f)
                Px[size_t(y) * S + size_t(x)] = d > 13.5f ? 0xFFF0F0F0u : I.Color;
        }
    // Without the font the icon simply has no label; unlike uiart_MakeFont this is not an error.
    if (lxfont_face* pFace = lxfont_OpenFace("DejaVu Sans", 18, true))
    {
        lxfont_glyph G;
        if (const u8* pCov = lxfont_RenderGlyph(pFace, u32(u8(I.pLabel[0])), &G))
        {
            // Centred by the glyph's drawn box, not its baseline, so that low and high signs both
            // sit in the middle of the disc.
            const s32 ox = (S - G.Width) / 2, oy = (S - G.Height) / 2;
            for (s32 gy = 0; gy < G.Height; ++gy)
                for (s32 gx = 0; gx < G.Width; ++gx)
                {
                    const s32 px = ox + gx, py = oy + gy;
                    const u8 a = pCov[size_t(gy) * size_t(G.Width) + size_t(gx)];
                    // Coverage above 96 becomes solid white and the rest is dropped, with no
                    // blending into the disc.
                    if (px >= 0 && py >= 0 && px < S && py < S && a > 96)
                        Px[size_t(py) * S + size_t(px)] = 0xFFFFFFFFu;
                }
        }
        lxfont_CloseFace(pFace);
    }
    uiart_Setup(Out, S, S, Px);
}

void uiart_MakeCursor(qbitmap& Out)
{
    const s32 S = 32;
    std::vector<u32> Px(size_t(S) * S, 0);
    // Row y reaches from x = 0 to y, at most 13: a triangle with its tip at (0, 0) that goes
    // straight down from row 13 to 19, outlined in black.
    for (s32 y = 0; y < 20; ++y)
        for (s32 x = 0; x <= y && x < 14; ++x)
            Px[size_t(y) * S + size_t(x)] = (x == 0 || x == y || y == 19 || x == 13) ? 0xFF000000u : 0xFFFFFFFFu;
    uiart_Setup(Out, S, S, Px);
}

namespace
{
// Draws a line of text centred on x = Width / 2 with its baseline at y, blending Colour over the pixels.
void uiart_CentredText(std::vector<u32>& Px, s32 W, s32 H, lxfont_face* pFace, const char* pText, s32 Baseline,
                       u32 Colour)
{
    s32 Width = 0;
    // One byte is one character code, so a multi-byte UTF-8 character would come out as several
    // glyphs.
    for (const char* p = pText; *p; ++p)
        Width += lxfont_GetAdvance(pFace, u32(static_cast<u8>(*p)));
    // Text wider than W makes Pen negative; the bounds test below then cuts it at both sides.
    s32 Pen = (W - Width) / 2;
    for (const char* p = pText; *p; ++p)
    {
        lxfont_glyph G;
        const u8* pCov = lxfont_RenderGlyph(pFace, u32(static_cast<u8>(*p)), &G);
        for (s32 gy = 0; pCov && gy < G.Height; ++gy)
            for (s32 gx = 0; gx < G.Width; ++gx)
            {
                const s32 x = Pen + G.Left + gx, y = Baseline - G.Top + gy;
                if (x < 0 || x >= W || y < 0 || y >= H)
                    continue;
                const u32 a = pCov[gy * G.Width + gx];
                u32& d = Px[size_t(y) * size_t(W) + size_t(x)];
                u32 Out = 0xFF000000u;
                // Mixes blue, green and red in turn and leaves the result opaque. With a = 128, a
                // channel of 32 under 255 becomes (32 * 127 + 255 * 128) / 255 = 143.
                for (s32 c = 0; c < 24; c += 8)
                    Out |= ((((d >> c) & 0xFFu) * (255u - a) + ((Colour >> c) & 0xFFu) * a) / 255u) << c;
                d = Out;
            }
        Pen += G.Advance;
    }
}
} // namespace

// Px must already hold W * H pixels. When the face cannot be opened, they stay as they were.
bool uiart_DrawText(std::vector<u32>& Px, s32 W, s32 H, const char* pText, s32 PixelSize, bool bHeavy,
                    s32 Baseline, u32 Colour, std::string& Error)
{
    lxfont_face* pFace = lxfont_OpenFace("DejaVu Sans", PixelSize, bHeavy);
    if (pFace == nullptr)
    {
        Error = "cannot open the DejaVu Sans face (package fonts-dejavu-core)";
        return false;
    }
    uiart_CentredText(Px, W, H, pFace, pText, Baseline, Colour);
    lxfont_CloseFace(pFace);
    return true;
}

bool uiart_MakeLegalScreen(qbitmap& Out, std::string& Error)
{
    const s32 W = 640, H = 480;
    std::vector<u32> Px(size_t(W) * size_t(H));
    // The band covers rows 171 to 299, which takes in the three middle lines with baselines 218,
    // 248 and 278; move them together.
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++)
            Px[size_t(y) * W + size_t(x)] = (y > 170 && y < 300) ? UIART_LEGAL_BAND : UIART_LEGAL_FIELD;
    struct line
    {
        const char* pText;
        s32 Size;
        bool bHeavy;
        s32 Baseline;
    };
    static const line s_Lines[] = {
        {"THE DUMKIN", 48, true, 120},
        {"This is the engine's sample data:", 22, false, 218},
        {"every picture, sound and level in it", 22, false, 248},
        {"was made by the project's own tools.", 22, false, 278},
        {"Press Return or Space to go on.", 18, false, 400},
    };
    // The first line that fails ends the work before Out is touched.
    for (const line& L : s_Lines)
        if (!uiart_DrawText(Px, W, H, L.pText, L.Size, L.bHeavy, L.Baseline, 0xFFFFFFFFu, Error))
            return false;
    // Set up directly, so the picture stays 640 x 480 without padding. Px is local, hence the copy
    // before returning.
    Out.Setup(QBM_FMT_32_ARGB_8888, W, H, FALSE, Px.data(), FALSE, nullptr);
    qbitmap Copy(Out); // storage of its own
    Out = Copy;
    return true;
}

// Stops at the first failure and leaves the files already written in place. Names are added to
// pNames without clearing it, each after its file was saved.
bool uiart_WriteAll(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames)
{
    namespace fs = std::filesystem;
    std::error_code Ec;
    // Ec is not looked at: a directory that could not be made shows up as the first Save failing.
    fs::create_directories(Dir, Ec);
    auto Save = [&](qbitmap& B, const char* pName) {
        const std::string Path = (fs::path(Dir) / pName).string();
        if (!B.Save(Path.c_str()))
        {
            Error = "cannot write " + Path;
            return false;
        }
        if (pNames)
            pNames->push_back(pName);
        return true;
    };
    for (const uiart_skin_def& D : uiart_SkinDefs())
    {
        qbitmap B;
        uiart_MakeSkin(B, D.ColumnW, D.RowH, D.Skin.States, D.Pixel);
        if (!Save(B, D.Skin.pFile))
            return false;
    }
    {
        qbitmap B;
        // A missing font ends the run here, with the skins already saved and no icons or cursor
        // yet.
        if (!uiart_MakeFont(B, 12, Error) || !Save(B, "FontExtended.qbmp"))
            return false;
    }
    for (s32 i = 0; i < UIART_ICON_COUNT; ++i)
    {
        qbitmap B;
        uiart_MakeIcon(B, i);
        if (!Save(B, s_Icons[i].pFile))
            return false;
    }
    qbitmap Cursor;
    uiart_MakeCursor(Cursor);
    return Save(Cursor, "ui_cursor.qbmp");
}
