// The glow's view of the player (its sword, its targets, the objects it
// targets and the pickups the star glows sit on) and the player's lights as
// light objects: made, read back, moved and switched with the re-lighting
// of what they reach, and faded out by one-shot lights.
#include "Apps/Tolvane/Program/PlayerGlow.h"
#include "Apps/Tolvane/Program/WorldWiring.h"

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/Render/Light/Light.h"
#include "Support/World/Pickup/Pickup.h"

#include <algorithm>

namespace
{
pickup* playerglow_Pickup(object* p)
{
    return (p && p->GetType() == PICKUP_TYPE) ? static_cast<pickup*>(p) : nullptr;
}

//------------------------------------------------------------------------------
// What the sword glow, the targeting markers and the pickup glows read.

class playerglow_env : public render_glow_env
{
public:
    qbool GetSword(matrix4& Out, qbool& bVisible) override
    {
        const wemble* w = program_Player();
        if (!w)
            return render_glow_env::GetSword(Out, bVisible);
        w->GetSword(&Out, &bVisible);
        return TRUE;
    }

    s32 GetTargets(render_target* pOut, s32 Max, s32& Current) override
    {
        Current = -1;
        const wemble* w = program_Player();
        if (!w || !pOut || Max <= 0)
            return 0;
        vector3 Positions[WEMBLE_MAX_TARGETS];
        f32 Health[WEMBLE_MAX_TARGETS];
        guid Guids[WEMBLE_MAX_TARGETS];
        s32 Count = 0;
        w->GetTargets(Positions, Health, Guids, std::min(Max, WEMBLE_MAX_TARGETS), &Count, &Current);
        for (s32 i = 0; i < Count; i++)
        {
            pOut[i].Position = Positions[i];
            pOut[i].Health = Health[i];
            pOut[i].Guid = Guids[i];
        }
        return Count;
    }

    // Characters answer their creature type as their kind.
    void GetObjectKind(guid Guid, s32& Type, s32& CreatureKind, f32& BoxTop) override
    {
        render_glow_env::GetObjectKind(Guid, Type, CreatureKind, BoxTop);
        object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
        if (p && p->IsCharacter())
            CreatureKind = static_cast<CharacterObject*>(p)->GetCreatureType();
    }

    // A character the level or its state has stopped drawing (an eel under
    // ground, a crow that flew off) gets no marker.
    qbool IsDrawn(guid Guid) override
    {
        object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
        if (!p || p->GetType() != CHARACTER_NPC_TYPE)
            return TRUE;
        return (static_cast<NPCObject*>(p)->GetControlFlags() & NPC_CF_DO_RENDER) ? TRUE : FALSE;
    }

    // The star glows sit on the pickups that show the courage-point effect
    // instead of a glow object of their own.
    qbool HasSpecialGlow(object* p) override
    {
        const pickup* k = playerglow_Pickup(p);
        return (k && (k->GetFlags() & PICKUP_COURAGE_FX)) ? TRUE : FALSE;
    }
    qbool IsCollected(object* p) override
    {
        const pickup* k = playerglow_Pickup(p);
        return k ? k->IsCollected() : FALSE;
    }
    f32 GetBobHeight(object* p) override
    {
        const pickup* k = playerglow_Pickup(p);
        return k ? k->GetBobOffset() : 0.0f;
    }
};
playerglow_env s_PlayerGlowEnv;

//------------------------------------------------------------------------------
// The player's lights.

light_object* playerglow_Light(guid g)
{
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    if (!p || (p->GetType() != LIGHT_TYPE_ID && p->GetType() != ONESHOT_LIGHT_TYPE_ID))
        return nullptr;
    return static_cast<light_object*>(p);
}

guid playerglow_Create(const char* pName, const wemble_light& L)
{
    const guid g = g_ObjMgr.CreateObject(LIGHT_TYPE_ID, 0);
    light_object* p = playerglow_Light(g);
    if (!p)
        return 0;
    // Objects keep a name only while flag bit 0 is set.
    p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | 1));
    p->Setup(pName, L.Position, L.Colour.Get(), L.Intensity, L.AttenStart, L.AttenEnd, L.bDynamic ? 1 : 0, 0,
             L.TargetMask, L.Channels);
    p->SetOn(L.bOn);
    return g;
}

qbool playerglow_Get(guid g, wemble_light* pOut)
{
    light_object* p = playerglow_Light(g);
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
void playerglow_Set(guid g, const wemble_light& L)
{
    light_object* p = playerglow_Light(g);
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

guid playerglow_StartFade(guid Reuse, const char* pName, const wemble_light& L, f32 Seconds)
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
s32 playerglow_BodyLights(f32* pInfluence)
{
    f32 Sum = 0.0f;
    s32 n = 0;
    if (wemble* w = program_Player())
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

const wemble_light_hooks s_PlayerLightHooks = {playerglow_Create, playerglow_Get, playerglow_Set,
                                               playerglow_StartFade, playerglow_BodyLights};
} // namespace

void program_WirePlayerGlow()
{
    render_SetGlowEnv(&s_PlayerGlowEnv);
    wemblelight_SetHooks(&s_PlayerLightHooks);
}
