// The dialog window: controls from a static template laid out on the 640 by
// 480 virtual screen centred on the real one, and focus moved over a
// navigation grid by the direction keys. Game screens derive from it. Main
// thread only.
#pragma once

#include <vector>

#include "Support/Render/UI/ui_win.h"

// One control of a template.
struct ui_control_template
{
    s32 ControlId;
    const char* pTextId; // key in the "ui" string table (NULL: no label)
    const char* pClass;  // a registered widget class
    s32 x, y;            // on the 640 x 480 virtual screen
    s32 Width, Height;
    s32 GridX, GridY;    // cell of the top-left corner
    s32 GridW, GridH;    // cells covered
    u32 Flags;
};

// A dialog's static template.
struct ui_dialog_template
{
    const char* pTitleId; // NULL: no title
    s32 GridWidth;
    s32 GridHeight;
    s32 ControlCount;
    const ui_control_template* pControls;
};

// The largest navigation grid a template may ask for (cells a side).
constexpr s32 UI_MAX_GRID = 64;

class ui_dialog : public ui_win
{
public:
    ui_dialog() = default;
    ~ui_dialog() override;

    void Render(s32 x, s32 y) override;
    const irect& GetLayoutRect() const override { return m_LayoutRect; }
    void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats) override;
    virtual void RestoreFocus();

    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    s32 GotoControlIndex(s32 Index);
    s32 GotoControl(ui_win* pWin);
    // A click chose the control: it becomes the keys' place (the cell the
    // next arrow starts from) as a key's move there would make it, without
    // moving the pointer. A control outside the grid leaves the place as is.
    void TakeKeysPlace(ui_win* pWin);
    // The control the keys last reached (or a click chose), if it can still
    // be lit; nullptr when there is none.
    ui_win* GetKeysPlace() const;
    qbool AddButton(ui_manager* pManager, ui_user* pUser, ui_win** ppButton, const irect& Rect, s32 GridX0, s32 GridY0,
                    s32 GridX1, s32 GridY1, s32 Id, const char* pTextKey, u32 Flags);

    ui_win* GetCell(s32 x, s32 y) const;
    s32 GetGridWidth() const { return m_GridWidth; }
    s32 GetGridHeight() const { return m_GridHeight; }
    s32 GetCursorX() const { return m_CursorX; }
    s32 GetCursorY() const { return m_CursorY; }
    void SetNavigationEnabled(qbool bOn) { m_bNavEnabled = bOn; }
    s32 GetLastFocus() const { return m_LastFocus; }
    void SetLayoutScreen(s32 W, s32 H) { m_LayoutW = W; m_LayoutH = H; }
    s32 GetLayoutScreenW() const { return m_LayoutW; }
    s32 GetLayoutScreenH() const { return m_LayoutH; }
    void SetLayoutRect(const irect& Rect) { m_LayoutRect = Rect; }
    s32 GetSavedMouseX() const { return m_SavedMouseX; }
    s32 GetSavedMouseY() const { return m_SavedMouseY; }
    s32 GetValue() const { return m_Value; }
    const ui_dialog_template* GetDialogTemplate() const { return m_pTemplate; }
    // A point of the 640 x 480 virtual screen in this dialog's coordinates, where
    // its template's controls were placed (a resolution change moves the dialog,
    // never its controls).
    void VirtualToLocal(s32& x, s32& y) const
    {
        x += m_VirtualX;
        y += m_VirtualY;
    }

protected:
    void FillCells(ui_win* pWin, s32 x0, s32 y0, s32 x1, s32 y1);
    void MoveTo(ui_win* pWin);

    s32 m_FrameElement = -1;
    const ui_dialog_template* m_pTemplate = nullptr;
    s32 m_GridWidth = 0;
    s32 m_GridHeight = 0;
    s32 m_CursorX = 0;
    s32 m_CursorY = 0;
    std::vector<ui_win*> m_Cells;
    qcolor m_Color = qcolor(40, 40, 0, 192);
    s32 m_SavedMouseX = 0;
    s32 m_SavedMouseY = 0;
    s32 m_LayoutW = 0;
    s32 m_LayoutH = 0;
    s32 m_VirtualX = 0; // the virtual screen's origin in the dialog when it was created
    s32 m_VirtualY = 0;
    qbool m_bNavEnabled = TRUE;
    s32 m_Value = 0;
    s32 m_LastFocus = 0;
};
