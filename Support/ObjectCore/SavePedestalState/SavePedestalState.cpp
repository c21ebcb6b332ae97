// The save pedestals' level-wide state: the pedestal used last and the one
// showing the active effect, and the pedestal type's entry points that the
// level base class and the save page call through.
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"

namespace
{
guid s_CurrentSavePedestal = 0;
guid s_ActiveSavePedestal = 0;

void savepedstate_NoActivate(guid) {}
void savepedstate_NoReactivate() {}
const save_pedestal_entries s_NeutralEntries = {savepedstate_NoActivate, savepedstate_NoReactivate};
const save_pedestal_entries* s_pEntries = &s_NeutralEntries;
} // namespace

const save_pedestal_entries& save_pedestal_GetEntries() { return *s_pEntries; }
void save_pedestal_SetEntries(const save_pedestal_entries* pEntries)
{
    s_pEntries = pEntries ? pEntries : &s_NeutralEntries;
}

void save_pedestal_SetCurrentGuid(guid Guid) { s_CurrentSavePedestal = Guid; }
void save_pedestal_SetActiveGuid(guid Guid) { s_ActiveSavePedestal = Guid; }

guid save_pedestal_GetCurrentGuid() { return s_CurrentSavePedestal; }
guid save_pedestal_GetActiveGuid() { return s_ActiveSavePedestal; }

void save_pedestal_ClearLevelState()
{
    s_CurrentSavePedestal = 0;
    s_ActiveSavePedestal = 0;
}
