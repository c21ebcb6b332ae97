// The title screen's "press start" dialog, which hands over to the main menu
// at once, and the main menu: New, Continue (the most recent save), Load,
// Options, Quit after a yes/no confirmation, and the developer entries
// (Select level, Movie select) shown only with the developer switch.
// Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"

class dlg_mcmessage;

class dlg_press_start : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);

private:
    ui_win* m_pButton = nullptr;
};

// Pending actions of the main menu.
enum : s32
{
    MAINMENU_IDLE = 0,
    MAINMENU_QUIT_CONFIRM = 1,
    MAINMENU_CONTINUE = 2,
};

class dlg_main_menu : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnButton2(ui_win* pTarget) override;
    void Render(s32 x, s32 y) override;
    virtual void OpenYesNo(const char* pTitle, const char* pText, const qwchar* pYes, const qwchar* pNo,
                           qbool bFocusSecond, qbool bBackAnswers);

    s32 GetPending() const { return m_Pending; }
    s32 GetCursor() const { return m_Cursor; }
    ui_win* GetButton(s32 Id) const { return FindChild(Id); }

private:
    ui_win* m_pNew = nullptr;
    ui_win* m_pLoad = nullptr;
    ui_win* m_pOptions = nullptr;
    ui_win* m_pSelectLevel = nullptr;
    ui_win* m_pMovieSelect = nullptr;
    s32 m_Cursor = -1;
    dlg_mcmessage* m_pBox = nullptr;
    s32 m_Answer = 0;
    ui_win* m_pQuit = nullptr;
    ui_win* m_pContinue = nullptr;
    s32 m_Pending = MAINMENU_IDLE;
};
