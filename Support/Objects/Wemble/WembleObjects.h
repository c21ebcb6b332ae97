// What the player's combat and hands ask of the objects around it: the
// non-player characters it targets, the effects and projectiles its attacks
// start, and the interactive objects it uses, lifts, pushes and collects.
// Those objects live above the player's library; they install the real
// answers at start-up (wembleobjects_Set) and tests install fakes. Every
// member may be null: the player then takes the neutral answer given beside
// it. Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

class object;

struct wemble_objects
{
    //---------------------------------------------------------------- non-player characters (type 28)
    qbool (*IsStateControllerEnabled)(object* pNpc); // neutral TRUE
    f32 (*GetHealthFraction)(object* pNpc);          // hit points / maximum; neutral 1 alive, 0 dead

    //---------------------------------------------------------------- effects and projectiles
    // A named effect attached to a host object (not fire-and-forget); its GUID or 0.
    guid (*StartAttachedEffect)(const char* pName, guid Host);
    void (*StopEffect)(guid Effect);                 // stop emitting, remove once its particles end
    // Launches a projectile of a type (0..28) from the shooter, from one point towards another.
    void (*LaunchProjectile)(s32 Type, guid Shooter, const vector3& From, const vector3& To);
    // Rigid instances (type 5) that a stone may aim at: destructible and not destroyed yet.
    qbool (*IsDestructibleIntact)(object* pRigid);   // neutral FALSE
};

void wembleobjects_Set(const wemble_objects* pObjects); // null restores the neutral answers
const wemble_objects& wembleobjects_Get();
