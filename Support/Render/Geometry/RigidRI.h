// RigidRI: the render instance that draws a rigid geometry, one task per
// visible part; world objects take one from the per-frame pool
// g_RigidRIPoolMgr (Support/Render/GameLib/GameLibMgrs.h), fill it and render it.
// Main thread only.
#pragma once

#include "Support/Render/Geometry/RenderInterface.h"
#include "q_color.h"
#include "q_matrix.h"
#include "q_types.h"

class rigid_geom;
class object;
struct vector3;

// Density thinning: true when the hash of the position's raw bits (low 8 bits of
// 13 z + 7 y + 3 x) is below Threshold (render_GetDecimationThreshold()).
qbool rigidri_IsThinnedOut(const vector3& Position, s32 Threshold);
// Lets objects cache their per-part buffers (done by the first RigidRI too).
void rigidri_InstallHooks();

// Flag-word bits.
enum : u16
{
    RIGID_RI_FLAG1 = 0x02,
    RIGID_RI_DEPTH = 0x04,       // clear: own-transform drawing without depth test and writes
    RIGID_RI_TRANSLUCENT = 0x20,
};

// Flag-byte bits: the owner's kind and translucency.
enum : u8
{
    RIGID_RI_BYTE_PLANT = 0x01,
    // The sky's tasks go to the depth-sorted list, which the render manager's
    // sky step draws at once, before the rest of the world is even queued; left
    // among the opaque tasks, a sky drawn without depth test would cover the world.
    RIGID_RI_BYTE_SKY = 0x02,
    RIGID_RI_BYTE_TRANSLUCENT = 0x04,
};

class RigidRI : public render_instance
{
public:
    RigidRI();
    ~RigidRI() override;
    void Render(void* pOwner) override;
    void RenderDebug(void* pOwner) override;
    void BeginTask(render_task* pTask) override;
    void DrawTask(render_task* pTask) override;
    void* GetBatchKey(render_task* pTask) override;
    const bbox* GetBBox(render_task* pTask) override;
    u8 GetSortPriority(render_task* pTask) override;
    void Reset() override;
    // Parts of the owner's cached buffers share a flush when they are drawn
    // with the same world matrix, in the same vertex format and primitive
    // type, and queueing B puts it on A's cache line: it sits there already,
    // or it is placed there next (the line draws its queue in queueing order
    // in one call). Answers for the frame the instance was last rendered in.
    bool SharesFlush(render_task* pA, render_task* pB) override;

    void SetColor(qcolor Colour) { m_Colour = Colour; }
    void SetBBox(const bbox* pBox) { m_pBBox = pBox; }
    void SetFlag1(qbool bOn) { m_FlagWord = static_cast<u16>(bOn ? (m_FlagWord | RIGID_RI_FLAG1) : (m_FlagWord & ~RIGID_RI_FLAG1)); }
    // The world transform of a part: identity without matrices or outside own-transform mode, else the
    // matrix of the first bone of the part's mesh (identity when that bone has no matrix).
    matrix4 GetPartTransform(s32 Part) const;
    // Tasks queued by the last Render.
    s32 GetLastTaskCount() const { return m_LastTasks; }

    object* m_pOwner;
    const matrix4* m_pMatrices;
    s32 m_nMatrices;
    qcolor m_Colour;
    const bbox* m_pBBox;
    const u64* m_pSubMeshMask;
    const u16* m_pLights;
    s32 m_nLights;
    rigid_geom* m_pGeom;
    u16 m_FlagWord;
    u8 m_FlagByte;
    s32 m_SetCamera;

private:
    // The matrix a part is drawn with; null for the identity.
    const matrix4* GetPartMatrix(s32 Part) const;

    s32 m_LastTasks;
    // Every part the last Render queued is drawn with one world matrix (the
    // usual case: no own transform, or one bone for all meshes).
    bool m_bOneMatrix;
};
