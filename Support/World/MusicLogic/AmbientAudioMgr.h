// The level's ambient audio manager (object type 67 "AmbientAudioMgr", one
// per level): plays one long sound at a time from one ambient audio package,
// looped, with its "_Cover" sound started near the end of each pass to bridge
// the restart. Ambient audio triggers switch the track or change its volume;
// the layer manager stops and restarts it around layer loads; the debug menu
// shows its text. Talks to the audio manager through placed_audio. Also the
// region music record, as far as the game framework calls it. Main thread only.
#pragma once

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr s32 AMBIENT_AUDIO_DEBUG_ROW = 20;
constexpr f32 AMBIENT_AUDIO_LOAD_WAIT = 1.5f;   // seconds a new voice loads before it starts
constexpr f32 AMBIENT_AUDIO_COVER_LEAD = 1.5f;  // the cover starts this long before a pass ends
constexpr f32 AMBIENT_AUDIO_RELEASE = 0.001f;   // "at once"

// One ambient track in play or queued.
struct AmbientAudioItem
{
    enum
    {
        FADE_NONE = 0,
        FADE_DOWN = 1,
        FADE_UP = 2,
    };
    enum
    {
        STATE_IDLE = 0,
        STATE_WAITING = 1, // for the current item to finish
        STATE_LOADING = 2,
        STATE_CURRENT = 3,
    };
    AmbientAudioItem();
    void Reset(const char* pTrackName); // the track and its cover name, every other field to its default

    voice_id voice;
    voice_id coverVoice;
    f32 elapsed;
    f32 length;
    f32 m_FadeInTime;
    f32 m_FadeOutTime;
    f32 volume;
    f32 targetVolume;
    s32 fadeMode;
    s32 m_SwitchType;
    qstring m_TrackName;
    qstring coverName;
    qbool pending;
    s32 state;
    f32 waitTimer;
};

class AmbientAudioMgr : public object
{
public:
    AmbientAudioMgr();
    ~AmbientAudioMgr() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    static AmbientAudioMgr* GetInstance(); // the one made last, or null
    static void SetShowDebug(qbool bShow);
    // The loaded package's identifiers followed by "MUSIC_Silence".
    static const qarray<qstring>& GetTrackNames();

    // Asks for a switch to a track; the default flag and the switch type are not used. Returns 0.
    s32 SwitchToTrack(const char* pTrackName, qbool bUseAsDefault, s32 SwitchType, f32 FadeInTime, f32 FadeOutTime);
    void SetVolumeFade(f32 FadeInTime, f32 FadeOutTime, f32 TargetVolume);
    void StopMusic();    // releases the current voice and its cover at once; nothing advances
    void RestartMusic(); // the track last switched to starts again
    void LoadPackage(const char* pName);
    void UnloadPackage(const char* pName);
    void Init();

    // State, for the automated run, the debug text and tests.
    const AmbientAudioItem& GetCurrentItem() const { return m_Current; }
    const AmbientAudioItem& GetNextItem() const { return m_Next; }
    static qbool IsStopped();
    qbool IsStarted() const { return Started; }

    qstring PackageName;
    qbool Started;
    f32 MinSilenceTime;
    f32 MaxSilenceTime;
    f32 VolumeFadeTime;

private:
    void UpdateItems(f32 dt);
    void FadeStep(f32 dt);

    AmbientAudioItem m_Current;
    AmbientAudioItem m_Next;
};
