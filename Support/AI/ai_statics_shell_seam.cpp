// Stand-in for the start-up tables and static lists of the AI parts that are
// not built yet (group combat, navigation): nothing to build or clear.
#include "Support/AI/AIStatics.h"

f32 g_NPCDrawDistance = 10000.0f;

void InitCharacterTypeList() {}
void GroupCombatManager_ClearAll() {}
void NavController_ClearStatics() {}
