// Motion controllers: how a projectile moves. MotionLinear flies straight at
// a constant speed; MotionArcing throws along an arc, bounces, rolls and comes
// to rest. A projectile owns one controller and passes itself into every call.
// Centimetres, seconds, radians; gravity 980 cm/s^2 downwards.
#pragma once

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "q_types.h"
#include "q_vector.h"

class Projectile;

class MotionBase
{
public:
    virtual ~MotionBase();
    virtual void OnAdvanceLogic(f32 dt, Projectile* pProjectile) = 0;
    virtual void Setup(const vector3& Start, const vector3& Target, f32 Speed, Projectile* pProjectile);
};

enum : u8
{
    MOTION_LINEAR_STOP_AT_TARGET = 0x02,
    MOTION_LINEAR_FIRST_STEP = 0x04,
};

class MotionLinear : public MotionBase
{
public:
    void OnAdvanceLogic(f32 dt, Projectile* pProjectile) override;
    using MotionBase::Setup;
    virtual void Setup(const vector3& Start, const vector3& Target, f32 Speed, Projectile* pProjectile, radian3 Spin);
    void SetStopAtTarget(bool bOn);

    vector3 m_Start = vector3(0, 0, 0);
    vector3 m_Target = vector3(0, 0, 0);
    vector3 m_Velocity = vector3(0, 0, 0);
    radian3 m_Spin = radian3(0, 0, 0);
    radian3 m_Orientation = radian3(0, 0, 0);
    f32 m_Speed = 0.0f;
    f32 m_Elapsed = 0.0f;
    u8 m_Flags = 0;
};

enum motion_arc_state : s32
{
    MOTION_ARC = 0,
    MOTION_FALLING = 1,
    MOTION_ROLLING = 2,
    MOTION_RESTING = 3,
};

class MotionArcing : public MotionBase
{
public:
    void OnAdvanceLogic(f32 dt, Projectile* pProjectile) override;
    void Setup(const vector3& Start, const vector3& Target, f32 Speed, Projectile* pProjectile) override;
    virtual void Step(f32 dt, Projectile* pProjectile);
    virtual void Hook() {}
    // The height for this step: the arc, its continued fall, or the post-bounce curve.
    f32 ArcHeight(f32 dt, Projectile* pProjectile);
    // Turns the current query's earliest hit into a bounce or a landing and corrects NewPos.
    void Bounce(vector3& NewPos, f32 dt, Projectile* pProjectile);

    vector3 m_Velocity = vector3(0, 0, 0);
    s32 m_State = MOTION_ARC;
    vector3 m_ContactNormal = vector3(0, 1, 0);
    f32 m_RestTime = 0.0f;
    f32 m_HalfSize = 50.0f;
    vector3 m_Direction = vector3(0, 0, 0);
    f32 m_Elapsed = 0.0f;
    f32 m_Speed = 0.0f;
    vector3 m_ArcStart = vector3(0, 0, 0);
    vector3 m_Target = vector3(0, 0, 0);
    f32 m_FlightTime = 0.0f;
    f32 m_ArcHeight = 0.0f;
    f32 m_ArcHeightFactor = 0.1f;
    f32 m_BaseHeight = 0.0f;
    f32 m_BounceTime = 0.0f;
    f32 m_BounceSpeed = 0.0f;
    f32 m_SpeedFactor = 1.0f;
    s32 m_BounceCount = 0;
    vector3 m_Heading = vector3(0, 0, 0);
    f32 m_ArcEndHeight = 0.0f;
    f32 m_ArcEndVerticalSpeed = 0.0f;
    f32 m_ArcEndTime = 0.0f;
    s32 m_bBounced = 0;
    u32 m_QueryMask = 3;
    collision_record m_Hit; // the hit being turned into a bounce
};

// Sweep radius of a projectile: its world box extents summed over x, y and z, / 6.
f32 motion_SweepRadius(Projectile* pProjectile);
