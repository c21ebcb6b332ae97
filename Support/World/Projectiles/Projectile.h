// Projectile (object type 55 "Projectile"): a short-lived thrown, shot,
// spat or dropped object, launched at run time from one row of the fixed
// table of 29 projectile types, moved by its motion controller, which hands
// it the collision records it meets. It deals its pain through the event
// manager's pain table and destroys itself. Main thread only.
#pragma once

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_color.h"
#include "q_matrix.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class MotionBase;
constexpr u32 PROJECTILE_ATTR_BITS = 0x2;
constexpr s32 PROJECTILE_TYPE_COUNT = 29;
constexpr u32 PROJECTILE_PAIN_MASK = 32;       // cloud and burst pains
constexpr f32 PROJECTILE_DELAYED_START_AGE = -60.0f;

// Impact kinds.
enum : s32
{
    PROJECTILE_IMPACT_DIRECT = 0,
    PROJECTILE_IMPACT_MASKED = 1,
    PROJECTILE_IMPACT_UNUSED = 2,
    PROJECTILE_IMPACT_CLOUD = 3,
    PROJECTILE_IMPACT_GROUND_RING = 4,
    PROJECTILE_IMPACT_VERTICAL_WAVE = 5,
    PROJECTILE_IMPACT_DELAYED = 6,
    PROJECTILE_IMPACT_ATTACHED = 7,
};

// Type ids the code names.
enum : s32
{
    PROJECTILE_GOBLIN_BAG = 0,
    PROJECTILE_FALLING_ROCK = 14,
    PROJECTILE_VERTICAL_WAVE = 15,
    PROJECTILE_FALLING_STALACTITE = 16,
    PROJECTILE_ORVAST_LIGHTNING = 22,
    PROJECTILE_STAFF_JUMP_AE = 23,
    PROJECTILE_GLINDER_JUMP_AE = 24,
    PROJECTILE_NORMAL_ROCK = 25,
    PROJECTILE_FREEZE_ROCK = 28,
};

// One row of the type table; null names are "none".
struct projectile_type
{
    s32 Id;
    const char* pName;
    const char* pGeometry;
    const char* pFlightSound;
    const char* pFlightEffect;
    const char* pImpactSound;
    const char* pImpactEffect;
    const char* pDetonationSound;
    const char* pDetonationEffect;
};
extern const projectile_type g_ProjectileTypes[PROJECTILE_TYPE_COUNT];

// The ground shadow of a falling rock: the "ShadowDisc" texture and a decal.
struct projectile_shadow
{
    projectile_shadow();
    ~projectile_shadow();
    projectile_shadow(const projectile_shadow&) = delete;
    projectile_shadow& operator=(const projectile_shadow&) = delete;

    rhandle Texture;
    s32 Decal;
};

// Services of neighbours the projectile reaches through hooks: the switch
// type, the player's pad and attack levels, the characters' headings and
// targets, and the event manager's pain table. Unset entries read as neutral
// (no switch, no rumble, level 0, the object's own yaw, no target, no pain).
struct projectile_hooks
{
    qbool (*RockCanTrigger)(object* pSwitch);
    void (*ToggleSwitch)(object* pSwitch);
    void (*Rumble)(s32 Pulse, f32 Strength);
    f32 (*GetAreaJumpAttackLevel)();
    f32 (*GetJumpAttackLevel)();
    qbool (*IsStaffAreaAttack)();
    qbool (*IsJumpAttack)();
    qbool (*GetAnimHeading)(object* pCharacter, f32* pYaw); // FALSE when it has no animation player
    guid (*GetTargetGuid)(object* pNpc);
    // The event manager's pain of a projectile type at a hit (neutral: none).
    void (*GeneratePain)(guid Shooter, s32 Type, const vector3* pPosition, f32 Radius, s32 SelectionMask, s32 Extra);
};
void projectile_SetHooks(const projectile_hooks* pHooks); // null: neutral
const projectile_hooks& projectile_GetHooks();

class Projectile : public object
{
public:
    Projectile();
    ~Projectile() override;

    void OnAdvanceLogic(f32 DeltaTime) override;
    void Render() override;
    void CheckCollision() override;

    // Creates and launches a projectile of the type; GUID 0 (logged) for an id outside the table.
    static guid Launch(s32 Type, guid Owner, const vector3& Start, const vector3& Target);
    // The first row whose display name matches without regard to case; 0 when none does.
    static guid LaunchByName(const char* pName, guid Owner, const vector3& Start, const vector3& Target);
    // The type id of a display name (first match, any case), or -1.
    static s32 FindType(const char* pName);

    // Whether the hit counts: true stops a straight flight or bounces an arc.
    virtual qbool OnImpact(const collision_record& Record);

    void SetImpactBehaviour(s32 Kind, f32 PainRadius, f32 Lifetime);
    void SetHitMask(u32 Mask) { m_HitMask = Mask; }
    void SetTrailActive(qbool bOn) { m_bTrailActive = bOn ? 1 : 0; }
    void StartTrail(u8 MaxPoints, s32 Ignored, const qcolor& Colour, const char* pTexture);
    void SetTrailAlpha(f32 Head, f32 Tail, qbool bAdditive);
    void CreateShadow();
    void UpdateShadow();
    void StartFlightEffects();
    void UpdateFlightEffects();
    void StopFlightEffects();
    void SetScaleMatrix(const matrix4& M);
    void CastLightning(guid Owner, const vector3& Start, const vector3& End);

    // Who launched it: excluded from its sweeps and credited with its pain.
    guid GetOwner() const { return m_Owner; }
    void SetOwner(guid Owner) { m_Owner = Owner; }
    // The local box its motion gives it (the world box follows on the next Move).
    void SetLocalBBox(const bbox& Box) { m_LocalBBox = Box; }

    // Read access for the motion controllers, tools and tests.
    s32 GetProjectileType() const { return m_Type; }
    s32 GetImpactKind() const { return m_ImpactKind; }
    f32 GetPainRadius() const { return m_PainRadius; }
    f32 GetLifetime() const { return m_Lifetime; }
    f32 GetAge() const { return m_Age; }
    f32 GetScale() const { return m_Scale; }
    f32 GetBurstDuration() const { return m_BurstDuration; }
    u32 GetHitMask() const { return m_HitMask; }
    qbool IsImpacted() const { return m_bImpacted ? TRUE : FALSE; }
    s32 GetTrail() const { return m_Trail; }
    qbool IsTrailActive() const { return m_bTrailActive ? TRUE : FALSE; }
    guid GetFlightEffect() const { return m_FlightEffect; }
    const vector3& GetTarget() const { return m_Target; }
    MotionBase* GetController() const { return m_pController; }
    const projectile_shadow* GetShadow() const { return m_pShadow; }

protected:
    void SetController(MotionBase* pController);
    // The level the jump-attack names and radius take (ids 23 and 24).
    static f32 JumpLevel();
    void BurstPain(f32 dt, const radian3& Rotation);
    void FireDetonation(const radian3& Rotation);

    rhandle m_hGeom;
    u32 m_HitMask = 0;
    MotionBase* m_pController = nullptr;
    f32 m_Age = 0.0f;
    guid m_Owner = 0;
    s32 m_bImpacted = 0;
    f32 m_BurstDuration = 0.0f;
    guid m_HitObject = 0;
    f32 m_CloudPainTimer = 0.0f;
    f32 m_BurstTimer = 0.0f;
    s32 m_Type = 0;
    s32 m_ImpactKind = 0;
    f32 m_PainRadius = 1.0f;
    f32 m_Lifetime = 0.0f;
    f32 m_Scale = 1.0f;
    vector3 m_Target = vector3(0, 0, 0);
    guid m_FlightEffect = 0;
    voice_id m_FlightVoice = 0;
    projectile_shadow* m_pShadow = nullptr;
    s32 m_Trail = -1;
    s32 m_bTrailActive = 0;
};
