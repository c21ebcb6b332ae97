// "press start" and "main menu".
#include "Support/Screens/Dialogs/dlg_MainMenu.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Base/GameState/GameState.h"

namespace
{
// The label is a string id, and the button's id is the 0 that Create looks up with FindChild.
const ui_control_template s_PressStartControls[] = {
    {0, "IDS_PRESS_START", "button", 0, 224, 640, 30, 0, 0, 1, 1, 0x1},
};
const ui_dialog_template s_PressStartTemplate = {"IDS_PRESS_START_SCREEN", 1, 9, 1, s_PressStartControls};

// Button ids of the main menu.
enum : s32
{
    // These ids are what FindChild takes, and they do not follow the order on screen: Continue has
    // id 4 but stands at the top. MAINMENU_CONTINUE_ID is a button, while MAINMENU_CONTINUE in the
    // header is a pending action with the value 2.
    MAINMENU_NEW = 0,
    MAINMENU_LOAD = 1,
    MAINMENU_OPTIONS = 2,
    MAINMENU_QUIT = 3,
    MAINMENU_CONTINUE_ID = 4,
    MAINMENU_SELECT_LEVEL = 5,
    MAINMENU_MOVIE_SELECT = 6,
};

// Rows run from top to bottom, 20 units apart from 269 to 349. The two developer entries start 40
// lower, at 389, so hiding them leaves no hole in the list.
const ui_control_template s_MainMenuControls[] = {
    {MAINMENU_CONTINUE_ID, "IDS_MAIN_MENU_CONTINUE", "button", 0, 269, 600, 30, 0, 0, 1, 1, 0x1},
    {MAINMENU_NEW, "IDS_MAIN_MENU_NEW", "button", 0, 289, 600, 30, 0, 1, 1, 1, 0x1},
    {MAINMENU_LOAD, "IDS_MAIN_MENU_LOAD", "button", 0, 309, 600, 30, 0, 2, 1, 1, 0x1},
    {MAINMENU_OPTIONS, "IDS_MAIN_MENU_OPTIONS", "button", 0, 329, 600, 30, 0, 3, 1, 1, 0x1},
    {MAINMENU_QUIT, "IDS_QUIT", "button", 0, 349, 600, 30, 0, 4, 1, 1, 0x1},
    {MAINMENU_SELECT_LEVEL, "IDS_MAIN_MENU_SELECT_LEVEL", "button", 0, 389, 600, 30, 0, 5, 1, 1, 0x1},
    {MAINMENU_MOVIE_SELECT, "IDS_MOVIE_SELECT", "button", 0, 409, 600, 30, 0, 6, 1, 1, 0x1},
};
// The 7 is the number of rows in the control table and has to change with it.
const ui_dialog_template s_MainMenuTemplate = {"IDS_MAIN_MENU", 1, 9, 7, s_MainMenuControls};
} // namespace

// ---- "press start" --------------------------------------------------------------------------

const ui_dialog_template* dlg_press_start::GetTemplate()
{
    return &s_PressStartTemplate;
}

// Builds the dialog only to leave it again: the button takes the focus and is hidden, and the
// front end is told to move on before the player can press anything.
s32 dlg_press_start::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                            const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pButton = FindChild(0);
    GotoControl(m_pButton);
    dlg_HideControl(m_pButton);
    // The front end's next step closes this and opens the main menu.
    g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU);
    return Result;
}

// ---- "main menu" -------------------------------------------------------------------------------

const ui_dialog_template* dlg_main_menu::GetTemplate()
{
    return &s_MainMenuTemplate;
}

// Looks up the buttons, resets the pending action and its answer, then brings inventory, HUD,
// volumes and save list to a fresh state. The base Create has to run first, because FindChild
// needs the controls it makes.
s32 dlg_main_menu::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                          const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pNew = FindChild(MAINMENU_NEW);
    m_pLoad = FindChild(MAINMENU_LOAD);
    m_pOptions = FindChild(MAINMENU_OPTIONS);
    m_pSelectLevel = FindChild(MAINMENU_SELECT_LEVEL);
    m_pMovieSelect = FindChild(MAINMENU_MOVIE_SELECT);
    m_pContinue = FindChild(MAINMENU_CONTINUE_ID);
    GotoControl(m_pNew);
    // The developer entries show only with the developer switch.
    if (!screens_GetShellHooks().IsDevMode())
    {
        dlg_HideControl(m_pSelectLevel);
        dlg_HideControl(m_pMovieSelect);
        // With the pointers cleared, OnAccept's table cannot match these entries, since it turns a
        // null target away first.
        m_pSelectLevel = nullptr;
        m_pMovieSelect = nullptr;
    }
    m_pQuit = FindChild(MAINMENU_QUIT);
    m_Cursor = 0; // New, which the menu opens on
    m_Answer = 0;
    m_pBox = nullptr;
    m_Pending = MAINMENU_IDLE;

    // This happens each time the menu is created, so whatever the inventory and HUD held before is
    // gone once the menu is up.
    g_WembleInventory.Reset();
    g_Hud.Reset();
    // The settings hold percentages and the audio manager takes fractions: 70 becomes 0.7.
    g_AudioMgr.SetSfxVolume(g_GameState.m_SfxVolume * 0.01f);
    g_AudioMgr.SetMusicVolume(g_GameState.m_MusicVolume * 0.01f);
    g_AudioMgr.SetDialogVolume(g_GameState.m_VoiceVolume * 0.01f);

    // With no save on disk, Continue and Load stay in sight but the focus skips them.
    g_LoadSaveMgr.Refresh();
    if (g_LoadSaveMgr.GetSlotCount() == 0)
    {
        if (m_pContinue)
            m_pContinue->SetFlag(WF_STATIC, TRUE);
        if (m_pLoad)
            m_pLoad->SetFlag(WF_STATIC, TRUE);
    }
    return Result;
}

void dlg_main_menu::Render(s32 x, s32 y)
{
    ui_dialog::Render(x, y);
}

// The second button acts as accept, so it also obeys the pending check there.
void dlg_main_menu::OnButton2(ui_win* pTarget)
{
    OnAccept(pTarget);
}

void dlg_main_menu::OnAccept(ui_win* pTarget)
{
    // One action runs at a time: while the quit question or a continue is pending, the other
    // entries do nothing. The null test also keeps a missing button's null pointer from counting
    // as a match.
    if (m_Pending != MAINMENU_IDLE || pTarget == nullptr)
        return;
    // The entries that hand over to a front-end state (New also ends the front end).
    const struct
    {
        ui_win* pButton;
        s32 State;
    } Entries[] = {
        {m_pNew, FE_STATE_NEW_GAME},
        {m_pLoad, FE_STATE_LOAD_GAME},
        {m_pOptions, FE_STATE_OPTIONS},
        {m_pSelectLevel, FE_STATE_LEVEL_SELECT},
        {m_pMovieSelect, FE_STATE_MOVIE_SELECT},
    };
    // A match returns at once, so only Continue and Quit, which wait for a result in OnUpdate, get
    // past the loop.
    for (const auto& E : Entries)
        if (pTarget == E.pButton)
        {
            dlg_PlaySound("OptionSelect");
            if (pTarget == m_pNew)
                g_FrontEndMgr.SetFinished(TRUE);
            g_FrontEndMgr.SetState(E.State);
            return;
        }
    if (pTarget == m_pContinue)
    {
        dlg_PlaySound("OptionSelect");
        // Continue asks for entry 0 and only marks the action here; OnUpdate drives the load and
        // leaves the menu.
        g_LoadSaveMgr.RequestLoad(0);
        m_Pending = MAINMENU_CONTINUE;
    }
    else if (pTarget == m_pQuit)
    {
        dlg_PlaySound("OptionSelect");
        // The null labels become the standard Yes and No, and the focus starts on the second one,
        // No, so a repeated press does not quit.
        OpenYesNo("", "IDS_QUIT_CONFIRMATION", nullptr, nullptr, TRUE, FALSE);
        m_Pending = MAINMENU_QUIT_CONFIRM;
    }
}

void dlg_main_menu::OnUpdate(ui_win*, f32)
{
    // Index 0 is New, which is what Create puts in m_Cursor; the two must stay in step.
    ui_win* const Choices[3] = {m_pNew, m_pLoad, m_pOptions};
    dlg_CursorSound(dlg_FocusIndex(Choices, 3, -1), &m_Cursor);

    if (m_Pending == MAINMENU_QUIT_CONFIRM)
    {
        // Yes is passed as the first label, so the first answer means quit. A pending answer
        // matches neither branch and is looked at again on the next update; any other answer frees
        // the menu.
        if (m_Answer == DLG_ANSWER_FIRST)
        {
            g_FrontEndMgr.SetFinished(TRUE);
            screens_GetShellHooks().RequestAppQuit();
            m_Pending = MAINMENU_IDLE;
        }
        else if (m_Answer != DLG_ANSWER_PENDING)
            m_Pending = MAINMENU_IDLE;
    }
    else if (m_Pending == MAINMENU_CONTINUE)
    {
        // The state is read right after this update. Anything but a loaded save sets the menu back
        // to idle, so its entries respond again.
        g_LoadSaveMgr.Update();
        if (g_LoadSaveMgr.GetState() == LSM_STATE_LOADED)
        {
            g_GameState.SetRestorePending(TRUE);
            screens_GetShellHooks().EndLevelRun();
            g_FrontEndMgr.SetState(FE_STATE_LEAVE);
            g_FrontEndMgr.SetFinished(TRUE);
            // Cleared before SetPaused, which closes this dialog, so no member is written after
            // that.
            m_Pending = MAINMENU_IDLE;
            // Resuming closes the top dialog, which is this menu: it is not
            // closed a second time (that would close whatever lies under it).
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
            dlg_CloseSelf(this);
        }
        else
            m_Pending = MAINMENU_IDLE;
    }
}

// Shows the question and returns at once. The box writes its answer to m_Answer, which OnUpdate
// polls, so this dialog has to outlive the box.
void dlg_main_menu::OpenYesNo(const char* pTitle, const char* pText, const qwchar* pYes, const qwchar* pNo,
                              qbool bFocusSecond, qbool bBackAnswers)
{
    if (!pYes)
        pYes = g_StringMgr.GetString("ui", "IDS_YES");
    if (!pNo)
        pNo = g_StringMgr.GetString("ui", "IDS_NO");
    m_pBox = dlg_OpenQuestionBox(m_pUser, m_pBox, m_Answer);
    if (!m_pBox)
        return;
    const qwstring Title(pTitle ? pTitle : "");
    // The body is looked up as a string id, while the title above is used as literal text.
    const qwchar* pBody = g_StringMgr.GetString("ui", pText ? pText : "");
    m_pBox->OpenYesNo(Title.Get(), pYes, pNo, pBody, qcolor(200, 200, 200, 255), &m_Answer, bFocusSecond,
                      bBackAnswers);
}
