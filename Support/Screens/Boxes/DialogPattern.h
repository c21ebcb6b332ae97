// What every game screen shares: the creator each dialog class registers,
// the registration of a manager's list of classes (a class not built yet
// keeps its slot and is left out), the standard placement, the sounds of the
// gestures and the cursor-sound rule, shadowed text, and the three-choice
// menu base of the two controls menus. Also the shell services the screens
// call up into (installed by the program's wiring). Main thread only.
#pragma once

#include <new>

#include "Support/Render/UI/ui_dialog.h"

// ---- the shell's services --------------------------------------------------------------

// The application's flags and services the screens read and change. The
// defaults are the neutral answers (no level runs, demo mode on, developer
// mode off, nothing to pause).
struct screens_shell_hooks
{
    void (*PauseLogic)();                            // stop the logic clock
    void (*ResumeLogic)();
    qbool (*IsLevelRunning)();
    void (*EndLevelRun)();                           // clears the level-running flag: the level's frames end
    void (*RequestSystemMenu)();                     // the debug System Menu for the next frame
    void (*RequestAppQuit)();                        // the program ends after the front end
    qbool (*IsDemoMode)();
    qbool (*IsDevMode)();
    qbool (*IsPauseExitEnabled)();                   // the System Menu's "Enable Pause->Exit Level"
    qbool (*GetBlackOut)();                          // the black-out request
    void (*SetBlackOut)(qbool bOn);
    void (*SetDemoMark)(qbool bOn);
    qbool (*GetDemoMark)();                          // a demo game was started (the level scripts read it)
};
void screens_SetShellHooks(const screens_shell_hooks* pHooks); // NULL: the defaults
const screens_shell_hooks& screens_GetShellHooks();
const screens_shell_hooks& screens_GetDefaultShellHooks();

// The clock of the screens' timed effects (the vendor's highlight pulse, the
// closing screen's page timer), in seconds: the engine clock unless another
// is set (a recorded run counts drawn frames, so its captures do not depend
// on the machine's speed).
typedef f64 (*screens_clock_fn)();
void screens_SetClock(screens_clock_fn Clock); // NULL: the engine clock
f64 screens_Now();

// ---- sounds ----------------------------------------------------------------------------

// Plays a 2-D sound at once through the audio manager (the screens ignore the voice).
void dlg_PlaySound(const char* pName);

// ---- registration and placement ------------------------------------------------------------

// The creator of a game dialog class: allocate, construct, Create.
template <class T>
ui_dialog* dlg_Creator(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                       ui_win* pParent, u32 Flags, s32 Value)
{
    T* p = new (std::nothrow) T();
    if (p == nullptr)
        return nullptr;
    p->Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    return p;
}

// One slot of a manager's list of dialog classes; a null creator is a class
// of a screen not built yet.
struct dlg_class_slot
{
    const char* pName;
    const ui_dialog_template* pTemplate;
    ui_dialog_creator Creator;
};
// Registers the slots in order; an empty slot is logged ("Owner: ...") and
// left out, so opening it finds no class. Returns the classes registered.
s32 dlg_RegisterClasses(ui_manager* pManager, const dlg_class_slot* pSlots, s32 Count, const char* pOwner);

// The standard placement: the render area less 16 pixels on each side.
irect dlg_ScreenRect();
// The 300 x 200 box centred on the screen (message boxes).
irect dlg_BoxRect();
// Opens a registered class for the game's UI user over the rectangle, sets no
// background and returns the dialog; null (logged) when no class of that
// name is registered.
ui_dialog* dlg_Open(const char* pName, const irect& Rect, u32 Flags);
inline ui_dialog* dlg_OpenScreen(const char* pName, u32 Flags) { return dlg_Open(pName, dlg_ScreenRect(), Flags); }
// Closes the top dialog of the game's UI user (restoring the pointer).
void dlg_CloseTop();
// Hides a control and makes it not selectable (visible flag off, 0x100 on).
void dlg_HideControl(ui_win* pControl);

// ---- files -------------------------------------------------------------------------------------

// The file can be opened for reading (a missing optional file is no error).
bool dlg_FileExists(const char* pPath);

// ---- drawing ---------------------------------------------------------------------------------

// Text in the "large" font in a virtual rectangle (640 x 480, centred):
// first in black one pixel right and down, then in its colour.
void dlg_ShadowText(const irect& Virtual, u32 Flags, const qcolor& Color, const qwchar* pText);
// The same, word-wrapped to the rectangle's width.
void dlg_ShadowTextWrap(const irect& Virtual, u32 Flags, const qcolor& Color, const qwchar* pText);
// The same unwrapped text in a rectangle of screen pixels (a band anchored to
// the screen's edges, not to the virtual screen).
void dlg_ShadowTextOnScreen(const irect& Screen, u32 Flags, const qcolor& Color, const qwchar* pText);
// A virtual rectangle on the real screen.
irect dlg_VirtualRect(s32 l, s32 t, s32 r, s32 b);

// ---- the cursor-sound rule -----------------------------------------------------------------

// The index of the first control of the list that has the focus (flag 0x400),
// None when no control has it or the control is null.
s32 dlg_FocusIndex(ui_win* const* ppControls, s32 Count, s32 None);
// Plays "CursorMove" and stores the index when it differs from the stored one.
void dlg_CursorSound(s32 Index, s32* pStored);

// ---- screens left only by Done ---------------------------------------------------------------

// A screen whose back input does nothing (its Done is the way back) refuses
// it with "OptionCancel" and says for a few seconds how to leave. The note is
// the screen's own: it shows only while that screen is the top one, and ends
// once another opens over it or it closes (it does not come back with it).
class dlg_back_hint
{
public:
    explicit dlg_back_hint(const ui_dialog& Screen) : m_Screen(Screen) {}
    void Refuse(); // from the screen's OnBack
    // From the screen's Render: the note ("IDS_BACK_WITH_DONE") in the band
    // (0, Top)-(640, Top + 30) of the screen's 640 x 480 layout while it shows.
    void Render(s32 Top);
    bool IsShown() const;

private:
    bool IsScreenOnTop() const;

    const ui_dialog& m_Screen;
    f64 m_Until = -1.0;
};

// ---- the three-choice menu base ----------------------------------------------------------

class dlg_three_choice : public ui_dialog
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override; // its Done is the way back: the menu says so
    ui_win* GetChoice(s32 i) const { return i >= 0 && i < 3 ? m_pChoice[i] : nullptr; }
    s32 GetCursor() const { return m_Cursor; }

protected:
    ui_win* m_pChoice[3] = {nullptr, nullptr, nullptr};
    s32 m_Cursor = 0;
    dlg_back_hint m_BackHint{*this};
};
