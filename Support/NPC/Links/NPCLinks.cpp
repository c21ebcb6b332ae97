// The non-player characters' answers to the libraries below that ask about
// them: the player's questions about NPCs, a projectile's target, the senses'
// noise, the AI states' shields, props, effects and eel holes, the NPC debug
// overlay's cinema shot, the music logic's questions; and the NPCs' own links
// to the HUD's meter, the courage pickups and the player.
#include "Support/NPC/Links/NPCLinks.h"

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Links/WorldLinks.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Prop/Prop.h"

namespace
{
NPCObject* npcl_Npc(object* p)
{
    return (p && p->GetType() == NPC_TYPE_ID && p->IsCharacter()) ? static_cast<NPCObject*>(p) : nullptr;
}
// The NPC's own conversation and cinema of its state controller.
qbool npcl_NpcHasConversation(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    return n ? n->HasTriggeredConversation() : FALSE;
}
const char* npcl_NpcConversation(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    const StateController* pSC = n ? n->GetStateController() : nullptr;
    return pSC ? pSC->GetTriggeredConversation().Get() : "NONE";
}
// An NPC offers its triggered cinema only while the cinema can still start:
// a finished one that does not repeat is no longer offered to the player.
guid npcl_NpcCinema(object* p)
{
    NPCObject* n = npcl_Npc(p);
    const guid Cinema = n ? n->GetTriggeredCinema(FALSE) : 0;
    return Cinema && cinema::CanStart(Cinema) ? Cinema : 0;
}
// "Fighting" is read as the NPC being a member of a group-combat manager now:
// the group its state controller joined for its combat state's target.
qbool npcl_NpcFighting(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    const StateController* pSC = n ? n->GetStateController() : nullptr;
    return pSC ? pSC->IsInGroupCombat() : FALSE;
}

qbool npcl_NpcControlled(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    return n ? n->IsStateControllerEnabled() : TRUE;
}
f32 npcl_NpcHealth(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    return n ? n->GetHealthFraction() : 1.0f;
}
// A cinema moves the NPC, or it plays a cinema animation (flag 0x8000): the
// player may talk to it whichever way it faces.
qbool npcl_NpcUnderCinemaControl(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    if (!n)
        return FALSE;
    if (n->GetCinemaControlDepth() > 0)
        return TRUE;
    const PhysController* pc = n->GetPhysController();
    const NPCAnimInfo* pAnim = pc ? pc->GetCurrentAnim() : nullptr;
    return (pAnim && (pAnim->m_Flags & 0x8000)) ? TRUE : FALSE;
}

// The NPC debug overlay's shot number of the active cinema.
s32 npcl_ActiveCinemaShot()
{
    const cinema* p = cinema::Lock(cinema::GetActiveCinema());
    return p ? p->m_CurrentShot : -1;
}

guid npcl_NpcTarget(object* p)
{
    const NPCObject* n = npcl_Npc(p);
    return n ? n->GetTargetGuid() : 0;
}

// The non-player characters hear the player while it makes noise.
qbool npcl_PlayerMakesNoise(object* p)
{
    const wemble* w = (p && p->GetType() == WEMBLE_TYPE) ? static_cast<const wemble*>(p) : nullptr;
    return w ? w->IsMakingNoise() : FALSE;
}

//------------------------------------------------------------------------------
// The non-player characters' held props, broken shields and eel holes.

// A charged hit breaks an NPC's shield: the NPC hides it and forgets it.
void npcl_DropShield(NPCObject* p)
{
    if (p)
        p->DropShield();
}

// The eels' dust where they move underground.
void npcl_FireAndForget(const char* pName, const vector3& Position, const radian3& Orientation, const vector3& Scale)
{
    fx_object::FireAndForget(pName, &Position, &Orientation, &Scale);
}

prop* npcl_Prop(guid G)
{
    return worldlinks_As<prop>(G ? g_ObjMgr.LockObjectEvenIfDeactivated(G) : nullptr, PROP_TYPE);
}
// A hidden prop named after its geometry, "<name>.rgeom" from the "Props" folder.
guid npcl_PropCreate(const char* pName)
{
    if (!pName || !pName[0])
        return 0;
    const guid G = g_ObjMgr.CreateObject(PROP_TYPE, 0);
    prop* p = npcl_Prop(G);
    if (!p)
        return 0;
    p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | 1)); // objects keep a name only with bit 0
    p->SetName(pName);
    p->SetHidden(TRUE);
    p->SetGeometryName(g_RscMgr.MakePath(qfs("%s.rgeom", pName).Get(), "Props").Get());
    return G;
}
void npcl_PropSetL2W(guid G, const matrix4& L2W)
{
    if (prop* p = npcl_Prop(G))
        p->PropSetL2W(L2W);
}
void npcl_PropShow(guid G, qbool bShow)
{
    if (prop* p = npcl_Prop(G))
        p->SetHidden(bShow ? FALSE : TRUE);
}
qbool npcl_PropIsHidden(guid G)
{
    const prop* p = npcl_Prop(G);
    return p ? p->IsHidden() : TRUE;
}
void npcl_PropEnableSwoosh(guid G, qbool bOn)
{
    if (prop* p = npcl_Prop(G))
        p->EnableSwoosh(bOn);
}
void npcl_PropStartSwoosh(guid G, s32 nPoints, f32 Seconds, u32 Colour, const char* pTexture)
{
    if (prop* p = npcl_Prop(G))
        p->StartSwoosh(nPoints, Seconds, Colour, pTexture);
}
void npcl_PropLightChannels(guid G, u8 Channels)
{
    if (prop* p = npcl_Prop(G))
        p->SetLightChannels(Channels);
}
// The colour its render instance takes at the next draw.
void npcl_PropTint(guid G, const qcolor& Colour)
{
    if (prop* p = npcl_Prop(G))
        p->SetLightColor(Colour);
}

const npc_prop_hooks s_NpclNpcProps = {npcl_PropCreate,       npcl_PropSetL2W,        npcl_PropShow,
                                       npcl_PropIsHidden,     npcl_PropEnableSwoosh,  npcl_PropStartSwoosh,
                                       npcl_PropLightChannels, npcl_PropTint};

eel_hole* npcl_Hole(guid G) { return worldlinks_As<eel_hole>(G ? g_ObjMgr.LockObject(G) : nullptr, EEL_HOLE_TYPE_ID); }
eel_colony* npcl_Colony(guid G)
{
    return worldlinks_As<eel_colony>(G ? g_ObjMgr.LockObject(G) : nullptr, EEL_COLONY_TYPE_ID);
}
void npcl_HoleOccupy(guid Hole, guid Eel)
{
    if (eel_hole* h = npcl_Hole(Hole))
        h->SetOccupant(Eel);
}
void npcl_HoleVacate(guid Hole, guid Eel)
{
    if (eel_hole* h = npcl_Hole(Hole))
        h->Vacate(Eel);
}
s32 npcl_ColonyHoleCount(guid Colony)
{
    const eel_colony* c = npcl_Colony(Colony);
    return c ? c->GetHoleCount() : 0;
}
guid npcl_ColonyHole(guid Colony, s32 Index)
{
    const eel_colony* c = npcl_Colony(Colony);
    return c ? c->GetHoleGuid(Index) : 0;
}
guid npcl_ColonyNearestHole(guid Colony, const vector3& Point)
{
    const eel_colony* c = npcl_Colony(Colony);
    return c ? c->NearestHole(Point, nullptr) : 0;
}
guid npcl_ColonyPickFreeHole(guid Colony)
{
    const eel_colony* c = npcl_Colony(Colony);
    return c ? c->PickFreeHole() : 0;
}
qbool npcl_HoleIsFree(guid Hole)
{
    const eel_hole* h = npcl_Hole(Hole);
    return h ? h->IsFree() : FALSE;
}
statecontroller_eel_hooks npcl_MakeEelHooks()
{
    statecontroller_eel_hooks H;
    H.Occupy = npcl_HoleOccupy;
    H.Vacate = npcl_HoleVacate;
    H.HoleCount = npcl_ColonyHoleCount;
    H.HoleGuid = npcl_ColonyHole;
    H.NearestHole = npcl_ColonyNearestHole;
    H.IsHoleFree = npcl_HoleIsFree;
    H.PickFreeHole = npcl_ColonyPickFreeHole;
    return H;
}

void npcl_Meter(s32 Value, s32 Meter, s32 Flag) { g_Hud.SetCharacterMeter(Value, Meter, Flag); }
void npcl_Courage(s32 Total, const vector3& Position, guid Npc, qbool bHitByPlayer)
{
    pickup::SpawnCouragePickups(Total, Position, Npc, bHitByPlayer);
}
void npcl_Flash()
{
    if (wembleobjects_Get().FlashPickupLight)
        wembleobjects_Get().FlashPickupLight();
}
void npcl_Rumble(s32 Pulse, f32 Strength)
{
    if (wemble* w = wemble_Player())
        w->m_Sounds.Rumble(Pulse, Strength);
}
s32 npcl_WeaponInHand()
{
    const wemble* w = wemble_Player();
    if (!w)
        return 0;
    return w->m_bGlinderInHand ? 1 : w->m_bStaffInHand ? 2 : 0;
}

// The music logic's questions to an NPC (the player's answers are its own).
NPCObject* npcl_MusicNpc(object* p)
{
    return (p && p->GetType() == NPC_TYPE_ID) ? static_cast<NPCObject*>(p) : nullptr;
}
qbool npcl_Engaged(object* p)
{
    NPCObject* n = npcl_MusicNpc(p);
    return n ? n->IsEngagedWithPlayer() : FALSE;
}
guid npcl_Target(object* p)
{
    const NPCObject* n = npcl_MusicNpc(p);
    return n ? n->GetTargetGuid() : 0;
}

} // namespace

void npclinks_Install()
{
    static wemble_objects s_NpclObjects;
    s_NpclObjects = wembleobjects_Get();
    s_NpclObjects.IsStateControllerEnabled = npcl_NpcControlled;
    s_NpclObjects.GetHealthFraction = npcl_NpcHealth;
    s_NpclObjects.Npc_HasTriggeredConversation = npcl_NpcHasConversation;
    s_NpclObjects.Npc_GetTriggeredConversation = npcl_NpcConversation;
    s_NpclObjects.Npc_GetTriggeredCinema = npcl_NpcCinema;
    s_NpclObjects.Npc_IsUnderCinemaControl = npcl_NpcUnderCinemaControl;
    s_NpclObjects.Npc_IsFighting = npcl_NpcFighting;
    wembleobjects_Set(&s_NpclObjects);
    static projectile_hooks s_NpclProjectile;
    s_NpclProjectile = projectile_GetHooks();
    s_NpclProjectile.GetTargetGuid = npcl_NpcTarget;
    projectile_SetHooks(&s_NpclProjectile);
    sense_SetPlayerNoiseQuery(npcl_PlayerMakesNoise);
    aistate_hooks AIState;
    AIState.DropShield = npcl_DropShield;
    AIState.FireAndForget = npcl_FireAndForget;
    aistate_SetHooks(AIState);
    statecontroller_SetEelHooks(npcl_MakeEelHooks());
    npc_SetPropHooks(&s_NpclNpcProps);
    NPCObject::s_pActiveShot = npcl_ActiveCinemaShot;
    // The NPCs' HUD meter, courage pickups and the player's answers; the
    // animation events are the event manager's, added above.
    static npc_world_hooks s_NpclWorld;
    s_NpclWorld = npc_GetWorldHooks();
    s_NpclWorld.SetCharacterMeter = npcl_Meter;
    s_NpclWorld.SpawnCouragePickups = npcl_Courage;
    s_NpclWorld.FlashPlayerPickupLight = npcl_Flash;
    s_NpclWorld.RumblePlayer = npcl_Rumble;
    s_NpclWorld.GetPlayerWeaponInHand = npcl_WeaponInHand;
    npc_SetWorldHooks(&s_NpclWorld);
    music_logic_hooks Music = musiclogic_GetDefaultHooks();
    Music.IsEngagedWithPlayer = npcl_Engaged;
    Music.GetTargetGuid = npcl_Target;
    musiclogic_SetHooks(&Music);
}
