// The control binding screens: the keyboard-and-mouse screen (26 commands,
// primary and secondary binding, 6 pages of five) and the controller screen
// (11 commands, one binding, 3 pages), each in a front-end and a pause-menu
// dress. They edit a row table read from the control map and write it back
// on Done. The row table's binding rules (capture into a box, swapping a
// conflicting binding) are plain functions so they can be driven without a
// UI. Main thread only.
#pragma once

#include "Support/Screens/Boxes/DialogPattern.h"
#include "q_wstring.h"

constexpr s32 CONTROLS_PAGE_ROWS = 5;
constexpr s32 CONTROLS_MAX_PAGES = 6;
constexpr s32 CONTROLS_MAX_ROWS = CONTROLS_PAGE_ROWS * CONTROLS_MAX_PAGES;
constexpr s32 CONTROLS_KEYBOARD_ROWS = 26;
constexpr s32 CONTROLS_GAMEPAD_ROWS = 11;

// Columns a conflict search looks in.
enum : s32
{
    CONTROLS_COLUMN_BOTH = 0,
    CONTROLS_COLUMN_PRIMARY = 1,
    CONTROLS_COLUMN_SECONDARY = 2,
};

// One command row of a binding screen.
struct controls_row
{
    qwstring Name;          // the command's text
    qwstring PrimaryName;   // the bound inputs' texts
    qwstring SecondaryName;
    s32 Command = 0;        // index into the screen's command table
    s32 Primary = 0;        // input ids (0: unbound)
    s32 Secondary = 0;
    qbool bPrimaryRebindable = TRUE;
    qbool bSecondaryRebindable = TRUE;
};

// Makes room for New: every binding of the rows (in the columns Column
// allows) that holds New takes Old and OldName instead; *pSwapped becomes 1
// when one did. Refused (false) when any of those bindings is fixed, and
// then nothing changes: a swap is all or nothing, so no binding is ever lost
// or doubled by a half-made swap.
bool controls_ResolveConflict(controls_row* pRows, s32 RowCount, s32* pSwapped, s32 New, s32 Old,
                              const qwstring& OldName, s32 Column);

// Outcome of binding a captured input into a row's box.
enum : s32
{
    CONTROLS_CAPTURE_SAME = 0,    // the box already holds the input: nothing changes
    CONTROLS_CAPTURE_REFUSED = 1, // a fixed binding holds it: nothing changes
    CONTROLS_CAPTURE_BOUND = 2,   // the box holds it now (other rows may have swapped)
};
// Binds Input (named Name) into row Row's primary (bSecondary false) or
// secondary box. A primary set to the row's own secondary (or the reverse)
// searches no conflict; when a swap happened and both columns held the same
// input before, both take the new one.
s32 controls_Capture(controls_row* pRows, s32 RowCount, s32 Row, qbool bSecondary, s32 Input, const qwstring& Name);

// The command tables of the two screens.
struct controls_command
{
    const char* pTextId;
    s32 PrimarySlot;
    s32 SecondarySlot; // -1: none (the controller screen)
    qbool bRebindable; // the secondary's (keyboard) or the one binding's (controller)
};
const controls_command* controls_GetKeyboardCommands(); // CONTROLS_KEYBOARD_ROWS entries
const controls_command* controls_GetGamepadCommands();  // CONTROLS_GAMEPAD_ROWS entries

// The two layouts: the keyboard's and the controller's (its Back, Next,
// Restore default and Done lower in the grid, wider primary boxes and no
// secondary column).
const ui_dialog_template* controls_GetKeyboardTemplate();
const ui_dialog_template* controls_GetGamepadTemplate();

// The text of an input id through the run's string-index lists: the "ui"
// text of its name key; for a key missing from the table "??" (bQuery true)
// or an empty text.
qwstring controls_InputText(s32 InputId, qbool bQuery);

struct controls_device;

class dlg_controls_base : public ui_dialog
{
public:
    virtual s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                       ui_win* pParent, u32 Flags, s32 Value);
    // The rows from the control map and back into it (with its file), by the
    // device screen's command table (none in the bare base: nothing).
    virtual void FillRows();
    virtual void StoreBindings();
    virtual void ShowPage(s32 Page);
    virtual qbool ResolveConflict(s32* pSwapped, s32 New, s32 Old, const qwstring& OldName, s32 Column);

    void Render(s32 x, s32 y) override;
    // The device's capture, every frame (none before a device screen sets one up).
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win*) override; // Done is the way out: the screen says so
    void RestoreFocus() override;

    s32 GetPage() const { return m_Page; }
    s32 GetPageCount() const { return m_PageCount; }
    s32 GetRowCount() const { return m_RowCount; }
    const controls_row& GetRow(s32 i) const { return m_Rows[i < 0 || i >= CONTROLS_MAX_ROWS ? 0 : i]; }
    ui_win* GetControl(s32 Id) const { return Id >= 0 && Id < CONTROLS_ID_COUNT ? m_pControl[Id] : nullptr; }
    ui_win* GetCaptureTarget() const { return m_pTarget; }
    qbool IsDirty() const { return m_bDirty; }
    qbool IsLatchSet() const { return m_bLatch; }
    const irect& GetPanelRect() const { return m_PanelRect; }
    const char* GetTitleId() const { return m_pTitleId; }
    bool IsBackHintShown() const { return m_BackHint.IsShown(); }

    // Control ids of the layout.
    enum : s32
    {
        CONTROLS_ID_COMMANDS = 0,
        CONTROLS_ID_PRIMARY = 1,
        CONTROLS_ID_SECONDARY = 2,
        CONTROLS_ID_BACK = 3,
        CONTROLS_ID_NEXT = 4,
        CONTROLS_ID_DEFAULT = 5,
        CONTROLS_ID_DONE = 6,
        CONTROLS_ID_NAME = 7,       // + visible row
        CONTROLS_ID_PRIMARY_BOX = 12,
        CONTROLS_ID_SECONDARY_BOX = 17,
        CONTROLS_ID_BACKDROP = 22,
        CONTROLS_ID_COUNT = 23,
    };

protected:
    dlg_back_hint m_BackHint{*this};
    void CommonAccept(ui_win* pTarget); // paging, Restore default, the capture target
    void DeviceAccept(ui_win* pTarget); // Done and the release latch (device screens)
    void AcceptDone();
    // The screen Done opens in this one's place (none: the one below returns).
    virtual const char* DoneScreen() const { return nullptr; }
    void DropTarget();
    void ShowRowNames(s32 Row);
    void ShowBackdrop(); // the front end's frame behind the screen
    // The rows of a command table (row i is command i), filled, on page 0.
    void SetUpRows(const controls_command* pCommands, s32 RowCount);

    ui_win* m_pControl[CONTROLS_ID_COUNT] = {};
    controls_row m_Rows[CONTROLS_MAX_ROWS];
    s32 m_Page = 0;
    s32 m_PageCount = CONTROLS_MAX_PAGES;
    s32 m_RowCount = CONTROLS_KEYBOARD_ROWS;
    ui_win* m_pTarget = nullptr;
    qbool m_bDirty = FALSE;
    qbool m_bLatch = TRUE;
    s32 m_FocusId = CONTROLS_ID_DONE; // the focused control's id, for the cursor sound
    qbool m_bSecondaries = TRUE; // the keyboard's second column of boxes
    const controls_command* m_pCommands = nullptr;
    const controls_device* m_pDevice = nullptr; // the capture's inputs (none in the bare base)
    const char* m_pTitleId = "IDS_OPTIONS_SCREEN";
    irect m_PanelRect = {0, 0, 0, 0};
};

class dlg_keyboard_controls : public dlg_controls_base
{
public:
    static constexpr const char* PAUSE_TITLE_ID = "IDS_CONTROLS_KEYBOARD";
    static const ui_dialog_template* GetTemplate() { return controls_GetKeyboardTemplate(); }
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value) override;
};

class dlg_gamepad_controls : public dlg_controls_base
{
public:
    static constexpr const char* PAUSE_TITLE_ID = "IDS_CONTROLS_GAMEPAD";
    static const ui_dialog_template* GetTemplate() { return controls_GetGamepadTemplate(); }
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value) override;
};

// What the two dresses draw under a screen.
void controls_RenderFrontEndBackdrop();
void controls_RenderPauseFrame();

// The front-end dress: the gradient and the backdrop frame; Done closes.
template <class Device>
class dlg_controls_frontend : public Device
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value) override
    {
        const s32 Result = Device::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
        this->ShowBackdrop();
        return Result;
    }
    void Render(s32 x, s32 y) override
    {
        controls_RenderFrontEndBackdrop();
        Device::Render(x, y);
    }
};

// The pause dress: the pause dialog frame, the device's own title; Done goes
// back to "options controls menu".
template <class Device>
class dlg_controls_pause : public Device
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value) override
    {
        const s32 Result = Device::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
        this->m_pTitleId = Device::PAUSE_TITLE_ID;
        return Result;
    }
    void Render(s32 x, s32 y) override
    {
        controls_RenderPauseFrame();
        Device::Render(x, y);
    }

protected:
    const char* DoneScreen() const override { return "options controls menu"; }
};

class dlg_frontend_keyboard_controls : public dlg_controls_frontend<dlg_keyboard_controls>
{
};
class dlg_frontend_gamepad_controls : public dlg_controls_frontend<dlg_gamepad_controls>
{
};
class dlg_options_keyboard_controls : public dlg_controls_pause<dlg_keyboard_controls>
{
};
class dlg_options_gamepad_controls : public dlg_controls_pause<dlg_gamepad_controls>
{
};
