// Cinematics and conversations: the calls the game framework and the world
// objects make into them (queue, logic steps, the start request, conversation
// level data). Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

class anim_event;
class bin_in;
class object;
struct prop_query;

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
    // Clears the cinema object's Repeatable bit and sets its start request, so
    // that it starts itself at its next logic step.
    static void RequestStart(object* pCinema);
    // Starts or queues the cinema (refused while one of it runs, when it
    // finished and does not repeat, or while the player is dead).
    static void Start(object* pCinema);
    // The GUID names a cinema that has not finished, or finished and repeats.
    static qbool CanStart(guid Cinema);
};

class ConversationMgr
{
public:
    void Clear();
    void OnAdvanceLogic(f32 Seconds);

    // Advances the reader to the next header and its first record ("ConversationCount",
    // "ConversationListCount", "DialogListCount"), then reads the conversations that follow.
    void OnImport(bin_in& In);
    qbool SetProperty(const char* pName, const prop_query& Query); // TRUE when handled
    qbool GetProperty(prop_query* pOut, const char* pName);        // kind 0 when not handled
    // "NONE", then the level's conversation names (rebuilt at each call).
    const qarray<qstring>& GetConversationNameList();
};
extern ConversationMgr g_ConversationMgr;

// Until cinematics land, their seam hands the start requests (RequestStart
// and Start) to the observer a test installs, if any.
typedef void (*cinema_start_fn)(object* pCinema);
void cinema_SetStartObserver(cinema_start_fn Fn);
