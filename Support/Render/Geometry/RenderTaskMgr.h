// The render task manager g_RenderTaskMgr: the render tasks queued during the
// collect phase, in material buckets, the list without material and the
// depth-sorted list, and their drawing with the material passes. Main thread only.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "q_types.h"
#include "q_vector.h"

class render_instance;
struct bbox;

constexpr s32 RENDER_TASK_NO_MATERIAL = -1000;
constexpr s32 RENDER_TASK_BLOCK = 64;
constexpr s32 RENDER_TASK_BUCKETS = 8;

struct render_task
{
    s32 SortKey;               // material handle, or negative: no material
    render_instance* pRI;
    void* pUserData;
    render_task* pNext;
};

struct render_task_block
{
    render_task Tasks[RENDER_TASK_BLOCK];
    render_task_block* pNext;
};

class render_task_mgr
{
public:
    render_task_mgr() = default;
    ~render_task_mgr();
    render_task_mgr(const render_task_mgr&) = delete;
    render_task_mgr& operator=(const render_task_mgr&) = delete;

    void Init() { m_bInitialised = TRUE; }
    void Kill();
    void BeginFrame();
    render_task* AddRenderTask(s32 SortKey, render_instance* pRI, void* pUserData);
    void Sort();
    void RenderUnsorted();
    void RenderUnsortedNonMaterial();
    void RenderSorted();
    void RenderAll();
    void FlushAll();
    void DumpStats();

    // Box against box from the stored camera: > 0 when A is farther than B, 0 undecided.
    f32 ResolveBoxBox(const bbox& A, const bbox& B) const;
    void SetCameraPosition(const vector3& Eye) { m_CameraPos = Eye; }

    // Read by render instances inside DrawTask.
    s32 GetCurrentPass() const { return m_CurrentPass; }
    s32 GetPassCount() const { return m_PassCount; }
    qbool IsBatching() const { return m_bBatch; }

    // Whether an instance's consecutive tasks may share one vertex-cache flush
    // (render_instance::SharesFlush); on by default, off to draw every task
    // alone (the tests compare the two frames).
    void SetShareFlushes(bool bOn) { m_bShareFlushes = bOn; }

    // Counts of this frame.
    s32 GetBlocksUsed() const { return m_BlocksUsed; }
    s32 GetBlocksAllocated() const;
    s32 GetUnsortedCount() const { return m_UnsortedCount; }
    s32 GetNonMaterialCount() const { return m_NonMaterialCount; }
    s32 GetSortedCount() const { return m_SortedCount; }
    render_task* GetSortedHead() const { return m_pSortedHead; }
    render_task* GetNonMaterialHead() const { return m_pNonMaterialHead; }
    render_task* GetBucketHead(s32 Handle, s32 Bucket) const;

private:
    struct sort_group
    {
        render_instance* pRI;
        render_task* pTasks;
        s32 TaskCount;
        f32 Near, Far;
        s32 Priority;
        s32 Rank;
        s32 Index;
        const bbox* pBox;
    };

    void RenderFromTaskList(render_task* pHead);
    void RenderTasksFromMaterial(s32 Handle, s32 Bucket);
    f32 SortRICompare(const sort_group& A, const sort_group& B) const;

    vector3 m_CameraPos = vector3(0, 0, 0);
    render_task_block* m_pFirstBlock = nullptr;
    render_task_block* m_pCurrentBlock = nullptr;
    s32 m_UsedInBlock = RENDER_TASK_BLOCK;
    s32 m_BlocksUsed = 0;
    s32 m_MaterialCount = -1;
    std::vector<render_task*> m_Buckets; // material count x 8 heads
    s32 m_UnsortedCount = 0;
    render_task* m_pNonMaterialHead = nullptr;
    s32 m_NonMaterialCount = 0;
    render_task* m_pSortedHead = nullptr;
    std::vector<render_task*> m_SortedOrder;
    s32 m_SortedCount = 0;
    std::vector<s32> m_Order;
    std::vector<u8> m_OrderSorted;
    std::vector<s32> m_Inverse;
    s32 m_OpaqueMaterials = 0;
    s32 m_SortedMaterials = 0;
    u32 m_SavedAmbient = 0;
    s32 m_CurrentPass = 0;
    s32 m_PassCount = 0;
    qbool m_bBatch = FALSE;
    bool m_bShareFlushes = true;
    std::map<void*, std::vector<render_task*>> m_BatchMap;
    std::vector<sort_group> m_Groups;
    std::unordered_map<render_instance*, s32> m_GroupOf; // group index by instance, during a sort
    // Working arrays of the sort, kept from frame to frame so a sort allocates nothing.
    std::vector<s32> m_IdxScratch, m_KeyScratch;
    std::vector<render_task*> m_TaskScratch;
    qbool m_bInitialised = FALSE;
};
extern render_task_mgr g_RenderTaskMgr;
