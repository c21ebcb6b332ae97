// The boss states' rows of the state factory.
#include "Support/NPC/AI/Bosses/BossStates.h"

#include "Support/NPC/AI/Bosses/BossSpiderAttackState.h"
#include "Support/NPC/AI/Bosses/BossSpiderIdleState.h"
#include "Support/NPC/AI/Bosses/BridgeTrollAttackState.h"
#include "Support/NPC/AI/Bosses/CaveGuardianAttackState.h"
#include "Support/NPC/AI/Bosses/RuzgulAttackState.h"
#include "Support/NPC/AI/Bosses/UrskAlertState.h"
#include "Support/NPC/AI/Bosses/VarnoxStates.h"
#include "Support/NPC/AI/Bosses/WightBossAttackState.h"
#include "Support/NPC/AI/StateController.h"

#include <cstring>

namespace
{
// Connects the text keys of the boss states with their classes and with the assets they ask for.
// The template yields one plain function per state class, each returning an object made with new,
// and s_BossStates pairs those functions with keys for the state factory. Registering and
// unregistering walk that same table, so the two cannot drift apart. Separate tables, searched by
// state name, answer which animations and projectiles a state uses; they are constant data and
// need no registration first.
template <class T>
AIState* bossstates_Make(const char* pName, StateController* pController)
{
    return new T(pName, pController);
}

// One factory row: the key a state is asked for by, and the function that builds it.
struct bossstates_row
{
    const char* pKey;
    ai_state_creator_fn Creator;
};

// These keys appear again in s_BossAnims. A state added here needs a row there too, or
// aistate_GetBossAnims answers false for it.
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

void aistate_UnregisterBosses()
{
    for (const bossstates_row& R : s_BossStates)
        StateController::UnregisterStateCreator(R.pKey);
}

namespace
{
const char* const s_SpiderAttackNames[] = {"CutWeb"};
const char* const s_SpiderIdleNames[] = {"HangingIdle"};
// These must stay in step with the names BridgeTrollAttackState queues, including the four turns
// it keeps in its own s_TrollTurns array. A name missing here is one the callers of
// aistate_GetBossAnims never hear of.
const char* const s_TrollNames[] = {"LookAround",       "CombatTurnLeft90", "CombatTurnLeft",  "CombatTurnRight",
                                    "CombatTurnRight90", "CombatWalkForward", "Run",            "SlapLow",
                                    "GroundSmash",      "VerticalSmash",    "JumpSmash",       "PoundToIdle",
                                    "Yell",             "RunToCenter",      "ChargePrep",      "ChargeTurnLeft",
                                    "ChargeTurnRight",  "ChargeAttack",     "ChargeRecover"};
// The order carries meaning, because the minion and ranged rows use only the front of this array:
// the first four entries are the turns, the first six add the two stand-ups, and claw and bite
// come last. A new name put in the middle would shift what those rows cover.
const char* const s_GuardianNames[] = {"turn_left_180", "turn_left", "turn_right", "turn_right_180",
                                       "stand_up",      "stand_attack", "claw",    "bite"};
const char* const s_RuzgulNames[] = {"combat_idle", "give_orders", "FirePrepare", "FireCrossbow", "FireFinish"};
const char* const s_ShamanNames[] = {"idle", "flinch"};
const char* const s_UrskAlertNames[] = {"idle",    "struggle1", "struggle2", "struggle3",
                                        "thrash1", "thrash2",   "thrash3",   "thrash4"};
const char* const s_UrskAttackNames[] = {"BridgeIdle"};

struct bossstates_anims
{
    const char* pState;
    const char* const* pNames;
    // How many entries from the front of pNames belong to the state; it may be fewer than the
    // array holds.
    s32 NameCount;
};
// Expands to two initialisers, the array and its length, so the troll's list gives 19. It needs
// the array itself: with a pointer, sizeof would measure the pointer and the count would be wrong.
#define BOSSSTATES_NAMES(List) List, static_cast<s32>(sizeof(List) / sizeof(List[0]))
// The guardian's melee forms: the turns and stand-up of every form, the claw
// and bite of the combos only the plain melee form plays; the ranged form
// only turns.
const bossstates_anims s_BossAnims[] = {
    {"BossSpiderWickedAttack", BOSSSTATES_NAMES(s_SpiderAttackNames)},
    {"BossSpiderWildAttack", BOSSSTATES_NAMES(s_SpiderAttackNames)},
    {"BossSpiderWrathAttack", BOSSSTATES_NAMES(s_SpiderAttackNames)},
    {"BossSpiderIdle", BOSSSTATES_NAMES(s_SpiderIdleNames)},
    {"BridgeTrollAttack", BOSSSTATES_NAMES(s_TrollNames)},
    {"CaveGuardianAttack", BOSSSTATES_NAMES(s_GuardianNames)},
    {"CaveGuardianMinionAttack", s_GuardianNames, 6},
    {"CaveGuardianRangedAttack", s_GuardianNames, 4},
    {"WightBossAttack", nullptr, 0},
    {"RuzgulAttack", BOSSSTATES_NAMES(s_RuzgulNames)},
    {"RuzgulShamanIdle", BOSSSTATES_NAMES(s_ShamanNames)},
    {"UrskAlert", BOSSSTATES_NAMES(s_UrskAlertNames)},
    {"UrskAttack", BOSSSTATES_NAMES(s_UrskAttackNames)},
};
#undef BOSSSTATES_NAMES
} // namespace

bool aistate_GetBossAnims(const char* pStateName, aistate_played_anims& Out)
{
    // Cleared before the search, so a false answer does not leave the caller with an earlier
    // state's list.
    Out = aistate_played_anims();
    // A null name matches no row, since it is tested before strcmp can read it. "WightBossAttack"
    // is found and returns true with a null list and a count of 0, so callers must go by the count
    // and not the pointer.
    for (const bossstates_anims& A : s_BossAnims)
        if (pStateName && std::strcmp(A.pState, pStateName) == 0)
        {
            Out.pNames = A.pNames;
            Out.NameCount = A.NameCount;
            return true;
        }
    return false;
}

s32 aistate_GetBossProjectiles(const char* pStateName, const s32** ppTypes)
{
    // Static storage keeps the arrays alive after the call, as the caller receives a pointer to
    // them and not a copy.
    static const s32 s_Troll[] = {BRIDGETROLL_STALACTITE_PROJECTILE};
    static const s32 s_Dragon[] = {VARNOX_STALACTITE_PROJECTILE};
    // This lookup stands apart from the tables above: "VarnoxAttack" has a row here though it is
    // in neither of them.
    static const struct
    {
        const char* pState;
        const s32* pTypes;
        s32 Count;
    } s_Rows[] = {{"BridgeTrollAttack", s_Troll, 1}, {"VarnoxAttack", s_Dragon, 1}};
    // The caller may pass null when only the count matters. Otherwise the pointer is cleared
    // first, so an unknown name gives null together with 0.
    if (ppTypes)
        *ppTypes = nullptr;
    for (const auto& R : s_Rows)
        if (pStateName && std::strcmp(R.pState, pStateName) == 0)
        {
            if (ppTypes)
                *ppTypes = R.pTypes;
            return R.Count;
        }
    return 0;
}
