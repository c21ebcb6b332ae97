// The character render instance: re-lighting on movement, level of detail,
// one task per visible part, and per task the part skinned into its dynamic
// buffer once per frame and drawn.
#include "Support/Render/Geometry/NpcRI.h"

#include <algorithm>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/Render/Geometry/Skin.h"
#include "q_matrix.h"

// Turns a posed character into render tasks and then into drawn vertices. Render refreshes the lit
// colour and light list when needed, makes one buffer per part when the geometry changes, clears
// the part states and queues tasks that carry a part index. BeginTask sets alpha and lights, and
// DrawTask skins a part the first time its state differs, then draws the buffer. Only the pointer
// given to SetMatrices is kept, so the matrices must outlive the drawing of the queued tasks.
qcolor npc_ri::s_DefaultAmbient(32, 32, 32, 255);
// Below 1 no lights are gathered and the default ambient is used instead; above 8 the limit is cut
// to the size of m_Lights.
s32 npc_ri::s_GatherLimit = NPC_RI_MAX_LIGHTS;
s32 npc_ri::s_GatherAll = 1;

namespace
{
// Part states: which lighting the part's buffer holds this frame.
enum : u32
{
    // Must differ from both lighting states, since Render writes it to make DrawTask skin the part
    // again.
    NPCRI_STATE_NONE = 0,
    NPCRI_STATE_UNLIT = 1,
    NPCRI_STATE_LIT = 2,
};
} // namespace

npc_ri::npc_ri() : m_pOwner(nullptr), m_pBufferGeom(nullptr)
{
    Reset();
}

npc_ri::~npc_ri()
{
    Reset();
}

void npc_ri::DropBuffers()
{
    // The instance owns these buffers. Clearing m_pBufferGeom as well makes DrawTask refuse tasks
    // until Render has built new ones.
    for (DynamicVB* pVB : m_Buffers)
        delete pVB;
    m_Buffers.clear();
    m_pBufferGeom = nullptr;
}

void npc_ri::Reset()
{
    render_instance::Reset();
    // An instance that outlives the resource manager must not touch its handle through it.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.UnlockRHandle(&m_hGeom);
        g_RscMgr.ReleaseRHandle(&m_hGeom);
    }
    DropBuffers();
    m_PartStates.clear();
    m_pOwner = nullptr;
    for (s16& l : m_Lights)
        l = 0;
    m_BBox.Clear();
    m_BaseColour = qcolor(45, 45, 45, 255);
    m_LitColour = qcolor(0, 0, 0, 255);
    m_pReference = nullptr;
    m_pMatrices = nullptr;
    m_LightCount = 0;
    m_LightMask = 0;
    m_RIFlags = 0;
    m_MatrixCount = 0;
    m_Alpha = 255;
    // The position need not force the first relight: clearing m_RIFlags above also clears
    // NPC_RI_LIT, which does.
    m_LastLitPos = vector3(0, 18000, 0);
    m_LastTasks = 0;
}

void npc_ri::SetGeometry(const char* pName)
{
    g_RscMgr.SetRHandleName(&m_hGeom, pName);
}

const char* npc_ri::GetGeometryName() const
{
    const char* pName = g_RscMgr.GetRHandleName(&m_hGeom);
    return pName ? pName : "";
}

qbool npc_ri::IsGeometryLoaded()
{
    return g_RscMgr.IsLoaded(&m_hGeom);
}

void npc_ri::SetMatrices(const matrix4* pMatrices, s32 Count)
{
    // Clamped to fit the u16 member: -1 becomes 0 and 70000 becomes 65535.
    m_MatrixCount = static_cast<u16>(std::clamp(Count, 0, 0xFFFF));
    const npc_geom* pGeom = static_cast<const npc_geom*>(g_RscMgr.LockRHandle(&m_hGeom));
    if (!pGeom)
        m_PartStates.clear();
    else if (m_PartStates.size() != pGeom->m_Parts.size())
        m_PartStates.assign(pGeom->m_Parts.size(), NPCRI_STATE_NONE);
    g_RscMgr.UnlockRHandle(&m_hGeom);
    m_pMatrices = pMatrices;
}

qcolor npc_ri::DiffuseOf(qcolor Lit)
{
    // The product is truncated, then limited: 45 gives 67, and 200 gives 300, stored as 255.
    auto Ch = [](u8 c) { return static_cast<u8>(std::min(255, static_cast<s32>(static_cast<f32>(c) * 1.5f))); };
    return qcolor(Ch(Lit.R), Ch(Lit.G), Ch(Lit.B), Lit.A);
}

void npc_ri::Relight()
{
    if (s_GatherLimit < 1)
    {
        m_LitColour = s_DefaultAmbient;
        m_LightCount = 0;
    }
    else
    {
        const qbool bGatherAll = (m_RIFlags & NPC_RI_DYNAMIC_ONLY) ? FALSE : (s_GatherAll ? TRUE : FALSE);
        // The limit is a run-wide setting (the dream level lowers it to 2).
        const s32 Limit = s_GatherLimit < NPC_RI_MAX_LIGHTS ? s_GatherLimit : NPC_RI_MAX_LIGHTS;
        // The limit never exceeds the eight entries of m_Lights. Without an owner, light channel 1
        // is used.
        m_LightCount = g_LightingMgr.GetEffectiveLights(m_BBox, &m_LitColour, m_Lights, Limit, FALSE,
                                                        m_LightMask, bGatherAll,
                                                        m_pOwner ? m_pOwner->GetLightChannels() : u8(1));
    }
    // Stays set until InvalidateLighting, ClearFlags or Reset, so a character standing still keeps
    // its lighting.
    m_RIFlags |= NPC_RI_LIT;
    auto Ch = [](u8 c, u8 Base) {
        const s32 Half = static_cast<s32>(static_cast<f32>(c) * 0.5f);
        return static_cast<u8>(std::min(255, Half + Base));
    };
    // Half the light is added to the base colour. Ambient 32 on base 45 gives 16 + 45 = 61, which
    // DiffuseOf later raises to 91. The base is baked in here, so a SetColor call shows only after
    // the next relight.
    m_LitColour = qcolor(Ch(m_LitColour.R, m_BaseColour.R), Ch(m_LitColour.G, m_BaseColour.G),
                         Ch(m_LitColour.B, m_BaseColour.B), Ch(m_LitColour.A, m_BaseColour.A));
}

void npc_ri::BuildBuffers(const npc_geom& G)
{
    DropBuffers();
    // Parts that no mesh covers keep a null entry, which DrawTask skips.
    m_Buffers.assign(G.m_Parts.size(), nullptr);
    for (const geom_mesh& Mesh : G.m_Meshes)
        for (s32 p = Mesh.FirstPart; p < Mesh.FirstPart + Mesh.PartCount; ++p)
        {
            const geom_part& Part = G.m_Parts[static_cast<size_t>(p)];
            const npc_part_skin& Skin = G.m_Skin[static_cast<size_t>(p)];
            const s32 n = Skin.TexPairs;
            // The part's indices come from the mesh's shared data; a range
            // past it is cut (the loader checked the indices against the stream).
            const size_t First = std::min(static_cast<size_t>(Part.FirstIndex), Mesh.Indices.size());
            // Because First is already limited, the subtraction cannot wrap. With 100 indices, a
            // part at 90 asking for 30 gets 10; a part starting past the end gets none and a null
            // pointer.
            const s32 IndexCount =
                static_cast<s32>(std::min(static_cast<size_t>(Part.IndexCount), Mesh.Indices.size() - First));
            // Each texture pair adds 8 bytes to the vertex and 0x100 to the format code, so two
            // pairs give SKIN_OUT_BASE + 16 and 0x2D2. The size must match what SkinPart writes.
            m_Buffers[static_cast<size_t>(p)] = new DynamicVB(
                Skin.VertexCount, SKIN_OUT_BASE + 8 * n, 0xD2u + static_cast<u32>(n) * 0x100u, IndexCount,
                IndexCount > 0 ? Mesh.Indices.data() + First : nullptr,
                Part.Primitive == 3 ? D3DPT_TRIANGLELIST : D3DPT_TRIANGLESTRIP);
        }
    m_pBufferGeom = &G;
}

void npc_ri::Render(void* pOwner)
{
    m_LastTasks = 0;
    m_pOwner = static_cast<object*>(pOwner);
    // Set before any task is queued, and derived anew each frame so that a character turned opaque
    // leaves the sorted path.
    if (m_RIFlags & (NPC_RI_TRANSLUCENT | NPC_RI_TRANSLUCENT2))
        m_Flags |= RI_FLAG_SORTED | RI_FLAG_BATCHED_BY_KEY;
    else
        m_Flags &= static_cast<u8>(~(RI_FLAG_SORTED | RI_FLAG_BATCHED_BY_KEY));
    const npc_geom* pGeom = static_cast<const npc_geom*>(g_RscMgr.LockRHandle(&m_hGeom));
    if (!pGeom)
    {
        g_RscMgr.UnlockRHandle(&m_hGeom);
        RenderDebug(pOwner);
        return;
    }
    const npc_geom& G = *pGeom;
    bool bRelight = !(m_RIFlags & NPC_RI_LIT);
    if (m_pOwner)
    {
        const vector3& Pos = m_pOwner->GetPosition();
        if ((m_pOwner->GetFlagsB() & (OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY)) ||
            (Pos - m_LastLitPos).Length() > NPC_RI_RELIGHT_DISTANCE)
        {
            // Moves only when this test passes, so slow drift adds up: at 10 units a frame the
            // third frame, at 30, relights.
            m_LastLitPos = Pos;
            bRelight = true;
        }
        // Cleared only after the flag was read above; the other order would lose the request.
        m_pOwner->ClearLightingDirty();
    }
    if (bRelight)
        Relight();
    const view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    const s32 Highest = G.GetHighestLevel();
    if (m_pOwner && pView)
        m_CurrentLOD = SelectLOD(&Highest, m_pOwner->GetPosition(), pView->GetPosition());
    m_LightingBucket = m_LightCount < 1 ? 1 : 3;
    // A geometry changed after the first frame gets buffers and states of its own.
    if (m_pBufferGeom != &G || m_Buffers.size() != G.m_Parts.size())
        BuildBuffers(G);
    // The pose may change every frame, so each part must be skinned again even when its lighting
    // is unchanged.
    m_PartStates.assign(G.m_Parts.size(), NPCRI_STATE_NONE);
    const u64 Mask = G.GetLevelMask(m_CurrentLOD);
    s32 Triangles = 0;
    // The level mask has 64 bits, and a shift by 64 or more would be undefined. A mask of 5 draws
    // submeshes 0 and 2.
    for (size_t i = 0; i < G.m_SubMeshes.size() && i < 64; ++i)
    {
        if (!(Mask & (u64(1) << i)))
            continue;
        const geom_submesh& Sub = G.m_SubMeshes[i];
        for (s32 m = Sub.FirstMesh; m < Sub.FirstMesh + Sub.MeshCount; ++m)
        {
            const geom_mesh& Mesh = G.m_Meshes[static_cast<size_t>(m)];
            // The part index travels in the user pointer and DrawTask casts it back. Only tasks
            // the manager accepts are counted.
            for (s32 p = Mesh.FirstPart; p < Mesh.FirstPart + Mesh.PartCount; ++p)
                if (g_RenderTaskMgr.AddRenderTask(G.GetMaterialHandle(m), this,
                                                  reinterpret_cast<void*>(static_cast<intptr_t>(p))))
                    ++m_LastTasks;
            Triangles += Mesh.TriCount;
        }
    }
    g_RscMgr.UnlockRHandle(&m_hGeom);
    g_RenderMgr.AccumulateTriangleStats(Triangles);
}

void npc_ri::RequestRender(object* pOwner)
{
    m_pOwner = pOwner;
    // The custom task is queued unsorted, and the saved flags are restored so that the part tasks
    // keep their own setting.
    const u8 Saved = m_Flags;
    m_Flags &= static_cast<u8>(~RI_FLAG_SORTED);
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, this,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(NPC_RI_CUSTOM_PART)));
    m_Flags = Saved;
}

// The debug marker of a character is not drawn here.
void npc_ri::RenderDebug(void*)
{
    g_MaterialMgr.ResetRenderState();
}

void npc_ri::BeginTask(render_task*)
{
    g_MaterialMgr.SetAlphaFactor(m_Alpha);
    if (m_pOwner)
        g_LightingMgr.ActivateLights(m_Lights, m_LightCount, m_pOwner->GetBBox());
}

void npc_ri::SkinPart(const npc_geom& G, s32 Part, u8* pOut) const
{
    const npc_part_skin& Skin = G.m_Skin[static_cast<size_t>(Part)];
    const u32 Diffuse = DiffuseOf(m_LitColour).Get();
    const u32 Specular = qcolor(255, 255, 255, m_LitColour.A).Get();
    static const matrix4* const s_pNone = nullptr;
    // Without matrices the pointer is null and the count 0, so the skinning routines never get a
    // count without an array.
    const matrix4* pBones = m_pMatrices ? m_pMatrices : s_pNone;
    const s32 Count = m_pMatrices ? m_MatrixCount : 0;
    if (G.m_bWeighted)
        skin_Weighted(Skin, pBones, Count, Diffuse, Specular, pOut);
    else
        skin_Single(Skin, pBones, Count, Diffuse, Specular, pOut);
}

void npc_ri::DrawTask(render_task* pTask)
{
    const s32 Part = static_cast<s32>(reinterpret_cast<intptr_t>(pTask->pUserData));
    // Tested before the range check because this marker is no part index; real part indices must
    // stay below it.
    if (Part == NPC_RI_CUSTOM_PART)
    {
        if (!g_RenderTaskMgr.IsBatching() && m_pOwner)
            m_pOwner->RenderCustom();
        return;
    }
    const npc_geom* pGeom = static_cast<const npc_geom*>(g_RscMgr.LockRHandle(&m_hGeom));
    // Buffers and states are indexed by part, so a task whose geometry no longer matches them is
    // dropped.
    if (!pGeom || pGeom != m_pBufferGeom || Part < 0 || Part >= static_cast<s32>(m_Buffers.size()) ||
        static_cast<size_t>(Part) >= m_PartStates.size())
    {
        g_RscMgr.UnlockRHandle(&m_hGeom);
        return;
    }
    DynamicVB* pVB = m_Buffers[static_cast<size_t>(Part)];
    // The light count is the same for all tasks of a frame, so a part drawn in several passes is
    // skinned once and its buffer reused.
    const u32 State = m_LightCount < 1 ? NPCRI_STATE_UNLIT : NPCRI_STATE_LIT;
    if (pVB && m_PartStates[static_cast<size_t>(Part)] != State)
    {
        m_PartStates[static_cast<size_t>(Part)] = State;
        void* pOut = nullptr;
        // The lit flag here must agree with the one given to eng_DrawDynamicVB below.
        pVB->Lock(&pOut, m_LightCount > 0);
        if (pOut)
        {
            SkinPart(*pGeom, Part, static_cast<u8*>(pOut));
            ++m_SkinCount;
        }
        pVB->Unlock();
    }
    g_RscMgr.UnlockRHandle(&m_hGeom);
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pVB || !pDev)
        return;
    // The bones already place the vertices in world space, so a world matrix other than identity
    // would move them twice.
    matrix4 I;
    I.Identity();
    pDev->SetTransform(D3DTS_WORLD, d3d_FromMatrix4(&I));
    if (eng_GetActiveViewCount() > 0)
    {
        const view* pView = eng_GetActiveView(0);
        pDev->SetTransform(D3DTS_VIEW, d3d_FromMatrix4(&pView->GetW2V()));
        pDev->SetTransform(D3DTS_PROJECTION, d3d_FromMatrix4(&pView->GetV2C()));
    }
    pDev->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    // Set both ways, so one character's wireframe does not carry over to the next draw.
    pDev->SetRenderState(D3DRS_FILLMODE, (m_RIFlags & NPC_RI_WIREFRAME) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    eng_DrawDynamicVB(pVB, m_LightCount > 0);
}

void* npc_ri::GetBatchKey(render_task*)
{
    // All tasks of one character share this key.
    return m_pOwner;
}

const bbox* npc_ri::GetBBox(render_task*)
{
    return m_pOwner ? &m_pOwner->GetBBox() : &m_BBox;
}

u8 npc_ri::GetSortPriority(render_task*)
{
    return RI_SORT_PRIORITY_DEFAULT;
}
