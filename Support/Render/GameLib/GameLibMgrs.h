// Rendering-side managers stepped by the logic: water splashes, decals,
// swooshes and clutter (each in its own header), and the rigid render-instance
// pool. Main thread only.
#pragma once

#include "Support/Render/GameLib/ClutterMgr.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "q_types.h"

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

