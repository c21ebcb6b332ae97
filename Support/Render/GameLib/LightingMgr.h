// The lighting manager g_LightingMgr: the light channels' colours of the
// level, gathering the lights that reach a box through the spatial database
// (by light channel and target kind, static lights folded into one colour),
// activating the strongest as device lights for a drawn task, the per-task
// lighting render states and the re-light requests of changed lights.
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_time.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 LIGHT_CHANNEL_COUNT = 8;
// Attribute bits of every lit object kind: the characters, internals (0x400),
// play surfaces (0x800) and rigid instances (0x1000).
constexpr u32 LIGHT_LIT_ATTRIBUTES = OBJECT_ATTR_CHARACTERS | 0x1C00;
constexpr s32 LIGHT_GATHER_LIMIT = 8;         // character instances' gathering limit

class lighting_mgr
{
public:
    lighting_mgr();

    void Init();
    void Kill();
    void ClearStats();
    void DumpStats();

    // Channel colours; channels outside 0..7 are ignored by setters and read as defaults.
    void SetChannelAmbient(const qcolor& Colour, s32 Channel);
    const qcolor& GetChannelAmbient(s32 Channel) const;
    void SetChannelShadowAmbient(const qcolor& Colour, s32 Channel);
    const qcolor& GetChannelShadowAmbient(s32 Channel) const;
    void SetChannelShadowAlpha(f32 Alpha, s32 Channel);
    f32 GetChannelShadowAlpha(s32 Channel) const;
    void SetIntensityOffset(f32 Offset) { m_IntensityOffset = Offset; }
    f32 GetIntensityOffset() const { return m_IntensityOffset; }

    // Lists the lights reaching Box (slot indices); static ones fold into *pColour when given.
    s32 GetEffectiveLights(const bbox& Box, qcolor* pColour, s16* pList, s32 Max, qbool bDynamicOnly, u32 TargetMask,
                           qbool bGatherAll, u8 LightChannels);
    // Device lights and ambient for drawing one task lit by the listed lights.
    void ActivateLights(const s16* pList, s32 Count, const bbox& Box);
    // Lighting, vertex processing and colour sources for one task.
    void SetupRenderLights(qbool bLit, qbool bDynamic);
    // Re-light requests: the lit objects overlapping a box; or those a moved light affects.
    void TouchObjects(const bbox& Box);
    void TouchObjects(const bbox& OldBox, const bbox& NewBox, u16 LightSlot, u32 TargetMask);

    void SetFlashAmount(s32 Amount) { m_FlashAmount = Amount; }
    void SetFlash(const qcolor& Colour, const vector3& Direction) { m_FlashColour = Colour; m_FlashDirection = Direction; }
    s32 GetFlashAmount() const { return m_FlashAmount; }

    // Constant, linear and quadratic fall-off of a light of intensity I and range E.
    void GetAttenuation(f32 Intensity, f32 End, f32* pConstant, f32* pLinear, f32* pQuadratic) const;

    void SetKeepCounts(qbool bKeep) { m_bKeepCounts = bKeep; }
    s32 GetFullLightCount() const { return m_FullLights; }
    s32 GetHardwareLightCount() const { return m_HardwareLights; }
    qbool IsEnabled() const { return m_bEnabled; }
    s32 GetGatherCount() const { return m_Gets; }
    s32 GetLargestList() const { return m_LargestList; }

private:
    void ResetFlash();
    void SetPointLight(s32 Index, const class light_object& Light);

    f32 m_DetectMs = 0.0f;
    s32 m_Gets = 0;
    f32 m_CollectMs = 0.0f;
    s32 m_CollectCalls = 0;
    qcolor m_Ambient[LIGHT_CHANNEL_COUNT];
    qcolor m_ShadowAmbient[LIGHT_CHANNEL_COUNT];
    f32 m_ShadowAlpha[LIGHT_CHANNEL_COUNT];
    f32 m_IntensityOffset = 0.0f;
    qtimer m_DetectTimer;
    qtimer m_CollectTimer;
    s32 m_FlashAmount = 0;
    qcolor m_FlashColour;
    vector3 m_FlashDirection;
    s32 m_FullLights = 3;
    s32 m_HardwareLights = 8;
    qbool m_bEnabled = FALSE;
    qbool m_bKeepCounts = FALSE;
    s32 m_LargestList = 0;

    friend s32 lighting_CollectFunc(struct sdbase_cell* pCell, void* pUser);
};
extern lighting_mgr g_LightingMgr;
