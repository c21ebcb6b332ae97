// The save pedestals' level-wide state: the pedestal the player used last (a
// level's saved state records it) and the one showing the active effect.
// It sits below the pedestal object (Support/World/SavePedestal), so the level
// base class and the save page read and restore it without the object type;
// the type installs the activation it forwards to. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class object;

guid save_pedestal_GetCurrentGuid(); // the pedestal used last, 0 when none
guid save_pedestal_GetActiveGuid();  // the pedestal showing the active effect, 0 when none
void save_pedestal_ActivateByGuid(guid Guid); // makes an active pedestal of that GUID the active one
void save_pedestal_ReactivateCurrent();       // after a save: activates the current pedestal
void save_pedestal_ClearLevelState();         // both GUIDs cleared (the level is unloaded)

// The link to the pedestal type (installed by the type at start-up): makes an
// object that is a pedestal active.
typedef void (*save_pedestal_activate_fn)(object* pPedestal);
void save_pedestal_SetActivateHook(save_pedestal_activate_fn Fn);
// For the pedestal type and the tests.
void save_pedestal_SetCurrentGuid(guid Guid);
void save_pedestal_SetActiveGuid(guid Guid);
