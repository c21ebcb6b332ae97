// Until the game's behaviour states are built: plain behaviour states for the
// sample creatures (patrol, notice, chase, strike, give up), and the
// developer's keys that hurt and bring back NPCs.
// Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

// Registers the plain states under "Idle", "Alert" and "Attack" (start-up).
void npc_RegisterStandInStates();
void npc_UnregisterStandInStates();
// Hurts every NPC within Range of Centre by Damage (no source); returns how many took it.
s32 npc_DebugHurtNearby(const vector3& Centre, f32 Range, f32 Damage);
// Brings every removed NPC back at its initial position; returns how many.
s32 npc_DebugRespawnRemoved();
