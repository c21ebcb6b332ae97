// Cinematics, the event manager and conversations: the calls the game
// framework makes into them (queue, logic steps). Main thread only.
#pragma once

#include "q_types.h"

class cinema
{
public:
    static void ClearQueue();                // empties the cinematic queue
    static void SkipActiveCinema(qbool bEndEffects);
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
