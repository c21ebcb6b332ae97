// The list box (inactive: direction keys move between controls; active:
// they move the selection) and the pop-up list dialog "ui_list".
#include "Support/Render/UI/ui_controls.h"

#include "q_context.h"

namespace
{
// Drawing, the row count and the pointer's hit test share this height; they must agree for a click
// to land on the row it shows.
constexpr s32 UILIST_ROW_H = 16;
constexpr s32 UILIST_SCROLL_W = 19;

// The list has no size here; ui_dlg_list::Creator sets its rectangle once the dialog's own is
// known.
const ui_control_template s_ListControls[] = {
    {0, nullptr, "listbox", 0, 0, 0, 0, 0, 0, 1, 1, WF_VISIBLE},
};
const ui_dialog_template s_ListTemplate = {nullptr, 1, 1, 1, s_ListControls};
} // namespace

ui_win* ui_listbox::Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    ui_listbox* p = new ui_listbox;
    p->Create(pUser, pManager, Rect, pParent, Flags);
    return p;
}

s32 ui_listbox::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    const s32 r = ui_control::Create(pUser, pManager, Rect, pParent, Flags);
    if (pManager)
    {
        m_FrameElement = pManager->FindElement("frame");
        m_ArrowDown = pManager->FindElement("sb_arrowdown");
        m_ArrowUp = pManager->FindElement("sb_arrowup");
        m_Container = pManager->FindElement("sb_container");
        m_Thumb = pManager->FindElement("sb_thumb");
    }
    m_LabelFlags = 658;
    // Four pixels above and four below the rows are left free, and a partly fitting row is not
    // counted: a height of 100 gives 92 / 16 = 5 rows.
    m_VisibleRows = (GetHeight() - 8) / UILIST_ROW_H;
    return r;
}

void ui_listbox::SetPosition(const irect& Rect)
{
    ui_control::SetPosition(Rect);
    // The row count depends on the height, so it is worked out again. m_TopRow is not touched, and
    // the selection may lie outside the rows until EnsureVisible runs.
    m_VisibleRows = (GetHeight() - 8) / UILIST_ROW_H;
}

bool ui_listbox::Inside(const irect& R, s32 x, s32 y)
{
    // The right and bottom edges count as inside, so rectangles that share an edge both claim it.
    return x >= R.l && x <= R.r && y >= R.t && y <= R.b;
}

bool ui_listbox::InScrollColumn(s32 x, s32 y) const
{
    // Takes screen coordinates, because Render stores both arrow rectangles that way. The column
    // runs from the top of the upper arrow to the bottom of the lower one.
    return x >= m_UpRect.l && x <= m_DownRect.r && y >= m_UpRect.t && y <= m_DownRect.b;
}

// ---- items ----------------------------------------------------------------------------

s32 ui_listbox::AddItem(const qwstring& Label, s32 Value)
{
    // A new item starts enabled and white. The selection stays as it was and no notice is sent.
    m_Items.push_back({TRUE, Label, Value, qcolor(255, 255, 255, 255)});
    return s32(m_Items.size()) - 1;
}

s32 ui_listbox::AddItem(const qwchar* pLabel, s32 Value)
{
    return AddItem(qwstring(pLabel ? pLabel : u""), Value);
}

void ui_listbox::Clear()
{
    // The items go before the notice, so the parent's handler already sees an empty list.
    // m_SavedSelection stays, and OnBack clamps it before use.
    m_Items.clear();
    m_Selection = -1;
    m_TopRow = 0;
    if (m_pParent)
        m_pParent->OnNotify(m_pParent, this, WN_LIST_SELCHANGE, -1);
}

s32 ui_listbox::GetEnabledCount() const
{
    // Counted anew at each call, so it follows EnableItem without a stored total to keep in step.
    s32 n = 0;
    for (const ui_list_item& I : m_Items)
        if (I.bEnabled)
            ++n;
    return n;
}

const qwchar* ui_listbox::GetSelectedText() const
{
    if (m_Selection < 0 || m_Selection >= s32(m_Items.size()))
        return u"";
    return m_Items[size_t(m_Selection)].Label.Get();
}

s32 ui_listbox::GetSelectedValue() const
{
    // Without a selection the result is 0, which an item may also hold. A caller that must tell
    // them apart checks GetSelection first, as ui_dlg_list::OnNotify does.
    if (m_Selection < 0 || m_Selection >= s32(m_Items.size()))
        return 0;
    return m_Items[size_t(m_Selection)].Value;
}

void ui_listbox::EnableItem(s32 Index, qbool bOn)
{
    // Disabling the selected item leaves it selected; an index out of range is ignored.
    if (Index >= 0 && Index < s32(m_Items.size()))
        m_Items[size_t(Index)].bEnabled = bOn;
}

void ui_listbox::SetSelection(s32 Index)
{
    const s32 Count = s32(m_Items.size());
    // The index is clamped before the enabled test: with three items, 10 becomes 2, and in an
    // empty list it becomes -1, which clears the selection. A disabled target leaves the selection
    // alone and sends nothing, while choosing the same row again does send a notice.
    if (Index < -1)
        Index = -1;
    if (Index > Count - 1)
        Index = Count - 1;
    if (Index >= 0 && !m_Items[size_t(Index)].bEnabled)
        return;
    m_Selection = Index;
    EnsureVisible(Index);
    if (m_pParent)
        m_pParent->OnNotify(m_pParent, this, WN_LIST_SELCHANGE, m_Selection);
}

void ui_listbox::EnsureVisible(s32 Index)
{
    if (Index == -1)
        return;
    // Scrolls no further than needed. With five visible rows from row 0, index 7 gives a top of 7
    // - 5 + 1 = 3, so rows 3 to 7 show.
    if (Index < m_TopRow)
        m_TopRow = Index;
    else if (Index >= m_TopRow + m_VisibleRows)
        m_TopRow = Index - m_VisibleRows + 1;
}

// ---- drawing --------------------------------------------------------------------------

void ui_listbox::RenderItem(const irect& Rect, const ui_list_item& Item, const qcolor& TextColor,
                            const qcolor& ShadowColor)
{
    qcontext Scope("ui_listbox::RenderItem");
    const s32 Font = GetFontIndex();
    // The shadow is drawn first, one pixel right of and below the text, so the text covers it.
    m_pManager->RenderText(Font, {Rect.l + 5, Rect.t - 2, Rect.r - 3, Rect.b - 2}, m_LabelFlags, ShadowColor,
                           Item.Label.Get());
    m_pManager->RenderText(Font, {Rect.l + 4, Rect.t - 3, Rect.r - 4, Rect.b - 3}, m_LabelFlags, TextColor,
                           Item.Label.Get());
}

void ui_listbox::Render(s32 x, s32 y)
{
    qcontext Scope("ui_listbox::Render");
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = {x + m_Rect.l, y + m_Rect.t, x + m_Rect.r, y + m_Rect.b};
    irect L = R;
    // L is the part for the rows and R the whole control; without a scroll bar they are the same.
    if (m_bScrollBar)
        L.r -= UILIST_SCROLL_W;
    const s32 State = ui_SkinState(m_Flags);
    const u8 TextAlpha = (m_Flags & WF_STATIC) ? 0 : 255;
    const bool bActive = (m_Flags & WF_SELECTED) != 0;
    const bool bFocused = (m_Flags & WF_HIGHLIGHT) != 0;
    // An inactive list is highlighted as a whole; an active one passes FALSE here and has its
    // selected row highlighted below instead.
    if (bFocused)
        m_pManager->AddHighlight(m_pUser, R, bActive ? FALSE : TRUE);
    m_pManager->RenderRect({L.l + 1, L.t + 1, L.r - 1, L.b - 1}, m_BackColor, 0);
    // The frame's shaded field lies under the rows, not over their text.
    if (m_bDecorated && m_bFramed)
        m_pManager->RenderElement(m_FrameElement, L, 0, qcolor(255, 255, 255, 255), FALSE);

    // PopClip after the loop must match this, so the loop must not return early.
    m_pManager->PushClip(L);
    // The first row starts four pixels below the top, the same margin that OnCursorMove subtracts
    // when it turns a position into a row.
    irect Row = {L.l + 2, R.t + 4, L.r - 4, R.t + 20};
    for (s32 i = 0; i < m_VisibleRows; ++i)
    {
        const s32 Index = m_TopRow + i;
        if (Index >= 0 && Index < s32(m_Items.size()))
        {
            const ui_list_item& Item = m_Items[size_t(Index)];
            if (Index == m_Selection && m_bDecorated)
            {
                if (bActive)
                {
                    m_pManager->RenderRect(Row, qcolor(0, 100, 160, 192), 0);
                    if (bFocused)
                        m_pManager->AddHighlight(m_pUser, Row, TRUE);
                }
                else
                    m_pManager->RenderRect(Row, qcolor(0, 60, 100, 192), 0);
            }
            const qcolor Text = Item.bEnabled ? Item.Color : qcolor(128, 128, 128, 255);
            const qcolor Shadow = Item.bEnabled ? qcolor(0, 0, 0, TextAlpha) : qcolor(0, 0, 0, 0);
            RenderItem(Row, Item, Text, Shadow);
        }
        Row.t += UILIST_ROW_H;
        Row.b += UILIST_ROW_H;
    }
    m_pManager->PopClip();

    if (m_bDecorated && !m_bFramed && m_bHighlightUnframed)
        m_pManager->AddHighlight(m_pUser, R, FALSE);
    // The strip to the right of the rows, empty in width when there is no scroll bar. The
    // rectangles made from it are kept, so the mouse handlers test against the place last drawn.
    const irect C = {L.r, R.t, R.r, R.b};
    m_UpRect = {C.l, C.t, C.r, C.t + 22};
    m_DownRect = {C.l, C.b - 22, C.r, C.b};
    const irect Container = {C.l, m_UpRect.b, C.r, m_DownRect.t};
    if (m_bScrollBar && m_bDecorated)
    {
        const qcolor White(255, 255, 255, 255);
        m_pManager->RenderElement(m_Container, Container, State, White, FALSE);
        m_pManager->RenderElement(m_ArrowUp, m_UpRect, State, White, FALSE);
        m_pManager->RenderElement(m_ArrowDown, m_DownRect, State, White, FALSE);
        irect Thumb = {Container.l + 2, Container.t + 2, Container.r - 2, Container.b - 2};
        const s32 InnerH = Thumb.b - Thumb.t;
        const s32 E = GetEnabledCount(), V = m_VisibleRows;
        if (E > V && V >= 0)
        {
            // The thumb's share of the track is the visible share of the enabled items. With E 20,
            // V 5 and an inner height of 100 it is 25 tall, and m_TopRow 15 puts it 15 / 15 * 75 =
            // 75 down, at the end of the track. With E no more than V it fills the track.
            s32 TH = s32(f32(V) / f32(E) * f32(InnerH));
            if (TH < 16)
                TH = 16;
            const s32 Top = Thumb.t + s32(f32(m_TopRow) / f32(E - V) * f32(InnerH - TH));
            Thumb.t = Top;
            Thumb.b = Top + TH;
        }
        m_pManager->RenderElement(m_Thumb, Thumb, State, White, FALSE);
        m_ThumbRect = Thumb;
    }
    ui_win::Render(R.l, R.t);
}

// ---- input ----------------------------------------------------------------------------

void ui_listbox::OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats)
{
    // An inactive list hands the keys to ui_control. An active one takes up and down as one row
    // per call, whatever Presses and Repeats say, and ignores left and right.
    if (!(m_Flags & WF_SELECTED))
    {
        ui_control::OnNavigate(pTarget, Direction, Presses, Repeats);
        return;
    }
    s32 Step;
    if (Direction == 0)
        Step = -1;
    else if (Direction == 1)
        Step = 1;
    else
        return;
    const s32 Count = s32(m_Items.size());
    s32 i = m_Selection + Step;
    // Disabled rows are stepped over: from row 1 with row 2 disabled, down lands on 3. If the walk
    // leaves the list, the selection stays where it was.
    while (i >= 0 && i < Count && !m_Items[size_t(i)].bEnabled)
        i += Step;
    if (i < 0)
        i = -1;
    const s32 Old = m_Selection;
    if (i >= 0 && i < Count)
        m_Selection = i;
    // Runs even when the selection did not change, which brings a selection scrolled out of sight
    // back into view.
    EnsureVisible(m_Selection);
    if (m_Selection != Old && m_pParent)
        m_pParent->OnNotify(m_pParent, this, WN_LIST_SELCHANGE, m_Selection);
}

void ui_listbox::OnAccept(ui_win* pTarget)
{
    const bool bActive = (m_Flags & WF_SELECTED) != 0;
    // Outside toggle mode an active list reports its choice and stays active. In the other cases
    // an accept switches between active and inactive, unless the pointer was last in the scroll
    // column, where the click was meant for the bar.
    if (!m_bToggleMode && bActive)
    {
        if (m_pParent)
            m_pParent->OnNotify(m_pParent, this, WN_LIST_ACCEPTED, m_Selection);
    }
    else if (!InScrollColumn(m_LastX, m_LastY))
    {
        // A list with no enabled item cannot be entered, but an active one can still be left.
        if (bActive || GetEnabledCount() > 0)
        {
            m_Flags ^= WF_SELECTED;
            // OnBack returns to this row if the choice is cancelled.
            m_SavedSelection = m_Selection;
            if (m_pParent)
                m_pParent->OnNotify(m_pParent, this, WN_LIST_ACCEPTED, m_Selection);
        }
    }
    if (m_pParent)
        m_pParent->OnAccept(pTarget);
}

void ui_listbox::OnBack(ui_win* pTarget)
{
    if (!(m_Flags & WF_SELECTED))
    {
        ui_control::OnBack(pTarget);
        return;
    }
    m_Flags &= ~WF_SELECTED;
    // Items may have gone since the row was saved; an empty list gives -1. SetSelection then sends
    // its change notice before the cancel notice goes out.
    if (m_SavedSelection > s32(m_Items.size()) - 1)
        m_SavedSelection = s32(m_Items.size()) - 1;
    SetSelection(m_SavedSelection);
    if (m_pParent)
        m_pParent->OnNotify(m_pParent, this, WN_LIST_CANCELLED, m_Selection);
}

void ui_listbox::OnCursorMove(ui_win* pTarget, s32 x, s32 y)
{
    const s32 Count = s32(m_Items.size());
    // m_LastX and m_LastY still hold the previous position here, so the drag goes on if the
    // pointer was on the thumb before this move.
    if (m_bThumbDragged && Inside(m_ThumbRect, m_LastX, m_LastY))
    {
        const s32 Delta = y - m_LastY;
        // Four pixels of drag scroll one row: a move of 8 gives 2 rows, and one of 3 is cut to
        // none and not carried over to the next move.
        s32 NewTop = m_TopRow + s32(f32(Delta) * 0.25f);
        if (Delta > 0 && NewTop > Count - m_VisibleRows)
            NewTop = Count - m_VisibleRows;
        if (Delta < 0 && NewTop < 0)
            NewTop = 0;
        if (NewTop != m_TopRow && m_pParent)
        {
            // The selection is pulled into the rows shown: with a new top of 4 and five rows, 2
            // becomes 4 and 10 becomes 8.
            if (m_Selection < NewTop)
                m_Selection = NewTop;
            else if (m_Selection > NewTop + m_VisibleRows - 1)
                m_Selection = NewTop + m_VisibleRows - 1;
            m_TopRow = NewTop;
            m_pParent->OnNotify(m_pParent, this, WN_LIST_SELCHANGE, m_Selection);
        }
    }
    // Kept for OnLButtonDown and OnAccept, which are given no position.
    m_LastX = x;
    m_LastY = y;
    s32 lx = x, ly = y;
    ScreenToLocal(lx, ly);
    if (!InScrollColumn(x, y))
    {
        const s32 Local = ly - 4;
        // A position above the rows is sorted out first, since -3 / 16 would round to 0 and hit
        // the top row. With m_TopRow 2 and ly 40, Local is 36 and the row is 2 + 2 = 4.
        s32 Row = Local < 0 ? -1 : m_TopRow + Local / UILIST_ROW_H;
        if (Row < 0 || Row >= Count)
            Row = -1;
        // The hover is the row under the pointer, none beside the rows: a
        // click there chooses no other row than the one already chosen.
        m_Hover = Row;
        // In an active list the selection follows the pointer; in an inactive one only the hover
        // does, and the parent is told of the move.
        if (m_Flags & WF_SELECTED)
        {
            if (Row != -1)
            {
                const s32 Old = m_Selection;
                m_Selection = Row;
                EnsureVisible(Row);
                if (Old != m_Selection && m_pParent)
                    m_pParent->OnNotify(m_pParent, this, WN_LIST_SELCHANGE, m_Selection);
            }
        }
        else if (m_pParent)
            m_pParent->OnCursorMove(pTarget, lx, ly);
        return;
    }
    if (m_bArrowPressed && !Inside(m_UpRect, x, y) && !Inside(m_DownRect, x, y))
        m_bArrowPressed = FALSE;
    if (m_pParent)
        m_pParent->OnCursorMove(pTarget, lx, ly);
}

void ui_listbox::OnLButtonDown(ui_win*)
{
    const bool bActive = (m_Flags & WF_SELECTED) != 0;
    // The pointer's move has already selected the row under it, so the click has only to accept.
    if (!m_bToggleMode && bActive)
    {
        if (m_pParent)
            m_pParent->OnNotify(m_pParent, this, WN_LIST_ACCEPTED, m_Selection);
        return;
    }
    if (!bActive && GetEnabledCount() == 0)
        return;
    const s32 Count = s32(m_Items.size());
    // A click on the bar scrolls or starts a drag and returns before the list could become active.
    if (InScrollColumn(m_LastX, m_LastY))
    {
        const s32 Old = m_Selection;
        bool bArrow = false;
        if (Inside(m_DownRect, m_LastX, m_LastY))
        {
            s32 Top = m_TopRow + 1;
            // Stops with the last item on the bottom row: ten items and five rows give a largest
            // top of 5.
            if (Top > Count - m_VisibleRows)
                Top = Count - m_VisibleRows;
            m_TopRow = Top;
            if (m_Selection > Count - 1)
                m_Selection = Count - 1;
            // Scrolling put another item under the pointer, so the old hover no longer fits; the
            // next click would otherwise choose by it.
            m_Hover = m_Selection;
            m_bArrowPressed = TRUE;
            bArrow = true;
        }
        else if (Inside(m_UpRect, m_LastX, m_LastY))
        {
            m_TopRow = m_TopRow - 1 < 0 ? 0 : m_TopRow - 1;
            if (m_Selection < 0)
                m_Selection = 0;
            m_Hover = m_Selection;
            m_bArrowPressed = TRUE;
            bArrow = true;
        }
        else if (Inside(m_ThumbRect, m_LastX, m_LastY))
            m_bThumbDragged = TRUE;
        if (bArrow && m_Selection != Old && m_pParent)
            m_pParent->OnNotify(m_pParent, this, WN_LIST_SELCHANGE, m_Selection);
        return;
    }
    m_Flags |= WF_SELECTED;
    // A click beside the rows keeps the present selection. The saved row is set after this, so
    // OnBack returns to the row just clicked.
    if (m_Hover != -1)
        m_Selection = m_Hover;
    m_SavedSelection = m_Selection;
}

void ui_listbox::OnLButtonUp(ui_win*)
{
    m_bArrowPressed = FALSE;
    m_bThumbDragged = FALSE;
}

void ui_listbox::OnFocusLost(ui_win* pTarget)
{
    // WF_SELECTED is not cleared, so an active list is still active when the focus comes back.
    m_Hover = m_Selection;
    m_bArrowPressed = FALSE;
    m_bThumbDragged = FALSE;
    m_Flags &= ~WF_HIGHLIGHT;
    if (m_pParent)
        m_pParent->OnFocusLost(pTarget);
}

// ---- pop-up list ----------------------------------------------------------------------

const ui_dialog_template* ui_dlg_list::GetTemplate()
{
    return &s_ListTemplate;
}

ui_dialog* ui_dlg_list::Creator(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                const irect& Rect, ui_win* pParent, u32 Flags, s32)
{
    ui_dlg_list* p = new ui_dlg_list;
    // WF_INPUTMODAL makes FindWinAt stop at this dialog, so the pointer cannot reach the dialogs
    // below while the list is open.
    p->ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags | WF_INPUTMODAL, 0);
    // Whoever opens the list sets this afterwards to receive the value; while it is null, a choice
    // just closes the dialog.
    p->m_pResult = nullptr;
    p->m_Color = qcolor(0, 20, 30, 255);
    p->m_pList = dynamic_cast<ui_listbox*>(p->FindChild(0));
    if (p->m_pList)
    {
        // Leaves a margin of eight pixels, in the dialog's own coordinates: a dialog of 200 by 100
        // gives the list 8 to 192 across and 8 to 92 down. SetPosition also works out the visible
        // rows.
        p->m_pList->SetPosition({8, 8, (Rect.r - Rect.l) - 8, (Rect.b - Rect.t) - 8});
        // The list starts active, so the direction keys move the selection without an accept
        // first.
        p->m_pList->SetFlag(WF_SELECTED, TRUE);
    }
    // Counts as inside until the first move says otherwise, so an early click does not close the
    // list.
    p->m_bPointerInside = TRUE;
    p->m_pListUser = pUser;
    return p;
}

void ui_dlg_list::Render(s32 x, s32 y)
{
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = {x + m_Rect.l, y + m_Rect.t, x + m_Rect.r, y + m_Rect.b};
    m_pManager->RenderRect({R.l + 1, R.t + 1, R.r - 1, R.b - 1}, m_Color, 0);
    m_pManager->RenderElement(m_FrameElement, R, 0, qcolor(255, 255, 255, 255), FALSE);
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Render(R.l, R.t);
}

void ui_dlg_list::OnNotify(ui_win*, ui_win* pSender, s32 Code, s32)
{
    if (pSender == nullptr || pSender != m_pList)
        return;
    if (Code == WN_LIST_ACCEPTED)
    {
        // The value is stored before the dialog ends, and only for a real selection. The target
        // must therefore live as long as the dialog; cancelling leaves it unchanged.
        if (m_pResult && m_pList->GetSelection() >= 0)
            *m_pResult = m_pList->GetSelectedValue();
        m_pManager->EndDialog(m_pListUser, TRUE);
    }
    else if (Code == WN_LIST_CANCELLED)
        m_pManager->EndDialog(m_pListUser, TRUE);
}

void ui_dlg_list::OnCursorMove(ui_win*, s32 x, s32 y)
{
    m_bPointerInside = x >= m_Rect.l && x <= m_Rect.r && y >= m_Rect.t && y <= m_Rect.b;
}

void ui_dlg_list::OnLButtonDown(ui_win*)
{
    // A click outside closes the list with FALSE and stores no value, whereas accept and cancel
    // both end it with TRUE.
    if (!m_bPointerInside)
        m_pManager->EndDialog(m_pListUser, FALSE);
}
