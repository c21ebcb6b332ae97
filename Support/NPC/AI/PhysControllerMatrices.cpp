// PhysController: the bone matrices an NPC draws with. They are copied from
// the driven animation player's cache into the frame's scratch memory (they
// live for one frame) and, for smooth geometry, scaled about bone 0.
#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/NPC/AI/PhysController.h"
#include "q_context.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr uintptr_t PHYSMATRICES_ALIGN = 64;
constexpr f32 PHYSMATRICES_SCALE_LO = 0.999f;
constexpr f32 PHYSMATRICES_SCALE_HI = 1.001f;
} // namespace

void PhysController::BuildMatrices(const matrix4** ppOut, s32* pCount, qbool bScale)
{
    qcontext Scope("PhysController::BuildMatrices");
    *ppOut = nullptr;
    *pCount = 0;
    char_anim_player* pPlayer = GetAnimPlayer();
    anim_group* pGroup = pPlayer ? pPlayer->GetAnimGroup() : nullptr;
    if (!pGroup || pGroup->m_nBones <= 0)
        return;
    const s32 Count = pGroup->m_nBones;
    const matrix4* pSource = pPlayer->GetL2W();
    if (!pSource)
        return;
    // Room for Count matrices on a 64-byte boundary from the frame's scratch memory;
    // without one (no frame running) the controller's own buffer serves.
    matrix4* pOut = nullptr;
    const s64 Bytes = static_cast<s64>(Count) * static_cast<s64>(sizeof(matrix4)) + PHYSMATRICES_ALIGN;
    if (g_SMem.pBottom && Bytes < g_SMem.pTop - g_SMem.pBottom)
    {
        if (void* pRaw = smem_Alloc(static_cast<s32>(Bytes)))
        {
            const uintptr_t a = (reinterpret_cast<uintptr_t>(pRaw) + PHYSMATRICES_ALIGN - 1) & ~(PHYSMATRICES_ALIGN - 1);
            pOut = reinterpret_cast<matrix4*>(a);
        }
    }
    if (!pOut)
    {
        m_DrawMatrices.resize(static_cast<size_t>(Count));
        pOut = m_DrawMatrices.data();
    }
    std::memcpy(static_cast<void*>(pOut), pSource, sizeof(matrix4) * static_cast<size_t>(Count));
    const f32 s = pPlayer->m_Scale;
    if (bScale && (s < PHYSMATRICES_SCALE_LO || s > PHYSMATRICES_SCALE_HI))
    {
        // Scaled about bone 0's place, which stays where it was.
        const vector3 Pivot = pPlayer->GetBonePos(0);
        for (s32 i = 0; i < Count; i++)
        {
            matrix4& M = pOut[i];
            M.Translate(-Pivot);
            M.PostScale(vector3(s, s, s));
            M.Translate(Pivot);
        }
    }
    *ppOut = pOut;
    *pCount = Count;
}
