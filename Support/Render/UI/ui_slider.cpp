// The slider: a bar with a thumb moved by left and right or dragged with the
// mouse; every change is reported to the parent with code 2.
#include "Support/Render/UI/ui_controls.h"

#include <cmath>

#include "q_context.h"

// Turns navigation steps and thumb drags into a whole number between m_Min and m_Max and tells the
// parent when it changes. Create links the slider into its parent, which then owns it, and sets
// the range to 0 to 100 with a step of 10. User input writes m_Value first and then calls Changed,
// while SetValue does its own reporting and plays no sound. Render leaves the thumb's screen
// rectangle in m_ThumbRect, and the next mouse press is tested against that.
ui_win* ui_slider::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    ui_slider* p = new ui_slider;
    p->Create(pUser, pManager, Rect, pParent, Flags);
    return p;
}

s32 ui_slider::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    m_BarElement = pManager ? pManager->FindElement("slider_bar") : -1;
    m_ThumbElement = pManager ? pManager->FindElement("slider_thumb") : -1;
    m_bDragging = FALSE;
    m_Min = 0;
    m_Max = 100;
    m_Step = 10;
    m_Value = 0;
    m_bKeepProportion = FALSE;
    m_Proportion = 0.0f;
    m_bSound = FALSE;
    return r;
}

void ui_slider::SetValue(s32 Value)
{
    if (Value < m_Min)
        Value = m_Min;
    if (Value > m_Max)
        Value = m_Max;
    // Compared after clamping, so SetValue(150) on a slider already at its maximum of 100 reports
    // nothing. A parent that sets the same value again from its handler also stops here instead of
    // looping.
    if (Value == m_Value)
        return;
    m_Value = Value;
    m_Proportion = m_Max > m_Min ? f32(Value - m_Min) / f32(m_Max - m_Min) : 0.0f;
    if (m_pParent)
        m_pParent->OnNotify(m_pParent, this, WN_SLIDER_VALUE, Value);
}

void ui_slider::SetRange(s32 Min, s32 Max)
{
    m_Min = Min;
    m_Max = Max;
    if (m_bKeepProportion)
        m_Value = Min + s32(f32(Max - Min) * m_Proportion + 0.25f);
    else
    {
        if (m_Value > m_Max)
            m_Value = m_Max;
        if (m_Value < m_Min)
            m_Value = m_Min;
    }
}

void ui_slider::Changed(s32 Old)
{
    if (m_Value == Old || m_pParent == nullptr)
        return;
    if (m_Min < m_Max)
        m_Proportion = f32(m_Value - m_Min) / f32(m_Max - m_Min);
    // The proportion is brought up to date before this call, so a handler that changes the range
    // already works from the new one.
    m_pParent->OnNotify(m_pParent, this, WN_SLIDER_VALUE, m_Value);
    if (m_bSound)
        ui_PlaySound("VolumeFader_SFX");
}

void ui_slider::Render(s32 x, s32 y)
{
    qcontext Scope("ui_slider::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = {x + m_Rect.l, y + m_Rect.t, x + m_Rect.r, y + m_Rect.b};
    const s32 cy = (R.t + R.b) / 2;
    const irect Bar = {R.l, cy - 2, R.r, cy + 2};
    s32 tx = R.l;
    // Multiplying before dividing keeps whole-number precision: 113 pixels wide at value 50 of 0
    // to 100 gives 50 * 100 / 100, so 50 pixels from the left. An empty range skips the division
    // and leaves the thumb at the left end.
    if (m_Min < m_Max)
        tx += (m_Value - m_Min) * ((R.r - R.l) - 13) / (m_Max - m_Min);
    const irect Thumb = {tx, R.t, tx + 14, R.b};
    m_pManager->RenderElement(m_BarElement, Bar, 0, qcolor(255, 255, 255, 255), FALSE);
    m_pManager->RenderElement(m_ThumbElement, Thumb, ui_SkinState(m_Flags), qcolor(255, 255, 255, 255), FALSE);
    m_ThumbRect = Thumb;
    if (m_Flags & WF_HIGHLIGHT)
        m_pManager->AddHighlight(m_pUser, Thumb, TRUE);
    ui_win::Render(R.l, R.t);
}

void ui_slider::OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats)
{
    if (Direction != 2 && Direction != 3)
    {
        ui_control::OnNavigate(pTarget, Direction, Presses, Repeats);
        return;
    }
    const s32 Old = m_Value;
    // One call moves one step whatever Presses and Repeats say. From 95 a step of 10 stops at 100,
    // and a further step there changes nothing, so Changed stays silent.
    s32 v = m_Value + (Direction == 2 ? -m_Step : m_Step);
    if (v < m_Min)
        v = m_Min;
    if (v > m_Max)
        v = m_Max;
    m_Value = v;
    Changed(Old);
}

void ui_slider::OnLButtonDown(ui_win*)
{
    m_Flags |= WF_SELECTED;
    if (m_LastX >= m_ThumbRect.l && m_LastX < m_ThumbRect.r && m_LastY >= m_ThumbRect.t && m_LastY < m_ThumbRect.b)
        m_bDragging = TRUE;
}

void ui_slider::OnCursorMove(ui_win*, s32 x, s32 y)
{
    if (m_bDragging)
    {
        ScreenToLocal(x, y);
        const s32 W = GetWidth();
        // A slider without width has no position under the pointer.
        if (W > 0)
        {
            // Clamping to the bar lets a drag that runs past either end still reach the end value.
            // With the range 0 to 100 and 200 pixels of width, x = 51 gives 25.5, rounded up to
            // 26.
            s32 lx = x < 0 ? 0 : (x > W ? W : x);
            s32 v = s32(std::ceil(f32(lx) / f32(W) * f32(m_Max)));
            if (v < m_Min)
                v = m_Min;
            if (v > m_Max)
                v = m_Max;
            const s32 Old = m_Value;
            m_Value = v;
            Changed(Old);
        }
    }
    m_LastX = x;
    m_LastY = y;
}

void ui_slider::OnLButtonUp(ui_win* pTarget)
{
    // Selection and drag end before the event goes up, so the parent sees the slider already
    // released.
    m_Flags &= ~WF_SELECTED;
    m_bDragging = FALSE;
    ui_control::OnLButtonUp(pTarget);
}

void ui_slider::OnFocusLost(ui_win* pTarget)
{
    // A drag must not outlive the focus, or later cursor moves would go on changing the value.
    m_bDragging = FALSE;
    m_Flags &= ~WF_HIGHLIGHT;
    if (m_pParent)
        m_pParent->OnFocusLost(pTarget);
}
