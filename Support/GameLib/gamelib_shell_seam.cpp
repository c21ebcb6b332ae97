// Stand-in for the rendering side's level-cycle calls (render, lighting and
// material managers, render tasks, clutter, decals, splashes, swooshes, the
// rigid instance pool and the effects run time) until the rendering code
// lands: start and stop do nothing and nothing is drawn.
#include "Support/GameLib/GameLibMgrs.h"
#include "Support/GameLib/RenderMgr.h"

lighting_mgr g_LightingMgr;
render_task_mgr g_RenderTaskMgr;
rigid_ri_pool_mgr g_RigidRIPoolMgr;

void render_mgr::Init() {}
void render_mgr::Kill() {}
void render_mgr::SetupRender() {}
void render_mgr::Render() {}
void render_mgr::LoadGlowTextures() {}

void material_mgr::Init() {}
void material_mgr::Kill() {}
void material_mgr::ClearStats() {}
void material_mgr::DumpStats() {}
void material_mgr::CycleDebugView() {}

void lighting_mgr::Init() {}
void lighting_mgr::Kill() {}
void lighting_mgr::ClearStats() {}
void lighting_mgr::DumpStats() {}

void render_task_mgr::Init() {}
void render_task_mgr::Kill() {}
void render_task_mgr::DumpStats() {}

void render_LoadSettings() {}

void water_splash_mgr::Init(s32) {}
void water_splash_mgr::Kill() {}
void decal_mgr::Init() {}
void decal_mgr::Kill() {}
void swoosh_mgr::Init() {}
void swoosh_mgr::Kill() {}
void clutter_mgr::Init() {}
void clutter_mgr::Kill() {}
void clutter_mgr::Load() {}
void rigid_ri_pool_mgr::Kill() {}

void fx_mgr::SetBitmapCallbacks(fx_bitmap_load_fn, fx_bitmap_unload_fn) {}
void fx_mgr::SetMaxParticlesPerFrame(s32) {}
void fx_mgr::EndOfFrame() {}
