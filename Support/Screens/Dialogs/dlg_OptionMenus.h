// The option menus: the front end's "frontend options" and "front controls
// menu", the pause menu's "pause options" page and its "options controls
// menu". Each entry opens another screen; the pause options also turn the
// pause pages, open the load screen and leave the level for the main menu
// after a confirmation and a fade. Main thread only.
#pragma once

#include "Support/Screens/Boxes/DialogPattern.h"

class dlg_mcmessage;

class dlg_frontend_options : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override; // Done is the way back: the menu says so
    ui_win* GetButton(s32 Id) const { return FindChild(Id); }

private:
    ui_win* m_pButton[6] = {}; // Done, Audio, Video, Camera, Controls, Performance (by id)
    dlg_back_hint m_BackHint{*this};
};

// The two controls menus share one template: Keyboard, Gamepad and Done.
const ui_dialog_template* dlg_GetControlsMenuTemplate();

class dlg_front_controls_menu : public dlg_three_choice
{
public:
    static const ui_dialog_template* GetTemplate() { return dlg_GetControlsMenuTemplate(); }
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
};

class dlg_OptControlsMenu : public dlg_three_choice
{
public:
    static const ui_dialog_template* GetTemplate() { return dlg_GetControlsMenuTemplate(); }
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
};

// Pending choices of the pause options.
enum : s32
{
    PAUSEOPT_NONE = 0,
    PAUSEOPT_AUDIO = 1,
    PAUSEOPT_VIDEO = 2,
    PAUSEOPT_CAMERA = 3,
    PAUSEOPT_CONTROLS = 4,
    PAUSEOPT_PERFORMANCE = 5,
    PAUSEOPT_LOAD = 6,
};

class dlg_pause_options : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnPage(ui_win* pTarget, s32 Delta) override;

    ui_win* GetButton(s32 Id) const { return Id >= 0 && Id < 10 ? m_pButton[Id] : nullptr; }
    s32 GetPending() const { return m_Pending; }
    s32 GetFocusIndex() const { return m_FocusIndex; }
    qbool IsFading() const { return m_bFading; }
    s32 GetFadeAlpha() const { return m_FadeAlpha; }
    qbool IsWaiting() const { return m_bWaiting; }

private:
    void OpenExitConfirmation();
    void TurnPage(s32 Delta);

    ui_win* m_pButton[10] = {}; // by id: 0 Exit ... 7 System menu, 8 and 9 the page arrows
    s32 m_Pending = PAUSEOPT_NONE;
    s32 m_FocusIndex = 1;
    qbool m_bFirstUpdate = TRUE;
    dlg_mcmessage* m_pBox = nullptr;
    qbool m_bWaiting = FALSE;
    s32 m_Answer = 0;
    qbool m_bFading = FALSE;
    s32 m_FadeAlpha = 0;
};

// The two page-turn buttons of a pause page over the pause manager's arrows,
// outside the navigation grid; Rect is the page's own (the buttons are
// relative to it).
void pause_AddPageButtons(ui_dialog& Page, ui_manager* pManager, ui_user* pUser, const irect& Rect, s32 LeftId,
                          s32 RightId, ui_win** ppLeft, ui_win** ppRight);
// The UI highlight round whichever page-turn button has the focus.
// Two more buttons of a page (the quest log's arrows) may join, after the page buttons.
void pause_HighlightPageButtons(ui_manager* pManager, ui_user* pUser, ui_win* pLeft, ui_win* pRight,
                                ui_win* pThird = nullptr, ui_win* pFourth = nullptr);

// The front-end menus' gradient panel over a virtual rectangle.
void optmenu_Panel(s32 l, s32 t, s32 r, s32 b);
// A pause menu's title (the "ui" text of the key) with its one-pixel black shadow.
void optmenu_PauseTitle(const char* pTextId);
// A front-end screen's grey title at the top of the virtual screen.
void optmenu_FrontTitle(const char* pTextId);

// Opens a pause screen over the standard placement; a screen not built yet
// opens "pause options" in its place (logged), so the pause never shows
// nothing at all.
ui_dialog* pause_OpenScreen(const char* pName, u32 Flags);

// Leaves a pause page: resumes the game (the resume closes the top dialog,
// normally the page), then closes the page only if it is still open, so a
// page's handler never closes a second, unrelated dialog.
void pause_ResumeAndClose(ui_dialog* pPage);

// Turns a pause page: "PageLeft" or "PageRight", closes the page and opens
// the left (Delta < 0) or the right neighbour.
void pause_TurnPage(ui_dialog* pPage, s32 Delta, const char* pLeft, const char* pRight);
