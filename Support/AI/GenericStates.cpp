// The generic behaviour states' rows of the state factory.
#include "Support/AI/GenericStates.h"

#include "Support/AI/AlertState.h"
#include "Support/AI/AttackState.h"
#include "Support/AI/CastState.h"
#include "Support/AI/FleeState.h"
#include "Support/AI/IdleState.h"
#include "Support/AI/PatrolIdleState.h"
#include "Support/AI/RangedAttackState.h"
#include "Support/AI/RetreatState.h"
#include "Support/AI/StateController.h"
#include "Support/AI/TakeCoverState.h"

namespace
{
// Passes pName on to the constructor, so one class can serve several keys and its objects still
// carry different names.
template <class T>
AIState* genericstates_Make(const char* pName, StateController* pController)
{
    return new T(pName, pController);
}

struct genericstates_row
{
    const char* pKey;
    ai_state_creator_fn Creator;
};

// "Idle" and "BatIdle" both make an IdleState, so a change to that class reaches both. The wolf
// rows have classes of their own, so "WolfAlert" and "Alert" can differ in code.
const genericstates_row s_GenericStates[] = {
    {"Idle", genericstates_Make<IdleState>},
    {"BatIdle", genericstates_Make<IdleState>},
    {"Alert", genericstates_Make<AlertState>},
    {"WolfAlert", genericstates_Make<WolfAlertState>},
    {"Attack", genericstates_Make<AttackState>},
    {"WolfAttack", genericstates_Make<WolfAttackState>},
    {"RangedAttack", genericstates_Make<RangedAttackState>},
    {"PatrolIdleState", genericstates_Make<PatrolIdleState>},
    {"Retreat", genericstates_Make<RetreatState>},
    {"Flee", genericstates_Make<FleeState>},
    {"Cast", genericstates_Make<CastState>},
    {"TakeCover", genericstates_Make<TakeCoverState>},
};
} // namespace

// The loop takes its length from the table, so no count has to be kept in step when a row is
// added.
void aistate_RegisterGeneric()
{
    for (const genericstates_row& R : s_GenericStates)
        StateController::RegisterStateCreator(R.pKey, R.Creator);
}

// Needs the keys alone, because the factory's rows are found by key.
void aistate_UnregisterGeneric()
{
    for (const genericstates_row& R : s_GenericStates)
        StateController::UnregisterStateCreator(R.pKey);
}
