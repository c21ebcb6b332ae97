// npc_ri: the render instance of a skinned character. Its owner (the player or
// a non-player character) sets the geometry by name, the pose's bone matrices,
// colour, alpha and flags, and calls Render each frame; each visible part is
// skinned on the CPU once per frame into its own dynamic buffer with the
// gathered lighting baked into the vertex colours. Main thread only.
#pragma once

#include <vector>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class npc_geom;
class object;
class DynamicVB;
struct matrix4;

// npc_ri flags.
enum : u32
{
    NPC_RI_WIREFRAME = 0x02,
    NPC_RI_LIT = 0x04,             // lighting gathered
    NPC_RI_TRANSLUCENT2 = 0x08,    // translucent (second source)
    NPC_RI_SMOOTH = 0x10,          // the owner's smooth setting (not read here)
    NPC_RI_TRANSLUCENT = 0x40,
    NPC_RI_DYNAMIC_ONLY = 0x80,    // static lights fold into the lit colour
};

constexpr s32 NPC_RI_MAX_LIGHTS = 8;
constexpr s32 NPC_RI_CUSTOM_PART = 4096; // the task that calls the owner's custom drawing
constexpr f32 NPC_RI_RELIGHT_DISTANCE = 25.0f;

class npc_ri : public render_instance
{
public:
    npc_ri();
    ~npc_ri() override;
    npc_ri(const npc_ri&) = delete;
    npc_ri& operator=(const npc_ri&) = delete;

    void Render(void* pOwner) override;
    void RenderDebug(void* pOwner) override;
    void BeginTask(render_task* pTask) override;
    void DrawTask(render_task* pTask) override;
    void* GetBatchKey(render_task* pTask) override;
    const bbox* GetBBox(render_task* pTask) override;
    u8 GetSortPriority(render_task* pTask) override;
    void Reset() override;

    void SetGeometry(const char* pName);
    const char* GetGeometryName() const;
    qbool IsGeometryLoaded();
    void SetMatrices(const matrix4* pMatrices, s32 Count);
    void SetBBox(const bbox& Box) { m_BBox = Box; }
    void SetColor(qcolor Colour) { m_BaseColour = Colour; }
    void SetAlpha(u8 Alpha) { m_Alpha = Alpha; }
    void SetFlags(u32 Bits) { m_RIFlags |= Bits; }
    void ClearFlags(u32 Bits) { m_RIFlags &= ~Bits; }
    void SetSmooth(qbool b) { b ? SetFlags(NPC_RI_SMOOTH) : ClearFlags(NPC_RI_SMOOTH); }
    void SetWireframe(qbool b) { b ? SetFlags(NPC_RI_WIREFRAME) : ClearFlags(NPC_RI_WIREFRAME); }
    void SetTranslucent(qbool b) { b ? SetFlags(NPC_RI_TRANSLUCENT2) : ClearFlags(NPC_RI_TRANSLUCENT2); }
    void InvalidateLighting() { ClearFlags(NPC_RI_LIT); }
    void SetLightChannels(u32 Mask) { m_LightMask = Mask; }
    void SetReferenceMatrix(const matrix4* pMatrix) { m_pReference = pMatrix; }
    // Queues the one task whose drawing calls the owner's RenderCustom.
    void RequestRender(object* pOwner);

    u32 GetFlags() const { return m_RIFlags; }
    qcolor GetLitColour() const { return m_LitColour; }
    s32 GetLightCount() const { return m_LightCount; }
    const u32* GetPartStates() const { return m_PartStates.data(); }
    s32 GetLastTaskCount() const { return m_LastTasks; }
    s32 GetSkinCount() const { return m_SkinCount; } // parts skinned since construction
    DynamicVB* GetPartBuffer(s32 Part) const
    {
        return (Part >= 0 && Part < static_cast<s32>(m_Buffers.size())) ? m_Buffers[static_cast<size_t>(Part)] : nullptr;
    }
    // The dynamic vertex colour of a lit colour: R, G, B x 1.5 limited to 255, alpha kept.
    static qcolor DiffuseOf(qcolor Lit);
    // Fills a part's dynamic vertices (32 + 8n bytes each) for the current pose and lighting.
    void SkinPart(const npc_geom& Geom, s32 Part, u8* pOut) const;

    // Statics shared by every character.
    static qcolor s_DefaultAmbient;
    static s32 s_GatherLimit;
    static s32 s_GatherAll;

private:
    void Relight();
    void BuildBuffers(const npc_geom& Geom);
    void DropBuffers();

    object* m_pOwner;
    rhandle m_hGeom;
    s16 m_Lights[NPC_RI_MAX_LIGHTS];
    bbox m_BBox;
    qcolor m_BaseColour;
    qcolor m_LitColour;
    const matrix4* m_pReference;
    const matrix4* m_pMatrices;
    s32 m_LightCount;
    u32 m_LightMask;
    u32 m_RIFlags;
    std::vector<u32> m_PartStates;
    u16 m_MatrixCount;
    u8 m_Alpha;
    vector3 m_LastLitPos;
    std::vector<DynamicVB*> m_Buffers;
    const npc_geom* m_pBufferGeom; // the geometry the buffers and part states were made for
    s32 m_LastTasks;
    s32 m_SkinCount = 0;
};
