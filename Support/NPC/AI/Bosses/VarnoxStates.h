// The dragon Varnox in its lair. Asleep on its hoard (VarnoxIdleState) it
// stirs at the player's noise and at treasures touched; awake (VarnoxAlertState)
// it watches with its neck and eyes; both fill the HUD awareness meter and
// start the level's death cinema when it reaches 100. In the fight
// (VarnoxAttackState) it never moves: it stomps stalactites down and breathes
// fire that kills anyone not hiding behind a safety zone's blocker; blockers
// glow and crumble as they are struck. The attack state also lights the
// lair's burnt wood with torches, and the "Torch~SPEMITTER" and
// "FireHit~SPEMITTER" effect elements follow its breath. Factory keys
// "VarnoxAttack", "VarnoxAlert", "VarnoxIdle". Main thread only.
#pragma once

#include "Support/Base/Animation/TrackController.h"
#include "Support/NPC/AI/AlertState.h"
#include "Support/NPC/AI/AttackState.h"
#include "Support/NPC/AI/Bosses/VarnoxRegister.h"
#include "Support/NPC/AI/IdleState.h"
#include "q_bbox.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <functional>
#include <memory>
#include <vector>

class rigid_instance;

enum : s32
{
    VARNOX_BREATHING_IN = 5,
    VARNOX_QUICK_PICK = 6,
    VARNOX_STOMP = 7,
    VARNOX_FIRE = 8,
    VARNOX_LOOK = 9,
};
enum : s32
{
    VARNOX_ALERT_SEARCH = 5,
    VARNOX_ALERT_SNORT = 6,
};
enum : s32
{
    VARNOX_SNOOZING = 5,
    VARNOX_RESTLESS = 6,
    VARNOX_ALMOST_WAKING = 7,
};

// Breath flags.
enum : u32
{
    VARNOX_FLAG_BREATHING_IN = 0x01,
    VARNOX_FLAG_BREATHING_FIRE = 0x02,
    VARNOX_FLAG_GLOWS_FOUND = 0x10,
};
// Safety-zone state bits.
enum : u32
{
    VARNOX_ZONE_DESTROYED = 0x01,
    VARNOX_ZONE_STRUCK = 0x02,
    VARNOX_ZONE_STRIKE_PENDING = 0x08,
    VARNOX_ZONE_OBJECTS_RESET = 0x10,
    VARNOX_ZONE_CRUMBLING = 0x20,
};

constexpr s32 VARNOX_SLOTS = 5;
// The falling stalactite its attack brings down from the ceiling (a projectile type).
constexpr s32 VARNOX_STALACTITE_PROJECTILE = 16;
constexpr s32 VARNOX_GLOWS = 6;
constexpr s32 VARNOX_MAX_TORCHES = 100;
constexpr f32 VARNOX_KILL = -100000.0f;
constexpr u32 VARNOX_SAVED = 0x38; // property flags of the entries kept in save states

// The flame line (one segment) and its bookkeeping.
struct varnox_flame
{
    s32 Count = 0;
    s32 Last = -1;
    s32 Active = 0;
    f32 Life = 0.0f;
    vector3 Head{0.0f, 0.0f, 0.0f};
    vector3 Tail{0.0f, 0.0f, 0.0f};
    vector3 HeadVelocity{0.0f, 0.0f, 0.0f};
    vector3 TailVelocity{0.0f, 0.0f, 0.0f};
    f32 Hold = 0.0f;
};

struct varnox_effect
{
    vector3 Position{0.0f, 0.0f, 0.0f};
    vector3 Direction{0.0f, 0.0f, 0.0f};
    guid Object = 0;
};

struct varnox_breath_slot
{
    vector3 Target{0.0f, 0.0f, 0.0f};
    s32 bStop = 0;
    vector3 SplashPoint{0.0f, 0.0f, 0.0f};
    vector3 LeftEnd{0.0f, 0.0f, 0.0f};
    vector3 RightEnd{0.0f, 0.0f, 0.0f};
    f32 Age = 0.0f;
    s32 bSplashes = 0;
    s32 bZoneMode = 0;
    u32 Voice = 0; // 0: none
    varnox_effect Effects[3];
};

struct varnox_zone
{
    guid Blocker = 0;
    guid Glow = 0;
    guid Volume = 0;
    u32 State = 0;
    s32 HitsLeft = 1;
    s32 HitCount = 1;
    f32 Alpha = 0.0f;
};

// The fire tweaks, in their order.
enum : s32
{
    VT_MIN_START_VEL, VT_MAX_START_VEL, VT_MIN_END_VEL, VT_MAX_END_VEL, VT_MIN_LIFE, VT_MAX_LIFE,
    VT_MIN_BREATH_IN, VT_MAX_BREATH_IN, VT_MIN_BREATH_OUT, VT_MAX_BREATH_OUT, VT_MIN_SEG_START, VT_MAX_SEG_START,
    VT_MIN_SEG_END, VT_MAX_SEG_END, VT_MIN_DEVIANCE, VT_MAX_DEVIANCE, VT_COUNT
};

// Where the line from Tail through Head meets Box (slab test; the hit may
// lie beyond Head, a tail inside the box hits at 0): true and *pT.
bool varnox_SlabHit(const bbox& Box, const vector3& Tail, const vector3& Head, f32* pT);
// Centroids of the triangles whose plane normal's height exceeds 0.7, appended to Out.
void varnox_UpwardCentroids(const vector3* pTris, s32 nTris, std::vector<vector3>& Out);
// A face whose plane normal is this carries a torch candidate (its height above 0.7).
bool varnox_IsUpward(const vector3& Normal);
// A torch's effect scale: each axis drawn from [2, 3].
vector3 varnox_TorchScale();
// What a ray of the splash search met.
enum varnox_ray_result : s32
{
    VARNOX_RAY_MISS,
    VARNOX_RAY_BLOCKER, // the struck zone's own blocker
    VARNOX_RAY_OTHER,
};
// The deflected splash's direction: v turned by Sign * 10 degrees, then by
// Sign * 5 degrees at a time up to 60 while Ray(direction) meets the
// blocker; a ray that meets nothing turns once more and ends the search.
vector3 varnox_DeflectSearch(vector3 v, f32 Sign, const std::function<varnox_ray_result(const vector3& v)>& Ray);
// Up to Max points drawn uniformly from the candidates, each removed from the list (the rest keep their order).
std::vector<vector3> varnox_PickTorches(std::vector<vector3>& Candidates, s32 Max);

class VarnoxAttackState : public AttackState
{
public:
    VarnoxAttackState(const char* pName, StateController* pController);
    ~VarnoxAttackState() override;

    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32) override { return 0; }
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return TRUE; }
    qbool IsAware() override { return TRUE; }
    void CheckUsable() override { SetUsable(TRUE); }
    qbool CanDefend() override { return FALSE; }
    void OnOwnerDeactivated() override;
    void OnOwnerActivated() override { PlaceTorches(); }
    void OnControllerReset() override { OnOwnerDeactivated(); }
    void RenderDebug() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    // The breath (all run inside UpdatePhase; public for the tests and the benchmark).
    qbool InZone();
    void StartBreath(f32 Dt);
    void StepFlame(f32 Dt);
    void StepSlots(f32 Dt);
    void ResetZoneObjects();
    void StepGlows(f32 Dt);
    // Lights the torches once: on the upward faces of the objects of type
    // Type (the lair's rigid instances) whose names hold "BurntWood".
    void PlaceTorches(s32 Type = RIGID_INSTANCE_TYPE);
    void RemoveTorches();
    // The zone list: new zones start intact with one hit; at most AISTATE_MAX_COUNT.
    void SetZoneCount(s32 Count);
    qbool IsSlotFree(s32 i);

    // The dragon attack state made last (null when none).
    static VarnoxAttackState* GetCurrent();
    // True once the torches were placed (until an attack state is destroyed).
    static bool TorchesPlaced();

    guid m_HeadVolume;
    guid m_CeilingVolume;
    guid m_AimTarget;
    f32 m_BreathTimer;
    f32 m_BreathInTime;
    u32 m_BreathFlags;
    vector3 m_Source;
    vector3 m_Aim;
    varnox_flame m_Flame;
    s32 m_Glows[VARNOX_GLOWS];
    varnox_breath_slot m_Slots[VARNOX_SLOTS];
    f32 m_Tweaks[VT_COUNT];
    std::vector<std::unique_ptr<varnox_zone>> m_Zones; // heap records: the glow modifiers hold their alpha
    s32 m_CurrentZone;
    std::vector<guid> m_Torches;
    std::vector<vector3> m_TorchCandidates;
    head_track_controller2 m_BreathBlend;
    head_track_controller2 m_LookBlend;
    head_track_controller m_HeadTrack;

private:
    void SetBreathing(bool bOn);
    void Emit();
    void DropStalactites();
    void Deflect(varnox_breath_slot& S, f32 Sign);
    void SetupLayers();
    vector3 BonePos(const char* pBone, bool* pFound = nullptr);
    vector3 BonePos_Index1();

    static VarnoxAttackState* s_pCurrent;
    static bool s_bTorchesPlaced;
};

// What the alert and idle states share: the activation and deactivation
// volumes, the tail volume that follows "BoneTail12", the awareness meter
// and the death cinema.
struct varnox_watch
{
    f32 Awareness = 0.0f;
    guid Activation = 0;
    guid Deactivation = 0;
    qbool bActive = FALSE;
    guid TailVolume = 0;
    qbool bTailActive = FALSE;
    guid DeathCinema = 0;
    // Set when this state made the tail volume (destroyed with the state).
    bool bOwnTail = false;

    void FollowTail(NPCObject* pNPC, const radian3& Orientation);
    // The volumes' step: while active a tail touch makes the dragon fully
    // aware, WhileActive runs (the state's own checks), then the
    // deactivation volume may end it; while not active the activation
    // volume starts it.
    void UpdateActivation(const std::function<void()>& WhileActive);
    void StartDeathCinema();
    void DestroyTail();
    // When the state goes: the meter hidden, a tail volume made here destroyed.
    void Release();
    // A controller reset: nothing noticed, the state's base reset.
    void Forget(AIState& State);
    // A level naming the tail volume: the one made here gives way.
    void TakeTailFrom(const AIState* pState, const char* pPath, const prop_query& Query);
};

class VarnoxAlertState : public AlertState
{
public:
    VarnoxAlertState(const char* pName, StateController* pController);
    ~VarnoxAlertState() override;

    void Reset() override { m_Watch.Awareness = 0.0f; }
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32) override { return 0; }
    void OnExit() override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return TRUE; }
    qbool CanDefend() override { return FALSE; }
    s32 OnPain(guid Attacker, PainInfo& Pain) override;
    void OnOwnerDeactivated() override { OnExit(); }
    void OnControllerReset() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    void UpdateActivation();
    void UpdateSight(f32 Dt);
    void UpdateNoise(f32 Dt);

    varnox_watch m_Watch;
    guid m_HeadVolume;
    f32 m_TailSpeed;
    vector3 m_EyePoint;
    head_track_controller2 m_NeckBlend;
    anim_track_controller m_TailLayer;
};

class VarnoxIdleState : public IdleState
{
public:
    struct Fidget
    {
        guid Volume = 0;
        guid Treasure = 0;
        s32 Flags = 0; // bit 0 hold the treasure still, bit 1 armed
        s32 SoundLevel = 0;
    };

    VarnoxIdleState(const char* pName, StateController* pController);
    ~VarnoxIdleState() override;

    void Reset() override { AIState::Reset(); }
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32) override { return 0; }
    void OnExit() override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }
    qbool CanDefend() override { return FALSE; }
    s32 OnPain(guid Attacker, PainInfo& Pain) override;
    void OnControllerReset() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    void HoldTreasures();
    void UpdateActivation();
    void UpdateAwareness(f32 Dt);
    void SetFidgetCount(s32 Count);

    varnox_watch m_Watch;
    f32 m_TailHeight;
    f32 m_TailUpTime;
    f32 m_TailDownTime;
    anim_track_controller m_TailLayer;
    s32 m_Reaction;
    f32 m_Wake50Cooldown;
    f32 m_Wake75Cooldown;
    std::vector<Fidget> m_Fidgets;
    qbool m_bFidgetPending;
    s32 m_CurrentFidget;
};

