// Eel colonies (object type 22 "EelColony") and eel holes (type 21
// "EelHole"). A colony lists the holes of one area and answers the eels' AI
// controllers' hole queries; it carries the eel tweaks shared by every colony
// of the level. A hole is an animated rigid instance that opens while an eel
// is in it and stays reserved for 4 s after the eel leaves. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 EEL_HOLE_ATTR_BITS = 0x1101;
constexpr u32 EEL_COLONY_ATTR_BITS = 0x4001;
constexpr f32 EEL_HOLE_RESERVE_TIME = 4.0f;
// The colony's eel and near-hole lists hold this many: the eel count and the
// number of active eels are kept within them.
constexpr s32 EEL_COLONY_MAX_EELS = 31;
constexpr s32 EEL_COLONY_MAX_HOLES = 4096; // a hole table longer than this is cut (logged)

struct eel_tweaks
{
    s32 Marker;
    s32 MaxActive;
    f32 Unnamed0;
    vector3 AudibleRadius;
    f32 HoleAudibleRadius;
    f32 Unnamed1, Unnamed2;
    f32 WhipAttackFreq, MovePatrolSpeed, MoveHuntSpeed, IdleLengthMin, IdleLengthMax, NoiseMemoryTime, YawRate;
    f32 BBoxInflateX, BBoxInflateY, BBoxInflateZ;
    f32 Unnamed3;
    f32 BurstHeightMod, AnimSpeed;
};
extern eel_tweaks g_EelTweaks;

// The frame-level view of a hole's animation, so its opening and closing can
// be stepped without animation data.
struct eel_hole_anim
{
    virtual ~eel_hole_anim() = default;
    virtual f32 GetFrame() = 0;
    virtual s32 GetFrameCount() = 0; // N: the last frame is N - 2
    virtual void Advance(f32 dt) = 0;
    virtual void Rewind() = 0;
};

class eel_hole : public rigid_instance
{
public:
    eel_hole();
    ~eel_hole() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    guid GetOccupant() const { return m_Occupant; }
    qbool IsFree() const { return (m_Occupant == 0 && m_ReserveTimer <= 0.0f) ? TRUE : FALSE; }
    void SetOccupant(guid Eel) { m_Occupant = Eel; }
    void Vacate(guid) { m_Occupant = 0; m_ReserveTimer = EEL_HOLE_RESERVE_TIME; }
    guid& GetParentColony() { return m_ParentColony; }
    s32 GetHoleType() const { return m_HoleType; }
    f32 GetReserveTimer() const { return m_ReserveTimer; }
    // One step of the opening and closing for an occupied or empty hole.
    static void StepAnimation(eel_hole_anim& Anim, qbool bOccupied, f32 dt);

protected:
    void SetupHole(const vector3& Position, const radian3& Orientation, const bbox& Box);

    guid m_Occupant;
    s32 m_HoleType;
    f32 m_ReserveTimer;
    guid m_ParentColony;
};

class eel_colony : public object
{
public:
    eel_colony();
    ~eel_colony() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    s32 GetHoleCount() const { return m_nHoles; }
    guid GetHoleGuid(s32 Index) const; // 0 outside the list
    // A random hole without an occupant (later holes a little favoured); 0 when none.
    guid PickFreeHole() const;
    // The existing hole whose box centre is nearest the point; 0 when none.
    guid NearestHole(const vector3& Point, vector3* pCentre) const;

    s32 GetEelCount() const { return m_EelCount; }
    s32 GetTeam() const { return m_Team; }
    qbool GetEelsRegenerate() const { return (m_Flags & 0x2) ? TRUE : FALSE; }

protected:
    void SetupColony(const vector3& Position, const bbox& Box);

    eel_tweaks* m_pTweaks;
    s32 m_nHoles;
    guid* m_pHoles;
    s32 m_EelCount;
    s32 m_Team;
    u16 m_Flags;
};
