// The camera manager, as far as the logic step calls it. Main thread only.
#pragma once

#include "q_types.h"

class camera_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Init();                      // clears the state, creates the camera object
    void Kill();
    void ApplyView();                 // the main view into engine view slot 0, activated
    void ResetCamera(qbool bPop);     // snaps to the desired position; bPop: a cut
};
extern camera_mgr g_CameraMgr;
