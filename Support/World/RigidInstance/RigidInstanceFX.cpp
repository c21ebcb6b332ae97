// What the placed effects ask of the world objects, installed while the rigid
// instance type is linked in: whether a host is hidden and which animation
// player carries its bones, and the start of an effect reported to the level's
// globals object as object message 22.
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Skybox/Skybox.h"

// Hosts of the types built on the rigid instance answer both questions; a
// play surface only whether it is hidden. Other types are not known here.
bool rigid_FxHostQuery(object* pHost, fx_rigid_host& Out)
{
    if (!pHost)
        return false;
    const s32 Type = pHost->GetType();
    if (Type == RIGID_INSTANCE_TYPE || Type == SKYBOX_TYPE || Type == PROP_TYPE)
    {
        rigid_instance* p = static_cast<rigid_instance*>(pHost);
        Out.bHidden = p->IsHidden() != FALSE;
        Out.pAnimPlayer = p->AnimDataAvailable() ? p->GetAnimPlayer() : nullptr;
        return true;
    }
    if (Type == SURFACE_TYPE_ID_PLAY_SURFACE)
    {
        Out.bHidden = static_cast<special_surfaces*>(pHost)->IsHidden() != FALSE;
        Out.pAnimPlayer = nullptr;
        return true;
    }
    return false;
}

namespace
{
// The first active globals object of the level hears of every started effect.
void rigidfx_EffectStarted(guid Effect)
{
    s32 Slot = -1;
    object* p = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    while (p && !p->IsActive())
        p = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    if (!p)
        return;
    obj_message M;
    M.type = MSG_FXOBJECT_STARTS;
    M.guid = Effect;
    g_ObjMgr.SendMessage(p->GetGuid(), &M);
}

struct rigidfx_installer
{
    rigidfx_installer()
    {
        fx_object_SetRigidHostQuery(rigid_FxHostQuery);
        fx_object_SetStartedHook(rigidfx_EffectStarted);
    }
} s_RigidFXInstaller;
} // namespace
