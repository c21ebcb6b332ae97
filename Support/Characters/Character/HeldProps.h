// The services of held props: objects of type "Prop" (world objects, above
// the characters' libraries) that non-player characters and the player make,
// place, show and draw in their hands. The program installs the answers
// (npc_SetPropHooks); tests install fakes. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_color.h"
#include "q_types.h"

struct matrix4;

// Missing members do nothing; without Create no prop objects are made.
struct npc_prop_hooks
{
    guid (*Create)(const char* pGeometryName);    // a hidden prop with that geometry ("%s.rgeom" in "Props")
    void (*SetL2W)(guid Prop, const matrix4& L2W); // place it (prop::PropSetL2W)
    void (*Show)(guid Prop, qbool bShow);
    qbool (*IsHidden)(guid Prop);
    void (*EnableSwoosh)(guid Prop, qbool bOn);
    void (*StartSwoosh)(guid Prop, s32 nPoints, f32 Seconds, u32 Colour, const char* pTexture);
    void (*SetLightChannels)(guid Prop, u8 Channels);
    void (*SetTint)(guid Prop, const qcolor& Colour);
};
void npc_SetPropHooks(const npc_prop_hooks* pHooks); // null: none
const npc_prop_hooks& npc_GetPropHooks();
