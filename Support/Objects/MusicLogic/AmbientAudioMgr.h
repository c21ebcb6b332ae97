// The level's ambient audio manager and the region music record, as far as
// the game framework calls them. Main thread only.
#pragma once

#include "q_types.h"

class AmbientAudioMgr
{
public:
    static AmbientAudioMgr* GetInstance(); // or null
    static void SetShowDebug(qbool bShow);
    void StopMusic();
    void RestartMusic();
};

void InitRegionMusic(); // resets the region-music state
void StopRegionMusic(); // stops the current region cue (0.5 s fade)
