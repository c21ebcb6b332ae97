// What the behaviour states need of the NPC's held props and of the effects, apart from the
// rest of the behaviour-state header so that the program's wiring can install
// it beside the player's headers. Main thread only.
#pragma once

class NPCObject;
struct vector3;
struct radian3;

// Installed by the prop code; the default clears the shield record and sets the abilities up again.
struct aistate_hooks
{
    void (*DropShield)(NPCObject* pNPC) = nullptr;
    // A temporary effect at a place (the effect objects install it; the default fires nothing).
    void (*FireAndForget)(const char* pEffectName, const vector3& Position, const radian3& Orientation,
                          const vector3& Scale) = nullptr;
};
void aistate_SetHooks(const aistate_hooks& Hooks);
const aistate_hooks& aistate_GetHooks();
