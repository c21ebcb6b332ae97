// catapult_ctrl: one siege catapult of the final battle. While its goblin
// slave lives it turns towards its first target and hurls a barrel; once he is
// dead its trigger sets it off towards its second target. A target is a
// volume with candidate objects; the barrel flies a 2.5 s arc onto the aim
// point under a growing shadow and explodes. Owned by its level; main thread.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_types.h"
#include "q_vector.h"

class bitstream;

enum : s32
{
    CATAPULT_READY = 0,
    CATAPULT_AIMING = 1,
    CATAPULT_THROWING = 2,
    CATAPULT_RELOADING = 3,
};

// Wraps an angle into [-pi, pi); a non-finite angle gives 0.
f32 catapult_WrapAngle(f32 Angle);

class catapult_ctrl
{
public:
    catapult_ctrl();
    ~catapult_ctrl();
    catapult_ctrl(const catapult_ctrl&) = delete;
    catapult_ctrl& operator=(const catapult_ctrl&) = delete;

    void SetUp(guid Catapult, guid Projectile, guid Slave, guid ControlPanel, guid Trigger, guid Cinema);
    void SetTarget(s32 Index, guid Volume);
    void AddCandidate(s32 Index, guid Candidate);
    void Update(f32 Dt);
    void Kill();
    void Save(bitstream& BS);
    void Load(bitstream& BS);

    // State, for the level's report and tests.
    s32 GetState() const { return m_State; }
    s32 GetCurrentTarget() const { return m_CurrentTarget; }
    guid GetAimObject() const { return m_Aim; }
    const vector3& GetAimPoint() const { return m_AimPoint; }
    f32 GetFlightTime() const { return m_FlightTime; }
    s32 GetShadowDecal() const { return m_ShadowDecal; }
    guid GetCinema() const { return m_Cinema; }
    f32 GetYaw();
    qbool IsProjectileFlying();
    guid ChooseAim(s32 Index);
    // The shadow's half-size and grey level at a flight time.
    static f32 ShadowHalfSize(f32 t) { return (t / 3.0f + 0.1f) * 100.0f; }
    static u8 ShadowGrey(f32 t);

private:
    struct target
    {
        guid Volume = 0;
        qarray<guid> Candidates;
    };

    void RequestTarget(s32 Index);
    void SetYaw(f32 Angle);
    f32 GetAimYaw();
    vector3 AimPointNow();
    void FlyProjectile(f32 Dt);
    void Land(const vector3& At);

    s32 m_State;
    target m_Targets[2];
    s32 m_RequestedTarget;
    s32 m_CurrentTarget;
    guid m_Catapult, m_Projectile, m_Slave, m_ControlPanel, m_Trigger, m_Aim, m_Cinema;
    vector3 m_LaunchPosition;
    vector3 m_AimPoint;
    f32 m_FlightTime;
    rhandle m_hShadow;
    s32 m_ShadowDecal;
};
