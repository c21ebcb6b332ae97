// The full-screen distortion amplitude (the dream effect) that AI actions set
// or fade and the dream level's script asks about. Switched off in this game:
// every request is accepted and has no effect. Main thread only.
#pragma once

#include "q_types.h"

void ScreenDistort_SetAmplitude(f32 Amplitude);
void ScreenDistort_FadeTo(f32 Amplitude, f32 Seconds);
qbool ScreenDistort_IsActive();
