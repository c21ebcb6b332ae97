// NPCObject: the object type of every non-player character (type 28 "NPC").
// A CharacterObject with a creature definition, hit points, control and
// status flags, 35 ability flags derived from its creature's animations, and
// three owned controllers: senses, the behaviour-state machine and the
// movement and animation controller. Main thread only.
#pragma once

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Character/HeldProps.h"
#include "q_string.h"
#include "q_types.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cstdio>

class StateController;
class PhysController;
class npc_ri;
class wisp_fx;
struct npc_fireflies;
class anim_event;

// Where the main view's eye is (false without a view): the sleep decision asks it.
typedef qbool (*npc_eye_fn)(vector3* pOut);
class SenseController;
class PainInfo;
class bin_in;
class text_in;
constexpr u32 NPC_ATTR_BITS = 0x4004232;
static_assert((NPC_ATTR_BITS & OBJECT_ATTR_CHARACTERS) == OBJECT_ATTR_NPC, "an NPC carries the NPC bit alone");
constexpr s32 NPC_ABILITY_COUNT = 35;
constexpr s32 NPC_NAME_SIZE = 128;      // level-record name buffers
constexpr s32 NPC_CREATURE_TEXT = 64;   // creature-table strings: 63 characters count
constexpr f32 NPC_POSITION_LIMIT = 100000.0f;
// The ending of a per-NPC log's file name (NPCObject::MakeLogFileName); the
// data tool knows those logs by it.
constexpr const char NPC_LOG_FILE_SUFFIX[] = ".Log";
// What an NPC's data may give it, wherever it is given (the level record,
// the creature's row, its state list's defaults); a value outside is held
// to the range with a line naming the file, the NPC and the key. Hit points
// are whole in play (pain deals whole points) and far below the bound;
// courage points are what the NPC leaves when it dies; team 0 is none, 1 the
// player's, any other an enemy team.
constexpr f32 NPC_MIN_HIT_POINTS = 1.0f;
constexpr f32 NPC_MAX_HIT_POINTS = 100000.0f;
constexpr s32 NPC_MAX_COURAGE_POINTS = 9999;
constexpr s32 NPC_MAX_TEAM = 255;

// Control flags (m_ControlFlags).
enum : u32
{
    NPC_CF_NOT_IN_CINEMA = 0x1,
    NPC_CF_DO_RENDER = 0x2,
    NPC_CF_DO_COLLISION = 0x4,
    NPC_CF_DO_STATE_CONTROL = 0x8,
    NPC_CF_DO_PHYS_CONTROL = 0x10,
    NPC_CF_DO_SENSES = 0x20,
    NPC_CF_DO_SHADOW = 0x40,
    NPC_CF_ROOT_TO_POSITION = 0x80,
    NPC_CF_DRAW_SKINNED = 0x100,
    NPC_CF_DRAW_DIRECT = 0x200,
    NPC_CF_ENGAGED_WITH_PLAYER = 0x400,
    NPC_CF_IS_SMOOTH = 0x1000,
    NPC_CF_SLEEPS = 0x2000,
    NPC_CF_BLOCKED = 0x4000,
    NPC_CF_DEATH_FX_ENABLED = 0x8000,
    NPC_CF_DEATH_FX_PENDING = 0x10000,
    NPC_CF_REMOVED = 0x20000,
    NPC_CF_PUSHABLE = 0x40000,
    NPC_CF_ASLEEP = 0x80000,
    NPC_CF_MOVE_PENDING = 0x100000,
    NPC_CF_STATE_MARK = 0x400000, // also the flinch request a state reads and clears
    NPC_CF_CROSS_BRIDGE = 0x1000000, // set and cleared by the AI action that lets the character cross the bridge
    NPC_CF_DRAW_HEALTH_METER = 0x2000000,
    NPC_CF_HIT_BY_PLAYER = 0x8000000,
    NPC_CF_RENDER_PROPS = 0x10000000,
    NPC_CF_RUN_AI = NPC_CF_DO_RENDER | NPC_CF_DO_COLLISION | NPC_CF_DO_STATE_CONTROL | NPC_CF_DO_PHYS_CONTROL |
                    NPC_CF_DO_SENSES,
    NPC_CF_INITIAL = 0x100DA37F,
};

// Status flags (m_StatusFlags).
enum : u32
{
    NPC_SF_USE_DEFAULT_HPS = 0x1,
    NPC_SF_USE_DEFAULT_CP = 0x2,
    NPC_SF_USE_DEFAULT_PERSONAL_SPACE = 0x4,
    NPC_SF_USE_DEFAULT_LOCAL_BBOX = 0x8,
    NPC_SF_DEATH_CINEMA_STARTED = 0x10,
    NPC_SF_HEALTH_METER_SHOWN = 0x20,
    NPC_SF_DIE_IMMEDIATELY = 0x40,
};

// Held-prop kinds of NPCObject::SetProp.
enum : s32
{
    NPC_PROP_WEAPON = 1,
    NPC_PROP_RANGED = 2,
    NPC_PROP_SHIELD = 4,
    NPC_PROP_THROWN = 8,
    NPC_PROP_AMMO = 16,
};

// What the NPC holds: prop names and, once the props are made, their objects.
struct npc_held_props
{
    s32 WeaponMode = 1; // the drawn weapon: 0 none, 1 melee, 2 ranged
    guid WeaponGuid = 0;
    guid RangedGuid = 0;
    guid ShieldGuid = 0;
    guid AmmoGuid = 0;
    qstring WeaponName;
    qstring RangedName;
    qstring ShieldName;
    qstring AmmoName;
    qstring ThrownGeom;
};

// What the NPC's held props are asked to do: npc_prop_hooks (HeldProps.h).

// One row of the creature table "CreatureList" (strings cut to 63 characters).
struct creature_def
{
    char CreatureName[NPC_CREATURE_TEXT] = {};
    char StateList[NPC_CREATURE_TEXT] = {};
    char AnimList[NPC_CREATURE_TEXT] = {};
    char DeathFx[NPC_CREATURE_TEXT] = {};
    char DeathAudio[NPC_CREATURE_TEXT] = {};
    char StatInfo[NPC_CREATURE_TEXT] = {};
    f32 MaxHitPoints = 10.0f;
    s32 HitsTillAngry = 0;
    char WeaponGeom[NPC_CREATURE_TEXT] = {};
    char RangedGeom[NPC_CREATURE_TEXT] = {};
    char ShieldGeom[NPC_CREATURE_TEXT] = {};
    char ThrownGeom[NPC_CREATURE_TEXT] = {};
    char HeldAmmoGeom[NPC_CREATURE_TEXT] = {};
    f32 Scale = 1.0f;
    f32 MinCameraDist = 0.0f;
    f32 ArmorFactor = 1.0f;
    f32 SkidFactor = 1.0f;
    f32 PersonalSpace = 30.0f;
    s32 DefaultCP = 0;
};

// Reads every "CreatureList" table of a rewound creature file and calls Apply
// for each row whose CreatureName equals pName (exact case), in file order.
// Returns the number of rows applied. With no pName (the data tool's check)
// nothing is applied and every row's values are judged as an applied row's.
// pWhere names the file in the lines.
typedef void (*creature_apply_fn)(const creature_def& Row, void* pUser);
s32 creature_ReadTable(text_in& In, const char* pName, creature_apply_fn Apply, void* pUser, const char* pWhere);

class NPCObject : public CharacterObject
{
public:
    NPCObject();
    ~NPCObject() override;

    //---------------------------------------------------------------- object slots
    void OnInit() override;
    void OnKill() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void PostLoad() override;
    void OnImport(bin_in& In) override;
    void GatherTriangles() override {}
    s32 OnMessage(obj_message* pMessage) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void SetGeometryName(const char* pName) override;
    const char* GetGeometryName() override;
    void OnRotate(const radian3* pRotation) override;
    void Move(const vector3& Position, qbool bSetInitial) override;
    void SetRotation(const radian3& Rotation) override;

    //---------------------------------------------------------------- character slots
    void OnCinemaControlBegin(s32 Mode, s32 Arg) override;
    void OnCinemaControlEnd(void* pArg) override;
    void StartSpeaking(s32 Voice) override;
    void StopSpeaking() override;
    const char* GetStateName() override;
    qbool IsAlive(qbool bFlag) override;
    f32 GetFacingYaw() override;
    f32 GetNoiseLevel() override;
    void SetupAbilities() override;
    void ModifyHealth(f32 Amount) override { m_HitPoints += static_cast<f32>(static_cast<s32>(Amount)); }
    void SetPosition(const vector3& Position) override { SetMoveTarget(Position); }
    qbool HasWeapon() override;
    qbool SetCreatureType(s32 Type) override;
    void SetTeam(s32 Team) override;
    char_anim_player* GetAnimPlayer() override;
    void SetOverrideAnimGroup(const override_anim_request& Request) override;
    qbool FindGround(const vector3& Pos, qbool bPreferWalkable, vector3* pOut, plane* pPlane) override;
    vector3 MoveBy(const vector3& Displacement) override;
    void SetupCylinderQuery(guid Ignore, const vector3& Start, const vector3& End, f32 Height, f32 Radius,
                            u32 Mask) override;

    //---------------------------------------------------------------- placement and moves
    // The move of this kind of creature (pods stay, chickens hug the ground, some pass through).
    void HandleMove(vector3& Pos, const vector3& D, f32 Damping, f32 SlopeLimit, s32 Kind, qbool bPersonalSpace);
    void FastChickenMove(vector3& Pos, const vector3& D);
    qbool SpiderFindGround(const vector3& Pos, qbool bPreferWalkable, vector3* pOut, plane* pPlane);
    // After a teleport: the triangle cache around the NPC is refreshed on its
    // next two updates, and an animation that returns to its start no longer
    // puts the NPC back there.
    void SettleAfterMove();
    // Lands a requested teleport (the full update runs it while a move is pending).
    void AdvanceMove();

    //---------------------------------------------------------------- set-up
    void LoadCreatureDefinition();
    void SetupCreatureSpecials();
    // Returns ability 7 (flies).
    qbool SetupAbilitiesAndReport();
    qbool HasAnimType(s32 AnimType);
    void SetAbilityForTests(s32 Index, qbool b)
    {
        if (Index >= 0 && Index < NPC_ABILITY_COUNT)
            m_Abilities[Index] = b ? TRUE : FALSE;
    }
    qbool HasAbility(s32 Index) const { return (Index >= 0 && Index < NPC_ABILITY_COUNT) ? m_Abilities[Index] : FALSE; }
    void SetProp(s32 Kind, const char* pName);
    npc_held_props* GetHeldProps() { return m_pHeldProps; }

    //---------------------------------------------------------------- cinema control
    // Returns the new depth; a cinema passes bFlag 1 (moves NotInCinema), a conversation 0.
    s32 CinemaControlBegin(s32 Mode, s32 bFlag);
    void CinemaControlEnd(s32 bFlag);
    s32 GetCinemaControlDepth() const { return m_CinemaControlDepth; }

    //---------------------------------------------------------------- switches
    void EnableRender(qbool bOn) { SetControl(NPC_CF_DO_RENDER, bOn); }
    void EnableCollision(qbool bOn) { SetControl(NPC_CF_DO_COLLISION, bOn); }
    void EnableStateController(qbool bOn) { SetControl(NPC_CF_DO_STATE_CONTROL, bOn); }
    void EnableAnimController(qbool bOn) { SetControl(NPC_CF_DO_PHYS_CONTROL, bOn); }
    void EnableSenses(qbool bOn) { SetControl(NPC_CF_DO_SENSES, bOn); }
    void SetRunAI(qbool bOn);
    void EnableRenderProp(qbool bOn) { SetControl(NPC_CF_RENDER_PROPS, bOn); }
    void EnableHealthMeter(qbool bOn) { SetControl(NPC_CF_DRAW_HEALTH_METER, bOn); }
    void SetRootToPosition(qbool bOn, qbool bSetHome);
    void Wake();
    void ClearStateMark() { SetControl(NPC_CF_STATE_MARK, FALSE); }
    void SetMoveTarget(const vector3& Target);

    //---------------------------------------------------------------- queries
    qbool IsStateControllerEnabled() const { return (m_ControlFlags & NPC_CF_DO_STATE_CONTROL) ? TRUE : FALSE; }
    qbool IsSensesEnabled() const { return (m_ControlFlags & NPC_CF_DO_SENSES) ? TRUE : FALSE; }
    qbool IsCollisionEnabled() const { return (m_ControlFlags & NPC_CF_DO_COLLISION) ? TRUE : FALSE; }
    qbool HasStateMark() const { return (m_ControlFlags & NPC_CF_STATE_MARK) ? TRUE : FALSE; }
    qbool IsFlinchRequested() const { return HasStateMark(); }
    void ClearFlinchRequest() { ClearStateMark(); }
    qbool IsCrossBridgeSet() const { return (m_ControlFlags & NPC_CF_CROSS_BRIDGE) ? TRUE : FALSE; }
    void SetCrossBridge(qbool bOn) { SetControl(NPC_CF_CROSS_BRIDGE, bOn); }
    f32 GetHealth() const { return m_HitPoints; }
    f32 GetMaxHealth() const { return m_MaxHitPoints; }
    void SetMaxHealth(f32 v) { m_MaxHitPoints = v; }
    s32 GetCouragePoints() const { return m_CouragePoints; }
    f32 GetHealthFraction() const { return m_MaxHitPoints != 0.0f ? m_HitPoints / m_MaxHitPoints : 0.0f; }
    StateController* GetStateController() const { return m_pStateController; }
    PhysController* GetPhysController() const { return m_pPhysController; }
    SenseController* GetSenseController() const { return m_pSenseController; }
    guid GetTargetGuid() const;
    void SetTargetGuid(guid Target);
    // The name of the current behaviour state ("" without one).
    const char* GetBehaviourStateName() const;
    void SetAnimSpeed(f32 v) { m_AnimSpeed = v; }
    f32 GetAnimSpeed() const { return m_AnimSpeed; }
    f32 GetFreezeTimer() const { return m_FreezeTimer; }
    void SetFreezeTimer(f32 v) { m_FreezeTimer = v; }
    void SetFreezeRamp(f32 v) { m_FreezeRamp = v; }
    qbool HasTriggeredConversation() const;
    guid GetTriggeredCinema(qbool bUnconditional);
    qbool HasTriggeredCinema();
    // Makes the named animation the IDLE one of the creature type's shared set
    // (the former IDLE records become SPECIAL); nothing for a name the set lacks.
    void SetIdleAnim(const char* pName);
    void SetInitialPosition(f32 x, f32 y, f32 z) { m_InitialPosition = vector3(x, y, z); }
    void SetInitialPosition(const vector3& Position) { m_InitialPosition = Position; }
    void SetLocalBBox(const bbox& Box) { m_LocalBBox = Box; }
    qbool IsInvulnerable() const { return m_bInvulnerable; }
    void SetInvulnerable(qbool b) { m_bInvulnerable = b ? TRUE : FALSE; }
    s32 GetHitsLanded() const { return m_HitsLanded; }
    void SetHitsLanded(s32 n) { m_HitsLanded = n; }
    qbool IsEngagedWithPlayer();
    // Unit vector of the animation player's yaw and pitch (else the object's rotation).
    vector3 GetFacingDirection();
    // Yaw from the NPC toward a point.
    f32 GetAngleTo(const vector3& Point);
    void SetYaw(f32 Yaw);
    f32 GetYaw();
    qbool IsBoss() const;
    qbool IsKnockable() const;
    qbool UsesCollisionMoves() const;
    u32 GetControlFlags() const { return m_ControlFlags; }
    void SetControlFlags(u32 Flags) { m_ControlFlags = Flags; }
    u32 GetStatusFlags() const { return m_StatusFlags; }
    f32 GetSleepTimer() const { return m_SleepTimer; }
    f32 GetActivitySphereRadius() const { return m_ActivitySphereRadius; }
    f32 GetScale() const { return m_Scale; }
    f32 GetSkidFactor() const { return m_SkidFactor; }
    const qstring& GetStateListName() const { return m_StateListName; }
    const qstring& GetAnimListName() const { return m_AnimListName; }
    const qstring& GetDeathFx() const { return m_DeathFx; }
    const qstring& GetDeathAudio() const { return m_DeathAudio; }
    guid GetDeathCinemaGuid() const { return m_DeathCinemaGuid; }
    f32 GetArmorFactor() const { return m_ArmorFactor; }
    s32 GetInitialTeam() const { return m_InitialTeam; }
    const vector3& GetMoveTarget() const { return m_MoveTarget; }
    qbool GetLogStates() const { return m_bLogStates; }
    qbool GetLogAnimation() const { return m_bLogAnimation; }
    void SetLogAnimation(qbool b) { m_bLogAnimation = b ? TRUE : FALSE; }
    // One line of the NPC's log ("%f: %s \n" with the log clock); the last line is kept.
    void LogLine(const char* pFormat, const char* pArg);
    const qstring& GetLastLogLine() const { return m_LastLogLine; }
    // The NPC as the lines of its loading name it (and the data tool's npc
    // check): NPC "<its level record's Name>", or NPC <its GUID> when the
    // record has none. Its object name is no help there: the object base
    // reads it last, from the record of its senses.
    const char* GetLoadName();

    //---------------------------------------------------------------- pain, health and death
    // Judges a pain (Pain5 the player's share, Pain6 damage, Pain7 force,
    // Pain9 pain type, Pain11 skip-team flag); TRUE when it was taken.
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                 s32 Pain11) override;
    void OnNoise(guid Source, const vector3* pPosition, f32 Radius, s32 Noise7, f32 Noise5) override;
    // Whether a sphere touches a bone's hit sphere or an open block volume.
    qbool HitTest(const vector3& Position, f32 Radius);
    // Effects, sounds, damage, death and knock-back of a taken pain.
    void ApplyHit(guid Source, PainInfo& Pain);
    // A hit that skips the judging of OnPain: effects, sound, knock-back and the damage.
    void TakeHit(guid Attacker, PainInfo& Pain) { ApplyHit(Attacker, Pain); }
    void OnDeath();
    // The dead NPC's step: death cinema, the effect at 0.1 s, removal at 0.4 s.
    void AdvanceDeathTimer(f32 DeltaTime);
    void RemoveFromPlay();
    void Respawn();
    void AdvanceHealthMeter();
    // The attacks of the current animation's attack and grab volumes (once per logic step).
    void EmitPain();
    // The effects, sounds and pains the current animation's events call for.
    void AdvanceEventProcessing();
    // Where the NPC aims its animation events: its target, else far ahead.
    vector3 GetAimPoint();
    // Under water the NPC hurts itself (fish excepted).
    void AdvanceDrowning();
    f32 GetTimeSincePain() const { return m_TimeSincePain; }
    f32 GetDeathTimer() const { return m_DeathTimer; }
    s32 GetBlockCount() const { return m_BlockCount; }
    qbool WasLastPainFromPlayer() const { return m_bLastPainFromPlayer; }
    void SetHealth(f32 v) { m_HitPoints = v; }
    void SetArmorFactor(f32 v) { m_ArmorFactor = v; }
    void SetDeathCinemaGuid(guid g) { m_DeathCinemaGuid = g; }
    void SetDieImmediately(qbool b) { SetStatus(NPC_SF_DIE_IMMEDIATELY, b); }
    void SetLogStates(qbool b) { m_bLogStates = b ? TRUE : FALSE; }
    // The player object (by its fixed GUID when the player class does not answer), or null.
    static object* GetPlayerObject();
    // The per-NPC log's file name: the name kept to [A-Za-z0-9_-], at most 48 characters, and NPC_LOG_FILE_SUFFIX.
    static void MakeLogFileName(const char* pName, char* pOut, s32 OutSize);
    // The folder the per-NPC logs go to (the program's log folder), or null for nowhere.
    static void SetLogFolder(const char* pFolder);

    //---------------------------------------------------------------- the step
    void AdvanceSleep();
    void FallAsleep();
    void AdvanceFullUpdate(f32 DeltaTime);
    // Replaces the main view's eye for the sleep decision (tests); null restores it.
    static void SetEyeSource(npc_eye_fn Fn);

    // Type 28 objects alive (constructed and not yet destroyed).
    static s32 GetLiveCount();

private:
    void SetControl(u32 Bit, qbool bOn) { m_ControlFlags = bOn ? (m_ControlFlags | Bit) : (m_ControlFlags & ~Bit); }
    void SetStatus(u32 Bit, qbool bOn) { m_StatusFlags = bOn ? (m_StatusFlags | Bit) : (m_StatusFlags & ~Bit); }
    void ApplyCreatureRow(const creature_def& Row);
    static void ApplyCreatureRowThunk(const creature_def& Row, void* pUser);
    qbool SetOwnProperty(const char* pName, const prop_query& Q, qbool* pHandled);

    std::FILE* m_pLogFile; // the per-NPC log, open from its first line
    qbool m_bLogFailed;    // its file could not be made: not tried again
    qstring m_LastLogLine;
    qstring m_RecordName; // the level record's "Name"
    qstring m_LoadName;   // GetLoadName's text
    qbool m_bLogStates;
    qbool m_bLogAnimation;
    s32 m_BlockCount;
    npc_held_props* m_pHeldProps;
    s32 m_CinemaControlDepth;
    u32 m_ControlFlags;
    s32 m_ShadowDecal;
    rhandle m_hShadowTexture;
    f32 m_ShadowRadius;
    guid m_DeathCinemaGuid;
    f32 m_TimeSincePain;
    f32 m_LogClock;
    f32 m_HitPoints;
    f32 m_MaxHitPoints;
    s32 m_CouragePoints;
    f32 m_DeathTimer;
    f32 m_SkidFactor;
    f32 m_AnimSpeed;
    qstring m_DeathFx;
    qstring m_DeathAudio;
    StateController* m_pStateController;
    PhysController* m_pPhysController;
    SenseController* m_pSenseController;
    f32 m_ActivitySphereRadius;
    qstring m_GeometryName;
    f32 m_LastDt;
    f32 m_SleepTimer;
    f32 m_FreezeTimer;
    f32 m_FreezeRamp;
    vector3 m_MoveTarget;
    u32 m_StatusFlags;
    qstring m_StateListName;
    qstring m_AnimListName;
    f32 m_Scale;
    qbool m_bLastPainFromPlayer;
    f32 m_ArmorFactor;
    qbool m_bInvulnerable;
    s32 m_HitsLanded = 0; // the NPC's attack pains that hit something
    qbool m_bSmoothGeometry; // what the render instance was told
    qbool m_Abilities[NPC_ABILITY_COUNT];

    //---------------------------------------------------------------- drawing, held props and effects
    // (NPCRender*.cpp, NPCProps*.cpp)
public:
    void Render() override;
    void RenderDebug() override { Render(); }
    void RenderAlternate() override { Render(); }
    // The render instance's custom task (queued by RenderDirect) draws the special effects.
    void RenderCustom() override { RenderSpecialEffects(); }
    void RenderDirect() override;
    void RenderSpecialEffects() override;
    void PrepareCollision();
    void CheckCollision() override { PrepareCollision(); }
    // The skinned drawing path: props, blob shadow, bone matrices, tint.
    void RenderGeometry();
    void BuildMatrices(qbool bFlag);
    void SetTranslucent(qbool bOn);
    npc_ri* GetRenderInstance();
    s32 GetShadowDecal() const { return m_ShadowDecal; }
    f32 GetShadowRadius() const { return m_ShadowRadius; }
    const matrix4& GetRenderL2W() const { return m_RenderL2W; }
    // Releases the shadow decal (deactivation and destruction).
    void FreeShadow();
    // Releases everything drawing holds: shadow, render instance, fireflies, wisp (destruction).
    void ReleaseDrawing();
    // Replaces the camera position the shadow asks for (tests); null restores it.
    static void SetCameraSource(npc_eye_fn Fn);
    static qbool s_bRenderCollision; // System Menu "Toggle Render NPC Collision"
    static qbool s_bShowCinemaDebug; // System Menu "Show Cinematic Debug Info"
    static s32 (*s_pActiveShot)();   // the active cinema's shot number for that overlay (null: -1)
    // The main view's eye (or the test's stand-in); false without a view.
    static qbool GetEye(vector3* pOut);

    void SetWeaponMode(s32 Mode);
    s32 GetWeaponMode() const { return m_pHeldProps ? m_pHeldProps->WeaponMode : 0; }
    guid GetWeaponGuid() const { return m_pHeldProps ? m_pHeldProps->WeaponGuid : 0; }
    // The swoosh bit that animation events switch: the weapon trail emits while it is on.
    void SetSwooshBit(qbool bOn) { m_bSwooshBit = bOn ? TRUE : FALSE; }
    qbool IsSwooshOn() const { return m_bSwooshBit; }
    void UpdateProps(qbool bHideAll);
    void DrawProps();
    void DropShield();
    // The handler of lightning events of the NPC's animations.
    void CastLightning(const anim_event* pEvent, const vector3& EventPosition);
    void InitFireFlies(const vector3& Centre);
    void DrawFireFlies();
    npc_fireflies* GetFireFlies() const { return m_pFireFlies; }
    void InitWisp();
    wisp_fx* GetWisp() const { return m_pWisp; }
    // Set-up, step and release of the creature's own effects (fireflies, wisp).
    void SetupSpecialEffects();
    void AdvanceSpecialEffects(f32 DeltaTime);
    void KillSpecialEffects();

private:
    vector3 GetCameraPosition();
    void MakeHeldProp(s32 Kind, const char* pName);
    void SetDirectDrawing();
    npc_ri* m_pRenderInstance = nullptr;
    const matrix4* m_pBoneMatrices = nullptr;
    s32 m_BoneMatrixCount = 0;
    matrix4 m_RenderL2W;
    npc_fireflies* m_pFireFlies = nullptr;
    wisp_fx* m_pWisp = nullptr;
    qbool m_bSwooshBit = FALSE;
    qcolor m_LastTint = qcolor(0, 0, 0, 0);
};
