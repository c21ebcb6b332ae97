// The two concrete UI fonts: the bitmap font cut from "FontExtended.qbmp" and
// the TrueType font rasterised by the platform's face service into a glyph
// atlas.
//
// "FontExtended.qbmp" layout (any bitmap format the bitmap loader reads):
//   - 15 bands of 16 glyphs, the characters 16 to 255 in order;
//   - each band starts with a marker line (the band's top row); a pixel of
//     that line whose blue is at least 247 ends the glyph to its left, and
//     the next glyph starts one column after it; the first glyph of a band
//     starts at x = 0;
//   - the glyphs' pixels lie below the marker line, one glyph height tall;
//   - the next band's top is the first pixel of the left column below the
//     current top whose blue is 255; its distance is the line pitch and the
//     glyph height is the pitch less one. A single band is the bitmap's
//     height less one tall.
// Every scan stops at the bitmap's edges, so any bitmap gives a table.
#include "Support/Render/UI/ui_font.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/lx_font.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"

namespace
{
constexpr u32 UIFONT_GLYPH_FLAGS = DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE;
constexpr s32 UIFONT_BANDS = 15;
constexpr s32 UIFONT_FIRST_CHAR = 16;
constexpr s32 UIFONT_ATLAS_SIZE = 512;

std::vector<ui_glyph_quad>* s_pQuadRecorder = nullptr;

void uifont_Record(const qbitmap& Texture, f32 x, f32 y, f32 w, f32 h, f32 u0, f32 v0, f32 u1, f32 v1,
                   const qcolor& C)
{
    if (s_pQuadRecorder)
        s_pQuadRecorder->push_back({x, y, w, h, u0, v0, u1, v1, C, &Texture});
}

s32 uifont_Blue(const qbitmap& B, s32 x, s32 y)
{
    qcolor C;
    B.GetPixelColor(&C, x, y);
    return C.B;
}
} // namespace

// ---- shared glyph batches ----------------------------------------------------------

namespace
{
ui_font* s_pOpenBatch = nullptr; // the font whose glyph batch is open
bool s_bOpening = false;
bool s_bKeepBatches = false;
} // namespace

// Runs at every draw_Begin: another batch ends the open glyph batch first.
void uifont_OnDrawBegin(s32)
{
    if (s_pOpenBatch == nullptr || s_bOpening)
        return;
    ui_font* p = s_pOpenBatch;
    s_pOpenBatch = nullptr;
    p->m_bBatch = false;
    draw_End();
}

void ui_KeepTextBatches(bool bKeep)
{
    s_bKeepBatches = bKeep;
    if (!bKeep)
        ui_FlushText();
}

void ui_FlushText()
{
    if (s_pOpenBatch == nullptr)
        return;
    ui_font* p = s_pOpenBatch;
    s_pOpenBatch = nullptr;
    p->m_bBatch = false;
    draw_End();
}

void ui_font::OpenBatch(const qbitmap& Texture)
{
    if (s_pOpenBatch != nullptr)
        ui_FlushText();
    eng_RegisterFlushCallback(uifont_OnDrawBegin);
    s_bOpening = true;
    draw_Begin(DRAW_SPRITES, UIFONT_GLYPH_FLAGS);
    s_bOpening = false;
    draw_SetTexture(Texture);
    m_bBatch = true;
    s_pOpenBatch = this;
}

bool uifont_KeepBatches()
{
    return s_bKeepBatches;
}

void ui_SetGlyphQuadRecorder(std::vector<ui_glyph_quad>* pList)
{
    s_pQuadRecorder = pList;
}

// ---- glyph table --------------------------------------------------------------------

// The glyph and marker scans read pixels by their coordinates, and a loaded
// bitmap's mip table or palette comes from the file.
bool ui_BitmapPixelsInside(const qbitmap& B)
{
    const s32 Format = B.GetFormat();
    if (!qbitmap_IsValidFormat(Format) || B.GetData() == nullptr || B.GetWidth() <= 0 || B.GetHeight() <= 0)
        return false;
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    if (F.bCompressed || F.BPP <= 0 || (B.GetFlags() & QBM_FLAG_TILED))
        return false;
    const s64 Size = B.GetDataSize();
    s64 Offset = 0;
    s64 RowLen = B.GetWidth();
    if (B.GetNMips() > 0)
    {
        // Level 0's table entry: offset, width and height.
        if (Size < 8)
            return false;
        Offset = B.GetMipOffset(0);
        RowLen = B.GetMipWidth(0);
        if (Offset < 0 || RowLen != B.GetWidth() || B.GetMipHeight(0) != B.GetHeight())
            return false;
    }
    if (Offset + (RowLen * F.BPP * B.GetHeight() + 7) / 8 > Size)
        return false;
    if (F.bClut && (B.GetClut() == nullptr || s64(B.GetClutSize()) < (s64(1) << F.BPP) * F.BPC / 8))
        return false;
    return true;
}

qbool ui_BuildGlyphTable(const qbitmap& Bitmap, ui_glyph_table& Table)
{
    Table = {};
    const s32 W = Bitmap.GetWidth();
    const s32 H = Bitmap.GetHeight();
    if (!ui_BitmapPixelsInside(Bitmap))
    {
        if (W > 0 && H > 0)
            q_DebugMsg("ui_BuildGlyphTable: the font bitmap's pixels (%d x %d, format %d) do not lie inside its data; "
                       "no glyphs\n",
                       int(W), int(H), int(Bitmap.GetFormat()));
        return FALSE;
    }
    s32 Top = 0;
    Table.GlyphHeight = H - 1;
    Table.LinePitch = H;
    for (s32 Band = 0; Band < UIFONT_BANDS; ++Band)
    {
        s32 x = 0;
        for (s32 i = 0; i < 16; ++i)
        {
            s32 End = x + 1;
            while (End < W && uifont_Blue(Bitmap, End, Top) < 247)
                ++End;
            if (End > W)
                End = W;
            ui_glyph& G = Table.Glyphs[UIFONT_FIRST_CHAR + Band * 16 + i];
            G.x = x < W ? x : W;
            G.y = Top + 1;
            G.w = End - x > 0 ? End - x : 0;
            if (G.w > Table.Widest)
                Table.Widest = G.w;
            x = End + 1;
        }
        if (Band == UIFONT_BANDS - 1)
            break;
        s32 Next = -1;
        for (s32 y = Top + 1; y < H; ++y)
            if (uifont_Blue(Bitmap, 0, y) == 255)
            {
                Next = y;
                break;
            }
        if (Next < 0 || Next == Top + 1)
            break;
        Table.LinePitch = Next - Top;
        Table.GlyphHeight = Table.LinePitch - 1;
        Top = Next;
    }
    return TRUE;
}

// ---- bitmap font --------------------------------------------------------------------

ui_bitmap_font::~ui_bitmap_font()
{
    Release();
}

void ui_bitmap_font::Release()
{
    FlushDraw();
    if (m_Bitmap.GetVRAMID() != 0)
        vram_Unregister(&m_Bitmap);
    m_Bitmap.Kill();
    m_bTexture = false;
}

void ui_bitmap_font::Register()
{
    m_Width = m_Bitmap.GetWidth();
    m_Height = m_Bitmap.GetHeight();
    ui_BuildGlyphTable(m_Bitmap, m_Table);
    m_bTexture = vram_RegisterUncompressed(&m_Bitmap) != 0;
}

s32 ui_bitmap_font::Load(const char* pPath)
{
    Release();
    if (pPath == nullptr || !m_Bitmap.Load(pPath))
    {
        q_DebugMsg("ui_bitmap_font::Load: cannot load the font bitmap \"%s\"; its text takes no room\n",
                   pPath ? pPath : "");
        m_Table = {};
        return 1;
    }
    Register();
    return 1;
}

s32 ui_bitmap_font::LoadBitmap(const qbitmap& Bitmap)
{
    Release();
    m_Bitmap = Bitmap;
    Register();
    return 1;
}

void ui_bitmap_font::MeasureToken(const std::u16string& Token, s32 Type, irect& Box)
{
    Box = {0, 0, 0, 0};
    if (Type == UI_TOKEN_TAG)
    {
        if (TranslateTag(Token, m_Work))
        {
            for (char16_t c : m_Work)
                if (c < 256)
                    Box.r += m_Table.Glyphs[c].w;
            Box.b = m_Table.LinePitch;
            return;
        }
        const s32 n = Token.size() >= 2 ? TagMeasureSize(Token[1]) : 0;
        Box.r = n;
        Box.b = n;
        return;
    }
    for (char16_t c : Token)
        if (c < 256)
            Box.r += m_Table.Glyphs[c].w;
    Box.b = m_Table.LinePitch;
}

void ui_bitmap_font::FlushDraw()
{
    if (m_bBatch)
        ui_FlushText();
}

void ui_bitmap_font::DrawToken(const std::u16string& Token, s32 Type, f32& x, f32& y, const qcolor& Color)
{
    const std::u16string* pText = &Token;
    qcolor C = Color;
    if (Type == UI_TOKEN_TAG)
    {
        if (!TranslateTag(Token, m_Work))
        {
            DrawTagIcon(Token, x, y);
            return;
        }
        pText = &m_Work;
        C = qcolor(0, 255, 0, 255);
    }
    // A font whose bitmap did not load has no texture: its text takes no room anyway.
    if (!m_bTexture || m_Width <= 0 || m_Height <= 0)
        return;
    const f32 iw = 1.0f / f32(m_Width), ih = 1.0f / f32(m_Height);
    const f32 gh = f32(m_Table.GlyphHeight);
    for (char16_t c : *pText)
    {
        if (c >= 256)
            continue;
        const ui_glyph& G = m_Table.Glyphs[c];
        if (G.w <= 0)
            continue;
        if (!m_bBatch)
            OpenBatch(m_Bitmap);
        const f32 gx = f32(G.x), gy = f32(G.y), gw = f32(G.w);
        draw_SpriteUV(vector3(x, y, 0.5f), vector2(gw, gh), vector2((gx + 0.1f) * iw, (gy + 0.1f) * ih),
                      vector2((gx + gw + 0.1f) * iw, (gy + gh + 0.1f) * ih), C);
        uifont_Record(m_Bitmap, x, y, gw, gh, (gx + 0.1f) * iw, (gy + 0.1f) * ih, (gx + gw + 0.1f) * iw,
                      (gy + gh + 0.1f) * ih, C);
        x += gw;
    }
}

// ---- TrueType font ------------------------------------------------------------------

ui_truetype_font::~ui_truetype_font()
{
    Release();
    if (m_Atlas.GetVRAMID() != 0)
        vram_Unregister(&m_Atlas);
    m_Atlas.Kill();
}

qbool ui_truetype_font::Create(const char* pFace, s32 Size)
{
    Release();
    m_Size = Size;
    // The face is asked for at four fifths of the size as its character
    // height, in the heavy weight.
    const s32 Pixels = (Size * 4) / 5;
    m_pFace = lxfont_OpenFace(pFace, Pixels, true);
    if (m_pFace == nullptr)
        return FALSE;
    s32 Descent = 0;
    lxfont_GetFaceMetrics(m_pFace, &m_Ascent, &Descent, &m_LineHeight);
    for (glyph& G : m_Latin)
        G = glyph();
    m_Others.clear();
    if (m_Atlas.GetData() == nullptr)
    {
        const size_t Bytes = size_t(UIFONT_ATLAS_SIZE) * UIFONT_ATLAS_SIZE * 4;
        void* pData = q_malloc(Bytes);
        if (pData == nullptr)
        {
            lxfont_CloseFace(m_pFace);
            m_pFace = nullptr;
            return FALSE;
        }
        q_memset(pData, 0, Bytes);
        m_Atlas.Setup(QBM_FMT_32_ARGB_8888, UIFONT_ATLAS_SIZE, UIFONT_ATLAS_SIZE, TRUE, pData, FALSE, nullptr);
    }
    m_ShelfX = 1;
    m_ShelfY = 1;
    m_ShelfH = 0;
    m_bAtlasFull = false;
    // The printable Latin-1 glyphs go in at once, so a frame rarely uploads.
    for (u32 c = 32; c < 256; ++c)
        GetGlyph(c);
    m_ResetId = eng_RegisterResetHandler(this, OnDeviceLost, OnDeviceRestored, 0);
    return TRUE;
}

void ui_truetype_font::Release()
{
    FlushDraw();
    if (m_ResetId >= 0)
        eng_UnregisterResetHandler(m_ResetId);
    m_ResetId = -1;
    if (m_pFace)
        lxfont_CloseFace(m_pFace);
    m_pFace = nullptr;
}

void ui_truetype_font::OnDeviceLost(void* pUser)
{
    ui_truetype_font* p = static_cast<ui_truetype_font*>(pUser);
    if (p->m_Atlas.GetVRAMID() != 0)
        vram_Unregister(&p->m_Atlas);
}

void ui_truetype_font::OnDeviceRestored(void* pUser)
{
    static_cast<ui_truetype_font*>(pUser)->m_bDirty = true;
}

const ui_truetype_font::glyph& ui_truetype_font::GetGlyph(u32 Code)
{
    glyph* pG;
    if (Code < 256)
        pG = &m_Latin[Code];
    else
        pG = &m_Others[Code];
    if (pG->bCached)
        return *pG;
    pG->bCached = true;
    lxfont_glyph R;
    const u8* pCov = lxfont_RenderGlyph(m_pFace, Code, &R);
    if (pCov == nullptr)
        return *pG;
    pG->Advance = s16(R.Advance);
    pG->Left = s16(R.Left);
    pG->Top = s16(R.Top);
    if (R.Width <= 0 || R.Height <= 0)
        return *pG;
    if (R.Width + 2 > UIFONT_ATLAS_SIZE || R.Height + 2 > UIFONT_ATLAS_SIZE)
        return *pG;
    if (m_ShelfX + R.Width + 1 > UIFONT_ATLAS_SIZE)
    {
        m_ShelfX = 1;
        m_ShelfY += m_ShelfH + 1;
        m_ShelfH = 0;
    }
    if (m_ShelfY + R.Height + 1 > UIFONT_ATLAS_SIZE)
    {
        if (!m_bAtlasFull)
            q_DebugMsg("ui_truetype_font: the glyph atlas is full; character %u is not shown\n", unsigned(Code));
        m_bAtlasFull = true;
        return *pG;
    }
    pG->w = s16(R.Width);
    pG->h = s16(R.Height);
    pG->ax = u16(m_ShelfX);
    pG->ay = u16(m_ShelfY);
    pG->bInAtlas = true;
    u32* pPix = reinterpret_cast<u32*>(m_Atlas.GetData());
    for (s32 y = 0; y < R.Height; ++y)
        for (s32 x = 0; x < R.Width; ++x)
            pPix[size_t(m_ShelfY + y) * UIFONT_ATLAS_SIZE + size_t(m_ShelfX + x)] =
                (u32(pCov[size_t(y) * size_t(R.Width) + size_t(x)]) << 24) | 0x00FFFFFFu;
    m_ShelfX += R.Width + 1;
    if (R.Height > m_ShelfH)
        m_ShelfH = R.Height;
    m_bDirty = true;
    return *pG;
}

void ui_truetype_font::Upload()
{
    if (!m_bDirty && m_Atlas.GetVRAMID() != 0)
        return;
    FlushDraw();
    if (m_Atlas.GetVRAMID() != 0)
        vram_Unregister(&m_Atlas);
    vram_RegisterUncompressed(&m_Atlas);
    m_bDirty = false;
}

void ui_truetype_font::MeasureToken(const std::u16string& Token, s32 Type, irect& Box)
{
    Box = {0, 0, 0, 0};
    const std::u16string* pText = &Token;
    if (Type == UI_TOKEN_TAG)
    {
        if (!TranslateTag(Token, m_Work))
        {
            const s32 n = Token.size() >= 2 ? TagMeasureSize(Token[1]) : 0;
            Box.r = n;
            Box.b = n;
            return;
        }
        pText = &m_Work;
    }
    if (m_pFace == nullptr)
        return;
    for (char16_t c : *pText)
        Box.r += GetGlyph(c).Advance;
    Box.b = m_LineHeight > m_Size ? m_LineHeight : m_Size;
}

void ui_truetype_font::FlushDraw()
{
    if (m_bBatch)
        ui_FlushText();
}

void ui_truetype_font::DrawToken(const std::u16string& Token, s32 Type, f32& x, f32& y, const qcolor& Color)
{
    const std::u16string* pText = &Token;
    qcolor C = Color;
    if (Type == UI_TOKEN_TAG)
    {
        if (!TranslateTag(Token, m_Work))
        {
            DrawTagIcon(Token, x, y);
            return;
        }
        pText = &m_Work;
        C = qcolor(0, 255, 0, 255);
    }
    if (m_pFace == nullptr)
        return;
    // Glyphs first met here go into the atlas before the batch binds it.
    for (char16_t c : *pText)
        GetGlyph(c);
    Upload();
    f32 Pen = f32(s32(x));
    const f32 Base = f32(s32(y)) + f32(m_Ascent);
    if (m_Atlas.GetVRAMID() != 0)
    {
        const f32 inv = 1.0f / f32(UIFONT_ATLAS_SIZE);
        for (char16_t c : *pText)
        {
            const glyph& G = GetGlyph(c);
            if (G.bInAtlas)
            {
                if (!m_bBatch)
                    OpenBatch(m_Atlas);
                draw_SpriteUV(vector3(Pen + f32(G.Left), Base - f32(G.Top), 0.5f), vector2(f32(G.w), f32(G.h)),
                              vector2(f32(G.ax) * inv, f32(G.ay) * inv),
                              vector2(f32(G.ax + G.w) * inv, f32(G.ay + G.h) * inv), C);
                uifont_Record(m_Atlas, Pen + f32(G.Left), Base - f32(G.Top), f32(G.w), f32(G.h), f32(G.ax) * inv,
                              f32(G.ay) * inv, f32(G.ax + G.w) * inv, f32(G.ay + G.h) * inv, C);
            }
            Pen += f32(G.Advance);
        }
    }
    else
    {
        for (char16_t c : *pText)
            Pen += f32(GetGlyph(c).Advance);
    }
    x = Pen;
}
