// Cinematics, the event manager and conversations: the calls the game
// framework makes into them (queue, logic steps). Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"

class cinema
{
public:
    static void ClearQueue();                // empties the cinematic queue
    static void SkipActiveCinema(qbool bEndEffects);

    // The active cinema as the HUD, subtitles and UI effects ask for it.
    static qbool IsCinemaRunning();       // a cinema is active or queued
    static qbool IsActiveCinematic();     // the active cinema has the Cinematic flag
    static qbool BlocksPlayerControl();   // the active cinema is Cinematic or DisableControl
    static qbool IsActiveSubtitleInBox(); // the active cinema puts its subtitles in a box
    static qbool CanSkipActiveCinema();   // the active cinema may be skipped now
    static guid GetActiveCinema();        // 0 when none
    static qbool IsCinematic(guid Cinema);
};

class event_mgr
{
public:
    void Init();
    void Kill();
    void OnAdvanceLogic(f32 Seconds);

    // Audio-event logging and masking switches (the debug menu flips them).
    qbool m_bLogAllAudioEvents = FALSE;
    qbool m_bLogBadAudioEvents = FALSE;
    qbool m_bMaskNPCAudioEvents = FALSE;
    qbool m_bMaskContactAudioEvents = FALSE;
};
extern event_mgr g_EventMgr;

class ConversationMgr
{
public:
    void Clear();
    void OnAdvanceLogic(f32 Seconds);
};
extern ConversationMgr g_ConversationMgr;
