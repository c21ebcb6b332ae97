// Stand-in for the characters' start-up tables and static lists until the
// character and AI controller code lands: nothing to build or clear.
#include "Support/AI/AIStatics.h"

f32 g_NPCDrawDistance = 10000.0f;

void AIGoal::InitStatics() {}
void PhysController::InitStatics() {}
void StateController::InitStatics() {}
void InitCharacterTypeList() {}
void NPCAnimSet_ClearRegistry() {}
void GroupCombatManager_ClearAll() {}
void NavController_ClearStatics() {}
