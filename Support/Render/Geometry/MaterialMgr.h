// The material manager g_MaterialMgr: every material of the running level,
// shared per distinct record under a dense handle (the render tasks' sort
// key), their draw order, pass activation, the per-instance alpha factor, the
// debug views and statistics. Main thread only.
#pragma once

#include <vector>
#include "q_types.h"

class material2;

constexpr s32 MATERIAL_POOL_BLOCK = 32;  // records per pool block
constexpr s32 MATERIAL_POOL_GROWTH = 128;
constexpr s32 MATERIAL_DEBUG_VIEWS = 7;  // 0 normal .. 6

class material_mgr
{
public:
    material_mgr();
    ~material_mgr();
    material_mgr(const material_mgr&) = delete;
    material_mgr& operator=(const material_mgr&) = delete;

    void Init();
    void Kill();
    qbool IsInitialised() const { return m_bInitialised; }

    // Finds an identical record or adds a copy; writes the handle into the record.
    void RegisterMaterial(material2& Record);
    void ReleaseMaterial(s32 Handle);
    s32 GetMaterialCount();
    material2* GetMaterial(s32 Handle);
    s32 GetMaterialType(s32 Handle);
    s32 GetRefCount(s32 Handle) const;
    void GetMaterialOrder(s32* pOrder, s32* pOpaqueCount, s32* pSortedCount);
    void GetSortedIndicesByHandle(s32 Count, const s32* pHandles, s32* pOut);
    qbool IsSorted(s32 Handle);

    s32 GetPassCount(s32 Handle);
    void ActivateMaterialPass(s32 Handle, s32 Pass, f32 TimeOffset, f32 ExtraTime);
    void PostMaterialSetup(const material2& Material);

    void BeginFrame() {}
    void ClearActiveMaterial() {}
    void ResetRenderState() {}

    void SetAlphaFactor(u8 Factor) { m_AlphaFactor = Factor; }
    void ClearAlphaFactor() { m_AlphaFactor = 255; }
    qbool HasAlphaFactor() const { return m_AlphaFactor != 255; }
    qbool GetAlphaFactor(u8* pFactor) const;
    void SetDepthOnlyState();

    s32 FindUVAnimMaterial(const char* pName);
    void EnableUVAnimation(const char* pName, qbool bOn);
    void SetLayerParam(s32 Handle, s32 Layer, s32 Component, f32 Value);
    void GetLayerParams(f32* pOut, s32 Handle, s32 Layer);
    void SetAnimValue(s32 Handle, u8 Value);

    void CycleDebugView() { m_DebugView = m_DebugView == 0 ? MATERIAL_DEBUG_VIEWS - 1 : m_DebugView - 1; }
    s32 GetDebugView() const { return m_DebugView; }
    void SetDebugView(s32 View) { m_DebugView = View; }

    void ClearStats();
    void DumpStats();

    // Statistics (see DumpStats).
    s32 m_nRegistrations = 0;
    s32 m_nUnique = 0;
    s32 m_nAttempts = 0;
    s32 m_nActivations = 0;
    s32 m_nPackagesEvaluated = 0;
    s32 m_nMapsEvaluated = 0;
    s32 m_nMaterialsEvaluated = 0;
    s32 m_nEvalsAvoided = 0;

private:
    void RebuildSortedList();
    s32 OrderCompare(s32 A, s32 B);
    qbool IsValid(s32 Handle) const { return Handle >= 0 && Handle < m_Count; }
    void UnloadTextures(material2& M);

    qbool m_bInitialised = FALSE;
    std::vector<material2*> m_Blocks;  // blocks of MATERIAL_POOL_BLOCK records
    std::vector<s32> m_RefCounts;
    s32 m_Count = 0;
    std::vector<s32> m_Sorted;
    s32 m_OpaqueCount = 0;
    s32 m_SortedCount = 0;
    qbool m_bDirty = TRUE;
    u8 m_AlphaFactor = 255;
    s32 m_DebugView = 0;
};
extern material_mgr g_MaterialMgr;
