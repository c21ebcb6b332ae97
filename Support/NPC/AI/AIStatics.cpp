// The start-up tables and static lists of the characters and the AI
// controllers, as the application starts and clears them.
#include "Support/NPC/AI/AIStatics.h"

#include "Support/Characters/Character/Character.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NavController.h"

f32 g_NPCDrawDistance = 10000.0f;

void InitCharacterTypeList() { CharacterObject::InitCharacterTypeList(); }

// The level's end: the characters went with the objects, so no state
// controller still holds a group.
void GroupCombatManager_ClearAll() { GroupCombatManager::DeleteAll(); }

void NavController_ClearStatics() { g_NavController.Clear(); }
