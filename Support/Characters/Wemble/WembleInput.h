// The player's per-step input record: the control map's actions plus the
// mouse and Left Alt, turned into movement, camera, button edges, weapon
// choice and the debug fly controls. Rebuilt once per logic step by the
// player; main thread only.
#pragma once

#include "q_time.h"
#include "q_types.h"
#include "q_vector.h"

struct wemble_input
{
    f32 MoveX, MoveY;
    f32 MoveDigitalX, MoveDigitalY;
    f32 MoveMagnitude;
    f32 MoveAngle;
    f32 CameraX, CameraY;
    f32 CameraDigitalX, CameraDigitalY, CameraMagnitude, CameraAngle;
    vector3 MoveDir;
    s32 JumpHeld, JumpPressed;
    s32 SneakHeld, SneakPressed;
    s32 UseHeld, UsePressed;
    s32 AttackHeld, AttackPressed;
    s32 TargetHeld, TargetPressed;
    s32 WeaponRequest[4]; // [0] sword, [1] stones, [3] staff
    s32 NextWeaponPressed, NextWeaponHeld, PrevWeaponPressed, PrevWeaponHeld;
    s32 RingHeld, RingPressed;
    s32 ToggleViewHeld;
    s32 FirstPersonRequest;
    qtimer ToggleViewTimer;
    s32 Fly;
    s32 FlyUp, FlyDown, FlyFast, FlyNoCollide;
    s32 KeyboardMove;
    s32 StickMove;
    s32 ForwardKeyHeld, BackKeyHeld, StrafeLeftKeyHeld, StrafeRightKeyHeld;
    s32 MouseLookHeld;
    s32 LastTurnRight;
    f32 KeyboardHeading;
    s32 FlyComboHeld, FlyComboPressed;
};

// Logic states the input tests.
enum : s32
{
    WEMBLE_INPUT_STATE_CLIMB_WALL = 9,
    WEMBLE_INPUT_STATE_EDGE_GRAB = 12,
    WEMBLE_INPUT_STATE_FIRST_PERSON_LOOK = 21,
};

// What the input reads of the player, the game and the camera; the player
// fills it. Null members read as neutral (yaw 0, state 0, not paused ...).
struct wemble_input_host
{
    f32 (*GetFacingYaw)();
    s32 (*GetLogicState)();
    qbool (*IsPaused)();
    s32 (*GetFrameNumber)();
    void (*GetCameraAxes)(vector3* pForward, vector3* pSide); // the view's Z and X axes
    void (*SnapCameraBehind)();
    void (*ResetCameraCut)();
    qbool (*DebugFlyAllowed)();
    bool (*RawIsPressed)(s32 InputId);  // fixed devices: Left Alt, Left Ctrl + F
    bool (*RawWasPressed)(s32 InputId);
    f32 (*RawGetValue)(s32 InputId);    // the mouse displacement
    f32 (*GetItemCount)(const char* pName); // the inventory by name
};
void wembleinput_SetHost(const wemble_input_host* pHost); // null restores the neutral host
const wemble_input_host& wembleinput_GetHost();
const wemble_input_host& wembleinput_GetDefaultHost();

// The engine frame of the last mouse-wheel weapon change.
extern f32 g_LastWeaponCycleFrame;

// Zeroes the record, then marks jump, use and attack held (a button still
// held when input resumes gives no press) and the keyboard move; returns 1.
s32 wembleinput_Clear(wemble_input& In);
// The keyboard and mouse part of a step.
void wembleinput_ReadKeyboardMove(wemble_input& In);
// One step's update; WeaponCursor is the player's last chosen weapon
// (-1 none, 0 staff, 1 stones, 2 sword).
void wembleinput_Update(wemble_input& In, s32& WeaponCursor, f32 InputThreshold, f32 ButtonHoldTime);
void wembleinput_UpdateDebugFly(wemble_input& In);
// Pulls a square stick gate's diagonal towards the unit circle.
void ApplyStickDiagonalScale(f32* pVec2);
