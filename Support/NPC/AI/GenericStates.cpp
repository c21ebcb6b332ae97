// The generic behaviour states' rows of the state factory.
#include "Support/NPC/AI/GenericStates.h"

#include "Support/NPC/AI/AlertState.h"
#include "Support/NPC/AI/AttackState.h"
#include "Support/NPC/AI/CastState.h"
#include "Support/NPC/AI/FleeState.h"
#include "Support/NPC/AI/IdleState.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PatrolIdleState.h"
#include "Support/NPC/AI/RangedAttackState.h"
#include "Support/NPC/AI/RetreatState.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/AI/TakeCoverState.h"

#include <cstring>

namespace
{
// The factory holds plain function pointers, so each state class gets its own instance of this
// creator. The class must have a constructor taking the name and the controller. The state comes
// from new, and the caller receives the bare pointer.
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

// Registering and unregistering both walk this table, so a new row is picked up by both. Two keys
// may share a class: "Idle" and "BatIdle" both make an IdleState and differ only in the key. A new
// key also needs a row in s_GenericAnims, or the animation lookup answers 0 for it.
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

namespace
{
const s32 s_IdleAnims[] = {NPCANIM_IDLE};
const s32 s_AlertAnims[] = {NPCANIM_ALERT_HALF, NPCANIM_ALERT_IDLE, NPCANIM_ALERT_WALK, NPCANIM_ALERT_LISTEN};
const s32 s_AttackAnims[] = {NPCANIM_DRAW_MELEE_WEAPON, NPCANIM_COMBAT_IDLE, NPCANIM_RUN, NPCANIM_JOG,
                             NPCANIM_ATTACK,            NPCANIM_TAUNT};
const s32 s_RangedAnims[] = {NPCANIM_DRAW_RANGED_WEAPON, NPCANIM_RANGED_IDLE, NPCANIM_RANGED_ATTACK, NPCANIM_RUN};
const s32 s_PatrolAnims[] = {NPCANIM_IDLE, NPCANIM_WALK, NPCANIM_STRAFE_LEFT, NPCANIM_COMBAT_IDLEANIM, NPCANIM_TAUNT};
const s32 s_RetreatAnims[] = {NPCANIM_RUN, NPCANIM_EVADE_FORWARD};
const s32 s_FleeAnims[] = {NPCANIM_RUN};
const s32 s_CastAnims[] = {NPCANIM_COMBAT_IDLE, NPCANIM_CAST_ATTACK};
const s32 s_CoverAnims[] = {NPCANIM_RUN, NPCANIM_COMBAT_IDLE};

// One key with its animation list. pTypes points at one of the static arrays above and Count is
// its length, so the two must be changed together, which the macro below takes care of.
struct genericstates_anims
{
    const char* pKey;
    const s32* pTypes;
    s32 Count;
};
// The count is taken from the array itself, so an animation added to a list needs no other edit:
// the six entries of s_AttackAnims give 6. List must be the array's own name, because a pointer
// would give a wrong size.
#define GENERICSTATES_ANIMS(Key, List) {Key, List, static_cast<s32>(sizeof(List) / sizeof(List[0]))}
const genericstates_anims s_GenericAnims[] = {
    GENERICSTATES_ANIMS("Idle", s_IdleAnims),           GENERICSTATES_ANIMS("BatIdle", s_IdleAnims),
    GENERICSTATES_ANIMS("Alert", s_AlertAnims),         GENERICSTATES_ANIMS("WolfAlert", s_AlertAnims),
    GENERICSTATES_ANIMS("Attack", s_AttackAnims),       GENERICSTATES_ANIMS("WolfAttack", s_AttackAnims),
    GENERICSTATES_ANIMS("RangedAttack", s_RangedAnims), GENERICSTATES_ANIMS("PatrolIdleState", s_PatrolAnims),
    GENERICSTATES_ANIMS("Retreat", s_RetreatAnims),     GENERICSTATES_ANIMS("Flee", s_FleeAnims),
    GENERICSTATES_ANIMS("Cast", s_CastAnims),           GENERICSTATES_ANIMS("TakeCover", s_CoverAnims),
};
#undef GENERICSTATES_ANIMS
} // namespace

// A linear search by exact, case-sensitive key; "WolfAttack" yields s_AttackAnims and 6. A null
// key matches no row. ppTypes is written on both ways out, so it must not be null, and the array
// it receives is static and must not be freed.
s32 aistate_GetPlayedAnimTypes(const char* pKey, const s32** ppTypes)
{
    for (const genericstates_anims& A : s_GenericAnims)
        if (pKey && std::strcmp(A.pKey, pKey) == 0)
        {
            *ppTypes = A.pTypes;
            return A.Count;
        }
    *ppTypes = nullptr;
    return 0;
}

void aistate_RegisterGeneric()
{
    for (const genericstates_row& R : s_GenericStates)
        StateController::RegisterStateCreator(R.pKey, R.Creator);
}

// Only the key is handed over, so this does not check which creator currently stands under it.
void aistate_UnregisterGeneric()
{
    for (const genericstates_row& R : s_GenericStates)
        StateController::UnregisterStateCreator(R.pKey);
}
