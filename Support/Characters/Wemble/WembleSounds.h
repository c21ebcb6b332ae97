// The player's named sound events, its ring and push-box loop voices, and
// the game pad's 25 rumble pulses. The player owns one wemble_sounds and
// forwards its sound operations to it; main thread only.
#pragma once

#include "q_types.h"

constexpr s32 WEMBLE_RUMBLE_PULSES = 25;

struct wemble_rumble_pulse
{
    f32 Factor;  // strength factor
    f32 Seconds; // duration
};
// Pulse i, or null outside 0..24.
const wemble_rumble_pulse* wemble_GetRumblePulse(s32 Pulse);

// Pulses the player's own Parts use.
enum : s32
{
    WEMBLE_RUMBLE_HIT = 3,
    WEMBLE_RUMBLE_BLOCKED = 4,
    WEMBLE_RUMBLE_HEARTBEAT = 8,
    WEMBLE_RUMBLE_POISON = 9,
    WEMBLE_RUMBLE_DROWNING = 12,
};

// The audio and pad services the sounds use (audio_mgr and input_Feedback by
// default); tests install their own.
struct wemble_sound_services
{
    u32 (*Play)(const char* pName);  // a voice id, 0 when nothing plays
    bool (*IsPlaying)(u32 Voice);
    void (*Release)(u32 Voice);
    void (*BeginDuck)();
    void (*EndDuck)();
    void (*Feedback)(f32 Seconds, f32 Intensity, s32 Pad);
    qbool (*IsRumbleOn)();           // the player's force-feedback setting
};
void wemblesnd_SetServices(const wemble_sound_services* pServices); // null restores the defaults

class wemble_sounds
{
public:
    void PlayAttackVox();
    void PlayGlinderSwoosh();
    void PlayStaffSwoosh();
    void PlayStoneSwoosh();
    void PlayWeaponSwoosh(s32 WeaponPainType); // 0 sword, 1 staff, 3 stones, 2 nothing
    void PlayFlinchVox();
    void PlayGlinderHitsBlade();
    void PlayDeathVox(qbool bAfterJumpOrFall);
    void PlayHitSound(s32 PainType);
    void PlayBlockSound();
    void PlayTargetingOn();
    void PlayTargetSwitch();
    // The ground object's type and surface type; other object types are silent.
    void PlayStaffPlant(s32 GroundObjectType, s32 SurfaceType);
    void PlayJumpCoin(qbool bMakingNoise);
    void StartPushLoop(s32 BoxMaterial);
    void StopPushLoop();
    void StartRingEffect();
    void StopRingEffect(qbool bSilent);
    void Rumble(s32 Pulse, f32 Strength);
    // Any named sound event (heartbeat, splashes, ready sounds).
    void Play(const char* pName);

    u32 m_RingLoopVoice = 0;
    u32 m_RingOffVoice = 0;
    u32 m_PushLoopVoice = 0;
    qbool m_bRingDucked = FALSE;
};

// The sound event of a staff plant on a surface type; null for silence.
const char* wemble_StaffPlantSound(s32 GroundObjectType, s32 SurfaceType);
// The sound event of a hit of a pain type.
const char* wemble_HitSound(s32 PainType);
