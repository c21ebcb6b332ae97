// "front load game pc" and "save game pc".
#include "Support/Screens/Dialogs/dlg_LoadSave.h"

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_PcLooks.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"
#include "q_bitmap.h"
#include "q_plus.h"
#include "q_wstring.h"

namespace
{
enum : s32
{
    LOADPC_LIST = 0,
    LOADPC_LOAD = 1,
    LOADPC_DELETE = 2,
    LOADPC_CANCEL = 3,
    LOADPC_FRAME = 4,
};
const ui_control_template s_LoadGameControls[] = {
    {LOADPC_FRAME, "IDS_NULL", "frame2", -16, -16, 640, 480, 0, 0, 0, 0, 0x3},
    {LOADPC_LOAD, "IDS_LOAD_PC", "button", 430, 85, 80, 30, 0, 0, 1, 1, 0x1},
    {LOADPC_DELETE, "IDS_DELETE_PC", "button", 430, 135, 80, 30, 0, 1, 1, 1, 0x1},
    {LOADPC_CANCEL, "IDS_CANCEL_PC", "button", 430, 185, 80, 30, 0, 2, 1, 1, 0x1},
    {LOADPC_LIST, "IDS_NULL", "listbox", 30, 245, 550, 150, 0, 3, 1, 1, 0x1},
};
const ui_dialog_template s_LoadGameTemplate = {"IDS_LOAD_GAME_PC_SCREEN", 2, 4, 5, s_LoadGameControls};

enum : s32
{
    SAVEPC_LIST = 1,
    SAVEPC_QUICK = 2,
    SAVEPC_SAVE = 3,
    SAVEPC_CANCEL = 4,
};
const ui_control_template s_SaveGameControls[] = {
    {SAVEPC_QUICK, "IDS_QUICK_SAVE_PC", "button", 430, 85, 80, 30, 0, 1, 1, 1, 0x1},
    {SAVEPC_SAVE, "IDS_SAVE_PC", "button", 430, 125, 80, 30, 0, 2, 1, 1, 0x1},
    {SAVEPC_CANCEL, "IDS_CANCEL_PC", "button", 430, 165, 80, 30, 0, 3, 1, 1, 0x1},
    {SAVEPC_LIST, "IDS_NULL", "listbox", 30, 245, 550, 150, 0, 4, 1, 1, 0x1},
};
const ui_dialog_template s_SaveGameTemplate = {"IDS_BUY_SALE_SCREEN", 2, 6, 4, s_SaveGameControls};

// The preview: 200 x 150 with its top-left at (70, 85) of the screen.
constexpr s32 SAVEPC_PREVIEW_X = 70;
constexpr s32 SAVEPC_PREVIEW_Y = 85;
constexpr s32 SAVEPC_PREVIEW_W = 200;
constexpr s32 SAVEPC_PREVIEW_H = 150;

// The list of both screens: entries in the small font, no background of its own.
ui_listbox* savepc_FindList(ui_dialog& Dialog, s32 Id)
{
    ui_listbox* pList = dynamic_cast<ui_listbox*>(Dialog.FindChild(Id));
    if (pList)
    {
        pList->SetFont("small");
        pList->SetBackgroundColor(qcolor(0, 0, 0, 0));
    }
    return pList;
}

// The list entry of a save: its display name.
void savepc_AddSave(ui_listbox& List, s32 Slot)
{
    save_slot Info;
    if (!g_LoadSaveMgr.GetSlotInfo(Slot, &Info))
        return;
    Info.DisplayName[SAVE_DISPLAY_NAME_SIZE - 1] = 0;
    List.AddItem(qwstring(Info.DisplayName), Slot);
}

// Shows the picture of a save; true when one loaded.
qbool savepc_ShowPreview(s32 Slot)
{
    g_LoadSaveMgr.LoadThumbnail(Slot);
    return g_LoadSaveMgr.GetThumbnail() != nullptr;
}

// Lets go of the store's picture when this screen showed it.
void savepc_DropPreview(qbool& bShown)
{
    if (bShown)
        g_LoadSaveMgr.ReleaseThumbnail();
    bShown = FALSE;
}

// A request that ended with the screen still open (an overwrite declined, a
// save that could not be written, a load refused with its notice) is over
// once the store is idle and no box of its own lies over the screen.
bool savepc_RequestOver(const ui_dialog& Dialog)
{
    return g_LoadSaveMgr.GetState() == LSM_STATE_IDLE && g_UiMgr &&
           g_UiMgr->GetTopDialog(Dialog.GetUser()) == &Dialog;
}

void savepc_RenderPreview(const ui_dialog& Dialog, qbool bShown)
{
    const qbitmap* p = g_LoadSaveMgr.GetThumbnail();
    if (bShown && p)
        dlgpc_DrawPicture(Dialog, *p, SAVEPC_PREVIEW_X, SAVEPC_PREVIEW_Y, SAVEPC_PREVIEW_W, SAVEPC_PREVIEW_H,
                          g_LoadSaveMgr.GetThumbnailU(), g_LoadSaveMgr.GetThumbnailV());
}
} // namespace

// ---- "front load game pc" --------------------------------------------------------------------------

const ui_dialog_template* dlg_front_load_game_pc::GetTemplate()
{
    return &s_LoadGameTemplate;
}

dlg_front_load_game_pc::~dlg_front_load_game_pc()
{
    savepc_DropPreview(m_bHasPreview);
}

s32 dlg_front_load_game_pc::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                   const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pFrame = FindChild(LOADPC_FRAME);
    m_pLoad = FindChild(LOADPC_LOAD);
    m_pDelete = FindChild(LOADPC_DELETE);
    m_pCancel = FindChild(LOADPC_CANCEL);
    m_pList = savepc_FindList(*this, LOADPC_LIST);
    m_bPaused = g_PauseMgr.IsPaused();
    if (m_bPaused && m_pFrame)
        m_pFrame->SetFlag(WF_VISIBLE, FALSE);
    GotoControl(m_pLoad);
    g_LoadSaveMgr.Refresh();
    m_ShownCount = -1;
    m_LastSelection = -1;
    m_bLocked = FALSE;
    RefillList();
    return Result;
}

void dlg_front_load_game_pc::Destroy()
{
    savepc_DropPreview(m_bHasPreview);
    ui_dialog::Destroy();
}

void dlg_front_load_game_pc::RefillList()
{
    dlgpc_SetSelectable(m_pLoad, TRUE);
    dlgpc_SetSelectable(m_pDelete, TRUE);
    const s32 Count = g_LoadSaveMgr.GetSlotCount();
    if (m_pList && Count != m_ShownCount)
    {
        m_ShownCount = Count;
        m_pList->Clear();
        for (s32 i = 0; i < Count; i++)
            savepc_AddSave(*m_pList, i);
        if (m_pList->GetCount() > 0)
            m_pList->SetSelection(0);
        // The entries moved up: the picture follows the new selection.
        m_LastSelection = -1;
        savepc_DropPreview(m_bHasPreview);
    }
    if (m_ShownCount <= 0)
    {
        dlgpc_SetSelectable(m_pLoad, FALSE);
        dlgpc_SetSelectable(m_pDelete, FALSE);
    }
}

// While a load is asked for its buttons cannot be chosen; a load that did
// not happen gives them back (RefillList keeps Load and Delete locked
// without saves), so the pointer can leave by Cancel as the keys by Back.
void dlg_front_load_game_pc::LockButtons()
{
    m_bLocked = TRUE;
    dlgpc_SetSelectable(m_pLoad, FALSE);
    dlgpc_SetSelectable(m_pDelete, FALSE);
    dlgpc_SetSelectable(m_pCancel, FALSE);
}

void dlg_front_load_game_pc::Leave()
{
    if (m_bPaused)
        dlgpc_CloseToPauseOptions(this);
    else
    {
        dlg_CloseSelf(this);
        g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU);
    }
}

void dlg_front_load_game_pc::OnAccept(ui_win* pTarget)
{
    if (g_LoadSaveMgr.GetState() != LSM_STATE_IDLE || !pTarget)
        return;
    const s32 Selection = m_pList ? m_pList->GetSelection() : -1;
    if (pTarget == m_pCancel)
    {
        dlg_PlaySound("OptionSelect");
        Leave();
    }
    else if (pTarget == m_pLoad)
    {
        dlg_PlaySound("OptionSelect");
        if (Selection >= 0)
            g_LoadSaveMgr.RequestLoad(Selection);
        LockButtons();
    }
    else if (pTarget == m_pDelete)
    {
        dlg_PlaySound("OptionSelect");
        if (Selection >= 0)
            g_LoadSaveMgr.RequestDelete(Selection);
    }
    else if (pTarget == m_pList)
        dlg_PlaySound("OptionSelect");
}

void dlg_front_load_game_pc::OnBack(ui_win*)
{
    dlg_PlaySound("OptionSelect");
    Leave();
}

void dlg_front_load_game_pc::OnUpdate(ui_win*, f32)
{
    const s32 Selection = m_pList ? m_pList->GetSelection() : -1;
    if (Selection != -1 && Selection != m_LastSelection)
    {
        m_bHasPreview = savepc_ShowPreview(Selection);
        m_LastSelection = Selection;
    }
    g_LoadSaveMgr.Update();
    const s32 State = g_LoadSaveMgr.GetState();
    if (State == LSM_STATE_LOADED)
    {
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
        const screens_shell_hooks& Shell = screens_GetShellHooks();
        const qbool bLevelRuns = Shell.IsLevelRunning();
        // A save of the level that is loaded now comes back in place at the
        // next logic step: the level it names, or with none its chapter's own
        // level when that is the one running.
        const char* pSaveLevel = g_FrontEndMgr.GetSaveLevel();
        const bool bSameLevel = pSaveLevel[0] ? q_stricmp(pSaveLevel, g_GameState.GetLevelName()) == 0
                                              : !g_GameState.IsOutsideStory() &&
                                                    g_FrontEndMgr.GetSaveChapter() == g_FrontEndMgr.GetCurrentChapter();
        if (bLevelRuns && bSameLevel)
        {
            g_FrontEndMgr.EndSaveHandOver();
            dlgpc_CloseAndResume(this);
            g_Hud.Reset();
            return;
        }
        // Another level: the running one ends and the front end loads the
        // save's level, which restores the state once loaded. The restore is
        // not asked for here while a level still runs: a logic step before
        // the level ends would put the save into the wrong level.
        if (!bLevelRuns)
            g_GameState.SetRestorePending(TRUE);
        Shell.EndLevelRun();
        g_FrontEndMgr.SetState(FE_STATE_LEAVE);
        g_FrontEndMgr.SetFinished(TRUE);
        dlgpc_CloseAndResume(this);
        g_Hud.Reset();
        Shell.SetBlackOut(TRUE);
        g_Hud.BlackOutScreen();
        return;
    }
    if (State == LSM_STATE_DELETED)
    {
        RefillList();
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
    }
    if (m_bLocked && savepc_RequestOver(*this))
    {
        m_bLocked = FALSE;
        dlgpc_SetSelectable(m_pCancel, TRUE);
        RefillList();
    }
}

void dlg_front_load_game_pc::Render(s32 x, s32 y)
{
    if (m_bPaused)
        g_PauseMgr.RenderDialogFrame(0);
    else
        dlgpc_RenderFrontShade();
    ui_dialog::Render(x, y);
    dlgpc_RenderTitle("IDS_LOAD_GAME_PC");
    savepc_RenderPreview(*this, m_bHasPreview);
    dlgpc_HighlightAround(m_pList);
}

// ---- "save game pc" ----------------------------------------------------------------------------------

const ui_dialog_template* dlg_save_game_pc::GetTemplate()
{
    return &s_SaveGameTemplate;
}

dlg_save_game_pc::~dlg_save_game_pc()
{
    savepc_DropPreview(m_bHasPreview);
}

s32 dlg_save_game_pc::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                             const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pQuickSave = FindChild(SAVEPC_QUICK);
    m_pSave = FindChild(SAVEPC_SAVE);
    m_pCancel = FindChild(SAVEPC_CANCEL);
    m_pList = savepc_FindList(*this, SAVEPC_LIST);
    GotoControl(m_pQuickSave);
    g_LoadSaveMgr.Refresh();
    m_LastSelection = -1;
    m_bLocked = FALSE;
    RefillList();
    return Result;
}

void dlg_save_game_pc::Destroy()
{
    savepc_DropPreview(m_bHasPreview);
    ui_dialog::Destroy();
}

void dlg_save_game_pc::RefillList()
{
    if (!m_pList)
        return;
    m_pList->AddItem(g_StringMgr.GetString("ui", "IDS_NEW_GAME"), -1);
    const s32 Count = g_LoadSaveMgr.GetSlotCount();
    for (s32 i = 0; i < Count; i++)
        savepc_AddSave(*m_pList, i);
    m_pList->SetSelection(0);
}

// While a save is asked for (and its overwrite question is open) the buttons
// cannot be chosen; a save that did not happen (the overwrite declined, the
// file not written) gives them back, so the pointer can leave by Cancel as
// the keys by Back.
void dlg_save_game_pc::LockButtons(qbool bOn)
{
    m_bLocked = bOn;
    dlgpc_SetSelectable(m_pQuickSave, !bOn);
    dlgpc_SetSelectable(m_pSave, !bOn);
    dlgpc_SetSelectable(m_pCancel, !bOn);
}

void dlg_save_game_pc::OnAccept(ui_win* pTarget)
{
    if (g_LoadSaveMgr.GetState() != LSM_STATE_IDLE || !pTarget)
        return;
    if (pTarget == m_pQuickSave)
    {
        dlg_PlaySound("OptionSelect");
        g_LoadSaveMgr.RequestSave(0, TRUE);
        save_pedestal_GetEntries().ReactivateCurrent();
        LockButtons(TRUE);
    }
    else if (pTarget == m_pSave)
    {
        dlg_PlaySound("OptionSelect");
        const s32 Selection = m_pList ? m_pList->GetSelection() : -1;
        if (Selection < 0)
            return;
        // Entry 0 is a new save; entry k overwrites save k - 1.
        const s32 Slot = Selection == 0 ? g_LoadSaveMgr.GetSlotCount() : Selection - 1;
        g_LoadSaveMgr.RequestSave(Slot, FALSE);
        save_pedestal_GetEntries().ReactivateCurrent();
        LockButtons(TRUE);
    }
    else if (pTarget == m_pCancel)
    {
        dlg_PlaySound("OptionSelect");
        dlgpc_CloseAndResume(this);
    }
    else if (pTarget == m_pList)
        dlg_PlaySound("OptionSelect");
}

void dlg_save_game_pc::OnBack(ui_win*)
{
    dlg_PlaySound("OptionSelect");
    dlgpc_CloseAndResume(this);
}

void dlg_save_game_pc::OnUpdate(ui_win*, f32)
{
    const s32 Selection = m_pList ? m_pList->GetSelection() : -1;
    if (Selection == 0)
    {
        savepc_DropPreview(m_bHasPreview);
        m_LastSelection = 0;
    }
    else if (Selection > 0 && Selection != m_LastSelection)
    {
        m_bHasPreview = savepc_ShowPreview(Selection - 1);
        m_LastSelection = Selection;
    }
    g_LoadSaveMgr.Update();
    if (g_LoadSaveMgr.GetState() == LSM_STATE_SAVED)
    {
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
        dlgpc_CloseAndResume(this);
        return;
    }
    if (m_bLocked && savepc_RequestOver(*this))
        LockButtons(FALSE);
}

void dlg_save_game_pc::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    if (g_UiMgr)
    {
        const qcolor Black(0, 0, 0, 128), Grey(65, 65, 65, 128);
        // Corners: top-left, bottom-left, bottom-right, top-right.
        g_UiMgr->RenderGouraudRect(dlg_VirtualRect(0, 0, 640, 480), Black, Black, Grey, Grey, 0);
    }
    ui_dialog::Render(x, y);
    dlgpc_RenderTitle("IDS_SAVE_GAME_PC");
    savepc_RenderPreview(*this, m_bHasPreview);
    dlgpc_HighlightAround(m_pList);
}
