// pickup (type 34 "Pickup"): a collectable item in the level. A small rigid
// instance that spins and bobs, shows a glow effect near the camera, and is
// taken by the player where it stands or after flying to him. Placed pickups
// may come back some time after they were taken; spawned ones arc from a
// start to a landing point and then fly to the player or wait there for 50 s.
// Counters count ticks of 8 ms. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_string.h"
constexpr u32 PICKUP_ATTR = 0x100;
constexpr f32 PICKUP_TICKS_PER_SECOND = 124.99999f; // a step keeps whole ticks only
constexpr s16 PICKUP_UNSEEN_START = 32000;
constexpr s16 PICKUP_UNSEEN_LIMIT = 1000;            // 8 s undrawn: the glow goes
constexpr s16 PICKUP_BLINK_TICKS = 6000;             // 48 s after landing
constexpr s16 PICKUP_LIFE_TICKS = 6250;              // 50 s after landing
constexpr s16 PICKUP_REGEN_DEFAULT = 3750;           // 30 s
constexpr s32 PICKUP_COURAGE_LOST_ITEM = 182;        // counts the courage of spawned pickups that timed out
constexpr s32 PICKUP_LANDING_TRIES = 16;
// A split never needs more than 255 pieces of one denomination.
constexpr s32 PICKUP_COURAGE_MAX_TOTAL = 255 * 50;

// The flag word.
enum : u16
{
    PICKUP_ROTATES = 0x0001,
    PICKUP_BOBS = 0x0002,
    PICKUP_PICKED_UP = 0x0004,
    PICKUP_COLLECTED = 0x0008,
    PICKUP_REGENERATES = 0x0010,
    PICKUP_LAUNCHED = 0x0020,
    PICKUP_TIMED_LIFE = 0x0040,
    PICKUP_TRAVELLING = 0x0100,
    PICKUP_VACUUM = 0x0200,
    PICKUP_COURAGE_FX = 0x0400,
    PICKUP_TRANSIENT = 0x0800,
    PICKUP_COLLECT_ON_LANDING = 0x1000,
};

// The state of a launch flight or a flight to the player.
struct pickup_travel
{
    vector3 LaunchStart;
    vector3 LaunchEnd;
    f32 LaunchDuration = 0.0f;
    f32 LaunchArc = 0.0f;
    f32 LaunchElapsed = 0.0f;
    f32 TravelElapsed = 0.0f;
    f32 TravelDuration = 0.0f;
    vector3 TravelStart;
    f32 TravelArc = 0.0f;
    guid FlightGlow = 0; // the "GlowCP_Travel" effect object following the flight; 0: none
};

// Counts of 1, 5, 10, 25 and 50 point pieces.
struct pickup_courage_split
{
    s32 Count[5] = {};
};

class pickup : public rigid_instance
{
public:
    pickup();
    ~pickup() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;

    // What the player's pickup code reads and calls.
    s32 GetItemType() const { return m_Type; }
    qstring GetTypeName() const;
    f32 GetAmount() const { return static_cast<f32>(m_Amount); }
    qbool IsCollected() const { return (m_Flags & PICKUP_PICKED_UP) ? TRUE : FALSE; }
    qbool IsVisible() const { return IsHidden() ? FALSE : TRUE; }
    qbool IsLaunched() const { return (m_Flags & PICKUP_LAUNCHED) ? TRUE : FALSE; }
    void SetCollected(qbool bCollected);
    void StartTravel();
    f32 GetBobOffset() const;

    void SetType(s32 Type);
    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box);
    void Launch(const vector3& Start, const vector3& Landing, s32 Type, s32 Amount);
    // Keeps the glow object behind the pickup as seen from the eye (the drawing's second half).
    void UpdateGlow(const vector3& Eye, const bbox& Box, f32 Bob, const radian3& Spin);

    // Spawners (the type's, not an instance's).
    static guid SpawnPickup(const vector3& Start, const vector3& Landing, s32 Type, guid Unused, f32 Amount);
    static void SpawnCouragePickups(s32 Total, const vector3& Position, guid Ignore, qbool bCollectOnLanding);
    static void SplitCourage(pickup_courage_split& Out, s32 Value, s32 Budget);
    static void FindLandingSpot(const vector3& Origin, guid Ignore, vector3* pSpot, f32 MaxRadius, f32 MinAngle,
                                f32 MaxAngle);
    // Courage value of an item type: 1, 1, 5, 10, 25, 50 for types 9 to 14, else 0.
    static s32 CourageValue(s32 Type);
    static s32 TicksOf(f32 DeltaTime) { return static_cast<s32>(DeltaTime * PICKUP_TICKS_PER_SECOND); }
    static s32 GetLiveCount();
    static const qarray<qstring>* GetTypeChoices();
    static void SetTypeChoices(qarray<qstring>* pNames); // takes ownership

    // Fields, for tests and the player's code.
    u16 GetFlags() const { return m_Flags; }
    void SetFlags(u16 Flags) { m_Flags = Flags; }
    s16 GetRegenCountdown() const { return m_RegenCountdown; }
    s16 GetRegenTime() const { return m_RegenTime; }
    s16 GetLifeCounter() const { return m_LifeCounter; }
    s16 GetUnseen() const { return m_Unseen; }
    guid GetGlow() const { return m_Glow; }
    u16 GetGlowOffDist() const { return m_GlowOffDist; }
    u16 GetGlowOnDist() const { return m_GlowOnDist; }
    const pickup_travel* GetTravel() const { return m_pTravel; }

private:
    void UpdateFlight(f32 DeltaTime);
    void UpdateTravel(f32 DeltaTime);
    void CreateGlow(const bbox& Box);
    void ReleaseGlow();
    void EndFlight();
    void StartFlightGlow();
    void KeepFlightGlow();
    void ForceSaveFlag();
    void MakeUncollidable();
    void SetTypeGeometry();
    // Sets the "Geometry Resource" to the model in "Props" when it can be
    // had there, else to the plain name.
    void SetModel(const char* pModel);

    pickup_travel* m_pTravel;
    guid m_Glow; // the glow effect object; 0: none
    s16 m_Amount;
    s16 m_Type;
    u16 m_Flags;
    s16 m_RegenCountdown;
    s16 m_Unseen;
    s16 m_RegenTime;
    s16 m_LifeCounter;
    u16 m_GlowOffDist;
    u16 m_GlowOnDist;
    s32 m_GlowFrame; // the frame of the last glow creation: at most one per frame
};
