// The render task manager: task blocks, the three task groups and the depth sort.
#include "Support/Render/Geometry/RenderTaskMgr.h"

#include <algorithm>
#include <cmath>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_bbox.h"
#include "q_debug.h"

// Collects the draw tasks of a frame and plays them back in three groups: buckets by material and
// lighting, a list without materials, and a depth-sorted list. BeginFrame sizes the tables from
// the material manager and has to run before tasks with a material are added. AddRenderTask takes
// tasks from reused blocks and links each through pNext into at most one group. Sort then reorders
// the sorted list, and drawing calls BeginTask and DrawTask on the instances, whose cached
// vertices are flushed once per material pass. FlushAll runs the sort and all three groups in the
// right order.
render_task_mgr g_RenderTaskMgr;

render_task_mgr::~render_task_mgr()
{
    Kill();
}

// Frees the blocks, so task pointers handed out earlier die here, and returns to the state before
// a first frame.
void render_task_mgr::Kill()
{
    m_bInitialised = FALSE;
    for (render_task_block* p = m_pFirstBlock; p;)
    {
        render_task_block* pNext = p->pNext;
        delete p;
        p = pNext;
    }
    m_pFirstBlock = m_pCurrentBlock = nullptr;
    // A full count with no current block makes the next AddRenderTask fetch a block instead of
    // indexing through null.
    m_UsedInBlock = RENDER_TASK_BLOCK;
    m_BlocksUsed = 0;
    m_Buckets.clear();
    m_Order.clear();
    m_OrderSorted.clear();
    m_Inverse.clear();
    m_SortedOrder.clear();
    m_BatchMap.clear();
    m_pNonMaterialHead = m_pSortedHead = nullptr;
    m_UnsortedCount = m_NonMaterialCount = m_SortedCount = 0;
    // With -1 the range checks reject all material handles until BeginFrame sets the count again.
    m_MaterialCount = -1;
}

// Walks the whole chain, so blocks kept from busier frames count too; m_BlocksUsed covers only the
// current frame.
s32 render_task_mgr::GetBlocksAllocated() const
{
    s32 n = 0;
    for (render_task_block* p = m_pFirstBlock; p; p = p->pNext)
        n++;
    return n;
}

render_task* render_task_mgr::GetBucketHead(s32 Handle, s32 Bucket) const
{
    if (Handle < 0 || Handle >= m_MaterialCount || Bucket < 0 || Bucket >= RENDER_TASK_BUCKETS)
        return nullptr;
    return m_Buckets[size_t(Handle) * RENDER_TASK_BUCKETS + Bucket];
}

void render_task_mgr::BeginFrame()
{
    m_MaterialCount = g_MaterialMgr.GetMaterialCount();
    const size_t n = size_t(m_MaterialCount);
    m_Buckets.assign(n * RENDER_TASK_BUCKETS, nullptr);
    // m_Order maps a draw position to a material handle and m_Inverse maps the handle back to its
    // position. m_OrderSorted is indexed by position, not by handle.
    m_Order.assign(n, 0);
    m_OrderSorted.assign(n, 0);
    m_Inverse.assign(n, 0);
    m_OpaqueMaterials = m_SortedMaterials = 0;
    if (n)
    {
        g_MaterialMgr.GetMaterialOrder(m_Order.data(), &m_OpaqueMaterials, &m_SortedMaterials);
        for (s32 i = 0; i < m_MaterialCount; i++)
            if (m_Order[i] >= 0 && m_Order[i] < m_MaterialCount)
                m_Inverse[m_Order[i]] = i;
    }
    m_UnsortedCount = 0;
    m_pNonMaterialHead = nullptr;
    m_NonMaterialCount = 0;
    m_pSortedHead = nullptr;
    m_SortedCount = 0;
    m_SortedOrder.clear();
    // The blocks stay allocated and are filled again from the first one, so task pointers must not
    // be kept across frames.
    m_pCurrentBlock = nullptr;
    m_UsedInBlock = RENDER_TASK_BLOCK;
    m_BatchMap.clear();
    // The depth-sorted materials take the last positions of the order: with 10 materials and 3
    // sorted ones, positions 7, 8 and 9 are marked.
    for (s32 i = m_MaterialCount - m_SortedMaterials; i < m_MaterialCount; i++)
        if (i >= 0)
            m_OrderSorted[i] = 1;
    m_BlocksUsed = 0;
}

render_task* render_task_mgr::AddRenderTask(s32 SortKey, render_instance* pRI, void* pUserData)
{
    if (m_UsedInBlock >= RENDER_TASK_BLOCK)
    {
        // The chain is followed before anything is allocated, so memory grows only when a frame
        // needs more blocks than earlier ones did.
        render_task_block* pNext = m_pCurrentBlock ? m_pCurrentBlock->pNext : m_pFirstBlock;
        if (!pNext)
        {
            pNext = new render_task_block();
            pNext->pNext = nullptr;
            if (m_pCurrentBlock)
                m_pCurrentBlock->pNext = pNext;
            else
                m_pFirstBlock = pNext;
        }
        m_pCurrentBlock = pNext;
        m_UsedInBlock = 0;
        m_BlocksUsed++;
    }
    render_task* pTask = &m_pCurrentBlock->Tasks[m_UsedInBlock++];
    pTask->SortKey = SortKey;
    pTask->pRI = pRI;
    pTask->pUserData = pUserData;
    pTask->pNext = nullptr;
    // The task is still returned but linked nowhere, so it is not drawn. The same holds below for
    // a key past the material count.
    if (!pRI)
        return pTask;

    bool bSorted = (pRI->m_Flags & RI_FLAG_SORTED) != 0;
    if (SortKey >= 0)
    {
        if (SortKey >= m_MaterialCount)
            return pTask;
        // A material from the sorted tail sends the task to the depth sort even when the instance
        // does not ask for it.
        if (m_OrderSorted[m_Inverse[SortKey]])
            bSorted = true;
        if (!bSorted)
        {
            // Lighting fills bits 0 and 1 and the own-transform flag adds 4: vertex lighting with
            // its own transform gives bucket 5. RenderUnsorted relies on this layout.
            s32 Bucket = (pRI->m_LightingBucket & 3) + ((pRI->m_Flags & RI_FLAG_OWN_TRANSFORM) ? 4 : 0);
            render_task*& Head = m_Buckets[size_t(SortKey) * RENDER_TASK_BUCKETS + Bucket];
            // New tasks go in at the head, so a bucket is drawn newest first.
            pTask->pNext = Head;
            Head = pTask;
            m_UnsortedCount++;
            return pTask;
        }
    }
    else if (!bSorted)
    {
        pTask->pNext = m_pNonMaterialHead;
        m_pNonMaterialHead = pTask;
        m_NonMaterialCount++;
        return pTask;
    }
    pTask->pNext = m_pSortedHead;
    m_pSortedHead = pTask;
    m_SortedCount++;
    // The key is asked for before the caller gets the task back, so it can rest only on the fields
    // set above. It also has to be the same at draw time, when RenderFromTaskList looks it up.
    if (pRI->m_Flags & RI_FLAG_BATCHED_BY_KEY)
        m_BatchMap[pRI->GetBatchKey(pTask)].push_back(pTask);
    return pTask;
}

//------------------------------------------------------------------------------
// Drawing.

void render_task_mgr::RenderFromTaskList(render_task* pHead)
{
    m_bBatch = FALSE;
    for (render_task* pTask = pHead; pTask; pTask = pTask->pNext)
    {
        render_instance* pRI = pTask->pRI;
        if (!pRI)
            continue;
        const s32 Key = pTask->SortKey;
        // Without a valid material the instance does its own drawing: no lights, passes or
        // vertex-cache flush are set up here.
        if (Key < 0 || Key >= m_MaterialCount)
        {
            pRI->BeginTask(pTask);
            pRI->DrawTask(pTask);
            g_MaterialMgr.ClearAlphaFactor();
            continue;
        }
        g_LightingMgr.SetupRenderLights((pRI->m_LightingBucket & 1) != 0, (pRI->m_LightingBucket & 2) != 0);
        pRI->BeginTask(pTask);
        if (!m_BatchMap.empty())
        {
            // The first task drawn with a waiting key lays down the depth of all tasks sharing it,
            // even those further down the list. For those only DrawTask runs, under what the
            // current task's BeginTask set up. Pass -1 marks this depth run, and erasing the entry
            // keeps it from happening twice.
            auto It = m_BatchMap.find(pRI->GetBatchKey(pTask));
            if (It != m_BatchMap.end())
            {
                m_bBatch = TRUE;
                m_CurrentPass = -1;
                g_MaterialMgr.SetDepthOnlyState();
                eng_ResetVertexCaches();
                for (render_task* pBatched : It->second)
                    pBatched->pRI->DrawTask(pBatched);
                eng_FlushVertexCaches();
                m_BatchMap.erase(It);
                m_bBatch = FALSE;
            }
        }
        // Starts the colour passes with empty caches; otherwise the depth geometry of the batch
        // would be drawn again.
        eng_ResetVertexCaches();
        m_PassCount = g_MaterialMgr.GetPassCount(Key);
        pRI->DrawTask(pTask);
        // The instance's next tasks under the same one-pass material join this
        // flush when the instance says their pixels come out the same: one draw
        // call in place of one a task (a rigid model's parts, often a dozen or
        // more a model). With several passes the order would become pass by pass
        // across the tasks, so those flush alone.
        if (m_PassCount == 1 && m_bShareFlushes)
            while (render_task* pNext = pTask->pNext)
            {
                // A task whose key still waits for its depth run cannot join, because that run
                // happens only at the top of the outer loop.
                if (pNext->pRI != pRI || pNext->SortKey != Key ||
                    (!m_BatchMap.empty() && m_BatchMap.count(pRI->GetBatchKey(pNext))) ||
                    !pRI->SharesFlush(pTask, pNext))
                    break;
                // Moving pTask along makes the outer loop go on after the last joined task.
                // BeginTask now runs while earlier geometry is still unflushed, so it must not
                // change state that geometry needs.
                pTask = pNext;
                pRI->BeginTask(pTask);
                pRI->DrawTask(pTask);
            }
        // The same cached geometry is flushed once for each pass, so the caches must not be reset
        // between passes.
        for (s32 p = 0; p < m_PassCount; p++)
        {
            m_CurrentPass = p;
            g_MaterialMgr.ActivateMaterialPass(Key, p, 0.0f, 0.0f);
            eng_FlushVertexCaches();
        }
        g_MaterialMgr.ClearAlphaFactor();
    }
}

void render_task_mgr::RenderTasksFromMaterial(s32 Handle, s32 Bucket)
{
    // The bucket is drawn as one batch: all tasks fill the caches first, then each pass flushes
    // them together. With the identity world matrix set below, the geometry has to be in world
    // space, and state set by one task's BeginTask cannot differ for the next.
    render_task*& Head = m_Buckets[size_t(Handle) * RENDER_TASK_BUCKETS + Bucket];
    if (!Head)
        return;
    m_bBatch = FALSE;
    g_LightingMgr.SetupRenderLights((Bucket & 1) != 0, (Bucket & 2) != 0);
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
    {
        matrix4 I;
        I.Identity();
        pDev->SetTransform(D3DTS_WORLD, d3d_FromMatrix4(&I));
    }
    eng_ResetVertexCaches();
    for (render_task* pTask = Head; pTask; pTask = pTask->pNext)
    {
        pTask->pRI->BeginTask(pTask);
        pTask->pRI->DrawTask(pTask);
    }
    m_PassCount = g_MaterialMgr.GetPassCount(Handle);
    for (s32 p = 0; p < m_PassCount; p++)
    {
        m_CurrentPass = p;
        g_MaterialMgr.ActivateMaterialPass(Handle, p, 0.0f, 0.0f);
        eng_FlushVertexCaches();
    }
    // Head refers to the table entry, so this empties the bucket and a second call draws nothing.
    Head = nullptr;
    g_MaterialMgr.ClearAlphaFactor();
}

void render_task_mgr::RenderUnsorted()
{
    m_SavedAmbient = g_LightingMgr.GetChannelAmbient(0).Get();
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (pDev)
    {
        pDev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        pDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        pDev->SetRenderState(D3DRS_ZENABLE, 1);
    }
    const s32 Opaque = std::min(m_OpaqueMaterials, m_MaterialCount);
    // Buckets 0 and 1 have device lighting off, 2 and 3 have it on. Sweeping the materials twice
    // changes that setting once overall instead of once per material.
    for (s32 i = 0; i < Opaque; i++)
        for (s32 b = 0; b < 2; b++)
            RenderTasksFromMaterial(m_Order[i], b);
    for (s32 i = 0; i < Opaque; i++)
        for (s32 b = 2; b < 4; b++)
            RenderTasksFromMaterial(m_Order[i], b);
    // Buckets 4 to 7 hold instances with their own world matrix, which cannot share a batch and go
    // through the task list one by one.
    for (s32 i = 0; i < Opaque; i++)
        for (s32 b = 4; b < 8; b++)
        {
            render_task*& Head = m_Buckets[size_t(m_Order[i]) * RENDER_TASK_BUCKETS + b];
            RenderFromTaskList(Head);
            Head = nullptr;
        }
    if (pDev)
    {
        // The instances above may leave their own matrix on the device; what follows starts from
        // identity again.
        matrix4 I;
        I.Identity();
        pDev->SetTransform(D3DTS_WORLD, d3d_FromMatrix4(&I));
    }
    g_LightingMgr.SetChannelAmbient(qcolor(m_SavedAmbient), 0);
    m_UnsortedCount = 0;
}

void render_task_mgr::RenderUnsortedNonMaterial()
{
    RenderFromTaskList(m_pNonMaterialHead);
    m_pNonMaterialHead = nullptr;
    m_NonMaterialCount = 0;
}

void render_task_mgr::RenderSorted()
{
    // After Sort the drawing starts at its first entry. A task added later becomes the list head
    // in front of that entry and would be passed over, so Sort has to follow the last
    // AddRenderTask.
    RenderFromTaskList(m_SortedOrder.empty() ? m_pSortedHead : m_SortedOrder[0]);
    m_SortedOrder.clear();
    m_pSortedHead = nullptr;
    m_SortedCount = 0;
}

void render_task_mgr::RenderAll()
{
    RenderUnsorted();
    RenderUnsortedNonMaterial();
    RenderSorted();
}

void render_task_mgr::FlushAll()
{
    Sort();
    RenderAll();
}

//------------------------------------------------------------------------------
// Depth sort.

f32 render_task_mgr::ResolveBoxBox(const bbox& A, const bbox& B) const
{
    // Nearly identical boxes have no separating side, so 0 leaves the choice to the tie rule in
    // SortRICompare.
    if ((A.Min - B.Min).LengthSquared() < 0.001f && (A.Max - B.Max).LengthSquared() < 0.001f)
        return 0.0f;
    // Even entries measure how far A reaches past B's lower side on an axis, odd ones the reverse.
    // A negative value is a gap between the boxes.
    const f32 s[6] = {A.Max.x - B.Min.x, B.Max.x - A.Min.x, A.Max.y - B.Min.y,
                      B.Max.y - A.Min.y, A.Max.z - B.Min.z, B.Max.z - A.Min.z};
    const f32 c[3] = {m_CameraPos.x, m_CameraPos.y, m_CameraPos.z};
    const f32 AMin[3] = {A.Min.x, A.Min.y, A.Min.z}, AMax[3] = {A.Max.x, A.Max.y, A.Max.z};
    const f32 BMin[3] = {B.Min.x, B.Min.y, B.Min.z}, BMax[3] = {B.Max.x, B.Max.y, B.Max.z};
    s32 m = 0;
    for (s32 k = 0; k < 6; k++)
    {
        if (s[k] < s[m])
            m = k;
        if (s[k] < 0.0f)
        {
            const s32 a = k / 2;
            const f32 g0 = (k & 1) ? BMax[a] : AMax[a];
            const f32 g1 = (k & 1) ? AMin[a] : BMin[a];
            // A camera between the two boxes on this axis looks at only one of them in either
            // direction, so neither needs to come first.
            if (g0 <= c[a] && c[a] < g1)
                return 0.0f;
        }
    }
    // The plane halfway along the axis of least overlap splits the boxes, and a positive result
    // means A lies on the far side. With A at x 0..1, B at 3..4 and the camera at 10, the plane is
    // at 2 and the result is 8, so A is drawn first.
    const s32 a = m / 2;
    if (!(m & 1))
        return c[a] - (AMax[a] + BMin[a]) * 0.5f;
    return (BMax[a] + AMin[a]) * 0.5f - c[a];
}

// Never returns 0 for a tie: the sign then favours the group with the higher index. As the list
// runs newest first, that is the one queued earlier.
f32 render_task_mgr::SortRICompare(const sort_group& A, const sort_group& B) const
{
    if (!A.pBox || !B.pBox)
        return A.Index < B.Index ? -1.0f : 1.0f;
    const f32 a = ResolveBoxBox(*A.pBox, *B.pBox);
    if (std::fabs(a) < 0.001f)
        return A.Index < B.Index ? -1.0f : 1.0f;
    return a;
}

void render_task_mgr::Sort()
{
    if (m_SortedCount <= 0 || !m_pSortedHead)
        return;
    vector3 f(0, 0, 1);
    if (const view* pView = eng_GetView(0))
    {
        m_CameraPos = pView->GetPosition();
        f = pView->GetViewZ();
    }
    const f32 Len2 = f.LengthSquared();
    if ((Len2 < 0.9999f || Len2 > 1.0001f) && Len2 > 0.0f)
        f = f * (1.0f / std::sqrt(Len2));
    // Makes f.Dot(P) + D the depth of P in front of the camera: a camera at z = 5 looking along +z
    // gives D = -5, and a point at z = 12 has depth 7.
    const f32 D = -f.Dot(m_CameraPos);

    // Groups by render instance, in list order.
    m_Groups.clear();
    m_GroupOf.clear();
    for (render_task* pTask = m_pSortedHead; pTask;)
    {
        render_task* pNext = pTask->pNext;
        auto Found = m_GroupOf.find(pTask->pRI);
        // m_GroupOf stores indexes, since push_back may move the groups; this pointer holds only
        // within the current step.
        sort_group* pGroup = Found != m_GroupOf.end() ? &m_Groups[size_t(Found->second)] : nullptr;
        if (pGroup)
        {
            // Putting tasks in at the head reverses the newest-first list, so a group ends up in
            // queueing order.
            pTask->pNext = pGroup->pTasks;
            pGroup->pTasks = pTask;
            pGroup->TaskCount++;
        }
        else
        {
            sort_group G;
            G.pRI = pTask->pRI;
            G.pTasks = pTask;
            pTask->pNext = nullptr;
            G.TaskCount = 1;
            // The box and priority of the first task met stand for the whole group.
            G.pBox = pTask->pRI->GetBBox(pTask);
            G.Near = G.Far = 0.0f;
            if (G.pBox)
            {
                const bbox& B = *G.pBox;
                // The signs of f pick the corners with the least and greatest depth, so two dot
                // products give the range: z 2..5 seen from 0 along +z gives Near 2 and Far 5.
                const vector3 NearC(f.x >= 0 ? B.Min.x : B.Max.x, f.y >= 0 ? B.Min.y : B.Max.y,
                                    f.z >= 0 ? B.Min.z : B.Max.z);
                const vector3 FarC(f.x >= 0 ? B.Max.x : B.Min.x, f.y >= 0 ? B.Max.y : B.Min.y,
                                   f.z >= 0 ? B.Max.z : B.Min.z);
                G.Near = f.Dot(NearC) + D;
                G.Far = f.Dot(FarC) + D;
            }
            G.Priority = pTask->pRI->GetSortPriority(pTask);
            G.Rank = 0;
            G.Index = s32(m_Groups.size());
            m_GroupOf[G.pRI] = G.Index;
            m_Groups.push_back(G);
        }
        pTask = pNext;
    }

    // Compares each pair of groups once, so the cost grows with the square of the group count.
    // Priority decides first, then separate depth ranges with the farther group first, and only
    // overlapping ranges need the box test.
    const s32 n = s32(m_Groups.size());
    for (s32 i = 0; i < n; i++)
        for (s32 j = i + 1; j < n; j++)
        {
            sort_group& A = m_Groups[i];
            sort_group& B = m_Groups[j];
            s32 First = 0; // 1: i first, -1: j first
            if (A.Priority != B.Priority)
                First = A.Priority < B.Priority ? 1 : -1;
            else if (A.Near > B.Far)
                First = 1;
            else if (A.Far < B.Near)
                First = -1;
            else
            {
                const f32 R = SortRICompare(A, B);
                First = R > 0.0f ? 1 : (R < 0.0f ? -1 : 0);
            }
            // Each pair shifts both ranks by one: three groups in clear order end at -2, 0 and 2.
            // The pair test can run in a circle, which would break a direct std::sort; here such a
            // circle just gives equal ranks.
            if (First > 0)
            {
                A.Rank--;
                B.Rank++;
            }
            else if (First < 0)
            {
                A.Rank++;
                B.Rank--;
            }
        }
    // Equal ranks keep their list order because the sort is stable.
    std::stable_sort(m_Groups.begin(), m_Groups.end(),
                     [](const sort_group& A, const sort_group& B) { return A.Rank < B.Rank; });

    m_SortedOrder.clear();
    for (sort_group& G : m_Groups)
    {
        if (G.TaskCount == 1)
        {
            m_SortedOrder.push_back(G.pTasks);
            continue;
        }
        m_IdxScratch.assign(G.TaskCount, 0);
        m_KeyScratch.clear();
        std::vector<render_task*>& Tasks = m_TaskScratch;
        Tasks.clear();
        for (render_task* p = G.pTasks; p; p = p->pNext)
        {
            Tasks.push_back(p);
            m_KeyScratch.push_back(p->SortKey);
        }
        // Within a group the tasks follow the material order. An index out of range falls back to
        // the task's own position.
        g_MaterialMgr.GetSortedIndicesByHandle(G.TaskCount, m_KeyScratch.data(), m_IdxScratch.data());
        for (s32 i = 0; i < G.TaskCount; i++)
        {
            const s32 Idx = m_IdxScratch[i];
            m_SortedOrder.push_back(Tasks[(Idx >= 0 && Idx < G.TaskCount) ? Idx : i]);
        }
    }
    // Drawing follows pNext, so the final order has to be written into the links, and only after
    // the group lists above have been read.
    for (size_t i = 0; i < m_SortedOrder.size(); i++)
        m_SortedOrder[i]->pNext = i + 1 < m_SortedOrder.size() ? m_SortedOrder[i + 1] : nullptr;
    m_pSortedHead = m_SortedOrder.empty() ? nullptr : m_SortedOrder[0];
}

// The total is the capacity of the blocks in use, not the number of tasks queued. Drawing sets the
// three task counts to 0, so they mean something only before it.
void render_task_mgr::DumpStats()
{
    q_DebugMsg("\nRenderTaskMgr\n");
    q_DebugMsg("-------------\n");
    q_DebugMsg("%d task blocks in use (%d total render tasks)\n", m_BlocksUsed, m_BlocksUsed * RENDER_TASK_BLOCK);
    q_DebugMsg("%d Unsorted Material Tasks", m_UnsortedCount);
    q_DebugMsg("%d Unsorted Non-Material Tasks", m_NonMaterialCount);
    q_DebugMsg("%d Sorted Tasks", m_SortedCount);
    q_DebugMsg("RRI: %d of %d (%d blocks)\n", g_RigidRIPoolMgr.GetUsedCount(), g_RigidRIPoolMgr.GetCount(),
               g_RigidRIPoolMgr.GetBlockCount());
    q_DebugMsg("---------------------End of RenderTaskMgr Stats\n\n");
}
