// The glow's view of the player (its sword, its targets, the objects it
// targets and the pickups the star glows sit on).
#include "Support/NPC/Links/NPCLinks.h"

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/World/Pickup/Pickup.h"

#include <algorithm>

namespace
{
pickup* npcglow_Pickup(object* p)
{
    return (p && p->GetType() == PICKUP_TYPE) ? static_cast<pickup*>(p) : nullptr;
}

//------------------------------------------------------------------------------
// What the sword glow, the targeting markers and the pickup glows read.

class npcglow_env : public render_glow_env
{
public:
    qbool GetSword(matrix4& Out, qbool& bVisible) override
    {
        const wemble* w = wemble_Player();
        if (!w)
            return render_glow_env::GetSword(Out, bVisible);
        w->GetSword(&Out, &bVisible);
        return TRUE;
    }

    s32 GetTargets(render_target* pOut, s32 Max, s32& Current) override
    {
        Current = -1;
        const wemble* w = wemble_Player();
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
        if (!p || p->GetType() != NPC_TYPE_ID)
            return TRUE;
        return (static_cast<NPCObject*>(p)->GetControlFlags() & NPC_CF_DO_RENDER) ? TRUE : FALSE;
    }

    // The star glows sit on the pickups that show the courage-point effect
    // instead of a glow object of their own.
    qbool HasSpecialGlow(object* p) override
    {
        const pickup* k = npcglow_Pickup(p);
        return (k && (k->GetFlags() & PICKUP_COURAGE_FX)) ? TRUE : FALSE;
    }
    qbool IsCollected(object* p) override
    {
        const pickup* k = npcglow_Pickup(p);
        return k ? k->IsCollected() : FALSE;
    }
    f32 GetBobHeight(object* p) override
    {
        const pickup* k = npcglow_Pickup(p);
        return k ? k->GetBobOffset() : 0.0f;
    }
};
npcglow_env s_NpcGlowEnv;
} // namespace

void npclinks_InstallGlow()
{
    render_SetGlowEnv(&s_NpcGlowEnv);
}
