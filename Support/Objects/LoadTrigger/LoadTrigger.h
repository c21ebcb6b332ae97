// Load triggers (object type 52), as far as the debug menu teleports with
// them. Their teleport flag is the boolean property "Teleport". Main thread only.
#pragma once

#include "q_types.h"

class object;

constexpr s32 LOAD_TRIGGER_TYPE_ID = 52;

// Queues the trigger's layer lists, flushes the layer manager and moves the
// player to the centre of the trigger's world box (only when its teleport flag is set).
void load_trigger_Teleport(object* pTrigger);
