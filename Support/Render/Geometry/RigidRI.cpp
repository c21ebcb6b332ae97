// Rigid render instances and their per-frame pool.
#include "Support/Render/Geometry/RigidRI.h"

#include <algorithm>
#include <cstring>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "q_debug.h"

namespace
{
// Rigid parts are drawn from the fixed layout position, normal, (stride - 24) / 8
// UV pairs whatever the descriptor says; the cached buffer adds a diffuse colour.
s32 rigidri_PartCount(const rigid_geom* pGeom)
{
    return pGeom ? static_cast<s32>(pGeom->m_Parts.size()) : 0;
}

// Adds one colour channel and clamps the result, so 200 + 100 gives 255 rather than wrapping to
// 44.
u8 rigidri_AddSat(u8 a, u8 b)
{
    return static_cast<u8>(std::min(255, s32(a) + s32(b)));
}

// Builds the vertex buffer of one part with position, normal and colour written per vertex, and
// returns a new StaticVB to the caller of the hook. The result is null for a part out of range,
// fewer than 3 indices or a source stride too short for position and normal, so callers must
// expect parts without a buffer.
StaticVB* rigidri_BuildPart(const rigid_geom* pGeom, s32 Part, const matrix4* pL2W, qcolor Ambient,
                            const qcolor* pColours)
{
    if (!pGeom || Part < 0 || Part >= static_cast<s32>(pGeom->m_Parts.size()))
        return nullptr;
    const geom_part& P = pGeom->m_Parts[static_cast<size_t>(Part)];
    const geom_stream& S = pGeom->m_Streams[static_cast<size_t>(P.StreamIndex)];
    // The smaller of the declared and the stored count, so the index loops stay inside the array.
    const s32 Count = std::min(P.IndexCount, static_cast<s32>(P.Indices.size()));
    if (Count < 3 || S.Stride < 24)
        return nullptr;
    // Only the vertices the part's indices reach are copied (indices rebased).
    u16 Low = 0xFFFF, High = 0;
    // Finds the vertex range in use. Indices 10, 12, 11 give Low 10 and High 12, hence 3 vertices
    // and rebased indices 0, 2, 1.
    for (s32 i = 0; i < Count; ++i)
    {
        Low = std::min(Low, P.Indices[static_cast<size_t>(i)]);
        High = std::max(High, P.Indices[static_cast<size_t>(i)]);
    }
    // A source stride of 40 gives (40 - 24) / 8 = 2 UV sets and an output stride of 28 + 16 = 44.
    // The 4 extra bytes hold the diffuse colour, which sits between the normal and the UVs.
    const s32 Sets = (S.Stride - 24) / 8;
    const s32 Stride = 28 + 8 * Sets;
    const u32 FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | static_cast<u32>(Sets << D3DFVF_TEXCOUNT_SHIFT);
    std::vector<u16> Indices(static_cast<size_t>(Count));
    for (s32 i = 0; i < Count; ++i)
        Indices[static_cast<size_t>(i)] = static_cast<u16>(P.Indices[static_cast<size_t>(i)] - Low);
    const s32 NVerts = High - Low + 1;
    StaticVB* pVB = new StaticVB(NVerts, Stride, FVF, Count, Indices.data(), D3DPT_TRIANGLESTRIP);
    void* pOut = nullptr;
    pVB->Lock(&pOut, false);
    u8* pDst = static_cast<u8*>(pOut);
    for (s32 v = 0; v < NVerts; ++v, pDst += Stride)
    {
        const u8* pSrc = S.Data.data() + static_cast<size_t>(Low + v) * static_cast<size_t>(S.Stride);
        f32 F[6];
        std::memcpy(F, pSrc, sizeof(F));
        vector3 Pos(F[0], F[1], F[2]), Nrm(F[3], F[4], F[5]);
        if (pL2W)
        {
            // With a matrix the stored vertices are already transformed, so they must be drawn
            // with an identity world matrix or the transform would apply twice. Normals are only
            // rotated, as a translation has no meaning for a direction.
            Pos = pL2W->Transform(Pos);
            Nrm = pL2W->RotateVector(Nrm);
        }
        const f32 Out[6] = {Pos.x, Pos.y, Pos.z, Nrm.x, Nrm.y, Nrm.z};
        std::memcpy(pDst, Out, sizeof(Out));
        qcolor C = Ambient;
        if (pColours)
        {
            // Baked colours are indexed by the vertex number in the stream, not by the rebased
            // one. They brighten the ambient colour, while alpha comes from the ambient colour
            // alone.
            const qcolor& Baked = pColours[Low + v];
            C = qcolor(rigidri_AddSat(C.R, Baked.R), rigidri_AddSat(C.G, Baked.G), rigidri_AddSat(C.B, Baked.B), C.A);
        }
        const u32 Diffuse = C.Get();
        std::memcpy(pDst + 24, &Diffuse, 4);
        std::memcpy(pDst + 28, pSrc + 24, static_cast<size_t>(8 * Sets));
    }
    pVB->Unlock();
    return pVB;
}

struct rigidri_hooks
{
    rigidri_hooks() { obj_SetRenderPrimitiveHooks(rigidri_PartCount, rigidri_BuildPart); }
};

// The attribute bits that mark an object for density thinning.
constexpr u32 RIGIDRI_THIN_ATTR = 0xC0000000u;
} // namespace

// The sum wraps in unsigned arithmetic, and only the low byte of each coordinate's bits affects
// the result. Low bytes X 1, Y 2, Z 3 hash to 39 + 14 + 3 = 56, which is thinned out at threshold
// 57 but kept at 56. An unmoved object gets the same hash every frame, so it doesn't flicker. A
// threshold of 0 keeps everything, and 256 removes everything.
qbool rigidri_IsThinnedOut(const vector3& Position, s32 Threshold)
{
    u32 X, Y, Z;
    std::memcpy(&X, &Position.x, 4);
    std::memcpy(&Y, &Position.y, 4);
    std::memcpy(&Z, &Position.z, 4);
    const s32 Hash = static_cast<s32>((13u * Z + 7u * Y + 3u * X) & 0xFFu);
    return Hash < Threshold ? TRUE : FALSE;
}

void rigidri_InstallHooks()
{
    // A function-local static is constructed on the first call only, so repeated calls register
    // the hooks once.
    static rigidri_hooks s_Hooks;
}

RigidRI::RigidRI()
{
    rigidri_InstallHooks();
    Reset();
}

RigidRI::~RigidRI() = default;

// Pool instances are reused without being destroyed, so whatever a previous user set has to return
// to its default here.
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
    m_bOneMatrix = true;
}

void RigidRI::Render(void* pOwner)
{
    // Cleared before the early returns, so a thinned-out instance reports no tasks.
    m_LastTasks = 0;
    // An owner set beforehand takes precedence over the argument.
    if (!m_pOwner)
        m_pOwner = static_cast<object*>(pOwner);
    if (m_pOwner && (m_pOwner->GetAttrBits() & RIGIDRI_THIN_ATTR) &&
        rigidri_IsThinnedOut(m_pOwner->GetPosition(), render_GetDecimationThreshold()))
        return;
    if (!m_pGeom)
    {
        RenderDebug(pOwner);
        return;
    }
    // The flag is worked out anew on each render, and cleared as well as set, because an owner's
    // alpha can change between renders.
    if ((m_FlagWord & RIGID_RI_TRANSLUCENT) || (m_FlagByte & (RIGID_RI_BYTE_TRANSLUCENT | RIGID_RI_BYTE_SKY)) ||
        (m_pOwner && m_pOwner->GetAlpha() != 255))
        m_Flags |= RI_FLAG_SORTED;
    else
        m_Flags &= static_cast<u8>(~RI_FLAG_SORTED);
    m_LightingBucket = m_nLights > 0 ? 3 : 1;
    const rigid_geom& G = *m_pGeom;
    const view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    if (m_pOwner && pView)
    {
        const s32 Highest = G.GetHighestLevel();
        m_CurrentLOD = SelectLOD(&Highest, m_pOwner->GetPosition(), pView->GetPosition());
    }
    else
        m_CurrentLOD = 0;
    if (m_SetCamera && pView)
        if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        {
            pDev->SetTransform(D3DTS_VIEW, d3d_FromMatrix4(&pView->GetW2V()));
            pDev->SetTransform(D3DTS_PROJECTION, d3d_FromMatrix4(&pView->GetV2C()));
        }
    const bool bOwnTransform = (m_Flags & RI_FLAG_OWN_TRANSFORM) != 0;
    // The buffers are updated before tasks are queued because DrawTask fetches them from the
    // owner. In own-transform mode no matrix is passed here, as DrawTask sets it as the world
    // matrix instead.
    if (m_pOwner)
        m_pOwner->UpdateRenderPrimitives(&G, (!bOwnTransform && m_pMatrices && m_nMatrices > 0) ? m_pMatrices : nullptr,
                                         m_Colour);
    // A submesh must be in both the level's mask and the caller's. Without a caller mask all bits
    // are set, so the level alone decides.
    const u64 Mask = G.GetLevelMask(m_CurrentLOD) & (m_pSubMeshMask ? *m_pSubMeshMask : ~u64(0));
    s32 Triangles = 0;
    m_bOneMatrix = true;
    bool bFirstMesh = true;
    const matrix4* pFirstMatrix = nullptr;
    for (size_t i = 0; i < G.m_SubMeshes.size(); ++i)
    {
        // The mask has 64 bits and a shift by 64 or more is undefined, so submeshes from index 64
        // on skip the test and are queued.
        if (i < 64 && !(Mask & (u64(1) << i)))
            continue;
        const geom_submesh& Sub = G.m_SubMeshes[i];
        for (s32 m = Sub.FirstMesh; m < Sub.FirstMesh + Sub.MeshCount; ++m)
        {
            const geom_mesh& Mesh = G.m_Meshes[static_cast<size_t>(m)];
            // Testing the first part is enough, since parts of one mesh share a matrix. Different
            // pointers with equal contents still count as one matrix, and a null (identity)
            // matches only another null.
            if (Mesh.PartCount > 0 && m_bOneMatrix)
            {
                const matrix4* pMatrix = GetPartMatrix(Mesh.FirstPart);
                if (bFirstMesh)
                    pFirstMatrix = pMatrix;
                else if (pMatrix != pFirstMatrix &&
                         (!pMatrix || !pFirstMatrix || std::memcmp(pMatrix, pFirstMatrix, sizeof(matrix4)) != 0))
                    m_bOneMatrix = false;
                bFirstMesh = false;
            }
            // The part number itself travels in the user-data pointer, and DrawTask and
            // SharesFlush cast it back. It must never be dereferenced.
            for (s32 p = Mesh.FirstPart; p < Mesh.FirstPart + Mesh.PartCount; ++p)
                if (g_RenderTaskMgr.AddRenderTask(G.GetMaterialHandle(m), this,
                                                  reinterpret_cast<void*>(static_cast<intptr_t>(p))))
                    ++m_LastTasks;
            Triangles += Mesh.TriCount;
        }
    }
    g_RenderMgr.AccumulateTriangleStats(Triangles);
}

// The marker drawn at the owner in debug views is not drawn here.
void RigidRI::RenderDebug(void*)
{
    g_MaterialMgr.ResetRenderState();
}

void RigidRI::BeginTask(render_task* pTask)
{
    if (m_pOwner && m_pOwner->GetAlpha() != 255)
        g_MaterialMgr.SetAlphaFactor(m_pOwner->GetAlpha());
    // The count is forced to 0 when there is no light list, so a stale m_nLights can't cause a
    // read through null.
    if (const bbox* pBox = GetBBox(pTask))
        g_LightingMgr.ActivateLights(reinterpret_cast<const s16*>(m_pLights), m_pLights ? m_nLights : 0, *pBox);
}

const matrix4* RigidRI::GetPartMatrix(s32 Part) const
{
    if (!(m_Flags & RI_FLAG_OWN_TRANSFORM) || !m_pMatrices || m_nMatrices <= 0 || !m_pGeom)
        return nullptr;
    // A mesh with FirstPart 4 and PartCount 3 owns parts 4 to 6. The search is linear in the
    // meshes, which is why SharesFlush tries m_bOneMatrix first.
    for (const geom_mesh& Mesh : m_pGeom->m_Meshes)
        if (Part >= Mesh.FirstPart && Part < Mesh.FirstPart + Mesh.PartCount)
        {
            // A mesh without a palette follows bone 0.
            const s32 Bone = Mesh.BoneIds.empty() ? 0 : Mesh.BoneIds[0];
            return Bone >= 0 && Bone < m_nMatrices ? &m_pMatrices[Bone] : nullptr;
        }
    return nullptr;
}

matrix4 RigidRI::GetPartTransform(s32 Part) const
{
    matrix4 M;
    if (const matrix4* pMatrix = GetPartMatrix(Part))
        M = *pMatrix;
    else
        M.Identity();
    return M;
}

void RigidRI::DrawTask(render_task* pTask)
{
    if (g_RenderTaskMgr.IsBatching())
        return;
    if (!m_pGeom)
    {
        q_DebugMsg("RigidRI Received a render task with null geometry\n");
        return;
    }
    const s32 Part = static_cast<s32>(reinterpret_cast<intptr_t>(pTask->pUserData));
    if (Part < 0 || Part >= static_cast<s32>(m_pGeom->m_Parts.size()) || !m_pOwner)
        return;
    StaticVB* pVB = m_pOwner->GetRenderPrimitive(Part);
    if (!pVB)
        return;
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    // Outside own-transform mode this is the identity, matching buffers that were built with the
    // matrix already applied.
    const matrix4 World = GetPartTransform(Part);
    pDev->SetTransform(D3DTS_WORLD, d3d_FromMatrix4(&World));
    if ((m_Flags & RI_FLAG_OWN_TRANSFORM) && !(m_FlagWord & RIGID_RI_DEPTH))
    {
        pDev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        pDev->SetRenderState(D3DRS_ZENABLE, 0);
    }
    if (eng_GetActiveViewCount() > 0)
    {
        const view* pView = eng_GetActiveView(0);
        pDev->SetTransform(D3DTS_VIEW, d3d_FromMatrix4(&pView->GetW2V()));
        pDev->SetTransform(D3DTS_PROJECTION, d3d_FromMatrix4(&pView->GetV2C()));
    }
    eng_DrawDynamicVB(pVB, m_nLights > 0);
}

bool RigidRI::SharesFlush(render_task* pA, render_task* pB)
{
    if (!m_pGeom || !m_pOwner)
        return false;
    const s32 nParts = static_cast<s32>(m_pGeom->m_Parts.size());
    const s32 A = static_cast<s32>(reinterpret_cast<intptr_t>(pA->pUserData));
    const s32 B = static_cast<s32>(reinterpret_cast<intptr_t>(pB->pUserData));
    if (A < 0 || A >= nParts || B < 0 || B >= nParts)
        return false;
    const StaticVB* pVA = m_pOwner->GetRenderPrimitive(A);
    const StaticVB* pVB = m_pOwner->GetRenderPrimitive(B);
    // A part without a buffer draws nothing either way. A was queued last, so
    // it sits on the line its flush draws from.
    if (!pVA || !pVB || !pVA->m_pLine || !pVA->m_pCache || pVA->m_FVF != pVB->m_FVF ||
        pVA->m_Stride != pVB->m_Stride || pVA->m_Primitive != pVB->m_Primitive ||
        !pVA->m_pCache->QueuesOn(pVB, pVA->m_pLine))
        return false;
    // Render found a single matrix for everything it queued, so the per-part lookup can be
    // skipped.
    if (m_bOneMatrix)
        return true;
    const matrix4* pMA = GetPartMatrix(A);
    const matrix4* pMB = GetPartMatrix(B);
    return pMA == pMB || (pMA && pMB && std::memcmp(pMA, pMB, sizeof(matrix4)) == 0);
}

// Instances of the same geometry return the same key.
void* RigidRI::GetBatchKey(render_task*)
{
    return m_pGeom;
}

// A box set by the caller wins over the owner's. With neither the result is null, and BeginTask
// then leaves the lights alone.
const bbox* RigidRI::GetBBox(render_task*)
{
    if (m_pBBox)
        return m_pBBox;
    return m_pOwner ? &m_pOwner->GetBBox() : nullptr;
}

// Objects carry no sort-priority byte of their own yet: the default.
u8 RigidRI::GetSortPriority(render_task*)
{
    return RI_SORT_PRIORITY_DEFAULT;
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

// Hands out the next free item in the current block, moving on to the next block when it is full.
// The pointer is the caller's only until the pool is reset, after which the same item is handed
// out again.
RigidRI* rigid_ri_pool_mgr::AcquireRI()
{
    if (!m_pFirst)
    {
        m_pFirst = m_pCurrent = new rigid_ri_block;
        m_Capacity = RIGID_RI_BLOCK;
        m_nBlocks = 1;
        m_Next = 0;
    }
    if (m_Next >= RIGID_RI_BLOCK)
    {
        // Blocks kept from an earlier, busier frame are used again before a new one is allocated.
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

// Rewinds to the first block without freeing, so capacity stays at the highest use so far. Items
// are cleared later, as AcquireRI hands them out.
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
    // The bound ends the walk even if the links form a ring. With 2 blocks counted, a ring stops
    // at n = 3 and is reported as a mismatch.
    for (rigid_ri_block* p = m_pFirst; p && n <= m_nBlocks; p = p->pNext)
        ++n;
    if (n != m_nBlocks)
        q_DebugMsg("rigid_ri_pool_mgr::SanityCheck: %d blocks linked, %d counted\n", n, m_nBlocks);
}

// Deletes the blocks, so every instance handed out becomes invalid. The cleared state lets
// AcquireRI start afresh, and a second call, such as the destructor's, finds nothing to do.
void rigid_ri_pool_mgr::Kill()
{
    while (m_pFirst)
    {
        rigid_ri_block* pNext = m_pFirst->pNext;
        delete m_pFirst;
        m_pFirst = pNext;
    }
    m_pCurrent = nullptr;
    m_Next = m_Used = m_Capacity = m_nBlocks = 0;
}
