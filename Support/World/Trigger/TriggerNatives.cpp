// Script module "trigger": the natives a trigger's script class calls (the
// running trigger is the first argument word), its actions on the trigger's
// target objects and the actions by object name that level classes call too.
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// Turns script calls into actions on the running trigger, on the objects it targets, and on
// objects found by name. A native reads the running trigger from word 0 through trignat_Self and
// its own arguments from word 1 up, then calls the trigger, loops over its target guids, or passes
// on to a by-name function that level code can also call. Effects that belong to other systems go
// through one replaceable table of function pointers. The static script_native objects at the end
// tie script names and signatures to these functions.
void trignat_DefaultInfoMessage(const qwchar* pTitle, const qwchar* pText, qbool bDone)
{
    g_infoOverlay.OpenMessage(pTitle, pText, bDone);
}
void trignat_DefaultStartCinema(object* pCinema) { cinema::RequestStart(pCinema); }
void trignat_DefaultRumble(s32 Pulse, f32 Strength)
{
    // Rumble needs a live player object, so without one the request is dropped.
    if (g_pWemble)
        g_pWemble->m_Sounds.Rumble(Pulse, Strength);
}
trigger_world_hooks trignat_Defaults()
{
    // Starts from an empty table, so the entries not assigned below stay null; that is why the
    // callers of the web, level end, mine cart and push box hooks test the pointer first.
    trigger_world_hooks H = {};
    H.pOpenInfoMessage = trignat_DefaultInfoMessage;
    H.pStartCinema = trignat_DefaultStartCinema;
    H.pRumble = trignat_DefaultRumble;
    return H;
}
// The live table, shared by the by-name functions and the natives in this module. It begins as the
// defaults and is replaced whole by trigger_SetWorldHooks.
trigger_world_hooks s_TriggerWorldHooks = trignat_Defaults();

// The running trigger: the first word of a trigger-module native.
trigger* trignat_Self(script_args& Args)
{
    // Word 0 may be empty or hold another kind of object, so the type id is compared before the
    // downcast. Callers get null in both cases and must test for it.
    object* p = static_cast<object*>(Args.Object(0));
    return (p && p->GetType() == TRIGGER_TYPE_ID) ? static_cast<trigger*>(p) : nullptr;
}

// First active object of the type whose name equals the text in any case.
object* trignat_FindActiveOfType(s32 Type, const char* pName)
{
    if (!pName || !pName[0])
        return nullptr;
    // The result is kept in a variable instead of returned from inside the loop, so that
    // EndTypeLoop runs on every path and gets the depth StartTypeLoop gave.
    object* pFound = nullptr;
    const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && !pFound; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        // A slot can yield no object, so the pointer is tested before its name is read. The first
        // match ends the loop through the !pFound condition.
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (p && q_stricmp(p->GetName(), pName) == 0)
            pFound = p;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return pFound;
}

// Finds an object of whatever type by name, so callers must check the type before they cast. An
// empty or null name gives null without asking the object manager. The flag decides whether
// deactivated objects count, which matters to callers that switch things on.
object* trignat_Lookup(const char* pName, bool bEvenIfDeactivated)
{
    if (!pName || !pName[0])
        return nullptr;
    return bEvenIfDeactivated ? g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName) : g_ObjMgr.LockObjectByName(pName);
}

rigid_instance* trignat_PlainRigid(object* p)
{
    // Accepts just the exact type id, so a class with its own id is turned down even if it derives
    // from rigid_instance. The dynamic_cast then covers an object that carries this id but is of
    // another class.
    return (p && p->GetType() == TRIGGER_TYPE_RIGID_INSTANCE) ? dynamic_cast<rigid_instance*>(p) : nullptr;
}

void trignat_SetAnimating(rigid_instance* p, qbool bOn)
{
    // The flag has to change before RefreshLogicSwitch, so that the refresh works from the new
    // state. The pointer must not be null; both callers test it first.
    p->SetInstanceFlag(RIGID_FLAG_ANIMATING, bOn);
    p->RefreshLogicSwitch();
}
} // namespace

void trigger_SetWorldHooks(const trigger_world_hooks* pHooks)
{
    // The table is copied, so the caller's struct need not outlive the call. Null puts the
    // defaults back. A partly filled table is not merged with them: entries left null there are
    // null here too.
    s_TriggerWorldHooks = pHooks ? *pHooks : trignat_Defaults();
}
Q_HOOK_TABLE(trigger_world_hooks);
// Refers to the live table, so a reference that is kept shows the new entries after the next
// trigger_SetWorldHooks.
const trigger_world_hooks& trigger_GetWorldHooks() { return s_TriggerWorldHooks; }
const trigger_world_hooks& trigger_GetDefaultWorldHooks()
{
    // A separate copy, built on the first call, that installed hooks do not alter. Code that wants
    // to override one entry can start from it.
    static const trigger_world_hooks s_Defaults = trignat_Defaults();
    return s_Defaults;
}

//------------------------------------------------------------------------------
// Actions by name.
void AddInvenItem(const char* pName, s32 Count)
{
    if (!pName)
        return;
    q_DebugMsg("Trigger: Added Inven %s, %d\n", pName, Count);
    // The inventory counts in floats, so the whole count is converted. A negative count is passed
    // on as it is.
    g_WembleInventory.AddItemCount(pName, static_cast<f32>(Count));
    // Courage is mirrored into two more counters: adding 5 adds 5 to all three items. The
    // comparison is case-sensitive, so "courage" changes the one item alone.
    if (std::strcmp(pName, "Courage") == 0)
    {
        g_WembleInventory.AddItemCount("CPTotal(DONOTUSE)", static_cast<f32>(Count));
        g_WembleInventory.AddItemCount("LevelingCP(DONOTUSE)", static_cast<f32>(Count));
    }
}

void EnableFog(qbool bOn)
{
    // The search starts at slot 0 and takes the first globals object it yields. When there is
    // none, the cast gives null and the call does nothing.
    s32 Slot = 0;
    object* p = g_ObjMgr.FindNextOfType(&Slot, TRIGGER_TYPE_GLOBALS);
    if (globals* pGlobals = dynamic_cast<globals*>(p))
        pGlobals->m_bFogEnabled = bOn ? TRUE : FALSE;
}

void SplitWeb(const char* pName)
{
    if (!pName)
        return;
    q_DebugMsg("Trigger: Split Web %s\n", pName);
    // Looks among active objects, unlike the enable and hide functions below, so a deactivated web
    // is left alone.
    object* p = trignat_Lookup(pName, false);
    if (!p || p->GetType() != TRIGGER_TYPE_WEB_WALL)
        return;
    q_DebugMsg("Trigger: Split Web called on %s\n", p->GetName());
    object* pPlayer = g_ObjMgr.LockObject(GetPlayerGuid());
    // The cut is made at the player's position, or at the web's own position when there is no
    // player object. With no hook installed the call ends after its log lines.
    if (s_TriggerWorldHooks.pCutWeb)
        s_TriggerWorldHooks.pCutWeb(p, pPlayer ? pPlayer->GetPosition() : p->GetPosition());
}

void PoofAwayRigidInstance(const char* pName)
{
    if (object* p = trignat_FindActiveOfType(TRIGGER_TYPE_RIGID_INSTANCE, pName))
        q_DebugMsg("Trigger: Found %s to poof\n", p->GetName());
}

void EnableFireFXAtVolume(const char* pName, qbool bOn)
{
    // Deactivated objects are included, so an effect can be addressed while it is off. A null or
    // empty name also ends in the failure branch, hence the "" in its message; past that point
    // pName is known to be valid.
    object* p = trignat_Lookup(pName, true);
    if (!p)
    {
        q_DebugMsg("Lock Object %s failed!\n", pName ? pName : "");
        return;
    }
    q_DebugMsg("Trigger: FX %s %s\n", pName, bOn ? "enabled" : "disabled");
    // The name may belong to another kind of object, and the static_cast below does no check of
    // its own, so the type id has to be tested first.
    if (p->GetType() != FX_OBJECT_TYPE)
        return;
    fx_object* pFx = static_cast<fx_object*>(p);
    if (bOn)
        pFx->Start();
    else
        pFx->Stop();
}

void EnableTriggerByName(const char* pName, qbool bOn)
{
    // A trigger that is deactivated must still be found here, or a script could not enable it by
    // name.
    object* p = trignat_Lookup(pName, true);
    if (!p)
    {
        q_DebugMsg("Lock Object %s failed!\n", pName ? pName : "");
        return;
    }
    q_DebugMsg("Trigger: Trigger Enabled %s %s\n", pName, bOn ? "TRUE" : "FALSE");
    if (p->GetType() == TRIGGER_TYPE_ID)
        static_cast<trigger*>(p)->SetEnabled(bOn);
}

void HideRigidInstanceByName(const char* pName, qbool bHide)
{
    object* p = trignat_Lookup(pName, true);
    if (!p)
    {
        q_DebugMsg("Lock Object %s failed!\n", pName ? pName : "");
        return;
    }
    // Tests the class and not a type id, so objects derived from special_surfaces qualify as well.
    // Other objects are left unchanged without a message.
    special_surfaces* pSurf = dynamic_cast<special_surfaces*>(p);
    if (!pSurf)
        return;
    pSurf->SetHidden(bHide);
    // Collision follows visibility: hiding turns it off and showing turns it on, whatever it was
    // before. The surface is then marked so that the change is saved.
    pSurf->SetCollides(bHide ? FALSE : TRUE);
    pSurf->MarkForSaving();
    q_DebugMsg("Trigger: Hide Instance %s %s\n", pName, bHide ? "TRUE" : "FALSE");
}

//------------------------------------------------------------------------------
namespace
{
void trignat_AddInvenItem(script_args& Args) { AddInvenItem(Args.String(1), Args.Int(2)); }

void trignat_SetAttrMask(script_args& Args)
{
    // The script's signed word is reinterpreted bit for bit, so -1 sets all 32 bits, and
    // GetAttrMask hands the same pattern back.
    if (trigger* t = trignat_Self(Args))
        t->SetAttrMask(static_cast<u32>(Args.Int(1)));
}
void trignat_GetAttrMask(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    // Without a valid trigger the getter still returns a value, here 0, because its signature
    // promises one. The other getters below do likewise with false or 0.0.
    Args.ReturnInt(t ? static_cast<s32>(t->GetAttrMask()) : 0);
}
void trignat_SetUseInventory(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->SetUsesInven(Args.Bool(1));
}
void trignat_GetUseInventory(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    Args.ReturnBool(t && t->UsesInven());
}
void trignat_SetTriggered(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->SetTriggered(Args.Bool(1));
}
void trignat_GetWasTriggered(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    Args.ReturnBool(t && t->WasTriggered());
}
void trignat_SetOneTimeShot(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->SetOneTimeShot(Args.Bool(1));
}
void trignat_GetOneTimeShot(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    Args.ReturnBool(t && t->IsOneTimeShot());
}
void trignat_TimerIsRunning(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    Args.ReturnBool(t && t->IsTimerRunning());
}
void trignat_ResetTimer(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->ResetTimer();
}
void trignat_StartTimer(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->StartTimer();
}
void trignat_ReadTimer(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    Args.ReturnFloat(t ? t->ReadTimer() : 0.0f);
}
// Word 0 is not used, so this works whatever object calls it. The other by-name natives pass their
// arguments on in the same way.
void trignat_EnableFog(script_args& Args) { EnableFog(Args.Bool(1)); }

// Sends an activate message to the trigger's targets in list order. Deactivated targets are
// included, so a message can reach an object that is switched off. Guids that no longer resolve
// are skipped.
void trignat_SelsetSendMessage(script_args& Args)
{
    q_DebugMsg("SelsetSendMessage called\n");
    trigger* t = trignat_Self(Args);
    if (!t)
        return;
    for (s32 i = 0; i < t->GetTargetCount(); i++)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(t->GetTarget(i));
        if (!p)
            continue;
        q_DebugMsg("SelsetSendMessage found target object %s\n", p->GetName());
        // A fresh message is built for each target, so nothing a receiver changes in it reaches
        // the next one. The guid names the trigger as the sender.
        obj_message M;
        M.type = MSG_ACTIVATE;
        M.guid = t->GetGuid();
        p->OnMessage(&M);
    }
}

void trignat_SelsetSetAnimation(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    if (!t)
        return;
    const char* pAnim = Args.String(1);
    for (s32 i = 0; i < t->GetTargetCount(); i++)
    {
        rigid_instance* p = trignat_PlainRigid(g_ObjMgr.LockObjectEvenIfDeactivated(t->GetTarget(i)));
        // A target that is no plain rigid instance, or that does not accept the animation name, is
        // skipped with its looping and animating state untouched. The others are still handled.
        if (!p || !p->SetCurrAnimByName(pAnim))
            continue;
        p->SetLooping(Args.Bool(2));
        trignat_SetAnimating(p, TRUE);
    }
}

// The first target's current animation; "" (never no text) when none has one.
void trignat_SelsetGetAnimation(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    const char* pName = "";
    // The trigger pointer is tested first, so a missing trigger gives "" with no target read. The
    // loop ends at the first non-empty name.
    for (s32 i = 0; t && i < t->GetTargetCount() && !pName[0]; i++)
    {
        rigid_instance* p = trignat_PlainRigid(g_ObjMgr.LockObject(t->GetTarget(i)));
        // The animation record is checked before the current animation is asked for, since an
        // instance may have none.
        const anim_info* pInfo = (p && p->GetAnimRecord()) ? p->GetCurrAnimInfo() : nullptr;
        if (pInfo)
            pName = pInfo->Name;
    }
    Args.ReturnString(pName);
}

void trignat_SelsetEnableAnimation(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    // Pauses or resumes the targets without changing their current animation or looping, which
    // SelsetSetAnimation sets.
    for (s32 i = 0; t && i < t->GetTargetCount(); i++)
        if (rigid_instance* p = trignat_PlainRigid(g_ObjMgr.LockObjectEvenIfDeactivated(t->GetTarget(i))))
            trignat_SetAnimating(p, Args.Bool(1));
}

void trignat_SelsetTriggerDestructible(script_args& Args)
{
    trigger* t = trignat_Self(Args);
    for (s32 i = 0; t && i < t->GetTargetCount(); i++)
    {
        rigid_instance* p = trignat_PlainRigid(g_ObjMgr.LockObject(t->GetTarget(i)));
        // Destroyed targets are passed over, so calling this again does not destroy them twice.
        if (p && p->IsDestructible() && !p->IsDestroyed())
            p->SetDestroyed(TRUE, TRUE);
    }
}

void trignat_SplitWeb(script_args& Args) { SplitWeb(Args.String(1)); }
void trignat_PoofAwayRigidInstance(script_args& Args) { PoofAwayRigidInstance(Args.String(1)); }
void trignat_EnableFireFXAtVolume(script_args& Args) { EnableFireFXAtVolume(Args.String(1), Args.Bool(2)); }
void trignat_EnableTriggerByName(script_args& Args) { EnableTriggerByName(Args.String(1), Args.Bool(2)); }
void trignat_HideRigidInstanceByName(script_args& Args) { HideRigidInstanceByName(Args.String(1), Args.Bool(2)); }

void trignat_PlaySound(script_args& Args)
{
    if (trigger_GetSoundHooks().pPlay)
        trigger_GetSoundHooks().pPlay(Args.String(1));
}

// A sound word of 0 (no text) is a stop request.
void trignat_PlayLoopingSound(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->PlayLoopingSound(Args.Word(1) ? Args.String(1) : nullptr, Args.String(2), Args.Float(3));
}

void trignat_EndLevel(script_args&)
{
    // The default table has no entry for this, so the call does nothing until a game installs one.
    // The mine cart and push box natives below follow the same rule.
    if (s_TriggerWorldHooks.pEndLevel)
        s_TriggerWorldHooks.pEndLevel();
}
void trignat_StartMineCartRide(script_args& Args)
{
    if (s_TriggerWorldHooks.pStartMineCartRide)
        s_TriggerWorldHooks.pStartMineCartRide(Args.Int(1));
}
void trignat_AutoDetachPushBlock(script_args&)
{
    if (s_TriggerWorldHooks.pDetachPushBox)
        s_TriggerWorldHooks.pDetachPushBox();
}
void trignat_EjectItems(script_args& Args)
{
    if (trigger* t = trignat_Self(Args))
        t->EjectItems();
}
void trignat_ActivateLoadTrigger(script_args& Args) { ActivateLoadTriggerByName(Args.String(1)); }
void trignat_EnableUVAnimation(script_args& Args) { g_MaterialMgr.EnableUVAnimation(Args.String(1), Args.Bool(2)); }

// The first signature letter is the return type: v none, i whole number, b bool, f float, S text.
// The rest are the arguments after the trigger, so "vSi" returns nothing and reads text from word
// 1 and a whole number from word 2. A signature must agree with the Args calls in its function.
script_native s_TrigNat01("trigger", "AddInvenItem", "vSi", trignat_AddInvenItem);
script_native s_TrigNat02("trigger", "SetAttrMask", "vi", trignat_SetAttrMask);
script_native s_TrigNat03("trigger", "GetAttrMask", "i", trignat_GetAttrMask);
script_native s_TrigNat04("trigger", "SetUseInventory", "vb", trignat_SetUseInventory);
script_native s_TrigNat05("trigger", "GetUseInventory", "b", trignat_GetUseInventory);
script_native s_TrigNat06("trigger", "SetTriggered", "vb", trignat_SetTriggered);
script_native s_TrigNat07("trigger", "GetWasTriggered", "b", trignat_GetWasTriggered);
script_native s_TrigNat08("trigger", "SetOneTimeShot", "vb", trignat_SetOneTimeShot);
script_native s_TrigNat09("trigger", "GetOneTimeShot", "b", trignat_GetOneTimeShot);
script_native s_TrigNat10("trigger", "TimerIsRunning", "b", trignat_TimerIsRunning);
script_native s_TrigNat11("trigger", "ResetTimer", "v", trignat_ResetTimer);
script_native s_TrigNat12("trigger", "StartTimer", "v", trignat_StartTimer);
script_native s_TrigNat13("trigger", "ReadTimer", "f", trignat_ReadTimer);
script_native s_TrigNat14("trigger", "EnableFog", "vb", trignat_EnableFog);
script_native s_TrigNat15("trigger", "SelsetSendMessage", "v", trignat_SelsetSendMessage);
script_native s_TrigNat16("trigger", "SelsetSetAnimation", "vSb", trignat_SelsetSetAnimation);
script_native s_TrigNat17("trigger", "SelsetGetAnimation", "S", trignat_SelsetGetAnimation);
script_native s_TrigNat18("trigger", "SelsetEnableAnimation", "vb", trignat_SelsetEnableAnimation);
script_native s_TrigNat19("trigger", "SplitWeb", "vS", trignat_SplitWeb);
script_native s_TrigNat20("trigger", "PoofAwayRigidInstance", "vS", trignat_PoofAwayRigidInstance);
script_native s_TrigNat21("trigger", "EnableFireFXAtVolume", "vSb", trignat_EnableFireFXAtVolume);
script_native s_TrigNat22("trigger", "EnableTriggerByName", "vSb", trignat_EnableTriggerByName);
script_native s_TrigNat23("trigger", "HideRigidInstanceByName", "vSb", trignat_HideRigidInstanceByName);
script_native s_TrigNat24("trigger", "PlaySound", "vS", trignat_PlaySound);
script_native s_TrigNat25("trigger", "PlayLoopingSound", "vSSf", trignat_PlayLoopingSound);
script_native s_TrigNat26("trigger", "EndLevel", "v", trignat_EndLevel);
script_native s_TrigNat27("trigger", "StartMineCartRide", "vi", trignat_StartMineCartRide);
script_native s_TrigNat28("trigger", "AutoDetachPushBlock", "v", trignat_AutoDetachPushBlock);
script_native s_TrigNat29("trigger", "EjectItems", "v", trignat_EjectItems);
script_native s_TrigNat30("trigger", "ActivateLoadTrigger", "vS", trignat_ActivateLoadTrigger);
script_native s_TrigNat31("trigger", "EnableUVAnimation", "vSb", trignat_EnableUVAnimation);
script_native s_TrigNat32("trigger", "SelsetTriggerDestructible", "v", trignat_SelsetTriggerDestructible);
} // namespace
