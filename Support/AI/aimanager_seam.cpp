// Stand-in until the AI manager lands: there are no links to evaluate.
#include "Support/AI/AIManager.h"

AIManager g_AIManager;

void AIManager::Clear() {}
void AIManager::OnAdvanceLogic(f32) {}
