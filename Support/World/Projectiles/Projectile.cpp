// Projectiles: launch settings per type, the flight and burst step, impacts,
// flight effects and sounds, ribbon trails, the falling rocks' ground shadow
// and the wizard's lightning bolt.
#include "Support/World/Projectiles/Projectile.h"

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Projectiles/MotionController.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

#include <cmath>
#include <cstdio>

namespace
{
// Creates projectiles and runs them from launch to burst. Launch picks motion, impact behaviour,
// trail and shadow by type and then starts the flight effects. In OnAdvanceLogic the controller
// moves the projectile and calls OnImpact for hits; an impact or the end of the lifetime sets
// m_bImpacted. From then on the step deals pain, fires the detonation and, once m_BurstDuration
// has passed, marks the object for destruction. Other game systems are reached through
// s_ProjHooks, whose entries may be null and are tested before use.
constexpr f32 PROJ_TWO_PI = 6.2831853f;
constexpr s32 PROJ_RUMBLE_PULSE = 22;
// Width of the growing band in which BurstPain hurts characters.
constexpr f32 PROJ_RING_BAND = 70.0f;

projectile_hooks s_ProjHooks = {};

// The distance of the player from a point, or a large value without a player.
f32 proj_PlayerDistance(const vector3& Point)
{
    object* pPlayer = GetPlayer();
    // So large a distance takes the rumble formulas in BurstPain below zero, and their clamp turns
    // that into no strength.
    if (!pPlayer)
        return 1.0e9f;
    return (pPlayer->GetPosition() - Point).Length();
}

void proj_Rumble(f32 Strength)
{
    if (s_ProjHooks.Rumble && GetPlayer())
        s_ProjHooks.Rumble(PROJ_RUMBLE_PULSE, Strength);
}

f32 proj_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }

// A name of the row formatted with the jump level (ids 23 and 24 only).
const char* proj_Name(s32 Type, const char* pName, char* pBuf, s32 Size, s32 Level)
{
    if (!pName)
        return nullptr;
    // Other types get the table's own string and leave pBuf untouched. For these two the result
    // lives in the caller's buffer and must not outlast it.
    if (Type != PROJECTILE_STAFF_JUMP_AE && Type != PROJECTILE_GLINDER_JUMP_AE)
        return pName;
    // The table's own format strings take exactly one integer.
    std::snprintf(pBuf, static_cast<size_t>(Size), pName, Level);
    return pBuf;
}
} // namespace

// Copies the table, so the caller need not keep it. Null clears every hook.
void projectile_SetHooks(const projectile_hooks* pHooks)
{
    if (pHooks)
        s_ProjHooks = *pHooks;
    else
        s_ProjHooks = projectile_hooks{};
}

Q_HOOK_TABLE(projectile_hooks);
const projectile_hooks& projectile_GetHooks() { return s_ProjHooks; }

static void proj_GeneratePain(guid Owner, s32 Type, const vector3* pPosition, f32 Radius, u32 Mask, s32 Extra)
{
    if (s_ProjHooks.GeneratePain)
        s_ProjHooks.GeneratePain(Owner, Type, pPosition, Radius, static_cast<s32>(Mask), Extra);
}

//------------------------------------------------------------------------------
// Shadow.

projectile_shadow::projectile_shadow() : Decal(-1)
{
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&Texture, g_RscMgr.MakePath("ShadowDisc.qbmp", "FX").Get());
    Decal = g_DecalMgr.CreateDecal(2, -1.0f);
}

projectile_shadow::~projectile_shadow()
{
    if (Decal != -1)
        g_DecalMgr.FreeDecal(Decal);
    // Skipped when the resource manager is not initialised, so a shadow destroyed at that point
    // does not call into it.
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&Texture, nullptr);
}

//------------------------------------------------------------------------------
// Object.

Projectile::Projectile() = default;

// Frees what the projectile still owns. A flight effect already let go by StopFlightEffects has
// its GUID cleared and is not destroyed here.
Projectile::~Projectile()
{
    delete m_pShadow;
    m_pShadow = nullptr;
    delete m_pController;
    m_pController = nullptr;
    if (m_Trail >= 0)
        g_SwooshMgr.RemoveSwoosh(m_Trail);
    m_Trail = -1;
    if (m_FlightEffect)
        g_ObjMgr.DestroyObject(m_FlightEffect);
    m_FlightEffect = 0;
    if (m_FlightVoice)
        g_AudioMgr.Release(m_FlightVoice);
    m_FlightVoice = 0;
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hGeom, nullptr);
}

void Projectile::CheckCollision() {}

// Takes ownership and deletes the previous controller. Do not call it from inside that
// controller's own step, nor with the controller already held.
void Projectile::SetController(MotionBase* pController)
{
    delete m_pController;
    m_pController = pController;
}

// Ignores case and returns the first match, or -1 for a null, empty or unknown name.
s32 Projectile::FindType(const char* pName)
{
    if (!pName || !pName[0])
        return -1;
    for (s32 i = 0; i < PROJECTILE_TYPE_COUNT; i++)
        if (q_stricmp(g_ProjectileTypes[i].pName, pName) == 0)
            return i;
    return -1;
}

guid Projectile::LaunchByName(const char* pName, guid Owner, const vector3& Start, const vector3& Target)
{
    const s32 Type = FindType(pName);
    if (Type < 0)
        return 0;
    return Launch(Type, Owner, Start, Target);
}

f32 Projectile::JumpLevel()
{
    // The staff's area attack is asked first and wins when both attacks are reported. Without an
    // attack or its hooks the level is 0.
    if (s_ProjHooks.IsStaffAreaAttack && s_ProjHooks.IsStaffAreaAttack())
        return s_ProjHooks.GetAreaJumpAttackLevel ? s_ProjHooks.GetAreaJumpAttackLevel() : 0.0f;
    if (s_ProjHooks.IsJumpAttack && s_ProjHooks.IsJumpAttack())
        return s_ProjHooks.GetJumpAttackLevel ? s_ProjHooks.GetJumpAttackLevel() : 0.0f;
    return 0.0f;
}

guid Projectile::Launch(s32 Type, guid Owner, const vector3& Start, const vector3& Target)
{
    if (Type < 0 || Type >= PROJECTILE_TYPE_COUNT)
    {
        q_DebugMsg("Projectile::Launch: type %d is outside 0..%d; nothing launched\n", Type,
                   PROJECTILE_TYPE_COUNT - 1);
        return 0;
    }
    const guid G = g_ObjMgr.CreateObject(PROJECTILE_TYPE_ID, 0);
    object* pObj = G ? g_ObjMgr.LockObject(G) : nullptr;
    // The type is checked before the cast below, which does no check of its own.
    if (!pObj || pObj->GetType() != PROJECTILE_TYPE_ID)
    {
        q_DebugMsg("Projectile::Launch: no projectile object could be made for type %d\n", Type);
        return 0;
    }
    Projectile* p = static_cast<Projectile*>(pObj);
    const projectile_type& Row = g_ProjectileTypes[Type];
    p->m_Type = Type;
    p->m_Scale = 1.0f;
    p->SetRotation(radian3(0, 0, 0));
    p->m_Owner = Owner;
    // The geometry must be named before SetScaleMatrix runs at the end, because the local box is
    // taken from it.
    if (Row.pGeometry && g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&p->m_hGeom, g_RscMgr.MakePath(Row.pGeometry, "Props").Get());
    p->Move(Start, FALSE);
    p->m_Target = Target;

    const radian3 NoSpin(0, 0, 0);
    // The stop flag is set after Setup, which would clear it.
    auto Linear = [&](f32 Speed, qbool bStop, const radian3& Spin) {
        MotionLinear* m = new MotionLinear;
        p->SetController(m);
        m->Setup(Start, Target, Speed, p, Spin);
        if (bStop)
            m->SetStopAtTarget(true);
    };
    auto Arcing = [&](f32 Speed) {
        MotionArcing* m = new MotionArcing;
        p->SetController(m);
        m->Setup(Start, Target, Speed, p);
    };
    const qcolor White(255, 255, 255, 255);
    switch (Type)
    {
    case 0:
        Arcing(2500.0f);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_MASKED, 125.0f, 2.0f);
        break;
    case 1:
        Arcing(1500.0f);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 250.0f, 5.0f);
        break;
    case 2:
    case 3:
        Linear(2500.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 20.0f, 5.0f);
        // The controller keeps the Target it was given, so the path does not change. The raised
        // m_Target is what UpdateFlightEffects turns the effect towards.
        p->m_Target.y += 70.0f;
        p->StartTrail(4, 1, White, nullptr);
        p->SetTrailAlpha(0.1f, 0.0f, FALSE);
        break;
    case 4:
    case 5:
    case 6:
        Linear(2500.0f, TRUE, NoSpin);
        // OnImpact sets the age back to 0, so the burst follows 0.8 s after the arrival.
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DELAYED, 200.0f, 0.8f);
        p->StartTrail(255, 1, qcolor(153, 102, 255, 255), nullptr);
        p->SetTrailAlpha(0.5f, 0.0f, TRUE);
        break;
    case 7:
        Linear(900.0f, TRUE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DELAYED, 50.0f, 1.5f);
        // Shrinks the model, the box and the flight effect to a hundredth; the pain radius stays
        // 50.
        p->m_Scale = 0.01f;
        break;
    case 8:
        // Has no controller, so the cloud stays at Start for its 10 s.
        p->SetImpactBehaviour(PROJECTILE_IMPACT_CLOUD, 75.0f, 10.0f);
        break;
    case 9:
        Linear(2000.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_MASKED, 100.0f, 0.75f);
        // Hitting another kind of object still ends the flight, but the burst then waits for the
        // lifetime.
        p->m_HitMask = OBJECT_ATTR_CHARACTERS;
        p->StartTrail(4, 1, qcolor(0, 255, 0, 255), nullptr);
        break;
    case 10:
        Linear(500.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 20.0f, 5.0f);
        break;
    case 11:
        Arcing(3000.0f);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 400.0f, 5.0f);
        break;
    case 12:
        Linear(5000.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_ATTACHED, 75.0f, 1.5f);
        break;
    case 13:
        // With lifetime 0 and no controller, this bursts where it was placed on its first step.
        // m_BurstDuration is the time the ring takes to spread.
        p->SetImpactBehaviour(PROJECTILE_IMPACT_GROUND_RING, 400.0f, 0.0f);
        p->m_BurstDuration = 0.4f;
        break;
    case PROJECTILE_FALLING_ROCK:
    {
        p->m_Scale = q_frand(0.75f, 1.3f);
        // Up to one full turn per second about each axis, in either direction.
        const radian3 Spin(q_frand(-PROJ_TWO_PI, PROJ_TWO_PI), q_frand(-PROJ_TWO_PI, PROJ_TWO_PI),
                           q_frand(-PROJ_TWO_PI, PROJ_TWO_PI));
        Linear(1000.0f, FALSE, Spin);
        // The pain radius follows the random size, from about 56 to 97.5.
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 75.0f * p->m_Scale, 20.0f);
        p->CreateShadow();
        // The rock becomes its own owner, so its pain is reported under its own GUID and not the
        // launcher's.
        p->m_Owner = p->GetGuid();
        // Scripts find the rock by its name, so it keeps one.
        p->m_FlagsA |= OBJECT_FLAG_A_MARKER;
        p->SetName("FallingBoulder");
        break;
    }
    case PROJECTILE_VERTICAL_WAVE:
    {
        p->SetImpactBehaviour(PROJECTILE_IMPACT_VERTICAL_WAVE, 400.0f, 0.0f);
        p->m_BurstDuration = 0.4f;
        // A wave without a live character as its owner runs along yaw 0.
        f32 Yaw = 0.0f;
        object* pOwner = Owner ? g_ObjMgr.LockObject(Owner) : nullptr;
        if (pOwner && pOwner->IsCharacter())
        {
            f32 Heading = 0.0f;
            // The heading from the hook is preferred; the object's own yaw serves when the hook is
            // absent or declines.
            if (s_ProjHooks.GetAnimHeading && s_ProjHooks.GetAnimHeading(pOwner, &Heading))
                Yaw = Heading;
            else
                Yaw = pOwner->GetRotation().Yaw;
        }
        // BurstPain builds the wave's plane from this rotation.
        p->SetRotation(radian3(0, Yaw, 0));
        break;
    }
    case PROJECTILE_FALLING_STALACTITE:
        // Like the rock, but without spin, and the owner passed in is kept.
        p->m_Scale = q_frand(0.75f, 1.3f);
        Linear(1000.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 100.0f * p->m_Scale, 20.0f);
        p->CreateShadow();
        break;
    case 17:
        Linear(800.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 100.0f, 3.0f);
        p->m_HitMask = OBJECT_ATTR_CHARACTERS;
        break;
    case 18:
        Linear(800.0f, FALSE, NoSpin);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 100.0f, 3.0f);
        p->m_HitMask = OBJECT_ATTR_CHARACTERS;
        p->m_Target.y += 100.0f;
        break;
    case PROJECTILE_ORVAST_LIGHTNING:
    {
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 50.0f, 0.5f);
        // Draws the bolt at once. The hit itself is left to the projectile launched below, which
        // covers about 833 in a step of 1/60 s.
        p->CastLightning(Owner, Start, Target);
        Linear(50000.0f, FALSE, NoSpin);
        const radian3 Zero(0, 0, 0);
        const vector3 One(1, 1, 1);
        fx_object::FireAndForget("OrvastStaff", &Start, &Zero, &One);
        break;
    }
    case PROJECTILE_STAFF_JUMP_AE:
    case PROJECTILE_GLINDER_JUMP_AE:
    {
        // Level 2 gives a radius of 40, level 0 gives none. The zero lifetime makes it burst on
        // the first step.
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 20.0f * JumpLevel(), 0.0f);
        object* pPlayer = GetPlayer();
        if (pPlayer)
            p->SetRotation(pPlayer->GetRotation());
        break;
    }
    case 25:
        Arcing(1250.0f);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 50.0f, 5.0f);
        p->StartTrail(16, 1, White, nullptr);
        break;
    case 26:
    case 27:
    case 28:
        Arcing(1250.0f);
        p->SetImpactBehaviour(PROJECTILE_IMPACT_DIRECT, 50.0f, 5.0f);
        break;
    default: // 19, 20, 21: the defaults
        break;
    }

    // Built after the switch because several cases change m_Scale.
    matrix4 M;
    M.Identity();
    M(0, 0) = p->m_Scale;
    M(1, 1) = p->m_Scale;
    M(2, 2) = p->m_Scale;
    p->SetScaleMatrix(M);
    // Comes last, since the effect takes its type, scale and position from the projectile.
    p->StartFlightEffects();
    return G;
}

void Projectile::SetImpactBehaviour(s32 Kind, f32 PainRadius, f32 Lifetime)
{
    m_ImpactKind = Kind;
    m_PainRadius = PainRadius;
    m_Lifetime = Lifetime;
    // OnImpact replaces this age with 0, so that m_Lifetime then counts from the hit.
    if (Kind == PROJECTILE_IMPACT_DELAYED)
        m_Age = PROJECTILE_DELAYED_START_AGE;
}

void Projectile::StartTrail(u8 MaxPoints, s32, const qcolor& Colour, const char* pTexture)
{
    // Removes the old ribbon first, so that a second call does not leave it behind without an
    // owner.
    if (m_Trail >= 0)
        g_SwooshMgr.RemoveSwoosh(m_Trail);
    m_Trail = g_SwooshMgr.AddSwoosh(MaxPoints, Colour, pTexture, 0.66f, 0.0f, FALSE);
    m_bTrailActive = 1;
}

void Projectile::SetTrailAlpha(f32 Head, f32 Tail, qbool bAdditive)
{
    // Works on an existing trail, so StartTrail must come first.
    if (m_Trail >= 0)
        g_SwooshMgr.SetAlphaRamp(m_Trail, Head, Tail, bAdditive);
}

// Rebuilds the box from the geometry on each call, so repeated calls do not multiply the scale.
// Without geometry it starts from a cube of 100 around the origin.
void Projectile::SetScaleMatrix(const matrix4& M)
{
    bbox Box;
    rigid_geom* pGeom = nullptr;
    if (g_RscMgr.IsInitialised() && !m_hGeom.IsNone())
        pGeom = static_cast<rigid_geom*>(g_RscMgr.LockRHandle(&m_hGeom));
    if (pGeom)
        Box = pGeom->m_BBox;
    else
        Box = bbox(vector3(-50, -50, -50), vector3(50, 50, 50));
    if (g_RscMgr.IsInitialised() && !m_hGeom.IsNone())
        g_RscMgr.UnlockRHandle(&m_hGeom);
    Box.Transform(M);
    m_LocalBBox = Box;
    Move(GetPosition(), FALSE);
}

//------------------------------------------------------------------------------
// Flight effects, shadow and lightning.

void Projectile::StartFlightEffects()
{
    // Lets go of any earlier effect and voice, whose handles would otherwise be overwritten.
    StopFlightEffects();
    const projectile_type& Row = g_ProjectileTypes[m_Type];
    if (Row.pFlightEffect)
    {
        const guid G = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
        object* pObj = G ? g_ObjMgr.LockObject(G) : nullptr;
        // The GUID is kept only when the object really is an effect; otherwise m_FlightEffect
        // stays 0.
        if (pObj && pObj->GetType() == FX_OBJECT_TYPE)
        {
            fx_object* pFx = static_cast<fx_object*>(pObj);
            pFx->SetFXResource(Row.pFlightEffect);
            pFx->Move(GetPosition(), FALSE);
            pFx->SetScale(vector3(m_Scale, m_Scale, m_Scale));
            pFx->Start();
            m_FlightEffect = G;
        }
    }
    if (Row.pFlightSound)
        m_FlightVoice = g_AudioMgr.Play3D(Row.pFlightSound, GetPosition(), 1);
}

void Projectile::UpdateFlightEffects()
{
    if (m_FlightEffect)
    {
        object* pFx = g_ObjMgr.LockObject(m_FlightEffect);
        // The effect may be gone before the projectile, and then there is nothing to move.
        if (pFx)
        {
            pFx->Move(GetPosition(), FALSE);
            // The effect faces the target, not the direction of flight, so on an arc the two can
            // differ.
            const vector3 d = m_Target - GetPosition();
            const f32 Pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
            const f32 Yaw = std::atan2(d.x, d.z);
            // A position or target that is not finite leaves the effect's last rotation in place.
            if (std::isfinite(Pitch) && std::isfinite(Yaw))
                pFx->SetRotation(radian3(Pitch, Yaw, 0));
        }
    }
    if (m_FlightVoice)
        g_AudioMgr.SetPosition(m_FlightVoice, GetPosition());
}

void Projectile::StopFlightEffects()
{
    if (m_FlightEffect)
    {
        object* pObj = g_ObjMgr.LockObject(m_FlightEffect);
        if (pObj && pObj->GetType() == FX_OBJECT_TYPE)
            static_cast<fx_object*>(pObj)->StopEmitting();
        // The effect is told to stop emitting but not destroyed. Forgetting its GUID keeps the
        // destructor from cutting it short.
        m_FlightEffect = 0;
    }
    if (m_FlightVoice)
        g_AudioMgr.Release(m_FlightVoice);
    m_FlightVoice = 0;
}

void Projectile::CreateShadow()
{
    // Deleting the old shadow first also gives its decal back.
    delete m_pShadow;
    m_pShadow = new projectile_shadow;
}

void Projectile::UpdateShadow()
{
    if (!m_pShadow || m_pShadow->Decal < 0)
        return;
    // Grows as the projectile comes closer: 0 at 2000 from the target, 2000 on reaching it,
    // negative further out.
    f32 s = 2000.0f - (m_Target - GetPosition()).Length();
    if (s == 0.0f)
        s = 0.001f;
    const vector3 Diag = m_LocalBBox.Max - m_LocalBBox.Min;
    // Half the box diagonal, enlarged by 1.08, times s / 2000. A cube of 100 at distance 1000
    // gives 86.6 * 1.08 * 0.5, about 47 to each side. Beyond 2000 the result is negative and the
    // minimum of 1 applies.
    f32 f = Diag.Length() * 0.5f * 1.08f * s * 0.0005f;
    if (f < 1.0f)
        f = 1.0f;
    // The grey rises from 75 at distance 2000 through 125 at 1000 to 175 at the target, and
    // reaches 0 from 3500 outwards.
    const s32 Grey = static_cast<s32>(proj_Clamp(75.0f + 0.05f * s, 0.0f, 255.0f));
    // A level square at the target, not below the projectile, so it marks where the rock will
    // land.
    const vector3 Corners[4] = {vector3(m_Target.x - f, m_Target.y, m_Target.z - f),
                                vector3(m_Target.x - f, m_Target.y, m_Target.z + f),
                                vector3(m_Target.x + f, m_Target.y, m_Target.z + f),
                                vector3(m_Target.x + f, m_Target.y, m_Target.z - f)};
    const u8 g = static_cast<u8>(Grey);
    rhandle Texture = m_pShadow->Texture;
    g_DecalMgr.UpdateDecal(m_pShadow->Decal, Corners, 400.0f, Texture, qcolor(g, g, g, 255), FALSE);
    g_DecalMgr.ShowDecal(m_pShadow->Decal);
}

void Projectile::CastLightning(guid Owner, const vector3& Start, const vector3& End)
{
    object* pOwner = Owner ? g_ObjMgr.LockObject(Owner) : nullptr;
    // Without a live owner no bolt is drawn.
    if (!pOwner)
        return;
    vector3 To = End;
    // For an NPC, a ray checks whether another object stands in the way. Any other owner's bolt
    // goes straight to End.
    if (pOwner->GetType() == NPC_TYPE_ID)
    {
        const guid Target = s_ProjHooks.GetTargetGuid ? s_ProjHooks.GetTargetGuid(pOwner) : 0;
        g_CollisionMgr.RaySetup(GetGuid(), &Start, &End, 0x850);
        g_CollisionMgr.IgnoreObject(Owner);
        g_CollisionMgr.SetMaxCollisions(3);
        if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
        {
            const guid Hit = g_CollisionMgr.GetRecord(0).Guid;
            // The bolt is redirected only for an object other than the intended target. Without
            // the hook Target is 0, so any object hit attracts it.
            object* pHit = (Hit && Hit != Target) ? g_ObjMgr.LockObject(Hit) : nullptr;
            if (pHit)
                To = pHit->GetBBox().GetCenter();
        }
    }
    g_WeatherMgr.CreateLightningBolt(Start, To, 10.0f, -1.25f, 0.1f, -0.05f, 10, 0.5f, qcolor(180, 230, 255, 255),
                                     FALSE);
}

//------------------------------------------------------------------------------
// Step.

void Projectile::OnAdvanceLogic(f32 dt)
{
    // The controller goes first, so that the shadow, effects and trail use the new position and a
    // hit can start the burst in this same step.
    if (m_pController)
        m_pController->OnAdvanceLogic(dt, this);
    UpdateShadow();
    UpdateFlightEffects();

    m_Age += dt;
    // With a lifetime of 0 this is already true on the first step, unless the age started below
    // zero.
    if (m_Age >= m_Lifetime)
        m_bImpacted = 1;

    // While the cloud lives it deals pain whenever the timer has run out, then waits a second. The
    // burst at the end of its life deals pain once more through BurstPain.
    if (m_ImpactKind == PROJECTILE_IMPACT_CLOUD && m_Age <= m_Lifetime)
    {
        if (m_CloudPainTimer > 0.0f)
            m_CloudPainTimer -= dt;
        else
        {
            proj_GeneratePain(m_Owner, m_Type, &GetPosition(), m_PainRadius, PROJECTILE_PAIN_MASK, 0);
            m_CloudPainTimer = 1.0f;
        }
    }

    if (m_bImpacted)
    {
        // Stops new points; the ribbon itself stays until the destructor removes it.
        m_bTrailActive = 0;
        const radian3 Rotation = GetRotation();
        // Runs before the detonation because a ground ring may be moved down to the ground here,
        // and the effect must appear at that spot.
        BurstPain(dt, Rotation);
        if (m_BurstTimer <= 0.0f)
            FireDetonation(Rotation);
        // Added last, so that BurstPain and the detonation test both see 0 on the first burst
        // step.
        m_BurstTimer += dt;
        if (m_BurstTimer > m_BurstDuration)
            MarkForDestroy();
    }

    if (m_bTrailActive && m_Trail >= 0)
    {
        // Half the ribbon's height: types 4 to 6 use a fixed 25, the others half their box, which
        // makes the ribbon as tall as the projectile.
        const f32 h = (m_Type >= 4 && m_Type <= 6) ? 25.0f : (m_WorldBBox.Max.y - m_WorldBBox.Min.y) * 0.5f;
        g_SwooshMgr.AddPoint(m_Trail, GetPosition() + vector3(0, h, 0), GetPosition() - vector3(0, h, 0));
    }
}

// Rings and waves hurt the characters inside a band that widens outwards from step to step. Other
// kinds deal one pain per call around the projectile or the character it hit.
void Projectile::BurstPain(f32, const radian3&)
{
    const bool bFirst = m_BurstTimer <= 0.0f;
    const vector3 Pos = GetPosition();
    if (m_ImpactKind == PROJECTILE_IMPACT_GROUND_RING || m_ImpactKind == PROJECTILE_IMPACT_VERTICAL_WAVE)
    {
        const bool bRing = m_ImpactKind == PROJECTILE_IMPACT_GROUND_RING;
        if (bFirst)
        {
            g_CameraMgr.StartShake(2.0f, 0.0087266f, vector3(20.0f, 20.0f, 20.0f), TRUE);
            if (bRing)
            {
                const vector3 From = Pos + vector3(0, 200, 0);
                const vector3 To = Pos - vector3(0, 200, 0);
                // When the ray finds no ground, this lower end serves for the rumble distance and
                // the ring is not moved.
                vector3 Ground = To;
                g_CollisionMgr.RaySetup(GetGuid(), &From, &To, 0x1901);
                g_CollisionMgr.SetMaxCollisions(1);
                if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
                {
                    Ground = g_CollisionMgr.GetRecord(0).Point;
                    Move(Ground, FALSE);
                }
                // Full strength up to 150 from the player, half at 225, nothing from 300 on.
                proj_Rumble(proj_Clamp((300.0f - proj_PlayerDistance(Ground)) * 0.0066667f, 0.0f, 1.0f));
            }
            else
                proj_Rumble(proj_Clamp((200.0f - proj_PlayerDistance(Pos)) * 0.01f, 0.0f, 0.75f));
        }
        // Read again, because the ring may just have been moved to the ground.
        const vector3 Centre = GetPosition();
        // Avoids a division by zero when no burst duration is set.
        const f32 Duration = m_BurstDuration > 0.0f ? m_BurstDuration : 1.0f;
        // With radius 400 over 0.4 s the inner edge runs from 0 to 330. At 0.2 s the band covers
        // distances 165 to 235, and its outer edge ends at 400.
        const f32 Inner = m_BurstTimer / Duration * (m_PainRadius - PROJ_RING_BAND);
        const f32 Outer = Inner + PROJ_RING_BAND;
        // The wave's plane: through the centre, upright, along the facing direction.
        matrix4 R;
        R.Setup(GetRotation());
        const vector3 Forward = R.RotateVector(vector3(0, 0, 1));
        // Up crossed with forward gives a level vector to the side: facing +Z, it points along +X.
        vector3 Normal = vector3(0, 100, 0).Cross(Forward * 100.0f);
        Normal.SafeNormalize();
        const s32 Types[2] = {NPC_TYPE_ID, WEMBLE_TYPE};
        qarray<guid> Hurt;
        for (s32 t = 0; t < 2; t++)
        {
            const s32 Depth = g_ObjMgr.StartTypeLoop(Types[t]);
            for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
            {
                object* pChar = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
                if (!pChar)
                    continue;
                const f32 d = (pChar->GetPosition() - Centre).Length();
                if (d < Inner || d > Outer)
                    continue;
                if (bRing)
                {
                    // A character more than 10 above the centre is spared, so a jump can clear the
                    // ring.
                    if (pChar->GetPosition().y > Centre.y + 10.0f)
                        continue;
                }
                else
                {
                    const bbox& B = pChar->GetBBox();
                    // Far and Near are the box corners furthest along and against the normal. The
                    // plane cuts the box when they lie on opposite sides: with the normal along X
                    // and the centre at 0, a box from -30 to 30 is hit and one from 10 to 70 is
                    // not.
                    const vector3 Far(Normal.x >= 0 ? B.Max.x : B.Min.x, Normal.y >= 0 ? B.Max.y : B.Min.y,
                                      Normal.z >= 0 ? B.Max.z : B.Min.z);
                    const vector3 Near(Normal.x >= 0 ? B.Min.x : B.Max.x, Normal.y >= 0 ? B.Min.y : B.Max.y,
                                       Normal.z >= 0 ? B.Min.z : B.Max.z);
                    if (!((Far - Centre).Dot(Normal) >= 0.0f && (Near - Centre).Dot(Normal) <= 0.0f))
                        continue;
                }
                Hurt.Append(pChar->GetGuid());
            }
            g_ObjMgr.EndTypeLoop(Depth);
        }
        // The pains run outside the loops: a receiver may change the active lists.
        for (s32 i = 0; i < Hurt.GetCount(); i++)
        {
            // Locked afresh, since an earlier pain in this loop may have removed the object.
            object* pChar = g_ObjMgr.LockObject(Hurt[i]);
            if (!pChar)
                continue;
            if (pChar->GetType() == WEMBLE_TYPE)
                g_CameraMgr.StartShake(2.0f, 0.0523599f, vector3(20.0f, 20.0f, 20.0f), TRUE);
            const vector3 At = pChar->GetPosition();
            // Centred on the character with a small radius, because the band test has already
            // chosen who is hurt.
            proj_GeneratePain(m_Owner, m_Type, &At, 10.0f, 0xFFFFFFFFu, 0);
        }
        return;
    }
    // For a character the pain is centred on its box rather than on the point of impact.
    vector3 Centre = Pos;
    object* pHit = m_HitObject ? g_ObjMgr.LockObject(m_HitObject) : nullptr;
    if (pHit && (pHit->GetAttrBits() & OBJECT_ATTR_CHARACTERS))
        Centre = pHit->GetBBox().GetCenter();
    proj_GeneratePain(m_Owner, m_Type, &Centre, m_PainRadius, PROJECTILE_PAIN_MASK, 0);
}

void Projectile::FireDetonation(const radian3& Rotation)
{
    // The flight effect and sound end before the detonation's own begin.
    StopFlightEffects();
    const projectile_type& Row = g_ProjectileTypes[m_Type];
    const s32 Level = static_cast<s32>(JumpLevel());
    char Sound[64], Effect[64];
    const char* pSound = proj_Name(m_Type, Row.pDetonationSound, Sound, 64, Level);
    const char* pEffect = proj_Name(m_Type, Row.pDetonationEffect, Effect, 64, Level);
    if (pSound)
        g_AudioMgr.Play3D(pSound, GetPosition(), 1);
    if (!pEffect)
        return;
    const vector3 One(1, 1, 1);
    object* pHit = m_HitObject ? g_ObjMgr.LockObject(m_HitObject) : nullptr;
    // An attached burst needs a character that still exists; otherwise the effect is placed in the
    // world at the projectile's position.
    if (m_ImpactKind == PROJECTILE_IMPACT_ATTACHED && pHit && (pHit->GetAttrBits() & OBJECT_ATTR_CHARACTERS))
    {
        const radian3 Zero(0, 0, 0);
        const guid G = fx_object::FireAndForgetAttached(pEffect, m_HitObject, "", &Zero, &One, TRUE);
        // The effect sits on the character itself, with no offset.
        object* pFx = G ? g_ObjMgr.LockObject(G) : nullptr;
        if (pFx && pFx->GetType() == FX_OBJECT_TYPE)
            static_cast<fx_object*>(pFx)->SetHostPart("");
        return;
    }
    const vector3 At = GetPosition();
    fx_object::FireAndForget(pEffect, &At, &Rotation, &One);
}

// The answer steers the controller: TRUE ends a linear flight or makes an arcing one bounce, FALSE
// lets it carry on as if nothing was hit.
qbool Projectile::OnImpact(const collision_record& Record)
{
    // Kept for the burst, where BurstPain and FireDetonation look the object up again.
    m_HitObject = Record.Guid;
    object* pHit = m_HitObject ? g_ObjMgr.LockObject(m_HitObject) : nullptr;
    const projectile_type& Row = g_ProjectileTypes[m_Type];
    const s32 Level = (m_Type == PROJECTILE_STAFF_JUMP_AE || m_Type == PROJECTILE_GLINDER_JUMP_AE)
                          ? static_cast<s32>(JumpLevel())
                          : 0;
    char Sound[64], Effect[64];
    const char* pSound = proj_Name(m_Type, Row.pImpactSound, Sound, 64, Level);
    const char* pEffect = proj_Name(m_Type, Row.pImpactEffect, Effect, 64, Level);
    if (pSound)
        g_AudioMgr.Play3D(pSound, GetPosition(), 1);
    if (pEffect)
    {
        const radian3 Zero(0, 0, 0);
        const vector3 One(1, 1, 1);
        const vector3 At = GetPosition();
        fx_object::FireAndForget(pEffect, &At, &Zero, &One);
    }
    // Only the rock types from normal to freeze can work a switch, and only when RockCanTrigger
    // agrees.
    if (pHit && pHit->GetType() == SWITCH_TYPE && m_Type >= PROJECTILE_NORMAL_ROCK &&
        m_Type <= PROJECTILE_FREEZE_ROCK && s_ProjHooks.RockCanTrigger && s_ProjHooks.RockCanTrigger(pHit) &&
        s_ProjHooks.ToggleSwitch)
        s_ProjHooks.ToggleSwitch(pHit);

    if (m_ImpactKind == PROJECTILE_IMPACT_DELAYED)
        m_Age = 0.0f;
    // A direct kind bursts on any hit, even an arrival with no object. Other kinds need an object
    // whose attributes share a bit with m_HitMask.
    if (m_ImpactKind == PROJECTILE_IMPACT_DIRECT)
        m_bImpacted = 1;
    else
    {
        // The hit counts for the flight but does not burst; the lifetime decides when that
        // happens.
        if (!pHit)
            return TRUE;
        if (m_HitMask & pHit->GetAttrBits())
            m_bImpacted = 1;
    }
    if (!pHit)
        return TRUE;
    if (m_Type == PROJECTILE_FALLING_ROCK)
    {
        const s32 HitType = pHit->GetType();
        if (HitType == 5 || HitType == 6)
        {
            // A surface tilted up to 60 degrees from level counts as ground, and the rock bursts
            // on it.
            if (Record.Plane2.Normal.y >= 0.5f)
                return TRUE;
            // On a steeper surface the rock is pushed away by a quarter of its pain radius, 18.75
            // at scale 1, and keeps falling.
            Move(GetPosition() + Record.Plane2.Normal * (0.25f * m_PainRadius), FALSE);
            m_bImpacted = 0;
            return FALSE;
        }
        if (pHit->GetAttrBits() & OBJECT_ATTR_CHARACTERS)
        {
            // Takes back the burst set above, so the rock passes through characters.
            m_bImpacted = 0;
            return FALSE;
        }
    }
    return TRUE;
}

//------------------------------------------------------------------------------
// Drawing.

void Projectile::Render()
{
    if (!g_RscMgr.IsInitialised() || m_hGeom.IsNone())
        return;
    rigid_geom* pGeom = static_cast<rigid_geom*>(g_RscMgr.LockRHandle(&m_hGeom));
    g_RscMgr.UnlockRHandle(&m_hGeom);
    if (!pGeom)
        return;
    // The render instance is given this pointer, so the matrix comes from scratch memory and not
    // from the stack. Without memory the projectile is not drawn.
    matrix4* pM = static_cast<matrix4*>(smem_Alloc(static_cast<s32>(sizeof(matrix4))));
    if (!pM)
        return;
    pM->Setup(vector3(m_Scale, m_Scale, m_Scale), GetRotation(), GetPosition());
    // Static because the render instance stores its address; all bits set selects every part.
    static const u64 s_AllParts = ~0ull;
    RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
    if (!pRI)
        return;
    pRI->m_pOwner = this;
    pRI->m_Colour = qcolor(255, 255, 255, 255);
    pRI->m_pBBox = &m_WorldBBox;
    pRI->m_pGeom = pGeom;
    pRI->m_pSubMeshMask = &s_AllParts;
    pRI->m_pMatrices = pM;
    pRI->m_nMatrices = 1;
    pRI->m_Flags |= RI_FLAG_OWN_TRANSFORM;
    pRI->Render(this);
}
