// The spawn hook through which destroyed rigid instances release their
// contents as spawned pickups. The pickup type derives from the rigid
// instance, so the pickups fill this hook instead of being called directly;
// until a hook is set, each request is recorded (the last one and a count).
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

struct pickup_spawn_request
{
    guid Source = 0;        // the object that releases the item
    f32 Amount = 0.0f;
    s32 ItemType = 0;       // inventory item type
    vector3 Start;          // where the pickup starts its arc
    vector3 Target;         // where it lands
};

typedef guid (*pickup_spawn_fn)(const pickup_spawn_request& Request);

// The hook (null: record the requests).
void pickup_SetSpawnHook(pickup_spawn_fn Fn);
// Asks for one spawned pickup; the GUID the hook answers (0 when only recorded).
guid pickup_SpawnPickup(const pickup_spawn_request& Request);
// The recorded requests (without a hook): how many, and the last one.
s32 pickup_GetRecordedCount();
const pickup_spawn_request& pickup_GetLastRecorded();
void pickup_ClearRecorded();
