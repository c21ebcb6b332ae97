// The lighting manager g_LightingMgr, as far as the render tasks and the
// level cycle call it: per-task light set-up and the ambient colours of the
// light channels. Main thread only.
#pragma once

#include "q_types.h"

class lighting_mgr
{
public:
    void Init();
    void Kill();
    void ClearStats();
    void DumpStats();
    // Activates the lights of the task being drawn for the instance's lighting bucket.
    void SetupRenderLights(qbool bVertexLighting, qbool bDeviceLighting);
    u32 GetChannelAmbient(s32 Channel) const;      // 0xAARRGGBB
    void SetChannelAmbient(s32 Channel, u32 Colour);
};
extern lighting_mgr g_LightingMgr;
