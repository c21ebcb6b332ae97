// The window base: children, flags, rectangles, labels, hit tests,
// coordinate conversions and the bubbling of unhandled events.
#include "Support/Render/UI/ui_win.h"

#include <cstring>

// Implements the window tree that controls and dialogs are built on. Create hooks a window into
// its parent's child list and Destroy takes it out again after deleting its own children. Render
// and OnUpdate walk down that list, while most event handlers do nothing but call the same handler
// of the parent, so an event climbs until an override keeps it. Rectangles are relative to the
// parent, and the conversion methods and HitTest add or subtract them level by level.
ui_win::ui_win()
{
    m_FontName = "large";
}

ui_win::~ui_win()
{
    ui_win::Destroy();
}

void ui_win::Destroy()
{
    // Deleting a child unlinks it from this list.
    while (!m_Children.empty())
    {
        ui_win* pChild = m_Children.front();
        delete pChild;
    }
    if (m_pParent)
    {
        std::vector<ui_win*>& Siblings = m_pParent->m_Children;
        for (size_t i = 0; i < Siblings.size(); ++i)
            if (Siblings[i] == this)
            {
                Siblings.erase(Siblings.begin() + s64(i));
                break;
            }
        // With the parent cleared and the list empty, a second run from the destructor after an
        // explicit Destroy finds nothing left to undo.
        m_pParent = nullptr;
    }
    // Nothing may keep pointing at a window that is gone.
    if (m_pUser && m_pUser->pFocus == this)
        m_pUser->pFocus = nullptr;
}

s32 ui_win::Create(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent, u32 Flags)
{
    m_pManager = pManager;
    m_pUser = pUser;
    m_pParent = pParent;
    m_LayoutRect = Rect;
    m_Rect = Rect;
    m_Flags = Flags;
    m_LabelFlags = 18;
    m_LabelColor = qcolor(255, 255, 255, 255);
    // From here on the parent deletes this window. Call Create once per window: a second call
    // would list it twice, and Destroy erases just one entry.
    if (pParent)
        pParent->m_Children.push_back(this);
    return 1;
}

void ui_win::Render(s32 x, s32 y)
{
    if (!(m_Flags & WF_VISIBLE))
        return;
    // The position is handed on unchanged, so it must already be the origin of the children.
    // Overrides add their own m_Rect first, as ui_control::Render does. Later children are drawn
    // over earlier ones.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Render(x, y);
}

void ui_win::SetPosition(const irect& Rect)
{
    m_Rect = Rect;
}

const irect& ui_win::GetPosition() const
{
    return m_Rect;
}

const irect& ui_win::GetLayoutRect() const
{
    return m_Rect;
}

qbool ui_win::IsCapturing()
{
    return FALSE;
}

void ui_win::SetLabel(const qwchar* pText)
{
    m_Label = pText ? pText : u"";
}

void ui_win::SetLabel(const qwstring& Text)
{
    m_Label = Text;
}

void ui_win::SetLabelColor(const u8* pColor)
{
    // The four bytes in the colour's own memory order.
    if (pColor)
        std::memcpy(&m_LabelColor, pColor, sizeof(m_LabelColor));
}

const qcolor* ui_win::GetLabelColor() const
{
    return &m_LabelColor;
}

const qwstring* ui_win::GetLabel() const
{
    return &m_Label;
}

void ui_win::SetLabelFlags(u32 Flags)
{
    m_LabelFlags = Flags;
}

void ui_win::SetFont(const char* pName)
{
    m_FontName = pName ? pName : "";
}

s32 ui_win::GetFontIndex() const
{
    // Looked up on each call, so a new font name takes effect at once. A missing manager or an
    // unknown name ends as font 0, which keeps the result usable as an index.
    const s32 i = m_pManager ? m_pManager->FindFont(m_FontName) : -1;
    return i < 0 ? 0 : i;
}

void ui_win::OnUpdate(ui_win*, f32 DeltaTime)
{
    // A child's handler may close windows: walk by index.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->OnUpdate(m_Children[i], DeltaTime);
}

void ui_win::OnNotify(ui_win* pTarget, ui_win* pSender, s32 Code, s32 Data)
{
    if (m_pParent)
        m_pParent->OnNotify(pTarget, pSender, Code, Data);
}

// Builds handlers that only pass the event up; at a window without a parent it ends silently. An
// override that wants the parent to hear of the event as well must call the base version, as
// ui_slider::OnLButtonUp does.
#define UIWIN_BUBBLE(Name)                                                                                           \
    void ui_win::Name(ui_win* pTarget)                                                                               \
    {                                                                                                                \
        if (m_pParent)                                                                                               \
            m_pParent->Name(pTarget);                                                                                \
    }

UIWIN_BUBBLE(OnLButtonDown)
UIWIN_BUBBLE(OnLButtonUp)
UIWIN_BUBBLE(OnMButtonDown)
UIWIN_BUBBLE(OnMButtonUp)
UIWIN_BUBBLE(OnRButtonDown)
UIWIN_BUBBLE(OnRButtonUp)
UIWIN_BUBBLE(OnAccept)
UIWIN_BUBBLE(OnBack)
UIWIN_BUBBLE(OnButton)
UIWIN_BUBBLE(OnButton2)
#undef UIWIN_BUBBLE

void ui_win::OnCursorMove(ui_win*, s32, s32) {}

// Focus changes stay with the window and do not climb to the parent.
void ui_win::OnFocusGained(ui_win*)
{
    m_Flags |= WF_HIGHLIGHT;
}

void ui_win::OnFocusLost(ui_win*)
{
    m_Flags &= ~WF_HIGHLIGHT;
}

void ui_win::OnSpare1(ui_win* pTarget, s32 Value)
{
    if (m_pParent)
        m_pParent->OnSpare1(pTarget, Value);
}

void ui_win::OnSpare2(ui_win* pTarget, s32 Value)
{
    if (m_pParent)
        m_pParent->OnSpare2(pTarget, Value);
}

void ui_win::OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats)
{
    if (m_pParent)
        m_pParent->OnNavigate(pTarget, Direction, Presses, Repeats);
}

void ui_win::OnPage(ui_win* pTarget, s32 Delta)
{
    if (m_pParent)
        m_pParent->OnPage(pTarget, Delta);
}

void ui_win::OnScroll(ui_win* pTarget, s32 Delta)
{
    if (m_pParent)
        m_pParent->OnScroll(pTarget, Delta);
}

ui_win* ui_win::FindChild(s32 Id) const
{
    // Looks at direct children only and returns the first match. Windows that were never given an
    // Id hold -1, so searching for -1 finds the first of those.
    for (ui_win* p : m_Children)
        if (p->m_Id == Id)
            return p;
    return nullptr;
}

s32 ui_win::FindChildIndex(const ui_win* pWin) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] == pWin)
            return s32(i);
    return -1;
}

qbool ui_win::IsChildOf(const ui_win* pWin) const
{
    // Starts at the parent, so a window is not its own child; ancestors at any depth count, and
    // null gives FALSE.
    for (const ui_win* p = m_pParent; p; p = p->m_pParent)
        if (p == pWin)
            return TRUE;
    return FALSE;
}

void ui_win::LocalToScreen(s32& x, s32& y) const
{
    // Sums the offsets up to the root: (0, 0) in a window at (10, 5) whose parent sits at (100,
    // 50) becomes (110, 55).
    for (const ui_win* p = this; p; p = p->m_pParent)
    {
        x += p->m_Rect.l;
        y += p->m_Rect.t;
    }
}

void ui_win::RectToScreen(irect& Rect) const
{
    s32 x = 0, y = 0;
    // Converting the origin once and adding it to both edges keeps the size of the rectangle.
    LocalToScreen(x, y);
    Rect.l += x;
    Rect.r += x;
    Rect.t += y;
    Rect.b += y;
}

void ui_win::ScreenToLocal(s32& x, s32& y) const
{
    for (const ui_win* p = this; p; p = p->m_pParent)
    {
        x -= p->m_Rect.l;
        y -= p->m_Rect.t;
    }
}

void ui_win::RectToLocal(irect& Rect) const
{
    s32 x = 0, y = 0;
    // Converting (0, 0) gives the negated screen origin, such as (-110, -55), which is why it is
    // added below.
    ScreenToLocal(x, y);
    Rect.l += x;
    Rect.r += x;
    Rect.t += y;
    Rect.b += y;
}

ui_win* ui_win::HitTest(s32 x, s32 y)
{
    // A hidden or disabled window takes its whole subtree out of the test.
    if ((m_Flags & WF_DISABLED) || !(m_Flags & WF_VISIBLE))
        return nullptr;
    // The point is relative to this window's top-left corner. Parts of a child that stick out of
    // its parent cannot be hit, because the parent fails first.
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return nullptr;
    if (m_Children.empty())
        return this;
    for (ui_win* pChild : m_Children)
    {
        const irect& R = pChild->GetPosition();
        // Shifts the point into the child's own coordinates. Where children overlap, the one
        // created first wins; if none is hit, the window itself is the answer.
        if (ui_win* pHit = pChild->HitTest(x - R.l, y - R.t))
            return pHit;
    }
    return this;
}

// ---- ui_control ----------------------------------------------------------------------

void ui_control::Render(s32 x, s32 y)
{
    if (!(m_Flags & WF_VISIBLE))
        return;
    const irect R = {x + m_Rect.l, y + m_Rect.t, x + m_Rect.r, y + m_Rect.b};
    qcolor C(255, 255, 255, 255);
    // Static is tested first, so such a control stays grey even when it is highlighted or
    // selected.
    if (m_Flags & WF_STATIC)
        C = qcolor(128, 128, 128, 255);
    else if (m_Flags & (WF_SELECTED | WF_HIGHLIGHT))
        C = qcolor(255, 0, 0, 255);
    if (m_pManager)
        m_pManager->RenderRect(R, C, 1);
    ui_win::Render(x + m_Rect.l, y + m_Rect.t);
}
