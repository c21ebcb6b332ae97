// The mountain level's own helpers (see CinderCrag_local.h).
#include "Support/Story/Levels/CinderCrag/CinderCrag_local.h"

#include "Support/World/RigidInstance/RigidInstance.h"

// Sets the animation up before switching it on; a Rate of 0 leaves the speed unset here, and a
// null instance is ignored.
void cinder_StartAnim(rigid_instance* pInstance, s32 n, f32 Rate)
{
    if (!pInstance)
        return;
    pInstance->SetCurrAnim(n);
    if (Rate != 0.0f)
        pInstance->SetAnimSpeed(Rate);
    pInstance->SetLooping(FALSE);
    levelkit_SetAnimating(pInstance, TRUE);
}
