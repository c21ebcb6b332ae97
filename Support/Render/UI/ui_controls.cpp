// The simple controls: frame, text, button, check box and radio button. They
// draw their labels with a black drop shadow and show focus and state by the
// skin state and the label colour.
#include "Support/Render/UI/ui_controls.h"

#include "q_context.h"

namespace
{
// Shared body of the five Factory functions below: allocates a T with new, then calls Create on
// that concrete type. A class with its own Create gets its skin element looked up on the way;
// ui_text declares none and runs the one it inherits. The value Create returns is dropped, and
// nothing here deletes the object.
template <class T>
ui_win* uictl_Make(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    T* p = new T;
    p->Create(pUser, pManager, Rect, pParent, Flags);
    return p;
}

// The label drawn in the shadow colour shifted by (d, d), then in the text colour.
void uictl_Shadowed(ui_manager* pMgr, s32 Font, const irect& R, u32 Flags, const qcolor& Text, const qcolor& Shadow,
                    s32 d, const qwstring& Label)
{
    if (pMgr == nullptr || Label.IsEmpty())
        return;
    // The shadow goes first so that the text covers it where they overlap. The rectangle moves
    // without changing size: {10, 20, 110, 40} with d = 2 gives {12, 22, 112, 42}.
    pMgr->RenderText(Font, {R.l + d, R.t + d, R.r + d, R.b + d}, Flags, Shadow, Label.Get());
    pMgr->RenderText(Font, R, Flags, Text, Label.Get());
}

// Turns a rectangle relative to the parent into screen pixels by adding the parent's screen
// corner. {10, 20, 110, 50} with x = 100, y = 40 becomes {110, 60, 210, 90}.
irect uictl_Screen(const irect& Rect, s32 x, s32 y)
{
    return {x + Rect.l, y + Rect.t, x + Rect.r, y + Rect.b};
}
} // namespace

// ---- frame ----------------------------------------------------------------------------

ui_win* ui_frame::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    return uictl_Make<ui_frame>(pUser, pManager, Rect, pParent, Flags);
}

s32 ui_frame::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    // Looked up once and kept, so Render needs no search by name. Each Create sets it again, so a
    // SetSkin made before Create is overwritten.
    m_Element = pManager ? pManager->FindElement("frame") : -1;
    return r;
}

void ui_frame::SetSkin(const char* pName)
{
    m_Element = m_pManager ? m_pManager->FindElement(pName) : -1;
}

void ui_frame::Render(s32 x, s32 y)
{
    qcontext Scope("ui_frame::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = uictl_Screen(m_Rect, x, y);
    m_pManager->RenderElement(m_Element, R, 0, qcolor(255, 255, 255, 255), FALSE);
    // The frame's own screen corner becomes the origin handed on. This runs after the skin, so
    // what it draws lies on top.
    ui_win::Render(R.l, R.t);
}

// ---- text -----------------------------------------------------------------------------

ui_win* ui_text::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    return uictl_Make<ui_text>(pUser, pManager, Rect, pParent, Flags);
}

void ui_text::Render(s32 x, s32 y)
{
    qcontext Scope("ui_text::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = uictl_Screen(m_Rect, x, y);
    const bool bStatic = (m_Flags & WF_STATIC) != 0;
    const qcolor Text = bStatic ? qcolor(128, 128, 128, 255) : m_LabelColor;
    const qcolor Shadow = bStatic ? qcolor(0, 0, 0, 0) : qcolor(0, 0, 0, 255);
    const s32 Font = m_pManager->FindFont("large");
    // Tests the label colour, not the colour drawn, and leaves alpha out, so static text with a
    // white label colour keeps the higher place. With R.t = 100 a white label's rectangle starts
    // at 96 and its shadow at 98, against 98 and 99 for other colours.
    const bool bWhite = m_LabelColor.R == 255 && m_LabelColor.G == 255 && m_LabelColor.B == 255;
    if (bWhite)
        uictl_Shadowed(m_pManager, Font, {R.l, R.t - 4, R.r, R.b - 4}, m_LabelFlags, Text, Shadow, 2, m_Label);
    else
        uictl_Shadowed(m_pManager, Font, {R.l, R.t - 2, R.r, R.b - 2}, m_LabelFlags, Text, Shadow, 1, m_Label);
    ui_win::Render(R.l, R.t);
}

// ---- button ---------------------------------------------------------------------------

ui_win* ui_button::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    return uictl_Make<ui_button>(pUser, pManager, Rect, pParent, Flags);
}

s32 ui_button::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    m_Element = pManager ? pManager->FindElement("button") : -1;
    return r;
}

void ui_button::Render(s32 x, s32 y)
{
    qcontext Scope("ui_button::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = uictl_Screen(m_Rect, x, y);
    // WF_BUTTON_LEFT is tested first, so it wins when both side bits are set. The button passes
    // these flags instead of m_LabelFlags.
    const u32 Flags = (m_Flags & WF_BUTTON_LEFT) ? 17 : (m_Flags & WF_BUTTON_RIGHT) ? 20 : 18;
    const bool bStatic = (m_Flags & WF_STATIC) != 0;
    const qcolor Shadow = bStatic ? qcolor(0, 0, 0, 0) : qcolor(0, 0, 0, 255);
    const s32 Font = GetFontIndex();
    // Focus shows in the label alone: raised by 4 pixels with a 2 pixel shadow, against 2 and 1. A
    // static button with WF_HIGHLIGHT is raised as well but stays grey.
    if (m_Flags & WF_HIGHLIGHT)
        uictl_Shadowed(m_pManager, Font, {R.l, R.t - 4, R.r, R.b - 4}, Flags,
                       bStatic ? qcolor(128, 128, 128, 255) : qcolor(255, 255, 255, 255), Shadow, 2, m_Label);
    else // a button that cannot be chosen is drawn faint, so it does not look like one that can
        uictl_Shadowed(m_pManager, Font, {R.l, R.t - 2, R.r, R.b - 2}, Flags,
                       bStatic ? qcolor(150, 150, 150, 96) : qcolor(150, 150, 150, 255), Shadow, 1, m_Label);
    ui_win::Render(R.l, R.t);
}

// ---- check box ------------------------------------------------------------------------

ui_win* ui_check::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    return uictl_Make<ui_check>(pUser, pManager, Rect, pParent, Flags);
}

s32 ui_check::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    m_Element = pManager ? pManager->FindElement("button_check") : -1;
    return r;
}

void ui_check::Render(s32 x, s32 y)
{
    qcontext Scope("ui_check::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = uictl_Screen(m_Rect, x, y);
    // State and height must match those given to GetElementDrawnHeight below, or the label would
    // be lifted for a bar other than the one drawn.
    m_pManager->RenderElement(m_Element, R, ui_SkinState(m_Flags), qcolor(255, 255, 255, 255), FALSE);
    const bool bStatic = (m_Flags & WF_STATIC) != 0;
    const qcolor Shadow = bStatic ? qcolor(0, 0, 0, 0) : qcolor(0, 0, 0, 255);
    const s32 Font = m_pManager->FindFont("large");
    // The label sits on the bar the skin draws, which may be shorter than
    // the control: centred on the control it would hang below the bar.
    const s32 Lift =
        (R.b - R.t - m_pManager->GetElementDrawnHeight(m_Element, ui_SkinState(m_Flags), R.b - R.t) + 1) / 2;
    // Lift is half the height the bar leaves free, rounded up. A control 40 high with a bar of 28
    // gives (12 + 1) / 2 = 6, so the label's top is R.t - 7 with focus and R.t - 5 without. A bar
    // as high as the control gives 0.
    if (m_Flags & WF_HIGHLIGHT)
    {
        // Highlights are queued for one frame, so this is asked for again at each drawing while
        // the focus stays. It covers the whole control, not just the bar.
        m_pManager->AddHighlight(m_pUser, R, TRUE);
        uictl_Shadowed(m_pManager, Font, {R.l + 4, R.t - 1 - Lift, R.r - 23, R.b - 7 - Lift}, m_LabelFlags,
                       bStatic ? qcolor(128, 128, 128, 255) : qcolor(255, 255, 255, 255), Shadow, 2, m_Label);
    }
    else
        uictl_Shadowed(m_pManager, Font, {R.l + 4, R.t + 1 - Lift, R.r - 23, R.b - 5 - Lift}, m_LabelFlags,
                       qcolor(150, 150, 150, 255), Shadow, 1, m_Label);
    ui_win::Render(R.l, R.t);
}

void ui_check::OnLButtonDown(ui_win*)
{
    // The click's accept of the same pass toggles the box; the click itself
    // never reaches the dialog.
}

void ui_check::OnAccept(ui_win* pTarget)
{
    if (pTarget != this)
        return;
    // Flipped before the parent hears of it, so IsChecked already gives the new state inside
    // OnNotify.
    m_Flags ^= WF_SELECTED;
    // The data is the raw bit, 512 (0x200) when ticked and 0 when cleared, so a receiver should
    // test for non-zero, not for 1. A box without a parent still toggles and plays its sound.
    if (m_pParent)
        m_pParent->OnNotify(m_pParent, this, WN_CHECK_TOGGLED, s32(m_Flags & WF_SELECTED));
    ui_PlaySound("OptionSelect");
}

// ---- radio button ---------------------------------------------------------------------

ui_win* ui_radio::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    return uictl_Make<ui_radio>(pUser, pManager, Rect, pParent, Flags);
}

s32 ui_radio::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    m_Element = pManager ? pManager->FindElement("button_check") : -1;
    return r;
}

void ui_radio::Render(s32 x, s32 y)
{
    qcontext Scope("ui_radio::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = uictl_Screen(m_Rect, x, y);
    m_pManager->RenderElement(m_Element, R, ui_SkinState(m_Flags), qcolor(255, 255, 255, 255), FALSE);
    if (m_Flags & WF_HIGHLIGHT)
        m_pManager->AddHighlight(m_pUser, R, TRUE);
    // Unlike the check box, the label keeps one grey and one place with or without focus; a static
    // radio button differs in its label only by the missing shadow.
    const qcolor Shadow = (m_Flags & WF_STATIC) ? qcolor(0, 0, 0, 0) : qcolor(0, 0, 0, 255);
    uictl_Shadowed(m_pManager, m_pManager->FindFont("large"), {R.l, R.t - 2, R.r, R.b - 2}, 18,
                   qcolor(150, 150, 150, 255), Shadow, 1, m_Label);
    ui_win::Render(R.l, R.t);
}
