// The pause menu, as far as the game framework and the debug menu open its
// pages. Main thread only.
#pragma once

#include "q_types.h"

class Pause_Mgr
{
public:
    void OpenSaveGame(); // opens the save page

    // The level cycle's calls.
    u32 Init();                                // registers the pause pages; the bytes used
    void Kill();
    void SetPaused(qbool bOn, s32 Page);       // pages 5, 6, 7, 8 and 11
    qbool IsPaused(s32 Page) const;
    void Render();
    void UpdateSummaryStats();                 // before a saved level loads
    s32 m_PausedPage = -1;                     // -1: not paused
};
extern Pause_Mgr g_PauseMgr;

class qstring;
template <class T> class qarray;

// The chapter information overlay.
class info_overlay
{
public:
    void init();
    void Kill();
    // The chapter's information string ids (the editor's choices of them).
    const qarray<qstring>& GetStringIdList();

    // The info message box (subtitles in a box, notices).
    qbool IsMessageOpen() const;
    void OpenMessage(const qwchar* pTitle, const qwchar* pText, qbool bDoneButton);
    void SetMessageDuration(f32 Seconds); // closes by itself after that time
    void SetMessageText(const qwchar* pText);
    void CloseMessage();
};
extern info_overlay g_InfoOverlay;

// The player's quest-item pop-up, drawn after the UI.
class quest_item_popup
{
public:
    void Render();
};
extern quest_item_popup g_QuestItemPopup;
