// wemble: the player character (object type 18 "Wemble"), its shared tuning
// record, set-up, level start and starting equipment, world limits, and the
// logic state machine (44 states, requests with their source file and line,
// the per-step update with its pass budget, the change history). Main thread only.
#pragma once

#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleSounds.h"
#include "Support/Characters/Wemble/WembleStates.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/Characters/Wemble/WembleCart.h"
#include "Support/Characters/Wemble/WembleLight.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_matrix.h"

#include <string>
#include <vector>

constexpr f32 WEMBLE_WORLD_XZ = 100000.0f;
constexpr f32 WEMBLE_WORLD_Y = 20000.0f;

// The shared tuning record; InitTuning writes these defaults at every set-up.
struct wemble_tuning
{
    f32 m_fTurnRate = 6.283185f;
    f32 m_fRunTurnSpeed = 8.0f;
    f32 m_fInputThreshold = 0.1f;
    f32 m_fStickDeadZone = 0.1f;
    f32 m_fCarryStickDeadZone = 0.1f;
    f32 m_fRunStickThreshold = 0.75f;
    f32 m_fStrafeSpeed = 500.0f;
    f32 m_fStrafeSpeedMax = 1200.0f;
    f32 m_fJumpSpeed = 900.0f;
    f32 m_fJumpCarry = 0.3f;
    f32 m_fAcceleration = 2500.0f;
    f32 m_fStepHeight = 10.0f;
    f32 m_fMaxGroundSnap = 1.0f;
    f32 m_fMaxSlopeCos = 0.7071068f;
    s32 m_nGroundIterations = 8;
    f32 m_fButtonHoldTime = 0.125f;
    f32 m_fGravity = 3000.0f;
    f32 m_fRadius = 25.0f;
    f32 m_fHeight = 100.0f;
    f32 m_fContactSkin = 1.0f;
    f32 m_fGroundRadius = 25.0f;
    f32 m_fSneakEnterTime = 0.75f;
    f32 m_fNavProbeA = 100.0f;
    f32 m_fNavProbeDistance = 100.0f;
    f32 m_fNavProbeHeight = 0.6f;
    f32 m_fClimbStickDeadZone = 0.2f;
    f32 m_fClimbWallParam = 65.0f;
    f32 m_fClimbSpeed = 200.0f;
    f32 m_fClimbSideSpeed = 200.0f;
    f32 m_fNavProbeLow = 29.0f;
    f32 m_fNavProbeHigh = 93.0f;
    s32 m_DebugSwitches[12] = {};
    vector3 m_vPullUpOffset = vector3(0.0f, 35.0f, -10.0f);
    f32 m_fEdgeGrabRange = 45.0f;
    vector3 m_vEdgeHangOffset = vector3(0.0f, 93.0f, 29.0f);
    f32 m_fEdgeNormalMin = 0.25f;
    f32 m_fEdgeNormalMax = 0.25f;
    f32 m_fEdgeFacingDot = 0.5f;
    f32 m_fFallStartHeight = 17.0f;
    f32 m_fFallSpeed = 150.0f;
    f32 m_fSwingSpeed = 1000.0f;
    f32 m_fTargetTime = 9.0f;
    f32 m_fTargetHold = 0.333f;
    f32 m_fDebugKeyRepeat = 0.1f;
    f32 m_fBlockPushSpeed = 100.0f;
    f32 m_fBlockPushFactor = 0.75f;
    f32 m_fTargetRange = 5000.0f;
    f32 m_fConversationRange = 200.0f;
    f32 m_fCombatTurnSpeed = 18.0f;
    f32 m_fWebVisibleTime = 20.0f;
    f32 m_fFootprintTime = 10.0f;
    f32 m_fInvisibleFadeTime = 0.5f;
    f32 m_fMaxSpeedDefault = 1200.0f;
    f32 m_fMaxSpeed = 1200.0f;
    f32 m_fFlatGroundCos = 0.9848078f;
    f32 m_fTerminalFallSpeed = -1250.0f;
    f32 m_fWadeDepth = 72.0f;
    f32 m_fDeepWaterDepth = 125.0f;
    f32 m_fPoisonInterval = 2.0f;
    f32 m_fShallowWaterDepth = 25.0f;
    f32 m_fInvisibleEffectFadeTime = 0.4f;
    f32 m_fSneakBandStart = 0.1f;
    f32 m_fSneakSpeedMin = 50.0f;
    f32 m_fSneakSpeedMax = 100.0f;
    f32 m_fWalkSpeedMin = 50.0f;
    f32 m_fWalkSpeedMax = 125.0f;
    f32 m_fRunSpeedMin = 200.0f;
    f32 m_fRunSpeedMax = 300.0f;
    f32 m_fPoleJumpWindow = 0.5f;
    vector3 m_vPoleRootOffset = vector3(0.0f, 20.0f, 0.0f);
    f32 m_fPoleSteerMax = 200.0f;
    vector3 m_vClimbRootOffset = vector3(0.0f, 35.0f, -10.0f);
    vector3 m_vCartSeatOffset = vector3(0.0f, 0.0f, 13.0f);
    // Values later movement states read that the table above leaves out.
    f32 m_fEdgePullUpStick = 0.667f;
    f32 m_fEdgeShimmyStick = 0.383f;
    f32 m_fCarrySpeedMin = 50.0f;
    f32 m_fCarrySpeedMax = 125.0f;
    f32 m_fAirSpeedMax = 350.0f;
};

// Navigation states (the layer that moves the body each step).
enum wemble_nav_state : s32
{
    NAV_NONE = 0,
    NAV_GROUND = 2,
    NAV_FALL = 3,
    NAV_CLIMB_WALL = 4,
    NAV_LADDER = 5,
    NAV_FLY = 6,
    NAV_EDGE_GRAB = 7,
    NAV_EDGE_MOUNT = 8,
    NAV_ROPE = 9,
    NAV_ROOT_MOTION = 10,
    NAV_PULLUP = 11,
    NAV_CINEMATIC = 12,
    NAV_SLIDE = 13,
    NAV_LAUNCH = 14,
    NAV_POLEJUMP = 15,
    NAV_LADDER_PULLUP = 16,
    NAV_LADDER_MOUNT = 17,
    NAV_JUMP = 18,
    NAV_COUNT
};

// Debug switches of the tuning record (the overlay items they enable).
enum : s32
{
    WEMBLE_DEBUG_TEXT = 0,
    WEMBLE_DEBUG_BOX,
    WEMBLE_DEBUG_TARGET,
    WEMBLE_DEBUG_GROUND,
    WEMBLE_DEBUG_FACING,
    WEMBLE_DEBUG_CYLINDER,
    WEMBLE_DEBUG_WALL,
    WEMBLE_DEBUG_EDGE,
    WEMBLE_DEBUG_CART,
    WEMBLE_DEBUG_ROPE,
    WEMBLE_DEBUG_LIGHTS,
    WEMBLE_DEBUG_WALLGRAB,
};

// Level objects that move as platforms carry this attribute bit.
constexpr u32 WEMBLE_MOVING_PLATFORM_ATTR = 0x200000;
// Placed objects with this attribute bit are ladders.
constexpr u32 WEMBLE_LADDER_ATTR = 0x2000;

// The run-time edge finder's workspace limits and records.
constexpr s32 WEMBLE_EDGE_MAX_VERTS = 96;
constexpr s32 WEMBLE_EDGE_MAX_TRIS = 32;
constexpr s32 WEMBLE_EDGE_MAX_EDGES = 96;
constexpr u32 WEMBLE_EDGE_GATHER_ATTR = 0x600001; // objects whose triangles are searched
constexpr u32 WEMBLE_EDGE_USABLE_ATTR = 0x400400; // objects whose edges may be held
// Push boxes (object type 37): their edges may be held only when nothing
// stands on the box and its "Radius" (half its edge) is at least this.
constexpr f32 WEMBLE_EDGE_PUSH_BOX_MIN_RADIUS = 50.0f;
struct wemble_edge_tri
{
    s32 Corner[3];
    vector3 Normal;
    f32 D;
    vector3 Centre;
    s32 Kind; // bit 0 wall-like, bit 1 floor-like
    guid Guid;
};
struct wemble_edge
{
    s16 Corner[2], Tri[2], nTris;
    s16 Link[2], nLinks; // the neighbour at the first corner, at the second
    vector3 Start, End, Dir;
    f32 Length;
    vector3 PlaneNormal;
    f32 PlaneD;
    guid Guid;
    vector3 Nearest;
    f32 NearestDist;
};
// Clips a convex polygon (at most 12 points) to a box; the number of points written to pOut (24 room).
s32 ClipPolygonToBox(const bbox& Box, const vector3* pPoints, s32 Count, vector3* pOut);

// A web strand's chain: 8 points, point 0 pinned to a bone, joined by 7 links of one rest length.
constexpr s32 WEB_CHAIN_POINTS = 8;
constexpr s32 WEB_STRANDS = 16;
struct web_chain
{
    vector3 Pos[WEB_CHAIN_POINTS];
    vector3 Old[WEB_CHAIN_POINTS];
    vector3 Gravity = vector3(0.0f, 0.0f, 0.0f);
    f32 Rest = 0.0f;
    void Reset();
    void Advance(f32 Dt, s32 Passes); // free points move, then the links relax
};
struct web_strand
{
    s32 Bone = 0;
    web_chain Chain;
    f32 TimeLeft = 0.0f, TotalTime = 0.0f, DriftTimer = 0.0f;
    vector3 Drift = vector3(0.0f, 0.0f, 0.0f);
    vector3 DriftFrom = vector3(0.0f, 0.0f, 0.0f), DriftTo = vector3(0.0f, 0.0f, 0.0f);
    f32 DriftBlend = 0.0f;
};

// The debug invulnerability the hidden skill sequence turns on (the player ignores damage).
extern qbool g_WembleDebugInvulnerable;
// Combat: the target list's size and the knock-back cap.
constexpr s32 WEMBLE_MAX_TARGETS = 64;
constexpr f32 WEMBLE_KNOCKBACK_MAX = 200.0f;

// The player-dead flag: set while a death is in progress (HUD and game screens read it).
extern s32 g_WemblePlayerDead;
extern wemble_tuning g_WembleTuning;

class wemble : public CharacterObject
{
public:
    wemble();
    ~wemble() override;
    wemble(const wemble&) = delete;
    wemble& operator=(const wemble&) = delete;

    //---------------------------------------------------------------- object slots
    void OnInit() override;
    void OnKill() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void Move(const vector3& Position, qbool bSetInitial) override;
    void SetRotation(const radian3& Rotation) override;
    const radian3& GetRotation() override { return m_Rotation; }
    void OnExport(bin_out&) override {}
    void OnImport(bin_in&) override {}
    void OnObjectDeactivate() override;
    void OnRotate(const radian3* pRotation) override;

    //---------------------------------------------------------------- character slots
    qbool IsAlive(qbool bFlag) override;
    f32 GetFacingYaw() override { return m_AnimPlayer.m_Yaw; }
    // The player's geometry classes: 2, and 8 besides while it hoists.
    u32 GetFilterMask() override { return m_CurrentState == STATE_HOISTING ? 10u : 2u; }
    f32 GetNoiseLevel() override;
    void SetPosition(const vector3& Position) override; // teleport
    std::vector<std::u16string>& GetAnimNameList() override;
    void SetOverrideAnimGroup(const override_anim_request& Request) override; // PlayCinematicAnim
    char_anim_player* GetAnimPlayer() override { return m_pOverridePlayer ? m_pOverridePlayer : &m_AnimPlayer; }
    const char* GetStateName() override { return GetStateName(m_CurrentState); }
    virtual void CollectResourceNames(std::vector<std::string>& Names); // 85

    //---------------------------------------------------------------- set-up and level start
    void Setup();
    void InitTuning();
    void InitForLevel();
    void SetYaw(f32 Yaw);
    void SetInputEnabled(qbool bOn);
    void SetNextState(s32 NavState) { m_NextNavState = NavState; }
    void AddImpulse(const vector3& Velocity, f32 Duration);
    void RequestRingToggle() { m_bRingToggleRequest = 1; }
    void ForceIdle();
    // Drops weapons, the weapon slots and movement, asks for the saved state
    // to be restored at the next logic step, resets the camera and goes idle.
    void ResetToIdle();
    void ReturnToSafePoint();
    s32 GetWeaponPainType() const;
    // True when the ground under the player is found, walkable (or flagged) and the player is not slipping.
    qbool IsOnWalkableGround();
    void JumpFromGround();
    void SetSafePoints();
    void UpdateSafePoints();
    void UpdateImpulse();
    void UpdateProps();
    void UpdateEquip();
    void UpdateBlink();
    void UpdateWeaponSelection(qbool bEquipPlaying);
    void UpdateNearCameraFade();
    void UpdateRingEffect();
    void Teleport(const vector3& Position) { SetPosition(Position); }

    //---------------------------------------------------------------- health, pain and death
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                 s32 Pain11) override;
    // The pain call with the player's own argument order.
    qbool TakePain(guid Source, const vector3* pPosition, s32 Value, f32 Damage, f32 PoisonTick, f32 Force,
                   s32 PainType);
    void ModifyHealth(f32 Amount) override { ModifyHealthBy(static_cast<s32>(Amount)); }
    s32 ModifyHealthBy(s32 Delta);
    // A hit scored by the player (message 7 of its own attacks): the hit meter grows.
    void OnHitScored() { m_fHitMeter = m_fHitMeter + 1.0f > 10.0f ? 10.0f : m_fHitMeter + 1.0f; }
    void UpdatePoison();
    void ResetPoison();
    f32 GetHealth() const;
    f32 GetVigorHealth() const;
    void Respawn();

    //---------------------------------------------------------------- properties, ring, noise, water, cinema
    void SetInvisible(qbool bOn, qbool bImmediate);
    void RefreshInvisibility() { SetInvisibleLook(m_bInvisible); }
    qbool IsInvisible() const { return m_bInvisible; }
    qbool IsUnseen() override;
    qbool IsMakingNoise() const { return m_bMakingNoise || m_NoiseSourceGuid || m_fNoiseTime > 0.0f; }
    void UpdateNoiseSource();
    void UpdateFades();
    void Water_CheckForWater(const s32* pSelected, s32 Count);
    void OnCinemaControlBegin(s32 Mode, s32 Arg) override;
    void OnCinemaControlEnd(void* pArg) override;
    void BeginLineControl() override;
    void EndLineControl() override;
    void StartSpeaking(s32 Voice) override;
    void StopSpeaking() override;
    void HolsterWeapons();
    void ReadyGlinder();
    void ReadyStaff();
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    //---------------------------------------------------------------- rendering
    void Render() override;
    void RenderDebug() override;
    void PostRender();
    void ReleaseDrawing(); // frees the shadow decal and whatever the body's drawing holds
    void PrepareBones();
    void PlaceFootprint(const vector3& Position, qbool bLeft);

    //---------------------------------------------------------------- lights and the sword glow (WembleLight.cpp)
    void CreateLights();              // the two sword lights and the pick-up light (set-up)
    void UpdateGlinderLights();       // the sword lights follow the drawn sword
    void FadeGlinderLight();          // the sword lights go out (a fade light while the sword stays selected)
    void UpdatePickupLight(f32 Dt);   // the pick-up light shrinks over the player
    void FlashPickupLight();
    void RenderLightDebug();          // the overlay's light count (debug switch WEMBLE_DEBUG_LIGHTS)
    // The sword's matrix and whether the sword shows (what the sword glow follows).
    void GetSword(matrix4* pOut, qbool* pVisible) const;
    // The target table, nearest first (at most Max): positions, health fractions, GUIDs, the count
    // and the current target's index (-1 none); TRUE when there is a current target.
    qbool GetTargets(vector3* pPositions, f32* pHealth, guid* pGuids, s32 Max, s32* pCount, s32* pCurrent) const;
    wemble_glinder_glow m_GlinderGlow;

    //---------------------------------------------------------------- navigation layer and motion helpers
    void NavState_Update();
    void SetOnGround(qbool bOn) { m_bOnGround = bOn ? 1 : 0; }
    qbool IsAnimPlaying(const char* pName);
    qbool IsAnimFinished();
    qbool PlayAnim(const char* pName, f32 Blend, qbool bRootMotion = FALSE);
    f32 AnimNaturalSpeed();
    s32 GetCurrentAnim() const { return m_AnimPlayer.m_BaseLayer.m_iAnim; }
    // The root displacement of advancing the animation by the step times m_fMoveSpeedScale.
    vector3 RootMotionStep(qbool bScaled);
    qbool FindGroundBelow(vector3* pGround, plane* pPlane);
    f32 HeightAboveGround(plane* pPlane = nullptr);
    void TurnTowardsFacing();
    qbool IsArmed() const { return m_bUsingGlinder || m_bUsingStaff || m_bUsingStone; }
    // A weapon is on its way to the hand: the equip animation runs and has not swapped the props yet.
    qbool IsDrawingWeapon();
    qbool IsMeleeArmed() const { return m_bUsingGlinder || m_bUsingStaff; }
    qbool IsStoneReady() const;
    qbool IsOnGoldPile();
    // On slide ground that carries him: a slide surface, except within his
    // radius of where a slide stopped because it could not move him.
    qbool IsOnSlideGround();
    qbool StandOnDeathCheck();
    void Nav_Ground();
    void Nav_Fall(qbool bJump);
    void Nav_Slide();
    void Nav_Fly();
    void Nav_Cinematic();
    void Nav_PoleJump();
    void Nav_Launch();
    void Nav_Pullup();
    void Nav_ClimbWall();

    //---------------------------------------------------------------- wall probe, ledge probe, pull-up room
    qbool ProbeWall(const vector3& Position, f32 Yaw, f32 Reach, f32 Spread, plane* pPlane, vector3* pPoint);
    qbool ProbeLedgeAhead(const vector3& Position, f32 Yaw, qbool bWallMode, vector3* pOut, f32* pYaw);
    qbool HasPullUpRoom();

    //---------------------------------------------------------------- moving platforms
    void Platform_Attach(guid Guid);
    void Platform_Detach();
    void Platform_CheckForPlatform();
    void Platform_CatchUpWithPlatform();
    void Platform_CollideWithPlatforms(const guid* pSelected, s32 Count);
    void Platform_SaveTakeoff();
    void Platform_UpdateTakeoffVelocity();

    //---------------------------------------------------------------- ladders
    void Ladder_Update(const guid* pSelected, s32 Count);
    qbool AnalyseLadder(); // FALSE when the object's triangles do not make a ladder
    qbool CanGrabLadder();
    void Nav_Ladder(qbool bMount);
    void Nav_LadderPullup();

    //---------------------------------------------------------------- edges
    void SetEdgeProbePoint(const vector3& Position, f32 Yaw);
    qbool EdgeProbe(const vector3& Position, f32 Yaw, qbool bRecompute);
    qbool SelectNearestEdge(const vector3& Point);
    qbool CanGrabEdge();
    qbool MoveAlongEdge(vector3& HandPoint, vector3& Displacement);
    void EdgeGrab_HandleMove(vector3& Position, vector3& Displacement, s32 Mode);
    f32 EdgeFacingYaw() const; // the yaw that faces the wall of the current edge
    void Nav_EdgeGrab();
    void Nav_EdgeMount();

    //---------------------------------------------------------------- the mine-cart ride
    // Starts the level's ride on a track and seats the player (nothing while already riding).
    void StartMineCartRide(s32 Track);
    s32 m_bOnMineCart = 0;
    // The ride's key combination on a level named with "Glintfall": inputs 125,
    // 97 and 98 held together start the ride on track 0, or stop it when riding.
    void CheckMineCartKeys();

    //---------------------------------------------------------------- ropes
    void Rope_ScanForRopes(const guid* pSelected, s32 Count);
    void RefreshRopeSegments();
    qbool CanGrabRope();
    void GrabRope(vector3* pPosition, f32* pYaw);
    void GetRopeHangPosition(vector3* pPosition, f32* pYaw);
    void ClimbAlongRope(const vector3& Displacement);
    void PushRope(s32 Segment, const vector3& Push);
    qbool FindRopeToJumpTo(f32* pYaw);
    void NavRope();

    //---------------------------------------------------------------- camera information
    // The camera's view of the player: state, steering, targets and platform motion.
    void GetCameraInfo(s32* pState, qbool* pPCSteering, qbool* pLockedOn, s32* pTargetIndex, vector3* pPlatformMove,
                       f32* pPlatformYaw);

    //---------------------------------------------------------------- the logic state machine
    void State_ChangeTo(s32 State, const char* pFile, s32 Line);
    void State_Update();
    void State_DumpHistory();
    static const char* GetStateName(s32 State);
    // Limits the motion vectors to their maximum lengths.
    void ValidateMotion();
    // Handlers by state number (null where a state has none).
    typedef void (wemble::*state_fn)();
    struct state_handlers
    {
        state_fn Enter, Advance, Exit;
    };
    static const state_handlers& GetStateHandlers(s32 State);

    //---------------------------------------------------------------- fields
    s32 m_bRingToggleRequest = 0;
    rhandle m_hAnimGroup;
    s32 m_bHeartbeatHigh = 0;
    wemble_tuning* m_pTuning = nullptr;
    char_anim_player m_AnimPlayer;
    radian3 m_Rotation = radian3(0.0f, 0.0f, 0.0f);
    anim_track_controller m_MouthTrack;
    f32* m_pBoneNoiseA = nullptr;
    f32* m_pBoneNoiseB = nullptr;
    s32 m_nBoneNoise = 0;
    rhandle m_hHaloTexture, m_hInvisMaskTexture, m_hShadowTexture, m_hFootprintLeft, m_hFootprintRight,
        m_hWebStrandTexture;
    std::string m_CinemaAnimName;
    f32 m_CinemaAnimArg = 0.0f;
    anim_track_controller m_EquipTrack;

    // Weapons in the hands.
    s32 m_bUsingStone = 0, m_bStoneInHand = 0;
    s32 m_bUsingGlinder = 0, m_bSavedUsingGlinder = 0, m_bGlinderInHand = 0, m_bSavedGlinderInHand = 0;
    s32 m_bUsingStaff = 0, m_bSavedUsingStaff = 0, m_bStaffInHand = 0, m_bSavedStaffInHand = 0;
    s32 m_LastWeapon = -1;
    s32 m_bEquipSwapDone = 0;
    guid m_GlinderPropGuid = 0, m_StaffPropGuid = 0, m_StonePropGuid = 0;
    guid m_PickupLightGuid = 0, m_GlinderStaticLightGuid = 0, m_GlinderDynamicLightGuid = 0, m_GlinderFadeLightGuid = 0;
    s32 m_bGlinderGlow = 0;
    matrix4 m_GlinderMatrix, m_WeaponMatrix;

    // Logic state.
    s32 m_CurrentState = STATE_NULL;
    s32 m_NextState = STATE_NULL;
    s32 m_OldStates[WEMBLE_STATE_HISTORY] = {};
    const char* m_OldStateFiles[WEMBLE_STATE_HISTORY] = {};
    s32 m_OldStateLines[WEMBLE_STATE_HISTORY] = {};
    const char* m_CurrentStateFile = nullptr;
    s32 m_CurrentStateLine = 0;
    const char* m_NextStateFile = nullptr;
    s32 m_NextStateLine = 0;
    s32 m_bReenterState = 0;
    f32 m_fStateTime = 0.0f;
    f32 m_fDeltaTime = 0.0f;
    s32 m_NavState = 0, m_NextNavState = 0;
    f32 m_fNavStateTime = 0.0f;

    // Motion.
    vector3 m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    s32 m_bOnGround = 0;
    s32 m_bSlipping = 0;
    f32 m_fVerticalSpeed = 0.0f;
    vector3 m_vImpulse = vector3(0.0f, 0.0f, 0.0f), m_vImpulseStart = vector3(0.0f, 0.0f, 0.0f);
    f32 m_fImpulseDuration = 0.0f, m_fImpulseTime = 0.0f;
    f32 m_fMoveSpeedScale = 1.0f, m_fMoveScaleXZ = 1.0f, m_fMoveScaleY = 1.0f;
    vector3 m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    f32 m_fFacingYaw = 0.0f;
    f32 m_fTurnSpeed = 0.0f;
    vector3 m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    vector3 m_vLastPosition = vector3(0.0f, 0.0f, 0.0f);
    f32 m_fFallStartY = 0.0f, m_fFallRefY = 0.0f;
    vector3 m_vSafePointNear = vector3(0.0f, 0.0f, 0.0f), m_vSafePoint = vector3(0.0f, 0.0f, 0.0f);
    f32 m_fSafePointTimer = 0.0f;

    // Combat, pain and health.
    s32 m_bTargeting = 0;
    s32 m_TargetIndex = -1;
    f32 m_fHitMeter = 10.0f;
    f32 m_fHitDelay = 0.0f;
    vector3 m_vLastPainPos = vector3(0.0f, 0.0f, 0.0f);
    s32 m_LastPainValue = 0;
    f32 m_fLastPainDamage = 0.0f, m_fLastPainForce = 0.0f;
    s32 m_bPainPending = 0;
    s32 m_bIsPoisoned = 0;
    f32 m_fPoisonTime = 0.0f, m_fPoisonDelay = 0.0f, m_fPoisonDamage = 0.0f;

    // Visibility, noise and cinema.
    s32 m_bInvisible = 0, m_bForcedVisible = 0;
    f32 m_fForcedVisibleTime = 0.0f, m_fWetFeetTime = 0.0f;
    u8 m_BodyAlpha = 255, m_FadeAlpha = 255;
    f32 m_fInvisibleEffect = 0.0f, m_fHeartbeatDelay = 0.0f, m_fBlinkDelay = 0.0f;
    guid m_NoiseSourceGuid = 0;
    s32 m_bMakingNoise = 0;
    f32 m_fNoiseTime = 0.0f;
    s32 m_CinemaMode = 0;
    s32 m_bUnderCinemaControl = 0;
    s32 m_bLineHoldsControl = 0; // the control he is under is a spoken line's own

    // Input and level rules.
    wemble_input m_Input{};
    s32 m_bInputEnabled = 1;
    s32 m_bLevelWithholdsGlinder = 0, m_bLevelWithholdsRing = 0;

    // Push boxes.
    f32 m_fPushBoxDistance = 0.0f, m_fPushBoxRange = 150.0f, m_fPushBoxAngle = 0.785398f, m_fPushBoxFactor = 0.5f;

    // Counters of the state machine's fallback (for the debug overlay and tests).
    s32 m_LoopBreaks = 0;
    // Called after every advance handler (tests and debug tools drive requests through it).
    void (*m_pAdvanceHook)(wemble* pPlayer) = nullptr;
    // Runs the machine with no state behaviours (tests of the machine itself).
    s32 m_bNeutralStates = 0;
    const state_handlers& Handlers(s32 State) const;

    //---------------------------------------------------------------- added fields of the movement states
    wemble_sounds m_Sounds;
    f32 m_fIdleTime = 0.0f, m_fFidgetTime = 0.0f, m_fAirTime = 0.0f, m_fSlideSurfaceTime = 0.0f;
    s32 m_bCrouchSlideArmed = 0;
    f32 m_fCrouchSlideTime = 0.0f;
    s32 m_bHeadTrackAllowed = 1;
    f32 m_fThrowCooldown = 0.0f;
    // The first-person aim of the last step: the crosshair's range class (0
    // no aim), where the view ray ends and where a thrown stone starts from.
    s32 m_AimRange = 0;
    vector3 m_vAimPoint = vector3(0.0f, 0.0f, 0.0f), m_vThrowOrigin = vector3(0.0f, 0.0f, 0.0f);
    s32 m_FirstPersonThrows = 0; // stones thrown in the first-person look
    guid m_GoldPileGuid = 0;
    f32 m_fAirLean = 0.0f, m_fAirLeanB = 0.0f;
    s32 m_bPolePlantDone = 0, m_bHardLanding = 0;
    f32 m_fWallGrabBlock = 0.0f;
    vector3 m_vLaunchTarget = vector3(0.0f, 0.0f, 0.0f), m_vLaunchStart = vector3(0.0f, 0.0f, 0.0f);
    f32 m_fLaunchDuration = 0.0f, m_fLaunchHeight = 0.0f, m_fLaunchTime = 0.0f;
    f32 m_fSlipNormalY = 1.0f, m_fSlideSpeedFloor = 0.0f;
    // The slide's last step could not move him (wedged against a wall, or
    // still on flat slide ground); and where a slide that held him ended.
    s32 m_bSlideHeld = 0, m_bSlideStopped = 0;
    vector3 m_vSlideStopPos = vector3(0.0f, 0.0f, 0.0f);
    s32 m_bNavFell = 0;
    f32 m_fLean = 0.0f;
    f32 m_fStruggleTimer = 0.0f, m_fDebugKeyTimer = 0.0f;
    s32 m_WeaponCursor = -1;
    s32 m_bPostRender = 0;
    s32 m_bInvulnerableHealth = 0;

    // Water.
    s32 m_bInWater = 0;
    f32 m_fWaterDepth = 0.0f, m_fWadeTime = 0.0f, m_fDrownTime = 0.0f, m_fEntryDepth = 0.0f;

    // Wall climbing.
    plane m_WallPlane;
    vector3 m_vWallPoint = vector3(0.0f, 0.0f, 0.0f);
    s32 m_bOnWall = 0, m_bClimbBlocked = 0, m_BlockedClimbAnim = -1;

    // Ladders.
    guid m_LadderGuid = 0;
    bbox m_LadderBox;
    vector3 m_vLadderTop = vector3(0.0f, 0.0f, 0.0f), m_vLadderBottom = vector3(0.0f, 0.0f, 0.0f);
    plane m_LadderPlane;
    f32 m_fLadderDownTime = 0.0f;
    s32 m_bLadderSlideArmed = 0;

    // Fades of the ring (alpha and effect towards their targets).
    f32 m_fAlphaFrom = 255.0f, m_fAlphaTo = 255.0f, m_fAlphaFade = 0.0f, m_fAlphaFadeTime = 0.0f;
    f32 m_fEffectFrom = 0.0f, m_fEffectTo = 0.0f, m_fEffectFade = 0.0f, m_fEffectFadeTime = 0.0f;

    // Platform attachment (what the camera follows) and the platform left by a jump.
    s32 m_bAttachedToPlatform = 0;
    matrix4 m_PlatformMatrix;
    s32 m_bTakeoffPlatform = 0;
    guid m_TakeoffPlatformGuid = 0;
    matrix4 m_TakeoffPlatformMatrix;
    guid m_PlatformGuid = 0;
    vector3 m_vPlatformDelta = vector3(0.0f, 0.0f, 0.0f);
    f32 m_PlatformYawDelta = 0.0f;

    // The edge finder's workspace and the edge held.
    vector3 m_EdgeVerts[WEMBLE_EDGE_MAX_VERTS];
    s32 m_NumEdgeVerts = 0;
    wemble_edge_tri m_EdgeTris[WEMBLE_EDGE_MAX_TRIS];
    s32 m_NumEdgeTris = 0;
    wemble_edge m_Edges[WEMBLE_EDGE_MAX_EDGES];
    s32 m_NumEdges = 0;
    vector3 m_vEdgeProbePoint = vector3(0.0f, 0.0f, 0.0f);
    bbox m_EdgeProbeBox;
    f32 m_fEdgeRegrabDelay = 0.0f;
    s32 m_bEdgeFound = 0;
    s32 m_bEdgeCameraCorrection = 0; // the camera's obstacle correction was on when the hang began
    vector3 m_vEdgeStart = vector3(0.0f, 0.0f, 0.0f), m_vEdgeEnd = vector3(0.0f, 0.0f, 0.0f);
    vector3 m_vEdgeDir = vector3(0.0f, 0.0f, 0.0f), m_vEdgePoint = vector3(0.0f, 0.0f, 0.0f);
    f32 m_fEdgeLength = 0.0f, m_fEdgeParam = 0.0f;
    plane m_EdgePlane;
    s32 m_EdgeIndex = -1;
    guid m_EdgeGuid = 0;
    s32 m_bEdgeMounted = 0;

    // The rope held or found, and the player's copy of its strand.
    guid m_RopeGuid = 0, m_LastRopeGuid = 0;
    bbox m_RopeBox;
    vector3 m_RopeSegments[WEMBLE_ROPE_MAX_SEGMENTS][2];
    s32 m_NumRopeSegments = 0, m_RopeSegment = 0;
    f32 m_fRopeParam = 0.0f, m_fRopeRegrabDelay = 0.0f, m_fRopeSlideTime = 0.0f;
    s32 m_bRopeVertical = 1, m_bOnRope = 0, m_bRopeJumpTarget = 0;

    // Rendering: the shadow decal handle and the bone matrices of the last prepare.
    s32 m_ShadowDecal = -1;
    std::vector<matrix4> m_BoneMatrices;

    //---------------------------------------------------------------- combat: lock-on and attacks
    void UpdateTargeting();                  // once per step, before the state machine
    void FindTargets();
    qbool IsValidTarget(object* pObject);
    qbool IsTargetVisible(guid Guid);
    f32 GetYawToTarget();
    guid GetCurrentTargetGuid() const;       // 0 without a current target
    void BroadcastAttack(s32 Kind);          // the attack notice to every NPC
    f32 GetSwingLevel() const;
    f32 GetJumpAttackLevel() const;
    f32 GetAreaJumpAttackLevel() const;
    f32 GetStoneAttackLevel() const;
    f32 GetAreaJumpAttackScale() const;
    qbool ReleaseStone();                    // TRUE when a stone left the hand
    vector3 StoneAimPoint();
    void ThrowStone(const vector3& From, const vector3& To);
    void StopHeadTracking();
    qbool IsAnimComplete();
    f32 AnimFrame() const;
    void ResetPoisonLayer();
    void EndAttack();
    qbool Targ_WantsMove() const;
    void Targ_FaceTarget(f32 TurnSpeed);
    qbool Targ_Attack(qbool bLog);
    void TargStance_Enter();
    void TargIdle_Advance();
    void TargRun_Advance();
    void TargJump_Enter();
    void TargJump_Advance();
    void BackwardBlock_Enter();
    void BackwardBlock_Advance();
    void CombatKnockback_Enter();
    void CombatKnockback_Advance();
    void Blocked_Enter();
    void Blocked_Advance();
    void ChainAttack_Enter();
    void ChainAttack_Advance();
    void ChainAttack_Exit();
    void StoneAttack_Enter();
    void StoneAttack_Advance();
    void StoneAttack_Exit();
    void InAirAttack_Enter();
    void InAirAttack_Advance();
    void InAirAttack_Exit();
    void StrafeAttack_Enter();
    void StrafeAttack_Advance();

    s32 m_NumTargets = 0;
    guid m_TargetGuids[WEMBLE_MAX_TARGETS] = {};
    vector3 m_TargetPositions[WEMBLE_MAX_TARGETS];
    f32 m_TargetHealth[WEMBLE_MAX_TARGETS] = {};
    s32 m_bChainRequested = 0;
    f32 m_fAttackHoldTime = 0.0f;
    s32 m_bStoneReleased = 0;
    guid m_ChargeFxGuid = 0;
    f32 m_fKnockbackPush = 0.0f; // the push of the last knock-back (after its cap)

    //---------------------------------------------------------------- the world in the hands: use, lift, push
    // The step's selection: the objects of the kinds the checks look at whose boxes meet +-250 round the player.
    s32 Interact_Collect(guid* pOut, s32 Max);
    guid FindNearestInteractable(const guid* pSel, s32 Count, s32 Type, f32 Range, f32 AngleLimit);
    qbool Interact_Activate(guid Candidate);
    qbool Interact_Update(const guid* pSel, s32 Count); // every check and activation of the step
    qbool Interact_Update();                     // the same with a selection of its own
    void Conversation_CheckForParticipants(const guid* pSel, s32 Count);
    qbool Conversation_CheckForStart();
    void LockPick_Finished(qbool bPicked);       // the lock-pick page's answer
    void ShowInteractMarker(guid Candidate, const vector3& Offset);
    void ShowConversationMarker();
    void ShowInteractMarkers();                  // every marker of the step
    void Use_Enter();
    void Use_Advance();
    qbool Hoist_IsBlocked(const vector3& A, const vector3& B);
    void Hoist_Enter();
    void Hoist_Advance();
    void Hoist_Exit();
    void UpdateNearestEnemy(const guid* pSel, s32 Count);
    qbool IsNearestEnemyWithin(f32 Distance) const;
    void PushBox_CheckForPushBox(const guid* pSel, s32 Count);
    qbool PushBox_CheckForActivatePushBox();
    qbool PushBox_CheckAndActivate(const guid* pSel, s32 Count);
    void PushBox_Exit();
    void PushBox_AutoDetach();
    void ShowPushBoxMarker();
    vector3 PushBox_GetStandPoint(f32 Distance);
    void PushBox_SnapToBox(qbool bUseHand);
    void PushBox_FollowPlayer(const vector3& Before);
    void PushBlock_Enter();
    void PushBlock_Advance();
    void PushBlock_Exit();
    void UpdatePickups();                        // which pickups start flying to the player
    qbool CanTakePickup(object* pPickup);
    void CollectPickup(object* pPickup);         // credits an arrived pickup
    void CollectAllPickups();                    // the debug command
    void LoadTriggers_CheckForLoadTriggers(const guid* pSel, s32 Count); // plane triggers crossed this step

    //---------------------------------------------------------------- head tracking
    void InitHeadTracking();                     // the head layer (layer 2, "HEAD_TRACK" 3 x 3)
    void UpdateHeadTracking();                   // once per step while allowed
    qbool FindHeadTarget();
    f32 GetFacingDot(const vector3& Point);
    qbool IsPointInFront(const vector3& Point);
    void LookAtPoint(const vector3& Target, f32* pH, f32* pV);
    void UpdateGlance(f32* pH, f32* pV);
    void Glance(f32* pH, f32* pV);
    void StartLookAround(f32* pH);
    void StepLookAround(f32* pH);
    void PollSkillCheat();
    head_track_controller m_HeadTracker;
    s32 m_bHeadTrackInstalled = 0;
    vector3 m_vHeadTarget = vector3(0.0f, 0.0f, 0.0f);
    guid m_HeadTargetGuid = 0;
    s32 m_bGlanceActive = 0, m_bGlancing = 0;
    f32 m_fGlanceTime = 0.0f;
    s32 m_LookAroundState = 8;
    f32 m_fLookAroundPause = 0.0f, m_fLookAroundTime = 0.0f;

    //---------------------------------------------------------------- web strands
    void AddWebStrand(f32 Time, const vector3& Direction);
    void AddWebHit(const vector3& Source);       // 3 to 6 strands from a web's hit
    void UpdateWebStrands(f32 Dt);
    void RenderWebStrands();
    void ClearWebStrands();
    qbool IsHeldByWebs() const;
    vector3 WebBonePosition(s32 Bone);
    static f32 WebStrandAlpha(const web_strand& S, s32 k);
    static void BuildWebRibbon(const web_strand& S, const vector3& Eye, vector3* pOut); // 16 vertices
    web_strand m_Strands[WEB_STRANDS];
    s32 m_bStrandsAllocated = 0, m_bStrandVoicePlayed = 0;

    guid m_InteractGuid = 0;
    f32 m_fInteractDistSq = 0.0f;
    guid m_SwitchGuid = 0, m_ChestGuid = 0, m_SavePedestalGuid = 0, m_ConversationGuid = 0, m_TriggerGuid = 0,
         m_HoistableGuid = 0;
    guid m_ItemTriggerGuid = 0;
    // His own quest-item pop-up, made and freed through the player's object hooks
    // (null when none are installed).
    quest_item_popup* m_pQuestItemPopup = nullptr;
    void (*m_pFreeQuestItemPopup)(quest_item_popup*) = nullptr;
    qbool IsQuestItemPopupActive() const;
    void QuestPopUp_OnDeath();
    s32 m_bGivingItems = 0;
    guid m_LockPickChestGuid = 0;
    guid m_HoistGuid = 0;
    s32 m_bHoistCarrying = 0, m_bHoistPickupDone = 0;
    f32 m_fCarrySpeed = 0.0f;
    guid m_HeldPushBoxGuid = 0, m_PushBoxGuid = 0;
    u32 m_PushFlags = 0;
    guid m_NearestEnemyGuid = 0;
    f32 m_fNearestEnemyDist = 1.0e30f;

private:
    void SetInvisibleLook(qbool bOn);

    // Ground states.
    void Idle_Enter();
    void Idle_Advance();
    void Idle_Exit();
    void Fidget_Enter();
    void Fidget_Advance();
    void Fidget_Exit();
    void Run_Enter();
    void Run_Advance();
    void Run_Exit();
    void Sneak_Enter();
    void Sneak_Advance();
    void CrouchSlide_Enter();
    void CrouchSlide_Advance();
    void FirstPerson_Enter();
    void FirstPerson_Advance();
    void FirstPerson_Exit();
    void FirstPerson_Aim();
    // Airborne states.
    void Jump_Enter();
    void Jump_Advance();
    void Jump_Exit();
    void Fall_Enter();
    void Fall_Advance();
    void Fall_Exit();
    void Land_Enter();
    void Land_Advance();
    void PoleJump_Enter();
    void PoleJump_Advance();
    void PoleJump_Exit();
    void Launching_Enter();
    void Launching_Advance();
    void AirTrack();
    f32 AirClearance(plane* pPlane);
    qbool AirStrikeAndGrabs(f32 Clearance, qbool bJump);
    void AirSteer(qbool bJump);
    void FallDamage(f32* pFraction);
    // Special states.
    void Death_Enter();
    void Death_Advance();
    void Death_Exit();
    void DeathFall_Enter();
    void DeathFall_Advance();
    void DeathFall_Exit();
    void DeathWater_Enter();
    void DeathWater_Advance();
    void CartRide_Enter();
    void CartRide_Advance();
    void CartRide_Exit();
    void CartSwing_Enter();
    void CartSwing_Advance();
    void CartSwing_Exit();
    void CartSeat();
    void CartStep(qbool bAnimate);
    void Listen_Enter();
    void Talk_Enter();
    void Talk_Exit();
    void Cinematic_Enter();
    void Cinematic_Advance();
    void Fly_Enter();
    void Fly_Advance();
    // Sliding.
    void Sliding_Enter();
    void Sliding_Advance();
    // Wall climbing.
    void ClimbWall_Enter();
    void ClimbWall_Advance();
    void ClimbWall_Exit();
    void WallPullup_Enter();
    void WallPullup_Advance();
    void WallPullup_Exit();
    // Ladders.
    void ClimbLadder_Enter();
    void ClimbLadder_Advance();
    void ClimbLadder_Exit();
    void LadderPullup_Enter();
    void LadderPullup_Advance();
    void LadderPullup_Exit();
    // Edges.
    void EdgeMount_Enter();
    void EdgeMount_Advance();
    void EdgeMount_Exit();
    void EdgeGrab_Enter();
    void EdgeGrab_Advance();
    void EdgeGrab_Exit();
    void EdgePullup_Enter();
    void EdgePullup_Advance();
    void EdgePullup_Exit();
    void EdgeDropOff_Enter();
    void EdgeDropOff_Advance();
    void EdgeLeave(s32 State, s32 Line);
    // Ropes.
    void RopeClimb_Enter();
    void RopeClimb_Advance();
    void RopeClimb_Exit();
};

// The one player, or null.
extern wemble* g_pWemble;

// Requests a logic state, naming the calling source line.
#define WEMBLE_CHANGE_STATE(pPlayer, State) (pPlayer)->State_ChangeTo((State), __FILE__, __LINE__)
