// Cinematics, the event manager and conversations: the calls the game
// framework and the world objects make into them (queue, logic steps, the
// start request, pain-table entries, conversation level data). Main thread only.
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
};

class event_mgr
{
public:
    void Init();
    void Kill();
    void OnAdvanceLogic(f32 Seconds);

    // Applies the named pain-table entry to the objects of the type mask whose
    // boxes meet the sphere, the source excepted.
    void ApplyPainEntry(const char* pEntry, guid Source, const vector3& Centre, f32 Radius, u32 TypeMask, s32 Flag);
    // The pain table's entry names (the choices of a volume's "Pain").
    const qarray<qstring>& GetPainEntryNames();
    // Pain of a projectile type (0..28) fired by Shooter, at *pPosition; the
    // entry is named from the shooter and the type.
    void GeneratePain(guid Shooter, s32 ProjectileType, const vector3* pPosition, f32 Radius, u32 TypeMask,
                      s32 Flag);
    // A "Pain" event of Owner's playing animation, at the event's world position.
    void HandlePainEvent(const anim_event& Event, const vector3& Position, guid Owner);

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

    // Advances the reader to the next header and its first record ("ConversationCount",
    // "ConversationListCount", "DialogListCount"), then reads the conversations that follow.
    void OnImport(bin_in& In);
    qbool SetProperty(const char* pName, const prop_query& Query); // TRUE when handled
    qbool GetProperty(prop_query* pOut, const char* pName);        // kind 0 when not handled
};
extern ConversationMgr g_ConversationMgr;

// Until cinematics and the pain table land, their seam hands these requests to
// the observers a test installs, if any.
typedef void (*cinema_start_fn)(object* pCinema);
typedef void (*event_pain_entry_fn)(const char* pEntry, guid Source, const vector3& Centre, f32 Radius,
                                    u32 TypeMask, s32 Flag);
void cinema_SetStartObserver(cinema_start_fn Fn);
void event_SetPainEntryObserver(event_pain_entry_fn Fn);
typedef void (*event_generate_pain_fn)(guid Shooter, s32 ProjectileType, const vector3& Position, f32 Radius,
                                       u32 TypeMask, s32 Flag);
void event_SetGeneratePainObserver(event_generate_pain_fn Fn);

// The player's side of its attack animations' pain events, installed by the
// player: whether an object is the player, the skill level of a named attack
// (-1 for names without one, with the area attack's radius factor), and the
// weapon in its hand (0 none, 1 sword, 2 staff).
struct event_player_hooks
{
    qbool (*IsPlayer)(guid Guid);
    f32 (*GetAttackLevel)(const char* pAttack, f32* pRadiusFactor);
    s32 (*GetWeaponInHand)();
};
void event_SetPlayerHooks(const event_player_hooks* pHooks); // null: no player
