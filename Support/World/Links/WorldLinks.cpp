// The world objects' answers to the trigger scripts, projectiles, internals,
// rigid-hosted effects and props, and the inventory's notices.
#include "Support/World/Links/WorldLinks.h"

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/UIFXMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/TreasureChest/TreasureChest.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/WebWall/WebWall.h"

namespace
{
// The mine cart: the internals ask whether the player rides; trigger scripts start a ride.
qbool wl_PlayerRidesMineCart()
{
    const wemble* w = wemble_Player();
    return (w && w->m_bOnMineCart) ? TRUE : FALSE;
}
void wl_StartMineCartRide(s32 Ride)
{
    if (wemble* w = wemble_Player())
        w->StartMineCartRide(Ride);
}
internal_hooks wl_MakeInternalHooks()
{
    internal_hooks H;
    H.PlayerRidesMineCart = wl_PlayerRidesMineCart;
    return H;
}

//------------------------------------------------------------------------------
// What the trigger scripts reach: switches, push boxes, web walls and the player.

qbool wl_IsSwitchOn(object* p)
{
    const Switch* s = worldlinks_As<Switch>(p, SWITCH_TYPE);
    return s ? s->IsOn() : FALSE;
}
qbool wl_PushBoxOrientation(object* p, radian3* pOut)
{
    push_box* b = worldlinks_As<push_box>(p, PUSH_BOX_TYPE_ID);
    if (!b || !pOut)
        return FALSE;
    b->GetRenderOrientation(&pOut->Pitch, &pOut->Yaw, &pOut->Roll);
    return TRUE;
}
void wl_CutWeb(object* p, const vector3& At)
{
    if (web_wall* w = worldlinks_As<web_wall>(p, WEB_WALL_TYPE_ID))
        w->Cut(At);
}
void wl_DetachPushBox()
{
    if (wemble* w = wemble_Player())
        w->PushBox_AutoDetach();
}
// Script natives start cinemas at once (the cinema may refuse or queue).
void wl_StartCinemaObject(object* pCinema) { cinema::Start(pCinema); }

//------------------------------------------------------------------------------
// What projectiles reach: switches a rock may trip, the player's pad and
// attack levels.

qbool wl_RockCanTrigger(object* p)
{
    const Switch* s = worldlinks_As<Switch>(p, SWITCH_TYPE);
    return (s && (s->GetFlags() & SWITCH_ROCK_CAN_TRIGGER)) ? TRUE : FALSE;
}
void wl_Rumble(s32 Pulse, f32 Strength)
{
    if (wemble* w = wemble_Player())
        w->m_Sounds.Rumble(Pulse, Strength);
}
f32 wl_AreaJumpAttackLevel()
{
    const wemble* w = wemble_Player();
    return w ? w->GetAreaJumpAttackLevel() : 0.0f;
}
f32 wl_JumpAttackLevel()
{
    const wemble* w = wemble_Player();
    return w ? w->GetJumpAttackLevel() : 0.0f;
}

// The player's jump attacks (projectiles 23 and 24): the staff's area jump
// while the staff is in use, the sword's jump while the sword is.
qbool wl_StaffAreaAttack()
{
    const wemble* w = wemble_Player();
    return (w && w->m_bUsingStaff) ? TRUE : FALSE;
}
qbool wl_JumpAttack()
{
    const wemble* w = wemble_Player();
    return (w && w->m_bUsingGlinder) ? TRUE : FALSE;
}

// A character's heading is the yaw its animation player faces.
qbool wl_AnimHeading(object* p, f32* pYaw)
{
    if (!p || !p->IsCharacter() || !pYaw)
        return FALSE;
    const char_anim_player* pPlayer = static_cast<CharacterObject*>(p)->GetAnimPlayer();
    if (!pPlayer)
        return FALSE;
    *pYaw = pPlayer->m_Yaw;
    return TRUE;
}


// Effects hosted by pickups, switches and chests (rigid instances underneath)
// learn whether the host is hidden and which animation player carries its bones.
bool wl_FxHostQuery(object* pHost, fx_rigid_host& Out)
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

// The props' ribbon trails are the swoosh manager's. A prop passes a second
// value that the manager's ribbons have no place for: it is dropped here.
s32 wl_SwooshAdd(s32 MaxPoints, f32, u32 Colour, const char* pTexture, f32 HeadAlpha, f32 TailAlpha, s32 bAdditive)
{
    return g_SwooshMgr.AddSwoosh(MaxPoints, qcolor(Colour), pTexture, HeadAlpha, TailAlpha, bAdditive ? TRUE : FALSE);
}
void wl_SwooshPoint(s32 Swoosh, const vector3& Top, const vector3& Bottom) { g_SwooshMgr.AddPoint(Swoosh, Top, Bottom); }
void wl_SwooshRemove(s32 Swoosh) { g_SwooshMgr.RemoveSwoosh(Swoosh); }
const prop_swoosh_services s_WlPropSwoosh = {wl_SwooshAdd, wl_SwooshPoint, wl_SwooshRemove};

//------------------------------------------------------------------------------
// The inventory's notices.

// "Wemble_LevelUp" fired at the player's position and then carried on its root bone.
void wl_LevelUpEffect()
{
    wemble* w = wemble_Player();
    if (!w)
        return;
    const vector3 At = w->GetPosition();
    const radian3 Zero(0.0f, 0.0f, 0.0f);
    const vector3 One(1.0f, 1.0f, 1.0f);
    const guid g = fx_object::FireAndForget("Wemble_LevelUp", &At, &Zero, &One);
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    if (!p || p->GetType() != FX_OBJECT_TYPE)
        return;
    fx_object* f = static_cast<fx_object*>(p);
    f->SetHost(w->GetGuid());
    f->SetHostPart("Wemble_Dummy_Root");
}

// A screen effect over the HUD at a point of the 640x480 virtual screen.
void wl_ScreenEffect(const char* pName, s32 X, s32 Y)
{
    const vector2 At(static_cast<f32>(ui_VirtualToScreenX(X)), static_cast<f32>(ui_VirtualToScreenY(Y)));
    g_UIFXMgr.AddEffect(pName, At, 1);
}

void wl_QuestLogNotice() { g_Hud.StartQuestLogNotice(); }

// Message 21 ("Quest Completed") to the level's globals object, which hands it
// to the AI links; the quest id travels as the message's name.
void wl_QuestCompleted(const char* pQuestId)
{
    if (!g_pGlobals)
        return;
    obj_message Msg;
    Msg.type = MSG_QUEST_COMPLETED;
    Msg.guid = 0;
    Msg.SetName(pQuestId);
    g_ObjMgr.SendMessage(g_pGlobals->GetGuid(), &Msg);
}

} // namespace

void worldlinks_InstallObjects()
{
    // The defaults (info overlay, rumble) stay; the level's scripts and the
    // application add their own answers after these.
    static trigger_world_hooks s_WlTrigger;
    s_WlTrigger = trigger_GetWorldHooks();
    s_WlTrigger.pIsSwitchOn = wl_IsSwitchOn;
    s_WlTrigger.pPushBoxOrientation = wl_PushBoxOrientation;
    s_WlTrigger.pCutWeb = wl_CutWeb;
    s_WlTrigger.pDetachPushBox = wl_DetachPushBox;
    s_WlTrigger.pStartMineCartRide = wl_StartMineCartRide;
    s_WlTrigger.pStartCinema = wl_StartCinemaObject;
    trigger_SetWorldHooks(&s_WlTrigger);
    static projectile_hooks s_WlProjectile;
    s_WlProjectile = projectile_GetHooks();
    s_WlProjectile.RockCanTrigger = wl_RockCanTrigger;
    s_WlProjectile.ToggleSwitch = worldlinks_ToggleSwitch;
    s_WlProjectile.Rumble = wl_Rumble;
    s_WlProjectile.GetAreaJumpAttackLevel = wl_AreaJumpAttackLevel;
    s_WlProjectile.GetJumpAttackLevel = wl_JumpAttackLevel;
    s_WlProjectile.IsStaffAreaAttack = wl_StaffAreaAttack;
    s_WlProjectile.IsJumpAttack = wl_JumpAttack;
    s_WlProjectile.GetAnimHeading = wl_AnimHeading;
    projectile_SetHooks(&s_WlProjectile);
    static const internal_hooks s_WlInternal = wl_MakeInternalHooks();
    internal_SetHooks(&s_WlInternal);
    fx_object_SetRigidHostQuery(wl_FxHostQuery);
    prop_SetSwooshServices(&s_WlPropSwoosh);
}

void worldlinks_InstallInventoryNotices()
{
    static wemble_inventory_hooks s_WlInventory;
    s_WlInventory = wembleinv_GetHooks();
    s_WlInventory.StartLevelUpEffect = wl_LevelUpEffect;
    s_WlInventory.StartScreenEffect = wl_ScreenEffect;
    s_WlInventory.StartQuestLogNotice = wl_QuestLogNotice;
    s_WlInventory.SendQuestCompleted = wl_QuestCompleted;
    wembleinv_SetHooks(&s_WlInventory);
}
