// rope (object type 13 "Rope"): a hanging vine, rope or chain the player
// grabs, climbs and swings on: one strand of point masses with fixed-length
// segments (gravity, damping, iterated length constraints) hanging from a top
// anchor, optionally pinned at an end anchor. It may fall away, act as an
// elevator, regrow, hurt the holder, follow an object and be pushed by pain.
// It draws a camera-facing ribbon and a shadow disc. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_vector.h"
constexpr u32 ROPE_ATTR_BITS = 0x80021;
constexpr s32 ROPE_MAX_POINTS = 99;
constexpr f32 ROPE_STEP = 0.033f;        // the fixed simulation step, whatever the logic step
constexpr f32 ROPE_MIN_SEG_LENGTH = 1.0f; // segments are at least this long (they divide lengths)

enum : s32
{
    ROPE_VINE = 0,
    ROPE_ROPE = 1,
    ROPE_CHAIN = 2,
};

enum : s32
{
    ROPE_STATE_HANGING = 0,
    ROPE_STATE_FALL_SHAKE = 1,
    ROPE_STATE_FALLEN = 5,
    ROPE_STATE_REGROW_WAIT = 6,
    ROPE_STATE_GONE = 7,
    ROPE_STATE_LOWER_SHAKE = 8,
    ROPE_STATE_LOWERING = 9,
    ROPE_STATE_RETURN = 10,
};

struct rope_point
{
    vector3 Previous;
    vector3 Position;
    vector3 Velocity;
    f32 RestLength; // of the segment from the previous point; 0 for point 0
    f32 TexV;
};

struct rope_timings
{
    f32 FallawayHoldTime;
    f32 FallawayShakeTime;
    f32 FadeTime;
    f32 ElevatorHoldTime;
    f32 ElevatorShakeTime;
};
extern rope_timings g_RopeTimings;
// The debug menu's "Rope Debug Render" switch: the menu owns it and the
// program points the ropes at it (null: off).
void rope_SetDebugRenderSwitch(const qbool* pSwitch);
const qbool* rope_GetDebugRenderSwitch();
qbool rope_IsDebugRender();

// Called with the name of every sound a rope plays (tests listen; null: none).
typedef void (*rope_sound_fn)(const char* pName);
void rope_SetSoundObserver(rope_sound_fn Fn);

// One vertex of the ribbon.
struct rope_vertex
{
    vector3 Position;
    f32 U, V;
};

class rope : public object
{
public:
    rope();
    ~rope() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                 s32 Pain11) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void RenderCustom() override;
    // The debug drawing (the render instance's debug mode).
    void RenderEditorShape() override;

    // The player's operations (indices outside 0..count-1 are refused).
    s32 GetNumPoints() const { return m_nPoints; }
    vector3& GetPointPosition(vector3& Out, s32 Index) const;
    void ApplyImpulse(const vector3& Impulse, s32 Index);
    void SetGrab(s32 Index);
    qbool IsClimbable() const;
    qbool IsHanging() const { return m_bHanging; }
    // The AI action "Set Rope Length".
    void SetLength(f32 Length);

    // Internal steps, public for the tests and the benchmark.
    void Build(qbool bKeepLength);
    void Simulate();
    void UpdateState();
    void UpdateLength(qbool bForced);
    void Regrow();
    void FreeStrand();
    void MoveAnchors();
    void ComputeTexV();
    void UpdateBBox();
    void Wake() { m_SleepTimer = 0.0f; }
    void FollowAttachment();
    vector3 GetAttachPoint();
    // Point count and first segment length of a strand of the length.
    static s32 SplitLength(f32 Length, f32 Segment, f32* pFirst);

    // Fields, for the player's side, tools and tests.
    const rope_point* GetPoints() const { return m_pPoints; }
    s32 GetState() const { return m_State; }
    void SetState(s32 State) { m_State = State; }
    f32 GetCurrentLength() const { return m_CurrentLength; }
    f32 GetDesiredLength() const { return m_DesiredLength; }
    f32 GetAlpha() const { return m_Alpha; }
    f32 GetSleepTimer() const { return m_SleepTimer; }
    f32 GetSettleTime() const { return m_SettleTime; }
    f32 GetHeldTime() const { return m_HeldTime; }
    qbool IsGrabbed() const { return m_bGrabbed; }
    qbool IsLockPos0() const { return m_bLockPos0; }
    s32 GetRopeType() const { return m_RopeType; }
    f32 GetSegLength() const { return m_SegLength; }
    f32 GetLength() const { return m_Length; }
    f32 GetWeight() const { return m_Weight; }
    f32 GetVTiling() const { return m_VTiling; }
    const vector3& GetAnchor0() const { return m_AnchorPos0; }
    const vector3& GetAnchor1() const { return m_AnchorPos1; }
    // The ribbon's triangles seen from Eye, three vertices each: the awake strand
    // two per segment, the sleeping one a single quad. The vertex count, at most Max.
    s32 BuildRibbon(const vector3& Eye, rope_vertex* pOut, s32 Max) const;
    static s32 GetLiveCount();

    // Level values (the tests and the sample builder set them as the level data would).
    vector3 m_AnchorPos0, m_AnchorPos1;
    qbool m_bLockPos0, m_bLockPos1;
    f32 m_Length, m_SegLength, m_Weight, m_Radius, m_VTiling;
    f32 m_SettleTime, m_RenderHeight;
    qbool m_bIsFallaway, m_bIsElevator;
    f32 m_ElevatorLen, m_GrowRate, m_ShrinkRate, m_RegenerateDelay;
    qbool m_bDoesRegenerate, m_bPainAtTop;
    f32 m_PainDistAboveRope, m_PainRadius, m_PainAmount;
    guid m_AttachGuid;
    f32 m_AttachWeight;
    s32 m_RopeType;

protected:
    void Shake();
    void Kick(f32 Speed);
    void SetTexture(rhandle& Handle, u8 CommonBit, const char* pName, const char* pDefault);
    void EnforceLimits();
    void DrawStrand();

    rhandle m_hBotTex, m_hTopTex, m_hShadowTex;
    rope_timings* m_pTimings;
    qbool m_bLowerSoundPlayed;
    s32 m_nPoints;
    rope_point* m_pPoints;
    qbool m_bHanging;
    s32 m_State;
    f32 m_CurrentLength, m_DesiredLength;
    f32 m_SleepTimer, m_Step;
    s32 m_GrabbedPoint;
    qbool m_bGrabbed;
    f32 m_HeldTime, m_StateTimer, m_ShakeTimer, m_Alpha;
    s32 m_ShadowDecal;
    f32 m_ShadowTimer;
    custom_ri m_RI;
    u8 m_TexFlags;
};
