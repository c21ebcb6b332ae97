// The cinema's services by default: the player, the characters, the camera
// manager, the HUD, the subtitles, the audio manager, the control map, rigid
// instances, script triggers, effect objects and the level's globals object.
#include "Support/Story/Cinematics/CinemaEnv.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/Animation/TrackController.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Story/Cinematics/CinemaAction.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Trigger/Trigger.h"

namespace
{
// The fallback environment, used until another is installed and again whenever cinema_SetEnv
// receives null.
cinema_env s_DefaultCinemaEnv;
// Never null: it starts at the default's address, and cinema_SetEnv, its only writer, replaces
// null with that address. cinema_Env can therefore dereference it unchecked.
cinema_env* s_pCinemaEnv = &s_DefaultCinemaEnv;
// Optional listener for cinema events. Null, the starting value, turns reporting off.
cinema_report_fn s_CinemaReporter = nullptr;

// The skip inputs: the pause-game pair, 7, and the use pair of the control map.
const s32 s_CinemaSkipActions[] = {63, 64, 7, 8, 9};
// Converts animation frames to seconds when a skip works out how far to advance; 30 frames make
// one second.
constexpr f32 CINENV_FRAME_RATE = 30.0f;

// A zero guid means no object and is answered without asking the object manager. Callers look the
// object up afresh on each call and keep no pointer between calls, so an object that goes away in
// the meantime is simply not found.
object* cinenv_Lock(guid G) { return G ? g_ObjMgr.LockObject(G) : nullptr; }
// dynamic_cast passes null through and also yields null for an object of another type. One null
// test in the caller thus covers a zero guid, a missing object and an object of the wrong kind;
// the two helpers below work the same way.
CharacterObject* cinenv_Character(guid G) { return dynamic_cast<CharacterObject*>(cinenv_Lock(G)); }
rigid_instance* cinenv_Rigid(guid G) { return dynamic_cast<rigid_instance*>(cinenv_Lock(G)); }
special_surfaces* cinenv_Surface(guid G) { return dynamic_cast<special_surfaces*>(cinenv_Lock(G)); }

// Resolves a group by resource name on each call. A null or empty name gives null at once, and the
// callers turn a null group into their own neutral answer: -1, 0 or an empty string.
anim_group* cinenv_Group(const char* pGroup)
{
    if (!pGroup || !pGroup[0])
        return nullptr;
    rhandle Handle;
    g_RscMgr.SetRHandleName(&Handle, pGroup);
    return anim_GetGroup(Handle);
}
} // namespace

// Stores the pointer without copying or taking ownership, so the environment passed in must
// outlive its use here. Pass null to go back to the default before destroying it.
void cinema_SetEnv(cinema_env* pEnv) { s_pCinemaEnv = pEnv ? pEnv : &s_DefaultCinemaEnv; }
cinema_env& cinema_Env() { return *s_pCinemaEnv; }
// Holds a single listener, so a new one replaces the old. Null stops reporting.
void cinema_SetReporter(cinema_report_fn Fn) { s_CinemaReporter = Fn; }
// Can be called at any time, since without a listener it does nothing.
void cinema_Report(cinema* pCinema, const char* pEvent, s32 Shot)
{
    if (s_CinemaReporter)
        s_CinemaReporter(pCinema, pEvent, Shot);
}

//---------------------------------------------------------------------------- objects

qbool cinema_env::Exists(guid Object) { return cinenv_Lock(Object) ? TRUE : FALSE; }
// Never returns null: a missing object and an object without a name both give an empty string. Use
// Exists to tell them apart.
const char* cinema_env::GetName(guid Object)
{
    object* p = cinenv_Lock(Object);
    return p && p->GetName() ? p->GetName() : "";
}
// Compares guids only, so it can be true while no player object exists.
qbool cinema_env::IsPlayer(guid Object) { return Object == PLAYER_GUID ? TRUE : FALSE; }
// A missing object reads as the origin, the same answer as an object standing there. Callers that
// care must ask Exists first; GetRotation behaves alike with a zero rotation.
vector3 cinema_env::GetPosition(guid Object)
{
    object* p = cinenv_Lock(Object);
    return p ? p->GetPosition() : vector3(0, 0, 0);
}
radian3 cinema_env::GetRotation(guid Object)
{
    object* p = cinenv_Lock(Object);
    return p ? p->GetRotation() : radian3(0, 0, 0);
}
void cinema_env::SetRotation(guid Object, const radian3& Rotation)
{
    if (object* p = cinenv_Lock(Object))
        p->SetRotation(Rotation);
}
// The message is dropped without notice when the level has no globals object.
void cinema_env::SendToGlobals(obj_message& Message)
{
    if (g_pGlobals)
        g_ObjMgr.SendMessage(g_pGlobals->GetGuid(), &Message);
}

//---------------------------------------------------------------------------- the player

guid cinema_env::GetPlayerGuid() { return PLAYER_GUID; }
qbool cinema_env::IsPlayerAlive() { return wemble_IsAlive(); }
qbool cinema_env::IsPlayerInvisible() { return g_pWemble ? g_pWemble->IsInvisible() : FALSE; }
// Sets the player's invisibility to the value it already has, so the state is applied again
// without being changed.
void cinema_env::ApplyPlayerInvisibility()
{
    if (g_pWemble)
        g_pWemble->SetInvisible(g_pWemble->IsInvisible(), TRUE);
}
void cinema_env::SetPlayerInvisible(qbool bOn)
{
    if (g_pWemble)
        g_pWemble->SetInvisible(bOn, TRUE);
}
// Any value other than the staff or the glinder, including one that is not a known weapon, puts
// the weapons away.
void cinema_env::SetPlayerWeapon(s32 Weapon)
{
    if (!g_pWemble)
        return;
    if (Weapon == CINEMA_WEAPON_STAFF)
        g_pWemble->ReadyStaff();
    else if (Weapon == CINEMA_WEAPON_GLINDER)
        g_pWemble->ReadyGlinder();
    else
        g_pWemble->HolsterWeapons();
}
// Makes the same call as ForcePlayerIdle below, so a change to one should be weighed against the
// other.
void cinema_env::ResetPlayerToIdle()
{
    if (g_pWemble)
        g_pWemble->ForceIdle();
}
void cinema_env::ClearPlayerInput() { wemble_ClearInput(); }
void cinema_env::SetPlayerInputEnabled(qbool bOn) { wemble_SetInputEnabled(bOn); }
void cinema_env::ForcePlayerIdle()
{
    if (g_pWemble)
        g_pWemble->ForceIdle();
}
void cinema_env::SetPlayerTeam(s32 Team)
{
    if (g_pWemble)
        g_pWemble->SetTeam(Team);
}

//---------------------------------------------------------------------------- characters

void cinema_env::CinemaControlBegin(guid Character, s32 Mode)
{
    // Guids that do not resolve to a character are skipped silently, here and in the other
    // character calls.
    if (CharacterObject* p = cinenv_Character(Character))
        p->OnCinemaControlBegin(Mode, 1);
}
void cinema_env::CinemaControlEnd(guid Character)
{
    // The parameter is a pointer type, but the value handed over is the plain number 1. It is not
    // an address and must not be dereferenced.
    if (CharacterObject* p = cinenv_Character(Character))
        p->OnCinemaControlEnd(reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
}
// Asks only the conversation manager, so a lip sync started through StartLipSync is not consulted.
qbool cinema_env::IsTalking(guid Character) { return g_ConversationMgr.IsParticipant(Character); }
void cinema_env::StartLipSync(guid Character, s32 Voice)
{
    if (CharacterObject* p = cinenv_Character(Character))
        p->StartLipSync(Voice);
}
void cinema_env::StopLipSync(guid Character)
{
    if (CharacterObject* p = cinenv_Character(Character))
        p->StopLipSync();
}
// Packs the arguments into one request. Null names become empty strings, so the character never
// receives a null name from here.
void cinema_env::SetOverrideAnim(guid Character, const char* pAnim, f32 Length, const char* pGroup, qbool bInPlace,
                                 qbool bLoops)
{
    CharacterObject* p = cinenv_Character(Character);
    if (!p)
        return;
    override_anim_request R;
    R.pAnimName = pAnim ? pAnim : "";
    R.pGroupName = pGroup ? pGroup : "";
    // The request states the opposite of the argument: an animation played in place is not in
    // world space, and any other one is.
    R.bWorldSpace = bInPlace ? FALSE : TRUE;
    R.bLooping = bLoops;
    R.MinDuration = Length;
    p->SetOverrideAnimGroup(R);
}
void cinema_env::SetSeeThrough(guid Character, qbool bOn)
{
    // Limited to NPCObject; a character of another class keeps its look.
    if (NPCObject* p = dynamic_cast<NPCObject*>(cinenv_Lock(Character)))
        p->SetTranslucent(bOn);
}
// Zero is also the answer when the guid is not a character.
s32 cinema_env::GetCreatureType(guid Character)
{
    CharacterObject* p = cinenv_Character(Character);
    return p ? p->GetCreatureType() : 0;
}
void cinema_env::MoveCharacterTo(guid Character, const vector3& Position)
{
    if (CharacterObject* p = cinenv_Character(Character))
        p->Move(Position, FALSE);
}
void cinema_env::MarkBonesDirty(guid Character)
{
    // Either step can come up empty, the character or its animation player, and both end in doing
    // nothing.
    CharacterObject* p = cinenv_Character(Character);
    if (char_anim_player* pPlayer = p ? p->GetAnimPlayer() : nullptr)
        pPlayer->SetDirty();
}
// Brings a character to where its animation would have left it when a cinema is skipped. The
// player is advanced in a single jump close to the end, then the character is moved to match the
// resulting pose or the distance covered.
void cinema_env::SkipCharacterAnim(guid Character, qbool bInPlace, qbool bJustStarted)
{
    CharacterObject* p = cinenv_Character(Character);
    // An override player takes precedence, since it is the one running the animation set by the
    // cinema; the character's normal player is used only without one.
    char_anim_player* pPlayer = p ? (p->m_pOverridePlayer ? p->m_pOverridePlayer : p->GetAnimPlayer()) : nullptr;
    if (!pPlayer)
        return;
    anim_track_controller& Base = pPlayer->m_BaseLayer;
    const anim_info* pInfo = Base.GetAnimInfo();
    // For an animation that has just started, the stored frame is disregarded and the jump is
    // measured from frame 0.
    const f32 Frame = bJustStarted ? 0.0f : Base.m_Frame;
    const f32 Frames = pInfo ? static_cast<f32>(pInfo->nFrames) : 0.0f;
    // Seconds left until two frames short of the frame count. With 62 frames and the player at
    // frame 30 this is (62 - 2 - 30) / 30 = 1 second; if just started it is 60 / 30 = 2 seconds.
    // Without animation info the result is negative.
    const f32 Jump = (Frames - 2.0f - Frame) / CINENV_FRAME_RATE;
    vector3 Motion(0, 0, 0);
    f32 Yaw = 0.0f;
    // Already at or past the target frame, or no info: nothing is advanced and Motion stays zero,
    // so the relative move below leaves the character where it is.
    if (Jump > 0.0f)
        pPlayer->Advance(Jump, Motion, Yaw);
    // For an in-place animation the final spot comes from the pose, not from Motion. The player is
    // put at the origin with no rotation first, so that bone 0 then reads as the position the
    // animation itself gives it.
    if (bInPlace)
    {
        pPlayer->SetDirty();
        pPlayer->SetPosition(vector3(0, 0, 0));
        const radian3 Zero(0, 0, 0);
        p->OnRotate(&Zero);
        // Must follow the reset of position and rotation and precede GetBonePos, otherwise the
        // character would be moved to a bone position from before the reset.
        pPlayer->UpdateCachedBonePos();
        p->Move(pPlayer->GetBonePos(0), FALSE);
    }
    else
        p->Move(p->GetPosition() + Motion, FALSE);
}

//---------------------------------------------------------------------------- animation groups

qbool cinema_env::GroupResolves(const char* pGroup) { return cinenv_Group(pGroup) ? TRUE : FALSE; }
// Returns -1 when the group does not resolve or no name is given, which keeps a failure distinct
// from index 0.
s32 cinema_env::GetAnimIndex(const char* pGroup, const char* pAnim)
{
    anim_group* g = cinenv_Group(pGroup);
    return g && pAnim ? g->FindAnimIndex(pAnim) : -1;
}
s32 cinema_env::GetAnimCount(const char* pGroup)
{
    anim_group* g = cinenv_Group(pGroup);
    return g ? g->m_nAnims : 0;
}
// Gives an empty string, never null, when the group or the animation at that index is not found.
const char* cinema_env::GetAnimName(const char* pGroup, s32 Index)
{
    anim_group* g = cinenv_Group(pGroup);
    const anim_info* p = g ? g->GetAnim(Index) : nullptr;
    return p ? p->Name : "";
}
// A length in frames, not seconds. Zero stands for an unresolved group, a null name or an
// animation without info.
s32 cinema_env::GetAnimFrames(const char* pGroup, const char* pAnim)
{
    anim_group* g = cinenv_Group(pGroup);
    const anim_info* p = g && pAnim ? g->GetAnim(g->FindAnimIndex(pAnim)) : nullptr;
    return p ? p->nFrames : 0;
}

//---------------------------------------------------------------------------- camera

f32 cinema_env::GetDefaultFov() { return g_CameraMgr.GetTuning().ViewXFOV; }
void cinema_env::ResetCamera(qbool bPop) { g_CameraMgr.ResetCamera(bPop); }
// Translates the action into the camera manager's own shot description. A setting added to
// cinema_camera has no effect on the shot until it is copied here.
void cinema_env::SetCinemaCamera(const cinema_camera& A)
{
    camera_shot S;
    S.Kind = A.m_CameraType;
    S.Duration = A.m_Duration;
    S.Object = A.m_Target;
    S.StartRot = A.m_StartOrient;
    S.EndRot = A.m_EndOrient;
    S.StartPos = A.m_StartOffset;
    S.EndPos = A.m_EndOffset;
    S.StartFOV = A.m_FovStart;
    S.EndFOV = A.m_FovEnd;
    S.bRelative = A.m_bRelativeToTarget;
    S.bLoop = A.m_bLooping;
    S.bBlend = A.m_bTransition;
    S.Look = A.m_TargetOffset;
    g_CameraMgr.SetCinemaCamera(S);
}
void cinema_env::StartShake(f32 Duration, f32 Magnitude, f32, qbool bRolling)
{
    // The shake is placed at the camera's current position.
    g_CameraMgr.StartShake(Duration, Magnitude, g_CameraMgr.GetPosition(), bRolling);
}

//---------------------------------------------------------------------------- HUD and subtitles

void cinema_env::SetLetterbox(f32 Amount) { g_Hud.m_Letterbox = Amount; }
void cinema_env::StartFade(qbool bToward, const qcolor& Color, f32 Rate) { g_Hud.StartFade(bToward, Color, Rate); }
void cinema_env::StartIrisWipe(f32 Target, f32 Rate, const qcolor& Color) { g_Hud.StartIrisWipe(Target, Rate, Color); }
f32 cinema_env::GetIrisClosure() { return g_Hud.m_IrisLevel; }
void cinema_env::StartFlash(const qcolor& Color, f32 Seconds) { g_Hud.StartFlash(Color, Seconds); }
void cinema_env::StartSubTitle(const char* pKey, f32 Seconds) { g_SubtitleMgr.StartSubTitle(pKey, Seconds, 0); }
void cinema_env::StopSubTitle() { g_SubtitleMgr.StopSubTitle(); }
void cinema_env::ResetSubtitles() { g_SubtitleMgr.Reset(); }

//---------------------------------------------------------------------------- audio

s32 cinema_env::Play(const char* pName) { return static_cast<s32>(g_AudioMgr.Play(pName, 1)); }
// Voice ids travel through the cinema code as s32 and are cast back to voice_id in the calls
// below, where 0 means no voice.
s32 cinema_env::Play3D(const char* pName, const vector3& Position)
{
    return static_cast<s32>(g_AudioMgr.Play3D(pName, Position, 1));
}
// Voice 0 has length zero and the audio manager is not asked.
f32 cinema_env::GetLength(s32 Voice) { return Voice ? g_AudioMgr.GetLength(static_cast<voice_id>(Voice)) : 0.0f; }
// Counts a voice that is fading out after Release as active. IsVoicePlaying leaves that state out,
// so during a release this one can be true while the other is already false.
qbool cinema_env::IsVoiceActive(s32 Voice)
{
    const voice_id Id = static_cast<voice_id>(Voice);
    return Voice && (g_AudioMgr.IsPlaying(Id) || g_AudioMgr.IsStarting(Id) || g_AudioMgr.IsReleasing(Id)) ? TRUE
                                                                                                          : FALSE;
}
qbool cinema_env::IsVoicePlaying(s32 Voice)
{
    const voice_id Id = static_cast<voice_id>(Voice);
    return Voice && (g_AudioMgr.IsPlaying(Id) || g_AudioMgr.IsStarting(Id)) ? TRUE : FALSE;
}
// Voice 0 is ignored, so callers may release without checking whether a sound ever started.
void cinema_env::Release(s32 Voice, f32 Seconds)
{
    if (Voice)
        g_AudioMgr.Release(static_cast<voice_id>(Voice), Seconds);
}
// Takes the sound's name rather than a voice, so no playback has to be started to learn the
// length.
f32 cinema_env::GetIdentifierLength(const char* pName) { return g_AudioMgr.GetIdentifierLength(pName); }
// Nothing is counted here; each call goes straight through, so the caller has to pair it with
// EndDuck.
void cinema_env::BeginDuck() { g_AudioMgr.BeginDuck(); }
void cinema_env::EndDuck() { g_AudioMgr.EndDuck(); }
void cinema_env::EndCinemaEvents() { g_EventMgr.EndCinemaEvents(); }
const char* cinema_env::GetLanguage() { return g_GameState.GetLanguage(); }

//---------------------------------------------------------------------------- input

qbool cinema_env::WasSkipPressed()
{
    // One pressed action is enough, so the order of the list does not affect the answer.
    for (s32 Action : s_CinemaSkipActions)
        if (g_ControlMap.WasPressed(Action))
            return TRUE;
    return FALSE;
}
// Reads the button directly instead of through the control map that WasSkipPressed uses, and asks
// for its current state rather than for a press.
qbool cinema_env::IsShotSkipHeld() { return input_IsPressed(INPUT_PC_BTN_2, 0) ? TRUE : FALSE; }

//---------------------------------------------------------------------------- world objects

qbool cinema_env::IsHidden(guid Object)
{
    // Hiding works through special_surfaces, so an object without it reports as not hidden and
    // SetHidden leaves it alone.
    special_surfaces* p = cinenv_Surface(Object);
    return p && p->IsHidden() ? TRUE : FALSE;
}
void cinema_env::SetHidden(guid Object, qbool bHidden)
{
    if (special_surfaces* p = cinenv_Surface(Object))
        p->SetHidden(bHidden);
}
void cinema_env::SetAnimating(guid Instance, qbool bOn)
{
    if (rigid_instance* p = cinenv_Rigid(Instance))
        p->SetInstanceFlag(RIGID_FLAG_ANIMATING, bOn);
}
void cinema_env::PlayRigidAnim(guid Instance, const char* pAnim, qbool bLooping)
{
    // Selects the animation and its looping but does not touch the animating flag itself;
    // SetAnimating does that.
    if (rigid_instance* p = cinenv_Rigid(Instance))
    {
        p->SetCurrAnimByName(pAnim);
        p->SetLooping(bLooping);
    }
}
void cinema_env::ActivateRigid(guid Instance)
{
    // Accepts any object, not just a rigid instance, because it only needs OnMessage. The message
    // is delivered directly instead of through the object manager, as SendToGlobals does.
    if (object* p = cinenv_Lock(Instance))
    {
        obj_message M;
        M.type = MSG_ACTIVATE;
        M.guid = 0;
        p->OnMessage(&M);
    }
}
void cinema_env::RewindRigidToEnd(guid Instance)
{
    if (rigid_instance* p = cinenv_Rigid(Instance))
        p->RewindAnim(TRUE);
}
void cinema_env::ActivateTrigger(guid Trigger)
{
    // An object that is not a trigger is ignored.
    if (trigger* p = dynamic_cast<trigger*>(cinenv_Lock(Trigger)))
        p->Activate();
}
void cinema_env::StartFxObject(guid Effect, f32 Expire)
{
    fx_object* p = dynamic_cast<fx_object*>(cinenv_Lock(Effect));
    if (!p)
        return;
    // The effect is started first and the lifetime set afterwards. An Expire of 2.5 sets a
    // lifetime of 2.5; zero or less makes no lifetime call and leaves the effect's own in force.
    p->Start();
    if (Expire > 0.0f)
        p->SetLifeTime(Expire);
}

//---------------------------------------------------------------------------- AI links

const qarray<qstring>& cinema_env::GetCinemaActionTriggerNames()
{
    // The AI manager holds this list, and cinema_ai_trigger offers it in the editor as its trigger
    // names.
    return g_AIManager.GetCinemaActionTriggerNameList();
}
