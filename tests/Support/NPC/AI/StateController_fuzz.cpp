// Fuzz target: behaviour-state lists (typed text) through the state-list
// reader, with stand-in states under a few factory keys.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/StateController.h"
#include "q_debug.h"

namespace
{
AIState* scfuzz_Idle(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }
AIState* scfuzz_Attack(const char* pName, StateController* pSC) { return new AIState(pName, STATE_ATTACK, pSC); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bReady = (q_DebugMsgMute(1), StateController::RegisterStateCreator("Idle", scfuzz_Idle),
                            StateController::RegisterStateCreator("Attack", scfuzz_Attack),
                            StateController::RegisterStateCreator("ElfCommonAttackState", scfuzz_Attack), true);
    (void)s_bReady;
    if (Size > (1u << 18))
        return 0;
    text_in In;
    if (!In.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    StateController SC(0);
    SC.ReadStateList(In, "fuzz");
    // Three keys make at most three states of distinct names.
    if (SC.GetStateCount() > 3)
        __builtin_trap();
    SC.ValidateStates();
    SC.Reset();
    return 0;
}
