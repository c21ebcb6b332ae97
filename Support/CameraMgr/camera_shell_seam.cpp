// Stand-in for the camera manager's level-cycle calls until the camera code
// lands: the main view is a fixed camera at the origin looking down +Z.
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/CameraMgr/CameraMgr.h"

void camera_mgr::Init() {}
void camera_mgr::Kill() {}
void camera_mgr::ResetCamera(qbool) {}

void camera_mgr::ApplyView()
{
    view View;
    eng_MaximizeViewport(View);
    eng_SetView(View, 0);
    eng_ActivateView(0);
}
