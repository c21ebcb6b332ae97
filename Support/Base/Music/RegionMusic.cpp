// The region music record and its five cue tables.
#include "Support/Base/Music/RegionMusic.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"

namespace
{
// One file-wide record holds the state that the functions below change and GetRegionMusic shows
// read-only. InitRegionMusic comes first, since it clears the region chosen by SetMusicRegion.
// Ducking and restoring set a target and a step and leave Volume itself alone.
region_music s_RegionMusic;

// Region 9 plays the mines' combat cues of region 3.
const region_cue_table s_RegionCues[] = {
    {2, {"MUSIC_Hamlet_Day", "MUSIC_Hamlet_Dusk"}, {"MUSIC_Hamlet_Fight", "MUSIC_Hamlet_Fight_B"}, "MUSIC_Hamlet_Won",
     "MUSIC_Hamlet_Lost"},
    {3, {"MUSIC_Mines_Drip", "MUSIC_Mines_Deep"}, {"MUSIC_Mines_Fight", "MUSIC_Mines_Fight_B"}, "MUSIC_Mines_Won",
     "MUSIC_Mines_Lost"},
    {4, {"MUSIC_Cliffs_Wind", "MUSIC_Cliffs_Height"}, {"MUSIC_Cliffs_Fight", "MUSIC_Cliffs_Fight_B"},
     "MUSIC_Cliffs_Won", "MUSIC_Cliffs_Lost"},
    {5, {"MUSIC_Woods_Birds", "MUSIC_Woods_Night"}, {"MUSIC_Woods_Fight", "MUSIC_Woods_Fight_B"}, "MUSIC_Woods_Won",
     "MUSIC_Woods_Lost"},
    {9, {"MUSIC_Vault_Hum", "MUSIC_Vault_Echo"}, {"MUSIC_Mines_Fight", "MUSIC_Mines_Fight_B"}, "MUSIC_Vault_Won",
     "MUSIC_Vault_Lost"},
};
} // namespace

void InitRegionMusic()
{
    s_RegionMusic = region_music();
    s_RegionMusic.bActive = TRUE;
    s_RegionMusic.StartTime = q_GetTime();
}

void SetMusicRegion(s32 Region)
{
    for (const region_cue_table& T : s_RegionCues)
        if (T.Region == Region)
            s_RegionMusic.pCueTable = &T;
}

void StopRegionMusic()
{
    s_RegionMusic.bActive = FALSE;
    if (s_RegionMusic.Voice)
    {
        g_AudioMgr.Release(static_cast<voice_id>(s_RegionMusic.Voice), 0.5f);
        // With the voice number back at 0, a second stop releases nothing.
        s_RegionMusic.Voice = 0;
    }
}

void DuckRegionMusic()
{
    s_RegionMusic.TargetVolume = 0.4f;
    // The step is the whole distance to the target: from volume 1.0 it is -0.6.
    s_RegionMusic.VolumeStep = 0.4f - s_RegionMusic.Volume;
}

void RestoreRegionMusic()
{
    s_RegionMusic.TargetVolume = 1.0f;
    // Half the remaining distance, where ducking stores all of it.
    s_RegionMusic.VolumeStep = (1.0f - s_RegionMusic.Volume) * 0.5f;
}

const region_music& GetRegionMusic() { return s_RegionMusic; }
