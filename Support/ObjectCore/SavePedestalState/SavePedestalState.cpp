// The save pedestals' level-wide state: the pedestal used last and the one
// showing the active effect. The level base class saves and restores through
// it; the pedestal type installs the activation it forwards to.
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

namespace
{
guid s_CurrentSavePedestal = 0;
guid s_ActiveSavePedestal = 0;
save_pedestal_activate_fn s_PedestalActivate = nullptr;

// An active pedestal of that GUID made active; nothing when there is none.
void savepedstate_Activate(guid Guid)
{
    if (!Guid || !s_PedestalActivate)
        return;
    object* p = g_ObjMgr.LockObject(Guid);
    if (p && p->GetType() == SAVE_PEDESTAL_TYPE)
        s_PedestalActivate(p);
}
} // namespace

void save_pedestal_SetActivateHook(save_pedestal_activate_fn Fn) { s_PedestalActivate = Fn; }
void save_pedestal_SetCurrentGuid(guid Guid) { s_CurrentSavePedestal = Guid; }
void save_pedestal_SetActiveGuid(guid Guid) { s_ActiveSavePedestal = Guid; }

guid save_pedestal_GetCurrentGuid() { return s_CurrentSavePedestal; }
guid save_pedestal_GetActiveGuid() { return s_ActiveSavePedestal; }
void save_pedestal_ActivateByGuid(guid Guid) { savepedstate_Activate(Guid); }
void save_pedestal_ReactivateCurrent() { savepedstate_Activate(s_CurrentSavePedestal); }

void save_pedestal_ClearLevelState()
{
    s_CurrentSavePedestal = 0;
    s_ActiveSavePedestal = 0;
}
