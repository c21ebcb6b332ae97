// The text box: a long word-wrapped text scrolled line by line with up and
// down in its active mode, with its scroll arrows (held arrows repeat every
// 0.3 s) or by dragging its thumb.
#include "Support/Render/UI/ui_controls.h"

#include "Support/Render/UI/ui_font.h"
#include "q_context.h"

namespace
{
// Shows a wrapped text through a clipped window whose first visible line is m_TopLine. SetLabel
// wraps and measures the text, UpdateVisibleLines works out how many lines fit, and Scroll is
// where keys, arrows and thumb all move m_TopLine within those two counts. Render stores the
// screen rectangles of the arrows and the thumb, and the mouse handlers test the last pointer
// position against them. WF_SELECTED marks the active mode, in which up and down scroll instead of
// going to the parent.
constexpr s32 UITEXT_SCROLL_W = 19;
constexpr f32 UITEXT_REPEAT = 0.3f;
} // namespace

ui_win* ui_textbox::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    ui_textbox* p = new ui_textbox;
    p->Create(pUser, pManager, Rect, pParent, Flags);
    return p;
}

s32 ui_textbox::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    if (pManager)
    {
        m_FrameElement = pManager->FindElement("frame");
        m_ArrowDown = pManager->FindElement("sb_arrowdown");
        m_ArrowUp = pManager->FindElement("sb_arrowup");
        m_Container = pManager->FindElement("sb_container");
        m_Thumb = pManager->FindElement("sb_thumb");
        // The line height must be known before UpdateVisibleLines below, which divides by it.
        m_LineHeight = pManager->GetFontHeight(0);
    }
    // Replaces the label flags that ui_win::Create has just set, so it has to follow the base
    // call.
    m_LabelFlags = 210;
    m_LineCount = 0;
    m_TopLine = 0;
    UpdateVisibleLines();
    return r;
}

void ui_textbox::UpdateVisibleLines()
{
    // The 8 is the 4 pixel margin above and below the text: a box 108 high with lines of 20 shows
    // 100 / 20 = 5. A line height of 0 gives 0 lines instead of a division by zero.
    m_VisibleLines = m_LineHeight > 0 ? (GetHeight() - 8) / m_LineHeight : 0;
}

void ui_textbox::SetPosition(const irect& Rect)
{
    ui_control::SetPosition(Rect);
    // Only the line count follows the new rectangle. The wrapped text and m_TopLine stay as they
    // are, and Scroll uses the new count the next time it runs.
    UpdateVisibleLines();
}

void ui_textbox::SetLabel(const qwstring& Text)
{
    // The right side gives up 23 pixels: UITEXT_SCROLL_W for the scroll bar and 4 for the margin.
    // Change them together, or the text will run under the bar.
    const irect Wrap = {m_Rect.l + 4, m_Rect.t + 4, m_Rect.r - 23, m_Rect.b - 4};
    qwstring Wrapped;
    m_pManager->WrapText(0, Wrap, Text.Get(), Wrapped);
    m_Label = Wrapped;
    m_pManager->GetTextExtent(0, m_TextRect, m_Label.Get(), -1);
    m_TopLine = 0;
    // Counted on the wrapped text, because wrapping adds lines: an extent of 200 pixels with lines
    // of 20 makes 10.
    m_LineCount = m_LineHeight > 0 ? (m_TextRect.b - m_TextRect.t) / m_LineHeight : 0;
}

bool ui_textbox::Inside(const irect& R, s32 x, s32 y)
{
    // Left and top edges belong to the rectangle, right and bottom do not, so a point on the
    // border of two touching rectangles is in one of them only.
    return x >= R.l && x < R.r && y >= R.t && y < R.b;
}

void ui_textbox::Scroll(s32 Lines)
{
    s32 Top = m_TopLine + Lines;
    const s32 Max = m_LineCount - m_VisibleLines;
    // The upper limit must be applied before the lower one. With 3 lines in a box for 5 the limit
    // is -2, and the check against 0 then brings the top back to the first line.
    if (Top > Max)
        Top = Max;
    if (Top < 0)
        Top = 0;
    m_TopLine = Top;
}

void ui_textbox::Render(s32 x, s32 y)
{
    qcontext Scope("ui_textbox::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = {x + m_Rect.l, y + m_Rect.t, x + m_Rect.r, y + m_Rect.b};
    const s32 State = ui_SkinState(m_Flags);
    const qcolor Text = (m_Flags & WF_STATIC) ? qcolor(128, 128, 128, 255) : qcolor(255, 255, 255, 255);
    const bool bActive = (m_Flags & WF_SELECTED) != 0;
    if (m_Flags & WF_HIGHLIGHT)
        m_pManager->AddHighlight(m_pUser, R, bActive ? FALSE : TRUE);
    m_pManager->RenderRect({R.l + 1, R.t + 1, R.r - 1, R.b - 1}, m_BackColor, 0);
    // The frame's shaded field lies under the text, not over it.
    if (m_bDecorated)
        m_pManager->RenderElement(m_FrameElement, R, 0, qcolor(255, 255, 255, 255), FALSE);
    const irect T = {R.l + 4, R.t + 4, R.r - 4, R.b - 4};
    m_pManager->PushClip(T);
    m_pManager->RenderText(GetFontIndex(), {T.l, T.t - m_TopLine * m_LineHeight, T.r, T.b}, m_LabelFlags, Text,
                           m_Label.Get());
    m_pManager->PopClip();
    if (m_bDecorated)
    {
        const qcolor White(255, 255, 255, 255);
        const irect C = {R.r - UITEXT_SCROLL_W, R.t, R.r, R.b};
        // These rectangles are in screen pixels and are refreshed only here, so a press is tested
        // against the layout last drawn with decoration.
        m_UpRect = {C.l, C.t, C.r, C.t + 22};
        m_DownRect = {C.l, C.b - 22, C.r, C.b};
        const irect Container = {C.l, m_UpRect.b, C.r, m_DownRect.t};
        m_pManager->RenderElement(m_ArrowUp, m_UpRect, State, White, FALSE);
        m_pManager->RenderElement(m_ArrowDown, m_DownRect, State, White, FALSE);
        m_pManager->RenderElement(m_Container, Container, State, White, FALSE);
        irect Thumb = {Container.l + 2, Container.t + 2, Container.r - 2, Container.b - 2};
        const s32 InnerTop = Thumb.t, InnerH = Thumb.b - Thumb.t;
        if (m_LineCount > 0)
        {
            f32 a = f32(m_TopLine) / f32(m_LineCount);
            f32 b = f32(m_TopLine + m_VisibleLines) / f32(m_LineCount);
            a = a < 0.0f ? 0.0f : a;
            b = b > 1.0f ? 1.0f : b;
            Thumb.t = InnerTop + s32(a * f32(InnerH));
            Thumb.b = InnerTop + s32(b * f32(InnerH));
        }
        if (Thumb.b - Thumb.t > 16)
            m_pManager->RenderElement(m_Thumb, Thumb, State, White, FALSE);
        // Kept even when the thumb is too short to be drawn.
        m_ThumbRect = Thumb;
    }
    if (bActive)
        m_pManager->AddHighlight(m_pUser, R, TRUE);
    ui_win::Render(R.l, R.t);
}

void ui_textbox::OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats)
{
    if (!(m_Flags & WF_SELECTED))
    {
        ui_control::OnNavigate(pTarget, Direction, Presses, Repeats);
        return;
    }
    // In active mode the event ends in this method: left and right are swallowed too, so the focus
    // cannot wander off while scrolling.
    if (Presses <= 0)
        return;
    if (Direction == 0)
        Scroll(-1);
    else if (Direction == 1)
        Scroll(1);
}

void ui_textbox::OnAccept(ui_win* pTarget)
{
    m_Flags ^= WF_SELECTED;
    // Only entering the active mode is passed on; the accept that leaves it stays here.
    if ((m_Flags & WF_SELECTED) && m_pParent)
        m_pParent->OnAccept(pTarget);
}

void ui_textbox::OnBack(ui_win* pTarget)
{
    if (m_Flags & WF_SELECTED)
    {
        m_Flags &= ~WF_SELECTED;
        // The first back just leaves the active mode, and a second one reaches the parent.
        return;
    }
    ui_control::OnBack(pTarget);
}

void ui_textbox::OnLButtonDown(ui_win*)
{
    if (Inside(m_DownRect, m_LastX, m_LastY))
    {
        m_bArrowPressed = TRUE;
        // The press scrolls at once, and clearing the timer makes the first repeat wait the full
        // interval.
        m_RepeatTimer = 0.0f;
        Scroll(1);
    }
    else if (Inside(m_UpRect, m_LastX, m_LastY))
    {
        m_bArrowPressed = TRUE;
        m_RepeatTimer = 0.0f;
        Scroll(-1);
    }
    else if (Inside(m_ThumbRect, m_LastX, m_LastY))
        m_bThumbDragged = TRUE;
}

void ui_textbox::OnUpdate(ui_win* pTarget, f32 DeltaTime)
{
    if (m_bArrowPressed)
    {
        m_RepeatTimer += DeltaTime;
        if (m_RepeatTimer >= UITEXT_REPEAT)
        {
            // Reset to zero, not reduced by the interval, so a frame of one second still scrolls a
            // single line.
            m_RepeatTimer = 0.0f;
            if (Inside(m_DownRect, m_LastX, m_LastY))
                Scroll(1);
            else if (Inside(m_UpRect, m_LastX, m_LastY))
                Scroll(-1);
        }
    }
    ui_control::OnUpdate(pTarget, DeltaTime);
}

void ui_textbox::OnCursorMove(ui_win*, s32 x, s32 y)
{
    if (m_bThumbDragged && Inside(m_ThumbRect, m_LastX, m_LastY))
        Scroll(s32(f32(y - m_LastY) * 0.25f));
    // Sliding straight from one arrow to the other keeps the repeat running, and OnUpdate then
    // scrolls the other way.
    if (m_bArrowPressed && !Inside(m_UpRect, x, y) && !Inside(m_DownRect, x, y))
        m_bArrowPressed = FALSE;
    m_LastX = x;
    m_LastY = y;
}

void ui_textbox::OnLButtonUp(ui_win*)
{
    m_bArrowPressed = FALSE;
    m_bThumbDragged = FALSE;
}

void ui_textbox::OnFocusLost(ui_win*)
{
    // Without this an arrow held when the focus goes would keep repeating in OnUpdate.
    m_bArrowPressed = FALSE;
    m_bThumbDragged = FALSE;
    m_Flags &= ~WF_HIGHLIGHT;
}
