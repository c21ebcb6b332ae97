// Rigid render instances and their per-frame pool.
#include "Support/Geometry/RigidRI.h"

#include "Support/GameLib/GameLibMgrs.h"
#include "Support/Geometry/Geom.h"
#include "Support/Geometry/RenderTaskMgr.h"
#include "q_debug.h"

RigidRI::RigidRI()
{
    Reset();
}

RigidRI::~RigidRI() = default;

// AcquireRI runs this before each hand-out, because pool instances are reused and would otherwise
// keep the geometry, matrix and light pointers of their last use.
void RigidRI::Reset()
{
    render_instance::Reset();
    m_pOwner = nullptr;
    m_pMatrices = nullptr;
    m_nMatrices = 0;
    m_Colour = qcolor(255, 255, 0, 255); // B 0, G 255, R 255
    m_pBBox = nullptr;
    m_pSubMeshMask = nullptr;
    m_pLights = nullptr;
    m_nLights = 0;
    m_pGeom = nullptr;
    m_FlagWord = RIGID_RI_DEPTH | 0x08;
    m_FlagByte = 0;
    m_SetCamera = 0;
    m_LastTasks = 0;
}

// Queues one render task per part of the visible submeshes. The part index travels as the task's
// user data, and DrawTask turns it back into a number.
void RigidRI::Render(void* pOwner)
{
    m_LastTasks = 0;
    // An owner that is already set wins; the argument only fills an empty one.
    if (!m_pOwner)
        m_pOwner = static_cast<object*>(pOwner);
    if (!m_pGeom)
    {
        RenderDebug(pOwner);
        return;
    }
    // The flag is cleared as well as set, so an instance rendered again after its translucency
    // changed does not keep the old sorting.
    if ((m_FlagWord & RIGID_RI_TRANSLUCENT) || (m_FlagByte & 0x04))
        m_Flags |= RI_FLAG_SORTED;
    else
        m_Flags &= static_cast<u8>(~RI_FLAG_SORTED);
    m_LightingBucket = m_nLights > 0 ? 3 : 1;
    m_CurrentLOD = 0;
    const rigid_geom& G = *m_pGeom;
    // A null submesh mask hides nothing. With a level mask of binary 0111 and a submesh mask of
    // 0101 the result is 0101, so of the first four submeshes 0 and 2 are queued.
    const u64 Mask = G.GetLevelMask(m_CurrentLOD) & (m_pSubMeshMask ? *m_pSubMeshMask : ~u64(0));
    for (size_t i = 0; i < G.m_SubMeshes.size(); ++i)
    {
        // The mask has 64 bits, so submeshes from index 64 on are not filtered. Testing the index
        // first also avoids a shift by 64 or more, which is undefined.
        if (i < 64 && !(Mask & (u64(1) << i)))
            continue;
        const geom_submesh& Sub = G.m_SubMeshes[i];
        for (s32 m = Sub.FirstMesh; m < Sub.FirstMesh + Sub.MeshCount; ++m)
        {
            const geom_mesh& Mesh = G.m_Meshes[static_cast<size_t>(m)];
            for (s32 p = Mesh.FirstPart; p < Mesh.FirstPart + Mesh.PartCount; ++p)
                if (g_RenderTaskMgr.AddRenderTask(G.GetMaterialHandle(m), this,
                                                  reinterpret_cast<void*>(static_cast<intptr_t>(p))))
                    ++m_LastTasks;
        }
    }
}

void RigidRI::RenderDebug(void*) {}

void RigidRI::BeginTask(render_task*) {}

// Finds the mesh whose part range holds the part and takes the matrix of its first bone, or matrix
// 0 when it lists no bones. FirstPart 4 with PartCount 3 covers parts 4 to 6. A part in no range
// gets the identity.
matrix4 RigidRI::GetPartTransform(s32 Part) const
{
    matrix4 M;
    M.Identity();
    if (!(m_Flags & RI_FLAG_OWN_TRANSFORM) || !m_pMatrices || m_nMatrices <= 0 || !m_pGeom)
        return M;
    for (const geom_mesh& Mesh : m_pGeom->m_Meshes)
        if (Part >= Mesh.FirstPart && Part < Mesh.FirstPart + Mesh.PartCount)
        {
            const s32 Bone = Mesh.BoneIds.empty() ? 0 : Mesh.BoneIds[0];
            // A bone past the end of the matrix array leaves the identity in place.
            if (Bone < m_nMatrices)
                M = m_pMatrices[Bone];
            break;
        }
    return M;
}

void RigidRI::DrawTask(render_task* pTask)
{
    if (!m_pGeom)
    {
        q_DebugMsg("RigidRI Received a render task with null geometry\n");
        return;
    }
    const s32 Part = static_cast<s32>(reinterpret_cast<intptr_t>(pTask->pUserData));
    if (Part < 0 || Part >= static_cast<s32>(m_pGeom->m_Parts.size()) || !m_pOwner)
        return;
    // The owner's cached buffers are drawn by the world objects that own them.
}

// Instances that share a geometry return the same key.
void* RigidRI::GetBatchKey(render_task*)
{
    return m_pGeom;
}

const bbox* RigidRI::GetBBox(render_task*)
{
    return m_pBBox;
}

u8 RigidRI::GetSortPriority(render_task*)
{
    return 128;
}

// ---- the pool ---------------------------------------------------------------

struct rigid_ri_block
{
    RigidRI Items[RIGID_RI_BLOCK];
    rigid_ri_block* pNext = nullptr;
};

rigid_ri_pool_mgr g_RigidRIPoolMgr;

rigid_ri_pool_mgr::~rigid_ri_pool_mgr()
{
    Kill();
}

RigidRI* rigid_ri_pool_mgr::AcquireRI()
{
    if (!m_pFirst)
    {
        m_pFirst = m_pCurrent = new rigid_ri_block;
        m_Capacity = RIGID_RI_BLOCK;
        m_nBlocks = 1;
        m_Next = 0;
    }
    // The 33rd acquire finds m_Next at 32 and moves on to item 0 of the second block.
    if (m_Next >= RIGID_RI_BLOCK)
    {
        // After a rewind the following block may already exist, so a new one is made only at the
        // end of the chain.
        if (!m_pCurrent->pNext)
        {
            m_pCurrent->pNext = new rigid_ri_block;
            m_Capacity += RIGID_RI_BLOCK;
            ++m_nBlocks;
        }
        m_pCurrent = m_pCurrent->pNext;
        m_Next = 0;
    }
    RigidRI* pRI = &m_pCurrent->Items[m_Next++];
    pRI->Reset();
    ++m_Used;
    return pRI;
}

// Instances handed out earlier are not cleared here, but they will be handed out again, so callers
// must not hold on to them.
void rigid_ri_pool_mgr::Reset()
{
    m_pCurrent = m_pFirst;
    m_Next = 0;
    m_Used = 0;
}

void rigid_ri_pool_mgr::BeginFrame()
{
    Reset();
}

void rigid_ri_pool_mgr::SanityCheck()
{
    s32 n = 0;
    // The count stops at one more than m_nBlocks, so a chain linked into a loop still ends and
    // shows up as a mismatch.
    for (rigid_ri_block* p = m_pFirst; p && n <= m_nBlocks; p = p->pNext)
        ++n;
    if (n != m_nBlocks)
        q_DebugMsg("rigid_ri_pool_mgr::SanityCheck: %d blocks linked, %d counted\n", n, m_nBlocks);
}

void rigid_ri_pool_mgr::Kill()
{
    while (m_pFirst)
    {
        // The link is read before the delete, since it lives inside the block being freed.
        rigid_ri_block* pNext = m_pFirst->pNext;
        delete m_pFirst;
        m_pFirst = pNext;
    }
    // With everything back at zero the next AcquireRI starts a new chain, and a second Kill, such
    // as the destructor's, finds nothing to free.
    m_pCurrent = nullptr;
    m_Next = m_Used = m_Capacity = m_nBlocks = 0;
}
