// The program's connections between the world objects and their users.
#include "Apps/Tolvane/Program/WorldWiring.h"
#include "Apps/Tolvane/Program/EventWiring.h"

#include "Apps/Tolvane/AutoRun.h"
#include "Apps/Tolvane/Main.h"
#include "Apps/Tolvane/Program/PlayerGlow.h"
#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/Screens/Dialogs/dlg_PickLock.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"
#include "Support/Story/Levels/Upcliff/LevelUpcliff.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/Base/Music/MusicMgr.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Characters/Character/Character.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/Breakaway/Breakaway.h"
#include "Support/World/BoulderRun/BoulderRun.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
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
#include "Support/Render/Wall/Wall.h"
#include "Support/World/WebLine/WebLine.h"
#include "Support/World/WebWall/WebWall.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Hud/Hud.h"

wemble* program_Player()
{
    object* p = GetPlayer();
    return (p && p->GetType() == OBJECT_TYPE_PLAYER) ? static_cast<wemble*>(p) : nullptr;
}

namespace
{
//------------------------------------------------------------------------------
// Push boxes and the player.

push_box* wire_Box(object* p)
{
    return (p && p->GetType() == PUSH_BOX_TYPE_ID) ? static_cast<push_box*>(p) : nullptr;
}

// The box let the player go: the player drops it (only the box it holds) and idles.
void wire_ReleasePlayer(guid Box)
{
    wemble* w = program_Player();
    if (w && w->m_HeldPushBoxGuid && w->m_HeldPushBoxGuid == Box)
        w->PushBox_Exit();
}

s32 wire_BoxState(object* p)
{
    const push_box* b = wire_Box(p);
    return b ? b->GetState() : 0;
}
void wire_BoxRequest(object* p, s32 State)
{
    if (push_box* b = wire_Box(p))
        b->SetState(State);
}
f32 wire_BoxRadius(object* p)
{
    const push_box* b = wire_Box(p);
    return b ? b->GetRadius() : 50.0f;
}
f32 wire_BoxHalfWidth(object* p)
{
    const push_box* b = wire_Box(p);
    return b ? b->GetRadius() * b->GetScale().x : 50.0f;
}
s32 wire_BoxStack(object* p)
{
    push_box* b = wire_Box(p);
    return b ? b->CountStack(TRUE) : 1;
}
// The player's flag bits: 2 the box is out of use, 4 it is flipping.
u32 wire_BoxFlags(object* p)
{
    const push_box* b = wire_Box(p);
    if (!b)
        return 0u;
    return (b->IsDisabled() ? 2u : 0u) | (b->IsFlipping() ? 4u : 0u);
}
qbool wire_BoxSupport(object* p, const vector3& At)
{
    push_box* b = wire_Box(p);
    return b ? b->IsSupportedAt(At) : TRUE;
}
vector3 wire_BoxRest(object* p)
{
    const push_box* b = wire_Box(p);
    return b ? b->GetStartPosition() : (p ? p->GetPosition() : vector3(0.0f, 0.0f, 0.0f));
}
qbool wire_BoxDrop(object* p, const vector3& Direction, vector3* pOut)
{
    push_box* b = wire_Box(p);
    return (b && pOut) ? b->FindDropPoint(pOut, b->GetPosition(), Direction, TRUE) : FALSE;
}
void wire_BoxMoveTo(object* p, const vector3& To)
{
    if (push_box* b = wire_Box(p))
        b->MoveTo(To);
}
void wire_BoxFlip(object* p)
{
    if (push_box* b = wire_Box(p))
        b->Flip();
}
// The held box follows the player as far as its own collision allows.
void wire_BoxMoveBy(object* p, const vector3& Delta)
{
    if (push_box* b = wire_Box(p))
        b->MoveTo(b->GetPosition() + b->HandleMoveStepOver(Delta));
}

//------------------------------------------------------------------------------
// Ropes, chains and vines the player holds and climbs.

rope* wire_Rope(object* p) { return (p && p->GetType() == ROPE_TYPE_ID) ? static_cast<rope*>(p) : nullptr; }

s32 wire_RopePoints(object* p)
{
    const rope* r = wire_Rope(p);
    return r ? r->GetNumPoints() : 0;
}
vector3 wire_RopePoint(object* p, s32 Index)
{
    const rope* r = wire_Rope(p);
    if (!r)
        return p ? p->GetPosition() : vector3(0.0f, 0.0f, 0.0f);
    vector3 Out;
    return r->GetPointPosition(Out, Index);
}
void wire_RopeImpulse(object* p, const vector3& Impulse, s32 Index)
{
    if (rope* r = wire_Rope(p))
        r->ApplyImpulse(Impulse, Index);
}
void wire_RopeHold(object* p, s32 Index)
{
    if (rope* r = wire_Rope(p))
        r->SetGrab(Index);
}
qbool wire_RopeHoldable(object* p)
{
    const rope* r = wire_Rope(p);
    return r ? r->IsClimbable() : TRUE;
}
qbool wire_RopeHangs(object* p)
{
    const rope* r = wire_Rope(p);
    return r ? r->IsHanging() : TRUE;
}
s32 wire_RopeKind(object* p)
{
    const rope* r = wire_Rope(p);
    return r ? r->GetRopeType() : ROPE_ROPE;
}

const wemble_rope_hooks s_WireRope = {wire_RopePoints, wire_RopePoint, wire_RopeImpulse, wire_RopeHold,
                                      wire_RopeHoldable, wire_RopeHangs, wire_RopeKind};

//------------------------------------------------------------------------------
// The objects the player uses, collects and aims at. Each adapter checks the
// object's type before it casts, and answers neutrally for anything else.

template <class T>
T* wire_As(object* p, s32 Type)
{
    return (p && p->GetType() == Type) ? static_cast<T*>(p) : nullptr;
}

qbool wire_SwitchCanToggle(object* p)
{
    const Switch* s = wire_As<Switch>(p, SWITCH_TYPE);
    return s ? s->CanToggle() : TRUE;
}
void wire_SwitchToggle(object* p)
{
    if (Switch* s = wire_As<Switch>(p, SWITCH_TYPE))
        s->Toggle();
}
qbool wire_ChestIsOpen(object* p)
{
    const treasure_chest* c = wire_As<treasure_chest>(p, TREASURE_CHEST_TYPE);
    return c ? c->IsOpen() : FALSE;
}
// The player asks the lock level first (a trapped chest's number of trap
// gadgets: above 0 the lock-pick page decides), so opening is plain opening,
// also when the page reports a won lock.
s32 wire_ChestLockLevel(object* p)
{
    const treasure_chest* c = wire_As<treasure_chest>(p, TREASURE_CHEST_TYPE);
    return c ? c->GetTrapGadgets() : 0;
}
void wire_ChestOpen(object* p)
{
    treasure_chest* c = wire_As<treasure_chest>(p, TREASURE_CHEST_TYPE);
    if (c && !c->IsOpen())
        c->Open();
}
// The pause manager's lock-pick page for the chest the player is working.
void wire_OpenPickLock(guid Chest)
{
    if (treasure_chest* c = wire_As<treasure_chest>(Chest ? g_ObjMgr.LockObject(Chest) : nullptr, TREASURE_CHEST_TYPE))
        picklock_Open(c->GetGuid());
}
// A trapped chest used from a script or the player: the same page.
void wire_InteractOpenPickLock(treasure_chest* pChest)
{
    if (pChest)
        picklock_Open(pChest->GetGuid());
}
// The lock-pick page's chest: the one the player is working, found again by its GUID.
treasure_chest* wire_PickLockChest()
{
    const guid g = picklock_GetCurrentChest();
    return wire_As<treasure_chest>(g ? g_ObjMgr.LockObject(g) : nullptr, TREASURE_CHEST_TYPE);
}
bool wire_PickLockGetChest(picklock_chest* pOut)
{
    const treasure_chest* c = wire_PickLockChest();
    if (!c)
        return false;
    pOut->Gadgets = c->GetTrapGadgets();
    pOut->Time = c->GetTrapTime();
    pOut->DamageType = c->GetTrapDamageType();
    pOut->Position = const_cast<treasure_chest*>(c)->GetPosition();
    return true;
}
void wire_PickLockOpenChest()
{
    if (treasure_chest* c = wire_PickLockChest())
        if (!c->IsOpen())
            c->Open();
}
void wire_PickLockEffect(const char* pName, const vector3& Position, const radian3& Orientation, f32 Scale)
{
    const vector3 Scale3(Scale, Scale, Scale);
    fx_object::FireAndForget(pName, &Position, &Orientation, &Scale3);
}
// A save pedestal takes the use only when a raw input bound to control-map
// slot 3, 8 or 9 went down (as the control map's devices report it, so a
// recorded run presses it too).
qbool wire_SaveKeyWentDown()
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
void wire_PedestalActivate(object* p, const vector3& Position, f32 Yaw)
{
    if (save_pedestal* s = wire_As<save_pedestal>(p, SAVE_PEDESTAL_TYPE))
        s->Use(Position, Yaw);
}
qbool wire_TriggerCanActivate(object* p, const vector3& PlayerPosition)
{
    trigger* t = wire_As<trigger>(p, TRIGGER_TYPE_ID);
    return t ? t->CanActivate(PlayerPosition) : TRUE;
}
u32 wire_TriggerFlags(object* p)
{
    const trigger* t = wire_As<trigger>(p, TRIGGER_TYPE_ID);
    return t ? t->GetFlags() : 0u;
}
qbool wire_TriggerIsFull(object* p)
{
    const trigger* t = wire_As<trigger>(p, TRIGGER_TYPE_ID);
    return t ? t->IsFull() : FALSE;
}
void wire_TriggerPressB(object* p)
{
    if (trigger* t = wire_As<trigger>(p, TRIGGER_TYPE_ID))
        t->PressB();
}
s32 wire_PickupItem(object* p)
{
    const pickup* k = wire_As<pickup>(p, PICKUP_TYPE);
    return k ? k->GetItemType() : 0;
}
f32 wire_PickupAmount(object* p)
{
    const pickup* k = wire_As<pickup>(p, PICKUP_TYPE);
    return k ? k->GetAmount() : 0.0f;
}
qbool wire_PickupCollected(object* p)
{
    const pickup* k = wire_As<pickup>(p, PICKUP_TYPE);
    return k ? k->IsCollected() : FALSE;
}
qbool wire_PickupLaunching(object* p)
{
    const pickup* k = wire_As<pickup>(p, PICKUP_TYPE);
    return k ? k->IsLaunched() : FALSE;
}
qbool wire_PickupTravelling(object* p)
{
    const pickup* k = wire_As<pickup>(p, PICKUP_TYPE);
    return (k && (k->GetFlags() & PICKUP_TRAVELLING)) ? TRUE : FALSE;
}
void wire_PickupStartTravel(object* p)
{
    if (pickup* k = wire_As<pickup>(p, PICKUP_TYPE))
        k->StartTravel();
}
void wire_PickupSetCollected(object* p, qbool bCollected)
{
    if (pickup* k = wire_As<pickup>(p, PICKUP_TYPE))
        k->SetCollected(bCollected);
}
// The "DoesVacuum" property (on by default).
qbool wire_PickupVacuums(object* p)
{
    const pickup* k = wire_As<pickup>(p, PICKUP_TYPE);
    return (!k || (k->GetFlags() & PICKUP_VACUUM)) ? TRUE : FALSE;
}
// The hidden flag of the types built on the special surfaces (pickups, push
// boxes and the other rigid instances); other objects are never hidden.
qbool wire_IsHidden(object* p)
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
void wire_BreakawayCollapse(object* p)
{
    if (breakaway* b = wire_As<breakaway>(p, BREAKAWAY_TYPE))
        b->StartCollapse();
}
// The quest-item pop-up's hand-over and hand-back.
// The player uses an item trigger that is not full: the pause manager opens
// his quest-item pop-up for it.
void wire_OpenQuestItemPopUp(guid Trigger)
{
    g_PauseMgr.OpenQuestItemPopUp(u32(Trigger), u32(Trigger >> 32));
}
void wire_CloseQuestItemPopUp(quest_item_popup* pPopUp)
{
    if (pPopUp)
        pPopUp->Close();
    g_PauseMgr.CloseQuestItemPopUp();
}
void wire_TriggerUseItem(object* p, s32 Item)
{
    if (trigger* t = wire_As<trigger>(p, TRIGGER_TYPE_ID))
        t->UseItem(Item);
}
void wire_TriggerEjectItems(object* p)
{
    if (trigger* t = wire_As<trigger>(p, TRIGGER_TYPE_ID))
        t->EjectItems();
}
void wire_LaunchProjectile(s32 Type, guid Shooter, const vector3& From, const vector3& To)
{
    Projectile::Launch(Type, Shooter, From, To);
}
qbool wire_DestructibleIntact(object* p)
{
    const rigid_instance* r = wire_As<rigid_instance>(p, RIGID_INSTANCE_TYPE);
    return (r && r->IsDestructible() && !r->IsDestroyed()) ? TRUE : FALSE;
}
NPCObject* wire_Npc(object* p)
{
    return (p && p->GetType() == CHARACTER_NPC_TYPE && p->IsCharacter()) ? static_cast<NPCObject*>(p) : nullptr;
}
// The NPC's own conversation and cinema of its state controller.
qbool wire_NpcHasConversation(object* p)
{
    const NPCObject* n = wire_Npc(p);
    return n ? n->HasTriggeredConversation() : FALSE;
}
const char* wire_NpcConversation(object* p)
{
    const NPCObject* n = wire_Npc(p);
    const StateController* pSC = n ? n->GetStateController() : nullptr;
    return pSC ? pSC->GetTriggeredConversation().Get() : "NONE";
}
// An NPC offers its triggered cinema only while the cinema can still start:
// a finished one that does not repeat is no longer offered to the player.
guid wire_NpcCinema(object* p)
{
    NPCObject* n = wire_Npc(p);
    const guid Cinema = n ? n->GetTriggeredCinema(FALSE) : 0;
    return Cinema && cinema::CanStart(Cinema) ? Cinema : 0;
}
// "Fighting" is read as the NPC being a member of a group-combat manager now:
// the group its state controller joined for its combat state's target.
qbool wire_NpcFighting(object* p)
{
    const NPCObject* n = wire_Npc(p);
    const StateController* pSC = n ? n->GetStateController() : nullptr;
    return pSC ? pSC->IsInGroupCombat() : FALSE;
}
// The exclamation marker over a candidate: one of the HUD's pooled markers.
void wire_AddExclamationMarker(const vector3& Position, guid Object) { g_Hud.AddExclamationMarker(Position, Object); }
// In the active view: inside the frustum of active view 0 (every point while no view is active).
qbool wire_IsInActiveView(const vector3& Position)
{
    const view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    return (!pView || pView->PointInView(Position, VIEW_SPACE_WORLD)) ? TRUE : FALSE;
}
// A load trigger decides itself whether the step's segment crossed its middle;
// music and ambient-audio triggers whether it crossed their plane.
void wire_CheckPlayerCrossing(object* p, const vector3& From, const vector3& To)
{
    if (load_trigger* t = wire_As<load_trigger>(p, LOAD_TRIGGER_TYPE_ID))
        t->CheckCrossing(From, To);
    else if (music_trigger* m = wire_As<music_trigger>(p, MUSIC_TRIGGER_TYPE_ID))
        m->CheckPlayerCrossing(From, To);
    else if (ambient_audio_trigger* a = wire_As<ambient_audio_trigger>(p, AMBIENT_AUDIO_TRIGGER_TYPE_ID))
        a->CheckPlayerCrossing(From, To);
}

qbool wire_NpcControlled(object* p)
{
    const NPCObject* n = wire_Npc(p);
    return n ? n->IsStateControllerEnabled() : TRUE;
}
f32 wire_NpcHealth(object* p)
{
    const NPCObject* n = wire_Npc(p);
    return n ? n->GetHealthFraction() : 1.0f;
}
// A cinema moves the NPC, or it plays a cinema animation (flag 0x8000): the
// player may talk to it whichever way it faces.
qbool wire_NpcUnderCinemaControl(object* p)
{
    const NPCObject* n = wire_Npc(p);
    if (!n)
        return FALSE;
    if (n->GetCinemaControlDepth() > 0)
        return TRUE;
    const PhysController* pc = n->GetPhysController();
    const NPCAnimInfo* pAnim = pc ? pc->GetCurrentAnim() : nullptr;
    return (pAnim && (pAnim->m_Flags & 0x8000)) ? TRUE : FALSE;
}
// A rigid instance the player may lift: attribute bit 25, kept in step with its "Is Hoistable" flag.
qbool wire_IsHoistable(object* p)
{
    return (p && p->GetType() == RIGID_INSTANCE_TYPE && (p->GetAttrBits() & 0x2000000u)) ? TRUE : FALSE;
}
// A wall that applies to hoisting stands in the way of a hoist from A to B.
qbool wire_WallBlocksHoist(object* p, const vector3& A, const vector3& B, f32 Radius)
{
    wall* w = wire_As<wall>(p, WALL_TYPE_ID);
    return (w && (w->GetFlags() & WALL_APPLY_TO_HOISTING) && w->BlocksHoistPath(A, B, Radius)) ? TRUE : FALSE;
}
// The mine cart: the internals ask whether the player rides; trigger scripts start a ride.
qbool wire_PlayerRidesMineCart()
{
    const wemble* w = program_Player();
    return (w && w->m_bOnMineCart) ? TRUE : FALSE;
}
void wire_StartMineCartRide(s32 Ride)
{
    if (wemble* w = program_Player())
        w->StartMineCartRide(Ride);
}
internal_hooks wire_MakeInternalHooks()
{
    internal_hooks H;
    H.PlayerRidesMineCart = wire_PlayerRidesMineCart;
    return H;
}

//------------------------------------------------------------------------------
// What the trigger scripts reach: switches, push boxes, web walls, the player
// and the level's end.

qbool wire_IsSwitchOn(object* p)
{
    const Switch* s = wire_As<Switch>(p, SWITCH_TYPE);
    return s ? s->IsOn() : FALSE;
}
qbool wire_PushBoxOrientation(object* p, radian3* pOut)
{
    push_box* b = wire_Box(p);
    if (!b || !pOut)
        return FALSE;
    b->GetRenderOrientation(&pOut->Pitch, &pOut->Yaw, &pOut->Roll);
    return TRUE;
}
void wire_CutWeb(object* p, const vector3& At)
{
    if (web_wall* w = wire_As<web_wall>(p, WEB_WALL_TYPE_ID))
        w->Cut(At);
}
void wire_DetachPushBox()
{
    if (wemble* w = program_Player())
        w->PushBox_AutoDetach();
}
void wire_EndLevel() { RequestEndLevel(); }
// Script natives and the player start cinemas at once (the cinema may refuse or queue).
void wire_StartCinemaObject(object* pCinema) { cinema::Start(pCinema); }
void wire_StartCinema(guid Cinema) { cinema::Start(Cinema ? g_ObjMgr.LockObject(Cinema) : nullptr); }
void wire_StartConversation(const char* pName) { g_ConversationMgr.StartConversation(pName); }
qbool wire_IsConversationParticipant(guid Object) { return g_ConversationMgr.IsParticipant(Object); }
// The NPC debug overlay's shot number of the active cinema.
s32 wire_ActiveCinemaShot()
{
    const cinema* p = cinema::Lock(cinema::GetActiveCinema());
    return p ? p->m_CurrentShot : -1;
}

// The defaults (info overlay, rumble) stay; the rest are filled in.
trigger_world_hooks wire_MakeTriggerHooks()
{
    trigger_world_hooks H = trigger_GetWorldHooks();
    H.pIsSwitchOn = wire_IsSwitchOn;
    H.pPushBoxOrientation = wire_PushBoxOrientation;
    H.pCutWeb = wire_CutWeb;
    H.pDetachPushBox = wire_DetachPushBox;
    H.pEndLevel = wire_EndLevel;
    H.pStartMineCartRide = wire_StartMineCartRide;
    H.pStartCinema = wire_StartCinemaObject;
    H.pSetGasBurstParameters = fennport_SetGasBurstParameters;
    return H;
}

// The harbour level's gas poisons the player; its barrels ride plates unless carried.
void wire_PoisonPlayer(f32 Seconds, f32 Strength)
{
    if (wemble* w = program_Player())
    {
        w->m_bIsPoisoned = 1;
        w->m_fPoisonTime = Seconds;
        w->m_fPoisonDamage = Strength;
    }
}
qbool wire_PlayerInWater()
{
    const wemble* w = program_Player();
    return (w && w->m_bInWater) ? TRUE : FALSE;
}
// The pass's falling rocks: projectiles of their own type, with no owner.
void wire_LaunchRock(const vector3& From, const vector3& To) { Projectile::LaunchByName("Falling Rock", 0, From, To); }
qbool wire_PlayerInCinema()
{
    const wemble* w = program_Player();
    return (w && w->m_bUnderCinemaControl) ? TRUE : FALSE;
}
// The dragon chapter's narrated page turn: everything stops, the movie plays
// through the front end's movie loop, everything comes back.
void wire_VarnoxPageTurn()
{
    eng_SetBackColor(0xFF000000u);
    eng_PageFlip();
    eng_PageFlip();
    g_AIManager.ReleaseLinkNameList();
    g_LayerMgr.Suspend(TRUE);
    g_MusicMgr.Stop();
    g_AudioMgr.PauseAll();
    g_SubtitleMgr.LoadSubTitles("PageTurns_SubTitles.bin");
    g_SubtitleMgr.PlaySubTitle(VARNOX_PAGE_TURN_LINE, 0.0f, 0);
    const qbool bPlayed = g_FrontEndMgr.PlayMovie(VARNOX_PAGE_TURN_MOVIE, TRUE, 320);
    autorun_OnLevelMovie(VARNOX_PAGE_TURN_MOVIE, bPlayed != FALSE);
    g_SubtitleMgr.StopSubTitle();
    g_SubtitleMgr.UnloadSubTitles();
    g_SubtitleMgr.LoadSubTitles("CH_09_Varnox_SubTitles.bin");
    g_LayerMgr.Suspend(FALSE);
    g_AudioMgr.ResumeAll();
    g_MusicMgr.Resume();
    eng_PageFlip();
    eng_PageFlip();
}
qbool wire_PlayerSlides()
{
    const wemble* w = program_Player();
    return (w && w->IsOnSlideSurface()) ? TRUE : FALSE;
}
qbool wire_PlayerCarries(guid Object)
{
    const wemble* w = program_Player();
    return (w && Object && w->m_bHoistCarrying && w->m_HoistGuid == Object) ? TRUE : FALSE;
}

//------------------------------------------------------------------------------
// What projectiles reach: switches a rock may trip, the player's pad and
// attack levels.

qbool wire_RockCanTrigger(object* p)
{
    const Switch* s = wire_As<Switch>(p, SWITCH_TYPE);
    return (s && (s->GetFlags() & SWITCH_ROCK_CAN_TRIGGER)) ? TRUE : FALSE;
}
void wire_Rumble(s32 Pulse, f32 Strength)
{
    if (wemble* w = program_Player())
        w->m_Sounds.Rumble(Pulse, Strength);
}
f32 wire_AreaJumpAttackLevel()
{
    const wemble* w = program_Player();
    return w ? w->GetAreaJumpAttackLevel() : 0.0f;
}
f32 wire_JumpAttackLevel()
{
    const wemble* w = program_Player();
    return w ? w->GetJumpAttackLevel() : 0.0f;
}

// The player's jump attacks (projectiles 23 and 24): the staff's area jump
// while the staff is in use, the sword's jump while the sword is.
qbool wire_StaffAreaAttack()
{
    const wemble* w = program_Player();
    return (w && w->m_bUsingStaff) ? TRUE : FALSE;
}
qbool wire_JumpAttack()
{
    const wemble* w = program_Player();
    return (w && w->m_bUsingGlinder) ? TRUE : FALSE;
}

// A character's heading is the yaw its animation player faces; an NPC's
// target is its state controller's.
qbool wire_AnimHeading(object* p, f32* pYaw)
{
    if (!p || !p->IsCharacter() || !pYaw)
        return FALSE;
    const char_anim_player* pPlayer = static_cast<CharacterObject*>(p)->GetAnimPlayer();
    if (!pPlayer)
        return FALSE;
    *pYaw = pPlayer->m_Yaw;
    return TRUE;
}
guid wire_NpcTarget(object* p)
{
    const NPCObject* n = wire_Npc(p);
    return n ? n->GetTargetGuid() : 0;
}

const projectile_hooks s_WireProjectile = {wire_RockCanTrigger,   wire_SwitchToggle,     wire_Rumble,
                                           wire_AreaJumpAttackLevel, wire_JumpAttackLevel, wire_StaffAreaAttack,
                                           wire_JumpAttack,       wire_AnimHeading,      wire_NpcTarget,
                                           eventwire_GeneratePain};

// The non-player characters hear the player while it makes noise.
qbool wire_PlayerMakesNoise(object* p)
{
    const wemble* w = (p && p->GetType() == OBJECT_TYPE_PLAYER) ? static_cast<const wemble*>(p) : nullptr;
    return w ? w->IsMakingNoise() : FALSE;
}

// Effects hosted by pickups, switches and chests (rigid instances underneath)
// learn whether the host is hidden and which animation player carries its bones.
bool wire_FxHostQuery(object* pHost, fx_rigid_host& Out)
{
    if (rigid_FxHostQuery(pHost, Out))
        return true;
    if (!pHost)
        return false;
    const s32 Type = pHost->GetType();
    if (Type != PICKUP_TYPE && Type != SWITCH_TYPE && Type != TREASURE_CHEST_TYPE)
        return false;
    rigid_instance* p = static_cast<rigid_instance*>(pHost);
    Out.bHidden = p->IsHidden() != FALSE;
    Out.pAnimPlayer = p->AnimDataAvailable() ? p->GetAnimPlayer() : nullptr;
    return true;
}

// A pickup that reached the player: the player credits it (and marks it
// collected); with no player the inventory takes its item and amount.
void wire_CollectPickup(pickup* pPickup)
{
    if (!pPickup)
        return;
    if (wemble* w = program_Player())
    {
        w->CollectPickup(pPickup);
        return;
    }
    const qstring Name = pPickup->GetTypeName();
    g_WembleInventory.AddItemCount(Name.Get(), pPickup->GetAmount());
    pPickup->SetCollected(TRUE);
}

// An effect that stays on its host until stopped.
guid wire_StartAttachedEffect(const char* pName, guid Host)
{
    return fx_object::FireAndForgetAttached(pName, Host, nullptr, nullptr, nullptr, FALSE);
}
void wire_StopEffect(guid Effect)
{
    if (fx_object* f = wire_As<fx_object>(Effect ? g_ObjMgr.LockObject(Effect) : nullptr, FX_OBJECT_TYPE))
        f->StopEmitting();
}

//------------------------------------------------------------------------------
// The non-player characters' held props, broken shields and eel holes.

// A charged hit breaks an NPC's shield: the NPC hides it and forgets it.
void wire_DropShield(NPCObject* p)
{
    if (p)
        p->DropShield();
}

// The eels' dust where they move underground.
void wire_FireAndForget(const char* pName, const vector3& Position, const radian3& Orientation, const vector3& Scale)
{
    fx_object::FireAndForget(pName, &Position, &Orientation, &Scale);
}

prop* wire_Prop(guid G)
{
    return wire_As<prop>(G ? g_ObjMgr.LockObjectEvenIfDeactivated(G) : nullptr, PROP_TYPE);
}
// A hidden prop named after its geometry, "<name>.rgeom" from the "Props" folder.
guid wire_PropCreate(const char* pName)
{
    if (!pName || !pName[0])
        return 0;
    const guid G = g_ObjMgr.CreateObject(PROP_TYPE, 0);
    prop* p = wire_Prop(G);
    if (!p)
        return 0;
    p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | 1)); // objects keep a name only with bit 0
    p->SetName(pName);
    p->SetHidden(TRUE);
    p->SetGeometryName(g_RscMgr.MakePath(qfs("%s.rgeom", pName).Get(), "Props").Get());
    return G;
}
void wire_PropSetL2W(guid G, const matrix4& L2W)
{
    if (prop* p = wire_Prop(G))
        p->PropSetL2W(L2W);
}
void wire_PropShow(guid G, qbool bShow)
{
    if (prop* p = wire_Prop(G))
        p->SetHidden(bShow ? FALSE : TRUE);
}
qbool wire_PropIsHidden(guid G)
{
    const prop* p = wire_Prop(G);
    return p ? p->IsHidden() : TRUE;
}
void wire_PropEnableSwoosh(guid G, qbool bOn)
{
    if (prop* p = wire_Prop(G))
        p->EnableSwoosh(bOn);
}
void wire_PropStartSwoosh(guid G, s32 nPoints, f32 Seconds, u32 Colour, const char* pTexture)
{
    if (prop* p = wire_Prop(G))
        p->StartSwoosh(nPoints, Seconds, Colour, pTexture);
}
void wire_PropLightChannels(guid G, u8 Channels)
{
    if (prop* p = wire_Prop(G))
        p->SetLightChannels(Channels);
}
// The colour its render instance takes at the next draw.
void wire_PropTint(guid G, const qcolor& Colour)
{
    if (prop* p = wire_Prop(G))
        p->SetLightColor(Colour);
}
// The props' ribbon trails are the swoosh manager's. A prop passes a second
// value that the manager's ribbons have no place for: it is dropped here.
s32 wire_SwooshAdd(s32 MaxPoints, f32, u32 Colour, const char* pTexture, f32 HeadAlpha, f32 TailAlpha, s32 bAdditive)
{
    return g_SwooshMgr.AddSwoosh(MaxPoints, qcolor(Colour), pTexture, HeadAlpha, TailAlpha, bAdditive ? TRUE : FALSE);
}
void wire_SwooshPoint(s32 Swoosh, const vector3& Top, const vector3& Bottom) { g_SwooshMgr.AddPoint(Swoosh, Top, Bottom); }
void wire_SwooshRemove(s32 Swoosh) { g_SwooshMgr.RemoveSwoosh(Swoosh); }
const prop_swoosh_services s_WirePropSwoosh = {wire_SwooshAdd, wire_SwooshPoint, wire_SwooshRemove};

const npc_prop_hooks s_WireNpcProps = {wire_PropCreate,       wire_PropSetL2W,        wire_PropShow,
                                       wire_PropIsHidden,     wire_PropEnableSwoosh,  wire_PropStartSwoosh,
                                       wire_PropLightChannels, wire_PropTint};

eel_hole* wire_Hole(guid G) { return wire_As<eel_hole>(G ? g_ObjMgr.LockObject(G) : nullptr, EEL_HOLE_TYPE_ID); }
eel_colony* wire_Colony(guid G)
{
    return wire_As<eel_colony>(G ? g_ObjMgr.LockObject(G) : nullptr, EEL_COLONY_TYPE_ID);
}
void wire_HoleOccupy(guid Hole, guid Eel)
{
    if (eel_hole* h = wire_Hole(Hole))
        h->SetOccupant(Eel);
}
void wire_HoleVacate(guid Hole, guid Eel)
{
    if (eel_hole* h = wire_Hole(Hole))
        h->Vacate(Eel);
}
s32 wire_ColonyHoleCount(guid Colony)
{
    const eel_colony* c = wire_Colony(Colony);
    return c ? c->GetHoleCount() : 0;
}
guid wire_ColonyHole(guid Colony, s32 Index)
{
    const eel_colony* c = wire_Colony(Colony);
    return c ? c->GetHoleGuid(Index) : 0;
}
guid wire_ColonyNearestHole(guid Colony, const vector3& Point)
{
    const eel_colony* c = wire_Colony(Colony);
    return c ? c->NearestHole(Point, nullptr) : 0;
}
guid wire_ColonyPickFreeHole(guid Colony)
{
    const eel_colony* c = wire_Colony(Colony);
    return c ? c->PickFreeHole() : 0;
}
qbool wire_HoleIsFree(guid Hole)
{
    const eel_hole* h = wire_Hole(Hole);
    return h ? h->IsFree() : FALSE;
}
statecontroller_eel_hooks wire_MakeEelHooks()
{
    statecontroller_eel_hooks H;
    H.Occupy = wire_HoleOccupy;
    H.Vacate = wire_HoleVacate;
    H.HoleCount = wire_ColonyHoleCount;
    H.HoleGuid = wire_ColonyHole;
    H.NearestHole = wire_ColonyNearestHole;
    H.IsHoleFree = wire_HoleIsFree;
    H.PickFreeHole = wire_ColonyPickFreeHole;
    return H;
}

// The player's messages to the level's globals object (a pickup collected, a
// hit taken, the rope's messages).
void wire_SendToGlobals(obj_message* pMessage)
{
    if (!pMessage)
        return;
    qarray<s32> Types;
    Types.Append(GLOBALS_TYPE);
    g_ObjMgr.SendMessageToTypes(Types, pMessage);
}

// A pickup's first-time notice: the info overlay's message box (as the trigger
// scripts open it) with "Exit" and the "ui" text of the key, no done button.
void wire_OpenInfoMessage(const char* pKey)
{
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (!H.pOpenInfoMessage || !pKey)
        return;
    const qwchar* pText = g_StringMgr.GetString("ui", pKey);
    H.pOpenInfoMessage(u"Exit", pText ? pText : u"", FALSE);
}

// A courage pickup handed out by an NPC flashes the player's pickup light.
void wire_FlashPickupLight()
{
    if (wemble* w = program_Player())
        w->FlashPickupLight();
}

//------------------------------------------------------------------------------
// What the player asks of the objects around it.

wemble_objects wire_MakeWembleObjects()
{
    wemble_objects O = {};
    O.PushBox_GetState = wire_BoxState;
    O.PushBox_SetRequestedState = wire_BoxRequest;
    O.PushBox_GetRadius = wire_BoxRadius;
    O.PushBox_GetHalfWidth = wire_BoxHalfWidth;
    O.PushBox_GetStackCount = wire_BoxStack;
    O.PushBox_GetFlags = wire_BoxFlags;
    O.PushBox_HasSupport = wire_BoxSupport;
    O.PushBox_GetLastRestPosition = wire_BoxRest;
    O.PushBox_FindDropPoint = wire_BoxDrop;
    O.PushBox_MoveTo = wire_BoxMoveTo;
    O.PushBox_StartFlip = wire_BoxFlip;
    O.PushBox_MoveBy = wire_BoxMoveBy;

    O.Switch_CanToggle = wire_SwitchCanToggle;
    O.Switch_Toggle = wire_SwitchToggle;
    O.Chest_IsOpen = wire_ChestIsOpen;
    O.Chest_GetLockLevel = wire_ChestLockLevel;
    O.Chest_Open = wire_ChestOpen;
    O.OpenPickLock = wire_OpenPickLock;
    O.SavePedestal_Activate = wire_PedestalActivate;
    O.SaveKeyWentDown = wire_SaveKeyWentDown;
    O.Trigger_CanActivate = wire_TriggerCanActivate;
    O.Trigger_GetFlags = wire_TriggerFlags;
    O.Trigger_IsFull = wire_TriggerIsFull;
    O.Trigger_OnPressB = wire_TriggerPressB;
    O.Pickup_GetItemType = wire_PickupItem;
    O.Pickup_GetAmount = wire_PickupAmount;
    O.Pickup_IsCollected = wire_PickupCollected;
    O.Pickup_IsLaunching = wire_PickupLaunching;
    O.Pickup_IsTravelling = wire_PickupTravelling;
    O.Pickup_StartTravel = wire_PickupStartTravel;
    O.Pickup_SetCollected = wire_PickupSetCollected;
    O.Pickup_DoesVacuum = wire_PickupVacuums;
    O.IsHidden = wire_IsHidden;
    O.Breakaway_StartCollapse = wire_BreakawayCollapse;
    O.OpenQuestItemPopUp = wire_OpenQuestItemPopUp;
    O.CloseQuestItemPopUp = wire_CloseQuestItemPopUp;
    O.Trigger_UseItem = wire_TriggerUseItem;
    O.Trigger_EjectItems = wire_TriggerEjectItems;
    O.LaunchProjectile = wire_LaunchProjectile;
    O.IsDestructibleIntact = wire_DestructibleIntact;
    O.IsStateControllerEnabled = wire_NpcControlled;
    O.GetHealthFraction = wire_NpcHealth;
    O.Npc_HasTriggeredConversation = wire_NpcHasConversation;
    O.Npc_GetTriggeredConversation = wire_NpcConversation;
    O.Npc_GetTriggeredCinema = wire_NpcCinema;
    O.StartCinema = wire_StartCinema;
    O.StartConversation = wire_StartConversation;
    O.IsConversationParticipant = wire_IsConversationParticipant;
    O.Npc_IsUnderCinemaControl = wire_NpcUnderCinemaControl;
    O.AddExclamationMarker = wire_AddExclamationMarker;
    O.IsInActiveView = wire_IsInActiveView;
    O.Npc_IsFighting = wire_NpcFighting;
    O.CheckPlayerCrossing = wire_CheckPlayerCrossing;
    O.Wall_BlocksHoist = wire_WallBlocksHoist;
    O.IsHoistable = wire_IsHoistable;
    O.StartAttachedEffect = wire_StartAttachedEffect;
    O.StopEffect = wire_StopEffect;
    O.FlashPickupLight = wire_FlashPickupLight;
    O.SendToGlobals = wire_SendToGlobals;
    O.OpenInfoMessage = wire_OpenInfoMessage;
    return O;
}

interact_services wire_MakeInteractServices()
{
    interact_services S;
    S.CollectPickup = wire_CollectPickup;
    S.OpenPickLock = wire_InteractOpenPickLock;
    // A used save pedestal pauses the game on the save screen.
    S.OpenSaveGame = [] { g_PauseMgr.OpenSaveGame(); };
    return S;
}

const push_box_player_hooks s_WirePushBoxPlayer = {wire_ReleasePlayer};
} // namespace

void program_WireWorld()
{
    // The HUD's markers are pooled rigid instances.
    g_Hud.SetMarkerHost(rigid_GetMarkerHost());

    static const wemble_objects s_WireWembleObjects = wire_MakeWembleObjects();
    wembleobjects_Set(&s_WireWembleObjects);
    push_box_SetPlayerHooks(&s_WirePushBoxPlayer);
    wemblerope_SetHooks(&s_WireRope);
    static const interact_services s_WireInteract = wire_MakeInteractServices();
    interact_SetServices(&s_WireInteract);
    picklock_services PickLock;
    PickLock.GetChest = wire_PickLockGetChest;
    PickLock.OpenChest = wire_PickLockOpenChest;
    PickLock.FireEffect = wire_PickLockEffect;
    picklock_SetServices(&PickLock);
    static const trigger_world_hooks s_WireTrigger = wire_MakeTriggerHooks();
    trigger_SetWorldHooks(&s_WireTrigger);
    projectile_SetHooks(&s_WireProjectile);
    sense_SetPlayerNoiseQuery(wire_PlayerMakesNoise);
    static const internal_hooks s_WireInternal = wire_MakeInternalHooks();
    internal_SetHooks(&s_WireInternal);
    fx_object_SetRigidHostQuery(wire_FxHostQuery);
    aistate_hooks AIState;
    AIState.DropShield = wire_DropShield;
    AIState.FireAndForget = wire_FireAndForget;
    aistate_SetHooks(AIState);
    statecontroller_SetEelHooks(wire_MakeEelHooks());
    npc_SetPropHooks(&s_WireNpcProps);
    prop_SetSwooshServices(&s_WirePropSwoosh);
    program_WirePlayerGlow();
    NPCObject::s_pActiveShot = wire_ActiveCinemaShot;
    // A level's closing cue sequence ends the level as a trigger does.
    level_GetServices().EndLevel = wire_EndLevel;
    // The Glintfall mine cart ride answers the player's riding states.
    wemblecart_SetHooks(&minecart_PlayerHooks());
    static const fennport_env s_WireFennport = [] {
        fennport_env E = fennport_GetEnv();
        E.PoisonPlayer = wire_PoisonPlayer;
        E.IsCarried = wire_PlayerCarries;
        return E;
    }();
    fennport_SetEnv(&s_WireFennport);
    quillstead_SetInWaterHook(wire_PlayerInWater);
    static const upcliff_hooks s_WireUpcliff = {wire_LaunchRock, wire_PlayerInCinema};
    upcliff_SetHooks(&s_WireUpcliff);
    static const varnox_hooks s_WireVarnox = {wire_VarnoxPageTurn, wire_PlayerSlides};
    varnox_SetHooks(&s_WireVarnox);
}
