// The player's lights as light objects: made, read back, moved and switched
// with the re-lighting of what they reach, and faded out by one-shot lights;
// and the lights that reach the player's body.
#include "Support/Render/Light/PlayerLights.h"

#include "Support/Characters/Wemble/WembleLight.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/Light/Light.h"

#include <algorithm>

namespace
{
//------------------------------------------------------------------------------
// The player's lights.

light_object* playerlights_Light(guid g)
{
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    if (!p || (p->GetType() != LIGHT_TYPE_ID && p->GetType() != ONESHOT_LIGHT_TYPE_ID))
        return nullptr;
    return static_cast<light_object*>(p);
}

guid playerlights_Create(const char* pName, const wemble_light& L)
{
    const guid g = g_ObjMgr.CreateObject(LIGHT_TYPE_ID, 0);
    light_object* p = playerlights_Light(g);
    if (!p)
        return 0;
    // Objects keep a name only while flag bit 0 is set.
    p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | 1));
    p->Setup(pName, L.Position, L.Colour.Get(), L.Intensity, L.AttenStart, L.AttenEnd, L.bDynamic ? 1 : 0, 0,
             L.TargetMask, L.Channels);
    p->SetOn(L.bOn);
    return g;
}

qbool playerlights_Get(guid g, wemble_light* pOut)
{
    light_object* p = playerlights_Light(g);
    if (!p || !pOut)
        return FALSE;
    pOut->Position = p->GetPosition();
    pOut->Colour = p->GetColor();
    pOut->Intensity = p->GetIntensity();
    pOut->AttenStart = p->m_AttenStart;
    pOut->AttenEnd = p->GetAttenEnd();
    pOut->TargetMask = p->GetTargetAttr();
    pOut->Channels = p->GetLightChannel();
    pOut->bDynamic = p->IsDynamic();
    pOut->bOn = p->IsOn();
    return TRUE;
}

// A light that only moved re-lights what entered or left its reach; one that
// changed colour, reach or switch re-lights everything its old and new reach cover.
void playerlights_Set(guid g, const wemble_light& L)
{
    light_object* p = playerlights_Light(g);
    if (!p)
        return;
    const bbox OldBox = p->GetBBox();
    const qcolor OldColour = p->GetColor();
    const qbool bChanged = p->IsOn() != (L.bOn ? TRUE : FALSE) || p->GetAttenEnd() != std::max(L.AttenEnd, 1.0f) ||
                           p->GetIntensity() != L.Intensity || OldColour.Get() != L.Colour.Get();
    const qbool bMoved = !(p->GetPosition() == L.Position);
    p->SetColor(L.Colour.Get());
    p->SetIntensity(L.Intensity);
    p->SetAttenEnd(L.AttenEnd);
    p->SetTargetAttr(L.TargetMask);
    p->SetOn(L.bOn);
    p->Move(L.Position, FALSE);
    if (bChanged)
    {
        bbox Both = OldBox;
        Both.Union(p->GetBBox());
        g_LightingMgr.TouchObjects(Both);
    }
    else if (bMoved && p->IsOn())
        g_LightingMgr.TouchObjects(OldBox, p->GetBBox(), static_cast<u16>(p->GetSlot()), p->GetTargetAttr());
}

guid playerlights_StartFade(guid Reuse, const char* pName, const wemble_light& L, f32 Seconds)
{
    guid g = Reuse;
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    if (!p || p->GetType() != ONESHOT_LIGHT_TYPE_ID)
    {
        g = g_ObjMgr.CreateObject(ONESHOT_LIGHT_TYPE_ID, 0);
        p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
        if (!p || p->GetType() != ONESHOT_LIGHT_TYPE_ID)
            return 0;
        p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | 1));
    }
    one_shot_light* f = static_cast<one_shot_light*>(p);
    f->Start(pName, L.Position, L.Intensity, L.AttenEnd, Seconds, L.Colour, qcolor(0, 0, 0, 0));
    f->SetTargetAttr(L.TargetMask);
    f->SetLightChannel(L.Channels);
    return g;
}

// The lights that reach the player's body (gathered as its drawing gathers
// them: its attribute bits, its light channels) and their summed influence on its box.
s32 playerlights_BodyLights(f32* pInfluence)
{
    f32 Sum = 0.0f;
    s32 n = 0;
    if (wemble* w = wemble_Player())
    {
        s16 List[LIGHT_GATHER_LIMIT];
        const bbox& Box = w->GetBBox();
        n = g_LightingMgr.GetEffectiveLights(Box, nullptr, List, LIGHT_GATHER_LIMIT, FALSE, w->GetAttrBits(), TRUE,
                                             w->GetLightChannels());
        for (s32 i = 0; i < n; i++)
        {
            object* p = g_ObjMgr.GetObjectBySlot(List[i], FALSE);
            if (p && (p->GetType() == LIGHT_TYPE_ID || p->GetType() == ONESHOT_LIGHT_TYPE_ID))
                Sum += static_cast<light_object*>(p)->GetInfluence(Box);
        }
    }
    if (pInfluence)
        *pInfluence = Sum;
    return n;
}

const wemble_light_hooks s_PlayerLightsHooks = {playerlights_Create, playerlights_Get, playerlights_Set,
                                               playerlights_StartFade, playerlights_BodyLights};
} // namespace

void light_InstallPlayerLights()
{
    wemblelight_SetHooks(&s_PlayerLightsHooks);
}
