// The camera manager, as far as the logic step calls it. Main thread only.
#pragma once

#include "q_types.h"

class camera_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
};
extern camera_mgr g_CameraMgr;
