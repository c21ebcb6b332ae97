/*
 * Runs a catapult as a four-state machine that Update steps once per call: ready, aiming,
 * throwing, reloading, then ready again. Ready picks a target index, aiming settles on one object
 * and turns towards it, and throwing launches the barrel when the animation reports its event
 * position. The barrel's hidden flag is the shared sign of a flight: showing it starts
 * FlyProjectile at the end of Update, and hiding it on landing lets reloading finish. SetUp,
 * SetTarget and AddCandidate must supply the guids first. Objects are looked up again by guid at
 * each use, so one that has gone is skipped.
 */
#include "Support/Story/Levels/Scripts/Catapult.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Characters/Character/Character.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_debug.h"
#include "q_math.h"

#include <cmath>

namespace
{
constexpr f32 CAT_PI = 3.14159265f;
constexpr f32 CAT_TWO_PI = 6.2831853f;
constexpr f32 CAT_TURN_RATE = CAT_PI * 0.5f; // 90 degrees a second
constexpr f32 CAT_AIMED = 0.017453292f;      // one degree
constexpr f32 CAT_FLIGHT = 2.5f;
constexpr s32 CAT_PAIN_KIND = 21;

// Gives null for a zero guid, a missing object or another type, so callers need one test. The
// exact type check is what makes the static_cast valid.
rigid_instance* cat_Rigid(guid g, qbool bActiveOnly = TRUE)
{
    object* p = g == 0 ? nullptr : bActiveOnly ? g_ObjMgr.LockObject(g) : g_ObjMgr.LockObjectEvenIfDeactivated(g);
    return (p && p->GetType() == RIGID_INSTANCE_TYPE) ? static_cast<rigid_instance*>(p) : nullptr;
}

// Triggers pass as volumes too; the cast relies on trigger deriving from volume.
volume* cat_Volume(guid g)
{
    object* p = g != 0 ? g_ObjMgr.LockObject(g) : nullptr;
    return (p && (p->GetType() == VOLUME_TYPE_ID || p->GetType() == TRIGGER_TYPE_ID)) ? static_cast<volume*>(p) : nullptr;
}

// Plays a rigid instance's animation from its start, once.
void cat_PlayOnce(rigid_instance* p)
{
    p->RewindAnim(FALSE);
    p->SetAnimSpeed(1.0f);
    p->SetLooping(FALSE);
    p->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
}
} // namespace

f32 catapult_WrapAngle(f32 a)
{
    // A non-finite angle would never fit the range.
    if (!std::isfinite(a))
        return 0.0f;
    // The shift by pi lets the loops work on [0, 2 pi), and the return shifts back. For example
    // 3/2 pi becomes 5/2 pi, loses one turn to give 1/2 pi, and returns as -1/2 pi.
    a += CAT_PI;
    // Beyond four turns the remainder is taken first, so a huge angle does not keep the loops
    // below running for long.
    if (a < -4.0f * CAT_TWO_PI || a > 4.0f * CAT_TWO_PI)
        a = q_fmod(a, CAT_TWO_PI);
    while (a < 0.0f)
        a += CAT_TWO_PI;
    while (a >= CAT_TWO_PI)
        a -= CAT_TWO_PI;
    return a - CAT_PI;
}

// Drops the fraction and keeps the low byte: 2.5 s gives 212.5, so 212. Above 255 the value wraps:
// 3.1 s gives 263, so 7.
u8 catapult_ctrl::ShadowGrey(f32 t)
{
    const f32 g = t * 85.0f;
    return std::isfinite(g) ? u8(u32(s32(std::fmod(g, 4294967296.0f))) & 0xFFu) : 0;
}

catapult_ctrl::catapult_ctrl()
    : m_State(CATAPULT_READY), m_RequestedTarget(0), m_CurrentTarget(0), m_Catapult(0), m_Projectile(0), m_Slave(0),
      m_ControlPanel(0), m_Trigger(0), m_Aim(0), m_Cinema(0), m_LaunchPosition(0, 0, 0), m_AimPoint(0, 0, 0),
      m_FlightTime(0.0f), m_ShadowDecal(-1)
{
}

catapult_ctrl::~catapult_ctrl()
{
    g_RscMgr.ReleaseRHandle(&m_hShadow);
}

// The projectile is hidden even if deactivated, because a visible one counts as flying. Each call
// creates a decal, so a second SetUp needs a Kill before it.
void catapult_ctrl::SetUp(guid Catapult, guid Projectile, guid Slave, guid ControlPanel, guid Trigger, guid Cinema)
{
    m_Catapult = Catapult;
    m_Projectile = Projectile;
    m_Slave = Slave;
    m_ControlPanel = ControlPanel;
    m_Trigger = Trigger;
    m_Cinema = Cinema;
    if (object* p = Projectile != 0 ? g_ObjMgr.LockObjectEvenIfDeactivated(Projectile) : nullptr;
        p && p->GetType() == RIGID_INSTANCE_TYPE)
        static_cast<rigid_instance*>(p)->SetHidden(TRUE);
    m_ShadowDecal = g_DecalMgr.CreateDecal(2, -1.0f);
    g_RscMgr.SetRHandleName(&m_hShadow, g_RscMgr.MakePath("ShadowDisc.qbmp", "FX").Get());
}

void catapult_ctrl::SetTarget(s32 Index, guid Volume)
{
    if (Index >= 0 && Index < 2)
        m_Targets[Index].Volume = Volume;
}

void catapult_ctrl::AddCandidate(s32 Index, guid Candidate)
{
    if (Index >= 0 && Index < 2)
        m_Targets[Index].Candidates.Append(Candidate);
}

// Setting the decal to -1 keeps a second Kill from freeing it again and stops FlyProjectile from
// drawing it.
void catapult_ctrl::Kill()
{
    for (target& T : m_Targets)
    {
        T.Volume = 0;
        T.Candidates.Clear();
    }
    g_RscMgr.ReleaseRHandle(&m_hShadow);
    if (m_ShadowDecal >= 0)
        g_DecalMgr.FreeDecal(m_ShadowDecal);
    m_ShadowDecal = -1;
}

// Called in the ready state, where the requested and current index are equal, so a request for the
// current target needs no write. The aiming state makes the request current.
void catapult_ctrl::RequestTarget(s32 Index)
{
    if (Index != m_CurrentTarget)
        m_RequestedTarget = Index;
}

// The first candidate in the order of AddCandidate that passes wins: its box centre lies inside
// the volume, and it is no rigid instance with a finished animation, no dead NPC and no unseen
// Wemble. If none passes, or the volume cannot be found, the volume's own guid is returned.
guid catapult_ctrl::ChooseAim(s32 Index)
{
    if (Index < 0 || Index > 1)
        return 0;
    const target& T = m_Targets[Index];
    volume* pVolume = cat_Volume(T.Volume);
    for (s32 i = 0; pVolume && i < T.Candidates.GetCount(); i++)
    {
        object* p = g_ObjMgr.LockObject(T.Candidates[i]);
        if (!p)
            continue;
        const vector3 c = p->GetBBox().GetCenter();
        if (!pVolume->IsPointInside(c))
            continue;
        const s32 Type = p->GetType();
        if (Type == RIGID_INSTANCE_TYPE && static_cast<rigid_instance*>(p)->IsAnimDone())
            continue;
        if (Type == NPC_TYPE_ID && !static_cast<CharacterObject*>(p)->IsAlive(FALSE))
            continue;
        if (Type == WEMBLE_TYPE && static_cast<CharacterObject*>(p)->IsUnseen())
            continue;
        return T.Candidates[i];
    }
    return T.Volume;
}

f32 catapult_ctrl::GetYaw()
{
    object* p = m_Catapult != 0 ? g_ObjMgr.LockObject(m_Catapult) : nullptr;
    return p ? catapult_WrapAngle(p->GetRotation().Yaw) : 0.0f;
}

// Pitch and roll are set to zero; only the yaw is kept.
void catapult_ctrl::SetYaw(f32 Angle)
{
    object* p = m_Catapult != 0 ? g_ObjMgr.LockObject(m_Catapult) : nullptr;
    if (!p)
        return;
    p->SetRotation(radian3(0.0f, catapult_WrapAngle(Angle), 0.0f));
    const vector3 At = p->GetPosition();
    p->Move(At, FALSE);
}

vector3 catapult_ctrl::AimPointNow()
{
    object* p = m_Aim != 0 ? g_ObjMgr.LockObject(m_Aim) : nullptr;
    return p ? p->GetBBox().GetCenter() : vector3(0.0f, 0.0f, 0.0f);
}

// With x as the first argument, yaw 0 points along +z and a target straight along +x gives a
// quarter turn.
f32 catapult_ctrl::GetAimYaw()
{
    object* p = m_Catapult != 0 ? g_ObjMgr.LockObject(m_Catapult) : nullptr;
    if (!p)
        return 0.0f;
    const vector3 T = AimPointNow(), C = p->GetPosition();
    return catapult_WrapAngle(q_atan2(T.x - C.x, T.z - C.z));
}

qbool catapult_ctrl::IsProjectileFlying()
{
    rigid_instance* p = cat_Rigid(m_Projectile);
    return (p && !p->IsHidden()) ? TRUE : FALSE;
}

void catapult_ctrl::Update(f32 Dt)
{
    // Without an active catapult nothing advances, not even a barrel already in the air.
    rigid_instance* pCatapult = cat_Rigid(m_Catapult);
    if (!pCatapult)
        return;
    if (!std::isfinite(Dt) || Dt < 0.0f)
        Dt = 0.0f;
    switch (m_State)
    {
    case CATAPULT_READY:
    {
        object* pSlave = m_Slave != 0 ? g_ObjMgr.LockObject(m_Slave) : nullptr;
        const qbool bSlaveAlive = pSlave && (pSlave->GetType() == NPC_TYPE_ID || pSlave->GetType() == WEMBLE_TYPE)
                                      ? static_cast<CharacterObject*>(pSlave)->IsAlive(FALSE)
                                      : FALSE;
        object* pTrig = m_Trigger != 0 ? g_ObjMgr.LockObject(m_Trigger) : nullptr;
        trigger* pTrigger = (pTrig && pTrig->GetType() == TRIGGER_TYPE_ID) ? static_cast<trigger*>(pTrig) : nullptr;
        // A living slave takes precedence over the trigger, so target 1 is used only without one.
        if (bSlaveAlive)
        {
            RequestTarget(0);
            m_State = CATAPULT_AIMING;
        }
        else if (pTrigger && pTrigger->WasTriggered())
        {
            RequestTarget(1);
            if (object* pCinema = m_Cinema != 0 ? g_ObjMgr.LockObject(m_Cinema) : nullptr;
                pCinema && pCinema->GetType() == CINEMA_TYPE)
            {
                cinema::Start(pCinema);
                // Clearing the guid makes the cinema play once. Save writes the zero, so it does
                // not play again after a load.
                m_Cinema = 0;
            }
            // A missing control panel is skipped like every other lookup.
            if (rigid_instance* pPanel = cat_Rigid(m_ControlPanel))
            {
                pPanel->SetCurrAnimByName("launch");
                cat_PlayOnce(pPanel);
            }
            m_State = CATAPULT_AIMING;
        }
        break;
    }
    case CATAPULT_AIMING:
    {
        m_CurrentTarget = m_RequestedTarget;
        // Chosen once per throw; reloading clears it. While turning, the catapult follows this
        // object if it moves.
        if (m_Aim == 0)
            m_Aim = ChooseAim(m_CurrentTarget);
        const f32 y = GetYaw(), w = GetAimYaw();
        // Wrapping the difference picks the shorter way round: from 170 to -170 degrees the raw
        // -340 becomes +20.
        const f32 d = catapult_WrapAngle(w - y);
        f32 Step = Dt * CAT_TURN_RATE;
        // Without this limit a long frame would swing past the target. At 1/60 s the step is 1.5
        // degrees.
        if (Step > std::fabs(d))
            Step = std::fabs(d);
        SetYaw(y + (d < 0.0f ? -Step : Step));
        if (std::fabs(catapult_WrapAngle(GetYaw() - w)) < CAT_AIMED)
        {
            // The aim point is frozen here, so a target that moves after this moment can be
            // missed.
            m_AimPoint = AimPointNow();
            pCatapult->SetCurrAnim(0);
            cat_PlayOnce(pCatapult);
            m_State = CATAPULT_THROWING;
        }
        break;
    }
    case CATAPULT_THROWING:
    {
        vector3 Launch;
        // Each update in which event 1 yields a position restarts the flight from there at time 0.
        if (pCatapult->AnimEventPosition(1, &Launch))
        {
            m_LaunchPosition = Launch;
            m_FlightTime = 0.0f;
            if (rigid_instance* pBarrel = cat_Rigid(m_Projectile))
            {
                pBarrel->SetHidden(FALSE);
                pBarrel->Move(Launch, FALSE);
                pBarrel->SetCurrAnim(0);
                pBarrel->SetAnimSpeed(1.0f);
                pBarrel->RewindAnim(FALSE);
                pBarrel->SetLooping(TRUE);
                pBarrel->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
                pBarrel->SetCollides(FALSE);
            }
            pCatapult->ShowSubMesh(pCatapult->FindSubMesh("barrel_launch"), TRUE);
        }
        if (pCatapult->IsAnimDone())
            m_State = CATAPULT_RELOADING;
        break;
    }
    case CATAPULT_RELOADING:
        // Waits until the barrel is hidden again, so a new throw cannot take over one still in
        // flight. A missing projectile counts as not flying.
        if (!IsProjectileFlying())
        {
            object* pTrig = m_Trigger != 0 ? g_ObjMgr.LockObject(m_Trigger) : nullptr;
            // Re-arms the trigger, so without a living slave each further throw needs it to fire
            // again. A trigger that fired while the slave lived is cleared here too.
            if (pTrig && pTrig->GetType() == TRIGGER_TYPE_ID)
                static_cast<trigger*>(pTrig)->SetTriggered(FALSE);
            pCatapult->ShowSubMesh(pCatapult->FindSubMesh("barrel_launch"), FALSE);
            m_Aim = 0;
            m_State = CATAPULT_READY;
        }
        break;
    default: m_State = CATAPULT_READY; break;
    }
    // Runs after the switch, so a barrel launched in this update already moves by this Dt.
    if (IsProjectileFlying())
        FlyProjectile(Dt);
}

void catapult_ctrl::FlyProjectile(f32 Dt)
{
    rigid_instance* pBarrel = cat_Rigid(m_Projectile);
    if (!pBarrel)
        return;
    m_FlightTime += Dt;
    const f32 t = m_FlightTime;
    const vector3 P0 = m_LaunchPosition, T = m_AimPoint;
    // Solves for the speed that reaches the aim point after 2.5 s. The fall by then is 490 * 2.5 *
    // 2.5 = 3062.5, which is 2450 * 1.25; adding it to the distance and multiplying by 0.4 (1 /
    // 2.5) gives the speed.
    const vector3 v = (T - P0 - vector3(0.0f, -2450.0f, 0.0f) * 1.25f) * 0.4f;
    vector3 P = P0 + v * t + vector3(0.0f, -490.0f * t * t, 0.0f);
    // A barrel that meets nothing still ends, after twice the planned flight time.
    qbool bEnded = t > 5.0f;
    // For the first second there is no collision test, so the barrel passes through whatever
    // stands near the launch point.
    if (t > 1.0f)
    {
        const vector3 Now = pBarrel->GetPosition();
        g_CollisionMgr.SetMaxCollisions(1);
        g_CollisionMgr.RaySetup(m_Projectile, &Now, &P, 3);
        g_CollisionMgr.CheckCollisions();
        if (g_CollisionMgr.GetNumCollisions() > 0)
        {
            // The record's time scales this step: 0.25 stops the barrel a quarter of the way from
            // its old position to the new one.
            P = Now + (P - Now) * g_CollisionMgr.GetRecord(0).Time;
            bEnded = TRUE;
        }
    }
    pBarrel->Move(P, FALSE);
    if (bEnded)
    {
        Land(P);
        // Hiding ends the flight, because IsProjectileFlying reads this flag.
        pBarrel->SetHidden(TRUE);
        return;
    }
    // The shadow square lies around the aim point, not beneath the barrel. Its half-size is about
    // 43 at 1 s and 93 at 2.5 s.
    const f32 r = ShadowHalfSize(t);
    const u8 g = ShadowGrey(t);
    const vector3 Corners[4] = {vector3(T.x - r, T.y, T.z - r), vector3(T.x - r, T.y, T.z + r),
                                vector3(T.x + r, T.y, T.z + r), vector3(T.x + r, T.y, T.z - r)};
    if (m_ShadowDecal >= 0)
    {
        rhandle Texture = m_hShadow;
        g_DecalMgr.UpdateDecal(m_ShadowDecal, Corners, 400.0f, Texture, qcolor(g, g, g, 255), FALSE);
        g_DecalMgr.ShowDecal(m_ShadowDecal);
    }
}

void catapult_ctrl::Land(const vector3& At)
{
    g_EventMgr.GeneratePain(m_Projectile, CAT_PAIN_KIND, &At, 150.0f, 32, 0);
    const radian3 Rot(0.0f, 0.0f, 0.0f);
    const vector3 Scale(0.75f, 0.75f, 0.75f);
    fx_object::FireAndForget("ExplosionMedium", &At, &Rot, &Scale);
}

// Load must read these two fields in the same order and widths. A throw in progress is not saved.
void catapult_ctrl::Save(bitstream& BS)
{
    BS.WriteU64(m_Cinema, 64);
    BS.WriteS32(m_CurrentTarget, 32);
}

void catapult_ctrl::Load(bitstream& BS)
{
    m_Cinema = BS.ReadU64(64);
    const s32 Target = BS.ReadS32(32);
    if (BS.HasError())
        q_DebugMsg("catapult_ctrl::Load: the saved state ends before the catapult's record\n");
    if (Target < 0 || Target > 1)
    {
        q_DebugMsg("catapult_ctrl::Load: saved target %d is neither 0 nor 1: 0 used\n", Target);
        m_CurrentTarget = 0;
    }
    else
        m_CurrentTarget = Target;
    // Both indices must agree, or the next aiming step would switch to a request made before the
    // load.
    m_RequestedTarget = m_CurrentTarget;
    m_Aim = 0;
    if (rigid_instance* p = cat_Rigid(m_Catapult))
    {
        p->SetSubMeshMask(0x00000000FFFFFFFFull);
        p->SetCurrAnim(0);
        p->RewindAnim(FALSE);
        p->SetAnimSpeed(1.0f);
        p->SetLooping(FALSE);
        p->SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
    }
    // Hiding the barrel drops a flight that was under way, to match the ready state set below.
    if (rigid_instance* p = cat_Rigid(m_Projectile))
        p->SetHidden(TRUE);
    m_State = CATAPULT_READY;
}
