// The pause manager g_PauseMgr: stops the game and shows one of the pause
// pages, owns the bitmaps those pages and the lock-pick screen draw, the
// chapter's summary totals ("summary.txt"), the shared dialog frame and page
// arrows and the flying ladybugs. Main thread only.
//
// The paused flag is game-wide state (g_GameState, GameState.h): the shell,
// the HUD and the player read it there.
#pragma once

#include "Support/Base/GameState/GameState.h"
#include "q_bitmap.h"
#include "q_types.h"
#include "q_wstring.h"

class ui_dialog;

constexpr s32 PAUSE_BITMAP_COUNT = 45;
constexpr s32 LOCKPICK_BITMAP_COUNT = 49;

// Pause bitmaps the shared drawing names.
enum : s32
{
    PAUSE_BMP_LADYBUG1 = 20,
    PAUSE_BMP_LADYBUG2 = 21,
    PAUSE_BMP_LADYBUG_FLY = 22,
    PAUSE_BMP_LEFT_ARROW = 37,
    PAUSE_BMP_MAIN_FRAME = 39,
    PAUSE_BMP_RIGHT_ARROW = 40,
};

// Pages: the dialog the page update opens.
enum : s32
{
    PAUSE_PAGE_NONE = 0,
    PAUSE_PAGE_TEXT_EMPTY = 1,
    PAUSE_PAGE_SUMMARY_2 = 2,
    PAUSE_PAGE_INVENTORY_3 = 3,
    PAUSE_PAGE_PICK_LOCK = 4,
    PAUSE_PAGE_QUEST_LOG = 5,
    PAUSE_PAGE_OPTIONS = 6,
    PAUSE_PAGE_INVENTORY = 7,
    PAUSE_PAGE_SUMMARY = 8,
    PAUSE_PAGE_SAVE = 9,
    PAUSE_PAGE_TEXT = 10,
    PAUSE_PAGE_TIPS = 11,
    PAUSE_PAGE_POPUP = 12,
};

// A rectangle of pointer input: x, y, width, height.
struct pause_rect
{
    f32 x, y, w, h;
};

class Pause_Mgr
{
public:
    // ---- plain accessors (any library) ----
    qbool IsInitialised() const { return m_bInitialised; }
    s32 GetPage() const { return m_Page; }
    s32 GetPreviousPage() const { return m_PreviousPage; }
    qbool IsPopUpOpen() const { return m_bPopUpOpen; }
    qbool IsPaused() const { return g_GameState.IsPaused(); } // the flag lives in the game-wide state
    // The open screen is one of the settings screens the pause options lead
    // to (audio, camera, video, performance, the controls menu and binding,
    // load), whose own back input leads back (or is refused until Done), or
    // a question box over a page, which answers the back input itself.
    qbool IsOnSettingsScreen() const;
    s32 GetTreasureChests() const { return m_TreasureChests; }
    s32 GetCouragePoints() const { return m_CouragePoints; }
    s32 GetMainQuests() const { return m_MainQuests; }
    s32 GetSilverPennies() const { return m_SilverPennies; }
    const qbitmap& GetPauseBitmap(s32 Index) const { return m_PauseBitmaps[Index]; }
    const qbitmap& GetLockPickBitmap(s32 Index) const { return m_LockPickBitmaps[Index]; }

    // ---- behaviour (Support/Screens/Dialogs) ----
    u32 Init(); // loads the bitmaps, registers the pause dialogs; the bytes used
    void Kill();
    void UpdateSummaryStats();
    void SetPaused(qbool bPause, s32 Page);
    void SetPage(s32 Page);
    void OpenPickLock();
    void OpenSaveGame();
    void OpenTextBox(const qwchar* pTitle, const qwchar* pText);
    void OpenQuestItemPopUp(u32 GuidLow, u32 GuidHigh);
    void CloseQuestItemPopUp();
    void Render();
    void UpdatePage();
    void RenderDialogFrame(s32 Unused);
    void RenderPageArrows();
    pause_rect GetPageLeftRect() const;
    pause_rect GetPageRightRect() const;
    bool BindBitmap(s32 Index); // false (nothing bound) for a bitmap that did not load
    ui_dialog* GetTextBox() const { return m_pTextBox; }
    // Reads a "summary.txt" at a path into the four counts (0 when absent);
    // one log line per problem. False when the file cannot be opened.
    bool ReadSummaryFile(const char* pPath);

private:
    void OpenPage(s32 Page, const char* pWhy);

    s32 m_TreasureChests = 0;
    s32 m_CouragePoints = 0;
    s32 m_MainQuests = 0;
    s32 m_SilverPennies = 0;
    qbool m_bInitialised = FALSE;
    qbitmap m_PauseBitmaps[PAUSE_BITMAP_COUNT];
    qbitmap m_LockPickBitmaps[LOCKPICK_BITMAP_COUNT];
    f32 m_ScreenW = 0.0f, m_ScreenH = 0.0f;
    f32 m_CentreX = 0.0f, m_CentreY = 0.0f;
    s32 m_Page = 0;
    s32 m_PreviousPage = 0;
    ui_dialog* m_pTextBox = nullptr;
    qwstring m_Text;
    qwstring m_Title;
    qbool m_bPopUpOpen = FALSE;
    qbool m_bPopUpRequested = FALSE;
};
extern Pause_Mgr g_PauseMgr;

// The pause bitmaps' and the lock-pick bitmaps' file names by index.
const char* pause_GetBitmapName(s32 Index);
const char* pause_GetLockPickBitmapName(s32 Index);
// The pause dialog classes in registration order (a screen not built yet
// keeps its slot with no creator); the count.
struct dlg_class_slot;
s32 pause_GetClassSlots(const dlg_class_slot** ppOut);
