// The token machinery shared by the UI fonts: cutting tokens, drawing with
// alignment, extents, word wrap, shortening with "...", tag translation and
// the tag icons.
#include "Support/Render/UI/ui_font.h"

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "q_context.h"
#include "q_debug.h"

// Cuts text into tokens and builds measuring, wrapping, shortening and drawing on top of them,
// leaving the size and look of a single token to the derived font. SetText loads m_Text and
// rewinds m_Pos, and GetNextToken advances m_Pos until it reports the end. RenderText,
// GetTextExtent, WrapText and FitText each reload this one shared text, so none of them may run in
// the middle of another's walk. RenderText therefore shortens and measures first, then reloads and
// takes each line twice, once to measure and once to draw.
bool uifont_KeepBatches();

namespace
{
bool uifont_IsBlank(char16_t c)
{
    return c == 32 || c == 9;
}

bool uifont_IsBreak(char16_t c)
{
    return c == 10 || c == 13;
}

s32 uifont_Length(const qwchar* p)
{
    s32 n = 0;
    if (p)
        while (p[n])
            ++n;
    return n;
}

// Tag letters that become the name of the input bound to a control-map slot.
struct uifont_slot
{
    char16_t Letter;
    s32 Slot;
};
// Matched by exact letter, so case matters: 'L' is slot 14 and 'l' is slot 29. 'c', 'x' and 'S'
// are absent because TranslateTag handles them before it searches here.
const uifont_slot s_TagSlots[] = {
    {u'A', 5},  {u'D', 1},  {u'L', 14}, {u'R', 23}, {u'a', 1},  {u'b', 8},  {u'd', 35}, {u'g', 48},
    {u'h', 71}, {u'i', 65}, {u'j', 45}, {u'k', 46}, {u'l', 29}, {u'q', 67}, {u'r', 26}, {u's', 47},
    {u't', 73}, {u'u', 32}, {u'y', 17}, {u'z', 20},
};
} // namespace

// ---- tokens -----------------------------------------------------------------------

void ui_font::SetText(const qwchar* pText, s32 Count)
{
    const s32 n = Count < 0 ? uifont_Length(pText) : Count;
    m_Text.assign(reinterpret_cast<const char16_t*>(pText ? pText : u""), size_t(n));
    // The added line feed gives the last line a break token too, so "ab" becomes "ab" plus a
    // break. Empty text stays empty and yields UI_TOKEN_END at once.
    if (!m_Text.empty() && m_Text.back() != 10)
        m_Text.push_back(10);
    m_Pos = 0;
}

void ui_font::PushBack(const char16_t* pText, s32 Count)
{
    if (pText == nullptr || Count <= 0)
        return;
    const size_t n = size_t(Count);
    // If the text just read is what is being pushed back, stepping back is enough: after reading
    // "ab" from "ab cd", m_Pos goes from 2 to 0.
    if (m_Pos >= n && m_Text.compare(m_Pos - n, n, pText, n) == 0)
    {
        m_Pos -= n;
        return;
    }
    // Dropping the part already read makes positions saved earlier invalid. pText must not point
    // into m_Text, whose characters move here.
    m_Text.erase(0, m_Pos);
    m_Text.insert(0, pText, n);
    m_Pos = 0;
}

s32 ui_font::GetNextToken(std::u16string& Token)
{
    Token.clear();
    const size_t Len = m_Text.size();
    if (m_Pos >= Len)
        return UI_TOKEN_END;
    const size_t Start = m_Pos;
    const char16_t c = m_Text[Start];
    s32 Type;
    size_t End = Start + 1;
    if (c == u'<')
    {
        Type = UI_TOKEN_TAG;
        // Looks at the character before End so that the '>' is included: for "<a>b" End stops at
        // 3. A tag with no '>' runs to the end of the text, line feed included.
        while (End < Len && m_Text[End - 1] != u'>')
            ++End;
    }
    else if (uifont_IsBlank(c))
    {
        Type = UI_TOKEN_BLANK;
        while (End < Len && uifont_IsBlank(m_Text[End]))
            ++End;
    }
    else if (uifont_IsBreak(c))
    {
        Type = UI_TOKEN_BREAK;
        while (End < Len && uifont_IsBreak(m_Text[End]))
            ++End;
    }
    else
    {
        Type = UI_TOKEN_WORD;
        // Stopping at '<' splits a tag from a word it touches: "press<a>" gives "press" and then
        // "<a>".
        while (End < Len && !uifont_IsBlank(m_Text[End]) && !uifont_IsBreak(m_Text[End]) && m_Text[End] != u'<')
            ++End;
    }
    Token.assign(m_Text, Start, End - Start);
    m_Pos = End;
    return Type;
}

// ---- tags --------------------------------------------------------------------------

qbool ui_font::TranslateTag(const std::u16string& Tag, std::u16string& Word)
{
    if (Tag.size() < 2)
        return FALSE;
    const char16_t Letter = Tag[1];
    // These two count as translated but keep the tag's own text as the word.
    if (Letter == u'c' || Letter == u'x')
    {
        Word = Tag;
        return TRUE;
    }
    if (Letter == u'S')
    {
        const qwstring Name = g_ControlMap.GetInputIdName(INPUT_KBD_RETURN);
        Word.assign(reinterpret_cast<const char16_t*>(Name.Get() ? Name.Get() : u""), size_t(Name.GetLength()));
        return TRUE;
    }
    for (const uifont_slot& S : s_TagSlots)
        if (S.Letter == Letter)
        {
            const qwstring Name = g_ControlMap.GetInputName(S.Slot);
            Word.assign(reinterpret_cast<const char16_t*>(Name.Get() ? Name.Get() : u""), size_t(Name.GetLength()));
            return TRUE;
        }
    return FALSE;
}

// Case matters here as well: 'L' measures 34 but 'l' 18. A letter not listed measures 0.
s32 ui_font::TagMeasureSize(qwchar Letter)
{
    switch (Letter)
    {
    case u'P':
    case u'Q':
    case u'X':
    case u'p': return 16;
    case u'D':
    case u'S':
    case u'a':
    case u'b':
    case u'c':
    case u'd':
    case u'l':
    case u'r':
    case u's':
    case u'u':
    case u'x':
    case u'y': return 18;
    case u'L':
    case u'R':
    case u'z': return 34;
    default: return 0;
    }
}

void ui_font::DrawTagIcon(const std::u16string& Tag, f32& x, f32 y)
{
    // Glyphs queued so far must be ended before draw_Begin opens a batch of another kind.
    FlushDraw();
    const s32 Icon = Tag.size() >= 2 ? ui_FindIconByLetter(Tag[1]) : -1;
    const qbitmap* pIcon = (Icon >= 0 && m_pOwner) ? m_pOwner->GetIcon(Icon) : nullptr;
    if (pIcon != nullptr && pIcon->GetVRAMID() != 0)
    {
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
        draw_SetTexture(*pIcon);
        draw_Sprite(vector3(x, y, 0.5f), vector2(18.0f, 18.0f), qcolor(255, 255, 255, 255));
        draw_End();
    }
    // The pen moves even when no icon was drawn, so the text after it does not shift with the
    // texture's state.
    x += 18.0f;
}

// ---- text ---------------------------------------------------------------------------

const qwchar* ui_font::ScratchCopy(const std::u16string& Text)
{
    const s32 Bytes = s32((Text.size() + 1) * sizeof(qwchar));
    qwchar* p = g_SMem.pBottom ? static_cast<qwchar*>(smem_Alloc(Bytes)) : nullptr;
    if (p == nullptr)
    {
        // No scratch memory (tools, tests): the font keeps the copy until its next call.
        m_Fallback = Text;
        return reinterpret_cast<const qwchar*>(m_Fallback.c_str());
    }
    for (size_t i = 0; i < Text.size(); ++i)
        p[i] = qwchar(Text[i]);
    p[Text.size()] = 0;
    return p;
}

// Measures the tokens from the current position up to and including the
// line break; the position is left after the break.
void ui_font::MeasureLine(s32& Width, s32& Height)
{
    s32 Pen = 0;
    Width = 0;
    Height = 0;
    for (;;)
    {
        const s32 Type = GetNextToken(m_Token);
        if (Type == UI_TOKEN_END)
            break;
        irect Box;
        MeasureToken(m_Token, Type, Box);
        // The break token counts toward the height but not the width, since the loop ends before
        // adding it to Pen.
        if (Box.b > Height)
            Height = Box.b;
        if (Type == UI_TOKEN_BREAK)
            break;
        Pen += Box.r;
        if (Pen > Width)
            Width = Pen;
    }
}

void ui_font::GetTextExtent(irect& Out, const qwchar* pText, s32 Count)
{
    const s32 Len = uifont_Length(pText);
    // A negative or too large Count becomes the real length, so the copy stays inside the string.
    SetText(pText, Count < 0 || Count > Len ? Len : Count);
    Out = {0, 0, 0, 0};
    while (m_Pos < m_Text.size())
    {
        s32 w = 0, h = 0;
        MeasureLine(w, h);
        // Width is the widest line and height the sum: lines of 40 x 12 and 60 x 18 give 60 x 30.
        if (w > Out.r)
            Out.r = w;
        Out.b += h;
    }
}

s32 ui_font::GetTextHeight(const qwchar* pText)
{
    irect Box;
    GetTextExtent(Box, pText, -1);
    return Box.b;
}

void ui_font::RenderText(const irect& Rect, u32 Flags, const qcolor& Color, const char* pText)
{
    if (pText == nullptr)
        return;
    std::u16string Wide;
    // Each byte becomes one character. Going through u8 keeps bytes above 127 in 128..255 instead
    // of sign-extending them; UTF-8 sequences are not decoded.
    for (const char* p = pText; *p; ++p)
        Wide.push_back(char16_t(u8(*p)));
    RenderText(Rect, Flags, Color, reinterpret_cast<const qwchar*>(Wide.c_str()));
}

void ui_font::RenderText(const irect& Rect, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    qcontext Scope("ui_font::RenderText");
    if (pText == nullptr || pText[0] == 0)
        return;
    // Done before alignment, so the height and line widths below are those of the shortened text.
    if (Flags & UI_TEXT_FIT)
        pText = FitText(pText, Rect);
    const s32 RectW = Rect.r - Rect.l;
    const s32 RectH = Rect.b - Rect.t;
    s32 Top = Rect.t;
    if (Flags & (UI_TEXT_VCENTER | UI_TEXT_BOTTOM))
    {
        const s32 TextH = GetTextHeight(pText);
        // Centring wins if both flags are set. With RectH 40 and TextH 20 the offset is (40 - 20 +
        // 4) / 2 = 12; text taller than the rectangle can start above it.
        if (Flags & UI_TEXT_VCENTER)
            Top += (RectH - TextH + 4) / 2;
        else
            Top += RectH - TextH;
    }
    // Needed again because FitText and GetTextHeight leave the shared text read to its end or
    // replaced.
    SetText(pText);
    s32 Above = 0;
    while (m_Pos < m_Text.size())
    {
        const size_t LineStart = m_Pos;
        s32 LineW = 0, LineH = 0;
        MeasureLine(LineW, LineH);
        const size_t LineEnd = m_Pos;
        s32 x = Rect.l;
        if (Flags & UI_TEXT_HCENTER)
            x = Rect.l + (RectW - LineW) / 2;
        else if (Flags & UI_TEXT_RIGHT)
            x = Rect.l + RectW - LineW;
        f32 PenX = f32(x);
        f32 PenY = f32(Top + Above + 2);
        // Alignment needs the line's width before its first token is drawn, so the line is
        // measured, rewound and read again.
        m_Pos = LineStart;
        while (m_Pos < LineEnd)
        {
            const s32 Type = GetNextToken(m_Token);
            if (Type == UI_TOKEN_END || Type == UI_TOKEN_BREAK)
                break;
            DrawToken(m_Token, Type, PenX, PenY, Color);
        }
        m_Pos = LineEnd;
        Above += LineH;
    }
    if (!uifont_KeepBatches())
        FlushDraw();
}

const qwchar* ui_font::WrapText(const qwchar* pText, const irect& Rect)
{
    const s32 Len = uifont_Length(pText);
    // SetText adds a line feed if there is none; this remembers whether the one at the end belongs
    // to the caller.
    const bool bHadBreak = Len > 0 && pText[Len - 1] == 10;
    SetText(pText, Len);
    m_Result.clear();
    const s32 W = Rect.r - Rect.l;
    s32 Pen = 0;
    bool bHas = false;
    for (;;)
    {
        const s32 Type = GetNextToken(m_Token);
        if (Type == UI_TOKEN_END)
            break;
        if (Type == UI_TOKEN_BREAK)
        {
            m_Result += m_Token;
            Pen = 0;
            bHas = false;
            continue;
        }
        irect Box;
        MeasureToken(m_Token, Type, Box);
        // The token goes back with a line feed before it, so the next pass reads a break, resets
        // Pen and measures it on a new line. With W = 100, widths 60, 5 and 60 reach 125 and the
        // third token wraps. Without bHas, a token wider than W would be pushed back forever;
        // instead it stands alone and overflows.
        if (Pen + Box.r > W && bHas)
        {
            m_Work.assign(1, u'\n');
            m_Work += m_Token;
            PushBack(m_Work.c_str(), s32(m_Work.size()));
            continue;
        }
        m_Result += m_Token;
        Pen += Box.r;
        bHas = true;
    }
    if (!bHadBreak && !m_Result.empty() && m_Result.back() == 10)
        m_Result.pop_back();
    return ScratchCopy(m_Result);
}

const qwchar* ui_font::FitText(const qwchar* pText, const irect& Rect)
{
    const s32 Len = uifont_Length(pText);
    const bool bHadBreak = Len > 0 && pText[Len - 1] == 10;
    SetText(pText, Len);
    std::u16string Result;
    const std::u16string Dots = u"...";
    irect DotsBox;
    MeasureToken(Dots, UI_TOKEN_WORD, DotsBox);
    const s32 W = Rect.r - Rect.l;
    const s32 H = Rect.b - Rect.t;
    s32 Pen = 0, LineH = 0, Total = 0;
    for (;;)
    {
        const s32 Type = GetNextToken(m_Token);
        if (Type == UI_TOKEN_END)
            break;
        irect Box;
        MeasureToken(m_Token, Type, Box);
        if (Box.b > LineH)
            LineH = Box.b;
        if (Type == UI_TOKEN_BREAK)
        {
            Result += m_Token;
            Total += LineH;
            Pen = 0;
            LineH = 0;
            // Tested only after a whole line, so the line that reaches H is kept: with H = 30 and
            // lines of 12, the totals 12, 24, 36 keep three lines and drop the rest.
            if (Total >= H)
                break;
            continue;
        }
        if (Type == UI_TOKEN_TAG)
        {
            // A tag cannot be cut in the middle, so the dots replace all of it.
            if (Pen + Box.r > W)
            {
                Result += Dots;
                Pen += DotsBox.r;
            }
            else
            {
                Result += m_Token;
                Pen += Box.r;
            }
            continue;
        }
        if (Pen + Box.r > W)
        {
            // Cut one character at a time, each time with "...", until it fits.
            std::u16string Cut = m_Token;
            std::u16string Candidate;
            irect CBox = {0, 0, 0, 0};
            for (;;)
            {
                // Ends the loop when not even one character fits; the dots are then taken even if
                // they are too wide. Otherwise, with Pen 60, W 100 and 10 pixels a character,
                // "Hello" is cut to "H...", which ends exactly at 100.
                if (Cut.empty())
                {
                    Candidate = Dots;
                    CBox = DotsBox;
                    break;
                }
                Cut.pop_back();
                Candidate = Cut + Dots;
                MeasureToken(Candidate, UI_TOKEN_WORD, CBox);
                if (Pen + CBox.r <= W)
                    break;
            }
            Result += Candidate;
            Pen += CBox.r;
            continue;
        }
        Result += m_Token;
        Pen += Box.r;
    }
    // Removes one line feed, whether SetText added it or the walk stopped at a break for lack of
    // height.
    if (!bHadBreak && !Result.empty() && Result.back() == 10)
        Result.pop_back();
    return ScratchCopy(Result);
}
