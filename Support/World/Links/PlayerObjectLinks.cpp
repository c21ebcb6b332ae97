// What the player asks of the world objects around it: push boxes, ropes,
// switches, chests and their lock-pick page, save pedestals, triggers,
// pickups, breakaways, walls and load or music triggers it crosses.
#include "Support/World/Links/WorldLinks.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Wall/Wall.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "Support/Screens/Dialogs/dlg_PickLock.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/Breakaway/Breakaway.h"
#include "Support/World/BoulderRun/BoulderRun.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHud.h"
#include "Support/World/Rope/Rope.h"
#include "Support/World/SavePedestal/SavePedestal.h"
#include "Support/World/Skybox/Skybox.h"
#include "Support/World/Slider/Slider.h"
#include "Support/World/Surfaces/PlaySurface.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/TreasureChest/TreasureChest.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/WebLine/WebLine.h"

namespace
{
//------------------------------------------------------------------------------
// Push boxes and the player.

push_box* pol_Box(object* p)
{
    return (p && p->GetType() == PUSH_BOX_TYPE_ID) ? static_cast<push_box*>(p) : nullptr;
}

// The box let the player go: the player drops it (only the box it holds) and idles.
void pol_ReleasePlayer(guid Box)
{
    wemble* w = wemble_Player();
    if (w && w->m_HeldPushBoxGuid && w->m_HeldPushBoxGuid == Box)
        w->PushBox_Exit();
}

s32 pol_BoxState(object* p)
{
    const push_box* b = pol_Box(p);
    return b ? b->GetState() : 0;
}
void pol_BoxRequest(object* p, s32 State)
{
    if (push_box* b = pol_Box(p))
        b->SetState(State);
}
f32 pol_BoxRadius(object* p)
{
    const push_box* b = pol_Box(p);
    return b ? b->GetRadius() : 50.0f;
}
f32 pol_BoxHalfWidth(object* p)
{
    const push_box* b = pol_Box(p);
    return b ? b->GetRadius() * b->GetScale().x : 50.0f;
}
s32 pol_BoxStack(object* p)
{
    push_box* b = pol_Box(p);
    return b ? b->CountStack(TRUE) : 1;
}
// The player's flag bits: 2 the box is out of use, 4 it is flipping.
u32 pol_BoxFlags(object* p)
{
    const push_box* b = pol_Box(p);
    if (!b)
        return 0u;
    return (b->IsDisabled() ? 2u : 0u) | (b->IsFlipping() ? 4u : 0u);
}
qbool pol_BoxSupport(object* p, const vector3& At)
{
    push_box* b = pol_Box(p);
    return b ? b->IsSupportedAt(At) : TRUE;
}
vector3 pol_BoxRest(object* p)
{
    const push_box* b = pol_Box(p);
    return b ? b->GetStartPosition() : (p ? p->GetPosition() : vector3(0.0f, 0.0f, 0.0f));
}
qbool pol_BoxDrop(object* p, const vector3& Direction, vector3* pOut)
{
    push_box* b = pol_Box(p);
    return (b && pOut) ? b->FindDropPoint(pOut, b->GetPosition(), Direction, TRUE) : FALSE;
}
void pol_BoxMoveTo(object* p, const vector3& To)
{
    if (push_box* b = pol_Box(p))
        b->MoveTo(To);
}
void pol_BoxFlip(object* p)
{
    if (push_box* b = pol_Box(p))
        b->Flip();
}
// The held box follows the player as far as its own collision allows.
void pol_BoxMoveBy(object* p, const vector3& Delta)
{
    if (push_box* b = pol_Box(p))
        b->MoveTo(b->GetPosition() + b->HandleMoveStepOver(Delta));
}

//------------------------------------------------------------------------------
// Ropes, chains and vines the player holds and climbs.

rope* pol_Rope(object* p) { return (p && p->GetType() == ROPE_TYPE_ID) ? static_cast<rope*>(p) : nullptr; }

s32 pol_RopePoints(object* p)
{
    const rope* r = pol_Rope(p);
    return r ? r->GetNumPoints() : 0;
}
vector3 pol_RopePoint(object* p, s32 Index)
{
    const rope* r = pol_Rope(p);
    if (!r)
        return p ? p->GetPosition() : vector3(0.0f, 0.0f, 0.0f);
    vector3 Out;
    return r->GetPointPosition(Out, Index);
}
void pol_RopeImpulse(object* p, const vector3& Impulse, s32 Index)
{
    if (rope* r = pol_Rope(p))
        r->ApplyImpulse(Impulse, Index);
}
void pol_RopeHold(object* p, s32 Index)
{
    if (rope* r = pol_Rope(p))
        r->SetGrab(Index);
}
qbool pol_RopeHoldable(object* p)
{
    const rope* r = pol_Rope(p);
    return r ? r->IsClimbable() : TRUE;
}
qbool pol_RopeHangs(object* p)
{
    const rope* r = pol_Rope(p);
    return r ? r->IsHanging() : TRUE;
}
s32 pol_RopeKind(object* p)
{
    const rope* r = pol_Rope(p);
    return r ? r->GetRopeType() : ROPE_ROPE;
}

const wemble_rope_hooks s_PolRope = {pol_RopePoints, pol_RopePoint, pol_RopeImpulse, pol_RopeHold,
                                      pol_RopeHoldable, pol_RopeHangs, pol_RopeKind};

//------------------------------------------------------------------------------
// The objects the player uses, collects and aims at. Each adapter checks the
// object's type before it casts, and answers neutrally for anything else.

qbool pol_SwitchCanToggle(object* p)
{
    const Switch* s = worldlinks_As<Switch>(p, SWITCH_TYPE);
    return s ? s->CanToggle() : TRUE;
}
void pol_SwitchToggle(object* p) { worldlinks_ToggleSwitch(p); }
qbool pol_ChestIsOpen(object* p)
{
    const treasure_chest* c = worldlinks_As<treasure_chest>(p, TREASURE_CHEST_TYPE);
    return c ? c->IsOpen() : FALSE;
}
// The player asks the lock level first (a trapped chest's number of trap
// gadgets: above 0 the lock-pick page decides), so opening is plain opening,
// also when the page reports a won lock.
s32 pol_ChestLockLevel(object* p)
{
    const treasure_chest* c = worldlinks_As<treasure_chest>(p, TREASURE_CHEST_TYPE);
    return c ? c->GetTrapGadgets() : 0;
}
void pol_ChestOpen(object* p)
{
    treasure_chest* c = worldlinks_As<treasure_chest>(p, TREASURE_CHEST_TYPE);
    if (c && !c->IsOpen())
        c->Open();
}
// The pause manager's lock-pick page for the chest the player is working.
void pol_OpenPickLock(guid Chest)
{
    if (treasure_chest* c = worldlinks_As<treasure_chest>(Chest ? g_ObjMgr.LockObject(Chest) : nullptr, TREASURE_CHEST_TYPE))
        picklock_Open(c->GetGuid());
}
// A trapped chest used from a script or the player: the same page.
void pol_InteractOpenPickLock(treasure_chest* pChest)
{
    if (pChest)
        picklock_Open(pChest->GetGuid());
}
// The lock-pick page's chest: the one the player is working, found again by its GUID.
treasure_chest* pol_PickLockChest()
{
    const guid g = picklock_GetCurrentChest();
    return worldlinks_As<treasure_chest>(g ? g_ObjMgr.LockObject(g) : nullptr, TREASURE_CHEST_TYPE);
}
bool pol_PickLockGetChest(picklock_chest* pOut)
{
    const treasure_chest* c = pol_PickLockChest();
    if (!c)
        return false;
    pOut->Gadgets = c->GetTrapGadgets();
    pOut->Time = c->GetTrapTime();
    pOut->DamageType = c->GetTrapDamageType();
    pOut->Position = const_cast<treasure_chest*>(c)->GetPosition();
    return true;
}
void pol_PickLockOpenChest()
{
    if (treasure_chest* c = pol_PickLockChest())
        if (!c->IsOpen())
            c->Open();
}
void pol_PickLockEffect(const char* pName, const vector3& Position, const radian3& Orientation, f32 Scale)
{
    const vector3 Scale3(Scale, Scale, Scale);
    fx_object::FireAndForget(pName, &Position, &Orientation, &Scale3);
}
// A save pedestal takes the use only when a raw input bound to control-map
// slot 3, 8 or 9 went down (as the control map's devices report it, so a
// recorded run presses it too).
qbool pol_SaveKeyWentDown()
{
    const control_map_devices& D = controlmap_GetDevices();
    for (s32 Slot : {3, 8, 9})
    {
        const s32 Id = g_ControlMap.GetInput(Slot);
        if (Id && D.WasPressed && D.WasPressed(Id))
            return TRUE;
    }
    return FALSE;
}
void pol_PedestalActivate(object* p, const vector3& Position, f32 Yaw)
{
    if (save_pedestal* s = worldlinks_As<save_pedestal>(p, SAVE_PEDESTAL_TYPE))
        s->Use(Position, Yaw);
}
qbool pol_TriggerCanActivate(object* p, const vector3& PlayerPosition)
{
    trigger* t = worldlinks_As<trigger>(p, TRIGGER_TYPE_ID);
    return t ? t->CanActivate(PlayerPosition) : TRUE;
}
u32 pol_TriggerFlags(object* p)
{
    const trigger* t = worldlinks_As<trigger>(p, TRIGGER_TYPE_ID);
    return t ? t->GetFlags() : 0u;
}
qbool pol_TriggerIsFull(object* p)
{
    const trigger* t = worldlinks_As<trigger>(p, TRIGGER_TYPE_ID);
    return t ? t->IsFull() : FALSE;
}
void pol_TriggerPressB(object* p)
{
    if (trigger* t = worldlinks_As<trigger>(p, TRIGGER_TYPE_ID))
        t->PressB();
}
s32 pol_PickupItem(object* p)
{
    const pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE);
    return k ? k->GetItemType() : 0;
}
f32 pol_PickupAmount(object* p)
{
    const pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE);
    return k ? k->GetAmount() : 0.0f;
}
qbool pol_PickupCollected(object* p)
{
    const pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE);
    return k ? k->IsCollected() : FALSE;
}
qbool pol_PickupLaunching(object* p)
{
    const pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE);
    return k ? k->IsLaunched() : FALSE;
}
qbool pol_PickupTravelling(object* p)
{
    const pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE);
    return (k && (k->GetFlags() & PICKUP_TRAVELLING)) ? TRUE : FALSE;
}
void pol_PickupStartTravel(object* p)
{
    if (pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE))
        k->StartTravel();
}
void pol_PickupSetCollected(object* p, qbool bCollected)
{
    if (pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE))
        k->SetCollected(bCollected);
}
// The "DoesVacuum" property (on by default).
qbool pol_PickupVacuums(object* p)
{
    const pickup* k = worldlinks_As<pickup>(p, PICKUP_TYPE);
    return (!k || (k->GetFlags() & PICKUP_VACUUM)) ? TRUE : FALSE;
}
// The hidden flag of the types built on the special surfaces (pickups, push
// boxes and the other rigid instances); other objects are never hidden.
qbool pol_IsHidden(object* p)
{
    static const s32 s_Types[] = {RIGID_INSTANCE_TYPE, PLAY_SURFACE_TYPE, BOULDER_RUN_TYPE, INTERNAL_TYPE,
                                  EEL_HOLE_TYPE_ID,    PROP_TYPE,         BREAKAWAY_TYPE,   PICKUP_TYPE,
                                  TREASURE_CHEST_TYPE, PUSH_BOX_TYPE_ID,  SLIDER_TYPE,      SAVE_PEDESTAL_TYPE,
                                  SWITCH_TYPE,         SKYBOX_TYPE,       WEB_LINE_TYPE_ID};
    if (!p)
        return FALSE;
    for (s32 Type : s_Types)
        if (p->GetType() == Type)
            return static_cast<special_surfaces*>(p)->IsHidden();
    return FALSE;
}
void pol_BreakawayCollapse(object* p)
{
    if (breakaway* b = worldlinks_As<breakaway>(p, BREAKAWAY_TYPE))
        b->StartCollapse();
}
// The quest-item pop-up's hand-over and hand-back.
// The player uses an item trigger that is not full: the pause manager opens
// his quest-item pop-up for it.
void pol_OpenQuestItemPopUp(guid Trigger)
{
    g_PauseMgr.OpenQuestItemPopUp(u32(Trigger), u32(Trigger >> 32));
}
void pol_CloseQuestItemPopUp(quest_item_popup* pPopUp)
{
    if (pPopUp)
        pPopUp->Close();
    g_PauseMgr.CloseQuestItemPopUp();
}
void pol_TriggerUseItem(object* p, s32 Item)
{
    if (trigger* t = worldlinks_As<trigger>(p, TRIGGER_TYPE_ID))
        t->UseItem(Item);
}
void pol_TriggerEjectItems(object* p)
{
    if (trigger* t = worldlinks_As<trigger>(p, TRIGGER_TYPE_ID))
        t->EjectItems();
}
void pol_LaunchProjectile(s32 Type, guid Shooter, const vector3& From, const vector3& To)
{
    Projectile::Launch(Type, Shooter, From, To);
}
qbool pol_DestructibleIntact(object* p)
{
    const rigid_instance* r = worldlinks_As<rigid_instance>(p, RIGID_INSTANCE_TYPE);
    return (r && r->IsDestructible() && !r->IsDestroyed()) ? TRUE : FALSE;
}

// The exclamation marker over a candidate: one of the HUD's pooled markers.
void pol_AddExclamationMarker(const vector3& Position, guid Object) { g_Hud.AddExclamationMarker(Position, Object); }
// In the active view: inside the frustum of active view 0 (every point while no view is active).
qbool pol_IsInActiveView(const vector3& Position)
{
    const view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    return (!pView || pView->PointInView(Position, VIEW_SPACE_WORLD)) ? TRUE : FALSE;
}
// A load trigger decides itself whether the step's segment crossed its middle;
// music and ambient-audio triggers whether it crossed their plane.
void pol_CheckPlayerCrossing(object* p, const vector3& From, const vector3& To)
{
    if (load_trigger* t = worldlinks_As<load_trigger>(p, LOAD_TRIGGER_TYPE_ID))
        t->CheckCrossing(From, To);
    else if (music_trigger* m = worldlinks_As<music_trigger>(p, MUSIC_TRIGGER_TYPE_ID))
        m->CheckPlayerCrossing(From, To);
    else if (ambient_audio_trigger* a = worldlinks_As<ambient_audio_trigger>(p, AMBIENT_AUDIO_TRIGGER_TYPE_ID))
        a->CheckPlayerCrossing(From, To);
}

// A rigid instance the player may lift: attribute bit 25, kept in step with its "Is Hoistable" flag.
qbool pol_IsHoistable(object* p)
{
    return (p && p->GetType() == RIGID_INSTANCE_TYPE && (p->GetAttrBits() & 0x2000000u)) ? TRUE : FALSE;
}
// A wall that applies to hoisting stands in the way of a hoist from A to B.
qbool pol_WallBlocksHoist(object* p, const vector3& A, const vector3& B, f32 Radius)
{
    wall* w = worldlinks_As<wall>(p, WALL_TYPE_ID);
    return (w && (w->GetFlags() & WALL_APPLY_TO_HOISTING) && w->BlocksHoistPath(A, B, Radius)) ? TRUE : FALSE;
}


// A pickup that reached the player: the player credits it (and marks it
// collected); with no player the inventory takes its item and amount.
void pol_CollectPickup(pickup* pPickup)
{
    if (!pPickup)
        return;
    if (wemble* w = wemble_Player())
    {
        w->CollectPickup(pPickup);
        return;
    }
    const qstring Name = pPickup->GetTypeName();
    g_WembleInventory.AddItemCount(Name.Get(), pPickup->GetAmount());
    pPickup->SetCollected(TRUE);
}

// An effect that stays on its host until stopped.
guid pol_StartAttachedEffect(const char* pName, guid Host)
{
    return fx_object::FireAndForgetAttached(pName, Host, nullptr, nullptr, nullptr, FALSE);
}
void pol_StopEffect(guid Effect)
{
    if (fx_object* f = worldlinks_As<fx_object>(Effect ? g_ObjMgr.LockObject(Effect) : nullptr, FX_OBJECT_TYPE))
        f->StopEmitting();
}



// The player's messages to the level's globals object (a pickup collected, a
// hit taken, the rope's messages).
void pol_SendToGlobals(obj_message* pMessage)
{
    if (!pMessage)
        return;
    qarray<s32> Types;
    Types.Append(GLOBALS_TYPE);
    g_ObjMgr.SendMessageToTypes(Types, pMessage);
}

// A pickup's first-time notice: the info overlay's message box (as the trigger
// scripts open it) with "Exit" and the "ui" text of the key, no done button.
void pol_OpenInfoMessage(const char* pKey)
{
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (!H.pOpenInfoMessage || !pKey)
        return;
    const qwchar* pText = g_StringMgr.GetString("ui", pKey);
    H.pOpenInfoMessage(u"Exit", pText ? pText : u"", FALSE);
}

// A courage pickup handed out by an NPC flashes the player's pickup light.
void pol_FlashPickupLight()
{
    if (wemble* w = wemble_Player())
        w->FlashPickupLight();
}

qbool pol_IsCinemaRunning() { return cinema::IsCinemaRunning(); }

// The player starts an NPC's cinema and conversation at once (the cinema may refuse or queue).
void pol_StartCinema(guid Cinema) { cinema::Start(Cinema ? g_ObjMgr.LockObject(Cinema) : nullptr); }
void pol_StartConversation(const char* pName) { g_ConversationMgr.StartConversation(pName); }
qbool pol_IsConversationParticipant(guid Object) { return g_ConversationMgr.IsParticipant(Object); }

//------------------------------------------------------------------------------
// What the player asks of the objects around it.

// Adds the world's members to what the wings below installed (the game
// screens' quest-item pop-up).
wemble_objects pol_MakeWembleObjects()
{
    wemble_objects O = wembleobjects_Get();
    O.PushBox_GetState = pol_BoxState;
    O.PushBox_SetRequestedState = pol_BoxRequest;
    O.PushBox_GetRadius = pol_BoxRadius;
    O.PushBox_GetHalfWidth = pol_BoxHalfWidth;
    O.PushBox_GetStackCount = pol_BoxStack;
    O.PushBox_GetFlags = pol_BoxFlags;
    O.PushBox_HasSupport = pol_BoxSupport;
    O.PushBox_GetLastRestPosition = pol_BoxRest;
    O.PushBox_FindDropPoint = pol_BoxDrop;
    O.PushBox_MoveTo = pol_BoxMoveTo;
    O.PushBox_StartFlip = pol_BoxFlip;
    O.PushBox_MoveBy = pol_BoxMoveBy;

    O.Switch_CanToggle = pol_SwitchCanToggle;
    O.Switch_Toggle = pol_SwitchToggle;
    O.Chest_IsOpen = pol_ChestIsOpen;
    O.Chest_GetLockLevel = pol_ChestLockLevel;
    O.Chest_Open = pol_ChestOpen;
    O.OpenPickLock = pol_OpenPickLock;
    O.SavePedestal_Activate = pol_PedestalActivate;
    O.SaveKeyWentDown = pol_SaveKeyWentDown;
    O.Trigger_CanActivate = pol_TriggerCanActivate;
    O.Trigger_GetFlags = pol_TriggerFlags;
    O.Trigger_IsFull = pol_TriggerIsFull;
    O.Trigger_OnPressB = pol_TriggerPressB;
    O.Pickup_GetItemType = pol_PickupItem;
    O.Pickup_GetAmount = pol_PickupAmount;
    O.Pickup_IsCollected = pol_PickupCollected;
    O.Pickup_IsLaunching = pol_PickupLaunching;
    O.Pickup_IsTravelling = pol_PickupTravelling;
    O.Pickup_StartTravel = pol_PickupStartTravel;
    O.Pickup_SetCollected = pol_PickupSetCollected;
    O.Pickup_DoesVacuum = pol_PickupVacuums;
    O.IsHidden = pol_IsHidden;
    O.Breakaway_StartCollapse = pol_BreakawayCollapse;
    O.OpenQuestItemPopUp = pol_OpenQuestItemPopUp;
    O.CloseQuestItemPopUp = pol_CloseQuestItemPopUp;
    O.Trigger_UseItem = pol_TriggerUseItem;
    O.Trigger_EjectItems = pol_TriggerEjectItems;
    O.LaunchProjectile = pol_LaunchProjectile;
    O.IsDestructibleIntact = pol_DestructibleIntact;
    O.StartCinema = pol_StartCinema;
    O.StartConversation = pol_StartConversation;
    O.IsConversationParticipant = pol_IsConversationParticipant;
    O.AddExclamationMarker = pol_AddExclamationMarker;
    O.IsInActiveView = pol_IsInActiveView;
    O.CheckPlayerCrossing = pol_CheckPlayerCrossing;
    O.Wall_BlocksHoist = pol_WallBlocksHoist;
    O.IsHoistable = pol_IsHoistable;
    O.StartAttachedEffect = pol_StartAttachedEffect;
    O.StopEffect = pol_StopEffect;
    O.FlashPickupLight = pol_FlashPickupLight;
    O.SendToGlobals = pol_SendToGlobals;
    O.OpenInfoMessage = pol_OpenInfoMessage;
    return O;
}



interact_services pol_MakeInteractServices()
{
    interact_services S;
    S.CollectPickup = pol_CollectPickup;
    S.OpenPickLock = pol_InteractOpenPickLock;
    // A used save pedestal pauses the game on the save screen.
    S.OpenSaveGame = [] { g_PauseMgr.OpenSaveGame(); };
    return S;
}

const push_box_player_hooks s_PolPushBoxPlayer = {pol_ReleasePlayer};
} // namespace

void worldlinks_ToggleSwitch(object* p)
{
    if (Switch* s = worldlinks_As<Switch>(p, SWITCH_TYPE))
        s->Toggle();
}

void worldlinks_InstallPlayerObjects()
{
    // A death reloads the last saved state; a running cinema holds the player.
    static wemble_world s_PolWorld;
    s_PolWorld = wembleworld_Get();
    s_PolWorld.RequestRestoreState = RequestRestoreState;
    s_PolWorld.IsCinemaRunning = pol_IsCinemaRunning;
    wembleworld_Set(&s_PolWorld);
    // The HUD's markers are pooled rigid instances.
    g_Hud.SetMarkerHost(rigid_GetMarkerHost());
    static wemble_objects s_PolObjects;
    s_PolObjects = pol_MakeWembleObjects();
    wembleobjects_Set(&s_PolObjects);
    push_box_SetPlayerHooks(&s_PolPushBoxPlayer);
    wemblerope_SetHooks(&s_PolRope);
    static const interact_services s_PolInteract = pol_MakeInteractServices();
    interact_SetServices(&s_PolInteract);
    picklock_services PickLock;
    PickLock.GetChest = pol_PickLockGetChest;
    PickLock.OpenChest = pol_PickLockOpenChest;
    PickLock.FireEffect = pol_PickLockEffect;
    picklock_SetServices(&PickLock);
}
