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
};
extern event_mgr g_EventMgr;

class ConversationMgr
{
public:
    void Clear();
    void OnAdvanceLogic(f32 Seconds);
};
extern ConversationMgr g_ConversationMgr;
