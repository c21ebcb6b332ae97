// The camera manager g_CameraMgr: picks the camera mode (1 chase .. 8 cinema
// explicit shot, the number is also the priority) each logic step, runs the
// mode's rule, corrects the desired position for obstacles and line of sight,
// shakes, and hands the goal to the one camera object; ApplyView turns that
// object into the engine's main view. Also the camera tuning block and its
// level setting. Main thread only.
#pragma once

#include "Support/Characters/Wemble/WembleNearness.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"
#include "Quendle/Bravik/D3DEngine/view.h"

class object;
class bin_in;
class prop_enum;
struct prop_query;

constexpr f32 CAMERA_PI = 3.14159265f;

// Camera modes; the number is also the priority.
enum : s32
{
    CAMERA_MODE_NONE = 0,
    CAMERA_MODE_CHASE = 1,
    CAMERA_MODE_TARGET = 2,
    CAMERA_MODE_TRAIL = 3,
    CAMERA_MODE_INFLUENCE = 4,
    CAMERA_MODE_FIRST_PERSON = 5,
    CAMERA_MODE_DEATH = 6,
    CAMERA_MODE_PATH_SHOT = 7,
    CAMERA_MODE_EXPLICIT_SHOT = 8,
};

// The manager's flag word (other subsystems read it; the player sets and clears 0x010 and 0x040).
enum : u32
{
    CAMERA_FLAG_MODE_CHANGED = 0x002,
    CAMERA_FLAG_POP = 0x004,
    CAMERA_FLAG_CUT = 0x008,
    CAMERA_FLAG_FREE_MOVE = 0x010,
    CAMERA_FLAG_FADE_BLOCKERS = 0x020,
    CAMERA_FLAG_CORRECTION = 0x040,
    CAMERA_FLAG_MANUAL_ALLOWED = 0x080,
    CAMERA_FLAG_MANUAL_OVERRIDE = 0x100,
    CAMERA_FLAG_CLIMBING = 0x200,
};

// Player logic states the camera tests.
enum : s32
{
    CAMERA_PLAYER_CLIMB_WALL = 9,
    CAMERA_PLAYER_EDGE_GRAB = 12,
    CAMERA_PLAYER_FIRST_PERSON_LOOK = 21,
    CAMERA_PLAYER_DEATH_FALL = 27,
    CAMERA_PLAYER_CLIMB_LADDER = 28,
    CAMERA_PLAYER_MINE_CART_RIDE = 30,
    CAMERA_PLAYER_MINE_CART_SWING = 31,
    CAMERA_PLAYER_ROPE_CLIMB = 35,
    CAMERA_PLAYER_PUSH_BLOCK = 37,
    CAMERA_PLAYER_SLIDING = 38,
};

// Control-map slots of the camera up and down keys (each with its second binding).
constexpr s32 CAMERA_SLOT_UP = 41;
constexpr s32 CAMERA_SLOT_DOWN = 42;
constexpr u32 CAMERA_COLLIDE_MASK = 0x20049810; // NPCs, play surfaces, lit rigid instances, water, foliage
constexpr s32 CAMERA_TRAIL_POINTS = 30;
constexpr s32 CAMERA_PLAYER_TARGETS = 64;
constexpr s32 CAMERA_LIFT_STEPS = 6; // pitches tried between the wanted one and the manual limit
constexpr f32 CAMERA_LIFT_STEEPEST = 1.5358897f; // 88 degrees: the last resort of a lift, clear of a wall at his back
constexpr f32 CAMERA_LEAD_MAX = 30.0f; // the most of his last step the eye allows for ahead of him
// The most, in radians, the line of sight may pass from the player's focus
// (a quarter of the picture's height above or below it) where the camera
// keeps him in the picture: the target camera's look-at point turns back to
// it, and the chase eye's steeper way round him is taken only within it.
constexpr f32 CAMERA_FOCUS_KEEP_ANGLE = 0.26f;
// Locked on with a wall at his back, the eye swings round him along the wall
// in steps of this much (20 degrees), up to CAMERA_TARGET_SWING_STEPS of
// them to either side, to the nearest yaw from which it stands back clear
// (CAMERA_TARGET_CLEAR of the way out from the look-at point), turning at
// most CAMERA_TARGET_SWING_RATE radians a second.
constexpr f32 CAMERA_TARGET_SWING_STEP = 0.34906585f;
constexpr s32 CAMERA_TARGET_SWING_STEPS = 4;
constexpr f32 CAMERA_TARGET_CLEAR = 0.9f;
constexpr f32 CAMERA_TARGET_SWING_RATE = 2.0f;
constexpr s32 CAMERA_LIFT_TURNS = 6; // a lift turns round him to either side in steps of pi / this
constexpr f32 CAMERA_LIFT_ONE_SIDE = 0.78539816f; // an eye this far round him turns only on to its side before it looks down
constexpr f32 CAMERA_ORBIT_MARGIN = 1.02f; // an orbiting eye keeps 2% outside the distance it keeps from the player
constexpr f32 CAMERA_KEEP_TOLERANCE = 1.0f; // an eye this much inside that distance still keeps it

// Every number that shapes the camera; fields in block order.
struct camera_tuning
{
    f32 AutoSpeed, AutoAccel, AutoMinDist, AutoMaxDist;
    f32 AutoMinPitch, AutoBestPitch, AutoMaxPitch;
    f32 AutoYawCorrection, AutoPitchCorrection, AutoExtraCorrection;
    f32 AutoMinDist_PC, AutoMaxDist_PC;
    f32 TargetSpeed, TargetAccel, TargetMinDist, TargetMaxDist;
    f32 TargetMinPitch, TargetBestPitch, TargetMaxPitch;
    f32 FirstPersonPitchSpeed, FirstPersonYawSpeed;
    qbool AllowManualOverride;
    f32 ManualPitchSpeed, ManualYawSpeed, ManualMinPitch, ManualMaxPitch;
    qbool ManualInvertPitch;
    f32 TrailDistance, TrailBlendTime;
    vector3 ChaseOffset;
    f32 ViewBlendXFOV, ViewBlendZFar;
    vector3 FirstPersonOffset, DeathOffset;
    f32 SettleDistance, FocusHeight, PCFocusHeight, LookAheadTime, CameraSize, ObstacleAvoidanceWeight;
    vector3 LookSpring;
    f32 FOVSpeed, PopDistance, ViewXFOV, ViewZFar, ViewZNear;
};

// Kinds of the keyed tuning fields.
enum : s32
{
    CAMTUNE_FLOAT = 0,
    CAMTUNE_ANGLE = 1,
    CAMTUNE_BOOL = 2,
    CAMTUNE_VECTOR = 3,
};

// One keyed field: its level-data key and property name, kind, place and editor range.
struct camera_tuning_key
{
    const char* pKey;
    s32 Kind;
    s32 Offset; // bytes into camera_tuning
    f32 Min, Max;
};
// The keyed fields in block order; *pCount receives their number.
const camera_tuning_key* camera_GetTuningKeys(s32* pCount);
// Reads a keyed field by key; sets one clamped to its range (vectors per component).
qbool camera_SetTuningProperty(camera_tuning& T, const char* pName, const prop_query& Q);
qbool camera_GetTuningProperty(const camera_tuning& T, prop_query* pOut, const char* pName);
void camera_EnumTuningProperties(prop_enum& List);

// What the camera reads of the player each step.
struct camera_player_info
{
    s32 State = 0;                 // the player's logic state number
    qbool bAlive = TRUE;
    qbool bPCSteering = FALSE;     // movement steers relative to the player's facing
    qbool bSteeringKey = FALSE;    // Left Alt (input 213) or a camera up/down key held this frame
    qbool bLockedOn = FALSE;
    s32 TargetIndex = -1;
    guid Targets[CAMERA_PLAYER_TARGETS] = {};
    vector3 PlatformMove = vector3(0, 0, 0);   // the platform's displacement over the last step
    radian3 PlatformTurn = radian3(0, 0, 0);   // and its rotation change
};

// The camera's neighbours: player, front end, HUD fade, render settings. The
// default answers through their seams and the screen hooks ("no player"); tests install fakes.
class camera_env
{
public:
    virtual ~camera_env() = default;
    virtual object* GetPlayer();
    virtual qbool GetPlayerInfo(camera_player_info& Out); // FALSE: no player
    virtual vector3 GetPlayerHead();                      // the head bone in world space
    virtual s32 GetChapter();
    virtual f32 GetHudFadeLevel();
    virtual void StartHudFade(const qcolor& Color, f32 Rate);
    virtual f32 GetFarClip();
};

// A cinema camera shot, as the cinema's camera action hands it over.
struct camera_shot
{
    s32 Kind = 0;          // 0 path shot, else explicit shot
    f32 Duration = 0.0f;
    guid Object = 0;       // the camera path, or the object an explicit shot refers to
    radian3 StartRot = radian3(0, 0, 0), EndRot = radian3(0, 0, 0);
    vector3 StartPos = vector3(0, 0, 0), EndPos = vector3(0, 0, 0);
    f32 StartFOV = 0.0f, EndFOV = 0.0f;
    qbool bRelative = FALSE, bLoop = FALSE, bBlend = FALSE;
    vector3 Look = vector3(0, 0, 0);
};

class camera;
class camera_influence;

class camera_mgr
{
public:
    camera_mgr();

    // Life cycle.
    void Init();
    void Kill();
    void CreateCamera();
    camera* GetCamera();                // never null afterwards
    void OnLevelReset();
    void SetEnv(camera_env* pEnv);      // NULL restores the seams

    // Modes.
    qbool SetMode(s32 Mode, qbool bForce = FALSE);
    s32 GetMode() const { return m_Mode; }
    void ResetCamera(qbool bPop);
    u32 SetCinemaCamera(const camera_shot& Shot);
    qbool PlaceBehindTarget();
    void PlaceShotCamera(vector3& DesiredOut, vector3& LookAtOut, const vector3& Position, const vector3& Look,
                         const radian3& Rotation, guid Object, qbool bRelative);

    // Step and view.
    void OnAdvanceLogic(f32 Seconds);
    void ApplyView();
    void SetViewBlend(f32 f) { m_ViewBlend = f; }
    void MoveOverrideView(f32 dx, f32 dy, f32 dz, f32 dPitch, f32 dYaw, f32 dRoll);

    // Input and queries.
    void AddManualRotation(const vector2& Stick, f32 dt);
    // The user's settings that invert the vertical camera stick (third person, first-person look).
    void SetInvertLook(qbool bThirdPerson, qbool bFirstPerson)
    {
        m_bInvertThirdPerson = bThirdPerson;
        m_bInvertFirstPerson = bFirstPerson;
    }
    qbool m_bInvertThirdPerson = FALSE, m_bInvertFirstPerson = FALSE;
    f32 GetControlYaw(f32 Angle);
    vector3 GetPosition();
    radian3 GetRotation();
    f32 GetPitch() { return GetRotation().Pitch; }
    f32 GetYaw() { return GetRotation().Yaw; }
    vector3 GetDirection();
    vector3 GetFocusOffset(object* pObject, qbool bPCSteering);
    void KeepPlayerInTargetView(const vector3& Focus);
    // The share (0 to 1) of the way from the look-at point to Eye that a
    // camera sphere travels clear.
    f32 TargetReach(const vector3& Eye);
    f32 ChooseTargetSwing(const vector3& LookAt, f32 Yaw, f32 Pitch, f32 Distance);
    // The eye at Eye, a sphere of the camera's size, stands in the body of a
    // non-player character: in one of the spheres round its bones that a
    // sphere query meets (the camera's own sweeps pass through characters).
    qbool IsInCharacter(const vector3& Eye);
    // Eye, or, when it stands in a character's body, where a sphere of the
    // camera's size swept from the look-at point toward it first touches that
    // body (Eye when the look-at point is itself in it).
    vector3 KeepOutOfCharacters(const vector3& Eye);
    // A chase camera lowered by hand until the ground (or anything at his
    // feet) held its eye short, looking up at him from the floor, rises back
    // to level once let go.
    void RaiseGroundedEye(f32 dt, qbool bSteered);
    // Moves the desired eye to the same distance from the look-at point at (Pitch, Yaw).
    void PlaceDesiredAround(f32 Pitch, f32 Yaw);
    // The camera object is still on its way to the desired position: farther
    // than SettleDistance from it and from the nearest point of it the eye can
    // reach past the walls, and not stopped short of it.
    qbool IsFarFromDesired();
    void StartShake(f32 Duration, f32 Amplitude, const vector3& Position, qbool bRollShake);

    // Tuning and the level setting "CameraMgr\ChaseOffset".
    static void SetDefaultTuning(camera_tuning& Block);
    void SetTuning(camera_tuning* pBlock) { m_pTuning = pBlock; }
    void RestoreDefaultTuning();
    camera_tuning& GetTuning() { return *m_pTuning; }
    camera_tuning& GetDefaultTuning() { return s_DefaultTuning; }
    void EnumProperties(prop_enum& List);
    s32 SetProperty(const char* pName, const prop_query& Query);
    void GetProperty(prop_query* pOut, const char* pName);
    void OnImport(bin_in& In);

    // Chase, manual control, collision and line of sight.
    void AdvanceChase(f32 dt);
    void AdvanceManualControl(f32 dt);
    void GetTargetPosition(guid Guid, qbool bPCSteering, vector3& Point, f32& Yaw);
    f32 GetMinDistance();
    f32 GetMaxDistance();
    qbool MoveDesiredPosition(const vector3& Position);
    // The distance the eye keeps from the focus of the player in Box: his
    // fade distance (his box's diagonal, camera_PlayerNearness), but no more
    // than the tuning's shortest keyboard chase distance, which a level
    // tuned for a nearer camera has chosen.
    f32 GetPlayerKeep(const bbox& Box) const;
    // How far the look-at point moved over the last update (at most
    // CAMERA_LEAD_MAX): the step he may take toward the eye before it moves again.
    f32 GetPlayerLead() const;
    // The eye at Eye keeps that distance from the player, and Lead more
    // (within CAMERA_KEEP_TOLERANCE); true without a player.
    qbool IsClearOfPlayer(const vector3& Eye, f32 Lead = 0.0f);
    // A camera whose move to N a wall left at Blocked, too near the player
    // (a wall at his back, or a held camera he comes up to): the same
    // distance (at least AutoMinDist_PC) at higher pitches up to the manual
    // limit; then turned round him along the wall, nearest turn first (the
    // side the eye is on first, and only that side while the eye is more
    // than CAMERA_LIFT_ONE_SIDE round him), as far as beside him, at pitches
    // from N's up to the manual limit; only then on to 88 degrees, and past
    // his side, until the eye is clear of him; the farthest from him tried
    // otherwise.
    vector3 LiftOverPlayer(const vector3& N, const vector3& Blocked);
    // The camera object's step from From to To in the chase, target and
    // death modes: when To is nearer the player than the eye keeps (a step
    // toward him without the tolerance of an eye already there) while the
    // goal is not (a swing round him, a wall's pull toward him), the step
    // goes round him instead, the same share of the way about his focus and
    // at least just outside that distance; where a wall stands in that way,
    // the same turn and distance at steeper pitches up to the manual limit
    // (no farther than the step's length when that keeps clear of him),
    // each only where the line of sight from there to LookAt, the point the
    // eye faces, passes within CAMERA_FOCUS_KEEP_ANGLE of his focus; where
    // none is left the eye stays at From (when From is clear of him) for
    // this step; else To.
    vector3 OrbitClearOfPlayer(const vector3& From, const vector3& To, const vector3& Goal, const vector3& LookAt);
    void CorrectCameraPosition(f32 dt);
    vector3 GetLookAhead(f32 dt);

    // Special modes.
    void AdvanceTarget(f32 dt);
    void AdvanceTrail(f32 dt);
    void AdvanceInfluence(f32 dt);
    void AdvanceFirstPerson(f32 dt);
    void AdvanceDeath(f32 dt);
    void AdvancePathShot(f32 dt);
    void AdvanceExplicitShot(f32 dt);

    // Step pieces.
    void UpdateMode();
    void UpdateModifier();
    void UpdateInfluence();
    void UpdateCameraObject();

    // State (read by the player, the HUD, tests).
    view m_View;
    s32 m_Mode;
    u32 m_Flags;
    f32 m_TimeInMode;
    guid m_CameraGuid;
    vector3 m_Desired, m_LookAt;
    f32 m_Roll;
    vector3 m_PrevDesired, m_PrevLookAt;
    vector3 m_LOSPoint;
    f32 m_ShakeTime;        // logic seconds since the shake started; < 0 when no shake runs
    f32 m_ShakeAmplitude;
    vector3 m_ShakePosition;
    f32 m_ShakeDuration;
    qbool m_bShakeRoll;
    vector3 m_Trail[CAMERA_TRAIL_POINTS];
    s32 m_TrailIndex;
    f32 m_TrailLength = 0.0f; // the path length kept behind the target in the trail mode
    f32 m_ViewBlend;
    f32 m_ManualYaw, m_ManualPitch;
    f32 m_ManualDistance;
    guid m_TargetGuid;
    guid m_SecondGuid;
    f32 m_PCMinDistance;
    guid m_InfluenceGuid, m_ModifierGuid;
    // Cinema shot.
    f32 m_ShotDuration;
    qbool m_bShotBlend;
    guid m_ShotPath;
    f32 m_ShotProgress;
    vector3 m_ShotStartPos, m_ShotEndPos, m_ShotLook;
    f32 m_ShotStartFOV, m_ShotEndFOV, m_ShotFOV;
    radian3 m_ShotStartRot, m_ShotEndRot;
    qbool m_bShotRelative, m_bShotLoop;
    camera_tuning* m_pTuning;
    f32 m_CurrentPitch;
    f32 m_TargetSwing = 0.0f; // the target camera's turn round him away from a wall at his back, radians
    qbool m_bEyeRising = FALSE; // a lowered eye the ground held short rises back to level
    f32 m_LiftSide = 1.0f;      // the side of him a lift last turned the eye to (-1 or 1)
    vector3 m_OverridePos;
    radian3 m_OverrideRot;

    // The player's state read at the start of the step.
    camera_player_info m_Player;
    f32 m_StepSeconds = 0.0f; // the running step's time
    qbool m_bIdlePathShot = FALSE; // riding the level's first camera path while there is no player
    qbool m_bHasPlayer;

private:
    void RefreshFarClip();
    void StartIdlePathShot();
    void AdvanceShotProgress(f32 dt);
    object* Lock(guid Guid);
    camera_env* m_pEnv;
    static camera_tuning s_DefaultTuning;
};
extern camera_mgr g_CameraMgr;

// wrapPi: an angle into [-pi, pi).
f32 camera_WrapPi(f32 a);
// The unit view direction of (pitch, yaw).
vector3 camera_Dir(f32 Pitch, f32 Yaw);

// The screen's answers the camera and the player's links ask for: the full-screen
// fade (its level, 1 fully covered; a fade toward or away from a colour at a rate
// per second), the subtitles, the crosshair, the invisibility overlay, a whole
// iris wipe (opening from closed, or closing from open, over Seconds) and the
// hiding of the character and awareness meters. The
// screens above the camera install them, every member filled; without them the
// answers are neutral (no fade, nothing shown).
struct camera_screen_hooks
{
    f32 (*GetFadeLevel)();
    void (*StartFade)(qbool bToColor, const qcolor& Color, f32 Rate);
    void (*StartSubtitle)(const char* pKey, f32 MinSeconds);
    void (*SetCrosshair)(s32 Mode);
    void (*SetInvisibleEffect)(f32 Strength);
    void (*RunIrisWipe)(qbool bOpen, f32 Seconds, const qcolor& Color);
    void (*HideMeters)();
};
void camera_SetScreenHooks(const camera_screen_hooks* pHooks); // null restores the neutral answers
const camera_screen_hooks& camera_GetScreenHooks();
const camera_screen_hooks& camera_GetDefaultScreenHooks();

// Links the player to the camera, the screen's fade and overlays (through the
// screen hooks) and the front end (the program calls it once at start-up).
void camera_InstallPlayerLinks();
// The player's body geometry, its halo texture and how deep its decals reach below their centre.
inline constexpr const char* CAMERA_PLAYER_GEOMETRY = "WEMBLE.NPCGEOM";
// The bone the first-person eye is placed from.
inline constexpr const char* CAMERA_PLAYER_HEAD_BONE = "face_brow_left_mid";
inline constexpr const char* CAMERA_PLAYER_HALO = "Wemble/WembleHalo.qbmp";
inline constexpr f32 CAMERA_PLAYER_DECAL_DEPTH = 100.0f;
