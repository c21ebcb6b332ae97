// The pickup spawn hook and its recorder.
#include "Support/World/Pickup/PickupSpawn.h"

namespace
{
// Passes a spawn request to the hook when one is set, and otherwise counts it and keeps a copy of
// the latest.
pickup_spawn_fn s_PickupSpawnHook = nullptr;
s32 s_PickupRecorded = 0;
pickup_spawn_request s_PickupLast;
} // namespace

void pickup_SetSpawnHook(pickup_spawn_fn Fn) { s_PickupSpawnHook = Fn; }

guid pickup_SpawnPickup(const pickup_spawn_request& Request)
{
    // With a hook set, the recorded count and request stay as they were.
    if (s_PickupSpawnHook)
        return s_PickupSpawnHook(Request);
    s_PickupRecorded++;
    s_PickupLast = Request;
    return 0;
}

s32 pickup_GetRecordedCount() { return s_PickupRecorded; }
const pickup_spawn_request& pickup_GetLastRecorded() { return s_PickupLast; }

void pickup_ClearRecorded()
{
    s_PickupRecorded = 0;
    s_PickupLast = pickup_spawn_request();
}
