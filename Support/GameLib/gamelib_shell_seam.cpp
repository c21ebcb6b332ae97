// Stand-in for the rendering side's managers that are not built yet
// (clutter, decals, splashes, swooshes, the rigid instance pool and the
// effects run time): start and stop do nothing and nothing is drawn.
#include "Support/GameLib/GameLibMgrs.h"

rigid_ri_pool_mgr g_RigidRIPoolMgr;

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
void rigid_ri_pool_mgr::BeginFrame() {}
void rigid_ri_pool_mgr::SanityCheck() {}
s32 rigid_ri_pool_mgr::GetUsedCount() const { return 0; }
s32 rigid_ri_pool_mgr::GetCount() const { return 0; }
s32 rigid_ri_pool_mgr::GetBlockCount() const { return 0; }
void water_splash_mgr::Render() {}
void decal_mgr::Render() {}
void swoosh_mgr::Render() {}

void fx_mgr::SetBitmapCallbacks(fx_bitmap_load_fn, fx_bitmap_unload_fn) {}
void fx_mgr::SetMaxParticlesPerFrame(s32) {}
void fx_mgr::EndOfFrame() {}
