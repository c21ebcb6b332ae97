// The control binding screens.
#include "Support/Screens/Dialogs/dlg_Controls.h"

#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"

namespace
{
// ---- the two layouts ----
// Rows r = 0..4: the name label (7 + r), the primary box (12 + r) and the
// secondary box (17 + r), 45 pixels apart.
#define CONTROLS_ROW(r, PrimaryLeft, PrimaryWidth, SecondaryCell, SecondaryFlags)                                   \
    {7 + (r), "IDS_NULL", "text", 20, 101 + 45 * (r), 220, 32, 0, 0, 0, 0, 0x1},                                    \
        {12 + (r), "IDS_NULL", "textbox", PrimaryLeft, 101 + 45 * (r), PrimaryWidth, 34, 1, (r), 1, 1, 0x1},        \
        {17 + (r), "IDS_NULL", "textbox", 430, 101 + 45 * (r), 140, 34, SecondaryCell, (r), SecondaryCell ? 1 : 0, \
         SecondaryCell ? 1 : 0, SecondaryFlags}

const ui_control_template s_KeyboardControls[] = {
    {22, "IDS_NULL", "frame2", -16, -16, 640, 480, 0, 0, 0, 0, 0x2},
    {0, "IDS_COMMANDS", "text", 80, 50, 120, 32, 0, 0, 0, 0, 0x1},
    {1, "IDS_PRIMARY", "text", 280, 50, 120, 32, 0, 0, 0, 0, 0x1},
    {2, "IDS_SECONDARY", "text", 440, 50, 120, 32, 0, 0, 0, 0, 0x1},
    {4, "IDS_NEXT", "button", 440, 334, 120, 32, 2, 5, 1, 1, 0x1},
    {3, "IDS_BACK", "button", 280, 334, 120, 32, 1, 5, 1, 1, 0x1},
    {5, "IDS_RESTORE_DEFAULT", "button", 0, 381, 620, 32, 1, 6, 1, 1, 0x1},
    {6, "IDS_DONE", "button", 0, 423, 620, 32, 1, 7, 1, 1, 0x1},
    CONTROLS_ROW(0, 270, 140, 2, 0x1),
    CONTROLS_ROW(1, 270, 140, 2, 0x1),
    CONTROLS_ROW(2, 270, 140, 2, 0x1),
    CONTROLS_ROW(3, 270, 140, 2, 0x1),
    CONTROLS_ROW(4, 270, 140, 2, 0x1),
};
// The controller's: Next, Back, Restore default and Done each on a row of
// their own below the bindings, the primary boxes 30 further right and 120
// wider, the secondary boxes out of the grid, disabled, hidden and not
// selectable.
const ui_control_template s_GamepadControls[] = {
    {22, "IDS_NULL", "frame2", -16, -16, 640, 480, 0, 0, 0, 0, 0x2},
    {0, "IDS_COMMANDS", "text", 80, 50, 120, 32, 0, 0, 0, 0, 0x1},
    {1, "IDS_PRIMARY", "text", 280, 50, 120, 32, 0, 0, 0, 0, 0x1},
    {2, "IDS_SECONDARY", "text", 440, 50, 120, 32, 0, 0, 0, 0, 0x1},
    {4, "IDS_NEXT", "button", 440, 334, 120, 32, 1, 6, 1, 1, 0x1},
    {3, "IDS_BACK", "button", 280, 334, 120, 32, 1, 7, 1, 1, 0x1},
    {5, "IDS_RESTORE_DEFAULT", "button", 0, 381, 620, 32, 1, 8, 1, 1, 0x1},
    {6, "IDS_DONE", "button", 0, 423, 620, 32, 1, 9, 1, 1, 0x1},
    CONTROLS_ROW(0, 300, 260, 0, 0x102),
    CONTROLS_ROW(1, 300, 260, 0, 0x102),
    CONTROLS_ROW(2, 300, 260, 0, 0x102),
    CONTROLS_ROW(3, 300, 260, 0, 0x102),
    CONTROLS_ROW(4, 300, 260, 0, 0x102),
};
#undef CONTROLS_ROW
const ui_dialog_template s_KeyboardTemplate = {"IDS_CTRLS_PC_SCREEN", 4, 10, 23, s_KeyboardControls};
const ui_dialog_template s_GamepadTemplate = {"IDS_CTRLS_PC_SCREEN", 4, 10, 23, s_GamepadControls};

// ---- the command tables (control-map slots) ----
const controls_command s_KeyboardCommands[CONTROLS_KEYBOARD_ROWS] = {
    {"IDS_CONTROLS_MOVE_FWD", 47, 53, TRUE},        {"IDS_CONTROLS_MOVE_BACKWD", 48, 54, TRUE},
    {"IDS_CONTROLS_STRAFE_L", 49, 55, TRUE},        {"IDS_CONTROLS_STRAFE_R", 50, 56, TRUE},
    {"IDS_CONTROLS_TURN_L", 45, 51, FALSE},         {"IDS_CONTROLS_TURN_R", 46, 52, FALSE},
    {"IDS_CONTROLS_JUMP", 1, 2, TRUE},              {"IDS_CONTROLS_ATTACK", 5, 6, TRUE},
    {"IDS_CONTROLS_USE", 8, 9, TRUE},               {"IDS_CONTROLS_SNEAK", 14, 15, TRUE},
    {"IDS_CONTROLS_TOGGLE_RING", 20, 21, TRUE},     {"IDS_CONTROLS_TARGET", 17, 18, TRUE},
    {"IDS_CONTROLS_TOGGLE_VIEW", 23, 24, TRUE},     {"IDS_CONTROLS_WEAPON_1", 26, 27, TRUE},
    {"IDS_CONTROLS_WEAPON_2", 29, 30, TRUE},        {"IDS_CONTROLS_WEAPON_3", 32, 33, TRUE},
    {"IDS_CONTROLS_NEXT_WEAPON", 59, 60, FALSE},    {"IDS_CONTROLS_PREV_WEAPON", 61, 62, FALSE},
    {"IDS_CONTROLS_SKELETON_KEY", 73, 74, TRUE},    {"IDS_CONTROLS_QUICK_TIPS", 71, 72, TRUE},
    {"IDS_CONTROLS_INVENTORY", 65, 66, TRUE},       {"IDS_CONTROLS_PAUSE_SUMMARY", 69, 70, TRUE},
    {"IDS_CONTROLS_QUEST_LOG", 67, 68, TRUE},       {"IDS_CONTROLS_PAUSE_GAME", 63, 64, TRUE},
    {"IDS_CONTROLS_CAMERA_UP", 41, 43, TRUE},       {"IDS_CONTROLS_CAMERA_DOWN", 42, 44, TRUE},
};
const controls_command s_GamepadCommands[CONTROLS_GAMEPAD_ROWS] = {
    {"IDS_CONTROLS_MOVE", 37, -1, FALSE},          {"IDS_CONTROLS_JUMP", 0, -1, TRUE},
    {"IDS_CONTROLS_ATTACK_USE", 4, -1, TRUE},      {"IDS_CONTROLS_SNEAK", 13, -1, TRUE},
    {"IDS_CONTROLS_TOGGLE_RING", 19, -1, TRUE},    {"IDS_CONTROLS_TARGET", 16, -1, TRUE},
    {"IDS_CONTROLS_TOGGLE_VIEW", 22, -1, TRUE},    {"IDS_CONTROLS_WEAPON_1", 25, -1, TRUE},
    {"IDS_CONTROLS_WEAPON_2", 28, -1, TRUE},       {"IDS_CONTROLS_WEAPON_3", 31, -1, TRUE},
    {"IDS_CONTROLS_CAMERA", 39, -1, FALSE},
};

// What a capture scans, in order: keyboard keys then mouse buttons (never
// the mouse axes); controller buttons and directions then its axes.
const s32 s_KeyboardScan[][2] = {{INPUT_KBD_ESCAPE, INPUT_KBD_MEDIASELECT}, {INPUT_MOUSE_BTN_L, INPUT_MOUSE_BTN_4}};
const s32 s_GamepadScan[][2] = {{INPUT_PC_BTN_0, INPUT_PC_POV_LEFT}, {INPUT_PC_STICK_X, INPUT_PC_STICK_V}};
// The accept inputs whose release arms a capture.
const s32 s_KeyboardAccept[] = {INPUT_MOUSE_BTN_L, INPUT_KBD_RETURN};
const s32 s_GamepadAccept[] = {INPUT_PC_BTN_2};

// ---- the run's string-index lists ----
// Index of each input id's name in the "ui" table (-1: none), built the first
// time a screen of the device class is made and kept for the run.
constexpr s32 CONTROLS_MAX_INPUT_ID = 512;
struct controls_name_lists
{
    std::vector<s32> Index = std::vector<s32>(CONTROLS_MAX_INPUT_ID, -1);
    bool bKeyboard = false;
    bool bPad = false;
};
controls_name_lists& controls_Lists()
{
    static controls_name_lists s_Lists;
    return s_Lists;
}
void controls_BuildLists(bool bPad)
{
    controls_name_lists& L = controls_Lists();
    bool& bBuilt = bPad ? L.bPad : L.bKeyboard;
    if (bBuilt)
        return;
    bBuilt = true;
    for (s32 Id = 1; Id < CONTROLS_MAX_INPUT_ID; Id++)
    {
        const s32 Class = control_map::GetInputClass(Id);
        const bool bPadClass = Class == CONTROL_CLASS_PAD_BUTTON || Class == CONTROL_CLASS_PAD_AXIS;
        if (Class == CONTROL_CLASS_NONE || bPadClass != bPad)
            continue;
        const char* pKey = control_map::GetInputIdKey(Id);
        L.Index[size_t(Id)] = pKey[0] ? g_StringMgr.FindIndex("ui", pKey) : -1;
    }
}

bool controls_AnyHeld(const s32* pIds, s32 Count)
{
    for (s32 i = 0; i < Count; i++)
        if (ui_InputValue(pIds[i]) != 0.0f)
            return true;
    return false;
}

qwstring& controls_Column(controls_row& Row, bool bSecondary, s32*& pInput, qbool*& pRebindable)
{
    pInput = bSecondary ? &Row.Secondary : &Row.Primary;
    pRebindable = bSecondary ? &Row.bSecondaryRebindable : &Row.bPrimaryRebindable;
    return bSecondary ? Row.SecondaryName : Row.PrimaryName;
}
} // namespace

// What a capture scans, in order, and the accept inputs whose release arms it.
struct controls_device
{
    const s32* pAccept;
    s32 AcceptCount;
    const s32 (*pScan)[2];
    s32 ScanCount;
    qbool bQuery;          // a key missing from the "ui" table shows "??"
    const char* pPromptId; // what a box waiting for its input shows
};
static const controls_device s_KeyboardDevice = {s_KeyboardAccept, 2, s_KeyboardScan, 2, TRUE,
                                                 "IDS_CONTROLS_PRESS_KEY"};
static const controls_device s_GamepadDevice = {s_GamepadAccept, 1, s_GamepadScan, 2, FALSE,
                                                "IDS_CONTROLS_PRESS_BUTTON"};

// ---- the row table's rules ----------------------------------------------------------------------

bool controls_ResolveConflict(controls_row* pRows, s32 RowCount, s32* pSwapped, s32 New, s32 Old,
                              const qwstring& OldName, s32 Column)
{
    if (!pRows || RowCount <= 0)
        return true;
    RowCount = RowCount > CONTROLS_MAX_ROWS ? CONTROLS_MAX_ROWS : RowCount;
    const bool bColumn[2] = {Column != CONTROLS_COLUMN_SECONDARY, Column != CONTROLS_COLUMN_PRIMARY};
    // First every conflicting binding must be free to move; only then swap.
    for (s32 Pass = 0; Pass < 2; Pass++)
        for (s32 i = 0; i < RowCount; i++)
            for (s32 c = 0; c < 2; c++)
            {
                s32* pInput = nullptr;
                qbool* pRebindable = nullptr;
                qwstring& Name = controls_Column(pRows[i], c == 1, pInput, pRebindable);
                if (!bColumn[c] || *pInput != New)
                    continue;
                if (Pass == 0 && !*pRebindable)
                    return false;
                if (Pass == 1)
                {
                    *pInput = Old;
                    Name = OldName;
                    if (pSwapped)
                        *pSwapped = 1;
                }
            }
    return true;
}

s32 controls_Capture(controls_row* pRows, s32 RowCount, s32 Row, qbool bSecondary, s32 Input, const qwstring& Name)
{
    // Input 0 is "unbound": never a capture (it would swap into every free box).
    if (!pRows || Input <= 0 || Row < 0 || Row >= RowCount || Row >= CONTROLS_MAX_ROWS)
        return CONTROLS_CAPTURE_SAME;
    controls_row& R = pRows[Row];
    s32* pInput = nullptr;
    qbool* pRebindable = nullptr;
    qwstring& Shown = controls_Column(R, bSecondary, pInput, pRebindable);
    s32* pOther = bSecondary ? &R.Primary : &R.Secondary;
    if (Input == *pInput)
        return CONTROLS_CAPTURE_SAME;
    if (!*pRebindable)
        return CONTROLS_CAPTURE_REFUSED; // a fixed box is never chosen; nor is it changed
    const bool bBothSame = R.Primary == R.Secondary;
    s32 Swapped = 0;
    if (Input != *pOther &&
        !controls_ResolveConflict(pRows, RowCount, &Swapped, Input, *pInput, Shown, CONTROLS_COLUMN_BOTH))
        return CONTROLS_CAPTURE_REFUSED;
    Shown = Name;
    *pInput = Input;
    // The other column follows only when it may change: a fixed binding stays.
    if (Swapped && bBothSame && (bSecondary ? R.bPrimaryRebindable : R.bSecondaryRebindable))
    {
        *pOther = Input;
        (bSecondary ? R.PrimaryName : R.SecondaryName) = Name;
    }
    return CONTROLS_CAPTURE_BOUND;
}

const controls_command* controls_GetKeyboardCommands()
{
    return s_KeyboardCommands;
}

const controls_command* controls_GetGamepadCommands()
{
    return s_GamepadCommands;
}

const ui_dialog_template* controls_GetKeyboardTemplate()
{
    return &s_KeyboardTemplate;
}

const ui_dialog_template* controls_GetGamepadTemplate()
{
    return &s_GamepadTemplate;
}

qwstring controls_InputText(s32 InputId, qbool bQuery)
{
    const controls_name_lists& L = controls_Lists();
    const s32 Index = InputId > 0 && InputId < CONTROLS_MAX_INPUT_ID ? L.Index[size_t(InputId)] : -1;
    const qwchar* pText = Index >= 0 ? g_StringMgr.GetStringByIndex("ui", Index) : nullptr;
    if (pText)
        return qwstring(pText);
    return bQuery ? qwstring("??") : qwstring();
}

// ---- dlg_controls_base ------------------------------------------------------------------------------

s32 dlg_controls_base::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                              const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    for (s32 Id = 0; Id < CONTROLS_ID_COUNT; Id++)
        m_pControl[Id] = FindChild(Id);
    for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
    {
        if (ui_win* p = m_pControl[CONTROLS_ID_NAME + r])
            p->SetLabelFlags(212);
        for (s32 Id : {CONTROLS_ID_PRIMARY_BOX + r, CONTROLS_ID_SECONDARY_BOX + r})
            if (ui_textbox* pBox = dynamic_cast<ui_textbox*>(m_pControl[Id]))
            {
                pBox->SetLabelFlags(82);
                pBox->SetDecorated(FALSE);
            }
    }
    m_PageCount = CONTROLS_MAX_PAGES;
    m_RowCount = CONTROLS_KEYBOARD_ROWS;
    m_pTarget = nullptr;
    m_bDirty = FALSE;
    m_bLatch = TRUE;
    m_bSecondaries = TRUE;
    m_pTitleId = "IDS_OPTIONS_SCREEN";
    m_FocusId = CONTROLS_ID_DONE;
    GotoControl(m_pControl[CONTROLS_ID_DONE]);
    RestoreFocus();
    return Result;
}

void dlg_controls_base::RestoreFocus()
{
    m_PanelRect = dlg_VirtualRect(270, 112, 600, 344);
    ui_dialog::RestoreFocus();
}

void dlg_controls_base::ShowRowNames(s32 r)
{
    const s32 i = CONTROLS_PAGE_ROWS * m_Page + r;
    ui_win* pName = m_pControl[CONTROLS_ID_NAME + r];
    ui_win* pBox[2] = {m_pControl[CONTROLS_ID_PRIMARY_BOX + r], m_pControl[CONTROLS_ID_SECONDARY_BOX + r]};
    if (i >= m_RowCount)
    {
        if (pName)
            pName->SetLabel(qwstring());
        for (ui_win* p : pBox)
            if (p)
            {
                p->SetLabel(qwstring());
                p->SetFlag(WF_STATIC, TRUE);
                p->SetFlag(WF_VISIBLE, FALSE);
            }
        return;
    }
    const controls_row& Row = m_Rows[i];
    if (pName)
        pName->SetLabel(Row.Name);
    const qwstring* pText[2] = {&Row.PrimaryName, &Row.SecondaryName};
    const qbool bRebindable[2] = {Row.bPrimaryRebindable, Row.bSecondaryRebindable};
    for (s32 c = 0; c < (m_bSecondaries ? 2 : 1); c++)
        if (pBox[c])
        {
            pBox[c]->SetLabel(*pText[c]);
            pBox[c]->SetFlag(WF_VISIBLE, TRUE);
            pBox[c]->SetFlag(WF_STATIC, !bRebindable[c]);
        }
}

void dlg_controls_base::ShowPage(s32 Page)
{
    Page = Page >= m_PageCount ? m_PageCount - 1 : Page;
    m_Page = Page < 0 ? 0 : Page;
    for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
        ShowRowNames(r);
    DropTarget();
    ui_win* pBack = m_pControl[CONTROLS_ID_BACK];
    ui_win* pNext = m_pControl[CONTROLS_ID_NEXT];
    if (pBack)
        pBack->SetFlag(WF_STATIC, m_Page == 0);
    if (pNext)
        pNext->SetFlag(WF_STATIC, m_Page >= m_PageCount - 1);
    // The focus never stays on a control the page made unselectable (Next
    // on the last page, Back on the first, a row's box past the list): it
    // goes to the other paging button, else to Done.
    ui_win* pFocus = m_pUser ? m_pUser->pFocus : nullptr;
    if (pFocus && pFocus->IsChildOf(this) &&
        ((pFocus->GetFlags() & WF_STATIC) || !(pFocus->GetFlags() & WF_VISIBLE)))
    {
        ui_win* pOther = pFocus == pNext ? pBack : pFocus == pBack ? pNext : nullptr;
        if (!pOther || !GotoControl(pOther))
            GotoControl(m_pControl[CONTROLS_ID_DONE]);
    }
}

void dlg_controls_base::DropTarget()
{
    if (!m_pTarget)
        return;
    m_pTarget->SetFlag(WF_SELECTED, FALSE);
    m_pTarget = nullptr;
    // The box shows its binding again in place of the prompt.
    for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
        ShowRowNames(r);
}

qbool dlg_controls_base::ResolveConflict(s32* pSwapped, s32 New, s32 Old, const qwstring& OldName, s32 Column)
{
    const bool bResult = controls_ResolveConflict(m_Rows, m_RowCount, pSwapped, New, Old, OldName, Column);
    for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
        ShowRowNames(r);
    return bResult ? TRUE : FALSE;
}

void dlg_controls_base::Render(s32 x, s32 y)
{
    if (m_pManager)
        m_pManager->AddHighlight(m_pUser, m_PanelRect, FALSE);
    ui_dialog::Render(x, y);
    optmenu_FrontTitle(m_pTitleId);
    m_BackHint.Render(2);
}

void dlg_controls_base::OnBack(ui_win*)
{
    // A box waiting for its input takes Escape as the key to bind.
    if (!m_pTarget)
        m_BackHint.Refuse();
}

void dlg_controls_base::OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats)
{
    DropTarget();
    ui_dialog::OnNavigate(pTarget, Direction, Presses, Repeats);
}

void dlg_controls_base::OnAccept(ui_win* pTarget)
{
    CommonAccept(pTarget);
    DeviceAccept(pTarget);
}

// Paging, Restore default and choosing a capture target.
void dlg_controls_base::CommonAccept(ui_win* pTarget)
{
    // Only a control that can be chosen answers (and is heard); the screen
    // itself, under a pointer resting on no control, does not.
    if (!pTarget || pTarget == this || (pTarget->GetFlags() & (WF_STATIC | WF_DISABLED)) ||
        !(pTarget->GetFlags() & WF_VISIBLE))
        return;
    dlg_PlaySound("OptionSelect");
    if (pTarget == m_pControl[CONTROLS_ID_NEXT])
    {
        if (m_Page < m_PageCount - 1)
            ShowPage(m_Page + 1);
        return;
    }
    if (pTarget == m_pControl[CONTROLS_ID_BACK])
    {
        if (m_Page > 0)
            ShowPage(m_Page - 1);
        return;
    }
    if (pTarget == m_pControl[CONTROLS_ID_DEFAULT])
    {
        g_ControlMap.SetDefaults();
        FillRows();
        m_bDirty = TRUE;
        ShowPage(m_Page);
        return;
    }
    for (s32 Id = CONTROLS_ID_PRIMARY_BOX; Id < CONTROLS_ID_BACKDROP; Id++)
        if (pTarget == m_pControl[Id])
        {
            if (m_pTarget && m_pTarget != pTarget)
                DropTarget();
            m_pTarget = pTarget;
            // The box waiting for its input says so.
            if (m_pDevice)
                pTarget->SetLabel(g_StringMgr.GetString("ui", m_pDevice->pPromptId));
            return;
        }
}

void dlg_controls_base::AcceptDone()
{
    if (m_bDirty)
        StoreBindings();
    dlg_PlaySound("OptionSelect");
    // Closing may delete this screen: what follows reads no member.
    const char* pNext = DoneScreen();
    dlg_CloseSelf(this);
    if (pNext)
        pause_OpenScreen(pNext, 0x15);
}

// Capture, every frame: first the release of the accept input that chose
// the target, then the first input of the device's scan that goes down.
void dlg_controls_base::OnUpdate(ui_win*, f32)
{
    // The focus moving from control to control is heard, as on every screen.
    const s32 Focus = dlg_FocusIndex(m_pControl, CONTROLS_ID_COUNT, -1);
    if (Focus >= 0)
        dlg_CursorSound(Focus, &m_FocusId);
    if (!m_pDevice)
        return;
    if (!m_bLatch)
    {
        if (!controls_AnyHeld(m_pDevice->pAccept, m_pDevice->AcceptCount))
            m_bLatch = TRUE;
        return;
    }
    if (!m_pTarget)
        return;
    s32 Input = 0;
    for (s32 g = 0; g < m_pDevice->ScanCount && !Input; g++)
        for (s32 Id = m_pDevice->pScan[g][0]; Id <= m_pDevice->pScan[g][1]; Id++)
            if (ui_InputWasPressed(Id))
            {
                Input = Id;
                break;
            }
    if (!Input)
        return;
    const qwstring Name = controls_InputText(Input, m_pDevice->bQuery);
    for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
    {
        const bool bPrimary = m_pTarget == m_pControl[CONTROLS_ID_PRIMARY_BOX + r];
        const bool bSecondary = m_bSecondaries && m_pTarget == m_pControl[CONTROLS_ID_SECONDARY_BOX + r];
        if (!bPrimary && !bSecondary)
            continue;
        if (controls_Capture(m_Rows, m_RowCount, CONTROLS_PAGE_ROWS * m_Page + r, bSecondary ? TRUE : FALSE, Input,
                             Name) == CONTROLS_CAPTURE_BOUND)
            m_bDirty = TRUE;
        break;
    }
    // The first input ends the capture, whether it bound, was the box's own
    // or was refused: a box left waiting would take the next arrow (or the
    // pause key) as its binding and swap it away from its command.
    DropTarget();
}

// ---- the rows from and to the control map -----------------------------------------------------------

void dlg_controls_base::SetUpRows(const controls_command* pCommands, s32 RowCount)
{
    m_pCommands = pCommands;
    m_RowCount = RowCount;
    m_PageCount = (m_RowCount + CONTROLS_PAGE_ROWS - 1) / CONTROLS_PAGE_ROWS;
    for (s32 i = 0; i < CONTROLS_MAX_ROWS; i++)
        m_Rows[i].Command = i < RowCount ? i : 0;
    FillRows();
    ShowPage(0);
}

// A command with no secondary slot (the controller's) has one binding, the
// primary, which the command's flag may fix; else the primary is always free.
void dlg_controls_base::FillRows()
{
    for (s32 i = 0; m_pCommands && i < m_RowCount; i++)
    {
        controls_row& R = m_Rows[i];
        const controls_command& C = m_pCommands[R.Command];
        R.Name = qwstring(g_StringMgr.GetString("ui", C.pTextId));
        R.Primary = g_ControlMap.GetInput(C.PrimarySlot);
        R.PrimaryName = g_ControlMap.GetInputName(C.PrimarySlot);
        if (C.SecondarySlot < 0)
        {
            R.bPrimaryRebindable = C.bRebindable;
            continue;
        }
        R.Secondary = g_ControlMap.GetInput(C.SecondarySlot);
        R.SecondaryName = g_ControlMap.GetInputName(C.SecondarySlot);
        R.bPrimaryRebindable = TRUE;
        R.bSecondaryRebindable = C.bRebindable;
    }
}

void dlg_controls_base::StoreBindings()
{
    if (!m_pCommands)
        return;
    for (s32 i = 0; i < m_RowCount; i++)
    {
        const controls_command& C = m_pCommands[m_Rows[i].Command];
        g_ControlMap.SetInput(C.PrimarySlot, m_Rows[i].Primary);
        if (C.SecondarySlot >= 0)
            g_ControlMap.SetInput(C.SecondarySlot, m_Rows[i].Secondary);
    }
    g_ControlMap.Save();
}

// ---- the two devices ------------------------------------------------------------------------

// The device screens' part of an accept, after the common part: Done, or
// arming a capture on a box that can take one.
void dlg_controls_base::DeviceAccept(ui_win* pTarget)
{
    if (!pTarget || !m_pDevice)
        return;
    if (pTarget == m_pControl[CONTROLS_ID_DONE])
    {
        AcceptDone();
        return;
    }
    for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
        if (pTarget == m_pControl[CONTROLS_ID_PRIMARY_BOX + r] ||
            (m_bSecondaries && pTarget == m_pControl[CONTROLS_ID_SECONDARY_BOX + r]))
            m_bLatch = pTarget == m_pTarget && controls_AnyHeld(m_pDevice->pAccept, m_pDevice->AcceptCount)
                           ? FALSE
                           : TRUE;
}

s32 dlg_keyboard_controls::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                  const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = dlg_controls_base::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pDevice = &s_KeyboardDevice;
    controls_BuildLists(false);
    SetUpRows(s_KeyboardCommands, CONTROLS_KEYBOARD_ROWS);
    return Result;
}

s32 dlg_gamepad_controls::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                 const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = dlg_controls_base::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pDevice = &s_GamepadDevice;
    m_bSecondaries = FALSE;
    controls_BuildLists(true);
    dlg_HideControl(m_pControl[CONTROLS_ID_PRIMARY]);
    dlg_HideControl(m_pControl[CONTROLS_ID_SECONDARY]);
    SetUpRows(s_GamepadCommands, CONTROLS_GAMEPAD_ROWS);
    return Result;
}

// ---- the front-end and pause dresses ---------------------------------------------------------------

void dlg_controls_base::ShowBackdrop()
{
    if (m_pControl[CONTROLS_ID_BACKDROP])
        m_pControl[CONTROLS_ID_BACKDROP]->SetFlag(WF_VISIBLE, TRUE);
}

void controls_RenderFrontEndBackdrop()
{
    optmenu_Panel(0, 0, 640, 480);
}

void controls_RenderPauseFrame()
{
    g_PauseMgr.RenderDialogFrame(0);
}
