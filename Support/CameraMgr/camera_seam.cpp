// Stand-in until the camera manager lands: no camera to move.
#include "Support/CameraMgr/CameraMgr.h"

camera_mgr g_CameraMgr;

void camera_mgr::OnAdvanceLogic(f32) {}
