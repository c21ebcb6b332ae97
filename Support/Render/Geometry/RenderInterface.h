// Render instances (the per-object draw records that queue render tasks and
// draw them back), custom_ri for objects that draw themselves, and the ten
// render settings with their clamps and the density pushes into water, fog
// volumes and web walls. Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

struct bbox;
struct render_task;
class object;

// render_instance flags (bits 4 to 7 belong to derived classes).
enum : u8
{
    RI_FLAG_SORTED = 0x01,          // tasks go to the depth-sorted list
    RI_FLAG_DEBUG = 0x02,           // debug variant (custom_ri)
    RI_FLAG_OWN_TRANSFORM = 0x04,   // drawn alone with its own world matrix
    RI_FLAG_BATCHED_BY_KEY = 0x08,  // depth of tasks sharing a batch key laid down first
};

constexpr s32 RI_SORT_PRIORITY_DEFAULT = 128;

class render_instance
{
public:
    render_instance();
    virtual ~render_instance();
    virtual void Render(void* pUserData) = 0;
    virtual void RenderDebug(void* pUserData) = 0;
    virtual void BeginTask(render_task* pTask) = 0;
    virtual void DrawTask(render_task* pTask) = 0;
    virtual void* GetBatchKey(render_task* pTask) = 0;
    virtual const bbox* GetBBox(render_task* pTask) = 0;
    virtual u8 GetSortPriority(render_task* pTask) = 0;
    virtual void Reset();
    // True when task B, listed right after task A of this instance under the
    // same material, can go into A's vertex-cache flush: drawn in that one call
    // it must give exactly the pixels its own flush would (same transform,
    // lights and states, and geometry the flush draws in queueing order).
    virtual bool SharesFlush(render_task* pA, render_task* pB);

    // The level of detail for the distance between two points (stored as the
    // current one); MaxLOD is the highest level available.
    s32 SelectLOD(const s32* pMaxLOD, const vector3& A, const vector3& B);

    s32 m_LightingBucket; // bit 0 vertex lighting, bit 1 device lighting
    u8 m_Flags;           // RI_FLAG_*
    s32 m_CurrentLOD;
};

// The render instance of objects that draw themselves: its one task calls the
// owner's custom drawing operations.
class custom_ri : public render_instance
{
public:
    custom_ri();
    void Render(void* pOwner) override;
    void RenderDebug(void* pOwner) override;
    void BeginTask(render_task* pTask) override;
    void DrawTask(render_task* pTask) override;
    void* GetBatchKey(render_task* pTask) override;
    const bbox* GetBBox(render_task* pTask) override;
    u8 GetSortPriority(render_task* pTask) override;

    u8 m_SortPriority;
};

// ---- render settings ----------------------------------------------------------
void render_LoadSettings();
void render_SetLODScale(f32 Value);
void render_SetDecimationRate(f32 Value);
void render_SetFarClip(f32 Value);
void render_SetWaterDensity(f32 Value);
void render_SetWebDensity(f32 Value);
void render_SetFogDensity(f32 Value);
void render_SetParticleDensity(f32 Value);
void render_SetShadowsEnabled(qbool bOn);
void render_SetDynamicLights(s32 Value);
void render_SetTextureQuality(s32 Value);
f32 render_GetLODScale();
f32 render_GetDecimationRate();
s32 render_GetDecimationThreshold(); // 256 - truncate(rate x 256)
f32 render_GetFarClip();
f32 render_GetWaterDensity();
f32 render_GetInvWaterDensity();
f32 render_GetWebDensity();
f32 render_GetFogDensity();
f32 render_GetParticleDensity();
qbool render_GetShadowsEnabled();
s32 render_GetDynamicLights();
s32 render_GetTextureQuality();
// Clamping of the settings: not above the lower limit gives the lower limit
// (a NaN too), else not below the upper limit gives the upper limit.
f32 render_Clamp(f32 Value, f32 Low, f32 High);

// The game clock the materials animate with (the logic manager's game time,
// installed by the application; 0 without one).
typedef f32 (*render_clock_fn)();
void render_SetGameClock(render_clock_fn Fn);
render_clock_fn render_GetGameClock();
f32 render_GetGameTime();
