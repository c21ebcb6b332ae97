// The creatures' rows of the state factory.
#include "Support/AI/CreatureStates.h"

#include "Support/AI/BatAttackState.h"
#include "Support/AI/ChickenStates.h"
#include "Support/AI/EelStates.h"
#include "Support/AI/ElfCommonAttackState.h"
#include "Support/AI/RockBadgerAttackState.h"
#include "Support/AI/ScarecrowStates.h"
#include "Support/AI/SpiderAlertState.h"
#include "Support/AI/SpiderAttackState.h"
#include "Support/AI/StateController.h"
#include "Support/AI/WarIdleState.h"
#include "Support/AI/WaterLeaperAttackState.h"
#include "Support/AI/WispStates.h"

namespace
{
// Each instantiation has the signature of ai_state_creator_fn, so classes with unrelated
// constructors' addresses out of reach can still share one table. The caller receives a raw
// pointer from new and with it the object.
template <class T>
AIState* creaturestates_Make(const char* pName, StateController* pController)
{
    return new T(pName, pController);
}

// Pairs the text key with the function that makes the state; the key need not match the class
// name.
struct creaturestates_row
{
    const char* pKey;
    ai_state_creator_fn Creator;
};

// The spelling of the keys is not uniform: "ElfCommonAttackState" and "ChickenIdleState" end in
// State, "EelIdle" does not. They are compared as text, so tidying one here would part it from
// whatever asks for it.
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

// Passes just the key and not the creator, so the call does not say whose creator is meant to go.
void aistate_UnregisterCreatures()
{
    for (const creaturestates_row& R : s_CreatureStates)
        StateController::UnregisterStateCreator(R.pKey);
}
