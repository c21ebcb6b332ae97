// The music manager (one global g_MusicMgr): music audio packages loaded as
// suites of tracks, a two-item play queue whose next item is prepared ahead
// and chained behind the playing one (so a track repeats or follows without
// a gap), switch types that say when the next item takes over, stop and
// resume, volume fades, the loop counter and the debug overlay. The logic
// step (after the music logic) and the front end (every frame) call OnUpdate;
// the music logic makes nearly every request. Main thread only.
#pragma once

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

// Switch types: how the item after the current one takes over.
enum
{
    SWITCH_NORMAL = 0,           // when the current voice ends (the chained voice starts by itself)
    SWITCH_AT_BREAK = 1,         // when the current voice's play time passes the break time
    SWITCH_WITH_VOLUME_FADE = 2, // when the volume, fading down, falls below 0.05
    SWITCH_IMMEDIATE = 3,        // at the next update
};

// Fade modes of music_mgr::SetVolumeFade.
enum
{
    MUSIC_FADE_NONE = 0,
    MUSIC_FADE_DOWN = 1,
    MUSIC_FADE_UP = 2,
};

constexpr s32 MUSIC_SUITE_ROOM = 20;       // suites and package names reserved at start-up
constexpr s32 MUSIC_MGR_DEBUG_ROW = 14;    // the overlay's first character row (rows 14 to 19)
constexpr f32 MUSIC_FRONT_END_STEP = 0.0333667f; // the front end's fixed update step
extern const char g_MusicSilence[];        // "MUSIC_Silence"

// What the manager asks of the audio manager, behind one seam so tests can
// put a scripted audio manager in its place. The default forwards to
// g_AudioMgr (package paths: the "Audio" folder of the resource paths).
class music_audio
{
public:
    virtual ~music_audio() = default;
    virtual qstring MakePath(const char* pPackage);
    virtual s32 LoadPackage(const char* pPath);
    virtual s32 UnloadPackage(const char* pPath);
    virtual s32 GetPackageIdentifiers(const char* pPath, qarray<qstring>& List);
    // The music block's 32-byte header (a zero-terminated title) or NULL, and
    // its 32-byte records (intensity, then a zero-terminated name) with their count.
    virtual const u8* GetPackageMusicData(const char* pPath);
    virtual s32 GetPackageMusicEntries(const char* pPath, const u8** ppFirst);
    virtual voice_id Play(const char* pName, s32 bAutoStart);
    virtual bool Start(voice_id Id);
    virtual bool Release(voice_id Id, f32 ReleaseTime);
    virtual bool QueueAfter(voice_id First, voice_id Second);
    virtual bool SetVolume(voice_id Id, f32 Volume);
    virtual bool SetReleaseTime(voice_id Id, f32 Seconds);
    virtual f32 GetLength(voice_id Id);
    virtual f32 GetCurrentPlayTime(voice_id Id);
    virtual bool IsPlaying(voice_id Id);
    virtual bool IsStarting(voice_id Id);
    virtual bool IsReleasing(voice_id Id);
    virtual bool IsValidVoiceId(voice_id Id);
    virtual void ShowVoiceDebug(); // the voice manager's overlay
};

struct music_track
{
    qstring name;      // the audio descriptor's identifier
    s32 intensity = 0; // 0 to 255
};

struct music_suite
{
    qstring name;  // the package name as given to LoadPackage
    qstring title; // the music block's header ("AMBIENTOUTDOOR", "COMBAT" ...), empty without one
    qarray<music_track*> tracks; // the block's records in stored order, then "MUSIC_Silence"
};

struct music_queue_item
{
    voice_id voice = 0;
    voice_id queuedAfter = 0; // the voice this one was chained behind, 0 when that failed
    s32 suite = 0;
    s32 track = 0;
    f32 length = 0.0f;     // seconds, 0 until known
    f32 fadeInTime = 0.0f; // 0.01 or less: no fade-in
    qbool started = FALSE;
    qbool loopCounted = FALSE;
    s32 m_SwitchType = SWITCH_NORMAL;
};

class music_mgr
{
public:
    music_mgr();
    ~music_mgr();
    music_mgr(const music_mgr&) = delete;
    music_mgr& operator=(const music_mgr&) = delete;

    s32 Init(); // room for 20 suites and names, then Start
    void Kill();
    s32 Start(); // next suite, next track and the current queue index to 0

    // A name from data must be a plain file name: no separators, no "..".
    static bool IsPackageName(const char* pName);
    void LoadPackage(const char* pName);
    void UnLoadPackage(const char* pName);
    // A package of the level that was refused (by its name or by the audio
    // manager): its suite is missing, so a title no suite carries may be its
    // own, and the first suite (another state's music) is not played for it.
    void NoteRefusedPackage() { m_RefusedPackages++; }
    s32 GetRefusedPackages() const { return m_RefusedPackages; }

    void OnUpdate(f32 Seconds);

    s32 SwitchToTrack(const char* pName, s32 SwitchType, f32 FadeInTime);
    s32 SwitchToSuiteByName(const char* pName);
    s32 SwitchToSuiteByTitle(const char* pTitle, s32 SwitchType);
    s32 SetIntensity(const char* pTitle, s32 Intensity, s32 SwitchType);
    qstring GetTrackForIntensity(const char* pTitle, s32 Intensity);
    qstring GetTrackForIntensityInPackage(const char* pName, s32 Intensity);

    void Stop();   // releases both voices (0.1 s), remembers the requested suite and track
    void Resume(); // the remembered suite and track again, fading in over 2.5 s

    f32 SetVolumeFade(f32 Target, f32 FadeTime, s32 Mode);
    void SetFadeTime(f32 FadeTime) { m_FadeTime = FadeTime; }
    f32 SetVolume(f32 Volume);

    qstring GetCurrentTrackName();
    s32 GetTrackLoopCount(const char* pName);
    s32 GetCurrentSwitchType() const { return m_QueueItems[m_CurrentQueueItemIndex].m_SwitchType; }
    const qarray<qstring*>& GetPackageNames() const { return m_PackageNames; }
    s32 FindSuiteByName(const char* pName) const;
    const qarray<qstring>& GetTrackNames(s32 Suite);
    void GetPackageIdentifiers(const char* pName, qarray<qstring>& List);

    void OnAppDeactivate();
    void OnAppActivate();
    void SetShowDebug(qbool bShow);

    // Test seam: the audio manager the music plays through (NULL: the real one).
    void SetAudio(music_audio* pAudio);

    // Read-only views for the overlay, the automated run and tests.
    s32 GetSuiteCount() const { return m_Suites.GetCount(); }
    const music_suite* GetSuite(s32 i) const { return m_Suites[i]; }
    const music_queue_item& GetQueueItem(s32 i) const { return m_QueueItems[i]; }
    s32 GetCurrentQueueItemIndex() const { return m_CurrentQueueItemIndex; }
    s32 GetNextQueueIndex() const { return (m_CurrentQueueItemIndex + 1) % 2; }
    s32 GetCurrentSuite() const { return m_CurrentSuite; }
    s32 GetCurrentTrack() const { return m_CurrentTrack; }
    s32 GetNextSuite() const { return m_NextSuite; }
    s32 GetNextTrack() const { return m_NextTrack; }
    s32 GetRequestedSuite() const { return m_RequestedSuite; }
    s32 GetRequestedTrack() const { return m_RequestedTrack; }
    f32 GetVolume() const { return m_Volume; }
    f32 GetTargetVolume() const { return m_TargetVolume; }
    f32 GetFadeTime() const { return m_FadeTime; }
    s32 GetFadeMode() const { return m_FadeMode; }
    f32 GetBreakTime() const { return m_BreakTime; }
    s32 GetTrackLoopCounter() const { return m_TrackLoopCounter; }
    qbool IsStopped() const;
    qbool IsAppInactive() const;
    // The descriptor name of (suite, track): "MUSIC_Silence" without such a suite.
    const char* GetDescriptorName(s32 Suite, s32 Track) const;

private:
    void FreeSuites();
    void ClampCurrent();
    void ClampNext();
    void SetNextSuite(s32 Suite);
    void SetNextTrack(s32 Track, f32 FadeIn);
    s32 FindTrackForIntensity(s32 Suite, s32 Intensity) const;
    s32 FindSuiteByTitle(const char* pTitle) const;
    void PrepareNext();
    void BeginItem();
    void CheckSwitch();
    void StepFade(f32 Seconds);
    void ApplyVolume();
    void DrawDebug();
    music_audio& Audio();

    qarray<music_suite*> m_Suites;
    qarray<qstring*> m_PackageNames;
    s32 m_RefusedPackages = 0;
    qarray<qstring> m_SilencedTitles; // titles answered with silence (each said once)
    bool TitleOfRefusedPackage(const char* pTitle);
    qarray<qstring> m_TrackNames;
    s32 m_CurrentSuite = 0, m_CurrentTrack = 0;
    s32 m_NextSuite = 0, m_NextTrack = 0;
    s32 m_RequestedTrack = 0, m_RequestedSuite = 0;
    music_queue_item m_QueueItems[2];
    s32 m_CurrentQueueItemIndex = 0;
    qbool m_NextDirty = FALSE;
    f32 m_BreakTime = 0.0f;
    f32 m_Volume = 1.0f;
    f32 m_TargetVolume = 1.0f;
    f32 m_FadeTime = 3.0f;
    s32 m_FadeMode = MUSIC_FADE_NONE;
    f32 m_PendingFadeIn = 0.0f;
    s32 m_PendingSwitchType = SWITCH_NORMAL;
    s32 m_TrackLoopCounter = 0;
    music_audio* m_pAudio = nullptr;
};

extern music_mgr g_MusicMgr;
