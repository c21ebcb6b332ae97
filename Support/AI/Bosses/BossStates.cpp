// The boss states' rows of the state factory.
#include "Support/AI/Bosses/BossStates.h"

#include "Support/AI/Bosses/BossSpiderAttackState.h"
#include "Support/AI/Bosses/BossSpiderIdleState.h"
#include "Support/AI/Bosses/BridgeTrollAttackState.h"
#include "Support/AI/Bosses/CaveGuardianAttackState.h"
#include "Support/AI/Bosses/RuzgulAttackState.h"
#include "Support/AI/Bosses/UrskAlertState.h"
#include "Support/AI/Bosses/WightBossAttackState.h"
#include "Support/AI/StateController.h"

namespace
{
// Turns each state class into a plain function, since a constructor has no address to put in a
// table. Nothing here keeps the new object, so whoever calls the function takes it over.
template <class T>
AIState* bossstates_Make(const char* pName, StateController* pController)
{
    return new T(pName, pController);
}

struct bossstates_row
{
    // Points at a string literal, which lives as long as the program, so the pointer stays good
    // even after registration has ended.
    const char* pKey;
    ai_state_creator_fn Creator;
};

// Both loops below walk this table, so a new boss state needs just one row and is then registered
// and unregistered alike. Keep each key different, because rows are taken out by key alone.
const bossstates_row s_BossStates[] = {
    {"BossSpiderWickedAttack", bossstates_Make<BossSpiderWickedAttackState>},
    {"BossSpiderWildAttack", bossstates_Make<BossSpiderWildAttackState>},
    {"BossSpiderWrathAttack", bossstates_Make<BossSpiderWrathAttackState>},
    {"BossSpiderIdle", bossstates_Make<BossSpiderIdleState>},
    {"BridgeTrollAttack", bossstates_Make<BridgeTrollAttackState>},
    {"CaveGuardianAttack", bossstates_Make<CaveGuardianAttackState>},
    {"CaveGuardianMinionAttack", bossstates_Make<CaveGuardianMinionAttackState>},
    {"CaveGuardianRangedAttack", bossstates_Make<CaveGuardianRangedAttackState>},
    {"WightBossAttack", bossstates_Make<WightBossAttackState>},
    {"RuzgulAttack", bossstates_Make<RuzgulAttackState>},
    {"RuzgulShamanIdle", bossstates_Make<RuzgulShamanIdleState>},
    {"UrskAlert", bossstates_Make<UrskAlertState>},
    {"UrskAttack", bossstates_Make<UrskAttackState>},
};
} // namespace

void aistate_RegisterBosses()
{
    for (const bossstates_row& R : s_BossStates)
        StateController::RegisterStateCreator(R.pKey, R.Creator);
}

// Walks the same rows as the registration, so the two cannot drift apart.
void aistate_UnregisterBosses()
{
    for (const bossstates_row& R : s_BossStates)
        StateController::UnregisterStateCreator(R.pKey);
}
