// Stand-in for the rendering side's managers that are not built yet
// (lighting, clutter, decals, splashes, swooshes and the effects run time):
// start and stop do nothing, nothing is drawn, no light is set up and every
// channel's ambient colour is white.
#include "Support/GameLib/GameLibMgrs.h"
#include "Support/GameLib/LightingMgr.h"

lighting_mgr g_LightingMgr;

void lighting_mgr::Init() {}
void lighting_mgr::Kill() {}
void lighting_mgr::ClearStats() {}
void lighting_mgr::DumpStats() {}
void lighting_mgr::SetupRenderLights(qbool, qbool) {}
u32 lighting_mgr::GetChannelAmbient(s32) const { return 0xFFFFFFFFu; }
void lighting_mgr::SetChannelAmbient(s32, u32) {}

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

void fx_mgr::SetBitmapCallbacks(fx_bitmap_load_fn, fx_bitmap_unload_fn) {}
void fx_mgr::SetMaxParticlesPerFrame(s32) {}
void fx_mgr::EndOfFrame() {}
