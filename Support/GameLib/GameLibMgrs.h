// Rendering-side managers stepped by the logic: water splashes, decals,
// swooshes and clutter. Main thread only.
#pragma once

#include "q_types.h"

class water_splash_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Init(s32 Count);            // the splash pool (1,024 at InitManagers)
    void Kill();
    void Render();
};
extern water_splash_mgr g_WaterSplashMgr;

class decal_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Init();
    void Kill();
    void Render();
};
extern decal_mgr g_DecalMgr;

class swoosh_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Init();                     // each level load
    void Kill();
    void Render();
};
extern swoosh_mgr g_SwooshMgr;

class clutter_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void HideAllClutter(); // removes every clutter object shown
    void RequestPop();     // create clutter again at the next advance
    void HandlePop();      // create or remove clutter at once
    void Init();
    void Kill();
    void Load();                     // the level's clutter, at the end of a level load
};
extern clutter_mgr g_ClutterMgr;

// The rigid render-instance pool: blocks of 32 instances handed out one per
// acquire and rewound each frame; blocks are kept until Kill.
class RigidRI;
struct rigid_ri_block;
constexpr s32 RIGID_RI_BLOCK = 32;
class rigid_ri_pool_mgr
{
public:
    ~rigid_ri_pool_mgr();
    RigidRI* AcquireRI(); // a reset instance valid until the next frame
    void Reset();         // every instance free again
    void Kill(); // frees every block of the pool
    void BeginFrame();  // every instance free again (start of the collect phase)
    void SanityCheck();
    s32 GetUsedCount() const { return m_Used; }
    s32 GetCount() const { return m_Capacity; }
    s32 GetBlockCount() const { return m_nBlocks; }

private:
    rigid_ri_block* m_pFirst = nullptr;
    rigid_ri_block* m_pCurrent = nullptr;
    s32 m_Next = 0, m_Used = 0, m_Capacity = 0, m_nBlocks = 0;
};
extern rigid_ri_pool_mgr g_RigidRIPoolMgr;

