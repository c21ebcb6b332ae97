// Script module "tolvane": natives that are not methods of an object (the
// script arguments start at word 0). Names from scripts are only compared
// with object names; log lines carry them as arguments, never as formats.
#include "Support/World/Tolvane/TolvaneObj.h"

#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/Water/Water.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_wstring.h"

namespace
{
// Gives level scripts free functions that mostly look an object up by name, check what it is and
// then act on it or read it. Each native takes its arguments by index from script_args and is
// bound to a script name and signature by a static script_native object at the end of the
// namespace. Several reach other systems through the trigger_GetWorldHooks table, whose entries
// may be unset and are tested before use. After a failed lookup, natives with a result return 0,
// false or an empty string.
constexpr f32 TOLVANE_DEG_PER_RAD = 57.29578f;

object* tolv_Find(const char* pName, bool bEvenIfDeactivated)
{
    if (!pName || !pName[0])
        return nullptr;
    return bEvenIfDeactivated ? g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName) : g_ObjMgr.LockObjectByName(pName);
}

// Letter case is ignored and the first match in loop order wins. A find ends the loop through the
// !pFound test and not by a return, so EndTypeLoop still runs with the depth that StartTypeLoop
// gave.
object* tolv_FindActiveOfType(s32 Type, const char* pName)
{
    if (!pName || !pName[0])
        return nullptr;
    object* pFound = nullptr;
    const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && !pFound; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (p && q_stricmp(p->GetName(), pName) == 0)
            pFound = p;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return pFound;
}

// Brings a script number into the range of a u8 before the cast: 300 becomes 255 and -5 becomes 0.
f32 tolv_ClampColour(f32 v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

void tolv_InfoOverlay(script_args& Args)
{
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (!H.pOpenInfoMessage)
        return;
    // Both strings are named locals so that their text lasts through the hook call, which takes
    // raw pointers.
    const qwstring Title("Exit");
    const qwstring Text(Args.String(0));
    H.pOpenInfoMessage(Title.Get(), Text.Get(), FALSE);
}

// The named trigger, or null after the native's failure line.
trigger* tolv_FindTrigger(const char* pNative, const char* pName)
{
    object* p = tolv_Find(pName, false);
    if (!p)
    {
        q_DebugMsg("qsc_%s --- Object name not found\n", pNative);
        return nullptr;
    }
    // The type id has to match before the static_cast below, which checks nothing itself.
    if (p->GetType() != TRIGGER_TYPE_ID)
    {
        q_DebugMsg("qsc_%s --- Object found, but is not a trigger\n", pNative);
        return nullptr;
    }
    return static_cast<trigger*>(p);
}

void tolv_GetNTriggerContents(script_args& Args)
{
    // A missing trigger and an empty one both give 0; only the log tells them apart.
    trigger* t = tolv_FindTrigger("GetNTriggerContents", Args.String(0));
    Args.ReturnInt(t ? t->CountItems() : 0);
}

// The n-th held item's name; "" (never no text) when there is none.
void tolv_GetTriggerItem(script_args& Args)
{
    trigger* t = tolv_FindTrigger("GetTriggerItem", Args.String(0));
    Args.ReturnString(t ? t->GetItemName(Args.Int(1)) : "");
}

void tolv_IsSwitchOn(script_args& Args)
{
    object* p = tolv_Find(Args.String(0), false);
    if (!p)
    {
        q_DebugMsg("qsc_IsSwitchOn --- Object name not found\n");
        Args.ReturnInt(0);
        return;
    }
    // The hook takes a plain object, so the type is settled before the call. With no hook set the
    // answer is 0.
    if (p->GetType() != TRIGGER_TYPE_SWITCH)
    {
        q_DebugMsg("qsc_IsSwitchOn --- Object found, but is not a switch\n");
        Args.ReturnInt(0);
        return;
    }
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    Args.ReturnInt((H.pIsSwitchOn && H.pIsSwitchOn(p)) ? 1 : 0);
}

void tolv_SetWaterLevel(script_args& Args)
{
    const char* pName = Args.String(0);
    const s32 Level = Args.Int(1);
    const f32 Speed = Args.Float(2);
    q_DebugMsg("qsc_SetWaterLevel : Set Water [%s] to level %ld at %5.3f cm/sec\n", pName, static_cast<long>(Level),
               static_cast<double>(Speed));
    object* p = tolv_FindActiveOfType(WATER_TYPE_ID, pName);
    // dynamic_cast turns null into null, so a missing name and an object of another class share
    // the failure line.
    if (water* w = dynamic_cast<water*>(p))
        w->SetLevel(Level, Speed);
    else
        q_DebugMsg("qsc_SetWaterLevel : Object not found\n");
}

void tolv_StartConversation(script_args& Args)
{
    object* p = tolv_Find(Args.String(0), false);
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (p && p->GetType() == TRIGGER_TYPE_CINEMA && H.pStartCinema)
        H.pStartCinema(p);
}

void tolv_ModifyCharacterHealth(script_args& Args)
{
    object* p = tolv_Find(Args.String(0), false);
    // The attribute bit filters first and the cast then confirms the class. Failure is silent
    // here, and the whole-number amount is passed on with its sign.
    if (!p || !(p->GetAttrBits() & OBJECT_ATTR_CHARACTERS))
        return;
    if (CharacterObject* c = dynamic_cast<CharacterObject*>(p))
        c->ModifyHealth(static_cast<f32>(Args.Int(1)));
}

void tolv_ShowSubMesh(script_args& Args)
{
    const char* pObject = Args.String(0);
    const char* pMesh = Args.String(1);
    const bool bShow = Args.Bool(2);
    q_DebugMsg("qsc_ShowSubMesh : object \"%s:%s\", by %s\n", pObject, pMesh, bShow ? "Show" : "Hide");
    // Deactivated objects are found too, so a script can set a sub-mesh before its object is
    // active; IsMeshHidden does not ask for them.
    object* p = tolv_Find(pObject, true);
    if (!p)
    {
        q_DebugMsg("qsc_ShowSubMesh : Object not found\n");
        return;
    }
    // The type id must match exactly, so a derived type with an id of its own, such as a switch,
    // is refused.
    special_surfaces* s = p->GetType() == RIGID_INSTANCE_TYPE ? dynamic_cast<special_surfaces*>(p) : nullptr;
    if (!s)
    {
        q_DebugMsg("qsc_ShowSubMesh : Object is not a Rigid Instance\n");
        return;
    }
    const s32 Index = s->FindSubMesh(pMesh);
    if (Index == -1)
    {
        q_DebugMsg("qsc_ShowSubMesh : Submesh is not part of Rigid Instance\n");
        return;
    }
    // The script says show but the method takes hide, so the flag is turned over.
    s->ShowSubMesh(Index, bShow ? FALSE : TRUE);
}

void tolv_IsMeshHidden(script_args& Args)
{
    special_surfaces* s = dynamic_cast<special_surfaces*>(tolv_Find(Args.String(0), false));
    const s32 Index = s ? s->FindSubMesh(Args.String(1)) : -1;
    // Index is -1 when s is null, so the first test also guards the pointer. An unknown object or
    // sub-mesh reads as not hidden.
    Args.ReturnBool(Index >= 0 && s->IsSubMeshHidden(Index));
}

void tolv_SetAnimation(script_args& Args)
{
    object* p = tolv_Find(Args.String(0), false);
    rigid_instance* r = (p && p->GetType() == RIGID_INSTANCE_TYPE) ? dynamic_cast<rigid_instance*>(p) : nullptr;
    if (!r)
        return;
    // The animation, its looping and the animating flag are set first, so that RefreshLogicSwitch
    // runs with all three in place.
    r->SetCurrAnimByName(Args.String(1));
    r->SetLooping(Args.Bool(2));
    r->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
    r->RefreshLogicSwitch();
}

void tolv_SetFogColor(script_args& Args)
{
    const qcolor End(static_cast<u8>(tolv_ClampColour(Args.Float(0))), static_cast<u8>(tolv_ClampColour(Args.Float(1))),
                     static_cast<u8>(tolv_ClampColour(Args.Float(2))), 255);
    if (!g_pGlobals)
        return;
    // The 64-bit guid is passed as two 32-bit halves, low half first: 0x1122334455667788 gives
    // 0x55667788 and 0x11223344.
    const guid g = g_pGlobals->GetGuid();
    g_ModifierMgr.AddModifierColor(&g_pGlobals->m_FogColor, &End, Args.Float(3), 1, static_cast<u32>(g),
                                   static_cast<u32>(g >> 32));
}

void tolv_SetFogRange(script_args& Args)
{
    if (!g_pGlobals)
        return;
    const guid g = g_pGlobals->GetGuid();
    // Start and end get a modifier each but share the third script argument, so the two are
    // changed under the same setting.
    g_ModifierMgr.AddModifierF32(&g_pGlobals->m_FogStart, Args.Float(0), Args.Float(2), 1, static_cast<u32>(g),
                                 static_cast<u32>(g >> 32));
    g_ModifierMgr.AddModifierF32(&g_pGlobals->m_FogEnd, Args.Float(1), Args.Float(2), 1, static_cast<u32>(g),
                                 static_cast<u32>(g >> 32));
}

void tolv_SetFXGasBurstParameters(script_args& Args)
{
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (H.pSetGasBurstParameters)
        H.pSetGasBurstParameters(Args.String(0), Args.String(1), Args.Float(2), Args.Float(3), Args.Float(4));
}

void tolv_IsPushBoxAtOrient(script_args& Args)
{
    Args.ReturnBool(Trigger::IsPushBoxOrient(Args.String(0), Args.Float(1), Args.Float(2), Args.Float(3)));
}

// In a signature the first letter is the result and the rest are the arguments in order: "vSif"
// returns nothing and takes a string, a whole number and a float. Keep the letters in step with
// the Args calls of the function.
script_native s_TolvNat01("tolvane", "InfoOverlay", "vS", tolv_InfoOverlay);
script_native s_TolvNat02("tolvane", "GetNTriggerContents", "iS", tolv_GetNTriggerContents);
script_native s_TolvNat03("tolvane", "GetTriggerItem", "SSi", tolv_GetTriggerItem);
script_native s_TolvNat04("tolvane", "IsSwitchOn", "iS", tolv_IsSwitchOn);
script_native s_TolvNat05("tolvane", "SetWaterLevel", "vSif", tolv_SetWaterLevel);
script_native s_TolvNat09("tolvane", "StartConversation", "vS", tolv_StartConversation);
script_native s_TolvNat12("tolvane", "ModifyCharacterHealth", "vSi", tolv_ModifyCharacterHealth);
script_native s_TolvNat13("tolvane", "ShowSubMesh", "vSSb", tolv_ShowSubMesh);
script_native s_TolvNat14("tolvane", "IsMeshHidden", "bSS", tolv_IsMeshHidden);
script_native s_TolvNat15("tolvane", "SetAnimation", "vSSb", tolv_SetAnimation);
script_native s_TolvNat16("tolvane", "SetFogColor", "vffff", tolv_SetFogColor);
script_native s_TolvNat17("tolvane", "SetFogRange", "vfff", tolv_SetFogRange);
script_native s_TolvNat18("tolvane", "SetFXGasBurstParameters", "vSSfff", tolv_SetFXGasBurstParameters);
script_native s_TolvNat19("tolvane", "IsPushBoxAtOrient", "bSfff", tolv_IsPushBoxAtOrient);
} // namespace

qbool Trigger::IsPushBoxOrient(const char* pName, f32 Pitch, f32 Yaw, f32 Roll)
{
    object* p = tolv_FindActiveOfType(TRIGGER_TYPE_PUSH_BOX, pName);
    radian3 R(0.0f, 0.0f, 0.0f);
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    // The order of the tests matters: the hook is called only with an object, and R is used only
    // after the hook reports success.
    if (!p || !H.pPushBoxOrientation || !H.pPushBoxOrientation(p, &R))
    {
        q_DebugMsg("Trigger::IsPushBoxOrient push box (%s) not found!\n", pName ? pName : "");
        return FALSE;
    }
    f32 Actual[3] = {R.Pitch, R.Yaw, R.Roll};
    const f32 Query[3] = {Pitch, Yaw, Roll};
    bool bMatch = true;
    for (s32 i = 0; i < 3; i++)
    {
        // -0.087266 radians is -5 degrees. A box at -90 degrees becomes 270, so a query must say
        // 270 and not -90. A box at -3 stays at -3 and still matches a query of 0, which 357 would
        // not.
        if (Actual[i] < -0.087266f)
            Actual[i] += 6.2831855f;
        Actual[i] *= TOLVANE_DEG_PER_RAD;
        const f32 d = Actual[i] - Query[i];
        // There is no early exit on a mismatch, because the log line below prints all three angles
        // and the loop is what turns them into degrees.
        bMatch = bMatch && (d < 0.0f ? -d : d) < 5.0f;
    }
    if (bMatch)
    {
        q_DebugMsg("Trigger::IsPushBoxOrient returns TRUE\n");
        return TRUE;
    }
    q_DebugMsg("Trigger::IsPushBoxOrient degrees mismatch: Query(%.2f,%.2f,%.2f), Actual(%.2f,%.2f,%.2f)\n",
               static_cast<double>(Pitch), static_cast<double>(Yaw), static_cast<double>(Roll),
               static_cast<double>(Actual[0]), static_cast<double>(Actual[1]), static_cast<double>(Actual[2]));
    return FALSE;
}
