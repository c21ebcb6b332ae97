// Voices (one per played identifier) and their elements (one per mono sample
// a voice plays): the per-frame state machine, effective values, the used
// list sorted by priority and the start of element channels. Every public
// operation holds the manager's recursive mutex; the main thread runs the
// update, the periodic update thread the queued-start pass.
#pragma once
#include "q_threads.h"
#include "q_types.h"
#include "q_vector.h"
#include "Quendle/Bravik/Audio/audio_package.h"

struct audio_channel;
struct audio_voice;

enum
{
    AUDIO_MAX_VOICES = 64,
    AUDIO_MAX_ELEMENTS = 64,
    AUDIO_VOICE_DEBUG_ROW = 27, // below the music manager's and the music logic's rows
    AUDIO_VOICE_DEBUG_LAST_ROW = 59,
};

// Voice states.
enum
{
    VOICE_WAITING = 0,
    VOICE_STARTING = 1,
    VOICE_RUNNING = 2,
    VOICE_PAUSING = 3,
    VOICE_PAUSED = 4,
    VOICE_RESUMING = 5,
};

// Element states.
enum
{
    ELEMENT_PENDING = 0,
    ELEMENT_PLAYING = 1,
    ELEMENT_PAUSED = 2,
    ELEMENT_NEEDS_STREAM = 3,
    ELEMENT_STREAM_FILLING = 4,
    ELEMENT_STREAM_READY = 5,
};

// Element kinds beside AUDIO_ELEMENT_HOT (0) and AUDIO_ELEMENT_COLD (2).
enum
{
    ELEMENT_KIND_FREE = -1,
    ELEMENT_KIND_TAKEN = -2,
};

// Voice dirty bits (0x04, 0x08, 0x10 are AUDIO_DIRTY_* of the package).
enum
{
    VOICE_DIRTY_ELEMENTS = 0x01,
    VOICE_DIRTY_PAN = 0x02,
    VOICE_DIRTY_VOLUME = 0x04,
    VOICE_DIRTY_PITCH = 0x08,
    VOICE_DIRTY_EFFECT_SEND = 0x10,
    VOICE_DIRTY_RELEASE_TIME = 0x20,
};

struct audio_element
{
    audio_element* pPrev;
    audio_element* pNext;
    audio_voice* pVoice;
    audio_element* pPartner;
    audio_channel* pChannel;
    audio_params Params;
    f32 Attenuation;
    f32 Volume;
    f32 VolumeRandom;
    f32 Pitch;
    f32 PitchRandom;
    f32 EffectSend;
    s32 PanFollowsVoice;
    s32 Kind;
    audio_sample* pSample;
    f32 StartDelay;
    s32 State;
};

struct audio_voice
{
    audio_voice* pPrev;
    audio_voice* pNext;
    audio_package* pPackage;
    audio_element Elements; // ring head (only pPrev/pNext used)
    audio_element* pFirstPending;
    u16* pDescriptor;
    const char* pIdentifier;
    audio_params Params;
    audio_voice* pNextInQueue;
    audio_voice* pPrevInQueue;
    f32 ReleaseTime;
    s32 QueuedStart;
    s32 QueueArmed; // its channels wait in the mixer behind pPrevInQueue's
    f32 UserVolume, Volume;
    f32 UserPitch, Pitch;
    f32 UserEffectSend, EffectSend;
    f32 UserNear, Near;
    f32 UserFar, Far;
    f32 UserPanNear, PanNear;
    f32 UserPanFar, PanFar;
    s32 Pannable;
    s32 Is3D;
    s32 Releasing;
    f32 ReleaseRate;
    vector3 Position;
    u32 Dirty;
    u32 Generation;
    f32 PauseTime;
    f32 StartTime;
    f32 RunTime;
    s32 State;
    s32 Depth;
};

class audio_voice_mgr
{
public:
    void Init();
    void Kill() {}

    audio_voice* AllocVoice(s32 Priority, f32 Volume);
    void InitVoice(audio_voice* pVoice, audio_package* pPackage);
    audio_element* AllocElement();
    void LinkElement(audio_element* pElement, audio_voice* pVoice);
    void InitElement(audio_element* pElement);
    void FreeVoice(audio_voice* pVoice, s32 bToFreeList = 1);
    void FreeElement(audio_element* pElement, s32 bReleaseChannel);

    void Start(audio_voice* pVoice);
    void Pause(audio_voice* pVoice);
    void Resume(audio_voice* pVoice);
    void PauseAll();
    void ResumeAll();
    void Release(audio_voice* pVoice);
    void ReleaseAll();
    void ReleasePackage(audio_package* pPackage);
    void MarkPackageDirty(audio_package* pPackage, u32 Bits);

    bool IsRunning(audio_voice* pVoice);
    bool IsStarting(audio_voice* pVoice);
    bool IsReleasing(audio_voice* pVoice);
    bool IsFirstElementPending(audio_voice* pVoice, bool bRunningOrPaused);
    s32 GetPriority(audio_voice* pVoice);
    f32 GetLength(audio_voice* pVoice);
    f32 GetPlayTime(audio_voice* pVoice);
    f32 GetAmplitude(audio_voice* pVoice);
    s32 GetMarkers(audio_voice* pVoice, const u8** ppEntries);
    bool HasAmplitudeTrack(audio_voice* pVoice);

    bool SetVolume(audio_voice* pVoice, f32 v);
    bool SetPan(audio_voice* pVoice, f32 Pan);
    bool SetPitch(audio_voice* pVoice, f32 v);
    bool SetEffectSend(audio_voice* pVoice, f32 v);
    bool SetReleaseTime(audio_voice* pVoice, f32 Seconds);
    bool SetPosition(audio_voice* pVoice, const vector3& Position);
    bool SetFalloff(audio_voice* pVoice, f32 NearScale, f32 FarScale);

    // Per-frame update (main thread) and the periodic thread's queued starts.
    void Update(f32 Step);
    void UpdateQueuedStarts();

    // Gapless queueing: a waiting voice queued behind a running one gets its
    // channels at once and the mixer starts them on the frame after the
    // running voice's last (every element of both held in memory, none
    // delayed; otherwise the voice starts as before, once the first is freed).
    void ArmQueued(audio_voice* pVoice);
    // Takes a waiting voice's channels out of the mixer's queue again.
    void DisarmQueued(audio_voice* pVoice);

    // The debug overlay: the audio time and one row per voice (identifier,
    // state, volume, play time / length), from character row Row down, while
    // the switch is on.
    void ShowDebug(s32 Row = AUDIO_VOICE_DEBUG_ROW);
    static void SetShowDebug(bool bShow);
    static bool GetShowDebug();

    // The mutex, for callers that must keep voices still across several calls
    // (channel update, stream acquire): always taken before the hardware lock.
    void Lock();
    void Unlock();

    // Slots and their generation, for voice_id.
    audio_voice* GetVoiceSlot(s32 Slot) { return &m_Voices[Slot]; }
    s32 GetSlotIndex(const audio_voice* pVoice) const { return (s32)(pVoice - m_Voices); }
    bool IsVoiceInUse(const audio_voice* pVoice) const;
    audio_voice* GetUsedHead() { return &m_UsedHead; }
    s32 GetUsedCount();

    void ComputeVoiceValues(audio_voice* pVoice);
    void ComputeElementValues(audio_element* pElement);

private:
    void UpdateCheckStreams(audio_voice* pVoice, bool& bFreed, bool& bSkip);
    bool UpdateCheckElements(audio_voice* pVoice); // false when the voice was freed
    bool UpdateStateStarting(audio_voice* pVoice);
    bool UpdateStateRunning(audio_voice* pVoice, f32 Step);
    void UpdateStatePausing(audio_voice* pVoice);
    bool UpdateStateResuming(audio_voice* pVoice);
    void UpdateStartPending(audio_voice* pVoice);
    void InsertSorted(audio_voice* pVoice);
    void Unlink(audio_voice* pVoice);

    audio_voice m_Voices[AUDIO_MAX_VOICES] = {};
    audio_element m_Elements[AUDIO_MAX_ELEMENTS] = {};
    audio_voice m_UsedHead = {};
    audio_voice m_FreeHead = {};
    audio_element m_FreeElements = {};
    qmutex m_Mutex;
    s32 m_LockDepth = 0;
    s32 m_bResort = 0;
};

extern audio_voice_mgr g_AudioVoiceMgr;
