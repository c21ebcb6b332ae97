// Render instances, custom_ri and the render settings.
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_hooktable.h"

#include <cmath>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"

//==============================================================================
// render_instance

render_instance::render_instance() : m_LightingBucket(1), m_Flags(RI_FLAG_OWN_TRANSFORM), m_CurrentLOD(0)
{
    // Reset keeps the upper four flag bits, so m_Flags has to be initialised before this call.
    render_instance::Reset();
}

render_instance::~render_instance() = default;

void render_instance::Reset()
{
    m_LightingBucket = 1;
    // Bits 4 to 7 survive while the sorted, debug and batched bits are dropped: 0x53 becomes 0x54.
    m_Flags = u8((m_Flags & 0xF0u) | RI_FLAG_OWN_TRANSFORM);
    m_CurrentLOD = 0;
}

// The base answer keeps tasks in separate flushes in render_task_mgr::RenderFromTaskList; an
// instance opts in by overriding it.
bool render_instance::SharesFlush(render_task*, render_task*)
{
    return false;
}

s32 render_instance::SelectLOD(const s32* pMaxLOD, const vector3& A, const vector3& B)
{
    const s32 MaxLOD = pMaxLOD ? *pMaxLOD : 0;
    if (MaxLOD == 0)
        return 0;
    // At LOD scale 1 a distance of 1550 gives 15.5, so d is 15 and lands in band 1; scale 2 gives
    // 7 and band 0.
    const f32 Scaled = (A - B).Length() * (1.0f / render_GetLODScale()) * 0.01f;
    // Far beyond any band: keep the integer conversion defined.
    const s32 d = Scaled >= 1.0e9f ? 1000000000 : (Scaled > 0.0f ? s32(Scaled) : 0);
    // The current level is kept on both edges of its band, so an object resting at a limit does
    // not flicker: at d = 10 level 0 stays 0 and level 1 stays 1. Levels above 3 are worked out
    // anew.
    switch (m_CurrentLOD)
    {
    case 0:
        if (d <= 10)
            return 0;
        break;
    case 1:
        if (d >= 10 && d <= 20)
            return 1;
        break;
    case 2:
        if (d >= 20 && d <= 40)
            return 2;
        break;
    case 3:
        if (d >= 40)
            return 3;
        break;
    default:
        break;
    }
    // From 80 on, each level spans twice the distance of the one before: d = 100 gives log2(20) =
    // 4.3, so level 4, and d = 200 gives level 5.
    s32 LOD;
    if (d < 10)
        LOD = 0;
    else if (d < 20)
        LOD = 1;
    else if (d < 40)
        LOD = 2;
    else if (d < 80)
        LOD = 3;
    else
        LOD = s32(std::log2(f64(d) * 0.2));
    if (LOD > MaxLOD)
        LOD = MaxLOD;
    m_CurrentLOD = LOD;
    return LOD;
}

//==============================================================================
// custom_ri

custom_ri::custom_ri() : m_SortPriority(RI_SORT_PRIORITY_DEFAULT) {}

// The debug choice sits on the instance, not in the task, and is read at draw time, so the last
// Render or RenderDebug call decides for all its queued tasks. pOwner must be passed as an object
// pointer, because the task callbacks cast it back from void.
void custom_ri::Render(void* pOwner)
{
    m_Flags &= u8(~RI_FLAG_DEBUG);
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, this, pOwner);
}

void custom_ri::RenderDebug(void* pOwner)
{
    m_Flags |= RI_FLAG_DEBUG;
    g_RenderTaskMgr.AddRenderTask(RENDER_TASK_NO_MATERIAL, this, pOwner);
}

void custom_ri::BeginTask(render_task* pTask)
{
    object* pOwner = static_cast<object*>(pTask->pUserData);
    if (!pOwner)
        return;
    if (m_Flags & RI_FLAG_DEBUG)
        pOwner->RenderTaskAlternate();
    else
        pOwner->RenderTask();
}

void custom_ri::DrawTask(render_task* pTask)
{
    object* pOwner = static_cast<object*>(pTask->pUserData);
    if (!pOwner)
        return;
    if (m_Flags & RI_FLAG_DEBUG)
        pOwner->RenderEditorShape();
    else
        pOwner->RenderCustom();
}

void* custom_ri::GetBatchKey(render_task* pTask)
{
    return pTask->pUserData;
}

// render_task_mgr::Sort holds this pointer while it compares groups, so the box must stay in place
// until the sort ends.
const bbox* custom_ri::GetBBox(render_task* pTask)
{
    object* pOwner = static_cast<object*>(pTask->pUserData);
    return pOwner ? &pOwner->GetBBox() : nullptr;
}

// In the depth-sorted list a lower value is drawn earlier, whatever the depth.
u8 custom_ri::GetSortPriority(render_task*)
{
    return m_SortPriority;
}

//==============================================================================
// Render settings.

namespace
{
// LODScale, DecimationRate and WaterDensity each have a derived partner that their setter must
// update with them. The defaults equal the numbers passed in render_LoadSettings, so a density
// still at 1 returns early there and touches no object.
struct render_settings
{
    f32 LODScale = 1.0f;
    f32 InvLODScale = 1.0f;
    f32 DecimationRate = 0.0f;
    s32 DecimationThreshold = 256;
    f32 FarClip = 10000.0f;
    f32 WaterDensity = 1.0f;
    f32 InvWaterDensity = 1.0f;
    f32 WebDensity = 1.0f;
    f32 FogDensity = 1.0f;
    f32 ParticleDensity = 1.0f;
    qbool bShadows = TRUE;
    s32 DynamicLights = 2;
    s32 TextureQuality = 0;
};
render_settings s_Settings;
render_clock_fn s_Clock = nullptr;

// Reads one property of an object, changes its value and writes it back.
void render_PushProperty(object* pObj, const char* pName, f32 Value)
{
    prop_query Q;
    if (!pObj->GetProperty(&Q, pName) || Q.Kind == PROP_TYPE_NONE)
        return;
    // Only the int kind is told apart and cut toward zero; other kinds are written as a float, so
    // pName has to name a numeric property.
    if (Q.Kind == PROP_TYPE_INT)
        Q.Data.Int = s32(Value);
    else
        Q.Data.Float = Value;
    pObj->SetProperty(pName, Q);
}

// pValue is written only on success, so the callers may use their unset locals only after a true
// result.
bool render_ReadNumber(object* pObj, const char* pName, f32* pValue)
{
    prop_query Q;
    if (!pObj->GetProperty(&Q, pName) || Q.Kind == PROP_TYPE_NONE)
        return false;
    *pValue = Q.Kind == PROP_TYPE_INT ? f32(Q.Data.Int) : Q.Data.Float;
    return true;
}

// The loop state lives in g_ObjMgr and the depth from StartTypeLoop has to go back to EndTypeLoop,
// so do not return from inside the loop. A negative slot or one with bit 0x8000 ends the walk; a
// slot without an object is passed over.
template <class F> void render_ForEachOfType(s32 TypeId, F Visit)
{
    const s32 Depth = g_ObjMgr.StartTypeLoop(TypeId);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && !(Slot & 0x8000); Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* pObj = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            Visit(pObj);
    g_ObjMgr.EndTypeLoop(Depth);
}
} // namespace

// The tests are negated because comparisons with a NaN are false: a plain Value <= Low would let
// it through to the last return.
f32 render_Clamp(f32 Value, f32 Low, f32 High)
{
    if (!(Value > Low))
        return Low;
    if (!(Value < High))
        return High;
    return Value;
}

void render_SetLODScale(f32 Value)
{
    // No limits: a scale of 0 would divide by zero, so it keeps the smallest positive scale.
    if (!(Value > 0.0f))
        Value = 1.0e-6f;
    s_Settings.LODScale = Value;
    s_Settings.InvLODScale = 1.0f / Value;
}

// A rate of 0.3 gives 76.8, cut to 76, and a threshold of 180. The rate is not held to 0..1, so
// -0.5 gives 384.
void render_SetDecimationRate(f32 Value)
{
    if (!std::isfinite(Value))
        Value = 0.0f;
    s_Settings.DecimationRate = Value;
    const f64 t = std::trunc(f64(Value) * 256.0);
    s_Settings.DecimationThreshold = s32(256.0 - (t < -1.0e9 ? -1.0e9 : (t > 1.0e9 ? 1.0e9 : t)));
}

void render_SetFarClip(f32 Value)
{
    s_Settings.FarClip = render_Clamp(Value, 1000.0f, 20000.0f);
}

// The floor of 0.1 keeps the inverse at 10 or less. The quad size is worked out from the initial
// size, not the current one, so repeated changes do not add up: 200 at density 0.5 gives 400 each
// time.
void render_SetWaterDensity(f32 Value)
{
    Value = render_Clamp(Value, 0.1f, 1.0f);
    if (Value == s_Settings.WaterDensity)
        return;
    // Both values have to be stored before the walk, since the visitor reads the inverse from
    // s_Settings.
    s_Settings.WaterDensity = Value;
    s_Settings.InvWaterDensity = 1.0f / Value;
    render_ForEachOfType(WATER_TYPE_ID, [](object* pObj) {
        f32 Init;
        if (render_ReadNumber(pObj, "Init Quad Size", &Init))
            render_PushProperty(pObj, "Quad Size (cm)", Init * s_Settings.InvWaterDensity);
    });
}

void render_SetWebDensity(f32 Value)
{
    Value = render_Clamp(Value, 0.0f, 1.0f);
    if (Value == s_Settings.WebDensity)
        return;
    s_Settings.WebDensity = Value;
    render_ForEachOfType(WEB_WALL_TYPE_ID, [](object* pObj) {
        f32 W, H;
        if (render_ReadNumber(pObj, "Init Width", &W))
            render_PushProperty(pObj, "# Cells Wide", std::trunc(W * s_Settings.WebDensity));
        if (render_ReadNumber(pObj, "Init Height", &H))
            render_PushProperty(pObj, "# Cells High", std::trunc(H * s_Settings.WebDensity));
    });
}

void render_SetFogDensity(f32 Value)
{
    Value = render_Clamp(Value, 0.0f, 1.0f);
    if (Value == s_Settings.FogDensity)
        return;
    s_Settings.FogDensity = Value;
    render_ForEachOfType(FOG_VOLUME_TYPE_ID, [](object* pObj) {
        f32 Count;
        if (render_ReadNumber(pObj, "Particles\\Init # Particles", &Count))
            render_PushProperty(pObj, "Particles\\# Particles", std::trunc(Count * s_Settings.FogDensity));
    });
}

void render_SetParticleDensity(f32 Value)
{
    s_Settings.ParticleDensity = render_Clamp(Value, 0.0f, 1.0f);
}

void render_SetShadowsEnabled(qbool bOn)
{
    s_Settings.bShadows = bOn ? TRUE : FALSE;
}

void render_SetDynamicLights(s32 Value)
{
    s_Settings.DynamicLights = Value <= 0 ? 0 : (Value >= 8 ? 8 : Value);
}

void render_SetTextureQuality(s32 Value)
{
    s_Settings.TextureQuality = Value <= 0 ? 0 : (Value >= 4 ? 4 : Value);
}

// Float to a whole number for the integer settings, clamped first so the
// conversion is always defined.
static s32 render_ToInt(f32 Value, f32 Low, f32 High)
{
    return s32(render_Clamp(Value, Low, High));
}

// Loading goes through the setters so that their limits apply. A changed density walks the
// objects, so the object manager has to be usable by then.
void render_LoadSettings()
{
    render_SetLODScale(eng_GetScalabilityValue("LODScale", 1.0f, 2));
    render_SetDecimationRate(eng_GetScalabilityValue("DecimationRate", 0.0f, 2));
    render_SetFarClip(eng_GetScalabilityValue("FarClip", 10000.0f, 2));
    render_SetWaterDensity(eng_GetScalabilityValue("WaterDensity", 1.0f, 2));
    render_SetWebDensity(eng_GetScalabilityValue("WebDensity", 1.0f, 2));
    render_SetFogDensity(eng_GetScalabilityValue("FogDensity", 1.0f, 2));
    render_SetParticleDensity(eng_GetScalabilityValue("ParticleDensity", 1.0f, 2));
    render_SetShadowsEnabled(eng_GetScalabilityValue("ShadowsEnabled", 1.0f, 2) != 0.0f);
    render_SetDynamicLights(render_ToInt(eng_GetScalabilityValue("DynamicLights", 2.0f, 2), 0.0f, 8.0f));
    render_SetTextureQuality(render_ToInt(eng_GetScalabilityValue("TextureQuality", 0.0f, 2), 0.0f, 4.0f));
}

f32 render_GetLODScale() { return s_Settings.LODScale; }
f32 render_GetDecimationRate() { return s_Settings.DecimationRate; }
s32 render_GetDecimationThreshold() { return s_Settings.DecimationThreshold; }
f32 render_GetFarClip() { return s_Settings.FarClip; }
f32 render_GetWaterDensity() { return s_Settings.WaterDensity; }
f32 render_GetInvWaterDensity() { return s_Settings.InvWaterDensity; }
f32 render_GetWebDensity() { return s_Settings.WebDensity; }
f32 render_GetFogDensity() { return s_Settings.FogDensity; }
f32 render_GetParticleDensity() { return s_Settings.ParticleDensity; }
qbool render_GetShadowsEnabled() { return s_Settings.bShadows; }
s32 render_GetDynamicLights() { return s_Settings.DynamicLights; }
s32 render_GetTextureQuality() { return s_Settings.TextureQuality; }

Q_HOOK_TABLE(render_game_clock);
render_clock_fn render_GetGameClock() { return s_Clock; }

// A null Fn takes the clock out again, and render_GetGameTime falls back to 0.
void render_SetGameClock(render_clock_fn Fn)
{
    s_Clock = Fn;
}

f32 render_GetGameTime()
{
    return s_Clock ? s_Clock() : 0.0f;
}
