// The player's sound events, loop voices and rumble pulses.
#include "Support/Characters/Wemble/WembleSounds.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

namespace {

// Sends the player's sound events and rumble pulses through one replaceable table of service
// functions, so the sound methods reach audio and pad only through s_pServices. One-shot sounds
// drop the voice id that Play returns. The ring and push loops keep theirs, because a loop has to
// be released later by that id, with 0 standing for no voice. The ring effect also lowers the
// other audio through a duck request, and a flag keeps each begin paired with one end. Rumble
// looks up a strength factor and a duration by index and scales the factor by the caller's
// strength.
const wemble_rumble_pulse s_Pulses[WEMBLE_RUMBLE_PULSES] = {
    {1.0f, 0.2f},  {1.0f, 0.4f}, {1.0f, 0.5f},  {0.75f, 0.4f}, {1.0f, 0.3f},  {0.6f, 0.3f}, {0.6f, 0.3f},
    {0.5f, 0.3f},  {1.0f, 0.2f}, {0.4f, 1.0f},  {1.0f, 0.2f},  {1.0f, 0.25f}, {0.5f, 1.0f}, {0.4f, 0.3f},
    {0.5f, 0.3f},  {0.35f, 0.1f}, {0.35f, 0.1f}, {0.4f, 0.1f},  {0.4f, 0.1f},  {1.0f, 0.5f}, {1.0f, 0.5f},
    {1.0f, 3.5f},  {1.0f, 2.0f}, {0.5f, 0.1f},  {0.4f, 0.1f},
};

// Before the audio manager is initialised this returns 0, the same value the loop voices use for
// "no voice", so callers need no separate check.
u32 wsnd_Play(const char* pName)
{
    return g_AudioMgr.IsInitialised() ? g_AudioMgr.Play(pName, 1) : 0;
}
bool wsnd_IsPlaying(u32 Voice)
{
    return g_AudioMgr.IsInitialised() && g_AudioMgr.IsPlaying(Voice);
}
void wsnd_Release(u32 Voice)
{
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.Release(Voice);
}
void wsnd_BeginDuck()
{
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.BeginDuck();
}
void wsnd_EndDuck()
{
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.EndDuck();
}
void wsnd_Feedback(f32 Seconds, f32 Intensity, s32 Pad)
{
    input_Feedback(Seconds, Intensity, Pad);
}
qbool wsnd_RumbleOn()
{
    return g_GameState.m_bForceFeedback != 0;
}

// The initialisers are matched by position, so their order has to follow the members of
// wemble_sound_services.
const wemble_sound_services s_DefaultServices = {wsnd_Play,    wsnd_IsPlaying, wsnd_Release, wsnd_BeginDuck,
                                                 wsnd_EndDuck, wsnd_Feedback,  wsnd_RumbleOn};
const wemble_sound_services* s_pServices = &s_DefaultServices;

} // namespace

// Only the pointer is kept, so an installed table has to outlive its use.
void wemblesnd_SetServices(const wemble_sound_services* pServices)
{
    s_pServices = pServices ? pServices : &s_DefaultServices;
}

const wemble_rumble_pulse* wemble_GetRumblePulse(s32 Pulse)
{
    return Pulse >= 0 && Pulse < WEMBLE_RUMBLE_PULSES ? &s_Pulses[Pulse] : nullptr;
}

const char* wemble_StaffPlantSound(s32 GroundObjectType, s32 SurfaceType)
{
    // Only these three ground object types can sound; the test comes first, so on other types the
    // surface number has no effect.
    if (GroundObjectType != RIGID_INSTANCE_TYPE && GroundObjectType != PLAY_SURFACE_TYPE && GroundObjectType != INTERNAL_TYPE)
        return nullptr;
    switch (SurfaceType)
    {
    case 1: return "StickPlantStone";
    case 2: return "StickPlantDirt";
    case 3: return "StickPlantLeaves";
    case 4: return "StickPlantGrass";
    case 5: return "StickPlantWater";
    case 6:
    case 9: return "StickPlantWood";
    case 7: return "StickPlantCoin";
    case 8: return "StickPlantWetGrass";
    default: return nullptr;
    }
}

// Never returns null: a pain type without its own case gets the blade impact, so PlayHitSound can
// pass the result on unchecked.
const char* wemble_HitSound(s32 PainType)
{
    if (PainType == 8)
        return "EelBite";
    if (PainType == 16 || PainType == 17)
        return "WembleFlinchVox";
    return "EnemyBladeImpactFlesh";
}

void wemble_sounds::PlayAttackVox()
{
    s_pServices->Play("WembleAttackVox");
}
void wemble_sounds::PlayGlinderSwoosh()
{
    s_pServices->Play("GlinderSwingSwoosh");
}
void wemble_sounds::PlayStaffSwoosh()
{
    s_pServices->Play("StickSwingSwoosh");
}
void wemble_sounds::PlayStoneSwoosh()
{
    s_pServices->Play("StoneThrowSwoosh");
}

// The two melee types add the attack voice to the swoosh, while a stone throw (3) has the swoosh
// alone.
void wemble_sounds::PlayWeaponSwoosh(s32 WeaponPainType)
{
    if (WeaponPainType == 0)
    {
        PlayGlinderSwoosh();
        PlayAttackVox();
    }
    else if (WeaponPainType == 1)
    {
        PlayStaffSwoosh();
        PlayAttackVox();
    }
    else if (WeaponPainType == 3)
        PlayStoneSwoosh();
}

void wemble_sounds::PlayFlinchVox()
{
    s_pServices->Play("WembleFlinchVox");
}
void wemble_sounds::PlayGlinderHitsBlade()
{
    s_pServices->Play("GlinderImpactEenemyBlade");
}
void wemble_sounds::PlayDeathVox(qbool bAfterJumpOrFall)
{
    s_pServices->Play(bAfterJumpOrFall ? "WembleLandDeathStone" : "SFX_WEMBLE_DEATH01");
}
void wemble_sounds::PlayHitSound(s32 PainType)
{
    s_pServices->Play(wemble_HitSound(PainType));
}
void wemble_sounds::PlayBlockSound()
{
    s_pServices->Play("EnemyBladeImpactEnemyBlade");
}
void wemble_sounds::PlayTargetingOn()
{
    s_pServices->Play("TargetingOn");
}
void wemble_sounds::PlayTargetSwitch()
{
    s_pServices->Play("TargetSwitch");
}

void wemble_sounds::PlayStaffPlant(s32 GroundObjectType, s32 SurfaceType)
{
    if (const char* pName = wemble_StaffPlantSound(GroundObjectType, SurfaceType))
        s_pServices->Play(pName);
}

void wemble_sounds::PlayJumpCoin(qbool bMakingNoise)
{
    if (bMakingNoise)
        s_pServices->Play("PlayerJumpCoin");
}

// Can be called repeatedly during a push: a loop still playing is left alone, even if BoxMaterial
// differs, and one that has ended or never started is tried again.
void wemble_sounds::StartPushLoop(s32 BoxMaterial)
{
    if (m_PushLoopVoice && s_pServices->IsPlaying(m_PushLoopVoice))
        return;
    const char* pName = BoxMaterial == 1 ? "PushBlockWood_Loop" : (BoxMaterial == 2 ? "PushBlockHay_Loop" : "PushBlock_Loop");
    m_PushLoopVoice = s_pServices->Play(pName);
}

void wemble_sounds::StopPushLoop()
{
    if (m_PushLoopVoice)
        s_pServices->Release(m_PushLoopVoice);
    // Zeroing the id makes a second stop harmless and lets the next start play at once.
    m_PushLoopVoice = 0;
}

void wemble_sounds::StartRingEffect()
{
    // A restart first cuts the fading-out sound and the old loop, so ring sounds do not overlap.
    if (m_RingOffVoice)
        s_pServices->Release(m_RingOffVoice);
    if (m_RingLoopVoice)
        s_pServices->Release(m_RingLoopVoice);
    m_RingOffVoice = 0;
    m_RingLoopVoice = s_pServices->Play("RingEffect_Loop");
    // Restarting without a stop must not duck twice, since StopRingEffect ends the duck just once.
    if (!m_bRingDucked)
    {
        s_pServices->BeginDuck();
        m_bRingDucked = TRUE;
    }
}

void wemble_sounds::StopRingEffect(qbool bSilent)
{
    if (m_RingLoopVoice)
        s_pServices->Release(m_RingLoopVoice);
    m_RingLoopVoice = 0;
    if (!bSilent)
        m_RingOffVoice = s_pServices->Play("RingEffect_Off");
    // The duck ends on a silent stop too; bSilent only leaves out the closing sound.
    if (m_bRingDucked)
    {
        s_pServices->EndDuck();
        m_bRingDucked = FALSE;
    }
}

void wemble_sounds::Rumble(s32 Pulse, f32 Strength)
{
    const wemble_rumble_pulse* pPulse = wemble_GetRumblePulse(Pulse);
    if (!pPulse || !s_pServices->IsRumbleOn())
        return;
    // Pulse 3 has factor 0.75 and 0.4 seconds, so a Strength of 0.8 gives intensity 0.6 for 0.4
    // seconds on pad 0.
    s_pServices->Feedback(pPulse->Seconds, Strength * pPulse->Factor, 0);
}

void wemble_sounds::Play(const char* pName)
{
    if (pName && pName[0])
        s_pServices->Play(pName);
}
