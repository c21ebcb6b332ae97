// Start-up tables and static lists of the characters, animation and AI
// controllers, as far as the application starts and clears them. Main thread only.
#pragma once

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "q_types.h"

void InitCharacterTypeList();       // the character types (NPC, player)
void NPCAnimSet_ClearRegistry();    // the per-creature-type NPC animation sets
void GroupCombatManager_ClearAll(); // the group-combat managers
void NavController_ClearStatics();  // the navigation search's lists

// Beyond this distance from the camera non-player characters are not drawn.
extern f32 g_NPCDrawDistance;
