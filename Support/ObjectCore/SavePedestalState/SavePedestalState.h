// The save pedestals' level-wide state: the pedestal the player used last (a
// level's saved state records it) and the one showing the active effect.
// It sits below the pedestal object (Support/World/SavePedestal), so the level
// base class and the save page read it and reach the type's entry points
// without the object type; the type installs those entry points. Main thread
// only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"

guid save_pedestal_GetCurrentGuid(); // the pedestal used last, 0 when none
guid save_pedestal_GetActiveGuid();  // the pedestal showing the active effect, 0 when none
void save_pedestal_ClearLevelState(); // both GUIDs cleared (the level is unloaded)

// The pedestal type's entry points, save_pedestal::ActivateByGuid and
// save_pedestal::ReactivateCurrent, for the callers below the type: the
// level base class's Load and the save page after a save. The type installs
// them at start-up; until then (no pedestal type linked in) they do nothing,
// as no GUID names a pedestal then.
struct save_pedestal_entries
{
    void (*ActivateByGuid)(guid Guid); // makes an active pedestal of that GUID the active one
    void (*ReactivateCurrent)();       // after a save: activates the pedestal used last
};
const save_pedestal_entries& save_pedestal_GetEntries();
void save_pedestal_SetEntries(const save_pedestal_entries* pEntries); // NULL: the neutral ones

// For the pedestal type and the tests.
void save_pedestal_SetCurrentGuid(guid Guid);
void save_pedestal_SetActiveGuid(guid Guid);
