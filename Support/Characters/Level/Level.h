// level: the base class of every story level (name, the nine virtual
// operations the level cycle and save states call) and what the level
// classes share: their row of the level table, the loading and unloading of
// the row's packages, object lookups by name that survive a lost object, the
// cue queue of a chapter's closing sounds and checked reads of saved values.
// The level cycle owns the one level object; main thread only.
#pragma once

#include "Support/Base/GameState/GameLimits.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"

class bitstream;
class object;
class level;

constexpr s32 LEVEL_MAX_DIALOGUE = 2;

// One row of the level table: what a level class loads when it starts and
// unloads when it ends. Rows live as long as the program.
struct level_row
{
    const char* pKey;        // the factory's key (the level's globals name), any case; NULL for Default
    level* (*Create)(const level_row* pRow); // NULL when memory is refused
    const char* pStoredName; // what the level answers IsNamed to
    const char* const* pSets; // sound-effect sets: "Audio/SFX_<set>.audiopkg", in order
    s32 nSets;
    const char* pDialogue[LEVEL_MAX_DIALOGUE]; // dialogue packages (NULL: none)
    // -1: the dialogue comes after every set from the language's folder;
    // otherwise it comes from "Audio" itself after this many sets.
    s32 DialogueAfterSet;
    const char* pSubtitles; // the subtitle package (NULL: none)
    s32 MusicRegion;        // 0: none
    s32 KeyCacheBudget;     // animation key cache bytes (0: left as it is)
    const char* const* pPreloads = nullptr; // what the class preloads in Init (its own step)
    s32 nPreloads = 0;
};

// The services a level calls for its packages, sounds and ending; the
// defaults use the audio manager and log the ending. The program's wiring
// installs the ending; tests install recorders.
struct level_services
{
    s32 (*LoadPackage)(const char* pPath);
    s32 (*UnloadPackage)(const char* pPath);
    u32 (*Play)(const char* pCue); // a voice id, 0 when the cue does not exist
    qbool (*IsPlaying)(u32 Voice);
    void (*EndLevel)();
};
level_services& level_GetServices();
const level_services& level_GetDefaultServices(); // the audio manager's answers, the ending logged
void level_ResetServices();

// The full path of a localised audio package: folder "Audio" for the language
// "ENG" (exact case), else "Audio\<language>". Empty (and logged) when the
// language code is no plain folder name: the package is then skipped.
qstring BuildAudioPackagePath(const char* pFileName);

class level
{
public:
    level();
    explicit level(const level_row* pRow);
    virtual ~level();                       // 0
    level(const level&) = delete;
    level& operator=(const level&) = delete;

    virtual qbool IsNamed(const char* pName); // 1: stored name, any case
    virtual void Init();                     // 2
    virtual void Kill();                     // 3
    virtual void PreHudRender();             // 4
    virtual void PostHudRender();            // 5
    virtual void Advance(f32 Seconds);       // 6
    virtual void Save(bitstream& BS);        // 7: the current save pedestal's GUID (64 bits)
    virtual void Load(bitstream& BS);        // 8: reads it back and activates that pedestal

    const char* GetName() const { return m_Name; }
    const level_row* GetRow() const { return m_pRow; }

    // The player's death: with the flag set the player comes back at its safe
    // point with full health; with it clear (a new level's value) the last
    // saved state is loaded again. A level class sets it in Init.
    s32 GetRespawnAtSafePoint() const { return m_RespawnAtSafePoint; }
    void SetRespawnAtSafePoint(s32 bOn) { m_RespawnAtSafePoint = bOn ? 1 : 0; }

    // Object lookups. The GUID is 0:0 until the object is found; a lock by
    // GUID that fails (the object is gone) puts it back to 0:0, so the next
    // call searches by name again.
    object* LockByName(guid& Guid, const char* pName, qbool bEvenIfDeactivated = FALSE);
    // The first active object of the type with the name (any case); 0 when none.
    static guid FindInTypeLoop(s32 TypeId, const char* pName, const char* pFile = __builtin_FILE(),
                               s32 Line = __builtin_LINE());
    // A switch was flipped when its toggle count moved since the level last
    // saw it; the count seen is then stored.
    static qbool CountChanged(s32 Count, s32& LastSeen);

    // The cue queue: Start empties it, queues the cues in order and switches
    // the sequence on; Advance plays them one after the other and ends the
    // level once the last has stopped. A cue that does not exist is passed over.
    void StartCueSequence(const char* const* ppCues, s32 nCues);
    void AdvanceCues();
    s32 GetQueuedCueCount() const { return m_CueQueue.GetCount() - m_CueHead; }
    qbool IsCueSequenceOn() const { return m_bCueMode; }

    // Checked reads of saved values (save files can be edited): a value
    // outside [Min, Max] or past the stream's end is logged and the start
    // value is used instead.
    static s32 ReadChecked(bitstream& BS, s32 NBits, s32 Min, s32 Max, s32 StartValue, const char* pField);
    static f32 ReadCheckedF32(bitstream& BS, f32 Min, f32 Max, f32 StartValue, const char* pField);

protected:
    // Init steps 1 and 3 to 6 of a level: name, key cache budget, sound-effect
    // sets, dialogue, subtitles, music region. Kill: the same packages out.
    void InitFromRow();
    void KillFromRow();
    void PreloadFromRow(); // the row's preloads; they stay until the level's resources go

    char m_Name[GAME_LEVEL_NAME_SIZE]; // each level class copies its name here in Init
    s32 m_RespawnAtSafePoint;     // 32-bit flag, 0 for a new level
    const level_row* m_pRow;      // NULL for a level made without a row

    qarray<qstring> m_CueQueue; // cue names, taken from the front (m_CueHead)
    s32 m_CueHead;
    u32 m_CueVoice;             // the queued cue that plays (0 none)
    s32 m_bCueMode;
};
