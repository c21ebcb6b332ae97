// The front end, as far as the game framework reads it (the language code).
// Main thread only.
#pragma once

#include "q_types.h"

class FrontEnd_Mgr
{
public:
    const char* GetLanguage() const { return m_Language; }
    // The locale text is copied here at start-up.
    char m_Language[128] = "ENG";

    // The saved-game path: the current chapter names save files and is stored
    // in their header; the save loader sets the loading flags.
    s32 GetCurrentChapter() const { return m_CurrentChapter; }
    void SetCurrentChapter(s32 Chapter) { m_CurrentChapter = Chapter; }
    qbool IsLoadingSave() const { return m_bLoadingSave; }
    void SetLoadingSave(qbool bLoading) { m_bLoadingSave = bLoading; }
    s32 GetSaveChapter() const { return m_SaveChapter; }
    void SetSaveChapter(s32 Chapter) { m_SaveChapter = Chapter; }
    qbool GetSkipLevelLoad() const { return m_bSkipLevelLoad; }
    void SetSkipLevelLoad(qbool bSkip) { m_bSkipLevelLoad = bSkip; }

    s32 m_CurrentChapter = -1;
    qbool m_bLoadingSave = FALSE;
    s32 m_SaveChapter = -1;
    qbool m_bSkipLevelLoad = FALSE;
    // Option fields the option screens edit (settings files).
    f32 m_MusicVolume = 100.0f;
    f32 m_SfxVolume = 100.0f;
    f32 m_VoiceVolume = 100.0f;
    s32 m_bSubtitles = 1;
    s32 m_bInvert3rd = 0;
    s32 m_bInvert1st = 0;
    s32 m_bForceFeedback = 1;
    // The chapter summary screen's game-wide counter (stored in save headers).
    s32 m_SummaryCounter = 0;

    // The level cycle's calls.
    u32 Init();                                    // registers the front-end dialogs; the bytes used
    void Kill();
    void SetLanguageForMovies();                   // hands the language to the movie player
    qbool PlayMovie(const char* pName, s32 Height); // FALSE when the movie cannot be played
    void ShowTextScreen(const char* pText, f32 Seconds);
    void LoadTextBoxTexture();
    void UnloadTextBoxTexture();
    qbool IsStartPressed() const;
    void Update(f32 Time);
    s32 GetState() const { return m_State; }       // 19 ends the front-end loop, 30 blocks the pause keys
    void SetState(s32 State) { m_State = State; }
    void GetLevelToLoad(char* pBuf, s32 BufSize) const;
    void GetChapterLevelName(char* pBuf, s32 BufSize) const;
    void SetSavedStateRequest(qbool bOn) { m_bSavedStateRequest = bOn; }
    void OnLevelExit();                            // chooses the next state when a level ends
    void OnAppDeactivate();
    // Stand-in: the level the front end starts (empty: the first of "LevelList.txt").
    void SetLevelToLoad(const char* pName);
    // Stand-in: the level could not be opened; start is not pressed on it
    // again and the front end shows why until the window is closed.
    void OnLevelLoadFailed(const char* pName);
    s32 m_State = 0;
    qbool m_bSavedStateRequest = FALSE;
    char m_LevelToLoad[256] = {};
    qbool m_bLevelFailed = FALSE;
    char m_FailedLevel[256] = {};
};
extern FrontEnd_Mgr g_FrontEndMgr;
