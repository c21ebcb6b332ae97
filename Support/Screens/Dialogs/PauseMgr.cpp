// The pause manager: its bitmaps, the sixteen pause dialog classes, the
// chapter's summary totals, pausing and resuming, the page update, the shared
// dialog frame and page arrows.
#include "Support/Screens/Dialogs/PauseMgr.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "Support/Screens/Dialogs/dlg_Controls.h"
#include "Support/Screens/Dialogs/dlg_Inventory.h"
#include "Support/Screens/Dialogs/dlg_LoadSave.h"
#include "Support/Screens/Dialogs/dlg_OptAudio.h"
#include "Support/Screens/Dialogs/dlg_Performance.h"
#include "Support/Screens/Dialogs/dlg_QuestLog.h"
#include "Support/Screens/Dialogs/dlg_Video.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/Dialogs/dlg_PickLock.h"
#include "Support/Screens/Dialogs/dlg_Summary.h"
#include "Support/Screens/Dialogs/dlg_TextBox.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"

namespace
{
// The position in this table is the bitmap's identity: Init loads entry i into m_PauseBitmaps[i],
// and the PAUSE_BMP_ constants are indices into it. Entry 20 is LadyBug1, 37 the lit left arrow,
// 39 the main frame and 40 the lit right arrow, so inserting or reordering a name shifts what
// those constants draw. A list shorter than PAUSE_BITMAP_COUNT would still compile and leave null
// names at its end.
const char* const s_PauseBitmaps[PAUSE_BITMAP_COUNT] = {
    "AntidotePotion_Icon.qbmp", "Badges_Staff1.qbmp",        "Badges_Staff2.qbmp",        "Badges_Staff3.qbmp",
    "Badges_StaffJump1.qbmp",   "Badges_StaffJump2.qbmp",    "Badges_StaffJump3.qbmp",    "Badges_Glinder1.qbmp",
    "Badges_Glinder2.qbmp",     "Badges_Glinder3.qbmp",      "Badges_GlinderJump1.qbmp",  "Badges_GlinderJump2.qbmp",
    "Badges_GlinderJump3.qbmp", "Badges_Stones1.qbmp",       "Badges_Stones2.qbmp",       "Badges_Stones3.qbmp",
    "couragePoints_Icon.qbmp",  "oakwater_icon.qbmp",        "HealthPotion_Icon.qbmp",    "HighLight.qbmp",
    "LadyBug1.qbmp",            "LadyBug2.qbmp",             "LadyBugFly.qbmp",           "MedChest_1.qbmp",
    "MedChest_2.qbmp",          "MedChest_3.qbmp",           "QuestBox_arrowHLDown.qbmp", "QuestBox_arrowHLUp.qbmp",
    "QuestBox_Portal.qbmp",     "QuestBox_Text.qbmp",        "rockBag_1.qbmp",            "rockBag_2.qbmp",
    "rockBag_3.qbmp",           "SilverPennyChest_Icon.qbmp", "SkeletonKey_Icon.qbmp",    "Ui_DownArrowLit.qbmp",
    "Ui_DownArrowUnLit.qbmp",   "Ui_LeftArrowLit.qbmp",      "Ui_LeftArrowUnLit.qbmp",    "Ui_mainFrame512.qbmp",
    "Ui_RightArrowLit.qbmp",    "Ui_RightArrowUnLit.qbmp",   "Ui_UpArrowLit.qbmp",        "Ui_UpArrowUnLit.qbmp",
    "Vigor_Icon.qbmp",
};

// Indexed like the table above, in step with m_LockPickBitmaps; a reordered name changes what
// GetLockPickBitmap returns for the same index.
const char* const s_LockPickBitmaps[LOCKPICK_BITMAP_COUNT] = {
    "CoverBackgroundPlate.qbmp",  "GameTimerPlate.qbmp",        "HighLight.qbmp",
    "LockPickBack.qbmp",          "LockPickback_gameCorners.qbmp", "Pendulum_BG.qbmp",
    "Pendulum_needle.qbmp",       "Pendulum_Section1Green.qbmp", "Pendulum_Section1Red.qbmp",
    "Pendulum_Section2Green.qbmp", "Pendulum_Section2Red.qbmp",  "Pendulum_Section3Green.qbmp",
    "Pendulum_Section3Red.qbmp",  "Pendulum_Section4Green.qbmp", "Pendulum_Section4Red.qbmp",
    "Pendulum_Section5Green.qbmp", "Pendulum_Section5Red.qbmp",  "Pendulum_Section6Green.qbmp",
    "Pendulum_Section6Red.qbmp",  "Spinney_BG.qbmp",            "Spinney_GearBG.qbmp",
    "Spinney_GearFrontPlate.qbmp", "Spinney_GreenLine.qbmp",    "Spinney_RedLine.qbmp",
    "Spinney_Piece1Green.qbmp",   "Spinney_Piece1Red.qbmp",     "Spinney_Piece2Green.qbmp",
    "Spinney_Piece2Red.qbmp",     "Spinney_Piece3Green.qbmp",   "Spinney_Piece3Red.qbmp",
    "Spinney_Piece4Green.qbmp",   "Spinney_Piece4Red.qbmp",     "Spinney_Piece5Green.qbmp",
    "Spinney_Piece5Red.qbmp",     "Spinney_Piece6Green.qbmp",   "Spinney_Piece6Red.qbmp",
    "TimerSliderArrows.qbmp",     "WackaMole2_BG.qbmp",         "WackaMole2_OffGrayL.qbmp",
    "WackaMole2_OffR.qbmp",       "Wackamole2_OnGrayL.qbmp",    "Wackamole2_OnGreenL.qbmp",
    "WackaMole2_OnR.qbmp",        "WackaMole2_OnRedL.qbmp",     "WackaMole_BG.qbmp",
    "WackaMole_DoorsGreen.qbmp",  "WackaMole_DoorsGrey.qbmp",   "WackaMole_DoorsRed.qbmp",
    "WackAMole_RingHL.qbmp",
};

// The pause dialog classes in registration order; a page not built yet keeps
// its slot with no creator.
const dlg_class_slot s_PauseClasses[] = {
    {"pause summary", dlg_pause_summary::GetTemplate(), dlg_Creator<dlg_pause_summary>},
    {"pause options", dlg_pause_options::GetTemplate(), dlg_Creator<dlg_pause_options>},
    {"pause inventory", dlg_pause_inventory::GetTemplate(), dlg_Creator<dlg_pause_inventory>},
    {"pause questlog", dlg_pause_questlog::GetTemplate(), dlg_Creator<dlg_pause_questlog>},
    {"message", dlg_message::GetTemplate(), dlg_Creator<dlg_message>},
    {"pick lock", dlg_pickLock::GetTemplate(), dlg_Creator<dlg_pickLock>},
    {"options audio", dlg_OptAudio::GetTemplate(), dlg_Creator<dlg_OptAudio>},
    {"options camera", dlg_OptCamera::GetTemplate(), dlg_Creator<dlg_OptCamera>},
    {"text box", dlg_TextBox::GetTemplate(), dlg_Creator<dlg_TextBox>},
    {"save game pc", dlg_save_game_pc::GetTemplate(), dlg_Creator<dlg_save_game_pc>},
    {"options video pc", dlg_video_base::GetTemplate(), dlg_Creator<dlg_options_video_pc>},
    {"options controls menu", dlg_OptControlsMenu::GetTemplate(), dlg_Creator<dlg_OptControlsMenu>},
    {"options keyboard controls", dlg_options_keyboard_controls::GetTemplate(),
     dlg_Creator<dlg_options_keyboard_controls>},
    {"options gamepad controls", dlg_options_gamepad_controls::GetTemplate(),
     dlg_Creator<dlg_options_gamepad_controls>},
    {"options performance pc", dlg_performance_base::GetTemplate(), dlg_Creator<dlg_options_performance_pc>},
    {"quick tips pc", dlg_quick_tips_pc::GetTemplate(), dlg_Creator<dlg_quick_tips_pc>},
};

// The dialog of each page (index = page), with its opening flags.
struct pause_page
{
    // Spelled exactly as in s_PauseClasses, since UpdatePage hands this name to pause_OpenScreen
    // to pick the dialog. Page 0 has no name because UpdatePage opens pages 1 to 11 only; the
    // pop-up, page 12, has no row here and takes a branch of its own.
    const char* pName;
    u32 Flags;
};
const pause_page s_Pages[12] = {
    {nullptr, 0},           {"text box", 5},       {"pause summary", 5}, {"pause inventory", 5},
    {"pick lock", 5},       {"pause questlog", 5}, {"pause options", 0x15}, {"pause inventory", 5},
    {"pause summary", 5},   {"save game pc", 5},   {"text box", 5},      {"quick tips pc", 5},
};

// Added by SetPaused each time it pauses the game; turning from one open page to another adds
// none, and neither does OpenPage.
constexpr s32 PAUSE_NEW_LADYBUGS = 3;

// pBitmaps and ppNames run in parallel and both need at least Count entries. A failed load is
// logged and the loop goes on, so one missing file costs one picture and not the set; pCode serves
// only to mark the log line.
void pause_LoadSet(qbitmap* pBitmaps, const char* const* ppNames, s32 Count, const char* pFolder, const char* pCode)
{
    for (s32 i = 0; i < Count; i++)
    {
        // Only a loaded bitmap is registered. One that failed keeps no VRAM id, which is what
        // BindBitmap and pause_KillSet test before they use a slot.
        if (pBitmaps[i].Load(g_RscMgr.MakePath(ppNames[i], pFolder)))
            vram_Register(&pBitmaps[i]);
        else
            q_DebugMsg("Pause_Mgr::Init: Error loading (%s) [%s]\n", pCode, ppNames[i]);
    }
}

// Undoes pause_LoadSet, including for a set that loaded only in part.
void pause_KillSet(qbitmap* pBitmaps, s32 Count)
{
    for (s32 i = 0; i < Count; i++)
    {
        // Unregistering comes before Kill, while the bitmap still holds the id it was registered
        // under; an id of 0 means there is no registration to undo.
        if (pBitmaps[i].GetVRAMID() != 0)
            vram_Unregister(&pBitmaps[i]);
        // Runs for unregistered slots too, so the whole array ends in the same state.
        pBitmaps[i].Kill();
    }
}

// Does nothing until both the UI manager and its user exist, so pausing and resuming need no check
// of their own.
void pause_EnableUser(qbool bOn)
{
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EnableUser(g_UiUser, bOn);
}
} // namespace

// An index outside 0 to 44 gives nullptr, so a caller can walk the table until the name runs out.
const char* pause_GetBitmapName(s32 Index)
{
    return Index >= 0 && Index < PAUSE_BITMAP_COUNT ? s_PauseBitmaps[Index] : nullptr;
}

const char* pause_GetLockPickBitmapName(s32 Index)
{
    return Index >= 0 && Index < LOCKPICK_BITMAP_COUNT ? s_LockPickBitmaps[Index] : nullptr;
}

// Hands out the static table itself, not a copy: the caller reads it and must not free it.
s32 pause_GetClassSlots(const dlg_class_slot** ppOut)
{
    *ppOut = s_PauseClasses;
    return s32(sizeof(s_PauseClasses) / sizeof(s_PauseClasses[0]));
}

// ---- life --------------------------------------------------------------------------------------

Pause_Mgr g_PauseMgr;

// The return value is the drop in free memory across the call, so the work to be counted has to
// stay between the two q_MemGetFree readings.
u32 Pause_Mgr::Init()
{
    qcontext Scope("Pause_Mgr::Init");
    const s64 Before = q_MemGetFree();
    m_bInitialised = TRUE;
    m_Page = 0;
    m_PreviousPage = 0;
    m_TreasureChests = m_CouragePoints = m_MainQuests = m_SilverPennies = 0;
    m_bPopUpOpen = m_bPopUpRequested = FALSE;
    pause_LoadSet(m_PauseBitmaps, s_PauseBitmaps, PAUSE_BITMAP_COUNT, "UI", "UI1002");
    pause_LoadSet(m_LockPickBitmaps, s_LockPickBitmaps, LOCKPICK_BITMAP_COUNT, "LockPick", "LOCKPIC1003");
    // UpdatePage opens its dialogs by the names registered here, so this has to happen before the
    // first page is shown.
    dlg_RegisterClasses(g_UiMgr, s_PauseClasses, s32(sizeof(s_PauseClasses) / sizeof(s_PauseClasses[0])),
                        "Pause_Mgr::Init");
    // A first reading of the screen size; UpdatePage compares against it and refreshes the four
    // values when the resolution changes.
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    m_ScreenW = f32(W);
    m_ScreenH = f32(H);
    m_CentreX = m_ScreenW * 0.5f;
    m_CentreY = m_ScreenH * 0.5f;
    const s64 After = q_MemGetFree();
    // With 1000 bytes free before and 400 after, the result is 600. If free memory did not shrink
    // the answer is 0, since a negative difference cast to u32 would come out as a huge number.
    return Before > After ? u32(Before - After) : 0;
}

void Pause_Mgr::Kill()
{
    m_bInitialised = FALSE;
    pause_KillSet(m_PauseBitmaps, PAUSE_BITMAP_COUNT);
    pause_KillSet(m_LockPickBitmaps, LOCKPICK_BITMAP_COUNT);
    ladybug_sprite_list::Clear();
}

// "summary.txt": a typed text file; the first record of its section
// "ItemCounts" (any letter case) gives the level's totals, fields by name in
// any order, each a whole number ("d"):
//   [ ItemCounts : 1 ]
//   { TreasureChestsCount:d CouragePtsCount:d MainQuestCount:d TotalSPThisLevel:d }
//   4 120 2 30
// A missing field reads 0; a negative one reads 0 (logged); other sections
// are skipped, and so is a second "ItemCounts" section (logged).
bool Pause_Mgr::ReadSummaryFile(const char* pPath)
{
    // Cleared before the first way out, so that a level with no file, or one that cannot be read,
    // does not keep the totals of the level before it.
    m_TreasureChests = m_CouragePoints = m_MainQuests = m_SilverPennies = 0;
    // A level without the file has no counts: not an error.
    if (!dlg_FileExists(pPath))
        return false;
    text_in In;
    if (!In.OpenFile(pPath))
        return false;
    struct count
    {
        const char* pField;
        s32* pValue;
    };
    // Ties each field name to the member it fills. A new total needs a row here and a place in the
    // reset at the top of the function.
    const count Counts[] = {
        {"TreasureChestsCount", &m_TreasureChests},
        {"CouragePtsCount", &m_CouragePoints},
        {"MainQuestCount", &m_MainQuests},
        {"TotalSPThisLevel", &m_SilverPennies},
    };
    bool bRead = false;
    while (In.ReadHeader())
    {
        // The name is compared first, so ReadFields runs only for a matching section. A matching
        // section whose fields cannot be read is passed over without setting bRead, and a later
        // "ItemCounts" can still supply the totals.
        if (q_stricmp(In.GetHeaderName(), "ItemCounts") != 0 || !In.ReadFields())
            continue;
        if (bRead)
        {
            // The first section's totals stand: a later one is no part of them.
            q_DebugMsg("Pause_Mgr::UpdateSummaryStats: %s: a second \"ItemCounts\" section is passed over; the "
                       "first one's totals stand\n",
                       pPath);
            continue;
        }
        // Set before the fields are looked at: a section that lacks some of them, or all four,
        // still counts as the file's one section.
        bRead = true;
        for (const count& C : Counts)
        {
            // Starts afresh for each field, so a missing one stores 0 and not the value of the
            // field before it.
            s32 Value = 0;
            // The three tests run left to right, and the sign is looked at only when the field
            // exists and was read. A count of -5 is logged and stored as 0, while a missing field
            // gets no log line.
            if (In.FindField(C.pField) >= 0 && In.GetS32(C.pField, Value) && Value < 0)
            {
                q_DebugMsg("Pause_Mgr::UpdateSummaryStats: %s: %s is %d; read as 0\n", pPath, C.pField, Value);
                Value = 0;
            }
            *C.pValue = Value;
        }
    }
    In.CloseFile();
    // A file that is there but holds no counts (another file, damaged bytes)
    // is no summary: the totals read 0, and it is said.
    if (!bRead)
    {
        q_DebugMsg("Pause_Mgr::UpdateSummaryStats: %s holds no \"ItemCounts\" section; the totals read as 0\n",
                   pPath);
        return false;
    }
    return true;
}

void Pause_Mgr::UpdateSummaryStats()
{
    qcontext Scope("Pause_Mgr::UpdateSummaryStats");
    // The result is not needed here, because the totals are valid either way: read from the file,
    // or 0.
    ReadSummaryFile(g_RscMgr.MakePath("summary.txt", nullptr));
}

// ---- pausing -----------------------------------------------------------------------------------

void Pause_Mgr::SetPage(s32 Page)
{
    // Keeps one step of history, which SetPaused relies on. Pausing on page 6 gives page 6,
    // previous 0; once UpdatePage has opened the dialog it calls SetPage(0), giving page 0,
    // previous 6. So while paused, m_Page 0 means the dialog is up and m_PreviousPage tells which
    // one.
    m_PreviousPage = m_Page;
    m_Page = Page;
}

qbool Pause_Mgr::IsOnSettingsScreen() const
{
    // Only the topmost dialog is judged, so a settings screen lying under some other dialog does
    // not count. With no UI manager, no user or no dialog the answer is FALSE.
    const ui_dialog* p = g_UiMgr && g_UiUser ? g_UiMgr->GetTopDialog(g_UiUser) : nullptr;
    if (!g_GameState.m_bPaused || !p)
        return FALSE;
    // A question box over a page (the exit confirmation, the keep-resolution
    // box) takes the back input as its own answer, or refuses it.
    return dynamic_cast<const dlg_mcmessage*>(p) || dynamic_cast<const dlg_OptAudio*>(p) ||
                   dynamic_cast<const dlg_OptCamera*>(p) || dynamic_cast<const dlg_video_base*>(p) || dynamic_cast<const dlg_performance_base*>(p) ||
                   dynamic_cast<const dlg_OptControlsMenu*>(p) || dynamic_cast<const dlg_controls_base*>(p) ||
                   dynamic_cast<const dlg_front_load_game_pc*>(p)
               ? TRUE
               : FALSE;
}

// Serves as both switch and toggle: a request to pause may be refused, may turn the page, or may
// become a resume. Opening and replacing the page's dialog is left to UpdatePage; only the
// resuming half closes one directly.
void Pause_Mgr::SetPaused(qbool bPause, s32 Page)
{
    qcontext Scope("Pause_Mgr::SetPaused");
    if (bPause)
    {
        // With a player in the level, pausing is refused while the quest-item pop-up is open or
        // the player is dead. Without a player neither test applies. Resuming skips these checks
        // altogether.
        if (PlayerExists() && (m_bPopUpOpen || !wemble_IsAlive()))
            return;
        if (cinema::IsCinemaRunning())
            return;
        // m_Page is 0 here only after UpdatePage has opened the requested dialog, and just then
        // m_PreviousPage names the page on screen. If page 6 is open, asking for 6 again resumes
        // the game, and asking for 5 requests the quest log.
        if (g_GameState.m_bPaused && m_Page == 0)
        {
            // The key of the page that is open closes it; another key turns to its page.
            if (m_PreviousPage == Page)
                bPause = FALSE;
            else
            {
                // The game is already stopped, so only the request is recorded; the next
                // UpdatePage closes the old dialog and opens the new one.
                SetPage(Page);
                return;
            }
        }
    }
    const screens_shell_hooks& Shell = screens_GetShellHooks();
    // Leaving the quest-item pop-up (which never pauses) resumes too: there
    // is no pause page then, and the top dialog is someone else's.
    const qbool bLeavingPopUp = !g_GameState.m_bPaused && m_bPopUpOpen;
    // bLeavingPopUp has to be worked out above this line, since it reads the old paused flag, and
    // above the reset of m_bPopUpOpen further down.
    g_GameState.m_bPaused = bPause;
    if (bPause)
    {
        SetPage(Page);
        for (s32 i = 0; i < PAUSE_NEW_LADYBUGS; i++)
            ladybug_sprite_list::Spawn();
        pause_EnableUser(TRUE);
        g_infoOverlay.CloseMessage();
        Shell.PauseLogic();
        // Feedback is switched off for the pause; the resuming half turns it back on only if the
        // player's setting allows it.
        input_EnableFeedback(0, false);
        return;
    }
    m_bPopUpOpen = m_bPopUpRequested = FALSE;
    if (Shell.IsLevelRunning())
        wemble_ClearInput();
    ladybug_sprite_list::Clear();
    // Closes the page's own dialog. After the pop-up this is skipped, or a dialog that has nothing
    // to do with pausing would be closed.
    if (!bLeavingPopUp)
        dlg_CloseTop();
    g_AudioMgr.ResumeAll();
    Shell.ResumeLogic();
    pause_EnableUser(FALSE);
    g_Hud.BlinkHealth();
    g_Hud.BlinkCoins();
    g_Hud.BlinkStones();
    // Normally m_Page is already 0 here, so this clears m_PreviousPage as well and the closed page
    // is forgotten.
    SetPage(0);
    input_EnableFeedback(0, g_GameState.m_bForceFeedback != 0);
}

// The direct way in for screens the game itself opens. Unlike SetPaused it checks neither cinema
// nor player state and never toggles: it sets the paused flag, ends the user's dialogs and leaves
// the page number for the next UpdatePage. The second argument is not used.
void Pause_Mgr::OpenPage(s32 Page, const char*)
{
    g_GameState.m_bPaused = TRUE;
    SetPage(Page);
    g_infoOverlay.CloseMessage();
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EndAllDialogs(g_UiUser);
    pause_EnableUser(TRUE);
    screens_GetShellHooks().PauseLogic();
}

void Pause_Mgr::OpenPickLock()
{
    OpenPage(PAUSE_PAGE_PICK_LOCK, "pick lock");
}

void Pause_Mgr::OpenSaveGame()
{
    OpenPage(PAUSE_PAGE_SAVE, "save game pc");
}

void Pause_Mgr::OpenTextBox(const qwchar* pTitle, const qwchar* pText)
{
    // The dialog does not exist yet, so the texts wait in members until UpdatePage creates it and
    // passes them on. They are set before OpenPage makes the request, and a null pointer counts as
    // an empty text.
    m_Title = pTitle ? pTitle : u"";
    m_Text = pText ? pText : u"";
    OpenPage(PAUSE_PAGE_TEXT, "text box");
}

// Leaves m_bPaused alone, so Render reaches the pop-up through its second branch. The page stays
// at PAUSE_PAGE_POPUP until CloseQuestItemPopUp, unlike pages 1 to 11, whose number is dropped as
// soon as their dialog opens.
void Pause_Mgr::OpenQuestItemPopUp(u32 GuidLow, u32 GuidHigh)
{
    m_bPopUpRequested = TRUE;
    SetPage(PAUSE_PAGE_POPUP);
    g_infoOverlay.CloseMessage();
    if (g_UiMgr && g_UiUser)
    {
        g_UiMgr->EndAllDialogs(g_UiUser);
        g_UiMgr->EnableUser(g_UiUser, TRUE);
        g_UiMgr->SetUserBackground(g_UiUser, -1);
    }
    // From here on SetPaused refuses to pause while there is a player, and a call to resume knows
    // that it is leaving the pop-up.
    m_bPopUpOpen = TRUE;
    // The high half is widened to guid before the shift, as shifting a 32-bit value by 32 is
    // undefined. High 1 and low 2 give 0x100000002. A target of 0 makes the pop-up's Update return
    // at once.
    if (quest_item_popup* pPopUp = wemble_GetQuestItemPopup())
        pPopUp->Open(guid(GuidHigh) << 32 | guid(GuidLow));
    if (screens_GetShellHooks().IsLevelRunning())
        wemble_ClearInput();
}

void Pause_Mgr::CloseQuestItemPopUp()
{
    // The pop-up calls SetPaused(FALSE) first and this afterwards. The other way round,
    // m_bPopUpOpen would already be FALSE and SetPaused would close a dialog that is not the
    // pop-up's.
    m_bPopUpOpen = m_bPopUpRequested = FALSE;
    SetPage(0);
    if (screens_GetShellHooks().IsLevelRunning())
        wemble_ClearInput();
}

// ---- the frame ---------------------------------------------------------------------------------

void Pause_Mgr::Render()
{
    qcontext Scope("Pause_Mgr::Render");
    // The paused flag decides first: a paused game updates its audio and page here, while an
    // unpaused one does page work only for the pop-up.
    if (g_GameState.m_bPaused)
    {
        g_AudioMgr.Update(FE_AUDIO_STEP);
        UpdatePage();
        if (eng_Begin("PAUSE"))
            eng_End();
    }
    else if (m_Page == PAUSE_PAGE_POPUP)
        UpdatePage();
}

void Pause_Mgr::UpdatePage()
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // Compared on each update, so a resolution changed from within the pause screens is picked up.
    // At 1024 by 768 the centre becomes 512, 384.
    if (f32(W) != m_ScreenW || f32(H) != m_ScreenH)
    {
        m_ScreenW = f32(W);
        m_ScreenH = f32(H);
        m_CentreX = m_ScreenW * 0.5f;
        m_CentreY = m_ScreenH * 0.5f;
    }
    // A page number in this range is a request to be served once. Both bounds matter, as m_Page
    // indexes the twelve rows of s_Pages.
    if (m_Page >= 1 && m_Page <= 11)
    {
        const pause_page& P = s_Pages[m_Page];
        // Kept in a local so that the text box test below still refers to the page being served,
        // whatever opening the dialog does to m_Page.
        const s32 Page = m_Page;
        // Comes before the open call; afterwards the top dialog would be the new page itself.
        dlg_CloseTop();
        ui_dialog* pDialog = pause_OpenScreen(P.pName, P.Flags);
        if (Page == PAUSE_PAGE_TEXT)
        {
            m_pTextBox = pDialog;
            // The cast gives null if no dialog was opened or it is of another class, and then the
            // texts are simply dropped.
            if (dlg_TextBox* pBox = dynamic_cast<dlg_TextBox*>(pDialog))
                pBox->SetText(m_Title.Get(), m_Text.Get());
            // The texts serve one opening only: a text page requested later without OpenTextBox
            // shows empty strings.
            m_Title.Clear();
            m_Text.Clear();
        }
        if (g_UiMgr && g_UiUser)
            g_UiMgr->SetUserBackground(g_UiUser, -1);
        // Marks the request as served. Without it the dialog would be closed and reopened on every
        // update, and SetPaused could not tell which page is open.
        SetPage(0);
    }
    else if (m_Page == PAUSE_PAGE_POPUP)
    {
        // Fetched anew on each update and tested, since there may be no pop-up object to drive.
        if (quest_item_popup* pPopUp = wemble_GetQuestItemPopup())
            pPopUp->Update();
    }
    ladybug_sprite_list::AdvanceAll();
}

// ---- shared drawing ------------------------------------------------------------------------------

bool Pause_Mgr::BindBitmap(s32 Index)
{
    // The range tests come first so that a bad index never reaches the array. Callers must skip
    // their sprite on false, or it would be drawn with whatever texture was bound before.
    if (Index < 0 || Index >= PAUSE_BITMAP_COUNT || m_PauseBitmaps[Index].GetVRAMID() == 0)
        return false;
    draw_SetTexture(m_PauseBitmaps[Index]);
    return true;
}

void Pause_Mgr::RenderDialogFrame(s32)
{
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    // The corner goes through the virtual screen conversion but the size is a fixed 640 by 480, so
    // the frame moves with the resolution and does not grow. If the bitmap is missing, the
    // draw_Begin and draw_End pair still stays matched.
    if (BindBitmap(PAUSE_BMP_MAIN_FRAME))
        draw_Sprite(vector3(f32(ui_VirtualToScreenX(0)), f32(ui_VirtualToScreenY(0)), 0.5f), vector2(640.0f, 480.0f),
                    qcolor(255, 255, 255, 255));
    draw_End();
    // After the frame, which would otherwise be painted over the ladybugs.
    ladybug_sprite_list::RenderAll();
}

void Pause_Mgr::RenderPageArrows()
{
    struct arrow
    {
        s32 Bitmap;
        pause_rect Rect;
    };
    // The rectangles come from the same getters that callers use for pointer input, so an arrow is
    // drawn exactly where it can be hit.
    const arrow Arrows[2] = {{PAUSE_BMP_RIGHT_ARROW, GetPageRightRect()}, {PAUSE_BMP_LEFT_ARROW, GetPageLeftRect()}};
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE);
    for (const arrow& A : Arrows)
    {
        if (!BindBitmap(A.Bitmap))
            continue;
        // The shadow is the same sprite in black at about half opacity, 3 units right and down. It
        // goes first because there is no z-buffer: the later sprite covers the earlier.
        draw_Sprite(vector3(A.Rect.x + 3.0f, A.Rect.y + 3.0f, 0.5f), vector2(A.Rect.w, A.Rect.h),
                    qcolor(0, 0, 0, 0x80));
        draw_Sprite(vector3(A.Rect.x, A.Rect.y, 0.5f), vector2(A.Rect.w, A.Rect.h), qcolor(255, 255, 255, 255));
    }
    draw_End();
}

pause_rect Pause_Mgr::GetPageLeftRect() const
{
    // The position is converted from the virtual screen while the 16 by 32 size is used as it is.
    // A change here moves the picture and the pointer area together.
    return {f32(ui_VirtualToScreenX(45)), f32(ui_VirtualToScreenY(50)), 16.0f, 32.0f};
}

pause_rect Pause_Mgr::GetPageRightRect() const
{
    return {f32(ui_VirtualToScreenX(580)), f32(ui_VirtualToScreenY(50)), 16.0f, 32.0f};
}
