// What the player asks of the game above it: the camera, the HUD fade, the
// decal manager, the level's rules and the surfaces owned by the world
// objects. The program installs the real answers at start-up; tests install
// fakes. Every member may be null: the player then takes the neutral answer
// given beside it. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_color.h"
#include "q_matrix.h"
#include "q_types.h"
#include "q_vector.h"

class object;

struct wemble_world
{
    // Camera: the world yaw of a stick angle.
    f32 (*GetControlYaw)(f32 StickAngle);
    void (*ResetCamera)();                       // snap behind the player
    s32 (*GetCameraMode)();                      // neutral 1 (chase)
    qbool (*GetCameraPosition)(vector3* pOut);   // FALSE: no camera (no near-camera fade)
    void (*ShakeCamera)(f32 Duration, f32 Amplitude);

    // HUD: the fade level (1 fully faded) and a fade to or from a colour over Seconds.
    f32 (*GetHudFadeLevel)();
    void (*StartHudFade)(qbool bToColor, const qcolor& Color, f32 Seconds);
    void (*SetInvisibleEffect)(f32 Strength);    // the ring's screen effect and the special fog
    // HUD: a whole iris wipe over Seconds (opening from closed, or closing from
    // open), and hiding the character and awareness meters.
    void (*RunHudIrisWipe)(qbool bOpen, f32 Seconds, const qcolor& Color);
    void (*HideHudMeters)();

    // Level and game.
    qbool (*RespawnAtSafePoint)();               // neutral TRUE
    void (*RequestRestoreState)();               // reload the last saved state
    qbool (*IsInvulnerable)();                   // the System Menu switch
    s32 (*GetChapter)();                         // neutral 1
    qbool (*IsCinemaRunning)();

    // Surfaces of world objects (walls, rigid instances).
    qbool (*IsDeathSurface)(object* pGround);            // a wall with its DeathFall flag
    qbool (*IsClimbable)(guid Object, u32 Key);           // a wall with its CanClimb flag
    qbool (*ForbidsSlip)(object* pGround);               // ground whose no-slip flag is set
    qbool (*IsGoldPile)(object* pGround);                // coin piles
    // Whether the edges of an object may be held when its owner decides (a
    // rigid instance's auto-grab flag): 1 or 0; -1 leaves it to the player's
    // own rule for push boxes (nothing on the box, Radius 50 or more, asked
    // through the push-box answers of WembleObjects.h) and the object's
    // attribute bits.
    s32 (*EdgeUsable)(object* pObject);

    // Effects by name, fired and forgotten at a position.
    void (*FireEffect)(const char* pName, const vector3& Position);

    // Decals: create one of a blend kind (2 darkens, 0 blends by alpha) that
    // lives Life seconds (below 0: until freed; the handle, or -1); lay it as
    // a square of half-size HalfSize round Centre turned by Yaw, projected
    // down onto the ground, with a texture by resource name and a colour
    // (bAttenuate fades it with the height above the ground); free it.
    s32 (*CreateDecal)(s32 Kind, f32 Life);
    void (*PlaceDecal)(s32 Handle, const vector3& Centre, f32 HalfSize, f32 Yaw, const char* pTexture,
                       const qcolor& Color, qbool bAttenuate);
    void (*FreeDecal)(s32 Handle);

    // Drawing: the skinned body with its bone matrices, camera-facing halo
    // sprites at points, and a line of the debug overlay at a text column and row.
    void (*DrawBody)(object* pPlayer, const matrix4* pBones, s32 nBones, u8 Alpha, const qcolor& Color);
    void (*DrawHalo)(const vector3* pPoints, s32 Count, f32 Size, const qcolor& Color);
    void (*DebugText)(s32 Column, s32 Row, const char* pText);
    // The player goes away: whatever its drawing held is let go.
    void (*ReleaseBody)(object* pPlayer);

    // Camera: switches the chase camera's obstacle correction (its flag 0x40)
    // on or off and answers whether it was on (neutral FALSE: nothing to restore).
    qbool (*SetCameraCorrection)(qbool bOn);

    // Camera: the camera stick turns the camera by hand for a step of Seconds
    // (X right, Y up; the first-person look when bFirstPerson, the user's
    // invert settings applied by the answer); the first-person camera's look
    // yaw while the camera is in that mode (FALSE otherwise).
    void (*RotateCamera)(f32 StickX, f32 StickY, f32 Seconds, qbool bFirstPerson);
    qbool (*GetFirstPersonYaw)(f32* pYaw);

    // Camera: while the first-person camera sits in the eye (so the look may
    // aim), its eye, its rotation and the point it targets on the player;
    // FALSE otherwise (neutral: no aiming).
    qbool (*GetAimCamera)(vector3* pEye, radian3* pRotation, vector3* pTargetPoint);
    // HUD: the crosshair's range class (0 hides it; 1 near, 2 middle, 3 far).
    void (*SetCrosshair)(s32 Mode);
};

void wembleworld_Set(const wemble_world* pWorld); // null restores the neutral answers
const wemble_world& wembleworld_Get();

// Neutral-aware calls (each takes the null member's neutral answer).
// Without a camera: keyboard angles are world yaws, stick angles (forward at pi/2) turn by -pi/2.
f32 wembleworld_ControlYaw(f32 StickAngle, qbool bKeyboard);
f32 wembleworld_HudFadeLevel();
void wembleworld_StartHudFade(qbool bToColor, const qcolor& Color, f32 Seconds);
void wembleworld_RunHudIrisWipe(qbool bOpen, f32 Seconds, const qcolor& Color);
void wembleworld_HideHudMeters();
qbool wembleworld_RespawnAtSafePoint();
qbool wembleworld_IsInvulnerable();
s32 wembleworld_Chapter();
qbool wembleworld_IsCinemaRunning();
qbool wembleworld_IsDeathSurface(object* pGround);
qbool wembleworld_IsClimbable(guid Object, u32 Key);
qbool wembleworld_ForbidsSlip(object* pGround);
qbool wembleworld_IsGoldPile(object* pGround);
void wembleworld_FireEffect(const char* pName, const vector3& Position);
void wembleworld_RotateCamera(f32 StickX, f32 StickY, f32 Seconds, qbool bFirstPerson);
qbool wembleworld_FirstPersonYaw(f32* pYaw);
qbool wembleworld_AimCamera(vector3* pEye, radian3* pRotation, vector3* pTargetPoint);
void wembleworld_SetCrosshair(s32 Mode);
