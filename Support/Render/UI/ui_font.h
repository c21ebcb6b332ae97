// The UI fonts: measuring, wrapping, shortening and drawing UTF-16 text in a
// rectangle, with controller and key symbols embedded as tags ("<a>"). The
// text is cut into tokens (words, tags, blank runs, line-break runs); the two
// concrete fonts only measure and draw single tokens. Owned by the UI
// manager. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Support/Render/UI/UIManager.h"

struct lxfont_face;

// Token types.
constexpr s32 UI_TOKEN_WORD = 0;
constexpr s32 UI_TOKEN_TAG = 1;
constexpr s32 UI_TOKEN_BLANK = 2;
constexpr s32 UI_TOKEN_BREAK = 3;
constexpr s32 UI_TOKEN_END = 4;

// Alignment flags of every text call.
constexpr u32 UI_TEXT_HCENTER = 0x2;
constexpr u32 UI_TEXT_RIGHT = 0x4;
constexpr u32 UI_TEXT_VCENTER = 0x10;
constexpr u32 UI_TEXT_BOTTOM = 0x20;
constexpr u32 UI_TEXT_FIT = 0x200;

// The colour of tags shown as the name of a bound input.
constexpr u32 UI_TAG_WORD_COLOR = 0xFF00FF00u;

// One glyph sprite as a font queued it (benchmarks and tests record them).
struct ui_glyph_quad
{
    f32 x, y, w, h;
    f32 u0, v0, u1, v1;
    qcolor Color;
    const qbitmap* pTexture;
};
// Records every glyph sprite the fonts queue into the list while it is set.
void ui_SetGlyphQuadRecorder(std::vector<ui_glyph_quad>* pList);

// Glyph batches: while kept (the UI manager's frame), a font's batch stays
// open across texts so consecutive labels share one draw; any other
// immediate-mode drawing, a clip change or ui_FlushText ends it first.
void ui_KeepTextBatches(bool bKeep);
void ui_FlushText();

class ui_font
{
public:
    ui_font() = default;
    virtual ~ui_font() = default;

    // ---- virtual operations, in slot order ----
    virtual void Release() = 0;
    virtual s32 GetHeight() const = 0;
    virtual s32 GetNextToken(std::u16string& Token);
    // Box of one token (x0 = y0 = 0); a tag is measured after translation.
    virtual void MeasureToken(const std::u16string& Token, s32 Type, irect& Box) = 0;
    // Draws one token at the pen (x advances).
    virtual void DrawToken(const std::u16string& Token, s32 Type, f32& x, f32& y, const qcolor& Color) = 0;

    // ---- text ----
    void RenderText(const irect& Rect, u32 Flags, const qcolor& Color, const qwchar* pText);
    void RenderText(const irect& Rect, u32 Flags, const qcolor& Color, const char* pText);
    void GetTextExtent(irect& Out, const qwchar* pText, s32 Count = -1);
    s32 GetTextHeight(const qwchar* pText);
    // Copies valid until the end of the frame (per-frame scratch memory).
    const qwchar* WrapText(const qwchar* pText, const irect& Rect);
    const qwchar* FitText(const qwchar* pText, const irect& Rect);
    void SetText(const qwchar* pText, s32 Count = -1);
    void PushBack(const char16_t* pText, s32 Count);

    void SetOwner(ui_manager* pOwner) { m_pOwner = pOwner; }
    // A tag's translation: TRUE with the word (and its green colour) when the
    // tag's letter names a control-map slot or "c"/"x"; FALSE keeps the tag.
    static qbool TranslateTag(const std::u16string& Tag, std::u16string& Word);
    // Size of a tag's icon as measured (0 for letters without an icon).
    static s32 TagMeasureSize(qwchar Letter);

protected:
    // Draws a tag's icon (18 x 18, white) at the pen and advances it by 18.
    void DrawTagIcon(const std::u16string& Tag, f32& x, f32 y);
    // Ends the font's open glyph batch.
    virtual void FlushDraw() {}
    // Opens a glyph batch on the texture (ending any other font's batch).
    void OpenBatch(const qbitmap& Texture);
    bool m_bBatch = false;
    friend void ui_FlushText();
    friend void uifont_OnDrawBegin(s32);

    const qwchar* ScratchCopy(const std::u16string& Text);
    void MeasureLine(s32& Width, s32& Height);

    std::u16string m_Text; // the current text; m_Pos is where the remaining text starts
    size_t m_Pos = 0;
    std::u16string m_Token;
    std::u16string m_Work;
    std::u16string m_Result;
    std::u16string m_Fallback; // the copy when the scratch memory is not there
    ui_manager* m_pOwner = nullptr;
};

// A glyph of the bitmap font: position and width in the bitmap, in pixels.
struct ui_glyph
{
    s32 x, y, w;
};

// The glyph table read from a font bitmap ("FontExtended.qbmp").
struct ui_glyph_table
{
    ui_glyph Glyphs[256];
    s32 LinePitch;
    s32 GlyphHeight;
    s32 Widest;
};
// Builds the table from the marker pixels of a font bitmap; every index and
// scan is bounded by the bitmap's size. FALSE when the bitmap has no pixels.
qbool ui_BuildGlyphTable(const qbitmap& Bitmap, ui_glyph_table& Table);

class ui_bitmap_font : public ui_font
{
public:
    ~ui_bitmap_font() override;
    void Release() override;
    s32 GetHeight() const override { return m_Table.GlyphHeight; }
    void MeasureToken(const std::u16string& Token, s32 Type, irect& Box) override;
    void DrawToken(const std::u16string& Token, s32 Type, f32& x, f32& y, const qcolor& Color) override;

    s32 Load(const char* pPath);
    s32 LoadBitmap(const qbitmap& Bitmap); // tests: from a bitmap in memory
    const ui_glyph_table& GetTable() const { return m_Table; }
    s32 GetLinePitch() const { return m_Table.LinePitch; }

protected:
    void FlushDraw() override;

private:
    void Register();
    qbitmap m_Bitmap;
    s32 m_Width = 0;
    s32 m_Height = 0;
    ui_glyph_table m_Table = {};
    bool m_bTexture = false;
};

class ui_truetype_font : public ui_font
{
public:
    ~ui_truetype_font() override;
    void Release() override;
    s32 GetHeight() const override { return m_Size; }
    void MeasureToken(const std::u16string& Token, s32 Type, irect& Box) override;
    void DrawToken(const std::u16string& Token, s32 Type, f32& x, f32& y, const qcolor& Color) override;

    // TRUE when the face could be opened at the size.
    qbool Create(const char* pFace, s32 Size);
    s32 GetAscent() const { return m_Ascent; }

protected:
    void FlushDraw() override;

private:
    struct glyph
    {
        s16 w = 0, h = 0, Left = 0, Top = 0, Advance = 0;
        u16 ax = 0, ay = 0;
        bool bCached = false;
        bool bInAtlas = false;
    };
    const glyph& GetGlyph(u32 Code);
    void Upload();
    static void OnDeviceLost(void* pUser);
    static void OnDeviceRestored(void* pUser);

    lxfont_face* m_pFace = nullptr;
    s32 m_Size = 0;
    s32 m_ResetId = -1;
    s32 m_Ascent = 0;
    s32 m_LineHeight = 0;
    glyph m_Latin[256];
    std::unordered_map<u32, glyph> m_Others;
    qbitmap m_Atlas;
    s32 m_ShelfX = 1, m_ShelfY = 1, m_ShelfH = 0;
    bool m_bDirty = false;
    bool m_bAtlasFull = false;
};
