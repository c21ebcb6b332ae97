// The audio manager, as far as the game framework calls it: the per-step
// update and pausing, resuming and freeing every voice. Main thread only.
#pragma once

#include "q_types.h"

class audio_mgr
{
public:
    void Update(f32 Step);
    void PauseAll();
    void ResumeAll();
    void ReleaseAll();
};

extern audio_mgr g_AudioMgr;
