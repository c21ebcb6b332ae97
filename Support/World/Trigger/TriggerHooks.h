// What the trigger natives reach outside this library: objects built beside
// it (switches, push boxes, web walls), the player's actions, the level's end
// and the level classes' gas bursts. The program installs the real ones;
// without a hook the native does nothing (and a query answers "no"). Main
// thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

class object;

struct trigger_world_hooks
{
    qbool (*pIsSwitchOn)(object* pSwitch);                       // a switch (type 51) is on
    qbool (*pPushBoxOrientation)(object* pBox, radian3* pOut);   // a push box's drawn orientation, radians
    void (*pCutWeb)(object* pWeb, const vector3& At);            // a web wall (type 43) cut at a point
    void (*pStartMineCartRide)(s32 Ride);
    void (*pDetachPushBox)();                                    // the player lets go of the push box
    void (*pEndLevel)();
    void (*pSetGasBurstParameters)(const char* pFirst, const char* pSecond, f32 a, f32 b, f32 c);
    void (*pStartCinema)(object* pCinema);                       // a cinema (type 17) starts
    void (*pOpenInfoMessage)(const qwchar* pTitle, const qwchar* pText, qbool bDoneButton);
    void (*pRumble)(s32 Pulse, f32 Strength);                    // the player's force feedback
};
// Installs the hooks; null restores the defaults (info overlay, cinema start
// request and the player's rumble reach their services; the rest are empty).
void trigger_SetWorldHooks(const trigger_world_hooks* pHooks);
const trigger_world_hooks& trigger_GetWorldHooks();
const trigger_world_hooks& trigger_GetDefaultWorldHooks();

// Type ids of the objects the natives look for.
enum
{
    TRIGGER_TYPE_RIGID_INSTANCE = 5,
    TRIGGER_TYPE_CINEMA = 17,
    TRIGGER_TYPE_PUSH_BOX = 37,
    TRIGGER_TYPE_WEB_WALL = 43,
    TRIGGER_TYPE_GLOBALS = 48,
    TRIGGER_TYPE_SWITCH = 51,
};

// Actions by name, also called by level classes. Names are looked up without
// regard to case (first match in slot order; "" matches nothing) and are only
// ever compared, never used as paths or formats.
void AddInvenItem(const char* pName, s32 Count);
void EnableFog(qbool bOn);
void SplitWeb(const char* pName);
void PoofAwayRigidInstance(const char* pName);
void EnableFireFXAtVolume(const char* pName, qbool bOn);
void EnableTriggerByName(const char* pName, qbool bOn);
void HideRigidInstanceByName(const char* pName, qbool bHide);
