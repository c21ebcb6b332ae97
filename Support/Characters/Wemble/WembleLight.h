// The player's lights: the two sword lights that follow the drawn sword, the
// fade light left behind when the sword goes away, and the pick-up light that
// flashes over the player when something is collected. The light objects
// live above the player's library: the program installs the hooks that make
// and change them (wemblelight_SetHooks); tests install fakes. Without hooks
// the player has no lights. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

// One point light as the player sees it.
struct wemble_light
{
    vector3 Position = vector3(0.0f, 0.0f, 0.0f);
    qcolor Colour = qcolor(0, 0, 0, 255);
    f32 Intensity = 1.0f;
    f32 AttenStart = 0.0f, AttenEnd = 1000.0f;
    u32 TargetMask = 0;  // attribute bits of the objects it lights
    u8 Channels = 1;     // light channels, one bit each
    qbool bDynamic = TRUE;
    qbool bOn = TRUE;
};

struct wemble_light_hooks
{
    // Makes a point light (object type 3) named pName; its GUID, or 0.
    guid (*Create)(const char* pName, const wemble_light& Light);
    // Reads a light back; FALSE when the GUID names no light.
    qbool (*Get)(guid Light, wemble_light* pOut);
    // Moves, colours and switches a light; what it lit before and lights now is re-lit.
    void (*Set)(guid Light, const wemble_light& Value);
    // Starts a light (object type 44) fading from Light to dark over Seconds,
    // reusing the earlier one while it still exists; its GUID, or 0.
    guid (*StartFade)(guid Reuse, const char* pName, const wemble_light& Light, f32 Seconds);
    // The lights the player's body was lit by at its last re-lighting and their summed influence.
    s32 (*GetBodyLights)(f32* pInfluence);
};

void wemblelight_SetHooks(const wemble_light_hooks* pHooks); // null: no lights
const wemble_light_hooks& wemblelight_GetHooks();

// The sword-glow record: the dynamic light's colour, scale, reach and offset,
// the static light's reach, colour, intensity and offset, the glow level and
// the fade light's time.
struct wemble_glinder_glow
{
    qcolor DynamicColour = qcolor(200, 128, 0, 255);
    f32 Scale = 1.75f;
    f32 DynamicAtten = 800.0f;
    vector3 DynamicOffset = vector3(0.0f, 50.0f, 0.0f);
    f32 StaticAtten = 1000.0f;
    qcolor StaticColour = qcolor(200, 120, 0, 255);
    f32 Intensity = 1.0f;
    vector3 StaticOffset = vector3(0.0f, 120.0f, 0.0f);
    f32 GlowLevel = 1.0f;
    f32 FadeTime = 0.5f;
};

// The dynamic sword light moves only once the sword is this far from it.
constexpr f32 WEMBLE_DYNAMIC_LIGHT_STEP = 1000.0f;
// Target masks of the sword's static and dynamic lights and of the pick-up light.
constexpr u32 WEMBLE_LIGHT_STATIC_MASK = 0x100;
constexpr u32 WEMBLE_LIGHT_DYNAMIC_MASK = 0x200;
constexpr u32 WEMBLE_LIGHT_PICKUP_MASK = 0x300;
