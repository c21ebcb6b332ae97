// The cinema object (type 17 "Cinema"): its shots, sync points, action slots,
// flag word and participants, the queue that lets one cinema play at a time,
// and the queries the HUD, the subtitles, the player, the NPCs and the pause
// manager ask of it. The queue and the queries live here, below the game
// objects that ask them; the cinema's own behaviour (start, playback, skip,
// level data) lives with the cinematics, which install it when they are
// linked. Main thread only.
#pragma once

#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <vector>

class anim_event;
class bin_in;
class bin_out;
class cinema_action;
class cinema_fx;
class prop_enum;
struct prop_query;
constexpr s32 CINEMA_ACTION_TYPE_COUNT = 13; // 0 (none) and the kinds 1 to 12

// Times of cinemas and conversations from level data (seconds) are held to
// +-this: the editor's longest shot (a new shot's MaxTime). A longer time
// would hold the player under cinema or conversation control past any scene
// (1e30 s never ends).
constexpr f32 CINEMA_MAX_SECONDS = 600.0f;
// Value held to Lo..Hi; when it was outside, one line "<pScope>: <pOwner>:
// <pKey> <value> is out of range, held to <bound>" (the keys of level data).
f32 cinema_HoldSeconds(f32 Value, f32 Lo, f32 Hi, const char* pScope, const char* pOwner, const char* pKey);

// The cinema's flag word.
enum : u32
{
    CINEMA_REPEATABLE = 1u << 0,
    CINEMA_FINISHED = 1u << 1,
    CINEMA_ACTIVE = 1u << 2,
    CINEMA_POP_AT_END = 1u << 3,
    CINEMA_CINEMATIC = 1u << 4,
    CINEMA_START_REQUEST = 1u << 5, // the next logic step starts it (the opening cinema)
    CINEMA_WEMBLE_INVISIBLE = 1u << 6,
    CINEMA_HAS_INTRO_TRANS = 1u << 7,
    CINEMA_HAS_OUTRO_TRANS = 1u << 8,
    CINEMA_SKIPPABLE = 1u << 9,
    CINEMA_PLAYER_WAS_INVISIBLE = 1u << 10,
    CINEMA_IS_DEATH_CINEMA = 1u << 11,
    CINEMA_FORCE_NO_WEAPON = 1u << 12,
    CINEMA_FORCE_USE_STICK = 1u << 13,
    CINEMA_FORCE_USE_GLINDER = 1u << 14,
    CINEMA_LETTERBOX = 1u << 15,
    CINEMA_DISABLE_CONTROL = 1u << 16,
    CINEMA_SHOT_SKIP_HELD = 1u << 17,
    CINEMA_SHOT_SKIP_PRESSED = 1u << 18,
    CINEMA_SKIP_HELD = 1u << 19,
    CINEMA_BYPASS_QUEUE = 1u << 20,
    CINEMA_SKIP_PRESSED = 1u << 21,
    CINEMA_SUBTITLE_IN_BOX = 1u << 22,
    CINEMA_DIALOG_TIMINGS_DONE = 1u << 23,
    CINEMA_LOW_PRIORITY = 1u << 24,
    CINEMA_DEFAULT_FLAGS = CINEMA_SKIPPABLE | CINEMA_LETTERBOX,
};

// Sync point bits.
enum : u16
{
    CINEMA_SYNC_FIRED = 0x01,
    CINEMA_SYNC_FROM_END = 0x02,
};

struct cinema_shot
{
    qstring Name;
    s32 NextShot = 0; // the shot count ends the cinema
    s32 SkipShot = 0; // stored only
    f32 MaxTime = 0.0f; // stored only
    f32 Time = 0.0f;    // start time from the cinema's start
};

struct cinema_sync_point
{
    qstring Name;
    s32 Type = 0;   // 0 a time in a shot; else a time relative to an action
    s32 Action = 0; // type 0: the shot; else the action slot
    f32 Offset = 0.0f;
    s16 Shot = 0;   // tested during this shot
    u16 Bits = 0;
    f32 AbsoluteTimeStart = 0.0f;
};

struct cinema_action_slot
{
    s32 Type = 0;
    qstring Name;
    cinema_action* pAction = nullptr; // owned; null for type 0 or a type outside 1..12
};

// The editor's skip actions: slots that are never saved or played. Owns the
// slots and their actions.
struct cinema_skip_slots
{
    cinema_skip_slots() = default;
    ~cinema_skip_slots();
    cinema_skip_slots(const cinema_skip_slots&) = delete;
    cinema_skip_slots& operator=(const cinema_skip_slots&) = delete;
    void Resize(s32 n); // new slots "Enter Action's Name", type 0
    std::vector<cinema_action_slot*> Slots;
};

class cinema : public object
{
public:
    cinema();
    ~cinema() override;
    cinema(const cinema&) = delete;
    cinema& operator=(const cinema&) = delete;

    //------------------------------------------------------------------ object slots
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    // The imported lists' numbers against the lists (logged; endless shot loops cut, see CinemaObject.cpp).
    void CheckContent();
    s32 OnMessage(obj_message* pMessage) override;
    void OnObjectDeactivate() override;
    // The editor's and the save states' vocabulary: a grouped then a flat
    // list; "Done" (the Finished bit) is kept in save states.
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    // The editor's list resizing: 0 to 128 entries, appended with defaults.
    void SetNumShots(s32 n);
    void SetNumSyncPoints(s32 n);
    void SetNumActions(s32 n);
    void SetNumSkipActions(s32 n);

    //------------------------------------------------------------------ one cinema
    void Start();   // starts or queues it
    void Skip();    // plays the rest in skip mode and ends it
    void Finish();  // the last shot has ended
    void End(qbool bStartNext);
    void SetConversationMode(qbool bBegin);
    void AdvanceShot(f32 dt);
    void UpdateDialogTimings();
    qbool IsFinished() const { return (m_Flags & CINEMA_FINISHED) ? TRUE : FALSE; }
    qbool IsCinematic() const { return (m_Flags & CINEMA_CINEMATIC) ? TRUE : FALSE; }
    qbool IsControlDisabled() const { return (m_Flags & CINEMA_DISABLE_CONTROL) ? TRUE : FALSE; }
    qbool CanSkip() const { return CanSkipFlags(m_Flags); }
    static qbool CanSkipFlags(u32 Flags); // Letterbox and Skippable, and Cinematic or DisableControl
    qbool IsParticipant(guid Character) const;
    // Once the level's objects are all made: each participant that names no
    // object of the level (ObjectType answers -1), with a line; the cinema
    // passes it over when it plays.
    void CheckParticipants(s32 (*ObjectType)(guid));
    void EndCharacterAnimations(guid Character);
    void ResetShotSyncPoints(s32 Shot);
    qbool IsEarliestPendingSyncPoint(s32 Index) const;
    // The unload's skip: the cinema ends without starting the next queued
    // one and without the HUD fade and iris, which would outlive the level.
    void SkipQuietly();

    static cinema_action* CreateAction(s32 Type);
    static const char* GetActionTypeName(s32 Type); // padded with leading blanks; entry 0 for others

    //------------------------------------------------------------------ the queue and the active cinema
    static qbool IsCinemaRunning();       // a cinema is active or queued
    static guid GetActiveCinema();        // 0 when none
    static qbool IsActiveCinematic();     // the active cinema exists and is Cinematic
    static qbool BlocksPlayerControl();   // ... and is Cinematic or DisableControl
    static qbool IsActiveSubtitleInBox();
    static qbool CanSkipActiveCinema();
    static qbool IsActiveBypassQueue();
    static qbool IsActiveLowPriority();
    static qbool IsCinematic(guid Cinema); // the object exists, is a cinema and is Cinematic
    static qbool HasFinished(guid Cinema); // the object exists, is a cinema and has finished
    static qbool CanStart(guid Cinema);    // a cinema that has not finished, or finished and repeats
    static void ClearQueue();
    // True: the whole skip of the active cinema. False (level unload): it ends
    // at once, starting nothing queued.
    static void SkipActiveCinema(qbool bEndEffects);
    static qbool IsPlayerStopRequested();
    static void ClearPlayerStopRequest();
    // Clears the cinema object's Repeatable bit and sets its start request, so
    // that it starts itself at its next logic step.
    static void RequestStart(object* pCinema);
    // Starts or queues the cinema (refused while it runs, when it finished
    // and does not repeat, or while the player is dead).
    static void Start(object* pCinema);
    // The live cinema of a GUID (active objects only), null for none or another type.
    static cinema* Lock(guid Cinema);

    //------------------------------------------------------------------ data
    std::vector<cinema_shot> m_Shots;
    std::vector<cinema_sync_point> m_SyncPoints;
    std::vector<cinema_action_slot*> m_Actions;
    std::vector<s32> m_AtShotStart; // scratch of the re-timing
    cinema_fx* m_pIntroTransition = nullptr; // owned
    cinema_fx* m_pOutroTransition = nullptr; // owned
    s16 m_InitialShot = 0;
    s16 m_CurrentShot = -1;
    s32 m_PreviousShot = -1;
    u32 m_Flags = CINEMA_DEFAULT_FLAGS;
    f32 m_Time = 0.0f;
    f32 m_ShotTimer = 0.0f;
    f32 m_Duration = 0.0f;
    std::vector<guid> m_Participants;
    cinema_skip_slots m_SkipActions;
    qbool m_bQuietEnd = FALSE; // the ending of SkipQuietly
    // The step's working lists of the shot m_ListedShot, made again whenever
    // the current shot differs: the slots of its actions and its sync points,
    // in slot and index order, so a step tests only the playing shot's; and
    // every slot's action, advanced without going through the slots.
    std::vector<s32> m_ShotActions;
    std::vector<s32> m_ShotSyncPoints;
    std::vector<cinema_action*> m_AllActions;
    s32 m_ListedShot = -1;

    // Internals shared by the playback files.
    s32 GetShotCount() const { return static_cast<s32>(m_Shots.size()); }
    s32 GetActionCount() const { return static_cast<s32>(m_Actions.size()); }
    cinema_action* GetAction(s32 Slot) const;
    void HideShotInstances(s32 Shot);
    void ListShot();
    void StepSkippingShot(f32 dt);
    void StartSyncPointActions(s32 SyncPoint, qbool bSkip, f32* pLongest);
    void ClearActions();
    void ResetActions();
};

// The cinemas waiting to play, in start order; the first one plays.
extern std::vector<guid> g_CinemaQueue;
extern guid g_ActiveCinema;
extern qbool g_CinemaPlayerStopRequest;

// The cinema's behaviour, installed by the cinema object type when the
// cinematics are linked. Without it (tests with a stand-in object of type
// 17) the start requests only reach the observer. The queue's side never
// casts an object to the cinema class: the class lives above it.
struct cinema_class_hooks
{
    void (*Start)(object* p);
    void (*Skip)(object* p, qbool bQuiet);
    void (*RequestStart)(object* p);
    u32 (*GetFlags)(object* p);
};
void cinema_InstallClass(const cinema_class_hooks* pHooks);
qbool cinema_IsClassInstalled();

// Tests see the start requests (RequestStart and Start) here.
typedef void (*cinema_start_fn)(object* pCinema);
void cinema_SetStartObserver(cinema_start_fn Fn);

