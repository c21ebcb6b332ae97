// The straight and the arcing motion of projectiles (see MotionController.h).
// Sweeps are sphere queries of the projectile's mean half extent; the
// collision records are copied out before the projectile is told of a hit,
// because its answer may run queries of its own.
#include "Support/World/Projectiles/MotionController.h"

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Projectiles/Projectile.h"
#include "q_context.h"
#include "q_math.h"

// Moves a projectile step by step, either along a straight line or along an arc that can bounce,
// roll and come to rest. Setup must run before the first OnAdvanceLogic, as it places the
// projectile and resets the flight. A step works out the new position, sweeps a sphere along the
// path through the shared g_CollisionMgr, and asks Projectile::OnImpact whether a hit counts.
// MotionLinear moves first and then sweeps; MotionArcing sweeps first, so that Bounce can still
// correct the position. A linear flight told to stop at its target goes by elapsed time and skips
// the sweep.
static constexpr f32 MOTION_GRAVITY = 980.0f;

MotionBase::~MotionBase() = default;

// Does nothing by default. MotionLinear adds a five-argument Setup and does not override this one,
// so the four-argument call leaves a linear motion unprepared.
void MotionBase::Setup(const vector3&, const vector3&, f32, Projectile*) {}

// A box of 20 by 40 by 60 gives 120 / 6 = 20.
f32 motion_SweepRadius(Projectile* pProjectile)
{
    const bbox& B = pProjectile->GetBBox();
    const vector3 E = B.Max - B.Min;
    return (E.x + E.y + E.z) / 6.0f;
}

// The unit vector along V, or zero when V has no usable length.
static vector3 motion_Unit(const vector3& V)
{
    vector3 U = V;
    if (!U.SafeNormalize())
        U.Set(0, 0, 0);
    return U;
}

// Yaw is measured from +Z towards +X, and pitch is negative for a direction that points up. Roll
// is always 0.
static radian3 motion_FacingOf(const vector3& d)
{
    return radian3(-q_atan2(d.y, q_sqrt(d.x * d.x + d.z * d.z)), q_atan2(d.x, d.z), 0.0f);
}

//------------------------------------------------------------------ MotionLinear

void MotionLinear::Setup(const vector3& Start, const vector3& Target, f32 Speed, Projectile* pProjectile, radian3 Spin)
{
    m_Start = Start;
    m_Target = Target;
    m_Speed = Speed;
    // No speed (or a negative one): no flight; the first step arrives at the target.
    m_Velocity = motion_Unit(Target - Start) * (Speed > 0.0f ? Speed : 0.0f);
    // Catches an infinite or invalid speed or direction. With zero velocity the flight takes the
    // cannot-move branch of OnAdvanceLogic.
    if (!q_IsValid(m_Velocity.x) || !q_IsValid(m_Velocity.y) || !q_IsValid(m_Velocity.z))
        m_Velocity.Set(0, 0, 0);
    m_Spin = Spin;
    m_Orientation = motion_FacingOf(Start - Target);
    // Clears the finished bit (0x01) and the stop-at-target bit, and arms the longer first sweep.
    m_Flags = static_cast<u8>((m_Flags & ~0x03u) | MOTION_LINEAR_FIRST_STEP);
    m_Elapsed = 0.0f;
    pProjectile->Move(Start, FALSE);
}

// Call this after Setup, which clears the bit.
void MotionLinear::SetStopAtTarget(bool bOn)
{
    if (bOn)
        m_Flags |= MOTION_LINEAR_STOP_AT_TARGET;
    else
        m_Flags &= static_cast<u8>(~MOTION_LINEAR_STOP_AT_TARGET);
}

// The impact at the target that ends a flight without a sweep.
static void motion_ImpactAtTarget(Projectile* pProjectile, const vector3& Target)
{
    collision_record R;
    R.Point = Target;
    // A Guid of 0 tells OnImpact that no object was hit.
    R.Guid = 0;
    // OnImpact runs before the move, so it still sees the projectile at its old position.
    pProjectile->OnImpact(R);
    pProjectile->Move(Target, FALSE);
}

void MotionLinear::OnAdvanceLogic(f32 dt, Projectile* pProjectile)
{
    qcontext Scope("MotionLinear::OnAdvanceLogic");
    m_Elapsed += dt;
    m_Orientation.Pitch += m_Spin.Pitch * dt;
    m_Orientation.Yaw += m_Spin.Yaw * dt;
    m_Orientation.Roll += m_Spin.Roll * dt;
    vector3 From = pProjectile->GetPosition();
    const vector3 To = From + m_Velocity * dt;
    // True for a step shorter than 0.01. Flights that have already ended come through here too,
    // because their velocity is zero.
    if ((To - From).LengthSquared() < 0.0001f)
    {
        // A flight that cannot move (no speed, or the target at the start)
        // arrives at once instead of hanging in the air for ever.
        if (!(m_Flags & 0x01) && (!(m_Speed > 0.0f) || !q_IsValid(m_Speed) || (m_Target - m_Start).LengthSquared() == 0.0f))
        {
            // Marks the flight as over, so that the impact is reported once and not on later
            // steps.
            m_Flags |= 0x01;
            motion_ImpactAtTarget(pProjectile, m_Target);
        }
        return;
    }
    pProjectile->SetRotation(m_Orientation);
    pProjectile->Move(To, FALSE);

    if (m_Flags & MOTION_LINEAR_STOP_AT_TARGET)
    {
        // At speed 2500 a target 5000 away is reached once more than 2 s have passed. The speed is
        // above 0 here, since any other speed gives zero velocity and returned above.
        if ((m_Target - m_Start).Length() / m_Speed < m_Elapsed)
        {
            motion_ImpactAtTarget(pProjectile, m_Target);
            m_Velocity.Set(0, 0, 0);
        }
        return;
    }

    if (m_Flags & MOTION_LINEAR_FIRST_STEP)
    {
        // Start 50 behind the launch point so that a target touching it is found.
        From -= motion_Unit(m_Velocity) * 50.0f;
        m_Flags &= static_cast<u8>(~MOTION_LINEAR_FIRST_STEP);
    }
    const guid Owner = pProjectile->GetOwner();
    g_CollisionMgr.SphereSetup(pProjectile->GetGuid(), &From, &To, motion_SweepRadius(pProjectile), 0x1850);
    g_CollisionMgr.IgnoreObject(Owner);
    g_CollisionMgr.SetMaxCollisions(8);
    if (!g_CollisionMgr.CheckCollisions())
        return;
    collision_record Records[16];
    s32 n = g_CollisionMgr.GetNumCollisions();
    n = n > 16 ? 16 : n;
    for (s32 i = 0; i < n; i++)
        Records[i] = g_CollisionMgr.GetRecord(i);
    for (s32 i = 0; i < n; i++)
    {
        // The test for 0 matters: without it, a projectile with no owner would skip hits whose
        // Guid is 0.
        if (Owner != 0 && Records[i].Guid == Owner)
            continue;
        // OnImpact may turn a hit down, and then the next record is tried. If none is accepted,
        // the flight goes on.
        if (pProjectile->OnImpact(Records[i]))
        {
            pProjectile->Move(Records[i].Point, FALSE);
            m_Velocity.Set(0, 0, 0);
            m_Flags |= 0x01;
            break;
        }
    }
}

//------------------------------------------------------------------ MotionArcing

void MotionArcing::Setup(const vector3& Start, const vector3& Target, f32 Speed, Projectile* pProjectile)
{
    pProjectile->Move(Start, FALSE);
    m_ArcStart = Start;
    m_Elapsed = 0.0f;
    m_State = MOTION_ARC;
    // A cube with sides of twice m_HalfSize, 100 by default. Projectile::Launch later replaces it
    // through SetScaleMatrix.
    pProjectile->SetLocalBBox(
        bbox(vector3(-m_HalfSize, -m_HalfSize, -m_HalfSize), vector3(m_HalfSize, m_HalfSize, m_HalfSize)));
    pProjectile->Move(Start, FALSE);
    m_Direction = motion_Unit(Target - Start);
    m_Velocity = m_Direction * Speed;
    m_Target = Target;
    const f32 D = (Target - Start).Length();
    m_ArcHeight = D * m_ArcHeightFactor;
    // 1000 at speed 1250 takes 0.8 s.
    m_FlightTime = D / Speed;
    m_BounceCount = 0;
    m_bBounced = 0;
    m_ArcEndVerticalSpeed = 0.0f;
    m_ArcEndTime = 0.0f;
    m_ArcEndHeight = Start.y;
    m_Speed = Speed;
    m_SpeedFactor = 1.0f;
    m_QueryMask = 3;
}

void MotionArcing::OnAdvanceLogic(f32 dt, Projectile* pProjectile)
{
    qcontext Scope("MotionArcing::OnAdvanceLogic");
    Step(dt, pProjectile);
}

f32 MotionArcing::ArcHeight(f32 dt, Projectile* pProjectile)
{
    if (m_bBounced)
    {
        m_BounceTime += dt;
        return m_BaseHeight + m_BounceTime * m_BounceSpeed * m_Direction.y - MOTION_GRAVITY * m_BounceTime * m_BounceTime;
    }
    const f32 u = m_Elapsed / m_FlightTime;
    // A throw without length or speed has no arc: it falls from where it is at once.
    const bool bNoArc = !(m_FlightTime > 0.0f) || !q_IsValid(u);
    // The arc runs on a fifth past the target before the fall takes over: a 0.8 s flight falls
    // after 0.96 s. The m_Elapsed != dt test keeps the first step on the arc, so that the m_ArcEnd
    // values get recorded before a fall uses them.
    if (bNoArc || (u > 1.2f && m_Elapsed != dt))
    {
        m_State = MOTION_FALLING;
        const f32 t = m_Elapsed - m_ArcEndTime;
        return m_ArcEndHeight + m_ArcEndVerticalSpeed * t - MOTION_GRAVITY * t * t;
    }
    m_State = MOTION_ARC;
    const f32 Line = m_ArcStart.y + u * (m_Target.y - m_ArcStart.y);
    // The sine runs from 45 to 135 degrees, so the bulge is 0 at both ends and 0.293 of
    // m_ArcHeight halfway. A throw of 1000 with factor 0.1 therefore rises about 29 above the
    // straight line.
    const f32 y = Line + m_ArcHeight * q_sin(u * (Q_PI / 2.0f) + Q_PI / 4.0f) - m_ArcHeight * 0.70710677f;
    m_ArcEndHeight = y;
    m_ArcEndTime = m_Elapsed;
    // Needs the position from before this step, so ArcHeight must be called before the projectile
    // is moved.
    m_ArcEndVerticalSpeed = (y - pProjectile->GetPosition().y) / dt;
    return y;
}

void MotionArcing::Step(f32 dt, Projectile* pProjectile)
{
    m_Elapsed += dt;
    // A zero dt would be a division by zero further down.
    if (m_State == MOTION_RESTING || dt == 0.0f)
        return;
    const vector3 Pos = pProjectile->GetPosition();
    m_BaseHeight = Pos.y;
    vector3 NewPos;
    if (m_State == MOTION_ROLLING)
    {
        // Gravity along the surface only.
        const vector3 g(0, -MOTION_GRAVITY * dt, 0);
        m_Velocity += g - m_ContactNormal * g.Dot(m_ContactNormal);
        // m_RestTime adds up the slow steps; once they pass 0.5 s the projectile rests. A new
        // landing resets it.
        if (m_Velocity.Length() < 0.5f)
        {
            m_RestTime += dt;
            if (m_RestTime > 0.5f)
            {
                m_State = MOTION_RESTING;
                return;
            }
        }
        NewPos = Pos + m_Velocity * dt;
    }
    else
    {
        const f32 k = m_Speed * m_SpeedFactor * dt;
        NewPos.x = Pos.x + m_Direction.x * k;
        NewPos.z = Pos.z + m_Direction.z * k;
        NewPos.y = ArcHeight(dt, pProjectile);
        // Taken from the real displacement, since the height comes from a curve. Bounce splits
        // this velocity at the surface.
        m_Velocity = (NewPos - Pos) / dt;
        if (NewPos.y < -100000.0f)
            m_State = MOTION_RESTING; // fell out of the world
    }
    m_Heading = (NewPos - Pos) / dt;
    pProjectile->SetRotation(motion_FacingOf(m_Heading));

    const guid Owner = pProjectile->GetOwner();
    const f32 Radius = motion_SweepRadius(pProjectile);
    g_CollisionMgr.SphereSetup(pProjectile->GetGuid(), &Pos, &NewPos, Radius, m_QueryMask);
    g_CollisionMgr.IgnoreObject(Owner);
    if (g_CollisionMgr.CheckCollisions())
    {
        m_Hit = g_CollisionMgr.GetRecord(0);
        if (pProjectile->OnImpact(m_Hit))
            Bounce(NewPos, dt, pProjectile);
    }
    else if (m_State == MOTION_ROLLING)
    {
        // Ground within 5 below, or it rolled off an edge.
        const vector3 Down = Pos - vector3(0, 100, 0);
        g_CollisionMgr.SphereSetup(pProjectile->GetGuid(), &Pos, &Down, Radius, m_QueryMask);
        g_CollisionMgr.IgnoreObject(Owner);
        // Time is a fraction of the 100 swept downwards, so 0.05 stands for 5.
        if (!g_CollisionMgr.CheckCollisions() || g_CollisionMgr.GetRecord(0).Time > 0.05f)
        {
            m_Direction = motion_Unit(NewPos - Pos);
            m_State = MOTION_FALLING;
        }
    }
    // The single move comes last: ArcHeight and Bounce read the old position from the projectile.
    pProjectile->Move(NewPos, FALSE);
}

void MotionArcing::Bounce(vector3& NewPos, f32 dt, Projectile* pProjectile)
{
    const vector3 Pos = pProjectile->GetPosition();
    // The count goes up once per surface, so several contacts in one step use it up faster.
    if (m_BounceCount > 10)
    {
        m_State = MOTION_RESTING;
        NewPos = Pos;
        return;
    }
    const guid Owner = pProjectile->GetOwner();
    const f32 Radius = motion_SweepRadius(pProjectile);
    f32 Consumed = 0.0f;
    f32 Rest = 0.0f;
    // The reflected path may meet another surface within the same step, so it is swept again, up
    // to six passes.
    for (s32 Pass = 0; Pass < 6; Pass++)
    {
        const vector3 Disp = NewPos - Pos;
        const vector3 n = m_Hit.Plane2.Normal;
        const f32 t0 = m_Hit.Time;
        m_ContactNormal = n;
        if (!m_bBounced)
        {
            // A head-on hit keeps 0.3 of the speed, a grazing one all of it.
            m_bBounced = 1;
            // c is 1 for a head-on hit and 0 for a grazing one; c = 0.5 keeps 0.3 + 0.35 = 0.65.
            const f32 c = q_abs(motion_Unit(Disp).Dot(n));
            if (c > 0.0f)
                m_SpeedFactor *= 0.3f + 0.7f * (1.0f - c);
        }
        // The extra n lifts the start one unit off the surface, so that the next sweep does not
        // begin in contact with it.
        m_ArcStart = Pos + Disp * t0 + n;
        object* pHit = g_ObjMgr.LockObject(m_Hit.Guid);
        // Objects that are not characters give back 0.4; characters, and hits with no lockable
        // object, give 0.1. A first head-on hit on such an object at speed 1250 leaves 1250 * 0.3
        // * 0.4 = 150.
        const f32 Restitution = (pHit && (pHit->GetAttrBits() & OBJECT_ATTR_CHARACTERS) == 0) ? 0.4f : 0.1f;
        m_SpeedFactor *= Restitution;
        m_BounceCount++;
        m_BounceSpeed = m_Speed * m_SpeedFactor;

        vector3 vn = n * m_Velocity.Dot(n);
        if (vn.Dot(n) < 0.0f)
            vn = -vn;
        vector3 vt = m_Velocity - n * m_Velocity.Dot(n);
        vn *= 0.2f;
        vt *= 0.5f;
        Consumed += t0 * dt;
        // Any upward tilt counts as ground. The squared limit of 5 applies after the 0.2 damping,
        // so the speed into the surface was below about 11.
        if (n.y > 0.0001f && vn.LengthSquared() < 5.0f)
        {
            // Landed: roll along the surface.
            if (m_State != MOTION_ROLLING)
                m_RestTime = 0.0f;
            m_State = MOTION_ROLLING;
            m_Velocity = vt;
            NewPos = Pos + m_Velocity * Consumed + n * 0.5f;
            return;
        }
        Rest = dt * (1.0f - t0);
        // Mirrors the unused part of the step at the surface: falling 10 with a hit at 0.4 leaves
        // (0, -6, 0), which becomes (0, 6, 0).
        vector3 r = Disp * (1.0f - t0);
        r -= n * (2.0f * r.Dot(n));
        m_Direction = motion_Unit(r);
        NewPos = m_ArcStart + r;
        NewPos.y = m_ArcStart.y + Rest * m_Direction.y * m_BounceSpeed - MOTION_GRAVITY * Rest * Rest;
        m_Direction = NewPos - m_ArcStart;

        if (Pass == 5 || (NewPos - m_ArcStart).LengthSquared() < 1e-9f)
            break;
        g_CollisionMgr.SphereSetup(pProjectile->GetGuid(), &m_ArcStart, &NewPos, Radius, 0xFFFFFFFFu);
        g_CollisionMgr.IgnoreObject(Owner);
        if (!g_CollisionMgr.CheckCollisions())
            break;
        m_Hit = g_CollisionMgr.GetRecord(0);
    }
    // The loop leaves a raw displacement in m_Direction, but Step multiplies it by a speed and
    // needs unit length.
    m_Direction = motion_Unit(m_Direction);
    m_BaseHeight = NewPos.y;
    m_BounceTime = Rest;
}
