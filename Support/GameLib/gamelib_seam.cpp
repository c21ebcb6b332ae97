// Stand-in until the rendering managers land: no splashes, decals, swooshes
// or clutter exist, so every call does nothing.
#include "Support/GameLib/GameLibMgrs.h"

water_splash_mgr g_WaterSplashMgr;
decal_mgr g_DecalMgr;
swoosh_mgr g_SwooshMgr;
clutter_mgr g_ClutterMgr;

void water_splash_mgr::OnAdvanceLogic(f32) {}
void decal_mgr::OnAdvanceLogic(f32) {}
void swoosh_mgr::OnAdvanceLogic(f32) {}
void clutter_mgr::OnAdvanceLogic(f32) {}
void clutter_mgr::HideAllClutter() {}
void clutter_mgr::RequestPop() {}
void clutter_mgr::HandlePop() {}
