// The window base of the UI toolkit (dialogs, controls and the game screens'
// windows) and the standard controls' base. Events a window does not handle
// go to its parent with unchanged arguments. Main thread only.
#pragma once

#include <vector>

#include "Support/Render/UI/UIManager.h"

// Ties windows into a tree in which a parent owns its children and a rectangle is relative to the
// parent's. Create must run before a window is used: until then it has no manager, user or parent.
// Drawing and updates then travel from parent to children, while input handlers left alone pass
// the event from child to parent. Controls override the handlers they need and call the base
// version for the rest. State is shared mainly through m_Flags, which drawing, hit tests and focus
// handling all read or change.
class ui_win
{
public:
    ui_win();
    virtual ~ui_win();

    // ---- virtual operations, in slot order ----
    virtual void Destroy();
    // x and y are the screen origin of the parent; an override adds its own m_Rect and hands the
    // sum to ui_win::Render for the children.
    virtual void Render(s32 x, s32 y);
    virtual void SetPosition(const irect& Rect);
    virtual const irect& GetPosition() const;
    virtual const irect& GetLayoutRect() const;
    virtual qbool IsCapturing();
    virtual void SetLabel(const qwchar* pText);
    virtual void SetLabel(const qwstring& Text);
    virtual void SetLabelColor(const u8* pColor);
    virtual const qcolor* GetLabelColor() const;
    virtual const qwstring* GetLabel() const;
    virtual void SetLabelFlags(u32 Flags);
    virtual void SetFont(const char* pName);
    virtual void OnUpdate(ui_win* pTarget, f32 DeltaTime);
    // pSender is the window that raised the event and stays the same on the way up, so a distant
    // ancestor can still tell which control changed.
    virtual void OnNotify(ui_win* pTarget, ui_win* pSender, s32 Code, s32 Data);
    virtual void OnLButtonDown(ui_win* pTarget);
    virtual void OnLButtonUp(ui_win* pTarget);
    virtual void OnMButtonDown(ui_win* pTarget);
    virtual void OnMButtonUp(ui_win* pTarget);
    virtual void OnRButtonDown(ui_win* pTarget);
    virtual void OnRButtonUp(ui_win* pTarget);
    virtual void OnCursorMove(ui_win* pTarget, s32 x, s32 y);
    virtual void OnFocusGained(ui_win* pTarget);
    virtual void OnFocusLost(ui_win* pTarget);
    virtual void OnSpare1(ui_win* pTarget, s32 Value);
    virtual void OnSpare2(ui_win* pTarget, s32 Value);
    virtual void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats);
    virtual void OnAccept(ui_win* pTarget);
    virtual void OnBack(ui_win* pTarget);
    virtual void OnButton(ui_win* pTarget);
    virtual void OnButton2(ui_win* pTarget);
    virtual void OnPage(ui_win* pTarget, s32 Delta);
    virtual void OnScroll(ui_win* pTarget, s32 Delta);

    // ---- non-virtual ----
    s32 Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags);
    // Replaces all flags at once, so WF_VISIBLE is lost unless it is in the new value; SetFlag
    // touches only the given bits.
    void SetFlags(u32 Flags) { m_Flags = Flags; }
    u32 GetFlags() const { return m_Flags; }
    void SetFlag(u32 Bits, qbool bOn) { m_Flags = bOn ? (m_Flags | Bits) : (m_Flags & ~Bits); }
    // Returns the masked bits, not 0 or 1: test it against zero. With several bits asked for, a
    // single set one already makes it nonzero.
    u32 GetFlag(u32 Bits) const { return m_Flags & Bits; }
    void SetId(s32 Id) { m_Id = Id; }
    s32 GetId() const { return m_Id; }
    ui_win* FindChild(s32 Id) const;
    // The right edge is exclusive, so a rectangle from 10 to 30 is 20 wide and its last column is
    // 29.
    s32 GetWidth() const { return m_Rect.r - m_Rect.l; }
    s32 GetHeight() const { return m_Rect.b - m_Rect.t; }
    qbool IsChildOf(const ui_win* pWin) const;
    void LocalToScreen(s32& x, s32& y) const;
    void RectToScreen(irect& Rect) const;
    void ScreenToLocal(s32& x, s32& y) const;
    void RectToLocal(irect& Rect) const;
    ui_win* HitTest(s32 x, s32 y);

    ui_win* GetParent() const { return m_pParent; }
    s32 GetChildCount() const { return s32(m_Children.size()); }
    ui_win* GetChild(s32 Index) const
    {
        // An index out of range, negative ones included, gives null, so a FindChildIndex result of
        // -1 can be passed straight in.
        return Index >= 0 && Index < s32(m_Children.size()) ? m_Children[size_t(Index)] : nullptr;
    }
    s32 FindChildIndex(const ui_win* pWin) const;
    ui_manager* GetManager() const { return m_pManager; }
    ui_user* GetUser() const { return m_pUser; }
    u32 GetLabelFlags() const { return m_LabelFlags; }
    const char* GetFontName() const { return m_FontName; }
    s32 GetFontIndex() const; // the font named by the font name (0 when unknown)

protected:
    ui_manager* m_pManager = nullptr;
    // Not owned, but Destroy clears the user's pFocus when it points at this window, so the user
    // must outlive the window.
    ui_user* m_pUser = nullptr;
    ui_win* m_pParent = nullptr;
    // Owned: Destroy deletes them. The order is that of creation and decides both drawing and hit
    // tests.
    std::vector<ui_win*> m_Children;
    u32 m_Flags = 0;
    s32 m_Id = -1;
    // The rectangle given to Create; SetPosition moves only m_Rect.
    irect m_LayoutRect = {0, 0, 0, 0};
    irect m_Rect = {0, 0, 0, 0};
    qwstring m_Label;
    u32 m_LabelFlags = 18;
    qcolor m_LabelColor = qcolor(255, 255, 255, 255);
    qstring m_FontName;
};

// A window with a cell rectangle in its dialog's navigation grid.
class ui_control : public ui_win
{
public:
    // Draws the control's rectangle in the colour of its state and then the children.
    void Render(s32 x, s32 y) override;
    void SetGridRect(const irect& Rect) { m_GridRect = Rect; }
    const irect& GetGridRect() const { return m_GridRect; }

protected:
    irect m_GridRect = {0, 0, 0, 0};
};

// The skin state of a control's flags: 4 not selectable, else 1 focused + 2 ticked.
inline s32 ui_SkinState(u32 Flags)
{
    // Static overrides the other two flags, so a highlighted static control still gives 4.
    if (Flags & WF_STATIC)
        return 4;
    // Two independent bits make 0 to 3: highlighted and selected together give 1 + 2 = 3.
    return ((Flags & WF_HIGHLIGHT) ? 1 : 0) + ((Flags & WF_SELECTED) ? 2 : 0);
}
