// The program's connections of the non-player characters: the HUD's
// character meter, courage pickups and the player's answers to a hit it
// dealt. (The characters' voices and effects are the camera library's player
// links, which serve the player and the NPCs alike.)
#include "Apps/Tolvane/Program/NPCWiring.h"
#include "Apps/Tolvane/Program/EventWiring.h"
#include "Apps/Tolvane/Program/WorldWiring.h"

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/Pickup/Pickup.h"

namespace
{
void npcwire_Meter(s32 Value, s32 Meter, s32 Flag) { g_Hud.SetCharacterMeter(Value, Meter, Flag); }
void npcwire_Courage(s32 Total, const vector3& Position, guid Npc, qbool bHitByPlayer)
{
    pickup::SpawnCouragePickups(Total, Position, Npc, bHitByPlayer);
}
void npcwire_Flash()
{
    if (wembleobjects_Get().FlashPickupLight)
        wembleobjects_Get().FlashPickupLight();
}
void npcwire_Rumble(s32 Pulse, f32 Strength)
{
    if (wemble* w = program_Player())
        w->m_Sounds.Rumble(Pulse, Strength);
}
s32 npcwire_WeaponInHand()
{
    const wemble* w = program_Player();
    if (!w)
        return 0;
    return w->m_bGlinderInHand ? 1 : w->m_bStaffInHand ? 2 : 0;
}

// The music logic's questions to an NPC (the player's answers are its own).
NPCObject* npcwire_Npc(object* p)
{
    return (p && p->GetType() == OBJECT_TYPE_NPC) ? static_cast<NPCObject*>(p) : nullptr;
}
qbool npcwire_Engaged(object* p)
{
    NPCObject* n = npcwire_Npc(p);
    return n ? n->IsEngagedWithPlayer() : FALSE;
}
guid npcwire_Target(object* p)
{
    const NPCObject* n = npcwire_Npc(p);
    return n ? n->GetTargetGuid() : 0;
}

npc_world_hooks npcwire_MakeWorld()
{
    npc_world_hooks H = {};
    H.SetCharacterMeter = npcwire_Meter;
    H.SpawnCouragePickups = npcwire_Courage;
    H.FlashPlayerPickupLight = npcwire_Flash;
    H.RumblePlayer = npcwire_Rumble;
    H.GetPlayerWeaponInHand = npcwire_WeaponInHand;
    H.HandleAllEvents = eventwire_CharacterEvents;
    return H;
}
} // namespace

void program_WireNPCs()
{
    static const npc_world_hooks s_NpcWireWorld = npcwire_MakeWorld();
    npc_SetWorldHooks(&s_NpcWireWorld);
    music_logic_hooks Music = musiclogic_GetDefaultHooks();
    Music.IsEngagedWithPlayer = npcwire_Engaged;
    Music.GetTargetGuid = npcwire_Target;
    musiclogic_SetHooks(&Music);
}
