// Region music: a small record beside the music manager holding the level's
// region cue table, a volume with its duck target, a voice and a start time.
// The application resets it with the game managers and stops it when it
// kills them, the story levels pick their region, and a staged conversation
// ducks it while it runs. It starts no voice itself: the music the player
// hears is the music manager's. Main thread only.
#pragma once

#include "q_time.h"
#include "q_types.h"

// One region's cues by descriptor name.
struct region_cue_table
{
    s32 Region;
    const char* Ambient[2];
    const char* CombatLoop[2];
    const char* CombatVictory;
    const char* Death;
};

struct region_music
{
    qbool bActive = FALSE;
    f32 Volume = 1.0f;
    f32 VolumeStep = 0.0f;
    f32 TargetVolume = 1.0f;
    const region_cue_table* pCueTable = nullptr;
    s32 Voice = 0;
    qtick StartTime = 0;
    f32 FadeTime = 4000.0f;
};

void InitRegionMusic();          // every field to its start value, the start time now
void SetMusicRegion(s32 Region); // regions 2, 3, 4, 5 and 9; any other keeps the selection
void StopRegionMusic();          // inactive; a voice is released over 0.5 s
void DuckRegionMusic();
void RestoreRegionMusic();
const region_music& GetRegionMusic();
