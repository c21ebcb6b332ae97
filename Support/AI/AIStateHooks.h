// What the behaviour states need of the NPC's held props, apart from the
// rest of the behaviour-state header so that the program's wiring can install
// it beside the player's headers. Main thread only.
#pragma once

class NPCObject;

// Installed by the prop code; the default clears the shield record and sets the abilities up again.
struct aistate_hooks
{
    void (*DropShield)(NPCObject* pNPC) = nullptr;
};
void aistate_SetHooks(const aistate_hooks& Hooks);
const aistate_hooks& aistate_GetHooks();
