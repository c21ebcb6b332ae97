// The event manager: the pain table ("AI\PainTable.Info") with the pain of
// attack events, projectiles and volumes; the animation events of the
// characters and the animated rigid instances (effects, sounds, projectiles,
// lightning, dialogue lines, creature signals); and the per-step upkeep of the
// effects and looped sounds that live events keep alive. One global instance,
// g_EventMgr; main thread only (level load, logic step, unload).
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

#include <string>
#include <vector>

class anim_event;
class anim_group;
class char_anim_player;
class simple_anim_player;
class text_in;
struct anim_info;

constexpr s32 EVENT_KEY_SIZE = 64; // a pain key or sound name has at most 63 characters
constexpr s32 EVENT_PAIN_MISSING = 5000;
// The damage a row of the pain table may deal (to the player, to NPCs, by
// poison): a hit heals nobody, and none needs more than this to kill (NPCs
// have at most 100,000 hit points, the player far fewer). A row's value
// outside is held to it with a line.
constexpr s32 EVENT_PAIN_MAX_DAMAGE = 100000;
constexpr s32 EVENT_TYPE_COUNT = 9;

// Pain flags of a row: the lowest bit of each column.
enum : u32
{
    PAIN_FLAG_KNOCKBACK = 1u << 0,
    PAIN_FLAG_BREAK_SHIELDS = 1u << 1,
    PAIN_FLAG_WEBBED = 1u << 2,
    PAIN_FLAG_FREEZE = 1u << 3,
    PAIN_FLAG_FIRE = 1u << 4,
    PAIN_FLAG_GLINDER = 1u << 5,
    PAIN_FLAG_STICK = 1u << 6,
    PAIN_FLAG_DAMAGE_ALLIES = 1u << 7,
};

// The event types by the index of their hash.
enum : s32
{
    EVENT_TYPE_PAIN,
    EVENT_TYPE_ATTACHED_EFFECT,
    EVENT_TYPE_UNATTACHED_EFFECT,
    EVENT_TYPE_AUDIO_LOOPED,
    EVENT_TYPE_CONTACT_AUDIO,
    EVENT_TYPE_AUDIO_ONESHOT,
    EVENT_TYPE_PROJECTILE,
    EVENT_TYPE_AUDIO_CINEMATIC,
    EVENT_TYPE_GENERIC,
};

// One row of the pain table.
struct pain_entry
{
    qstring CreatureEvent; // the key: upper case, blanks as "_"
    s32 DamageToWemble = 0;
    s32 DamageToNPC = 0;
    s32 PoisonDamage = 0; // 0 or less: no poison
    s32 PoisonTicks = 0;
    s32 PoisonPct = 0;    // the poison roll's threshold
    u32 flags = 0;        // PAIN_FLAG_*
    qstring AudioSource;  // kept, read by nothing
    qstring Type;
    qbool isProjectile = FALSE; // Type holds "PROJECTILE" (any case); kept, read by nothing
};

// The values one pain-table lookup hands to obj_mgr::ApplyPain.
struct pain_values
{
    bool bFound = false;
    f32 DamageToWemble = static_cast<f32>(EVENT_PAIN_MISSING);
    f32 DamageToNPC = static_cast<f32>(EVENT_PAIN_MISSING);
    s32 Force = 100;
    s32 Kind = 0;
    s32 Allies = 0;
    s32 PoisonDamage = 0;
    s32 PoisonTicks = 0;
    s32 PoisonPct = 0;
};

// Event time windows of one step: an instant event fires when its start frame
// lies in [Start1, End1) or [Start2, End2).
struct event_windows
{
    f32 Start1, End1, Start2, End2;
    bool Holds(f32 Frame) const
    {
        return (Start1 <= Frame && Frame < End1) || (Start2 <= Frame && Frame < End2);
    }
};
// Previous and current frame time and loop count, and the frame count n: the
// same loop with p <= c gives [p, c) twice; a wrap gives [p, n - 1) and [0, c);
// time going back gives nothing.
event_windows GetEventWindows(f32 PrevFrame, f32 Frame, s32 PrevLoops, s32 Loops, s32 FrameCount);

// The hash event types are compared by: 5381, then per character (a signed
// byte, a-z made upper case) hash * 33 ^ character.
u32 event_TypeHash(const char* pText);

// What the dispatch does with an event of a type (an EVENT_TYPE_* index, -1
// for another type): the handler it calls, whether while the event's range
// holds the frame (continuous) or once as the animation passes its start
// (instant), and the value the event lacks for it (null when it has all).
// The data tool's "anim events" prints the same answers.
struct event_route
{
    const char* pHandler; // "" when the event does nothing in this form
    bool bContinuous;
    const char* pLacks;
};
event_route event_Route(const anim_event& Event, s32 Type, bool bCharacter);

// The creature prefix of an owner's sounds: an NPC's creature type name with
// blanks as "_" and a "_" after it; empty for any other owner.
qstring GetCreatureSoundPrefix(guid Owner);

// The centre of the owner's world box; Fallback when the owner is not found.
vector3 event_OwnerBoxCentre(guid Owner, const vector3& Fallback);

// The audio manager as the event manager uses it (every member set); tests
// put a recorder in its place.
struct event_audio_hooks
{
    // A sound at a place (refused when too quiet there) or, without one, in 2D; the voice or 0.
    u32 (*Play)(const char* pName, const vector3* pPosition);
    s32 (*GetLastResult)(); // 0 fine, 1 too quiet, 2 not found, 3 no voice
    bool (*Release)(u32 Voice);
    bool (*IsPlaying)(u32 Voice);
    bool (*IsStarting)(u32 Voice);
    bool (*IsValidVoiceId)(u32 Voice);
    f32 (*GetLength)(u32 Voice);
};
void event_SetAudioHooks(const event_audio_hooks* pHooks); // null: the audio manager
const event_audio_hooks& event_GetAudioHooks();

// Every event sound started: its kind (EVENT_SOUND_*), name, voice (0 when it
// did not play) and the audio manager's result code. The automated run's
// report watches them; null: nobody.
enum : s32
{
    EVENT_SOUND_ONESHOT,
    EVENT_SOUND_LOOPED,
    EVENT_SOUND_CONTACT,
};
typedef void (*event_sound_observer_fn)(s32 Kind, const char* pName, u32 Voice, s32 Result);
void event_SetSoundObserver(event_sound_observer_fn Fn);

// Counters of what the events did (the automated run reports them).
struct event_stats
{
    s32 Sounds[3] = {};       // sounds started, by EVENT_SOUND_* kind
    s32 SoundsFailed[3] = {}; // of those, the ones that found no sound
    s32 ContactsBySurface[10] = {};
    s32 ContactsWading = 0, ContactsOnRope = 0, ContactsNoGround = 0;
    s32 PainHits = 0;         // lookups that found their row
    s32 PainFromVolumes = 0;  // of all lookups, a pain volume's (one every logic step, whoever stands in it)
    s32 PainMissing = 0;      // lookups of keys the table lacks
    s32 Poisons = 0;          // poison rolls that poisoned
    s32 Footprints = 0, Footfalls = 0, Effects = 0, Projectiles = 0, DialogueLines = 0;
};

class event_mgr
{
public:
    event_mgr();
    ~event_mgr();
    event_mgr(const event_mgr&) = delete;
    event_mgr& operator=(const event_mgr&) = delete;

    //---------------------------------------------------------------- the pain table
    // Loads "PainTable.Info" of the folder "AI" (a file that does not open
    // changes nothing but the type hashes) and computes the type hashes.
    void Init();
    // Frees the table and the name list and empties the effect, looped-sound
    // and dialogue lists.
    void Kill();
    // The table's rows from a typed text reader (what Init reads; the data
    // tool's check runs the same). Records of other sections are skipped; a
    // record missing one of the sixteen fields is skipped with one line naming
    // the file and the field. False when the reader reported an error.
    bool ReadPainTable(text_in& In, const char* pFileName);
    // "none", then every row's key in file order (duplicates included).
    const qarray<qstring>& GetPainNameList() const { return m_PainNames; }
    // The row of a key (its last row), looked up in upper case; null when none.
    const pain_entry* FindPainEntry(const char* pKey) const;
    // What a lookup of the name deals (the missing key's default when not found).
    pain_values LookupPain(const char* pName, guid Source) const;
    // Whether the pain reached an object.
    qbool ApplyPainByName(const char* pName, guid Source, vector3 Centre, f32 Radius, s32 SelectionMask, s32 Extra);
    // A pain volume's pain of one logic step (counted apart, then as above).
    void ApplyVolumePain(const char* pName, guid Volume, vector3 Centre, f32 Radius, s32 SelectionMask, s32 Extra);
    void HandlePainEvent(const anim_event& Event, const vector3& Position, guid Owner);
    // A projectile's pain: a null position deals none.
    void GeneratePain(guid Shooter, s32 ProjectileType, const vector3* pPosition, f32 Radius, s32 SelectionMask,
                      s32 Extra);
    // The keys the two pain roads build (empty when the event deals no pain).
    std::string BuildPainEventKey(const anim_event& Event, guid Owner, f32* pRadius) const;
    std::string BuildProjectileKey(guid Shooter, s32 ProjectileType) const;

    //---------------------------------------------------------------- animation events
    // The events of the character's base-track animation: continuous kinds
    // while their range holds the current frame, instant kinds when the step
    // passed their start frame; the creature signals.
    void HandleAllEvents(char_anim_player* pPlayer, guid Owner, const vector3& Position, const vector3& Target);
    // A rigid instance's events (no creature signals).
    void HandleAllEvents(simple_anim_player* pPlayer, guid Owner, const vector3& Target);
    void HandleEffectsEvent(const anim_event& Event, guid Owner, const vector3& Position, const radian3& Direction,
                            qbool bAttached);
    void HandleLightningEvent(const vector3& Start, const qarray<vector3>& Positions, const anim_group* pGroup,
                              const anim_info* pAnim);
    void HandleProjectileEvent(const anim_event& Event, const vector3& Position, const vector3& Target, guid Owner);
    void HandleCinematicEvent(const anim_event& Event, guid Owner, const anim_info* pAnim);
    // Ends every dialogue line still listed and the subtitle (a cinema's end).
    void EndCinemaEvents();
    // The upkeep after the object pass: effects and looped sounds no event
    // renewed in this step end; dialogue voices that ended leave the list.
    void OnAdvanceLogic(f32 Seconds);

    //---------------------------------------------------------------- event sounds
    // Loop is the event's place (its group and index in the group) that finds
    // its looped sound again; null Group for a lone call.
    void HandleOneShotAudioEvent(const anim_event& Event, const vector3& Position, guid Owner);
    void HandleLoopedAudioEvent(const anim_event& Event, const vector3& Position, guid Owner,
                                const anim_group* pGroup = nullptr, s32 EventIndex = -1);
    void HandleContactAudioEvent(const anim_event& Event, const vector3& Position, guid Owner);

    //---------------------------------------------------------------- state, for tests and the run report
    struct attached_effect_entry
    {
        guid owner = 0;
        guid effect = 0;
        qbool renewed = FALSE;
    };
    struct looped_sound_entry
    {
        guid owner = 0;
        const anim_group* group = nullptr; // with event: the event that keeps it
        s32 event = -1;
        u32 voice = 0;
        qbool forever = FALSE;
        qbool renewed = FALSE;
    };
    const std::vector<attached_effect_entry>& GetEffects() const { return m_Effects; }
    const std::vector<looped_sound_entry>& GetLoopedSounds() const { return m_LoopedSounds; }
    const std::vector<u32>& GetDialogueVoices() const { return m_DialogueVoices; }
    u32 GetTypeHash(s32 Type) const { return m_TypeHashes[Type]; }
    // The EVENT_TYPE_* index of an event's type by its hash; -1 for another type.
    s32 GetEventType(const anim_event& Event) const;
    const event_stats& GetStats() const { return m_Stats; }
    void ResetStats() { m_Stats = event_stats(); }
    // The missing keys looked up so far, in the order first met.
    const std::vector<std::string>& GetMissingKeys() const { return m_MissingKeys; }

    // Audio-event logging and masking switches (the debug menu flips them).
    qbool m_bLogAllAudioEvents = FALSE;
    qbool m_bLogBadAudioEvents = FALSE;
    qbool m_bMaskNPCAudioEvents = FALSE;
    qbool m_bMaskContactAudioEvents = FALSE;

private:
    template <class PLAYER>
    void HandleEvents(PLAYER* pPlayer, const anim_group* pGroup, s32 iAnim, guid Owner, const vector3& Target,
                      bool bCharacter);
    void Signal(const anim_event& Event, const vector3& Position, guid Owner);
    void ClearEventLists();
    void ComputeTypeHashes();
    // One line for an event that lacks a value its handler reads (once per event).
    bool Lacks(const anim_event& Event, const anim_info* pAnim, s32 Index, const char* pField);
    u32 StartEventSound(const anim_event& Event, const char* pName, const vector3& Position, guid Owner);
    void LogEventSound(s32 Kind, const char* pName, u32 Voice, guid Owner);

    std::vector<pain_entry*> m_PainRows;
    // The rows by key: an open-addressed table of (hash, row), a power of two
    // in size and at most half full, so a lookup hashes the key as it
    // upper-cases it and probes a slot or two.
    struct pain_slot
    {
        u64 Hash = 0;
        const pain_entry* pRow = nullptr;
    };
    std::vector<pain_slot> m_PainSlots;
    s32 m_PainSlotsUsed = 0;
    void InsertPainRow(const pain_entry* pRow);
    qarray<qstring> m_PainNames;
    std::vector<attached_effect_entry> m_Effects;
    std::vector<looped_sound_entry> m_LoopedSounds;
    std::vector<u32> m_DialogueVoices;
    u32 m_TypeHashes[EVENT_TYPE_COUNT] = {};
    std::vector<std::string> m_MissingKeys;
    std::vector<const anim_event*> m_ReportedEvents;
    event_stats m_Stats;
    s32 m_FootBones[2] = {-2, -2}; // left, right; -2 until the first footstep looks them up
};

extern event_mgr g_EventMgr;
