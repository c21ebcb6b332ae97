// audio_emitter (object type 50 "AudioEmitter"): a placed source of
// positional sound. While the listener (the camera) is within its trigger
// radius it plays the first sound of its list in one of four modes: random
// one-shots around it, a continuous 3D loop, a 2D loop that fades out when
// the listener leaves, or a single one-shot; its volume follows the
// listener's distance between the near and the far radius. It can ride on
// another object and be switched off and on. Main thread only; the audio
// manager and the camera are reached through placed_audio.
#pragma once

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_array.h"
#include "q_string.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr f32 AUDIO_EMITTER_RADIUS_GAP = 10.1f; // the far radius stays this far beyond the near one

// Playback modes.
enum
{
    AUDIO_EMITTER_RANDOM_ONESHOTS = 0,
    AUDIO_EMITTER_LOOP_3D = 1,
    AUDIO_EMITTER_LOOP_2D_FADE = 2,
    AUDIO_EMITTER_ONE_ONESHOT = 3,
};

// AudioFlags bits.
enum : u32
{
    AUDIO_EMITTER_HEIGHT_CONSTANT = 0x4,
    AUDIO_EMITTER_FREEZE_TIMER = 0x8,
    AUDIO_EMITTER_OUTSIDE_OFFSET = 0x10,
};

class audio_emitter : public object
{
public:
    audio_emitter();
    ~audio_emitter() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override {}
    void Render() override {}
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectDeactivate() override;

    void Setup(const vector3& Position, f32 Trigger, f32 Near, f32 Far, f32 Offset, f32 MinDelayTime,
               f32 MaxDelayTime, u32 Flags);
    void SetEnabled(qbool bEnabled);
    qbool IsEnabled() const { return (EmitterFlags & 0x2) ? TRUE : FALSE; }
    void SetTriggerRadius(f32 r);
    void SetNearRadius(f32 r);
    void SetFarRadius(f32 r);
    void SetOffsetRadius(f32 r);
    void ScaleRadii(f32 r);
    void ResetTimer();
    void SetPlaybackMode(s32 Mode); // the mode, then the loop set-up (mode 1) or the freeze bit cleared
    void ResizeSoundList(s32 Count); // kept names stay, new ones are empty

    // Where a random one-shot goes (draws from the global generator).
    vector3 GetRandomPosition();
    void SetVolumeByDistance();

    s32 ScaleMode;
    f32 TriggerRadius;
    f32 NearRadius;
    f32 FarRadius;
    f32 OffsetRadius;
    f32 MinDelay, MaxDelay;
    u32 AudioFlags;
    s32 PlaybackMode;
    f32 FadeTime;
    f32 FadeVolume;
    guid AttachedGuid;
    vector3 AttachedOffset;
    qarray<qstring> SoundList;
    s32 PlayCount;
    u32 EmitterFlags;
    vector3 LastPlayPosition;
    f32 Timer, Delay;
    voice_id Voice;
    f32 OneShotVolume;
    s32 LoopState;
    f32 LoopVolume;
    f32 LoopTimer;

private:
    void UpdateBBox();
    void LoopSetup();
    void PlayAtRandomPosition();
    void ReleaseVoice(); // at once, if it plays or starts; forgotten either way
    void StepOneShots(f32 dt, bool bInRange);
    void StepLoop3D(bool bInRange);
    void StepLoop2D(f32 dt, bool bInRange);
};
