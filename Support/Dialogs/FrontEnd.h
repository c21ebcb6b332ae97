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
};
extern FrontEnd_Mgr g_FrontEndMgr;
