// The game-wide state g_GameState: the facts every layer reads and the screens
// write (the current chapter, the language code, the player's option values,
// the paused flag and the save hand-over flags between the save screens, the
// front end and the level loader). Plain values only: it sits below every
// library, so the player, the camera and the renderer read them without
// linking a screen. The front end (Support/Screens/Dialogs/FrontEnd.h) and the
// pause manager own the behaviour that changes them. The save hand-over is
// only stored here: every caller names it by the front end's entry points
// (FrontEnd_Mgr::IsLoadingSave and its kin). Main thread only.
#pragma once

#include "Support/Base/GameState/GameLimits.h"
#include "q_types.h"

constexpr s32 GAME_LANGUAGE_SIZE = 128;

class game_state
{
public:
    // ---- the player's live option values (the option screens edit them) ----
    f32 m_MusicVolume = 100.0f; // percent
    f32 m_SfxVolume = 100.0f;
    f32 m_VoiceVolume = 100.0f;
    s32 m_bSubtitles = 1;
    s32 m_bForceFeedback = 1;
    s32 m_bInvertCameraTurn = 0; // not kept in the settings file
    s32 m_bInvert3rd = 0;
    s32 m_bInvert1st = 0;
    // The chapter summary's game-wide counter (stored in save headers).
    s32 m_SummaryCounter = 0;
    // The language code; the shell copies the locale of "i18n.txt" here.
    char m_Language[GAME_LANGUAGE_SIZE] = "ENG";

    // ---- the story's position ----
    s32 m_CurrentChapter = -1;
    // The level being played, by the name it was loaded under ("" between
    // levels); the shell sets it when it loads a level.
    char m_LevelName[GAME_LEVEL_NAME_SIZE] = "";
    // True while the level given by name is none of the chapter table's.
    qbool m_bOutsideStory = FALSE;
    qbool m_bNewGame = FALSE;     // set by New, cleared when the main menu opens
    qbool m_bQuitToTitle = FALSE; // the level is left for the title screen

    // ---- the save hand-over: a save being loaded, its chapter, the level it
    // comes back in, whether that level is already the loaded one (read and
    // set through FrontEnd_Mgr's entry points), and the request that the
    // logic manager restore the state read at its next step ----
    qbool m_bLoadingSave = FALSE;
    s32 m_SaveChapter = -1;
    char m_SaveLevel[GAME_LEVEL_NAME_SIZE] = ""; // "": its chapter's level
    qbool m_bSkipLevelLoad = FALSE;
    qbool m_bRestorePending = FALSE;

    // ---- the pause manager's flag: the game is stopped under a pause page ----
    qbool m_bPaused = FALSE;

    const char* GetLanguage() const { return m_Language; }
    s32 GetCurrentChapter() const { return m_CurrentChapter; }
    void SetCurrentChapter(s32 Chapter) { m_CurrentChapter = Chapter; }
    const char* GetLevelName() const { return m_LevelName; }
    void SetLevelName(const char* pName) { CopyName(m_LevelName, pName); }
    qbool IsOutsideStory() const { return m_bOutsideStory; }
    qbool IsRestorePending() const { return m_bRestorePending; }
    void SetRestorePending(qbool bPending) { m_bRestorePending = bPending; }
    qbool IsNewGame() const { return m_bNewGame; }
    qbool GetQuitToTitle() const { return m_bQuitToTitle; }
    qbool IsPaused() const { return m_bPaused; }

    // A level name, cut to fit (NULL empties it).
    static void CopyName(char (&Dst)[GAME_LEVEL_NAME_SIZE], const char* pSrc)
    {
        s32 n = 0;
        while (pSrc && pSrc[n] && n < GAME_LEVEL_NAME_SIZE - 1)
        {
            Dst[n] = pSrc[n];
            n++;
        }
        Dst[n] = 0;
    }
};
extern game_state g_GameState;
