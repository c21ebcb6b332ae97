// The audio manager: the one door to sound. Loads packages by file name,
// keeps the merged identifier table, expands descriptors into voice elements,
// hands out voice_id handles and forwards per-voice control to the voice
// manager; owns the listener, the speaker gain tables, ducking and the group
// volumes. Every operation belongs to the main thread; Init starts the
// periodic update thread and the audio dispatcher.
#pragma once
#include "q_array.h"
#include "q_matrix.h"
#include "q_string.h" // qarray<qstring> needs the whole type wherever it is destroyed
#include "q_types.h"
#include "q_vector.h"
#include "Quendle/Bravik/Audio/audio_package.h"

class qthread;
struct audio_element;
struct audio_voice;

// A playing sound: bits 0-15 slot + 1 (0 = none), bits 16-31 the low 16 bits
// of the slot's generation.
typedef u32 voice_id;

enum
{
    AUDIO_ERROR_NONE = 0,
    AUDIO_ERROR_INAUDIBLE = 1,
    AUDIO_ERROR_UNKNOWN_IDENTIFIER = 2,
    AUDIO_ERROR_NO_VOICE = 3,
    AUDIO_SPEAKER_ENTRIES = 542,
    AUDIO_PAN_TABLE = 360,
    AUDIO_NONDIRECTIONAL = 541,
    AUDIO_MAX_BUILD_DEPTH = 10,
    AUDIO_IDENTIFIER_CAPACITY = 2048,
};

// Told the name of every sound asked for by Play, Play3D and Play3DIfAudible
// (b3D set for the last two), whether it starts or not: the recorded runs' cue
// log and the tests' sound catchers. Main thread.
typedef void (*audio_play_observer)(const char* pName, s32 b3D);
void audio_SetPlayObserver(audio_play_observer Observer); // NULL: none

class audio_mgr
{
public:
    s32 Init(s32 MemorySize);
    void Kill();
    void Update(f32 Step);
    bool IsInitialised() const { return m_bInit != 0; }
    // Tests: set before Init, the system runs without its periodic thread on
    // a mixer with no device (mix_SetManualOutput); the test makes the sound
    // with mix_Render and runs the thread's pass itself (RunPeriodic), so a
    // recording follows the test's steps exactly, however busy the machine
    // (each pass first waits for the stream reads already asked).
    void SetManualClock(s32 bManual) { m_bManualClock = bManual; }
    // One pass of the periodic update thread: queued starts, streams, channels.
    void RunPeriodic();
    // Recorded runs: set before Init, the system runs on the manual clock and
    // every Update(Step) makes Step seconds of the output itself (slices of
    // at most 10 ms, each after one periodic pass, as the thread and the
    // sound card would), handing each slice to Sink (stereo frames; may be
    // NULL). Whatever the game can see of the sound (a voice still playing,
    // a stream's position, a movie's clock) is then a function of the steps
    // alone, however fast or slow the machine runs them.
    typedef void (*output_sink)(const s16* pFrames, s32 Count);
    void SetSteppedOutput(s32 bStepped, output_sink Sink);
    bool IsSteppedOutput() const { return m_bStepped != 0; }

    void SetEnabled(s32 bEnabled) { m_bEnabled = bEnabled; }
    s32 IsEnabled() const { return m_bEnabled; }
    void SetListener(const matrix4& Listener, f32 NearDistance, f32 FarDistance);
    void GetListener(matrix4& Listener, f32& NearDistance, f32& FarDistance) const;
    void SetSpeakerConfig(s32 A, s32 B, s32 C, s32 D, s32 Count);
    void GetSpeakerConfig(s32& A, s32& B, s32& C, s32& D, s32& Count) const;
    const f32* GetSpeakerGains(s32 Entry) const { return m_SpeakerGains[Entry]; }

    // Packages.
    s32 LoadPackage(const char* pFileName);
    s32 UnloadPackage(const char* pFileName);
    audio_package* FindPackage(const char* pFileName);
    void UnloadAllPackages();
    s32 GetPackageIdentifiers(const char* pFileName, qarray<qstring>& List);
    const u8* GetPackageMusicData(const char* pFileName);
    s32 GetPackageMusicEntries(const char* pFileName, const u8** ppFirst);
    void DumpLoadedPackages();
    s32 GetIdentifierCount() const { return m_Identifiers.GetCount(); }
    const audio_identifier* GetMergedIdentifier(s32 i) const { return m_Identifiers[i]; }

    // Group volumes (packages whose name holds "MUSIC_", "SFX_", "DX_") and ducking.
    void SetMusicVolume(f32 v);
    void SetSfxVolume(f32 v);
    void SetDialogVolume(f32 v);
    void BeginDuck();
    void EndDuck();
    s32 GetDuckCount() const { return m_DuckCount; }

    // Descriptor queries by identifier name (decoded with the package defaults).
    bool GetDescriptorParams(const char* pName, audio_params& Out);
    s32 GetDescriptorUserValue(const char* pName);
    s32 GetDescriptorPriority(const char* pName);
    f32 GetDescriptorNearFactor(const char* pName);
    f32 GetDescriptorFarFactor(const char* pName);

    // Playing.
    voice_id Play(const char* pName, s32 bAutoStart = 1);
    voice_id Play3D(const char* pName, const vector3& Position, s32 bAutoStart = 1);
    voice_id Play3DIfAudible(const char* pName, const vector3& Position, s32 bAutoStart = 1);
    f32 GetIdentifierLength(const char* pName);
    s32 GetLastError() const { return m_LastError; }

    // Per-voice operations: a stale or zero id does nothing and returns 0/false.
    // QueueAfter is gapless for sounds held in memory: once the first voice
    // plays, the second one's channels wait in the mixer and start on the
    // frame after the first one's last (or when the first is released).
    bool Start(voice_id Id);
    bool Pause(voice_id Id);
    bool Resume(voice_id Id);
    bool Release(voice_id Id, f32 ReleaseTime = 0.0f);
    bool IsPlaying(voice_id Id);
    bool IsStarting(voice_id Id);
    bool IsReleasing(voice_id Id);
    bool IsValidVoiceId(voice_id Id);
    bool IsWaitingToStart(voice_id Id);
    bool IsFirstElementPending(voice_id Id);
    f32 GetVolume(voice_id Id);
    bool SetVolume(voice_id Id, f32 Volume);
    f32 GetPan(voice_id Id);
    bool SetPan(voice_id Id, f32 Pan);
    f32 GetPitch(voice_id Id);
    bool SetPitch(voice_id Id, f32 Pitch);
    f32 GetEffectSend(voice_id Id);
    bool SetEffectSend(voice_id Id, f32 Send);
    bool GetPosition(voice_id Id, vector3& Position);
    bool SetPosition(voice_id Id, const vector3& Position);
    bool SetFalloff(voice_id Id, f32 NearScale, f32 FarScale);
    // A 3D voice's near and far distances in centimetres: the falloff scales
    // are the distances over the voice's own base distances (the listener's
    // distances times its package's and descriptor's factors), so an element
    // of factor 1 fades between exactly these two.
    bool Set3DDistances(voice_id Id, f32 Near, f32 Far);
    bool SetReleaseTime(voice_id Id, f32 Seconds);
    bool QueueAfter(voice_id First, voice_id Second);
    f32 GetLength(voice_id Id);
    f32 GetCurrentPlayTime(voice_id Id);
    bool HasLipSync(voice_id Id);
    f32 GetLipSyncLevel(voice_id Id);
    s32 GetMarkers(voice_id Id, const u8** ppEntries);

    void PauseAll();
    void ResumeAll();
    void ReleaseAll();

    // Building blocks (also used by the voice manager and tests).
    u16* FindIdentifier(const char* pName, audio_package** ppPackage, s32* pIndex, const char** ppStoredName);
    void MergeIdentifierTables();
    s32 BuildElements(f32 StartDelay, u16* pNode, audio_voice* pVoice, audio_package* pPackage);
    f32 GetAttenuation(f32 Near, f32 Far, s32 Rolloff, const vector3& Position) const;
    const f32* GetPanGains(f32 Pan) const;
    void Update3dElement(audio_element* pElement, f32 Near, f32 Far, s32 Rolloff, f32 PanNear, f32 PanFar,
                         const vector3& Position) const;
    static f32 EvalRolloff(s32 Curve, f32 u);
    f32 GetAudioClock() const { return m_AudioClock; }
    voice_id MakeVoiceId(audio_voice* pVoice);
    audio_voice* ResolveVoiceId(voice_id Id);
    voice_id GetDialogVoice() const { return m_DialogVoice; }

private:
    void UpdateVoices(f32 Step);
    void Settle(f32 Step);
    void MakeOutput(f32 Seconds);
    voice_id PlayVoice(const char* pName, s32 bAutoStart, const vector3& Position, s32 b3D, s32 bAudibleTest);
    s32 BuildSample(f32 StartDelay, const u16* pElementNode, audio_voice* pVoice, audio_package* pPackage);
    void SetGroupVolume(const char* pGroup, f32 v);
    static u32 PeriodicEntry(void* pParam);

    f32 m_SpeakerGains[AUDIO_SPEAKER_ENTRIES][4] = {};
    s32 m_SpeakerAngles[4] = {};
    s32 m_SpeakerCount = 0;
    s32 m_DuckCount = 0;
    f32 m_AudioClock = 0.0f;
    matrix4 m_Listener;
    f32 m_NearDistance = 0.0f;
    f32 m_FarDistance = 1.0f;
    qarray<audio_identifier*> m_Identifiers;
    audio_package m_PackageHead; // ring head of the loaded list (newest first)
    s32 m_bEnabled = 1;
    qthread* m_pThread = nullptr;
    s32 m_LastError = 0;
    voice_id m_DialogVoice = 0;
    s32 m_bInit = 0;
    s32 m_bManualClock = 0;
    s32 m_bStepped = 0;
    output_sink m_pSink = nullptr;
    f64 m_OutputOwed = 0.0; // frames of output the steps asked for and not yet made
};

extern audio_mgr g_AudioMgr;
