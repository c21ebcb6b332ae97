// The benchmarks' creatures' idle state (see bench_npc.h).
#include "bench_npc.h"

#include "Support/NPC/AI/AIState.h"

AIState* bench_NpcIdleState(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }
