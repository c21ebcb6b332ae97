// The program's connections of the event manager (see EventWiring.h).
#include "Apps/Tolvane/Program/EventWiring.h"

#include "Support/Characters/Character/Character.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"

namespace
{
// Forwards animation events and volume pain from the objects that raise them to g_EventMgr.
// program_WireEvents registers the forwarders as hooks, except eventwire_GeneratePain, which it
// leaves for another table to take. The functions keep no state of their own.
void eventwire_RigidEvents(object* pInstance, simple_anim_player* pPlayer, const vector3& Position)
{
    // Without an instance there is no guid to pass as the owner, so the event is dropped.
    if (pInstance)
        g_EventMgr.HandleAllEvents(pPlayer, pInstance->GetGuid(), Position);
}

void eventwire_VolumePain(const char* pName, guid Source, vector3 Centre, f32 Radius, s32 SelectionMask, s32 Extra)
{
    g_EventMgr.ApplyVolumePain(pName, Source, Centre, Radius, SelectionMask, Extra);
}

const qarray<qstring>& eventwire_PainNames() { return g_EventMgr.GetPainNameList(); }

// Installed by address, so it lives at namespace scope and outlasts program_WireEvents.
const volume_pain_hooks s_EventWireVolumes = {eventwire_VolumePain, eventwire_PainNames};
} // namespace

// Unlike a rigid instance's event, a character's also carries a target point.
void eventwire_CharacterEvents(char_anim_player* pPlayer, guid Owner, const vector3& Position, const vector3& Target)
{
    g_EventMgr.HandleAllEvents(pPlayer, Owner, Position, Target);
}

void eventwire_GeneratePain(guid Shooter, s32 Type, const vector3* pPosition, f32 Radius, s32 SelectionMask,
                            s32 Extra)
{
    g_EventMgr.GeneratePain(Shooter, Type, pPosition, Radius, SelectionMask, Extra);
}

void program_WireEvents()
{
    character_SetAnimEventHook(eventwire_CharacterEvents);
    rigid_SetAnimEventHook(eventwire_RigidEvents);
    volume_SetPainHooks(&s_EventWireVolumes);
}
