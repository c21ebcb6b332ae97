// The player's lights and what the sword glow and the targeting markers read
// of it: the two sword lights made at set-up and moved to the drawn sword,
// the fade light when the sword goes away, the pick-up light's flash, the
// sword matrix and the target table.
#include "Support/Characters/Wemble/WembleObject.h"

#include "q_context.h"
#include "q_hooktable.h"

#include <algorithm>
#include <cstdio>

namespace
{
const wemble_light_hooks s_WembleNoLights = {};
const wemble_light_hooks* s_pWembleLights = &s_WembleNoLights;

constexpr f32 WLIGHT_GLOW_BOOST = 5.0f;       // glow level from which the reach grows
constexpr f32 WLIGHT_COLOUR_PER_LEVEL = 50.0f; // added to red, green and blue per glow level above 1
constexpr f32 WLIGHT_PICKUP_HEIGHT = 125.0f;
constexpr f32 WLIGHT_PICKUP_SHRINK = 800.0f;   // attenuation end lost per second
constexpr f32 WLIGHT_PICKUP_REACH = 800.0f;    // attenuation end of a flash
constexpr f32 WLIGHT_PICKUP_ACTIVE = 2.0f;     // the light works while its end is at least this

u8 wlight_Raise(u8 Channel, f32 By)
{
    return static_cast<u8>(std::clamp(static_cast<f32>(Channel) + By, 0.0f, 255.0f));
}

// The glow colour raised by 50 per glow level above 1 (red, green and blue, at most 255).
qcolor wlight_GlowColour(const qcolor& Base, f32 Level)
{
    const f32 By = (Level - 1.0f) * WLIGHT_COLOUR_PER_LEVEL;
    return qcolor(wlight_Raise(Base.R, By), wlight_Raise(Base.G, By), wlight_Raise(Base.B, By), Base.A);
}
} // namespace

void wemblelight_SetHooks(const wemble_light_hooks* pHooks) { s_pWembleLights = pHooks ? pHooks : &s_WembleNoLights; }
Q_HOOK_TABLE(wemble_light_hooks);
const wemble_light_hooks& wemblelight_GetHooks() { return *s_pWembleLights; }

//------------------------------------------------------------------ set-up

void wemble::CreateLights()
{
    const wemble_light_hooks& H = wemblelight_GetHooks();
    wemble_light L;
    // A second set-up keeps the lights it already has.
    if (!H.Create || (H.Get && H.Get(m_GlinderStaticLightGuid, &L)))
        return;
    L = wemble_light();
    L.Position = vector3(-8.0f, -1953.0f, 1481.0f);
    L.Colour = qcolor(0, 85, 128, 255);
    L.Intensity = 1.0f;
    L.AttenStart = 0.0f;
    L.AttenEnd = 1000.0f;
    L.bDynamic = TRUE;
    L.TargetMask = WEMBLE_LIGHT_STATIC_MASK;
    m_GlinderStaticLightGuid = H.Create("GlinderStaticLight", L);
    L.AttenEnd = 800.0f;
    L.TargetMask = WEMBLE_LIGHT_DYNAMIC_MASK;
    m_GlinderDynamicLightGuid = H.Create("GlinderDynamicLight", L);
    // The pick-up light waits dark until a pickup flashes it.
    L.Position = vector3(0.0f, 0.0f, 0.0f);
    L.Colour = qcolor(0, 0, 0, 255);
    L.AttenEnd = 800.0f;
    L.TargetMask = WEMBLE_LIGHT_PICKUP_MASK;
    L.Channels = 255;
    L.bOn = FALSE;
    m_PickupLightGuid = H.Create("WemblePickupLight", L);
    if (m_PickupLightGuid && H.Get && H.Set && H.Get(m_PickupLightGuid, &L))
    {
        L.AttenEnd = WLIGHT_PICKUP_ACTIVE;
        H.Set(m_PickupLightGuid, L);
    }
}

//------------------------------------------------------------------ the sword lights

void wemble::UpdateGlinderLights()
{
    qcontext Scope("wemble::UpdateGlinderLights");
    const wemble_light_hooks& H = wemblelight_GetHooks();
    if (!H.Get || !H.Set)
        return;
    const wemble_glinder_glow& G = m_GlinderGlow;
    const matrix4 M = m_GlinderMatrix * m_WeaponMatrix;
    const vector3 At = M.GetTranslation();
    const qbool bBoost = G.GlowLevel >= WLIGHT_GLOW_BOOST ? TRUE : FALSE;

    wemble_light L;
    if (H.Get(m_GlinderStaticLightGuid, &L))
    {
        L.Position = At + G.StaticOffset * G.Scale;
        L.Colour = wlight_GlowColour(G.StaticColour, G.GlowLevel);
        L.Intensity = G.Intensity;
        L.AttenEnd = bBoost ? 2.0f * G.StaticAtten : G.StaticAtten;
        L.bOn = TRUE;
        H.Set(m_GlinderStaticLightGuid, L);
    }
    // The dynamic light stays where it is until the sword is far from it.
    if (H.Get(m_GlinderDynamicLightGuid, &L))
    {
        const vector3 To = At + G.DynamicOffset * G.Scale;
        if ((To - L.Position).Length() >= WEMBLE_DYNAMIC_LIGHT_STEP)
        {
            L.Position = To;
            L.Colour = wlight_GlowColour(G.DynamicColour, G.GlowLevel);
            L.Intensity = G.Intensity;
            L.AttenEnd = bBoost ? 4.0f * G.DynamicAtten : G.DynamicAtten;
            L.bOn = TRUE;
            H.Set(m_GlinderDynamicLightGuid, L);
        }
    }
}

void wemble::FadeGlinderLight()
{
    const wemble_light_hooks& H = wemblelight_GetHooks();
    if (!H.Get || !H.Set)
        return;
    wemble_light Static, Dynamic;
    const qbool bStatic = H.Get(m_GlinderStaticLightGuid, &Static);
    const qbool bWasLit = bStatic && Static.bOn;
    if (bStatic)
    {
        wemble_light Off = Static;
        Off.bOn = FALSE;
        H.Set(m_GlinderStaticLightGuid, Off);
    }
    if (H.Get(m_GlinderDynamicLightGuid, &Dynamic) && Dynamic.bOn)
    {
        Dynamic.bOn = FALSE;
        H.Set(m_GlinderDynamicLightGuid, Dynamic);
    }
    // While the sword stays selected its light dies away where it was; a
    // light that was already out leaves nothing to fade.
    const qbool bSwordSelected =
        g_WembleInventory.GetWeaponInSlot(g_WembleInventory.GetCurrentWeaponSlot()) == WEMBLE_WEAPON_GLINDER ? TRUE
                                                                                                          : FALSE;
    if (bWasLit && bSwordSelected && H.StartFade)
    {
        Static.TargetMask = WEMBLE_LIGHT_STATIC_MASK;
        m_GlinderFadeLightGuid = H.StartFade(m_GlinderFadeLightGuid, "GlinderFadeLight", Static, m_GlinderGlow.FadeTime);
    }
}

//------------------------------------------------------------------ the pick-up light

void wemble::UpdatePickupLight(f32 Dt)
{
    const wemble_light_hooks& H = wemblelight_GetHooks();
    wemble_light L;
    if (!H.Get || !H.Set || !H.Get(m_PickupLightGuid, &L) || L.AttenEnd < WLIGHT_PICKUP_ACTIVE)
        return;
    L.Colour = qcolor(255, 255, 255, 255);
    L.Intensity = 2.5f;
    L.Position = GetPosition() + vector3(0.0f, WLIGHT_PICKUP_HEIGHT, 0.0f);
    L.AttenEnd -= WLIGHT_PICKUP_SHRINK * Dt;
    if (L.AttenEnd <= 0.0f)
    {
        L.AttenEnd = 0.0f;
        L.bOn = FALSE;
    }
    H.Set(m_PickupLightGuid, L);
}

void wemble::FlashPickupLight()
{
    const wemble_light_hooks& H = wemblelight_GetHooks();
    wemble_light L;
    if (!H.Get || !H.Set || !H.Get(m_PickupLightGuid, &L))
        return;
    L.AttenEnd = WLIGHT_PICKUP_REACH;
    L.bOn = TRUE;
    H.Set(m_PickupLightGuid, L);
}

void wemble::RenderLightDebug()
{
    const wemble_world& W = wembleworld_Get();
    const wemble_light_hooks& H = wemblelight_GetHooks();
    if (!m_pTuning || !m_pTuning->m_DebugSwitches[WEMBLE_DEBUG_LIGHTS] || !W.DebugText || !H.GetBodyLights)
        return;
    f32 Influence = 0.0f;
    const s32 n = H.GetBodyLights(&Influence);
    char Line[48];
    std::snprintf(Line, sizeof(Line), "nLights: %1d  %1.4f\n", n, static_cast<double>(Influence));
    W.DebugText(60, 16, Line);
}

//------------------------------------------------------------------ what the glow and the markers read

void wemble::GetSword(matrix4* pOut, qbool* pVisible) const
{
    if (pOut)
        *pOut = m_WeaponMatrix;
    if (pVisible)
        *pVisible = m_bGlinderGlow ? TRUE : FALSE;
}

qbool wemble::GetTargets(vector3* pPositions, f32* pHealth, guid* pGuids, s32 Max, s32* pCount, s32* pCurrent) const
{
    const s32 n = std::clamp(std::min(m_NumTargets, WEMBLE_MAX_TARGETS), 0, std::max(Max, 0));
    for (s32 i = 0; i < n; i++)
    {
        if (pPositions)
            pPositions[i] = m_TargetPositions[i];
        if (pHealth)
            pHealth[i] = std::clamp(m_TargetHealth[i], 0.0f, 1.0f);
        if (pGuids)
            pGuids[i] = m_TargetGuids[i];
    }
    const s32 Current = (m_TargetIndex >= 0 && m_TargetIndex < n) ? m_TargetIndex : -1;
    if (pCount)
        *pCount = n;
    if (pCurrent)
        *pCurrent = Current;
    return Current >= 0 ? TRUE : FALSE;
}
