// The developer's keys on NPCs (F7 hurts those nearby, F8 brings removed ones
// back). Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

// Hurts every NPC within Range of Centre by Damage (no source); returns how many took it.
s32 npc_DebugHurtNearby(const vector3& Centre, f32 Range, f32 Damage);
// Brings every removed NPC back at its initial position; returns how many.
s32 npc_DebugRespawnRemoved();
