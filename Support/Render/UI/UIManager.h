// The UI manager: the widget and dialog class registries, the skin elements,
// the fonts, the user records with their focus, pointer, input records and
// dialog stacks, and the drawing calls every window, the HUD and the game
// screens use. Exactly one instance (g_UiMgr). Main thread only.
#pragma once

#include <stdexcept>
#include <vector>

#include "q_bitmap.h"
#include "q_color.h"
#include "q_string.h"
#include "q_types.h"
#include "q_wstring.h"

// A rectangle in pixels; right and bottom are exclusive for hit tests.
struct irect
{
    s32 l, t, r, b;
};

class ui_manager;
class ui_user;
class ui_win;
class ui_dialog;
class ui_font;
struct ui_dialog_template;

// Window flags.
constexpr u32 WF_VISIBLE = 0x1;
constexpr u32 WF_DISABLED = 0x2;
constexpr u32 WF_NOT_STACKED = 0x8;
constexpr u32 WF_KEEP_FOCUS = 0x10;
constexpr u32 WF_STATIC = 0x100; // not selectable
constexpr u32 WF_SELECTED = 0x200; // ticked or active
constexpr u32 WF_HIGHLIGHT = 0x400; // focused
constexpr u32 WF_INPUTMODAL = 0x1000;
constexpr u32 WF_RENDERMODAL = 0x2000; // opaque full screen
constexpr u32 WF_BUTTON_LEFT = 0x4000;
constexpr u32 WF_BUTTON_RIGHT = 0x8000;

// Notification codes sent to a control's parent.
constexpr s32 WN_SLIDER_VALUE = 2;
constexpr s32 WN_CHECK_TOGGLED = 3;
constexpr s32 WN_LIST_SELCHANGE = 4;
constexpr s32 WN_LIST_ACCEPTED = 5;
constexpr s32 WN_LIST_CANCELLED = 6;

// One UI action's state across input passes (Algorithms of the input pass).
struct ui_input_record
{
    qbool bDown;
    f32 Scale;        // sticks: multiplies the axis value
    f32 OnThreshold;  // sticks
    f32 OffThreshold; // sticks
    f32 FirstDelay;   // countdown set on the press
    f32 Interval;     // 0: no repeat
    f32 Countdown;    // time to the next repeat
    qbool bPressed;   // this pass: went down
    s32 nRepeats;     // this pass: repeats
    qbool bReleased;  // this pass: went up
};

// A skin element: a bitmap cut into cells by its marker-colour grid.
struct ui_element
{
    qstring Name;
    qbitmap Bitmap;
    s32 nStates = 0;
    s32 nColumns = 0;
    s32 nRows = 0;
    std::vector<irect> Cells; // by state, then row, then column; bitmap pixels, right/bottom exclusive
    bool bTexture = false;    // the bitmap loaded and was registered
};

// One user's focus, pointer, input records and dialog stack.
class ui_user
{
public:
    qbool Enabled = FALSE;
    s32 Id = 0;
    irect Rect = {0, 0, 0, 0};
    ui_win* pFocus = nullptr;
    s32 Background = -1;
    s32 Highlight = -1;
    qbool bPointerEnabled = FALSE;
    s32 MouseX = 0, MouseY = 0;
    s32 LastMouseX = 0, LastMouseY = 0;
    // The mouse's position the pointer was last taken from: a key's move of
    // the pointer stands until the mouse is somewhere else.
    bool bDeviceRead = false;
    s32 DeviceX = 0, DeviceY = 0;
    ui_input_record ButtonLB, ButtonMB, ButtonRB;
    ui_input_record DPadUp, DPadDown, DPadLeft, DPadRight;
    ui_input_record PadSelect, PadBack, PadDelete, PadSpace;
    ui_input_record PadPageUp, PadPageDown, PadHome, PadEnd;
    ui_input_record LStickUp, LStickDown, LStickLeft, LStickRight;
    std::vector<ui_dialog*> DialogStack; // owned, bottom first
};

// A queued highlight of this frame.
struct ui_highlight
{
    s32 x0, y0, x1, y1;
    s32 Element;
    qbool bPulsing;
};

// Stick records: thresholds and repeat timing in input passes.
constexpr f32 UI_STICK_ON_THRESHOLD = 0.15f;
constexpr f32 UI_STICK_OFF_THRESHOLD = 0.2f;
constexpr f32 UI_STICK_FIRST_DELAY = 40.6f;
constexpr f32 UI_STICK_INTERVAL = 10.6f;
// Passes of one ProcessUserInput call: the first plus the repeats after a
// handler's event; a handler that keeps opening dialogs stops there.
constexpr s32 UI_MAX_INPUT_PASSES = 8;

typedef ui_win* (*ui_win_factory)(ui_user* pUser, ui_manager* pManager, const irect& Rect, ui_win* pParent,
                                  u32 Flags);
typedef ui_dialog* (*ui_dialog_creator)(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                        const irect& Rect, ui_win* pParent, u32 Flags, s32 Value);

// Where the input pass reads the platform's inputs (by input id); tests put
// their own in place. NULL members fall back to the platform.
struct ui_input_source
{
    bool (*IsPressed)(s32 InputId);
    bool (*WasPressed)(s32 InputId);
    f32 (*GetValue)(s32 InputId);
    s64 (*MsSinceMouseMove)(); // milliseconds since the pointer last moved
};
void ui_SetInputSource(const ui_input_source* pSource); // NULL: the platform
// An input read through the same source as the input pass, for screens that
// watch a key of their own (a key that went down this frame, a value).
bool ui_InputWasPressed(s32 InputId);
bool ui_InputIsPressed(s32 InputId);
f32 ui_InputValue(s32 InputId);
// The UI's 2D sounds ("OptionSelect", "VolumeFader_SFX"); tests may catch them.
typedef void (*ui_sound_fn)(const char* pName);
void ui_SetSoundHook(ui_sound_fn Hook); // NULL: the audio manager
void ui_PlaySound(const char* pName);

// Raised by Init when a button icon cannot be loaded (the game cannot go on).
class ui_fatal_error : public std::runtime_error
{
public:
    explicit ui_fatal_error(const char* pMessage) : std::runtime_error(pMessage) {}
};

class ui_manager
{
public:
    ui_manager();
    virtual ~ui_manager();

    // ---- life ----
    void SetTrueTypeFont(const char* pFace, s32 Size); // before Init
    virtual void SetFontFace(const char* pFace, s32 Size) { SetTrueTypeFont(pFace, Size); }
    // The bytes of free memory it used; throws ui_fatal_error (after the error
    // reporter's message) when a button icon is missing.
    virtual u32 Init();
    void Kill();

    // ---- registries ----
    s32 RegisterWinClass(const char* pName, ui_win_factory Factory);
    ui_win* CreateWin(ui_user* pUser, const char* pClass, const irect& Rect, ui_win* pParent, u32 Flags);
    s32 RegisterDialogClass(const char* pName, const ui_dialog_template* pTemplate, ui_dialog_creator Creator);
    s32 AddElement(const char* pName, const char* pPath, s32 nStates, s32 nColumns, s32 nRows);
    s32 FindElement(const char* pName) const;
    const ui_element* GetElement(s32 Index) const;
    s32 AddFont(const char* pName, const char* pPath);
    s32 FindFont(const char* pName) const;
    ui_font* GetFont(s32 Index) const;

    // ---- drawing ----
    virtual void RenderText(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const char* pText);
    void RenderText(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const qwchar* pText);
    void RenderText_Wrap(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const qwchar* pText);
    void WrapText(s32 Font, const irect& Rect, const qwchar* pText, qwstring& Out);
    void GetTextExtent(s32 Font, irect& Out, const qwchar* pText, s32 Count = -1);
    s32 GetFontHeight(s32 Font);
    void RenderRect(const irect& Rect, const qcolor& Color, s32 bOutline);
    s32 RenderGouraudRect(const irect& Rect, const qcolor& c0, const qcolor& c1, const qcolor& c2, const qcolor& c3,
                          s32 bOutline);
    void RenderElement(s32 Element, const irect& Rect, s32 State, const qcolor& Color, qbool bAdditive = FALSE);
    // The height RenderElement fills in a rectangle RectHeight high: all of it
    // for an element of three rows (its middle row stretches), else the sum
    // of its rows' own heights, at most RectHeight (a check box's bar is
    // shorter than its control); RectHeight for an element without cells.
    s32 GetElementDrawnHeight(s32 Element, s32 State, s32 RectHeight) const;
    void PushClip(const irect& Rect);
    void PopClip();

    // ---- users and focus ----
    ui_user* GetUser(ui_user* pHandle) const { return pHandle; }
    ui_user* GetUser(s32 Index) const;
    void EnableUser(ui_user* pUser, qbool bOn);
    void SetUserBackground(ui_user* pUser, s32 Index);
    ui_highlight AddHighlight(ui_user* pUser, const irect& Rect, qbool bPulsing);
    void RenderHighlight(const ui_highlight& H);

    // ---- input (the input pass) ----
    virtual qbool ProcessInput(f32 DeltaTime);
    qbool ProcessUserInput(f32 DeltaTime, ui_user* pUser);
    qbool IsUserInputEnabled(ui_user* pUser) const;
    void SetCursorPos(ui_user* pUser, s32 x, s32 y);
    ui_win* FindWinAt(ui_user* pUser, s32 x, s32 y) const;
    // The window the pointer at x, y gives the focus to: the control under it;
    // where it rests on no control (a dialog's bare background, outside every
    // dialog) the focus stays on the top dialog's control that has it, or
    // falls to the top dialog itself, so keys act wherever the pointer rests.
    ui_win* FocusAt(ui_user* pUser, s32 x, s32 y) const;
    void EnableInput();
    void DisableInput();
    // Clears every user's held, pressed and repeat input state and the
    // input-reset mark (set again by SetInputResetMark; set at start).
    void ResetUserInput();
    void SetInputResetMark() { m_bInputResetMark = TRUE; }
    qbool GetInputResetMark() const { return m_bInputResetMark; }
    void UpdateButton(ui_input_record& Record, qbool bValue, f32 DeltaTime);
    void UpdateAxis(ui_input_record& Record, f32 Value, f32 DeltaTime);
    qbool IsInputEnabled() const { return m_bInputEnabled; }
    s32 GetLastInputPasses() const { return m_LastPasses; } // passes run by the last ProcessUserInput

    // ---- dialogs ----
    ui_dialog* OpenDialog(ui_user* pUser, const char* pName, s32 x0, s32 y0, s32 x1, s32 y1, ui_win* pParent,
                          u32 Flags, s32 Value);
    // The framework's form: user by index, rectangle, no value.
    virtual ui_dialog* OpenDialog(s32 User, const char* pName, const irect& Rect, ui_dialog* pParent = nullptr,
                                  s32 Flags = 0);
    s32 EndDialog(ui_user* pUser, qbool bRestorePointer);
    virtual void EndDialog(s32 User, qbool bRestorePointer);
    void EndAllDialogs(ui_user* pUser);
    // Closes that dialog wherever it sits on the user's stack; 0 (nothing
    // done) when it is not on the stack, such as a dialog already closed.
    s32 CloseDialog(ui_user* pUser, ui_dialog* pDialog, qbool bRestorePointer);
    s32 GetDialogCount(ui_user* pUser) const;
    ui_dialog* GetTopDialog(ui_user* pUser) const;

    // ---- frame ----
    void Update(f32 DeltaTime);
    virtual void Render();

    ui_user* CreateUser(s32 Id, const irect& Rect, s32 Value);
    f32 GetPulse() const { return m_Pulse; }
    s32 GetHighlightCount() const { return s32(m_Highlights.size()); }

    qbool MouseEnabled = TRUE;

private:
    struct win_class
    {
        qstring Name;
        ui_win_factory Factory;
    };
    struct dialog_class
    {
        qstring Name;
        ui_dialog_creator Creator;
        const ui_dialog_template* pTemplate;
    };
    struct font_entry
    {
        qstring Name;
        ui_font* pFont;
    };

    f32 m_Time = 0.0f;
    f32 m_Pulse = 0.0f;
    std::vector<ui_user*> m_Users;
    std::vector<win_class> m_WinClasses;
    std::vector<dialog_class> m_DialogClasses;
    std::vector<ui_element*> m_Elements;
    std::vector<font_entry> m_Fonts;
    std::vector<irect> m_ClipStack;
    std::vector<ui_highlight> m_Highlights;
    qbool m_bInputEnabled = FALSE;
    qbool m_bInputResetMark = TRUE;
    qbitmap m_Cursor;
    qbitmap m_Icons[19];
    bool m_bIconsLoaded = false;
    bool m_bCursorLoaded = false;
    s32 m_ScreenW = 0;
    s32 m_ScreenH = 0;
    qbool m_bTrueType = FALSE;
    qstring m_TrueTypeFace;
    s32 m_TrueTypeSize = 0;
    s32 m_LastPasses = 0;
    // Dialogs closed while an event or update is being delivered are taken off
    // their stack at once and deleted when the delivery has returned, so a
    // handler never runs on a deleted window.
    s32 m_EventDepth = 0;
    std::vector<ui_dialog*> m_Closed;
    void BeginEvents() { ++m_EventDepth; }
    void EndEvents();
    void Unstack(ui_user* pUser, size_t Index, qbool bRestorePointer);

public:
    const qbitmap* GetIcon(s32 Index) const;
};

extern ui_manager* g_UiMgr;
extern ui_user* g_UiUser;

// The button icons drawn for tags: file name and tag letter, in table order.
constexpr s32 UI_ICON_COUNT = 19;
const char* ui_GetIconFile(s32 Index);
s32 ui_FindIconByLetter(qwchar Letter); // -1 when no icon has the letter

// True when every pixel of the bitmap's first level can be read inside its
// data and palette (a loaded file's mip table and palette are checked).
bool ui_BitmapPixelsInside(const qbitmap& Bitmap);

// A coordinate of the 640 by 480 virtual screen on the centred real screen.
s32 ui_VirtualToScreenX(s32 X);
s32 ui_VirtualToScreenY(s32 Y);
