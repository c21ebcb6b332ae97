// The held-prop services (see HeldProps.h).
#include "Support/Characters/Character/HeldProps.h"
#include "q_hooktable.h"

namespace
{
npc_prop_hooks& heldprops_Hooks()
{
    // Built at the first call, so hooks can be installed even during static initialisation; until
    // then its members are null.
    static npc_prop_hooks s_Hooks = {};
    return s_Hooks;
}
} // namespace

void npc_SetPropHooks(const npc_prop_hooks* pHooks) { heldprops_Hooks() = pHooks ? *pHooks : npc_prop_hooks{}; }
Q_HOOK_TABLE(npc_prop_hooks);
const npc_prop_hooks& npc_GetPropHooks() { return heldprops_Hooks(); }
