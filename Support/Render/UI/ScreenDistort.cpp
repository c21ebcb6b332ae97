// The distortion service. Its enable flag is clear for the whole run and
// nothing sets it, so requests change nothing, play no sound and the
// distortion never reads as active; the state below is what the flag guards.
#include "Support/Render/UI/ScreenDistort.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"

namespace
{
struct screen_distort
{
    qbool bEnabled = FALSE;
    f32 Amplitude = 0.0f;
    f32 StartAmplitude = 0.0f;
    f32 TargetAmplitude = 0.0f;
    f32 FadeStart = 0.0f;
    f32 FadeEnd = 0.0f;
    f32 Time = 0.0f;
    qbool bFading = FALSE;
    voice_id Voice = 0;
};

screen_distort s_Distort;
} // namespace

void ScreenDistort_SetAmplitude(f32 Amplitude)
{
    screen_distort& D = s_Distort;
    if (!D.bEnabled)
        return;
    D.Amplitude = D.StartAmplitude = D.TargetAmplitude = Amplitude;
    D.FadeStart = D.FadeEnd = D.Time;
    D.bFading = FALSE;
}

void ScreenDistort_FadeTo(f32 Amplitude, f32 Seconds)
{
    screen_distort& D = s_Distort;
    if (!D.bEnabled)
        return;
    if (Seconds <= 0.0f)
    {
        ScreenDistort_SetAmplitude(Amplitude);
        return;
    }
    D.TargetAmplitude = Amplitude;
    D.StartAmplitude = D.Amplitude;
    D.FadeStart = D.Time;
    D.FadeEnd = D.Time + Seconds;
    D.bFading = TRUE;
    g_AudioMgr.Release(D.Voice, 0.0f);
    D.Voice = g_AudioMgr.Play("DreamEffect", 1);
}

qbool ScreenDistort_IsActive()
{
    const screen_distort& D = s_Distort;
    if (!D.bEnabled)
        return FALSE;
    return (D.Amplitude >= 0.001f || D.Amplitude <= -0.001f) ? TRUE : FALSE;
}
