// What the cinema and its actions ask of the services around them: the
// player, characters, the camera, the HUD, subtitles, audio, input, rigid
// instances, triggers, effect objects and the globals object. Objects are
// named by GUID and looked up at every use (active objects only). The
// defaults reach the real services; tests install recording fakes. Main
// thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class cinema_camera;
class qstring;
struct obj_message;
template <class T> class qarray;

// The weapon a cinema puts in the player's hands.
enum : s32
{
    CINEMA_WEAPON_HOLSTER = 0,
    CINEMA_WEAPON_STAFF = 1,
    CINEMA_WEAPON_GLINDER = 2,
};

class cinema_env
{
public:
    virtual ~cinema_env() = default;

    // Objects.
    virtual qbool Exists(guid Object);
    virtual const char* GetName(guid Object); // "" for none
    virtual qbool IsPlayer(guid Object);
    virtual vector3 GetPosition(guid Object);
    virtual radian3 GetRotation(guid Object);
    virtual void SetRotation(guid Object, const radian3& Rotation);
    virtual void SendToGlobals(obj_message& Message); // not sent without a globals object

    // The player.
    virtual guid GetPlayerGuid();
    virtual qbool IsPlayerAlive();        // false without a player
    virtual qbool IsPlayerInvisible();
    virtual void ApplyPlayerInvisibility(); // any visibility fade ends at its final state
    virtual void SetPlayerInvisible(qbool bOn); // at once
    virtual void SetPlayerWeapon(s32 Weapon);
    virtual void ResetPlayerToIdle();
    virtual void ClearPlayerInput();
    virtual void SetPlayerInputEnabled(qbool bOn);
    virtual void ForcePlayerIdle();        // snapped to the ground in its idle animation
    virtual void SetPlayerTeam(s32 Team);

    // Characters.
    virtual void CinemaControlBegin(guid Character, s32 Mode);
    virtual void CinemaControlEnd(guid Character);
    virtual qbool IsTalking(guid Character); // takes part in the conversation being played
    virtual void StartLipSync(guid Character, s32 Voice);
    virtual void StopLipSync(guid Character);
    virtual void SetOverrideAnim(guid Character, const char* pAnim, f32 Length, const char* pGroup, qbool bInPlace,
                                 qbool bLoops);
    virtual void SetSeeThrough(guid Character, qbool bOn); // non-player characters only
    virtual s32 GetCreatureType(guid Character);
    virtual void MoveCharacterTo(guid Character, const vector3& Position);
    virtual void MarkBonesDirty(guid Character);
    // Plays the character's override animation to two frames before its end
    // and places the character where it leaves it (in place: at its root bone).
    virtual void SkipCharacterAnim(guid Character, qbool bInPlace, qbool bJustStarted);

    // Animation groups by resource name.
    virtual s32 GetAnimIndex(const char* pGroup, const char* pAnim); // -1 when none
    virtual s32 GetAnimCount(const char* pGroup);                    // 0 when the group does not resolve
    virtual const char* GetAnimName(const char* pGroup, s32 Index);  // "" outside the group
    virtual s32 GetAnimFrames(const char* pGroup, const char* pAnim); // 0 when none
    virtual qbool GroupResolves(const char* pGroup);

    // Camera.
    virtual f32 GetDefaultFov(); // the field of view of the camera's current tuning, radians
    virtual void ResetCamera(qbool bPop);
    virtual void SetCinemaCamera(const cinema_camera& Shot);
    virtual void StartShake(f32 Duration, f32 Magnitude, f32 Frequency, qbool bRolling);

    // HUD.
    virtual void SetLetterbox(f32 Amount);
    virtual void StartFade(qbool bToward, const qcolor& Color, f32 Rate);
    virtual void StartIrisWipe(f32 Target, f32 Rate, const qcolor& Color);
    virtual f32 GetIrisClosure();
    virtual void StartFlash(const qcolor& Color, f32 Seconds);

    // Subtitles.
    virtual void StartSubTitle(const char* pKey, f32 Seconds);
    virtual void StopSubTitle();
    virtual void ResetSubtitles();

    // Audio.
    virtual s32 Play(const char* pName);
    virtual s32 Play3D(const char* pName, const vector3& Position);
    virtual f32 GetLength(s32 Voice);
    virtual qbool IsVoiceActive(s32 Voice); // playing, starting or releasing
    virtual qbool IsVoicePlaying(s32 Voice); // playing or starting
    virtual void Release(s32 Voice, f32 Seconds);
    virtual f32 GetIdentifierLength(const char* pName);
    virtual void BeginDuck();
    virtual void EndDuck();
    virtual void EndCinemaEvents();
    virtual const char* GetLanguage();

    // Input.
    virtual qbool WasSkipPressed(); // pause pair, 7 or the use pair went down this frame
    virtual qbool IsShotSkipHeld(); // game-pad button 2

    // World objects.
    virtual qbool IsHidden(guid Object);
    virtual void SetHidden(guid Object, qbool bHidden);
    virtual void SetAnimating(guid Instance, qbool bOn);
    virtual void PlayRigidAnim(guid Instance, const char* pAnim, qbool bLooping);
    virtual void ActivateRigid(guid Instance); // the activation message: animation 0 once
    virtual void RewindRigidToEnd(guid Instance);
    virtual void ActivateTrigger(guid Trigger);
    virtual void StartFxObject(guid Effect, f32 Expire);

    // The AI links: the names of the level's "Cinema Action" triggers, built
    // anew at each call (the list lives as long as the program).
    virtual const qarray<qstring>& GetCinemaActionTriggerNames();
};
void cinema_SetEnv(cinema_env* pEnv); // NULL restores the defaults
cinema_env& cinema_Env();

// Installs the cinema's behaviour below the game objects (done by the
// cinema object type's own file; tests of the cinema call it too).
void cinema_InstallBehaviour();

// The automated run's report of each cinema's begin ("begin"), shots
// ("shot", with its number), whole skip ("skip") and end ("end").
class cinema;
typedef void (*cinema_report_fn)(cinema* pCinema, const char* pEvent, s32 Shot);
void cinema_SetReporter(cinema_report_fn Fn);
void cinema_Report(cinema* pCinema, const char* pEvent, s32 Shot);
