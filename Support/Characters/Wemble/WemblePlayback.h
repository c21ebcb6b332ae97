// A recorded input sequence that drives the player in automated runs in
// place of the devices: from a given level frame on, the stick and the
// held control-map slots. Main thread only.
#pragma once

#include "q_types.h"

#include <string>
#include <vector>

constexpr s32 WEMBLE_PLAYBACK_MAX_STEPS = 256;

struct wemble_playback_step
{
    s32 Frame = 0;             // the level frame this step starts on
    f32 StickX = 0.0f, StickY = 0.0f;
    u64 Slots[2] = {0, 0};     // held control-map slots (bit n of word n / 64)
};

// Reads a sequence written as steps separated by '/', each "FRAME:X,Y" then
// ",SLOT" for every held slot, e.g. "0:0,1/45:0,1,0/60:0,0". Frames rise
// strictly from step to step (0..1000000), the stick lies in -1..1, slots in
// 0..82, at most 256 steps. False with the reason on a malformed sequence.
bool wembleplayback_Parse(const char* pText, std::vector<wemble_playback_step>& Out, std::string& Error);

// Plays Steps through the control map's devices from level frame 0 (empty: stops).
void wembleplayback_Start(const std::vector<wemble_playback_step>& Steps);
// One level frame has passed.
void wembleplayback_Advance();
void wembleplayback_Stop();
bool wembleplayback_IsActive();
