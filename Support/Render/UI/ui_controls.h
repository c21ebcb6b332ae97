// The standard controls of the UI toolkit: frame, text, button, check box,
// radio button, list box with its pop-up list dialog, slider and text box.
// Created by class name from templates or with CreateWin. Main thread only.
#pragma once

#include <vector>

#include "Support/Render/UI/ui_dialog.h"

// Draws one skin element over its rectangle, then lets ui_win::Render carry on from its corner.
// Create picks the element named "frame"; SetSkin swaps it by name and lasts only when called
// after Create.
class ui_frame : public ui_control
{
public:
    // Has the shape of ui_win_factory, so it can be handed to ui_manager::RegisterWinClass and
    // reached by class name through CreateWin. The other controls' Factory functions have the same
    // shape.
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    void Render(s32 x, s32 y) override;
    void SetSkin(const char* pName);
    s32 GetSkin() const { return m_Element; }

private:
    // Index of a skin element in the manager; -1 until Create runs, and also when Create is given
    // no manager.
    s32 m_Element = -1;
};

// A label with a drop shadow and no skin element, so it needs no Create of its own.
class ui_text : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    void Render(s32 x, s32 y) override;
    virtual void OnSpare3(s32) {}
};

// Its label's colour, height and shadow tell focus and the static state, while WF_BUTTON_LEFT and
// WF_BUTTON_RIGHT choose the text flags.
class ui_button : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    void Render(s32 x, s32 y) override;
    virtual void OnSpare3(s32) {}

protected:
    s32 m_Element = -1;
};

// The tick lives in the WF_SELECTED bit of m_Flags, not in a field, so drawing and IsChecked read
// the same source. A user's accept goes through OnAccept, which flips the bit, notifies the parent
// and plays a sound.
class ui_check : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    void Render(s32 x, s32 y) override;
    void OnLButtonDown(ui_win* pTarget) override;
    void OnAccept(ui_win* pTarget) override;
    // Goes straight to the flag, without the WN_CHECK_TOGGLED notice and the sound that OnAccept
    // adds.
    void SetChecked(qbool bOn) { SetFlag(WF_SELECTED, bOn); }
    // Reduces the bit to 1 or 0, whereas the notification carries 512 or 0.
    s32 IsChecked() const { return (m_Flags & WF_SELECTED) ? 1 : 0; }

protected:
    s32 m_Element = -1;
};

// Drawn with the check box's skin element, but it declares no event handlers, so its ticked state
// is set from outside the class.
class ui_radio : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    void Render(s32 x, s32 y) override;

protected:
    s32 m_Element = -1;
};

// One item of a list box.
struct ui_list_item
{
    // This and Value have no initialiser, so code that builds an item must set both.
    qbool bEnabled;
    qwstring Label;
    s32 Value;
    qcolor Color;
};

class ui_listbox : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);

    void Render(s32 x, s32 y) override;
    void SetPosition(const irect& Rect) override;
    void OnUpdate(ui_win*, f32) override {}
    void OnLButtonDown(ui_win* pTarget) override;
    void OnLButtonUp(ui_win* pTarget) override;
    void OnCursorMove(ui_win* pTarget, s32 x, s32 y) override;
    void OnFocusLost(ui_win* pTarget) override;
    void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    // Page events, like scroll events and updates, end in an empty override, which also keeps base
    // class handling from running.
    void OnPage(ui_win*, s32) override {}
    void OnScroll(ui_win*, s32) override {}
    // Virtual so that a derived list can draw its rows differently; both colours arrive as
    // arguments.
    virtual void RenderItem(const irect& Rect, const ui_list_item& Item, const qcolor& TextColor,
                            const qcolor& ShadowColor);

    s32 AddItem(const qwstring& Label, s32 Value);
    s32 AddItem(const qwchar* pLabel, s32 Value);
    void Clear();
    // Counts disabled items too, unlike GetEnabledCount.
    s32 GetCount() const { return s32(m_Items.size()); }
    s32 GetEnabledCount() const;
    s32 GetSelection() const { return m_Selection; }
    // With no selection: an empty text and 0.
    const qwchar* GetSelectedText() const;
    // An item may itself hold 0, so compare GetSelection() with -1 to tell that from no selection.
    s32 GetSelectedValue() const;
    void SetSelection(s32 Index);
    void EnsureVisible(s32 Index);
    void EnableItem(s32 Index, qbool bOn);
    s32 GetTopRow() const { return m_TopRow; }
    s32 GetVisibleRows() const { return m_VisibleRows; }
    // This and the three setters below only store a flag; the call itself lays out and draws
    // nothing.
    void SetToggleMode(qbool bOn) { m_bToggleMode = bOn; }
    void SetDecorated(qbool bOn) { m_bDecorated = bOn; }
    void SetFramed(qbool bOn) { m_bFramed = bOn; }
    void SetScrollBar(qbool bOn) { m_bScrollBar = bOn; }
    void SetBackgroundColor(const qcolor& C) { m_BackColor = C; }
    // Refers to the member itself, so it follows later changes and must not be used after the list
    // box is gone.
    const irect& GetThumbRect() const { return m_ThumbRect; }

private:
    bool InScrollColumn(s32 x, s32 y) const;
    static bool Inside(const irect& R, s32 x, s32 y);

    qbool m_bToggleMode = TRUE;
    qbool m_bDecorated = TRUE;
    qbool m_bFramed = TRUE;
    qbool m_bScrollBar = TRUE;
    s32 m_FrameElement = -1, m_ArrowDown = -1, m_ArrowUp = -1, m_Container = -1, m_Thumb = -1;
    s32 m_Hover = -1;
    s32 m_LastX = 0, m_LastY = 0;
    irect m_UpRect = {0, 0, 0, 0}, m_DownRect = {0, 0, 0, 0}, m_ThumbRect = {0, 0, 0, 0};
    qbool m_bArrowPressed = FALSE;
    qbool m_bThumbDragged = FALSE;
    qbool m_bHighlightUnframed = FALSE;
    // Held by value: growing the vector can move the items, so a reference to one must not be kept
    // while items are added.
    std::vector<ui_list_item> m_Items;
    s32 m_Selection = -1;
    s32 m_SavedSelection = -1;
    s32 m_TopRow = 0;
    s32 m_VisibleRows = 0;
    qcolor m_BackColor = qcolor(0, 0, 0, 0);
};

// The pop-up list: a modal dialog around one list box, closed by choosing,
// cancelling or a click outside it.
class ui_dlg_list : public ui_dialog
{
public:
    // Has the shape of ui_dialog_creator, for ui_manager::RegisterDialogClass.
    static ui_dialog* Creator(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                              const irect& Rect, ui_win* pParent, u32 Flags, s32 Value);
    // Static, so the template can be registered before any list dialog exists.
    static const ui_dialog_template* GetTemplate();

    void Render(s32 x, s32 y) override;
    void OnNotify(ui_win* pTarget, ui_win* pSender, s32 Code, s32 Data) override;
    void OnLButtonDown(ui_win* pTarget) override;
    void OnCursorMove(ui_win* pTarget, s32 x, s32 y) override;

    ui_listbox* GetListBox() const { return m_pList; }
    // Keeps the bare pointer, so the number must live as long as the dialog may use it. Creator
    // has no parameter for it, so it is set on the dialog once that exists.
    void SetResultPtr(s32* pResult) { m_pResult = pResult; }

private:
    ui_listbox* m_pList = nullptr;
    s32* m_pResult = nullptr;
    qbool m_bPointerInside = TRUE;
    ui_user* m_pListUser = nullptr;
};

// Holds a whole number. The starting fields give a range of 0 to 100 with a step of 10, so ten
// steps span it, and a value of 0.
class ui_slider : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);

    void Render(s32 x, s32 y) override;
    // Capture is reported exactly while m_bDragging is set, so every way a drag can end has to
    // clear that flag.
    qbool IsCapturing() override { return m_bDragging; }
    void OnLButtonDown(ui_win* pTarget) override;
    void OnLButtonUp(ui_win* pTarget) override;
    void OnCursorMove(ui_win* pTarget, s32 x, s32 y) override;
    void OnFocusLost(ui_win* pTarget) override;
    void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats) override;
    virtual void OnSpare3(s32) {}

    s32 GetValue() const { return m_Value; }
    void SetValue(s32 Value);
    void SetRange(s32 Min, s32 Max);
    // Stores the step only; the present value is not moved onto a multiple of it.
    void SetStep(s32 Step) { m_Step = Step; }
    void SetKeepProportion(qbool bOn) { m_bKeepProportion = bOn; }
    void SetFeedbackSound(qbool bOn) { m_bSound = bOn; }
    // The same flag as IsCapturing, but const, so it can be asked of a const slider.
    qbool IsDragging() const { return m_bDragging; }
    const irect& GetThumbRect() const { return m_ThumbRect; }

private:
    void Changed(s32 Old);

    s32 m_BarElement = -1, m_ThumbElement = -1;
    qbool m_bDragging = FALSE;
    irect m_ThumbRect = {0, 0, 0, 0};
    s32 m_LastX = 0, m_LastY = 0;
    s32 m_Min = 0, m_Max = 100, m_Step = 10;
    s32 m_Value = 0;
    qbool m_bKeepProportion = FALSE;
    f32 m_Proportion = 0.0f;
    qbool m_bSound = FALSE;
};

// Has no selection, unlike the list box: its state is a position, m_TopLine, beside the line
// counts.
class ui_textbox : public ui_control
{
public:
    static ui_win* Factory(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);

    void Render(s32 x, s32 y) override;
    void SetPosition(const irect& Rect) override;
    using ui_control::SetLabel;
    // Declaring this name would hide other SetLabel overloads of ui_control; the using line keeps
    // them callable on a text box.
    void SetLabel(const qwstring& Text) override;
    // The only method here given the elapsed time, so timed behaviour has to advance from it.
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnLButtonDown(ui_win* pTarget) override;
    void OnLButtonUp(ui_win* pTarget) override;
    void OnCursorMove(ui_win* pTarget, s32 x, s32 y) override;
    void OnFocusLost(ui_win* pTarget) override;
    void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;

    s32 GetTopLine() const { return m_TopLine; }
    s32 GetLineCount() const { return m_LineCount; }
    s32 GetVisibleLines() const { return m_VisibleLines; }
    void SetDecorated(qbool bOn) { m_bDecorated = bOn; }
    void SetBackgroundColor(const qcolor& C) { m_BackColor = C; }
    // Like the two other rectangle getters, returns a reference to the member; it reads all zero
    // until the control has set it.
    const irect& GetUpRect() const { return m_UpRect; }
    const irect& GetDownRect() const { return m_DownRect; }

private:
    void Scroll(s32 Lines);
    void UpdateVisibleLines();
    static bool Inside(const irect& R, s32 x, s32 y);

    qbool m_bDecorated = TRUE;
    s32 m_FrameElement = -1, m_ArrowDown = -1, m_ArrowUp = -1, m_Container = -1, m_Thumb = -1;
    s32 m_LastX = 0, m_LastY = 0;
    irect m_UpRect = {0, 0, 0, 0}, m_DownRect = {0, 0, 0, 0}, m_ThumbRect = {0, 0, 0, 0};
    qbool m_bArrowPressed = FALSE;
    qbool m_bThumbDragged = FALSE;
    f32 m_RepeatTimer = 0.0f;
    irect m_TextRect = {0, 0, 0, 0};
    s32 m_LineHeight = 0;
    s32 m_LineCount = 0;
    s32 m_VisibleLines = 0;
    s32 m_TopLine = 0;
    qcolor m_BackColor = qcolor(0, 0, 0, 0);
};
