// The event manager's answers to the libraries below: the characters' and
// rigid instances' animation events, the volumes' and projectiles' pain and
// the NPCs' animation events.
#include "Support/Story/Cinematics/EventLinks.h"

#include "Support/Characters/Character/Character.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"

namespace
{
// Connects hook tables of lower libraries to g_EventMgr, so that those libraries need not know the
// event manager. The small functions here pass their arguments on, and events_InstallLinks
// registers them. For projectiles and NPCs it copies the table in force, replaces one member and
// sets the copy, which keeps the answers installed earlier.
void eventlinks_RigidEvents(object* pInstance, simple_anim_player* pPlayer, const vector3& Position)
{
    if (pInstance)
        g_EventMgr.HandleAllEvents(pPlayer, pInstance->GetGuid(), Position);
}

void eventlinks_VolumePain(const char* pName, guid Source, vector3 Centre, f32 Radius, s32 SelectionMask, s32 Extra)
{
    g_EventMgr.ApplyVolumePain(pName, Source, Centre, Radius, SelectionMask, Extra);
}

const qarray<qstring>& eventlinks_PainNames() { return g_EventMgr.GetPainNameList(); }

// Filled by position, so the order must match the members of volume_pain_hooks. It is registered
// by address and therefore must outlive the call.
const volume_pain_hooks s_EventLinksVolumes = {eventlinks_VolumePain, eventlinks_PainNames};

// Serves two hooks, the characters' and the NPCs', so a change of its signature touches both
// tables.
void eventlinks_CharacterEvents(char_anim_player* pPlayer, guid Owner, const vector3& Position, const vector3& Target)
{
    g_EventMgr.HandleAllEvents(pPlayer, Owner, Position, Target);
}

void eventlinks_GeneratePain(guid Shooter, s32 Type, const vector3* pPosition, f32 Radius, s32 SelectionMask,
                             s32 Extra)
{
    g_EventMgr.GeneratePain(Shooter, Type, pPosition, Radius, SelectionMask, Extra);
}
} // namespace

void events_InstallLinks()
{
    character_SetAnimEventHook(eventlinks_CharacterEvents);
    rigid_SetAnimEventHook(eventlinks_RigidEvents);
    volume_SetPainHooks(&s_EventLinksVolumes);
    // Static because the table is handed over by address.
    static projectile_hooks s_EventLinksProjectile;
    // Copy first, then replace: setting a table with only GeneratePain filled would drop the other
    // projectile hooks.
    s_EventLinksProjectile = projectile_GetHooks();
    s_EventLinksProjectile.GeneratePain = eventlinks_GeneratePain;
    projectile_SetHooks(&s_EventLinksProjectile);
    static npc_world_hooks s_EventLinksNpc;
    // The same order as for the projectiles; whatever was set in the NPC table before this call is
    // carried over.
    s_EventLinksNpc = npc_GetWorldHooks();
    s_EventLinksNpc.HandleAllEvents = eventlinks_CharacterEvents;
    npc_SetWorldHooks(&s_EventLinksNpc);
}
