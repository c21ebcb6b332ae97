// The material manager: pooled, shared material records and their passes.
#include "Support/Render/Geometry/MaterialMgr.h"

#include <algorithm>
#include <cstring>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialPasses.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_debug.h"
#include "q_plus.h"

// Keeps one pooled record per distinct material and gives out its index as the handle for draw
// order, passes and parameters. RegisterMaterial fills the pool and counts references,
// ReleaseMaterial lowers the counts, and Kill empties the pool. Registering sets m_bDirty, so the
// next GetMaterialOrder rebuilds the list of opaque handles followed by sorted ones. To draw, a
// caller asks GetPassCount for the number of passes and calls ActivateMaterialPass for each; that
// evaluates the record and runs the type's program from the pass table, unless a debug view
// replaces it.
material_mgr g_MaterialMgr;

// A free function, since the flush callback carries no object; it forwards to the global manager
// and ignores the argument.
static void matmgr_DrawHook(s32)
{
    g_MaterialMgr.ResetRenderState();
}

// Puts the factor back to 255, the value that HasAlphaFactor reads as "none".
static void matmgr_ClearAlphaHook()
{
    g_MaterialMgr.ClearAlphaFactor();
}

material_mgr::material_mgr() = default;

material_mgr::~material_mgr()
{
    // Kill empties m_Blocks after deleting them, so blocks are not deleted twice when it ran
    // before.
    for (material2* pBlock : m_Blocks)
        delete[] pBlock;
}

void material_mgr::Init()
{
    eng_RegisterFlushCallback(matmgr_DrawHook);
    obj_SetClearAlphaHook(matmgr_ClearAlphaHook);
    m_Sorted.clear();
    m_OpaqueCount = m_SortedCount = 0;
    // A dirty list makes the next GetMaterialOrder sort again instead of trusting counts that were
    // just zeroed.
    m_bDirty = TRUE;
    m_AlphaFactor = 255;
    m_bInitialised = TRUE;
    // Forgets the chosen table, so the first use after Init selects one from the device caps of
    // that moment.
    material_ResetPassTable();
}

void material_mgr::Kill()
{
    material_ResetPassTable();
    m_Sorted.clear();
    m_bInitialised = FALSE;
    m_OpaqueCount = m_SortedCount = 0;
    m_bDirty = TRUE;
    m_AlphaFactor = 255;
    // Every registration loaded the textures once: give back what is still held.
    for (s32 h = 0; h < m_Count; h++)
        for (s32 r = 0; r < m_RefCounts[h]; r++)
            UnloadTextures(*GetMaterial(h));
    // The blocks go after the unload loop, because UnloadTextures reads the texture names from the
    // records in them.
    for (material2* pBlock : m_Blocks)
        delete[] pBlock;
    m_Blocks.clear();
    m_RefCounts.clear();
    m_Count = 0;
}

static void matmgr_LoadTextures(material2& M)
{
    for (s32 i = 0; i < M.m_TextureCount; i++)
    {
        // Slots without a name have nothing to load. UnloadTextures skips them by the same test,
        // which keeps loads and unloads paired.
        const char* pName = g_RscMgr.GetRHandleName(&M.m_pTextures[i]);
        if (!pName || !pName[0])
            continue;
        g_RscMgr.Load(pName);
        // The lock is released at once, so none outlives this function.
        if (g_RscMgr.LockRHandle(&M.m_pTextures[i]))
            g_RscMgr.UnlockRHandle(&M.m_pTextures[i]);
    }
}

void material_mgr::UnloadTextures(material2& M)
{
    // Gives back one load per named texture. Callers run it once for each registration they undo.
    for (s32 i = 0; i < M.m_TextureCount; i++)
        if (const char* pName = g_RscMgr.GetRHandleName(&M.m_pTextures[i]))
            if (pName[0])
                g_RscMgr.Unload(pName);
}

void material_mgr::RegisterMaterial(material2& Record)
{
    m_nRegistrations++;
    // A linear search over the whole pool, so the cost of a registration grows with the number of
    // distinct materials.
    for (s32 h = 0; h < m_Count; h++)
    {
        if (material2::Compare(GetMaterial(h), &Record) == 0)
        {
            matmgr_LoadTextures(Record);
            // A record whose count had fallen to 0 is still in the pool and is found here, so it
            // comes back into use under its old handle.
            m_RefCounts[h]++;
            Record.m_Handle = h;
            m_bDirty = TRUE;
            return;
        }
    }
    // The pool is full when the count equals its capacity; it then grows by 128 / 32 = 4 blocks.
    // The first registration (0 == 0) makes room for 128 records and the 129th adds 128 more.
    // Existing blocks don't move, so pointers from GetMaterial stay good until Kill.
    if (m_Count == s32(m_Blocks.size()) * MATERIAL_POOL_BLOCK)
        for (s32 i = 0; i < MATERIAL_POOL_GROWTH / MATERIAL_POOL_BLOCK; i++)
            m_Blocks.push_back(new material2[MATERIAL_POOL_BLOCK]);
    // The count must rise before GetMaterial is called, since IsValid refuses handles at or above
    // m_Count.
    const s32 Handle = m_Count++;
    material2* pSlot = GetMaterial(Handle);
    *pSlot = Record;
    // The copy above brought the caller's handle along, so the slot needs its own.
    pSlot->m_Handle = Handle;
    m_RefCounts.resize(m_Count);
    m_RefCounts[Handle] = 1;
    m_nUnique++;
    matmgr_LoadTextures(*pSlot);
    Record.m_Handle = Handle;
    m_bDirty = TRUE;
}

void material_mgr::ReleaseMaterial(s32 Handle)
{
    // Also refuses a handle whose count is already 0, which would otherwise unload textures that
    // this material no longer holds.
    if (!m_bInitialised || !IsValid(Handle) || m_RefCounts[Handle] <= 0)
        return;
    // Each registration (the first and every shared one) loaded the textures
    // once, so each release gives one load back: they go with the last release.
    m_RefCounts[Handle]--;
    // The record stays in its slot even at count 0. Handles are pool indices, so removing one
    // would shift or orphan the others.
    UnloadTextures(*GetMaterial(Handle));
}

s32 material_mgr::GetMaterialCount()
{
    // Asking for the count also fixes the pass table if none is selected yet.
    material_SelectPassTable();
    return m_Count;
}

material2* material_mgr::GetMaterial(s32 Handle)
{
    if (!IsValid(Handle))
        return nullptr;
    // Handle 70 lies in block 70 / 32 = 2 at record 70 % 32 = 6.
    return &m_Blocks[Handle / MATERIAL_POOL_BLOCK][Handle % MATERIAL_POOL_BLOCK];
}

s32 material_mgr::GetMaterialType(s32 Handle)
{
    material2* p = GetMaterial(Handle);
    // An invalid handle gives -1, which material_GetPassRow rejects as a type.
    return p ? p->m_Type : -1;
}

s32 material_mgr::GetRefCount(s32 Handle) const
{
    return IsValid(Handle) ? m_RefCounts[Handle] : 0;
}

qbool material_mgr::IsSorted(s32 Handle)
{
    material2* p = GetMaterial(Handle);
    return p && !p->IsOpaque();
}

// Both handles must be valid, as the records are read unchecked. Equal sort orders fall back to
// the handle, so the result is repeatable although std::sort is not stable.
s32 material_mgr::OrderCompare(s32 A, s32 B)
{
    const s32 a = GetMaterial(A)->m_SortOrder, b = GetMaterial(B)->m_SortOrder;
    if (a != b)
        return a < b ? -1 : 1;
    return A < B ? -1 : (A > B ? 1 : 0);
}

void material_mgr::RebuildSortedList()
{
    m_Sorted.assign(m_Count, 0);
    // Opaque handles fill the list from the front and sorted ones from the back, so one pass
    // splits it. With handles 0 to 3 and only 1 sorted, the list becomes 0, 2, 3, 1 and Front ends
    // at 3.
    s32 Front = 0, Back = m_Count;
    for (s32 h = 0; h < m_Count; h++)
    {
        if (IsSorted(h))
            m_Sorted[--Back] = h;
        else
            m_Sorted[Front++] = h;
    }
    auto Less = [this](s32 A, s32 B) { return OrderCompare(A, B) < 0; };
    // The halves are sorted separately, so a low sort order can't move a sorted material ahead of
    // the opaque ones.
    std::sort(m_Sorted.begin(), m_Sorted.begin() + Front, Less);
    std::sort(m_Sorted.begin() + Front, m_Sorted.end(), Less);
    m_OpaqueCount = Front;
    m_SortedCount = m_Count - Front;
    m_bDirty = FALSE;
}

void material_mgr::GetMaterialOrder(s32* pOrder, s32* pOpaqueCount, s32* pSortedCount)
{
    // With an empty pool nothing is written, so the caller's variables keep their values.
    if (m_Count == 0)
        return;
    if (m_bDirty || s32(m_Sorted.size()) != m_Count)
        RebuildSortedList();
    // pOrder must have room for m_Count entries. Each of the three outputs may be null.
    if (pOrder)
        std::memcpy(pOrder, m_Sorted.data(), sizeof(s32) * m_Count);
    if (pOpaqueCount)
        *pOpaqueCount = m_OpaqueCount;
    if (pSortedCount)
        *pSortedCount = m_SortedCount;
}

// Writes the draw order as indices into pHandles, not as handles. pOut needs Count entries and
// must not overlap pHandles, which is read again after pOut is filled.
void material_mgr::GetSortedIndicesByHandle(s32 Count, const s32* pHandles, s32* pOut)
{
    if (Count <= 0)
        return;
    s32 Front = 0, Back = Count;
    for (s32 i = 0; i < Count; i++)
    {
        // Handles out of range join the opaque group, since OrderCompare can't look up their
        // records.
        if (IsValid(pHandles[i]) && IsSorted(pHandles[i]))
            pOut[--Back] = pHandles[i];
        else
            pOut[Front++] = pHandles[i];
    }
    auto Less = [this](s32 A, s32 B) {
        // Comparing by number puts negative handles before the valid ones and too large ones after
        // them, which keeps the ordering consistent for std::sort.
        if (!IsValid(A) || !IsValid(B))
            return A < B;
        return OrderCompare(A, B) < 0;
    };
    std::sort(pOut, pOut + Front, Less);
    std::sort(pOut + Front, pOut + Count, Less);
    // Each input position is used once, so duplicates map to different indices. Handles {7, 3, 7}
    // of equal sort order sort to {3, 7, 7} and become {1, 0, 2}.
    std::vector<u8> Used(Count, 0);
    for (s32 o = 0; o < Count; o++)
    {
        for (s32 i = 0; i < Count; i++)
        {
            if (!Used[i] && pHandles[i] == pOut[o])
            {
                Used[i] = 1;
                pOut[o] = i;
                break;
            }
        }
    }
}

s32 material_mgr::GetPassCount(s32 Handle)
{
    // Views 3 to 5 bypass the pass program in ActivateMaterialPass, so further passes would only
    // redraw the same thing.
    if (m_DebugView >= 3 && m_DebugView <= 5)
        return 1;
    material2* p = GetMaterial(Handle);
    if (!p)
        return 1;
    const material_pass_row* pRow = material_GetPassRow(p->m_Type);
    // A null PassCount in the table stands for a single pass.
    if (!pRow || !pRow->PassCount)
        return 1;
    return pRow->PassCount(*p);
}

void material_mgr::ActivateMaterialPass(s32 Handle, s32 Pass, f32 TimeOffset, f32 ExtraTime)
{
    // Counted before the checks below; m_nActivations rises only when a record and its row were
    // found.
    m_nAttempts++;
    material2* p = GetMaterial(Handle);
    if (!p)
        return;
    const material_pass_row* pRow = material_GetPassRow(p->m_Type);
    if (!pRow)
        return;
    f32 Time = render_GetGameTime() + TimeOffset;
    // ExtraTime counts only for materials carrying the flag, while TimeOffset applies to all.
    if (p->m_Flags & MATERIAL_FLAG_TIME_OFFSET)
        Time += ExtraTime;
    // Evaluation comes before the program, which reads the colour, the opacity and m_LastTime of
    // the record.
    p->Evaluate(Time);
    m_nActivations++;
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (pDev && m_DebugView == 2)
    {
        // View 2 shows overdraw: each pass adds 0x10 (16 of 255) to the pixel, so four layers give
        // 64 and sixteen saturate it. Materials with several passes count once per pass.
        pDev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x10101010u);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        // Without depth writes, a surface doesn't hide those drawn behind it later, so they are
        // counted too.
        pDev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    }
    else if (pDev && m_DebugView >= 3 && m_DebugView <= 5)
    {
        // Views 3 to 5 show the vertex colour alone, opaque and with depth writes.
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        pDev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    }
    else if (pRow->Program)
        pRow->Program(*p, Pass);
    // Runs after the debug states as well, so culling and fill mode follow the material in each
    // view.
    PostMaterialSetup(*p);
}

void material_mgr::PostMaterialSetup(const material2& M)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    pDev->SetRenderState(D3DRS_CULLMODE, (M.m_Flags & MATERIAL_FLAG_TWO_SIDED) ? D3DCULL_NONE : D3DCULL_CW);
    const bool bWire = m_DebugView == 1 || g_RenderMgr.m_bWireframe;
    pDev->SetRenderState(D3DRS_FILLMODE, bWire ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

qbool material_mgr::GetAlphaFactor(u8* pFactor) const
{
    // pFactor may be null when just the answer is wanted. The factor is written even when it is
    // 255 and the result is false.
    if (pFactor)
        *pFactor = m_AlphaFactor;
    return HasAlphaFactor();
}

void material_mgr::SetDepthOnlyState()
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Source times zero plus destination times one leaves the colour buffer as it is, so drawing
    // changes depth alone.
    pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    pDev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    pDev->SetRenderState(D3DRS_STENCILENABLE, 0);
    pDev->SetRenderState(D3DRS_ZBIAS, 0);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

s32 material_mgr::FindUVAnimMaterial(const char* pName)
{
    if (!pName)
        return -1;
    for (s32 h = 0; h < m_Count; h++)
    {
        material2* p = GetMaterial(h);
        // The flag is tested first, so a material of the same name without UV animation is passed
        // over. The lowest matching handle wins.
        if ((p->m_Flags & MATERIAL_FLAG_UV_ANIM) && q_stricmp(p->m_Name, pName) == 0)
            return h;
    }
    return -1;
}

void material_mgr::EnableUVAnimation(const char* pName, qbool bOn)
{
    // An unknown name gives -1, which GetMaterial turns into null, so the call does nothing.
    material2* p = GetMaterial(FindUVAnimMaterial(pName));
    if (!p)
        return;
    if (bOn)
        p->m_Flags &= ~MATERIAL_FLAG_ANIM_STOPPED;
    else
        p->m_Flags |= MATERIAL_FLAG_ANIM_STOPPED;
}

void material_mgr::SetLayerParam(s32 Handle, s32 Layer, s32 Component, f32 Value)
{
    material2* p = GetMaterial(Handle);
    if (!p || Layer < 0 || Layer >= MATERIAL_LAYER_COUNT || Component < 0 || Component > 3)
        return;
    // The record is shared, so the change shows on everything drawn with this handle.
    p->m_Layers[Layer].Values[Component] = Value;
}

void material_mgr::GetLayerParams(f32* pOut, s32 Handle, s32 Layer)
{
    material2* p = GetMaterial(Handle);
    // pOut always receives four values, zeros for a bad handle or layer.
    for (s32 i = 0; i < 4; i++)
        pOut[i] = (p && Layer >= 0 && Layer < MATERIAL_LAYER_COUNT) ? p->m_Layers[Layer].Values[i] : 0.0f;
}

void material_mgr::SetAnimValue(s32 Handle, u8 Value)
{
    // Opacity runs from 0 to 255 here. A value below 255 makes pass_FactorAlpha true and changes
    // the state key, so a different state block is used.
    if (material2* p = GetMaterial(Handle))
        p->m_Opacity.Values[0] = f32(Value);
}

void material_mgr::ClearStats()
{
    // Clears counters only; the pool and its reference counts are untouched.
    m_nRegistrations = m_nUnique = m_nAttempts = m_nActivations = 0;
    m_nPackagesEvaluated = m_nMapsEvaluated = m_nMaterialsEvaluated = m_nEvalsAvoided = 0;
}

void material_mgr::DumpStats()
{
    q_DebugMsg("MAT_MGR:  -------------------------------------------------\n");
    // The casts to long match the %ld formats.
    q_DebugMsg("MAT_MGR:  Reg - Total [%ld] Unique [%ld]\n", long(m_nRegistrations), long(m_nUnique));
    q_DebugMsg("MAT_MGR:  Performed [%ld] attempts of [%ld]\n", long(m_nActivations), long(m_nAttempts));
    q_DebugMsg("MAT_MGR:  # Materials Evaluated    : [%ld]\n", long(m_nMaterialsEvaluated));
    q_DebugMsg("MAT_MGR:  # Material Evals Avoided : [%ld]\n", long(m_nEvalsAvoided));
    q_DebugMsg("MAT_MGR:  #      Maps Evaluated    : [%ld]\n", long(m_nMapsEvaluated));
    q_DebugMsg("MAT_MGR:  #  Packages Evaluated    : [%ld]\n", long(m_nPackagesEvaluated));
    q_DebugMsg("MAT_MGR:  -------------------------------------------------\n");
}
