// The player's links to the camera, the HUD and the front end: the answers
// the player's world, input and inventory records ask for, installed once at
// start-up by the application (the player's library sits below these managers).
// What the screens answer (fade, crosshair, invisibility overlay, subtitles)
// goes through the camera's screen hooks, which the screens install.
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Wall/Wall.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "q_bitmap.h"
#include "q_file.h"

#include <cmath>
#include <memory>

namespace
{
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
f32 camplayer_FadeLevel() { return camera_GetScreenHooks().GetFadeLevel(); }
void camplayer_Fade(qbool bToColor, const qcolor& Color, f32 Seconds)
{
    camera_GetScreenHooks().StartFade(bToColor, Color, Seconds > 0.0f ? 1.0f / Seconds : 1000.0f);
}
s32 camplayer_Chapter() { return g_GameState.GetCurrentChapter(); }
// The camera stick, its vertical axis negated by the user's invert setting of the view it steers.
void camplayer_RotateCamera(f32 StickX, f32 StickY, f32 Seconds, qbool bFirstPerson)
{
    const qbool bInvert = bFirstPerson ? g_CameraMgr.m_bInvertFirstPerson : g_CameraMgr.m_bInvertThirdPerson;
    g_CameraMgr.AddManualRotation(vector2(StickX, bInvert ? -StickY : StickY), Seconds);
}
// In its first-person mode the camera's manual yaw is the absolute look yaw.
qbool camplayer_FirstPersonYaw(f32* pYaw)
{
    if (g_CameraMgr.GetMode() != CAMERA_MODE_FIRST_PERSON)
        return FALSE;
    *pYaw = g_CameraMgr.m_ManualYaw;
    return TRUE;
}

// The look may aim once the first-person camera has settled in the eye.
qbool camplayer_AimCamera(vector3* pEye, radian3* pRotation, vector3* pTargetPoint)
{
    if (g_CameraMgr.GetMode() != CAMERA_MODE_FIRST_PERSON || !(g_CameraMgr.m_Flags & CAMERA_FLAG_CUT))
        return FALSE;
    *pEye = g_CameraMgr.GetPosition();
    *pRotation = g_CameraMgr.GetRotation();
    f32 Yaw = 0.0f;
    g_CameraMgr.GetTargetPosition(g_CameraMgr.m_TargetGuid, g_CameraMgr.m_Player.bPCSteering, *pTargetPoint, Yaw);
    return TRUE;
}
void camplayer_SetCrosshair(s32 Mode) { camera_GetScreenHooks().SetCrosshair(Mode); }

// The walls' own flags: DeathFall kills what lands on it, CanClimb takes the player.
qbool camplayer_WallFlag(object* p, u16 Bit)
{
    return (p && p->GetType() == WALL_TYPE_ID && (static_cast<wall*>(p)->GetFlags() & Bit)) ? TRUE : FALSE;
}
qbool camplayer_DeathSurface(object* pGround) { return camplayer_WallFlag(pGround, WALL_DEATH_FALL); }
qbool camplayer_Climbable(guid Object, u32) { return camplayer_WallFlag(g_ObjMgr.LockObject(Object), WALL_CAN_CLIMB); }
qbool camplayer_GoldPile(object* pGround) { return pGround && pGround->IsGoldPile() ? TRUE : FALSE; }
// Rigid instances flagged for automatic edge grabs may always be held (the
// flag's editor property; "IsAutoEdgeGrabbable" is only its level-data key).
s32 camplayer_EdgeUsable(object* p)
{
    prop_query Q;
    if (p->GetType() == RIGID_INSTANCE_TYPE && p->GetProperty(&Q, "Is Auto Edge Grabbable") &&
        Q.Kind == PROP_TYPE_BOOL && Q.Data.Bool)
        return 1;
    return -1;
}
qbool camplayer_SetCorrection(qbool bOn)
{
    const qbool bWas = (g_CameraMgr.m_Flags & CAMERA_FLAG_CORRECTION) ? TRUE : FALSE;
    const u32 Bit = CAMERA_FLAG_CORRECTION;
    g_CameraMgr.m_Flags = bOn ? (g_CameraMgr.m_Flags | Bit) : (g_CameraMgr.m_Flags & ~Bit);
    return bWas;
}
void camplayer_FireEffect(const char* pName, const vector3& Position)
{
    const radian3 Rotation(0, 0, 0);
    const vector3 Scale(1, 1, 1);
    obj_FireEffect(pName, &Position, &Rotation, &Scale);
}

//------------------------------------------------------------------ the player's drawing

// The player's skinned body: one render instance for the one player, made on
// the first drawing and let go when the player goes.
struct camplayer_drawing
{
    std::unique_ptr<npc_ri> pBody;
    object* pOwner = nullptr;
    rhandle hHalo;
};
camplayer_drawing s_CamPlayerDrawing;

void camplayer_DrawBody(object* pPlayer, const matrix4* pBones, s32 nBones, u8 Alpha, const qcolor& Color)
{
    if (!pPlayer || !pBones || nBones <= 0)
        return;
    camplayer_drawing& D = s_CamPlayerDrawing;
    if (!D.pBody || D.pOwner != pPlayer)
    {
        D.pBody = std::make_unique<npc_ri>();
        D.pBody->SetGeometry(CAMERA_PLAYER_GEOMETRY);
        D.pBody->SetSmooth(TRUE);
        // Lights reach the body by their target mask against its attribute bits (the sword light 0x200).
        D.pBody->SetLightChannels(pPlayer->GetAttrBits());
        D.pOwner = pPlayer;
    }
    npc_ri& RI = *D.pBody;
    RI.SetMatrices(pBones, nBones);
    RI.SetBBox(pPlayer->GetBBox());
    // Below full alpha the body is drawn translucent, in the sorted pass.
    if (Alpha < 255)
        RI.SetFlags(NPC_RI_TRANSLUCENT);
    else
        RI.ClearFlags(NPC_RI_TRANSLUCENT);
    RI.SetAlpha(Alpha);
    RI.SetColor(Color);
    RI.Render(pPlayer);
}

void camplayer_ReleaseBody(object* pPlayer)
{
    camplayer_drawing& D = s_CamPlayerDrawing;
    if (D.pOwner != pPlayer)
        return;
    D.pBody.reset();
    D.pOwner = nullptr;
    if (g_RscMgr.IsInitialised())
        g_RscMgr.ReleaseRHandle(&D.hHalo);
}

void camplayer_DrawHalo(const vector3* pPoints, s32 Count, f32 Size, const qcolor& Color)
{
    if (!pPoints || Count <= 0)
        return;
    camplayer_drawing& D = s_CamPlayerDrawing;
    if (!g_RscMgr.GetRHandleName(&D.hHalo))
        g_RscMgr.SetRHandleName(&D.hHalo, CAMERA_PLAYER_HALO);
    qbitmap* pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&D.hHalo));
    // Glowing sprites over the scene: added light, no fog, no depth writes.
    draw_Begin(DRAW_SPRITES, (pBitmap ? DRAW_TEXTURED : 0u) | DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_BLEND_ADD);
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        pDev->SetRenderState(D3DRS_FOGENABLE, 0);
    if (pBitmap)
        draw_SetTexture(*pBitmap, 0);
    draw_ClearL2W();
    for (s32 i = 0; i < Count; i++)
        draw_Sprite(pPoints[i], vector2(Size, Size), Color);
    draw_End();
    g_RscMgr.UnlockRHandle(&D.hHalo);
}

s32 camplayer_CreateDecal(s32 Kind, f32 Life) { return g_DecalMgr.CreateDecal(Kind, Life); }

void camplayer_PlaceDecal(s32 Handle, const vector3& Centre, f32 HalfSize, f32 Yaw, const char* pTexture,
                          const qcolor& Color, qbool bAttenuate)
{
    // The square's corners, turned by Yaw, wound so the projection points down.
    const f32 s = std::sin(Yaw), c = std::cos(Yaw);
    const f32 Corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    vector3 C[4];
    for (s32 i = 0; i < 4; i++)
    {
        const f32 x = Corner[i][0] * HalfSize, z = Corner[i][1] * HalfSize;
        C[i] = Centre + vector3(x * c + z * s, 0.0f, z * c - x * s);
    }
    if (c * c + s * s < 0.5f) // a NaN yaw
        return;
    rhandle Texture;
    if (pTexture)
        g_RscMgr.SetRHandleName(&Texture, pTexture);
    if (g_DecalMgr.UpdateDecal(Handle, C, CAMERA_PLAYER_DECAL_DEPTH, Texture, Color, bAttenuate))
        g_DecalMgr.ShowDecal(Handle);
}

void camplayer_FreeDecal(s32 Handle) { g_DecalMgr.FreeDecal(Handle); }

void camplayer_SetInvisibleEffect(f32 Strength) { camera_GetScreenHooks().SetInvisibleEffect(Strength); }
void camplayer_IrisWipe(qbool bOpen, f32 Seconds, const qcolor& Color)
{
    camera_GetScreenHooks().RunIrisWipe(bOpen, Seconds, Color);
}
void camplayer_HideMeters() { camera_GetScreenHooks().HideMeters(); }

void camplayer_DebugText(s32 Column, s32 Row, const char* pText) { q_printfxy(Column, Row, "%s", pText); }

// The characters' speech: voices of the audio manager, subtitles, effects.
s32 camplayer_Play(const char* pName, const vector3* pAt)
{
    const voice_id v = pAt ? g_AudioMgr.Play3DIfAudible(pName, *pAt) : g_AudioMgr.Play(pName);
    return static_cast<s32>(std::min<voice_id>(v, 0x7FFFFFFFu));
}
qbool camplayer_VoicePlaying(s32 Voice) { return Voice > 0 && g_AudioMgr.IsPlaying(static_cast<voice_id>(Voice)); }
qbool camplayer_HasLipSync(s32 Voice) { return Voice > 0 && g_AudioMgr.HasLipSync(static_cast<voice_id>(Voice)); }
f32 camplayer_LipSyncLevel(s32 Voice) { return Voice > 0 ? g_AudioMgr.GetLipSyncLevel(static_cast<voice_id>(Voice)) : 0.0f; }
f32 camplayer_VoiceLength(s32 Voice) { return Voice > 0 ? g_AudioMgr.GetLength(static_cast<voice_id>(Voice)) : 0.0f; }
void camplayer_Subtitle(const char* pKey, f32 Seconds) { camera_GetScreenHooks().StartSubtitle(pKey, Seconds); }
void camplayer_ScaledEffect(const char* pName, const vector3& Position, f32 Scale)
{
    const radian3 Rotation(0, 0, 0);
    const vector3 S(Scale, Scale, Scale);
    obj_FireEffect(pName, &Position, &Rotation, &S);
}
const character_voice_hooks s_CamPlayerVoice = {camplayer_Play,        camplayer_VoicePlaying, camplayer_HasLipSync,
                                                camplayer_LipSyncLevel, camplayer_VoiceLength,  camplayer_Subtitle,
                                                camplayer_ScaledEffect};

// The installed answers (members left null take the player's neutral answer).
wemble_world camplayer_MakeWorld()
{
    wemble_world W = {};
    W.GetControlYaw = camplayer_ControlYaw;
    W.ResetCamera = camplayer_ResetCamera;
    W.GetCameraMode = camplayer_Mode;
    W.GetCameraPosition = camplayer_Position;
    W.ShakeCamera = camplayer_Shake;
    W.GetHudFadeLevel = camplayer_FadeLevel;
    W.StartHudFade = camplayer_Fade;
    W.SetInvisibleEffect = camplayer_SetInvisibleEffect;
    W.RunHudIrisWipe = camplayer_IrisWipe;
    W.HideHudMeters = camplayer_HideMeters;
    W.GetChapter = camplayer_Chapter;
    W.IsDeathSurface = camplayer_DeathSurface;
    W.IsClimbable = camplayer_Climbable;
    W.IsGoldPile = camplayer_GoldPile;
    W.EdgeUsable = camplayer_EdgeUsable;
    W.FireEffect = camplayer_FireEffect;
    W.CreateDecal = camplayer_CreateDecal;
    W.PlaceDecal = camplayer_PlaceDecal;
    W.FreeDecal = camplayer_FreeDecal;
    W.DrawBody = camplayer_DrawBody;
    W.DrawHalo = camplayer_DrawHalo;
    W.DebugText = camplayer_DebugText;
    W.ReleaseBody = camplayer_ReleaseBody;
    W.SetCameraCorrection = camplayer_SetCorrection;
    W.RotateCamera = camplayer_RotateCamera;
    W.GetFirstPersonYaw = camplayer_FirstPersonYaw;
    W.GetAimCamera = camplayer_AimCamera;
    W.SetCrosshair = camplayer_SetCrosshair;
    return W;
}
const wemble_world s_CamPlayerWorld = camplayer_MakeWorld();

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
    character_SetVoiceHooks(&s_CamPlayerVoice);
    wembleinput_SetHost(nullptr);
    s_CamPlayerInput = wembleinput_GetHost();
    s_CamPlayerInput.GetFacingYaw = camplayer_Facing;
    s_CamPlayerInput.GetLogicState = camplayer_State;
    s_CamPlayerInput.GetCameraAxes = camplayer_Axes;
    s_CamPlayerInput.SnapCameraBehind = camplayer_Behind;
    s_CamPlayerInput.ResetCameraCut = camplayer_ResetCamera;
    wembleinput_SetHost(&s_CamPlayerInput);
    wembleinv_SetHooks(nullptr);
    s_CamPlayerInventory = wembleinv_GetHooks();
    s_CamPlayerInventory.IsPlayerInvisible = camplayer_Invisible;
    s_CamPlayerInventory.GetPlayerPoison = camplayer_Poison;
    wembleinv_SetHooks(&s_CamPlayerInventory);
}
