// Stand-in for the glow sprites and special draws of the render manager
// (sword glow, pickup glows, targeting markers) until they land: nothing is drawn.
#include "Support/GameLib/RenderMgr.h"

void render_mgr::RenderGlinderGlow() {}
void render_mgr::RenderSpecialPickupEffects() {}
void render_mgr::RenderWembleTargeting() {}
