// The player's links to the camera, the HUD and the front end: the answers
// the player's world, input and inventory records ask for, installed once at
// start-up by the application (the player's library sits below these managers).
#include "Support/CameraMgr/CameraMgr.h"
#include "Support/CameraMgr/CameraObjects.h"
#include "Support/Dialogs/FrontEnd.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Wall/Wall.h"
#include "Support/Objects/Wemble/WembleObject.h"
#include "Support/UI/Hud.h"

namespace
{
// Answers the player code's questions by forwarding them to the camera manager, HUD, front end,
// object manager and the global player object. The callbacks are gathered in three static tables:
// one is constant, and two are filled at install time by copying a base table and replacing a few
// entries. The callbacks look up the managers and the player at each call, so nothing about a
// particular player is cached here.
f32 camplayer_ControlYaw(f32 Angle) { return g_CameraMgr.GetControlYaw(Angle); }
void camplayer_ResetCamera() { g_CameraMgr.ResetCamera(TRUE); }
s32 camplayer_Mode() { return g_CameraMgr.GetMode(); }
qbool camplayer_Position(vector3* pOut)
{
    *pOut = g_CameraMgr.GetPosition();
    return TRUE;
}
void camplayer_Shake(f32 Duration, f32 Amplitude)
{
    g_CameraMgr.StartShake(Duration, Amplitude, vector3(20.0f, 20.0f, 20.0f), TRUE);
}
f32 camplayer_FadeLevel() { return g_Hud.m_FadeLevel; }
void camplayer_Fade(qbool bToColor, const qcolor& Color, f32 Seconds)
{
    // The duration becomes a rate: 0.5 seconds gives 2.0. Zero or a negative duration gives 1000
    // instead of a division by zero.
    g_Hud.StartFade(bToColor, Color, Seconds > 0.0f ? 1.0f / Seconds : 1000.0f);
}
s32 camplayer_Chapter() { return g_FrontEndMgr.GetCurrentChapter(); }

// The walls' own flags: DeathFall kills what lands on it, CanClimb takes the player.
qbool camplayer_WallFlag(object* p, u16 Bit)
{
    // The type test must come before the cast, because the flags exist on walls alone. A null
    // object, such as a guid that did not resolve, answers FALSE.
    return (p && p->GetType() == WALL_TYPE_ID && (static_cast<wall*>(p)->GetFlags() & Bit)) ? TRUE : FALSE;
}
qbool camplayer_DeathSurface(object* pGround) { return camplayer_WallFlag(pGround, WALL_DEATH_FALL); }
qbool camplayer_Climbable(guid Object, u32) { return camplayer_WallFlag(g_ObjMgr.LockObject(Object), WALL_CAN_CLIMB); }
qbool camplayer_GoldPile(object* pGround) { return pGround && pGround->IsGoldPile() ? TRUE : FALSE; }
void camplayer_FireEffect(const char* pName, const vector3& Position)
{
    const radian3 Rotation(0, 0, 0);
    const vector3 Scale(1, 1, 1);
    obj_FireEffect(pName, &Position, &Rotation, &Scale);
}

// Entries are matched to the record's fields by position, so a change to the field order there
// must be repeated here. A null slot means this side supplies no answer.
const wemble_world s_CamPlayerWorld = {
    camplayer_ControlYaw, camplayer_ResetCamera, camplayer_Mode, camplayer_Position, camplayer_Shake,
    camplayer_FadeLevel,  camplayer_Fade,        nullptr,        nullptr,           nullptr,
    nullptr,              camplayer_Chapter,     nullptr,        camplayer_DeathSurface, camplayer_Climbable,
    nullptr,              camplayer_GoldPile,    camplayer_FireEffect, nullptr,      nullptr,
    nullptr,              nullptr,               nullptr,        nullptr,
};

// The input record's view of the player and the camera.
wemble_input_host s_CamPlayerInput;
f32 camplayer_Facing() { return g_pWemble ? g_pWemble->m_AnimPlayer.m_Yaw : 0.0f; }
s32 camplayer_State() { return g_pWemble ? g_pWemble->m_CurrentState : 0; }
void camplayer_Axes(vector3* pForward, vector3* pSide)
{
    view View;
    g_CameraMgr.GetCamera()->GetView(View);
    *pForward = View.GetViewZ();
    *pSide = View.GetViewX();
}
void camplayer_Behind() { g_CameraMgr.PlaceBehindTarget(); }

// The inventory's view of the player.
wemble_inventory_hooks s_CamPlayerInventory;
qbool camplayer_Invisible() { return g_pWemble && g_pWemble->IsInvisible() ? TRUE : FALSE; }
qbool camplayer_Poison(f32* pTime, f32* pDamage)
{
    // On FALSE the outputs are left untouched; on TRUE either pointer may be null if the caller
    // does not want that value.
    if (!g_pWemble || !g_pWemble->m_bIsPoisoned)
        return FALSE;
    if (pTime)
        *pTime = g_pWemble->m_fPoisonTime;
    if (pDamage)
        *pDamage = g_pWemble->m_fPoisonDamage;
    return TRUE;
}
} // namespace

void camera_InstallPlayerLinks()
{
    wembleworld_Set(&s_CamPlayerWorld);
    // The null host goes in before the copy, so the base entries are not read back from this same
    // table on a repeated install. Entries not replaced below keep their base values.
    wembleinput_SetHost(nullptr);
    s_CamPlayerInput = wembleinput_GetHost();
    s_CamPlayerInput.GetFacingYaw = camplayer_Facing;
    s_CamPlayerInput.GetLogicState = camplayer_State;
    s_CamPlayerInput.GetCameraAxes = camplayer_Axes;
    s_CamPlayerInput.SnapCameraBehind = camplayer_Behind;
    s_CamPlayerInput.ResetCameraCut = camplayer_ResetCamera;
    // Handed over by address after the last entry is set, so a half-filled table is not installed;
    // static storage keeps the pointer valid.
    wembleinput_SetHost(&s_CamPlayerInput);
    wembleinv_SetHooks(nullptr);
    s_CamPlayerInventory = wembleinv_GetHooks();
    s_CamPlayerInventory.IsPlayerInvisible = camplayer_Invisible;
    s_CamPlayerInventory.GetPlayerPoison = camplayer_Poison;
    wembleinv_SetHooks(&s_CamPlayerInventory);
}
