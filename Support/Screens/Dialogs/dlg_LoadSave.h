// The PC save-game screens: "front load game pc" lists the saves newest
// first with the picture of the selected one and loads or deletes it (from
// the main menu or the pause options, drawn to match); "save game pc",
// opened by a save pedestal's pause page, makes a new save, overwrites a
// listed one after the store's confirmation, or quick-saves into slot 0.
// The store (g_LoadSaveMgr) owns the files, the list, the boxes and the
// picture; the screens forward choices and react to its state.
// Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"

class ui_listbox;

class dlg_front_load_game_pc : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_front_load_game_pc() override;
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Destroy() override;
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    virtual void RefillList();

    ui_listbox* GetList() const { return m_pList; }
    ui_win* GetLoadButton() const { return m_pLoad; }
    ui_win* GetDeleteButton() const { return m_pDelete; }
    ui_win* GetCancelButton() const { return m_pCancel; }
    ui_win* GetFrame() const { return m_pFrame; }
    s32 GetShownCount() const { return m_ShownCount; }
    s32 GetPreviewSelection() const { return m_LastSelection; }

private:
    void Leave();
    void LockButtons();

    ui_win* m_pFrame = nullptr;
    ui_win* m_pLoad = nullptr;
    ui_win* m_pDelete = nullptr;
    ui_win* m_pCancel = nullptr;
    ui_listbox* m_pList = nullptr;
    s32 m_ShownCount = -1;
    s32 m_LastSelection = -1;
    qbool m_bPaused = FALSE;
    qbool m_bHasPreview = FALSE;
    qbool m_bLocked = FALSE;
};

class dlg_save_game_pc : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_save_game_pc() override;
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Destroy() override;
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    virtual void RefillList();

    ui_listbox* GetList() const { return m_pList; }
    ui_win* GetQuickSaveButton() const { return m_pQuickSave; }
    ui_win* GetSaveButton() const { return m_pSave; }
    ui_win* GetCancelButton() const { return m_pCancel; }
    qbool HasPreview() const { return m_bHasPreview; }

private:
    void LockButtons(qbool bOn);

    ui_win* m_pQuickSave = nullptr;
    ui_win* m_pSave = nullptr;
    ui_win* m_pCancel = nullptr;
    ui_listbox* m_pList = nullptr;
    s32 m_LastSelection = -1;
    qbool m_bHasPreview = FALSE;
    qbool m_bLocked = FALSE;
};
