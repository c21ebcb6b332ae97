// The weather manager: logic step, storm volumes and its part of save states.
// Main thread only.
#pragma once

#include "q_types.h"

class bitstream;

class weather_mgr
{
public:
    void Kill();
    void OnAdvanceLogic(f32 Seconds);
    void CollectStormVolumes();
    void PreSceneRender(); // before the objects queue their tasks
    void Render();         // rain and storm, after the sorted tasks
    // Rain flag and storm flag (one bit each), then three raw 32-bit floats:
    // a rain value, 1.0 or 0.0 for the storm, a storm value.
    void SaveState(bitstream& BS);
    void RestoreState(bitstream& BS);
};
extern weather_mgr g_WeatherMgr;
