// The creatures' rows of the state factory.
#include "Support/NPC/AI/CreatureStates.h"

#include "Support/NPC/AI/BatAttackState.h"
#include "Support/NPC/AI/ChickenStates.h"
#include "Support/NPC/AI/EelStates.h"
#include "Support/NPC/AI/ElfCommonAttackState.h"
#include "Support/NPC/AI/RockBadgerAttackState.h"
#include "Support/NPC/AI/ScarecrowStates.h"
#include "Support/NPC/AI/SpiderAlertState.h"
#include "Support/NPC/AI/SpiderAttackState.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/AI/WarIdleState.h"
#include "Support/NPC/AI/WaterLeaperAttackState.h"
#include "Support/NPC/AI/WispStates.h"
#include "Support/NPC/AI/NPCAnimInfo.h"

#include <cstring>

namespace
{
// Two static tables drive everything here. The first pairs factory keys with creator functions
// stamped out from one template, and registering and unregistering both walk it. The second pairs
// state names with the animation types and names those states play, and aistate_GetCreatureAnims
// searches it. The tables are looked up by different strings, so a new creature state needs a row
// in each, and a state that starts to play another animation needs its list extended by hand.
template <class T>
AIState* creaturestates_Make(const char* pName, StateController* pController)
{
    // The new state goes out as a bare pointer; nothing here keeps or frees it.
    return new T(pName, pController);
}

// One factory row: the key a state is asked for by, and the function that builds it.
struct creaturestates_row
{
    const char* pKey;
    ai_state_creator_fn Creator;
};

// These are factory keys, which can differ from the state names in s_CreatureAnims: the chicken is
// "ChickenIdleState" here and "ChickenIdle" there, the elf "ElfCommonAttackState" here and
// "ElfCommonAttack" there.
const creaturestates_row s_CreatureStates[] = {
    {"BatAttack", creaturestates_Make<BatAttackState>},
    {"SpiderAttack", creaturestates_Make<SpiderAttackState>},
    {"SpiderAlert", creaturestates_Make<SpiderAlertState>},
    {"RockBadgerAttack", creaturestates_Make<RockBadgerAttackState>},
    {"WaterLeaperAttack", creaturestates_Make<WaterLeaperAttackState>},
    {"EelIdle", creaturestates_Make<EelIdleState>},
    {"EelAttack", creaturestates_Make<EelAttackState>},
    {"ElfCommonAttackState", creaturestates_Make<ElfCommonAttackState>},
    {"WarIdle", creaturestates_Make<WarIdleState>},
    {"ChickenIdleState", creaturestates_Make<ChickenIdleState>},
    {"SleepingChickenAlert", creaturestates_Make<SleepingChickenAlertState>},
    {"WispIdle", creaturestates_Make<WispIdleState>},
    {"WispFollow", creaturestates_Make<WispFollowState>},
    {"ScarecrowIdle", creaturestates_Make<ScarecrowIdleState>},
    {"CrowIdle", creaturestates_Make<CrowIdleState>},
};
} // namespace

void aistate_RegisterCreatures()
{
    for (const creaturestates_row& R : s_CreatureStates)
        StateController::RegisterStateCreator(R.pKey, R.Creator);
}

void aistate_UnregisterCreatures()
{
    // Walks the same table as the registration, so a row added there is also removed here.
    for (const creaturestates_row& R : s_CreatureStates)
        StateController::UnregisterStateCreator(R.pKey);
}

namespace
{
// The lists from here to s_SquawkNames are kept by hand beside the states' code. Nothing ties them
// to it at compile time, so an animation queued in a state but left out here goes unreported.
const s32 s_SpiderTypes[] = {NPCANIM_WALK, NPCANIM_RUN, NPCANIM_JOG, NPCANIM_COMBAT_IDLE, NPCANIM_ATTACK, NPCANIM_TAUNT};
const s32 s_SpiderAlertTypes[] = {NPCANIM_ALERT_HALF, NPCANIM_ALERT_IDLE, NPCANIM_ALERT_WALK, NPCANIM_ALERT_LISTEN,
                                  NPCANIM_COMBAT_IDLE};
const s32 s_RunTypes[] = {NPCANIM_RUN};
const s32 s_LeaperTypes[] = {NPCANIM_RUN, NPCANIM_ATTACK};
const s32 s_ElfTypes[] = {NPCANIM_DRAW_MELEE_WEAPON, NPCANIM_COMBAT_IDLE, NPCANIM_RUN, NPCANIM_JOG, NPCANIM_ATTACK,
                          NPCANIM_TAUNT};
const s32 s_ChickenTypes[] = {NPCANIM_IDLE, NPCANIM_WALK, NPCANIM_RUN, NPCANIM_STRAFE_LEFT, NPCANIM_COMBAT_IDLEANIM,
                              NPCANIM_TAUNT};
const s32 s_SleepingTypes[] = {NPCANIM_ALERT_HALF, NPCANIM_ALERT_IDLE, NPCANIM_ALERT_WALK, NPCANIM_ALERT_LISTEN};
const s32 s_WarTypes[] = {NPCANIM_IDLE,        NPCANIM_WALK,  NPCANIM_RANGED_IDLE,     NPCANIM_RANGED_ATTACK,
                          NPCANIM_DRAW_RANGED_WEAPON, NPCANIM_STRAFE_LEFT, NPCANIM_COMBAT_IDLEANIM, NPCANIM_TAUNT};
const s32 s_WispIdleTypes[] = {NPCANIM_IDLE, NPCANIM_WALK};
const s32 s_WispFollowTypes[] = {NPCANIM_IDLE, NPCANIM_FLY};
const s32 s_ScarecrowTypes[] = {NPCANIM_IDLE, NPCANIM_FLINCH_BACK, NPCANIM_FLINCH_FORWARD, NPCANIM_STRONG_FLINCH};
const s32 s_CrowTypes[] = {NPCANIM_IDLE, NPCANIM_EVADE_BACK, NPCANIM_FLY};
const char* const s_BatNames[] = {"Fly", "combat_idle", "attack", "attack_recover", "miss_recover"};
const char* const s_BadgerNames[] = {"combat_idle", "run", "claw", "bite", "jumpattack", "strafe_back"};
const char* const s_LeaperNames[] = {"combat_idle", "run_med", "run_close", "leapattack", "back_med", "back_close"};
// The names EelIdleState::EnterPhase queues; they must match its strings letter for letter.
const char* const s_EelIdleNames[] = {"idle", "look", "retract"};
const char* const s_EelAttackNames[] = {"idle", "burst", "whip", "strike", "retract"};
// The pair SleepingChickenAlertState::EnterPhase draws from once its alert level is above 0; at
// level 0 it plays NPCANIM_ALERT_HALF from s_SleepingTypes instead.
const char* const s_SquawkNames[] = {"Squawk1", "Squawk2"};

// One state's name and its animation lists; the lists are pointers into the arrays above, not
// copies.
struct creaturestates_anims
{
    const char* pState;
    aistate_played_anims Anims;
};
// Counts by array size, so it works only on a real array and would give a wrong number for a
// pointer. s_LeaperTypes, with two entries, gives 2.
#define CREATURESTATES_N(List) static_cast<s32>(sizeof(List) / sizeof(List[0]))
// Expands to two initialisers, the array and its count, which fill a pointer and the count after
// it in aistate_played_anims. The types come first and the names second, so a state without one
// kind writes nullptr, 0 in that place.
#define CREATURESTATES_TYPES(List) List, CREATURESTATES_N(List)
#define CREATURESTATES_NAMES(List) List, CREATURESTATES_N(List)
// Searched by state name, not by factory key.
const creaturestates_anims s_CreatureAnims[] = {
    {"BatAttack", {nullptr, 0, CREATURESTATES_NAMES(s_BatNames)}},
    {"SpiderAttack", {CREATURESTATES_TYPES(s_SpiderTypes), nullptr, 0}},
    {"SpiderAlert", {CREATURESTATES_TYPES(s_SpiderAlertTypes), nullptr, 0}},
    {"RockBadgerAttack", {CREATURESTATES_TYPES(s_RunTypes), CREATURESTATES_NAMES(s_BadgerNames)}},
    {"WaterLeaperAttack", {CREATURESTATES_TYPES(s_LeaperTypes), CREATURESTATES_NAMES(s_LeaperNames)}},
    {"EelIdle", {nullptr, 0, CREATURESTATES_NAMES(s_EelIdleNames)}},
    {"EelAttack", {nullptr, 0, CREATURESTATES_NAMES(s_EelAttackNames)}},
    {"ElfCommonAttack", {CREATURESTATES_TYPES(s_ElfTypes), nullptr, 0}},
    {"WarIdle", {CREATURESTATES_TYPES(s_WarTypes), nullptr, 0}},
    {"ChickenIdle", {CREATURESTATES_TYPES(s_ChickenTypes), nullptr, 0}},
    {"SleepingChickenAlert", {CREATURESTATES_TYPES(s_SleepingTypes), CREATURESTATES_NAMES(s_SquawkNames)}},
    {"WispIdle", {CREATURESTATES_TYPES(s_WispIdleTypes), nullptr, 0}},
    {"WispFollow", {CREATURESTATES_TYPES(s_WispFollowTypes), nullptr, 0}},
    {"ScarecrowIdle", {CREATURESTATES_TYPES(s_ScarecrowTypes), nullptr, 0}},
    {"CrowIdle", {CREATURESTATES_TYPES(s_CrowTypes), nullptr, 0}},
};
#undef CREATURESTATES_TYPES
#undef CREATURESTATES_NAMES
#undef CREATURESTATES_N
} // namespace

bool aistate_GetCreatureAnims(const char* pStateName, aistate_played_anims& Out)
{
    // The comparison is exact, case included. A null name matches no row and ends as an unknown
    // one does.
    for (const creaturestates_anims& A : s_CreatureAnims)
        if (pStateName && std::strcmp(A.pState, pStateName) == 0)
        {
            // Copies pointers and counts only; the arrays are static, so the caller may keep them
            // but must not free them.
            Out = A.Anims;
            return true;
        }
    // Clears what the caller had in Out, so a failed lookup leaves null lists and zero counts
    // rather than those of an earlier state.
    Out = aistate_played_anims();
    return false;
}
