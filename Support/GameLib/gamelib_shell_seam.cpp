// Stand-in for the rendering side's managers that are not built yet
// (clutter, decals, splashes and swooshes): start and stop do nothing and
// nothing is drawn.
#include "Support/GameLib/GameLibMgrs.h"


void water_splash_mgr::Init(s32) {}
void water_splash_mgr::Kill() {}
void decal_mgr::Init() {}
void decal_mgr::Kill() {}
void swoosh_mgr::Init() {}
void swoosh_mgr::Kill() {}
void clutter_mgr::Init() {}
void clutter_mgr::Kill() {}
void clutter_mgr::Load() {}
void water_splash_mgr::Render() {}
void decal_mgr::Render() {}
void swoosh_mgr::Render() {}

