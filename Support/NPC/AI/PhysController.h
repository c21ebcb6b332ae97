// PhysController: an NPC's movement and animation controller. It owns the
// NPC's animation player, picks animations by NPC animation type from the
// creature's shared animation set (with substitutes and modes), turns the
// goals of the state controller into physical states, moves the NPC along
// navigation paths and plays the animations with their queue and
// transitions. Owned by its NPC; main thread only.
#pragma once

#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_matrix.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

#include <vector>

class bin_in;
class prop_enum;
struct prop_query;
class NPCObject;
class AIGoal;
class StateController;

enum : u32
{
    PHYS_FLAG_TURNING = 0x1,
    PHYS_FLAG_HEAD_HAS_TARGET = 0x2,
    PHYS_FLAG_HEAD_TRACKING = 0x4,
    PHYS_FLAG_GOAL_DEFERRED = 0x10,
    PHYS_FLAG_RECOMPUTE_PATH = 0x20,
    PHYS_FLAG_NEW_GOAL = 0x40,
    PHYS_FLAG_LOOK_LEFT = 0x80,
    PHYS_FLAG_LOOK_RIGHT = 0x100,
    PHYS_FLAG_LOOK_AHEAD = 0x200,
    PHYS_FLAG_HAS_ANIM_LIST = 0x1000,
    PHYS_FLAG_GROUND_FOUND = 0x4000,
    PHYS_FLAG_HIGH_FALL = 0x8000,
    PHYS_FLAG_PATH_PARTIAL = 0x10000,
    PHYS_FLAG_FULL_SEARCH = 0x20000,
    PHYS_FLAG_BLOCKED_ONCE = 0x40000,
    PHYS_FLAG_RESTORE_POS = 0x80000,
    PHYS_FLAG_CINEMA_MODE = 0x100000,
    PHYS_FLAG_LOOKAHEAD_ON = 0x200000,
    PHYS_FLAG_CINEMA_GROUND = 0x400000,
};

// Physical states.
enum : s32
{
    PHYS_NONE = 0,
    PHYS_NAVIGATE = 1,
    PHYS_ANIMATE = 2,
    PHYS_OVERRIDE = 3,
    PHYS_FACE = 4,
    PHYS_DEAD = 5,
    PHYS_FALL = 6,
    PHYS_IDLE = 7,
    PHYS_WAIT = 8,
    PHYS_PLAYANIM = 9,
    PHYS_MESSAGE = 10,
};

// Navigation states.
enum : s32
{
    NAVSTATE_GROUNDHUG = 1,
    NAVSTATE_CLIMB = 2,
    NAVSTATE_NONE = 3,
    NAVSTATE_FLY = 4,
    NAVSTATE_FIXED = 5,
    NAVSTATE_FALL = 6,
    NAVSTATE_JUMP = 7,
};

// Ground and turning settings of one controller.
struct phys_tweaks
{
    f32 MaxGroundDist = 10.0f;
    f32 MinGroundDist = 10.0f;
    f32 FallSpeed = 1000.0f;
    f32 SlopeSlideSpeed = 100.0f;
    f32 TurnThreshold = 0.02f;
};

class PhysController
{
public:
    explicit PhysController(guid Owner);
    virtual ~PhysController();
    virtual s32 Hook1() { return 0; }
    PhysController(const PhysController&) = delete;
    PhysController& operator=(const PhysController&) = delete;

    void SetOwner(NPCObject* pOwner) { m_pOwner = pOwner; }
    NPCObject* GetOwner();

    //---------------------------------------------------------------- animation list and lookups
    // Loads the creature's animation list once per creature type and the group for this NPC.
    void SetupAnimations(qstring ListName);
    // A record of the type in the mode (-1 any, -2 current), with the type's
    // substitutes when bFallback; NULL when none.
    NPCAnimInfo* GetAnimInfoFromType(s32 Type, s32 bFallback, s32 Mode);
    // NULL for NULL, "NONE" and "*"; else the creature's first record of that name.
    NPCAnimInfo* GetAnimInfoFromName(const char* pName);
    static s32 GetAnimTypeIndex(const char* pName);
    // Makes the named animation the creature type's only one of the type.
    void SetAnimForType(const char* pName, s32 Type);
    static void InitStatics();
    static const qarray<qstring>& GetAnimTypeNames();

    //---------------------------------------------------------------- set-up
    void SetAnimGroup(const char* pGroupName);
    void Reset();
    void SyncAnimPlayer();
    void InitTweakables();
    void OnImport(bin_in& In);
    void EnumerateProperties(prop_enum& List);
    qbool SetProperty(const char* pName, const prop_query& Value);
    qbool GetProperty(prop_query* pOut, const char* pName);
    void SetMinGroundDist(f32 v);
    void SetMaxGroundDist(f32 v);
    const phys_tweaks& GetTweaks() const { return *m_pGroundTweaks; }

    //---------------------------------------------------------------- requests
    qbool SetDesiredPhysState(s32 State);
    void SetPhysState(s32 State);
    void PlayAnim(NPCAnimInfo* pInfo);
    void PlayOverrideAnim(NPCAnimInfo* pInfo, f32 Seconds = 0.0f);
    void SetWaitAnim(const char* pName, f32 Seconds);
    void ProcessGoal();
    s32 GetCurAnimType() const;
    qbool IsFlinching();
    qbool CollidesWith(s32 ObjectType);
    // Bit 0 of the goal's flags; true without a goal.
    qbool GetGoalMoveFlag() const;
    u32 GetNavFlags() const;
    u32 GetPathFlag() const;
    u32 GetClimbTolerance() const;
    const qarray<qstring>& GetAnimNames();

    //---------------------------------------------------------------- the step
    void OnAdvanceLogic(f32 Dt);
    void StateChange();
    void UpdateGoals();
    void ChangePhysState();
    NPCAnimInfo* GetAnimInfoFromState(s32 State);
    qbool UpdatePhysState(qbool* pSucceeded);
    NPCAnimInfo* ChooseTurnAnim();
    NPCAnimInfo* GetClosestTurn(f32 Relative);

    //---------------------------------------------------------------- navigation movement
    qbool DoNavigate(qbool* pSucceeded);
    qbool DoStrafeNavigate(qbool* pSucceeded);
    NPCAnimInfo* GetStrafeAnim(const vector3& Facing, f32 Angle);
    void SetupNavPath();
    s32 GetNavState();
    void ChangeNavState();
    void UpdateNavState();
    void DoNSGroundHug();
    void DoNSClimb();
    void DoNSFly();
    void DoNSFall();
    void DoNSJump();
    qbool DoFall(qbool* pSucceeded);
    void UpdatePosition();
    void UpdateBasisMatrix();
    matrix4 BuildBasis(const vector3& Up);
    void StartSkid(const vector3& Velocity, f32 Seconds);
    void UpdateSkid();
    void UpdateLookahead();
    void SetYawToward(const vector3& a, const vector3& b);

    //---------------------------------------------------------------- playback
    void SetupAnimList(NPCAnimInfo* pInfo, qbool bRestart, qbool bImmediate);
    void SetAnim(NPCAnimInfo* pInfo, qbool bRestart, f32 Blend);
    void UpdateAnim();
    qbool IsAnimFinished();
    qbool IsAnimLooping();
    qbool IsGroundAnim();
    qbool IsCinemaAnim();
    f32 GetAnimDuration();
    void SetBodyMaskAnim(NPCAnimInfo* pInfo);
    qbool HasHeadTrackingAnim();
    void SetupHeadTracking();
    void AdvanceHeadTracking();
    void UpdateHeadTracking(f32 Horizontal, f32 Vertical, qbool bImmediate);
    void UpdateHeadTrackingStatus();
    void UpdateCinemaAnim();
    void SetCinemaAnimMode(qbool bGround);
    void SetYaw(const radian3& Rotation);
    // The driven player's bone matrices for this frame's drawing (per-frame scratch
    // memory, 64-byte aligned); scaled about bone 0 by the player's scale when bScale is
    // set and the scale is not about 1. Null and 0 while the group is not loaded.
    void BuildMatrices(const matrix4** ppOut, s32* pCount, qbool bScale);

    //---------------------------------------------------------------- readers
    NPCAnimInfo* GetCurrentAnim() const { return m_pCurrentAnim; }
    void SetIdleAnim(const char* pName) { m_IdleAnimName = pName ? pName : ""; }
    const qstring& GetIdleAnimName() const { return m_IdleAnimName; }
    // The driven player: the NPC's override player when it has one, else the controller's own.
    char_anim_player* GetAnimPlayer();
    char_anim_player* GetOwnAnimPlayer() { return &m_AnimPlayer; }
    s32 GetPhysState() const { return m_PhysState; }
    s32 GetDesiredPhysState() const { return m_DesiredPhysState; }
    s32 GetNavStateValue() const { return m_NavState; }
    AIGoal* GetGoal() const { return m_pGoal; }
    qarray<nav_path_point>& GetPath() { return m_Path; }
    const vector3& GetVelocity() const { return m_vVelocity; }
    f32 GetDesiredYaw() const { return m_fDesiredYaw; }
    void SetDesiredYaw(f32 v) { m_fDesiredYaw = v; }
    f32 GetBlockedTime() const { return m_fBlockedTime; }
    s32 GetAnimQueueCount() const { return static_cast<s32>(m_AnimQueue.size()); }
    NPCAnimInfo* GetQueuedAnim(s32 i) const { return (i >= 0 && i < GetAnimQueueCount()) ? m_AnimQueue[static_cast<size_t>(i)] : nullptr; }
    s32 GetFaceAttempts() const { return m_FaceAttempts; }
    NPCAnimInfo* GetPendingAnim() const { return m_pPendingAnim; }
    const vector3& GetSkidVelocity() const { return m_vSkidVelocity; }
    f32 GetHeadWeight() const { return m_fHeadWeight; }

    guid m_Owner;
    NPCObject* m_pOwner;
    u32 m_Flags;
    s32 m_AnimMode;
    s32 m_MoveType; // 0 walks, 1 flies, 2 climbs, 3 swims
    qstring m_IdleAnimName;
    NPCAnimInfo* m_pCurrentAnim;
    rhandle m_hAnimGroup;
    char_anim_player m_AnimPlayer;

private:
    StateController* GetSC();
    void EmptyPath() { m_Path.Clear(); }
    void DropPathPoint();
    // The NPC position (zero without an owner).
    vector3 OwnerPos();
    f32 OwnerYaw();
    qbool RootedCreature();
    qbool FindGroundUnder(const vector3& From, vector3* pPoint);
    void EndHeldState(); // the end of an override, wait or play-anim state
    void LogAnim(const char* pFormat, const char* pName);

    qstring m_AnimGroupFile;
    phys_tweaks* m_pGroundTweaks;
    s32 m_PhysState;
    s32 m_NavState;
    NPCAnimInfo* m_pPendingAnim;
    anim_track_controller m_BodyMaskTrack;
    head_track_controller m_HeadTrack;
    guid m_HeadTargetGuid;
    f32 m_fHeadWeight;
    f32 m_fHeadPitch;
    f32 m_fHeadYaw;
    std::vector<NPCAnimInfo*> m_AnimQueue;
    std::vector<matrix4> m_DrawMatrices; // BuildMatrices' room when the frame's scratch memory has none
    qstring m_WaitAnimName;
    f32 m_fWaitTime;
    f32 m_fIdleRateJitter;
    AIGoal* m_pGoal;
    qarray<nav_path_point> m_Path;
    vector3 m_Lookahead[3];
    vector3 m_vJumpStart;
    f32 m_fSavedYaw;
    vector3 m_vSavedPos;
    vector3 m_vVelocity;
    f32 m_fRootYawDelta;
    s32 m_DesiredPhysState;
    s32 m_NavStateRequest;
    f32 m_fDesiredYaw;
    f32 m_fDesiredPitch;
    f32 m_fBlockedTime;
    vector3 m_vSkidVelocity;
    vector3 m_vSkidStart;
    f32 m_fSkidDuration;
    f32 m_fSkidTime;
    vector3 m_vSurfaceNormal;
    vector3 m_vGroundNormal;
    vector3 m_vJumpDir;
    f32 m_fDeltaTime;
    f32 m_fStrafeAnimTime;
    f32 m_fGoalTime;
    f32 m_fOverrideTime;
    f32 m_fStateTime;
    s32 m_FaceAttempts;
    vector3 m_vAnimTarget;
    qarray<qstring> m_AnimNames;
    vector3 m_vProbeNormal;
    vector3 m_vGroundPoint;
    matrix4 m_Basis;
};
