// The front-end and pause option menus.
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "q_debug.h"

namespace
{
// ---- templates ----
enum : s32
{
    // These ids double as indices into m_pButton, so Create can fill the array with FindChild(i)
    // for 0 to 5. A new button must keep the range unbroken.
    FEOPT_DONE = 0,
    FEOPT_AUDIO = 1,
    FEOPT_VIDEO = 2,
    FEOPT_CAMERA = 3,
    FEOPT_CONTROLS = 4,
    FEOPT_PERFORMANCE = 5,
};
// The rows follow the screen order, not the id order: Done has id 0 but sits last, in navigation
// row 5. The frame has id 6, just past the range Create stores, and an empty navigation cell, so
// the focus does not reach it.
const ui_control_template s_FrontOptionsControls[] = {
    {FEOPT_AUDIO, "IDS_OPTIONS_AUDIO_PC", "button", 0, 120, 620, 30, 0, 0, 1, 1, 0x1},
    {FEOPT_VIDEO, "IDS_OPTIONS_VIDEO", "button", 0, 150, 620, 30, 0, 1, 1, 1, 0x1},
    {FEOPT_CAMERA, "IDS_OPTIONS_CAMERA_PC", "button", 0, 180, 620, 30, 0, 2, 1, 1, 0x1},
    {FEOPT_CONTROLS, "IDS_OPTIONS_CONTROLS", "button", 0, 210, 620, 30, 0, 3, 1, 1, 0x1},
    {FEOPT_PERFORMANCE, "IDS_OPTIONS_PERFORMANCE", "button", 0, 240, 620, 30, 0, 4, 1, 1, 0x1},
    {FEOPT_DONE, "IDS_DONE", "button", 0, 300, 620, 30, 0, 5, 1, 1, 0x1},
    {6, "IDS_NULL", "frame2", 14, 49, 582, 320, 0, 0, 0, 0, 0x3},
};
// The 7 is the number of rows in the control table and must change with it.
const ui_dialog_template s_FrontOptionsTemplate = {"IDS_FRONT_END_OPTIONS_SCREEN", 1, 9, 7, s_FrontOptionsControls};

// Both controls menus. The gamepad entry (id 1) opens the controller binding
// screen, so a controller player can rebind too; Done moves down a row.
enum : s32
{
    // These ids also index m_pChoice, which both controls menus compare with the accepted control.
    CTLMENU_KEYBOARD = 0,
    CTLMENU_GAMEPAD = 1,
    CTLMENU_DONE = 2,
};
const ui_control_template s_ControlsMenuControls[] = {
    {CTLMENU_KEYBOARD, "IDS_CONTROLS_MENU_KEYBOARD", "button", 0, 180, 620, 30, 0, 0, 1, 1, 0x1},
    {CTLMENU_GAMEPAD, "IDS_CONTROLS_MENU_GAMEPAD", "button", 0, 240, 620, 30, 0, 1, 1, 1, 0x1},
    {CTLMENU_DONE, "IDS_DONE", "button", 0, 300, 620, 30, 0, 2, 1, 1, 0x1},
};
const ui_dialog_template s_ControlsMenuTemplate = {"IDS_CONTROLS_MENU", 1, 9, 3, s_ControlsMenuControls};

enum : s32
{
    // Ids 0 to 7 come from the template below. 8 and 9 are the page arrows, which Create adds by
    // code, so the template has no rows for them.
    PAUSEBTN_EXIT = 0,
    PAUSEBTN_AUDIO = 1,
    PAUSEBTN_VIDEO = 2,
    PAUSEBTN_CAMERA = 3,
    PAUSEBTN_CONTROLS = 4,
    PAUSEBTN_PERFORMANCE = 5,
    PAUSEBTN_LOAD = 6,
    PAUSEBTN_SYSTEM_MENU = 7,
    PAUSEBTN_LEFT = 8,
    PAUSEBTN_RIGHT = 9,
};
// Load is shown above Performance although its id is higher: navigation row 5 against row 6. The
// handlers go by id, so rows can be moved here without touching them.
const ui_control_template s_PauseOptionsControls[] = {
    {PAUSEBTN_EXIT, "IDS_OPTIONS_EXIT_PC", "button", 0, 120, 620, 30, 0, 0, 1, 1, 0x1},
    {PAUSEBTN_AUDIO, "IDS_OPTIONS_AUDIO_PC", "button", 0, 150, 620, 30, 0, 1, 1, 1, 0x1},
    {PAUSEBTN_VIDEO, "IDS_OPTIONS_VIDEO", "button", 0, 180, 620, 30, 0, 2, 1, 1, 0x1},
    {PAUSEBTN_CAMERA, "IDS_OPTIONS_CAMERA_PC", "button", 0, 210, 620, 30, 0, 3, 1, 1, 0x1},
    {PAUSEBTN_CONTROLS, "IDS_OPTIONS_CONTROLS", "button", 0, 240, 620, 30, 0, 4, 1, 1, 0x1},
    {PAUSEBTN_LOAD, "IDS_MAIN_MENU_LOAD", "button", 0, 270, 620, 30, 0, 5, 1, 1, 0x1},
    {PAUSEBTN_PERFORMANCE, "IDS_OPTIONS_PERFORMANCE", "button", 0, 300, 620, 30, 0, 6, 1, 1, 0x1},
    {PAUSEBTN_SYSTEM_MENU, "IDS_SYSTEM_MENU", "button", 0, 375, 620, 30, 0, 7, 1, 1, 0x1},
};
const ui_dialog_template s_PauseOptionsTemplate = {"IDS_OPTIONS_SCREEN", 2, 10, 8, s_PauseOptionsControls};

// The pause options' choices: the screen each opens in its place and its flags.
struct pauseopt_screen
{
    const char* pName;
    u32 Flags;
};
// Indexed by the PAUSEOPT_ value, not by button id. The empty first entry stands for PAUSEOPT_NONE
// and keeps the others in line, so PAUSEOPT_LOAD (6) finds the last row. A new choice needs its
// row at the matching place.
const pauseopt_screen s_PauseScreens[] = {
    {nullptr, 0},
    {"options audio", 5},
    {"options video pc", 0x15},
    {"options camera", 5},
    {"options controls menu", 0x15},
    {"options performance pc", 5},
    {"front load game pc", 5},
};

} // namespace

// Where a menu left only by Done says so: the band under its panel.
constexpr s32 OPTMENU_HINT_TOP = 384;

void optmenu_Panel(s32 l, s32 t, s32 r, s32 b)
{
    if (!g_UiMgr)
        return;
    // The corners are passed as top-left, bottom-left, bottom-right, top-right, so the light
    // colour falls on one diagonal and the dark one on the other.
    const qcolor Light(80, 48, 33, 255), Dark(50, 38, 30, 255);
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(l, t, r, b), Light, Dark, Light, Dark, 0);
}

void optmenu_PauseTitle(const char* pTextId)
{
    if (!g_UiMgr)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    const qwchar* pTitle = g_StringMgr.GetString("ui", pTextId);
    // The black copy goes first, one pixel right and one down from the white one, so that the
    // white text covers all but its edge.
    g_UiMgr->RenderText(Font, dlg_VirtualRect(1, -1, 641, 79), 18, qcolor(0, 0, 0, 255), pTitle);
    g_UiMgr->RenderText(Font, dlg_VirtualRect(0, -2, 640, 78), 18, qcolor(255, 255, 255, 255), pTitle);
}

void optmenu_FrontTitle(const char* pTextId)
{
    if (g_UiMgr)
        g_UiMgr->RenderText(g_UiMgr->FindFont("large"), dlg_VirtualRect(0, 0, 640, 80), 18,
                            qcolor(200, 200, 200, 255), g_StringMgr.GetString("ui", pTextId));
}

ui_dialog* pause_OpenScreen(const char* pName, u32 Flags)
{
    // A null result is taken to mean that the screen could not be opened, and leads to the
    // fallback below.
    if (ui_dialog* pDialog = dlg_OpenScreen(pName, Flags))
        return pDialog;
    q_DebugMsg("pause: \"%s\" is not built yet; the pause options show instead\n", pName);
    // The fallback uses its own flags, not the caller's. Its result may be null too, so callers
    // should not count on a dialog.
    return dlg_OpenScreen("pause options", 0x15);
}

void pause_ResumeAndClose(ui_dialog* pPage)
{
    // The page may be deleted by the resume (outside an input pass): only its
    // address is compared afterwards.
    ui_user* pUser = pPage ? pPage->GetUser() : nullptr;
    // The user has to be read before this call, because the page may be gone after it. With a null
    // page the game still resumes, but nothing more is closed.
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
    if (g_UiMgr && pUser)
        g_UiMgr->CloseDialog(pUser, pPage, TRUE);
}

void pause_TurnPage(ui_dialog* pPage, s32 Delta, const char* pLeft, const char* pRight)
{
    // Only a negative Delta turns left; 0 counts as a turn to the right, here and in the choice of
    // screen below.
    dlg_PlaySound(Delta < 0 ? "PageLeft" : "PageRight");
    // The page closes before its neighbour opens, and pPage is not used after this line.
    dlg_CloseSelf(pPage);
    pause_OpenScreen(Delta < 0 ? pLeft : pRight, 5);
}

void pause_AddPageButtons(ui_dialog& Page, ui_manager* pManager, ui_user* pUser, const irect& Rect, s32 LeftId,
                          s32 RightId, ui_win** ppLeft, ui_win** ppRight)
{
    const pause_rect Left = g_PauseMgr.GetPageLeftRect(), Right = g_PauseMgr.GetPageRightRect();
    // The arrows' rectangles and Rect share one origin, so subtracting Rect's corner makes them
    // relative to the page. With Rect.l = 16, an arrow at x 40 and 20 wide runs from 24 to 44. The
    // far edge is converted after the addition: 10.5 + 20.5 gives 31, where converting each part
    // first would give 30.
    const irect L = {s32(Left.x) - Rect.l, s32(Left.y) - Rect.t, s32(Left.x + Left.w) - Rect.l,
                     s32(Left.y + Left.h) - Rect.t};
    const irect R = {s32(Right.x) - Rect.l, s32(Right.y) - Rect.t, s32(Right.x + Right.w) - Rect.l,
                     s32(Right.y + Right.h) - Rect.t};
    Page.AddButton(pManager, pUser, ppLeft, L, 0, 0, 0, 0, LeftId, "IDS_NULL", 0x1);
    Page.AddButton(pManager, pUser, ppRight, R, 0, 0, 0, 0, RightId, "IDS_NULL", 0x1);
}

void pause_HighlightPageButtons(ui_manager* pManager, ui_user* pUser, ui_win* pLeft, ui_win* pRight,
                                ui_win* pThird, ui_win* pFourth)
{
    if (!pManager)
        return;
    // The first highlighted button in this order wins and the function returns, so a call adds at
    // most one highlight. Null entries are skipped, which lets callers leave out the last two.
    for (ui_win* p : {pLeft, pRight, pThird, pFourth})
        if (p && p->GetFlag(WF_HIGHLIGHT))
        {
            // The buttons' rectangles are the page's; the page sits 16 pixels in.
            const irect R = p->GetPosition();
            pManager->AddHighlight(pUser, {R.l + 16, R.t + 16, R.r + 16, R.b + 16}, FALSE);
            return;
        }
}

const ui_dialog_template* dlg_GetControlsMenuTemplate()
{
    return &s_ControlsMenuTemplate;
}

// ---- "frontend options" -------------------------------------------------------------------------

const ui_dialog_template* dlg_frontend_options::GetTemplate()
{
    return &s_FrontOptionsTemplate;
}

s32 dlg_frontend_options::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                 const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // The children can be looked up only after the base Create has built them from the template.
    for (s32 i = 0; i < 6; i++)
        m_pButton[i] = FindChild(i);
    // The performance screens are the developer's in the demo.
    if (screens_GetShellHooks().IsDemoMode() && !screens_GetShellHooks().IsDevMode())
        dlg_HideControl(m_pButton[FEOPT_PERFORMANCE]);
    // The focus starts on the top row. Index 0 would be Done, at the bottom.
    GotoControl(m_pButton[FEOPT_AUDIO]);
    return Result;
}

void dlg_frontend_options::Render(s32 x, s32 y)
{
    // The panel must be drawn before the controls, or it would cover them; the title and the hint
    // come last, over both.
    optmenu_Panel(29, 69, 605, 380);
    ui_dialog::Render(x, y);
    optmenu_FrontTitle("IDS_OPTIONS_SCREEN");
    m_BackHint.Render(OPTMENU_HINT_TOP);
}

void dlg_frontend_options::OnBack(ui_win*)
{
    // Back neither closes the menu nor changes the front end's state. The same hint object is
    // drawn by Render.
    m_BackHint.Refuse();
}

void dlg_frontend_options::OnAccept(ui_win* pTarget)
{
    struct entry
    {
        s32 Id;
        const char* pScreen;
        u32 Flags;
    };
    // Done is not in this table because it closes the menu and changes the front end's state,
    // while these entries open a screen and leave this menu open beneath it.
    static const entry s_Entries[] = {
        {FEOPT_AUDIO, "options audio", 5},           {FEOPT_VIDEO, "front options video pc", 0x15},
        {FEOPT_CAMERA, "options camera", 5},         {FEOPT_CONTROLS, "front controls menu", 0x15},
        {FEOPT_PERFORMANCE, "front performance pc", 0x15},
    };
    // Besides guarding the call, this keeps a null target from matching a button slot that
    // FindChild left null.
    if (!pTarget)
        return;
    if (pTarget == m_pButton[FEOPT_DONE])
    {
        dlg_PlaySound("OptionSelect");
        // This menu is closed before the front end is told to move on to its main menu.
        dlg_CloseSelf(this);
        g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU);
        return;
    }
    for (const entry& E : s_Entries)
        if (pTarget == m_pButton[E.Id])
        {
            dlg_PlaySound("OptionSelect");
            dlg_OpenScreen(E.pScreen, E.Flags);
            return;
        }
}

// ---- the controls menus ------------------------------------------------------------------------

s32 dlg_front_controls_menu::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                    const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = dlg_three_choice::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // Puts Done in the place its template row gives it, y 300 to 330, whatever the base Create did
    // with it. The two must be changed together.
    if (m_pChoice[CTLMENU_DONE])
        m_pChoice[CTLMENU_DONE]->SetPosition(dlg_VirtualRect(0, 300, 620, 330));
    return Result;
}

void dlg_front_controls_menu::Render(s32 x, s32 y)
{
    optmenu_Panel(37, 69, 605, 380);
    // This calls ui_dialog's Render directly and passes over dlg_three_choice, so anything that
    // class might draw does not appear here.
    ui_dialog::Render(x, y);
    m_BackHint.Render(OPTMENU_HINT_TOP);
}

void dlg_front_controls_menu::OnAccept(ui_win* pTarget)
{
    if (!pTarget)
        return;
    if (pTarget == m_pChoice[CTLMENU_KEYBOARD] || pTarget == m_pChoice[CTLMENU_GAMEPAD])
    {
        dlg_PlaySound("OptionSelect");
        // The bindings screen opens over this menu, which stays open, so closing that screen leads
        // back here.
        dlg_OpenScreen(pTarget == m_pChoice[CTLMENU_KEYBOARD] ? "frontend keyboard controls"
                                                               : "frontend gamepad controls",
                       0x15);
    }
    else if (pTarget == m_pChoice[CTLMENU_DONE])
    {
        dlg_PlaySound("OptionSelect");
        // Closing is enough: "frontend options" did not close itself when it opened this menu. The
        // pause version below has to reopen its parent by name.
        dlg_CloseSelf(this);
    }
}

void dlg_OptControlsMenu::Render(s32 x, s32 y)
{
    // The pause frame goes first because the controls and the title are drawn on top of it.
    g_PauseMgr.RenderDialogFrame(0);
    ui_dialog::Render(x, y);
    optmenu_PauseTitle("IDS_OPTIONS_SCREEN");
    m_BackHint.Render(OPTMENU_HINT_TOP);
}

void dlg_OptControlsMenu::OnAccept(ui_win* pTarget)
{
    if (!pTarget)
        return;
    if (pTarget == m_pChoice[CTLMENU_KEYBOARD] || pTarget == m_pChoice[CTLMENU_GAMEPAD])
    {
        dlg_PlaySound("OptionSelect");
        // The choice is read from m_pChoice before the close, since this object must not be relied
        // on once it has closed itself.
        const bool bKeyboard = pTarget == m_pChoice[CTLMENU_KEYBOARD];
        dlg_CloseSelf(this);
        pause_OpenScreen(bKeyboard ? "options keyboard controls" : "options gamepad controls", 0x15);
    }
    else if (pTarget == m_pChoice[CTLMENU_DONE])
    {
        dlg_PlaySound("OptionSelect");
        dlg_CloseSelf(this);
        // The pause options closed themselves when they opened this menu, so they have to be
        // opened afresh.
        pause_OpenScreen("pause options", 5);
    }
}

// ---- "pause options" ---------------------------------------------------------------------------

const ui_dialog_template* dlg_pause_options::GetTemplate()
{
    return &s_PauseOptionsTemplate;
}

s32 dlg_pause_options::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                              const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    // The state is reset before the base Create, so nothing that runs during it can see an old
    // choice, box or fade. m_Answer needs no reset here, as OnUpdate reads it only while
    // m_bWaiting is set.
    m_Pending = PAUSEOPT_NONE;
    m_bFading = FALSE;
    m_FadeAlpha = 0;
    m_pBox = nullptr;
    m_bWaiting = FALSE;
    // 1 is the index OnUpdate gives to Exit, the button that the first update normally focuses.
    m_FocusIndex = 1;
    m_bFirstUpdate = TRUE;
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // Only the template's eight buttons are found here; slots 8 and 9 are handed to
    // pause_AddPageButtons below.
    for (s32 i = 0; i < 8; i++)
        m_pButton[i] = FindChild(i);
    const screens_shell_hooks& Shell = screens_GetShellHooks();
    if (Shell.IsDemoMode() && !Shell.IsDevMode())
        dlg_HideControl(m_pButton[PAUSEBTN_PERFORMANCE]);
    // Unlike Performance, which is hidden only in a demo without developer mode, the system menu
    // needs developer mode everywhere. A full game without it shows Performance but not this
    // button.
    if (!Shell.IsDevMode())
        dlg_HideControl(m_pButton[PAUSEBTN_SYSTEM_MENU]);
    pause_AddPageButtons(*this, pManager, pUser, Rect, PAUSEBTN_LEFT, PAUSEBTN_RIGHT, &m_pButton[PAUSEBTN_LEFT],
                         &m_pButton[PAUSEBTN_RIGHT]);
    return Result;
}

// The back input on the box answers No: the box closes over the pause
// options, as the No button leaves them.
void dlg_pause_options::OpenExitConfirmation()
{
    m_pBox = dlg_OpenQuestionBox(m_pUser, m_pBox, m_Answer);
    if (!m_pBox)
        return;
    // Yes is the first answer and No the second; the null leaves out a third. OnUpdate relies on
    // this order, since DLG_ANSWER_FIRST is what starts the exit. The box gets the address of
    // m_Answer, so this dialog has to outlive it.
    m_pBox->Setup(g_StringMgr.GetString("ui", "IDS_NULL"), g_StringMgr.GetString("ui", "IDS_YES"),
                  g_StringMgr.GetString("ui", "IDS_NO"), nullptr, g_StringMgr.GetString("ui", "IDS_EXIT_CONFIRMATION"),
                  qcolor(255, 255, 255, 255), &m_Answer, TRUE, TRUE);
}

void dlg_pause_options::TurnPage(s32 Delta)
{
    pause_TurnPage(this, Delta, "pause summary", "pause questlog");
}

void dlg_pause_options::OnAccept(ui_win* pTarget)
{
    // While the question is open or the screen is fading, the menu takes no choice, so a second
    // box or another screen cannot get in between.
    if (!pTarget || m_bWaiting || m_bFading)
        return;
    const screens_shell_hooks& Shell = screens_GetShellHooks();
    if (pTarget == m_pButton[PAUSEBTN_EXIT])
    {
        // In monkey mode Exit does nothing unless the shell hooks allow it.
        if (input_IsMonkeyMode() && !Shell.IsPauseExitEnabled())
            return;
        OpenExitConfirmation();
        // From here OnUpdate watches m_Answer; the answer does not come back through this handler.
        m_bWaiting = TRUE;
        return;
    }
    struct choice
    {
        s32 Id;
        s32 Pending;
    };
    static const choice s_Choices[] = {
        {PAUSEBTN_AUDIO, PAUSEOPT_AUDIO},       {PAUSEBTN_VIDEO, PAUSEOPT_VIDEO},
        {PAUSEBTN_CAMERA, PAUSEOPT_CAMERA},     {PAUSEBTN_CONTROLS, PAUSEOPT_CONTROLS},
        {PAUSEBTN_PERFORMANCE, PAUSEOPT_PERFORMANCE}, {PAUSEBTN_LOAD, PAUSEOPT_LOAD},
    };
    for (const choice& C : s_Choices)
        if (pTarget == m_pButton[C.Id])
        {
            dlg_PlaySound("OptionSelect");
            // The choice is only noted here. The next OnUpdate that gets past its waiting check
            // closes this page and opens the screen, so the dialog is not replaced inside its own
            // accept handler.
            m_Pending = C.Pending;
            return;
        }
    // The arrows turn the page at once, without going through m_Pending. No member may be used
    // after TurnPage, because it closes this dialog.
    if (pTarget == m_pButton[PAUSEBTN_LEFT])
        TurnPage(-1);
    else if (pTarget == m_pButton[PAUSEBTN_RIGHT])
        TurnPage(1);
    else if (pTarget == m_pButton[PAUSEBTN_SYSTEM_MENU] && !input_IsMonkeyMode())
    {
        dlg_PlaySound("OptionSelect");
        Shell.RequestSystemMenu();
    }
}

void dlg_pause_options::OnBack(ui_win*)
{
    // Once the exit is confirmed the fade must run to its end, so Back can no longer resume the
    // game.
    if (m_bFading)
        return;
    // There is no explicit close here, because the resume itself closes the top dialog.
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
}

void dlg_pause_options::OnPage(ui_win*, s32 Delta)
{
    if (m_bWaiting || m_bFading)
        return;
    // Reduces the input to one step: -1 turns left and any other value turns right.
    TurnPage(Delta == -1 ? -1 : 1);
}

void dlg_pause_options::OnUpdate(ui_win*, f32)
{
    if (m_bFirstUpdate)
    {
        m_bFirstUpdate = FALSE;
        // Brings the cursor to the real mouse position before the focus is decided, so the test
        // below can see an arrow that lies under the mouse.
        if (m_pManager && m_pUser)
            m_pManager->SetCursorPos(m_pUser, s32(input_GetValue(INPUT_MOUSE_X_ABS)),
                                     s32(input_GetValue(INPUT_MOUSE_Y_ABS)));
        const bool bArrow = (m_pButton[PAUSEBTN_LEFT] && m_pButton[PAUSEBTN_LEFT]->GetFlag(WF_HIGHLIGHT)) ||
                            (m_pButton[PAUSEBTN_RIGHT] && m_pButton[PAUSEBTN_RIGHT]->GetFlag(WF_HIGHLIGHT));
        // If an arrow is already highlighted it keeps the focus, as it may after a page turn made
        // with the mouse. Otherwise the focus goes to Exit.
        if (!bArrow)
            GotoControl(m_pButton[PAUSEBTN_EXIT]);
    }
    if (m_bWaiting)
    {
        // Yes starts the fade, which Render carries on. Any other final answer just ends the wait
        // and the menu goes on as before.
        if (m_Answer == DLG_ANSWER_FIRST)
        {
            if (m_pManager)
                m_pManager->ResetUserInput();
            m_bFading = TRUE;
            m_FadeAlpha = 0;
            m_bWaiting = FALSE;
        }
        else if (m_Answer != DLG_ANSWER_PENDING)
            m_bWaiting = FALSE;
        // Nothing below runs while the question is open, including the update in which the answer
        // arrives.
        return;
    }
    s32 Index = 0;
    if (m_pButton[PAUSEBTN_LOAD] && m_pButton[PAUSEBTN_LOAD]->GetFlag(WF_HIGHLIGHT))
        Index = 4;
    else if (m_pButton[PAUSEBTN_CAMERA] && m_pButton[PAUSEBTN_CAMERA]->GetFlag(WF_HIGHLIGHT))
        Index = 3;
    else if (m_pButton[PAUSEBTN_AUDIO] && m_pButton[PAUSEBTN_AUDIO]->GetFlag(WF_HIGHLIGHT))
        Index = 2;
    else if (m_pButton[PAUSEBTN_EXIT] && m_pButton[PAUSEBTN_EXIT]->GetFlag(WF_HIGHLIGHT))
        Index = 1;
    dlg_CursorSound(Index, &m_FocusIndex);

    // The range test keeps the index inside s_PauseScreens and lets PAUSEOPT_NONE fall through.
    if (m_Pending >= PAUSEOPT_AUDIO && m_Pending <= PAUSEOPT_LOAD)
    {
        // S refers to the static table, not to this dialog, so it can still be read after the
        // close. For Video, m_Pending is 2 and the row gives "options video pc" with 0x15.
        const pauseopt_screen& S = s_PauseScreens[m_Pending];
        m_Pending = PAUSEOPT_NONE;
        dlg_CloseSelf(this);
        pause_OpenScreen(S.pName, S.Flags);
        return;
    }
    pause_HighlightPageButtons(m_pManager, m_pUser, m_pButton[PAUSEBTN_LEFT], m_pButton[PAUSEBTN_RIGHT]);
}

void dlg_pause_options::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    g_PauseMgr.RenderPageArrows();
    ui_dialog::Render(x, y);
    optmenu_PauseTitle("IDS_OPTIONS_SCREEN");
    // The fade advances once per Render call, not by elapsed time, so its length depends on the
    // frame rate.
    if (!m_bFading || !m_pManager)
        return;
    // The cast loses nothing: the alpha drawn runs from 0 to 240 in steps of 16. The sixteenth
    // call draws 240, raises the value to 256 and goes on to the exit below.
    const qcolor Black(0, 0, 0, u8(m_FadeAlpha));
    m_pManager->RenderGouraudRect(dlg_VirtualRect(0, 0, 640, 480), Black, Black, Black, Black, 0);
    m_FadeAlpha += 16;
    if (m_FadeAlpha < 256)
        return;
    // The fade is complete: the level ends and the front end shows its main menu.
    m_bFading = FALSE;
    eng_SetBackColor(0xFF000000u);
    // The manager is reached through a member, so this has to come before the page is closed.
    m_pManager->SetInputResetMark();
    screens_GetShellHooks().EndLevelRun();
    // The page may be deleted in this call, so only globals are used after it.
    pause_ResumeAndClose(this);
    g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU);
}
