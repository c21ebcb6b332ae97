// Stand-in for the render and material managers until their own code lands:
// no frames are rendered, and the blend override is only stored.
#include "Support/GameLib/RenderMgr.h"

render_mgr g_RenderMgr;
material_mgr g_MaterialMgr;

s32 render_mgr::GetFrameNumber() const { return 0; }
