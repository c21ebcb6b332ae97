// Dialogs: controls created from a template on the centred 640 x 480 virtual
// screen, the navigation grid and focus moves.
//
// A template is static data of the program, but its numbers are checked as
// if they came from outside: a grid larger than UI_MAX_GRID cells a side, a
// negative control count or size is refused, a control's grid rectangle is
// clipped to the grid, and a record naming an unregistered class is skipped
// (logged) with its cells left empty.
#include "Support/Render/UI/ui_dialog.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/ui_controls.h"
#include "q_context.h"
#include "q_debug.h"

// Lays out a template's controls and moves the keys' place among them by putting the mouse cursor
// on the chosen one. Create fixes the grid size and the virtual origin, then makes the controls
// and writes each pointer into the cells it covers. OnNavigate walks those cells from the cursor
// cell, while GotoControlIndex starts from a child index; both move the pointer through MoveTo and
// update the stored place. Render restores that place when the resolution differs from the
// recorded one.
s32 ui_VirtualToScreenX(s32 X)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // A width of 0 leaves X as it is. Otherwise the virtual screen is shifted, not scaled: at W =
    // 1024, X = 0 gives 512 - 320 = 192.
    return W == 0 ? X : W / 2 + X - 320;
}

s32 ui_VirtualToScreenY(s32 Y)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    return H == 0 ? Y : H / 2 + Y - 240;
}

ui_dialog::~ui_dialog()
{
    // Members are destroyed after this body, so m_Cells still exists while the base tears the
    // window down.
    ui_win::Destroy();
}

void ui_dialog::FillCells(ui_win* pWin, s32 x0, s32 y0, s32 x1, s32 y1)
{
    // Clipping keeps the index inside m_Cells: in a grid 4 wide, x0 = 3 and x1 = 6 fill only
    // column 3. Where controls overlap, the last one written owns the cell.
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > m_GridWidth ? m_GridWidth : x1;
    y1 = y1 > m_GridHeight ? m_GridHeight : y1;
    for (s32 y = y0; y < y1; ++y)
        for (s32 x = x0; x < x1; ++x)
            m_Cells[size_t(x + y * m_GridWidth)] = pWin;
}

ui_win* ui_dialog::GetCell(s32 x, s32 y) const
{
    if (x < 0 || y < 0 || x >= m_GridWidth || y >= m_GridHeight)
        return nullptr;
    return m_Cells[size_t(x + y * m_GridWidth)];
}

s32 ui_dialog::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                      ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_win::Create(pUser, pManager, Rect, pParent, Flags);
    eng_GetRes(&m_LayoutW, &m_LayoutH);
    m_FrameElement = pManager ? pManager->FindElement("frame") : -1;
    m_pTemplate = pTemplate;
    m_GridWidth = 0;
    m_GridHeight = 0;
    if (pTemplate)
    {
        // A refused grid stays 0 x 0, so FillCells and OnNavigate find no cells, yet the controls
        // below are still created.
        if (pTemplate->GridWidth < 0 || pTemplate->GridHeight < 0 || pTemplate->GridWidth > UI_MAX_GRID ||
            pTemplate->GridHeight > UI_MAX_GRID)
            q_DebugMsg("ui_dialog::Create: grid %d x %d is outside 0..%d; the dialog has no grid\n",
                       int(pTemplate->GridWidth), int(pTemplate->GridHeight), int(UI_MAX_GRID));
        else
        {
            m_GridWidth = pTemplate->GridWidth;
            m_GridHeight = pTemplate->GridHeight;
        }
    }
    m_CursorX = 0;
    m_CursorY = 0;
    m_Color = qcolor(40, 40, 0, 192);
    m_bNavEnabled = TRUE;
    m_Value = Value;
    m_LastFocus = 0;
    if (pUser)
    {
        m_SavedMouseX = pUser->MouseX;
        m_SavedMouseY = pUser->MouseY;
    }
    m_Cells.assign(size_t(m_GridWidth) * size_t(m_GridHeight), nullptr);
    // Must be set before the control loop, because VirtualToLocal adds it to the positions: at
    // 1024 x 768 the origin is 192, 144 and a control at x = 100 lands at 292.
    m_VirtualX = ui_VirtualToScreenX(0);
    m_VirtualY = ui_VirtualToScreenY(0);

    if (pTemplate == nullptr)
        return Result;
    if (pTemplate->pTitleId)
        SetLabel(g_StringMgr.GetString("ui", pTemplate->pTitleId));
    if (pTemplate->ControlCount < 0 || (pTemplate->ControlCount > 0 && pTemplate->pControls == nullptr))
    {
        q_DebugMsg("ui_dialog::Create: template has %d control records and no table; no controls\n",
                   int(pTemplate->ControlCount));
        return Result;
    }
    for (s32 i = 0; i < pTemplate->ControlCount; ++i)
    {
        const ui_control_template& T = pTemplate->pControls[i];
        if (T.Width < 0 || T.Height < 0)
        {
            q_DebugMsg("ui_dialog::Create: control %d has size %d x %d; skipped\n", int(i), int(T.Width),
                       int(T.Height));
            continue;
        }
        irect R;
        R.l = T.x;
        R.t = T.y;
        VirtualToLocal(R.l, R.t);
        R.r = R.l + T.Width;
        R.b = R.t + T.Height;
        ui_win* pWin = pManager ? pManager->CreateWin(pUser, T.pClass, R, this, T.Flags) : nullptr;
        if (pWin == nullptr)
        {
            q_DebugMsg("ui_dialog::Create: control %d names the class \"%s\", which is not registered; skipped\n",
                       int(i), T.pClass ? T.pClass : "(null)");
            continue;
        }
        pWin->SetId(T.ControlId);
        if (T.pTextId)
            pWin->SetLabel(g_StringMgr.GetString("ui", T.pTextId));
        // Start plus count gives exclusive ends: GridX 2 with GridW 3 covers columns 2 to 4, and
        // G.r is 5.
        const irect G = {T.GridX, T.GridY, T.GridX + T.GridW, T.GridY + T.GridH};
        // The control keeps the unclipped rectangle. A window that is not a ui_control still gets
        // its cells below.
        if (ui_control* pControl = dynamic_cast<ui_control*>(pWin))
            pControl->SetGridRect(G);
        FillCells(pWin, G.l, G.t, G.r, G.b);
    }
    return Result;
}

void ui_dialog::Render(s32 x, s32 y)
{
    qcontext Scope("ui_dialog::Render");
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    if (W != m_LayoutW || H != m_LayoutH)
    {
        // Stored before the call, so one resolution change restores focus once; a hidden dialog
        // does this too.
        m_LayoutW = W;
        m_LayoutH = H;
        RestoreFocus();
    }
    if (!(m_Flags & WF_VISIBLE))
        return;
    // Frames are backdrops: drawn before the other controls wherever the
    // template lists them, so a frame's shaded field never dims their text.
    for (const bool bFrames : {true, false})
        for (size_t i = 0; i < m_Children.size(); ++i)
            if ((dynamic_cast<ui_frame*>(m_Children[i]) != nullptr) == bFrames)
                m_Children[i]->Render(x + m_Rect.l, y + m_Rect.t);
}

void ui_dialog::MoveTo(ui_win* pWin)
{
    // The centre is found in the window's own coordinates, then converted. Without a manager or
    // user the pointer stays put, but callers still update the stored place.
    s32 cx = pWin->GetWidth() / 2, cy = pWin->GetHeight() / 2;
    pWin->LocalToScreen(cx, cy);
    if (m_pManager && m_pUser)
        m_pManager->SetCursorPos(m_pUser, cx, cy);
}

void ui_dialog::OnNavigate(ui_win*, s32 Direction, s32, s32)
{
    if (!m_bNavEnabled)
        return;
    s32 dx = 0, dy = 0;
    switch (Direction)
    {
    case 0: dy = -1; break;
    case 1: dy = 1; break;
    case 2: dx = -1; break;
    case 3: dx = 1; break;
    // Any other direction must leave here: with dx and dy both 0 the walk below could loop without
    // end.
    default: return;
    }
    s32 x = m_CursorX, y = m_CursorY;
    // The walk begins on the cursor cell itself, so if focus has gone elsewhere the key can first
    // return to the control there. A control several cells wide is passed over because its cells
    // hold the same focused pointer. At the grid's edge the walk ends without wrapping.
    while (x >= 0 && x < m_GridWidth && y >= 0 && y < m_GridHeight)
    {
        ui_win* pWin = m_Cells[size_t(x + y * m_GridWidth)];
        if (pWin && (m_pUser == nullptr || pWin != m_pUser->pFocus) && !(pWin->GetFlags() & WF_STATIC))
        {
            MoveTo(pWin);
            // The cell where the control was met is kept, not its middle, so a later move across
            // continues from this row or column.
            m_CursorX = x;
            m_CursorY = y;
            const s32 Index = FindChildIndex(pWin);
            if (Index >= 0)
                m_LastFocus = Index;
            return;
        }
        x += dx;
        y += dy;
    }
}

s32 ui_dialog::GotoControlIndex(s32 Index)
{
    ui_win* pWin = GetChild(Index);
    if (pWin == nullptr || (pWin->GetFlags() & (WF_DISABLED | WF_STATIC)))
        return 0;
    MoveTo(pWin);
    if (ui_control* pControl = dynamic_cast<ui_control*>(pWin))
    {
        const irect& G = pControl->GetGridRect();
        // Middle cell, rounded toward the start: l = 2 and r = 5 give 2 + 3 / 2 = 3.
        m_CursorX = G.l + (G.r - G.l) / 2;
        m_CursorY = G.t + (G.b - G.t) / 2;
    }
    m_LastFocus = Index;
    return 1;
}

void ui_dialog::TakeKeysPlace(ui_win* pWin)
{
    const ui_control* pControl = dynamic_cast<const ui_control*>(pWin);
    const s32 Index = FindChildIndex(pWin);
    if (pControl == nullptr || Index < 0)
        return;
    const irect& G = pControl->GetGridRect();
    const s32 x = G.l + (G.r - G.l) / 2, y = G.t + (G.b - G.t) / 2;
    // The middle cell must hold this very window; a control whose middle was overwritten by a
    // later one is refused before anything is stored.
    if (GetCell(x, y) != pWin)
        return;
    m_CursorX = x;
    m_CursorY = y;
    m_LastFocus = Index;
}

ui_win* ui_dialog::GetKeysPlace() const
{
    ui_win* pWin = GetChild(m_LastFocus);
    if (pWin == nullptr || !(pWin->GetFlags() & WF_VISIBLE) || (pWin->GetFlags() & (WF_DISABLED | WF_STATIC)))
        return nullptr;
    return pWin;
}

s32 ui_dialog::GotoControl(ui_win* pWin)
{
    const s32 Index = FindChildIndex(pWin);
    return Index < 0 ? 0 : GotoControlIndex(Index);
}

void ui_dialog::RestoreFocus()
{
    GotoControlIndex(m_LastFocus);
}

// Unlike a template record, Rect is used without the virtual-screen shift, and GridX1 and GridY1
// are exclusive corners, not counts.
qbool ui_dialog::AddButton(ui_manager* pManager, ui_user* pUser, ui_win** ppButton, const irect& Rect, s32 GridX0,
                           s32 GridY0, s32 GridX1, s32 GridY1, s32 Id, const char* pTextKey, u32 Flags)
{
    ui_win* pWin = pManager ? pManager->CreateWin(pUser, "button", Rect, this, Flags) : nullptr;
    // Written on failure too, so the caller then gets a null pointer.
    if (ppButton)
        *ppButton = pWin;
    if (pWin == nullptr)
        return FALSE;
    pWin->SetId(Id);
    if (pTextKey)
        pWin->SetLabel(g_StringMgr.GetString("ui", pTextKey));
    if (ui_control* pControl = dynamic_cast<ui_control*>(pWin))
        pControl->SetGridRect({GridX0, GridY0, GridX1, GridY1});
    FillCells(pWin, GridX0, GridY0, GridX1, GridY1);
    return TRUE;
}
