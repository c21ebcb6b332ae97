// The front-end manager g_FrontEndMgr: everything between levels (the title
// screen and its movie, the main menu and the other front-end dialogs, the
// page-turn narrations, the credits), run as a numbered state machine that
// hands the main loop the level to load. It changes the game-wide state it
// shares with every layer (the player's option values, the language code,
// the current chapter, the new-game and save hand-over flags: g_GameState,
// GameState.h). The layers below the screens read those there; the screens,
// the save store, the shell and its automated runs name the chapter, the
// language and the save hand-over by the entry points below. Main thread only.
#pragma once

#include "Support/Base/GameState/GameState.h"
#include "q_bitmap.h"
#include "q_types.h"

// Front-end states that the shell and the screens name.
enum : s32
{
    FE_STATE_TITLE = 1,
    FE_STATE_TITLE_WAIT = 2,
    FE_STATE_OPTIONS = 3,
    FE_STATE_OPTIONS_WAIT = 4,
    FE_STATE_MAIN_MENU = 5,
    FE_STATE_MAIN_MENU_WAIT = 6,
    FE_STATE_LEVEL_SELECT = 7,
    FE_STATE_LEVEL_SELECT_WAIT = 8,
    FE_STATE_NEW_GAME = 9,
    FE_STATE_LEAVE = 10,
    FE_STATE_SUMMARY = 11,
    FE_STATE_SUMMARY_WAIT = 12,
    FE_STATE_VENDOR = 13,
    FE_STATE_VENDOR_WAIT = 14,
    FE_STATE_LOAD_GAME = 15,
    FE_STATE_LOAD_GAME_WAIT = 16,
    FE_STATE_MOVIE = 17,
    FE_STATE_RUN_LEVEL = 19,
    FE_STATE_PAGE_TURN = 20,
    FE_STATE_MOVIE_SELECT = 23,
    FE_STATE_CLOSING = 29,
    FE_STATE_CLOSING_WAIT = 30,
    FE_STATE_CREDITS = 31,
    FE_STATE_CREDITS_WAIT = 32,
};

constexpr f32 FE_AUDIO_STEP = 0.0333667f;   // audio and music step of a front-end frame (1/29.97 s)
constexpr s32 FE_DIALOG_INSET = 16;         // screens open over the render area less this on each side
constexpr s32 FE_TITLE_W = 640;             // the title image's drawn size, its top-left at virtual (0, 82)
constexpr s32 FE_TITLE_H = 512;

// Where the front end's movies come from: the movie player, or a test's fake.
struct frontend_movie_ops
{
    void (*Init)();
    void (*SetLanguage)(const char* pCode);
    bool (*Open)(const char* pName, s32 Height); // false when the movie cannot be opened
    bool (*IsEnded)();
    void (*DrawFrame)();                        // the current frame, scaled and centred
    void (*Close)();
    void (*Kill)();
    void (*Pause)();
};
void frontend_SetMovieOps(const frontend_movie_ops* pOps); // NULL: the movie player
// Told every state change (old, new): the recorded runs' report.
typedef void (*frontend_state_observer)(s32 From, s32 To);
void frontend_SetStateObserver(frontend_state_observer Observer);
// Flips the page of a front-end frame, first waiting until a frame of the
// front end's fixed step (1/29.97 s) has passed since the last one.
void frontend_PageFlip();
// Unpaced (a test run's recorded run, whose every clock counts drawn frames):
// the flips and the text cards' frames do not wait for the step.
void frontend_SetPaced(bool bPaced);

class FrontEnd_Mgr
{
public:
    // ---- the front end's own state ----
    s32 GetState() const { return m_State; }
    void SetFinished(qbool bFinished) { m_bFinished = bFinished; }
    qbool IsInitialised() const { return m_bInitialised; }
    // The chapter and the language live in the game-wide state; the screens
    // and the shell name them here.
    s32 GetCurrentChapter() const { return g_GameState.GetCurrentChapter(); }
    void SetCurrentChapter(s32 Chapter) { g_GameState.SetCurrentChapter(Chapter); }
    const char* GetLanguage() const { return g_GameState.GetLanguage(); }

    // ---- the save hand-over from the save store to the level loader: a save
    // being loaded, its chapter, the level it comes back in ("": its
    // chapter's) and whether that level is the one in memory. Stored in the
    // game-wide state and named only here, by every caller; static and inline,
    // so the save store below the front end's library sets it without it ----
    static qbool IsLoadingSave() { return g_GameState.m_bLoadingSave; }
    static void SetLoadingSave(qbool bLoading) { g_GameState.m_bLoadingSave = bLoading; }
    static s32 GetSaveChapter() { return g_GameState.m_SaveChapter; }
    static void SetSaveChapter(s32 Chapter) { g_GameState.m_SaveChapter = Chapter; }
    static const char* GetSaveLevel() { return g_GameState.m_SaveLevel; }
    static void SetSaveLevel(const char* pName) { game_state::CopyName(g_GameState.m_SaveLevel, pName); }
    static qbool GetSkipLevelLoad() { return g_GameState.m_bSkipLevelLoad; }
    static void SetSkipLevelLoad(qbool bSkip) { g_GameState.m_bSkipLevelLoad = bSkip; }
    // The save read is in its level: the logic manager restores it at its
    // next step, and the hand-over is cleared (no save being loaded, no
    // chapter or level, the level in memory not asked to stay).
    static void EndSaveHandOver();

    // ---- behaviour (Support/Screens/Dialogs; the shell and the screens) ----
    u32 Init(); // registers the front-end dialogs; the bytes used
    void Kill();
    void Update(f32 Time);
    qbool IsFinished() const;
    void SetState(s32 State);
    void GetLevelToLoad(char* pBuf, s32 BufSize) const;
    qbool GetChapterLevelName(char* pBuf, s32 BufSize);
    // A save is being loaded into its chapter: the level it comes back in
    // (g_GameState's save level; its chapter's own when none) becomes the
    // level to load, outside the story when the chapter table lacks it.
    void TakeSaveLevel();
    void OnLevelExit();
    qbool PlayMovie(const char* pName, qbool bSkippable, s32 Height);
    void ShowTextScreen(const char* pText, qbool bSkippable, f32 Seconds);
    void OnAppDeactivate();
    void OnAppActivate();
    void LoadTextBoxTexture();
    void UnloadTextBoxTexture();
    void ResetSettings();
    // The language code; a code that is no plain name (it names folders) is "ENG".
    void SetLanguage(const char* pCode);
    // The level a start-up switch or the level list names: the front end
    // hands it over at once (no title, no menu); its chapter is its row of
    // the chapter table, or 1 (the first ordinary chapter) for any other
    // level. Empty: the first level of "LevelList.txt".
    void StartLevel(const char* pName);
    // The level could not be loaded: the main menu shows a box naming it.
    void OnLevelLoadFailed(const char* pName);
    // The developer level select chose a level: its chapter is its row of
    // the chapter table (1 for any other level) and the front end leaves for it.
    void OnLevelSelected(const char* pName);

    // ---- the parts of a step (public for the tests) ----
    void RunTitleScreen();
    void PlayPageTurn();
    void RunCredits();
    void LoadTitleTexture();
    void UnloadTitleTexture();
    // The title image in its render pass "FETitle" (nothing when not loaded).
    void DrawTitle() const;
    const qbitmap& GetTitleBitmap() const { return m_TitleBitmap; }
    const qbitmap& GetTextBoxBitmap() const { return m_TextBoxBitmap; }
    qbool IsMovieStopRequested() const { return m_bStopMovie; }

private:
    void OpenFrontEndDialog(const char* pName, u32 Flags, qbool bWholeScreen = FALSE);
    void ShowLoadFailure();
    void RunMovieSelect();

    qbitmap m_TitleBitmap;
    qbitmap m_TextBoxBitmap;
    qbool m_bTitleLoaded = FALSE;
    qbool m_bTextBoxLoaded = FALSE;
    qbool m_bInitialised = FALSE;
    s32 m_State = 0;
    qbool m_bFinished = FALSE;
    char m_ChapterLevelName[GAME_LEVEL_NAME_SIZE] = {};
    char m_LevelToLoad[GAME_LEVEL_NAME_SIZE] = {};
    qbool m_bStopMovie = FALSE;
    qbool m_bInTitleScreen = FALSE; // RunTitleScreen's loop is running
    qbool m_bInMovie = FALSE;       // PlayMovie's loop is running
    // A level given by name rather than by chapter (a start-up switch, the
    // developer's level list): the chapter table does not name it.
    char m_DirectLevel[GAME_LEVEL_NAME_SIZE] = {};
    // A level that could not be loaded, named by the next main menu.
    char m_FailedLevel[GAME_LEVEL_NAME_SIZE] = {};
    qbool m_bLoadFailed = FALSE;
    s32 m_FailureAnswer = 0;
};
extern FrontEnd_Mgr g_FrontEndMgr;

// The level name of a chapter (chapter table), "" outside 0 to 11.
const char* frontend_GetChapterLevel(s32 Chapter);
// The chapter whose level has the name (ignoring case), or -1.
s32 frontend_FindChapterOfLevel(const char* pName);
// The page-turn movie and subtitle key of a chapter (1 to 12); false for others.
bool frontend_GetPageTurn(s32 Chapter, const char** ppMovie, const char** ppSubtitle);
// The title image of a language code, null for a code without one.
const char* frontend_GetTitleFile(const char* pLanguage);
// The front-end dialog classes in registration order (a screen not built yet
// keeps its slot with no creator); the count.
struct dlg_class_slot;
s32 frontend_GetClassSlots(const dlg_class_slot** ppOut);
