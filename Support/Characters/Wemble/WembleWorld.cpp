// The player's outside world: the installed answers and their neutral
// defaults.
#include "Support/Characters/Wemble/WembleWorld.h"
#include "q_hooktable.h"

// Passes the player's questions to whichever table is installed and supplies a neutral answer
// where a member is null. wembleworld_Set swaps the table, and the wrappers below read the shared
// pointer anew on each call, so a change takes effect at once. This default table has all members
// null, which makes every wrapper neutral before anything is installed.
static const wemble_world s_WembleNeutralWorld = {};
static const wemble_world* s_pWembleWorld = &s_WembleNeutralWorld;

// Only the pointer is kept, so the table must outlive its installation. Null is replaced here,
// which is why the wrappers test the members but not the pointer itself.
void wembleworld_Set(const wemble_world* pWorld) { s_pWembleWorld = pWorld ? pWorld : &s_WembleNeutralWorld; }
Q_HOOK_TABLE(wemble_world);
const wemble_world& wembleworld_Get() { return *s_pWembleWorld; }

f32 wembleworld_ControlYaw(f32 StickAngle, qbool bKeyboard)
{
    if (s_pWembleWorld->GetControlYaw)
        return s_pWembleWorld->GetControlYaw(StickAngle);
    // Stick angles have forward at pi/2, so forward gives yaw 0. An installed GetControlYaw gets
    // the raw angle and is not told whether it came from a keyboard.
    return bKeyboard ? StickAngle : StickAngle - 1.5707964f;
}

f32 wembleworld_HudFadeLevel() { return s_pWembleWorld->GetHudFadeLevel ? s_pWembleWorld->GetHudFadeLevel() : 0.0f; }

void wembleworld_StartHudFade(qbool bToColor, const qcolor& Color, f32 Seconds)
{
    if (s_pWembleWorld->StartHudFade)
        s_pWembleWorld->StartHudFade(bToColor, Color, Seconds);
}

void wembleworld_RunHudIrisWipe(qbool bOpen, f32 Seconds, const qcolor& Color)
{
    if (s_pWembleWorld->RunHudIrisWipe)
        s_pWembleWorld->RunHudIrisWipe(bOpen, Seconds, Color);
}

void wembleworld_HideHudMeters()
{
    if (s_pWembleWorld->HideHudMeters)
        s_pWembleWorld->HideHudMeters();
}

qbool wembleworld_RespawnAtSafePoint()
{
    return s_pWembleWorld->RespawnAtSafePoint ? s_pWembleWorld->RespawnAtSafePoint() : TRUE;
}

qbool wembleworld_IsInvulnerable() { return s_pWembleWorld->IsInvulnerable ? s_pWembleWorld->IsInvulnerable() : FALSE; }
s32 wembleworld_Chapter() { return s_pWembleWorld->GetChapter ? s_pWembleWorld->GetChapter() : 1; }
qbool wembleworld_IsCinemaRunning()
{
    return s_pWembleWorld->IsCinemaRunning ? s_pWembleWorld->IsCinemaRunning() : FALSE;
}

qbool wembleworld_IsDeathSurface(object* pGround)
{
    // The && binds before the ?:, so a null ground answers FALSE without the installed function
    // being called.
    return pGround && s_pWembleWorld->IsDeathSurface ? s_pWembleWorld->IsDeathSurface(pGround) : FALSE;
}

qbool wembleworld_IsClimbable(guid Object, u32 Key)
{
    return Object && s_pWembleWorld->IsClimbable ? s_pWembleWorld->IsClimbable(Object, Key) : FALSE;
}

qbool wembleworld_ForbidsSlip(object* pGround)
{
    return pGround && s_pWembleWorld->ForbidsSlip ? s_pWembleWorld->ForbidsSlip(pGround) : FALSE;
}

qbool wembleworld_IsGoldPile(object* pGround)
{
    return pGround && s_pWembleWorld->IsGoldPile ? s_pWembleWorld->IsGoldPile(pGround) : FALSE;
}

void wembleworld_FireEffect(const char* pName, const vector3& Position)
{
    if (s_pWembleWorld->FireEffect)
        s_pWembleWorld->FireEffect(pName, Position);
}

void wembleworld_RotateCamera(f32 StickX, f32 StickY, f32 Seconds, qbool bFirstPerson)
{
    // A centred stick is not passed on; one axis off zero is enough for the call.
    if (s_pWembleWorld->RotateCamera && (StickX != 0.0f || StickY != 0.0f))
        s_pWembleWorld->RotateCamera(StickX, StickY, Seconds, bFirstPerson);
}

qbool wembleworld_FirstPersonYaw(f32* pYaw)
{
    // The neutral FALSE leaves pYaw unwritten, so the caller may use it only after TRUE or must
    // set it beforehand.
    return s_pWembleWorld->GetFirstPersonYaw ? s_pWembleWorld->GetFirstPersonYaw(pYaw) : FALSE;
}

qbool wembleworld_AimCamera(vector3* pEye, radian3* pRotation, vector3* pTargetPoint)
{
    // As with the yaw, the neutral answer writes none of the three outputs.
    return s_pWembleWorld->GetAimCamera ? s_pWembleWorld->GetAimCamera(pEye, pRotation, pTargetPoint) : FALSE;
}

void wembleworld_SetCrosshair(s32 Mode)
{
    if (s_pWembleWorld->SetCrosshair)
        s_pWembleWorld->SetCrosshair(Mode);
}
