// The interactive objects' neighbour hooks and their defaults.
#include "Support/World/Pickup/InteractServices.h"
#include "q_hooktable.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/TreasureChest/TreasureChest.h"

namespace
{
// Holds one hook table for the whole program and routes the interactive objects' requests through
// it. The interact_ calls for sounds, pickups, locks, saving and the player run an installed hook,
// or else a default. Each hook is tested separately, so a table may fill in some and leave the
// rest null. The globals, effect and restore helpers use no hook.
interact_services s_InteractServices;

// Reaches the protected state byte of any object through a member pointer
// named in a derived scope.
struct interact_state_access : object
{
    // C++ lets a derived class name a protected member only through its own type; the result is
    // still a u8 object::* and works on every object.
    static u8 object::*StateByte() { return &interact_state_access::m_FlagsC; }
};
} // namespace

void interact_SetServices(const interact_services* pServices)
{
    // The table is copied, so the caller's struct may go away afterwards.
    s_InteractServices = pServices ? *pServices : interact_services();
}

Q_HOOK_TABLE(interact_services);
const interact_services& interact_GetServices() { return s_InteractServices; }

void interact_PlaySound(const char* pName)
{
    if (s_InteractServices.PlaySound)
    {
        s_InteractServices.PlaySound(pName);
        return;
    }
    // Before the audio manager is up the sound is dropped, not queued.
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.Play(pName, 1);
}

void interact_CollectPickup(pickup* pPickup)
{
    if (!pPickup)
        return;
    if (s_InteractServices.CollectPickup)
    {
        s_InteractServices.CollectPickup(pPickup);
        return;
    }
    const qstring Name = pPickup->GetTypeName();
    g_WembleInventory.AddItemCount(Name.Get(), pPickup->GetAmount());
    pPickup->SetCollected(TRUE);
}

void interact_OpenPickLock(treasure_chest* pChest)
{
    if (!pChest)
        return;
    if (s_InteractServices.OpenPickLock)
    {
        s_InteractServices.OpenPickLock(pChest);
        return;
    }
    pChest->Open();
}

void interact_OpenSaveGame()
{
    // Without the save page installed the pedestal is used and no page opens.
    if (s_InteractServices.OpenSaveGame)
        s_InteractServices.OpenSaveGame();
}

u64 interact_GlobalsGuid()
{
    // FindNextOfType continues from Slot, so the loop passes over inactive objects without
    // starting again.
    s32 Slot = -1;
    object* p = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    while (p && !p->IsActive())
        p = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    return p ? p->GetGuid() : 0;
}

object* interact_CreateEffect(u64* pGuid)
{
    const guid Made = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, guid_New());
    object* p = Made ? g_ObjMgr.LockObject(Made) : nullptr;
    // On failure the caller's guid is set to 0 and keeps no stale value.
    if (pGuid)
        *pGuid = p ? Made : 0;
    return p;
}

void interact_KeepThroughRestore(object* pObject)
{
    if (pObject)
        pObject->*interact_state_access::StateByte() |= OBJECT_FLAG_C_CARRIED_PROP;
}

object* interact_GetPlayer() { return s_InteractServices.GetPlayer ? s_InteractServices.GetPlayer() : GetPlayer(); }
